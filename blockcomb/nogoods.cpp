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
// Records go when the levels above them change.

#include "blockcomb/nogoods.h"

namespace blockcomb::nogoods {

void clear(Tables& tab) {
  Nogoods& ng = tab.nogoods;
  ng.records = ng.itemCount = 0;
  const std::int32_t corners = tab.n - tab.l + 1 > 0 ? tab.n - tab.l + 1 : 0;
  for (std::int32_t index = 0; index < corners * corners; ++index) ng.at[index] = -1;
}

void drop(Tables& tab, std::int16_t level, bool inclusive) {
  Nogoods& ng = tab.nogoods;
  while (ng.records > 0) {
    const std::int32_t r = ng.records - 1;
    if (ng.level[r] > level || (ng.level[r] == level && !inclusive)) break;
    const std::int16_t greatest = ng.items[ng.start[r] + ng.size[r] - 1];
    ng.at[greatest] = ng.next[r];
    ng.itemCount = ng.start[r];
    ng.records = r;
  }
}

void applyBans(Tables& tab, std::int16_t k) {
  Nogoods& ng = tab.nogoods;
  for (std::int16_t index = 0; index < tab.br; ++index) ng.banned[index] = ng.chosen[index] = 0;
  for (std::int32_t r = ng.records - 1; r >= 0 && ng.level[r] == k; --r) {
    if (ng.size[r] == 1) ng.banned[ng.items[ng.start[r]]] = 1;
  }
}

std::int16_t record(Tables& tab, std::int16_t k, int axis, std::int32_t at, bool& banned) {
  Nogoods& ng = tab.nogoods;
  banned = false;
  if (ng.records >= maxCells || ng.itemCount + tab.i > maxCells) return -1;
  const std::int32_t K = tab.l;
  const std::int32_t start = ng.itemCount;
  std::int16_t greatestAt = -1;
  for (std::int16_t p = 0; p < tab.i; ++p) {
    const st corner = tab.el[tab.comb[p]];
    const std::int32_t position = axis == 1 ? corner.numx : corner.numy;
    if (axis == 0 || (position >= at - 2 * K + 2 && position <= at + K - 1)) {
      ng.items[ng.itemCount++] = tab.comb[p];
      greatestAt = p;
    }
  }
  const std::int32_t size = ng.itemCount - start;
  // Left uncovered by the levels above alone: kept as the whole
  // combination, which is always sound.
  if (size == 0) return record(tab, k, 0, 0, banned);
  const std::int32_t r = ng.records++;
  ng.level[r] = k;
  ng.start[r] = start;
  ng.size[r] = static_cast<std::int16_t>(size);
  const std::int16_t greatest = ng.items[start + size - 1];
  ng.next[r] = ng.at[greatest];
  ng.at[greatest] = r;
  if (size == 1) {
    ng.banned[greatest] = 1;
    banned = true;
  }
  return greatestAt;
}

bool completes(const Tables& tab, std::int16_t k, std::int16_t index) {
  const Nogoods& ng = tab.nogoods;
  if (ng.banned[index]) return true;
  for (std::int32_t r = ng.at[index]; r >= 0 && ng.level[r] == k; r = ng.next[r]) {
    bool all = true;
    for (std::int32_t p = ng.start[r]; p < ng.start[r] + ng.size[r] - 1 && all; ++p) {
      all = ng.chosen[ng.items[p]] != 0;
    }
    if (all) return true;
  }
  return false;
}

}  // namespace blockcomb::nogoods
