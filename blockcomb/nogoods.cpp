// Combinations that failed below, remembered.
//
// Why the first success stays where it is: when every lower level fails
// under a combination of level k, none succeeds under any combination of k
// that contains it either, as long as the levels above k stay as they are,
// since more blocks at k only take candidates from the lower levels and add
// corners to their aligned-corner test. (The search below finds a success
// whenever there is one: the first success below a level is among the
// combinations no cut passes over.) So a combination of level k that holds a
// remembered one is passed over as soon as its prefix holds it, and a
// remembered single candidate is left out of the level's bounds altogether.
// When a lower level's column or row is what no candidate covers any more,
// only the blocks of the combination that can take a corner covering it are
// remembered: those alone leave it uncovered, whatever else the level holds.
// When a lower level is short of free corners of its own, only the blocks
// whose squares meet a corner of its own are: the others take none of them.
// When the stacking bound found lower levels crowded, only the blocks that
// can take a corner covering one of the columns and rows its verdict rests
// on (stacking::linesBlamed) are: the others leave those corners as they are.
// Likewise, when a lower level ran out and its failure rests on some blocks
// of the combination only (jumps.cpp), or a question found no way through
// below the combination for reasons resting on some of its blocks only,
// only those are remembered: with them and the levels above standing, no
// choice of the rest succeeds.
// Records go when the levels above them change.

#include "blockcomb/nogoods.h"

namespace blockcomb::nogoods {

namespace {

// Whether the square at corner meets a corner of level j's own (its least
// column value, or its least row value, is j's), free or not.
bool meetsOwnCorner(const Tables& tab, std::int16_t j, st corner) {
  const std::int32_t K = tab.l;
  const std::int32_t last = tab.n - K;
  const std::int32_t fromA = corner.numx - K + 1 > 0 ? corner.numx - K + 1 : 0;
  const std::int32_t toA = corner.numx + K - 1 < last ? corner.numx + K - 1 : last;
  const std::int32_t fromB = corner.numy - K + 1 > 0 ? corner.numy - K + 1 : 0;
  const std::int32_t toB = corner.numy + K - 1 < last ? corner.numy + K - 1 : last;
  bool exactColumn = false, tallColumn = false, exactRow = false, tallRow = false;
  for (std::int32_t a = fromA; a <= toA; ++a) {
    exactColumn = exactColumn || tab.levelOfX[a] == j;
    tallColumn = tallColumn || tab.levelOfX[a] >= j;
  }
  for (std::int32_t b = fromB; b <= toB; ++b) {
    exactRow = exactRow || tab.levelOfY[b] == j;
    tallRow = tallRow || tab.levelOfY[b] >= j;
  }
  return (exactColumn && tallRow) || (exactRow && tallColumn);
}

}  // namespace

void clear(Tables& tab) {
  Nogoods& ng = tab.nogoods;
  ng.records = ng.itemCount = 0;
  ng.atSet = 0;
  ng.bans = 0;
}

void drop(Tables& tab, std::int16_t level, bool inclusive) {
  Nogoods& ng = tab.nogoods;
  while (ng.records > 0) {
    const std::int32_t r = ng.records - 1;
    if (ng.record[r].level > level || (ng.record[r].level == level && !inclusive)) break;
    const std::int16_t greatest = ng.items[ng.record[r].start + ng.record[r].size - 1];
    ng.candidate[greatest].at = ng.record[r].next;
    ng.itemCount = ng.record[r].start;
    ng.records = r;
  }
}

void applyBans(Tables& tab, std::int16_t k) {
  Nogoods& ng = tab.nogoods;
  // Records name candidates of lists made before, so none names these.
  for (; ng.atSet < tab.br; ++ng.atSet) ng.candidate[ng.atSet].at = -1;
  for (std::int16_t index = 0; index < tab.br; ++index) ng.candidate[index].banned = ng.candidate[index].chosen = 0;
  ng.bans = 0;
  for (std::int32_t r = ng.records - 1; r >= 0 && ng.record[r].level == k; --r) {
    if (ng.record[r].size == 1 && !ng.candidate[ng.items[ng.record[r].start]].banned) {
      ng.candidate[ng.items[ng.record[r].start]].banned = 1;
      ++ng.bans;
    }
  }
}

std::int16_t record(Tables& tab, std::int16_t k, int axis, std::int32_t at, bool& banned,
                    const std::uint64_t* positions) {
  Nogoods& ng = tab.nogoods;
  banned = false;
  if (ng.records >= maxCells || ng.itemCount + tab.i > maxCells) return -1;
  const std::int32_t K = tab.l;
  const std::int32_t start = ng.itemCount;
  std::int16_t greatestAt = -1;
  for (std::int16_t p = 0; p < tab.i; ++p) {
    const st corner = tab.el[tab.comb[p]];
    const std::int32_t position = axis == 1 ? corner.numx : corner.numy;
    const bool kept = positions != nullptr ? (positions[p / 64] >> (p % 64) & 1) != 0
                      : axis == 3          ? meetsOwnCorner(tab, static_cast<std::int16_t>(at), corner)
                                           : axis == 0 || (position >= at - 2 * K + 2 && position <= at + K - 1);
    if (kept) {
      ng.items[ng.itemCount++] = tab.comb[p];
      greatestAt = p;
    }
  }
  const std::int32_t size = ng.itemCount - start;
  // Left uncovered by the levels above alone: kept as the whole
  // combination, which is always sound.
  if (size == 0) return record(tab, k, 0, 0, banned);
  const std::int32_t r = ng.records++;
  ng.record[r].level = k;
  ng.record[r].start = start;
  ng.record[r].size = static_cast<std::int16_t>(size);
  const std::int16_t greatest = ng.items[start + size - 1];
  ng.record[r].next = ng.candidate[greatest].at;
  ng.candidate[greatest].at = r;
  if (size == 1) {
    ng.bans += !ng.candidate[greatest].banned;
    ng.candidate[greatest].banned = 1;
    banned = true;
  }
  return greatestAt;
}

bool completes(const Tables& tab, std::int16_t k, std::int16_t index) {
  const Nogoods& ng = tab.nogoods;
  if (ng.candidate[index].banned) return true;
  for (std::int32_t r = ng.candidate[index].at; r >= 0 && ng.record[r].level == k; r = ng.record[r].next) {
    bool all = true;
    for (std::int32_t p = ng.record[r].start; p < ng.record[r].start + ng.record[r].size - 1 && all; ++p) {
      all = ng.candidate[ng.items[p]].chosen != 0;
    }
    if (all) return true;
  }
  return false;
}

}  // namespace blockcomb::nogoods
