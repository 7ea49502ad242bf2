/* plainio: the least a solver's run can cost. Reads BLOCK.IN in the current
 * directory to its end and writes a BLOCK.OUT of SIZE bytes there (lines of
 * digits ending in CR LF), with plain stdio; the yardstick against which
 * proctime measures the programs' start-up.
 *
 *   plainio SIZE
 *
 * Exit status 0, or 1 when a file cannot be read or written. Linked
 * dynamically against the C library only, as any small C program is. */

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: plainio SIZE\n", stderr);
    return 2;
  }
  const long size = strtol(argv[1], NULL, 10);

  FILE* in = fopen("BLOCK.IN", "rb");
  if (in == NULL) return 1;
  char buffer[4096];
  unsigned long sum = 0;
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) {
    for (size_t i = 0; i < got; ++i) sum += (unsigned char)buffer[i];
  }
  const int readFailed = ferror(in);
  if (fclose(in) != 0 || readFailed) return 1;

  FILE* out = fopen("BLOCK.OUT", "wb");
  if (out == NULL) return 1;
  for (long i = 0; i < size; ++i) {
    const long column = i % 12;
    const int c = column == 10 ? '\r' : column == 11 ? '\n' : '0' + (int)((sum + (unsigned long)i) % 10);
    if (putc(c, out) == EOF) break;
  }
  return fclose(out) == 0 ? 0 : 1;
}
