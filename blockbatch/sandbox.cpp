#include "blockbatch/sandbox.h"

#include <unistd.h>

#include "blockbatch/programs.h"

namespace blockbatch {

std::string findBwrap(const std::string& path) {
  for (const std::string& directory : pathDirectories(path)) {
    // Only an absolute directory: the sandbox is not taken from where a run
    // happens to be.
    if (directory[0] != '/') continue;
    std::string candidate = directory + "/bwrap";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::vector<std::string> sandboxCommand(const std::string& bwrap, const std::string& directory,
                                        const std::string& program,
                                        const std::optional<std::string>& fixedDirectory) {
  std::vector<std::string> command = {bwrap,        "--unshare-all", "--die-with-parent", "--new-session",
                                      "--ro-bind",  "/",             "/",                 "--dev",
                                      "/dev",       "--proc",        "/proc",             "--tmpfs",
                                      "/tmp",       "--ro-bind",     program,             program};
  // blockcomb sees the run's directory at its fixed path, the others at the
  // run's own path (bwrap binds a descriptor once).
  const std::string& seen = fixedDirectory ? *fixedDirectory : directory;
  for (const char* arg : {"--bind-fd", "3"}) command.push_back(arg);
  command.push_back(seen);
  // Root keeps no capability inside, so it cannot remount what is read-only.
  if (::geteuid() == 0) {
    for (const char* arg : {"--cap-drop", "ALL"}) command.push_back(arg);
  }
  command.push_back("--chdir");
  command.push_back(seen);
  command.push_back("--");
  return command;
}

std::string sandboxMissing() {
  return "--sandbox needs bwrap, which is not on PATH: install the package bubblewrap (apt-get install bubblewrap)";
}

std::string sandboxRefused(const std::string& why) {
  return "--sandbox: bwrap (package bubblewrap) cannot make its sandbox here: " + why;
}

}  // namespace blockbatch
