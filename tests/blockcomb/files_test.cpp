// The file layer: the free-format integer reader in text mode, the answer
// lines, and the failures of opening, reading and writing.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "blockcomb/files.h"
#include "tests/support/process.h"

namespace {

namespace comb = blockcomb::files;

// A marker no failing read should disturb. Reading 777 successfully does no harm, since scanAll
// compares against it only after a failure.
constexpr std::int16_t untouched = 777;

// What successive reads give: the value, or "fail" with the target left as it was.
std::vector<std::string> scanAll(const std::string& bytes, int reads) {
  testsupport::TempDir dir;
  dir.write("BLOCK.IN", bytes);
  auto in = std::make_unique<comb::InFile>();
  EXPECT_TRUE(comb::openIn(*in, (dir / "BLOCK.IN").c_str()));
  std::vector<std::string> results;
  for (int r = 0; r < reads; ++r) {
    // Set afresh for each read; otherwise a value left by an earlier success would make a later
    // clean failure look like a changed target.
    std::int16_t target = untouched;
    bool ok = comb::scanInteger(*in, target);
    results.push_back(ok ? std::to_string(target) : target == untouched ? "fail" : "fail but changed");
  }
  // Malformed text and the end of the file make scanInteger return false but must not count as a
  // system read error.
  EXPECT_FALSE(in->readFailed);
  comb::closeIn(*in);
  return results;
}

// The length of reads also sets how many reads are made, so a trailing "fail" has to be listed to
// be checked.
struct ScanCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> reads;
};

TEST(BlockcombScan, ReadsTheFreeFormStream) {
  using namespace std::string_literals;
  // Results keep the low 16 bits as a signed number: 70000 - 65536 = 4464, and 32768 becomes
  // -32768. On overflow the digit that passes 32 bits is consumed: 42949672961 stops after
  // 4294967296, gives -1 and leaves the 1 for the next read. An offending letter stays unread and
  // blocks later reads, while a lone sign is consumed. The s suffix keeps an embedded NUL in the
  // string, and "\x1a" "34" is split because a hex escape would otherwise swallow the digits after
  // it.
  const std::vector<ScanCase> cases = {
      {"common form", "2 1\r\n2 1\r\n", {"2", "1", "2", "1", "fail"}},
      {"LF alone ends a line", "4 2\n3 3\n", {"4", "2", "3", "3", "fail"}},
      {"CR alone joins the digits", "4\r2 3\r3", {"42", "33", "fail"}},
      {"CR inside a number", "1\r\r2", {"12", "fail"}},
      {"two blanks, tab, VT, FF", "1  \t2\v\f3", {"1", "2", "3"}},
      {"sign and leading zeros", "+5 007 -5 -0", {"5", "7", "-5", "0"}},
      {"$ cannot start a number", "$1F 3", {"fail", "fail"}},
      {"0x10 reads 0, then fails at x", "0x10 3", {"0", "fail", "fail"}},
      {"5a reads 5, then fails at a", "5a 3", {"5", "fail", "fail"}},
      {"low 16 bits", "70000 65536 32768 -70000", {"4464", "0", "-32768", "-4464"}},
      {"largest 32-bit magnitude", "4294967295 -4294967295", {"-1", "1"}},
      {"overflow past 32 bits keeps the digits after it", "42949672961", {"-1", "1", "fail"}},
      {"negative overflow", "-42949672967", {"0", "7"}},
      {"failure stays at the byte that caused it", "3 x 4 5", {"3", "fail", "fail", "fail"}},
      {"a sign then a blank: the sign is lost", "- 5 6", {"fail", "5", "6"}},
      {"a sign then a sign", "+-5 6", {"fail", "-5", "6"}},
      {"a sign then a line end", "+\r\n7", {"fail", "7"}},
      {"a sign then a letter", "-a 5", {"fail", "fail", "fail"}},
      {"a sign at the end of the file", "3 +", {"3", "fail", "fail"}},
      {"byte 26 ends the file", "3\x1a 4"s, {"3", "fail"}},
      {"byte 26 ends a number", "12\x1a" "34"s, {"12", "fail"}},
      {"a byte from 128 up ends the skipping", "\x80 5"s, {"fail", "fail"}},
      {"empty file", "", {"fail", "fail"}},
      {"only line ends", "\r\n\r\n", {"fail"}},
      {"NUL is no white space", "1\0 2"s, {"1", "fail"}},
  };
  for (const ScanCase& c : cases) {
    EXPECT_EQ(scanAll(c.bytes, static_cast<int>(c.reads.size())), c.reads) << c.what;
  }
}

