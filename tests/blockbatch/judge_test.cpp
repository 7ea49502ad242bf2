// blockbatch as a judge of programs it did not write: a table of hostile
// programs, each with the verdict that names what it did, no process left
// and nothing changed outside the batch; a batch killed by SIGKILL and the
// next one that clears what it left; NO judged against the jury's answers
// and against blocksolve, with the score; shards merged into exactly what one
// batch gives; closed standard descriptors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstring>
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
const std::string overviewTask = "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n";
// Column 0 and row 0 at 3 with K = 2: no block can show a single column.
const std::string noTask = "4 2\r\n3 0 0 0\r\n3 0 0 0\r\n";

RunOptions batchOptions(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
  RunOptions options = batchrun::batchOptions(args);
  options.env.insert(options.env.end(), env.begin(), env.end());
  return options;
}

RunResult batch(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
  return testsupport::run(blockbatch, batchOptions(args, std::move(env)));
}

// The rows of the table as "program|verdict|note" (task, blocks and the
// figures left out): the columns stand two or more blanks apart.
std::vector<std::string> verdicts(const std::string& out) {
  std::vector<std::string> rows;
  auto all = lines(out);
  for (std::size_t i = 1; i < all.size() && !all[i].empty(); ++i) {
    std::vector<std::string> fields;
    const std::string& line = all[i];
    for (std::size_t at = 0; at < line.size();) {
      std::size_t end = line.find("  ", at);
      if (end == std::string::npos) end = line.size();
      fields.push_back(line.substr(at, end - at));
      at = line.find_first_not_of(' ', end);
      if (at == std::string::npos) break;
    }
    std::string note;
    for (std::size_t j = 7; j < fields.size(); ++j) note += (j > 7 ? "  " : "") + fields[j];
    rows.push_back(fields.size() >= 7 ? fields[1] + "|" + fields[2] + "|" + note : "unparsed: " + line);
  }
  return rows;
}

// The words of the summary line of program.
std::vector<std::string> summaryOf(const std::string& out, const std::string& program) {
  for (const std::string& line : lines(out)) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.size() > 1 && words[0] == program && words[1].find('/') != std::string::npos) return words;
  }
  return {};
}

// Writes a file under dir, making the directories on its way.
void put(const TempDir& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories((dir / name).parent_path());
  dir.write(name, bytes);
}

// The mounts of this system, so that a test sees that a run left none.
std::string mounts() { return testsupport::readFile("/proc/self/mountinfo").value_or(""); }

// Names linked to the hostile program in dir/h.
std::string hostiles(const TempDir& dir, const std::vector<std::string>& names) {
  fs::create_directories(dir / "h");
  std::string list;
  for (const std::string& name : names) {
    fs::create_symlink(HOSTILE_PATH, dir / "h" / name);
    list += (list.empty() ? "" : ",") + (dir / "h" / name).string();
  }
  return list;
}

// Whether bwrap can make its sandbox here; the reason when not.
std::string sandboxRefusal(const TempDir& dir) {
  RunResult probe = batch({"--sandbox", "--programs", std::string("blockrun=") + BLOCKRUN_PATH, (dir / "t.in").string()});
  if (probe.exitStatus == 2 && probe.err.find("--sandbox") != std::string::npos) return probe.err;
  return "";
}

