// proctime: whole-process time of programs on task files, from spawn to exit,
// each program against a trivial C program (plainio) that reads BLOCK.IN and
// writes a BLOCK.OUT of the same size as the program's, in the same
// directory, in one run.
//
//   proctime [options] --program SPEC [--program SPEC ...] TASK...
//
// SPEC is  NAME[:DIR]=PATH [ARG...]  (words separated by blanks). The program
// runs in DIR when it is given (for a program whose directory is fixed when
// it is built, such as a copy of blockcomb), otherwise in a fresh temporary
// directory. Before every run that directory holds the task as BLOCK.IN and
// no BLOCK.OUT. The ARGs are passed as they stand, so a program with file
// operands runs as  'blocksolve=build/blocksolve/blocksolve BLOCK.IN BLOCK.OUT'.
// Standard input, output and error are /dev/null; the environment is the
// driver's own.
//
// Options:
//   --runs R          timed runs of each program and of the reference (50);
//                     they alternate, so a change of load hits both alike
//   --reference PATH  the C reader-writer (default: the plainio built beside
//                     this driver); it is run as  PATH SIZE
//   --no-reference    time the programs alone (a later --reference undoes it)
//   --check           each TASK's expected BLOCK.OUT is the file beside it
//                     with .out in place of .in; every run must write exactly
//                     those bytes
//   --timeout S       kill a run after S seconds and report it (default: none)
//   --by-prefix       run each TASK only by the program whose NAME is the
//                     part of the task's file name before the first '-'
//                     (blockrun-100.in: blockrun); a task that names no
//                     program is an error
//
// Before the timed runs each program runs once untimed, which also gives the
// size of its BLOCK.OUT. One line per task and program:
//   task  program  exit status  best and median ms  the reference's best and
//   median ms  ratio of the bests  output (its size, or how it differs)
// Exit status: 0 when every run ended normally (and matched, with --check),
// 1 when a run timed out, was killed by a signal or wrote other bytes, 2 for
// a usage error or a setup failure.
//
// Example (from the top of the source tree, after a build in build/):
//   build/bench/timing/proctime --runs 200
//     --program blockrun=build/blockrun/blockrun
//     --program blockset=build/blockset/blockset
//     --program blockcomb:build/bench/timing/rivel=build/bench/timing/bench_timing_blockcomb
//     bench/timing/tasks/random-100.in
// (one command line), and for blocksolve, whose task and answer are operands:
//   build/bench/timing/proctime
//     --program "blocksolve=build/blocksolve/blocksolve BLOCK.IN BLOCK.OUT" TASK

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Program {
  std::string name;
  fs::path dir;  // empty: a fresh temporary directory
  std::vector<std::string> argv;
};

struct Options {
  int runs = 50;
  std::string reference;
  bool useReference = true;
  bool check = false;
  bool byPrefix = false;
  double timeout = 0;
  std::vector<Program> programs;
  std::vector<fs::path> tasks;
};

struct RunOutcome {
  double seconds = 0;
  bool timedOut = false;
  int signal = 0;  // the signal that ended it, or 0
  int status = 0;  // its exit status when it exited
};

[[noreturn]] void usage(const std::string& why) {
  std::fprintf(stderr,
               "proctime: %s\n"
               "usage: proctime [--runs R] [--reference PATH | --no-reference] [--check] [--timeout S] [--by-prefix]\n"
               "                --program NAME[:DIR]=PATH [ARG...] ... TASK...\n",
               why.c_str());
  std::exit(2);
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "proctime: %s\n", what.c_str());
  std::exit(2);
}

std::optional<std::string> readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) fail("cannot write " + file.string());
}

Program parseProgram(const std::string& spec) {
  const auto eq = spec.find('=');
  if (eq == std::string::npos || eq == 0) usage("--program wants NAME[:DIR]=PATH [ARG...]: " + spec);
  Program p;
  std::string head = spec.substr(0, eq);
  const auto colon = head.find(':');
  if (colon != std::string::npos) {
    p.dir = fs::absolute(head.substr(colon + 1));
    head.resize(colon);
  }
  p.name = head;
  std::istringstream words(spec.substr(eq + 1));
  for (std::string w; words >> w;) p.argv.push_back(w);
  if (p.argv.empty()) usage("--program names no program: " + spec);
  // The program runs in another directory: a relative path must still name it.
  if (p.argv[0].find('/') != std::string::npos) p.argv[0] = fs::absolute(p.argv[0]).string();
  return p;
}

