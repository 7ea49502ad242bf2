#include "blocksolve/solving.h"

#include <algorithm>
#include <memory>
#include <iomanip>
#include <set>
#include <sstream>

#include <cadical.hpp>

#include "blocksolve/demands.h"
#include "blocksolve/direct.h"
#include "blocksolve/corners.h"
#include "blocksolve/parts.h"

// Builds under a sanitizer always take the SAT solver apart, so that the
// leak checker sees every allocation released.
#if defined(__SANITIZE_ADDRESS__)
#define BLOCKSOLVE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer) || __has_feature(memory_sanitizer)
#define BLOCKSOLVE_SANITIZED 1
#endif
#endif
#ifndef BLOCKSOLVE_SANITIZED
#define BLOCKSOLVE_SANITIZED 0
#endif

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

void sortBlocks(std::vector<lib::AnswerBlock>& blocks) {
  std::sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) {
    if (a.h != b.h) return a.h > b.h;
    if (a.y != b.y) return a.y < b.y;
    return a.x < b.x;
  });
}

// Hands clauses straight to CaDiCaL. Handing over a large formula takes a
// while too, so the deadline is looked at every so many literals; once it
// has passed the rest is dropped.
class SolverSink : public ClauseSink {
 public:
  SolverSink(CaDiCaL::Solver& solver, const SolveOptions& options) : solver_(solver), options_(options) {}
  void add(int literal) override {
    if (late_) return;
    if (++literals_ % 65536 == 0 && expired(options_)) {
      late_ = true;
      return;
    }
    solver_.add(literal);
  }
  bool late() const { return late_; }

 private:
  CaDiCaL::Solver& solver_;
  const SolveOptions& options_;
  std::int64_t literals_ = 0;
  bool late_ = false;
};

// Takes what the encoding would hand over and drops it, so that the number
// of variables is known and CaDiCaL can reserve them before the clauses
// come; looks at the deadline as SolverSink does.
class CountingSink : public ClauseSink {
 public:
  explicit CountingSink(const SolveOptions& options) : options_(options) {}
  void add(int) override {
    if (!late_ && ++literals_ % 65536 == 0) late_ = expired(options_);
  }
  bool late() const { return late_; }

 private:
  const SolveOptions& options_;
  std::int64_t literals_ = 0;
  bool late_ = false;
};

// The SAT side of a task: CaDiCaL with the formula, the corner variables in
// the order of the formula (row by row), and for fewest the outputs of a
// totalizer over the chosen blocks.
class SatPath {
 public:
  SatPath(const lib::Task& task, const Demands& demands, const SolveOptions& options)
      : task_(task), demands_(demands), options_(options) {}
  SatPath(const SatPath&) = delete;
  SatPath& operator=(const SatPath&) = delete;
  ~SatPath() {
    // Taking CaDiCaL apart costs a tenth of a large run; at the end of the
    // process the system takes the memory back at once.
    if (!options_.releaseSolver && !BLOCKSOLVE_SANITIZED) static_cast<void>(solver_.release());
  }

  // Builds the formula of the region; false when the deadline passed
  // first. Its figures go to the part's stats.
  bool build(const Region& region, PartStats& stats) {
    const Clock::time_point start = Clock::now();
    {
      CountingSink counting(options_);
      variables_ = encodeInto(demands_, region, counting).variables;
      if (counting.late()) {
        stats.handOverSeconds += secondsSince(start);
        return false;
      }
    }
    solver_ = std::make_unique<CaDiCaL::Solver>();
    solver_->set("quiet", 1);
    // Proving that no answer has fewer blocks goes faster without
    // CaDiCaL's preprocessing and inprocessing (on the benchmark tasks two
    // to three times).
    if (options_.fewest) solver_->configure("plain");
    solver_->set("phase", 0);  // try "no block" first: answers without needless blocks
    if (variables_ > 0) solver_->reserve(variables_);
    SolverSink sink(*solver_, options_);
    EncodedTask encoded = encodeInto(demands_, region, sink);
    corners_ = std::move(encoded.corners);
    stats.satRan = true;
    stats.variables = encoded.variables;
    stats.clauses = encoded.clauses;
    stats.corners = static_cast<std::int64_t>(corners_.size());
    stats.handOverSeconds += secondsSince(start);
    return !sink.late();
  }

