// The program's main sequence: open the task files, read, place, answer.

#include <cstddef>
#include <string_view>

#include "blockrun/blockrun.h"
#include "blockrun/solver.h"
#include "taskfiles/answer.h"
#include "taskfiles/blockrun_files.h"
#include "taskfiles/oscode.h"

namespace blockrun {

namespace {

// Closes BLOCK.IN, writes the single line "NO" and closes BLOCK.OUT.
bool answerNo(taskfiles::TaskFiles& files) {
  return taskfiles::closeInput(files) && taskfiles::writeLine(files, "NO") && taskfiles::closeOutput(files);
}

// Closes BLOCK.IN, writes the level count and one line "x y h" per level in
// ascending height, and closes BLOCK.OUT.
bool answer(const Field& field, taskfiles::TaskFiles& files) {
  if (!taskfiles::closeInput(files)) return false;
  char line[3 * taskfiles::maxDecimalLength + 2];
  std::size_t length = taskfiles::formatDecimal(field.levelCount, line);
  if (!taskfiles::writeLine(files, std::string_view(line, length))) return false;
  for (std::int32_t j = 1; j <= field.levelCount; ++j) {
    const LevelInfo& level = field.levelTable[j];
    length = taskfiles::formatDecimal(level.x, line);
    line[length++] = ' ';
    length += taskfiles::formatDecimal(level.y, line + length);
    line[length++] = ' ';
    length += taskfiles::formatDecimal(level.h, line + length);
    if (!taskfiles::writeLine(files, std::string_view(line, length))) return false;
  }
  return taskfiles::closeOutput(files);
}

bool solveTask(Field& field, taskfiles::TaskFiles& files) {
  const Outcome read = readLevels(field, files);
  if (read == Outcome::failed) return false;
  if (read == Outcome::no || placeLevels(field) == Verdict::no) return answerNo(files);
  return answer(field, files);
}

}  // namespace

int run(const char* argv0) {
  taskfiles::failOversizeWrites();
  Field field{};
  taskfiles::TaskFiles files;
  // BLOCK.IN is opened first: when it cannot be, BLOCK.OUT stays untouched.
  if (taskfiles::openInput(files) && taskfiles::createOutput(files) && solveTask(field, files)) return 0;
  taskfiles::showFailureBox(files.failure, argv0);
  taskfiles::abandonFiles(files);
  return 1;
}

}  // namespace blockrun