Options parseOptions(int argc, char** argv) {
  Options o;
  const fs::path self = fs::canonical("/proc/self/exe");
  o.reference = (self.parent_path() / "plainio").string();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage(a + " wants a value");
      return argv[++i];
    };
    if (a == "--runs") {
      o.runs = std::atoi(value().c_str());
      if (o.runs < 1) usage("--runs wants a count of at least 1");
    } else if (a == "--reference") {
      o.reference = fs::absolute(value()).string();
      o.useReference = true;
    } else if (a == "--no-reference") {
      o.useReference = false;
    } else if (a == "--check") {
      o.check = true;
    } else if (a == "--by-prefix") {
      o.byPrefix = true;
    } else if (a == "--timeout") {
      o.timeout = std::atof(value().c_str());
      if (o.timeout <= 0) usage("--timeout wants a positive number of seconds");
    } else if (a == "--program") {
      o.programs.push_back(parseProgram(value()));
    } else if (a == "--help") {
      usage("whole-process timing (see the top of bench/timing/proctime.cpp)");
    } else if (a.starts_with("--")) {
      usage("unknown option " + a);
    } else {
      o.tasks.push_back(a);
    }
  }
  if (o.programs.empty()) usage("no --program given");
  if (o.tasks.empty()) usage("no task given");
  if (o.useReference && access(o.reference.c_str(), X_OK) != 0) fail("no reference program at " + o.reference);
  return o;
}

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs argv in the current directory and waits for it; the clock runs from
// just before posix_spawn to the return of wait4. SIGCHLD is blocked in the
// driver (so that a timeout can wait for it), not in the child.
RunOutcome spawnAndWait(const std::vector<std::string>& args, double timeout) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);

  RunOutcome r;
  const double start = now();
  pid_t pid = 0;
  const int err = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) fail("cannot start " + args[0] + ": " + std::strerror(err));

  int status = 0;
  rusage usage{};
  if (timeout > 0) {
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    const double deadline = start + timeout;
    for (;;) {
      const pid_t done = wait4(pid, &status, WNOHANG, &usage);
      if (done == pid) break;
      const double left = deadline - now();
      if (left <= 0) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        r.timedOut = true;
        break;
      }
      timespec wait{static_cast<time_t>(left), static_cast<long>((left - static_cast<double>(static_cast<time_t>(left))) * 1e9)};
      sigtimedwait(&child, nullptr, &wait);
    }
  } else {
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
  }
  r.seconds = now() - start;
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  return r;
}

struct Series {
  std::vector<double> seconds;
  double best() const { return *std::min_element(seconds.begin(), seconds.end()); }
  double median() const {
    std::vector<double> s = seconds;
    std::sort(s.begin(), s.end());
    return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
  }
};

class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/proctime.XXXXXX";
    if (!mkdtemp(pattern.data())) fail("cannot make a temporary directory");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string describe(const RunOutcome& r) {
  if (r.timedOut) return "timeout";
  if (r.signal) return "signal " + std::to_string(r.signal);
  return std::to_string(r.status);
}

