// A hunt for slow blockset tasks: the families of tests/support/hardtasks.h,
// the near misses of other programs' hard tasks and hill-climbing (see
// bench/hard/huntdriver.h for the modes). Each task is solved as the program
// solves it, in this process, in a temporary directory: BLOCK.OUT created,
// BLOCK.IN read, the search run; its steps are counted and its time taken.
//
//   blockset_hunt families 100000 1
//   blockset_hunt files tests/fixtures/hard/*.in
//   blockset_hunt climb 600 1

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/hard/huntdriver.h"
#include "blockset/blockset.h"

namespace {

namespace fs = std::filesystem;
namespace files = blockset::files;

blockset::SearchState state;

}  // namespace

int main(int argc, char** argv) {
  std::string folder = (fs::temp_directory_path() / "blockset_hunt.XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return 2;
  const fs::path saved = fs::current_path();
  const hunt::Solver solve = [&](const testsupport::Task& task) {
    std::ofstream(fs::path(folder) / "BLOCK.IN", std::ios::binary) << testsupport::taskText(task);
    fs::current_path(folder);
    const auto start = std::chrono::steady_clock::now();
    files::TaskFiles taskFiles;
    files::createOutput(taskFiles, "BLOCK.OUT");
    blockset::Field field;
    state.settings = blockset::programCuts;
    if (!blockset::readLevels(taskFiles, field).ended()) {
      // The search ends with the answer or NO written; its outcome is the
      // exit status 1 the program would end with.
      [[maybe_unused]] const files::Outcome ended = blockset::placeLevel(taskFiles, field, state, 1);
    }
    hunt::Run run;
    run.ms = hunt::msSince(start);
    run.steps = static_cast<std::uint64_t>(state.steps + (state.cutsReady ? state.cuts.steps : 0));
    fs::current_path(saved);
    return run;
  };
  const int status = hunt::huntMain(argc, argv, "blockset", 10, solve);
  fs::remove_all(folder);
  return status;
}
