#pragma once
// A file that grows as rows come and is copied out in one piece at the end;
// it lives in the temporary directory, unlinked, so rows never pile up in
// memory.

#include <cstdio>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace blockbatch {

class Spool {
 public:
  Spool();
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  bool ok() const { return file_ != nullptr && !failed_; }
  bool empty() const { return size_ == 0; }
  void append(std::string_view bytes);
  // Appends what other holds.
  void append(Spool& other);
  // Writes the whole content to path through lib::writeOutputFileFrom; the
  // message on failure.
  std::optional<std::string> writeTo(const std::string& path);
  // Copies the content to the stream.
  bool copyTo(std::ostream& out);

 private:
  bool flush();
  std::FILE* file_;
  bool failed_ = false;
  std::size_t size_ = 0;
};

}  // namespace blockbatch
