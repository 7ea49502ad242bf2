// blockcomb: reads BLOCK.IN and writes BLOCK.OUT in the directory fixed when
// the program was built; no arguments, no environment.

#include "blockcomb/blockcomb.h"
#include "taskfiles/oscode.h"

int main() {
  taskfiles::ignoreBrokenPipe();
  return blockcomb::run(BLOCKCOMB_DIRECTORY);
}
