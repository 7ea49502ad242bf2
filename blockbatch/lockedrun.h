#pragma once
// A run of blockcomb in its fixed directory itself, one at a time: under an
// flock on the directory (which other batches take too) the run's BLOCK.IN
// goes there, next to a lock file that names its owner (pid and start
// time), and both files and the lock file go once the run is over. A batch
// killed meanwhile leaves the three behind; the next one to take the flock
// finds the lock file, sees that its owner is gone, and clears them with a
// note. A BLOCK.IN or BLOCK.OUT without a lock file is someone else's and is
// not touched.

#include <functional>
#include <mutex>
#include <string>

#include "blockbatch/runner.h"
#include "blockbatch/verdicts.h"

namespace blockbatch {

class LockedDirectory {
 public:
  explicit LockedDirectory(std::string directory) : directory_(std::move(directory)) {}

  // Puts task into the directory under the lock, runs run() and reads
  // BLOCK.OUT. notes receives what was cleared of a killed batch.
  void run(const std::string& task, const std::function<RunOutcome()>& run, const Children& children,
           RunOutcome& outcome, AnswerFile& answer, std::uint64_t answerLimit, std::string& notes);

 private:
  std::string directory_;
  std::mutex turn_;
};

}  // namespace blockbatch
