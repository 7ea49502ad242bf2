// A tiny stand-in for a solver, for the shim's own test: copies BLOCK.IN to
// BLOCK.OUT through small reads and writes and tells on standard output
// which call failed and with which errno.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

int fail(const char* what) {
  std::printf("%s %d\n", what, errno);
  return 1;
}

}  // namespace

int main() {
  int in = open("BLOCK.IN", O_RDONLY);
  if (in < 0) return fail("open-in");
  int out = open("BLOCK.OUT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return fail("open-out");
  char buffer[4];
  for (;;) {
    ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0) return fail("read");
    if (got == 0) break;
    ssize_t put = write(out, buffer, static_cast<size_t>(got));
    if (put < 0) return fail("write");
    if (put < got) {
      std::printf("short %zd\n", put);
      if (write(out, buffer + put, static_cast<size_t>(got - put)) < 0) return fail("full");
    }
  }
  if (close(in) != 0) return fail("close-in");
  if (close(out) != 0) return fail("close-out");
  std::printf("done\n");
  return 0;
}
