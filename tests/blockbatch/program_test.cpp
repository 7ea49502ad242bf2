// The blockbatch program as a user runs it: the real solvers and stubs over
// small sets of tasks, row by row in the table, the CSV and the JSON; time
// limits, faulty and missing programs; and runs of blockcomb that never see
// each other's files, with a private mount and under the lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "tests/blockbatch/batchrun.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using batchrun::batchTemporary;
using batchrun::lines;
using batchrun::processesWith;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;

const fs::path blockbatch = BLOCKBATCH_PATH;
const fs::path examples = EXAMPLES_DIR;
const std::string python = PYTHON3_PATH;

const std::string overviewTask = "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n";

RunResult batch(std::vector<std::string> args, const fs::path& cwd = {}, double timeout = 60) {
  RunOptions options = batchrun::batchOptions(args);
  options.cwd = cwd;
  options.timeoutSeconds = timeout;
  return testsupport::run(blockbatch, options);
}

void writeScript(const fs::path& path, const std::string& body) {
  testsupport::writeFile(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

std::string realPrograms() {
  // The copy of blockcomb is called blockcomb too: a path runs as the
  // program its base name names.
  return std::string("blockrun=") + BLOCKRUN_PATH + "," + BLOCKCOMB_PATH + ",blockset=" + BLOCKSET_PATH +
         ",blocksolve=" + BLOCKSOLVE_PATH;
}

// The fields of a table row: columns stand two or more blanks apart.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> result;
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t end = line.find("  ", i);
    if (end == std::string::npos) end = line.size();
    result.push_back(line.substr(i, end - i));
    i = line.find_first_not_of(' ', end);
    if (i == std::string::npos) break;
  }
  return result;
}

// The table rows (task, program, verdict, blocks, note), without header,
// summary, time, CPU time or memory, up to the first blank line.
std::vector<std::string> tableRows(const std::string& out) {
  std::vector<std::string> rows;
  auto all = lines(out);
  for (std::size_t i = 1; i < all.size() && !all[i].empty(); ++i) {
    auto f = fields(all[i]);
    std::string row = f.size() > 0 ? f[0] : "";
    for (std::size_t j = 1; j < f.size(); ++j) {
      if (j < 4 || j > 6) row += "|" + f[j];
    }
    rows.push_back(row);
  }
  return rows;
}

// CSV records of a file written by blockbatch (no quoted line ends in these
// tests), without the seconds, the CPU seconds and the peak memory.
std::vector<std::string> csvRows(const fs::path& file) {
  std::vector<std::string> rows;
  auto text = testsupport::readFile(file).value_or("");
  for (const std::string& line : lines(text)) {
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << line;
    std::string record = line.substr(0, line.size() - 1);
    std::vector<std::string> parts;
    std::string part;
    bool quoted = false;
    for (char c : record) {
      if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        parts.push_back(part);
        part.clear();
      } else {
        part += c;
      }
    }
    parts.push_back(part);
    EXPECT_EQ(parts.size(), 10u) << line;
    if (parts.size() != 10) continue;
    parts.erase(parts.begin() + 6, parts.begin() + 9);
    std::string row = parts[0];
    for (std::size_t j = 1; j < parts.size(); ++j) row += "|" + parts[j];
    rows.push_back(row);
  }
  return rows;
}

// The JSON file parsed by Python's json module: one line per row, then the
// summary and the disagreements.
std::vector<std::string> jsonRows(const fs::path& file) {
  if (python.empty()) return {};
  TempDir scratch;
  scratch.write("dump.py",
                "import json, sys\n"
                "d = json.load(open(sys.argv[1]))\n"
                "n = lambda v: '' if v is None else str(v)\n"
                "for r in d['rows']:\n"
                "  assert isinstance(r['seconds'], float)\n"
                "  print('|'.join([r['task'], r['program'], r['verdict'], n(r['status']), n(r['signal']),"
                " n(r['blocks']), r['note']]))\n"
                "for s in d['summary']:\n"
                "  print('summary', s['program'], s['runs'], s['score'], s['accepted'], s['wrong_answer'],"
                " s['wrong_no'], s['correct_no'], s['no'], s['time_limit'], s['runtime_error'], s['not_run'])\n"
                "for g in d['disagreements']:\n"
                "  print('disagree', g['task'], ','.join(g['no']), ','.join(g['answered']))\n"
                "print('isolation', d['blockcomb']['isolation'])\n");
  RunOptions options;
  options.args = {(scratch / "dump.py").string(), file.string()};
  RunResult result = testsupport::run(python, options);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  return lines(result.out);
}

