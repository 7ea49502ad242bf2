#pragma once
// --sandbox: every run under bubblewrap (bwrap), an existing, audited
// sandbox: the system read-only, private /tmp, /dev and /proc, no network,
// no capabilities, a session of its own; only the run's directory writable
// (bound from its descriptor, never by a path a run could swap), the
// program bound read-only, and blockcomb's fixed directory bound to the run's
// directory.

#include <optional>
#include <string>
#include <vector>

namespace blockbatch {

// bwrap on PATH; empty when there is none.
std::string findBwrap(const std::string& path);

// The command line that goes before the program: the run's directory is
// descriptor 3 in the program's process, seen inside at directory, or at
// blockcomb's fixed directory when one is given.
std::vector<std::string> sandboxCommand(const std::string& bwrap, const std::string& directory,
                                        const std::string& program, const std::optional<std::string>& fixedDirectory);

// The message when bwrap is missing, or cannot run here (why: its own words).
std::string sandboxMissing();
std::string sandboxRefused(const std::string& why);

}  // namespace blockbatch
