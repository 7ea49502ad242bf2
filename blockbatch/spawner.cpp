/*
 * Keeps a forked helper process that starts supervisors on request. start forks it once and must
 * come before spawn. spawn flattens a plan into a Wire and strings and sends them with five
 * descriptors in one message; serve rebuilds the plan, places it in memory of its own, starts the
 * supervisor and answers with its pid or an error, and a pidfd. The mutex pairs each request with
 * its reply. Closing blockbatch's end of the socket ends the helper.
 */
#include "blockbatch/spawner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

extern char** environ;

namespace blockbatch {

namespace {

constexpr int passedFds = 5;  // the run's directory, report, control, output, /dev/null
// spawn refuses a longer message and serve's buffer has this size, so none is cut short on
// arrival.
constexpr std::size_t maxMessage = 1 << 16;

// The plan as it travels: the fixed part, then the strings, NUL after each:
// the program, the fixed directory, the run's directory, then the
// arguments.
struct Wire {
  int cloneFlags = 0;
  // probe marks a plan without a program: a null pointer travels as an empty string and could not
  // be told from one.
  bool subreaper = false, directoryInherited = false, limitMemory = false, probe = false;
  rlimit memory{}, cpu{}, fileSize{}, core{};
  double cpuSeconds = 0;
  char uidMap[64] = {}, gidMap[64] = {};
  int argc = 0;
};

struct Reply {
  pid_t pid = -1;
  int error = 0;
};

void sendFds(int socket, const void* data, std::size_t size, const int* fds, int count) {
  iovec io{const_cast<void*>(data), size};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * passedFds)] = {};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  if (count > 0) {
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(sizeof(int) * static_cast<std::size_t>(count));
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * static_cast<std::size_t>(count));
    std::memcpy(CMSG_DATA(header), fds, sizeof(int) * static_cast<std::size_t>(count));
  }
  while (::sendmsg(socket, &message, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

// Receives a message and its descriptors; the message's size, or -1.
ssize_t receiveFds(int socket, void* data, std::size_t size, int* fds, int& count) {
  iovec io{data, size};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * passedFds)] = {};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got;
  while ((got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  count = 0;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
      // Where the header takes 16 bytes, five descriptors give a cmsg_len of 36, and (36 - 16) / 4
      // is 5.
      count = static_cast<int>((header->cmsg_len - CMSG_LEN(0)) / sizeof(int));
      std::memcpy(fds, CMSG_DATA(header), sizeof(int) * static_cast<std::size_t>(count));
    }
  }
  return got;
}

// The memory of one supervisor: its plan, the strings the plan points to,
// and its stack above them; unmapped once it has been reaped.
struct Region {
  void* base = nullptr;
  std::size_t size = 0;
  pid_t pid = -1;
};

constexpr std::size_t stackBytes = 256 << 10;

// AddressSanitizer's shadow memory and its bookkeeping of stacks do not
// follow a process that shares the spawner's memory on a stack of its own:
// there the supervisor is a plain fork.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool shareMemory = false;
#else
constexpr bool shareMemory = true;
#endif

