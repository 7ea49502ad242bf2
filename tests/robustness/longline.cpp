/*
 * Writes a file as a head, a repeated filler and a tail, with one buffer of filler reused for
 * every write, and computes how many repeats reach a wanted size.
 */
#include "tests/robustness/longline.h"

#include <cstdio>
#include <stdexcept>

namespace robustness {

void writeLongTask(const std::filesystem::path& file, const LongTask& task, std::uint64_t repeats) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) throw std::runtime_error("cannot create " + file.string());
  // The filler in chunks of about 1 MiB.
  std::string chunk;
  // At least one filler per chunk: with 0, a filler above 1 MiB would leave left unchanged and the
  // loop below endless.
  std::uint64_t perChunk = task.fill.empty() ? 0 : std::max<std::uint64_t>(1, (1u << 20) / task.fill.size());
  for (std::uint64_t i = 0; i < perChunk && i < repeats; ++i) chunk += task.fill;
  bool ok = std::fwrite(task.head.data(), 1, task.head.size(), out) == task.head.size();
  for (std::uint64_t left = task.fill.empty() ? 0 : repeats; ok && left > 0;) {
    std::uint64_t now = std::min(left, perChunk);
    std::size_t bytes = static_cast<std::size_t>(now * task.fill.size());
    ok = std::fwrite(chunk.data(), 1, bytes, out) == bytes;
    left -= now;
  }
  ok = ok && std::fwrite(task.tail.data(), 1, task.tail.size(), out) == task.tail.size();
  // fclose comes first, so the file is closed even after a failed write and an error in the last
  // flush still counts.
  if (std::fclose(out) != 0 || !ok) throw std::runtime_error("cannot write " + file.string());
}

std::uint64_t repeatsFor(const LongTask& task, std::uint64_t bytes) {
  std::uint64_t fixed = task.head.size() + task.tail.size();
  if (task.fill.empty() || bytes <= fixed) return 0;
  // Rounds up: 21 bytes with 10 fixed and a filler of 4 give (11 + 3) / 4 = 3 repeats, 22 bytes.
  return (bytes - fixed + task.fill.size() - 1) / task.fill.size();
}

}  // namespace robustness
