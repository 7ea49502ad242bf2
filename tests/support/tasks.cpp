/*
 * Builds tasks and judges answers for the tests. Arrangements of blocks are drawn at random and
 * reduced to their two profiles, which can be written as task text. In the other direction, answer
 * bytes are parsed strictly into blocks, and the checker recomputes the profiles from those blocks
 * on its own and compares them with the task. Parsing looks at form alone; whether the blocks fit
 * the field is left to the checker.
 */
#include "tests/support/tasks.h"

#include <algorithm>
#include <charconv>

namespace testsupport {

std::string taskText(const Task& task) {
  std::string text = std::to_string(task.n) + " " + std::to_string(task.k) + "\r\n";
  for (const auto* profile : {&task.xProfile, &task.yProfile}) {
    for (std::size_t i = 0; i < profile->size(); ++i) {
      if (i > 0) text += ' ';
      text += std::to_string((*profile)[i]);
    }
    text += "\r\n";
  }
  return text;
}

Task profilesOf(int n, int k, const std::vector<Block>& blocks) {
  Task task{n, k, std::vector<long long>(n, 0), std::vector<long long>(n, 0)};
  for (const Block& b : blocks) {
    for (long long i = 0; i < k; ++i) {
      // Each column and row keeps the greatest height over it, and 0 where no block stands.
      // Corners must lie in 0..N-K, as nothing here checks the index.
      task.xProfile[b.x + i] = std::max(task.xProfile[b.x + i], b.h);
      task.yProfile[b.y + i] = std::max(task.yProfile[b.y + i], b.h);
    }
  }
  return task;
}

std::vector<Block> randomArrangement(std::mt19937& rng, const ArrangementOptions& o) {
  std::vector<Block> blocks;
  // With K above N the corner range below would be upside down, which the distribution does not
  // allow.
  if (o.k > o.n) return blocks;
  std::vector<int> heights;
  for (int h = 1; h <= o.maxHeight; ++h) heights.push_back(h);
  std::shuffle(heights.begin(), heights.end(), rng);
  std::uniform_int_distribution<int> corner(0, o.n - o.k);
  std::uniform_int_distribution<int> height(1, o.maxHeight);
  // Rejected candidates use up tries too, so a crowded field ends the loop with fewer blocks than
  // asked for instead of running forever.
  for (int b = 0, tries = 0; b < o.blocks && tries < 50 * o.blocks; ++tries) {
    if (o.distinctHeights && static_cast<std::size_t>(b) >= heights.size()) break;
    // Braces fix the order of the draws: x, then y, then the height. A rejected candidate leaves
    // heights[b] for the next try.
    Block candidate{corner(rng), corner(rng), o.distinctHeights ? heights[b] : height(rng)};
    bool overlaps = std::any_of(blocks.begin(), blocks.end(), [&](const Block& other) {
      // Squares overlap only when both distances are below K; with K = 2, corners at x = 0 and x =
      // 2 merely touch.
      return std::abs(other.x - candidate.x) < o.k && std::abs(other.y - candidate.y) < o.k;
    });
    if (overlaps) continue;
    blocks.push_back(candidate);
    ++b;
  }
  return blocks;
}

namespace {

// Reads a plain decimal (optional "-", no leading zeros) up to the end of
// the text; nothing for any other text.
std::optional<long long> plainDecimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view digits = text.front() == '-' ? text.substr(1) : text;
  // The sign is set aside first, so "-01" is refused like "01", while a single "0" passes.
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Stopping early means that a stray character follows the digits, and a number too large for
  // long long arrives as an error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Answer> parseAnswer(std::string_view bytes, bool noHasLineEnd) {
  if (bytes == (noHasLineEnd ? std::string_view("NO\r\n") : std::string_view("NO"))) return Answer{true, {}};
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    std::size_t end = bytes.find("\r\n");
    // Text left without a closing line end, even after complete lines, makes the whole answer
    // invalid.
    if (end == std::string_view::npos) return std::nullopt;
    lines.push_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 2);
  }
  if (lines.empty()) return std::nullopt;
  auto count = plainDecimal(lines[0]);
  if (!count || *count != static_cast<long long>(lines.size()) - 1) return std::nullopt;
  Answer answer;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    std::size_t a = line.find(' ');
    // When there is no first space, npos is passed on, since a + 1 would wrap to 0 and search from
    // the start.
    std::size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    auto x = plainDecimal(line.substr(0, a));
    auto y = plainDecimal(line.substr(a + 1, b - a - 1));
    // The last number takes the rest of the line, so a fourth field or a trailing space fails as a
    // number.
    auto h = plainDecimal(line.substr(b + 1));
    if (!x || !y || !h) return std::nullopt;
    answer.blocks.push_back({*x, *y, *h});
  }
  return answer;
}

std::optional<std::string> checkAnswer(const Task& task, const std::vector<Block>& blocks) {
  const long long n = task.n, k = task.k;
  std::vector<long long> xShown(n, 0), yShown(n, 0);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Block& b = blocks[i];
    const std::string name = "block " + std::to_string(i + 1);
    if (b.h < 1) return name + " has height " + std::to_string(b.h);
    // This test has to come before the loop that fills xShown and yShown, which uses the corner as
    // an index.
    if (b.x < 0 || b.y < 0 || b.x + k > n || b.y + k > n) return name + " reaches past the field";
    for (std::size_t j = 0; j < i; ++j) {
      if (std::abs(blocks[j].x - b.x) < k && std::abs(blocks[j].y - b.y) < k)
        return name + " overlaps block " + std::to_string(j + 1);
    }
    for (long long d = 0; d < k; ++d) {
      xShown[b.x + d] = std::max(xShown[b.x + d], b.h);
      yShown[b.y + d] = std::max(yShown[b.y + d], b.h);
    }
  }
  // Columns are compared before rows, so when both differ the lowest differing column is the one
  // named.
  for (long long c = 0; c < n; ++c) {
    if (xShown[c] != task.xProfile[c])
      return "column " + std::to_string(c) + ": task " + std::to_string(task.xProfile[c]) + ", answer " +
             std::to_string(xShown[c]);
  }
  for (long long r = 0; r < n; ++r) {
    if (yShown[r] != task.yProfile[r])
      return "row " + std::to_string(r) + ": task " + std::to_string(task.yProfile[r]) + ", answer " +
             std::to_string(yShown[r]);
  }
  return std::nullopt;
}

}  // namespace testsupport
