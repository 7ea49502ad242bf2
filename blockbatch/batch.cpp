#include "blockbatch/batch.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

#include "block_version.h"
#include "blockbatch/programs.h"
#include "blockbatch/report.h"
#include "blockbatch/runner.h"
#include "blockbatch/tasks.h"
#include "lib/checker.h"
#include "lib/outputfile.h"
#include "lib/tasktext.h"

namespace blockbatch {

namespace {

namespace fs = std::filesystem;

constexpr const char* usageText =
    "Usage: blockbatch [options] TASK...\n"
    "Runs block field solvers over many tasks in parallel and checks every answer.\n"
    "A TASK is a task file, or a directory searched for files named *.in\n"
    "(BLOCK.IN among them). One row per task and program goes to standard\n"
    "output in task order, then a summary per program and the tasks on which\n"
    "one program answers NO where another gives a valid answer.\n"
    "\n"
    "Options:\n"
    "  --programs LIST       comma-separated: blockrun, blockcomb, blockset,\n"
    "                        blocksolve (the default is all four, found next to\n"
    "                        blockbatch or on PATH), a path to a program, or\n"
    "                        KIND=PATH to run PATH as KIND\n"
    "  --time-limit SECONDS  wall time for each run (default 10)\n"
    "  --jobs N              runs at once (default: the number of cores)\n"
    "  --blockcomb-dir DIR   the fixed directory of the blockcomb given (default\n"
    "                        the one blockcomb was built with)\n"
    "  --blockcomb-isolation WAY\n"
    "                        auto (the default), mount-namespace, user-namespace\n"
    "                        or lock: how runs of blockcomb keep apart\n"
    "  --csv FILE            write the rows as CSV to FILE\n"
    "  --json FILE           write the rows, the summary and the disagreements\n"
    "                        as JSON to FILE\n"
    "  --keep DIR            keep every BLOCK.OUT in DIR\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n"
    "\n"
    "Exit status: 0 no answer is faulty, 1 some answer is faulty, 2 usage error\n"
    "or a batch that cannot be set up.\n";

constexpr std::size_t maxTaskBytes = 16u << 20;

struct Options {
  std::optional<std::string> programs;
  double timeLimit = 10;
  unsigned jobs = 0;
  std::optional<std::string> blockcombDir;
  std::string isolation = "auto";
  std::optional<std::string> csv, json, keep;
  std::vector<std::string> operands;
};

unsigned coreCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

std::optional<double> parseSeconds(const std::string& text) {
  double seconds = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
  if (error != std::errc() || stop != end || !std::isfinite(seconds) || seconds <= 0 || seconds > 1e6) {
    return std::nullopt;
  }
  return seconds;
}

std::optional<unsigned> parseJobs(const std::string& text) {
  unsigned jobs = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, jobs);
  if (error != std::errc() || stop != end || jobs < 1 || jobs > 1024) return std::nullopt;
  return jobs;
}

// Parses args; a usage error comes back as its message.
std::variant<Options, std::string> parseArgs(const std::vector<std::string>& args, bool& help, bool& version) {
  Options options;
  bool onlyOperands = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (onlyOperands || arg.empty() || arg[0] != '-' || arg == "-") {
      options.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyOperands = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      help = true;
      return options;
    }
    if (arg == "--version") {
      version = true;
      return options;
    }
    std::string name = arg;
    std::optional<std::string> value;
    if (std::size_t equals = arg.find('='); equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    static const std::set<std::string> withValue = {"--programs", "--time-limit", "--jobs", "--blockcomb-dir",
                                                    "--blockcomb-isolation", "--csv", "--json", "--keep"};
    if (!withValue.contains(name)) return "unknown option '" + arg + "'";
    if (!value) {
      if (i + 1 == args.size()) return "option '" + name + "' needs a value";
      value = args[++i];
    }
    if (value->empty()) return "option '" + name + "' needs a value";
    if (name == "--programs") {
      options.programs = *value;
    } else if (name == "--time-limit") {
      auto seconds = parseSeconds(*value);
      if (!seconds) return "--time-limit takes a number of seconds above 0, such as 10 or 0.5, not '" + *value + "'";
      options.timeLimit = *seconds;
    } else if (name == "--jobs") {
      auto jobs = parseJobs(*value);
      if (!jobs) return "--jobs takes a number from 1 to 1024, not '" + *value + "'";
      options.jobs = *jobs;
    } else if (name == "--blockcomb-dir") {
      options.blockcombDir = *value;
    } else if (name == "--blockcomb-isolation") {
      if (*value != "auto" && *value != "mount-namespace" && *value != "user-namespace" && *value != "lock") {
        return "--blockcomb-isolation takes auto, mount-namespace, user-namespace or lock, not '" + *value + "'";
      }
      options.isolation = *value;
    } else if (name == "--csv") {
      options.csv = *value;
    } else if (name == "--json") {
      options.json = *value;
    } else {
      options.keep = *value;
    }
  }
  return options;
}

// A file that grows as rows come and is read back in one piece at the end;
// it lives in the temporary directory, unlinked, so rows never pile up in
// memory.
class Spool {
 public:
  Spool() : file_(std::tmpfile()) {}
  ~Spool() {
    if (mapped_ != nullptr) ::munmap(mapped_, mappedSize_);
    if (file_ != nullptr) std::fclose(file_);
  }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  bool ok() const { return file_ != nullptr && !failed_; }
  void append(std::string_view bytes) {
    if (bytes.empty() || file_ == nullptr) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  }
  // The whole content; empty when it cannot be mapped (ok() is then false).
  std::string_view bytes() {
    if (file_ == nullptr || std::fflush(file_) != 0) {
      failed_ = true;
      return {};
    }
    struct stat status {};
    if (::fstat(fileno(file_), &status) != 0) {
      failed_ = true;
      return {};
    }
    if (status.st_size == 0) return {};
    mappedSize_ = static_cast<std::size_t>(status.st_size);
    void* mapped = ::mmap(nullptr, mappedSize_, PROT_READ, MAP_PRIVATE, fileno(file_), 0);
    if (mapped == MAP_FAILED) {
      failed_ = true;
      return {};
    }
    mapped_ = mapped;
    return {static_cast<const char*>(mapped), mappedSize_};
  }

