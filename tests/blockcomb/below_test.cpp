// The independent search behind the questions: whether any way through lies
// below a node. At the tallest level as a whole it must say "found" exactly
// when the literal search answers, and every way it finds must pass every
// test; below each node of the literal search's answer it must find one.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "blockcomb/below.h"
#include "blockcomb/blockcomb.h"
#include "blockcomb/board.h"
#include "tests/blockcomb/families.h"
#include "tests/blockcomb/literal.h"
#include "tests/blockcomb/solve.h"
#include "tests/support/tasks.h"

namespace {

using blockcomb::Tables;
using blockcomb::below::Answer;
using testsupport::Block;
using namespace blockcombtest::families;
using testsupport::Task;

// Small tasks the literal search ends: random profiles, arrangements, and
// arrangements with changed values.
Task randomTask(std::mt19937& rng) {
  switch (draw(rng, 0, 2)) {
    case 0: return randomProfiles(rng, 9);
    case 1: return arrangement(rng, 3, 12, 3, 15);
    default: return perturbed(rng, 3, 12, 3);
  }
}

// The blocks a question found, as an answer: the checker of the tests
// decides whether they show the task's profiles, and the aligned-corner test
// of each level is redone here on them.
std::vector<Block> foundBlocks(const Tables& tab) {
  std::vector<Block> blocks;
  for (std::int32_t t = 0; t < tab.below.picks; ++t) {
    blocks.push_back({tab.below.pick[t].numx, tab.below.pick[t].numy, tab.d[tab.below.pickLevel[t]]});
  }
  return blocks;
}

// Whether some level's blocks show aligned corners: a block corner in a
// column and a row that two of that level's blocks cover, with a further
// corner of a block at least as tall in its row and another in its column.
bool alignedCorners(const std::vector<Block>& blocks, int K) {
  for (const Block& level : blocks) {
    const long long h = level.h;
    for (const Block& c : blocks) {
      if (c.h < h) continue;
      int byColumn = 0, byRow = 0, inRow = 0, inColumn = 0;
      for (const Block& b : blocks) {
        if (b.h == h && b.x <= c.x && c.x < b.x + K) ++byColumn;
        if (b.h == h && b.y <= c.y && c.y < b.y + K) ++byRow;
        if (b.h >= h && b.y == c.y) ++inRow;
        if (b.h >= h && b.x == c.x) ++inColumn;
      }
      if (byColumn > 1 && byRow > 1 && inRow > 1 && inColumn > 1) return true;
    }
  }
  return false;
}

Answer askRoot(Tables& tab) {
  static const std::int32_t noRecords[1] = {0};
  blockcomb::below::Question question;
  question.k = tab.q;
  question.limit = tab.dFromTo[tab.q].to;
  question.recordNode = noRecords;
  return blockcomb::below::ask(tab, question, std::int64_t{1} << 40);
}

TEST(BlockcombBelow, FindsAWayThroughExactlyWhenTheLiteralSearchAnswers) {
  auto tab = std::make_unique<Tables>();
  std::mt19937 rng(2101);
  int compared = 0, found = 0;
  for (int c = 0; c < 6000; ++c) {
    const Task task = randomTask(rng);
    const literal::Result literal = literal::solve(task, 20000);
    if (!literal.finished) continue;
    blockcombtest::load(*tab, task);
    if (tab->bottom > tab->q) continue;  // nothing to search
    const Answer answer = askRoot(*tab);
    ASSERT_NE(answer, Answer::unknown);
    ASSERT_EQ(answer == Answer::found, !literal.no) << testsupport::taskText(task);
    ++compared;
    if (answer != Answer::found) continue;
    ++found;
    const std::vector<Block> blocks = foundBlocks(*tab);
    EXPECT_EQ(testsupport::checkAnswer(task, blocks), std::nullopt) << testsupport::taskText(task);
    EXPECT_FALSE(alignedCorners(blocks, task.k)) << testsupport::taskText(task);
  }
  EXPECT_GT(compared, 5000);
  EXPECT_GT(found, 1500);
}

// With the literal answer's levels above standing on the board, level by
// level: below every node of that answer (each level's sizes and each
// position of its combination) a way through is found.
TEST(BlockcombBelow, FindsAWayThroughBelowEveryNodeOfTheAnswer) {
  auto tab = std::make_unique<Tables>();
  std::mt19937 rng(2102);
  std::vector<std::int32_t> recordNode(blockcomb::maxCells, 0);
  int nodes = 0;
  for (int c = 0; c < 3000; ++c) {
    const Task task = randomTask(rng);
    const literal::Result literal = literal::solve(task, 20000);
    if (!literal.finished || literal.no || literal.blocks.empty()) continue;
    blockcombtest::load(*tab, task);
    // The answer's blocks, tallest level first, each level in candidate
    // (row-major) order.
    std::vector<Block> order(literal.blocks.rbegin(), literal.blocks.rend());
    std::size_t at = 0;
    for (std::int16_t k = tab->q; k >= tab->bottom; --k) {
      std::vector<blockcomb::st> combination;
      while (at < order.size() && order[at].h == tab->d[k]) {
        combination.insert(combination.begin(),
                           {static_cast<std::int16_t>(order[at].x), static_cast<std::int16_t>(order[at].y)});
        ++at;
      }
      blockcomb::below::Question question;
      question.k = k;
      question.fixed = tab->blockNum;
      question.limit = static_cast<std::int32_t>(combination.size());
      question.recordNode = recordNode.data();
      ASSERT_EQ(blockcomb::below::ask(*tab, question, std::int64_t{1} << 40), Answer::found) << testsupport::taskText(task);
      for (std::size_t p = 0; p < combination.size(); ++p) {
        question.prefix = combination.data();
        question.count = static_cast<std::int16_t>(p + 1);
        question.after = combination[p].numy * tab->n + combination[p].numx;
        ASSERT_EQ(blockcomb::below::ask(*tab, question, std::int64_t{1} << 40), Answer::found)
            << "level " << k << " position " << p << ":\n"
            << testsupport::taskText(task);
        ++nodes;
      }
      // The level accepted: its blocks on the board and into re, in
      // descending candidate order.
      for (std::size_t p = combination.size(); p-- > 0;) {
        blockcomb::board::occupy(*tab, combination[p]);
        tab->re[tab->blockNum++] = blockcomb::list{combination[p].numx, combination[p].numy, tab->d[k]};
      }
    }
  }
  EXPECT_GT(nodes, 5000);
}

// Pigeonhole (after blockset-crowded-96): nine runs of K columns, each its
// own level, fill a band of K rows side by side; under it a run of K rows
// and nine single rows of falling heights, ten levels whose blocks all reach
// the run's last row and so must stand side by side over the nine runs. No
// way through, which the line bound sees at once.
TEST(BlockcombBelow, SeesAPigeonholeAtOnce) {
  const int K = 10;
  Task task;
  task.n = 9 * K + 2 * K + 12;
  task.k = K;
  task.xProfile.assign(static_cast<std::size_t>(task.n), 0);
  task.yProfile.assign(static_cast<std::size_t>(task.n), 0);
  for (int r = 0; r < 9; ++r) {
    for (int p = r * K; p < (r + 1) * K; ++p) task.xProfile[static_cast<std::size_t>(p)] = 100 - r;
  }
  for (int p = 0; p < K; ++p) task.yProfile[static_cast<std::size_t>(p)] = 100;
  for (int p = K + 1; p < 2 * K + 1; ++p) task.yProfile[static_cast<std::size_t>(p)] = 80;
  for (int s = 0; s < 9; ++s) task.yProfile[static_cast<std::size_t>(2 * K + 1 + s)] = 79 - s;
  auto tab = std::make_unique<Tables>();
  blockcombtest::load(*tab, task);
  EXPECT_EQ(askRoot(*tab), Answer::none);
  EXPECT_LT(tab->below.stepsTaken, 1000);
  // One single row fewer: the runs have room for every level.
  task.yProfile[static_cast<std::size_t>(2 * K + 1 + 8)] = 0;
  blockcombtest::load(*tab, task);
  EXPECT_EQ(askRoot(*tab), Answer::found);
}

}  // namespace
