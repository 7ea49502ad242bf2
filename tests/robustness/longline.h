#pragma once
// Very long task files, written piece by piece so that making one costs no
// memory: a head, a filler repeated many times, and a tail.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace robustness {

struct LongTask {
  std::string head;        // bytes before the filler
  std::string fill;        // repeated `repeats` times
  std::string tail;        // bytes after it
  std::uint64_t size(std::uint64_t repeats) const { return head.size() + fill.size() * repeats + tail.size(); }
};

// Writes head, fill * repeats and tail to file (created or emptied).
void writeLongTask(const std::filesystem::path& file, const LongTask& task, std::uint64_t repeats);

// The repeats that make the file at least `bytes` long.
std::uint64_t repeatsFor(const LongTask& task, std::uint64_t bytes);

}  // namespace robustness
