// The batch: sets up the runs (the batch's directory, the containment, the
// sandbox, blockcomb's directory, the reference, the output files), then
// runs the jobs on worker threads (one job is one program on one task) and
// shows the rows of each task, judged, as soon as all of them are in.

#include "blockbatch/batch.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>

#include "block_version.h"
#include "blockbatch/lockedrun.h"
#include "blockbatch/merge.h"
#include "blockbatch/options.h"
#include "blockbatch/output.h"
#include "blockbatch/programs.h"
#include "blockbatch/report.h"
#include "blockbatch/ring.h"
#include "blockbatch/rundir.h"
#include "blockbatch/runner.h"
#include "blockbatch/sandbox.h"
#include "blockbatch/signals.h"
#include "blockbatch/tasks.h"
#include "blockbatch/verdicts.h"
#include "lib/outputfile.h"

namespace blockbatch {

namespace {

namespace fs = std::filesystem;

// The affinity mask counts the cores this process may use, so a batch bound to 4 of 16 cores gets
// 4. When the call fails, the fallback is the machine's count, and 1 when even that is unknown
// (0), so there is at least one worker.
unsigned coreCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

// The identity of the files a batch reads, so that no output lands on one.
struct FileId {
  // Device and inode together identify a file whatever its path is called, so a link or another
  // spelling of an input is recognised. The defaulted comparison is what lets std::set hold these.
  dev_t device;
  ino_t inode;
  auto operator<=>(const FileId&) const = default;
};

// Follows symbolic links, as stat does. A path that cannot be examined, such as an output not yet
// created, gives no identity and so matches no input.
std::optional<FileId> fileId(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileId{status.st_dev, status.st_ino};
}

// One task as shared by its jobs. The first worker to reach the slot loads it through the once
// flag; others holding the same slot wait there, so loaded may be read without a lock after
// call_once returns.
struct TaskSlot {
  std::once_flag once;
  std::shared_ptr<const LoadedTask> loaded;
};

// The relative path under the keep directory that mirrors a task's path.
std::string mirrored(const std::string& task) {
  // Splits at each slash and drops empty and "." parts, which makes an absolute path relative;
  // ".." becomes "__" so that the result cannot climb out of the keep directory. For example
  // "/a//./b" gives "a/b" and "../t/one" gives "__/t/one".
  std::string result;
  std::size_t start = 0;
  while (start <= task.size()) {
    std::size_t end = task.find('/', start);
    if (end == std::string::npos) end = task.size();
    std::string part = task.substr(start, end - start);
    // Set before the continue below, so skipped parts advance too. After the last part start is
    // size + 1, which ends the loop, also for an empty path.
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") part = "__";
    if (!result.empty()) result += '/';
    result += part;
  }
  return result;
}

// run() prepares everything on the calling thread, then starts the workers. They take job numbers
// from the ring and put rows back, while the calling thread alone writes the table, the notes and
// the progress line.
class Batch {
 public:
  Batch(const Options& options, const Surroundings& io, std::vector<Program> programs,
        std::vector<TaskEntry> tasks)
      : options_(options), io_(io), programs_(std::move(programs)), tasks_(std::move(tasks)) {}

  int run();
  // Tells where this shard's tasks lie in the whole batch. The numbers go into the settings only,
  // so this must be called before run().
  void setShard(std::size_t first, std::size_t total) {
    shardFirst_ = first;
    totalTasks_ = total;
  }

 private:
  // Everything that goes wrong before the first run is a set-up error.
  int setupError(const std::string& message) {
    io_.err << "blockbatch: " << message << "\n";
    return usage;
  }
  // Each prepare step returns an empty string on success, or the message that ends the batch.
  // Their order matters: the later steps make trial runs with the directory and the containment
  // that prepareRuns() sets.
  std::string prepareRuns();
  std::string prepareSandbox();
  std::string prepareBlockcomb();
  std::string prepareReference();
  std::string prepareOutputs();
  void worker();
  Row runJob(const TaskEntry& entry, const LoadedTask& task, const Program& program);
  void keep(const std::string& taskPath, const Program& program, const AnswerFile& answer, Row& row);
  void showTask(std::vector<Row> rows, Output& output);
  void note(const std::string& text);
  void showProgress(bool force);
  void clearProgress();

