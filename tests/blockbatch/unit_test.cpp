// blockbatch's pieces: what each program's exit status, end and BLOCK.OUT
// come to, NO against the reference, the program list, the task search and
// its shards, the options, the forms the rows take and the JSON reader.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "blockbatch/jsonread.h"
#include "blockbatch/options.h"
#include "blockbatch/programs.h"
#include "blockbatch/report.h"
#include "blockbatch/tasks.h"
#include "blockbatch/verdicts.h"
#include "tests/support/process.h"

namespace {

using blockbatch::AnswerFile;
using blockbatch::Kind;
using blockbatch::Row;
using blockbatch::RunOutcome;
using blockbatch::Verdict;

// A small task shared by the judging tests. The answer "1\r\n0 2 3\r\n" fits it, while the block 0
// 1 3 puts a 3 where row 1 has a 0. std::get throws if the text ever fails to read, so a broken
// task shows up at once and not as a wrong verdict.
lib::Task overviewTask() {
  return std::get<lib::Task>(lib::readTask("4 2\r\n3 3 0 0\r\n0 0 3 3\r\n"));
}

// Sets only the exit status and the wall time and leaves how the run ended at its default. The
// 0.25 s is there so that the caller can see judge carry the time into the row.
RunOutcome exited(int status) {
  RunOutcome outcome;
  outcome.exitStatus = status;
  outcome.seconds = 0.25;
  return outcome;
}

// Marks the file as present even when bytes is empty. An empty BLOCK.OUT and a missing one get
// different notes, and a default AnswerFile stands for the missing one.
AnswerFile file(std::string bytes) {
  AnswerFile answer;
  answer.present = true;
  answer.bytes = std::move(bytes);
  return answer;
}

// The expected notes below quote these values as 10.000 s, 256 MiB and 64 MiB, so a change here
// means changing those texts too.
const blockbatch::Limits limits{10, 10, 256u << 20, 64u << 20};

// judge fills in a row it is given, so each case starts from a fresh one. Leaving files out stands
// for a run that left no large file behind.
Row judged(Kind kind, const RunOutcome& outcome, const AnswerFile& answer, blockbatch::RunFiles files = {}) {
  Row row;
  blockbatch::judge(row, kind, outcome, answer, files, limits, overviewTask());
  return row;
}

TEST(BlockbatchJudge, ReadsEachProgramsExitStatusItsOwnWay) {
  const std::string valid = "1\r\n0 2 3\r\n";
  // One run and what its row must show. The same status means different things by kind: 1 is a
  // result for blockset, a NO for blocksolve and a failure for blockrun and blockcomb, while 3 is
  // blocksolve's own time limit but a runtime error for blockcomb.
  struct Case {
    const char* label;
    Kind kind;
    int status;
    // No value means that the program left no BLOCK.OUT at all, as opposed to an empty one.
    std::optional<std::string> blockOut;
    Verdict verdict;
    std::string text;
    // The block count from the answer, or -1 where none was judged. A wrong answer keeps its
    // count: the overlap case still reports 2.
    std::int64_t blocks;
    // Not compared for runtime errors, so the empty notes in those cases are placeholders and not
    // expectations.
    std::string note;
  } cases[] = {
      {"blockrun answer", Kind::blockrun, 0, valid, Verdict::accepted, "accepted", 1, ""},
      {"blockrun NO", Kind::blockrun, 0, "NO\r\n", Verdict::no, "NO (not judged)", -1, ""},
      {"blockrun failure box", Kind::blockrun, 1, "", Verdict::runtimeError, "runtime error (status 1)", -1, ""},
      {"blockcomb NO without line end", Kind::blockcomb, 0, "NO", Verdict::no, "NO (not judged)", -1, ""},
      {"blockcomb message", Kind::blockcomb, 1, "", Verdict::runtimeError, "runtime error (status 1)", -1, ""},
      {"blockcomb out of memory", Kind::blockcomb, 3, std::nullopt, Verdict::runtimeError, "runtime error (status 3)",
       -1, ""},
      {"blockset answer", Kind::blockset, 1, valid, Verdict::accepted, "accepted", 1, ""},
      {"blockset NO", Kind::blockset, 1, "NO\r\n", Verdict::no, "NO (not judged)", -1, ""},
      {"blockset status 0 is no result", Kind::blockset, 0, valid, Verdict::runtimeError, "runtime error (status 0)",
       -1, ""},
      {"blockset error 106", Kind::blockset, 106, "", Verdict::runtimeError, "runtime error (status 106)", -1, ""},
      {"blocksolve answer", Kind::blocksolve, 0, valid, Verdict::accepted, "accepted", 1, ""},
      {"blocksolve NO", Kind::blocksolve, 1, "NO\r\n", Verdict::no, "NO (not judged)", -1, ""},
      {"blocksolve time limit", Kind::blocksolve, 3, std::nullopt, Verdict::timeWall, "time limit (wall)", -1,
       "gave up at its own time limit"},
      {"blocksolve 0 with NO", Kind::blocksolve, 0, "NO\r\n", Verdict::wrongAnswer, "wrong answer", -1,
       "exit status 0 says an answer, but BLOCK.OUT holds NO"},
      {"blocksolve 1 with an answer", Kind::blocksolve, 1, valid, Verdict::wrongAnswer, "wrong answer", 1,
       "exit status 1 says NO, but BLOCK.OUT holds an answer"},
      {"other 0 answer", Kind::other, 0, valid, Verdict::accepted, "accepted", 1, ""},
      {"other 2", Kind::other, 2, valid, Verdict::runtimeError, "runtime error (status 2)", -1, ""},
      {"result without BLOCK.OUT", Kind::blockrun, 0, std::nullopt, Verdict::wrongAnswer, "wrong answer", -1,
       "exit status 0 says a result was written, but there is no BLOCK.OUT"},
      {"empty BLOCK.OUT", Kind::blockcomb, 0, "", Verdict::wrongAnswer, "wrong answer", -1,
       "BLOCK.OUT:1:1: the answer is empty; expected a count line or NO"},
      {"wrong block", Kind::blockrun, 0, "1\r\n0 1 3\r\n", Verdict::wrongAnswer, "wrong answer", 1,
       "row 1: the task says 0, the answer shows 3"},
      {"overlap", Kind::blockrun, 0, "2\r\n0 2 3\r\n1 2 3\r\n", Verdict::wrongAnswer, "wrong answer", 2,
       "block 2 (1 2 3) overlaps block 1 (0 2 3)"},
  };
  for (const Case& c : cases) {
    // Turns a missing blockOut into a default AnswerFile, whose present flag file() would have
    // set.
    Row row = judged(c.kind, exited(c.status), c.blockOut ? file(*c.blockOut) : AnswerFile{});
    EXPECT_EQ(row.verdict, c.verdict) << c.label;
    EXPECT_EQ(blockbatch::verdictText(row), c.text) << c.label;
    EXPECT_EQ(row.blocks, c.blocks) << c.label;
    EXPECT_EQ(row.status, c.status) << c.label;
    EXPECT_DOUBLE_EQ(row.seconds, 0.25) << c.label;
    if (c.verdict != Verdict::runtimeError) {
      EXPECT_EQ(row.note, c.note) << c.label;
    }
  }
}

// What ended a run, as the supervisor and the files tell it, and its own
// verdict for each limit.
TEST(BlockbatchJudge, EachLimitHasItsVerdict) {
  using blockbatch::Ending;
  // One ending with its measurements. The cases change the ending, the status or signal, the CPU
  // time, the peak memory and the output sizes, since the verdict may rest on more than one of
  // them.
  struct Case {
    const char* label;
    Ending ending;
    // The status is -1 where the program did not exit by itself, and the signal is 0 where no
    // signal ended it.
    int status, signal;
    double cpu;
    // Peak memory tells a memory limit from a plain crash. With 256 MiB allowed, an abort at 200
    // MiB and exit status 3 at 130 MiB count as the memory limit, while a SIGSEGV at 100 MiB stays
    // a runtime error.
    std::int64_t peakKiB;
    // A file of exactly 64 MiB already counts as past the limit. A program that ignores SIGXFSZ
    // gets a failed write instead and can still exit with 0, its file stopped right at the limit.
    std::uint64_t outputBytes, largestFile;
    std::string text, note;
  } cases[] = {
      {"wall", Ending::wallLimit, -1, 0, 9.9, 900, 0, 0, "time limit (wall)", "killed at 10.000 s of wall time"},
      {"cpu, killed", Ending::cpuLimit, -1, 0, 10.01, 900, 0, 0, "time limit (CPU)", "past 10.000 s of CPU time"},
      {"cpu, SIGXCPU", Ending::signaled, -1, SIGXCPU, 10.5, 900, 0, 0, "time limit (CPU)", "past 10.000 s of CPU time"},
      {"cpu, over but ended", Ending::exited, 0, 0, 10.5, 900, 0, 0, "time limit (CPU)", "past 10.000 s of CPU time"},
      {"stdout", Ending::outputLimit, -1, 0, 1, 900, 70u << 20, 0, "output limit",
       "past 64 MiB on standard output and error"},
      {"SIGXFSZ", Ending::signaled, -1, SIGXFSZ, 1, 900, 0, 64u << 20, "output limit", "past 64 MiB in a file"},
      {"a full file", Ending::exited, 0, 0, 1, 900, 0, 64u << 20, "output limit", "past 64 MiB in a file"},
      {"memory, abort", Ending::signaled, -1, SIGABRT, 1, 200 * 1024, 0, 0, "memory limit",
       "SIGABRT at a peak of 200.0 MiB of 256 MiB"},
      {"memory, status", Ending::exited, 3, 0, 1, 130 * 1024, 0, 0, "memory limit",
       "exit status 3 at a peak of 130.0 MiB of 256 MiB"},
      {"small crash", Ending::signaled, -1, SIGSEGV, 1, 100 * 1024, 0, 0, "runtime error (SIGSEGV)", ""},
      {"stopped", Ending::stopped, -1, 0, 1, 900, 0, 0, "not run", "interrupted"},
  };
  for (const Case& c : cases) {
    RunOutcome outcome;
    outcome.ending = c.ending;
    outcome.exitStatus = c.status;
    outcome.signal = c.signal;
    outcome.cpuSeconds = c.cpu;
    outcome.peakKiB = c.peakKiB;
    outcome.outputBytes = c.outputBytes;
    // Every case comes with a valid answer, so the limits must win over it: a run that exits with
    // 0 after 10.5 s of CPU time is a time limit and not accepted.
    Row row = judged(Kind::blockrun, outcome, file("1\r\n0 2 3\r\n"), {c.largestFile});
    EXPECT_EQ(blockbatch::verdictText(row), c.text) << c.label;
    EXPECT_EQ(row.note, c.note) << c.label;
  }
  // A run that could not be started has only a setup error. It must come out as not run with
  // setupFailure set, so that it is not taken for a failure of the program itself.
  RunOutcome outcome;
  outcome.setupError = "cannot run /x: No such file or directory";
  Row row = judged(Kind::other, outcome, {});
  EXPECT_EQ(blockbatch::verdictText(row), "not run");
  EXPECT_TRUE(row.setupFailure);
}

// A NO is wrong where an arrangement exists (a program's accepted answer, or
// the reference), right where none does, and not judged otherwise.
TEST(BlockbatchJudge, NoAgainstTheReference) {
  using blockbatch::Existence;
  // Builds the rows of one task, one per program, with nothing but the verdict that resolveNo is
  // to work on.
  auto rows = [](std::vector<Verdict> verdicts) {
    std::vector<Row> result;
    for (Verdict verdict : verdicts) {
      Row row;
      row.verdict = verdict;
      result.push_back(row);
    }
    return result;
  };
  auto verdicts = [](const std::vector<Row>& judged) {
    std::vector<Verdict> result;
    for (const Row& row : judged) result.push_back(row.verdict);
    return result;
  };
  // One program's accepted answer proves that an arrangement exists, so it outweighs a reference
  // that says none does, and the other program's NO is wrong.
  auto task = rows({Verdict::no, Verdict::accepted});
  blockbatch::resolveNo(task, Existence{Existence::none, ""});
  EXPECT_EQ(verdicts(task), (std::vector<Verdict>{Verdict::wrongNo, Verdict::accepted}));
  // A time limit proves nothing either way, so here the reference decides. Only the NO row
  // changes; the time limit stays as it was.
  task = rows({Verdict::no, Verdict::timeWall});
  blockbatch::resolveNo(task, Existence{Existence::none, ""});
  EXPECT_EQ(verdicts(task), (std::vector<Verdict>{Verdict::correctNo, Verdict::timeWall}));
  task = rows({Verdict::no});
  blockbatch::resolveNo(task, Existence{Existence::exists, ""});
  EXPECT_EQ(verdicts(task), (std::vector<Verdict>{Verdict::wrongNo}));
  // With an undecided reference the NO stays unjudged, and the reason becomes the row's note so
  // that the reader learns why.
  task = rows({Verdict::no});
  blockbatch::resolveNo(task, Existence{Existence::unknown, "blocksolve could not decide"});
  EXPECT_EQ(task[0].verdict, Verdict::no);
  EXPECT_EQ(task[0].note, "blocksolve could not decide");

  // The reference is judged like any other run, so its row has to be turned into an existence. A
  // time limit gives no decision, and the reason is put together from the verdict's text and the
  // note in brackets.
  Row reference;
  reference.verdict = Verdict::timeWall;
  reference.note = "killed at 10.000 s of wall time";
  EXPECT_EQ(blockbatch::referenceExistence(reference).why,
            "blocksolve could not decide: time limit (wall) (killed at 10.000 s of wall time)");
  // The old note is still in the row, but a NO verdict alone is enough to settle that no
  // arrangement exists.
  reference.verdict = Verdict::no;
  EXPECT_EQ(blockbatch::referenceExistence(reference).value, Existence::none);

  // A jury file is checked against the task before it counts. A valid answer shows that an
  // arrangement exists, NO that none does, and an invalid or absent file only yields a reason.
  testsupport::TempDir dir;
  dir.write("no.out", "NO\r\n");
  dir.write("yes.out", "1\r\n0 2 3\r\n");
  dir.write("bad.out", "1\r\n0 1 3\r\n");
  EXPECT_EQ(blockbatch::juryExistence((dir / "no.out").string(), overviewTask()).value, Existence::none);
  EXPECT_EQ(blockbatch::juryExistence((dir / "yes.out").string(), overviewTask()).value, Existence::exists);
  EXPECT_EQ(blockbatch::juryExistence((dir / "bad.out").string(), overviewTask()).why,
            "the jury's answer " + (dir / "bad.out").string() + " is not valid: row 1: the task says 0, the answer shows 3");
  EXPECT_EQ(blockbatch::juryExistence((dir / "none.out").string(), overviewTask()).why,
            "no jury answer: " + (dir / "none.out").string() + ": No such file or directory");
  // The answer keeps the task's subdirectory below the jury directory, and the new ending follows
  // the case of the old one: .in gives .out, .IN gives .OUT. A slash at the end of the directory
  // is not doubled.
  EXPECT_EQ(blockbatch::juryAnswerPath("jury", "a/t01.in"), "jury/a/t01.out");
  EXPECT_EQ(blockbatch::juryAnswerPath("jury/", "BLOCK.IN"), "jury/BLOCK.OUT");
}

TEST(BlockbatchJudge, FailureMessagesLeaveTheBoxOut) {
  // Only the two lines between the frames carry the message. The borders, the title row and the
  // button row must all go.
  const std::string box =
      "+-------------------------------------------------------+\r\n"
      "| (X)  Application Error                                |\r\n"
      "+-------------------------------------------------------+\r\n"
      "Exception EInOutError in module blockrun at 00001010.\r\n"
      "I/O error 2.\r\n"
      "+-------------------------------------------------------+\r\n"
      "|                                            [   OK   ] |\r\n"
      "+-------------------------------------------------------+\r\n";
  // The lines that are left are joined with one space, so the message fits in a single row of the
  // report.
  EXPECT_EQ(blockbatch::messageOf(box), "Exception EInOutError in module blockrun at 00001010. I/O error 2.");
  EXPECT_EQ(blockbatch::messageOf("Runtime error 002 at 0001:0010.\r\n"), "Runtime error 002 at 0001:0010.");
  // The escape bytes are dropped but the printable rest of each sequence stays, and the line break
  // with the two spaces after it shrinks to one space.
  EXPECT_EQ(blockbatch::messageOf("\x1b[2J\x1b[H\n  BLOCK.IN cannot be opened\r\n"), "[2J[H BLOCK.IN cannot be opened");
  // Long output is cut, here from 500 characters to 200, so one noisy program cannot flood the
  // note column.
  EXPECT_EQ(blockbatch::messageOf(std::string(500, 'x')).size(), 200u);
}

TEST(BlockbatchPrograms, NamesPathsAndKinds) {
  testsupport::TempDir dir;
  dir.write("blockset", "#!/bin/sh\n");
  dir.write("mysolver", "#!/bin/sh\n");
  std::filesystem::create_directories(dir / "other");
  dir.write("other/blockset", "#!/bin/sh\n");
  // The programs need the execute bit, because a file without it is not accepted as a program.
  for (const char* name : {"blockset", "mysolver", "other/blockset"}) chmod((dir / name).c_str(), 0755);
  // The first place stands for blockbatch's own directory and the second for PATH. A PATH that
  // leads nowhere keeps programs installed on the test machine out of the result.
  blockbatch::SearchPlaces places{dir.path().string(), "/nonexistent"};

  // Covers the forms an item can take: a known name that is found, a known name that is not, a
  // bare path, and a kind given before the path with "=".
  auto parsed = blockbatch::parsePrograms("blockset,blockrun," + (dir / "mysolver").string() +
                                              ",blocksolve=" + (dir / "mysolver").string() + "x",
                                          places);
  // The message is only built when the assertion fails, so std::get<std::string> does not throw on
  // a successful parse.
  ASSERT_TRUE(std::holds_alternative<std::vector<blockbatch::Program>>(parsed)) << std::get<std::string>(parsed);
  auto programs = std::get<std::vector<blockbatch::Program>>(parsed);
  ASSERT_EQ(programs.size(), 4u);
  EXPECT_EQ(programs[0].label, "blockset");
  EXPECT_EQ(programs[0].kind, Kind::blockset);
  EXPECT_EQ(programs[0].path, (dir / "blockset").string());
  EXPECT_EQ(programs[0].missing, "");
  EXPECT_EQ(programs[1].kind, Kind::blockrun);
  // A program that cannot be found is not a parse error. It stays in the list with the reason in
  // missing, unlike the malformed lists at the end of this test.
  EXPECT_EQ(programs[1].missing, "blockrun not found next to blockbatch (" + dir.path().string() + ") or on PATH");
  EXPECT_EQ(programs[2].label, "mysolver");
  EXPECT_EQ(programs[2].kind, Kind::other);
  // The label comes from the path's base name and the kind from the word before "=", so the two
  // may differ.
  EXPECT_EQ(programs[3].label, "mysolverx");
  EXPECT_EQ(programs[3].kind, Kind::blocksolve);
  EXPECT_EQ(programs[3].missing, "cannot run " + (dir / "mysolver").string() + "x: No such file or directory");

  // Two programs with one base name show what was given.
  parsed = blockbatch::parsePrograms((dir / "blockset").string() + "," + (dir / "other/blockset").string(), places);
  // Only the label falls back to the full path; the kind is still read from the base name
  // blockset.
  programs = std::get<std::vector<blockbatch::Program>>(parsed);
  EXPECT_EQ(programs[0].label, (dir / "blockset").string());
  EXPECT_EQ(programs[0].kind, Kind::blockset);
  EXPECT_EQ(programs[1].label, (dir / "other/blockset").string());

  // In order: an empty list, an empty item, an unknown name without a path, an unknown kind before
  // "=", a kind without a path, and the same program twice.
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
  // Left without the execute bit on purpose: the search must pass over it although the name
  // matches and its directory is on PATH.
  dir.write("path/blockset", "not executable");
  chmod((dir / "blockrun/blockrun").c_str(), 0755);
  chmod((dir / "path/blocksolve").c_str(), 0755);
  // blockrun lies in a sibling of the first place, as in a build tree where each program has its
  // own directory. blocksolve can only be found through PATH, behind an entry that does not exist.
  blockbatch::SearchPlaces places{(dir / "bin").string(), "/nonexistent:" + (dir / "path").string()};
  auto programs = std::get<std::vector<blockbatch::Program>>(
      blockbatch::parsePrograms("blockrun,blocksolve,blockset", places));
  // Compared as paths and not as strings, so a doubled separator would not matter. The ".." still
  // has to match, since path comparison does not resolve it.
  EXPECT_EQ(std::filesystem::path(programs[0].path), std::filesystem::path(dir / "bin/../blockrun/blockrun"));
  EXPECT_EQ(programs[1].path, (dir / "path/blocksolve").string());
  EXPECT_NE(programs[2].missing, "");
}

TEST(BlockbatchTasks, FilesAndDirectoriesInOrder) {
  testsupport::TempDir dir;
  // c.in is a directory with a task's name, so it must be searched like a directory and not be
  // listed as a task.
  for (const char* sub : {"b", "a/deep", "c.in"}) std::filesystem::create_directories(dir / sub);
  for (const char* name : {"b/BLOCK.IN", "b/t2.in", "b/t10.IN", "a/deep/x.in", "a/notes.txt", "a/y.out", "z.in"}) {
    dir.write(name, "");
  }
  // A linked directory is not entered, or b's tasks would turn up a second time under a/link. The
  // linked file on the next line does count as a task.
  std::filesystem::create_symlink(dir / "b", dir / "a/link");
  std::filesystem::create_symlink(dir / "z.in", dir / "a/zlink.in");
  // z.in is named by itself and also lies in the directory, and it is listed both times: arguments
  // keep their order and duplicates stay. The slash at the end checks that the paths do not get a
  // second one.
  auto found = blockbatch::findTasks({(dir / "z.in").string(), dir.path().string() + "/"});
  ASSERT_TRUE(std::holds_alternative<std::vector<blockbatch::TaskEntry>>(found)) << std::get<std::string>(found);
  const std::string root = dir.path().string() + "/";
  // Within a directory the names sort by character and not by number, so t10.IN comes before
  // t2.in.
  std::vector<std::string> expected = {root + "z.in",          root + "a/deep/x.in", root + "a/zlink.in",
                                       root + "b/BLOCK.IN",    root + "b/t10.IN",    root + "b/t2.in",
                                       root + "z.in"};
  std::vector<std::string> paths, relatives;
  for (const auto& entry : std::get<std::vector<blockbatch::TaskEntry>>(found)) {
    paths.push_back(entry.path);
    relatives.push_back(entry.relative);
  }
  EXPECT_EQ(paths, expected);
  // relative is the path below the directory that was given, or just the file name when the task
  // was given as a file.
  EXPECT_EQ(relatives, (std::vector<std::string>{"z.in", "a/deep/x.in", "a/zlink.in", "b/BLOCK.IN", "b/t10.IN",
                                                 "b/t2.in", "z.in"}));
  // Shards cut the list by position: every task in exactly one, in order.
  std::vector<std::string> joined;
  // Shard numbers start at 1. The seven entries do not divide evenly by 3, so the parts differ in
  // size and must still join up without a gap or an overlap.
  for (unsigned i = 1; i <= 3; ++i) {
    std::size_t first = 0;
    // first receives the position of the shard's first task in the whole list, which has to equal
    // the number of tasks in the shards before it.
    auto part = blockbatch::shardOf(std::get<std::vector<blockbatch::TaskEntry>>(found), {i, 3}, first);
    EXPECT_EQ(first, joined.size());
    for (const auto& entry : part) joined.push_back(entry.path);
  }
  EXPECT_EQ(joined, expected);

  EXPECT_EQ(std::get<std::string>(blockbatch::findTasks({(dir / "missing.in").string()})),
            "cannot read " + (dir / "missing.in").string() + ": No such file or directory");
  // A directory without a task is an error and not an empty list, so a mistyped argument does not
  // pass as a run with nothing to do.
  EXPECT_EQ(std::get<std::string>(blockbatch::findTasks({(dir / "c.in").string()})),
            "no task files (*.in, BLOCK.IN) in " + (dir / "c.in").string());
  EXPECT_TRUE(blockbatch::isTaskName("BLOCK.IN"));
  EXPECT_TRUE(blockbatch::isTaskName("t.In"));
  // Shorter than the ending itself, so the test must not look before the start of the name.
  EXPECT_FALSE(blockbatch::isTaskName(".i"));
  EXPECT_FALSE(blockbatch::isTaskName("t.inx"));
}

TEST(BlockbatchReport, CsvAndJsonFieldsStayIntact) {
  Row row;
  // Has a comma, quotes and a line break, each of which would break a CSV row if the field were
  // not quoted. Quotes inside it are doubled.
  row.task = "dir,with \"quotes\"\n.in";
  row.program = "blockrun";
  row.verdict = Verdict::wrongAnswer;
  row.status = 0;
  row.blocks = 2;
  row.seconds = 0.0125;
  row.cpuSeconds = 0.01;
  row.peakKiB = 1400;
  row.note = "block 2 (1 2 3) overlaps block 1 (0 2 3)";
  // The field after the status is the signal: it stays empty in CSV and is null in JSON when no
  // signal ended the run, while a status of 0 is written out.
  EXPECT_EQ(blockbatch::csvRow(row),
            "\"dir,with \"\"quotes\"\"\n.in\",blockrun,wrong-answer,0,,2,0.012500,0.010000,1400,block 2 (1 2 3) "
            "overlaps block 1 (0 2 3)\r\n");
  EXPECT_EQ(blockbatch::jsonRow(row),
            "{\"task\": \"dir,with \\\"quotes\\\"\\n.in\", \"program\": \"blockrun\", \"verdict\": \"wrong-answer\", "
            "\"status\": 0, \"signal\": null, \"blocks\": 2, \"seconds\": 0.012500, \"cpu_seconds\": 0.010000, "
            "\"peak_kib\": 1400, \"setup_failure\": false, \"note\": \"block 2 (1 2 3) overlaps block 1 (0 2 3)\"}");
  EXPECT_EQ(blockbatch::jsonString("a\\b\t\x01\x7f"), "\"a\\\\b\\t\\u0001\\u007f\"");
  // UTF-8 passes; stray bytes, overlong forms and surrogates become U+FFFD.
  EXPECT_EQ(blockbatch::jsonString("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"), "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"");
  // Each bad byte gets its own replacement: one for ff, two for the overlong c0 af, three for the
  // surrogate ed a0 80, and after the x one for the c3 that is cut off by the end.
  EXPECT_EQ(blockbatch::jsonString("\xff\xc0\xaf\xed\xa0\x80x\xc3"), "\"\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffdx\\ufffd\"");

  // Every key reads back as its verdict (the merge of shards reads them).
  for (int v = 0; v <= static_cast<int>(Verdict::notRun); ++v) {
    // A value that only the first turn of the loop expects, so for the later verdicts a call that
    // leaves back alone is caught.
    Verdict back = Verdict::accepted;
    EXPECT_TRUE(blockbatch::verdictOfKey(blockbatch::verdictKey(static_cast<Verdict>(v)), back));
    EXPECT_EQ(back, static_cast<Verdict>(v));
  }
}

TEST(BlockbatchReport, TableScoreAndProgress) {
  // The arguments are the widths of the task and program columns; the other columns do not depend
  // on them.
  blockbatch::Table table(10, 8);
  EXPECT_EQ(table.header(),
            "task        program   verdict                   blocks       time        cpu      memory  note\n");
  Row row;
  row.task = "t.in";
  row.program = "blockset";
  row.verdict = Verdict::runtimeError;
  row.status = 106;
  row.seconds = 0.0042;
  row.cpuSeconds = 0.002;
  row.peakKiB = 1536;
  row.note = "Runtime error 106 at 0001:0030.";
  // 0.0042 s is rounded to 0.004 s, 1536 KiB become 1.5 MiB, and a row without a block count shows
  // a dash.
  EXPECT_EQ(table.row(row), "t.in        blockset  runtime error (status 106)       -    0.004 s    0.002 s     1.5 MiB  "
                            "Runtime error 106 at 0001:0030.\n");
  // The row still holds the times and memory from before, but a run that did not take place must
  // show dashes for them.
  row.verdict = Verdict::notRun;
  row.note = "";
  EXPECT_EQ(table.row(row), "t.in        blockset  not run                        -          -          -           -\n");

  blockbatch::Tally tally;
  tally.program = "mine";
  // Accepted and correct NO score, wrong NO and memory limit do not, which makes 2 of 4.
  for (Verdict verdict : {Verdict::accepted, Verdict::correctNo, Verdict::wrongNo, Verdict::memoryLimit}) {
    row.verdict = verdict;
    tally.add(row);
  }
  EXPECT_EQ(tally.score(), 2);
  EXPECT_EQ(blockbatch::csvScore(tally), ",mine,score,,,,,,,2/4\r\n");
  // Looks only for the program's line, so the heading can change without breaking the test. The
  // column widths and their order are still fixed by it.
  EXPECT_NE(blockbatch::summaryTable({tally}).find("mine       2/4         1      0         1           1    0     0       1"),
            std::string::npos)
      << blockbatch::summaryTable({tally});

  EXPECT_EQ(blockbatch::progressLine(0, 40, 0, 0, 0.5), "0/40 runs, 0 wrong, 0 failed, 0:00 elapsed");
  // The time left comes from the average so far: 65 s for 10 runs is 6.5 s each, and the 30 runs
  // to go make 195 s, or 3:15. With no run done, or none left, there is no estimate.
  EXPECT_EQ(blockbatch::progressLine(10, 40, 1, 2, 65), "10/40 runs, 1 wrong, 2 failed, 1:05 elapsed, about 3:15 left");
  EXPECT_EQ(blockbatch::progressLine(40, 40, 0, 0, 3725), "40/40 runs, 0 wrong, 0 failed, 1:02:05 elapsed");
}

// The options' values: sizes in bytes or with K, M and G, CPU and wall
// seconds, shards; every value that is not one is a usage error.
TEST(BlockbatchOptions, LimitsAndShards) {
  auto parsed = [](std::vector<std::string> args) { return blockbatch::parseOptions(args); };
  // Uses both ways to give a value, as the next argument and after "=".
  auto options = std::get<blockbatch::Options>(parsed({"--memory-limit", "512M", "--output-limit=1K", "--time-limit",
                                                      "2.5", "--shard", "2/7", "t"}));
  EXPECT_EQ(options.limits.memoryBytes, 512u << 20);
  EXPECT_EQ(options.limits.outputBytes, 1024u);
  EXPECT_DOUBLE_EQ(options.limits.cpuSeconds, 2.5);  // as the wall time when not given
  EXPECT_EQ(options.shard->index, 2u);
  EXPECT_EQ(options.shard->count, 7u);
  // "unlimited" is stored as 0, although a typed 0 is refused below. The CPU limit given here
  // leaves the wall time at its default of 10 s.
  options = std::get<blockbatch::Options>(parsed({"--memory-limit", "unlimited", "--cpu-limit", "1", "--sandbox", "t"}));
  EXPECT_EQ(options.limits.memoryBytes, 0u);
  EXPECT_DOUBLE_EQ(options.limits.cpuSeconds, 1);
  EXPECT_DOUBLE_EQ(options.limits.wallSeconds, 10);
  EXPECT_TRUE(options.sandbox);
  options = std::get<blockbatch::Options>(parsed({}));
  // The constant has to be 64 bits wide, because 4 GiB does not fit into a 32-bit unsigned value.
  EXPECT_EQ(options.limits.memoryBytes, 4ull << 30);
  EXPECT_EQ(options.limits.outputBytes, 64u << 20);
  // Among these, only memory may be unlimited, a shard's number must lie between 1 and the count,
  // and --sandbox is a switch that takes no value.
  for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
           {"--memory-limit", "0"}, {"--memory-limit", "12X"}, {"--memory-limit", "2T"}, {"--output-limit", "unlimited"},
           {"--cpu-limit", "-1"}, {"--time-limit", "1000001"}, {"--shard", "0/3"}, {"--shard", "4/3"},
           {"--shard", "3"}, {"--sandbox=yes"}, {"--containment", "jail"}}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(parsed(bad))) << bad[0];
  }
  // A whole number is shown without decimals, while 1536 bytes need one: 1.5 KiB.
  EXPECT_EQ(blockbatch::sizeText(64u << 20), "64 MiB");
  EXPECT_EQ(blockbatch::sizeText(1536), "1.5 KiB");
}

