#pragma once
// The driver of the hunts for slow tasks of the one-block-per-height solvers
// (bench/blockrun/blockrun_hunt, bench/blockset/blockset_hunt): each solves a
// task in its own process and reports the work its search did (a step count
// that does not depend on the machine) and the time it took.
//
//   HUNT [--give-up S] MODE ...
//       a task whose solve runs S seconds (10 by default, 0: never) is
//       printed and, when DIR is given, written there as
//       <program>-gaveup.in; the hunt then ends with status 2
//
//   HUNT families TASKS [SEED [LIMIT_MS [DIR]]]
//       TASKS tasks, the families of tests/support/hardtasks.h in turn
//   HUNT files [LIMIT_MS [DIR]] FILE...
//       every task file as it stands, then every one of its values moved by
//       one up and down (the near misses of another program's hard tasks)
//   HUNT write TASKS SEED DIR
//       writes the tasks of families TASKS SEED into DIR, one file each
//       (<family>-<index>.in), to be run as whole processes
//   HUNT climb SECONDS [SEED [LIMIT_MS [DIR]]]
//       hill-climbing: from a task of some family, one or two values changed
//       at a time, a change kept while the step count does not fall; a
//       fresh start after 300 changes without a new high
//
// Prints per family the tasks run, the slowest time and the most steps, and
// the ten slowest tasks (timed again, best of five). Every task over
// LIMIT_MS (10 by default) is counted and, when DIR is given, written there
// as BLOCK.IN text. Exit status 1 when some task was over the limit, 2 when
// one gave up the hunt.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/hardtasks.h"
#include "tests/support/tasks.h"

namespace hunt {

// What one solve reports.
struct Run {
  std::uint64_t steps = 0;
  double ms = 0;
};

using Solver = std::function<Run(const testsupport::Task&)>;

// The give-up alarm: the text of the task being solved and the file to keep
// it in, made before the solve, so that the handler only writes.
inline char giveUpText[16384];
inline std::size_t giveUpLength = 0;
inline char giveUpFile[4096];
inline unsigned giveUpSeconds = 10;

inline void gaveUp(int) {
  const char text[] = "GAVE UP on the task below\n";
  (void)!write(1, text, sizeof text - 1);
  (void)!write(1, giveUpText, giveUpLength);
  if (giveUpFile[0] != 0) {
    const int fd = open(giveUpFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      (void)!write(fd, giveUpText, giveUpLength);
      close(fd);
    }
  }
  _exit(2);
}

struct Found {
  double ms = 0;
  std::uint64_t steps = 0;
  std::string family;
  testsupport::Task task;
};

class Hunt {
 public:
  Hunt(std::string program, Solver solve, double limitMs, std::string dir)
      : program_(std::move(program)), solve_(std::move(solve)), limitMs_(limitMs), dir_(std::move(dir)) {}

  Run run(const std::string& family, const testsupport::Task& task) {
    const std::string text = testsupport::taskText(task);
    giveUpLength = std::min(text.size(), sizeof giveUpText);
    std::copy_n(text.begin(), giveUpLength, giveUpText);
    const std::string file = dir_.empty() ? std::string() : dir_ + "/" + program_ + "-gaveup.in";
    const std::size_t fileLength = std::min(file.size(), sizeof giveUpFile - 1);
    std::copy_n(file.begin(), fileLength, giveUpFile);
    giveUpFile[fileLength] = 0;
    alarm(giveUpSeconds);
    const Run r = solve_(task);
    alarm(0);
    Stats& s = stats_[family];
    ++s.tasks;
    s.maxMs = std::max(s.maxMs, r.ms);
    s.maxSteps = std::max(s.maxSteps, r.steps);
    if (r.ms > limitMs_) {
      ++s.over;
      if (!dir_.empty()) {
        const std::string name = dir_ + "/" + program_ + "-hunt-" + family + "-" + std::to_string(kept_++) + ".in";
        std::ofstream(name, std::ios::binary) << testsupport::taskText(task);
      }
    }
    keep({r.ms, r.steps, family, task});
    return r;
  }

  int report() {
    int over = 0;
    std::printf("%-16s %9s %6s %10s %12s\n", "family", "tasks", "over", "max ms", "max steps");
    for (const auto& [family, s] : stats_) {
      std::printf("%-16s %9ld %6ld %10.3f %12llu\n", family.c_str(), s.tasks, s.over, s.maxMs,
                  static_cast<unsigned long long>(s.maxSteps));
      over += static_cast<int>(s.over);
    }
    for (Found& f : slowest_) {
      for (int again = 0; again < 5; ++again) f.ms = std::min(f.ms, solve_(f.task).ms);
    }
    std::sort(slowest_.begin(), slowest_.end(), [](const Found& a, const Found& b) { return a.ms > b.ms; });
    std::printf("slowest (best of six):\n");
    for (const Found& f : slowest_) {
      std::printf("  %.3f ms, %llu steps, %s, N %d K %d: %s", f.ms, static_cast<unsigned long long>(f.steps),
                  f.family.c_str(), f.task.n, f.task.k, testsupport::taskText(f.task).c_str());
    }
    return over > 0 ? 1 : 0;
  }

 private:
  struct Stats {
    long tasks = 0, over = 0;
    double maxMs = 0;
    std::uint64_t maxSteps = 0;
  };

