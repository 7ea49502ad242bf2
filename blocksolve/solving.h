#pragma once
// Solving a task exactly: encode it, hand the formula to CaDiCaL, and read
// the blocks off the model.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "blocksolve/encoding.h"
#include "taskfiles/tasktext.h"

namespace blocksolve {

using Clock = std::chrono::steady_clock;

struct SolveOptions {
  Model model = Model::general;
  // The search gives up when this moment has passed.
  std::optional<Clock::time_point> deadline;
};

enum class Verdict {
  answer,     // blocks show both profiles
  no,         // no arrangement exists
  timeLimit,  // the deadline passed first
};

struct Stats {
  int variables = 0;
  std::int64_t clauses = 0;
  double encodeSeconds = 0, solveSeconds = 0;
  std::string deduction;  // why the task was answered NO without a search
};

struct Outcome {
  Verdict verdict = Verdict::no;
  // The answer's blocks, tallest first, then by row, then by column.
  std::vector<taskfiles::AnswerBlock> blocks;
  Stats stats;
};

Outcome solve(const taskfiles::Task& task, const SolveOptions& options);

// For the one-per-level model: whether blocks hold exactly one block for
// each distinct non-zero height of the profiles and no other; a description
// of the first departure, or nothing. Always nothing for the general model.
std::optional<std::string> modelFault(const taskfiles::Task& task, const std::vector<taskfiles::AnswerBlock>& blocks,
                                      Model model);

}  // namespace blocksolve
