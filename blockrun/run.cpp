// The program's main sequence: open the task files, read, place, answer.

#include <cstddef>
#include <string_view>

#include "blockrun/blockrun.h"
#include "blockrun/solver.h"
#include "lib/answer.h"
#include "blockrun/files.h"
#include "lib/oscode.h"

namespace blockrun {

namespace {

// Closes BLOCK.IN, writes the single line "NO" and closes BLOCK.OUT.
bool answerNo(files::TaskFiles& files) {
  return files::closeInput(files) && files::writeLine(files, "NO") && files::closeOutput(files);
}

// Closes BLOCK.IN, writes the level count and one line "x y h" per level in
// ascending height, and closes BLOCK.OUT.
bool answer(const Field& field, files::TaskFiles& files) {
  if (!files::closeInput(files)) return false;
  char line[3 * lib::maxDecimalLength + 2];
  std::size_t length = lib::formatDecimal(field.levelCount, line);
  if (!files::writeLine(files, std::string_view(line, length))) return false;
  for (std::int32_t j = 1; j <= field.levelCount; ++j) {
    const LevelInfo& level = field.levelTable[j];
    length = lib::formatDecimal(level.x, line);
    line[length++] = ' ';
    length += lib::formatDecimal(level.y, line + length);
    line[length++] = ' ';
    length += lib::formatDecimal(level.h, line + length);
    if (!files::writeLine(files, std::string_view(line, length))) return false;
  }
  return files::closeOutput(files);
}

bool solveTask(Field& field, files::TaskFiles& files) {
  const Outcome read = readLevels(field, files);
  if (read == Outcome::failed) return false;
  if (read == Outcome::no || placeLevels(field) == Verdict::no) return answerNo(files);
  return answer(field, files);
}

}  // namespace

int run(const char* argv0) {
  lib::failOversizeWrites();
  Field field{};
  files::TaskFiles files;
  // BLOCK.IN is opened first: when it cannot be, BLOCK.OUT stays untouched.
  if (files::openInput(files) && files::createOutput(files) && solveTask(field, files)) return 0;
  files::showFailureBox(files.failure, argv0);
  files::abandonFiles(files);
  return 1;
}

}  // namespace blockrun
