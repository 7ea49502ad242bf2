// blockset's file layer: numbers and line ends as they are read, the
// buffered writing, and the pending I/O error.

#include "blockset/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
namespace files = blockset::files;
using testsupport::TempDir;

// Opens bytes as the input file of files.
void openBytes(const TempDir& dir, files::TaskFiles& taskFiles, const std::string& bytes) {
  dir.write("BLOCK.IN", bytes);
  files::openInput(taskFiles, (dir / "BLOCK.IN").c_str());
  // A fatal assertion leaves only this helper: the calling test runs on, with the failure
  // recorded.
  ASSERT_EQ(taskFiles.ioError, 0);
}

// --- readInteger ---------------------------------------------------------------

struct ReadCase {
  const char* name;
  std::string input;
  // The number of entries also sets how many reads the test makes, so a trailing 0 stands for one
  // more read at the end of the input or after an error.
  std::vector<std::int32_t> values;  // what successive reads yield
  // Compared once, after the last read; it doesn't tell which read raised the error.
  int error;                         // the pending error afterwards
};
// Test listings show the case's name, not its bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

// Some literals are split because a hex escape takes in every hex digit after it: "\x01" "5" is
// two bytes, "\x015" would be one character. In the row with 33 zeros the first read takes 32
// zeros and yields 0, and the second gets the left-over "07" and yields 7. A minus is applied
// after the hex digits have become a 32-bit value, so -$FFFFFFFF is -(-1) = 1.
const std::vector<ReadCase> readCases = {
    {"decimal", "42", {42, 0}, 0},
    {"plus and leading zeros", "+5 007", {5, 7}, 0},
    {"wider than a height", "70000", {70000}, 0},
    {"largest", "2147483647", {INT32_MAX}, 0},
    {"smallest", "-2147483648", {INT32_MIN}, 0},
    {"minus zero", "-0", {0}, 0},
    {"hex", "$1F", {31}, 0},
    {"hex lower case", "+$1f", {31}, 0},
    {"negated hex", "-$10", {-16}, 0},
    {"hex is two's complement", "$FFFFFFFF", {-1}, 0},
    {"negated all-ones hex", "-$FFFFFFFF", {1}, 0},
    {"negated smallest hex wraps", "-$80000000", {INT32_MIN}, 0},
    {"hex leading zeros", "$000000001", {1}, 0},
    {"blank, tab and control bytes separate", "1  2\t3\r\n4\x01" "5\x7f", {1, 2, 3, 4, 0}, 106},
    {"33 zeros then 7 is cut after 32 bytes", std::string(33, '0') + "7", {0, 7}, 0},
    {"32 bytes is one number", std::string(31, '0') + "7 8", {7, 8}, 0},
    {"end of file again and again", "5", {5, 0, 0, 0}, 0},
    {"empty file", "", {0, 0}, 0},
    {"byte 26 ends the file and stays", "5\x1a" "7 8", {5, 0, 0}, 0},
    {"byte 26 after blanks", " \r\n\x1a 7", {0, 0}, 0},
    {"C hex", "0x10", {0}, 106},
    {"letter after digits", "5a", {0}, 106},
    {"above the largest", "2147483648", {0}, 106},
    {"below the smallest", "-2147483649", {0}, 106},
    {"hex over 32 bits", "$100000000", {0}, 106},
    {"sign alone", "-", {0}, 106},
    {"plus alone", "+", {0}, 106},
    {"dollar alone", "$", {0}, 106},
    {"sign and dollar alone", "-$", {0}, 106},
    {"two signs", "--5", {0}, 106},
    {"sign after dollar", "$-5", {0}, 106},
    {"byte above 127", "\xff", {0}, 106},
    {"32 digits are too many", std::string(32, '1'), {0}, 106},
    {"reads after an error do nothing", "x 5 6", {0, 0, 0}, 106},
};

class ReadInteger : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadInteger, YieldsTheValues) {
  const ReadCase& c = GetParam();
  TempDir dir;
  files::TaskFiles taskFiles;
  openBytes(dir, taskFiles, c.input);
  std::vector<std::int32_t> values;
  for (std::size_t i = 0; i < c.values.size(); ++i) values.push_back(files::readInteger(taskFiles));
  EXPECT_EQ(values, c.values);
  EXPECT_EQ(taskFiles.ioError, c.error);
}

