#pragma once
// What a batch shows and writes, row by row in task order: the table on
// standard output, the CSV and the JSON (with its envelope: the settings
// before the rows, the summary and the disagreements after them), the
// summary with the score of every program. A batch and a merge of shards
// both go through it, so that both give the same bytes.

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "blockbatch/options.h"
#include "blockbatch/report.h"
#include "blockbatch/spool.h"

namespace blockbatch {

// How the batch ran, as the JSON's head and the lines under the summary say.
struct Settings {
  Limits limits;
  bool sandbox = false;
  std::string containment;      // containmentName(), "" when nothing ran
  std::string reference;        // "blocksolve" or "answers"
  std::vector<std::string> programs;
  std::string blockcombDir;
  std::string isolation;        // isolationName(), "" when no blockcomb ran
  std::string isolationNote;    // the line about blockcomb's directory, or ""
  std::optional<Shard> shard;   // for a shard: which one
  std::size_t shardFirst = 0, totalTasks = 0;  // the position of its first task, and all tasks
};

// The JSON head of settings, ending with the "rows" key and its "[".
std::string jsonHead(const Settings& settings);

class Output {
 public:
  Output(const Settings& settings, std::ostream& out, const std::optional<std::string>& csv,
         const std::optional<std::string>& json);
  // Creates the temporary files and shows the header; the reason on failure.
  std::string open(std::size_t taskWidth, std::size_t programWidth);
  // Shows and writes the rows of one task.
  void addTask(std::vector<Row>& rows);
  // Shows the summary and writes the files; the messages of the files that
  // could not be written.
  std::string finish();

  bool anyWrong() const { return anyWrong_; }
  bool anySetupFailure() const { return anySetupFailure_; }
  std::size_t rowsWritten() const { return rowsWritten_; }

 private:
  const Settings& settings_;
  std::ostream& out_;
  std::optional<std::string> csvPath_, jsonPath_;
  std::unique_ptr<Table> table_;
  std::unique_ptr<Spool> csv_, json_, disagreementText_, disagreementJson_;
  std::vector<Tally> tallies_;
  std::int64_t disagreements_ = 0;
  std::size_t rowsWritten_ = 0;
  bool anyWrong_ = false, anySetupFailure_ = false;
};

// The exit status a batch with these results ends with.
int exitStatusOf(const Output& output);

}  // namespace blockbatch
