// blockrun's file layer: numbers, line pieces, the output buffer and the
// failure box text.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "blockrun/files.h"
#include "tests/support/process.h"

namespace {

using blockrun::files::FileCheck;
using blockrun::files::FileFailure;
using blockrun::files::TaskFiles;
using blockrun::files::textToInteger;

struct NumberCase {
  std::string text;
  std::int32_t value;
};

TEST(BlockrunNumbers, EveryForm) {
  // Hex fills all 32 bits, so $FFFFFFFF wraps to -1, while decimal 2147483648 is one past the
  // range and gives the default. The value counts, not the number of digits: $000000000000FF is
  // 255, but $100000000 needs a 33rd bit. A sign goes with decimal only. The last case passes its
  // length because the text would otherwise stop at the NUL and be a valid 1.
  const std::vector<NumberCase> cases = {
      {"7", 7},
      {"007", 7},
      {"+5", 5},
      {"-0", 0},
      {"0", 0},
      {"$1F", 31},
      {"$1f", 31},
      {"0x10", 16},
      {"0X10", 16},
      {"x10", 16},
      {"X10", 16},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"$000000000000FF", 255},
      {"  42", 42},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"70000", 70000},
      {"-17", -17},
      // Not numbers: the default.
      {"", -9},
      {"   ", -9},
      {"5a", -9},
      {"-$5", -9},
      {"+0x5", -9},
      {"$", -9},
      {"x", -9},
      {"0x", -9},
      {"+", -9},
      {"-", -9},
      {"00x5", -9},
      {"$G", -9},
      {"$100000000", -9},
      {"2147483648", -9},
      {"-2147483649", -9},
      {"99999999999999999999", -9},
      {"5 ", -9},
      {"1\t", -9},
      {"3\n3", -9},
      {"1.5", -9},
      {std::string("1\0", 2), -9},
  };
  for (const NumberCase& c : cases) {
    // No valid case has the value -9, so getting it back can only mean that the text was refused.
    EXPECT_EQ(textToInteger(c.text, -9), c.value) << "text \"" << c.text << "\"";
  }
}

TEST(BlockrunNumbers, LeadingZerosOfAnyLength) {
  // Leading zeros must not overflow or use up a digit limit, be it in decimal, in hex or after a
  // minus sign. The magnitude 2147483648 fits only because it is negative, and a long run of nines
  // must give the default, not a wrapped number.
  EXPECT_EQ(textToInteger(std::string(100000, '0') + "42", 0), 42);
  EXPECT_EQ(textToInteger("$" + std::string(100000, '0') + "2A", 0), 42);
  EXPECT_EQ(textToInteger("-" + std::string(100000, '0') + "2147483648", 0), INT32_MIN);
  EXPECT_EQ(textToInteger(std::string(100000, '9'), 5), 5);
}

// Reads a file the way the solver does: per line, the first `count` pieces,
// then the rest of the line unread, until the end-of-file test says so.
std::vector<std::vector<std::int32_t>> readLines(const std::string& bytes, int count) {
  testsupport::TempDir dir;
  dir.write("BLOCK.IN", bytes);
  TaskFiles files;
  const std::string path = (dir / "BLOCK.IN").string();
  EXPECT_TRUE(blockrun::files::openInput(files, path.c_str()));
  std::vector<std::vector<std::int32_t>> lines;
  // A failing end-of-file test ends the loop just as the end itself does. The cap of 100 lines
  // keeps a reader that never reports the end from hanging the test.
  for (bool atEnd = false; blockrun::files::inputAtEnd(files, atEnd) && !atEnd && lines.size() < 100;) {
    blockrun::files::beginLine(files);
    std::vector<std::int32_t> values;
    for (int i = 0; i < count; ++i) {
      blockrun::files::NumberText piece;
      // Reading past the line end must still succeed; such a piece becomes 0 through the default,
      // as does text that is no number.
      EXPECT_TRUE(blockrun::files::readPiece(files, piece));
      values.push_back(blockrun::files::numberValue(piece, 0));
    }
    EXPECT_TRUE(blockrun::files::skipRestOfLine(files));
    lines.push_back(values);
  }
  EXPECT_TRUE(blockrun::files::closeInput(files));
  return lines;
}

