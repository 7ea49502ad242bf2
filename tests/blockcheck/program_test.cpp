// The blockcheck program as a user runs it: verdicts and exit statuses,
// errors with their places, options, and the two pictures.
#include <gtest/gtest.h>

#include <sstream>

#include "block_version.h"
#include "blockcheck/cli.h"
#include "tests/support/process.h"

namespace {

using testsupport::run;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;

// The same task as in the checker's tests, solved by the blocks (1 0 5), (4 4 7) and (7 7 3). The
// lines end with CR LF, because LF alone makes the program add a note on standard error, and many
// tests expect that stream to be empty.
const std::string tenByTen = "10 2\r\n0 5 5 0 7 7 0 3 3 0\r\n5 5 0 0 7 7 0 3 3 0\r\n";
// One block (0 2 3) solves this task: it shows 3 in columns 0 and 1 and in rows 2 and 3.
const std::string overview = "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n";

// The program runs inside the temporary directory, so that without operands it finds BLOCK.IN and
// BLOCK.OUT there and its messages show short names instead of full paths.
RunResult check(const TempDir& dir, std::vector<std::string> args = {}, std::optional<std::string> input = {}) {
  RunOptions options;
  options.cwd = dir.path();
  options.args = std::move(args);
  options.stdinData = std::move(input);
  return run(BLOCKCHECK_PATH, options);
}

// A missing fixture is reported by name and then read as empty, so the comparison that uses it
// goes on and fails as well.
std::string fixture(const std::string& name) {
  auto bytes = testsupport::readFile(std::filesystem::path(FIXTURES_DIR) / name);
  EXPECT_TRUE(bytes) << name;
  return bytes.value_or("");
}

// The exit status carries the verdict: 0 for valid, 1 for a faulty answer and 3 for NO. Status 2,
// for trouble other than the answer's faults, is left to the tests further down.
TEST(BlockcheckProgram, GivesOneVerdictPerKindOfAnswer) {
  struct Case {
    const char* label;
    std::string answer;
    std::string verdict;
    int status;
  } cases[] = {
      {"valid", "3\r\n1 0 5\r\n4 4 7\r\n7 7 3\r\n", "valid: 3 blocks show both profiles", 0},
      {"valid, LF and blanks", "3\n 7 7 3\n1\t0 5\n4 4 7", "valid: 3 blocks show both profiles", 0},
      {"NO of blockrun and blockset", "NO\r\n", "answer: NO (nothing to verify)", 3},
      {"NO of blockcomb", "NO", "answer: NO (nothing to verify)", 3},
      {"overlap", "3\r\n1 0 5\r\n4 4 7\r\n2 0 7\r\n", "block 3 (2 0 7) overlaps block 1 (1 0 5)", 1},
      {"outside", "4\r\n1 0 5\r\n9 0 4\r\n4 4 7\r\n7 7 3\r\n", "block 2 (9 0 4) reaches past the field (N = 10)", 1},
      {"negative corner", "3\r\n1 -1 5\r\n4 4 7\r\n7 7 3\r\n",
       "block 1 (1 -1 5) lies outside the field (corners start at 0)", 1},
      {"height 0", "3\r\n1 0 0\r\n4 4 7\r\n7 7 3\r\n", "block 1 (1 0 0) has height 0; a block is at least 1 high", 1},
      {"negative height", "3\r\n1 0 5\r\n4 4 -7\r\n7 7 3\r\n",
       "block 2 (4 4 -7) has height -7; a block is at least 1 high", 1},
      {"column too low", "3\r\n1 0 5\r\n4 4 7\r\n7 7 2\r\n", "column 7: the task says 3, the answer shows 2", 1},
      {"column too high", "4\r\n1 0 5\r\n4 4 7\r\n7 7 3\r\n0 7 1\r\n", "column 0: the task says 0, the answer shows 1",
       1},
      {"row too low", "3\r\n1 2 5\r\n4 4 7\r\n7 7 3\r\n", "row 0: the task says 5, the answer shows 0", 1},
      {"row too high", "4\r\n1 0 5\r\n4 4 7\r\n7 7 3\r\n1 2 4\r\n", "row 2: the task says 0, the answer shows 4", 1},
      {"count line", "3\r\n1 0 5\r\n4 4 7\r\n", "the count line says 3 but 2 block lines follow", 1},
      {"nothing", "0\r\n", "column 1: the task says 5, the answer shows 0", 1},
  };
  TempDir dir;
  // The task stays the same through the loop; each case replaces just the answer file.
  dir.write("BLOCK.IN", tenByTen);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dir.write("BLOCK.OUT", c.answer);
    RunResult result = check(dir);
    // The verdict ends with a plain LF even though the files read have CR LF.
    EXPECT_EQ(result.out, c.verdict + "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, c.status);
  }
}

TEST(BlockcheckProgram, ListsEveryFaultWithAll) {
  TempDir dir;
  dir.write("BLOCK.IN", tenByTen);
  // Block 2 overlaps block 1 in column 2, where the higher one counts, so the column shows 7
  // instead of 5. Rows 0 and 1 show 7 for the same reason. Nothing stands in columns and rows 7
  // and 8, and the count line is one short.
  dir.write("BLOCK.OUT", "2\r\n1 0 5\r\n2 0 7\r\n4 4 7\r\n");
  RunResult result = check(dir, {"--all"});
  EXPECT_EQ(result.out,
            "block 2 (2 0 7) overlaps block 1 (1 0 5)\n"
            "the count line says 2 but 3 block lines follow\n"
            "column 2: the task says 5, the answer shows 7\n"
            "column 3: the task says 0, the answer shows 7\n"
            "column 7: the task says 3, the answer shows 0\n"
            "column 8: the task says 3, the answer shows 0\n"
            "row 0: the task says 5, the answer shows 7\n"
            "row 1: the task says 5, the answer shows 7\n"
            "row 7: the task says 3, the answer shows 0\n"
            "row 8: the task says 3, the answer shows 0\n");
  // Listing more faults does not change the status.
  EXPECT_EQ(result.exitStatus, 1);
}

// Places are file, line and column, the last two counted from 1. Where something is missing the
// column is the one just past the text: after "0 2" the third number is missed at column 4. A
// missing line is reported at the start of the line that should follow, as in BLOCK.IN:3:1.
TEST(BlockcheckProgram, ReportsMalformedTextsWithFileLineAndColumn) {
  struct Case {
    std::vector<std::string> args;
    std::string task, answer;              // BLOCK.IN and BLOCK.OUT, or the files task and answer
    std::optional<std::string> input;      // standard input
    std::string error;
  } cases[] = {
      {{}, "4 2\r\n3 3 a 0\r\n0 0 3 3\r\n", "NO", {}, "BLOCK.IN:2:5: unexpected character 'a'\n"},
      {{}, "4 2\r\n3 3 0 0\r\n", "NO", {}, "BLOCK.IN:3:1: the file ends before the y-profile\n"},
      {{}, "1001 2\r\n", "NO", {}, "BLOCK.IN:1:1: N = 1001 is out of range 1..1000\n"},
      {{}, overview, "1\r\n0 2\r\n", {}, "BLOCK.OUT:2:4: a block line holds three numbers (x y h), this one 2\n"},
      {{}, overview, "", {}, "BLOCK.OUT:1:1: the answer is empty; expected a count line or NO\n"},
      {{}, overview, "No\r\n", {}, "BLOCK.OUT:1:1: expected a count line or NO\n"},
      {{"task", "answer"}, overview, "1\r\n0 2 3\r\n\x1b", {}, "answer:3:1: unexpected byte 0x1B\n"},
      {{"-"}, "", "1\r\n0 2 3 x\r\n", overview, "BLOCK.OUT:2:7: unexpected character 'x'\n"},
      {{"-"}, "", "NO", "4 2\r\n3 3 0 0\r\n0 0 3 3 4\r\n", "<stdin>:3:9: the y-profile has more than N = 4 heights\n"},
      {{"BLOCK.IN", "-"}, overview, "", "1\r\n0 2 3\r\n1",
       "<stdin>:3:2: a block line holds three numbers (x y h), this one 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    TempDir dir;
    // One case uses names of its own, so that the message is seen to take the name from the
    // operand and not from the default.
    bool named = c.args.size() == 2 && c.args[0] == "task";
    // Where a text comes on standard input, its file is still written, but empty. A program that
    // read the file instead of the stream would report another error and fail the case.
    dir.write(named ? "task" : "BLOCK.IN", c.task);
    dir.write(named ? "answer" : "BLOCK.OUT", c.answer);
    RunResult result = check(dir, c.args, c.input);
    // A malformed task is the checker's trouble (status 2, standard error);
    // a malformed answer is a fault of the answer (status 1, the verdict on
    // standard output).
    const bool answerAtFault = c.error.starts_with("BLOCK.OUT:") || c.error.starts_with("answer:") ||
                               (c.error.starts_with("<stdin>") && c.args.size() == 2);
    // An error in <stdin> belongs to the answer when there are two operands, as in BLOCK.IN and a
    // dash; with the dash alone it belongs to the task. A new case with two operands and the task
    // on standard input would need another test here.
    EXPECT_EQ(result.exitStatus, answerAtFault ? 1 : 2);
    EXPECT_EQ(answerAtFault ? result.out : result.err, c.error);
    // The other stream must stay empty, so that an error is not told twice.
    EXPECT_EQ(answerAtFault ? result.err : result.out, "");
  }
}

TEST(BlockcheckProgram, ReadsNamedFilesAndStandardInput) {
  TempDir dir;
  dir.write("task.txt", overview);
  dir.write("answer.txt", "1\r\n0 2 3\r\n");
  const std::string valid = "valid: 1 block shows both profiles\n";
  // The verdict does not depend on which of the two texts comes from a file and which from the
  // stream.
  EXPECT_EQ(check(dir, {"task.txt", "answer.txt"}).out, valid);
  EXPECT_EQ(check(dir, {"-", "answer.txt"}, overview).out, valid);
  EXPECT_EQ(check(dir, {"task.txt", "-"}, "1\n0 2 3\n").out, valid);
  // After a double dash the words are operands, even those that look like options.
  EXPECT_EQ(check(dir, {"--", "task.txt", "answer.txt"}).out, valid);
  // A file with the name of an option can be read only after the double dash; without it the word
  // would ask for the full list of faults.
  dir.write("--all", overview);
  EXPECT_EQ(check(dir, {"--", "--all", "answer.txt"}).out, valid);
}

TEST(BlockcheckProgram, ReportsFilesItCannotReadOrWrite) {
  TempDir dir;
  // The cases also show the order of the work: with both files missing it is the task that is
  // named, and with a task alone the answer falls back to BLOCK.OUT. The last one has a NO answer,
  // which would give status 3, but the picture that cannot be written turns it into 2.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{}, "blockcheck: cannot read BLOCK.IN: No such file or directory\n"},
      {{"BLOCK.IN"}, "blockcheck: cannot read BLOCK.IN: No such file or directory\n"},
      {{"task"}, "blockcheck: cannot read BLOCK.OUT: No such file or directory\n"},
      {{"task", "."}, "blockcheck: cannot read .: Is a directory\n"},
      {{"task", "answer", "--svg", "missing/picture.svg"},
       "blockcheck: cannot write missing/picture.svg: No such file or directory\n"},
  };
  // The table above holds just names, so the files may be created after it as long as they exist
  // before the loop.
  dir.write("task", overview);
  dir.write("answer", "NO");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    RunResult result = check(dir, c.args);
    EXPECT_EQ(result.err, c.error);
    EXPECT_EQ(result.exitStatus, 2);
  }
}

