#pragma once
// The batch's own directory and the directories of its runs, all made, read
// and removed through directory descriptors, never following a symbolic
// link and never crossing into another mount: whatever a run does to its
// directory (replace it by a link, move it, fill it, make it unreadable),
// nothing outside the batch's directory is changed.
//
// The batch's directory holds a lock file naming its owner (pid and start
// time) under an flock the owner holds while it lives. A batch killed by
// SIGKILL leaves its directory behind; the next batch sees that the lock is
// free, checks that the named process is gone, and clears it.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "blockbatch/verdicts.h"

namespace blockbatch {

// "pid 1234 start 5678\n": a process and its start time (clock ticks after
// boot, /proc/PID/stat), which tell it apart from a later one with its pid.
std::string ownerLine();
// Whether the process an owner line names still runs.
bool ownerAlive(const std::string& line);

// Removes everything inside the directory dirFd, without following links
// or leaving its mount; returns the size of the largest regular file met.
std::uint64_t clearDirectory(int dirFd);

class BatchDirectory {
 public:
  BatchDirectory() = default;
  ~BatchDirectory();
  BatchDirectory(const BatchDirectory&) = delete;
  BatchDirectory& operator=(const BatchDirectory&) = delete;

  // Makes the directory in root (TMPDIR or /tmp); notes receives what was
  // cleared of batches killed before. The reason on failure.
  std::string create(const std::string& root, std::string& notes);
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }

 private:
  std::string path_;
  int fd_ = -1, rootFd_ = -1, ownerFd_ = -1;
  std::string name_;
};

// A run's directory inside the batch's: an unpredictable name, made and
// opened without following links.
struct RunDirectory {
  int fd = -1;
  std::string name, path;
};
// The reason on failure.
std::string makeRunDirectory(const BatchDirectory& batch, RunDirectory& run);
// Removes it with whatever the run left; files receives the largest file.
void removeRunDirectory(const BatchDirectory& batch, RunDirectory& run, RunFiles& files);

// Writes bytes to a new file name inside the directory dirFd; the reason on
// failure.
std::string createFile(int dirFd, const std::string& name, std::string_view bytes);

// Reads what fd holds into bytes, up to limit bytes: past it bytes is
// emptied and tooLarge set. The reason when a read fails, else "".
std::string readUpTo(int fd, std::uint64_t limit, std::string& bytes, bool& tooLarge);

// BLOCK.OUT (or name) inside dirFd, read up to limit bytes.
AnswerFile readAnswerFile(int dirFd, const std::string& name, std::uint64_t limit);

}  // namespace blockbatch