TEST(BlockcombScan, ReadsAcrossBufferBoundaries) {
  // Numbers that straddle the buffer, with CRs in between.
  std::string bytes;
  std::vector<std::string> expected;
  // The largest value is 2999 * 7 = 20993, which fits in 16 bits, so expected needs no wrapping.
  // The text comes to about 17 KB.
  for (int v = 0; v < 3000; ++v) {
    bytes += std::to_string(v * 7 % 30011) + (v % 3 == 0 ? "\r\n" : " ");
    expected.push_back(std::to_string(v * 7 % 30011));
  }
  expected.push_back("fail");
  EXPECT_EQ(scanAll(bytes, static_cast<int>(expected.size())), expected);
}

TEST(BlockcombScan, ReportsAReadThatTheSystemRefuses) {
  // Reading /proc/self/mem at offset 0 fails with EIO.
  auto in = std::make_unique<comb::InFile>();
  // Opening has to succeed here, so that the refusal comes from the read itself and shows up in
  // readFailed.
  ASSERT_TRUE(comb::openIn(*in, "/proc/self/mem"));
  std::int16_t target = untouched;
  EXPECT_FALSE(comb::scanInteger(*in, target));
  EXPECT_EQ(target, untouched);
  EXPECT_TRUE(in->readFailed);
  comb::closeIn(*in);
}

TEST(BlockcombFiles, RefusesToOpenMissingFilesAndDirectories) {
  testsupport::TempDir dir;
  // Linux lets a directory be opened read-only, so openIn must do more than try a plain open to
  // refuse this one.
  std::filesystem::create_directory(dir / "BLOCK.IN");
  std::filesystem::create_directory(dir / "BLOCK.OUT");
  auto in = std::make_unique<comb::InFile>();
  auto out = std::make_unique<comb::OutFile>();
  EXPECT_FALSE(comb::openIn(*in, (dir / "BLOCK.IN").c_str()));
  EXPECT_FALSE(comb::openIn(*in, (dir / "missing").c_str()));
  EXPECT_FALSE(comb::openOut(*out, (dir / "BLOCK.OUT").c_str()));
  // A missing output file would simply be created, so the failure is provoked with a missing
  // parent directory.
  EXPECT_FALSE(comb::openOut(*out, (dir / "no" / "BLOCK.OUT").c_str()));
}

TEST(BlockcombFiles, WritesLinesInTextMode) {
  testsupport::TempDir dir;
  dir.write("BLOCK.OUT", std::string(10000, 'x'));  // older, longer content goes
  auto out = std::make_unique<comb::OutFile>();
  ASSERT_TRUE(comb::openOut(*out, (dir / "BLOCK.OUT").c_str()));
  comb::writeCount(*out, 2);
  comb::writeBlock(*out, 0, -2, 32767);
  comb::writeBlock(*out, -32768, 10, 1);
  // Unlike the count and block lines, NO ends without CR LF, as the expected bytes below show.
  comb::writeNo(*out);
  EXPECT_TRUE(comb::closeOut(*out));
  EXPECT_EQ(dir.read("BLOCK.OUT"), "2\r\n0 -2 32767\r\n-32768 10 1\r\nNO");
}

TEST(BlockcombFiles, WritesMoreThanOneBufferInFull) {
  testsupport::TempDir dir;
  auto out = std::make_unique<comb::OutFile>();
  ASSERT_TRUE(comb::openOut(*out, (dir / "BLOCK.OUT").c_str()));
  std::string expected;
  // The lines add up to 28890 bytes; what is still buffered after the last one has to be written
  // by closeOut.
  for (std::int16_t p = 0; p < 3000; ++p) {
    comb::writeBlock(*out, p, 1, 2);
    expected += std::to_string(p) + " 1 2\r\n";
  }
  EXPECT_TRUE(comb::closeOut(*out));
  EXPECT_EQ(dir.read("BLOCK.OUT"), expected);
}

TEST(BlockcombFiles, ReportsAWriteThatFails) {
  auto out = std::make_unique<comb::OutFile>();
  // /dev/full opens normally and refuses writes with ENOSPC, so the error can only surface after
  // openOut has succeeded.
  ASSERT_TRUE(comb::openOut(*out, "/dev/full"));
  comb::writeNo(*out);
  EXPECT_FALSE(comb::closeOut(*out));

  // A failure while the buffer is flushed mid-answer is kept to the close.
  ASSERT_TRUE(comb::openOut(*out, "/dev/full"));
  // The count must stay large enough to fill the buffer, or nothing would be flushed before the
  // flag is checked.
  for (std::int16_t p = 0; p < 3000; ++p) comb::writeBlock(*out, p, p, p);
  EXPECT_TRUE(out->writeFailed);
  EXPECT_FALSE(comb::closeOut(*out));
}

}  // namespace