TEST(BlockcheckProgram, FailsWhenItsOutputCannotBeWritten) {
  // Writing to this device fails as if the disk were full, which is an easy way to reach the error
  // paths. Systems without it skip the test.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  dir.write("BLOCK.IN", overview);
  dir.write("BLOCK.OUT", "1\r\n0 2 3\r\n");
  // The answer is valid, so status 2 comes from the failed picture alone.
  RunResult svg = check(dir, {"--svg", "/dev/full"});
  EXPECT_EQ(svg.err, "blockcheck: cannot write /dev/full: No space left on device\n");
  EXPECT_EQ(svg.exitStatus, 2);

  RunOptions shell;
  shell.cwd = dir.path();
  // These are the different ways to fill standard output: help, version, the plain verdict for the
  // empty string, the terminal picture, JSON and SVG.
  for (const char* args : {"--help", "--version", "", "--show", "--json", "--svg -"}) {
    // The redirection needs a shell. The word after the script becomes $0, so the program's path
    // needs no quoting of its own, and exec puts the program in the shell's place, so that its
    // status is the one seen.
    shell.args = {"-c", std::string("exec \"$0\" ") + args + " >/dev/full", BLOCKCHECK_PATH};
    RunResult result = run("/bin/sh", shell);
    // With --svg - the verdict goes to standard error, before the message.
    const std::string verdict = std::string(args) == "--svg -" ? "valid: 1 block shows both profiles\n" : "";
    // Output is buffered as a rule, so a failed write may not show until it is flushed; the
    // message and the status have to come out even for a text as short as the version.
    EXPECT_EQ(result.err, verdict + "blockcheck: cannot write to standard output\n") << args;
    EXPECT_EQ(result.exitStatus, 2) << args;
  }
}

