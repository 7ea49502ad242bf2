#pragma once
// The task files of a batch: files named on the command line, and the files
// called *.in (any case, BLOCK.IN among them) found in directories named on
// it, searched depth-first in the byte order of their names; the part of
// them a shard runs; and each task read once for all its runs.

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "blockbatch/options.h"
#include "blockbatch/verdicts.h"
#include "lib/tasktext.h"

namespace blockbatch {

struct TaskEntry {
  std::string path;      // as found: the operand, joined with the path inside a directory operand
  std::string relative;  // the path inside its directory operand, or the file operand's base name
};

// True for a name ending in ".in" in any case.
bool isTaskName(std::string_view name);

// The tasks of the operands in their order, or the reason why an operand
// cannot be used (missing, unreadable, neither a file nor a directory).
// Symbolic links to directories are not followed inside a search.
std::variant<std::vector<TaskEntry>, std::string> findTasks(const std::vector<std::string>& operands);

// The tasks of the shard-th part, by position: part I of N holds the
// positions from (I - 1) * T / N up to I * T / N of the T tasks. first
// receives the position of the first.
std::vector<TaskEntry> shardOf(std::vector<TaskEntry> tasks, const Shard& shard, std::size_t& first);

// The jury's answer to a task under DIR: the relative path with ".in"
// turned into ".out" in the same case ("BLOCK.IN" into "BLOCK.OUT").
std::string juryAnswerPath(const std::string& directory, const std::string& relative);

// The most a task file may hold: a task in the common form is far smaller.
inline constexpr std::size_t maxTaskBytes = 16u << 20;

// One task as the runs of its programs share it.
struct LoadedTask {
  std::string bytes;
  lib::Task task;
  std::string error;  // not empty: the programs are not run (why)
  Existence jury;     // with --answers: what the jury's answer says
};

std::shared_ptr<const LoadedTask> loadTask(const TaskEntry& entry, const std::optional<std::string>& answers);

}  // namespace blockbatch
