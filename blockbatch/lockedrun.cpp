#include "blockbatch/lockedrun.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "blockbatch/rundir.h"

namespace blockbatch {

namespace {

constexpr const char* lockName = ".blockbatch.lock";

}  // namespace

void LockedDirectory::run(const std::string& task, const std::function<RunOutcome()>& runIt,
                          const Children& children, RunOutcome& outcome, AnswerFile& answer,
                          std::uint64_t answerLimit, std::string& notes) {
  // One run of this batch at a time, and the directory's flock keeps other
  // batches (and anyone who takes the same lock) out.
  std::lock_guard turn(turn_);
  if (children.stopping()) {
    outcome.ending = Ending::stopped;
    return;
  }
  int dirFd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    outcome.setupError = "cannot open " + directory_ + ": " + std::strerror(errno);
    return;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{dirFd};
  while (::flock(dirFd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      outcome.setupError = "cannot lock " + directory_ + ": " + std::strerror(errno);
      return;
    }
    if (children.stopping()) {
      outcome.ending = Ending::stopped;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A lock file while we hold the flock: its owner was killed mid-run (a
  // live one holds the flock for as long as its files are here).
  if (int lock = ::openat(dirFd, lockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC); lock >= 0) {
    char buffer[128];
    ssize_t got = ::read(lock, buffer, sizeof buffer - 1);
    ::close(lock);
    std::string line = got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : "";
    if (ownerAlive(line)) {
      outcome.setupError = directory_ + " holds the files of a live batch (" + line.substr(0, line.find('\n')) +
                           ") that does not hold its lock; blockbatch does not touch them";
      return;
    }
    for (const char* name : {"BLOCK.IN", "BLOCK.OUT", lockName}) ::unlinkat(dirFd, name, 0);
    notes += "blockbatch: note: removed BLOCK.IN and BLOCK.OUT from " + directory_ +
             ", left by a batch that was killed (" + line.substr(0, line.find('\n')) + ")\n";
  }
  for (const char* name : {"BLOCK.IN", "BLOCK.OUT"}) {
    struct stat status {};
    if (::fstatat(dirFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
      outcome.setupError = directory_ + " already holds " + name +
                           ", which blockbatch does not touch; blockcomb runs once it is gone";
      return;
    }
  }
  if (std::string why = createFile(dirFd, lockName, ownerLine()); !why.empty()) {
    outcome.setupError = "cannot write " + directory_ + "/" + lockName + ": " + why;
    return;
  }
  if (std::string why = createFile(dirFd, "BLOCK.IN", task); !why.empty()) {
    outcome.setupError = "cannot write " + directory_ + "/BLOCK.IN: " + why;
  } else {
    outcome = runIt();
    if (outcome.setupError.empty()) answer = readAnswerFile(dirFd, "BLOCK.OUT", answerLimit);
  }
  // Both files are this run's: BLOCK.IN was created here, BLOCK.OUT by
  // blockcomb while the directory held no other. The lock file goes last.
  for (const char* name : {"BLOCK.OUT", "BLOCK.IN", lockName}) ::unlinkat(dirFd, name, 0);
}

}  // namespace blockbatch