TEST(BlockcheckProgram, AnswersHelpVersionAndUsageErrors) {
  TempDir dir;
  // The whole help text is not fixed here, just its first line and one option, so that its wording
  // can change without touching the test.
  RunResult help = check(dir, {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: blockcheck [options] [TASK [ANSWER]]\n")) << help.out;
  EXPECT_NE(help.out.find("--svg FILE"), std::string::npos);
  EXPECT_EQ(check(dir, {"-h"}).out, help.out);

  RunResult version = check(dir, {"--version"});
  EXPECT_EQ(version.out, std::string("blockcheck ") + BLOCK_VERSION + "\n");
  EXPECT_EQ(version.exitStatus, 0);

  // The hint starts with a line feed because it follows the error on the same string; the error
  // texts in the table have none of their own.
  const std::string hint = "\nTry 'blockcheck --help' for more information.\n";
  // An error in the options wins over a later --help: for -x --help the unknown option is reported
  // and no help is printed. An empty value after the equals sign counts as a missing file name.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x", "--help"}, "unknown option '-x'"},
      {{"a", "b", "c"}, "too many files: 'c'"},
      {{"-", "-"}, "TASK and ANSWER cannot both be standard input"},
      {{"--svg"}, "option '--svg' needs a file name"},
      {{"--svg="}, "option '--svg' needs a file name"},
      {{"--color=sometimes"}, "option '--color' needs auto, always or never, not 'sometimes'"},
  };
  for (const Case& c : cases) {
    RunResult result = check(dir, c.args);
    EXPECT_EQ(result.err, "blockcheck: " + c.error + hint);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitStatus, 2);
  }
}

TEST(BlockcheckProgram, DrawsTheFieldInTheTerminal) {
  // The cases hold the expected picture as a fixture file. The fourth entry starts with empty
  // texts, which are filled in below.
  struct Case {
    const char* fixture;
    std::string task, answer;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"show-overview.txt", overview, "1\r\n0 2 3\r\n", {"--show"}, 0},
      {"show-no.txt", overview, "NO", {"--show"}, 3},
      {"show-faults.txt", tenByTen, "4\r\n1 0 5\r\n2 0 7\r\n4 4 7\r\n9 8 2\r\n", {"--show", "--all"}, 1},
      {"show-wide.txt", "", "", {"--show"}, 0},
      // 40 x 40 with heights 1..9, LF line ends: a column and a row missing,
      // an overlap.
      {"show-dense.txt", fixture("dense.in"), fixture("dense.out"), {"--show"}, 1},
  };
  // A field too wide for full numbers: 40 x 40 with a diagonal of 20 blocks
  // of heights 10, 20, ..., 200 and one of height 1000000.
  std::string xs, ys, blocks = "21\r\n";
  // Two columns share a height, as K is 2: i = 0 and 1 give 10, 36 and 37 give 190, and the last
  // two give 1000000. Both profiles get the same numbers, so a block at (i i) for each even i
  // shows them.
  for (int i = 0; i < 40; ++i) {
    std::string h = std::to_string(i < 38 ? (i / 2 + 1) * 10 : 1000000);
    xs += (i ? " " : "") + h;
    ys += (i ? " " : "") + h;
    if (i % 2 == 0) blocks += std::to_string(i) + " " + std::to_string(i) + " " + h + "\r\n";
  }
  // The 21st block, which the count line already includes, lies off the diagonal. Its height 1
  // stays below the 10 of columns 0 and 1 and the 20 of rows 2 and 3, so the answer remains valid.
  blocks += "0 2 1\r\n";
  // The index 3 is the place of show-wide.txt in the table; an entry inserted before it would
  // shift this.
  cases[3].task = "40 2\r\n" + xs + "\r\n" + ys + "\r\n";
  cases[3].answer = blocks;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    TempDir dir;
    dir.write("BLOCK.IN", c.task);
    dir.write("BLOCK.OUT", c.answer);
    RunResult result = check(dir, c.args);
    // The picture is compared byte by byte, so a change to the drawing needs new fixtures.
    EXPECT_EQ(result.out, fixture(c.fixture));
    EXPECT_EQ(result.exitStatus, c.status);
    // Standard output is not a terminal here, so without an option no escape sequence may appear.
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
    // Colour on request: the same picture with escapes around its parts.
    std::vector<std::string> coloured = c.args;
    // For the coloured picture just the presence of escapes is tested, not where they stand.
    coloured.push_back("--color=always");
    EXPECT_NE(check(dir, coloured).out.find("\x1b["), std::string::npos);
  }
}

// Colour follows the terminal and NO_COLOR unless an option says otherwise.
TEST(BlockcheckProgram, ColoursOnlyATerminalWithoutNoColor) {
  TempDir dir;
  dir.write("BLOCK.IN", overview);
  dir.write("BLOCK.OUT", "1\r\n0 2 3\r\n");
  // The first three cases leave the choice to the surroundings: colour needs a terminal and no
  // NO_COLOR. The other three show that an option outweighs both, even always with NO_COLOR set,
  // and that the spelling --colour works as well.
  struct Case {
    bool terminal, noColour;
    const char* option;
    bool colour;
  } cases[] = {
      {true, false, nullptr, true},        {true, true, nullptr, false},      {false, false, nullptr, false},
      {false, false, "--color=always", true}, {true, false, "--color=never", false}, {true, true, "--colour=always", true},
  };
  for (const Case& c : cases) {
    std::istringstream in;
    std::ostringstream out, err;
    // The command is called inside the test process, because here the terminal and NO_COLOR can be
    // given as plain values and need not be set up for a child process.
    blockcheck::Surroundings io{in, out, err, c.terminal, c.noColour, 80};
    // No working directory is set for this call, so the files are named through the directory
    // instead of by their short names.
    std::vector<std::string> args{"--show", (dir / "BLOCK.IN").string(), (dir / "BLOCK.OUT").string()};
    if (c.option) args.push_back(c.option);
    // The return value is what the program would give as exit status.
    EXPECT_EQ(blockcheck::runCommand(args, io), 0);
    EXPECT_EQ(out.str().find('\x1b') != std::string::npos, c.colour)
        << c.terminal << c.noColour << (c.option ? c.option : "");
  }
}

