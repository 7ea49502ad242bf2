/*
 * Reduces a finished run to one verdict and settles NO answers afterwards. judge looks at the run
 * from the outside in: setup and interruption, then the limits, then the exit status, then
 * BLOCK.OUT. The first test that matches returns, so the order of the tests is their precedence.
 * juryExistence and referenceExistence bring two kinds of reference to the same Existence;
 * resolveNo needs it, and needs all rows of the task judged, before it can settle a NO.
 */
#include "blockbatch/verdicts.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/checker.h"

namespace blockbatch {

namespace {

// A run that fails after its peak memory reached this part of the memory
// limit is counted as ended by it: the kernel refuses the allocation that
// would pass the limit, and programs fail in their own ways after that (an
// error status, SIGABRT from an uncaught std::bad_alloc, SIGSEGV from a null
// pointer). A program that grows its memory by doubling has half of it when
// the refused request comes.
constexpr double memoryShare = 0.5;

}  // namespace

void judge(Row& row, Kind kind, const RunOutcome& outcome, const AnswerFile& answer, const RunFiles& files,
           const Limits& limits, const lib::Task& task) {
  row.seconds = outcome.seconds;
  row.cpuSeconds = outcome.cpuSeconds;
  row.peakKiB = outcome.setupError.empty() ? outcome.peakKiB : -1;
  // These values stand for "not known". The returns below leave them in place, so a reused row
  // shows nothing of an earlier run.
  row.status = -1;
  row.signal = 0;
  row.blocks = -1;
  auto set = [&](Verdict verdict, std::string note) {
    row.verdict = verdict;
    row.note = std::move(note);
  };
  if (!outcome.setupError.empty()) {
    row.setupFailure = true;
    return set(Verdict::notRun, outcome.setupError);
  }
  if (outcome.ending == Ending::stopped) return set(Verdict::notRun, "interrupted");
  if (outcome.ending == Ending::wallLimit) {
    return set(Verdict::timeWall, "killed at " + formatSeconds(limits.wallSeconds) + " of wall time");
  }
  // An exit status is asked for its claim only when the run exited; any other ending counts as
  // failed. The memory test below is what uses this.
  const bool failed = outcome.ending != Ending::exited || claimOf(kind, outcome.exitStatus) == Claim::failed;
  // Three signs of the same event: the recorded ending, the signal the kernel sends at a CPU
  // limit, and the measured time. The last one also catches a run that finished normally but used
  // too much; a limit of 0 switches it off.
  if (outcome.ending == Ending::cpuLimit || outcome.signal == SIGXCPU ||
      (limits.cpuSeconds > 0 && outcome.cpuSeconds > limits.cpuSeconds)) {
    return set(Verdict::timeCpu, "past " + formatSeconds(limits.cpuSeconds) + " of CPU time");
  }
  const std::string outputText = "past " + sizeText(limits.outputBytes);
  if (outcome.ending == Ending::outputLimit || outcome.outputBytes > limits.outputBytes) {
    return set(Verdict::outputLimit, outputText + " on standard output and error");
  }
  // Here reaching the limit is enough, whereas the output streams must pass it. A program that
  // ignores SIGXFSZ only sees its write fail, and its file then stops at exactly the limit.
  if (outcome.signal == SIGXFSZ || files.largestBytes >= limits.outputBytes || answer.tooLarge) {
    return set(Verdict::outputLimit, outputText + " in a file");
  }
  // With a limit of 256 MiB, a failed run with a peak of 131072 KiB (128 MiB) lands here, and one
  // with 131071 KiB does not. A run that did not fail is never put down to memory, however high
  // its peak.
  if (failed && limits.memoryBytes > 0 &&
      static_cast<double>(outcome.peakKiB) * 1024 >= memoryShare * static_cast<double>(limits.memoryBytes)) {
    std::string how = outcome.signal != 0 ? signalName(outcome.signal) : "exit status " + std::to_string(outcome.exitStatus);
    return set(Verdict::memoryLimit, how + " at a peak of " + formatKiB(outcome.peakKiB) + " of " +
                                         sizeText(limits.memoryBytes));
  }
  if (outcome.ending == Ending::signaled) {
    row.signal = outcome.signal;
    std::string message = messageOf(outcome.output);
    return set(Verdict::runtimeError, message);
  }
  // Stored this late on purpose of the row's meaning: a run ended by a limit keeps status -1, even
  // when the memory note above names its exit status.
  row.status = outcome.exitStatus;
  const std::string status = "exit status " + std::to_string(row.status);
  Claim claim = claimOf(kind, row.status);
  if (claim == Claim::failed) return set(Verdict::runtimeError, messageOf(outcome.output));
  if (claim == Claim::timeLimit) return set(Verdict::timeWall, "gave up at its own time limit");

  if (!answer.present) {
    return set(Verdict::wrongAnswer, status + " says a result was written, but there is no BLOCK.OUT");
  }
  if (!answer.error.empty()) return set(Verdict::wrongAnswer, "cannot read BLOCK.OUT: " + answer.error);
  // A field of N x N cells holds at most N * N blocks: no more are read.
  auto parsed = lib::readAnswer(answer.bytes, static_cast<std::int64_t>(task.n) * task.n);
  if (auto* error = std::get_if<lib::TextError>(&parsed)) {
    return set(Verdict::wrongAnswer, lib::describe(*error, "BLOCK.OUT"));
  }
  const lib::Answer& theAnswer = std::get<lib::Answer>(parsed);
  // Only a status that claims an answer contradicts the NO. The verdict set here is provisional
  // until resolveNo has seen the other rows.
  if (theAnswer.no) {
    if (claim == Claim::answer) return set(Verdict::wrongAnswer, status + " says an answer, but BLOCK.OUT holds NO");
    return set(Verdict::no, "");
  }
  // Set before the remaining checks, so a wrong answer still shows how many blocks it had.
  row.blocks = static_cast<std::int64_t>(theAnswer.blocks.size());
  if (claim == Claim::no) return set(Verdict::wrongAnswer, status + " says NO, but BLOCK.OUT holds an answer");
  std::vector<lib::Fault> faults = lib::findFaults(task, theAnswer, false);
  if (!faults.empty()) return set(Verdict::wrongAnswer, faults.front().message);
  set(Verdict::accepted, "");
}

Existence juryExistence(const std::string& path, const lib::Task& task) {
  Existence result;
  // O_NONBLOCK keeps a FIFO at this path from holding up the batch; the fstat below turns it away.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    result.why = "no jury answer: " + path + ": " + std::strerror(errno);
    return result;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    result.why = "no jury answer: " + path + " is not a regular file";
    return result;
  }
  auto parsed = lib::readAnswer(lib::descriptorSource(fd), static_cast<std::int64_t>(task.n) * task.n);
  ::close(fd);
  if (auto* error = std::get_if<lib::TextError>(&parsed)) {
    result.why = "the jury's answer is malformed: " + lib::describe(*error, path);
    return result;
  }
  const lib::Answer& answer = std::get<lib::Answer>(parsed);
  if (answer.no) {
    result.value = Existence::none;
    return result;
  }
  // An arrangement with a fault proves nothing either way, so the value stays unknown and why says
  // so. A NO from the jury is taken at its word.
  std::vector<lib::Fault> faults = lib::findFaults(task, answer, false);
  if (!faults.empty()) {
    result.why = "the jury's answer " + path + " is not valid: " + faults.front().message;
    return result;
  }
  result.value = Existence::exists;
  return result;
}

