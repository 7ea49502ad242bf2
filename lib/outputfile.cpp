#include "lib/outputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace lib {

namespace {

std::string failure(const std::string& shown, int error) {
  return "cannot write " + shown + ": " + std::strerror(error);
}

// Writes all of bytes to fd; errno is set when it returns false (a write
// that takes nothing counts as a full disk).
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    if (put == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path a chain of symlinks finally names (which need not exist yet), or
// nothing with errno set (ELOOP for a chain that does not end).
std::optional<std::string> resolveLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) == target.size()) {
      // The link changed under us; read it again.
      continue;
    }
    target.resize(static_cast<std::size_t>(length));
    path = target.starts_with('/') ? target : directoryOf(path) + "/" + target;
  }
  errno = ELOOP;
  return std::nullopt;
}

// Six letters or digits that differ from call to call and process to process.
std::string uniqueTag() {
  static unsigned long long counter = 0;
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned long long mix = static_cast<unsigned long long>(
                               std::chrono::steady_clock::now().time_since_epoch().count()) ^
                           (static_cast<unsigned long long>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ULL);
  mix ^= mix >> 29;
  mix *= 0xBF58476D1CE4E5B9ULL;
  mix ^= mix >> 32;
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    tag += letters[mix % 62];
    mix /= 62;
  }
  return tag;
}

// Writes what write puts into fd; errno is set when it returns false.
using Writer = bool (*)(int fd, const void* what);

// Copies the whole of the file open at *source (read from offset 0) to fd.
bool copyAll(int fd, const void* what) {
  const int source = *static_cast<const int*>(what);
  char buffer[65536];
  for (off_t offset = 0;;) {
    const ssize_t got = ::pread(source, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!writeAll(fd, std::string_view(buffer, static_cast<std::size_t>(got)))) return false;
    offset += got;
  }
}

bool writeView(int fd, const void* what) { return writeAll(fd, *static_cast<const std::string_view*>(what)); }

std::optional<std::string> writeDirectly(const std::string& path, Writer write, const void* what) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return failure(path, errno);
  if (!write(fd, what)) {
    const int error = errno;
    ::close(fd);
    return failure(path, error);
  }
  if (::close(fd) != 0) return failure(path, errno);
  return std::nullopt;
}

std::optional<std::string> writeOutput(const std::string& path, Writer write, const void* what) {
  if (path == "-") {
    if (!write(STDOUT_FILENO, what)) return failure("standard output", errno);
    return std::nullopt;
  }
  if (path.empty()) return failure("''", ENOENT);
  const std::optional<std::string> target = resolveLinks(path);
  if (!target) return failure(path, errno);

  struct stat status {};
  const bool exists = ::stat(target->c_str(), &status) == 0;
  if (!exists && errno != ENOENT) return failure(path, errno);
  if (exists) {
    if (S_ISDIR(status.st_mode)) return failure(path, EISDIR);
    if (!S_ISREG(status.st_mode)) return writeDirectly(path, write, what);
  }

  const std::string directory = directoryOf(*target);
  const std::string prefix = directory + "/." + baseOf(*target) + ".";
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = prefix + uniqueTag() + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return failure(path, errno);
  }
  if (fd < 0) return failure(path, EEXIST);

  auto giveUp = [&](int error) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    return failure(path, error);
  };
  if (exists) {
    // Keep the replaced file's owner and group where allowed (the owner only
    // for root, the group for a member of it), and its mode.
    if (::fchown(fd, status.st_uid, status.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), status.st_gid) != 0) {
      // Neither: the file is ours, as a new one would be.
    }
    if (::fchmod(fd, status.st_mode & 07777) != 0) return giveUp(errno);
  }
  if (!write(fd, what)) return giveUp(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return giveUp(errno);
  if (::rename(temporary.c_str(), target->c_str()) != 0) return giveUp(errno);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> writeOutputFile(const std::string& path, std::string_view bytes) {
  return writeOutput(path, writeView, &bytes);
}

std::optional<std::string> writeOutputFileFrom(const std::string& path, int sourceFd) {
  return writeOutput(path, copyAll, &sourceFd);
}

bool sameFile(const std::string& input, const std::string& output) {
  if (output == "-") return false;
  struct stat in {}, out {};
  const bool inputKnown = input == "-" ? ::fstat(STDIN_FILENO, &in) == 0 : ::stat(input.c_str(), &in) == 0;
  // Reading a terminal or a pipe and writing to it overwrites nothing.
  if (!inputKnown || !S_ISREG(in.st_mode) || ::stat(output.c_str(), &out) != 0) return false;
  return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

}  // namespace lib