// Copies plan, its strings and argv into a region of their own.
SupervisorPlan* placePlan(Region& region, const SupervisorPlan& plan, const std::vector<std::string>& strings,
                          int argc) {
  std::size_t textBytes = 0;
  for (const std::string& text : strings) textBytes += text.size() + 1;
  // Room for the plan and argc + 1 pointers, the last one null, rounded up to a multiple of 16:
  // 100 becomes 112.
  const std::size_t head = (sizeof(SupervisorPlan) + sizeof(char*) * (static_cast<std::size_t>(argc) + 1) + 15) & ~15ul;
  // Rounded up to whole pages: 1000 bytes of plan and text with the 262144 of stack make 263144,
  // hence 266240. The region's end is therefore page-aligned when serve passes it as the top of
  // the stack.
  region.size = (head + textBytes + stackBytes + 4095) & ~4095ul;
  region.base = ::mmap(nullptr, region.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (region.base == MAP_FAILED) {
    region.base = nullptr;
    return nullptr;
  }
  auto* placed = new (region.base) SupervisorPlan(plan);
  auto** argv = reinterpret_cast<char**>(static_cast<char*>(region.base) + sizeof(SupervisorPlan));
  char* text = static_cast<char*>(region.base) + head;
  std::vector<const char*> copies;
  for (const std::string& string : strings) {
    std::memcpy(text, string.c_str(), string.size() + 1);
    copies.push_back(text);
    text += string.size() + 1;
  }
  // The copied plan still points to the caller's strings, which are now replaced by the copies in
  // the region. A null program stays null although its string is there; envp keeps pointing to the
  // spawner's environ.
  placed->program = plan.program == nullptr ? nullptr : copies[0];
  placed->fixedDirectory = copies[1];
  placed->directoryPath = copies[2];
  for (int i = 0; i < argc; ++i) argv[i] = const_cast<char*>(copies[3 + static_cast<std::size_t>(i)]);
  argv[argc] = nullptr;
  placed->argv = argv;
  return placed;
}

// Reaps the supervisors that have ended and frees their memory.
void reap(std::vector<Region>& regions) {
  for (;;) {
    int status = 0;
    // __WALL includes clone children that do not signal with SIGCHLD, which a plain waitpid passes
    // over.
    pid_t pid = ::waitpid(-1, &status, WNOHANG | __WALL);
    if (pid <= 0) return;
    for (Region& region : regions) {
      if (region.pid == pid) {
        ::munmap(region.base, region.size);
        // The last entry fills the gap; the break is needed because pop_back invalidates the
        // loop's range.
        region = regions.back();
        regions.pop_back();
        break;
      }
    }
  }
}

// The spawner's loop: one request, one supervisor, one reply.
[[noreturn]] void serve(int socket) {
  std::vector<char> buffer(maxMessage);
  std::vector<Region> regions;
  for (;;) {
    reap(regions);
    int fds[passedFds];
    int count = 0;
    ssize_t got = receiveFds(socket, buffer.data(), buffer.size(), fds, count);
    // 0 bytes mean the other end is closed, as Spawner's destructor does; the helper then leaves
    // with _exit, running no exit handlers copied from blockbatch.
    if (got <= 0) ::_exit(0);
    Reply reply;
    if (count != passedFds || static_cast<std::size_t>(got) < sizeof(Wire)) {
      reply.error = EINVAL;
    } else {
      Wire wire;
      std::memcpy(&wire, buffer.data(), sizeof wire);
      std::vector<std::string> strings;
      // Splits at the NULs, empty strings included: "prog", "", "/d" arrive as 9 bytes, read in
      // steps of 5, 1 and 3. strnlen keeps the scan inside the message.
      for (std::size_t at = sizeof wire; at < static_cast<std::size_t>(got);) {
        const char* text = buffer.data() + at;
        std::size_t length = ::strnlen(text, static_cast<std::size_t>(got) - at);
        strings.emplace_back(text, length);
        at += length + 1;
      }
      if (strings.size() < 3 + static_cast<std::size_t>(wire.argc)) {
        reply.error = EINVAL;
      } else {
        std::vector<char*> argv;
        for (int i = 0; i < wire.argc; ++i) argv.push_back(strings[3 + static_cast<std::size_t>(i)].data());
        argv.push_back(nullptr);
        SupervisorPlan plan;
        plan.cloneFlags = wire.cloneFlags;
        plan.subreaper = wire.subreaper;
        std::memcpy(plan.uidMap, wire.uidMap, sizeof plan.uidMap);
        std::memcpy(plan.gidMap, wire.gidMap, sizeof plan.gidMap);
        plan.fixedDirectory = strings[1].c_str();
        plan.directoryPath = strings[2].c_str();
        plan.directory = fds[0];
        plan.report = fds[1];
        plan.control = fds[2];
        plan.output = fds[3];
        plan.devNull = fds[4];
        plan.directoryInherited = wire.directoryInherited;
        plan.limitMemory = wire.limitMemory;
        plan.memory = wire.memory;
        plan.cpu = wire.cpu;
        plan.fileSize = wire.fileSize;
        plan.core = wire.core;
        plan.cpuSeconds = wire.cpuSeconds;
        plan.program = wire.probe ? nullptr : strings[0].c_str();
        plan.argv = argv.data();
        // The environment is not part of the message: supervisors get the one the spawner was
        // forked with.
        plan.envp = environ;
        Region region;
        // strings and argv die at the end of this pass while the supervisor may still be running,
        // so it gets copies that live in its region.
        SupervisorPlan* placed = placePlan(region, plan, strings, wire.argc);
        if (placed == nullptr) {
          reply.error = errno;
        } else {
          reply.pid = startSupervisor(*placed, static_cast<char*>(region.base) + region.size, shareMemory);
          if (reply.pid < 0) {
            // Saved before munmap, which could overwrite errno.
            reply.error = errno;
            ::munmap(region.base, region.size);
          } else {
            region.pid = reply.pid;
            regions.push_back(region);
          }
        }
      }
    }
    // The supervisor has its own table of descriptors (no CLONE_FILES).
    for (int i = 0; i < count; ++i) ::close(fds[i]);
    // No reap can run between the start and this call, so even a supervisor that has already ended
    // still holds its pid and the pidfd cannot name another process.
    int pidfd = reply.pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, reply.pid, 0)) : -1;
    sendFds(socket, &reply, sizeof reply, &pidfd, pidfd >= 0 ? 1 : 0);
    if (pidfd >= 0) ::close(pidfd);
  }
}

}  // namespace