  // Options and surroundings are held by reference, so both must outlive the batch.
  const Options& options_;
  const Surroundings& io_;
  std::vector<Program> programs_;
  std::vector<TaskEntry> tasks_;
  std::size_t shardFirst_ = 0, totalTasks_ = 0;
  // Filled by prepareOutputs() before any worker exists and only read afterwards, which is why
  // keep() looks in it without a lock.
  std::set<FileId> inputs_;
  Settings settings_;

  BatchDirectory directory_;
  unsigned jobs_ = 1;
  Containment containment_ = Containment::subreaper;
  std::string bwrap_;
  std::string blockcombDir_;
  Isolation isolation_ = Isolation::none;
  std::string blockcombProblem_;  // not empty: blockcomb's rows say this
  // Set only when blockcomb's runs have to take turns in the fixed directory; runJob() takes the
  // locked way when it is there.
  std::unique_ptr<LockedDirectory> locked_;
  // The program that judges NO answers when there are no jury answers:
  // programs_[referenceIndex_], or reference_ run as a job of its own.
  std::optional<std::size_t> referenceIndex_;
  std::optional<Program> reference_;
  std::string referenceProblem_;
  // Jobs per task: the programs, plus one when the reference runs as a job of its own. Job j is
  // program j % perTask_ on task j / perTask_, so with 4 per task job 11 is the last program on
  // task 2, counted from 0.
  std::size_t perTask_ = 0;

