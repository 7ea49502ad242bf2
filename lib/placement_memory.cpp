// The memory of failed sub-placements.
//
// When the levels from some depth on cannot all be placed, the search knows
// why: the depths whose blocks its reasons rest on (the depths that took the
// candidates of a level left with none, those a deeper failure handed up,
// those a bound rested on). With those blocks where they are, and whatever
// stands elsewhere, no complete placement exists, since more blocks only
// take candidates away. So whenever the search comes back to a path that
// puts every one of those depths at the same corner, the node below the
// deepest of them fails at once, for the same reasons: it would find the
// same failure again. It is enough to look at the node right below the
// deepest reason, for a path that agrees there agrees at every node below it.
//
// Each failure is kept with its deepest reason t, in a ring of memorySlots
// per depth (the oldest goes first), so the memory is fixed in size.

#include "lib/placement_cuts.h"
#include "lib/placement_internal.h"

namespace lib {

void rememberFailure(PlacementCuts& cuts, const LevelMask& reasons, const CutCorner* path) {
  const std::int32_t count = levelCountOf(reasons);
  if (count == 0 || count > memoryMembers) return;
  RememberedFailure f;
  f.count = 0;
  std::int32_t deepest = 0;
  forEachLevel(reasons, [&](std::int32_t e) {
    f.depths[f.count] = static_cast<std::uint8_t>(e);
    f.corners[f.count] = path[e];
    ++f.count;
    deepest = e;
  });
  std::uint8_t& next = cuts.failureNext[deepest];
  cuts.failures[deepest][next] = f;
  next = static_cast<std::uint8_t>((next + 1) % memorySlots);
  if (cuts.failureCount[deepest] < memorySlots) ++cuts.failureCount[deepest];
}

bool rememberedFailure(const PlacementCuts& cuts, std::int32_t d, const CutCorner* path, LevelMask& reasons) {
  const std::int32_t t = d - 1;
  if (t < 1) return false;
  for (std::int32_t i = 0; i < cuts.failureCount[t]; ++i) {
    const RememberedFailure& f = cuts.failures[t][i];
    // Deepest first: the deepest corners of the path change most often, so
    // a failure that does not hold is mostly told at once.
    bool holds = true;
    for (std::int32_t m = f.count - 1; m >= 0 && holds; --m) {
      const CutCorner c = path[f.depths[m]];
      holds = c.x == f.corners[m].x && c.y == f.corners[m].y;
    }
    if (!holds) continue;
    reasons = LevelMask{};
    for (std::int32_t m = 0; m < f.count; ++m) addLevel(reasons, f.depths[m]);
    return true;
  }
  return false;
}

}  // namespace lib
