#pragma once
// blocksolve's task and answer blocks to and from the tests' own task
// structs, for the tests and benchmarks of blocksolve's core.

#include <cstdint>
#include <vector>

#include "lib/tasktext.h"
#include "tests/support/tasks.h"

namespace blocksolvetest {

inline lib::Task fromSupport(const testsupport::Task& support) {
  lib::Task task;
  task.n = support.n;
  task.k = support.k;
  for (long long v : support.xProfile) task.xProfile.push_back(static_cast<std::int32_t>(v));
  for (long long v : support.yProfile) task.yProfile.push_back(static_cast<std::int32_t>(v));
  return task;
}

inline testsupport::Task toSupport(const lib::Task& task) {
  return {task.n, task.k, {task.xProfile.begin(), task.xProfile.end()}, {task.yProfile.begin(), task.yProfile.end()}};
}

inline std::vector<testsupport::Block> toSupport(const std::vector<lib::AnswerBlock>& blocks) {
  std::vector<testsupport::Block> support;
  for (const auto& block : blocks) support.push_back({block.x, block.y, block.h});
  return support;
}

}  // namespace blocksolvetest
