// The bound on covering what a combination's prefix leaves uncovered, on the
// tasks it was made for: in each, one level's first accepted combination lies
// behind a great many prefixes whose later positions cannot cover the rest.
// With the bound alone (every other cut off) the search ends within a
// budget of blocks that it does not end within without the bound, with
// every cut but it, or with the bound checked only after the budget; and
// writes the fixture's bytes, which the whole search without the bound gives
// too (after 250 000 to 25 million blocks tried).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "blockcomb/blockcomb.h"
#include "tests/blockcomb/hard.h"
#include "tests/blockcomb/solve.h"
#include "tests/support/tasks.h"

namespace {

using blockcombtest::fixture;

struct Outcome {
  bool gaveUp;
  std::string bytes;
};

Outcome runWith(blockcomb::Tables& tab, const testsupport::Task& task, std::uint32_t cuts, std::int64_t coverFrom) {
  tab.cuts = cuts;
  tab.coverFrom = coverFrom;
  tab.testLimit = 30000;
  const blockcombtest::Solved solved = blockcombtest::solve(tab, task);
  return {tab.gaveUp, blockcombtest::answerBytes(solved.no, solved.blocks)};
}

TEST(BlockcombCover, EndsTasksWhosePrefixesCannotCompleteTheirCover) {
  auto tab = std::make_unique<blockcomb::Tables>();
  for (const char* name : {"blockcomb-seed26-random100-1240", "blockcomb-climb64-randomN", "blockcomb-climb51-many-levels"}) {
    const testsupport::Task task = blockcombtest::readAsBlockcomb(fixture(std::string(name) + ".in"));
    const std::string expected = fixture(std::string(name) + ".out");
    const Outcome alone = runWith(*tab, task, blockcomb::cutCover, 0);
    EXPECT_FALSE(alone.gaveUp) << name;
    EXPECT_EQ(alone.bytes, expected) << name;
    const Outcome all = runWith(*tab, task, blockcomb::allCuts, 2048);
    EXPECT_FALSE(all.gaveUp) << name;
    EXPECT_EQ(all.bytes, expected) << name;
    EXPECT_TRUE(runWith(*tab, task, 0, 0).gaveUp) << name;
    EXPECT_TRUE(runWith(*tab, task, blockcomb::allCuts & ~blockcomb::cutCover, 0).gaveUp) << name;
    EXPECT_TRUE(runWith(*tab, task, blockcomb::allCuts, 30000).gaveUp) << name;
  }
}

}  // namespace