  // Seeds CaDiCaL's phases: the given blocks chosen, every other corner not.
  void seed(const std::vector<lib::AnswerBlock>& blocks) {
    for (const lib::AnswerBlock& block : blocks) {
      const auto found = std::lower_bound(corners_.begin(), corners_.end(), block, [](const auto& corner, const auto& b) {
        return corner.y != b.y ? corner.y < b.y : corner.x < b.x;
      });
      if (found != corners_.end() && found->x == block.x && found->y == block.y) solver_->phase(found->variable);
    }
  }

  // 10 satisfiable, 20 unsatisfiable, 0 stopped by the deadline.
  int solve(double& seconds, int assumption = 0) {
    const Clock::time_point start = Clock::now();
    std::optional<DeadlineTerminator> terminator;
    if (options_.deadline) {
      terminator.emplace(*options_.deadline);
      solver_->connect_terminator(&*terminator);
    }
    if (assumption != 0) solver_->assume(assumption);
    const int result = solver_->solve();
    if (terminator) solver_->disconnect_terminator();
    seconds += secondsSince(start);
    return result;
  }

  // The blocks of the model.
  std::vector<lib::AnswerBlock> blocks() {
    std::vector<lib::AnswerBlock> found;
    for (const CornerVariable& corner : corners_) {
      if (solver_->val(corner.variable) > 0) found.push_back({corner.x, corner.y, corner.h, 0});
    }
    return found;
  }

  int variables() const { return variables_; }
  const std::vector<CornerVariable>& corners() const { return corners_; }
  bool chosen(const CornerVariable& corner) const { return solver_->val(corner.variable) > 0; }
  void addClause(const std::vector<int>& literals) {
    for (const int literal : literals) solver_->add(literal);
    solver_->add(0);
  }

  // Adds counters of the chosen blocks and returns the outputs of their
  // excess over the lower bounds: excess[i] is true whenever more than
  // lowerBound + i blocks are chosen, for i below slack.
  //
  // No two chosen blocks have corners in one K x K tile of the corner grid
  // (they would overlap), so the counters count tiles that hold a chosen
  // corner: K^2 times fewer inputs than corners. Each height has its own
  // totalizer; what it counts beyond the height's lower bound goes into one
  // more totalizer. An answer never has fewer blocks of a height than its
  // bound, so a bound on the sum of the excesses is a bound on the blocks,
  // and with no excess allowed every height is held to its own bound, which
  // CaDiCaL refutes far sooner than one bound over all.
  std::vector<int> countExcess(const Demands& demands, const std::vector<std::int64_t>& levelBounds,
                               std::int64_t slack) {
    const std::int32_t k = task_.k, tilesPerRow = (task_.n - k + 1 + k - 1) / k;
    // The corners of every level, tile by tile.
    std::vector<std::vector<std::pair<std::size_t, int>>> byLevel(demands.levels.size());
    for (const CornerVariable& corner : corners_) {
      const auto level = static_cast<std::size_t>(&demands.levelOf(corner.h) - demands.levels.data());
      const std::size_t tile = static_cast<std::size_t>(corner.y / k) * tilesPerRow + corner.x / k;
      byLevel[level].push_back({tile, corner.variable});
    }
    std::vector<std::vector<int>> excesses;
    for (std::size_t level = 0; level < byLevel.size(); ++level) {
      auto& corners = byLevel[level];
      std::sort(corners.begin(), corners.end());
      std::vector<std::vector<int>> tiles;
      for (std::size_t i = 0; i < corners.size();) {
        std::size_t end = i;
        while (end < corners.size() && corners[end].first == corners[i].first) ++end;
        if (end - i == 1) {
          tiles.push_back({corners[i].second});
        } else {
          const int any = newVariable();
          for (std::size_t j = i; j < end; ++j) clause({-corners[j].second, any});
          tiles.push_back({any});
        }
        i = end;
      }
      const std::int64_t bound = levelBounds[level];
      const std::vector<int> count = totalizer(std::move(tiles), bound + slack);
      if (static_cast<std::int64_t>(count.size()) > bound)
        excesses.emplace_back(count.begin() + bound, count.end());
    }
    return totalizer(std::move(excesses), slack);
  }

