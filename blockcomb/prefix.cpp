// Bounds on completing a combination within its level.
//
// Why the first success stays where it is: the positions after a prefix hold
// only candidates after its last one, and a combination that passes the
// coverage test covers every column and row of the level. So a prefix is
// passed over whole, and a position ends, when no completion could cover:
// - a column or row of the level that the prefix leaves uncovered is covered
//   by no candidate after the prefix's last one;
// - covering the uncovered columns, or rows, takes more blocks than the
//   positions left: the least number of the level's candidate intervals
//   (columns a..a+K-1 of a candidate's corner column a) that reach them, by a
//   greedy pass from the lowest uncovered one that takes the candidate
//   reaching furthest, which no cover can beat;
// - the earliest-ending uncovered column or row is covered by no candidate
//   after the latest one that a position may hold (mustReach): the next
//   position must cover it, since later positions hold later candidates.
// At the last position only the corners whose square covers everything left
// can complete the combination, so the search goes straight to them.

#include "blockcomb/prefix.h"

#include "blockcomb/board.h"

namespace blockcomb::prefix {

namespace {

using board::lowOf;

constexpr std::int16_t unbounded = 32767;

// One axis of the level: its columns (or rows), their cover counts, the
// last candidate covering each and the furthest-reaching one.
struct Axis {
  const std::int16_t* lines;
  std::int16_t count;
  const std::int16_t* covered;
  const std::int16_t* lastOn;
  const std::int16_t* furthest;
};

// canComplete on one axis that still has lines to cover: lowers reach and,
// when one position is left, narrows lastFrom..lastTo on this axis.
bool axisCanComplete(const Axis& axis, std::int32_t K, std::int32_t last, std::int16_t after,
                     std::int32_t positionsLeft, std::int16_t& reach, std::int16_t& lastFrom, std::int16_t& lastTo) {
  std::int32_t blocks = 0;
  std::int32_t coveredTo = -1;
  std::int32_t lowest = -1;
  std::int32_t highest = -1;
  for (std::int16_t p = 0; p < axis.count; ++p) {
    const std::int16_t line = axis.lines[p];
    if (axis.covered[line] != 0) continue;
    if (axis.lastOn[line] <= after) return false;
    if (axis.lastOn[line] < reach) reach = axis.lastOn[line];
    if (line > coveredTo) {
      if (++blocks > positionsLeft) return false;
      coveredTo = axis.furthest[line] + K - 1;
    }
    if (lowest < 0) lowest = line;
    highest = line;
  }
  if (positionsLeft == 1) {
    lastFrom = static_cast<std::int16_t>(lowOf(highest, K));
    lastTo = static_cast<std::int16_t>(lowest < last ? lowest : last);
  }
  return true;
}

// After the block at the last placed position, the candidate at index
// `after` (-1 for none): whether the positions left, holding later
// candidates only, can still cover what the combination leaves uncovered.
// Sets reach to the latest candidate that the next position may hold and,
// when only one position is left, the corners it may hold.
bool canComplete(Tables& tab, std::int16_t after, std::int32_t positionsLeft, std::int16_t& reach) {
  PrefixBounds& pb = tab.prefix;
  reach = unbounded;
  const std::int32_t K = tab.l;
  const std::int32_t last = tab.n - K;
  if (positionsLeft == 1) {
    pb.lastFromX = pb.lastFromY = 0;
    pb.lastToX = pb.lastToY = static_cast<std::int16_t>(last);
  }
  if (tab.coveredX < pb.nCols &&
      !axisCanComplete({pb.levelCols, pb.nCols, tab.dx, pb.lastX, pb.furthestCol}, K, last, after, positionsLeft, reach,
                       pb.lastFromX, pb.lastToX)) {
    return false;
  }
  if (tab.coveredY < pb.nRows &&
      !axisCanComplete({pb.levelRows, pb.nRows, tab.dy, pb.lastY, pb.furthestRow}, K, last, after, positionsLeft, reach,
                       pb.lastFromY, pb.lastToY)) {
    return false;
  }
  return true;
}

// At the last position, the first candidate from index `from` on that lies
// in the corners it may hold (br when none does).
std::int16_t firstCompleting(const Tables& tab, std::int16_t from) {
  const PrefixBounds& pb = tab.prefix;
  std::int32_t index = from;
  while (index < tab.br) {
    const st corner = tab.el[index];
    if (corner.numy < pb.lastFromY) {
      index = tab.elRow[pb.lastFromY];
    } else if (corner.numy > pb.lastToY) {
      return tab.br;
    } else if (corner.numx < pb.lastFromX) {
      // The first corner of this row at lastFromX or right of it.
      std::int32_t low = index + 1;
      std::int32_t high = tab.elRow[corner.numy + 1];
      while (low < high) {
        const std::int32_t middle = (low + high) / 2;
        if (tab.el[middle].numx < pb.lastFromX) {
          low = middle + 1;
        } else {
          high = middle;
        }
      }
      index = low;
    } else if (corner.numx > pb.lastToX) {
      index = tab.elRow[corner.numy + 1];
    } else {
      break;
    }
  }
  return static_cast<std::int16_t>(index);
}

}  // namespace

void prepareLevel(Tables& tab, std::int16_t k) {
  PrefixBounds& pb = tab.prefix;
  const std::int32_t K = tab.l;
  const std::int32_t last = tab.n - K;
  const Nogoods::Candidate* candidate = tab.nogoods.candidate;
  const bool anyBanned = tab.nogoods.bans > 0;
  // The last candidate, not banned, in corner rows fromB..toB (all of them)
  // whose corner column is fromA..toA: rows from the last up, in each the
  // last candidate at most toA by binary search. From a row without
  // candidates the search goes straight to the row of the last candidate
  // before it, the next row up that has some.
  auto lastIn = [&](std::int32_t fromA, std::int32_t toA, std::int32_t fromB, std::int32_t toB) {
    for (std::int32_t b = toB; b >= fromB; --b) {
      std::int32_t low = tab.elRow[b];
      std::int32_t high = tab.elRow[b + 1];
      if (low == high) {
        if (low == 0) break;
        b = tab.el[low - 1].numy + 1;
        continue;
      }
      // Every corner column allowed: the row's last candidate.
      if (toA >= last) low = high;
      while (low < high) {
        const std::int32_t middle = (low + high) / 2;
        if (tab.el[middle].numx <= toA) {
          low = middle + 1;
        } else {
          high = middle;
        }
      }
      for (std::int32_t index = low - 1; index >= tab.elRow[b] && tab.el[index].numx >= fromA; --index) {
        if (!anyBanned || !candidate[index].banned) return static_cast<std::int16_t>(index);
      }
    }
    return std::int16_t{-1};
  };
  // The greatest corner column (row) in from..to with a candidate; those of
  // banned candidates count as well, which only makes the bound looser.
  auto furthestColumn = [&](std::int32_t from, std::int32_t to) {
    for (std::int32_t a = to; a >= from; --a) {
      if ((tab.elColumns[a / 64] >> (a % 64) & 1) != 0) return static_cast<std::int16_t>(a);
    }
    return std::int16_t{-1};
  };
  auto furthestRow = [&](std::int32_t from, std::int32_t to) {
    for (std::int32_t b = to; b >= from; --b) {
      if (tab.elRow[b + 1] > tab.elRow[b]) return static_cast<std::int16_t>(b);
    }
    return std::int16_t{-1};
  };
  pb.nCols = static_cast<std::int16_t>(tab.columnsFrom[k + 1] - tab.columnsFrom[k]);
  for (std::int16_t t = 0; t < pb.nCols; ++t) {
    const std::int16_t col = tab.columnOfLevel[tab.columnsFrom[k] + t];
    const std::int32_t to = col < last ? col : last;
    pb.levelCols[t] = col;
    pb.lastX[col] = lastIn(lowOf(col, K), to, 0, last);
    pb.furthestCol[col] = furthestColumn(lowOf(col, K), to);
  }
  pb.nRows = static_cast<std::int16_t>(tab.rowsFrom[k + 1] - tab.rowsFrom[k]);
  for (std::int16_t t = 0; t < pb.nRows; ++t) {
    const std::int16_t row = tab.rowOfLevel[tab.rowsFrom[k] + t];
    const std::int32_t to = row < last ? row : last;
    pb.levelRows[t] = row;
    pb.lastY[row] = lastIn(0, last, lowOf(row, K), to);
    pb.furthestRow[row] = furthestRow(lowOf(row, K), to);
  }
}

bool sizeMayComplete(Tables& tab, std::int16_t i) {
  std::int16_t reach = unbounded;
  const bool may = canComplete(tab, -1, i, reach);
  tab.prefix.mustReach[0] = reach;
  return may;
}

std::int16_t nextCandidate(const Tables& tab, std::int16_t position, std::int16_t next) {
  const std::int16_t reach = tab.prefix.mustReach[position];
  if (next > reach) return tab.br;
  if (position + 1 == tab.i) next = firstCompleting(tab, next);
  return next > reach ? tab.br : next;
}

bool mayComplete(Tables& tab, std::int16_t position) {
  std::int16_t reach = unbounded;
  const bool may = canComplete(tab, tab.comb[position], tab.i - position - 1, reach);
  tab.prefix.mustReach[position + 1] = reach;
  return may;
}

}  // namespace blockcomb::prefix
