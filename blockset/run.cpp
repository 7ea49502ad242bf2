// The main sequence of blockset.

#include "blockset/blockset.h"
#include "lib/oscode.h"

namespace blockset {

namespace {

constexpr files::CodeLocation afterCreatingOutput{0x0000, 0x0010};

}  // namespace

int run() {
  TaskFiles taskFiles;
  Field field;
  // The candidate lists of the search take about a megabyte: static, not on
  // the stack, and zero until used, so a run touches only what it needs.
  // Every search lists them afresh.
  static constinit SearchState state;

  lib::failOversizeWrites();
  files::clearScreen();
  files::createOutput(taskFiles, "BLOCK.OUT");
  if (auto o = files::ioCheck(taskFiles, afterCreatingOutput); o.ended()) return o.exitStatus;
  if (auto o = readLevels(taskFiles, field); o.ended()) return o.exitStatus;
  // The search ends the program in every case: with the answer or "NO".
  return placeLevel(taskFiles, field, state, 1).exitStatus;
}

}  // namespace blockset