 private:
  int newVariable() { return ++variables_; }

  void clause(std::initializer_list<int> literals) {
    for (const int literal : literals) solver_->add(literal);
    solver_->add(0);
  }

  // A totalizer over counts in unary (outputs[i] true whenever more than i
  // of its inputs are), up to cap.
  std::vector<int> totalizer(std::vector<std::vector<int>> layer, std::int64_t cap) {
    if (layer.empty() || cap <= 0) return {};
    while (layer.size() > 1) {
      std::vector<std::vector<int>> next;
      for (std::size_t i = 0; i + 1 < layer.size(); i += 2) next.push_back(merge(layer[i], layer[i + 1], cap));
      if (layer.size() % 2 == 1) next.push_back(std::move(layer.back()));
      layer = std::move(next);
    }
    if (static_cast<std::int64_t>(layer.front().size()) > cap) layer.front().resize(static_cast<std::size_t>(cap));
    return layer.front();
  }

  // The outputs of a totalizer node over two counts in unary, up to cap.
  std::vector<int> merge(const std::vector<int>& a, const std::vector<int>& b, std::int64_t cap) {
    const std::size_t size = std::min<std::size_t>(a.size() + b.size(), static_cast<std::size_t>(cap));
    std::vector<int> outputs(size);
    for (int& output : outputs) output = newVariable();
    for (std::size_t i = 0; i <= a.size(); ++i) {
      for (std::size_t j = 0; j <= b.size(); ++j) {
        if (i + j == 0 || i + j > size) continue;
        if (i > 0) solver_->add(-a[i - 1]);
        if (j > 0) solver_->add(-b[j - 1]);
        solver_->add(outputs[i + j - 1]);
        solver_->add(0);
      }
    }
    return outputs;
  }

  const lib::Task& task_;
  const Demands& demands_;
  const SolveOptions& options_;
  std::unique_ptr<CaDiCaL::Solver> solver_;
  std::vector<CornerVariable> corners_;
  int variables_ = 0;
};

// Makes the answer as small as can be shown least: the SAT path asked for
// fewer blocks each time, until it finds none or the deadline passes.
void makeFewest(const lib::Task& task, const Demands& demands, const SolveOptions& options,
                std::optional<SatPath>& sat, Outcome& outcome) {
  const Clock::time_point start = Clock::now();
  Stats& stats = outcome.stats;
  stats.fewestRan = true;
  const std::vector<std::int64_t> levelBounds = levelLowerBounds(demands, task);
  for (const std::int64_t bound : levelBounds) stats.lowerBound += bound;
  stats.firstCount = stats.bestCount = static_cast<std::int64_t>(outcome.blocks.size());
  auto done = [&](bool proven) {
    outcome.least = stats.proven = proven;
    stats.fewestSeconds = secondsSince(start);
  };
  if (stats.bestCount <= stats.lowerBound) return done(true);
  if (!sat) {
    sat.emplace(task, demands, options);
    PartStats built;
    const bool ready = sat->build({}, built);
    stats.fewestVariables = built.variables;
    stats.fewestClauses = built.clauses;
    if (!ready) return done(false);
  }
  sat->seed(outcome.blocks);
  const std::int64_t slack = stats.bestCount - stats.lowerBound;
  const std::vector<int> excess = sat->countExcess(demands, levelBounds, slack);
  while (stats.bestCount > stats.lowerBound) {
    if (expired(options)) return done(false);
    // At most bestCount - 1 blocks: no more than bestCount - 1 - lowerBound
    // beyond the bounds.
    const auto allowed = static_cast<std::size_t>(stats.bestCount - 1 - stats.lowerBound);
    // Blocks do not overlap, so no answer holds more blocks than there are
    // tiles; a counter shorter than asked for is never reached.
    if (allowed >= excess.size()) return done(false);
    ++stats.boundCalls;
    double seconds = 0;
    const int result = sat->solve(seconds, -excess[allowed]);
    if (result == 20) return done(true);
    if (result != 10) return done(false);
    outcome.blocks = sat->blocks();
    dropUnneeded(task, outcome.blocks);
    sortBlocks(outcome.blocks);
    stats.bestCount = static_cast<std::int64_t>(outcome.blocks.size());
  }
  done(true);
}

}  // namespace