 private:
  std::FILE* file_;
  bool failed_ = false;
  void* mapped_ = nullptr;
  std::size_t mappedSize_ = 0;
};

// The identity of the files a batch reads, so that no output lands on one.
struct FileId {
  dev_t device;
  ino_t inode;
  auto operator<=>(const FileId&) const = default;
};

std::optional<FileId> fileId(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileId{status.st_dev, status.st_ino};
}

// One task as the runs of its programs share it.
struct LoadedTask {
  std::string bytes;
  lib::Task task;
  std::string error;  // not empty: the programs are not run (why)
};

struct TaskSlot {
  std::once_flag once;
  std::shared_ptr<const LoadedTask> loaded;
};

std::shared_ptr<const LoadedTask> loadTask(const std::string& path) {
  auto loaded = std::make_shared<LoadedTask>();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    loaded->error = "cannot read " + path + ": " + std::strerror(errno);
    return loaded;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    loaded->error = "cannot read " + path + ": not a regular file";
    ::close(fd);
    return loaded;
  }
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      loaded->error = "cannot read " + path + ": " + std::strerror(errno);
      break;
    }
    if (got == 0) break;
    loaded->bytes.append(buffer, static_cast<std::size_t>(got));
    if (loaded->bytes.size() > maxTaskBytes) {
      loaded->error = path + ": larger than 16 MiB, not a task in the common form";
      break;
    }
  }
  ::close(fd);
  if (!loaded->error.empty()) {
    loaded->bytes.clear();
    return loaded;
  }
  auto task = lib::readTask(loaded->bytes);
  if (auto* error = std::get_if<lib::TextError>(&task)) {
    loaded->error = "malformed task: " + lib::describe(*error, path);
  } else {
    loaded->task = std::move(std::get<lib::Task>(task));
  }
  return loaded;
}

// Writes bytes to a new file name inside the directory dirFd (or a path when
// dirFd is AT_FDCWD); the reason on failure.
std::string createFile(int dirFd, const std::string& name, std::string_view bytes) {
  int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return std::strerror(errno);
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      std::string why = put < 0 ? std::strerror(errno) : "nothing written";
      ::close(fd);
      return why;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  if (::close(fd) != 0) return std::strerror(errno);
  return "";
}

