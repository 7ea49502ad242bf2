#pragma once
// Asking blocksolve how many answers a task has: blockgen --unique runs
// `blocksolve --count - /dev/null` with the task on its standard input and
// reads the count from its standard output. The counting lives in
// blocksolve alone; blockgen only runs it, bounded in time and output.

#include <optional>
#include <string>

#include "lib/tasktext.h"

namespace blockgen {

enum class Answers {
  none,
  exactlyOne,
  more,
  unknown,  // blocksolve ran out of its time limit
};

struct Counted {
  Answers answers = Answers::unknown;
  std::string trouble;  // when blocksolve could not be run or failed: why
};

// Where blocksolve is: next to the running program, in the build tree
// beside it (../blocksolve/blocksolve), or on PATH; nothing when none is
// found.
std::optional<std::string> findBlocksolve(const std::string& selfDirectory, const std::string& searchPath);

// Counts the task's answers (in the one-per-level model when asked) with the
// blocksolve at program, giving it at most seconds.
Counted countAnswers(const std::string& program, const lib::Task& task, bool onePerLevel, double seconds);

}  // namespace blockgen
