/*
 * Gives a batch its own directory under a temporary root and each run one inside it, puts files
 * there, reads an answer back and empties the directories afterwards. BatchDirectory::create must
 * succeed before makeRunDirectory, which works below the descriptor opened there;
 * removeRunDirectory ends a run, and the destructor clears the batch directory. Names are opened
 * relative to directory descriptors and without following links, because a run may replace what
 * lies on a path.
 */
#include "blockbatch/rundir.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace blockbatch {

namespace {

constexpr const char* batchPrefix = "blockbatch.";
constexpr const char* ownerName = "owner";

// A name no other run can guess: 12 letters and digits from getrandom.
std::string randomName(const char* prefix) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[12];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  std::string name = prefix;
  for (unsigned char byte : bytes) name += letters[byte % 62];
  return name;
}

// Opens the directory name inside dirFd: no link, no other mount.
int openBeneath(int dirFd, const char* name) {
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  // The kernel itself refuses links, mounts and ways out of dirFd while it resolves the name, so
  // nothing can be swapped between a check and the open.
  how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
  int fd = static_cast<int>(::syscall(SYS_openat2, dirFd, name, &how, sizeof how));
  // Only ENOSYS, a kernel without openat2, goes on to the fallback; any other error is a refusal
  // and must stand.
  if (fd >= 0 || errno != ENOSYS) return fd;
  // An older kernel: the same device at least.
  fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat parent {}, child {};
  if (fd >= 0 && (::fstat(dirFd, &parent) != 0 || ::fstat(fd, &child) != 0 || parent.st_dev != child.st_dev)) {
    ::close(fd);
    errno = EXDEV;
    return -1;
  }
  return fd;
}

// Removes what the directory holds, but not the directory itself, and returns the size of the
// largest regular file met. What cannot be opened or removed is passed over without an error.
std::uint64_t clearAt(int dirFd, int depth) {
  std::uint64_t largest = 0;
  // The owner may read and enter it whatever the run made of its mode.
  ::fchmod(dirFd, 0700);
  // closedir also closes the descriptor given to fdopendir, so it gets a duplicate and dirFd stays
  // usable below.
  int listFd = ::dup(dirFd);
  if (listFd < 0) return largest;
  DIR* dir = ::fdopendir(listFd);
  if (dir == nullptr) {
    ::close(listFd);
    return largest;
  }
  // The names are collected before the first removal, as readdir makes no promise about entries
  // that change while it reads.
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    struct stat status {};
    // Links are not followed, so a link to a directory counts as a link: it is unlinked itself and
    // its target is left alone.
    if (::fstatat(dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(status.st_mode)) {
      // Bounds the recursion, as each level holds an open descriptor; a directory nested deeper
      // stays, and so do those around it.
      if (depth > 100) continue;
      int sub = openBeneath(dirFd, name.c_str());
      if (sub < 0) continue;  // a mount point: left alone
      largest = std::max(largest, clearAt(sub, depth + 1));
      ::close(sub);
      ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
    } else {
      if (S_ISREG(status.st_mode)) largest = std::max(largest, static_cast<std::uint64_t>(status.st_size));
      ::unlinkat(dirFd, name.c_str(), 0);
    }
  }
  return largest;
}

std::string startTime(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The name in parentheses may hold blanks; the fields after it are plain.
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return "";
  // close + 2 steps over the parenthesis and the blank, so the first field read is the third of
  // the line. The loop therefore counts from 3 to reach the 22nd, the start time.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 22) return field;
  }
  return "";
}

}  // namespace

// The start time goes with the process number because numbers are reused: a later process with the
// same number started at another time, and ownerAlive tells them apart.
std::string ownerLine() {
  pid_t pid = ::getpid();
  return "pid " + std::to_string(pid) + " start " + startTime(pid) + "\n";
}

bool ownerAlive(const std::string& line) {
  long pid = 0;
  char start[32] = {};
  if (std::sscanf(line.c_str(), "pid %ld start %31s", &pid, start) != 2 || pid <= 0) return false;
  // A process that is gone gives an empty start time, which cannot equal start, as %31s matched at
  // least one character.
  return startTime(static_cast<pid_t>(pid)) == start;
}

std::uint64_t clearDirectory(int dirFd) { return clearAt(dirFd, 0); }

BatchDirectory::~BatchDirectory() {
  // Emptied first, since AT_REMOVEDIR takes only an empty directory. ownerFd_ is closed after
  // that, so its lock is held while the clearing goes on.
  if (fd_ >= 0) {
    clearAt(fd_, 0);
    ::close(fd_);
    ::unlinkat(rootFd_, name_.c_str(), AT_REMOVEDIR);
  }
  if (ownerFd_ >= 0) ::close(ownerFd_);
  if (rootFd_ >= 0) ::close(rootFd_);
}