AnswerFile readAnswerFile(int dirFd, const std::string& name) {
  AnswerFile answer;
  int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) {
      answer.present = true;
      answer.error = std::strerror(errno);
    }
    return answer;
  }
  answer.present = true;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    answer.error = "not a regular file";
    ::close(fd);
    return answer;
  }
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      answer.error = std::strerror(errno);
      break;
    }
    if (got == 0) break;
    answer.bytes.append(buffer, static_cast<std::size_t>(got));
    if (answer.bytes.size() > maxAnswerBytes) {
      answer.tooLarge = true;
      answer.bytes.clear();
      break;
    }
  }
  ::close(fd);
  return answer;
}

// Removes a run's directory with whatever the program left in it.
void removeTree(const std::string& path) {
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(path, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path, ignored);
}

// The relative path under the keep directory that mirrors a task's path.
std::string mirrored(const std::string& task) {
  std::string result;
  std::size_t start = 0;
  while (start <= task.size()) {
    std::size_t end = task.find('/', start);
    if (end == std::string::npos) end = task.size();
    std::string part = task.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") part = "__";
    if (!result.empty()) result += '/';
    result += part;
  }
  return result;
}

std::string joinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

std::string jsonList(const std::vector<std::string>& names) {
  std::string text = "[";
  for (const std::string& name : names) text += (text.size() > 1 ? ", " : "") + jsonString(name);
  return text + "]";
}

class Batch {
 public:
  Batch(const Options& options, const Surroundings& io, std::vector<Program> programs,
        std::vector<std::string> tasks)
      : options_(options), io_(io), programs_(std::move(programs)), tasks_(std::move(tasks)) {}

  int run();

 private:
  // Everything that goes wrong before the first run is a usage error.
  int setupError(const std::string& message) {
    io_.err << "blockbatch: " << message << "\n";
    return usage;
  }
  std::string prepareBlockcomb();
  std::string prepareOutputs();
  void worker();
  Row runJob(std::size_t job, const std::string& taskPath, const LoadedTask& task, const Program& program);
  void runInDirectory(const std::string& directory, const LoadedTask& task, const Program& program,
                      RunOutcome& outcome, AnswerFile& answer);
  void runUnderLock(const std::string& directory, const LoadedTask& task, const Program& program,
                    RunOutcome& outcome, AnswerFile& answer);
  void keep(const std::string& taskPath, const Program& program, const AnswerFile& answer, Row& row);
  void emit(std::vector<Row>& rows);
  void endTask();
  void showProgress(bool force);
  void clearProgress();
  std::string finish();

  const Options& options_;
  const Surroundings& io_;
  std::vector<Program> programs_;
  std::vector<std::string> tasks_;
  std::set<FileId> inputs_;

  std::string temporary_;  // the batch's own directory for the runs
  std::string blockcombDir_;
  Isolation isolation_ = Isolation::none;
  std::string blockcombProblem_;  // not empty: blockcomb's rows say this
  std::string isolationNote_;     // for the summary
  std::mutex blockcombMutex_;

  std::unique_ptr<Table> table_;
  std::unique_ptr<Spool> csv_, json_, disagreementText_, disagreementJson_;
  std::int64_t disagreements_ = 0;
  std::vector<Tally> tallies_;
  std::vector<Row> taskRows_;  // the rows of the task being written

  Children children_;
  std::mutex mutex_;
  std::condition_variable workAvailable_, resultReady_;
  std::size_t total_ = 0, window_ = 0, nextJob_ = 0, written_ = 0;
  std::vector<std::optional<Row>> ring_;
  std::map<std::size_t, std::shared_ptr<TaskSlot>> slots_;
  bool stop_ = false;
  std::atomic<int> interrupted_{0};
  std::atomic<std::int64_t> done_{0}, faulty_{0}, failed_{0};
  std::chrono::steady_clock::time_point start_, lastProgress_;
  bool progressShown_ = false;
  bool anyFaulty_ = false;
};

