// blockbatch's pieces: what each program's exit status and BLOCK.OUT come to,
// the program list, the task search, and the forms the rows take.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "blockbatch/programs.h"
#include "blockbatch/report.h"
#include "blockbatch/tasks.h"
#include "tests/support/process.h"

namespace {

using blockbatch::AnswerFile;
using blockbatch::Kind;
using blockbatch::Row;
using blockbatch::RunOutcome;
using blockbatch::Verdict;

lib::Task overviewTask() {
  return std::get<lib::Task>(lib::readTask("4 2\r\n3 3 0 0\r\n0 0 3 3\r\n"));
}

RunOutcome exited(int status) {
  RunOutcome outcome;
  outcome.exitStatus = status;
  outcome.seconds = 0.25;
  return outcome;
}

AnswerFile file(std::string bytes) {
  AnswerFile answer;
  answer.present = true;
  answer.bytes = std::move(bytes);
  return answer;
}

TEST(BlockbatchJudge, ReadsEachProgramsExitStatusItsOwnWay) {
  const std::string valid = "1\r\n0 2 3\r\n";
  struct Case {
    const char* label;
    Kind kind;
    int status;
    std::optional<std::string> blockOut;
    Verdict verdict;
    std::string text;
    std::int64_t blocks;
    std::string note;
  } cases[] = {
      {"blockrun answer", Kind::blockrun, 0, valid, Verdict::valid, "answer valid", 1, ""},
      {"blockrun NO", Kind::blockrun, 0, "NO\r\n", Verdict::no, "NO", -1, ""},
      {"blockrun failure box", Kind::blockrun, 1, "", Verdict::failed, "failed with status 1", -1, ""},
      {"blockcomb NO without line end", Kind::blockcomb, 0, "NO", Verdict::no, "NO", -1, ""},
      {"blockcomb message", Kind::blockcomb, 1, "", Verdict::failed, "failed with status 1", -1, ""},
      {"blockcomb out of memory", Kind::blockcomb, 3, std::nullopt, Verdict::failed, "failed with status 3", -1, ""},
      {"blockset answer", Kind::blockset, 1, valid, Verdict::valid, "answer valid", 1, ""},
      {"blockset NO", Kind::blockset, 1, "NO\r\n", Verdict::no, "NO", -1, ""},
      {"blockset status 0 is no result", Kind::blockset, 0, valid, Verdict::failed, "failed with status 0", -1, ""},
      {"blockset error 106", Kind::blockset, 106, "", Verdict::failed, "failed with status 106", -1, ""},
      {"blocksolve answer", Kind::blocksolve, 0, valid, Verdict::valid, "answer valid", 1, ""},
      {"blocksolve NO", Kind::blocksolve, 1, "NO\r\n", Verdict::no, "NO", -1, ""},
      {"blocksolve time limit", Kind::blocksolve, 3, std::nullopt, Verdict::timeout, "no answer in time", -1,
       "gave up at its own time limit"},
      {"blocksolve 0 with NO", Kind::blocksolve, 0, "NO\r\n", Verdict::faulty, "answer FAULTY", -1,
       "exit status 0 says an answer, but BLOCK.OUT holds NO"},
      {"blocksolve 1 with an answer", Kind::blocksolve, 1, valid, Verdict::faulty, "answer FAULTY", 1,
       "exit status 1 says NO, but BLOCK.OUT holds an answer"},
      {"other 0 answer", Kind::other, 0, valid, Verdict::valid, "answer valid", 1, ""},
      {"other 2", Kind::other, 2, valid, Verdict::failed, "failed with status 2", -1, ""},
      {"result without BLOCK.OUT", Kind::blockrun, 0, std::nullopt, Verdict::faulty, "answer FAULTY", -1,
       "exit status 0 says a result was written, but there is no BLOCK.OUT"},
      {"empty BLOCK.OUT", Kind::blockcomb, 0, "", Verdict::faulty, "answer FAULTY", -1,
       "BLOCK.OUT:1:1: the answer is empty; expected a count line or NO"},
      {"wrong block", Kind::blockrun, 0, "1\r\n0 1 3\r\n", Verdict::faulty, "answer FAULTY", 1,
       "row 1: the task says 0, the answer shows 3"},
      {"overlap", Kind::blockrun, 0, "2\r\n0 2 3\r\n1 2 3\r\n", Verdict::faulty, "answer FAULTY", 2,
       "block 2 (1 2 3) overlaps block 1 (0 2 3)"},
  };
  for (const Case& c : cases) {
    Row row;
    AnswerFile answer = c.blockOut ? file(*c.blockOut) : AnswerFile{};
    blockbatch::judge(row, c.kind, exited(c.status), answer, overviewTask());
    EXPECT_EQ(row.verdict, c.verdict) << c.label;
    EXPECT_EQ(blockbatch::verdictText(row), c.text) << c.label;
    EXPECT_EQ(row.blocks, c.blocks) << c.label;
    EXPECT_EQ(row.status, c.status) << c.label;
    EXPECT_DOUBLE_EQ(row.seconds, 0.25) << c.label;
    if (c.verdict != Verdict::failed) {
      EXPECT_EQ(row.note, c.note) << c.label;
    }
  }
}

TEST(BlockbatchJudge, TimeOutsSignalsAndRunsThatNeverStarted) {
  Row row;
  RunOutcome outcome;
  outcome.timedOut = true;
  outcome.seconds = 2;
  blockbatch::judge(row, Kind::blockrun, outcome, file("1\r\n0 2 3\r\n"), overviewTask());
  EXPECT_EQ(blockbatch::verdictText(row), "no answer in time");
  EXPECT_EQ(row.status, -1);

  outcome = {};
  outcome.signal = 11;
  outcome.output = "core dumped?\n";
  blockbatch::judge(row, Kind::blockset, outcome, {}, overviewTask());
  EXPECT_EQ(blockbatch::verdictText(row), "failed by signal 11");
  EXPECT_EQ(row.note, "SIGSEGV: core dumped?");

  outcome = {};
  outcome.setupError = "cannot run /x: No such file or directory";
  blockbatch::judge(row, Kind::other, outcome, {}, overviewTask());
  EXPECT_EQ(blockbatch::verdictText(row), "not run");
  EXPECT_EQ(row.note, outcome.setupError);

  AnswerFile large;
  large.present = true;
  large.tooLarge = true;
  blockbatch::judge(row, Kind::blockrun, exited(0), large, overviewTask());
  EXPECT_EQ(row.note, "BLOCK.OUT is larger than 64 MiB");
}

TEST(BlockbatchJudge, FailureMessagesLeaveTheBoxOut) {
  const std::string box =
      "+-------------------------------------------------------+\r\n"
      "| (X)  Application Error                                |\r\n"
      "+-------------------------------------------------------+\r\n"
      "Exception EInOutError in module blockrun at 00001010.\r\n"
      "I/O error 2.\r\n"
      "+-------------------------------------------------------+\r\n"
      "|                                            [   OK   ] |\r\n"
      "+-------------------------------------------------------+\r\n";
  EXPECT_EQ(blockbatch::messageOf(box), "Exception EInOutError in module blockrun at 00001010. I/O error 2.");
  EXPECT_EQ(blockbatch::messageOf("Runtime error 002 at 0001:0010.\r\n"), "Runtime error 002 at 0001:0010.");
  EXPECT_EQ(blockbatch::messageOf("\x1b[2J\x1b[H\n  BLOCK.IN cannot be opened\r\n"), "[2J[H BLOCK.IN cannot be opened");
  EXPECT_EQ(blockbatch::messageOf(std::string(500, 'x')).size(), 200u);
}

TEST(BlockbatchPrograms, NamesPathsAndKinds) {
  testsupport::TempDir dir;
  dir.write("blockset", "#!/bin/sh\n");
  dir.write("mysolver", "#!/bin/sh\n");
  std::filesystem::create_directories(dir / "other");
  dir.write("other/blockset", "#!/bin/sh\n");
  for (const char* name : {"blockset", "mysolver", "other/blockset"}) chmod((dir / name).c_str(), 0755);
  blockbatch::SearchPlaces places{dir.path().string(), "/nonexistent"};

  auto parsed = blockbatch::parsePrograms("blockset,blockrun," + (dir / "mysolver").string() +
                                              ",blocksolve=" + (dir / "mysolver").string() + "x",
                                          places);
  ASSERT_TRUE(std::holds_alternative<std::vector<blockbatch::Program>>(parsed)) << std::get<std::string>(parsed);
  auto programs = std::get<std::vector<blockbatch::Program>>(parsed);
  ASSERT_EQ(programs.size(), 4u);
  EXPECT_EQ(programs[0].label, "blockset");
  EXPECT_EQ(programs[0].kind, Kind::blockset);
  EXPECT_EQ(programs[0].path, (dir / "blockset").string());
  EXPECT_EQ(programs[0].missing, "");
  EXPECT_EQ(programs[1].kind, Kind::blockrun);
  EXPECT_EQ(programs[1].missing, "blockrun not found next to blockbatch (" + dir.path().string() + ") or on PATH");
  EXPECT_EQ(programs[2].label, "mysolver");
  EXPECT_EQ(programs[2].kind, Kind::other);
  EXPECT_EQ(programs[3].label, "mysolverx");
  EXPECT_EQ(programs[3].kind, Kind::blocksolve);
  EXPECT_EQ(programs[3].missing, "cannot run " + (dir / "mysolver").string() + "x: No such file or directory");

  // Two programs with one base name show what was given.
  parsed = blockbatch::parsePrograms((dir / "blockset").string() + "," + (dir / "other/blockset").string(), places);
  programs = std::get<std::vector<blockbatch::Program>>(parsed);
  EXPECT_EQ(programs[0].label, (dir / "blockset").string());
  EXPECT_EQ(programs[0].kind, Kind::blockset);
  EXPECT_EQ(programs[1].label, (dir / "other/blockset").string());

  for (const char* bad : {"", "blockrun,,blockset", "blokrun", "fast=./x", "blockrun=", "blockrun,blockrun"}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(blockbatch::parsePrograms(bad, places))) << bad;
  }
}