TEST(BlockcheckProgram, WritesAnSvgPictureWithOneSquarePerBlock) {
  // An empty path stands for a tool that was not found, and the test is skipped instead of
  // failing.
  if (std::string(XMLLINT_PATH).empty()) GTEST_SKIP() << "xmllint is not installed";
  // Faulty blocks are drawn too, one square for each block line: the second case has one left of
  // the field, one at the largest corner with a negative height, and still counts 4. The last case
  // takes the heights to both ends of the 64-bit range. NO gives a picture without blocks.
  struct Case {
    std::string task, answer;
    int blocks;
    int status;
  } cases[] = {
      {tenByTen, "3\r\n1 0 5\r\n4 4 7\r\n7 7 3\r\n", 3, 0},
      {tenByTen, "4\r\n1 0 5\r\n2 0 7\r\n-5 4 7\r\n9223372036854775807 7 -3\r\n", 4, 1},
      {overview, "NO", 0, 3},
      {overview, "2\r\n0 0 9223372036854775807\r\n2 2 -9223372036854775808\r\n", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    TempDir dir;
    dir.write("BLOCK.IN", c.task);
    dir.write("BLOCK.OUT", c.answer);
    // The word after --svg is its value and BLOCK.IN is the task, so an operand may follow the
    // options.
    RunResult result = check(dir, {"--svg", "picture.svg", "BLOCK.IN"});
    EXPECT_EQ(result.exitStatus, c.status);
    // Without the picture the queries below would just repeat the failure, so the test stops here.
    ASSERT_TRUE(dir.exists("picture.svg"));
    RunOptions lint;
    lint.cwd = dir.path();
    // SVG elements are in a namespace, where a plain name in XPath 1.0 would match nothing;
    // local-name() compares the name alone.
    lint.args = {"--noout", "--xpath", "count(//*[local-name()='rect'][@class='block'])", "picture.svg"};
    RunResult count = run(XMLLINT_PATH, lint);
    // A status of 0 also means that the file could be parsed as XML, which the drawing of extreme
    // numbers must not spoil.
    EXPECT_EQ(count.exitStatus, 0) << count.err;
    EXPECT_EQ(count.out, std::to_string(c.blocks) + "\n") << count.err;
    lint.args = {"--xpath", "string(//*[local-name()='title'])", "picture.svg"};
    EXPECT_EQ(run(XMLLINT_PATH, lint).out, "BLOCK.IN / BLOCK.OUT\n");
  }
  // A file name that needs escaping in the picture's title.
  TempDir dir;
  // The ampersand and the angle bracket are markup in XML. The query returns the text as parsed,
  // so getting the plain name back shows that they were escaped once, not left out or escaped
  // twice.
  dir.write("a&<b>.in", overview);
  dir.write("BLOCK.OUT", "1\r\n0 2 3\r\n");
  EXPECT_EQ(check(dir, {"--svg=picture.svg", "a&<b>.in"}).exitStatus, 0);
  RunOptions lint;
  lint.cwd = dir.path();
  lint.args = {"--xpath", "string(//*[local-name()='title'])", "picture.svg"};
  EXPECT_EQ(run(XMLLINT_PATH, lint).out, "a&<b>.in / BLOCK.OUT\n");
}

// Returns what xmllint prints, with the line feed at its end, which is why the expected values
// below have one. A query that gives a message on standard error is reported here, but the calling
// test goes on.
std::string xpath(const TempDir& dir, const std::string& expression, const std::string& file) {
  RunOptions lint;
  lint.cwd = dir.path();
  lint.args = {"--xpath", expression, file};
  RunResult result = run(XMLLINT_PATH, lint);
  EXPECT_EQ(result.err, "") << expression;
  return result.out;
}

// Every column and row that shows another height than the task is marked in
// red, one that shows too little (down to nothing) as well as one that shows
// too much; the labels stand after all the blocks, so that a block under
// another keeps its label in view.
TEST(BlockcheckProgram, SvgMarksMissingHeightsAndKeepsLabelsOnTop) {
  if (std::string(XMLLINT_PATH).empty()) GTEST_SKIP() << "xmllint is not installed";
  TempDir dir;
  dir.write("BLOCK.IN", overview);
  // One row up: row 1 shows 3 where the task says 0, row 3 shows 0 where it
  // says 3.
  dir.write("BLOCK.OUT", "1\r\n0 1 3\r\n");
  // The block covers rows 1 and 2. Columns 0 and 1 and row 2 are right, so two marks must come out
  // and not three.
  EXPECT_EQ(check(dir, {"--svg", "p.svg"}).exitStatus, 1);
  // The strips beside the rows of the field (x 209 to 213), at rows 1 and 3.
  EXPECT_EQ(xpath(dir, "count(//*[@class='fault-mark'])", "p.svg"), "2\n");
  // The two positions are 80 apart for two rows, so a row is 40 high in this picture; a field of
  // another size may be scaled differently.
  EXPECT_EQ(xpath(dir, "count(//*[@class='fault-mark'][@fill='#d62728'][@y='192'])", "p.svg"), "1\n");
  EXPECT_EQ(xpath(dir, "count(//*[@class='fault-mark'][@fill='#d62728'][@y='272'])", "p.svg"), "1\n");
  // A taller block over a lower one: both labels in the group drawn last.
  dir.write("BLOCK.OUT", "2\r\n0 2 3\r\n1 2 5\r\n");
  // The blocks (0 2 3) and (1 2 5) share column 1, which makes the answer faulty but must not keep
  // the picture from being drawn.
  EXPECT_EQ(check(dir, {"--svg", "p.svg"}).exitStatus, 1);
  EXPECT_EQ(xpath(dir, "count(//*[local-name()='g'][@class='labels']/*[local-name()='text'])", "p.svg"), "2\n");
  // SVG paints in document order, so what comes later lies on top. No group of blocks may follow
  // the labels; the query before this one shows that the labels group exists and that 0 is not the
  // result of its absence.
  EXPECT_EQ(xpath(dir, "count(//*[local-name()='g'][@class='labels']/following-sibling::*[local-name()='g'][@class='blocks'])",
                  "p.svg"),
            "0\n");
}

// A NO answer is drawn as the task alone, saying NO, with no fault marks and
// no height range in the legend.
TEST(BlockcheckProgram, DrawsANoAnswerAsNo) {
  if (std::string(XMLLINT_PATH).empty()) GTEST_SKIP() << "xmllint is not installed";
  TempDir dir;
  dir.write("BLOCK.IN", overview);
  dir.write("BLOCK.OUT", "NO");
  // With a dash as the file the picture takes standard output, so the verdict moves to standard
  // error.
  RunResult result = check(dir, {"--svg", "-"});
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(result.err, "answer: NO (nothing to verify)\n");
  EXPECT_EQ(result.out, fixture("no.svg"));
  // The picture was caught from the stream, and xmllint needs it as a file.
  dir.write("no.svg", result.out);
  EXPECT_EQ(xpath(dir, "string(//*[@class='verdict'])", "no.svg"), "answer: NO\n");
  // The red is the one of the fault marks above. Both fills and red outlines are ruled out, so a
  // mark drawn as a frame would be noticed too.
  EXPECT_EQ(xpath(dir, "count(//*[@fill='#d62728' or @fill='#3b6fb6' or @stroke='#d62728'])", "no.svg"), "0\n");
  EXPECT_EQ(xpath(dir, "count(//*[@class='legend']/*[starts-with(., 'block height')])", "no.svg"), "0\n");
  // An answer of no blocks has no height range either; one height is no range.
  dir.write("BLOCK.OUT", "0\r\n");
  // Zero blocks leave the heights of the task unshown, hence status 1, unlike the 3 of a NO
  // answer.
  EXPECT_EQ(check(dir, {"--svg", "zero.svg"}).exitStatus, 1);
  EXPECT_EQ(xpath(dir, "count(//*[@class='legend']/*[starts-with(., 'block height')])", "zero.svg"), "0\n");
  dir.write("BLOCK.OUT", "1\r\n0 2 3\r\n");
  EXPECT_EQ(check(dir, {"--svg", "one.svg"}).exitStatus, 0);
  // With a single height the legend gives one number, not a range from 3 to 3.
  EXPECT_EQ(xpath(dir, "string(//*[@class='legend']/*[starts-with(., 'block height')])", "one.svg"),
            "block height 3\n");
}

TEST(BlockcheckProgram, TakesOptionsAsPeopleTypeThem) {
  TempDir dir;
  dir.write("BLOCK.IN", overview);
  dir.write("BLOCK.OUT", "1\r\n0 2 3\r\n");
  const std::string verdict = "valid: 1 block shows both profiles\n";
  // A bare --color means always, and the next word is its value only if it is auto, always or
  // never; otherwise it stays what it was, such as the task BLOCK.IN. Of two colour options the
  // last one counts. In contrast, --svg takes the next word whatever it looks like, so --all
  // becomes a file name there.
  struct Case {
    std::vector<std::string> args;
    bool colour;         // the picture is coloured (--show is added)
    std::string svg;     // the SVG file written, if any
  } cases[] = {
      {{"--color"}, true, ""},
      {{"--color=always"}, true, ""},
      {{"--color", "always"}, true, ""},
      {{"--color", "never"}, false, ""},
      {{"--color=never", "--color"}, true, ""},
      {{"--color", "auto"}, false, ""},  // not a terminal
      {{"--colour", "always"}, true, ""},
      {{"--color", "BLOCK.IN"}, true, ""},  // not a value: the task operand
      {{"--svg", "a.svg"}, false, "a.svg"},
      {{"--svg=b.svg"}, false, "b.svg"},
      {{"--svg", "--all"}, false, "--all"},  // a value may start with a dash
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // --show comes last, so in the first case it follows the bare --color directly and must be
    // read as an option, not as a colour value.
    args.push_back("--show");
    SCOPED_TRACE(::testing::PrintToString(args));
    RunResult result = check(dir, args);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with(verdict));
    EXPECT_EQ(result.out.find('\x1b') != std::string::npos, c.colour);
    if (!c.svg.empty()) {
      // The first bytes are enough to tell that a picture was written under this name.
      EXPECT_TRUE(dir.read(c.svg).value_or("").starts_with("<?xml"));
    }
  }
  RunResult svg = check(dir, {"--svg", "-"});
  // The verdict leaves standard output free, which therefore starts with the picture itself.
  EXPECT_EQ(svg.err, verdict);
  EXPECT_TRUE(svg.out.starts_with("<?xml")) << svg.out;
  // The dash must not be taken for a file name.
  EXPECT_FALSE(dir.exists("-"));
  // Two pictures in one stream could not be told apart, so this is a usage error with status 2,
  // not a choice between them.
  RunResult both = check(dir, {"--svg=-", "--show"});
  EXPECT_EQ(both.err,
            "blockcheck: --show and --svg - cannot both use standard output\n"
            "Try 'blockcheck --help' for more information.\n");
  EXPECT_EQ(both.exitStatus, 2);
}

