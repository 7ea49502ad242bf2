// blockrun's pruned search against the literal one: on every task that the
// literal search finishes within its budget, both write the same BLOCK.OUT.
// Tasks come from random arrangements (one block per distinct height, hidden
// blocks included), perturbed profiles, repeated heights, random runs, the
// two profiles of different arrangements of the same heights, and the
// families of the hunts (crowded strips and boxes, near misses), over N
// 1..100 and K 1..10, with fixed seeds. The solver's search is compared
// whole and without its first-path walk, so that the jumping search meets
// every task, and with each of its cuts alone and all of them from the first
// candidate on, so that a wrong byte points at the cut that wrote it. The
// hard tasks' expected bytes are checked against the literal search and the
// plainer pruned one of tests/blockrun/plain.h.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "blockrun/solver.h"
#include "blockrun/files.h"
#include "tests/blockrun/literal.h"
#include "tests/blockrun/plain.h"
#include "tests/support/cutcases.h"
#include "tests/support/hardtasks.h"
#include "tests/support/process.h"
#include "tests/support/tasks.h"

namespace {

struct Profiles {
  std::int32_t n = 0, k = 0;
  std::vector<std::int32_t> x, y;  // N values, sometimes one more (the closing value)
};

std::string describe(const Profiles& p) {
  std::ostringstream text;
  text << p.n << ' ' << p.k << " /";
  for (const auto* values : {&p.x, &p.y}) {
    for (const std::int32_t v : *values) text << ' ' << v;
    text << " /";
  }
  return text.str();
}

int uniform(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

Profiles fromTask(const testsupport::Task& task) {
  Profiles p{task.n, task.k, {}, {}};
  p.x.assign(task.xProfile.begin(), task.xProfile.end());
  p.y.assign(task.yProfile.begin(), task.yProfile.end());
  return p;
}

// Blocks at random corners, no two overlapping; many of them hidden when the
// field is crowded.
Profiles arrangement(std::mt19937& rng, int n, int k, int blocks, bool distinct, int maxHeight = 100) {
  testsupport::ArrangementOptions options;
  options.n = n;
  options.k = k;
  options.blocks = blocks;
  options.maxHeight = maxHeight;
  options.distinctHeights = distinct;
  return fromTask(testsupport::profilesOf(n, k, testsupport::randomArrangement(rng, options)));
}

// A few changes to a profile: a value replaced, a run shifted by one, two
// positions swapped, a closing value added.
void perturb(std::mt19937& rng, Profiles& p) {
  const int changes = uniform(rng, 1, 3);
  for (int c = 0; c < changes; ++c) {
    std::vector<std::int32_t>& values = uniform(rng, 0, 1) == 0 ? p.x : p.y;
    if (values.empty()) return;
    const std::size_t i = static_cast<std::size_t>(uniform(rng, 0, static_cast<int>(values.size()) - 1));
    const std::size_t j = static_cast<std::size_t>(uniform(rng, 0, static_cast<int>(values.size()) - 1));
    switch (uniform(rng, 0, 4)) {
      case 0: values[i] = uniform(rng, 0, 100); break;
      case 1: values[i] = values[j]; break;
      case 2: std::swap(values[i], values[j]); break;
      case 3: values[i] = std::max(0, values[i] - uniform(rng, 1, 5)); break;
      default:
        if (values.size() == static_cast<std::size_t>(p.n)) values.push_back(uniform(rng, 0, 3) == 0 ? 5 : 0);
        break;
    }
  }
}

// Profiles made of random runs over a few heights: many NO answers from
// the reading and from the search, and levels hidden in one profile.
Profiles randomRuns(std::mt19937& rng, int n, int k) {
  std::vector<std::int32_t> heights;
  for (int h = uniform(rng, 1, 6); h > 0; --h) heights.push_back(uniform(rng, 1, 100));
  Profiles p{n, k, {}, {}};
  for (auto* values : {&p.x, &p.y}) {
    while (static_cast<int>(values->size()) < n) {
      const std::int32_t v = uniform(rng, 0, 2) == 0 ? 0 : heights[static_cast<std::size_t>(uniform(rng, 0, static_cast<int>(heights.size()) - 1))];
      for (int r = uniform(rng, 1, 2 * k); r > 0 && static_cast<int>(values->size()) < n; --r) values->push_back(v);
    }
  }
  return p;
}

// The x-profile of one arrangement and the y-profile of the same heights at
// other corners (all of them, or only some moved): every height forms
// proper runs, but the two views often do not fit together, so the search
// has much to go through before its answer or NO.
Profiles mixedViews(std::mt19937& rng, int n, int k, int blocks, bool moveAll) {
  testsupport::ArrangementOptions options;
  options.n = n;
  options.k = k;
  options.blocks = blocks;
  const auto first = testsupport::randomArrangement(rng, options);
  std::vector<testsupport::Block> second;
  for (const testsupport::Block& b : first) {
    testsupport::Block moved = b;
    if (moveAll || uniform(rng, 0, 3) == 0) {
      for (int tries = 0; tries < 50; ++tries) {
        moved = {uniform(rng, 0, n - k), uniform(rng, 0, n - k), b.h};
        const bool overlaps = std::any_of(second.begin(), second.end(), [&](const testsupport::Block& o) {
          return std::abs(o.x - moved.x) < k && std::abs(o.y - moved.y) < k;
        });
        if (!overlaps) break;
      }
    }
    second.push_back(moved);
  }
  Profiles p = fromTask(testsupport::profilesOf(n, k, first));
  p.y = fromTask(testsupport::profilesOf(n, k, second)).y;
  return p;
}

// A task of the hunts' families (tests/support/hardtasks.h), one or two
// values changed in every other one.
Profiles huntTask(std::mt19937& rng, int maxN) {
  const auto index = static_cast<std::uint64_t>(rng());
  const auto family = static_cast<testsupport::HardFamily>(index % testsupport::hardFamilyCount);
  testsupport::Task task = testsupport::hardTask(family, 1807, index, {1, maxN});
  if (index % 2 == 0) {
    testsupport::SeededRandom change{index};
    testsupport::mutateTask(change, task);
  }
  return fromTask(task);
}

// An arrangement's profiles with one to three runs cut short by a position
// at an end (lowered to its lower neighbour), as the climbed tasks have
// them: a level then stands where its block reaches past its run, above
// the profile, so the search often finds a placement that the check
// against the profiles fails, or none; the verification bound answers NO
// before it looks.
Profiles shortened(std::mt19937& rng, int n, int k, int blocks) {
  Profiles p = arrangement(rng, n, k, blocks, true);
  for (int cuts = uniform(rng, 1, 3); cuts > 0; --cuts) {
    std::vector<std::int32_t>& values = uniform(rng, 0, 1) == 0 ? p.x : p.y;
    for (int tries = 0; tries < 20; ++tries) {
      const int i = uniform(rng, 0, n - 1);
      const std::int32_t before = i > 0 ? values[static_cast<std::size_t>(i - 1)] : 0;
      const std::int32_t after = i + 1 < n ? values[static_cast<std::size_t>(i + 1)] : 0;
      std::int32_t& v = values[static_cast<std::size_t>(i)];
      if (after < v && (before == v || uniform(rng, 0, 1) == 0)) {
        v = after;
        break;
      }
      if (before < v && after == v) {
        v = before;
        break;
      }
    }
  }
  return p;
}

// One random task of the given family.
Profiles randomTask(std::mt19937& rng, int family, int maxN) {
  if (family == 9) {
    const int n = uniform(rng, 1, maxN);
    const int k = uniform(rng, 1, std::min(10, n));
    return shortened(rng, n, k, uniform(rng, 1, std::min(100, (n / k) * (n / k) + 4)));
  }
  if (family >= 7) return huntTask(rng, maxN);
  const int n = uniform(rng, 1, maxN);
  const int k = uniform(rng, 1, std::min(10, n));
  const int most = (n / k) * (n / k) + 2;
  switch (family) {
    case 0: return arrangement(rng, n, k, uniform(rng, 0, std::min(100, most)), true);
    case 1: {
      Profiles p = arrangement(rng, n, k, uniform(rng, 1, std::min(100, most)), true);
      perturb(rng, p);
      return p;
    }
    case 2: return arrangement(rng, n, k, uniform(rng, 0, std::min(100, most)), false, uniform(rng, 1, 30));
    case 3: {
      // Crowded: more blocks asked for than fit, so many stay hidden.
      return arrangement(rng, n, k, 100, true);
    }
    case 4: return randomRuns(rng, n, k);
    case 5: return mixedViews(rng, n, k, uniform(rng, 1, std::min(100, most)), true);
    default: return mixedViews(rng, n, k, uniform(rng, 1, std::min(100, most)), false);
  }
}

constexpr int familyCount = 10;  // 7 and 8 from the hunts' families

struct Tally {
  int compared = 0;
  int unfinished = 0;
};

// The task through the solver as the program runs it.
std::string solvePruned(const Profiles& p) {
  auto field = std::make_unique<blockrun::Field>();
  return blockrunliteral::answerBytes(*field, blockrun::solve(*field, p.n, p.k, p.x, p.y));
}

// The task through the solver's jumping search alone, without its walk down
// the first path first, with the cuts settings chooses.
std::string solveWithJumps(const Profiles& p, const lib::CutSettings& settings) {
  auto field = std::make_unique<blockrun::Field>();
  if (blockrunliteral::readTask(*field, p.n, p.k, p.x, p.y) == blockrun::Verdict::no) {
    return blockrunliteral::answerBytes(*field, blockrun::Verdict::no);
  }
  for (std::int32_t r = 0; r < field->n; ++r) std::fill_n(field->occupancyGrid[r], field->n, 0);
  for (std::int32_t j = 1; j <= field->levelCount; ++j) {
    const blockrun::LevelInfo& level = field->levelTable[j];
    if (level.xSpan == p.k && level.ySpan == p.k && !blockrun::tryPlace(*field, level.x, level.y)) {
      return blockrunliteral::answerBytes(*field, blockrun::Verdict::no);
    }
  }
  if (!blockrun::searchWithJumps(*field, field->levelCount, settings)) {
    return blockrunliteral::answerBytes(*field, blockrun::Verdict::no);
  }
  return blockrunliteral::answerBytes(*field, blockrun::verifyPlacement(*field));
}

// The shared cut cases, and blockrun's own verification bound alone.
std::vector<testsupport::CutCase> blockrunCutCases() {
  std::vector<testsupport::CutCase> cases(std::begin(testsupport::cutCases), std::end(testsupport::cutCases));
  cases.push_back({"verification bound", {lib::cutVerified, 0, 0, 1000, 0, 1}});
  return cases;
}

const std::vector<testsupport::CutCase> cutCases = blockrunCutCases();

void expectSameBytes(const Profiles& p, std::int64_t trials, Tally& tally, const std::string& label,
                     bool everyCut) {
  const auto literal = blockrunliteral::solve(p.n, p.k, p.x, p.y, trials);
  if (!literal) {
    ++tally.unfinished;
    return;
  }
  ++tally.compared;
  ASSERT_EQ(solvePruned(p), *literal) << label << ": " << describe(p);
  ASSERT_EQ(solveWithJumps(p, blockrun::programCuts), *literal) << label << ", jumps alone: " << describe(p);
  if (!everyCut) return;
  for (const testsupport::CutCase& cut : cutCases) {
    ASSERT_EQ(solveWithJumps(p, cut.settings), *literal) << label << ", jumps alone, cuts " << cut.name << ": "
                                                         << describe(p);
  }
}

// Runs count tasks of every family from seed; most must be compared. With
// everyCut, every task also goes through each of cutCases.
void compareMany(unsigned seed, int count, int maxN, std::int64_t trials, bool everyCut = false) {
  std::mt19937 rng(seed);
  Tally tally;
  for (int t = 0; t < count; ++t) {
    const int family = t % familyCount;
    const Profiles p = randomTask(rng, family, maxN);
    expectSameBytes(p, trials, tally, "seed " + std::to_string(seed) + " task " + std::to_string(t), everyCut);
    if (testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GE(tally.compared, count * 9 / 10) << tally.unfinished << " tasks left unfinished by the literal search";
}

TEST(BlockrunSideBySide, CounterexampleOfTheSimplerJumpKeepsItsAnswer) {
  // Jumping back to the deepest level that took one of the failed level's
  // own candidates skips the level whose move frees it; the full conflict
  // sets keep the answer.
  const Profiles p{9, 3, {17, 17, 17, 28, 28, 28, 22, 10, 10}, {9, 28, 28, 28, 17, 22, 22, 22, 2}};
  const std::string expected = "6\r\n0 6 2\r\n0 0 9\r\n6 1 10\r\n0 3 17\r\n4 5 22\r\n3 1 28\r\n";
  EXPECT_EQ(blockrunliteral::solve(p.n, p.k, p.x, p.y, 1'000'000), expected);
  EXPECT_EQ(solvePruned(p), expected);
  for (const testsupport::CutCase& cut : cutCases) {
    EXPECT_EQ(solveWithJumps(p, cut.settings), expected) << cut.name;
  }
}

TEST(BlockrunSideBySide, ALevelLeftWithNoCandidateByTheCompulsoryParts) {
  // Found by fuzzing: the compulsory parts take every candidate of a level
  // out of the cuts' lists (the cuts once read past the end of the empty
  // list). There is no placement at all; the literal search takes too long
  // to say so, the plainer one does.
  const Profiles p{56, 8,
                   {0,  0,  0,  22, 43, 83, 83, 98, 98, 98, 98, 98, 98, 98, 98, 70, 92, 95, 95, 95, 95, 95, 95, 95, 97,
                    97, 61, 61, 61, 61, 61, 61, 61, 80, 80, 80, 80, 80, 80, 0,  93, 93, 93, 93, 93, 93, 93, 93, 75, 0},
                   {98, 98, 98, 98, 98, 98, 98, 98, 97, 80, 80, 80, 58, 73, 73, 73, 73, 72, 82, 82, 82, 82, 92, 93,
                    93, 93, 93, 93, 93, 93, 93, 83, 95, 95, 95, 95, 95, 95, 95, 95, 29, 29, 29, 29, 29, 0,  0}};
  const auto literal = blockrunplain::solveWithBounds(p.n, p.k, p.x, p.y, 1'000'000);
  ASSERT_TRUE(literal.has_value());
  EXPECT_EQ(*literal, "NO\r\n");
  EXPECT_EQ(solvePruned(p), *literal);
  for (const testsupport::CutCase& cut : cutCases) {
    EXPECT_EQ(solveWithJumps(p, cut.settings), *literal) << cut.name;
  }
}

TEST(BlockrunSideBySide, SmallFields) {
  // Where the literal search is cheap enough to finish nearly every task.
  compareMany(1101, 20000, 12, 200'000);
}

TEST(BlockrunSideBySide, MiddleFields) { compareMany(1102, 8000, 40, 50'000); }

TEST(BlockrunSideBySide, LargeFields) { compareMany(1103, 3000, 100, 50'000); }

TEST(BlockrunSideBySide, EachCutAloneAndAllTogether) {
  compareMany(1104, 4000, 14, 200'000, true);
  compareMany(1105, 600, 40, 50'000, true);
}

// --- The hard tasks ---------------------------------------------------------------

namespace fs = std::filesystem;

std::vector<fs::path> hardTasks() {
  std::vector<fs::path> tasks;
  for (const auto& entry : fs::directory_iterator(BLOCK_HARD_FIXTURES)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("blockrun-") && entry.path().extension() == ".in") tasks.push_back(entry.path());
  }
  std::sort(tasks.begin(), tasks.end());
  return tasks;
}

// The task of a BLOCK.IN file as the program reads it; nothing when the
// reading already answers NO.
std::unique_ptr<blockrun::Field> readTaskFile(const fs::path& file) {
  blockrun::files::TaskFiles files;
  EXPECT_TRUE(blockrun::files::openInput(files, file.c_str())) << file;
  auto field = std::make_unique<blockrun::Field>();
  const blockrun::Outcome read = blockrun::readLevels(*field, files);
  blockrun::files::abandonFiles(files);
  EXPECT_NE(read, blockrun::Outcome::failed) << file;
  if (read != blockrun::Outcome::go) return nullptr;
  return field;
}

// Each hard task's expected bytes against the two searches that do not
// share the solver's code: the literal one and the plainer pruned one, each
// where it finishes within its trials. Returns how many of the tasks had
// their bytes confirmed.
int confirmHardAnswers(std::int64_t literalTrials, std::int64_t plainTrials) {
  int confirmed = 0;
  for (const fs::path& in : hardTasks()) {
    fs::path out = in;
    out.replace_extension(".out");
    const auto expected = testsupport::readFile(out);
    EXPECT_TRUE(expected.has_value()) << out;
    auto field = readTaskFile(in);
    if (!field) {
      EXPECT_EQ(expected, "NO\r\n") << in;
      ++confirmed;
      continue;
    }
    auto literalField = std::make_unique<blockrun::Field>(*field);
    blockrunliteral::Budget budget{literalTrials, false};
    const blockrun::Verdict verdict = blockrunliteral::placeLevels(*literalField, budget);
    const auto plain = blockrunplain::answerWithBounds(*field, plainTrials);
    if (!budget.spent) {
      EXPECT_EQ(blockrunliteral::answerBytes(*literalField, verdict), expected) << in << ", literal";
    }
    if (plain) {
      EXPECT_EQ(plain, expected) << in << ", plain";
    }
    confirmed += !budget.spent || plain ? 1 : 0;
  }
  return confirmed;
}

TEST(BlockrunSideBySide, HardTasksWhereTheIndependentSearchesFinishQuickly) {
  EXPECT_GE(confirmHardAnswers(1'000'000, 200'000), 3);
}

TEST(BlockrunSideBySide, DISABLED_EveryHardTaskByAnIndependentSearch) {
  // Minutes: the literal search gets a billion trials (blockrun-100 takes
  // about 86 million, blockrun-crowded-95 about 110 million;
  // blockrun-seed101663 needs far more than a billion), the plainer search
  // runs to its end.
  EXPECT_EQ(confirmHardAnswers(1'000'000'000, std::int64_t{1} << 40), static_cast<int>(hardTasks().size()));
}

TEST(BlockrunSideBySide, DISABLED_ManyMoreTasks) {
  // The same comparison at a larger scale, for a run by hand.
  for (unsigned seed = 2000; seed < 2010; ++seed) {
    compareMany(seed, 4000, 12, 1'000'000);
    compareMany(seed, 2000, 100, 200'000);
  }
}

}  // namespace