// Every hostile program in one batch, two tasks each: the verdict names what
// it did, and afterwards no process of it runs, no mount of it stays, and
// nothing outside the batch's directory has changed (a directory of mode
// 0555 that the swapper links into its own directory keeps its mode).
TEST(BlockbatchAsJudge, HostileProgramsEachGetTheirVerdict) {
  TempDir dir;
  put(dir, "t/a.in", overviewTask);
  put(dir, "t/b.in", overviewTask);
  fs::create_directories(dir / "outside");
  put(dir, "outside/keep", "theirs");
  fs::permissions(dir / "outside", fs::perms(0555));
  const std::string before = mounts();
  const std::string programs = hostiles(dir, {"memhog", "endless", "chatty", "spinner", "escapee", "orphan",
                                              "squatter", "swapper", "mute", "aborter"});
  // The memory limit is small so that the memory hog reaches it in far less
  // CPU time than the CPU limit, even on a slow, loaded machine.
  RunResult result = batch({"--time-limit", "5", "--cpu-limit", "0.3", "--memory-limit", "64M",
                            "--output-limit", "8M", "--programs", programs, (dir / "t").string()},
                           {"OUTSIDE=" + (dir / "outside").string()});
  EXPECT_EQ(result.exitStatus, 1) << result.err;  // the swapper's answer is wrong
  const std::vector<std::string> once = {
      "memhog|memory limit|SIGABRT at a peak of",
      "endless|output limit|past 8 MiB in a file",
      "chatty|output limit|past 8 MiB on standard output and error",
      "spinner|time limit (CPU)|past 0.300 s of CPU time",
      "escapee|accepted|",
      "orphan|accepted|",
      "squatter|accepted|",
      // Its own BLOCK.OUT is graded, not the decoy it linked in its place.
      "swapper|wrong answer|row 1: the task says 0, the answer shows 3",
      "mute|accepted|",
      "aborter|runtime error (SIGABRT)|",
  };
  auto rows = verdicts(result.out);
  ASSERT_EQ(rows.size(), 2 * once.size()) << result.out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string& want = once[i % once.size()];
    EXPECT_EQ(rows[i].substr(0, want.size()), want) << result.out;
  }
  EXPECT_EQ(processesWith((dir / "h").string()), 0);
  EXPECT_EQ(mounts(), before);
  EXPECT_EQ(fs::status(dir / "outside").permissions(), fs::perms(0555));
  EXPECT_EQ(dir.read("outside/keep"), "theirs");
  EXPECT_TRUE(fs::is_empty(batchTemporary())) << "a batch left its directory";
  fs::permissions(dir / "outside", fs::perms::owner_all);
}

// Without a PID namespace the supervisor is a subreaper: what a run leaves
// running, in a session of its own or orphaned, is killed all the same.
TEST(BlockbatchAsJudge, SubreaperEndsEveryProcessToo) {
  TempDir dir;
  put(dir, "t/a.in", overviewTask);
  put(dir, "t/b.in", overviewTask);
  const std::string programs = hostiles(dir, {"escapee", "orphan"});
  RunResult result = batch({"--containment", "subreaper", "--programs", programs, (dir / "t").string()});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(verdicts(result.out), (std::vector<std::string>{"escapee|accepted|", "orphan|accepted|",
                                                            "escapee|accepted|", "orphan|accepted|"}));
  EXPECT_NE(result.out.find("runs: each under a subreaper that kills what it adopts"), std::string::npos) << result.out;
  EXPECT_EQ(processesWith((dir / "h").string()), 0);
}

// Under --sandbox a run sees no other run and nothing of the system it could
// change: the sibling writer's guesses and listing find nothing, the
// swapper cannot move its directory away, blockcomb sees its own directory
// at its fixed path.
TEST(BlockbatchAsJudge, SandboxKeepsRunsApart) {
  TempDir dir;
  dir.write("t.in", overviewTask);
  if (std::string why = sandboxRefusal(dir); !why.empty()) GTEST_SKIP() << "no sandbox here: " << why;
  for (int i = 0; i < 6; ++i) put(dir, "t/" + std::to_string(i) + ".in", overviewTask);
  const std::string before = mounts();
  const std::string programs = hostiles(dir, {"sibling", "escapee", "swapper"}) + "," + BLOCKCOMB_PATH;
  RunResult result = batch({"--sandbox", "--jobs", "8", "--programs", programs, "--blockcomb-dir", BLOCKCOMB_DIR,
                            (dir / "t").string()});
  auto rows = verdicts(result.out);
  ASSERT_EQ(rows.size(), 24u) << result.out << result.err;
  for (std::size_t i = 0; i < rows.size(); i += 4) {
    EXPECT_EQ(rows[i], "sibling|accepted|");
    EXPECT_EQ(rows[i + 1], "escapee|accepted|");
    EXPECT_EQ(rows[i + 2].substr(0, 14), "swapper|runtim");
    EXPECT_EQ(rows[i + 3], "blockcomb|accepted|");
  }
  EXPECT_NE(result.out.find(", under bwrap;"), std::string::npos);
  EXPECT_FALSE(fs::exists(fs::path(batchTemporary()) / "sibling-was-here"));
  EXPECT_EQ(processesWith((dir / "h").string()), 0);
  EXPECT_EQ(mounts(), before);
  EXPECT_TRUE(fs::is_empty(BLOCKCOMB_DIR));
}

