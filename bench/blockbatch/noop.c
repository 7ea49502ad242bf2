/* noop: a solver that costs next to nothing. It writes NO to BLOCK.OUT in
 * the current directory without reading BLOCK.IN, so that a run of it is
 * little more than the process's start and end: what blockbatch adds to a
 * run stands out against it. */

#include <fcntl.h>
#include <unistd.h>

int main(void) {
  int fd = open("BLOCK.OUT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 1;
  if (write(fd, "NO\r\n", 4) != 4) return 1;
  return close(fd) == 0 ? 0 : 1;
}