std::string BatchDirectory::create(const std::string& root, std::string& notes) {
  rootFd_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd_ < 0) return "the temporary directory " + root + " cannot be used: " + std::strerror(errno);
  // What batches killed before this one left: their lock is free and the
  // process they name is gone.
  if (int listFd = ::dup(rootFd_); listFd >= 0) {
    if (DIR* dir = ::fdopendir(listFd)) {
      std::vector<std::string> names;
      while (dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, batchPrefix, std::strlen(batchPrefix)) == 0) names.push_back(entry->d_name);
      }
      ::closedir(dir);
      for (const std::string& name : names) {
        int old = openBeneath(rootFd_, name.c_str());
        if (old < 0) continue;
        struct stat status {};
        if (::fstat(old, &status) != 0 || status.st_uid != ::geteuid()) {
          ::close(old);
          continue;
        }
        ::fchmod(old, 0700);
        int owner = ::openat(old, ownerName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        std::string line;
        if (owner >= 0 && ::flock(owner, LOCK_EX | LOCK_NB) == 0) {
          char buffer[128];
          ssize_t got = ::read(owner, buffer, sizeof buffer - 1);
          if (got > 0) line.assign(buffer, static_cast<std::size_t>(got));
        }
        // An empty line: a batch that is just making its directory.
        if (!line.empty() && !ownerAlive(line)) {
          clearAt(old, 0);
          ::unlinkat(rootFd_, name.c_str(), AT_REMOVEDIR);
          while (!line.empty() && line.back() == '\n') line.pop_back();
          notes += "blockbatch: note: removed " + root + "/" + name + ", left by a batch that was killed (" + line +
                   ")\n";
        } else {
          ::fchmod(old, 0300);
        }
        if (owner >= 0) ::close(owner);
        ::close(old);
      }
    } else {
      ::close(listFd);
    }
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    name_ = randomName(batchPrefix);
    if (::mkdirat(rootFd_, name_.c_str(), 0700) == 0) break;
    if (errno != EEXIST) {
      name_.clear();
      return "cannot create a directory in the temporary directory " + root + ": " + std::strerror(errno);
    }
    name_.clear();
  }
  if (name_.empty()) return "cannot create a directory in " + root + ": File exists";
  fd_ = openBeneath(rootFd_, name_.c_str());
  if (fd_ < 0) return "cannot open " + root + "/" + name_ + ": " + std::strerror(errno);
  path_ = root + (root.ends_with('/') ? "" : "/") + name_;
  ownerFd_ = ::openat(fd_, ownerName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // The lock lasts as long as the open file behind ownerFd_, so the descriptor is kept until the
  // destructor.
  if (ownerFd_ < 0 || ::flock(ownerFd_, LOCK_EX) != 0) {
    return "cannot create " + path_ + "/" + ownerName + ": " + std::strerror(errno);
  }
  std::string line = ownerLine();
  if (::write(ownerFd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    return "cannot write " + path_ + "/" + ownerName + ": " + std::strerror(errno ? errno : ENOSPC);
  }
  // A run may not list its siblings (a run as root can, which --sandbox
  // prevents).
  ::fchmod(fd_, 0300);
  return "";
}

std::string makeRunDirectory(const BatchDirectory& batch, RunDirectory& run) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    run.name = randomName("run.");
    if (::mkdirat(batch.fd(), run.name.c_str(), 0700) == 0) {
      run.fd = openBeneath(batch.fd(), run.name.c_str());
      if (run.fd < 0) return "cannot open " + batch.path() + "/" + run.name + ": " + std::strerror(errno);
      run.path = batch.path() + "/" + run.name;
      return "";
    }
    if (errno != EEXIST) return "cannot create a run's directory in " + batch.path() + ": " + std::strerror(errno);
  }
  return "cannot create a run's directory in " + batch.path() + ": File exists";
}

void removeRunDirectory(const BatchDirectory& batch, RunDirectory& run, RunFiles& files) {
  // fd also marks whether there is something to remove: it is set to -1 below, so a second call
  // does nothing.
  if (run.fd < 0) return;
  files.largestBytes = clearAt(run.fd, 0);
  ::close(run.fd);
  run.fd = -1;
  // The name may by now stand for something else (the run may have moved
  // its directory away and put a link there): whatever it is, it is removed
  // without being followed.
  if (::unlinkat(batch.fd(), run.name.c_str(), AT_REMOVEDIR) == 0) return;
  // AT_REMOVEDIR refuses a file or a link with ENOTDIR, so that is unlinked as such. A directory
  // that still holds something is emptied through a new descriptor and tried once more.
  if (errno == ENOTDIR) {
    ::unlinkat(batch.fd(), run.name.c_str(), 0);
  } else if (errno == ENOTEMPTY || errno == EEXIST) {
    if (int fd = openBeneath(batch.fd(), run.name.c_str()); fd >= 0) {
      clearAt(fd, 0);
      ::close(fd);
      ::unlinkat(batch.fd(), run.name.c_str(), AT_REMOVEDIR);
    }
  }
}

std::string createFile(int dirFd, const std::string& name, std::string_view bytes) {
  int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return std::strerror(errno);
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      std::string why = put < 0 ? std::strerror(errno) : "nothing written";
      ::close(fd);
      return why;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0) return std::strerror(errno);
  return "";
}

AnswerFile readAnswerFile(int dirFd, const std::string& name, std::uint64_t limit) {
  AnswerFile answer;
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the type check below then
  // refuses it.
  int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is no error. Any other failure, such as ELOOP for a link, means that
    // something is there but cannot be opened.
    if (errno != ENOENT) {
      answer.present = true;
      answer.error = std::strerror(errno);
    }
    return answer;
  }
  answer.present = true;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    answer.error = "not a regular file";
    ::close(fd);
    return answer;
  }
  // limit is the first size refused: with 1000, 999 bytes pass and 1000 do not. A limit of 0
  // always ends here, so limit - 1 below cannot wrap.
  if (static_cast<std::uint64_t>(status.st_size) >= limit) {
    answer.tooLarge = true;
    ::close(fd);
    return answer;
  }
  answer.error = readUpTo(fd, limit - 1, answer.bytes, answer.tooLarge);
  ::close(fd);
  return answer;
}

std::string readUpTo(int fd, std::uint64_t limit, std::string& bytes, bool& tooLarge) {
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::strerror(errno);
    if (got == 0) return "";
    bytes.append(buffer, static_cast<std::size_t>(got));
    // Checked again while reading, as a file may grow after its size was taken. Too much data is
    // reported through the flag, not as an error, and what was read is dropped.
    if (bytes.size() > limit) {
      tooLarge = true;
      bytes.clear();
      return "";
    }
  }
}

}  // namespace blockbatch
