// blocksolve_hunt: looks for tasks on which blocksolve is slow, the way a
// user trying to break it would make them, and writes the slowest as task
// files. Not a benchmark of Google Benchmark's kind: each task is timed once
// in process (blocksolve::solve), so the figures carry the machine's noise.
//
//   blocksolve_hunt [--seed S] [--starts N] [--steps N] [--keep N] [--limit SECONDS] [--model one-per-level]
//                   [--scale S] [--embed N] FAMILY DIR
//
// FAMILY:
//   climb   from tasks made of random arrangements (N 20 to 100, K from N/10
//           to N/3, few heights), one or two profile values changed at a
//           time, keeping a change while the run gets no faster;
//   scale   the tasks of DIR/climb/*.in (a previous climb) with every value
//           repeated S times and K multiplied by S (--scale, default 5);
//   embed   the tasks of DIR/climb/*.in placed in a corner, at an edge and
//           in the middle of an N x N field (--embed, default 1000) filled
//           around them with an ordinary arrangement of lower blocks.
// Writes DIR/FAMILY/*.in, the --keep slowest (default 20), and prints one
// line per kept task: its time, the direct search's nodes, whether the SAT
// path ran, and the verdict. Every run has a time limit (--limit, default
// 10 s); one that reaches it is kept as slowest.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "blocksolve/solving.h"
#include "tests/blocksolve/supporttask.h"
#include "tests/support/tasks.h"

namespace {

namespace fs = std::filesystem;

struct Settings {
  unsigned seed = 1;
  int starts = 40, steps = 300, keep = 20;
  double limit = 10;
  blocksolve::Model model = blocksolve::Model::general;
  int scale = 5, embed = 1000;
};

struct Timed {
  lib::Task task;
  double seconds = 0;
  blocksolve::Outcome outcome;
};

Timed timeTask(const lib::Task& task, const Settings& settings) {
  blocksolve::SolveOptions options;
  options.model = settings.model;
  const auto start = blocksolve::Clock::now();
  options.deadline = start + std::chrono::duration_cast<blocksolve::Clock::duration>(
                                 std::chrono::duration<double>(settings.limit));
  Timed timed{task, 0, blocksolve::solve(task, options)};
  timed.seconds = std::chrono::duration<double>(blocksolve::Clock::now() - start).count();
  return timed;
}

std::string text(const lib::Task& task) { return testsupport::taskText(blocksolvetest::toSupport(task)); }

bool readTask(const fs::path& path, lib::Task& task) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  auto read = lib::readTask(bytes.str());
  if (!std::holds_alternative<lib::Task>(read)) return false;
  task = std::get<lib::Task>(read);
  return true;
}

const char* verdictName(const blocksolve::Outcome& outcome) {
  switch (outcome.verdict) {
    case blocksolve::Verdict::answer: return "answer";
    case blocksolve::Verdict::no: return "NO";
    case blocksolve::Verdict::timeLimit: return "time limit";
  }
  return "?";
}

// Keeps the slowest distinct tasks.
class Slowest {
 public:
  explicit Slowest(int keep) : keep_(keep) {}
  void offer(const Timed& timed) {
    const std::string bytes = text(timed.task);
    for (auto& kept : kept_)
      if (kept.second == bytes) {
        if (timed.seconds > kept.first.seconds) kept.first = timed;
        return;
      }
    kept_.push_back({timed, bytes});
    std::sort(kept_.begin(), kept_.end(), [](const auto& a, const auto& b) { return a.first.seconds > b.first.seconds; });
    if (static_cast<int>(kept_.size()) > keep_) kept_.pop_back();
  }
  void write(const fs::path& dir, const std::string& prefix) const {
    fs::create_directories(dir);
    int rank = 0;
    for (const auto& [timed, bytes] : kept_) {
      char name[64];
      std::snprintf(name, sizeof name, "%s-%02d-n%d-k%d.in", prefix.c_str(), ++rank, timed.task.n, timed.task.k);
      std::ofstream(dir / name, std::ios::binary) << bytes;
      const auto& stats = timed.outcome.stats;
      std::printf("%-28s %9.3f ms  nodes %7lld  sat %d  %s\n", name, timed.seconds * 1000,
                  static_cast<long long>(stats.directNodes), stats.satRan ? 1 : 0, verdictName(timed.outcome));
    }
  }

 private:
  int keep_;
  std::vector<std::pair<Timed, std::string>> kept_;
};

// One or two profile values changed: to a neighbour's value, one more or one
// less, or 0.
lib::Task changed(const lib::Task& task, std::mt19937& rng) {
  lib::Task next = task;
  const int changes = 1 + static_cast<int>(rng() % 2);
  for (int c = 0; c < changes; ++c) {
    auto& profile = rng() % 2 ? next.xProfile : next.yProfile;
    const auto i = static_cast<std::size_t>(rng() % static_cast<unsigned>(task.n));
    auto& value = profile[i];
    switch (rng() % 4) {
      case 0: value = profile[i > 0 ? i - 1 : i + 1]; break;
      case 1: ++value; break;
      case 2: value = value > 0 ? value - 1 : 0; break;
      default: value = profile[std::min<std::size_t>(i + 1, profile.size() - 1)]; break;
    }
  }
  return next;
}