std::string Batch::prepareBlockcomb() {
  bool wanted = false;
  for (const Program& program : programs_) wanted |= program.kind == Kind::blockcomb && program.missing.empty();
  blockcombDir_ = options_.blockcombDir.value_or(io_.blockcombDirectory);
  if (!blockcombDir_.empty() && blockcombDir_[0] != '/') {
    std::error_code ignored;
    fs::path absolute = fs::absolute(blockcombDir_, ignored);
    if (!absolute.empty()) blockcombDir_ = absolute.string();
  }
  if (!wanted) return "";
  struct stat status {};
  const bool exists = ::stat(blockcombDir_.c_str(), &status) == 0;
  if (!exists || !S_ISDIR(status.st_mode)) {
    blockcombProblem_ = "blockcomb's directory " + blockcombDir_ +
                        (exists ? " is not a directory" : " does not exist") +
                        "; create it (mkdir -p " + blockcombDir_ + ") or name another with --blockcomb-dir";
    isolationNote_ = "blockcomb: not run, " + blockcombDir_ + " is missing";
    return "";
  }
  std::string scratch = temporary_ + "/probe";
  if (::mkdir(scratch.c_str(), 0700) != 0) return "cannot create " + scratch + ": " + std::strerror(errno);
  std::string reason;
  auto tryIsolation = [&](Isolation isolation) {
    std::string why = probeIsolation(isolation, blockcombDir_, scratch);
    if (why.empty()) isolation_ = isolation;
    if (!reason.empty() && !why.empty()) reason += "; ";
    reason += why;
    return why.empty();
  };
  const std::string& way = options_.isolation;
  if (way == "mount-namespace" && !tryIsolation(Isolation::mountNamespace)) {
    return "--blockcomb-isolation=mount-namespace: no private mount namespace here (" + reason + ")";
  }
  if (way == "user-namespace" && !tryIsolation(Isolation::userNamespace)) {
    return "--blockcomb-isolation=user-namespace: no private user and mount namespace here (" + reason + ")";
  }
  if (way == "auto" && !tryIsolation(Isolation::mountNamespace) && !tryIsolation(Isolation::userNamespace)) {
    isolation_ = Isolation::lock;
  }
  if (way == "lock") {
    isolation_ = Isolation::lock;
    reason = "--blockcomb-isolation=lock";
  }
  ::rmdir(scratch.c_str());
  switch (isolation_) {
    case Isolation::mountNamespace:
      isolationNote_ = "blockcomb: runs in parallel, each with an empty directory of its own over " + blockcombDir_ +
                       " (private mount namespace)";
      break;
    case Isolation::userNamespace:
      isolationNote_ = "blockcomb: runs in parallel, each with an empty directory of its own over " + blockcombDir_ +
                       " (private user and mount namespace)";
      break;
    default:
      isolationNote_ = "blockcomb: one run at a time under a lock on " + blockcombDir_ + " (" + reason + ")";
      break;
  }
  return "";
}

std::string Batch::prepareOutputs() {
  for (const std::string& task : tasks_) {
    if (auto id = fileId(task)) inputs_.insert(*id);
  }
  for (const Program& program : programs_) {
    if (!program.path.empty()) {
      if (auto id = fileId(program.path)) inputs_.insert(*id);
    }
  }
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
  if (options_.csv) {
    csv_ = std::make_unique<Spool>();
    csv_->append(csvHeader());
  }
  if (options_.json) {
    json_ = std::make_unique<Spool>();
    disagreementJson_ = std::make_unique<Spool>();
    std::string head = "{\n  \"blockbatch\": \"" BLOCK_VERSION "\",\n  \"time_limit\": " +
                       std::to_string(options_.timeLimit) + ",\n  \"blockcomb\": {\"directory\": " +
                       jsonString(blockcombDir_) + ", \"isolation\": " +
                       (isolation_ == Isolation::none ? std::string("null")
                                                      : "\"" + std::string(isolationName(isolation_)) + "\"") +
                       "},\n  \"rows\": [";
    json_->append(head);
  }
  disagreementText_ = std::make_unique<Spool>();
  for (Spool* spool : {csv_.get(), json_.get(), disagreementText_.get(), disagreementJson_.get()}) {
    if (spool != nullptr && !spool->ok()) return std::string("cannot create a temporary file: ") + std::strerror(errno);
  }
  return "";
}