// The reader the merge uses: what blockbatch writes, read back, and every
// malformed input refused with a message.
TEST(BlockbatchJson, ReadsBackWhatIsWritten) {
  testsupport::TempDir dir;
  // Mixes whole and fractional numbers, escapes, nested rows and an empty object, so each kind of
  // value the callbacks ask for occurs.
  dir.write("a.json", "{\"a\": [1, -2.5e3, \"x\\u00e9\\n\"], \"rows\": [{\"k\": true}, {\"k\": null}], \"z\": {}}\n");
  int fd = ::open((dir / "a.json").c_str(), O_RDONLY);
  blockbatch::JsonReader reader(fd);
  std::vector<std::string> seen;
  // The reader calls back for each key and then stands in front of its value, so the callback must
  // read that value before it returns. An empty string means success; other text is the error that
  // object() hands back.
  std::string error = reader.object([&](const std::string& key) -> std::string {
    if (key == "rows") {
      // Rows are handed over one at a time as they are read, so a long list need not be held in
      // memory as a whole.
      return reader.elements([&](blockbatch::JsonValue& row) -> std::string {
        seen.push_back(row.get("k")->type == blockbatch::JsonValue::Type::null ? "null" : "true");
        return "";
      });
    }
    blockbatch::JsonValue value;
    std::string why = reader.value(value);
    if (key == "a") {
      seen.push_back(std::to_string(*value.items[0].integer()) + " " + std::to_string(*value.items[1].number()) +
                     " " + value.items[2].text);
    }
    return why;
  });
  ::close(fd);
  EXPECT_EQ(error, "");
  EXPECT_EQ(seen, (std::vector<std::string>{"1 -2500.000000 x\xc3\xa9\n", "true", "null"}));
  // Covers no input, a top level that is not an object, a missing value, a comma before the
  // closing bracket, an unclosed string, text after the object and a misspelt null.
  for (const char* bad : {"", "[]", "{\"a\": }", "{\"a\": [1,]}", "{\"a\": \"x}", "{\"a\": 1} 2", "{\"a\": nul}"}) {
    dir.write("bad.json", bad);
    fd = ::open((dir / "bad.json").c_str(), O_RDONLY);
    blockbatch::JsonReader badReader(fd);
    // The error may come from the value or from the object around it. Either way it must reach the
    // caller, as with the 2 after the closed object, which no callback ever sees.
    std::string why = badReader.object([&](const std::string&) {
      blockbatch::JsonValue value;
      return badReader.value(value);
    });
    ::close(fd);
    EXPECT_NE(why, "") << bad;
  }
}

}  // namespace
