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
  // The search state takes about 1.2 MB: static, not on the stack, and zero
  // until used, so a run touches only what it needs. Every search lists its
  // candidates afresh.
  static constinit SearchState state;

  lib::failOversizeWrites();
  files::clearScreen();
  files::createOutput(taskFiles, "BLOCK.OUT");
  if (auto o = files::ioCheck(taskFiles, afterCreatingOutput); o.ended()) return o.exitStatus;
  if (auto o = readLevels(taskFiles, field); o.ended()) return o.exitStatus;
  // The search ends the program in every case: with the answer or "NO".
  state.settings = programCuts;
  return placeLevel(taskFiles, field, state, 1).exitStatus;
}

}  // namespace blockset
