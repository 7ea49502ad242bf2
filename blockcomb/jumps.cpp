// A level that runs out goes back to the deepest level its failure rests on,
// passing over the levels between (conflict-directed backjumping), and names
// the blocks of that level the failure rests on, so that the failure is
// remembered for them alone (nogoods.cpp).
//
// Why the first success stays where it is: each open level k keeps a set
// S(k) of accepted blocks above it such that, with the blocks of S(k) where
// they are, every combination of k tried so far leads to no success, whatever
// else the levels above hold: more blocks above only take candidates from k
// and from the levels below and add corners to their aligned-corner tests,
// and every reason below fails then as well. When k runs out, S(k) holds
// that for all of k's combinations. Let m be the level of the deepest block
// of S(k) (blocks stand in re from the tallest level down) and B the blocks
// of m's combination in S(k): no choice of the levels between k and m gives
// k a way through, so going back to m (on after its accepted combination)
// passes over only combinations of those levels under which nothing
// succeeds; and, while the levels above m stay as they are, no combination
// of m holding B leads to a success either, which nogoods.cpp keeps. The
// blocks of S(k) above m join S(m): m's failures from now on rest on them
// too. With S(k) empty nothing succeeds at all: "NO".
// S(k) takes
// - blocks that meet every corner k could list (one its bound allows, worth
//   listing) that some block meets: those in the set already, then per
//   corner left the first block (of the tallest level) meeting it. With
//   those blocks standing, any other choice of the other blocks leaves k no
//   candidate it does not have now, so nothing it lists then has been missed
//   now (a combination passed over by a cut of k's own is passed over for a
//   reason that holds for a shorter list too, or, for a redundant block,
//   because a smaller combination, listed as well, does as much);
// - for a combination that covers the level but shows an aligned corner, the
//   blocks above that make it one: the corner itself when it is theirs, and
//   one more corner in its row (column) when the combination has fewer than
//   two there; more blocks only keep the corner aligned;
// - for a combination under which a lower level is left without a chance
//   (lookahead.cpp, stacking.cpp), blocks meeting every corner of that
//   level's own the verdict counted (those covering the blamed column or
//   row, or all of its own when it is short of corners) that a block above
//   meets (those the combination itself meets need none). Those bounds only
//   grow stronger as fewer corners are free, so with those blocks standing
//   they hold whatever the others do;
// - for a combination accepted, under which every lower level failed, what
//   the lower level's failure rested on, less k's own blocks (merged when
//   the lower level runs out and comes back, or jumps, here);
// - when the questions pass over a node of k, the blocks above k that their
//   "none" rests on (below.cpp names the blocks standing that took the
//   corners its refutation needed; every block above when it names none,
//   as for an aligned corner): with those standing, no way through lies
//   below the node whatever else stands, since more blocks only take
//   corners and add to the tests' counts. When the node is the last
//   position of k's accepted combination and every block of it stood in
//   the question, the blocks of k's own that the "none" rests on are what
//   k's record of the failure keeps (blame, as for a level that ran out).
// The records of failures (nogoods.cpp) hold for k's current incarnation,
// whose S(k) already holds what their failures rested on.

#include "blockcomb/jumps.h"

#include "blockcomb/bits.h"
#include "blockcomb/board.h"
#include "blockcomb/cuts.h"