// The bundled examples, a malformed task and a stub that answers one task
// wrongly, through all four programs: the same rows in the table, the CSV
// and the JSON.
TEST(BlockbatchProgram, ExamplesMalformedTaskAndAWrongStub) {
  TempDir dir;
  fs::copy(examples, dir / "tasks", fs::copy_options::recursive);
  dir.write("tasks/malformed.in", "4 2\r\n3 3 x 0\r\n0 0 3 3\r\n");
  // Right on the 10 x 10 example, wrong on the overview task, NO elsewhere.
  writeScript(dir / "stub",
              "case $(head -c 4 BLOCK.IN) in\n"
              "  '4 2'*) printf '1\\r\\n0 1 3\\r\\n' > BLOCK.OUT ;;\n"
              "  '10 3') printf '4\\r\\n2 2 4\\r\\n1 6 5\\r\\n6 1 6\\r\\n5 6 7\\r\\n' > BLOCK.OUT ;;\n"
              "  *) printf 'NO\\r\\n' > BLOCK.OUT ;;\n"
              "esac\n");
  const std::string t = (dir / "tasks").string() + "/";
  // blocksolve's arrangement, and so its number of blocks, is its own.
  auto solved = [&](const char* task) {
    RunOptions options;
    options.args = {t + task, "-"};
    RunResult run = testsupport::run(BLOCKSOLVE_PATH, options);
    EXPECT_EQ(run.exitStatus, 0) << task;
    return run.out.substr(0, run.out.find('\r'));
  };
  const std::string field10 = solved("field10/BLOCK.IN"), field200 = solved("field200/BLOCK.IN"),
                    overview = solved("overview/BLOCK.IN");
  RunResult result = batch({"--programs", realPrograms() + "," + (dir / "stub").string(), "--blockcomb-dir",
                            BLOCKCOMB_DIR, "--csv", (dir / "rows.csv").string(), "--json",
                            (dir / "rows.json").string(), "--jobs", "3", t});
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string bad = "malformed task: " + t + "malformed.in:2:5: unexpected character 'x'";
  std::vector<std::string> expected = {
      t + "field10/BLOCK.IN|blockrun|accepted|4",
      t + "field10/BLOCK.IN|blockcomb|accepted|4",
      t + "field10/BLOCK.IN|blockset|accepted|4",
      t + "field10/BLOCK.IN|blocksolve|accepted|" + field10,
      t + "field10/BLOCK.IN|stub|accepted|4",
      t + "field200/BLOCK.IN|blockrun|wrong NO|-",
      t + "field200/BLOCK.IN|blockcomb|wrong NO|-",
      t + "field200/BLOCK.IN|blockset|wrong NO|-",
      t + "field200/BLOCK.IN|blocksolve|accepted|" + field200,
      t + "field200/BLOCK.IN|stub|wrong NO|-",
      t + "malformed.in|blockrun|not run|-|" + bad,
      t + "malformed.in|blockcomb|not run|-|" + bad,
      t + "malformed.in|blockset|not run|-|" + bad,
      t + "malformed.in|blocksolve|not run|-|" + bad,
      t + "malformed.in|stub|not run|-|" + bad,
      t + "overview/BLOCK.IN|blockrun|accepted|1",
      t + "overview/BLOCK.IN|blockcomb|accepted|1",
      t + "overview/BLOCK.IN|blockset|wrong NO|-",
      t + "overview/BLOCK.IN|blocksolve|accepted|" + overview,
      t + "overview/BLOCK.IN|stub|wrong answer|1|row 1: the task says 0, the answer shows 3",
  };
  EXPECT_EQ(tableRows(result.out), expected) << result.out;
  EXPECT_NE(result.out.find("Disagreements (NO where another program answers): 2\n"
                            "  " + t + "field200/BLOCK.IN: NO from blockrun, blockcomb, blockset, stub; a valid answer from blocksolve\n"
                            "  " + t + "overview/BLOCK.IN: NO from blockset; a valid answer from blockrun, blockcomb, blocksolve\n"),
            std::string::npos)
      << result.out;

  std::vector<std::string> expectedCsv = {"task|program|verdict|status|signal|blocks|note"};
  auto statusOf = [](const std::string& program, const std::string& verdict) -> std::string {
    if (verdict == "not-run") return "";
    if (program == "blockset") return "1";
    return "0";
  };
  for (const std::string& row : expected) {
    auto parts = [&] {
      std::vector<std::string> p;
      std::size_t i = 0;
      for (std::size_t bar; (bar = row.find('|', i)) != std::string::npos; i = bar + 1) p.push_back(row.substr(i, bar - i));
      p.push_back(row.substr(i));
      return p;
    }();
    std::string verdict = parts[2] == "accepted" ? "accepted" : parts[2] == "wrong answer" ? "wrong-answer"
                          : parts[2] == "wrong NO"   ? "wrong-no"
                                                     : "not-run";
    std::string blocks = parts[3] == "-" ? "" : parts[3];
    std::string note = parts.size() > 4 ? parts[4] : "";
    expectedCsv.push_back(parts[0] + "|" + parts[1] + "|" + verdict + "|" + statusOf(parts[1], verdict) + "||" +
                          blocks + "|" + note);
  }
  std::vector<std::string> jsonExpected(expectedCsv.begin() + 1, expectedCsv.end());
  // The score of each program closes the CSV: accepted (and correct NO) of
  // all its tasks.
  for (const char* score : {"|blockrun|score||||2/4", "|blockcomb|score||||2/4", "|blockset|score||||1/4",
                            "|blocksolve|score||||3/4", "|stub|score||||1/4"}) {
    expectedCsv.push_back(score);
  }
  EXPECT_EQ(csvRows(dir / "rows.csv"), expectedCsv);
  EXPECT_NE(result.out.find("blocksolve    3/4         3"), std::string::npos) << result.out;

  if (python.empty()) GTEST_SKIP() << "python3 not found: JSON not parsed";
  std::vector<std::string> expectedJson = jsonExpected;
  for (const char* summary : {"summary blockrun 4 2 2 0 1 0 0 0 0 1", "summary blockcomb 4 2 2 0 1 0 0 0 0 1",
                              "summary blockset 4 1 1 0 2 0 0 0 0 1", "summary blocksolve 4 3 3 0 0 0 0 0 0 1",
                              "summary stub 4 1 1 1 1 0 0 0 0 1"}) {
    expectedJson.push_back(summary);
  }
  expectedJson.push_back("disagree " + t + "field200/BLOCK.IN blockrun,blockcomb,blockset,stub blocksolve");
  expectedJson.push_back("disagree " + t + "overview/BLOCK.IN blockset blockrun,blockcomb,blocksolve");
  auto json = jsonRows(dir / "rows.json");
  ASSERT_FALSE(json.empty());
  std::string isolation = json.back();
  json.pop_back();
  EXPECT_EQ(json, expectedJson);
  EXPECT_TRUE(isolation == "isolation mount-namespace" || isolation == "isolation user-namespace" ||
              isolation == "isolation lock")
      << isolation;
}

