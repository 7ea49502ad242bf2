#pragma once
// The rows of a batch and how they are shown: the table on standard output,
// CSV and JSON for scripts, the summary and the score per program, the
// progress line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace blockbatch {

// What a run came to, as a judge says it.
enum class Verdict {
  accepted,      // an answer that shows both profiles
  wrongAnswer,   // an answer with a fault, a malformed one, or a result claimed but not written
  wrongNo,       // NO where an arrangement exists
  correctNo,     // NO where none exists
  no,            // NO that could not be judged (note says why)
  timeWall,      // killed at the wall-time limit (or the program's own)
  timeCpu,       // killed at the CPU-time limit
  memoryLimit,   // ended by the memory limit
  outputLimit,   // ended by the output limit
  runtimeError,  // an exit status that is a failure, or a signal
  notRun,        // the program could not be run on the task (note says why)
};

struct Row {
  std::string task;
  std::string program;
  Verdict verdict = Verdict::notRun;
  int status = -1;            // the exit status when the program exited, else -1
  int signal = 0;             // the signal that ended it, else 0
  std::int64_t blocks = -1;   // the block lines of an answer, else -1
  double seconds = 0;         // wall time of the run
  double cpuSeconds = 0;      // CPU time of all its processes
  std::int64_t peakKiB = -1;  // the largest resident memory of one of them, -1 when unknown
  std::string note;           // the fault, the failure message or why it did not run
  bool setupFailure = false;  // not run because the program or the run could not be set up
};

// "accepted", "wrong answer", "wrong NO", "correct NO", "NO (not judged)",
// "time limit (wall)", "time limit (CPU)", "memory limit", "output limit",
// "runtime error (status S)", "runtime error (SIGNAME)", "not run".
std::string verdictText(const Row& row);
// "accepted", "wrong-answer", "wrong-no", "correct-no", "no",
// "time-limit-wall", "time-limit-cpu", "memory-limit", "output-limit",
// "runtime-error", "not-run".
const char* verdictKey(Verdict verdict);
// The verdict of a key; false when there is none.
bool verdictOfKey(std::string_view key, Verdict& verdict);

// "SIGSEGV", or "signal 70" for one without a name.
std::string signalName(int signal);

// The first lines of a program's output as one line: box-drawing lines
// (starting with "+" or "|") left out, CR dropped, at most 200 bytes.
std::string messageOf(std::string_view output);

// "0.004 s", "12.3 MiB".
std::string formatSeconds(double seconds);
std::string formatKiB(std::int64_t kib);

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
// Six decimals, as every time in the CSV and the JSON.
std::string decimal(double value);

// The counts of one program.
struct Tally {
  std::string program;
  std::int64_t runs = 0, accepted = 0, wrongAnswer = 0, wrongNo = 0, correctNo = 0, no = 0, timeLimit = 0,
               memoryLimit = 0, outputLimit = 0, runtimeError = 0, notRun = 0;
  double totalSeconds = 0, slowestSeconds = 0;
  std::string slowestTask;
  void add(const Row& row);
  // Accepted answers and correct NOs.
  std::int64_t score() const { return accepted + correctNo; }
};
std::string summaryTable(const std::vector<Tally>& tallies);
std::string jsonTally(const Tally& tally);
// The score record of a program at the end of the CSV.
std::string csvScore(const Tally& tally);

// The progress line, without line end: "12/40 runs, 1 wrong, 2 failed,
// 0:03 elapsed, about 0:07 left".
std::string progressLine(std::int64_t done, std::int64_t total, std::int64_t wrong, std::int64_t failed,
                         double elapsedSeconds);

}  // namespace blockbatch
