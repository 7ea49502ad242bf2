/*
 * Shows a batch's rows as a table as they arrive, while collecting the CSV, the JSON and the
 * disagreements in spools that are written out at the end. An Output is used in a fixed order:
 * open() creates the spools, tallies and table, addTask() is called once per task, and finish()
 * prints the summary and writes the files. The tallies, counters and flags filled by addTask()
 * feed finish() and exitStatusOf(). The JSON is assembled from pieces, so jsonHead, addTask() and
 * finish() must agree on which brackets and commas are still open.
 */
#include "blockbatch/output.h"

#include <ostream>

#include "block_version.h"
#include "blockbatch/batch.h"

namespace blockbatch {

namespace {

std::string joinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The opening bracket is already in text, so a size above 1 means that a name came before and a
// comma is due. An empty list gives "[]".
std::string jsonList(const std::vector<std::string>& names) {
  std::string text = "[";
  for (const std::string& name : names) text += (text.size() > 1 ? ", " : "") + jsonString(name);
  return text + "]";
}

// An empty name, as when nothing ran, and any unknown one both read as "none".
std::string containmentText(const std::string& containment) {
  if (containment == "pid-namespace") return "each in a PID namespace of its own";
  if (containment == "user-pid-namespace") return "each in a user and PID namespace of its own";
  if (containment == "subreaper") return "each under a subreaper that kills what it adopts (no PID namespace here)";
  return "none";
}

// The line under the summary that says how the runs were held.
std::string runsLine(const Settings& settings) {
  const Limits& limits = settings.limits;
  return "runs: " + containmentText(settings.containment) + (settings.sandbox ? ", under bwrap" : "") +
         "; limits (rlimits and the supervisor) " + formatSeconds(limits.wallSeconds) + " wall, " +
         formatSeconds(limits.cpuSeconds) + " CPU, " +
         (limits.memoryBytes > 0 ? sizeText(limits.memoryBytes) : std::string("unlimited")) + " memory, " +
         sizeText(limits.outputBytes) + " output; NO judged by " +
         (settings.reference == "answers" ? "the jury's answers" : "blocksolve") + "\n";
}

}  // namespace

// The merge depends on this text in two ways: settingsOf reads these keys back, and the heads of
// the shards are compared as strings. The text stops inside the open "rows" array, which finish()
// closes.
std::string jsonHead(const Settings& settings) {
  const Limits& limits = settings.limits;
  std::string shard = "null";
  if (settings.shard) {
    shard = "{\"index\": " + std::to_string(settings.shard->index) + ", \"count\": " +
            std::to_string(settings.shard->count) + ", \"first\": " + std::to_string(settings.shardFirst) +
            ", \"tasks\": " + std::to_string(settings.totalTasks) + "}";
  }
  return std::string("{\n  \"blockbatch\": \"") + BLOCK_VERSION + "\",\n  \"time_limit\": " +
         decimal(limits.wallSeconds) + ",\n  \"cpu_limit\": " + decimal(limits.cpuSeconds) +
         ",\n  \"memory_limit\": " + (limits.memoryBytes > 0 ? std::to_string(limits.memoryBytes) : "null") +
         ",\n  \"output_limit\": " + std::to_string(limits.outputBytes) + ",\n  \"limits_by\": \"rlimit\",\n  \"sandbox\": " +
         (settings.sandbox ? "true" : "false") + ",\n  \"containment\": " + jsonString(settings.containment) +
         ",\n  \"reference\": " + jsonString(settings.reference) + ",\n  \"programs\": " + jsonList(settings.programs) +
         ",\n  \"blockcomb\": {\"directory\": " + jsonString(settings.blockcombDir) + ", \"isolation\": " +
         (settings.isolation.empty() ? std::string("null") : jsonString(settings.isolation)) +
         ", \"note\": " + jsonString(settings.isolationNote) + "},\n  \"shard\": " + shard + ",\n  \"rows\": [";
}

// Settings are held by reference and must outlive this object, while the paths are copied. Nothing
// is created here, so open() has to come before the first addTask().
Output::Output(const Settings& settings, std::ostream& out, const std::optional<std::string>& csv,
               const std::optional<std::string>& json)
    : settings_(settings), out_(out), csvPath_(csv), jsonPath_(json) {}

std::string Output::open(std::size_t taskWidth, std::size_t programWidth) {
  // One tally per program in the order of the settings, which is also the order of the scores at
  // the end.
  for (const std::string& program : settings_.programs) {
    Tally tally;
    tally.program = program;
    tallies_.push_back(tally);
  }
  // A spool exists only for a file that was asked for. Later code tests the pointer, not the path,
  // to know whether to write.
  if (csvPath_) {
    csv_ = std::make_unique<Spool>();
    csv_->append(csvHeader());
  }
  if (jsonPath_) {
    json_ = std::make_unique<Spool>();
    disagreementJson_ = std::make_unique<Spool>();
    json_->append(jsonHead(settings_));
  }
  disagreementText_ = std::make_unique<Spool>();
  // Checked before the header goes out, so a failure here leaves standard output empty. Spools
  // that were not asked for are null and skipped.
  for (Spool* spool : {csv_.get(), json_.get(), disagreementText_.get(), disagreementJson_.get()}) {
    if (spool != nullptr && !spool->ok()) return "cannot create a temporary file";
  }
  table_ = std::make_unique<Table>(taskWidth, programWidth);
  out_ << table_->header() << std::flush;
  return "";
}

// The rows must all belong to one task, because disagreements are looked for within this vector
// and named after its first row.
void Output::addTask(std::vector<Row>& rows) {
  std::string text;
  std::vector<std::string> noes, answers;
  for (Row& row : rows) {
    text += table_->row(row);
    if (csv_) csv_->append(csvRow(row));
    // The comma goes in front of every row but the first, so none is left dangling after the last.
    // The counter must therefore rise after this line; disagreements_ rises before its own test,
    // which is why that one compares with 1.
    if (json_) json_->append(std::string(rowsWritten_ > 0 ? ",\n    " : "\n    ") + jsonRow(row));
    ++rowsWritten_;
    anyWrong_ |= row.verdict == Verdict::wrongAnswer;
    anySetupFailure_ |= row.setupFailure;
    for (Tally& tally : tallies_) {
      if (tally.program == row.program) tally.add(row);
    }
    // A NO counts whatever the judging made of it. If blockrun says NO and blockset has an
    // accepted answer, the task is listed; a wrong answer puts a program in neither list.
    if (row.verdict == Verdict::no || row.verdict == Verdict::wrongNo || row.verdict == Verdict::correctNo) {
      noes.push_back(row.program);
    }
    if (row.verdict == Verdict::accepted) answers.push_back(row.program);
  }
  if (!noes.empty() && !answers.empty()) {
    ++disagreements_;
    const std::string& task = rows.front().task;
    disagreementText_->append("  " + task + ": NO from " + joinNames(noes) + "; a valid answer from " +
                              joinNames(answers) + "\n");
    if (disagreementJson_) {
      disagreementJson_->append(std::string(disagreements_ > 1 ? ",\n    " : "\n    ") + "{\"task\": " +
                                jsonString(task) + ", \"no\": " + jsonList(noes) +
                                ", \"answered\": " + jsonList(answers) + "}");
    }
  }
  // The task's rows go out together and are flushed, so progress can be followed while the batch
  // runs.
  out_ << text << std::flush;
}

// Prints the summary first, then writes the files. A file that fails is noted and the next one is
// still tried, so the result may hold several lines.
std::string Output::finish() {
  out_ << "\n" << summaryTable(tallies_);
  if (!settings_.isolationNote.empty()) out_ << settings_.isolationNote << "\n";
  out_ << runsLine(settings_) << "\n";
  out_ << "Disagreements (NO where another program answers): ";
  if (disagreements_ == 0) {
    out_ << "none\n";
  } else {
    out_ << disagreements_ << "\n";
    disagreementText_->copyTo(out_);
  }
  out_ << std::flush;

  std::string problems;
  auto note = [&](const std::optional<std::string>& failure) {
    if (failure) problems += (problems.empty() ? "" : "\n") + std::string("blockbatch: ") + *failure;
  };
  if (csv_) {
    for (const Tally& tally : tallies_) csv_->append(csvScore(tally));
    note(csv_->writeTo(*csvPath_));
  }
  if (json_) {
    // The head left "[" open, so without rows the tail closes it directly as "[]"; with rows the
    // bracket goes on a line of its own.
    std::string tail = std::string(rowsWritten_ > 0 ? "\n  ],\n" : "],\n") + "  \"summary\": [";
    for (std::size_t i = 0; i < tallies_.size(); ++i) tail += (i > 0 ? ",\n    " : "\n    ") + jsonTally(tallies_[i]);
    tail += "\n  ],\n  \"disagreements\": [";
    json_->append(tail);
    json_->append(*disagreementJson_);
    json_->append(disagreements_ > 0 ? "\n  ]\n}\n" : "]\n}\n");
    note(json_->writeTo(*jsonPath_));
  }
  return problems;
}

// A setup failure outranks a wrong answer: a batch with both ends with usage, not someFaulty.
int exitStatusOf(const Output& output) {
  if (output.anySetupFailure()) return usage;
  return output.anyWrong() ? someFaulty : allValid;
}

}  // namespace blockbatch
