#pragma once
// Running the copy of blockcomb whose directory lies in the build tree.
// Tests that use it share that directory and carry the CTest resource lock
// blockcomb_dir.

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/process.h"

namespace blockcombtest {

inline const std::filesystem::path program = BLOCKCOMB_LOCAL_PATH;
inline const std::filesystem::path directory = BLOCKCOMB_LOCAL_DIR;

// Empties the directory of both task files, whatever they are.
inline void clearDirectory() {
  std::filesystem::remove_all(directory / "BLOCK.IN");
  std::filesystem::remove_all(directory / "BLOCK.OUT");
}

inline std::optional<std::string> blockOut() { return testsupport::readFile(directory / "BLOCK.OUT"); }

inline testsupport::RunResult runIn(const testsupport::TempDir& cwd, testsupport::RunOptions options = {}) {
  options.cwd = cwd.path();
  if (options.timeoutSeconds > 20) options.timeoutSeconds = 20;
  return testsupport::run(program, options);
}

}  // namespace blockcombtest