void dropUnneeded(const lib::Task& task, std::vector<lib::AnswerBlock>& blocks) {
  // How many blocks show the column's or row's own height there.
  std::vector<int> columnShows(task.n, 0), rowShows(task.n, 0);
  auto forEachShown = [&](const lib::AnswerBlock& block, auto&& visit) {
    for (std::int64_t i = 0; i < task.k; ++i) {
      const auto x = static_cast<std::size_t>(block.x + i), y = static_cast<std::size_t>(block.y + i);
      if (task.xProfile[x] == block.h) visit(columnShows[x]);
      if (task.yProfile[y] == block.h) visit(rowShows[y]);
    }
  };
  for (const auto& block : blocks) forEachShown(block, [](int& shows) { ++shows; });
  std::vector<lib::AnswerBlock> kept;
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

namespace {

// How a part came out: its verdict and blocks.
struct PartOutcome {
  Verdict verdict = Verdict::no;
  std::vector<lib::AnswerBlock> blocks;
};

// The blocks among blocks that lie in the region's groups.
std::vector<lib::AnswerBlock> blocksIn(const Demands& demands, const Region& region,
                                       const std::vector<lib::AnswerBlock>& blocks) {
  std::vector<lib::AnswerBlock> kept;
  for (const lib::AnswerBlock& block : blocks)
    if (region.hasGroup(demands.groupAt(static_cast<std::int32_t>(block.x), static_cast<std::int32_t>(block.y))))
      kept.push_back(block);
  return kept;
}

// Solves a region by the SAT path alone, its phases seeded from blocks.
PartOutcome solveBySat(const lib::Task& task, const Demands& demands, const Region& region,
                       const std::vector<lib::AnswerBlock>& seed, const SolveOptions& options, PartStats& stats) {
  PartOutcome outcome;
  SatPath sat(task, demands, options);
  if (!sat.build(region, stats)) {
    outcome.verdict = Verdict::timeLimit;
    return outcome;
  }
  sat.seed(seed);
  const int result = sat.solve(stats.satSeconds);
  if (result == 20) return outcome;
  if (result != 10) {
    outcome.verdict = Verdict::timeLimit;
    return outcome;
  }
  outcome.verdict = Verdict::answer;
  outcome.blocks = sat.blocks();
  return outcome;
}

// Runs the direct search on a region and keeps its figures.
DirectOutcome searchDirectly(const lib::Task& task, const Demands& demands, const Region& region,
                             const SolveOptions& options, PartStats& stats) {
  const Clock::time_point start = Clock::now();
  DirectOutcome direct = directSearch(task, demands, region, {options.directFailures, 0, options.deadline});
  stats.demands = static_cast<std::int64_t>(demandsOf(demands, region).size());
  stats.directDecided = direct.result != DirectResult::gaveUp;
  stats.directNodes = direct.nodes;
  stats.directFailures = direct.failures;
  stats.backjumps = direct.backjumps;
  stats.skipped = direct.skipped;
  stats.directSeconds = secondsSince(start);
  return direct;
}

PartOutcome decided(const DirectOutcome& direct) {
  PartOutcome outcome;
  outcome.verdict = direct.result == DirectResult::answer ? Verdict::answer : Verdict::no;
  outcome.blocks = direct.blocks;
  return outcome;
}

// Solves one independent part after its direct search spent the budget
// (direct: how it went, when it ran). The groups whose demands failed are
// set apart, the others solved away from every corner those could use, and
// the SAT path decides the groups set apart alone; when that split does not
// hold, the SAT path decides the whole part.
PartOutcome solveHardPart(const lib::Task& task, const Demands& demands, const Region& part, const DirectOutcome* direct,
                          const SolveOptions& options, PartStats& stats) {
  PartOutcome outcome;
  const std::vector<std::int32_t> partDemands = demandsOf(demands, part);
  stats.demands = static_cast<std::int64_t>(partDemands.size());
  if (direct) {
    Region hard, easy;
    hard.groups.assign(static_cast<std::size_t>(demands.groups), 0);
    easy.groups = hard.groups;
    for (const std::int32_t i : partDemands)
      if (direct->failed[i]) hard.groups[demands.list[i].group] = 1;
    for (std::int32_t g = 0; g < demands.groups; ++g) {
      stats.groups += part.hasGroup(g);
      stats.hardGroups += hard.groups[g];
      easy.groups[g] = part.hasGroup(g) && !hard.groups[g];
    }
    for (const std::int32_t i : partDemands) stats.hardDemands += hard.hasGroup(demands.list[i].group);
    // The others, away from every corner the groups set apart could use:
    // a demand of theirs left without support there, or that fails, takes
    // its group over to those set apart, until they stand or every group is
    // set apart.
    const Clock::time_point splitStart = Clock::now();
    while (stats.hardGroups > 0 && stats.hardGroups < stats.groups) {
      stats.split = true;
      easy.avoid = reachOf(demands, hard);
      std::vector<std::int32_t> moving = unsupported(demands, easy);
      if (moving.empty()) {
        const DirectOutcome apart = directSearch(task, demands, easy, {options.directFailures, 0, options.deadline});
        stats.easyNodes += apart.nodes;
        if (apart.result == DirectResult::answer) {
          stats.splitHeld = true;
          stats.splitSeconds = secondsSince(splitStart);
          PartOutcome hardOutcome =
              solveBySat(task, demands, hard, blocksIn(demands, hard, direct->blocks), options, stats);
          if (hardOutcome.verdict == Verdict::answer)
            hardOutcome.blocks.insert(hardOutcome.blocks.end(), apart.blocks.begin(), apart.blocks.end());
          return hardOutcome;
        }
        if (apart.result == DirectResult::gaveUp) break;
        for (const std::int32_t i : demandsOf(demands, easy))
          if (apart.failed[i]) moving.push_back(i);
      }
      if (expired(options)) {
        outcome.verdict = Verdict::timeLimit;
        return outcome;
      }
      std::int64_t moved = 0;
      for (const std::int32_t i : moving) {
        const std::int32_t g = demands.list[i].group;
        if (hard.groups[g]) continue;
        hard.groups[g] = 1;
        easy.groups[g] = 0;
        ++moved;
      }
      if (moved == 0) break;
      stats.hardGroups += moved;
      stats.hardDemands = 0;
      for (const std::int32_t i : partDemands) stats.hardDemands += hard.hasGroup(demands.list[i].group);
    }
    stats.splitSeconds = secondsSince(splitStart);
  }
  return solveBySat(task, demands, part, direct ? blocksIn(demands, part, direct->blocks) : std::vector<lib::AnswerBlock>{},
                    options, stats);
}

}  // namespace

Outcome solve(const lib::Task& task, const SolveOptions& options) {
  Outcome outcome;
  Stats& stats = outcome.stats;
  Clock::time_point start = Clock::now();
  const Demands demands = describe(task, options.model);
  std::optional<std::string> reason = deduceNo(task, demands);
  stats.deductionSeconds = secondsSince(start);
  if (reason) {
    outcome.verdict = Verdict::no;
    stats.deduction = std::move(*reason);
    return outcome;
  }
  if (expired(options)) {
    outcome.verdict = Verdict::timeLimit;
    return outcome;
  }

  // The direct search over the whole task decides nearly every task; its
  // backjumping passes over the decisions of parts a failure does not rest
  // on, so it needs no split first.
  DirectOutcome whole;
  stats.directRan = options.direct;
  if (options.direct) {
    whole = searchDirectly(task, demands, {}, options, stats.whole);
    if (whole.timedOut) {
      outcome.verdict = Verdict::timeLimit;
      return outcome;
    }
    stats.directNodes = stats.whole.directNodes;
    stats.directFailures = stats.whole.directFailures;
    stats.directDecided = stats.whole.directDecided;
  }
  std::vector<PartOutcome> partOutcomes;
  if (stats.directDecided) {
    if (whole.result == DirectResult::no) {
      outcome.verdict = Verdict::no;
      return outcome;
    }
    partOutcomes.push_back(decided(whole));
  } else {
    if (expired(options)) {
      outcome.verdict = Verdict::timeLimit;
      return outcome;
    }
    start = Clock::now();
    const std::vector<Region> parts = independentParts(demands);
    stats.splitIntoParts = true;
    stats.partCount = static_cast<std::int64_t>(parts.size());
    stats.partsSeconds = secondsSince(start);
    // A part holding every demand that failed is where the whole task's
    // search spent its budget: what it found stands for that part's.
    std::vector<std::uint8_t> failing(parts.size(), 0);
    if (options.direct)
      for (std::size_t p = 0; p < parts.size(); ++p)
        for (const std::int32_t i : demandsOf(demands, parts[p])) failing[p] = failing[p] || whole.failed[i];
    const bool onlyOneFailed = std::count(failing.begin(), failing.end(), 1) == 1;
    for (std::size_t p = 0; p < parts.size(); ++p) {
      const Region& part = parts[p];
      stats.parts.emplace_back();
      PartStats& partStats = stats.parts.back();
      PartOutcome partOutcome;
      if (parts.size() == 1 || (onlyOneFailed && failing[p])) {
        if (parts.size() > 1) partStats = stats.whole;  // the search of the whole task stands for this part's
        partOutcome = solveHardPart(task, demands, part, options.direct ? &whole : nullptr, options, partStats);
      } else {
        DirectOutcome direct;
        if (options.direct) direct = searchDirectly(task, demands, part, options, partStats);
        partOutcome = partStats.directDecided
                          ? decided(direct)
                          : solveHardPart(task, demands, part, options.direct ? &direct : nullptr, options, partStats);
        stats.directNodes += partStats.directNodes;
        stats.directFailures += partStats.directFailures;
      }
      stats.satRan = stats.satRan || partStats.satRan;
      stats.variables += partStats.variables;
      stats.clauses += partStats.clauses;
      if (partOutcome.verdict != Verdict::answer) {
        outcome.verdict = partOutcome.verdict;
        return outcome;
      }
      partOutcomes.push_back(std::move(partOutcome));
      if (expired(options)) {
        outcome.verdict = Verdict::timeLimit;
        return outcome;
      }
    }
  }
  outcome.verdict = Verdict::answer;
  for (const PartOutcome& part : partOutcomes)
    outcome.blocks.insert(outcome.blocks.end(), part.blocks.begin(), part.blocks.end());
  if (options.model == Model::general) dropUnneeded(task, outcome.blocks);
  sortBlocks(outcome.blocks);
  if (options.fewest && options.model == Model::general) {
    std::optional<SatPath> sat;
    makeFewest(task, demands, options, sat, outcome);
  }
  return outcome;
}

namespace {

// Counting by the SAT path: every model is a set S of blocks, each of the
// height of its corner, that serves every demand without overlap; the
// arrangements with exactly those blocks of that height add hidden blocks
// (lower than their corner's height) on the corners free of S. A clause
// then shuts S out: some block of S missing, or some further block on a
// corner free of S (any set other than S has one or the other).
CountOutcome countBySat(const lib::Task& task, const Demands& demands, const SolveOptions& options,
                        std::uint64_t limit, CountOutcome counted) {
  SatPath sat(task, demands, options);
  PartStats built;
  counted.satRan = true;
  if (!sat.build({}, built)) {
    counted.verdict = Verdict::timeLimit;
    return counted;
  }
  counted.variables = built.variables;
  counted.clauses = built.clauses;
  std::uint64_t total = 0;
  for (;;) {
    const int result = sat.solve(counted.satSeconds);
    if (result == 20) break;
    if (result != 10) {
      counted.verdict = Verdict::timeLimit;
      return counted;
    }
    ++counted.models;
    CornerBits blocks(demands.m);
    std::vector<int> shut;
    for (const CornerVariable& corner : sat.corners())
      if (sat.chosen(corner)) {
        blocks.set(corner.x, corner.y);
        shut.push_back(-corner.variable);
      }
    if (total == 0) {
      counted.blocks.clear();
      for (const CornerVariable& corner : sat.corners())
        if (sat.chosen(corner)) counted.blocks.push_back({corner.x, corner.y, corner.h, 0});
    }
    std::uint64_t here = 1;
    if (options.model == Model::general) {
      const CornerBits reach = overlapping(blocks, demands.k);
      std::vector<FreeCorner> free;
      for (const CornerVariable& corner : sat.corners()) {
        if (reach.test(corner.x, corner.y)) continue;
        shut.push_back(corner.variable);
        free.push_back({corner.x, corner.y, static_cast<std::uint64_t>(corner.h) - 1});
      }
      here = waysOnFree(free, demands.k, limit - total);
    }
    total = cappedAdd(total, here, limit);
    if (total >= limit) break;
    sat.addClause(shut);
  }
  counted.count = total;
  counted.verdict = total > 0 ? Verdict::answer : Verdict::no;
  return counted;
}

}  // namespace

CountOutcome countArrangements(const lib::Task& task, const SolveOptions& options, std::uint64_t limit) {
  CountOutcome counted;
  const Clock::time_point start = Clock::now();
  const Demands demands = describe(task, options.model);
  if (deduceNo(task, demands)) {
    counted.seconds = secondsSince(start);
    return counted;
  }
  if (options.direct) {
    const DirectOutcome direct = directSearch(task, demands, {}, {options.directFailures, limit, options.deadline});
    counted.nodes = direct.nodes;
    counted.failures = direct.failures;
    if (direct.timedOut) {
      counted.verdict = Verdict::timeLimit;
      counted.seconds = secondsSince(start);
      return counted;
    }
    if (direct.result != DirectResult::gaveUp) {
      counted.verdict = direct.result == DirectResult::answer ? Verdict::answer : Verdict::no;
      counted.count = direct.count;
      counted.blocks = direct.blocks;
      counted.seconds = secondsSince(start);
      return counted;
    }
  }
  if (expired(options)) {
    counted.verdict = Verdict::timeLimit;
    return counted;
  }
  counted = countBySat(task, demands, options, limit, counted);
  counted.seconds = secondsSince(start);
  return counted;
}

std::string countText(const CountOutcome& counted, std::uint64_t limit) {
  if (counted.count == 0) return "none";
  if (counted.count >= limit) return "at least " + std::to_string(limit);
  if (counted.count == 1) return "exactly one";
  return "exactly " + std::to_string(counted.count);
}

std::string countStatsText(const CountOutcome& counted, std::uint64_t limit) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(3);
  text << "blocksolve: count: " << countText(counted, limit) << ", " << counted.seconds * 1000 << " ms: direct search "
       << counted.nodes << " nodes, " << counted.failures << " failures";
  if (counted.satRan)
    text << "; SAT path " << counted.satSeconds * 1000 << " ms over " << counted.variables << " variables, "
         << counted.clauses << " clauses, " << counted.models << " models";
  text << '\n';
  return text.str();
}