void Batch::runInDirectory(const std::string& directory, const LoadedTask& task, const Program& program,
                           RunOutcome& outcome, AnswerFile& answer) {
  if (std::string why = createFile(AT_FDCWD, directory + "/BLOCK.IN", task.bytes); !why.empty()) {
    outcome.setupError = "cannot write " + directory + "/BLOCK.IN: " + why;
    return;
  }
  RunRequest request;
  request.program = program.path;
  if (program.kind == Kind::blocksolve) request.args = {"BLOCK.IN", "BLOCK.OUT"};
  request.directory = directory;
  request.timeLimit = options_.timeLimit;
  if (program.kind == Kind::blockcomb) {
    request.isolation = isolation_;
    request.fixedDirectory = blockcombDir_;
  }
  outcome = runProgram(request, children_);
  if (outcome.setupError.empty()) answer = readAnswerFile(AT_FDCWD, directory + "/BLOCK.OUT");
}

void Batch::runUnderLock(const std::string& directory, const LoadedTask& task, const Program& program,
                         RunOutcome& outcome, AnswerFile& answer) {
  // One run of this batch at a time, and the directory's flock keeps other
  // batches (and anyone who takes the same lock) out.
  std::lock_guard turn(blockcombMutex_);
  if (children_.stopping()) {
    outcome.setupError = "interrupted";
    return;
  }
  int dirFd = ::open(blockcombDir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    outcome.setupError = "cannot open " + blockcombDir_ + ": " + std::strerror(errno);
    return;
  }
  while (::flock(dirFd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      outcome.setupError = "cannot lock " + blockcombDir_ + ": " + std::strerror(errno);
      ::close(dirFd);
      return;
    }
    if (children_.stopping()) {
      outcome.setupError = "interrupted";
      ::close(dirFd);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (const char* name : {"BLOCK.IN", "BLOCK.OUT"}) {
    struct stat status {};
    if (::fstatat(dirFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
      outcome.setupError = blockcombDir_ + " already holds " + name +
                           ", which blockbatch does not touch; blockcomb runs once it is gone";
      ::close(dirFd);
      return;
    }
  }
  if (std::string why = createFile(dirFd, "BLOCK.IN", task.bytes); !why.empty()) {
    outcome.setupError = "cannot write " + blockcombDir_ + "/BLOCK.IN: " + why;
    ::close(dirFd);
    return;
  }
  RunRequest request;
  request.program = program.path;
  request.directory = directory;
  request.timeLimit = options_.timeLimit;
  outcome = runProgram(request, children_);
  if (outcome.setupError.empty()) answer = readAnswerFile(dirFd, "BLOCK.OUT");
  // Both files are this run's: BLOCK.IN was created here, BLOCK.OUT by
  // blockcomb while the directory held no other.
  ::unlinkat(dirFd, "BLOCK.OUT", 0);
  ::unlinkat(dirFd, "BLOCK.IN", 0);
  ::close(dirFd);
}

void Batch::keep(const std::string& taskPath, const Program& program, const AnswerFile& answer, Row& row) {
  if (!options_.keep || !answer.present || answer.tooLarge || !answer.error.empty()) return;
  std::string label = program.label;
  for (char& c : label) {
    if (c == '/') c = '_';
  }
  fs::path target = fs::path(*options_.keep) / (mirrored(taskPath) + "." + label + ".OUT");
  std::error_code error;
  fs::create_directories(target.parent_path(), error);
  std::string why;
  if (auto id = fileId(target.string()); id && inputs_.contains(*id)) {
    why = "it would replace an input";
  } else if (auto failure = lib::writeOutputFile(target.string(), answer.bytes)) {
    why = *failure;
  }
  if (!why.empty()) row.note += (row.note.empty() ? "" : "; ") + std::string("BLOCK.OUT not kept: ") + why;
}

Row Batch::runJob(std::size_t job, const std::string& taskPath, const LoadedTask& task, const Program& program) {
  Row row;
  row.task = taskPath;
  row.program = program.label;
  auto notRun = [&](const std::string& why) {
    row.verdict = Verdict::notRun;
    row.note = why;
    return row;
  };
  if (!program.missing.empty()) return notRun(program.missing);
  if (!task.error.empty()) return notRun(task.error);
  if (program.kind == Kind::blockcomb && !blockcombProblem_.empty()) return notRun(blockcombProblem_);
  if (children_.stopping()) return notRun("interrupted");

  std::string directory = temporary_ + "/" + std::to_string(job);
  if (::mkdir(directory.c_str(), 0700) != 0) {
    return notRun("cannot create " + directory + ": " + std::strerror(errno));
  }
  RunOutcome outcome;
  AnswerFile answer;
  if (program.kind == Kind::blockcomb && isolation_ == Isolation::lock) {
    runUnderLock(directory, task, program, outcome, answer);
  } else {
    runInDirectory(directory, task, program, outcome, answer);
  }
  judge(row, program.kind, outcome, answer, task.task);
  // A blockcomb built for another directory finds no files in this one (or
  // writes its answer elsewhere).
  if (program.kind == Kind::blockcomb && outcome.setupError.empty() && !outcome.timedOut && outcome.signal == 0 &&
      (row.verdict == Verdict::failed || !answer.present)) {
    row.note += (row.note.empty() ? "" : "; ") + std::string("was this blockcomb built for ") + blockcombDir_ +
                "? (--blockcomb-dir)";
  }
  keep(taskPath, program, answer, row);
  removeTree(directory);
  return row;
}

void Batch::worker() {
  const std::size_t programCount = programs_.size();
  for (;;) {
    std::size_t job;
    std::shared_ptr<TaskSlot> slot;
    {
      std::unique_lock lock(mutex_);
      workAvailable_.wait(lock, [&] { return stop_ || nextJob_ >= total_ || nextJob_ < written_ + window_; });
      if (stop_ || nextJob_ >= total_) return;
      job = nextJob_++;
      std::size_t taskIndex = job / programCount;
      auto& entry = slots_[taskIndex];
      if (!entry) entry = std::make_shared<TaskSlot>();
      slot = entry;
      // The last program of a task takes the task out of the table; the runs
      // still going hold on to it.
      if (job % programCount == programCount - 1) slots_.erase(taskIndex);
    }
    const std::string& taskPath = tasks_[job / programCount];
    std::call_once(slot->once, [&] { slot->loaded = loadTask(taskPath); });
    Row row = runJob(job, taskPath, *slot->loaded, programs_[job % programCount]);
    ++done_;
    if (row.verdict == Verdict::faulty) ++faulty_;
    if (row.verdict == Verdict::failed || row.verdict == Verdict::timeout || row.verdict == Verdict::notRun) {
      ++failed_;
    }
    {
      std::lock_guard lock(mutex_);
      ring_[job % window_] = std::move(row);
    }
    resultReady_.notify_one();
  }
}

void Batch::clearProgress() {
  if (progressShown_) {
    io_.err << "\r\033[K" << std::flush;
    progressShown_ = false;
  }
}

void Batch::showProgress(bool force) {
  if (!io_.progress) return;
  auto now = std::chrono::steady_clock::now();
  if (!force && now - lastProgress_ < std::chrono::milliseconds(100)) return;
  lastProgress_ = now;
  double elapsed = std::chrono::duration<double>(now - start_).count();
  io_.err << "\r\033[Kblockbatch: "
          << progressLine(done_.load(), static_cast<std::int64_t>(total_), faulty_.load(), failed_.load(), elapsed)
          << std::flush;
  progressShown_ = true;
}

void Batch::endTask() {
  std::vector<std::string> noes, answers;
  for (const Row& row : taskRows_) {
    if (row.verdict == Verdict::no) noes.push_back(row.program);
    if (row.verdict == Verdict::valid) answers.push_back(row.program);
  }
  if (!noes.empty() && !answers.empty()) {
    ++disagreements_;
    const std::string& task = taskRows_.front().task;
    disagreementText_->append("  " + task + ": NO from " + joinNames(noes) + "; a valid answer from " +
                              joinNames(answers) + "\n");
    if (disagreementJson_) {
      disagreementJson_->append(std::string(disagreements_ > 1 ? ",\n    " : "\n    ") + "{\"task\": " +
                                jsonString(task) + ", \"no\": " + jsonList(noes) +
                                ", \"answered\": " + jsonList(answers) + "}");
    }
  }
  taskRows_.clear();
}

void Batch::emit(std::vector<Row>& rows) {
  std::string text;
  for (Row& row : rows) {
    text += table_->row(row);
    if (csv_) csv_->append(csvRow(row));
    if (json_) json_->append(std::string(written_ > 0 || &row != &rows.front() ? ",\n    " : "\n    ") + jsonRow(row));
    anyFaulty_ |= row.verdict == Verdict::faulty;
    for (Tally& tally : tallies_) {
      if (tally.program == row.program) tally.add(row);
    }
    taskRows_.push_back(std::move(row));
    if (taskRows_.size() == programs_.size()) endTask();
  }
  clearProgress();
  io_.out << text << std::flush;
}

// Writes the summary and the files; an error message when a file could not
// be written.
std::string Batch::finish() {
  io_.out << "\n" << summaryTable(tallies_);
  if (!isolationNote_.empty()) io_.out << isolationNote_ << "\n";
  io_.out << "\n";
  if (disagreements_ == 0) {
    io_.out << "Disagreements (NO where another program answers): none\n";
  } else {
    io_.out << "Disagreements (NO where another program answers): " << disagreements_ << "\n";
    std::string_view lines = disagreementText_->bytes();
    io_.out << lines;
  }
  io_.out << std::flush;

  std::string problems;
  auto write = [&](const std::string& file, Spool& spool) {
    std::string_view bytes = spool.bytes();
    std::optional<std::string> failure;
    if (!spool.ok()) {
      failure = "cannot write " + file + ": the temporary copy failed";
    } else {
      failure = lib::writeOutputFile(file, bytes);
    }
    if (failure) problems += (problems.empty() ? "" : "\n") + std::string("blockbatch: ") + *failure;
  };
  if (csv_) write(*options_.csv, *csv_);
  if (json_) {
    std::string tail = std::string(written_ > 0 ? "\n  ],\n" : "],\n") + "  \"summary\": [";
    for (std::size_t i = 0; i < tallies_.size(); ++i) tail += (i > 0 ? ",\n    " : "\n    ") + jsonTally(tallies_[i]);
    tail += "\n  ],\n  \"disagreements\": [";
    json_->append(tail);
    json_->append(disagreementJson_->bytes());
    json_->append(disagreements_ > 0 ? "\n  ]\n}\n" : "]\n}\n");
    if (!disagreementJson_->ok()) json_ = nullptr;
    if (json_) {
      write(*options_.json, *json_);
    } else {
      problems += (problems.empty() ? "" : "\n") + std::string("blockbatch: cannot write ") + *options_.json +
                  ": the temporary copy failed";
    }
  }
  return problems;
}

int Batch::run() {
  std::error_code error;
  fs::path temporaryRoot = fs::temp_directory_path(error);
  if (error) return setupError("the temporary directory (TMPDIR) cannot be used: " + error.message());
  std::string base = (temporaryRoot / "blockbatch.XXXXXX").string();
  if (::mkdtemp(base.data()) == nullptr) {
    return setupError("cannot create a temporary directory in " + temporaryRoot.string() + ": " + std::strerror(errno));
  }
  temporary_ = base;
  struct Cleanup {
    std::string path;
    ~Cleanup() { removeTree(path); }
  } cleanup{temporary_};

  if (std::string why = prepareBlockcomb(); !why.empty()) return setupError(why);
  if (std::string why = prepareOutputs(); !why.empty()) return setupError(why);
  for (const Program& program : programs_) {
    if (!program.missing.empty()) io_.err << "blockbatch: " << program.missing << "\n";
    Tally tally;
    tally.program = program.label;
    tallies_.push_back(tally);
  }
  if (!blockcombProblem_.empty()) io_.err << "blockbatch: " << blockcombProblem_ << "\n";

  std::size_t taskWidth = 4, programWidth = 7;
  for (const std::string& task : tasks_) taskWidth = std::max(taskWidth, std::min<std::size_t>(task.size(), 60));
  for (const Program& program : programs_) programWidth = std::max(programWidth, program.label.size());
  table_ = std::make_unique<Table>(taskWidth, programWidth);
  io_.out << table_->header() << std::flush;

  const unsigned jobs = options_.jobs > 0 ? options_.jobs : coreCount();
  total_ = tasks_.size() * programs_.size();
  window_ = std::max<std::size_t>(256, 64 * static_cast<std::size_t>(jobs));
  ring_.resize(window_);
  start_ = std::chrono::steady_clock::now();

  // Signals are waited for by one thread of our own; every other thread,
  // the workers included, has them blocked.
  sigset_t signals, previous;
  sigemptyset(&signals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
  std::atomic<bool> finished{false};
  std::thread watcher;
  if (io_.handleSignals) {
    ::pthread_sigmask(SIG_BLOCK, &signals, &previous);
    watcher = std::thread([&] {
      timespec wait{0, 100'000'000};
      while (!finished) {
        int signal = ::sigtimedwait(&signals, nullptr, &wait);
        if (signal > 0) {
          interrupted_ = signal;
          children_.stopAll();
          resultReady_.notify_all();
        }
      }
    });
  }

  std::vector<std::thread> workers;
  for (unsigned i = 0; i < std::min<std::size_t>(jobs, total_); ++i) workers.emplace_back([this] { worker(); });
  bool outputFailed = false;
  while (written_ < total_ && interrupted_ == 0 && !outputFailed) {
    std::vector<Row> rows;
    {
      std::unique_lock lock(mutex_);
      resultReady_.wait_for(lock, std::chrono::milliseconds(250),
                            [&] { return ring_[written_ % window_].has_value() || interrupted_ != 0; });
      // Once interrupted, no more rows: a run the interrupt killed would
      // otherwise be shown as if it had ended by itself.
      if (interrupted_ != 0) break;
      while (written_ + rows.size() < total_ && ring_[(written_ + rows.size()) % window_].has_value()) {
        auto& slot = ring_[(written_ + rows.size()) % window_];
        rows.push_back(std::move(*slot));
        slot.reset();
      }
    }
    if (!rows.empty()) {
      std::size_t count = rows.size();
      emit(rows);
      {
        std::lock_guard lock(mutex_);
        written_ += count;
      }
      workAvailable_.notify_all();
      if (!io_.out) outputFailed = true;
    }
    showProgress(rows.empty());
  }
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  workAvailable_.notify_all();
  if (interrupted_ != 0 || outputFailed) children_.stopAll();
  for (std::thread& thread : workers) thread.join();
  finished = true;
  if (watcher.joinable()) {
    watcher.join();
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  clearProgress();

  if (outputFailed) {
    io_.err << "blockbatch: cannot write to standard output\n";
    return usage;
  }
  if (int signal = interrupted_.load(); signal != 0) {
    io_.err << "blockbatch: interrupted after " << written_ << " of " << total_
            << " runs; no CSV or JSON file written\n";
    return 128 + signal;
  }
  std::string problems = finish();
  if (!problems.empty()) {
    io_.err << problems << "\n";
    return usage;
  }
  if (!io_.out) {
    io_.err << "blockbatch: cannot write to standard output\n";
    return usage;
  }
  return anyFaulty_ ? someFaulty : allValid;
}

}  // namespace

int runCommand(const std::vector<std::string>& args, const Surroundings& io) {
  auto usageError = [&](const std::string& what) {
    io.err << "blockbatch: " << what << "\nTry 'blockbatch --help' for more information.\n";
    return usage;
  };
  bool help = false, version = false;
  auto parsed = parseArgs(args, help, version);
  if (auto* message = std::get_if<std::string>(&parsed)) return usageError(*message);
  if (help) {
    io.out << usageText;
    return allValid;
  }
  if (version) {
    io.out << "blockbatch " << BLOCK_VERSION << "\n";
    return allValid;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.operands.empty()) return usageError("no TASK given");

  auto programs = parsePrograms(options.programs.value_or("blockrun,blockcomb,blockset,blocksolve"),
                                SearchPlaces{io.selfDirectory, io.path});
  if (auto* message = std::get_if<std::string>(&programs)) return usageError(*message);
  auto tasks = findTasks(options.operands);
  if (auto* message = std::get_if<std::string>(&tasks)) {
    io.err << "blockbatch: " << *message << "\n";
    return usage;
  }
  Batch batch(options, io, std::move(std::get<std::vector<Program>>(programs)),
              std::move(std::get<std::vector<std::string>>(tasks)));
  return batch.run();
}

}  // namespace blockbatch
