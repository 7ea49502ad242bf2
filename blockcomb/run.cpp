// The program: start-up check, the two task files, the search and the answer.

#include <cstring>
#include <memory>
#include <new>

#include "blockcomb/blockcomb.h"
#include "blockcomb/files.h"
#include "lib/oscode.h"

namespace blockcomb {

namespace {

// directory + "/" + name in a buffer of its own; nothing when memory is short.
std::unique_ptr<char[]> pathOf(const char* directory, const char* name) {
  const std::size_t directoryLength = std::strlen(directory);
  const std::size_t nameLength = std::strlen(name);
  std::unique_ptr<char[]> path(new (std::nothrow) char[directoryLength + 1 + nameLength + 1]);
  if (path) {
    std::memcpy(path.get(), directory, directoryLength);
    path[directoryLength] = '/';
    std::memcpy(path.get() + directoryLength + 1, name, nameLength + 1);
  }
  return path;
}

void writeAnswer(files::OutFile& out, const Tables& tab) {
  // Lowest level first; within a level in candidate order.
  files::writeCount(out, tab.blockNum);
  for (std::int16_t p = static_cast<std::int16_t>(tab.blockNum - 1); p >= 0; --p) {
    files::writeBlock(out, tab.re[p].x, tab.re[p].y, tab.re[p].h);
  }
}

}  // namespace

int run(const char* directory) {
  // Every table at the size of the largest field, and both paths: all the
  // memory the run will need, had before any file is touched. The tables are
  // not cleared here: reading and preparing set every entry the run uses, so
  // the pages of a small task's run are the only ones touched.
  std::unique_ptr<Tables> tab(new (std::nothrow) Tables);
  const std::unique_ptr<char[]> outPath = pathOf(directory, "BLOCK.OUT");
  const std::unique_ptr<char[]> inPath = pathOf(directory, "BLOCK.IN");
  if (!tab || !outPath || !inPath) {
    files::writeAbnormalTermination();
    return 3;
  }

  lib::failOversizeWrites();
  files::OutFile out;
  files::InFile in;
  if (!files::openOut(out, outPath.get())) {
    files::writeMessage("BLOCK.OUT cannot be opened");
    return 1;
  }
  if (!files::openIn(in, inPath.get())) {
    files::writeMessage("BLOCK.IN cannot be opened");
    files::closeOut(out);
    return 1;
  }

  const bool valid = readTask(in, *tab);
  if (in.readFailed) {
    // Numbers that the system would not hand over are no task to answer.
    files::writeMessage("BLOCK.IN cannot be read");
    files::closeIn(in);
    files::closeOut(out);
    return 1;
  }
  bool found = false;
  if (valid) {
    prepare(*tab);
    // A search that gave up (only the fuzz build's budget makes it) answers
    // as if every trial left had failed.
    found = search(*tab) == Outcome::answer;
  }
  if (found) {
    writeAnswer(out, *tab);
  } else {
    files::writeNo(out);
  }

  tab.reset();
  files::closeIn(in);
  if (!files::closeOut(out)) {
    files::writeMessage("BLOCK.OUT cannot be written");
    return 1;
  }
  return 0;
}

}  // namespace blockcomb
