#pragma once
// Small models of how each program turns the bytes of BLOCK.IN into a task,
// written apart from the programs, so that the fuzz targets can check an
// answer against the task as the program read it, and tell which inputs the
// reading alone must answer with "NO" (or, for blockset, a run-time error).

#include <cstdint>
#include <string_view>

#include "tests/support/tasks.h"

namespace fuzzing {

struct Reading {
  testsupport::Task task;  // N, K and the N values of each profile as read
  bool mustBeNo = false;   // the values read already rule out an answer
  bool malformed = false;  // blockset: a number that is not one (error 106)
};

// blockrun: lines ended by CR (CR LF), byte 26 ends the file, pieces split at
// single blanks and converted like Pascal's Val (decimal, $ / x / 0x hex);
// N + 1 values per profile line.
Reading blockrunReading(std::string_view bytes);

// blockcomb: text-mode stream (every CR dropped, byte 26 ends it), one
// free-format stream of integers scanned like "%d" into 16 bits. A sign
// followed by white space or by another sign fails that read only: the byte
// after the sign stays unread, and the next read skips the white space or
// takes the sign ("--5" reads as a failure, then -5).
Reading blockcombReading(std::string_view bytes);

// blockset: tokens of bytes above 32 (cut after 32 bytes), decimal or $ hex,
// skipping the rest of the line after K and after the x-profile.
Reading blocksetReading(std::string_view bytes);

}  // namespace fuzzing
