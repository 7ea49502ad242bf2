// The checker: one case per kind of fault, the fixed order of faults, the
// owner grid on large fields, and agreement with the tests' own checker.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "lib/checker.h"
#include "tests/support/tasks.h"

namespace lib {
namespace {

// A negative count means that the count line agrees with the blocks, so a test names a count just
// where that line itself is to be wrong: answerOf({a, b}, 3) claims 3 blocks and holds 2. A
// negative count line can therefore not be built with this helper.
Answer answerOf(std::vector<AnswerBlock> blocks, std::int64_t count = -1) {
  Answer answer;
  // The size has to be read before the vector is moved into the answer on the next line.
  answer.count = count < 0 ? static_cast<std::int64_t>(blocks.size()) : count;
  answer.blocks = std::move(blocks);
  return answer;
}

// N = 10, K = 2: blocks (1 0 5), (4 4 7) and (7 7 3) show these profiles.
Task tenByTen() {
  // With K = 2 the block (1 0 5) covers columns 1 and 2 and rows 0 and 1, so the two profiles show
  // its 5 at different indices. The zeros between the blocks matter to the cases below: a block
  // added there shows a height the task does not have.
  return {10, 2, {0, 5, 5, 0, 7, 7, 0, 3, 3, 0}, {5, 5, 0, 0, 7, 7, 0, 3, 3, 0}};
}

std::vector<std::string> messages(const std::vector<Fault>& faults) {
  std::vector<std::string> texts;
  for (const Fault& fault : faults) texts.push_back(fault.message);
  return texts;
}

TEST(BlockcheckChecker, NamesTheFirstFaultOfEachKind) {
  // The faulty answers vary these three blocks, and several hold later faults too: with (2 0 7) in
  // place of c, columns 7 and 8 are wrong as well, yet the overlap must be the one named. A row
  // case has to leave the columns right, as columns come first: (1 2 5) still covers columns 1 and
  // 2 but moves its height from rows 0 and 1 to rows 2 and 3.
  const AnswerBlock a{1, 0, 5}, b{4, 4, 7}, c{7, 7, 3};
  struct Case {
    const char* label;
    Answer answer;
    std::string fault;  // empty for a valid answer
    FaultKind kind;
  } cases[] = {
      {"valid", answerOf({a, b, c}), "", FaultKind::height},
      {"valid in another order", answerOf({c, a, b}), "", FaultKind::height},
      {"overlap", answerOf({a, b, {2, 0, 7}}), "block 3 (2 0 7) overlaps block 1 (1 0 5)", FaultKind::overlap},
      {"past the right edge", answerOf({a, {9, 0, 4}, b, c}), "block 2 (9 0 4) reaches past the field (N = 10)",
       FaultKind::outside},
      {"past the bottom edge", answerOf({a, b, c, {0, 9, 1}}), "block 4 (0 9 1) reaches past the field (N = 10)",
       FaultKind::outside},
      {"before the field", answerOf({{-1, 0, 5}, b, c}), "block 1 (-1 0 5) lies outside the field (corners start at 0)",
       FaultKind::outside},
      {"height 0", answerOf({{1, 0, 0}, b, c}), "block 1 (1 0 0) has height 0; a block is at least 1 high",
       FaultKind::height},
      {"negative height", answerOf({a, b, {7, 7, -2}}), "block 3 (7 7 -2) has height -2; a block is at least 1 high",
       FaultKind::height},
      {"column too low", answerOf({a, b, {7, 7, 2}}), "column 7: the task says 3, the answer shows 2",
       FaultKind::column},
      {"column too high", answerOf({a, b, c, {0, 7, 1}}), "column 0: the task says 0, the answer shows 1",
       FaultKind::column},
      {"row too low", answerOf({{1, 2, 5}, b, c}), "row 0: the task says 5, the answer shows 0", FaultKind::row},
      {"row too high", answerOf({a, b, c, {1, 2, 4}}), "row 2: the task says 0, the answer shows 4", FaultKind::row},
      {"count too high", answerOf({a, b}, 3), "the count line says 3 but 2 block lines follow", FaultKind::count},
      {"count too low", answerOf({a, b, c}, 1), "the count line says 1 but 3 block lines follow", FaultKind::count},
      {"one block line", answerOf({a}, 0), "the count line says 0 but 1 block line follows", FaultKind::count},
      {"no blocks", answerOf({}), "column 1: the task says 5, the answer shows 0", FaultKind::column},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // With false as the last argument the search must end with a single fault. The kind is
    // compared for faulty answers alone; in the valid cases it just fills the table.
    std::vector<Fault> faults = findFaults(tenByTen(), c.answer, false);
    if (c.fault.empty()) {
      // Comparing the texts instead of asking for empty() makes a failure print the faults that
      // were found.
      EXPECT_EQ(messages(faults), std::vector<std::string>{});
    } else {
      // This must stop the test on failure, because the next lines read faults[0].
      ASSERT_EQ(faults.size(), 1u);
      EXPECT_EQ(faults[0].message, c.fault);
      EXPECT_EQ(faults[0].kind, c.kind);
    }
  }
}

TEST(BlockcheckChecker, ListsEveryFaultInTheFixedOrder) {
  // Faulty blocks still take part in what follows. Block 1 has height 0 but owns its cells, so
  // block 3 overlaps it in row 1. Block 2 reaches over the edge, and its part inside shows 4 in
  // column 9 and row 0. Row 1 is right all the same, since block 3 shows the 5 that the task wants
  // there.
  Answer answer = answerOf({{1, 0, 0}, {9, 0, 4}, {1, 1, 5}, {4, 4, 7}}, 5);
  EXPECT_EQ(messages(findFaults(tenByTen(), answer, true)),
            (std::vector<std::string>{
                "block 1 (1 0 0) has height 0; a block is at least 1 high",
                "block 2 (9 0 4) reaches past the field (N = 10)",
                "block 3 (1 1 5) overlaps block 1 (1 0 0)",
                "the count line says 5 but 4 block lines follow",
                "column 7: the task says 3, the answer shows 0",
                "column 8: the task says 3, the answer shows 0",
                "column 9: the task says 0, the answer shows 4",
                "row 0: the task says 5, the answer shows 4",
                "row 2: the task says 0, the answer shows 5",
                "row 7: the task says 3, the answer shows 0",
                "row 8: the task says 3, the answer shows 0",
            }));
  // The single fault must be the first entry of the full list above, not just some fault of the
  // answer.
  EXPECT_EQ(messages(findFaults(tenByTen(), answer, false)),
            std::vector<std::string>{"block 1 (1 0 0) has height 0; a block is at least 1 high"});
}

TEST(BlockcheckChecker, NamesEveryEarlierBlockAnOverlapHits) {
  // The profiles fit these four blocks, so no column or row fault mixes with the overlaps.
  Task task{4, 2, {1, 1, 1, 1}, {1, 1, 0, 0}};
  // Block 3 covers columns 1 and 2 and so hits block 1 with one half and block 2 with the other.
  // Block 4 lies on the same cells as block 3, but those already belong to blocks 1 and 2, and the
  // expected list names these first owners.
  Answer answer = answerOf({{0, 0, 1}, {2, 0, 1}, {1, 0, 1}, {1, 0, 1}});
  std::vector<Fault> all = findFaults(task, answer, true);
  EXPECT_EQ(messages(all), (std::vector<std::string>{
                               "block 3 (1 0 1) overlaps block 1 (0 0 1)",
                               "block 3 (1 0 1) overlaps block 2 (2 0 1)",
                               "block 4 (1 0 1) overlaps block 1 (0 0 1)",
                               "block 4 (1 0 1) overlaps block 2 (2 0 1)",
                           }));
  // Both numbers count blocks from 1, as the messages do.
  EXPECT_EQ(all[1].index, 3);
  EXPECT_EQ(all[1].other, 2);
  EXPECT_EQ(messages(findFaults(task, answer, false)),
            std::vector<std::string>{"block 3 (1 0 1) overlaps block 1 (0 0 1)"});

  // Blocks that only touch, at a side or a corner, do not overlap.
  Task touching{4, 2, {1, 1, 2, 2}, {1, 1, 2, 2}};
  // Four blocks tile the field, so sides and the middle corner touch. Columns 2 and 3 show the
  // higher of 2 and 1, which is 2.
  EXPECT_TRUE(findFaults(touching, answerOf({{0, 0, 1}, {2, 2, 2}, {2, 0, 1}, {0, 2, 1}}), true).empty());
}

TEST(BlockcheckChecker, CopesWithBlocksFarOutsideAndTasksNoBlockFits) {
  constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t small = std::numeric_limits<std::int64_t>::min();
  Task task{3, 2, {0, 0, 0}, {0, 0, 0}};
  // Adding K to the largest corner would overflow, so the bounds have to be tested without that
  // sum. Block 2 has two faults, the height before the place. Block 4 at (-1 -1) covers the cell
  // (0 0) and gives column 0 and row 0 their 1; block 3 lies wholly outside and must leave row 1
  // at 0.
  Answer answer = answerOf({{big, big, big}, {small, small, small}, {small, 0, 1}, {-1, -1, 1}}, big);
  EXPECT_EQ(messages(findFaults(task, answer, true)),
            (std::vector<std::string>{
                "block 1 (9223372036854775807 9223372036854775807 9223372036854775807) reaches past the field (N = 3)",
                "block 2 (-9223372036854775808 -9223372036854775808 -9223372036854775808) has height "
                "-9223372036854775808; a block is at least 1 high",
                "block 2 (-9223372036854775808 -9223372036854775808 -9223372036854775808) lies outside the field "
                "(corners start at 0)",
                "block 3 (-9223372036854775808 0 1) lies outside the field (corners start at 0)",
                "block 4 (-1 -1 1) lies outside the field (corners start at 0)",
                "the count line says 9223372036854775807 but 4 block lines follow",
                "column 0: the task says 0, the answer shows 1",
                "row 0: the task says 0, the answer shows 1",
            }));

  // No block fits when K is larger than N, but flat profiles are still shown by an answer without
  // blocks.
  Task tooSmall{3, 4, {0, 0, 0}, {0, 0, 0}};
  EXPECT_EQ(messages(findFaults(tooSmall, answerOf({}), true)), std::vector<std::string>{});
  // The message blames K and not the corner, since no corner would do here.
  EXPECT_EQ(messages(findFaults(tooSmall, answerOf({{0, 0, 1}}), false)),
            std::vector<std::string>{"block 1 (0 0 1) does not fit: K = 4 is larger than N = 3"});
}

TEST(BlockcheckChecker, HasNothingToCheckInANoAnswer) {
  Answer no;
  // Without the flag this answer would fail on column 1 of the task, as it holds no blocks.
  no.no = true;
  EXPECT_TRUE(findFaults(tenByTen(), no, true).empty());
}

TEST(BlockcheckChecker, ChecksAFullLargeField) {
  // N = 1000 tiled with 250000 blocks of 2 x 2, then one more on top.
  Task task{1000, 2, std::vector<std::int32_t>(1000, 0), std::vector<std::int32_t>(1000, 0)};
  Answer answer;
  for (std::int64_t y = 0; y < 1000; y += 2) {
    for (std::int64_t x = 0; x < 1000; x += 2) {
      // Neighbouring blocks get different heights, from 1 to 999, so the profiles have to be
      // gathered as maxima.
      std::int64_t h = 1 + (x + y) % 999;
      answer.blocks.push_back({x, y, h});
      // Reading the entry at x alone is enough, because both columns of a block are written
      // together and stay equal.
      task.xProfile[x] = task.xProfile[x + 1] = static_cast<std::int32_t>(std::max<std::int64_t>(task.xProfile[x], h));
      task.yProfile[y] = task.yProfile[y + 1] = static_cast<std::int32_t>(std::max<std::int64_t>(task.yProfile[y], h));
    }
  }
  answer.count = static_cast<std::int64_t>(answer.blocks.size());
  EXPECT_TRUE(findFaults(task, answer, true).empty());
  // The new block straddles four tiles, and its first cell (997 997) belongs to the tile at (996
  // 996). That tile is number 498 * 500 + 498 + 1 = 249499 with height 1 + 1992 % 999 = 994.
  answer.blocks.push_back({997, 997, 1});
  ++answer.count;
  EXPECT_EQ(messages(findFaults(task, answer, false)),
            std::vector<std::string>{"block 250001 (997 997 1) overlaps block 249499 (996 996 994)"});
}

// The tests' own small checker is independent of this one; on random
// arrangements and small changes to them both must agree on valid or not.
TEST(BlockcheckChecker, AgreesWithTheIndependentChecker) {
  // The fixed seed lets a failing round come back on the next run.
  std::mt19937 rng(20261222);
  int faulty = 0;
  for (int round = 0; round < 3000; ++round) {
    // As 9 is a multiple of 3, K never exceeds N: round 13 gives N = 5 and K = 2.
    testsupport::ArrangementOptions options{1 + round % 9, 1 + round % 3, round % 6, 6, round % 2 == 0};
    std::vector<testsupport::Block> blocks = testsupport::randomArrangement(rng, options);
    // The profiles are taken before the blocks are changed, so that a change can make the answer
    // wrong.
    testsupport::Task expected = testsupport::profilesOf(options.n, options.k, blocks);
    if (!blocks.empty() && round % 4 != 0) {
      testsupport::Block& changed = blocks[rng() % blocks.size()];
      // The field follows from the round, and so does K: x moves when K is 1, y when it is 2, and
      // h when it is 3.
      long long& field = (round % 3 == 0 ? changed.x : round % 3 == 1 ? changed.y : changed.h);
      field += rng() % 2 ? 1 : -1;
    } else if (round % 8 == 4) {
      // The corner may be any cell, so the added block can overlap another or reach past the edge.
      // Rounds divisible by 8 keep their arrangement unchanged and supply valid answers.
      blocks.push_back({static_cast<long long>(rng() % options.n), static_cast<long long>(rng() % options.n), 1});
    }
    Task task{options.n, options.k, {}, {}};
    for (long long v : expected.xProfile) task.xProfile.push_back(static_cast<std::int32_t>(v));
    for (long long v : expected.yProfile) task.yProfile.push_back(static_cast<std::int32_t>(v));
    std::vector<AnswerBlock> answerBlocks;
    for (const auto& b : blocks) answerBlocks.push_back({b.x, b.y, b.h});
    std::vector<Fault> faults = findFaults(task, answerOf(answerBlocks), false);
    std::optional<std::string> theirs = testsupport::checkAnswer(expected, blocks);
    // The two sides need to agree on valid or faulty alone, not on the fault they name. On a
    // mismatch one of them has a fault, and its text is the one printed.
    ASSERT_EQ(faults.empty(), !theirs.has_value())
        << "round " << round << ": " << (faults.empty() ? *theirs : faults[0].message);
    faulty += theirs.has_value();
  }
  // Without this bound the two checkers could agree on valid answers alone and the test would show
  // little.
  EXPECT_GT(faulty, 500);  // the changes do break many answers
}

}  // namespace
}  // namespace lib