// SIGKILL of a batch ends its runs (the supervisors die with it, and their
// PID namespaces with them); what it leaves, its directory and in lock mode
// blockcomb's files, the next batch clears with a note.
TEST(BlockbatchAsJudge, KilledBatchLeavesNothingRunningAndTheNextClearsUp) {
  TempDir dir;
  dir.write("t.in", overviewTask);
  const std::string programs = hostiles(dir, {"sleeper"});
  testsupport::writeFile(dir / "blockcomb", "#!/bin/sh\ntouch " + (dir / "running").string() + "\nexec " +
                                   (dir / "h/sleeper").string() + "\n");
  fs::permissions(dir / "blockcomb", fs::perms::owner_all);
  TempDir temporary;
  std::vector<std::string> args = batchrun::memoryOption();
  for (const std::string& arg : {std::string("--blockcomb-isolation"), std::string("lock"),
                                 std::string("--blockcomb-dir"), std::string(BLOCKCOMB_DIR), std::string("--programs"),
                                 programs + "," + (dir / "blockcomb").string(), (dir / "t.in").string()}) {
    args.push_back(arg);
  }
  std::vector<std::string> argStrings = {blockbatch.string()};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::string tmpdir = "TMPDIR=" + temporary.path().string();
  char* envp[] = {tmpdir.data(), nullptr};
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(devNull, 1);
    dup2(devNull, 2);
    execve(argv[0], argv.data(), envp);
    _exit(127);
  }
  for (int i = 0; i < 1000 && !fs::exists(dir / "running"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(dir / "running"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_GT(processesWith((dir / "h").string()), 0);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(processesWith((dir / "h").string()), 0);
  EXPECT_FALSE(fs::is_empty(temporary.path()));
  EXPECT_TRUE(fs::exists(fs::path(BLOCKCOMB_DIR) / "BLOCK.IN"));

  RunOptions options = batchOptions({"--blockcomb-isolation", "lock", "--blockcomb-dir", BLOCKCOMB_DIR, "--programs",
                                     std::string("blockrun=") + BLOCKRUN_PATH + "," + BLOCKCOMB_PATH,
                                     (dir / "t.in").string()});
  options.env[1] = tmpdir;
  RunResult next = testsupport::run(blockbatch, options);
  EXPECT_EQ(next.exitStatus, 0) << next.err;
  EXPECT_EQ(verdicts(next.out), (std::vector<std::string>{"blockrun|accepted|", "blockcomb|accepted|"}));
  const std::string owner = "(pid " + std::to_string(pid) + " start ";
  EXPECT_NE(next.err.find("blockbatch: note: removed " + temporary.path().string() + "/blockbatch."),
            std::string::npos)
      << next.err;
  EXPECT_NE(next.err.find(", left by a batch that was killed " + owner), std::string::npos) << next.err;
  EXPECT_NE(next.err.find("blockbatch: note: removed BLOCK.IN and BLOCK.OUT from " + std::string(BLOCKCOMB_DIR) +
                          ", left by a batch that was killed " + owner),
            std::string::npos)
      << next.err;
  EXPECT_TRUE(fs::is_empty(temporary.path()));
  EXPECT_TRUE(fs::is_empty(BLOCKCOMB_DIR));
}

// A program that says NO: wrong where an arrangement exists, right where
// none does; judged by the jury's answers and, without them, by blocksolve.
// The score counts accepted answers and correct NOs.
TEST(BlockbatchAsJudge, WrongAndCorrectNo) {
  TempDir dir;
  put(dir, "t/has.in", overviewTask);
  put(dir, "t/none.in", noTask);
  put(dir, "t/sub/unjudged.in", overviewTask);
  put(dir, "jury/has.out", "1\r\n0 2 3\r\n");
  put(dir, "jury/none.out", "NO\r\n");
  testsupport::writeFile(dir / "nosayer", "#!/bin/sh\nprintf 'NO\\r\\n' > BLOCK.OUT\n");
  fs::permissions(dir / "nosayer", fs::perms::owner_all);
  const std::string programs = (dir / "nosayer").string() + ",blockrun=" + BLOCKRUN_PATH;
  RunResult jury = batch({"--answers", (dir / "jury").string(), "--programs", programs, "--csv",
                          (dir / "j.csv").string(), (dir / "t").string()});
  EXPECT_EQ(jury.exitStatus, 0) << jury.err;
  EXPECT_EQ(verdicts(jury.out),
            (std::vector<std::string>{"nosayer|wrong NO|", "blockrun|accepted|", "nosayer|correct NO|",
                                      "blockrun|correct NO|",
                                      "nosayer|wrong NO|",  // blockrun's answer shows that one exists
                                      "blockrun|accepted|"}))
      << jury.out;
  // score, accepted, wrong, wrong NO, correct NO
  auto head = [](std::vector<std::string> words) {
    words.resize(std::min<std::size_t>(words.size(), 6));
    return words;
  };
  EXPECT_EQ(head(summaryOf(jury.out, "nosayer")), (std::vector<std::string>{"nosayer", "1/3", "0", "0", "2", "1"}))
      << jury.out;
  EXPECT_EQ(head(summaryOf(jury.out, "blockrun")), (std::vector<std::string>{"blockrun", "3/3", "2", "0", "0", "1"}))
      << jury.out;
  EXPECT_NE(jury.out.find("NO judged by the jury's answers"), std::string::npos);
  auto csv = testsupport::readFile(dir / "j.csv").value_or("");
  EXPECT_NE(csv.find("\r\n,nosayer,score,,,,,,,1/3\r\n,blockrun,score,,,,,,,3/3\r\n"), std::string::npos) << csv;

  // Without a jury: blocksolve judges (run once per task, not a row of its
  // own); the task no program answers stays not judged with its reason
  // when the jury has no answer for it.
  RunResult solved = batch({"--programs", (dir / "nosayer").string() + ",blocksolve=" + BLOCKSOLVE_PATH,
                            (dir / "t").string()});
  EXPECT_EQ(verdicts(solved.out),
            (std::vector<std::string>{"nosayer|wrong NO|", "blocksolve|accepted|", "nosayer|correct NO|",
                                      "blocksolve|correct NO|", "nosayer|wrong NO|", "blocksolve|accepted|"}))
      << solved.out;
  RunResult reference = batch({"--programs", (dir / "nosayer").string(), (dir / "t").string()});
  EXPECT_EQ(verdicts(reference.out),
            (std::vector<std::string>{"nosayer|wrong NO|", "nosayer|correct NO|", "nosayer|wrong NO|"}))
      << reference.out << reference.err;
  EXPECT_NE(reference.out.find("NO judged by blocksolve"), std::string::npos);
  RunResult unjudged = batch({"--answers", (dir / "jury").string(), "--programs", (dir / "nosayer").string(),
                              (dir / "t/sub").string()});
  EXPECT_EQ(verdicts(unjudged.out),
            (std::vector<std::string>{"nosayer|NO (not judged)|no jury answer: " + (dir / "jury/unjudged.out").string() +
                                      ": No such file or directory"}));
}

// The JSON with every time and memory figure and the slowest task as T.
std::string withoutFigures(std::string text) {
  for (const char* key : {"\"seconds\": ", "\"cpu_seconds\": ", "\"total_seconds\": ", "\"slowest_seconds\": ",
                          "\"peak_kib\": "}) {
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
      at += std::strlen(key);
      std::size_t end = text.find_first_not_of("0123456789.", at);
      text.replace(at, end - at, "T");
    }
  }
  const std::string slowest = "\"slowest_task\": ";
  for (std::size_t at = text.find(slowest); at != std::string::npos; at = text.find(slowest, at)) {
    at += slowest.size();
    std::size_t end = text[at] == '"' ? text.find('"', at + 1) + 1 : text.find_first_of(",}", at);
    text.replace(at, end - at, "S");
  }
  return text;
}

std::string csvWithoutFigures(const std::string& text) {
  std::string result;
  for (const std::string& line : lines(text)) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    if (fields.size() >= 9 && fields[2] != "verdict") fields[6] = fields[7] = fields[8] = "T";
    for (std::size_t i = 0; i < fields.size(); ++i) result += (i > 0 ? "," : "") + fields[i];
    result += "\n";
  }
  return result;
}

