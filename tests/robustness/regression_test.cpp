// Inputs that the fuzz targets found, each kept as a whole-program case
// with the exact result.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.h"

namespace {

struct Case {
  const char* name;
  std::string input;
  int exitStatus;
  std::string output;  // BLOCK.OUT afterwards
};

// A sign that no digit follows fails that one read: the byte after the sign
// stays unread, and when it is white space or another sign the next read
// goes on from there. blockcomb once failed every later read instead and so
// answered as if all later heights were 0 ("0" for each case here).
TEST(RobustnessRegression, BlockcombSignWithoutDigitFailsOnlyThatRead) {
  const Case cases[] = {
      // x = (0) after the failed read, y = (5): no block shows 5 only in rows.
      {"sign then blank", "1 1\r\n- 5\r\n5\r\n", 0, "NO"},
      // "--5": the first read fails, the next one reads -5: a negative height.
      {"sign then sign", "1 1\r\n--5\r\n5\r\n", 0, "NO"},
      // x = (0, 1), y = (1, 1) after the failed read: two blocks in column 1.
      {"sign then line end", "2 1\r\n+\r\n1\r\n1 1\r\n", 0, "2\r\n1 0 1\r\n1 1 1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::filesystem::path files = BLOCKCOMB_DIR;
    std::filesystem::remove(files / "BLOCK.OUT");
    testsupport::writeFile(files / "BLOCK.IN", c.input);
    testsupport::RunOptions options;
    options.cwd = dir.path();
    testsupport::RunResult result = testsupport::run(BLOCKCOMB_PATH, options);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(testsupport::readFile(files / "BLOCK.OUT"), c.output);
  }
}

}  // namespace