// Stubs that break each rule once: every row says what went wrong, and the
// batch goes on.
TEST(BlockbatchProgram, TimeOutsFailuresFaultsAndMissingPrograms) {
  TempDir dir;
  dir.write("t.in", overviewTask);
  writeScript(dir / "sleeper", "sleep 31.25 &\nwait\n");
  writeScript(dir / "overlap", "printf '2\\r\\n0 2 3\\r\\n1 2 3\\r\\n' > BLOCK.OUT\n");
  writeScript(dir / "garbage", "printf '1\\r\\n0 2\\r\\n' > BLOCK.OUT\n");
  writeScript(dir / "nothing", "exit 0\n");
  writeScript(dir / "crash", "echo about to crash\nkill -SEGV $$\n");
  writeScript(dir / "complains", "echo 'cannot cope' >&2\nexit 3\n");
  writeScript(dir / "setok", "printf '1\\r\\n0 2 3\\r\\n' > BLOCK.OUT\nexit 1\n");
  writeScript(dir / "solveno", "printf 'NO\\r\\n' > BLOCK.OUT\nexit 0\n");
  writeScript(dir / "solvelimit", "exit 3\n");
  // blocksolve is given its two files; standard input is /dev/null.
  writeScript(dir / "args", "[ \"$*\" = 'BLOCK.IN BLOCK.OUT' ] || exit 5\n"
                            "if read line; then exit 6; fi\n"
                            "printf '1\\r\\n0 2 3\\r\\n' > \"$2\"\n");
  auto p = [&](const char* name) { return (dir / name).string(); };
  std::string programs = p("sleeper") + "," + p("overlap") + "," + p("garbage") + "," + p("nothing") + "," +
                         p("crash") + "," + p("complains") + ",blockset=" + p("setok") + ",blocksolve=" +
                         p("solveno") + ",blocksolve=" + p("solvelimit") + ",blocksolve=" + p("args") +
                         ",blockrun=" + p("absent") + "," + p("t.in");
  RunResult result = batch({"--time-limit", "0.5", "--programs", programs, "--json", p("out.json"), p("t.in")});
  // Two programs never ran: a batch that could not be set up.
  EXPECT_EQ(result.exitStatus, 2);
  const std::string t = p("t.in");
  std::vector<std::string> expected = {
      t + "|sleeper|time limit (wall)|-|killed at 0.500 s of wall time",
      t + "|overlap|wrong answer|2|block 2 (1 2 3) overlaps block 1 (0 2 3)",
      t + "|garbage|wrong answer|-|BLOCK.OUT:2:4: a block line holds three numbers (x y h), this one 2",
      t + "|nothing|wrong answer|-|exit status 0 says a result was written, but there is no BLOCK.OUT",
      t + "|crash|runtime error (SIGSEGV)|-|about to crash",
      t + "|complains|runtime error (status 3)|-|cannot cope",
      t + "|setok|accepted|1",
      t + "|solveno|wrong answer|-|exit status 0 says an answer, but BLOCK.OUT holds NO",
      t + "|solvelimit|time limit (wall)|-|gave up at its own time limit",
      t + "|args|accepted|1",
      t + "|absent|not run|-|cannot run " + p("absent") + ": No such file or directory",
      t + "|t.in|not run|-|cannot run " + t + ": Permission denied",
  };
  EXPECT_EQ(tableRows(result.out), expected) << result.out;
  EXPECT_NE(result.err.find("blockbatch: cannot run " + p("absent") + ": No such file or directory\n"),
            std::string::npos);

  // The time limit ended every process of the run: the sleep started in the
  // background is gone too.
  EXPECT_EQ(processesWith("31.25"), 0);

  if (python.empty()) GTEST_SKIP() << "python3 not found: JSON not parsed";
  auto json = jsonRows(dir / "out.json");
  ASSERT_GE(json.size(), 5u);
  EXPECT_EQ(json[0], t + "|sleeper|time-limit-wall|||" + "|killed at 0.500 s of wall time");
  EXPECT_EQ(json[4], t + "|crash|runtime-error||11||about to crash");
  EXPECT_EQ(json[5], t + "|complains|runtime-error|3|||cannot cope");
}