TEST(BlockcheckProgram, NeverDrawsOverItsInputs) {
  const std::string answer = "1\r\n0 2 3\r\n";
  // The same input is reached in different ways: by its own name, by another path, through a hard
  // link and through a symlink. Comparing names would miss most of these, so the program has to
  // compare the files themselves.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--svg", "BLOCK.IN"}, "the picture BLOCK.IN would overwrite the task BLOCK.IN"},
      {{"--svg", "BLOCK.OUT"}, "the picture BLOCK.OUT would overwrite the answer BLOCK.OUT"},
      {{"--svg=./BLOCK.IN"}, "the picture ./BLOCK.IN would overwrite the task BLOCK.IN"},
      {{"--svg", "hard.svg"}, "the picture hard.svg would overwrite the task BLOCK.IN"},
      {{"--svg", "soft.svg"}, "the picture soft.svg would overwrite the answer BLOCK.OUT"},
      {{"--svg", "sub/../BLOCK.OUT"}, "the picture sub/../BLOCK.OUT would overwrite the answer BLOCK.OUT"},
      {{"--svg", "sub"}, ""},  // a directory: refused by the writer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // A new directory for each case keeps an input that was overwritten in one case from upsetting
    // the next.
    TempDir dir;
    dir.write("BLOCK.IN", overview);
    dir.write("BLOCK.OUT", answer);
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_hard_link(dir / "BLOCK.IN", dir / "hard.svg");
    // The target is relative to the directory of the link, so it leads to the BLOCK.OUT beside it.
    std::filesystem::create_symlink("BLOCK.OUT", dir / "soft.svg");
    RunResult result = check(dir, c.args);
    EXPECT_EQ(result.exitStatus, 2);
    if (c.error.empty()) {
      EXPECT_EQ(result.err, "blockcheck: cannot write sub: Is a directory\n");
    } else {
      EXPECT_EQ(result.err, "blockcheck: " + c.error + "; nothing written\n");
      // Not even the verdict is printed, so the clash has to be found before any output. For the
      // directory, which the writer refuses, standard output is not tested.
      EXPECT_EQ(result.out, "");
    }
    // These hold for each case, whatever the message was: both inputs keep their bytes, and the
    // symlink is not replaced by a file.
    EXPECT_EQ(dir.read("BLOCK.IN"), overview);
    EXPECT_EQ(dir.read("BLOCK.OUT"), answer);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "soft.svg"));
  }
}

