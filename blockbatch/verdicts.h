#pragma once
// Judging a run: what its exit status, its end and its BLOCK.OUT say, read by
// the program's own rules; then every NO against an exact reference (the
// jury's answer, or blocksolve's run on the task).

#include <cstdint>
#include <string>
#include <vector>

#include "blockbatch/options.h"
#include "blockbatch/programs.h"
#include "blockbatch/report.h"
#include "blockbatch/runner.h"
#include "lib/tasktext.h"

namespace blockbatch {

// What BLOCK.OUT held after a run.
struct AnswerFile {
  bool present = false;
  bool tooLarge = false;  // at the output limit or over it; bytes is empty then
  std::string error;      // it exists but could not be read (why)
  std::string bytes;
};

// What a run left besides BLOCK.OUT: the largest file in its directory.
struct RunFiles {
  std::uint64_t largestBytes = 0;
};

// Fills in every field of row but task and program from the outcome of a
// run of a program of kind under limits, the BLOCK.OUT it left and the task.
// A NO stays Verdict::no until resolveNo judges it.
void judge(Row& row, Kind kind, const RunOutcome& outcome, const AnswerFile& answer, const RunFiles& files,
           const Limits& limits, const lib::Task& task);

// Whether the task has an arrangement, as the reference tells.
struct Existence {
  enum { unknown, exists, none } value = unknown;
  std::string why;  // unknown: why the NO cannot be judged
};

// What the jury's answer says: NO, or an arrangement checked against the
// task; unknown (why) when it is missing, unreadable or not valid.
Existence juryExistence(const std::string& path, const lib::Task& task);

// What blocksolve's judged row says.
Existence referenceExistence(const Row& reference);

// Turns every NO of a task's rows into a wrong or a correct NO: an accepted
// answer in the rows shows that an arrangement exists; otherwise the
// reference tells, and where it cannot, the NO stays not judged.
void resolveNo(std::vector<Row>& rows, const Existence& reference);

}  // namespace blockbatch