// Names without a path are found next to blockbatch (or in the build tree's
// folder for each program), then on PATH; a name found nowhere gives rows
// that say so.
TEST(BlockbatchProgram, FindsNamedProgramsNextToItself) {
  TempDir dir;
  fs::create_directories(dir / "bin");
  fs::copy_file(blockbatch, dir / "bin/blockbatch");
  writeScript(dir / "bin/blockrun", "printf 'NO\\r\\n' > BLOCK.OUT\n");
  dir.write("t.in", overviewTask);
  RunOptions options;
  options.args = {"--programs", "blockrun,blockset", (dir / "t.in").string()};
  options.env = {"PATH=/nonexistent"};
  options.args.insert(options.args.begin(), batchrun::memoryOption().begin(), batchrun::memoryOption().end());
  RunResult result = testsupport::run(dir / "bin/blockbatch", options);
  // A program that is found nowhere never runs: the batch ends with 2.
  EXPECT_EQ(result.exitStatus, 2) << result.err;
  const std::string t = (dir / "t.in").string();
  const std::string missing = "blockset not found next to blockbatch (" + (dir / "bin").string() + ") or on PATH";
  EXPECT_EQ(tableRows(result.out),
            (std::vector<std::string>{t + "|blockrun|NO (not judged)|-|no reference to judge NO: blocksolve not found "
                                          "next to blockbatch (" + (dir / "bin").string() + ") or on PATH",
                                      t + "|blockset|not run|-|" + missing}));
  EXPECT_EQ(result.err, "blockbatch: no reference to judge NO: blocksolve not found next to blockbatch (" +
                            (dir / "bin").string() + ") or on PATH\nblockbatch: " + missing + "\n");

  // A blocksolve found by no name but named among the programs judges NO.
  options.args = batchrun::memoryOption();
  for (std::string arg : {std::string("--programs"), "blockrun,blocksolve=" + std::string(BLOCKSOLVE_PATH), t}) {
    options.args.push_back(arg);
  }
  result = testsupport::run(dir / "bin/blockbatch", options);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(tableRows(result.out),
            (std::vector<std::string>{t + "|blockrun|wrong NO|-", t + "|blocksolve|accepted|1"}));
  EXPECT_EQ(result.err, "");
}

