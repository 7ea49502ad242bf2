// blockgen's core: the random numbers pinned to fixed values, every
// generated arrangement checked against its task, the one-per-level, hidden
// and perturbed forms, and the settings it refuses.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <set>

#include "blockgen/cli.h"
#include "blockgen/generator.h"
#include "blockgen/random.h"
#include "lib/checker.h"

namespace {

using blockgen::Generated;
using blockgen::Settings;

// Turns a refusal by generate into a recorded test failure carrying the fault text. ADD_FAILURE
// does not end the test, so the caller goes on with a default Generated.
Generated generated(const Settings& settings) {
  auto result = blockgen::generate(settings);
  if (const auto* fault = std::get_if<std::string>(&result)) ADD_FAILURE() << *fault;
  return std::get_if<Generated>(&result) ? std::get<Generated>(result) : Generated{};
}

// Gives the first fault's message, or "" when there is none. A test that expects "" therefore
// prints the reason when it fails. The count is taken from the list itself, so the two cannot
// disagree.
std::string checked(const lib::Task& task, const std::vector<lib::AnswerBlock>& blocks) {
  lib::Answer answer;
  answer.count = static_cast<std::int64_t>(blocks.size());
  answer.blocks = blocks;
  auto faults = lib::findFaults(task, answer, false);
  return faults.empty() ? "" : faults.front().message;
}

// The number of separate runs of height h in a profile.
int runsOf(const std::vector<std::int32_t>& profile, std::int64_t h) {
  int runs = 0;
  // A run is counted at its first cell, where the value is h and the cell before it is not. For
  // {4, 4, 0, 4} and h = 4 that is at index 0 and index 3, so 2. The test for i == 0 comes first
  // and keeps profile[i - 1] inside the vector.
  for (std::size_t i = 0; i < profile.size(); ++i)
    if (profile[i] == h && (i == 0 || profile[i - 1] != h)) ++runs;
  return runs;
}

TEST(BlockgenRandom, GivesTheSameNumbersEverywhere) {
  // splitmix64's first word for seed 0 is its published first output; the
  // rest pin xoshiro256** and the mapping to ranges.
  blockgen::Random zero(0);
  EXPECT_EQ(zero.next(), 0x99EC5F36CB75F2B4u);
  EXPECT_EQ(zero.next(), 0xBF6E1F784956452Au);
  EXPECT_EQ(zero.next(), 0x1A5F849D4933E6E0u);
  blockgen::Random other(12345);
  // The three values are successive draws from one generator, so their order matters: an added or
  // removed draw shifts those after it.
  EXPECT_EQ(other.below(1000), 483u);
  EXPECT_EQ(other.below(1000), 998u);
  EXPECT_EQ(other.below(1000), 256u);
}

TEST(BlockgenRandom, MapsToRangesWithoutFavouringAValue) {
  blockgen::Random random(7);
  std::map<std::int64_t, int> seen;
  // Both ends belong to the range, so -3..3 has seven values and 7000 draws give about 1000 of
  // each. The seed is fixed, so the counts do not vary from run to run.
  for (int i = 0; i < 7000; ++i) ++seen[random.between(-3, 3)];
  // Seven different keys with -3 as the least and 3 as the greatest mean that no value between
  // them is missing and none lies outside.
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen.begin()->first, -3);
  EXPECT_EQ(seen.rbegin()->first, 3);
  for (const auto& [value, count] : seen) EXPECT_NEAR(count, 1000, 150) << value;
  // Ranges of a single value: below excludes its bound, so below(1) leaves only 0, while
  // between(5, 5) leaves only 5.
  EXPECT_EQ(random.below(1), 0u);
  EXPECT_EQ(random.between(5, 5), 5);
  // A bound just above half of 2^64 rejects almost half of the draws.
  const std::uint64_t big = (std::uint64_t{1} << 63) + 1;
  for (int i = 0; i < 100; ++i) EXPECT_LT(random.below(big), big);
}

