#pragma once
// Writing an output file of our own tools (blockcheck, blocksolve, blockgen)
// so that it is never left half-written, and telling whether an output would
// land on one of the inputs (in the lib_text library).
//
// writeOutputFile(path, bytes) writes the whole of bytes:
//   - "-": to standard output (descriptor 1), directly.
//   - a character or block device, a FIFO or a socket (after following
//     symlinks): opened for writing and written directly; replacing such a
//     file by a rename would replace the device node itself.
//   - anything else (a regular file, or a name that does not exist yet): to
//     a new temporary file ".NAME.XXXXXX.tmp" in the directory of the
//     target (of the file a symlink finally names, so the link stays), which
//     takes the mode (and, where allowed, the owner and group) of the file it
//     replaces (a new file: 0666 less the umask) and is renamed over the
//     target only once every byte is written and the file is closed. Other
//     hard links to a replaced file keep its old content. On any failure the temporary file is removed
//     and the target is left exactly as it was.
// Every step is a plain POSIX call (open, write, close, rename, unlink), so
// a fault-injection shim sees them. Returns nothing on success, or a message
// that names the file and the reason ("cannot write OUT.svg: No space left
// on device"; "standard output" for "-"), without a program prefix or a line
// end. Writes past the file-size limit fail with EFBIG only once the program
// ignores SIGXFSZ (lib::failOversizeWrites() in oscode.h).
//
// sameFile(input, output) is true when both name one existing regular file
// (the same device and inode: hard links, symlinks and other spellings of one
// path count). "-" as input stands for the file on standard input, "-" as output
// is never the same as anything. A name that does not exist is the same as
// nothing.

#include <optional>
#include <string>
#include <string_view>

namespace lib {

std::optional<std::string> writeOutputFile(const std::string& path, std::string_view bytes);

// The same, with the bytes copied from the file open at sourceFd (read from
// its start with pread, so memory holds 64 KiB of it at a time).
std::optional<std::string> writeOutputFileFrom(const std::string& path, int sourceFd);

bool sameFile(const std::string& input, const std::string& output);

}  // namespace lib