TEST(BlockbatchProgram, UsageErrors) {
  TempDir dir;
  dir.write("t.in", overviewTask);
  const std::string t = (dir / "t.in").string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "blockbatch: no TASK given\n"},
      {{"--frobnicate", t}, "blockbatch: unknown option '--frobnicate'\n"},
      {{"--jobs", "0", t}, "blockbatch: option '--jobs' needs a number from 1 to 1024, not '0'\n"},
      {{"--time-limit=-1", t},
       "blockbatch: option '--time-limit' needs a number of seconds above 0 and at most 1000000, such as 10 or 0.5, "
       "not '-1'\n"},
      {{"--memory-limit", "lots", t},
       "blockbatch: option '--memory-limit' needs a size in bytes, or with K, M or G (powers of 1024), such as 512M, "
       "up to 1T, or unlimited, not 'lots'\n"},
      {{"--shard", "3/2", t}, "blockbatch: option '--shard' needs I/N with 1 <= I <= N, such as 2/8, not '3/2'\n"},
      {{"--merge"}, "blockbatch: --merge needs the JSON files of the shards\n"},
      {{"--merge", "--shard", "1/2", t}, "blockbatch: --merge takes only --csv and --json besides the shards' files\n"},
      {{"--time-limit"},
       "blockbatch: option '--time-limit' needs a number of seconds above 0 and at most 1000000, such as 10 or 0.5\n"},
      {{"--sand", "--time", "5", "--mem=1G", t, "--jobs"},
       "blockbatch: option '--jobs' needs a number from 1 to 1024\n"},  // abbreviations, options after operands
      {{"--programs", "blokrun", t},
       "blockbatch: --programs: unknown program 'blokrun' (blockrun, blockcomb, blockset, blocksolve, or a path such "
       "as ./mysolver)\n"},
      {{"--blockcomb-isolation", "maybe", t},
       "blockbatch: option '--blockcomb-isolation' needs auto, mount-namespace, user-namespace or lock, not 'maybe'\n"},
  };
  for (const Case& c : cases) {
    RunResult result = batch(c.args);
    EXPECT_EQ(result.exitStatus, 2) << c.message;
    EXPECT_EQ(result.out, "") << c.message;
    EXPECT_EQ(result.err, c.message + "Try 'blockbatch --help' for more information.\n");
  }
  // Problems with the files: no table at all, and the inputs stay as they were.
  struct FileCase {
    std::vector<std::string> args;
    std::string message;
  } fileCases[] = {
      {{(dir / "none.in").string()}, "blockbatch: cannot read " + (dir / "none.in").string() + ": No such file or directory\n"},
      {{"--csv", t, t}, "blockbatch: --csv " + t + " is one of the inputs; it is not written over\n"},
      {{"--json", t, t}, "blockbatch: --json " + t + " is one of the inputs; it is not written over\n"},
      {{"--csv", "x", "--json", "x", t}, "blockbatch: --csv and --json name the same file\n"},
      {{"--csv", "-", t}, "blockbatch: --csv needs a file name; the table goes to standard output\n"},
      {{"--json", dir.path().string(), t}, "blockbatch: --json " + dir.path().string() + " is a directory\n"},
      {{"--csv", (dir / "none/x.csv").string(), t},
       "blockbatch: --csv " + (dir / "none/x.csv").string() + ": cannot write in " + (dir / "none").string() +
           ": No such file or directory\n"},
  };
  for (const FileCase& c : fileCases) {
    RunResult result = batch(c.args, dir.path());
    EXPECT_EQ(result.exitStatus, 2) << c.message;
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(dir.read("t.in"), overviewTask);
  EXPECT_FALSE(dir.exists("x"));

  RunResult help = batch({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.out.rfind("Usage: blockbatch [options] TASK...\n", 0), 0u);
  RunResult version = batch({"--version"});
  EXPECT_EQ(version.out.rfind("blockbatch ", 0), 0u);
}

// Rows come in task order, however the runs finish; --keep holds every
// BLOCK.OUT under the task's path; stderr stays empty when it is not a
// terminal.
TEST(BlockbatchProgram, RowsInTaskOrderAndKeptAnswers) {
  TempDir dir;
  fs::create_directories(dir / "tasks");
  std::vector<std::string> names;
  for (int i = 0; i < 24; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "t%02d.in", i);
    names.push_back(name);
    // Task i has i blank lines after the profiles: the stub sleeps longest
    // on the first tasks, so later runs finish first.
    std::string task = overviewTask;
    for (int j = 0; j < i; ++j) task += "\r\n";
    dir.write(std::string("tasks/") + name, task);
  }
  writeScript(dir / "slow",
              "s=$((26 - $(wc -l < BLOCK.IN)))\n"
              "sleep 0.$(printf %02d $s)\n"
              "printf '1\\r\\n0 2 3\\r\\n' > BLOCK.OUT\n");
  RunResult result = batch({"--programs", std::string("blockrun=") + BLOCKRUN_PATH + "," + (dir / "slow").string(),
                            "--jobs", "8", "--keep", (dir / "kept").string(), (dir / "tasks").string()});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  auto rows = tableRows(result.out);
  ASSERT_EQ(rows.size(), 48u) << result.out;
  for (int i = 0; i < 24; ++i) {
    const std::string task = (dir / "tasks" / names[i]).string();
    EXPECT_EQ(rows[2 * i], task + "|blockrun|accepted|1");
    EXPECT_EQ(rows[2 * i + 1], task + "|slow|accepted|1");
    fs::path kept = dir / "kept" / fs::path(task).relative_path();
    EXPECT_EQ(testsupport::readFile(kept.string() + ".blockrun.OUT"), "1\r\n0 2 3\r\n") << kept;
    EXPECT_EQ(testsupport::readFile(kept.string() + ".slow.OUT"), "1\r\n0 2 3\r\n") << kept;
  }
}

