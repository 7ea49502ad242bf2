#pragma once
// Making a task from a random arrangement of blocks: the blocks, the two
// profiles they show, and on request one profile value changed so that the
// task most likely has no answer.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/tasktext.h"

namespace blockgen {

// The largest field and height: those blocksolve accepts.
inline constexpr std::int32_t maxSize = 1000;
inline constexpr std::int32_t maxHeight = 1000000;

struct Settings {
  std::int32_t n = 20;          // field size
  std::int32_t k = 3;           // block size
  std::int32_t blocks = 10;     // blocks of the arrangement (not counting the hidden ones)
  std::int32_t low = 1;         // heights low..high
  std::int32_t high = 100;
  bool onePerLevel = false;     // every block a height of its own, each showing as one run
  std::int32_t hidden = 0;      // further blocks, each lower than every column and row it covers
  bool perturb = false;         // change one profile value afterwards
  std::uint64_t seed = 0;
};

// What is wrong with the settings, in words for a usage message; nothing
// when they can be generated from.
std::optional<std::string> settingsFault(const Settings& settings);

// A profile value that the perturbation changed.
struct Change {
  bool row = false;         // in the y-profile (otherwise the x-profile)
  std::int32_t index = 0;   // the column or row
  std::int32_t from = 0, to = 0;
};

struct Generated {
  lib::Task task;
  // The arrangement, hidden blocks included: tallest first, then by row,
  // then by column (the order blocksolve writes).
  std::vector<lib::AnswerBlock> blocks;
  std::optional<Change> change;  // with Settings::perturb
};

// The task for settings that settingsFault accepts, the same for the same
// settings everywhere. A text saying why when the field has no room for the
// blocks asked for (the placement is random, so that depends on the seed).
std::variant<Generated, std::string> generate(const Settings& settings);

// The common form of a task: "N K", then the x-profile and the y-profile,
// single blanks between numbers, every line ending in CR LF.
std::string taskText(const lib::Task& task);

}  // namespace blockgen
