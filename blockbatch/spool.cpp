/*
 * Collects bytes in an unnamed temporary file and hands them on whole: to a path, a stream or
 * another spool. Each of these ways out flushes first, because the content is then read through
 * the descriptor and would lack what stdio still buffers. A failed write is remembered in failed_,
 * so callers need not test each append: the next flush reports it.
 */
#include "blockbatch/spool.h"

#include <unistd.h>

#include <ostream>

#include "lib/outputfile.h"

namespace blockbatch {

Spool::Spool() : file_(std::tmpfile()) {}

Spool::~Spool() {
  if (file_ != nullptr) std::fclose(file_);
}

void Spool::append(std::string_view bytes) {
  if (bytes.empty() || file_ == nullptr) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  size_ += bytes.size();
}

bool Spool::flush() {
  if (file_ == nullptr || std::fflush(file_) != 0) failed_ = true;
  return ok();
}

void Spool::append(Spool& other) {
  if (!other.flush()) {
    failed_ = true;
    return;
  }
  // pread leaves the stream's file position alone, so other can go on being appended to after this
  // copy.
  char buffer[65536];
  for (off_t offset = 0;;) {
    ssize_t got = ::pread(fileno(other.file_), buffer, sizeof buffer, offset);
    if (got <= 0) {
      if (got < 0) failed_ = true;
      return;
    }
    append(std::string_view(buffer, static_cast<std::size_t>(got)));
    offset += got;
  }
}

std::optional<std::string> Spool::writeTo(const std::string& path) {
  if (!flush()) return "cannot write " + path + ": the temporary copy failed";
  return lib::writeOutputFileFrom(path, fileno(file_));
}

bool Spool::copyTo(std::ostream& out) {
  if (!flush()) return false;
  char buffer[65536];
  for (off_t offset = 0;;) {
    ssize_t got = ::pread(fileno(file_), buffer, sizeof buffer, offset);
    if (got < 0) return false;
    if (got == 0) return true;
    out.write(buffer, got);
    offset += got;
  }
}

}  // namespace blockbatch
