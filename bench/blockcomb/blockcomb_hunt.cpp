// Hunts for tasks on which blockcomb's search is slow: times the search
// (preparation included) on random tasks from a seed, prints the slowest,
// and writes every task above a threshold as BLOCK.IN text into a folder.
// Each slow task is also given to the literal search (with a budget) and to
// the plain pruned search of the tests, whose answers must agree.
//
//   blockcomb_hunt [count [seed [threshold-seconds [folder [give-up-seconds]]]]]
//
// Defaults: 10000 tasks, seed 1, 0.01 s, no folder, 10 s. A task that takes
// longer than give-up-seconds ends the hunt: it is printed (and kept in the
// folder) first, with status 2. One task in twenty is a
// full-size field (N = 100, K 1..10); the rest have N up to 40 and K 1 to 4:
// random arrangements (few heights or distinct ones), the same with a few
// profile values changed, random profiles, and single dense levels.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/blockcomb/benchtask.h"
#include "blockcomb/blockcomb.h"
#include "tests/blockcomb/plain.h"
#include "tests/blockcomb/literal.h"

namespace {

using benchtask::Rng;
using benchtask::Task;

Task arrangement(Rng& rng, int n, int k) {
  const int room = (n / k) * (n / k);
  const int count = rng.between(1, std::max(1, std::min(60, room)));
  const bool distinct = rng.below(3) == 0;
  const int maxHeight = distinct ? rng.between(count, count + 30) : rng.between(1, 4);
  return benchtask::profilesOf(n, k, benchtask::arrangement(rng, n, k, count, maxHeight, distinct));
}

Task makeTask(Rng& rng, int index) {
  if (index % 20 == 19) return arrangement(rng, 100, rng.between(1, 10));
  const int n = rng.between(2, 40);
  const int k = rng.between(1, std::min(4, n));
  switch (rng.below(4)) {
    case 0:
      return arrangement(rng, n, k);
    case 1: {
      Task task = arrangement(rng, n, k);
      for (int c = rng.between(1, 3); c > 0; --c) {
        auto& profile = rng.below(2) == 0 ? task.x : task.y;
        const auto p = static_cast<std::size_t>(rng.below(n));
        const int change = rng.below(3);
        profile[p] = static_cast<std::int16_t>(change == 0 ? profile[p] + 1 : change == 1 ? std::max(0, profile[p] - 1) : 0);
      }
      return task;
    }
    case 2: {
      Task task{n, k, {}, {}};
      const int top = rng.between(1, 4);
      for (int p = 0; p < n; ++p) {
        task.x.push_back(static_cast<std::int16_t>(rng.between(0, top)));
        task.y.push_back(static_cast<std::int16_t>(rng.between(0, top)));
      }
      return task;
    }
    default: {
      Task task{n, rng.between(1, std::min(2, n)), {}, {}};
      for (int p = 0; p < n; ++p) {
        task.x.push_back(static_cast<std::int16_t>(rng.below(5) == 0 ? 0 : rng.between(1, 2)));
        task.y.push_back(static_cast<std::int16_t>(rng.below(5) == 0 ? 0 : rng.between(1, 2)));
      }
      return task;
    }
  }
}

std::string taskText(const Task& task) {
  std::string text = std::to_string(task.n) + " " + std::to_string(task.k) + "\r\n";
  for (const auto* profile : {&task.x, &task.y}) {
    for (std::size_t p = 0; p < profile->size(); ++p) {
      if (p != 0) text += ' ';
      text += std::to_string((*profile)[p]);
    }
    text += "\r\n";
  }
  return text;
}

testsupport::Task testTask(const Task& task) {
  testsupport::Task t{task.n, task.k, {}, {}};
  for (std::int16_t v : task.x) t.xProfile.push_back(v);
  for (std::int16_t v : task.y) t.yProfile.push_back(v);
  return t;
}

std::string answerText(bool no, const std::vector<testsupport::Block>& blocks) {
  if (no) return "NO";
  std::string text = std::to_string(blocks.size()) + "\r\n";
  for (const auto& b : blocks) text += std::to_string(b.x) + " " + std::to_string(b.y) + " " + std::to_string(b.h) + "\r\n";
  return text;
}

// The task being searched, for the give-up alarm.
char current[8192];
std::size_t currentLength = 0;

void giveUp(int) {
  const char text[] = "GAVE UP on the task below\n";
  (void)!write(1, text, sizeof text - 1);
  (void)!write(1, current, currentLength);
  _exit(2);
}

struct Timed {
  double seconds;
  int index;
  Task task;
  std::string answer;
};

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  const double threshold = argc > 3 ? std::atof(argv[3]) : 0.01;
  const std::string folder = argc > 4 ? argv[4] : "";
  const unsigned giveUpSeconds = argc > 5 ? static_cast<unsigned>(std::atoi(argv[5])) : 10;
  signal(SIGALRM, giveUp);

  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  auto tab = std::make_unique<blockcomb::Tables>();
  Rng rng{seed};
  std::vector<Timed> slowest;
  double total = 0;
  int disagreements = 0;
  for (int c = 0; c < count; ++c) {
    const Task task = makeTask(rng, c);
    const std::string text = "task " + std::to_string(c) + "\n" + taskText(task);
    currentLength = std::min(text.size(), sizeof current);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(currentLength), current);
    if (!folder.empty()) {
      std::ofstream(folder + "/blockcomb-hunt-current-" + std::to_string(seed) + ".in", std::ios::binary) << taskText(task);
    }
    alarm(giveUpSeconds);
    const auto start = std::chrono::steady_clock::now();
    tab->n = static_cast<std::int16_t>(task.n);
    tab->l = static_cast<std::int16_t>(task.k);
    for (int p = 0; p < task.n; ++p) {
      tab->x[p] = task.x[static_cast<std::size_t>(p)];
      tab->y[p] = task.y[static_cast<std::size_t>(p)];
    }
    blockcomb::prepare(*tab);
    const bool found = blockcomb::search(*tab) == blockcomb::Outcome::answer;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    alarm(0);
    total += seconds;
    std::vector<testsupport::Block> blocks;
    if (found) {
      for (int p = tab->blockNum - 1; p >= 0; --p) blocks.push_back({tab->re[p].x, tab->re[p].y, tab->re[p].h});
    }
    slowest.push_back({seconds, c, task, answerText(!found, blocks)});
    std::sort(slowest.begin(), slowest.end(), [](const Timed& a, const Timed& b) { return a.seconds > b.seconds; });
    if (slowest.size() > 10) slowest.pop_back();
    if (seconds < threshold) continue;

