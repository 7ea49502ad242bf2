#pragma once
// blockrun: reads BLOCK.IN and writes BLOCK.OUT in the current working
// directory.

namespace blockrun {

// The whole program: solves the task in BLOCK.IN, writes the answer or "NO"
// to BLOCK.OUT and returns the exit status (0 after a written result, 1
// after the failure box). argv0 names the module in the failure box.
int run(const char* argv0);

}  // namespace blockrun
