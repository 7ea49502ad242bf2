#pragma once
// Operating-system codes in the Windows/DOS numbering that the programs'
// messages use, mapped once from errno.

namespace lib {

// The kind of call that failed: the same errno means different codes for
// different calls (ENOENT is "file not found" on open, "path not found" on
// create; EIO is 30 on a read, 29 on a write).
enum class OsCall { open, create, read, write, close, lock };

// Code for a failed call with the given errno value.
//   2 file not found, 3 path not found, 4 too many open files,
//   5 access denied, 29 write fault, 30 read fault, 31 general failure,
//   32 sharing violation, 101 disk full.
int osCode(OsCall call, int errnoValue);

// Code for a write that the system accepted only in part (disk full).
inline constexpr int shortWriteCode = 101;

// Make a write to a pipe whose reader has gone fail with EPIPE instead of
// killing the process, so that it is reported like any failed write.
void ignoreBrokenPipe();

// Make a write past the file-size limit (RLIMIT_FSIZE) fail with EFBIG, a
// full disk, instead of ending the process with SIGXFSZ.
void failOversizeWrites();

}  // namespace lib
