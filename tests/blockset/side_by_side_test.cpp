// The pruned search against the literal one, task by task: on every task the
// literal search finishes fast, blockset's whole run in the current
// directory must leave exactly the bytes the literal search gives. The few
// it does not finish are checked against the plainer pruned search of the
// tests (tests/blockset/plain.h) where that one finishes. The search is also
// run with each of its cuts alone and with all of them from the first
// candidate on, so that a wrong byte points at the cut that wrote it; and
// the hard tasks' expected bytes are checked by the two independent
// searches.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blockset/blockset.h"
#include "tests/blockset/literal.h"
#include "tests/blockset/plain.h"
#include "tests/support/cutcases.h"
#include "tests/support/hardtasks.h"
#include "tests/support/process.h"
#include "tests/support/tasks.h"

namespace {

namespace fs = std::filesystem;
namespace files = blockset::files;
using testsupport::Task;

// Trials the literal search may take on one task; tasks it does not finish
// within them are left out.
constexpr long literalBudget = 200000;

// Both searches run in one temporary directory, made the current one for
// the suite: blockset works on BLOCK.IN and BLOCK.OUT there.
class BlocksetSideBySide : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new testsupport::TempDir;
    saved = fs::current_path();
    fs::current_path(dir->path());
  }
  static void TearDownTestSuite() {
    fs::current_path(saved);
    delete dir;
  }
  static testsupport::TempDir* dir;
  static fs::path saved;
};
testsupport::TempDir* BlocksetSideBySide::dir = nullptr;
fs::path BlocksetSideBySide::saved;

struct Comparison {
  bool compared = false;  // false when neither reference search finished
  bool byPlainSearch = false;  // the plainer pruned search (plain.h) gave the reference
  std::string literal, pruned;
  long trials = 0;
};

// The literal search's bytes (reading as the program reads, into
// LITERAL.OUT when reading answers NO) and the program's own.
Comparison compare(const std::string& text) {
  testsupport::writeFile("BLOCK.IN", text);
  Comparison result;
  {
    files::TaskFiles taskFiles;
    files::createOutput(taskFiles, "LITERAL.OUT");
    blockset::Field field;
    if (blockset::readLevels(taskFiles, field).ended()) {
      result.literal = testsupport::readFile("LITERAL.OUT").value_or("(none)");
    } else {
      blocksetliteral::LiteralResult literal = blocksetliteral::placeLiterally(field, literalBudget);
      // Where the literal search takes too long, the plainer pruned one
      // stands in for it.
      if (!literal.finished) {
        literal = blocksetplain::placeWithBounds(field, literalBudget);
        result.byPlainSearch = true;
      }
      if (!literal.finished) return result;
      result.literal = literal.bytes;
      result.trials = literal.trials;
    }
  }
  result.compared = true;
  const int status = blockset::run();
  result.pruned = status == 1 ? testsupport::readFile("BLOCK.OUT").value_or("(none)")
                              : "exit status " + std::to_string(status);
  return result;
}

// A family of random tasks: how it makes one task text from the generator.
struct Family {
  const char* name;
  int tasks;
  std::string (*make)(std::mt19937&);
};

