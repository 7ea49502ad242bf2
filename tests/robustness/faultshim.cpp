// Fault injection for the whole-program tests, loaded with LD_PRELOAD.
//
// The shim watches the file descriptors opened on a watched file (by default
// a path whose base name is BLOCK.IN or BLOCK.OUT) and counts the open, read,
// write and close calls on them, and the renames onto them. The test steers
// it through the environment of the child; the programs themselves read none:
//
//   BLOCK_FAULT_FILES=a:b   the base names to watch (at most 8), in place of
//                           BLOCK.IN and BLOCK.OUT. A temporary file that a
//                           tool writes in place of one, ".NAME.XXXXXX.tmp",
//                           counts as that file.
//   BLOCK_FAULT_LOG=path    append one line per counted call:
//                           "<call> <file> <asked> <result>[ injected]"
//                           (<asked> is the byte count of a read or write,
//                           0 for an open or close; <result> the return value,
//                           or -errno when the call failed)
//   BLOCK_FAULT_CALL=open|read|write|close|rename
//   BLOCK_FAULT_AT=n        the n-th call of that kind (counted from 1) fails
//   BLOCK_FAULT_ERRNO=e     ... with errno e (a number), or
//   BLOCK_FAULT_ERRNO=short for a write: it takes only the first half of the
//                           bytes, and every later write on that descriptor
//                           fails with ENOSPC, as on a disk that is full.
//
// Without BLOCK_FAULT_CALL the shim only counts and logs.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Call { callOpen, callRead, callWrite, callClose, callRename, callCount };
const char* const callNames[callCount] = {"open", "read", "write", "close", "rename"};

constexpr int maxFd = 1024;
// Per descriptor: 0 not a watched file, else 1 + the index of its name.
unsigned char taskFile[maxFd];
bool diskFull[maxFd];
constexpr int maxFiles = 8;
char fileNameText[512];
const char* fileNames[maxFiles + 1] = {"", "BLOCK.IN", "BLOCK.OUT"};
int fileCount = 2;

struct Settings {
  bool ready = false;
  const char* log = nullptr;
  int call = -1;      // the kind of call that fails, -1 for none
  long at = 0;        // which one, from 1
  int error = 0;      // its errno
  bool shortWrite = false;
  long seen[callCount] = {};
};
Settings settings;

void setUp() {
  if (settings.ready) return;
  settings.ready = true;
  settings.log = std::getenv("BLOCK_FAULT_LOG");
  if (const char* files = std::getenv("BLOCK_FAULT_FILES"); files != nullptr && std::strlen(files) < sizeof fileNameText) {
    std::strcpy(fileNameText, files);
    fileCount = 0;
    for (char* name = fileNameText; name != nullptr && fileCount < maxFiles;) {
      char* colon = std::strchr(name, ':');
      if (colon != nullptr) *colon = '\0';
      if (*name != '\0') fileNames[++fileCount] = name;
      name = colon != nullptr ? colon + 1 : nullptr;
    }
  }
  const char* call = std::getenv("BLOCK_FAULT_CALL");
  const char* at = std::getenv("BLOCK_FAULT_AT");
  const char* error = std::getenv("BLOCK_FAULT_ERRNO");
  if (call == nullptr || at == nullptr || error == nullptr) return;
  for (int c = 0; c < callCount; ++c) {
    if (std::strcmp(call, callNames[c]) == 0) settings.call = c;
  }
  settings.at = std::strtol(at, nullptr, 10);
  if (std::strcmp(error, "short") == 0) {
    settings.shortWrite = settings.call == callWrite;
    if (!settings.shortWrite) settings.call = -1;
  } else {
    settings.error = static_cast<int>(std::strtol(error, nullptr, 10));
  }
}

// Whether base is ".NAME.XXXXXX.tmp", a temporary file written for name.
bool isTemporaryOf(const char* base, const char* name) {
  const std::size_t length = std::strlen(name);
  const std::size_t baseLength = std::strlen(base);
  return base[0] == '.' && std::strncmp(base + 1, name, length) == 0 && base[1 + length] == '.' &&
         baseLength == 1 + length + 1 + 6 + 4 && std::strcmp(base + baseLength - 4, ".tmp") == 0;
}

// The file a path names, by its base name.
int fileOfPath(const char* path) {
  if (path == nullptr) return 0;
  setUp();
  const char* slash = std::strrchr(path, '/');
  const char* base = slash != nullptr ? slash + 1 : path;
  for (int f = 1; f <= fileCount; ++f) {
    if (std::strcmp(base, fileNames[f]) == 0 || isTemporaryOf(base, fileNames[f])) return f;
  }
  return 0;
}

int fileOfFd(int fd) { return fd >= 0 && fd < maxFd ? taskFile[fd] : 0; }

// Counts a call and tells whether it is the one that must fail.
bool countAndPick(Call call) {
  setUp();
  ++settings.seen[call];
  return settings.call == call && settings.seen[call] == settings.at;
}

