#pragma once
// Oracle helpers for the fuzz targets of our own tools, blockcheck and
// blocksolve, which read the task leniently.

#include <optional>
#include <string_view>

#include "tests/support/tasks.h"

namespace fuzzing {

// The task as the tools read it, in the tests' plain form; nothing when it
// is not readable within the tools' limits.
std::optional<testsupport::Task> toolTask(std::string_view bytes);

}  // namespace fuzzing