struct LineCase {
  const char* name;
  std::string bytes;
  int count;
  std::vector<std::vector<std::int32_t>> lines;
};

TEST(BlockrunLines, PiecesAndLineEnds) {
  // With the 7 that follows, the zeros make 127 bytes, so the CR is byte 128 and the LF byte 129,
  // and the value is still 7.
  const std::string pad(126, '0');  // puts a CR LF across the buffer boundary
  // A LF counts as part of a line end only right after a CR. So 1 2 LF 3 4 LF splits at its blanks
  // into 1, then 2 LF 3, then 4 LF, and only the first is a number. Two blanks in a row enclose an
  // empty piece worth 0. The literals are split after \x1a because the hex escape would swallow a
  // following digit.
  const std::vector<LineCase> cases = {
      {"CR LF", "1 2\r\n3 4\r\n", 2, {{1, 2}, {3, 4}}},
      {"lone CR", "1 2\r3 4\r", 2, {{1, 2}, {3, 4}}},
      {"lone LF is text", "1 2\n3 4\n", 4, {{1, 0, 0, 0}}},
      {"LF CR", "1\n\r2\r\n", 1, {{0}, {2}}},
      {"empty line", "1\r\r\n2", 1, {{1}, {0}, {2}}},
      {"no final line end", "1 2", 2, {{1, 2}}},
      {"empty file", "", 1, {}},
      {"byte 26 ends the file", "1 2\x1a" "3 4\r\n", 2, {{1, 2}}},
      {"byte 26 at line start", "1\r\n\x1a" "2\r\n", 1, {{1}}},
      {"two blanks", "1  2", 3, {{1, 0, 2}}},
      {"leading blank", " 1", 2, {{0, 1}}},
      {"tab is no separator", "1\t2 3", 2, {{0, 3}}},
      {"trailing blank", "1 \r\n", 3, {{1, 0, 0}}},
      {"pieces after the line end", "5\r\n6\r\n", 3, {{5, 0, 0}, {6, 0, 0}}},
      {"rest of line skipped", "1 2 3 4\r\n5\r\n", 1, {{1}, {5}}},
      {"line end across the buffer", pad + "7\r\n8\r\n", 1, {{7}, {8}}},
      {"CR at buffer end, then a byte", pad + "7\r" + "8\r\n", 1, {{7}, {8}}},
      {"piece longer than the buffer", std::string(1000, '0') + "9 1\r\n", 2, {{9, 1}}},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(readLines(c.bytes, c.count), c.lines) << c.name;
  }
}

TEST(BlockrunLines, OpenFailures) {
  testsupport::TempDir dir;
  TaskFiles missing;
  EXPECT_FALSE(blockrun::files::openInput(missing, (dir / "BLOCK.IN").c_str()));
  EXPECT_EQ(missing.failure.code, 2);
  EXPECT_EQ(missing.failure.check, FileCheck::openInput);

  TaskFiles directory;
  // The refusal comes from the check of the input's kind, and inputFd must be -1 afterwards so
  // that no descriptor stays behind.
  EXPECT_FALSE(blockrun::files::openInput(directory, dir.path().c_str()));
  EXPECT_EQ(directory.failure.code, 5);
  EXPECT_EQ(directory.failure.check, FileCheck::inputKind);
  EXPECT_EQ(directory.inputFd, -1);
}

TEST(BlockrunOutput, BufferedLinesWithCrLf) {
  testsupport::TempDir dir;
  dir.write("BLOCK.OUT", std::string(1000, 'x'));  // older and longer
  TaskFiles files;
  ASSERT_TRUE(blockrun::files::createOutput(files, (dir / "BLOCK.OUT").c_str()));
  EXPECT_FALSE(files.outputLineByLine);
  EXPECT_EQ(dir.read("BLOCK.OUT"), "");  // emptied once locked

  std::string expected;
  for (int i = 0; i < 40; ++i) {
    const std::string line = std::to_string(i * 37) + " " + std::to_string(i);
    ASSERT_TRUE(blockrun::files::writeLine(files, line));
    expected += line + "\r\n";
  }
  // Only whole buffers have gone out so far.
  EXPECT_EQ(dir.read("BLOCK.OUT")->size(), expected.size() / 128 * 128);
  ASSERT_TRUE(blockrun::files::closeOutput(files));
  EXPECT_EQ(dir.read("BLOCK.OUT"), expected);
}

