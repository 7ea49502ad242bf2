#pragma once
// The rows of a batch and how they are shown: the table on standard output,
// CSV and JSON for scripts, the summary per program, the progress line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "blockbatch/programs.h"
#include "blockbatch/runner.h"
#include "lib/tasktext.h"

namespace blockbatch {

enum class Verdict {
  valid,    // an answer that shows both profiles
  faulty,   // an answer with a fault, or a result the program claimed but did not write
  no,       // NO
  timeout,  // no answer within the time limit
  failed,   // the program reported a failure or was ended by a signal
  notRun,   // the program could not be run on the task (note says why)
};

struct Row {
  std::string task;
  std::string program;
  Verdict verdict = Verdict::notRun;
  int status = -1;           // the exit status when the program exited, else -1
  int signal = 0;            // the signal that ended it, else 0
  std::int64_t blocks = -1;  // the block lines of an answer, else -1
  double seconds = 0;        // wall time of the run
  std::string note;          // the fault, the failure message or why it did not run
};

// "answer valid", "answer FAULTY", "NO", "no answer in time",
// "failed with status S", "failed by signal S", "not run".
std::string verdictText(const Row& row);
// "valid", "faulty", "no", "timeout", "failed", "not-run".
const char* verdictKey(Verdict verdict);

// What BLOCK.OUT held after a run.
struct AnswerFile {
  bool present = false;
  bool tooLarge = false;  // over maxAnswerBytes; bytes is empty then
  std::string error;      // it exists but could not be read (why)
  std::string bytes;
};
inline constexpr std::size_t maxAnswerBytes = 64u << 20;

// Fills in verdict, status, signal, blocks, seconds and note of row from the
// outcome of a run of a program of kind, the BLOCK.OUT it left and the task.
void judge(Row& row, Kind kind, const RunOutcome& outcome, const AnswerFile& answer, const lib::Task& task);

// The first lines of a program's output as one line: box-drawing lines
// (starting with "+" or "|") left out, CR dropped, at most 200 bytes.
std::string messageOf(std::string_view output);

// "0.004 s".
std::string formatSeconds(double seconds);

// The table, aligned to the longest task and program names.
class Table {
 public:
  Table(std::size_t taskWidth, std::size_t programWidth);
  std::string header() const;
  std::string row(const Row& row) const;

 private:
  std::size_t taskWidth_, programWidth_;
};

// One CSV record (RFC 4180: fields quoted where needed, CR LF ends), and the
// header naming the fields.
std::string csvHeader();
std::string csvRow(const Row& row);

// A JSON string: quotes, backslashes and control bytes escaped, bytes that
// are not UTF-8 replaced by U+FFFD.
std::string jsonString(std::string_view text);
std::string jsonRow(const Row& row);

// The counts of one program.
struct Tally {
  std::string program;
  std::int64_t runs = 0, valid = 0, faulty = 0, no = 0, timeouts = 0, failed = 0, notRun = 0;
  double totalSeconds = 0, slowestSeconds = 0;
  std::string slowestTask;
  void add(const Row& row);
};
std::string summaryTable(const std::vector<Tally>& tallies);
std::string jsonTally(const Tally& tally);

// The progress line, without line end: "12/40 runs, 1 FAULTY, 2 failed,
// 0:03 elapsed, about 0:07 left".
std::string progressLine(std::int64_t done, std::int64_t total, std::int64_t faulty, std::int64_t failed,
                         double elapsedSeconds);

}  // namespace blockbatch