  void keep(Found f) {
    if (slowest_.size() == 10 && f.ms <= slowest_.back().ms) return;
    slowest_.push_back(std::move(f));
    std::sort(slowest_.begin(), slowest_.end(), [](const Found& a, const Found& b) { return a.ms > b.ms; });
    if (slowest_.size() > 10) slowest_.pop_back();
  }

  std::string program_;
  Solver solve_;
  double limitMs_;
  std::string dir_;
  std::map<std::string, Stats> stats_;
  std::vector<Found> slowest_;
  long kept_ = 0;
};

inline std::vector<testsupport::Task> nearMisses(const testsupport::Task& task) {
  std::vector<testsupport::Task> out;
  for (int axis = 0; axis < 2; ++axis) {
    for (int i = 0; i < task.n; ++i) {
      for (const int step : {-1, 1}) {
        testsupport::Task t = task;
        long long& v = (axis == 0 ? t.xProfile : t.yProfile)[static_cast<std::size_t>(i)];
        if (v + step < 0 || v + step > 100) continue;
        v += step;
        out.push_back(std::move(t));
      }
    }
  }
  return out;
}

inline int usage(const char* argv0) {
  std::fprintf(stderr,
               "usage: %s [--give-up S] families TASKS [SEED [LIMIT_MS [DIR]]]\n"
               "       %s [--give-up S] files [LIMIT_MS [DIR]] FILE...\n"
               "       %s write TASKS SEED DIR\n"
               "       %s [--give-up S] climb SECONDS [SEED [LIMIT_MS [DIR]]]\n",
               argv0, argv0, argv0, argv0);
  return 2;
}

// The whole hunt program; minN is the least N the program accepts.
inline int huntMain(int argc, char** argv, const std::string& program, int minN, const Solver& solve) {
  if (argc >= 3 && std::string(argv[1]) == "--give-up") {
    giveUpSeconds = static_cast<unsigned>(std::atoi(argv[2]));
    argv[2] = argv[0];
    argc -= 2;
    argv += 2;
  }
  signal(SIGALRM, gaveUp);
  if (argc < 2) return usage(argv[0]);
  const std::string mode = argv[1];
  const testsupport::HardSizes sizes{minN, 100};
  auto arg = [&](int i, const char* fallback) { return argc > i ? std::string(argv[i]) : std::string(fallback); };
  if (mode == "families" && argc >= 3) {
    const long tasks = std::atol(argv[2]);
    const std::uint64_t seed = std::strtoull(arg(3, "1").c_str(), nullptr, 10);
    Hunt h(program, solve, std::atof(arg(4, "10").c_str()), arg(5, ""));
    for (long i = 0; i < tasks; ++i) {
      const auto family = static_cast<testsupport::HardFamily>(i % testsupport::hardFamilyCount);
      h.run(testsupport::familyName(family),
            testsupport::hardTask(family, seed, static_cast<std::uint64_t>(i), sizes));
    }
    return h.report();
  }
  if (mode == "write" && argc >= 5) {
    const long tasks = std::atol(argv[2]);
    const std::uint64_t seed = std::strtoull(argv[3], nullptr, 10);
    for (long i = 0; i < tasks; ++i) {
      const auto family = static_cast<testsupport::HardFamily>(i % testsupport::hardFamilyCount);
      const testsupport::Task task = testsupport::hardTask(family, seed, static_cast<std::uint64_t>(i), sizes);
      std::ofstream(std::string(argv[4]) + "/" + testsupport::familyName(family) + "-" + std::to_string(i) + ".in",
                    std::ios::binary)
          << testsupport::taskText(task);
    }
    return 0;
  }
  if (mode == "files" && argc >= 3) {
    int first = 2;
    double limit = 10;
    std::string dir;
    if (argc > first && std::filesystem::path(argv[first]).extension() != ".in") limit = std::atof(argv[first++]);
    if (argc > first && std::filesystem::is_directory(argv[first])) dir = argv[first++];
    Hunt h(program, solve, limit, dir);
    for (int i = first; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      const auto task = testsupport::parseTaskText(text);
      if (!task || task->n < minN) continue;
      h.run("files", *task);
      for (const testsupport::Task& t : nearMisses(*task)) h.run("files-near", t);
    }
    return h.report();
  }
  if (mode == "climb" && argc >= 3) {
    const double seconds = std::atof(argv[2]);
    const std::uint64_t seed = std::strtoull(arg(3, "1").c_str(), nullptr, 10);
    Hunt h(program, solve, std::atof(arg(4, "10").c_str()), arg(5, ""));
    testsupport::SeededRandom rng{seed};
    const auto start = std::chrono::steady_clock::now();
    const auto running = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds; };
    std::uint64_t index = 0;
    while (running()) {
      const auto family = static_cast<testsupport::HardFamily>(rng.pick(0, testsupport::hardFamilyCount - 1));
      const std::string name = std::string("climb-") + testsupport::familyName(family);
      testsupport::Task current = testsupport::hardTask(family, seed, index++, sizes);
      std::uint64_t best = h.run(name, current).steps;
      for (int stale = 0; stale < 300 && running();) {
        testsupport::Task next = current;
        testsupport::mutateTask(rng, next);
        const std::uint64_t steps = h.run(name, next).steps;
        if (steps >= best) {
          stale = steps > best ? 0 : stale + 1;
          best = steps;
          current = std::move(next);
        } else {
          ++stale;
        }
      }
    }
    return h.report();
  }
  return usage(argv[0]);
}

// Milliseconds since start.
inline double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace hunt
