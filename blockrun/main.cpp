// blockrun: solves the task in BLOCK.IN of the current directory and writes
// BLOCK.OUT. Arguments are ignored.

#include "blockrun/blockrun.h"
#include "taskfiles/oscode.h"

int main(int, char** argv) {
  taskfiles::ignoreBrokenPipe();
  return blockrun::run(argv[0]);
}
