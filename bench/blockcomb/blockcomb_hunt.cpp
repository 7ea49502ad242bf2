// Hunts for tasks on which blockcomb's search is slow, family by family
// (families.h), or climbs from random tasks towards slower ones.
//
//   blockcomb_hunt [options] [TASK.in...]
//     --family NAME   one family (default: every family in turn); "tasks"
//                     for the TASK files given, each changed in one or two
//                     values
//     --count N       tasks (default 10000)
//     --seed S        seed of the portable random mapping (default 1)
//     --threshold S   seconds of search above which a task is reported and
//                     kept (default 0.01)
//     --folder DIR    keep the reported tasks there as BLOCK.IN text
//     --give-up S     a search that runs this long ends the hunt, after
//                     the task is printed and kept (default 10)
//     --check         give each reported task to the literal search of the
//                     tests (within a budget) and to their plain search,
//                     whose answers must agree
//     --climb S       hill-climb for S seconds instead: from a task of the
//                     family, change one or two values and keep the change
//                     while the search takes more steps (blocks tried plus
//                     the steps of its questions), starting afresh after 300
//                     changes without one kept
//
// Times are of the search in process (preparing included); the whole
// process of a kept task is timed with bench/timing/proctime. Prints the
// reported tasks, then per family the tasks, the slowest times and how many
// took over 1, 10 and 100 ms. Exit status 1 when a check disagreed, 2 when
// a search gave up the hunt.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/blockcomb/families.h"
#include "blockcomb/blockcomb.h"
#include "tests/blockcomb/literal.h"
#include "tests/blockcomb/plain.h"

namespace {

using benchtask::Rng;
using benchtask::Task;

struct Options {
  std::string family;
  int count = 10000;
  std::uint64_t seed = 1;
  double threshold = 0.01;
  std::string folder;
  unsigned giveUp = 10;
  bool check = false;
  double climb = 0;
  std::vector<Task> tasks;
};

// The task being searched, for the give-up alarm.
char current[16384];
std::size_t currentLength = 0;

void giveUp(int) {
  const char text[] = "GAVE UP on the task below\n";
  (void)!write(1, text, sizeof text - 1);
  (void)!write(1, current, currentLength);
  _exit(2);
}

std::string answerText(bool no, const std::vector<testsupport::Block>& blocks) {
  if (no) return "NO";
  std::string text = std::to_string(blocks.size()) + "\r\n";
  for (const auto& b : blocks) text += std::to_string(b.x) + " " + std::to_string(b.y) + " " + std::to_string(b.h) + "\r\n";
  return text;
}

testsupport::Task testTask(const Task& task) {
  testsupport::Task t{task.n, task.k, {}, {}};
  for (std::int16_t v : task.x) t.xProfile.push_back(v);
  for (std::int16_t v : task.y) t.yProfile.push_back(v);
  return t;
}

struct Searched {
  double seconds = 0;
  std::int64_t steps = 0;  // blocks tried plus the questions' steps
  std::string answer;
};

Searched searchTask(blockcomb::Tables& tab, const Task& task, const std::string& label, const Options& options) {
  const std::string text = label + "\n" + families::taskText(task);
  currentLength = std::min(text.size(), sizeof current);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(currentLength), current);
  if (!options.folder.empty()) {
    std::ofstream(options.folder + "/blockcomb-hunt-current.in", std::ios::binary) << families::taskText(task);
  }
  alarm(options.giveUp);
  const auto start = std::chrono::steady_clock::now();
  tab.n = static_cast<std::int16_t>(task.n);
  tab.l = static_cast<std::int16_t>(task.k);
  for (int p = 0; p < task.n; ++p) {
    tab.x[p] = task.x[static_cast<std::size_t>(p)];
    tab.y[p] = task.y[static_cast<std::size_t>(p)];
  }
  blockcomb::prepare(tab);
  const bool found = blockcomb::search(tab) == blockcomb::Outcome::answer;
  Searched result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  alarm(0);
  result.steps = tab.tests + tab.below.stepsTaken;
  std::vector<testsupport::Block> blocks;
  if (found) {
    for (int p = tab.blockNum - 1; p >= 0; --p) blocks.push_back({tab.re[p].x, tab.re[p].y, tab.re[p].h});
  }
  result.answer = answerText(!found, blocks);
  return result;
}

