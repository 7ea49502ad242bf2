// The strip bound keeps, for every level, the starts the standing blocks
// rule out, and after a node where it held looks again only at the lines
// the newest block changed. Along random walks of a search's path, its
// answer must be that of cuts made afresh that look at every line, and a
// failure must name blocks that no complete placement keeps.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "lib/placement_cuts.h"
#include "tests/lib/placement_walks.h"

using namespace placement_walks;

namespace {

TEST(PlacementStrips, KeptBoundAnswersAsTheBoundMadeAfresh) {
  static lib::PlacementCuts kept, fresh;
  std::mt19937 rng(2614);
  std::int64_t asked = 0, failed = 0, checked = 0;
  for (int t = 0; t < 1500; ++t) {
    const Task task = randomTask(rng);
    prepare(kept, task);
    if (kept.impossible) continue;
    lib::CutCorner path[lib::cutMaxLevels + 2]{};
    std::int32_t d = 1;
    for (int step = 0; step < 60; ++step) {
      prepare(fresh, task);
      lib::LevelMask keptWhy, freshWhy;
      const bool keptHolds = lib::stripsHold(kept, d, path, keptWhy);
      const bool freshHolds = lib::stripsHold(fresh, d, path, freshWhy);
      ASSERT_EQ(keptHolds, freshHolds) << "task " << t << " step " << step << " depth " << d;
      ++asked;
      if (!freshHolds) {
        ++failed;
        // No complete placement keeps the named blocks where they stand.
        if (step % 4 == 0) {
          const int found = placementKeeping(task, freshWhy, path);
          ASSERT_NE(found, 1) << "task " << t << " step " << step << " depth " << d;
          if (found == 0) ++checked;
        }
      }
      walkOn(rng, task, path, d);
    }
  }
  // The walks reach both answers often.
  EXPECT_GT(asked, 10000);
  EXPECT_GT(failed, 1000) << failed;
  EXPECT_GT(asked - failed, 1000);
  EXPECT_GT(checked, 200) << checked;
}

}  // namespace