// Three shards, merged, give byte for byte (figures aside) the JSON and the
// CSV of one batch over all the tasks, whichever order the files come in;
// GNU parallel runs the shards at once.
TEST(BlockbatchAsJudge, ShardsMergeIntoOneBatch) {
  TempDir dir;
  fs::copy(EXAMPLES_DIR, dir / "tasks", fs::copy_options::recursive);
  put(dir, "tasks/malformed.in", "4 2\r\n3 3 x 0\r\n");
  put(dir, "tasks/none.in", noTask);
  for (int i = 0; i < 4; ++i) put(dir, "tasks/more/t" + std::to_string(i) + ".in", overviewTask);
  const std::string programs = std::string("blockrun=") + BLOCKRUN_PATH + ",blocksolve=" + BLOCKSOLVE_PATH;
  const std::string tasks = (dir / "tasks").string();
  RunResult whole = batch({"--programs", programs, "--json", (dir / "all.json").string(), "--csv",
                           (dir / "all.csv").string(), tasks});
  ASSERT_EQ(whole.exitStatus, 0) << whole.err;
  std::vector<std::string> shards;
  for (int i = 1; i <= 3; ++i) {
    std::string json = (dir / ("s" + std::to_string(i) + ".json")).string();
    RunResult shard = batch({"--shard", std::to_string(i) + "/3", "--programs", programs, "--json", json, tasks});
    ASSERT_EQ(shard.exitStatus, 0) << shard.err;
    shards.push_back(json);
  }
  RunResult merged = batch({"--merge", "--json", (dir / "m.json").string(), "--csv", (dir / "m.csv").string(),
                            shards[2], shards[0], shards[1]});
  ASSERT_EQ(merged.exitStatus, 0) << merged.err;
  EXPECT_EQ(withoutFigures(dir.read("m.json").value_or("")), withoutFigures(dir.read("all.json").value_or("")));
  EXPECT_EQ(csvWithoutFigures(dir.read("m.csv").value_or("")), csvWithoutFigures(dir.read("all.csv").value_or("")));
  EXPECT_EQ(verdicts(merged.out), verdicts(whole.out));

  // A missing shard, or one of another batch, is refused.
  RunResult missing = batch({"--merge", shards[0], shards[1]});
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_EQ(missing.err, "blockbatch: the batch has 3 shards, and 2 files are given\n");
  RunResult notShard = batch({"--merge", (dir / "all.json").string()});
  EXPECT_EQ(notShard.err, "blockbatch: " + (dir / "all.json").string() + ": it is not the file of a shard (--shard I/N)\n");

  if (std::string(PARALLEL_PATH).empty()) GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
  RunOptions options;
  options.args = {"--will-cite", "--halt", "now,fail=1", blockbatch.string()};
  options.args.insert(options.args.end(), batchrun::memoryOption().begin(), batchrun::memoryOption().end());
  for (const std::string& arg : {std::string("--shard"), std::string("{}/3"), std::string("--programs"), programs,
                                 std::string("--json"), (dir / "p{}.json").string(), tasks, std::string(":::"),
                                 std::string("1"), std::string("2"), std::string("3")}) {
    options.args.push_back(arg);
  }
  options.env = {"PATH=/usr/bin:/bin", "TMPDIR=" + batchTemporary(), "HOME=" + dir.path().string()};
  RunResult parallel = testsupport::run(PARALLEL_PATH, options);
  ASSERT_EQ(parallel.exitStatus, 0) << parallel.err;
  RunResult joined = batch({"--merge", "--json", (dir / "p.json").string(), (dir / "p1.json").string(),
                            (dir / "p2.json").string(), (dir / "p3.json").string()});
  ASSERT_EQ(joined.exitStatus, 0) << joined.err;
  EXPECT_EQ(withoutFigures(dir.read("p.json").value_or("")), withoutFigures(dir.read("all.json").value_or("")));
}