Outcome solveBeforeExit(const lib::Task& task, const SolveOptions& options) {
  SolveOptions kept = options;
  kept.releaseSolver = false;
  return solve(task, kept);
}

std::string statsText(const Stats& stats, double readSeconds, double checkSeconds) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(3);
  const auto ms = [](double seconds) { return seconds * 1000; };
  text << "blocksolve: reading " << ms(readSeconds) << " ms\n";
  text << "blocksolve: deductions " << ms(stats.deductionSeconds) << " ms";
  if (!stats.deduction.empty()) text << ": NO without a search";
  text << '\n';
  if (!stats.deduction.empty()) text << "blocksolve: NO without a search: " << stats.deduction << '\n';
  auto directLine = [&](const std::string& label, const PartStats& part) {
    text << label << "direct search " << ms(part.directSeconds) << " ms: " << part.demands
         << (part.demands == 1 ? " demand, " : " demands, ") << part.directNodes << " nodes, " << part.directFailures
         << " failures, " << part.backjumps << " backjumps passing over " << part.skipped << " branchings, "
         << (part.directDecided ? "decided" : "budget spent") << '\n';
  };
  if (stats.directRan && stats.deduction.empty()) directLine("blocksolve: ", stats.whole);
  if (stats.splitIntoParts) {
    text << "blocksolve: parts: " << stats.partCount << " independent, found in " << ms(stats.partsSeconds) << " ms\n";
    for (std::size_t i = 0; i < stats.parts.size(); ++i) {
      const PartStats& part = stats.parts[i];
      const std::string label = "blocksolve: part " + std::to_string(i + 1) + ": ";
      if (stats.partCount > 1 && stats.directRan) directLine(label, part);
      if (part.split) {
        text << label << "split: " << part.hardGroups << " of " << part.groups << " groups set apart (their "
             << part.hardDemands << " demands failed), the others solved away from them in " << ms(part.splitSeconds)
             << " ms (" << part.easyNodes << " nodes): " << (part.splitHeld ? "held" : "did not hold") << '\n';
      }
      if (part.satRan) {
        text << label << "formula: " << part.variables << " variables, " << part.clauses << " clauses over "
             << part.corners << " corners, handed over in " << ms(part.handOverSeconds) << " ms\n";
        text << label << "SAT search " << ms(part.satSeconds) << " ms\n";
      }
    }
  }
  if (stats.fewestRan) {
    text << "blocksolve: fewest: lower bound " << stats.lowerBound << ", first answer " << stats.firstCount
         << " blocks, best " << stats.bestCount << (stats.proven ? " (proven least)" : " (not proven least)") << ", "
         << stats.boundCalls << " SAT calls under a bound";
    if (stats.fewestVariables > 0)
      text << " (formula: " << stats.fewestVariables << " variables, " << stats.fewestClauses << " clauses)";
    text << ", " << ms(stats.fewestSeconds) << " ms\n";
  }
  text << "blocksolve: checking " << ms(checkSeconds) << " ms\n";
  return text.str();
}

std::optional<std::string> modelFault(const lib::Task& task, const std::vector<lib::AnswerBlock>& blocks,
                                      Model model) {
  if (model != Model::onePerLevel) return std::nullopt;
  std::set<std::int64_t> levels(task.xProfile.begin(), task.xProfile.end());
  levels.insert(task.yProfile.begin(), task.yProfile.end());
  levels.erase(0);
  std::set<std::int64_t> seen;
  for (const lib::AnswerBlock& block : blocks) {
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