// Returns the blockcomb stand-in that checks, while it runs, that the fixed
// directory holds its BLOCK.IN and nothing else, and that nothing changes
// there for a moment; then it runs the real blockcomb copy.
fs::path guardedBlockcomb(const TempDir& dir) {
  fs::path stub = dir / "guarded";
  const std::string d = BLOCKCOMB_DIR;
  // The lock file that names the owner of the files under the lock is no
  // foreign file.
  const std::string list = "$(ls -A " + d + " | grep -vx .blockbatch.lock)";
  writeScript(stub, "d=" + d +
                        "\n"
                        "[ \"" + list + "\" = BLOCK.IN ] || { echo \"foreign: " + list + "\"; exit 9; }\n"
                        "before=$(cat " + d + "/BLOCK.IN)\n"
                        "sleep 0.2\n"
                        "[ \"$(cat " + d + "/BLOCK.IN)\" = \"$before\" ] || { echo changed; exit 8; }\n"
                        "[ \"" + list + "\" = BLOCK.IN ] || { echo \"joined: " + list + "\"; exit 7; }\n"
                        "exec " + BLOCKCOMB_PATH + "\n");
  return stub;
}

// Eight different tasks, so that a run that saw another's BLOCK.IN would
// answer the wrong task.
void writeCombTasks(const TempDir& dir) {
  fs::create_directories(dir / "tasks");
  for (int i = 0; i < 8; ++i) {
    int n = 4 + i;
    std::string x = "3 3", y;
    for (int j = 2; j < n; ++j) x += " 0";
    for (int j = 0; j < n - 2; ++j) y += "0 ";
    y += "3 3";
    dir.write("tasks/t" + std::to_string(i) + ".in", std::to_string(n) + " 2\r\n" + x + "\r\n" + y + "\r\n");
  }
}

// Writes the stand-in once: rewriting it while another batch runs it would
// fail that run with ETXTBSY.
RunResult combBatch(const TempDir& dir, const std::string& isolation, const std::string& json) {
  fs::path stub = dir / "guarded";
  if (!fs::exists(stub)) guardedBlockcomb(dir);
  return batch({"--programs", "blockcomb=" + stub.string(), "--blockcomb-dir", BLOCKCOMB_DIR,
                "--blockcomb-isolation", isolation, "--jobs", "8", "--json", json, (dir / "tasks").string()});
}

void expectAllValid(const TempDir& dir, const RunResult& result) {
  auto rows = tableRows(result.out);
  ASSERT_EQ(rows.size(), 8u) << result.out << result.err;
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(rows[i], (dir / "tasks" / std::string("t").append(std::to_string(i)).append(".in")).string() + "|guarded|accepted|1");
  }
}

TEST(BlockbatchProgram, BlockcombRunsInPrivateMountsNeverMeet) {
  TempDir dir;
  writeCombTasks(dir);
  // Someone else's files in the fixed directory are not even seen.
  const fs::path fixed = BLOCKCOMB_DIR;
  testsupport::writeFile(fixed / "BLOCK.IN", "someone else's\r\n");
  bool ran = false;
  for (const char* way : {"mount-namespace", "user-namespace"}) {
    RunResult result = combBatch(dir, way, (dir / "o.json").string());
    if (result.exitStatus == 2 && result.err.find("no private") != std::string::npos) continue;
    ran = true;
    EXPECT_EQ(result.exitStatus, 0) << way << result.err;
    expectAllValid(dir, result);
    EXPECT_NE(result.out.find("blockcomb: runs in parallel, each with an empty directory of its own over " +
                              fixed.string()),
              std::string::npos)
        << result.out;
  }
  EXPECT_EQ(testsupport::readFile(fixed / "BLOCK.IN"), "someone else's\r\n");
  EXPECT_FALSE(fs::exists(fixed / "BLOCK.OUT"));
  fs::remove(fixed / "BLOCK.IN");
  if (!ran) GTEST_SKIP() << "no private mount namespace on this machine";
}