Existence referenceExistence(const Row& reference) {
  Existence result;
  switch (reference.verdict) {
    case Verdict::accepted: result.value = Existence::exists; break;
    // The two settled forms of NO are listed as well, so the result is the same whether or not
    // resolveNo has already gone over this row.
    case Verdict::no:
    case Verdict::correctNo:
    case Verdict::wrongNo: result.value = Existence::none; break;
    default:
      result.why = "blocksolve could not decide: " + verdictText(reference) +
                   (reference.note.empty() ? "" : " (" + reference.note + ")");
      break;
  }
  return result;
}

void resolveNo(std::vector<Row>& rows, const Existence& reference) {
  Existence existence = reference;
  // An accepted answer was checked against the task, so it outweighs the reference. If the
  // reference says none but one row is accepted, a NO in another row becomes wrongNo, not
  // correctNo.
  for (const Row& row : rows) {
    if (row.verdict == Verdict::accepted) existence = {Existence::exists, ""};
  }
  for (Row& row : rows) {
    if (row.verdict != Verdict::no) continue;
    if (existence.value == Existence::exists) {
      row.verdict = Verdict::wrongNo;
    } else if (existence.value == Existence::none) {
      row.verdict = Verdict::correctNo;
    } else {
      row.note = existence.why;
    }
  }
}

}  // namespace blockbatch