TEST(BlockbatchPrograms, NamedProgramsInTheBuildTreeAndOnPath) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "bin");
  std::filesystem::create_directories(dir / "blockrun");
  std::filesystem::create_directories(dir / "path");
  dir.write("blockrun/blockrun", "#!/bin/sh\n");
  dir.write("path/blocksolve", "#!/bin/sh\n");
  dir.write("path/blockset", "not executable");
  chmod((dir / "blockrun/blockrun").c_str(), 0755);
  chmod((dir / "path/blocksolve").c_str(), 0755);
  blockbatch::SearchPlaces places{(dir / "bin").string(), "/nonexistent:" + (dir / "path").string()};
  auto programs = std::get<std::vector<blockbatch::Program>>(
      blockbatch::parsePrograms("blockrun,blocksolve,blockset", places));
  EXPECT_EQ(std::filesystem::path(programs[0].path), std::filesystem::path(dir / "bin/../blockrun/blockrun"));
  EXPECT_EQ(programs[1].path, (dir / "path/blocksolve").string());
  EXPECT_NE(programs[2].missing, "");
}

TEST(BlockbatchTasks, FilesAndDirectoriesInOrder) {
  testsupport::TempDir dir;
  for (const char* sub : {"b", "a/deep", "c.in"}) std::filesystem::create_directories(dir / sub);
  for (const char* name : {"b/BLOCK.IN", "b/t2.in", "b/t10.IN", "a/deep/x.in", "a/notes.txt", "a/y.out", "z.in"}) {
    dir.write(name, "");
  }
  std::filesystem::create_symlink(dir / "b", dir / "a/link");
  std::filesystem::create_symlink(dir / "z.in", dir / "a/zlink.in");
  auto found = blockbatch::findTasks({(dir / "z.in").string(), dir.path().string() + "/"});
  ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(found)) << std::get<std::string>(found);
  const std::string root = dir.path().string() + "/";
  std::vector<std::string> expected = {root + "z.in",          root + "a/deep/x.in", root + "a/zlink.in",
                                       root + "b/BLOCK.IN",    root + "b/t10.IN",    root + "b/t2.in",
                                       root + "z.in"};
  EXPECT_EQ(std::get<std::vector<std::string>>(found), expected);

  EXPECT_EQ(std::get<std::string>(blockbatch::findTasks({(dir / "missing.in").string()})),
            "cannot read " + (dir / "missing.in").string() + ": No such file or directory");
  EXPECT_EQ(std::get<std::string>(blockbatch::findTasks({(dir / "c.in").string()})),
            "no task files (*.in, BLOCK.IN) in " + (dir / "c.in").string());
  EXPECT_TRUE(blockbatch::isTaskName("BLOCK.IN"));
  EXPECT_TRUE(blockbatch::isTaskName("t.In"));
  EXPECT_FALSE(blockbatch::isTaskName(".i"));
  EXPECT_FALSE(blockbatch::isTaskName("t.inx"));
}