// Without privileges (as nobody, through setpriv when the tests run as
// root): a user namespace of its own gives each run its mount, over a fixed
// directory that nobody could not even write in.
TEST(BlockbatchProgram, BlockcombRunsUnprivilegedThroughAUserNamespace) {
  if (geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs root and setpriv";
  TempDir dir;
  writeCombTasks(dir);
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(dir / "tasks", fs::perms::all);
  RunOptions options;
  options.args = {"--reuid=65534", "--regid=65534", "--clear-groups", blockbatch.string()};
  options.args.insert(options.args.end(), batchrun::memoryOption().begin(), batchrun::memoryOption().end());
  for (std::string arg : {std::string("--programs"), std::string(BLOCKCOMB_PATH), std::string("--blockcomb-dir"),
                          std::string(BLOCKCOMB_DIR), std::string("--blockcomb-isolation"), std::string("user-namespace"),
                          (dir / "tasks").string()}) {
    options.args.push_back(arg);
  }
  options.env = {"PATH=/usr/bin:/bin", "TMPDIR=" + dir.path().string()};
  RunResult result = testsupport::run("/usr/bin/setpriv", options);
  if (result.exitStatus == 2 && result.err.find("no private") != std::string::npos) {
    GTEST_SKIP() << "no unprivileged user namespace here: " << result.err;
  }
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  auto rows = tableRows(result.out);
  ASSERT_EQ(rows.size(), 8u) << result.out;
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(rows[i], (dir / "tasks" / std::string("t").append(std::to_string(i)).append(".in")).string() + "|blockcomb|accepted|1");
  }
  EXPECT_NE(result.out.find("(private user and mount namespace)"), std::string::npos);
  // nobody may make no PID namespace but one inside a user namespace.
  EXPECT_NE(result.out.find("runs: each in a user and PID namespace of its own"), std::string::npos) << result.out;
  EXPECT_TRUE(fs::is_empty(BLOCKCOMB_DIR));
}

TEST(BlockbatchProgram, BlockcombRunsUnderTheLockTakeTurns) {
  TempDir dir;
  writeCombTasks(dir);
  const fs::path fixed = BLOCKCOMB_DIR;
  // Two batches at once, each with eight workers.
  guardedBlockcomb(dir);
  RunResult first, second;
  std::thread other([&] { second = combBatch(dir, "lock", (dir / "b.json").string()); });
  first = combBatch(dir, "lock", (dir / "a.json").string());
  other.join();
  for (const RunResult* result : {&first, &second}) {
    EXPECT_EQ(result->exitStatus, 0) << result->err;
    expectAllValid(dir, *result);
    EXPECT_NE(result->out.find("blockcomb: one run at a time under a lock on " + fixed.string() +
                               " (--blockcomb-isolation=lock)"),
              std::string::npos);
  }
  EXPECT_TRUE(fs::is_empty(fixed));

  // Under the lock, a directory that holds someone else's file is left alone.
  for (const char* name : {"BLOCK.IN", "BLOCK.OUT"}) {
    testsupport::writeFile(fixed / name, "theirs");
    RunResult result = combBatch(dir, "lock", (dir / "c.json").string());
    // Never a silent "not run": the batch could not be set up.
    EXPECT_EQ(result.exitStatus, 2);
    auto rows = tableRows(result.out);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0], (dir / "tasks/t0.in").string() + "|guarded|not run|-|" + fixed.string() + " already holds " +
                           name + ", which blockbatch does not touch; blockcomb runs once it is gone");
    EXPECT_EQ(testsupport::readFile(fixed / name), "theirs");
    fs::remove(fixed / name);
    EXPECT_TRUE(fs::is_empty(fixed));
  }
}

