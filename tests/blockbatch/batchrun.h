#pragma once
// What the whole-program tests of blockbatch share: the options a sanitizer
// build needs, a temporary directory for the batches of one test process,
// and a look at the process listing for what a batch left running.

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"

namespace batchrun {

// The programs of a sanitizer build reserve terabytes of address space for
// their shadow memory: no address-space limit there.
inline const std::vector<std::string>& memoryOption() {
#if defined(__SANITIZE_ADDRESS__)
  static const std::vector<std::string> option = {"--memory-limit", "unlimited"};
#else
  static const std::vector<std::string> option = {};
#endif
  return option;
}

// The batches of this test's process make their directories here, apart from
// those of other tests running at the same time.
inline const std::string& batchTemporary() {
  static testsupport::TempDir directory;
  static const std::string path = directory.path().string();
  return path;
}

// The options of a run of blockbatch with args: the sanitizer build's
// option first, PATH and TMPDIR alone in the environment.
inline testsupport::RunOptions batchOptions(const std::vector<std::string>& args) {
  testsupport::RunOptions options;
  options.args = memoryOption();
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.env = {"PATH=/usr/bin:/bin", "TMPDIR=" + batchTemporary()};
  options.timeoutSeconds = 60;
  return options;
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// How many live processes have needle in their command line; a process
// killed a moment ago may still be on its way out, so it looks again for a
// second before it counts one.
inline int processesWith(const std::string& needle) {
  namespace fs = std::filesystem;
  int count = 0;
  for (int attempt = 0; attempt < 50; ++attempt) {
    count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string stat = testsupport::readFile(entry.path() / "stat").value_or("");
      std::size_t close = stat.rfind(')');
      if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z') continue;
      std::string cmdline = testsupport::readFile(entry.path() / "cmdline").value_or("");
      for (char& c : cmdline) c = c == '\0' ? ' ' : c;
      if (cmdline.find(needle) != std::string::npos) ++count;
    }
    if (count == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return count;
}

}  // namespace batchrun
