#pragma once
// The order of trial's own state, for preparing tables.

#include "blockcomb/tables.h"

namespace blockcomb::order {

// No block accepted, no combination under way, nothing tried.
void clear(Tables& tab);

}  // namespace blockcomb::order
