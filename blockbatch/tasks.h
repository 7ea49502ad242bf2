#pragma once
// The task files of a batch: files named on the command line, and the files
// called *.in (any case, BLOCK.IN among them) found in directories named on
// it, searched depth-first in the byte order of their names.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace blockbatch {

// True for a name ending in ".in" in any case.
bool isTaskName(std::string_view name);

// The tasks of the operands in their order, or the reason why an operand
// cannot be used (missing, unreadable, neither a file nor a directory).
// Symbolic links to directories are not followed inside a search.
std::variant<std::vector<std::string>, std::string> findTasks(const std::vector<std::string>& operands);

}  // namespace blockbatch