    // A slow one: a second and third opinion, and kept.
    const testsupport::Task plainTask = testTask(task);
    const literal::Result literal = literal::solve(plainTask, 2000000);
    const plain::Result second = plain::solve(plainTask, true, 50000000);
    const std::string mine = answerText(!found, blocks);
    const bool literalAgrees = !literal.finished || answerText(literal.no, literal.blocks) == mine;
    const bool plainAgrees = !second.finished || answerText(second.no, second.blocks) == mine;
    if (!literalAgrees || !plainAgrees) ++disagreements;
    std::printf("task %d: %.4f s, literal %s, plain %s\n%s", c, seconds,
                literal.finished ? (literalAgrees ? "agrees" : "DISAGREES") : "out of budget",
                second.finished ? (plainAgrees ? "agrees" : "DISAGREES") : "out of budget", taskText(task).c_str());
    if (!folder.empty()) {
      std::ofstream(folder + "/blockcomb-hunt-" + std::to_string(seed) + "-" + std::to_string(c) + ".in",
                    std::ios::binary)
          << taskText(task);
    }
  }
  std::printf("%d tasks, seed %llu: %.3f s in all, slowest:\n", count, static_cast<unsigned long long>(seed), total);
  for (const Timed& t : slowest) {
    std::printf("  task %d: %.6f s (N = %d, K = %d)\n", t.index, t.seconds, t.task.n, t.task.k);
  }
  if (disagreements > 0) std::printf("%d DISAGREEMENTS\n", disagreements);
  return disagreements > 0 ? 1 : 0;
}