// A second and a third opinion on a reported task; false when one differs.
bool agrees(const Task& task, const std::string& answer) {
  const testsupport::Task plainTask = testTask(task);
  const literal::Result literal = literal::solve(plainTask, 2000000);
  const plain::Result second = plain::solve(plainTask, true, 50000000);
  const bool literalAgrees = !literal.finished || answerText(literal.no, literal.blocks) == answer;
  const bool plainAgrees = !second.finished || answerText(second.no, second.blocks) == answer;
  std::printf("  literal %s, plain %s\n",
              literal.finished ? (literalAgrees ? "agrees" : "DISAGREES") : "out of budget",
              second.finished ? (plainAgrees ? "agrees" : "DISAGREES") : "out of budget");
  return literalAgrees && plainAgrees;
}

void keep(const Options& options, const std::string& name, const Task& task) {
  if (options.folder.empty()) return;
  std::ofstream(options.folder + "/" + name + ".in", std::ios::binary) << families::taskText(task);
}

struct Tally {
  std::string family;
  int tasks = 0;
  int over1 = 0, over10 = 0, over100 = 0;
  std::vector<std::pair<double, int>> slowest;  // seconds, task
};

bool readTask(const char* path, Task& task) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::istringstream numbers(text.str());
  if (!(numbers >> task.n >> task.k) || task.n < 1 || task.n > 181) return false;
  task.x.assign(static_cast<std::size_t>(task.n), 0);
  task.y.assign(static_cast<std::size_t>(task.n), 0);
  for (auto* profile : {&task.x, &task.y}) {
    for (auto& v : *profile) {
      int value = 0;  // missing at the end: 0, as the program reads it
      numbers >> value;
      v = static_cast<std::int16_t>(value);
    }
  }
  return true;
}

int hunt(const Options& options) {
  auto tab = std::make_unique<blockcomb::Tables>();
  std::vector<families::Family> chosen;
  for (const families::Family& family : families::all()) {
    if (options.family.empty() || options.family == family.name) chosen.push_back(family);
  }
  if (options.family == "tasks") chosen.push_back({"tasks", nullptr});
  if (chosen.empty()) {
    std::fprintf(stderr, "blockcomb_hunt: no family %s\n", options.family.c_str());
    return 2;
  }
  Rng rng{options.seed};
  std::vector<Tally> tallies;
  int disagreements = 0;
  for (const families::Family& family : chosen) {
    Tally tally;
    tally.family = family.name;
    const int count = family.make == nullptr ? options.count : options.count / static_cast<int>(chosen.size());
    for (int c = 0; c < count; ++c) {
      Task task;
      if (family.make != nullptr) {
        task = family.make(rng);
      } else {
        if (options.tasks.empty()) break;
        task = options.tasks[static_cast<std::size_t>(c) % options.tasks.size()];
        if (c >= static_cast<int>(options.tasks.size())) families::change(rng, task, rng.between(1, 2));
      }
      const std::string label = std::string(family.name) + " task " + std::to_string(c);
      const Searched searched = searchTask(*tab, task, label, options);
      ++tally.tasks;
      tally.over1 += searched.seconds > 0.001;
      tally.over10 += searched.seconds > 0.01;
      tally.over100 += searched.seconds > 0.1;
      tally.slowest.push_back({searched.seconds, c});
      std::sort(tally.slowest.begin(), tally.slowest.end(), std::greater<>());
      if (tally.slowest.size() > 5) tally.slowest.pop_back();
      if (searched.seconds < options.threshold) continue;
      std::printf("%s: %.4f s, %lld steps\n%s", label.c_str(), searched.seconds, static_cast<long long>(searched.steps),
                  families::taskText(task).c_str());
      if (options.check && !agrees(task, searched.answer)) ++disagreements;
      keep(options, "blockcomb-hunt-" + std::string(family.name) + "-" + std::to_string(options.seed) + "-" +
                        std::to_string(c), task);
    }
    tallies.push_back(tally);
  }
  std::printf("seed %llu:\n", static_cast<unsigned long long>(options.seed));
  for (const Tally& tally : tallies) {
    std::printf("  %-15s %6d tasks, over 1 ms %5d, over 10 ms %4d, over 100 ms %3d; slowest", tally.family.c_str(),
                tally.tasks, tally.over1, tally.over10, tally.over100);
    for (const auto& [seconds, c] : tally.slowest) std::printf(" %.2f ms (#%d)", seconds * 1000, c);
    std::printf("\n");
  }
  if (disagreements > 0) std::printf("%d DISAGREEMENTS\n", disagreements);
  return disagreements > 0 ? 1 : 0;
}