// The picture replaces its file only once it is complete: a file-size limit
// leaves the old one as it was and no temporary file behind; the old file's
// mode and a symlink to it stay.
TEST(BlockcheckProgram, ReplacesAPictureOnlyWhenItIsComplete) {
  TempDir dir;
  dir.write("BLOCK.IN", tenByTen);
  dir.write("BLOCK.OUT", "3\r\n1 0 5\r\n4 4 7\r\n7 7 3\r\n");
  dir.write("old.svg", "old picture");
  // A mode that is unlikely to be the default, so that a newly created file put in its place would
  // be noticed by its permissions.
  std::filesystem::permissions(dir / "old.svg", std::filesystem::perms(0640));
  std::filesystem::create_symlink("old.svg", dir / "link.svg");
  RunOptions options;
  options.cwd = dir.path();
  options.args = {"--svg", "link.svg"};
  // The limit is smaller than the picture, so writing breaks off partway.
  options.fileSizeLimit = 1024;
  RunResult limited = run(BLOCKCHECK_PATH, options);
  // Going over a file-size limit raises SIGXFSZ, which by default ends the process. A signal of 0
  // shows that the program lived on to report the error and clean up.
  EXPECT_EQ(limited.signal, 0);
  EXPECT_EQ(limited.exitStatus, 2);
  EXPECT_EQ(limited.err, "blockcheck: cannot write link.svg: File too large\n");
  EXPECT_EQ(dir.read("old.svg"), "old picture");
  std::size_t files = 0;
  // The four entries are the task, the answer, old.svg and the link to it. A partly written file
  // left in this directory would be the fifth.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.exists() ? 1 : 0;
  EXPECT_EQ(files, 4u);  // no temporary file left

  // The same command without the limit must now succeed, through the same symlink.
  options.fileSizeLimit.reset();
  RunResult done = run(BLOCKCHECK_PATH, options);
  EXPECT_EQ(done.exitStatus, 0) << done.err;
  EXPECT_TRUE(dir.read("old.svg").value_or("").starts_with("<?xml"));
  // Renaming a finished file onto the link would replace the link, so the program has to follow it
  // to old.svg first and also carry over the mode.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.svg"));
  EXPECT_EQ(std::filesystem::status(dir / "old.svg").permissions(), std::filesystem::perms(0640));
  // A symlink into another directory: the file it names is replaced there,
  // and a symlink that names no file yet creates it.
  std::filesystem::create_directory(dir / "sub");
  dir.write("sub/real.svg", "old");
  std::filesystem::create_symlink("sub/real.svg", dir / "far.svg");
  // The target does not exist yet; only its directory does.
  std::filesystem::create_symlink("sub/new.svg", dir / "dangling.svg");
  for (const char* name : {"far.svg", "dangling.svg"}) {
    options.args = {"--svg", name};
    EXPECT_EQ(run(BLOCKCHECK_PATH, options).exitStatus, 0) << name;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / name));
  }
  EXPECT_TRUE(dir.read("sub/real.svg").value_or("").starts_with("<?xml"));
  EXPECT_TRUE(dir.read("sub/new.svg").value_or("").starts_with("<?xml"));
  // Devices are written, never replaced.
  options.args = {"--svg", "/dev/null"};
  // A rename onto the device name would turn it into a plain file where the rights allow it, so
  // the next line looks at its type.
  EXPECT_EQ(run(BLOCKCHECK_PATH, options).exitStatus, 0);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  // So are FIFOs: the picture goes through the pipe.
  RunOptions shell;
  shell.cwd = dir.path();
  // Opening a FIFO waits for the other end, so cat has to read in the background before the
  // program writes. The final wait lets cat finish, so that the file got is complete when the test
  // reads it; the double ampersands pass on a failure of the program.
  shell.args = {"-c", "mkfifo pipe && { cat pipe > got & } && \"$0\" --svg pipe && wait", BLOCKCHECK_PATH};
  RunResult piped = run("/bin/sh", shell);
  EXPECT_EQ(piped.exitStatus, 0) << piped.err;
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe"));
  EXPECT_TRUE(dir.read("got").value_or("").starts_with("<?xml"));
}

// The whole note is compared, including the name BLOCK.IN, so it fits just those tests that give
// the task this name.
const std::string lfNote =
    "blockcheck: note: BLOCK.IN ends its lines with LF alone, not CR LF: blockrun reads it as one line (and answers "
    "NO), blockset reads every height after the first line as 0, blockcomb reads it right; unix2dos converts it\n";
const std::string mixedNote =
    "blockcheck: note: BLOCK.IN mixes CR LF and LF alone: blockrun and blockset end no line at a lone LF, so they "
    "misread the lines around it, blockcomb reads it right; unix2dos converts it\n";