// GoogleTest accepts only letters, digits and underscores in the name of a parameterised test, so
// every other character becomes an underscore: "CR LF" gives CR_LF. Names must stay unique after
// this change, so two cases must not differ in punctuation alone.
std::string caseName(const char* text) {
  std::string name;
  // The cast matters because isalnum is undefined for negative values other than EOF, which a
  // plain char above 127 can be.
  for (const char* p = text; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Blockset, ReadInteger, ::testing::ValuesIn(readCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return caseName(info.param.name); });

// --- skipLine ----------------------------------------------------------------------

struct SkipCase {
  const char* name;
  std::string input;
  // The steps run from left to right on one open file, so each starts where the one before
  // stopped.
  std::string steps;                 // 'r' reads a number, 's' skips the line
  // Only 'r' adds an entry, so there must be as many values as there are 'r' steps.
  std::vector<std::int32_t> values;  // what the reads yield
};
void PrintTo(const SkipCase& c, std::ostream* out) { *out << c.name; }

// In "the line end right after a number" the read of 1 must leave the CR in place: if it took the
// CR, the skip would swallow the second line and the next read would give 0 instead of 2. In "LF
// alone ends no line" the skip finds no CR and runs to the end, so both later reads give 0. The
// 300 nines would be error 106 if they were read as a number; skipping never parses them.
const std::vector<SkipCase> skipCases = {
    {"CR LF", "1 2 3\r\n4 5", "rsr", {1, 4}},
    {"the line end right after a number", "1\r\n2\r\n", "rsr", {1, 2}},
    {"CR alone", "1 2\r3 9\r4", "rsrsr", {1, 3, 4}},
    {"LF alone ends no line", "10 3\n1 2 3\n4 5 6\n", "rrsrr", {10, 3, 0, 0}},
    {"only the first line", "10 3\r\n", "rrsrrr", {10, 3, 0, 0, 0}},
    {"stops before byte 26", "1 2\x1a\r\n3", "rsr", {1, 0}},
    {"stops at the end", "1 2", "rsrs", {1, 0}},
    {"a line longer than the buffer", "1 " + std::string(300, '9') + "\r\n7", "rsr", {1, 7}},
};

class SkipLine : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SkipLine, EndsTheLineAtCR) {
  const SkipCase& c = GetParam();
  TempDir dir;
  files::TaskFiles taskFiles;
  openBytes(dir, taskFiles, c.input);
  std::vector<std::int32_t> values;
  for (char step : c.steps) {
    if (step == 'r') values.push_back(files::readInteger(taskFiles));
    if (step == 's') files::skipLine(taskFiles);
  }
  EXPECT_EQ(values, c.values);
  // Skipped text and reads at the end of the file must not raise an error either.
  EXPECT_EQ(taskFiles.ioError, 0);
}

INSTANTIATE_TEST_SUITE_P(Blockset, SkipLine, ::testing::ValuesIn(skipCases),
                         [](const ::testing::TestParamInfo<SkipCase>& info) { return caseName(info.param.name); });

// --- writing -----------------------------------------------------------------------

TEST(BlocksetWriting, WritesThroughA128ByteBuffer) {
  TempDir dir;
  const fs::path out = dir / "BLOCK.OUT";
  files::TaskFiles taskFiles;
  files::createOutput(taskFiles, out.c_str());
  files::writeInteger(taskFiles, -12);
  files::writeChar(taskFiles, ' ');
  files::writeInteger(taskFiles, 0);
  files::writeChar(taskFiles, ' ');
  files::writeInteger(taskFiles, INT32_MAX);
  files::writeLineEnd(taskFiles);
  const std::string head = "-12 0 2147483647\r\n";
  // The head is 18 bytes long, so 109 letters bring the total to 127, one short of a full buffer.
  files::writeText(taskFiles, std::string(127 - head.size(), 'a'));
  EXPECT_EQ(fs::file_size(out), 0u);  // 127 bytes wait in the buffer
  // The 128th byte itself triggers the write; it doesn't wait for a 129th.
  files::writeChar(taskFiles, 'b');
  EXPECT_EQ(fs::file_size(out), 128u);  // the full buffer went out
  files::writeText(taskFiles, "NO");
  EXPECT_EQ(fs::file_size(out), 128u);
  // The two bytes of "NO" are still in the buffer, and closing has to write them, for 130 bytes in
  // all.
  files::closeOutput(taskFiles);
  EXPECT_EQ(taskFiles.ioError, 0);
  EXPECT_EQ(dir.read("BLOCK.OUT"), head + std::string(127 - head.size(), 'a') + "bNO");
}

TEST(BlocksetWriting, CreatingEmptiesAnOlderFile) {
  TempDir dir;
  // The old content is far longer than the new three bytes, so any X left behind would show in the
  // comparison.
  dir.write("BLOCK.OUT", std::string(500, 'X'));
  files::TaskFiles taskFiles;
  files::createOutput(taskFiles, (dir / "BLOCK.OUT").c_str());
  files::writeText(taskFiles, "0");
  files::writeLineEnd(taskFiles);
  files::closeOutput(taskFiles);
  EXPECT_EQ(dir.read("BLOCK.OUT"), "0\r\n");
}

TEST(BlocksetWriting, CreatingAgainLeavesTheFirstStreamUnused) {
  TempDir dir;
  files::TaskFiles taskFiles;
  files::createOutput(taskFiles, (dir / "BLOCK.OUT").c_str());
  // There is no closeOutput between the two calls. The second must still succeed, and the text
  // written afterwards must appear exactly once.
  files::createOutput(taskFiles, (dir / "BLOCK.OUT").c_str());
  EXPECT_GE(taskFiles.abandonedOut, 0);
  files::writeText(taskFiles, "NO");
  files::writeLineEnd(taskFiles);
  files::closeOutput(taskFiles);
  EXPECT_EQ(taskFiles.ioError, 0);
  EXPECT_EQ(dir.read("BLOCK.OUT"), "NO\r\n");
}