namespace blockcomb::jumps {

namespace {

using Corners = Jumps::Corners;

// The set of open level k.
std::uint64_t* setOf(Tables& tab, std::int16_t k) { return tab.jumps.restsOn + tab.jumps.base[k]; }

// How many records of re, from the first of open level k's, are k's own.
std::int32_t recordsOf(const Tables& tab, std::int16_t k) {
  const std::int32_t from = tab.jumps.start[k];
  std::int32_t count = 0;
  while (from + count < tab.blockNum && tab.jumps.recordLevel[from + count] == k) ++count;
  return count;
}

void addRecord(std::uint64_t* set, std::int32_t r) { set[r / 64] |= std::uint64_t{1} << (r % 64); }
bool hasRecord(const std::uint64_t* set, std::int32_t r) { return (set[r / 64] >> (r % 64) & 1) != 0; }

// The deepest (last) record of a set among records 0..count-1, -1 for none.
std::int32_t deepestOf(const std::uint64_t* set, std::int32_t count) {
  for (std::int32_t w = (count - 1) / 64; w >= 0 && count > 0; --w) {
    std::uint64_t bits = set[w];
    if (w == (count - 1) / 64 && count % 64 != 0) bits &= (std::uint64_t{1} << (count % 64)) - 1;
    if (bits != 0) return w * 64 + 63 - __builtin_clzll(bits);
  }
  return -1;
}

// The words of a set of corner columns that hold any: those of columns
// 0..N - K.
int wordsOf(const Tables& tab) { return (tab.n - tab.l) / 64 + 1; }

// An empty set of corners. Only the rows the last set touched (dirtyFrom
// ..dirtyTo) can hold bits.
void emptyCorners(const Tables& tab, Corners& c) {
  const int words = wordsOf(tab);
  for (std::int32_t b = c.dirtyFrom; b <= c.dirtyTo; ++b) {
    for (int w = 0; w < words; ++w) c.row[b][w] = 0;
  }
  c.fromB = tab.n;
  c.toB = -1;
  c.dirtyFrom = tab.n;
  c.dirtyTo = -1;
}

// Adds the corners columns x rows.
void addProduct(const Tables& tab, Corners& c, const std::uint64_t* columns, const std::uint64_t* rows) {
  const int words = wordsOf(tab);
  for (int v = 0; v < words; ++v) {
    std::uint64_t bits = rows[v];
    const std::int32_t top = tab.n - tab.l - 64 * v;  // the last corner row in this word
    if (top < 63) bits &= (std::uint64_t{1} << (top + 1)) - 1;
    if (bits == 0) continue;
    const std::int32_t first = v * 64 + __builtin_ctzll(bits);
    const std::int32_t last = v * 64 + 63 - __builtin_clzll(bits);
    for (; bits != 0; bits &= bits - 1) {
      const std::int32_t b = v * 64 + __builtin_ctzll(bits);
      for (int w = 0; w < words; ++w) c.row[b][w] |= columns[w];
    }
    if (first < c.fromB) c.fromB = first;
    if (last > c.toB) c.toB = last;
  }
  if (c.fromB < c.dirtyFrom) c.dirtyFrom = c.fromB;
  if (c.toB > c.dirtyTo) c.dirtyTo = c.toB;
}

// Narrows c's rows fromB..toB past the empty ones at either end.
void narrow(const Tables& tab, Corners& c) {
  const int words = wordsOf(tab);
  auto empty = [&c, words](std::int32_t b) {
    std::uint64_t any = 0;
    for (int w = 0; w < words; ++w) any |= c.row[b][w];
    return any == 0;
  };
  while (c.fromB <= c.toB && empty(c.fromB)) ++c.fromB;
  while (c.toB >= c.fromB && empty(c.toB)) --c.toB;
}

// Takes from c the corners whose square meets the block at (x, y); whether
// it took any.
bool takes(const Tables& tab, Corners& c, std::int32_t x, std::int32_t y) {
  const std::int32_t K = tab.l;
  const std::int32_t last = tab.n - K;
  std::int32_t fromB = board::lowOf(y, K);
  std::int32_t toB = y + K - 1 < last ? y + K - 1 : last;
  if (fromB < c.fromB) fromB = c.fromB;
  if (toB > c.toB) toB = c.toB;
  if (fromB > toB) return false;
  const std::int32_t fromA = board::lowOf(x, K);
  const std::int32_t toA = x + K - 1 < last ? x + K - 1 : last;
  std::uint64_t zone[maxWords];
  bits::rangeOf(fromA, toA, zone);
  const int fromW = fromA / 64, toW = toA / 64;
  bool took = false;
  for (std::int32_t b = fromB; b <= toB; ++b) {
    for (int w = fromW; w <= toW; ++w) {
      if ((c.row[b][w] & zone[w]) == 0) continue;
      c.row[b][w] &= ~zone[w];
      took = true;
    }
  }
  if (took) narrow(tab, c);
  return took;
}

// Adds to set enough accepted blocks that every corner of c that a block
// meets is met by one of them: the blocks in the set already, then for each
// corner left the first block (of the tallest level) that meets it. With the
// combination under way (withCombination), the corners its blocks meet need
// none.
void blocksMeeting(const Tables& tab, Corners& c, bool withCombination, std::uint64_t* set) {
  // The blocks that count (the records of re, and the combination when it
  // counts) all stand on the board, so the corners free there meet none of
  // them: they go first, and once nothing is left no block adds to the set.
  const int words = wordsOf(tab);
  for (std::int32_t b = c.fromB; b <= c.toB; ++b) {
    for (int w = 0; w < words; ++w) c.row[b][w] &= ~tab.board.freeRow[b][w];
  }
  narrow(tab, c);
  if (withCombination) {
    for (std::int16_t p = 0; p < tab.placed && c.fromB <= c.toB; ++p) {
      takes(tab, c, tab.el[tab.comb[p]].numx, tab.el[tab.comb[p]].numy);
    }
  }
  for (std::int16_t r = 0; r < tab.blockNum && c.fromB <= c.toB; ++r) {
    if (hasRecord(set, r)) takes(tab, c, tab.re[r].x, tab.re[r].y);
  }
  for (std::int16_t r = 0; r < tab.blockNum && c.fromB <= c.toB; ++r) {
    if (!hasRecord(set, r) && takes(tab, c, tab.re[r].x, tab.re[r].y)) addRecord(set, r);
  }
}

// The corner rows whose least row value is level j's.
void exactRowsOf(const Tables& tab, std::int16_t j, std::uint64_t* rows) {
  for (int w = 0; w < maxWords; ++w) rows[w] = tab.rowsOf[j][w] & (j < tab.q ? ~tab.rowsOf[j + 1][w] : ~std::uint64_t{0});
}

// Adds the corners of level j's own that cover column (axis 1) or row (axis
// 2) p: those on the corner lines lowOf(p)..p whose least value is j's, across
// every corner line tall enough.
void coveringLine(const Tables& tab, int axis, std::int32_t p, Corners& c) {
  const std::int16_t j = axis == 1 ? tab.levelOfCol[p] : tab.levelOfRow[p];
  const std::int32_t last = tab.n - tab.l;
  std::uint64_t along[maxWords];
  if (axis == 1) {
    for (int w = 0; w < maxWords; ++w) along[w] = tab.exactColumnsOf[j][w];
  } else {
    exactRowsOf(tab, j, along);
  }
  std::uint64_t range[maxWords];
  bits::rangeOf(board::lowOf(p, tab.l), p < last ? p : last, range);
  for (int w = 0; w < maxWords; ++w) along[w] &= range[w];
  if (axis == 1) {
    addProduct(tab, c, along, tab.rowsOf[j]);
  } else {
    addProduct(tab, c, tab.columnsOf[j], along);
  }
}

// For an aligned corner at (col, row), the corner of record self (-1: of
// the combination): the records above that make it one, at most three
// (none when the combination alone does). Returns how many.
std::int32_t witnessNeeds(const Tables& tab, std::int16_t self, std::int16_t col, std::int16_t row, std::int16_t* needs) {
  std::int32_t count = 0;
  if (self >= 0) needs[count++] = self;
  std::int32_t inRow = self >= 0, inCol = self >= 0;
  for (std::int16_t p = 0; p < tab.placed; ++p) {
    const st corner = tab.el[tab.comb[p]];
    inRow += corner.numy == row;
    inCol += corner.numx == col;
  }
  // The first records found are of the tallest levels there are.
  for (std::int16_t r = 0; r < tab.blockNum && (inRow < 2 || inCol < 2); ++r) {
    if (r == self) continue;
    const bool forRow = inRow < 2 && tab.re[r].y == row;
    const bool forCol = inCol < 2 && tab.re[r].x == col;
    if (!forRow && !forCol) continue;
    needs[count++] = r;
    inRow += forRow;
    inCol += forCol;
  }
  return count;
}

}  // namespace

void levelEntered(Tables& tab, std::int16_t k) {
  Jumps& jp = tab.jumps;
  // The open levels' sets lie one after another from the tallest down.
  jp.base[k] = k == tab.q ? 0 : jp.base[k + 1] + jp.start[k + 1] / 64 + 1;
  jp.start[k] = tab.blockNum;
  for (std::int32_t w = 0; w <= tab.blockNum / 64; ++w) jp.restsOn[jp.base[k] + w] = 0;
}

void accepted(Tables& tab, std::int16_t k) {
  for (std::int16_t r = static_cast<std::int16_t>(tab.blockNum - tab.i); r < tab.blockNum; ++r) tab.jumps.recordLevel[r] = k;
}

void alignedCorner(Tables& tab, std::int16_t k) {
  // Of the aligned corners, the one whose deepest record above is the
  // earliest.
  std::int16_t best[3];
  std::int32_t bestCount = -1, bestDeepest = 0;
  std::int16_t needs[3];
  auto aligned = [&tab](std::int16_t col, std::int16_t row) {
    return tab.dx[col] > 1 && tab.dy[row] > 1 && tab.cornersInRow[row] > 1 && tab.cornersInCol[col] > 1;
  };
  auto consider = [&](std::int16_t self, st corner) {
    if (!aligned(corner.numx, corner.numy)) return false;
    const std::int32_t count = witnessNeeds(tab, self, corner.numx, corner.numy, needs);
    if (count == 0) return true;
    std::int32_t deepest = 0;
    for (std::int32_t t = 0; t < count; ++t) deepest = needs[t] > deepest ? needs[t] : deepest;
    if (bestCount < 0 || deepest < bestDeepest) {
      bestCount = count;
      bestDeepest = deepest;
      for (std::int32_t t = 0; t < count; ++t) best[t] = needs[t];
    }
    return false;
  };
  for (std::int16_t p = 0; p < tab.placed; ++p) {
    if (consider(-1, tab.el[tab.comb[p]])) return;
  }
  for (std::int16_t r = 0; r < tab.blockNum; ++r) {
    if (consider(r, st{tab.re[r].x, tab.re[r].y})) return;
  }
  for (std::int32_t t = 0; t < bestCount; ++t) addRecord(setOf(tab, k), best[t]);
}

void lowerLevelBlocked(Tables& tab, std::int16_t k, lookahead::Blame blame, std::int32_t at) {
  Corners& c = tab.jumps.corners;
  emptyCorners(tab, c);
  if (blame == lookahead::Blame::column) {
    coveringLine(tab, 1, at, c);
  } else if (blame == lookahead::Blame::row) {
    coveringLine(tab, 2, at, c);
  } else if (blame == lookahead::Blame::short_) {
    // Every corner of the level's own: its least column value, or its
    // least row value, is the level's.
    const std::int16_t j = static_cast<std::int16_t>(at);
    std::uint64_t exactRows[maxWords];
    exactRowsOf(tab, j, exactRows);
    addProduct(tab, c, tab.exactColumnsOf[j], tab.rowsOf[j]);
    addProduct(tab, c, tab.columnsOf[j], exactRows);
  }
  blocksMeeting(tab, c, true, setOf(tab, k));
}

void lowerLevelsCrowded(Tables& tab, std::int16_t k, const std::uint64_t* columns, const std::uint64_t* rows) {
  Corners& c = tab.jumps.corners;
  emptyCorners(tab, c);
  for (int axis = 1; axis <= 2; ++axis) {
    const std::uint64_t* lines = axis == 1 ? columns : rows;
    for (int w = 0; w < maxWords; ++w) {
      std::uint64_t bits = lines[w];
      while (bits != 0) {
        const std::int32_t p = w * 64 + __builtin_ctzll(bits);
        bits &= bits - 1;
        coveringLine(tab, axis, p, c);
      }
    }
  }
  blocksMeeting(tab, c, true, setOf(tab, k));
}

void restsOnAllAbove(Tables& tab, std::int16_t k) {
  std::uint64_t* set = setOf(tab, k);
  for (std::int32_t r = 0; r < tab.jumps.start[k]; ++r) addRecord(set, r);
}

void restsOnBlocks(Tables& tab, std::int16_t k, std::int16_t p, const std::int32_t* records, std::int32_t count,
                   std::int32_t standing) {
  Jumps& jp = tab.jumps;
  std::uint64_t* set = setOf(tab, k);
  const std::int32_t from = jp.start[k];
  const std::int32_t size = recordsOf(tab, k);
  // Blamed only for the node of the last position of k's accepted
  // combination, every block of which stood in the question.
  const bool blame = p >= 0 && p == size - 1 && from + size <= standing;
  if (blame) {
    for (std::int32_t w = 0; w <= (size - 1) / 64; ++w) jp.blame[w] = 0;
  }
  for (std::int32_t t = 0; t < count; ++t) {
    const std::int32_t r = records[t];
    if (r < from) {
      addRecord(set, r);
    } else if (blame && r < from + size) {
      addRecord(jp.blame, size - 1 - (r - from));
    }
  }
  jp.blamed = blame;
}

std::int16_t failed(Tables& tab, std::int16_t k) {
  Jumps& jp = tab.jumps;
  std::uint64_t* set = setOf(tab, k);
  // The blocks that meet a corner k could list: the rows worth listing by
  // the columns worth listing in each.
  std::uint64_t rows[maxWords];
  cuts::rowsWorthListing(tab, k, rows);
  std::uint64_t rowsAll[maxWords] = {}, rowsExact[maxWords] = {};
  for (int w = 0; w < maxWords; ++w) {
    std::uint64_t bits = rows[w];
    while (bits != 0) {
      const std::int32_t b = w * 64 + __builtin_ctzll(bits);
      bits &= bits - 1;
      bits::setBit(cuts::columnsWorthListing(tab, k, b) == tab.columnsOf[k] ? rowsAll : rowsExact, b);
    }
  }
  Corners& c = jp.corners;
  emptyCorners(tab, c);
  addProduct(tab, c, tab.columnsOf[k], rowsAll);
  addProduct(tab, c, tab.exactColumnsOf[k], rowsExact);
  blocksMeeting(tab, c, false, set);
  jp.blamed = false;
  const std::int32_t deepest = deepestOf(set, tab.blockNum);
  if (deepest < 0) return static_cast<std::int16_t>(tab.q + 1);
  const std::int16_t back = jp.recordLevel[deepest];
  // The records above the level gone back to join its set; its own, the
  // last of re (in descending candidate order, position p at start + i - 1
  // - p), are the positions of its combination the failure rests on.
  const std::int32_t from = jp.start[back];
  std::uint64_t* into = setOf(tab, back);
  for (std::int32_t w = 0; w <= (from - 1) / 64 && from > 0; ++w) {
    std::uint64_t bits = set[w];
    if (w == (from - 1) / 64 && from % 64 != 0) bits &= (std::uint64_t{1} << (from % 64)) - 1;
    into[w] |= bits;
  }
  const std::int32_t count = recordsOf(tab, back);
  for (std::int32_t w = 0; w <= (count - 1) / 64; ++w) jp.blame[w] = 0;
  for (std::int32_t r = from; r <= deepest; ++r) {
    if (hasRecord(set, r)) addRecord(jp.blame, count - 1 - (r - from));
  }
  jp.blamed = true;
  return back;
}

}  // namespace blockcomb::jumps