TEST(BlockrunOutput, DeviceGetsEveryLineAtOnceAndReportsDiskFull) {
  TaskFiles files;
  // This device opens normally but fails each write for lack of space. As lines go out at once,
  // the failure must show in writeLine and not wait for closeOutput.
  ASSERT_TRUE(blockrun::files::createOutput(files, "/dev/full"));
  EXPECT_TRUE(files.outputLineByLine);
  EXPECT_FALSE(blockrun::files::writeLine(files, "NO"));
  EXPECT_EQ(files.failure.code, 101);
  EXPECT_EQ(files.failure.check, FileCheck::writeOutput);
  blockrun::files::abandonFiles(files);
  EXPECT_EQ(files.outputFd, -1);
}

TEST(BlockrunOutput, CreateFailures) {
  testsupport::TempDir dir;
  TaskFiles missingDirectory;
  EXPECT_FALSE(blockrun::files::createOutput(missingDirectory, (dir / "no" / "BLOCK.OUT").c_str()));
  EXPECT_EQ(missingDirectory.failure.code, 3);
  EXPECT_EQ(missingDirectory.failure.check, FileCheck::createOutput);

  TaskFiles directory;
  EXPECT_FALSE(blockrun::files::createOutput(directory, dir.path().c_str()));
  EXPECT_EQ(directory.failure.code, 5);
}

TEST(BlockrunFailureBox, Messages) {
  // Codes without a text of their own, 0 among them, fall back to the number.
  const std::vector<std::pair<int, std::string>> cases = {
      {2, "File not found"},      {3, "Invalid filename"},        {4, "Too many open files"},
      {5, "File access denied"},  {100, "Read beyond end of file"}, {101, "Disk full"},
      {106, "Invalid numeric input"}, {32, "I/O error 32"},         {29, "I/O error 29"},
      {0, "I/O error 0"},
  };
  for (const auto& [code, message] : cases) EXPECT_EQ(blockrun::files::failureMessage(code), message);
}

TEST(BlockrunFailureBox, TextAndFrame) {
  const FileFailure failure{32, FileCheck::lockOutput};
  EXPECT_EQ(blockrun::files::failureText(failure, "blockrun"),
            "Exception EInOutError in module blockrun at 00001038.\nI/O error 32.");
  EXPECT_EQ(blockrun::files::failureText(FileFailure{2, FileCheck::openInput}, "b"),
            "Exception EInOutError in module b at 00001010.\nFile not found.");

  const std::string box = blockrun::files::failureBox(failure, "blockrun");
  EXPECT_NE(box.find("Application Error"), std::string::npos);
  EXPECT_NE(box.find("[   OK   ]"), std::string::npos);
  // The newlines on both sides prove that the message lines stand in the box bare, without frame
  // bars or padding.
  EXPECT_NE(box.find("\nException EInOutError in module blockrun at 00001038.\nI/O error 32.\n"),
            std::string::npos);
  // Every framed line is as wide as the frame.
  const std::size_t width = box.find('\n');
  for (std::size_t start = 0; start < box.size();) {
    const std::size_t end = box.find('\n', start);
    const std::string line = box.substr(start, end - start);
    if (line.front() == '+' || line.front() == '|') {
      EXPECT_EQ(line.size(), width) << line;
    }
    start = end + 1;
  }
}

TEST(BlockrunFailureBox, ModuleIsTheBaseName) {
  EXPECT_EQ(blockrun::files::moduleName("/usr/local/bin/blockrun"), "blockrun");
  EXPECT_EQ(blockrun::files::moduleName("./br"), "br");
  EXPECT_EQ(blockrun::files::moduleName("blockrun.exe"), "blockrun.exe");
  // An empty or null path falls back to a fixed name; the br case above shows that other names do
  // come from the path.
  EXPECT_EQ(blockrun::files::moduleName(""), "blockrun");
  EXPECT_EQ(blockrun::files::moduleName(nullptr), "blockrun");
}

}  // namespace
