#pragma once
// Solving a task exactly: the deductions, then the direct search (direct.h)
// and, when it spends its budget, the formula (encoding.h) on CaDiCaL; with
// fewest, then the least number of blocks by SAT calls under a tightening
// bound on the number of blocks.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "blocksolve/encoding.h"
#include "lib/tasktext.h"

namespace blocksolve {

using Clock = std::chrono::steady_clock;

struct SolveOptions {
  Model model = Model::general;
  // The search gives up when this moment has passed (with fewest: stops
  // with the fewest blocks found so far, not proven least).
  std::optional<Clock::time_point> deadline;
  // An answer with the least number of blocks (the general model only).
  bool fewest = false;
  // The direct search: whether it runs at all, and its budget of failed
  // nodes before the SAT path takes over (0 the standard budget, negative
  // none: then it decides every task alone).
  bool direct = true;
  std::int64_t directFailures = 0;
  // False leaves the SAT solver's memory to the end of the process, which
  // spares the time of taking it apart: for the program's own run only,
  // never where solve() runs again (and builds under a sanitizer release it
  // always).
  bool releaseSolver = true;
};

enum class Verdict {
  answer,     // blocks show both profiles
  no,         // no arrangement exists
  timeLimit,  // the deadline passed first
};

// What the whole task, or one part of it (parts.h), took.
struct PartStats {
  std::int64_t demands = 0;
  // The direct search: nodes (branchings), failures, and what learning did:
  // the jumps back over at least one branching and the branchings passed
  // over; whether it decided the part.
  bool directDecided = false;
  std::int64_t directNodes = 0, directFailures = 0, backjumps = 0, skipped = 0;
  double directSeconds = 0;
  // Where the budget was spent: the part's groups whose demands failed were
  // set apart and the others solved away from them first (split), with
  // whether that held.
  bool split = false, splitHeld = false;
  std::int64_t hardGroups = 0, groups = 0, hardDemands = 0;
  std::int64_t easyNodes = 0;
  double splitSeconds = 0;
  // The SAT path: the formula (over the hard groups when the split held),
  // the time to hand it to CaDiCaL and to solve.
  bool satRan = false;
  int variables = 0;
  std::int64_t clauses = 0, corners = 0;
  double handOverSeconds = 0, satSeconds = 0;
};

struct Stats {
  std::string deduction;  // why the task was answered NO without a search
  double deductionSeconds = 0;
  // The direct search over the whole task; where it spent its budget, the
  // independent parts, what finding them took, and each part's figures
  // (those solved before the verdict was known).
  PartStats whole;
  bool splitIntoParts = false;
  std::int64_t partCount = 0;
  double partsSeconds = 0;
  std::vector<PartStats> parts;
  // Over all parts: whether the direct search ran and decided every part,
  // its nodes and failures; whether the SAT path ran, and the formulas.
  bool directRan = false, directDecided = false;
  std::int64_t directNodes = 0, directFailures = 0;
  bool satRan = false;
  std::int64_t variables = 0, clauses = 0;
  // fewest: the lower bound from the profiles, the blocks of the first
  // answer and of the best, the SAT calls under a bound, whether the best
  // is proven least, and its formula (over the whole task).
  std::int64_t lowerBound = 0, firstCount = 0, bestCount = 0;
  int boundCalls = 0;
  bool proven = false;
  bool fewestRan = false;
  int fewestVariables = 0;
  std::int64_t fewestClauses = 0;
  double fewestSeconds = 0;
};

struct Outcome {
  Verdict verdict = Verdict::no;
  // The answer's blocks, tallest first, then by row, then by column.
  std::vector<lib::AnswerBlock> blocks;
  // fewest: whether blocks are proven the least number (false when the
  // deadline came first; the answer is valid all the same).
  bool least = false;
  Stats stats;
};

Outcome solve(const lib::Task& task, const SolveOptions& options);

// How many arrangements a task has (sets of blocks that show both
// profiles: a block of another height, a hidden one included, makes another
// arrangement), counted up to a limit.
struct CountOutcome {
  Verdict verdict = Verdict::no;  // answer: at least one; timeLimit: the deadline came first
  std::uint64_t count = 0;        // up to the limit (the limit: that many or more)
  // The chosen blocks of an arrangement, when there is one (not thinned).
  std::vector<lib::AnswerBlock> blocks;
  // The direct search, and the SAT path when its budget was spent: the
  // formula and the models it went through.
  std::int64_t nodes = 0, failures = 0;
  bool satRan = false;
  int variables = 0;
  std::int64_t clauses = 0, models = 0;
  double satSeconds = 0, seconds = 0;
};

CountOutcome countArrangements(const lib::Task& task, const SolveOptions& options, std::uint64_t limit);

// "none", "exactly one", "exactly N" (below the limit) or "at least LIMIT".
std::string countText(const CountOutcome& counted, std::uint64_t limit);

// The --stats line of the count.
std::string countStatsText(const CountOutcome& counted, std::uint64_t limit);

// solve() for a program that ends right after it: the SAT solver, if one
// ran, is left to the end of the process (see releaseSolver).
Outcome solveBeforeExit(const lib::Task& task, const SolveOptions& options);

// What --stats prints: one line per step, each "blocksolve: " first.
std::string statsText(const Stats& stats, double readSeconds, double checkSeconds);

// Takes away, in the order of blocks, every block that no column or row
// needs (one whose covered columns and rows all show their height through
// another block as well).
void dropUnneeded(const lib::Task& task, std::vector<lib::AnswerBlock>& blocks);

// For the one-per-level model: whether blocks hold exactly one block for
// each distinct non-zero height of the profiles and no other; a description
// of the first departure, or nothing. Always nothing for the general model.
std::optional<std::string> modelFault(const lib::Task& task, const std::vector<lib::AnswerBlock>& blocks,
                                      Model model);

}  // namespace blocksolve