  Children children_;
  std::unique_ptr<ResultRing> ring_;
  // Guards both slots_ and juries_.
  std::mutex slotsMutex_;
  std::map<std::size_t, std::shared_ptr<TaskSlot>> slots_;
  std::map<std::size_t, Existence> juries_;  // with --answers: the jury's word on each task
  // Index of the next task to show. It can be a plain counter because only the calling thread
  // shows tasks, and it does so in order.
  std::size_t shownTasks_ = 0;
  std::mutex notesMutex_;
  std::string notes_;
  // 0 while nothing has interrupted the batch, otherwise the signal's number, which also makes the
  // exit status.
  std::atomic<int> interrupted_{0};
  std::atomic<std::int64_t> done_{0}, wrong_{0}, failed_{0};
  std::chrono::steady_clock::time_point start_, lastProgress_;
  bool progressShown_ = false;
};

// Workers leave their messages here instead of writing to standard error, where they would run
// into the progress line; run() prints them between tasks.
void Batch::note(const std::string& text) {
  if (text.empty()) return;
  std::lock_guard lock(notesMutex_);
  notes_ += text;
}

// The batch's own directory, checked by making a run's directory and a
// BLOCK.IN in it: a full or unusable temporary directory stops the batch
// before the first run.
std::string Batch::prepareRuns() {
  // Zero jobs in the options means one per available core.
  jobs_ = options_.jobs > 0 ? options_.jobs : coreCount();
  std::string notes;
  std::string why = directory_.create(io_.temporaryDirectory, notes);
  // Shown before the result is looked at, so they appear even when the directory could not be
  // made.
  io_.err << notes;
  if (!why.empty()) return why;
  RunDirectory trial;
  if (std::string failure = makeRunDirectory(directory_, trial); !failure.empty()) return failure;
  std::string written = createFile(trial.fd, "BLOCK.IN", std::string(4096, ' '));
  RunFiles ignored;
  // The trial directory goes before the write's result is examined, so a failure leaves nothing
  // behind.
  removeRunDirectory(directory_, trial, ignored);
  if (!written.empty()) return "cannot write in the temporary directory " + io_.temporaryDirectory + ": " + written;
  // The subreaper needs no probe, as containment_ already starts with that value.
  if (options_.containment == ContainmentChoice::subreaper) return "";
  std::string refused;
  containment_ = probeContainment(refused);
  // Falling back to the subreaper is an error only when the PID namespace was asked for by name;
  // otherwise the batch goes on with what the probe found.
  if (options_.containment == ContainmentChoice::pidNamespace && containment_ == Containment::subreaper) {
    return "--containment=pid-namespace: no PID namespace here (" + refused + ")";
  }
  return "";
}

std::string Batch::prepareSandbox() {
  if (!options_.sandbox) return "";
  bwrap_ = findBwrap(io_.path);
  if (bwrap_.empty()) return sandboxMissing();
  // A trial run of true in the sandbox, the way every run is made.
  std::string program = ::access("/bin/true", X_OK) == 0 ? "/bin/true" : "/usr/bin/true";
  RunDirectory trial;
  if (std::string failure = makeRunDirectory(directory_, trial); !failure.empty()) return failure;
  RunRequest request;
  request.program = program;
  request.directoryFd = trial.fd;
  request.directory = trial.path;
  request.containment = containment_;
  request.limits = options_.limits;
  // The trial should end at once, so a long limit is not waited out: 300 seconds becomes 30, while
  // a limit of 10 stays 10.
  request.limits.wallSeconds = std::min(request.limits.wallSeconds, 30.0);
  request.sandbox = sandboxCommand(bwrap_, trial.path, program, std::nullopt);
  RunOutcome outcome = runProgram(request, children_);
  RunFiles ignored;
  removeRunDirectory(directory_, trial, ignored);
  // A sandbox that could not be started and one whose trial program failed both stop the batch
  // here, instead of spoiling every row later. The program's own output, if it has a message,
  // gives the reason.
  if (!outcome.setupError.empty()) return sandboxRefused(outcome.setupError);
  if (outcome.ending != Ending::exited || outcome.exitStatus != 0) {
    std::string why = messageOf(outcome.output);
    return sandboxRefused(why.empty() ? "its trial run failed" : why);
  }
  return "";
}

std::string Batch::prepareBlockcomb() {
  bool wanted = false;
  // A blockcomb that was not found needs no directory and no isolation, since its rows will only
  // say that it is missing.
  for (const Program& program : programs_) wanted |= program.kind == Kind::blockcomb && program.missing.empty();
  blockcombDir_ = options_.blockcombDir.value_or(io_.blockcombDirectory);
  // Made absolute against the current directory, as the programs are started in directories of
  // their own: "comb" given in /work becomes /work/comb.
  if (!blockcombDir_.empty() && blockcombDir_[0] != '/') {
    std::error_code ignored;
    fs::path absolute = fs::absolute(blockcombDir_, ignored);
    if (!absolute.empty()) blockcombDir_ = absolute.string();
  }
  settings_.blockcombDir = blockcombDir_;
  if (!wanted) return "";
  struct stat status {};
  const bool exists = ::stat(blockcombDir_.c_str(), &status) == 0;
  if (!exists || !S_ISDIR(status.st_mode)) {
    // Not a set-up error of the batch: the other programs still run, and runJob() gives each
    // blockcomb row this text as the reason it was not run.
    blockcombProblem_ = "blockcomb's directory " + blockcombDir_ +
                        (exists ? " is not a directory" : " does not exist") +
                        "; create it (mkdir -p " + blockcombDir_ + ") or name another with --blockcomb-dir";
    settings_.isolationNote = "blockcomb: not run, " + blockcombDir_ + " is missing";
    return "";
  }
  if (options_.sandbox) {
    // bwrap binds each run's directory over the fixed one.
    isolation_ = Isolation::mountNamespace;
    settings_.isolation = "sandbox";
    settings_.isolationNote = "blockcomb: runs in parallel, each with its own directory bound over " + blockcombDir_ +
                              " (bwrap)";
    return "";
  }
  RunDirectory scratch;
  if (std::string failure = makeRunDirectory(directory_, scratch); !failure.empty()) return failure;
  std::string reason;
  // Probes one kind of isolation and keeps it if it works. Reasons of failed probes are joined
  // with "; ", so when both kinds fail the note on the lock names both causes.
  auto tryIsolation = [&](Isolation isolation) {
    std::string why = probeIsolation(isolation, containment_, blockcombDir_, scratch.fd, scratch.path);
    if (why.empty()) isolation_ = isolation;
    if (!reason.empty() && !why.empty()) reason += "; ";
    reason += why;
    return why.empty();
  };
  std::string problem;
  switch (options_.isolation) {
    case IsolationChoice::mountNamespace:
      if (!tryIsolation(Isolation::mountNamespace)) {
        problem = "--blockcomb-isolation=mount-namespace: no private mount namespace here (" + reason + ")";
      }
      break;
    case IsolationChoice::userNamespace:
      if (!tryIsolation(Isolation::userNamespace)) {
        problem = "--blockcomb-isolation=user-namespace: no private user and mount namespace here (" + reason + ")";
      }
      break;
    case IsolationChoice::automatic:
      // The second probe is made only when the first fails, and the lock is left for when neither
      // works, because it is the one choice that makes the runs take turns.
      if (!tryIsolation(Isolation::mountNamespace) && !tryIsolation(Isolation::userNamespace)) {
        isolation_ = Isolation::lock;
      }
      break;
    case IsolationChoice::lock:
      isolation_ = Isolation::lock;
      reason = "--blockcomb-isolation=lock";
      break;
  }
  RunFiles ignored;
  // Removed before the problem is returned, so that a refused isolation leaves no scratch
  // directory.
  removeRunDirectory(directory_, scratch, ignored);
  if (!problem.empty()) return problem;
  settings_.isolation = isolationName(isolation_);
  switch (isolation_) {
    case Isolation::mountNamespace:
      settings_.isolationNote = "blockcomb: runs in parallel, each with an empty directory of its own over " +
                                blockcombDir_ + " (private mount namespace)";
      break;
    case Isolation::userNamespace:
      settings_.isolationNote = "blockcomb: runs in parallel, each with an empty directory of its own over " +
                                blockcombDir_ + " (private user and mount namespace)";
      break;
    // Only the lock arrives here: a forced isolation that failed has already returned its problem,
    // and the others have their cases above.
    default:
      settings_.isolationNote = "blockcomb: one run at a time under a lock on " + blockcombDir_ + " (" + reason + ")";
      locked_ = std::make_unique<LockedDirectory>(blockcombDir_);
      break;
  }
  return "";
}

std::string Batch::prepareReference() {
  // Fixed here for the whole batch, since worker() and run() divide the job numbers by it.
  perTask_ = programs_.size();
  // With the jury's answers no reference program is run, so perTask_ stays the number of programs.
  if (options_.answers) {
    settings_.reference = "answers";
    struct stat status {};
    if (::stat(options_.answers->c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      return "--answers " + *options_.answers + ": not a directory";
    }
    return "";
  }
  settings_.reference = "blocksolve";
  auto found = parsePrograms("blocksolve", SearchPlaces{io_.selfDirectory, io_.path});
  Program blocksolve = std::get<std::vector<Program>>(found).front();
  if (!blocksolve.missing.empty()) {
    // Not found by its name: the blocksolve the user named among the
    // programs, if any, is the one there is.
    for (std::size_t i = 0; i < programs_.size() && !referenceIndex_; ++i) {
      if (programs_[i].kind == Kind::blocksolve && programs_[i].missing.empty()) referenceIndex_ = i;
    }
    if (referenceIndex_) return "";
    // The batch still runs without a reference. The text is kept for showTask(), which passes it
    // on as the reason a NO cannot be judged.
    referenceProblem_ = "no reference to judge NO: " + blocksolve.missing;
    io_.err << "blockbatch: " << referenceProblem_ << "\n";
    return "";
  }
  for (std::size_t i = 0; i < programs_.size(); ++i) {
    // The same path means the same program, so its row serves as the reference and it is not run
    // twice. A blocksolve at another path does not count, and the found one then becomes an extra
    // job.
    if (programs_[i].kind == Kind::blocksolve && programs_[i].path == blocksolve.path) referenceIndex_ = i;
  }
  if (!referenceIndex_) {
    blocksolve.label = "blocksolve (reference)";
    reference_ = blocksolve;
    // Three chosen programs without this blocksolve make four jobs per task; the extra one has
    // index 3, the last row of its task.
    ++perTask_;
  }
  return "";
}

std::string Batch::prepareOutputs() {
  for (const TaskEntry& task : tasks_) {
    // Collected before the checks below, which compare the output files with these.
    if (auto id = fileId(task.path)) inputs_.insert(*id);
  }
  for (const Program& program : programs_) {
    if (!program.path.empty()) {
      if (auto id = fileId(program.path)) inputs_.insert(*id);
    }
  }
  // Returns an empty string when the option is absent or its file is acceptable, else the message.
  // Nothing is created or written here.
  auto check = [&](const std::optional<std::string>& file, const char* option) -> std::string {
    if (!file) return "";
    if (*file == "-") return std::string(option) + " needs a file name; the table goes to standard output";
    if (auto id = fileId(*file); id && inputs_.contains(*id)) {
      return std::string(option) + " " + *file + " is one of the inputs; it is not written over";
    }
    // Found out now rather than after the whole batch.
    std::error_code ignored;
    if (fs::is_directory(*file, ignored)) return std::string(option) + " " + *file + " is a directory";
    fs::path parent = fs::path(*file).parent_path();
    // A bare name like "rows.csv" has no parent path; it goes to the current directory.
    if (parent.empty()) parent = ".";
    if (::access(parent.c_str(), W_OK) != 0) {
      return std::string(option) + " " + *file + ": cannot write in " + parent.string() + ": " + std::strerror(errno);
    }
    return "";
  };
  if (std::string why = check(options_.csv, "--csv"); !why.empty()) return why;
  if (std::string why = check(options_.json, "--json"); !why.empty()) return why;
  if (options_.csv && options_.json &&
      (*options_.csv == *options_.json || lib::sameFile(*options_.csv, *options_.json))) {
    return "--csv and --json name the same file";
  }
  if (options_.keep) {
    std::error_code error;
    fs::create_directories(*options_.keep, error);
    if (error || !fs::is_directory(*options_.keep, error)) {
      return "--keep " + *options_.keep + ": cannot create the directory" +
             (error ? ": " + error.message() : std::string(""));
    }
  }
  return "";
}

void Batch::keep(const std::string& taskPath, const Program& program, const AnswerFile& answer, Row& row) {
  // Nothing is kept when there is no complete answer: none written, too large to be read, or
  // failed while reading.
  if (!options_.keep || !answer.present || answer.tooLarge || !answer.error.empty()) return;
  std::string label = program.label;
  // A slash in the label would otherwise make further directories: "bin/solve" becomes
  // "bin_solve".
  for (char& c : label) {
    if (c == '/') c = '_';
  }
  // With --keep out, task "../t/one" and label "blockset" give out/__/t/one.blockset.OUT.
  fs::path target = fs::path(*options_.keep) / (mirrored(taskPath) + "." + label + ".OUT");
  std::error_code error;
  // An error here is not looked at by itself: without the directory the write below fails and says
  // why.
  fs::create_directories(target.parent_path(), error);
  std::string why;
  if (auto id = fileId(target.string()); id && inputs_.contains(*id)) {
    why = "it would replace an input";
  } else if (auto failure = lib::writeOutputFile(target.string(), answer.bytes)) {
    why = *failure;
  }
  // A copy that fails only adds to the row's note and leaves the verdict alone.
  if (!why.empty()) row.note += (row.note.empty() ? "" : "; ") + std::string("BLOCK.OUT not kept: ") + why;
}

// Makes one run from start to end on a worker's thread: run directory, input, program, answer,
// removal, verdict. Whatever goes wrong becomes a row and is not thrown away, because the ring
// needs one for every job taken.
Row Batch::runJob(const TaskEntry& entry, const LoadedTask& task, const Program& program) {
  Row row;
  row.task = entry.path;
  row.program = program.label;
  // The flag tells a failure of the set-up (a program or directory missing) from a job that was
  // not run for another reason, such as a bad task or an interrupt.
  auto notRun = [&](const std::string& why, bool setup) {
    row.verdict = Verdict::notRun;
    row.note = why;
    row.setupFailure = setup;
    return row;
  };
  if (!program.missing.empty()) return notRun(program.missing, true);
  if (!task.error.empty()) return notRun(task.error, false);
  if (program.kind == Kind::blockcomb && !blockcombProblem_.empty()) return notRun(blockcombProblem_, true);
  // Jobs taken after an interrupt end here, before any directory is made for them.
  if (children_.stopping()) return notRun("interrupted", false);

  RunDirectory directory;
  if (std::string why = makeRunDirectory(directory_, directory); !why.empty()) return notRun(why, true);
  const bool isBlockcomb = program.kind == Kind::blockcomb;
  RunRequest request;
  request.program = program.path;
  // The names are relative because the program starts in the run's directory.
  if (program.kind == Kind::blocksolve) request.args = {"BLOCK.IN", "BLOCK.OUT"};
  request.directoryFd = directory.fd;
  request.directory = directory.path;
  request.containment = containment_;
  request.limits = options_.limits;
  // Either the sandbox or a private namespace supplies the fixed directory, not both; only
  // blockcomb gets one.
  if (!bwrap_.empty()) {
    request.sandbox = sandboxCommand(bwrap_, directory.path, program.path,
                                     isBlockcomb ? std::optional<std::string>(blockcombDir_) : std::nullopt);
  } else if (isBlockcomb && isolation_ != Isolation::lock) {
    request.isolation = isolation_;
    request.fixedDirectory = blockcombDir_;
  }
  RunOutcome outcome;
  AnswerFile answer;
  // A BLOCK.OUT at the output limit is not read: the limit ended the run.
  const std::uint64_t answerLimit = options_.limits.outputBytes;
  if (isBlockcomb && locked_) {
    std::string notes;
    // The task's bytes go along because the locked run works in the fixed directory; no BLOCK.IN
    // is written in the run's own directory on this way.
    locked_->run(task.bytes, [&] { return runProgram(request, children_); }, children_, outcome, answer,
                 answerLimit, notes);
    note(notes);
  } else if (std::string why = createFile(directory.fd, "BLOCK.IN", task.bytes); !why.empty()) {
    // The program is not started without its input; the error goes to judge() in the outcome like
    // one from the run itself.
    outcome.setupError = "cannot write " + directory.path + "/BLOCK.IN: " + why;
  } else {
    outcome = runProgram(request, children_);
    if (outcome.setupError.empty()) answer = readAnswerFile(directory.fd, "BLOCK.OUT", answerLimit);
  }
  RunFiles files;
  keep(entry.path, program, answer, row);
  // Set aside before judge() gets the row, then joined to the end of whatever note it leaves.
  std::string kept = row.note;
  // Comes before judge(), which is given the files that this call reports.
  removeRunDirectory(directory_, directory, files);
  judge(row, program.kind, outcome, answer, files, options_.limits, task.task);
  if (!kept.empty()) row.note += (row.note.empty() ? "" : "; ") + kept;
  // A blockcomb built for another directory finds no files in this one (or
  // writes its answer elsewhere).
  if (isBlockcomb && outcome.setupError.empty() && outcome.ending == Ending::exited &&
      (row.verdict == Verdict::runtimeError || !answer.present)) {
    row.note += (row.note.empty() ? "" : "; ") + std::string("was this blockcomb built for ") + blockcombDir_ +
                "? (--blockcomb-dir)";
  }
  return row;
}

// A worker takes jobs until the ring has none to give. Each job taken is put back as a row under
// the same number, which lets the ring hand out the rows in task order.
void Batch::worker() {
  for (;;) {
    std::optional<std::size_t> job = ring_->take();
    if (!job) return;
    const std::size_t taskIndex = *job / perTask_, which = *job % perTask_;
    std::shared_ptr<TaskSlot> slot;
    {
      // Held only to find the slot. Loading happens outside it, so a slow task does not hold up
      // workers on other tasks.
      std::lock_guard lock(slotsMutex_);
      auto& entry = slots_[taskIndex];
      if (!entry) entry = std::make_shared<TaskSlot>();
      slot = entry;
      // The last job of a task takes the task out of the table; the runs
      // still going hold on to it.
      if (which == perTask_ - 1) slots_.erase(taskIndex);
    }
    const TaskEntry& entry = tasks_[taskIndex];
    std::call_once(slot->once, [&] { slot->loaded = loadTask(entry, options_.answers); });
    // An index past the programs exists only when prepareReference() added a job, so reference_ is
    // set here.
    const Program& program = which < programs_.size() ? programs_[which] : *reference_;
    Row row = runJob(entry, *slot->loaded, program);
    if (options_.answers) {
      // Stored before put(), so the jury's word is there by the time the last row lets showTask()
      // look for it. Later jobs of the task leave the first entry as it is.
      std::lock_guard lock(slotsMutex_);
      juries_.try_emplace(taskIndex, slot->loaded->jury);
    }
    // The progress line counts the programs' runs, not the reference's.
    if (which < programs_.size()) {
      ++done_;
      if (row.verdict == Verdict::wrongAnswer) ++wrong_;
      // Everything that is neither accepted, wrong nor a NO counts as failed, including jobs that
      // were not run.
      if (row.verdict != Verdict::accepted && row.verdict != Verdict::wrongAnswer && row.verdict != Verdict::no) {
        ++failed_;
      }
    }
    ring_->put(*job, std::move(row));
  }
}

void Batch::clearProgress() {
  if (progressShown_) {
    // Goes back to the first column and erases to the end of the line, so that the next text does
    // not mix with the rest of the progress line.
    io_.err << "\r\033[K" << std::flush;
    progressShown_ = false;
  }
}

void Batch::showProgress(bool force) {
  if (!io_.progress) return;
  auto now = std::chrono::steady_clock::now();
  // At most about ten updates a second, unless forced.
  if (!force && now - lastProgress_ < std::chrono::milliseconds(100)) return;
  lastProgress_ = now;
  double elapsed = std::chrono::duration<double>(now - start_).count();
  io_.err << "\r\033[Kblockbatch: "
          << progressLine(done_.load(), static_cast<std::int64_t>(tasks_.size() * programs_.size()), wrong_.load(),
                          failed_.load(), elapsed)
          << std::flush;
  progressShown_ = true;
}

// Judges the NO answers of one task against its reference and shows its
// rows.
void Batch::showTask(std::vector<Row> rows, Output& output) {
  Existence reference;
  // Counted up on every path, so the index stays in step with the order in which the ring delivers
  // the tasks.
  const std::size_t taskIndex = shownTasks_++;
  if (options_.answers) {
    std::lock_guard lock(slotsMutex_);
    if (auto found = juries_.find(taskIndex); found != juries_.end()) {
      reference = found->second;
      // Each task is shown once, so its entry can go; the table does not grow with the batch.
      juries_.erase(found);
    }
  } else if (reference_) {
    // The reference's job has the highest index of its task, so its row is the last. It is removed
    // here because the user did not ask for that program.
    reference = referenceExistence(rows.back());
    rows.pop_back();
  } else if (referenceIndex_) {
    // Here the reference is one of the chosen programs, so its row stays in the table.
    reference = referenceExistence(rows[*referenceIndex_]);
  } else {
    reference.why = referenceProblem_;
  }
  resolveNo(rows, reference);
  output.addTask(rows);
}

int Batch::run() {
  if (std::string why = prepareRuns(); !why.empty()) return setupError(why);
  if (std::string why = prepareSandbox(); !why.empty()) return setupError(why);
  if (std::string why = prepareBlockcomb(); !why.empty()) return setupError(why);
  if (std::string why = prepareReference(); !why.empty()) return setupError(why);
  if (std::string why = prepareOutputs(); !why.empty()) return setupError(why);
  settings_.limits = options_.limits;
  settings_.sandbox = options_.sandbox;
  settings_.containment = containmentName(containment_);
  // The settings must be complete before Output is built from them below.
  for (const Program& program : programs_) settings_.programs.push_back(program.label);
  settings_.shard = options_.shard;
  settings_.shardFirst = shardFirst_;
  settings_.totalTasks = totalTasks_;
  for (const Program& program : programs_) {
    // Said once at the start; the batch goes on, and the rows of that program carry the same text.
    if (!program.missing.empty()) io_.err << "blockbatch: " << program.missing << "\n";
  }
  if (!blockcombProblem_.empty()) io_.err << "blockbatch: " << blockcombProblem_ << "\n";

  std::size_t taskWidth = 4, programWidth = 7;
  // Paths longer than 60 count as 60, so one long path does not widen the column for all; the
  // width is at least 4.
  for (const TaskEntry& task : tasks_) taskWidth = std::max(taskWidth, std::min<std::size_t>(task.path.size(), 60));
  for (const Program& program : programs_) programWidth = std::max(programWidth, program.label.size());
  Output output(settings_, io_.out, options_.csv, options_.json);
  if (std::string why = output.open(taskWidth, programWidth); !why.empty()) {
    return setupError(why + ": " + std::strerror(errno));
  }

  const unsigned jobs = jobs_;
  // Without tasks this is 0: no thread starts, the loop is skipped and the empty batch goes
  // straight to finish().
  const std::size_t total = tasks_.size() * perTask_;
  // At least 256 places, more with many jobs, and never fewer than two tasks' rows, since next()
  // asks for a whole task at a time. With 8 jobs and 4 per task it is 512.
  ring_ = std::make_unique<ResultRing>(total, std::max<std::size_t>({256, 64 * static_cast<std::size_t>(jobs),
                                                                     2 * perTask_}));
  start_ = std::chrono::steady_clock::now();
  std::optional<SignalWatcher> watcher;
  if (io_.handleSignals) {
    // The ring must exist by now, as the handler closes it. The signal is recorded before the runs
    // are killed, so that the loop below can tell a killed run from one that ended by itself.
    watcher.emplace([this](int signal) {
      interrupted_ = signal;
      children_.stopAll();
      ring_->close();
    });
  }
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < std::min<std::size_t>(jobs, total); ++i) workers.emplace_back([this] { worker(); });
  bool outputFailed = false;
  std::size_t shown = 0;
  while (shown < total && interrupted_ == 0 && !outputFailed) {
    // Once interrupted, no more rows: a run the interrupt killed would
    // otherwise be shown as if it had ended by itself.
    std::vector<Row> rows = ring_->next(perTask_, [this] { return interrupted_ != 0; });
    {
      std::lock_guard lock(notesMutex_);
      // The progress line is cleared first, so the notes begin on an empty line.
      if (!notes_.empty()) {
        clearProgress();
        io_.err << notes_ << std::flush;
        notes_.clear();
      }
    }
    if (!rows.empty()) {
      shown += rows.size();
      clearProgress();
      showTask(std::move(rows), output);
      if (!io_.out) outputFailed = true;
    }
    // Forced when no rows came, which keeps the line moving during long runs; right after rows the
    // usual interval applies.
    showProgress(rows.empty());
  }
  ring_->close();
  // Kills the runs still going, so that the joins below do not wait for programs whose rows nobody
  // will see.
  if (interrupted_ != 0 || outputFailed) children_.stopAll();
  for (std::thread& thread : workers) thread.join();
  watcher.reset();
  clearProgress();
  // Notes left after the loop's last look. No lock is needed, as every worker has been joined.
  io_.err << notes_;

  // Looked at before the interrupt, so a failed table gives this message even if a signal came
  // too.
  if (outputFailed) {
    io_.err << "blockbatch: cannot write to standard output\n";
    return usage;
  }
  if (int signal = interrupted_.load(); signal != 0) {
    io_.err << "blockbatch: interrupted after " << output.rowsWritten() << " of " << tasks_.size() * programs_.size()
            << " runs; no CSV or JSON file written\n";
    // The shell's convention: SIGINT, number 2, gives 130.
    return 128 + signal;
  }
  std::string problems = output.finish();
  if (!problems.empty()) {
    io_.err << problems << "\n";
    return usage;
  }
  // Checked again because the stream may have failed after the loop's last look at it.
  if (!io_.out) {
    io_.err << "blockbatch: cannot write to standard output\n";
    return usage;
  }
  return exitStatusOf(output);
}

}  // namespace

int runCommand(const std::vector<std::string>& args, const Surroundings& io) {
  auto usageError = [&](const std::string& what) {
    io.err << "blockbatch: " << what << "\nTry 'blockbatch --help' for more information.\n";
    return usage;
  };
  auto parsed = parseOptions(args);
  if (auto* message = std::get_if<std::string>(&parsed)) return usageError(*message);
  const Options& options = std::get<Options>(parsed);
  // Help and version come before every check of the operands, so they work without a task.
  if (options.help) {
    io.out << usageText();
    return allValid;
  }
  if (options.version) {
    io.out << "blockbatch " << BLOCK_VERSION << "\n";
    return allValid;
  }
  // Merging runs no programs, so options that concern the runs are refused rather than ignored.
  if (options.merge) {
    if (options.operands.empty()) return usageError("--merge needs the JSON files of the shards");
    if (options.shard || options.programs || options.keep || options.answers || options.sandbox) {
      return usageError("--merge takes only --csv and --json besides the shards' files");
    }
    return mergeShards(options, io);
  }
  if (options.operands.empty()) return usageError("no TASK given");

  auto programs = parsePrograms(options.programs.value_or("blockrun,blockcomb,blockset,blocksolve"),
                                SearchPlaces{io.selfDirectory, io.path});
  if (auto* message = std::get_if<std::string>(&programs)) return usageError(*message);
  auto tasks = findTasks(options.operands);
  if (auto* message = std::get_if<std::string>(&tasks)) {
    // Without the pointer to --help, unlike the errors in the options, but with the same exit
    // status.
    io.err << "blockbatch: " << *message << "\n";
    return usage;
  }
  auto& all = std::get<std::vector<TaskEntry>>(tasks);
  // Taken before the shard is cut out, so the total counts the tasks of the whole batch.
  std::size_t first = 0, total = all.size();
  if (options.shard) all = shardOf(std::move(all), *options.shard, first);
  // Tasks and programs are moved in and must not be used here afterwards; options and io are only
  // referred to and live until run() returns.
  Batch batch(options, io, std::move(std::get<std::vector<Program>>(programs)), std::move(all));
  batch.setShard(first, total);
  return batch.run();
}

}  // namespace blockbatch
