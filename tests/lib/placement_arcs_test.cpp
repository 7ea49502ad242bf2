// The consistency of the levels keeps each level's list of free candidates
// from one question to the next while no block that stood or went since
// reaches its candidates. Along random walks of a search's path (deeper, a
// sibling, back several levels), every answer, its reasons and the lists
// must be those of cuts that list every level afresh.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "lib/placement_cuts.h"
#include "tests/lib/placement_walks.h"

using namespace placement_walks;

namespace {

// The question at depth d asked of cuts that keep their lists and of cuts
// made afresh: the same answer, the same reasons, the same lists.
void compareAt(lib::PlacementCuts& kept, lib::PlacementCuts& fresh, const Task& task, std::int32_t d,
               const lib::CutCorner* path, const char* where) {
  // Worked out every time, whatever it gained before.
  std::fill_n(kept.arcTried, lib::cutMaxLevels + 2, std::int64_t{0});
  prepare(fresh, task);
  lib::LevelMask keptWhy, freshWhy;
  const bool keptHolds = lib::arcsHold(kept, d, path, keptWhy);
  const bool freshHolds = lib::arcsHold(fresh, d, path, freshWhy);
  ASSERT_EQ(keptHolds, freshHolds) << where << " depth " << d;
  if (!keptHolds) {
    ASSERT_EQ(keptWhy.words[0], freshWhy.words[0]) << where << " depth " << d;
    ASSERT_EQ(keptWhy.words[1], freshWhy.words[1]) << where << " depth " << d;
    return;
  }
  for (std::int32_t e = d; e < static_cast<std::int32_t>(task.levels.size()); ++e) {
    ASSERT_EQ(kept.arcCount[e], fresh.arcCount[e]) << where << " depth " << d << " level " << e;
    for (std::int32_t i = 0; i < kept.arcCount[e]; ++i) {
      ASSERT_EQ(kept.arcLive[e][i].x, fresh.arcLive[e][i].x) << where << " level " << e << " candidate " << i;
      ASSERT_EQ(kept.arcLive[e][i].y, fresh.arcLive[e][i].y) << where << " level " << e << " candidate " << i;
      ASSERT_EQ(kept.arcDroppedBy[e][i], fresh.arcDroppedBy[e][i]) << where << " level " << e << " candidate " << i;
    }
  }
}

TEST(PlacementArcs, KeptListsAnswerAsListsMadeAfresh) {
  static lib::PlacementCuts kept, fresh;
  std::mt19937 rng(2612);
  std::int64_t asked = 0, failed = 0;
  for (int t = 0; t < 2000; ++t) {
    const Task task = randomTask(rng);
    prepare(kept, task);
    if (kept.impossible) continue;
    lib::CutCorner path[lib::cutMaxLevels + 2]{};
    std::int32_t d = 1;  // the depth asked about: path holds 1..d-1
    for (int step = 0; step < 60; ++step) {
      compareAt(kept, fresh, task, d, path, "walk");
      if (::testing::Test::HasFatalFailure()) {
        ADD_FAILURE() << "task " << t << " step " << step;
        return;
      }
      ++asked;
      lib::LevelMask why;
      if (!lib::arcsHold(fresh, d, path, why)) ++failed;
      walkOn(rng, task, path, d);
    }
  }
  // The walks reach both answers often.
  EXPECT_GT(asked, 10000);
  EXPECT_GT(failed, 1000);
  EXPECT_GT(asked - failed, 1000);
}

}  // namespace

// A failure names the path blocks it rests on: with those where they stand,
// wherever the other levels go, no complete placement exists. Checked by an
// exhaustive search of the whole task on every failure along the walks.
TEST(PlacementArcs, NoPlacementKeepsTheBlocksAFailureNames) {
  static lib::PlacementCuts cuts;
  std::mt19937 rng(2613);
  std::int64_t checked = 0;
  for (int t = 0; t < 400; ++t) {
    const Task task = randomTask(rng);
    prepare(cuts, task);
    if (cuts.impossible) continue;
    lib::CutCorner path[lib::cutMaxLevels + 2]{};
    std::int32_t d = 1;
    for (int step = 0; step < 40; ++step) {
      std::fill_n(cuts.arcTried, lib::cutMaxLevels + 2, std::int64_t{0});
      lib::LevelMask why;
      if (!lib::arcsHold(cuts, d, path, why)) {
        const int found = placementKeeping(task, why, path);
        ASSERT_NE(found, 1) << "task " << t << " step " << step << " depth " << d;
        if (found == 0) ++checked;
      }
      walkOn(rng, task, path, d);
    }
  }
  EXPECT_GT(checked, 1000) << checked;
}