// How the BLOCK.OUT written compares with the expected bytes.
std::string compareOutput(const std::optional<std::string>& written, const std::optional<std::string>& expected) {
  if (!written) return "no BLOCK.OUT";
  if (!expected) return std::to_string(written->size()) + " bytes";
  if (*written == *expected) return "as expected";
  return "DIFFERS (" + std::to_string(written->size()) + " bytes, " + std::to_string(expected->size()) + " expected)";
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parseOptions(argc, argv);
  sigset_t child;
  sigemptyset(&child);
  sigaddset(&child, SIGCHLD);
  sigprocmask(SIG_BLOCK, &child, nullptr);

  const fs::path home = fs::current_path();
  std::printf("%-26s %-18s %6s %10s %10s %10s %10s %6s  %s\n", "task", "program", "exit", "best ms", "median ms",
              "C best ms", "C med ms", "ratio", "output");
  bool allGood = true;
  for (const fs::path& task : o.tasks) {
    const std::string name = task.filename().string();
    const std::string prefix = name.substr(0, name.find('-'));
    if (o.byPrefix && std::none_of(o.programs.begin(), o.programs.end(),
                                   [&](const Program& p) { return p.name == prefix; })) {
      std::printf("%-26s %-18s %6s %10s %10s %10s %10s %6s  %s\n", name.c_str(), prefix.c_str(), "-", "-", "-", "-",
                  "-", "-", "no such program");
      allGood = false;
      continue;
    }
    const std::optional<std::string> bytes = readBytes(home / task);
    if (!bytes) fail("cannot read " + task.string());
    std::optional<std::string> expected;
    if (o.check) {
      fs::path out = task;
      out.replace_extension(".out");
      expected = readBytes(home / out);
      if (!expected) fail("no expected output " + out.string());
    }
    for (const Program& p : o.programs) {
      if (o.byPrefix && p.name != prefix) continue;
      TempDir temp;
      const fs::path dir = p.dir.empty() ? temp.path() : p.dir;
      if (!fs::is_directory(dir)) fail("no directory " + dir.string() + " for " + p.name);
      writeBytes(dir / "BLOCK.IN", *bytes);
      if (chdir(dir.c_str()) != 0) fail("cannot enter " + dir.string());
      const auto fresh = [] { unlink("BLOCK.OUT"); };
      const auto verdictOf = [&](const RunOutcome& r) {
        return r.timedOut ? std::string("not finished") : compareOutput(readBytes("BLOCK.OUT"), expected);
      };

      // One untimed run: warms the caches and gives the output's size. A
      // run that did not end by itself is not repeated.
      fresh();
      RunOutcome last = spawnAndWait(p.argv, o.timeout);
      const std::string firstVerdict = verdictOf(last);
      std::string verdict = firstVerdict;
      bool ended = !last.timedOut && last.signal == 0;
      const std::size_t size = readBytes("BLOCK.OUT").value_or("").size();
      const std::vector<std::string> reference{o.reference, std::to_string(size)};

      Series mine, theirs;
      for (int i = 0; ended && i < o.runs; ++i) {
        fresh();
        last = spawnAndWait(p.argv, o.timeout);
        ended = !last.timedOut && last.signal == 0;
        if (ended) mine.seconds.push_back(last.seconds);
        const std::string v = verdictOf(last);
        if (v != firstVerdict && verdict == firstVerdict) verdict = "runs differ: " + firstVerdict + ", then " + v;
        if (o.useReference) {
          fresh();
          theirs.seconds.push_back(spawnAndWait(reference, o.timeout).seconds);
        }
      }
      fresh();
      unlink("BLOCK.IN");
      if (chdir(home.c_str()) != 0) fail("cannot return to " + home.string());

      if (mine.seconds.empty()) {
        std::printf("%-26s %-18s %6s %10s %10s %10s %10s %6s  %s\n", name.c_str(), p.name.c_str(),
                    describe(last).c_str(), last.timedOut ? ">limit" : "-", "-", "-", "-", "-", verdict.c_str());
      } else if (o.useReference) {
        std::printf("%-26s %-18s %6s %10.3f %10.3f %10.3f %10.3f %6.2f  %s\n", name.c_str(), p.name.c_str(),
                    describe(last).c_str(), mine.best() * 1e3, mine.median() * 1e3, theirs.best() * 1e3,
                    theirs.median() * 1e3, mine.best() / theirs.best(), verdict.c_str());
      } else {
        std::printf("%-26s %-18s %6s %10.3f %10.3f %10s %10s %6s  %s\n", name.c_str(), p.name.c_str(),
                    describe(last).c_str(), mine.best() * 1e3, mine.median() * 1e3, "-", "-", "-", verdict.c_str());
      }
      std::fflush(stdout);
      const bool matched = !expected || verdict == "as expected";
      allGood = allGood && ended && matched;
    }
  }
  return allGood ? 0 : 1;
}