int climb(const Options& options) {
  auto tab = std::make_unique<blockcomb::Tables>();
  const std::vector<families::Family>& list = families::all();
  Rng rng{options.seed};
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  Task worst;
  Searched worstSearch;
  int climbs = 0;
  while (elapsed() < options.climb) {
    // A fresh start from the family asked for, or from each in turn.
    const families::Family* family = &list[static_cast<std::size_t>(climbs) % list.size()];
    for (const families::Family& f : list) {
      if (options.family == f.name) family = &f;
    }
    Task task = family->make(rng);
    ++climbs;
    const std::string label = std::string("climb ") + std::to_string(climbs) + " from " + family->name;
    Searched best = searchTask(*tab, task, label, options);
    int idle = 0;
    while (idle < 300 && elapsed() < options.climb) {
      Task next = task;
      families::change(rng, next, rng.between(1, 2));
      const Searched searched = searchTask(*tab, next, label, options);
      if (searched.steps > best.steps) {
        task = next;
        best = searched;
        idle = 0;
      } else {
        ++idle;
      }
    }
    if (best.seconds > worstSearch.seconds) {
      worst = task;
      worstSearch = best;
    }
    if (best.seconds >= options.threshold) {
      std::printf("%s: %.4f s, %lld steps\n%s", label.c_str(), best.seconds, static_cast<long long>(best.steps),
                  families::taskText(task).c_str());
      keep(options, "blockcomb-climb-" + std::to_string(options.seed) + "-" + std::to_string(climbs), task);
    }
  }
  std::printf("%d climbs in %.0f s, seed %llu; slowest %.2f ms, %lld steps:\n%s", climbs, elapsed(),
              static_cast<unsigned long long>(options.seed), worstSearch.seconds * 1000,
              static_cast<long long>(worstSearch.steps), families::taskText(worst).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    auto value = [&]() -> const char* {
      if (a + 1 >= argc) {
        std::fprintf(stderr, "blockcomb_hunt: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++a];
    };
    if (arg == "--family") {
      options.family = value();
    } else if (arg == "--count") {
      options.count = std::atoi(value());
    } else if (arg == "--seed") {
      options.seed = std::strtoull(value(), nullptr, 10);
    } else if (arg == "--threshold") {
      options.threshold = std::atof(value());
    } else if (arg == "--folder") {
      options.folder = value();
    } else if (arg == "--give-up") {
      options.giveUp = static_cast<unsigned>(std::atoi(value()));
    } else if (arg == "--check") {
      options.check = true;
    } else if (arg == "--climb") {
      options.climb = std::atof(value());
    } else if (!arg.empty() && arg[0] != '-') {
      Task task;
      if (!readTask(arg.c_str(), task)) {
        std::fprintf(stderr, "blockcomb_hunt: cannot read %s\n", arg.c_str());
        return 2;
      }
      options.tasks.push_back(task);
    } else {
      std::fprintf(stderr, "blockcomb_hunt: unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  if (!options.tasks.empty() && options.family.empty()) options.family = "tasks";
  signal(SIGALRM, giveUp);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  return options.climb > 0 ? climb(options) : hunt(options);
}
