#pragma once
// What every fuzz target shares: a private working directory, the task files
// in it, the search budget, and the check that ends the run on a fault.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/reading.h"

namespace fuzzing {

// Makes a fresh directory for this process and changes into it; called once,
// from LLVMFuzzerInitialize, which also sends standard output to /dev/null.
// Returns its path; the directory goes when the process ends normally.
const std::string& enterPrivateDirectory(const char* targetName);

// Writes BLOCK.IN (creating or emptying it) and removes any BLOCK.OUT.
void prepareTaskFiles(const std::uint8_t* data, std::size_t size);

// BLOCK.OUT after the run, or nothing when there is none.
std::optional<std::string> readAnswerFile();

// Gives the next run this many search steps.
void resetSearchBudget(long steps);
// The steps a run may take before the search gives up; reading and set-up
// are never limited.
inline constexpr long searchSteps = 20000;

// What a program's written result looks like.
struct ResultForm {
  int exitStatus;        // after a written answer or NO
  bool noHasLineEnd;     // "NO" followed by CR LF
  bool onePerLevel;      // one block per distinct height
};

// Checks the outcome of one run against the rules that always hold: a
// malformed number ends in error 106 with BLOCK.OUT empty; otherwise the
// result status, BLOCK.OUT in the exact answer or NO form, NO whenever the
// reading rules it out, and every answer showing exactly both profiles.
void checkOutcome(const Reading& reading, const ResultForm& form, std::string_view input, int exitStatus,
                  const std::optional<std::string>& output);

// Runs a program's whole run on the BLOCK.IN in place with no search budget
// and checks that it ends with exitStatus and leaves exactly the literal
// search's BLOCK.OUT bytes.
void checkAgainstLiteral(int (*program)(), int exitStatus, std::string_view literal, std::string_view input);

// Checks that an answer's blocks show exactly both profiles of task and,
// when onePerLevel, that no two of them have one height.
void checkBlocks(const testsupport::Task& task, const std::vector<testsupport::Block>& blocks, bool onePerLevel,
                 std::string_view input, std::string_view output);

// Reports a broken rule with the input and aborts, so that libFuzzer keeps
// the input as a finding.
[[noreturn]] void fault(std::string_view what, std::string_view input, std::string_view output);

}  // namespace fuzzing
