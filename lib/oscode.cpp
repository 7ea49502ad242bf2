/*
 * Maps errno to the message codes in one switch, where the kind of call matters only for ENOENT,
 * EIO and EPIPE, and turns two signals that would end the process into failed writes.
 */
#include "lib/oscode.h"

#include <cerrno>
#include <csignal>

namespace lib {

int osCode(OsCall call, int e) {
  switch (e) {
    case ENOENT:
      return call == OsCall::create ? 3 : 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return 5;
    case EWOULDBLOCK:
      return 32;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 101;
    case EIO:
      return (call == OsCall::write || call == OsCall::close) ? 29 : 30;
    case EPIPE:
      return (call == OsCall::write || call == OsCall::close) ? 29 : 31;
    default:
      // Also takes any errno without a case above.
      return 31;
  }
}

void ignoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

void failOversizeWrites() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace lib
