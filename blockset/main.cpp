#include "blockset/blockset.h"
#include "taskfiles/oscode.h"

int main() {
  taskfiles::ignoreBrokenPipe();
  return blockset::run();
}
