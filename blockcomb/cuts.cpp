// What runs when the order of trial asks the cuts, with each cut's switch;
// the cuts themselves and their arguments are in their own files.

#include "blockcomb/cuts.h"

#include "blockcomb/bits.h"
#include "blockcomb/cover.h"
#include "blockcomb/irredundant.h"
#include "blockcomb/jumps.h"
#include "blockcomb/lookahead.h"
#include "blockcomb/nogoods.h"
#include "blockcomb/prefix.h"
#include "blockcomb/questions.h"
#include "blockcomb/stacking.h"

namespace blockcomb::cuts {

namespace {

bool on(const Tables& tab, Cut cut) { return (tab.cuts & cut) != 0; }

// A record of one candidate bans it, which the prefix bounds must see.
void recordFailure(Tables& tab, std::int16_t k, int axis, std::int32_t at, std::int16_t& keep,
                   const std::uint64_t* positions = nullptr) {
  bool banned = false;
  const std::int16_t position = nogoods::record(tab, k, axis, at, banned, positions);
  if (banned && on(tab, cutPrefix)) prefix::prepareLevel(tab, k);
  if (position >= 0 && position < keep) keep = position;
}

// The positions of the combination whose blocks can take a corner covering
// a line the stacking bound blamed (columns, rows): the others leave those
// corners as they are, and the verdict rests on those alone.
void stackingBlocks(Tables& tab, const std::uint64_t* columns, const std::uint64_t* rows, std::uint64_t* positions) {
  const std::int32_t K = tab.l;
  for (std::int32_t w = 0; w <= (tab.i - 1) / 64; ++w) positions[w] = 0;
  for (std::int16_t p = 0; p < tab.i; ++p) {
    const st corner = tab.el[tab.comb[p]];
    const std::int32_t toCol = corner.numx + 2 * K - 2 < tab.n - 1 ? corner.numx + 2 * K - 2 : tab.n - 1;
    const std::int32_t toRow = corner.numy + 2 * K - 2 < tab.n - 1 ? corner.numy + 2 * K - 2 : tab.n - 1;
    const std::int32_t fromCol = corner.numx - K + 1 > 0 ? corner.numx - K + 1 : 0;
    const std::int32_t fromRow = corner.numy - K + 1 > 0 ? corner.numy - K + 1 : 0;
    if (bits::anyInRange(columns, fromCol, toCol) || bits::anyInRange(rows, fromRow, toRow)) {
      positions[p / 64] |= std::uint64_t{1} << (p % 64);
    }
  }
}

// The questions passed over a node: the blocks standing their "none" rests
// on (every one above the node's level when it names none) are what its
// level's failure rests on too.
std::int32_t nodeFailed(Tables& tab, std::int32_t node) {
  if (node < 0 || !on(tab, cutJumps)) return node;
  const Below& bw = tab.below;
  const std::int16_t k = nodeLevel(tab, node);
  if (bw.allStand) {
    jumps::restsOnAllAbove(tab, k);
    return node;
  }
  std::int32_t records[Below::maxStands];
  std::int32_t count = 0;
  for (std::uint64_t bits = bw.stands; bits != 0; bits &= bits - 1) records[count++] = bw.standRecord[__builtin_ctzll(bits)];
  jumps::restsOnBlocks(tab, k, nodePosition(tab, node), records, count, bw.fixed);
  return node;
}

}  // namespace

void clear(Tables& tab) {
  jumps::clear(tab);
  nogoods::clear(tab);
  questions::clear(tab);
}

void rowsWorthListing(const Tables& tab, std::int16_t k, std::uint64_t* rows) {
  irredundant::rowsWorthListing(tab, k, rows);
}

void levelListed(Tables& tab, std::int16_t k) {
  // No candidate chosen or banned unless the records say so.
  nogoods::applyBans(tab, k);
  if (on(tab, cutPrefix)) prefix::prepareLevel(tab, k);
  if (on(tab, cutCover)) cover::levelListed(tab);
}

bool sizeBegins(Tables& tab, std::int16_t k, std::int16_t i) {
  // What a question blamed is for the level gone back to alone.
  tab.jumps.blamed = false;
  if (on(tab, cutPrefix) && !prefix::sizeMayComplete(tab, i)) return false;
  if (on(tab, cutCover) && tab.tests >= tab.coverFrom && !cover::sizeMayComplete(tab, k, i)) return false;
  questions::enterSize(tab, k);
  return true;
}

void sizeResumed(Tables& tab, std::int16_t k, std::int16_t i) {
  static_cast<void>(k);
  tab.jumps.blamed = false;
  if (on(tab, cutPrefix)) prefix::sizeMayComplete(tab, i);
}

void sizeEnds(Tables& tab, std::int16_t k) { questions::leaveSize(tab, k); }

std::int16_t nextCandidate(const Tables& tab, std::int16_t k, std::int16_t position, std::int16_t next) {
  static_cast<void>(k);
  return on(tab, cutPrefix) ? prefix::nextCandidate(tab, position, next) : next;
}

bool mayPlace(const Tables& tab, std::int16_t k, std::int16_t position, std::int16_t index) {
  static_cast<void>(position);
  return !on(tab, cutNogoods) || !nogoods::completes(tab, k, index);
}

bool placed(Tables& tab, std::int16_t k, std::int16_t position) {
  if (on(tab, cutNogoods)) nogoods::choose(tab, tab.comb[position], 1);
  if (on(tab, cutIrredundant) && !irredundant::placed(tab, k, position)) return false;
  if (on(tab, cutPrefix) && !prefix::mayComplete(tab, position)) return false;
  return !on(tab, cutCover) || tab.tests < tab.coverFrom || cover::mayComplete(tab, k, position);
}

void removed(Tables& tab, std::int16_t k, std::int16_t position) {
  if (on(tab, cutIrredundant)) irredundant::removed(tab, k, position);
  if (on(tab, cutNogoods)) nogoods::choose(tab, tab.comb[position], 0);
}

void positionBegins(Tables& tab, std::int16_t k, std::int16_t position) {
  questions::enterPosition(tab, k, position);
}

void positionEnds(Tables& tab, std::int16_t k, std::int16_t position) {
  questions::leavePosition(tab, k, position);
}

bool acceptanceMayLead(Tables& tab, std::int16_t k, std::int16_t& keep) {
  if (on(tab, cutLookahead)) {
    std::int32_t at = 0;
    const lookahead::Blame blame = lookahead::lowerLevelsBlocked(tab, k, at);
    if (blame != lookahead::Blame::none) {
      if (on(tab, cutJumps)) jumps::lowerLevelBlocked(tab, k, blame, at);
      if (on(tab, cutNogoods)) {
        const int axis = blame == lookahead::Blame::column ? 1 : blame == lookahead::Blame::row ? 2 : 3;
        recordFailure(tab, k, axis, at, keep);
      }
      return false;
    }
  }
  if (on(tab, cutStacking) && tab.tests >= tab.stackingFrom && stacking::lowerLevelsCrowded(tab, k)) {
    std::uint64_t columns[maxWords] = {}, rows[maxWords] = {};
    stacking::linesBlamed(tab, columns, rows);
    if (on(tab, cutJumps)) jumps::lowerLevelsCrowded(tab, k, columns, rows);
    if (on(tab, cutNogoods)) {
      std::uint64_t positions[recordWords];
      stackingBlocks(tab, columns, rows, positions);
      recordFailure(tab, k, 0, 0, keep, positions);
    }
    return false;
  }
  return true;
}

void alignedCorner(Tables& tab, std::int16_t k) {
  if (on(tab, cutJumps)) jumps::alignedCorner(tab, k);
}

void accepted(Tables& tab, std::int16_t k) {
  questions::accepted(tab, k);
  jumps::accepted(tab, k);
}

void levelEntered(Tables& tab, std::int16_t k) {
  questions::levelEntered(tab, k);
  jumps::levelEntered(tab, k);
}

std::int32_t lowerLevelsFailed(Tables& tab, std::int16_t k, std::int16_t& keep) {
  // After a jump here, only the blocks the failure rests on.
  const bool blamed = tab.jumps.blamed;
  tab.jumps.blamed = false;
  if (on(tab, cutNogoods)) recordFailure(tab, k, 0, 0, keep, blamed ? tab.jumps.blame : nullptr);
  return on(tab, cutQuestions) ? nodeFailed(tab, questions::lowerLevelsFailed(tab, k)) : -1;
}

void levelFailed(Tables& tab, std::int16_t k) { questions::leaveSize(tab, k); }

std::int16_t levelToGoBackTo(Tables& tab, std::int16_t k) {
  return on(tab, cutJumps) ? jumps::failed(tab, k) : static_cast<std::int16_t>(k + 1);
}

void levelsLeft(Tables& tab, std::int16_t level) { nogoods::drop(tab, level, false); }

std::int32_t question(Tables& tab) { return nodeFailed(tab, questions::ask(tab)); }

bool searchBegins(Tables& tab) {
  if (on(tab, cutLookahead) && !lookahead::everyLevelHasAChance(tab)) return false;
  if (on(tab, cutStacking) && stacking::lowerLevelsCrowded(tab, static_cast<std::int16_t>(tab.q + 1))) return false;
  questions::enterRoot(tab);
  return true;
}

}  // namespace blockcomb::cuts