TEST(BlockgenGenerate, EveryArrangementShowsItsTask) {
  struct Case {
    const char* label;
    Settings settings;
  } cases[] = {
      {"defaults", {}},
      {"K = 1, many blocks", {.n = 12, .k = 1, .blocks = 100, .low = 1, .high = 9}},
      {"dense", {.n = 20, .k = 4, .blocks = 12}},
      {"one height", {.n = 15, .k = 2, .blocks = 30, .low = 7, .high = 7}},
      {"hidden", {.n = 30, .k = 3, .blocks = 30, .hidden = 10}},
      {"one per level, hidden", {.n = 30, .k = 3, .blocks = 30, .onePerLevel = true, .hidden = 10}},
      {"N = K", {.n = 5, .k = 5, .blocks = 1}},
      {"no blocks", {.n = 3, .k = 1, .blocks = 0}},
      {"large", {.n = 1000, .k = 10, .blocks = 3000, .low = 1, .high = 1000000, .hidden = 100}},
  };
  for (const Case& c : cases) {
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(std::string(c.label) + ", seed " + std::to_string(seed));
      Settings settings = c.settings;
      settings.seed = seed;
      // Checked apart from generate, so that settings refused outright are told from settings that
      // are allowed but whose blocks find no room.
      ASSERT_EQ(blockgen::settingsFault(settings), std::nullopt);
      Generated g = generated(settings);
      EXPECT_EQ(g.task.n, settings.n);
      EXPECT_EQ(g.task.k, settings.k);
      // Hidden blocks come on top of the visible ones: the case "hidden" asks for 30 and 10 and
      // must hold 40. The assertion stops the test before a wrong list is walked.
      ASSERT_EQ(g.blocks.size(), static_cast<std::size_t>(settings.blocks + settings.hidden));
      EXPECT_EQ(checked(g.task, g.blocks), "");
      EXPECT_FALSE(g.change);
      for (std::size_t i = 0; i < g.blocks.size(); ++i) {
        const auto& b = g.blocks[i];
        EXPECT_GE(b.h, settings.low);
        EXPECT_LE(b.h, settings.high);
        if (i > 0) {
          // blocksolve's order: tallest first, then by row, then by column.
          const auto& a = g.blocks[i - 1];
          // Each comparison is strict at its last step, so two blocks with the same height, row
          // and column fail as well as a pair in the wrong order.
          EXPECT_TRUE(a.h > b.h || (a.h == b.h && (a.y < b.y || (a.y == b.y && a.x < b.x))));
        }
      }
    }
  }
}

TEST(BlockgenGenerate, OnePerLevelGivesEachHeightOneBlockAndOneRun) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    // Hidden blocks need heights of their own too: 25 + 3 = 28 different heights out of the 40 in
    // 1..40.
    Settings settings{.n = 25, .k = 3, .blocks = 25, .low = 1, .high = 40, .onePerLevel = true, .hidden = 3};
    settings.seed = seed;
    Generated g = generated(settings);
    std::set<std::int64_t> heights;
    for (const auto& b : g.blocks) heights.insert(b.h);
    EXPECT_EQ(heights.size(), g.blocks.size());
    for (std::int64_t h : heights) {
      // At most one rather than exactly one, because the height of a hidden block need not appear
      // in a profile at all: taller blocks cover it there.
      EXPECT_LE(runsOf(g.task.xProfile, h), 1) << "height " << h;
      EXPECT_LE(runsOf(g.task.yProfile, h), 1) << "height " << h;
    }
  }
}

TEST(BlockgenGenerate, HiddenBlocksLeaveBothProfilesAsTheyAre) {
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    Settings visible{.n = 30, .k = 2, .blocks = 40};
    visible.seed = seed;
    Settings hidden = visible;
    // The only difference between the two settings. The seed stays the same, so a difference
    // between the tasks could come only from the hidden blocks.
    hidden.hidden = 5;
    Generated without = generated(visible), with = generated(hidden);
    // The same draws place the visible blocks, so the task is the same.
    EXPECT_EQ(blockgen::taskText(with.task), blockgen::taskText(without.task));
    int strictlyHidden = 0;
    for (const auto& b : with.blocks) {
      // A block counts as hidden when both of its columns and both of its rows show something
      // taller. The loop bound 2 is the K of these settings and has to change with it.
      bool below = true;
      for (std::int64_t i = 0; i < 2; ++i)
        below = below && with.task.xProfile[b.x + i] > b.h && with.task.yProfile[b.y + i] > b.h;
      strictlyHidden += below ? 1 : 0;
    }
    // At least 5 and not exactly 5: the count runs over all 45 blocks, and an ordinary one may
    // also lie below taller blocks in each of its columns and rows.
    EXPECT_GE(strictlyHidden, 5);
  }
}

TEST(BlockgenGenerate, SameSeedSameTaskOtherSeedOtherTask) {
  // With hidden blocks and a changed value switched on, the comparison also covers the draws that
  // these two steps make.
  Settings settings{.hidden = 2, .perturb = true};
  settings.seed = 99;
  const std::string first = blockgen::taskText(generated(settings).task);
  EXPECT_EQ(blockgen::taskText(generated(settings).task), first);
  settings.seed = 100;
  EXPECT_NE(blockgen::taskText(generated(settings).task), first);
}

