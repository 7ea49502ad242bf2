/*
 * Reads the bytes with the tools' own lib::readTask and copies a readable task into the type that
 * checkBlocks takes; any other result becomes nothing.
 */
#include "fuzz/tools.h"

#include <variant>

#include "lib/tasktext.h"

namespace fuzzing {

std::optional<testsupport::Task> toolTask(std::string_view bytes) {
  auto read = lib::readTask(bytes);
  const auto* task = std::get_if<lib::Task>(&read);
  if (task == nullptr) return std::nullopt;
  testsupport::Task plain{task->n, task->k, {}, {}};
  plain.xProfile.assign(task->xProfile.begin(), task->xProfile.end());
  plain.yProfile.assign(task->yProfile.begin(), task->yProfile.end());
  return plain;
}

}  // namespace fuzzing