// The three solvers read a task with LF line ends each in its own way: a note
// on standard error says how, and the verdict stays as it is.
TEST(BlockcheckProgram, NotesATaskWhoseLineEndsTheSolversReadDifferently) {
  // The line end after the y-profile counts when there is one: a single LF there makes the file
  // mixed. A missing last line end does not count, and neither do blank lines that follow the
  // task.
  struct Case {
    const char* label;
    std::string task;
    std::string err;
  } cases[] = {
      {"CR LF", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n", ""},
      {"CR LF, no final line end", "4 2\r\n3 3 0 0\r\n0 0 3 3", ""},
      {"CR LF, LF blank lines after the task", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n\n\n", ""},
      {"LF alone", "4 2\n3 3 0 0\n0 0 3 3\n", lfNote},
      {"LF alone, no final line end", "4 2\n3 3 0 0\n0 0 3 3", lfNote},
      {"mixed", "4 2\n3 3 0 0\r\n0 0 3 3\r\n", mixedNote},
      {"mixed at the end of the y-profile", "4 2\r\n3 3 0 0\r\n0 0 3 3\n", mixedNote},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    dir.write("BLOCK.IN", c.task);
    // The three answers are valid, faulty and NO, so the note is tried with each of the statuses
    // 0, 1 and 3.
    for (const char* answer : {"1\r\n0 2 3\r\n", "1\r\n0 1 3\r\n", "NO"}) {
      dir.write("BLOCK.OUT", answer);
      dir.write("CRLF.IN", overview);
      // The same task with CR LF gives the verdict to compare with. The line ends may add the
      // note, but must change neither the output nor the status.
      const RunResult plain = check(dir, {"CRLF.IN"});
      const RunResult result = check(dir);
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(result.out, plain.out);
      EXPECT_EQ(result.exitStatus, plain.exitStatus);
      // --quiet silences the note as well, and the status stays what it was.
      const RunResult quiet = check(dir, {"--quiet"});
      EXPECT_EQ(quiet.err, "");
      EXPECT_EQ(quiet.out, "");
      EXPECT_EQ(quiet.exitStatus, plain.exitStatus);
    }
  }
}

TEST(BlockcheckProgram, SaysWhoReadsATaskWithLoneCarriageReturns) {
  TempDir dir;
  // The first carriage return follows three characters, so the error is at column 4. Unlike a lone
  // LF, which brings a note, it stops the reading of the task with status 2.
  dir.write("BLOCK.IN", "4 2\r3 3 0 0\r0 0 3 3\r");
  dir.write("BLOCK.OUT", "1\r\n0 2 3\r\n");
  const RunResult result = check(dir);
  EXPECT_EQ(result.err,
            "BLOCK.IN:1:4: a carriage return without a line feed; blockrun and blockset read line ends of CR alone "
            "right, blockcomb does not\n");
  EXPECT_EQ(result.exitStatus, 2);
  // In an answer a lone CR is only an error, named as such.
  dir.write("BLOCK.IN", overview);
  dir.write("BLOCK.OUT", "NO\r");
  const RunResult answer = check(dir);
  // The message leaves out the remark on the solvers and goes to standard output, as a malformed
  // answer is a fault of the answer and not trouble of the checker.
  EXPECT_EQ(answer.out, "BLOCK.OUT:1:3: a carriage return without a line feed\n");
  EXPECT_EQ(answer.exitStatus, 1);
}

// --quiet answers by the exit status alone; an error is still told.
TEST(BlockcheckProgram, QuietAnswersByExitStatusAlone) {
  TempDir dir;
  dir.write("BLOCK.IN", tenByTen);
  struct Case {
    std::string answer;
    int status;
  } cases[] = {{"3\r\n1 0 5\r\n4 4 7\r\n7 7 3\r\n", 0}, {"0\r\n", 1}, {"NO", 3}};
  for (const Case& c : cases) {
    dir.write("BLOCK.OUT", c.answer);
    // --all must not bring the list back, and --svg still writes its file, as this is not output
    // on a stream.
    for (std::vector<std::string> args : {std::vector<std::string>{"--quiet"}, {"--quiet", "--all"},
                                          {"--quiet", "--svg", "q.svg"}}) {
      const RunResult result = check(dir, args);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.exitStatus, c.status);
    }
  }
  // The loop hides what it prints, so this shows that the picture was really written.
  EXPECT_TRUE(dir.exists("q.svg"));
  // Being quiet covers the verdict, not trouble: a file that cannot be read is still reported,
  // with status 2.
  const RunResult missing = check(dir, {"--quiet", "none.in"});
  EXPECT_EQ(missing.err, "blockcheck: cannot read none.in: No such file or directory\n");
  EXPECT_EQ(missing.exitStatus, 2);
  const std::string hint = "\nTry 'blockcheck --help' for more information.\n";
  // Options that need standard output exclude one another and do not go with --quiet. The order in
  // which they are typed does not matter to the message, as the third case with --svg=- first
  // shows.
  struct Usage {
    std::vector<std::string> args;
    std::string error;
  } usages[] = {
      {{"--quiet", "--show"}, "--quiet prints nothing, so it does not go with --show"},
      {{"--quiet", "--json"}, "--quiet prints nothing, so it does not go with --json"},
      {{"--svg=-", "--quiet"}, "--quiet prints nothing, so it does not go with --svg -"},
      {{"--json", "--show"}, "--json and --show cannot both use standard output"},
      {{"--json", "--svg", "-"}, "--json and --svg - cannot both use standard output"},
  };
  for (const Usage& u : usages) {
    const RunResult result = check(dir, u.args);
    EXPECT_EQ(result.err, "blockcheck: " + u.error + hint);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitStatus, 2);
  }
}

