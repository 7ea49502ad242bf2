#pragma once
// What the order of trial (search.cpp) asks the cuts, and all it asks. Each
// cut passes over only combinations, prefixes and acceptances below which the
// first success of the order does not lie, so the answer stays where it is;
// each family's argument opens its own file. Tables::cuts switches them.
//
// The calls come in the order of the search: a level's candidates are listed
// (columnsWorthListing, levelListed), a size begins (sizeBegins), each
// position takes candidates from nextCandidate on, each one asked mayPlace
// before and placed after it is placed (removed when it goes), a complete
// combination that passed the three tests is asked acceptanceMayLead with
// its blocks on the board (one that covers the level but shows an aligned
// corner is told alignedCorner), a level whose lower levels all failed is
// told lowerLevelsFailed, and a level that runs out is asked where to go
// back to (levelToGoBackTo). Between blocks tried the search asks due() and then
// question(), which may name an open node below which no way through lies.

#include <cstdint>

#include "blockcomb/irredundant.h"
#include "blockcomb/tables.h"

namespace blockcomb::cuts {

// Every cut's state emptied, for prepared tables.
void clear(Tables& tab);

// The corner rows worth listing at level k (of those whose rows all have a
// profile of at least d[k]), and the corner columns worth listing in row b.
void rowsWorthListing(const Tables& tab, std::int16_t k, std::uint64_t* rows);
inline const std::uint64_t* columnsWorthListing(const Tables& tab, std::int16_t k, std::int32_t b) {
  return irredundant::columnsWorthListing(tab, k, b);
}

// Level k's candidates el[0..br-1] have just been listed, for a fresh start
// or again after going back to it.
void levelListed(Tables& tab, std::int16_t k);

// Size i of level k begins, with nothing placed: false when no combination of
// that size can hold the first success. sizeResumed: the same size goes on
// with a combination being rebuilt, which then passes placed() again.
bool sizeBegins(Tables& tab, std::int16_t k, std::int16_t i);
void sizeResumed(Tables& tab, std::int16_t k, std::int16_t i);
// The size ends (every combination done, or the level accepted).
void sizeEnds(Tables& tab, std::int16_t k);

// The first candidate index from `next` on that position `position` may
// hold; anything beyond br - i + position ends the position.
std::int16_t nextCandidate(const Tables& tab, std::int16_t k, std::int16_t position, std::int16_t next);

// Candidate `index` at `position`, not overlapping the combination's other
// blocks, before it is placed: false when no combination holding it and the
// blocks before it can be the first success.
bool mayPlace(const Tables& tab, std::int16_t k, std::int16_t position, std::int16_t index);

// The block at `position` has just been placed: the cuts' state follows it;
// false when no completion of comb[0..position] can be the first success
// (the caller then calls removed and takes the block back).
bool placed(Tables& tab, std::int16_t k, std::int16_t position);
// The block at `position`, the last placed, is about to go.
void removed(Tables& tab, std::int16_t k, std::int16_t position);
// A position below the last is filled and the search moves on to the next.
void positionBegins(Tables& tab, std::int16_t k, std::int16_t position);
// The block at `position` is taken back as the search moves on from it.
void positionEnds(Tables& tab, std::int16_t k, std::int16_t position);

// The complete combination comb[0..i-1] of level k covers the level but
// shows an aligned corner.
void alignedCorner(Tables& tab, std::int16_t k);

// The complete combination comb[0..i-1] of level k passed the three tests,
// and its blocks are on the board: false when the lower levels cannot
// succeed under it. Then keep is set to the number of positions that may
// stay: i - 1 normally, fewer when every combination sharing the first keep
// + 1 blocks fails as well.
bool acceptanceMayLead(Tables& tab, std::int16_t k, std::int16_t& keep);
// The combination was accepted: the lower levels are searched under it.
void accepted(Tables& tab, std::int16_t k);

// Level k is entered afresh (not gone back to).
void levelEntered(Tables& tab, std::int16_t k);

// Every lower level failed under level k's combination, rebuilt in comb:
// keep is set as for acceptanceMayLead. Returns an open node below which no
// way through lies (level k's own or one above), or -1.
std::int32_t lowerLevelsFailed(Tables& tab, std::int16_t k, std::int16_t& keep);
// Level k ran out of sizes: it is left for the level above.
void levelFailed(Tables& tab, std::int16_t k);
// Then the search goes back to the level this returns: k + 1, or a level
// further up when no choice of the levels between can make k succeed;
// above q when nothing can.
std::int16_t levelToGoBackTo(Tables& tab, std::int16_t k);
// Levels below `level` are left: what was known about them goes.
void levelsLeft(Tables& tab, std::int16_t level);

// Whether a question may be due: cheap, asked between blocks tried.
inline bool due(const Tables& tab) {
  return (tab.cuts & cutQuestions) != 0 && tab.tests >= tab.questions.nextAsk;
}
// Asks the nodes that ran long whether a way through lies below them; the
// outermost node that has none (its index), or -1.
std::int32_t question(Tables& tab);
// An open node's level, and its position in that level's combination (-1:
// the level's size; -2: the tallest level as a whole).
inline std::int16_t nodeLevel(const Tables& tab, std::int32_t node) { return tab.questions.node[node].level; }
inline std::int16_t nodePosition(const Tables& tab, std::int32_t node) { return tab.questions.node[node].position; }

// The search begins with the tallest level (the first node); false when a
// level has no chance whatever the levels above do.
bool searchBegins(Tables& tab);

}  // namespace blockcomb::cuts