TEST(BlockgenGenerate, PerturbChangesExactlyOneProfileValue) {
  for (std::uint64_t seed = 1; seed <= 50; ++seed) {
    SCOPED_TRACE(seed);
    Settings plain{.n = 12, .k = 2, .blocks = 8, .low = 3, .high = 6};
    plain.seed = seed;
    Settings changed = plain;
    changed.perturb = true;
    // Both runs use one seed and differ only in perturb, so a serves as the task before the change
    // and b as the task after it.
    Generated a = generated(plain), b = generated(changed);
    // Has to be an assertion: the next line reads through the optional, which must hold a value.
    ASSERT_TRUE(b.change);
    const blockgen::Change& change = *b.change;
    int differences = 0;
    for (int i = 0; i < 12; ++i) {
      // A comparison adds 1 when the values differ. Both profiles go into one sum, so one change
      // in each would give 2 and fail.
      differences += a.task.xProfile[i] != b.task.xProfile[i];
      differences += a.task.yProfile[i] != b.task.yProfile[i];
    }
    EXPECT_EQ(differences, 1);
    // change.row tells which profile index refers to: the row profile when true, the column
    // profile when false.
    const auto& before = change.row ? a.task.yProfile : a.task.xProfile;
    const auto& after = change.row ? b.task.yProfile : b.task.xProfile;
    EXPECT_EQ(before[change.index], change.from);
    EXPECT_EQ(after[change.index], change.to);
    EXPECT_NE(change.to, change.from);
    // The new value must be one that a task with these heights could show: 0 for an empty line, or
    // 3..6. A 2 or a 7 would fail.
    EXPECT_TRUE(change.to == 0 || (change.to >= 3 && change.to <= 6)) << change.to;
    // The blocks still show the old value, so the checker must find a fault in them against the
    // changed task.
    EXPECT_NE(checked(b.task, b.blocks), "");
  }
}

TEST(BlockgenGenerate, SaysSoWhenTheBlocksFindNoRoom) {
  // Nine 2 x 2 blocks fit on a 7 x 7 field only when they happen to leave
  // room for each other; some seeds do, some do not.
  int failures = 0;
  // Nine is the most the settings allow here, 7 / 2 = 3 blocks each way, so the request itself is
  // accepted and only the placing can fail.
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    Settings settings{.n = 7, .k = 2, .blocks = 9};
    settings.seed = seed;
    auto result = blockgen::generate(settings);
    if (const auto* fault = std::get_if<std::string>(&result)) {
      ++failures;
      EXPECT_TRUE(fault->starts_with("only ")) << *fault;
      EXPECT_NE(fault->find(" of the 9 blocks found room (N = 7, K = 2)"), std::string::npos) << *fault;
    } else {
      EXPECT_EQ(std::get<Generated>(result).blocks.size(), 9u);
    }
  }
  // Both outcomes must turn up among the 40 seeds; otherwise one of the two branches above would
  // have gone untested.
  EXPECT_GT(failures, 0);
  EXPECT_LT(failures, 40);

  // Nothing is lower than the lowest height, so nothing can hide.
  Settings flat{.n = 10, .k = 2, .blocks = 5, .low = 1, .high = 1, .hidden = 1};
  auto result = blockgen::generate(flat);
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_TRUE(std::get<std::string>(result).starts_with("only 0 of the 1 hidden blocks found room"));
}