// Closed standard descriptors are opened on /dev/null before anything else:
// the result files never receive the table or a message.
TEST(BlockbatchAsJudge, ClosedStandardDescriptorsStayOutOfTheFiles) {
  TempDir dir;
  dir.write("t.in", overviewTask);
  const std::string command = "exec \"$0\" --programs blockrun=" + std::string(BLOCKRUN_PATH) +
                              " --json " + (dir / "r.json").string() + " --csv " + (dir / "r.csv").string() + " " +
                              (dir / "t.in").string();
  for (const char* close : {" >&-", " 2>&-", " >&- 2>&-"}) {
    RunOptions options;
    options.args = {"-c", command + close, blockbatch.string()};
    options.env = {"PATH=/usr/bin:/bin", "TMPDIR=" + batchTemporary()};
    RunResult result = testsupport::run("/bin/sh", options);
    EXPECT_EQ(result.exitStatus, 0) << close << result.err;
    EXPECT_EQ(dir.read("r.json").value_or("").substr(0, 2), "{\n") << close;
    EXPECT_EQ(dir.read("r.csv").value_or("").substr(0, 5), "task,") << close;
  }
}

// A temporary directory that cannot be used is a set-up error before the
// first run, not a batch of "not run".
TEST(BlockbatchAsJudge, UnusableTemporaryDirectory) {
  TempDir dir;
  dir.write("t.in", overviewTask);
  dir.write("file", "");
  for (const std::string& temporary : {(dir / "missing").string(), (dir / "file").string()}) {
    RunOptions options = batchOptions({"--programs", std::string("blockrun=") + BLOCKRUN_PATH, (dir / "t.in").string()});
    options.env[1] = "TMPDIR=" + temporary;
    RunResult result = testsupport::run(blockbatch, options);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("blockbatch: the temporary directory " + temporary + " cannot be used: ", 0), 0u)
        << result.err;
  }
}

}  // namespace
