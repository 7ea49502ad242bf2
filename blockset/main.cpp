// blockset: solves the task in BLOCK.IN of the current directory and writes
// BLOCK.OUT, one block per height level. It takes no arguments and reads no
// environment; its exit status is 1 after a written result, or the error
// number of a run-time failure report.

#include "blockset/blockset.h"
#include "lib/oscode.h"

int main() {
  lib::ignoreBrokenPipe();
  return blockset::run();
}