// --json read back by python3's json module: the verdict, every fault with
// what it is about, the counts; a malformed file as an error object.
TEST(BlockcheckProgram, WritesTheVerdictAsJson) {
  // An empty path stands for a missing interpreter, as with xmllint.
  if (std::string(PYTHON_PATH).empty()) GTEST_SKIP() << "python3 is not installed";
  // Prints the fields of the object on standard input, one per line, so the
  // test compares plain text; fails on anything that is not one JSON object.
  const std::string script = R"(
import json, sys
text = sys.stdin.read()
assert text.endswith("\n") and text.count("\n") == 1, "one line"
o = json.loads(text)
assert isinstance(o, dict)
for key in sorted(o):
    value = o[key]
    if key == "faults":
        for f in value:
            print("fault", " ".join(f"{k}={f[k]}" for k in sorted(f)))
    elif key == "error":
        print("error", " ".join(f"{k}={value[k]}" for k in sorted(value)))
    else:
        print(key, json.dumps(value))
)";
  // Sends the program's output through the script and returns plain lines. The script sorts the
  // keys, so the order of the fields is left open, but it keeps the faults in the order in which
  // they were written. If the script fails, its message and the JSON are shown together.
  auto parsed = [&](const RunResult& result) {
    RunOptions python;
    python.args = {"-c", script};
    python.stdinData = result.out;
    const RunResult read = run(PYTHON_PATH, python);
    EXPECT_EQ(read.exitStatus, 0) << read.err << result.out;
    return read.out;
  };
  TempDir dir;
  dir.write("BLOCK.IN", tenByTen);
  dir.write("BLOCK.OUT", "2\r\n1 0 5\r\n2 0 7\r\n4 4 7\r\n");
  // The full list of faults comes without --all: one overlap, one count, four columns and four
  // rows make the 10 of faultCount.
  const RunResult faulty = check(dir, {"--json"});
  EXPECT_EQ(faulty.exitStatus, 1);
  EXPECT_EQ(faulty.err, "");
  // A fault carries just the fields that concern it: block and other for an overlap, column or row
  // for a height, and neither for the count line.
  EXPECT_EQ(parsed(faulty),
            "answer \"BLOCK.OUT\"\n"
            "blocks 3\n"
            "count 2\n"
            "faultCount 10\n"
            "fault block=2 kind=overlap message=block 2 (2 0 7) overlaps block 1 (1 0 5) other=1\n"
            "fault kind=count message=the count line says 2 but 3 block lines follow\n"
            "fault column=2 kind=column message=column 2: the task says 5, the answer shows 7\n"
            "fault column=3 kind=column message=column 3: the task says 0, the answer shows 7\n"
            "fault column=7 kind=column message=column 7: the task says 3, the answer shows 0\n"
            "fault column=8 kind=column message=column 8: the task says 3, the answer shows 0\n"
            "fault kind=row message=row 0: the task says 5, the answer shows 7 row=0\n"
            "fault kind=row message=row 1: the task says 5, the answer shows 7 row=1\n"
            "fault kind=row message=row 7: the task says 3, the answer shows 0 row=7\n"
            "fault kind=row message=row 8: the task says 3, the answer shows 0 row=8\n"
            "k 2\n"
            "lineEnds \"crlf\"\n"
            "n 10\n"
            "status 1\n"
            "task \"BLOCK.IN\"\n"
            "verdict \"faulty\"\n");

  // A valid answer from standard input, a task with LF line ends (the note
  // stays on standard error), a name that needs escaping.
  dir.write("a \"b\"\\\t\xff.in", "10 2\n0 5 5 0 7 7 0 3 3 0\n5 5 0 0 7 7 0 3 3 0\n");
  // The quotes, the backslash and the tab need escapes in JSON, and the byte 0xFF, which UTF-8
  // never uses, becomes the replacement character. The note on the line ends must stay out of
  // standard output, or the script would refuse the text.
  const RunResult validRun = check(dir, {"--json", "a \"b\"\\\t\xff.in", "-"}, "3\n1 0 5\n4 4 7\n7 7 3\n");
  EXPECT_EQ(validRun.exitStatus, 0);
  EXPECT_TRUE(validRun.err.starts_with("blockcheck: note: ")) << validRun.err;
  EXPECT_EQ(parsed(validRun),
            "answer \"<stdin>\"\nblocks 3\ncount 3\nfaultCount 0\nk 2\nlineEnds \"lf\"\nn 10\nstatus 0\n"
            "task \"a \\\"b\\\"\\\\\\t\\ufffd.in\"\nverdict \"valid\"\n");

  // A byte that starts no UTF-8 sequence (0xF5 here, followed by what would
  // pass for its continuation) is replaced, never copied into the JSON.
  dir.write("b\xf5\x80\x80.in", tenByTen);
  const RunResult badLead = check(dir, {"--json", "b\xf5\x80\x80.in", "-"}, "3\n1 0 5\n4 4 7\n7 7 3\n");
  // Each of the three bad bytes gives a replacement character of its own. The raw output is
  // searched here and not the parsed one, as the escapes themselves are in question.
  EXPECT_NE(badLead.out.find("\"task\":\"b\\ufffd\\ufffd\\ufffd.in\""), std::string::npos) << badLead.out;

  dir.write("BLOCK.OUT", "NO\r\n");
  // The count is null and not 0, which keeps a NO answer apart from an answer whose count line
  // says 0.
  EXPECT_EQ(parsed(check(dir, {"--json"})),
            "answer \"BLOCK.OUT\"\nblocks 0\ncount null\nfaultCount 0\nk 2\nlineEnds \"crlf\"\nn 10\nstatus 3\n"
            "task \"BLOCK.IN\"\nverdict \"no\"\n");

  // A malformed answer: a faulty verdict, its one fault of kind malformed
  // saying where.
  dir.write("BLOCK.OUT", "1\r\n0 2\r\n");
  const RunResult malformed = check(dir, {"--json"});
  EXPECT_EQ(malformed.exitStatus, 1);
  EXPECT_EQ(malformed.err, "");
  // This and the next search take the raw text, so they also fix the order of the fields and the
  // absence of blanks between them.
  EXPECT_NE(malformed.out.find("\"verdict\":\"faulty\",\"status\":1,"), std::string::npos) << malformed.out;
  // In a malformed fault, column is the place in the line of the text; in a fault of kind column
  // it is a column of the field. The kind tells the reader which one is meant.
  EXPECT_NE(malformed.out.find("\"faults\":[{\"kind\":\"malformed\",\"line\":2,\"column\":4,\"message\":\"BLOCK.OUT:2:4: "
                               "a block line holds three numbers (x y h), this one 2\"}]"),
            std::string::npos)
      << malformed.out;
  // A malformed task stays the checker's trouble.
  dir.write("bad.in", "4 2\r\n3 3 a 0\r\n");
  // The error object holds the place in separate fields, so its message has no place in front,
  // unlike the one of the malformed answer above. BLOCK.OUT is malformed at this point too, but
  // the task's error is the one reported.
  const RunResult task = check(dir, {"--json", "bad.in"});
  EXPECT_EQ(task.exitStatus, 2);
  EXPECT_EQ(parsed(task),
            "error column=5 file=bad.in line=2 message=unexpected character 'a'\n"
            "status 2\nverdict \"error\"\n");
  // A file that cannot be read has no place in it, so line and column are left out and just the
  // file and the message remain.
  const RunResult missing = check(dir, {"--json", "none.in"});
  EXPECT_EQ(parsed(missing),
            "error file=none.in message=blockcheck: cannot read none.in: No such file or directory\n"
            "status 2\nverdict \"error\"\n");
}

}  // namespace
