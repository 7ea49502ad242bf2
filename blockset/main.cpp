#include "blockset/blockset.h"
#include "lib/oscode.h"

int main() {
  lib::ignoreBrokenPipe();
  return blockset::run();
}
