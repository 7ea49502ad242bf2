// blockrun: solves the task in BLOCK.IN of the current directory and writes
// BLOCK.OUT. Arguments are ignored.

#include "blockrun/blockrun.h"
#include "lib/oscode.h"

int main(int, char** argv) {
  lib::ignoreBrokenPipe();
  return blockrun::run(argv[0]);
}