TEST(BlockbatchReport, CsvAndJsonFieldsStayIntact) {
  Row row;
  row.task = "dir,with \"quotes\"\n.in";
  row.program = "blockrun";
  row.verdict = Verdict::faulty;
  row.status = 0;
  row.blocks = 2;
  row.seconds = 0.0125;
  row.note = "block 2 (1 2 3) overlaps block 1 (0 2 3)";
  EXPECT_EQ(blockbatch::csvRow(row),
            "\"dir,with \"\"quotes\"\"\n.in\",blockrun,faulty,0,,2,0.012500,block 2 (1 2 3) overlaps block 1 (0 2 3)\r\n");
  EXPECT_EQ(blockbatch::jsonRow(row),
            "{\"task\": \"dir,with \\\"quotes\\\"\\n.in\", \"program\": \"blockrun\", \"verdict\": \"faulty\", "
            "\"status\": 0, \"signal\": null, \"blocks\": 2, \"seconds\": 0.012500, \"note\": \"block 2 (1 2 3) "
            "overlaps block 1 (0 2 3)\"}");
  EXPECT_EQ(blockbatch::jsonString("a\\b\t\x01\x7f"), "\"a\\\\b\\t\\u0001\\u007f\"");
  // UTF-8 passes; stray bytes, overlong forms and surrogates become U+FFFD.
  EXPECT_EQ(blockbatch::jsonString("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"), "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"");
  EXPECT_EQ(blockbatch::jsonString("\xff\xc0\xaf\xed\xa0\x80x\xc3"), "\"\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffdx\\ufffd\"");
}

TEST(BlockbatchReport, TableAndProgress) {
  blockbatch::Table table(10, 8);
  EXPECT_EQ(table.header(), "task        program   verdict                 blocks        time  note\n");
  Row row;
  row.task = "t.in";
  row.program = "blockset";
  row.verdict = Verdict::failed;
  row.status = 106;
  row.seconds = 0.0042;
  row.note = "Runtime error 106 at 0001:0030.";
  EXPECT_EQ(table.row(row),
            "t.in        blockset  failed with status 106       -     0.004 s  Runtime error 106 at 0001:0030.\n");
  row.verdict = Verdict::notRun;
  row.note = "";
  EXPECT_EQ(table.row(row), "t.in        blockset  not run                      -           -\n");

  EXPECT_EQ(blockbatch::progressLine(0, 40, 0, 0, 0.5), "0/40 runs, 0 FAULTY, 0 failed, 0:00 elapsed");
  EXPECT_EQ(blockbatch::progressLine(10, 40, 1, 2, 65), "10/40 runs, 1 FAULTY, 2 failed, 1:05 elapsed, about 3:15 left");
  EXPECT_EQ(blockbatch::progressLine(40, 40, 0, 0, 3725), "40/40 runs, 0 FAULTY, 0 failed, 1:02:05 elapsed");
}

}  // namespace
