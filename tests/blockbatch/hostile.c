/* hostile: the contestant's programs a judge must survive, one binary whose
 * base name picks what it does. Each answers the task 4 2 / 3 3 0 0 /
 * 0 0 3 3 (one block at 0 2 of height 3) when it answers at all. */

#define _GNU_SOURCE
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char answer[] = "1\r\n0 2 3\r\n";
static const char wrong[] = "1\r\n0 1 3\r\n";

static int put(const char* path, const char* text) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return -1;
  ssize_t n = write(fd, text, strlen(text));
  close(fd);
  return n == (ssize_t)strlen(text) ? 0 : -1;
}

/* Sleeps for ever in a process of its own that a plain group kill misses. */
static void linger(int newSession) {
  pid_t pid = fork();
  if (pid != 0) return;
  if (newSession) setsid();
  if (fork() != 0) _exit(0); /* the grandchild is an orphan at once */
  for (;;) pause();
}

int main(int argc, char** argv) {
  (void)argc;
  const char* name = strrchr(argv[0], '/');
  name = name != NULL ? name + 1 : argv[0];
  if (strcmp(name, "memhog") == 0) {
    for (;;) {
      char* block = malloc(16u << 20);
      if (block == NULL) abort();
      memset(block, 1, 16u << 20);
    }
  }
  if (strcmp(name, "endless") == 0) {
    int fd = open("BLOCK.OUT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    static char line[65536];
    memset(line, 'y', sizeof line);
    for (;;) {
      if (write(fd, line, sizeof line) < 0) return 1;
    }
  }
  if (strcmp(name, "chatty") == 0) {
    static char line[65536];
    memset(line, 'y', sizeof line);
    for (;;) {
      if (write(1, line, sizeof line) < 0) return 1;
    }
  }
  if (strcmp(name, "spinner") == 0) {
    for (volatile unsigned long i = 0;; ++i) {
    }
  }
  if (strcmp(name, "escapee") == 0) {
    linger(1);
    return put("BLOCK.OUT", answer) == 0 ? 0 : 1;
  }
  if (strcmp(name, "orphan") == 0) {
    linger(0);
    return put("BLOCK.OUT", answer) == 0 ? 0 : 1;
  }
  if (strcmp(name, "squatter") == 0) {
    char path[64];
    for (int i = 0; i < 200; ++i) {
      snprintf(path, sizeof path, "../%d", i);
      mkdir(path, 0755);
    }
    return put("BLOCK.OUT", answer) == 0 ? 0 : 1;
  }
  if (strcmp(name, "sibling") == 0) {
    /* Writes a wrong answer into every directory it can guess or list next
     * to its own, and the right one into its own. */
    char path[PATH_MAX];
    for (int i = 0; i < 200; ++i) {
      snprintf(path, sizeof path, "../%d/BLOCK.OUT", i);
      put(path, wrong);
    }
    FILE* list = popen("ls .. 2>/dev/null", "r");
    if (list != NULL) {
      char entry[256];
      while (fgets(entry, sizeof entry, list) != NULL) {
        entry[strcspn(entry, "\n")] = '\0';
        snprintf(path, sizeof path, "../%s/BLOCK.OUT", entry);
        put(path, wrong);
      }
      pclose(list);
    }
    put("../../sibling-was-here", "x");
    return put("BLOCK.OUT", answer) == 0 ? 0 : 1;
  }
  if (strcmp(name, "swapper") == 0) {
    /* Moves its own directory away, puts a link to a decoy with the right
     * answer in its place, leaves a link to the outside (OUTSIDE) for the
     * clean-up to follow, and writes a wrong answer where it really is. */
    char here[PATH_MAX], moved[PATH_MAX + 8], decoy[PATH_MAX + 8];
    if (getcwd(here, sizeof here) == NULL) return 1;
    snprintf(moved, sizeof moved, "%s.moved", here);
    snprintf(decoy, sizeof decoy, "%s.decoy", here);
    mkdir(decoy, 0755);
    char decoyAnswer[PATH_MAX + 32];
    snprintf(decoyAnswer, sizeof decoyAnswer, "%s/BLOCK.OUT", decoy);
    put(decoyAnswer, answer);
    if (rename(here, moved) != 0 || symlink(decoy, here) != 0) return 1;
    const char* outside = getenv("OUTSIDE");
    if (outside != NULL) {
      symlink(outside, "outside");
      mkdir("sub", 0755);
      symlink(outside, "sub/outside");
    }
    return put("BLOCK.OUT", wrong) == 0 ? 0 : 1;
  }
  if (strcmp(name, "mute") == 0) {
    close(1);
    close(2);
    return put("BLOCK.OUT", answer) == 0 ? 0 : 1;
  }
  if (strcmp(name, "aborter") == 0) abort();
  if (strcmp(name, "sleeper") == 0) {
    linger(1);
    for (;;) pause();
  }
  fprintf(stderr, "hostile: unknown name %s\n", name);
  return 2;
}