TEST(BlockgenSettings, RefusesWhatCannotBeGenerated) {
  struct Case {
    Settings settings;
    const char* fault;
  } cases[] = {
      {{.n = 0}, "--size must be 1..1000, not 0"},
      {{.n = 1001}, "--size must be 1..1000, not 1001"},
      {{.n = 5, .k = 6}, "--block must be 1..N (N = 5), not 6"},
      {{.k = 0}, "--block must be 1..N (N = 20), not 0"},
      {{.low = 0, .high = 5}, "--heights must be LO..HI with 1 <= LO <= HI <= 1000000, not 0..5"},
      {{.low = 6, .high = 5}, "--heights must be LO..HI with 1 <= LO <= HI <= 1000000, not 6..5"},
      {{.low = 1, .high = 1000001}, "--heights must be LO..HI with 1 <= LO <= HI <= 1000000, not 1..1000001"},
      {{.blocks = 37}, "at most 36 blocks of 3 x 3 fit on a field of 20 x 20, not 37"},
      {{.blocks = 30, .hidden = 7}, "at most 36 blocks of 3 x 3 fit on a field of 20 x 20, not 37"},
      {{.blocks = 10, .low = 1, .high = 9, .onePerLevel = true},
       "--one-per-level gives each of the 10 blocks a height of its own, but 1..9 holds only 9"},
  };
  // Settings that are accepted give "" here, which matches none of the expected messages, so a
  // missing refusal shows up as a plain mismatch.
  for (const Case& c : cases) EXPECT_EQ(blockgen::settingsFault(c.settings).value_or(""), c.fault);
  // The limits themselves are allowed: 20 / 3 = 6 blocks each way makes 36, and nine blocks can
  // take the nine heights 1..9. The table above holds the first value past each, 37 blocks and ten
  // blocks on nine heights.
  EXPECT_EQ(blockgen::settingsFault(Settings{.n = 20, .k = 3, .blocks = 36}), std::nullopt);
  EXPECT_EQ(blockgen::settingsFault(Settings{.blocks = 9, .low = 1, .high = 9, .onePerLevel = true}), std::nullopt);
}

}  // namespace

namespace {

// --unique in process: the counter decides which seeds are written, the
// message names the tries, and without blocksolve nothing is written.
TEST(BlockgenUnique, TriesSeedsUntilTheCounterSaysExactlyOne) {
  std::ostringstream out, err;
  int asked = 0;
  // Answers "more" for the first two tasks and "exactly one" for the third. Starting at seed 40,
  // the tries are 40, 41 and 42, which is what the message must say.
  const blockgen::AnswerCounter thirdIsUnique = [&](const lib::Task&, bool onePerLevel) {
    EXPECT_TRUE(onePerLevel);
    blockgen::Counted counted;
    counted.answers = ++asked == 3 ? blockgen::Answers::exactlyOne : blockgen::Answers::more;
    return counted;
  };
  // Stands in for the drawing of a seed. The calls below all pass --seed, so its 0 should not show
  // up in any message.
  const auto noSeed = [] { return std::uint64_t{0}; };
  EXPECT_EQ(blockgen::runCommand({"--unique", "--one-per-level", "--seed=40"}, {out, err}, noSeed, thirdIsUnique), 0);
  EXPECT_EQ(err.str(), "blockgen: tried 3 seeds from 40: seed 42 gives a task with exactly one answer (--seed 42 "
                       "repeats this task)\n");
  std::ostringstream plain, quiet;
  blockgen::runCommand({"--one-per-level", "--seed=42"}, {plain, quiet}, noSeed);
  // The output must equal a plain run with seed 42, which also shows that the two tries turned
  // down before it left nothing in the stream.
  EXPECT_EQ(out.str(), plain.str());

  // A count that failed ends the run; one that ran out of time counts as
  // not unique.
  std::ostringstream out2, err2;
  const blockgen::AnswerCounter failing = [](const lib::Task&, bool) {
    blockgen::Counted counted;
    counted.trouble = "blocksolve ended with status 4";
    return counted;
  };
  EXPECT_EQ(blockgen::runCommand({"--unique", "--seed=1"}, {out2, err2}, noSeed, failing), 2);
  EXPECT_EQ(err2.str(), "blockgen: blocksolve ended with status 4; nothing written\n");
  std::ostringstream out3, err3;
  // A default Counted carries neither trouble nor a verdict of exactly one, and the command takes
  // that as a count that ran out of time.
  const blockgen::AnswerCounter slow = [](const lib::Task&, bool) { return blockgen::Counted{}; };
  // Status 1 means that the tries were used up without success; the failed count above and the
  // missing counter below end with 2.
  EXPECT_EQ(blockgen::runCommand({"--unique=2", "--seed=1"}, {out3, err3}, noSeed, slow), 1);
  EXPECT_EQ(err3.str(), "blockgen: none of the 2 seeds from 1 gives a task with exactly one answer (2 could not be "
                        "counted in time); nothing written\n");
  EXPECT_EQ(out3.str(), "");

  std::ostringstream out4, err4;
  // The empty counter stands for a blocksolve that was not found.
  EXPECT_EQ(blockgen::runCommand({"--unique", "--seed=1"}, {out4, err4}, noSeed, {}), 2);
  EXPECT_EQ(err4.str(), "blockgen: --unique needs blocksolve, found neither next to blockgen nor on PATH; nothing written\n");
}

}  // namespace
