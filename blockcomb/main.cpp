// blockcomb: reads BLOCK.IN and writes BLOCK.OUT in the directory fixed when
// the program was built; no arguments, no environment.

#include "blockcomb/blockcomb.h"
#include "lib/oscode.h"

int main() {
  lib::ignoreBrokenPipe();
  return blockcomb::run(BLOCKCOMB_DIRECTORY);
}