void logCall(Call call, int file, long asked, long result, bool injected) {
  if (settings.log == nullptr) return;
  char line[160];
  int length = std::snprintf(line, sizeof line, "%s %s %ld %ld%s\n", callNames[call], fileNames[file],
                             asked, result, injected ? " injected" : "");
  if (length <= 0) return;
  // Raw system calls, so that the log neither counts nor recurses.
  long fd = syscall(SYS_openat, AT_FDCWD, settings.log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  long ignored = syscall(SYS_write, fd, line, static_cast<size_t>(length));
  (void)ignored;
  syscall(SYS_close, fd);
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using OpenAt = int (*)(int, const char*, int, ...);
using Read = ssize_t (*)(int, void*, size_t);
using Write = ssize_t (*)(int, const void*, size_t);
using Close = int (*)(int);
using Rename = int (*)(const char*, const char*);

int openTask(const char* realName, int dirFd, bool at, const char* path, int flags, mode_t mode) {
  int file = fileOfPath(path);
  bool fail = file != 0 && countAndPick(callOpen);
  int fd;
  if (fail) {
    errno = settings.error;
    fd = -1;
  } else if (at) {
    static OpenAt real = next<OpenAt>(realName);
    fd = real(dirFd, path, flags, mode);
  } else {
    using Open = int (*)(const char*, int, ...);
    static Open realOpen = next<Open>("open");
    static Open realOpen64 = next<Open>("open64");
    fd = (std::strcmp(realName, "open64") == 0 ? realOpen64 : realOpen)(path, flags, mode);
  }
  if (file != 0) {
    int saved = errno;
    if (fd >= 0 && fd < maxFd) {
      taskFile[fd] = static_cast<unsigned char>(file);
      diskFull[fd] = false;
    }
    logCall(callOpen, file, 0, fd >= 0 ? fd : -saved, fail);
    errno = saved;
  }
  return fd;
}

mode_t modeOf(int flags, va_list arguments) {
  bool takesMode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  return takesMode ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return openTask("open", AT_FDCWD, false, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return openTask("open64", AT_FDCWD, false, path, flags, mode);
}

int openat(int dirFd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return openTask("openat", dirFd, true, path, flags, mode);
}

int openat64(int dirFd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return openTask("openat64", dirFd, true, path, flags, mode);
}

// The checked forms that _FORTIFY_SOURCE calls.
int __open_2(const char* path, int flags) { return openTask("open", AT_FDCWD, false, path, flags, 0); }
int __open64_2(const char* path, int flags) { return openTask("open64", AT_FDCWD, false, path, flags, 0); }
int __openat_2(int dirFd, const char* path, int flags) { return openTask("openat", dirFd, true, path, flags, 0); }
int __openat64_2(int dirFd, const char* path, int flags) {
  return openTask("openat64", dirFd, true, path, flags, 0);
}

int creat(const char* path, mode_t mode) {
  return openTask("open", AT_FDCWD, false, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}
int creat64(const char* path, mode_t mode) {
  return openTask("open64", AT_FDCWD, false, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

ssize_t read(int fd, void* buffer, size_t count) {
  static Read real = next<Read>("read");
  int file = fileOfFd(fd);
  if (file == 0) return real(fd, buffer, count);
  bool fail = countAndPick(callRead);
  ssize_t result;
  if (fail) {
    errno = settings.error;
    result = -1;
  } else {
    result = real(fd, buffer, count);
  }
  int saved = errno;
  logCall(callRead, file, static_cast<long>(count), result >= 0 ? result : -saved, fail);
  errno = saved;
  return result;
}

ssize_t __read_chk(int fd, void* buffer, size_t count, size_t /*bufferSize*/) { return read(fd, buffer, count); }

ssize_t write(int fd, const void* buffer, size_t count) {
  static Write real = next<Write>("write");
  int file = fileOfFd(fd);
  if (file == 0) return real(fd, buffer, count);
  bool fail = countAndPick(callWrite);
  ssize_t result;
  if (diskFull[fd]) {
    errno = ENOSPC;
    result = -1;
  } else if (fail && settings.shortWrite) {
    result = real(fd, buffer, count / 2);
    diskFull[fd] = true;
  } else if (fail) {
    errno = settings.error;
    result = -1;
  } else {
    result = real(fd, buffer, count);
  }
  int saved = errno;
  logCall(callWrite, file, static_cast<long>(count), result >= 0 ? result : -saved, fail);
  errno = saved;
  return result;
}

// A rename onto a watched file (a tool putting its output in place).
int rename(const char* from, const char* to) {
  static Rename real = next<Rename>("rename");
  int file = fileOfPath(to);
  if (file == 0) return real(from, to);
  bool fail = countAndPick(callRename);
  int result;
  if (fail) {
    errno = settings.error;
    result = -1;
  } else {
    result = real(from, to);
  }
  int saved = errno;
  logCall(callRename, file, 0, result == 0 ? 0 : -saved, fail);
  errno = saved;
  return result;
}

int close(int fd) {
  static Close real = next<Close>("close");
  int file = fileOfFd(fd);
  if (file == 0) return real(fd);
  taskFile[fd] = 0;
  bool fail = countAndPick(callClose);
  // A close that fails still releases the descriptor, as on Linux.
  int result = real(fd);
  if (fail) {
    errno = settings.error;
    result = -1;
  }
  int saved = errno;
  logCall(callClose, file, 0, result == 0 ? 0 : -saved, fail);
  errno = saved;
  return result;
}

}  // extern "C"
