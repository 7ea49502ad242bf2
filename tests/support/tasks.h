#pragma once
// Tasks and answers in plain form for the tests: random arrangements, the
// profiles they show, the common text of BLOCK.IN, the parsing of BLOCK.OUT
// and an independent check of an answer against a task.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct Block {
  long long x = 0, y = 0, h = 0;
  bool operator==(const Block&) const = default;
};

struct Task {
  int n = 0, k = 0;
  std::vector<long long> xProfile, yProfile;  // N values each
};

// The common form of BLOCK.IN: "N K", then each profile, single blanks, every
// line ending in CR LF.
std::string taskText(const Task& task);

// The profiles that blocks show on an N x N field (blocks must lie inside).
Task profilesOf(int n, int k, const std::vector<Block>& blocks);

struct ArrangementOptions {
  int n = 10, k = 2;
  int blocks = 3;            // how many blocks to try to place
  int maxHeight = 100;       // heights 1..maxHeight
  bool distinctHeights = true;
};

// Random blocks that do not overlap; fewer than asked when the field fills.
std::vector<Block> randomArrangement(std::mt19937& rng, const ArrangementOptions& options);

// A parsed BLOCK.OUT: either "NO" or a count line and block lines.
struct Answer {
  bool no = false;
  std::vector<Block> blocks;
};

// Parses BLOCK.OUT bytes in the exact common form: every line ends with
// CR LF; "NO" with or without a line end as noHasLineEnd says. Nothing when
// the bytes are not of that form.
std::optional<Answer> parseAnswer(std::string_view bytes, bool noHasLineEnd = true);

// Checks that blocks show exactly the task's profiles: heights at least 1,
// inside the field, no overlap, every column's and row's tallest block equal
// to its profile value. Returns a description of the first fault, or nothing
// when the answer is valid.
std::optional<std::string> checkAnswer(const Task& task, const std::vector<Block>& blocks);

}  // namespace testsupport