int pick(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// Sizes across blockset's range, small fields more often: they are where the
// literal search finishes and where ties between corners are common.
Task arrangementTask(std::mt19937& rng, bool distinct, int blocksPerField) {
  testsupport::ArrangementOptions options;
  options.n = pick(rng, 0, 2) == 0 ? pick(rng, 10, 100) : pick(rng, 10, 30);
  options.k = pick(rng, 1, std::min(10, options.n / 2 + 1));
  const int room = (options.n / options.k) * (options.n / options.k);
  options.blocks = pick(rng, 1, std::max(1, std::min(blocksPerField, room)));
  options.maxHeight = pick(rng, 0, 1) ? 100 : pick(rng, options.blocks, 100);
  options.distinctHeights = distinct;
  return testsupport::profilesOf(options.n, options.k, testsupport::randomArrangement(rng, options));
}

std::string arrangement(std::mt19937& rng) { return testsupport::taskText(arrangementTask(rng, true, 12)); }

// Many blocks: most heights hidden behind taller ones in one view or both.
std::string crowded(std::mt19937& rng) { return testsupport::taskText(arrangementTask(rng, true, 100)); }

// Heights may repeat: two blocks of one height, which one level cannot hold.
std::string repeatedHeights(std::mt19937& rng) { return testsupport::taskText(arrangementTask(rng, false, 12)); }

// An arrangement with a few cells changed: raised, lowered, set to another
// height of the task or to 0, or two neighbours exchanged. Mostly no longer
// the view of any arrangement, often still read.
std::string perturbed(std::mt19937& rng) {
  Task task = arrangementTask(rng, true, pick(rng, 0, 1) ? 12 : 60);
  for (int change = pick(rng, 1, 3); change > 0; --change) {
    std::vector<long long>& profile = pick(rng, 0, 1) ? task.xProfile : task.yProfile;
    const int i = pick(rng, 0, task.n - 1);
    switch (pick(rng, 0, 4)) {
      case 0: profile[i] = std::min(100LL, profile[i] + pick(rng, 1, 3)); break;
      case 1: profile[i] = std::max(0LL, profile[i] - pick(rng, 1, 3)); break;
      case 2: profile[i] = profile[pick(rng, 0, task.n - 1)]; break;
      case 3: profile[i] = 0; break;
      default:
        if (i + 1 < task.n) std::swap(profile[i], profile[i + 1]);
    }
  }
  return testsupport::taskText(task);
}

// Profiles that need not come from any arrangement: zeros and runs of
// heights from a small pool, each height at most once per profile, runs up
// to K + 1 long.
std::vector<long long> runsProfile(std::mt19937& rng, int n, int k, const std::vector<long long>& pool) {
  std::vector<long long> heights = pool;
  std::shuffle(heights.begin(), heights.end(), rng);
  std::vector<long long> profile;
  std::size_t next = 0;
  while (static_cast<int>(profile.size()) < n) {
    const long long h = next < heights.size() && pick(rng, 0, 1) ? heights[next++] : 0;
    const int length = h == 0 ? pick(rng, 0, k) : pick(rng, 1, k + 1);
    for (int i = 0; i < length && static_cast<int>(profile.size()) < n; ++i) profile.push_back(h);
  }
  return profile;
}

std::string runs(std::mt19937& rng) {
  Task task;
  task.n = pick(rng, 10, 16);
  task.k = pick(rng, 1, 4);
  std::vector<long long> pool;
  for (int i = pick(rng, 1, 5); i > 0; --i) pool.push_back(static_cast<long long>(pool.size()) * 7 + 3);
  task.xProfile = runsProfile(rng, task.n, task.k, pool);
  task.yProfile = runsProfile(rng, task.n, task.k, pool);
  return testsupport::taskText(task);
}

// The families of the hunts (tests/support/hardtasks.h): crowded strips
// and boxes, near misses, mixed views, random arrangements, N 10 to 40, with
// one or two values changed in every other task.
template <testsupport::HardFamily family>
std::string hard(std::mt19937& rng) {
  const auto index = static_cast<std::uint64_t>(rng());
  testsupport::Task task = testsupport::hardTask(family, 1808, index, {10, 40});
  if (index % 2 == 0) {
    testsupport::SeededRandom change{index};
    testsupport::mutateTask(change, task);
  }
  return testsupport::taskText(task);
}

const std::vector<Family> families = {
    {"arrangement", 2000, arrangement},
    {"crowded", 1000, crowded},
    {"repeated heights", 500, repeatedHeights},
    {"perturbed", 2000, perturbed},
    {"runs", 1500, runs},
    {"crowded rows", 400, hard<testsupport::HardFamily::crowdedRows>},
    {"crowded columns", 400, hard<testsupport::HardFamily::crowdedColumns>},
    {"crowded box", 400, hard<testsupport::HardFamily::crowdedBox>},
    {"crowded mess", 400, hard<testsupport::HardFamily::crowdedMess>},
    {"near miss", 400, hard<testsupport::HardFamily::nearMiss>},
    {"mixed", 400, hard<testsupport::HardFamily::mixed>},
};

TEST_F(BlocksetSideBySide, RandomTasksGiveTheLiteralBytes) {
  std::mt19937 rng(11011);
  for (const Family& family : families) {
    int literal = 0, checked = 0, answered = 0;
    for (int t = 0; t < family.tasks; ++t) {
      const std::string text = family.make(rng);
      const Comparison c = compare(text);
      if (!c.compared) continue;
      ++(c.byPlainSearch ? checked : literal);
      if (c.literal != "NO\r\n") ++answered;
      ASSERT_EQ(c.pruned, c.literal) << family.name << " task " << t
                                     << (c.byPlainSearch ? " (against the plainer search)" : "") << ":\n"
                                     << text;
    }
    // Nearly all are compared with the literal search, and the answers are
    // not all NO.
    EXPECT_GE(literal + checked, family.tasks * 9 / 10) << family.name;
    EXPECT_GT(answered, (literal + checked) / 100) << family.name;
    std::printf("%-18s %5d tasks: %5d against the literal search, %3d against the plainer search, %5d answered\n",
                family.name, family.tasks, literal, checked, answered);
  }
}

// The search alone, with the cuts settings chooses, on a task as BLOCK.IN
// text: the bytes it leaves in BLOCK.OUT (reading's NO included).
std::string searchWith(const std::string& text, const lib::CutSettings& settings) {
  static blockset::SearchState state;
  testsupport::writeFile("BLOCK.IN", text);
  files::TaskFiles taskFiles;
  files::createOutput(taskFiles, "BLOCK.OUT");
  blockset::Field field;
  if (!blockset::readLevels(taskFiles, field).ended()) {
    state.settings = settings;
    const int status = blockset::placeLevel(taskFiles, field, state, 1).exitStatus;
    if (status != 1) return "exit status " + std::to_string(status);
  }
  return testsupport::readFile("BLOCK.OUT").value_or("(none)");
}

// Each cut alone, and all together (testsupport::cutCases), against the
// literal search.
TEST_F(BlocksetSideBySide, EachCutAloneAndAllTogether) {
  std::mt19937 rng(1808);
  const auto& cutCases = testsupport::cutCases;
  std::vector<int> compared(std::size(cutCases), 0);
  for (const Family& family : families) {
    for (int t = 0; t < family.tasks / 10; ++t) {
      const std::string text = family.make(rng);
      const Comparison c = compare(text);
      if (!c.compared) continue;
      for (std::size_t i = 0; i < std::size(cutCases); ++i) {
        ASSERT_EQ(searchWith(text, cutCases[i].settings), c.literal)
            << cutCases[i].name << ", " << family.name << " task " << t << ":\n" << text;
        ++compared[i];
      }
    }
  }
  for (std::size_t i = 0; i < std::size(cutCases); ++i) EXPECT_GT(compared[i], 700) << cutCases[i].name;
}

// Tasks where a cut that looks plausible loses the answer. Going back only
// to the deepest level that took one of a level's candidates misses the
// levels that took the candidates of a lower level emptied on the way (the
// first, 7 blocks); a level that forgets the blame handed up to it by a
// deeper failure goes back too far when its own candidates run out (the
// second, 10 blocks).
TEST_F(BlocksetSideBySide, BlameThatMustNotBeLost) {
  const struct {
    const char* text;
    const char* countLine;
  } cases[] = {
      {"12 3\r\n29 29 29 23 22 43 43 59 59 59 0 0\r\n15 29 35 35 35 59 59 59 23 43 43 43\r\n", "7\r\n"},
      {"21 5\r\n86 86 86 86 86 44 81 81 81 81 81 77 56 56 56 56 93 93 93 93 93\r\n"
       "19 32 32 71 71 71 71 71 77 77 77 77 77 68 68 81 93 93 93 93 93\r\n",
       "10\r\n"},
  };
  for (const auto& c : cases) {
    const Comparison result = compare(c.text);
    ASSERT_TRUE(result.compared) << c.text;
    EXPECT_TRUE(result.literal.starts_with(c.countLine)) << result.literal;
    EXPECT_EQ(result.pruned, result.literal) << c.text;
  }
}

TEST_F(BlocksetSideBySide, ALevelLeftWithNoCandidateByTheCompulsoryParts) {
  // Found by fuzzing: the compulsory parts take every candidate of a level
  // out of the cuts' lists (the cuts once read past the end of the empty
  // list).
  const std::string text =
      "55 10\r\n0 14 18 37 52 52 52 52 52 52 52 52 52 52 49 49 49 49 84 84 84 84 84 84 84 84 84 84 15 26 26 79 79 "
      "99 99 99 99 99 99 99 99 99 99 70 20 97 97 97 97 97 97 97 97 97 97\r\n12 97 97 97 97 97 97 97 97 97 97 79 79 79 "
      "79 79 79 37 10 2\r\n84 84 84 84 84 84 84 84 84 84 73 73 73 99 99 99 99 99 99 99 99 99 99 54 54 54 54 54 54 54 39 "
      "39 39 39 39 39 28\r\n";
  const Comparison c = compare(text);
  ASSERT_TRUE(c.compared);
  EXPECT_EQ(c.pruned, c.literal);
  for (const testsupport::CutCase& cut : testsupport::cutCases) {
    EXPECT_EQ(searchWith(text, cut.settings), c.literal) << cut.name;
  }
}

// --- The hard tasks -------------------------------------------------------------

// Each hard task's expected bytes against the two searches that do not share
// the program's code, each where it finishes within its trials. Returns how
// many of the tasks had their bytes confirmed.
int confirmHardAnswers(long literalTrials, long plainTrials) {
  int confirmed = 0;
  for (const std::string& name : testsupport::fixtureStems(BLOCK_HARD_FIXTURES, "blockset-", ".in")) {
    const fs::path in = fs::path(BLOCK_HARD_FIXTURES) / (name + ".in");
    const auto expected = testsupport::readFile(fs::path(BLOCK_HARD_FIXTURES) / (name + ".out"));
    EXPECT_TRUE(expected.has_value()) << name;
    testsupport::writeFile("BLOCK.IN", testsupport::readFile(in).value_or(""));
    files::TaskFiles taskFiles;
    files::createOutput(taskFiles, "LITERAL.OUT");
    blockset::Field field;
    if (blockset::readLevels(taskFiles, field).ended()) {
      EXPECT_EQ(testsupport::readFile("LITERAL.OUT"), expected) << name;
      ++confirmed;
      continue;
    }
    const blocksetliteral::LiteralResult literal = blocksetliteral::placeLiterally(field, literalTrials);
    const blocksetliteral::LiteralResult plain = blocksetplain::placeWithBounds(field, plainTrials);
    if (literal.finished) {
      EXPECT_EQ(literal.bytes, expected) << name << ", literal";
    }
    if (plain.finished) {
      EXPECT_EQ(plain.bytes, expected) << name << ", plain";
    }
    confirmed += literal.finished || plain.finished ? 1 : 0;
  }
  return confirmed;
}

TEST_F(BlocksetSideBySide, HardTasksWhereTheIndependentSearchesFinishQuickly) {
  EXPECT_GE(confirmHardAnswers(1'000'000, 200'000), 3);
}

TEST_F(BlocksetSideBySide, DISABLED_EveryHardTaskByAnIndependentSearch) {
  // Minutes: the literal search gets two billion trials (blockset-56 takes
  // 188 million), the plainer search runs to its end.
  EXPECT_EQ(confirmHardAnswers(2'000'000'000, 1L << 40),
            static_cast<int>(testsupport::fixtureStems(BLOCK_HARD_FIXTURES, "blockset-", ".in").size()));
}

}  // namespace