Spawner::~Spawner() {
  // The socket goes first: its closing makes serve exit, without which the waitpid below would not
  // return.
  if (socket_ >= 0) ::close(socket_);
  if (pid_ > 0) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

std::string Spawner::start() {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
    return std::string("cannot make a socket: ") + std::strerror(errno);
  }
  // Taken before the fork: PR_SET_PDEATHSIG misses a parent that died before the prctl, which the
  // getppid check below catches.
  pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) return std::string("cannot fork: ") + std::strerror(errno);
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    // Nothing of blockbatch's but the socket: the other descriptors (the
    // lock of the batch's directory among them, its standard output and
    // error) stay with blockbatch alone.
    if (::dup2(pair[1], 3) < 0) ::_exit(1);
    ::syscall(SYS_close_range, 4u, ~0u, 0u);
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd = 0; fd < 3 && devNull >= 0; ++fd) ::dup2(devNull, fd);
    if (devNull > 2) ::close(devNull);
    serve(3);
  }
  ::close(pair[1]);
  socket_ = pair[0];
  return "";
}

int Spawner::spawn(const SupervisorPlan& plan) {
  Wire wire;
  wire.cloneFlags = plan.cloneFlags;
  wire.subreaper = plan.subreaper;
  wire.directoryInherited = plan.directoryInherited;
  wire.limitMemory = plan.limitMemory;
  wire.probe = plan.program == nullptr;
  wire.memory = plan.memory;
  wire.cpu = plan.cpu;
  wire.fileSize = plan.fileSize;
  wire.core = plan.core;
  wire.cpuSeconds = plan.cpuSeconds;
  std::memcpy(wire.uidMap, plan.uidMap, sizeof wire.uidMap);
  std::memcpy(wire.gidMap, plan.gidMap, sizeof wire.gidMap);
  // Raw bytes are enough: the spawner is a fork of this process and has the same layout.
  std::string message(reinterpret_cast<const char*>(&wire), sizeof wire);
  auto add = [&](const char* text) {
    message += text != nullptr ? text : "";
    message += '\0';
  };
  add(plan.program);
  add(plan.fixedDirectory);
  add(plan.directoryPath);
  int argc = 0;
  for (char* const* arg = plan.argv; arg != nullptr && *arg != nullptr; ++arg, ++argc) add(*arg);
  // argc is known only now, after the strings were appended, so it is written over the 0 already
  // in the message.
  std::memcpy(message.data() + offsetof(Wire, argc), &argc, sizeof argc);
  if (message.size() > maxMessage) {
    errno = E2BIG;
    return -1;
  }
  // serve reads them by position: this order must match its fds[0] to fds[4].
  const int fds[passedFds] = {plan.directory, plan.report, plan.control, plan.output, plan.devNull};
  // Held across request and reply, or two threads could receive each other's pid.
  std::lock_guard lock(mutex_);
  sendFds(socket_, message.data(), message.size(), fds, passedFds);
  Reply reply;
  int pidfd = -1, count = 0;
  ssize_t got = receiveFds(socket_, &reply, sizeof reply, &pidfd, count);
  if (got != static_cast<ssize_t>(sizeof reply)) {
    errno = EPIPE;
    return -1;
  }
  if (reply.pid < 0) {
    errno = reply.error;
    return -1;
  }
  return count == 1 ? pidfd : -1;
}

}  // namespace blockbatch
