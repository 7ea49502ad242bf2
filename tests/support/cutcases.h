#pragma once
// The cut settings the side-by-side tests of blockrun and blockset run the
// search with: no cut, each cut of lib/placement_cuts.h alone, and all of
// them, every one asked from the first candidate on (the complete test also
// with a budget small enough that it gives up), so that a wrong byte points
// at the cut that wrote it.

#include "lib/placement_cuts.h"

namespace testsupport {

struct CutCase {
  const char* name;
  lib::CutSettings settings;
};

inline constexpr CutCase cutCases[] = {
    {"no cut", {0, 0, 0, 1000, 0, 1}},
    {"strips", {lib::cutStrips, 0, 0, 1000, 0, 1}},
    {"boxes", {lib::cutBoxes, 0, 0, 1000, 0, 1}},
    {"memory", {lib::cutMemory, 0, 0, 1000, 0, 1}},
    {"compulsory parts", {lib::cutParts, 0, 0, 1000, 0, 1}},
    {"parts and strips", {lib::cutParts | lib::cutStrips, 0, 0, 1000, 0, 1}},
    {"complete test", {lib::cutOracle, 0, 0, 1000, 0, 1}},
    {"complete test, small budget", {lib::cutOracle, 0, 0, 20, 0, 1}},
    {"consistency", {lib::cutArcs, 0, 0, 1000, 0, 1}},
    {"consistency and memory", {lib::cutArcs | lib::cutMemory, 0, 0, 1000, 0, 1}},
    {"all", {lib::allCuts, 0, 0, 1000, 0, 1}},
};

}  // namespace testsupport