TEST(BlocksetWriting, FullDiskIsFoundWhenTheBufferGoesOut) {
  files::TaskFiles taskFiles;
  // On Linux this device opens normally but fails each write for lack of space, so the error can
  // only come from writing.
  files::createOutput(taskFiles, "/dev/full");
  ASSERT_EQ(taskFiles.ioError, 0);
  // Four bytes don't fill the buffer, so nothing has reached the device yet and no error is
  // pending.
  files::writeText(taskFiles, "NO\r\n");
  EXPECT_EQ(taskFiles.ioError, 0);
  files::closeOutput(taskFiles);
  EXPECT_EQ(taskFiles.ioError, 101);

  files::TaskFiles longer;
  files::createOutput(longer, "/dev/full");
  // Exactly 128 bytes fill the buffer, so the error shows without a close.
  files::writeText(longer, std::string(128, 'a'));
  EXPECT_EQ(longer.ioError, 101);
}

// A pending error silences every later read and write.
TEST(BlocksetWriting, PendingErrorSilencesWritesAndReads) {
  TempDir dir;
  dir.write("BLOCK.IN", "1 2 3");
  files::TaskFiles taskFiles;
  // The output has to be created before the failing open, while no error is pending; otherwise
  // there would be no empty file to look at.
  files::createOutput(taskFiles, (dir / "BLOCK.OUT").c_str());
  files::openInput(taskFiles, (dir / "MISSING.IN").c_str());
  ASSERT_EQ(taskFiles.ioError, 2);
  // 300 bytes would fill the 128-byte buffer twice, so even an unsilenced write without a close
  // would leave bytes in the file.
  files::writeText(taskFiles, std::string(300, 'a'));
  files::closeOutput(taskFiles);
  EXPECT_EQ(dir.read("BLOCK.OUT"), "");
  // This file exists and starts with 1, so the 0 read below comes from the pending error, which a
  // later good open doesn't clear.
  files::openInput(taskFiles, (dir / "BLOCK.IN").c_str());
  EXPECT_EQ(files::readInteger(taskFiles), 0);
  EXPECT_EQ(taskFiles.ioError, 2);
}

// --- opening and creating ---------------------------------------------------------------

TEST(BlocksetOpening, FailuresGiveTheSystemCode) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  struct Case {
    const char* name;
    // True calls createOutput on the path, false calls openInput.
    bool create;
    fs::path path;
    int code;
  };
  // A missing folder gives 2 when opening but 3 when creating, while a path that is itself a
  // folder gives 5 both ways. The folder "none" is never made.
  const std::vector<Case> cases = {
      {"missing input", false, dir / "BLOCK.IN", 2},
      {"input in a missing folder", false, dir / "none" / "BLOCK.IN", 2},
      {"input is a folder", false, dir / "folder", 5},
      {"output in a missing folder", true, dir / "none" / "BLOCK.OUT", 3},
      {"output is a folder", true, dir / "folder", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new record, because a pending error would carry over into the next one.
    files::TaskFiles taskFiles;
    if (c.create) {
      files::createOutput(taskFiles, c.path.c_str());
    } else {
      files::openInput(taskFiles, c.path.c_str());
    }
    EXPECT_EQ(taskFiles.ioError, c.code);
  }
}

// --- the I/O check -----------------------------------------------------------------

// What the check writes to standard output, caught in a file.
std::string checkOutput(const files::TaskFiles& taskFiles, files::CodeLocation location, int& exitStatus) {
  TempDir dir;
  // Text already waiting in stdio's buffer must go to the real standard output now, or it could
  // end up in the caught file.
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int caught = open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(caught, STDOUT_FILENO);
  exitStatus = files::ioCheck(taskFiles, location).exitStatus;
  // Nothing flushes stdio before this switch back, so only what ioCheck has already sent to the
  // descriptor is caught.
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(caught);
  // The fallback keeps an unreadable file apart from an empty one, which is the expected result
  // when no error is pending.
  return dir.read("stdout").value_or("(none)");
}

TEST(BlocksetCheck, ReportsThePendingError) {
  files::TaskFiles taskFiles;
  int exitStatus = 0;
  EXPECT_EQ(checkOutput(taskFiles, {0x1234, 0xABCD}, exitStatus), "");
  EXPECT_EQ(exitStatus, 0);

  // The code is set by hand, so the report is tested without any failing file.
  taskFiles.ioError = 2;
  // The code is padded to three decimal digits and both halves of the location to four upper-case
  // hex digits.
  EXPECT_EQ(checkOutput(taskFiles, {0x0001, 0x00AF}, exitStatus), "Runtime error 002 at 0001:00AF.\r\n");
  EXPECT_EQ(exitStatus, 2);

  taskFiles.ioError = 255;
  EXPECT_EQ(checkOutput(taskFiles, {0xFEDC, 0x0B0A}, exitStatus), "Runtime error 255 at FEDC:0B0A.\r\n");
  EXPECT_EQ(exitStatus, 255);
}

}  // namespace
