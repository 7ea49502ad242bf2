#pragma once
// The table behind every program's fault-injection test. For each scenario
// (a BLOCK.IN and an older, longer BLOCK.OUT), a normal run counts the file
// operations; then each of them, of each kind, is made to fail in turn with
// each errno of a short list, and a write is also cut short. Every such run
// must end the way the program's failure behaviour says (exit status, the
// text on standard output and standard error), must make no further open,
// read or successful write on the task files, and must leave BLOCK.OUT exactly as that
// behaviour leaves it: untouched when it had not been created yet, otherwise
// the bytes of the normal result that were written out before the failure.

#include <string>
#include <string_view>
#include <vector>

#include "tests/robustness/faultrun.h"

namespace robustness {

// The call that failed, as the program saw it.
struct FailedCall {
  std::string call;       // "open", "read", "write", "close"
  std::string file;       // "BLOCK.IN", "BLOCK.OUT"
  int error = 0;          // errno, 0 for a write cut short
  bool shortWrite = false;
  int ordinal = 1;        // the how-many-th call of this kind on this file
};

// What the program must do then.
struct FailureBehaviour {
  bool unnoticed = false;   // the run ends as a normal run does
  int exitStatus = 0;
  std::string out;          // pattern for all of standard output (see matches)
  std::string err;          // pattern for all of standard error
};

struct ProgramUnderTest {
  std::string path;
  std::string fixedDirectory;  // where the task files are, when not the working directory
  FailureBehaviour (*behaviour)(const FailedCall&);
};

struct Scenario {
  const char* name;
  std::string input;
};

void checkEveryFault(const ProgramUnderTest& program, const std::vector<Scenario>& scenarios);

// The code in the DOS and Windows numbering that the programs show for a
// failed call (create is the opening of BLOCK.OUT).
int expectedCode(const FailedCall& failed);

// Whether text matches pattern as a whole: in the pattern "*" stands for
// any run of bytes, "#" for one uppercase hexadecimal digit, and every other
// byte for itself.
bool matches(std::string_view text, std::string_view pattern);

}  // namespace robustness
