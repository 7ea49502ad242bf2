// The order of trial: for each level, from the tallest down, the first
// combination of its candidates, by size and then in lexicographic order,
// whose blocks do not overlap, cover every column and row of the level and
// show no aligned corners; going back to the level above, and on after its
// accepted combination, when a level has none left; "NO" when the tallest
// level runs out.
//
// Combinations are built position by position in lexicographic order: each
// position takes the candidates after the one before it, and a prefix whose
// blocks overlap is passed over whole, as the overlap skip of the rules does
// (every combination with that prefix fails the placement test). That alone
// visits the combinations that the literal search tests, less some that its
// skips pass over too, and stops at the same first success. Everything else
// that is passed over is passed over by the cuts (cuts.h); each passes over
// only what cannot hold the first success, so the answer stays the same.
//
// A cut may also say that no way through lies below an open node of the
// search: a level as a whole, a level's current size, or a position of a
// level's combination with the blocks before it. The search then goes back
// to that node, taking back every level below it, and goes on after it: with
// the next candidate at that position, or the next size.

#include "blockcomb/search.h"

#include "blockcomb/bits.h"
#include "blockcomb/blockcomb.h"
#include "blockcomb/board.h"
#include "blockcomb/cuts.h"
#include "lib/searchbudget.h"

namespace blockcomb {

namespace order {

void clear(Tables& tab) {
  for (std::int16_t p = 0; p < tab.n; ++p) {
    tab.dx[p] = tab.dy[p] = 0;
    tab.cornersInCol[p] = tab.cornersInRow[p] = 0;
    for (int w = 0; w < maxWords; ++w) tab.combRow[p][w] = 0;
  }
  tab.blockNum = tab.placed = tab.i = tab.br = 0;
  tab.coveredX = tab.coveredY = tab.multiX = tab.multiY = 0;
  tab.tests = 0;
  tab.gaveUp = false;
}

}  // namespace order

namespace {

using bits::anyInRange;
using bits::clearBit;
using bits::setBit;

// --- The combination under construction -----------------------------------

void placeAt(Tables& tab, std::int16_t position, std::int16_t index, std::int16_t h) {
  const st corner = tab.el[index];
  tab.comb[position] = index;
  tab.placed = static_cast<std::int16_t>(position + 1);
  setBit(tab.combRow[corner.numy], corner.numx);
  ++tab.cornersInCol[corner.numx];
  ++tab.cornersInRow[corner.numy];
  for (std::int32_t col = corner.numx; col < corner.numx + tab.l; ++col) {
    ++tab.dx[col];
    if (tab.dx[col] == 1 && tab.x[col] == h) ++tab.coveredX;
    if (tab.dx[col] == 2) ++tab.multiX;
  }
  for (std::int32_t row = corner.numy; row < corner.numy + tab.l; ++row) {
    ++tab.dy[row];
    if (tab.dy[row] == 1 && tab.y[row] == h) ++tab.coveredY;
    if (tab.dy[row] == 2) ++tab.multiY;
  }
}

// Takes back the block at the last placed position.
void removeLast(Tables& tab, std::int16_t h) {
  --tab.placed;
  const st corner = tab.el[tab.comb[tab.placed]];
  clearBit(tab.combRow[corner.numy], corner.numx);
  --tab.cornersInCol[corner.numx];
  --tab.cornersInRow[corner.numy];
  for (std::int32_t col = corner.numx; col < corner.numx + tab.l; ++col) {
    if (tab.dx[col] == 1 && tab.x[col] == h) --tab.coveredX;
    if (tab.dx[col] == 2) --tab.multiX;
    --tab.dx[col];
  }
  for (std::int32_t row = corner.numy; row < corner.numy + tab.l; ++row) {
    if (tab.dy[row] == 1 && tab.y[row] == h) --tab.coveredY;
    if (tab.dy[row] == 2) --tab.multiY;
    --tab.dy[row];
  }
}

// Takes back the blocks at positions p and later, telling the cuts; the
// search goes on at position p after comb[p].
void takeBackTo(Tables& tab, std::int16_t k, std::int16_t p) {
  cuts::positionEnds(tab, k, p);
  while (tab.placed > p) {
    cuts::removed(tab, k, static_cast<std::int16_t>(tab.placed - 1));
    removeLast(tab, tab.d[k]);
  }
}

// Placement test: whether the square at corner overlaps a block of the
// combination. Those come earlier in row-major order, so only rows
// b-K+1..b can hold their corners, and row b only left of a. (Candidates
// never overlap a block of a taller level.)
bool overlapsCombination(const Tables& tab, st corner) {
  const std::int32_t K = tab.l;
  if (K == 1) return false;
  const std::int32_t last = tab.n - K;
  const std::int32_t lo = board::lowOf(corner.numx, K);
  const std::int32_t hi = corner.numx + K - 1 < last ? corner.numx + K - 1 : last;
  for (std::int32_t b = board::lowOf(corner.numy, K); b < corner.numy; ++b) {
    if (anyInRange(tab.combRow[b], lo, hi)) return true;
  }
  return corner.numx > 0 && anyInRange(tab.combRow[corner.numy], lo, corner.numx - 1);
}

// Coverage test: every column and row of the level covered.
bool coversLevel(const Tables& tab, std::int16_t k) {
  return tab.coveredX >= tab.dnumx[k] && tab.coveredY >= tab.dnumy[k];
}

// Aligned-corner test: a block corner in a column and a row that two or more
// of the combination's blocks cover, with a further block corner in its row
// and another in its column; block corners of taller levels count too.
bool hasAlignedCorner(const Tables& tab) {
  if (tab.multiX == 0 || tab.multiY == 0) return false;
  auto aligned = [&tab](std::int16_t col, std::int16_t row) {
    return tab.dx[col] > 1 && tab.dy[row] > 1 && tab.cornersInRow[row] > 1 && tab.cornersInCol[col] > 1;
  };
  for (std::int16_t p = 0; p < tab.placed; ++p) {
    const st corner = tab.el[tab.comb[p]];
    if (aligned(corner.numx, corner.numy)) return true;
  }
  for (std::int16_t p = 0; p < tab.blockNum; ++p) {
    if (aligned(tab.re[p].x, tab.re[p].y)) return true;
  }
  return false;
}

// The combination's blocks on the board, in the order of the records of re
// they become when accepted (the level's blocks stand there in descending
// candidate order), and off it again in the reverse order: the board takes
// blocks back last come, first gone.
void occupyCombination(Tables& tab) {
  for (std::int16_t p = static_cast<std::int16_t>(tab.i - 1); p >= 0; --p) board::occupy(tab, tab.el[tab.comb[p]]);
}

void releaseCombination(Tables& tab) {
  for (std::int16_t p = 0; p < tab.i; ++p) board::release(tab, tab.el[tab.comb[p]]);
}

// The accepted combination joins re, in descending candidate order within
// the level, as the answer wants it reversed. Its blocks stay on the board
// and their corners stay counted.
void acceptCombination(Tables& tab, std::int16_t h) {
  for (std::int16_t j = static_cast<std::int16_t>(tab.i - 1); j >= 0; --j) {
    const st corner = tab.el[tab.comb[j]];
    tab.re[tab.blockNum] = list{corner.numx, corner.numy, h};
    ++tab.blockNum;
  }
}

// The combination under way is emptied without telling the cuts about each
// block (they are told that its size ended, or that the level was accepted).
void clearCombination(Tables& tab) {
  for (std::int16_t p = 0; p < tab.placed; ++p) {
    const st corner = tab.el[tab.comb[p]];
    clearBit(tab.combRow[corner.numy], corner.numx);
  }
  tab.placed = 0;
  for (std::int16_t p = 0; p < tab.n; ++p) tab.dx[p] = tab.dy[p] = 0;
  tab.coveredX = tab.coveredY = tab.multiX = tab.multiY = 0;
}

// The blocks of level k, the last records of re, leave the board; their
// records stay. Returns how many there are.
std::int16_t takeBackLevel(Tables& tab, std::int16_t k) {
  const std::int16_t h = tab.d[k];
  std::int16_t count = 0;
  for (std::int16_t p = static_cast<std::int16_t>(tab.blockNum - 1); p >= 0 && tab.re[p].h == h; --p) {
    const st corner{tab.re[p].x, tab.re[p].y};
    board::release(tab, corner);
    --tab.cornersInCol[corner.numx];
    --tab.cornersInRow[corner.numy];
    ++count;
  }
  return count;
}

// Level k is entered afresh: its candidates listed.
void enterLevel(Tables& tab, std::int16_t k) {
  listCandidates(tab, k);
  cuts::levelListed(tab, k);
}

// Goes back to level k, the lowest accepted one: its blocks leave the board,
// its candidates are listed again (the same list as before) and, when
// rebuild is set, comb and i become its accepted combination, whose records
// leave re; otherwise the records leave re and i is their number.
void reopenLevel(Tables& tab, std::int16_t k, bool rebuild) {
  const std::int16_t h = tab.d[k];
  const std::int16_t count = takeBackLevel(tab, k);
  cuts::levelsLeft(tab, k);
  enterLevel(tab, k);
  if (!rebuild) {
    tab.blockNum = static_cast<std::int16_t>(tab.blockNum - count);
    tab.i = count;
    return;
  }
  // The level's records stand in descending candidate order: the last one
  // is the first in list order.
  tab.i = 0;
  for (std::int16_t index = 0; index < tab.br && tab.blockNum > 0; ++index) {
    const list& record = tab.re[tab.blockNum - 1];
    if (record.h != h || record.x != tab.el[index].numx || record.y != tab.el[index].numy) continue;
    tab.comb[tab.i] = index;
    ++tab.i;
    --tab.blockNum;
  }
}

// Places comb[0..keep-1] again, as the cuts see them now. Returns the
// positions kept: keep, or the first one under which the cuts see no first
// success.
std::int16_t replay(Tables& tab, std::int16_t k, std::int16_t keep) {
  cuts::sizeResumed(tab, k, tab.i);
  for (std::int16_t p = 0; p < keep; ++p) {
    placeAt(tab, p, tab.comb[p], tab.d[k]);
    if (!cuts::placed(tab, k, p)) {
      cuts::removed(tab, k, p);
      removeLast(tab, tab.d[k]);
      return p;
    }
  }
  return keep;
}

enum class LevelEnd { accepted, failed, jumped, givenUp };

// Searches level k whose candidates are listed: afresh from size `size`
// (keep < 0), or with comb[0..i-1] rebuilt, keeping its first keep
// positions and going on at position keep after comb[keep]. When a cut names
// an open node above this level below which no way through lies, the
// combination is emptied and `jumped` returned with the node.
LevelEnd searchLevel(Tables& tab, std::int16_t k, std::int32_t size, std::int16_t keep, std::int32_t& node) {
  const std::int16_t h = tab.d[k];
  const fromTo bounds = tab.dFromTo[k];
  std::int16_t position = 0;  // the position being filled
  std::int16_t next = 0;      // the next candidate to try there
  bool underWay = false;      // the size's combinations are under way
  if (keep >= 0) {
    size = tab.i;
    position = replay(tab, k, keep);
    next = static_cast<std::int16_t>(tab.comb[position] + 1);
    cuts::positionEnds(tab, k, position);
    underWay = true;
  }
  for (; size <= bounds.to && size <= tab.br; ++size) {
    const std::int16_t i = static_cast<std::int16_t>(size);
    if (!underWay) {
      tab.i = i;
      if (!cuts::sizeBegins(tab, k, i)) continue;
      position = 0;
      next = 0;
    }
    underWay = false;
    bool sizeDone = false;
    while (!sizeDone) {
      next = cuts::nextCandidate(tab, k, position, next);
      if (next > tab.br - i + position) {
        if (position == 0) break;
        --position;
        next = static_cast<std::int16_t>(tab.comb[position] + 1);
        takeBackTo(tab, k, position);
        continue;
      }
      if (lib::searchBudgetSpent() || tab.tests >= tab.testLimit) {
        takeBackTo(tab, k, 0);
        tab.gaveUp = true;
        return LevelEnd::givenUp;
      }
      ++tab.tests;
      if (cuts::due(tab)) {
        node = cuts::question(tab);
        if (node >= 0) {
          const std::int16_t p = cuts::nodePosition(tab, node);
          if (cuts::nodeLevel(tab, node) != k || p == -2) {
            takeBackTo(tab, k, 0);
            cuts::sizeEnds(tab, k);
            return LevelEnd::jumped;
          }
          if (p == -1) {
            // This size has no way through: on with the next.
            takeBackTo(tab, k, 0);
            break;
          }
          // Position p and what it holds: on after comb[p].
          next = static_cast<std::int16_t>(tab.comb[p] + 1);
          takeBackTo(tab, k, p);
          position = p;
          continue;
        }
      }
      const std::int16_t index = next++;
      if (overlapsCombination(tab, tab.el[index]) || !cuts::mayPlace(tab, k, position, index)) continue;
      placeAt(tab, position, index, h);
      if (!cuts::placed(tab, k, position)) {
        cuts::removed(tab, k, position);
        removeLast(tab, h);
        continue;
      }
      if (position + 1 < i) {
        cuts::positionBegins(tab, k, position);
        ++position;
        continue;
      }
      // Complete: the coverage and aligned-corner tests decide, then
      // whether the lower levels have a chance under it.
      if (coversLevel(tab, k) && hasAlignedCorner(tab)) {
        cuts::alignedCorner(tab, k);
      } else if (coversLevel(tab, k)) {
        occupyCombination(tab);
        std::int16_t kept = static_cast<std::int16_t>(i - 1);
        if (cuts::acceptanceMayLead(tab, k, kept)) {
          acceptCombination(tab, h);
          cuts::accepted(tab, k);
          clearCombination(tab);
          return LevelEnd::accepted;
        }
        releaseCombination(tab);
        if (kept < i - 1) {
          // Every combination sharing comb[0..kept] fails as well.
          next = static_cast<std::int16_t>(tab.comb[kept] + 1);
          takeBackTo(tab, k, kept);
          position = kept;
          continue;
        }
      }
      cuts::removed(tab, k, position);
      removeLast(tab, h);
    }
    cuts::sizeEnds(tab, k);
  }
  cuts::levelFailed(tab, k);
  return LevelEnd::failed;
}

Outcome searchFrom(Tables& tab) {
  std::int16_t k = tab.q;
  std::int32_t size = tab.dFromTo[k].from;
  std::int16_t keep = -1;
  enterLevel(tab, k);
  cuts::levelEntered(tab, k);
  while (true) {
    std::int32_t node = -1;
    const LevelEnd end = searchLevel(tab, k, size, keep, node);
    if (end == LevelEnd::givenUp) return Outcome::givenUp;
    if (end == LevelEnd::accepted) {
      --k;
      if (k < tab.bottom) return Outcome::answer;
      enterLevel(tab, k);
      cuts::levelEntered(tab, k);
      size = tab.dFromTo[k].from;
      keep = -1;
      continue;
    }
    if (end == LevelEnd::failed) {
      // Back to the level above, or to the deepest one the failure rests
      // on, taking back every level between.
      const std::int16_t back = cuts::levelToGoBackTo(tab, k);
      if (back > tab.q) return Outcome::no;
      for (std::int16_t m = static_cast<std::int16_t>(k + 1); m < back; ++m) {
        tab.blockNum = static_cast<std::int16_t>(tab.blockNum - takeBackLevel(tab, m));
      }
      k = back;
      reopenLevel(tab, k, true);
      keep = static_cast<std::int16_t>(tab.i - 1);
      node = cuts::lowerLevelsFailed(tab, k, keep);
    }
    // A node has no way through below it; level k, open, holds nothing
    // placed. Back to that node, taking back every level below it, and on
    // after it.
    while (node >= 0) {
      const std::int16_t j = cuts::nodeLevel(tab, node);
      const std::int16_t p = cuts::nodePosition(tab, node);
      node = -1;
      if (p == -2) return Outcome::no;
      if (j == k) {
        // Level k's combination was rebuilt after its lower levels failed.
        if (p >= 0) {
          if (p < keep) keep = p;
        } else {
          cuts::sizeEnds(tab, k);
          size = tab.i + 1;
          keep = -1;
        }
        break;
      }
      for (std::int16_t m = static_cast<std::int16_t>(k + 1); m < j; ++m) {
        tab.blockNum = static_cast<std::int16_t>(tab.blockNum - takeBackLevel(tab, m));
      }
      k = j;
      if (p == -1) {
        reopenLevel(tab, k, false);
        cuts::sizeEnds(tab, k);
        size = tab.i + 1;
        keep = -1;
      } else {
        reopenLevel(tab, k, true);
        keep = p;
        // The node of the last position: the lower levels have no way
        // through under the whole combination.
        if (p == tab.i - 1) node = cuts::lowerLevelsFailed(tab, k, keep);
      }
    }
  }
}

}  // namespace

Outcome search(Tables& tab) {
  if (tab.bottom > tab.q) return Outcome::answer;  // every value is 0
  if (!cuts::searchBegins(tab)) return Outcome::no;
  return searchFrom(tab);
}

}  // namespace blockcomb
