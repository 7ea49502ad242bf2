#include "blocksolve/solving.h"

#include <algorithm>
#include <memory>
#include <set>

#include <cadical.hpp>

namespace blocksolve {
namespace {

// Asks CaDiCaL to stop once the deadline has passed.
class DeadlineTerminator : public CaDiCaL::Terminator {
 public:
  explicit DeadlineTerminator(Clock::time_point deadline) : deadline_(deadline) {}
  bool terminate() override { return Clock::now() >= deadline_; }

 private:
  Clock::time_point deadline_;
};

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool expired(const SolveOptions& options) { return options.deadline && Clock::now() >= *options.deadline; }

// Takes away, in the order of blocks, every block that no column or row
// needs: one whose covered columns and rows all show their height through
// another block as well. The solver is free to choose blocks that are not
// needed (and CaDiCaL's variable elimination often does); the answer is
// valid either way, but an irredundant one is what a reader expects.
void dropUnneeded(const taskfiles::Task& task, std::vector<taskfiles::AnswerBlock>& blocks) {
  // How many blocks show the column's or row's own height there.
  std::vector<int> columnShows(task.n, 0), rowShows(task.n, 0);
  auto forEachShown = [&](const taskfiles::AnswerBlock& block, auto&& visit) {
    for (std::int64_t i = 0; i < task.k; ++i) {
      const auto x = static_cast<std::size_t>(block.x + i), y = static_cast<std::size_t>(block.y + i);
      if (task.xProfile[x] == block.h) visit(columnShows[x]);
      if (task.yProfile[y] == block.h) visit(rowShows[y]);
    }
  };
  for (const auto& block : blocks) forEachShown(block, [](int& shows) { ++shows; });
  std::vector<taskfiles::AnswerBlock> kept;
  for (const auto& block : blocks) {
    bool needed = false;
    forEachShown(block, [&](int& shows) { needed = needed || shows == 1; });
    if (needed) {
      kept.push_back(block);
    } else {
      forEachShown(block, [](int& shows) { --shows; });
    }
  }
  blocks = std::move(kept);
}

}  // namespace

Outcome solve(const taskfiles::Task& task, const SolveOptions& options) {
  Outcome outcome;
  const Clock::time_point encodeStart = Clock::now();
  Encoding encoding = encode(task, options.model);
  outcome.stats.encodeSeconds = secondsSince(encodeStart);
  outcome.stats.variables = encoding.formula.variables;
  outcome.stats.clauses = encoding.formula.clauses;
  if (!encoding.possible) {
    outcome.verdict = Verdict::no;
    outcome.stats.deduction = encoding.reason;
    return outcome;
  }
  if (expired(options)) {
    outcome.verdict = Verdict::timeLimit;
    return outcome;
  }

  const Clock::time_point solveStart = Clock::now();
  auto solver = std::make_unique<CaDiCaL::Solver>();
  solver->set("quiet", 1);
  solver->set("phase", 0);  // try "no block" first: answers without needless blocks
  // Handing over a large formula takes a while too, so the deadline is
  // looked at every so many literals.
  const std::vector<int>& literals = encoding.formula.literals;
  for (std::size_t i = 0; i < literals.size(); ++i) {
    solver->add(literals[i]);
    if (i % 65536 == 65535 && expired(options)) {
      outcome.verdict = Verdict::timeLimit;
      outcome.stats.solveSeconds = secondsSince(solveStart);
      return outcome;
    }
  }
  std::vector<int>().swap(encoding.formula.literals);  // the solver has its own copy now
  std::optional<DeadlineTerminator> terminator;
  if (options.deadline) {
    terminator.emplace(*options.deadline);
    solver->connect_terminator(&*terminator);
  }
  const int result = solver->solve();
  if (terminator) solver->disconnect_terminator();
  outcome.stats.solveSeconds = secondsSince(solveStart);

  if (result == 20) {
    outcome.verdict = Verdict::no;
  } else if (result == 10) {
    outcome.verdict = Verdict::answer;
    for (const CornerVariable& corner : encoding.formula.corners) {
      if (solver->val(corner.variable) > 0) outcome.blocks.push_back({corner.x, corner.y, corner.h, 0});
    }
    if (options.model == Model::general) dropUnneeded(task, outcome.blocks);
    std::sort(outcome.blocks.begin(), outcome.blocks.end(), [](const auto& a, const auto& b) {
      if (a.h != b.h) return a.h > b.h;
      if (a.y != b.y) return a.y < b.y;
      return a.x < b.x;
    });
  } else {
    outcome.verdict = Verdict::timeLimit;
  }
  return outcome;
}

std::optional<std::string> modelFault(const taskfiles::Task& task, const std::vector<taskfiles::AnswerBlock>& blocks,
                                      Model model) {
  if (model != Model::onePerLevel) return std::nullopt;
  std::set<std::int64_t> levels(task.xProfile.begin(), task.xProfile.end());
  levels.insert(task.yProfile.begin(), task.yProfile.end());
  levels.erase(0);
  std::set<std::int64_t> seen;
  for (const taskfiles::AnswerBlock& block : blocks) {
    if (!levels.contains(block.h))
      return "a block of height " + std::to_string(block.h) + ", which the profiles do not show";
    if (!seen.insert(block.h).second) return "two blocks of height " + std::to_string(block.h);
  }
  for (const std::int64_t h : levels) {
    if (!seen.contains(h)) return "no block of height " + std::to_string(h);
  }
  return std::nullopt;
}

}  // namespace blocksolve
