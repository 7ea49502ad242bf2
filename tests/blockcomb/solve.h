#pragma once
// The solver on a task of the tests, and the bytes of BLOCK.OUT for an answer.

#include <memory>
#include <string>
#include <vector>

#include "blockcomb/blockcomb.h"
#include "tests/support/tasks.h"

namespace blockcombtest {

struct Solved {
  bool no = false;
  std::vector<testsupport::Block> blocks;  // in the order of the answer lines
  long long tests = 0;
};

inline void load(blockcomb::Tables& tab, const testsupport::Task& task) {
  tab.n = static_cast<std::int16_t>(task.n);
  tab.l = static_cast<std::int16_t>(task.k);
  for (int p = 0; p < task.n; ++p) {
    tab.x[p] = static_cast<std::int16_t>(task.xProfile[static_cast<std::size_t>(p)]);
    tab.y[p] = static_cast<std::int16_t>(task.yProfile[static_cast<std::size_t>(p)]);
  }
  blockcomb::prepare(tab);
}

inline Solved solve(blockcomb::Tables& tab, const testsupport::Task& task) {
  load(tab, task);
  Solved solved;
  solved.no = blockcomb::search(tab) != blockcomb::Outcome::answer;
  solved.tests = tab.tests;
  if (!solved.no) {
    for (int p = tab.blockNum - 1; p >= 0; --p) solved.blocks.push_back({tab.re[p].x, tab.re[p].y, tab.re[p].h});
  }
  return solved;
}

inline Solved solve(const testsupport::Task& task) {
  auto tab = std::make_unique<blockcomb::Tables>();
  return solve(*tab, task);
}

// BLOCK.OUT as blockcomb writes it.
inline std::string answerBytes(bool no, const std::vector<testsupport::Block>& blocks) {
  if (no) return "NO";
  std::string text = std::to_string(blocks.size()) + "\r\n";
  for (const testsupport::Block& b : blocks) {
    text += std::to_string(b.x) + " " + std::to_string(b.y) + " " + std::to_string(b.h) + "\r\n";
  }
  return text;
}

}  // namespace blockcombtest