void climb(const Settings& settings, const fs::path& dir) {
  std::mt19937 rng(settings.seed);
  Slowest slowest(settings.keep);
  for (int start = 0; start < settings.starts; ++start) {
    testsupport::ArrangementOptions options;
    options.n = std::uniform_int_distribution<int>(20, 100)(rng);
    options.k = std::uniform_int_distribution<int>(std::max(1, options.n / 10), std::max(1, options.n / 3))(rng);
    options.maxHeight = std::uniform_int_distribution<int>(2, 10)(rng);
    options.distinctHeights = settings.model == blocksolve::Model::onePerLevel;
    if (options.distinctHeights) options.maxHeight = std::max(options.maxHeight, 12);
    options.blocks = std::uniform_int_distribution<int>(3, 40)(rng);
    Timed current = timeTask(
        blocksolvetest::fromSupport(testsupport::profilesOf(options.n, options.k, testsupport::randomArrangement(rng, options))),
        settings);
    slowest.offer(current);
    for (int step = 0; step < settings.steps; ++step) {
      const Timed next = timeTask(changed(current.task, rng), settings);
      slowest.offer(next);
      if (next.seconds >= current.seconds * 0.95) current = next;
    }
  }
  slowest.write(dir / "climb", "climb");
}

std::vector<lib::Task> climbed(const fs::path& dir) {
  std::vector<lib::Task> tasks;
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(dir / "climb"))
    if (entry.path().extension() == ".in") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    lib::Task task;
    if (readTask(path, task)) tasks.push_back(task);
  }
  return tasks;
}

void scale(const Settings& settings, const fs::path& dir) {
  Slowest slowest(settings.keep);
  for (const lib::Task& small : climbed(dir)) {
    for (int s = 2; s <= settings.scale; ++s) {
      lib::Task task;
      task.n = small.n * s;
      task.k = small.k * s;
      if (task.n > 1000) continue;
      for (const auto v : small.xProfile) task.xProfile.insert(task.xProfile.end(), s, v);
      for (const auto v : small.yProfile) task.yProfile.insert(task.yProfile.end(), s, v);
      slowest.offer(timeTask(task, settings));
    }
  }
  slowest.write(dir / "scale", "scale");
}

void embed(const Settings& settings, const fs::path& dir) {
  Slowest slowest(settings.keep);
  std::mt19937 rng(settings.seed);
  for (const lib::Task& small : climbed(dir)) {
    // The small task's heights go above those of the field around it (at
    // most 20), so that no block of the field can take part in it; the
    // field's own arrangement is random, of blocks of the small task's K.
    const std::int32_t top = 20;
    const int n = settings.embed, rest = n - small.n;
    if (rest < small.k) continue;
    for (const int where : {0, 1, 2}) {  // corner, edge, middle
      const int at = where == 0 ? 0 : where == 1 ? rest : rest / 2;
      const int atY = where == 1 ? 0 : at;
      // The field's blocks keep off the small task's columns and rows.
      std::vector<testsupport::Block> around;
      for (const auto& block : testsupport::randomArrangement(rng, {n, small.k, 6 * n / small.k + 200, 20, false})) {
        const bool inColumns = block.x + small.k > at && block.x < at + small.n;
        const bool inRows = block.y + small.k > atY && block.y < atY + small.n;
        if (!inColumns && !inRows) around.push_back(block);
      }
      const testsupport::Task field = testsupport::profilesOf(n, small.k, around);
      lib::Task task = blocksolvetest::fromSupport(field);
      for (int i = 0; i < small.n; ++i) {
        task.xProfile[at + i] = small.xProfile[i] > 0 ? small.xProfile[i] + top : 0;
        task.yProfile[atY + i] = small.yProfile[i] > 0 ? small.yProfile[i] + top : 0;
      }
      slowest.offer(timeTask(task, settings));
    }
  }
  slowest.write(dir / "embed", "embed");
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "blocksolve_hunt: " << arg << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--seed") settings.seed = static_cast<unsigned>(std::stoul(value()));
    else if (arg == "--starts") settings.starts = std::stoi(value());
    else if (arg == "--steps") settings.steps = std::stoi(value());
    else if (arg == "--keep") settings.keep = std::stoi(value());
    else if (arg == "--limit") settings.limit = std::stod(value());
    else if (arg == "--scale") settings.scale = std::stoi(value());
    else if (arg == "--embed") settings.embed = std::stoi(value());
    else if (arg == "--model") settings.model = value() == "one-per-level" ? blocksolve::Model::onePerLevel : blocksolve::Model::general;
    else operands.push_back(arg);
  }
  if (operands.size() != 2) {
    std::cerr << "usage: blocksolve_hunt [options] climb|scale|embed DIR\n";
    return 2;
  }
  const std::string& family = operands[0];
  const fs::path dir = operands[1];
  if (family == "climb") climb(settings, dir);
  else if (family == "scale") scale(settings, dir);
  else if (family == "embed") embed(settings, dir);
  else {
    std::cerr << "blocksolve_hunt: unknown family '" << family << "'\n";
    return 2;
  }
  return 0;
}
