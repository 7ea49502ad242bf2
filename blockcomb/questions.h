#pragma once
// A search that runs long below a node asks whether a way through lies
// below it at all (questions.cpp).

#include <cstdint>

#include "blockcomb/tables.h"

namespace blockcomb::questions {

// No node open.
void clear(Tables& tab);

// The tallest level as a whole: the first node.
void enterRoot(Tables& tab);
// Level k's current size; a filled position p of its combination (the last
// position's node is that of its accepted combination).
void enterSize(Tables& tab, std::int16_t k);
void enterPosition(Tables& tab, std::int16_t k, std::int16_t p);
// Level k was accepted: its last position's node opens, and the lower
// level's nodes come after it.
void accepted(Tables& tab, std::int16_t k);
// The nodes from level k's size (position p) on are closed.
void leaveSize(Tables& tab, std::int16_t k);
void leavePosition(Tables& tab, std::int16_t k, std::int16_t p);
// The nodes from `node` on are closed.
void leave(Tables& tab, std::int32_t node);

// Level k is entered afresh.
void levelEntered(Tables& tab, std::int16_t k);

// Every lower level has failed under level k's combination: on the second
// time since k was entered, asks whether the levels below have a way
// through with level k holding nothing at all. None means none under any
// combination of k: returns the node of level k's entry (or the deepest the
// answer rests on), else -1.
std::int32_t lowerLevelsFailed(Tables& tab, std::int16_t k);

// Asks every open node that has run long, outermost first, whether a way
// through lies below it; returns the first that has none, or -1.
std::int32_t ask(Tables& tab);

}  // namespace blockcomb::questions