TEST(BlockbatchProgram, MissingBlockcombDirectory) {
  TempDir dir;
  dir.write("t.in", overviewTask);
  const std::string missing = (dir / "no" / "rivel").string();
  RunResult result = batch({"--programs", std::string("blockcomb=") + BLOCKCOMB_PATH + ",blockrun=" + BLOCKRUN_PATH,
                            "--blockcomb-dir", missing, (dir / "t.in").string()});
  EXPECT_EQ(result.exitStatus, 2) << result.err;
  const std::string why = "blockcomb's directory " + missing + " does not exist; create it (mkdir -p " + missing +
                          ") or name another with --blockcomb-dir";
  const std::string t = (dir / "t.in").string();
  EXPECT_EQ(tableRows(result.out),
            (std::vector<std::string>{t + "|blockcomb|not run|-|" + why, t + "|blockrun|accepted|1"}));
  EXPECT_EQ(result.err, "blockbatch: " + why + "\n");
}

// An interrupted batch kills its runs, writes no CSV, leaves no file in
// blockcomb's directory and ends with 128 + the signal.
TEST(BlockbatchProgram, InterruptedBatchCleansUp) {
  TempDir dir;
  dir.write("t.in", overviewTask);
  // The run cannot reach blockbatch from its PID namespace: it tells the
  // test through a file that it runs.
  const fs::path mark = dir / "running";
  writeScript(dir / "blockcomb", "touch " + mark.string() + "\nsleep 32.5 &\nwait\n");
  const fs::path pidFile = dir / "batch.pid";
  RunOptions options;
  options.args = {"-c", "echo $$ > " + pidFile.string() + "; exec \"$0\" \"$@\"", blockbatch.string()};
  options.args.insert(options.args.end(), batchrun::memoryOption().begin(), batchrun::memoryOption().end());
  for (std::string arg : {std::string("--programs"), (dir / "blockcomb").string(), std::string("--blockcomb-dir"),
                          std::string(BLOCKCOMB_DIR), std::string("--blockcomb-isolation"), std::string("lock"),
                          std::string("--csv"), (dir / "o.csv").string(), (dir / "t.in").string(),
                          (dir / "t.in").string()}) {
    options.args.push_back(arg);
  }
  options.env = {"PATH=/usr/bin:/bin", "TMPDIR=" + batchTemporary()};
  options.timeoutSeconds = 20;
  std::thread interrupter([&] {
    for (int i = 0; i < 1000 && !fs::exists(mark); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(pidFile);
    pid_t pid = 0;
    if (in >> pid && pid > 0) kill(pid, SIGINT);
  });
  RunResult result = testsupport::run("/bin/sh", options);
  interrupter.join();
  EXPECT_EQ(result.exitStatus, 128 + SIGINT);
  EXPECT_EQ(result.err, "blockbatch: interrupted after 0 of 2 runs; no CSV or JSON file written\n");
  EXPECT_FALSE(dir.exists("o.csv"));
  EXPECT_TRUE(fs::is_empty(BLOCKCOMB_DIR));
  EXPECT_EQ(processesWith("32.5"), 0);
}

// With standard error on a terminal, a progress line is drawn there and
// cleared before every row and at the end; the table stays clean.
TEST(BlockbatchProgram, ProgressLineOnATerminal) {
  TempDir dir;
  for (const char* name : {"a.in", "b.in", "c.in"}) dir.write(name, overviewTask);
  writeScript(dir / "slow", "sleep 0.4\nprintf 'NO' > BLOCK.OUT\n");
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  std::vector<std::string> args = {blockbatch.string(), "--jobs", "1", "--programs", (dir / "slow").string(),
                                   (dir / "a.in").string(), (dir / "b.in").string(), (dir / "c.in").string()};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    dup2(out[1], 1);
    dup2(slave, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(slave);
  std::string table, progress;
  char buffer[4096];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) table.append(buffer, static_cast<std::size_t>(got));
  int status = 0;
  waitpid(pid, &status, 0);
  // The terminal's side ends with EIO once the child has gone.
  fcntl(master, F_SETFL, O_NONBLOCK);
  for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) progress.append(buffer, static_cast<std::size_t>(got));
  close(out[0]);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(tableRows(table).size(), 3u) << table;
  EXPECT_EQ(table.find('\033'), std::string::npos);
  EXPECT_NE(progress.find("\r\033[Kblockbatch: 0/3 runs, 0 wrong, 0 failed, 0:00 elapsed"), std::string::npos)
      << progress;
  EXPECT_NE(progress.find("/3 runs, 0 wrong, 0 failed, 0:00 elapsed, about 0:0"), std::string::npos) << progress;
  ASSERT_GE(progress.size(), 4u);
  EXPECT_EQ(progress.substr(progress.size() - 4), "\r\033[K");
}

}  // namespace
