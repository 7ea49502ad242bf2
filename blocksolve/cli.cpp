/*
 * Turns command arguments into one solver run and an exit status. The option table and command
 * description feed the parser, whose result parseArgs copies into an Options record. runCommand
 * then keeps a fixed order: refuse an answer path that is the task's own file, read, solve, count
 * if asked, check the answer, and write last, so a return before the write leaves ANSWER
 * untouched. One deadline, reckoned from the clock at entry, is shared by reading, solving and
 * counting.
 */
#include "blocksolve/cli.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <istream>
#include <optional>
#include <ostream>

#include "block_version.h"
#include "lib/checker.h"
#include "lib/options.h"
#include "lib/outputfile.h"

namespace blocksolve {
namespace {

// The largest LIMIT of --count.
constexpr std::uint64_t maxCountLimit = 1000000000000000000ull;

// parseArgs matches these names as strings, so a new entry also needs a branch there; without one
// the option would be parsed and then have no effect.
constexpr lib::OptionSpec optionTable[] = {
    {.name = "one-per-level",
     .help = "solve the narrower task of exactly one block for\n"
             "each distinct non-zero height, and no other block"},
    {.name = "time-limit", .argument = lib::ArgumentKind::required, .valueName = "SECONDS",
     .help = "give up after SECONDS (exit status 3, nothing written)", .needs = lib::secondsNeeds},
    {.name = "fewest", .help = "an answer with the least number of blocks\n(not with --one-per-level)"},
    {.name = "count", .argument = lib::ArgumentKind::optional, .valueName = "LIMIT",
     .help = "also count the arrangements, up to LIMIT (default 2),\n"
             "and print none, exactly one, exactly N (below LIMIT)\n"
             "or at least LIMIT on standard output (on standard\n"
             "error when ANSWER is -); a block of another height\n"
             "or a hidden block makes another arrangement",
     .needs = "a count limit, a whole number from 1 to 10^18"},
    {.name = "stats",
     .help = "print the time of each step (reading, deductions,\n"
             "direct search, parts, SAT search, counting,\n"
             "checking), the search's figures and the bounds of\n"
             "--fewest on standard error"},
    lib::helpOption,
    lib::versionOption,
};

}  // namespace

// Stands between the two unnamed namespaces because cli.h declares it extern. The defaults named
// in the text repeat those in Options, and the exit statuses repeat enum ExitStatus, so change
// them together.
const lib::CommandSpec command{
    .program = "blocksolve",
    .options = optionTable,
    .operands = lib::Completion::file,
    .synopsis = "[options] [TASK [ANSWER]]",
    .about = "Solves a block field task exactly: writes an arrangement of blocks that\n"
             "shows both profiles whenever one exists, and NO only when none does.\n"
             "\n"
             "TASK defaults to BLOCK.IN and ANSWER to BLOCK.OUT in the current directory;\n"
             "- means standard input or standard output. Blocks are written tallest first,\n"
             "then by row, then by column.\n",
    .epilogue = "The LIMIT of --count is given only after '='.\n"
                "\n"
                "Exit status: 0 an answer was written, 1 NO was written (no arrangement\n"
                "exists), 2 usage error, malformed task or a file that cannot be read or\n"
                "written, 3 the time limit ran out (nothing written), 4 internal error,\n"
                "5 with --fewest and --time-limit: an answer was written, not proven least.\n",
};

namespace {

// What the run uses when an option or operand is absent; parseArgs overwrites just the fields it
// was given.
struct Options {
  Model model = Model::general;
  // Empty means no limit, which deadlineAfter passes on as no deadline.
  std::optional<double> timeLimit;
  bool stats = false;
  bool fewest = false;
  std::uint64_t count = 0;  // count up to this many; 0: no counting
  bool help = false;
  bool version = false;
  std::string task = "BLOCK.IN";
  std::string answer = "BLOCK.OUT";
};

// Writes the message and nothing more; parseArgs returns false after it, which runCommand turns
// into exitUsage.
void usageError(const Streams& streams, const std::string& message) {
  streams.err << lib::usageErrorText("blocksolve", message);
}

// Parses args into options; on a usage error writes it and returns false.
bool parseArgs(const std::vector<std::string>& args, Options& options, const Streams& streams) {
  // The result holds either an error message or the parsed line, so the error is tested first and
  // std::get below cannot throw.
  auto parsed = lib::parseCommandLine(command, args);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    usageError(streams, *error);
    return false;
  }
  const auto& line = std::get<lib::CommandLine>(parsed);
  for (const lib::GivenOption& option : line.options) {
    if (option.is("one-per-level")) {
      options.model = Model::onePerLevel;
    } else if (option.is("stats")) {
      options.stats = true;
    } else if (option.is("fewest")) {
      options.fewest = true;
    } else if (option.is("count")) {
      // A bare --count stops at 2, which is enough to tell none, exactly one and several apart.
      options.count = 2;
      if (option.value) {
        // The lower bound of 1 keeps 0 free to mean "no counting": --count=0 is refused as a bad
        // value.
        const auto limit = lib::parseCount(*option.value, 1, maxCountLimit);
        if (!limit) {
          usageError(streams, lib::badValue(*option.spec, *option.value));
          return false;
        }
        options.count = *limit;
      }
    } else if (option.is("help")) {
      options.help = true;
    } else if (option.is("version")) {
      options.version = true;
    } else if (option.is("time-limit")) {
      // The value is dereferenced without a test because the table marks the argument of this
      // option as required.
      options.timeLimit = lib::parseSeconds(*option.value);
      if (!options.timeLimit) {
        usageError(streams, lib::badValue(*option.spec, *option.value));
        return false;
      }
    }
  }
  const std::vector<std::string>& files = line.operands;
  // Tested after the loop, so the two options clash in whichever order they were given.
  if (options.fewest && options.model == Model::onePerLevel) {
    usageError(streams, "'--fewest' and '--one-per-level' do not go together (one block per level fixes the count)");
    return false;
  }
  if (files.size() > 2) {
    usageError(streams, "too many files: '" + files[2] + "'");
    return false;
  }
  // With one operand just the task changes: "a.txt" alone still writes BLOCK.OUT.
  if (!files.empty()) options.task = files[0];
  if (files.size() > 1) options.answer = files[1];
  return true;
}

std::string displayName(const std::string& path, const char* standardName) {
  return path == "-" ? standardName : path;
}

// The moment a time limit counted from start runs out; nothing for no limit
// (or one beyond some thirty years, which would overflow the clock).
std::optional<Clock::time_point> deadlineAfter(Clock::time_point start, std::optional<double> seconds) {
  // For example, 2.5 gives a moment two and a half seconds after start, while 2000000000 gives no
  // deadline at all.
  if (!seconds || *seconds >= 1e9) return std::nullopt;
  return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*seconds));
}

// Reads the task from its file (standard input for "-") as it arrives,
// giving up once stop says so. On failure writes the message and returns the
// exit status in status.
std::optional<lib::Task> readTaskFile(const std::string& path, const Streams& streams,
                                            const lib::StopCheck& stop, int& status) {
  // Set before anything can fail, so the error paths below need not set it; running out of time is
  // the one that replaces it. It keeps this value on success too, so the caller may look at it
  // only when no task came back.
  status = exitUsage;
  const std::string name = displayName(path, "<stdin>");
  int fd = -1;
  lib::ByteSource source;
  if (path == "-") {
    source = streams.inSource ? streams.inSource : lib::streamSource(streams.in);
  } else {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      streams.err << "blocksolve: cannot read " << name << ": " << std::strerror(errno) << '\n';
      return std::nullopt;
    }
    source = lib::descriptorSource(fd);
  }
  auto read = lib::readTask(source, {}, nullptr, stop);
  // Closed before the result is examined, so the failure and success paths both release it. For
  // standard input fd is still -1 and there is nothing to close.
  if (fd >= 0) ::close(fd);
  if (const auto* error = std::get_if<lib::TextError>(&read)) {
    switch (error->kind) {
      case lib::TextErrorKind::text:
        streams.err << "blocksolve: " << lib::describe(*error, name) << '\n';
        break;
      case lib::TextErrorKind::read:
        streams.err << "blocksolve: cannot read " << name << ": " << error->what << '\n';
        break;
      case lib::TextErrorKind::stopped:
        streams.err << "blocksolve: the time limit ran out while reading " << name << "; nothing written\n";
        status = exitTimeLimit;
        break;
    }
    return std::nullopt;
  }
  return std::move(std::get<lib::Task>(read));
}

// Writes text to standard output; false (after a message) when it fails.
bool writeOut(const Streams& streams, const std::string& text) {
  // The flush pushes buffered text out now, so that a failed write shows in the stream state
  // tested next.
  streams.out << text << std::flush;
  if (streams.out) return true;
  streams.err << "blocksolve: cannot write standard output\n";
  return false;
}

}  // namespace

// Works through the steps in order and returns at the first that fails. The answer, its check and
// the count are all settled before any output file is touched.
int runCommand(const std::vector<std::string>& args, const Streams& streams, const SolveFunction& solveTask) {
  const Clock::time_point start = Clock::now();
  Options options;
  if (!parseArgs(args, options, streams)) return exitUsage;
  // Handled before the task is opened, so --help and --version work without a BLOCK.IN. A usage
  // error elsewhere on the line still comes first.
  if (options.help) return writeOut(streams, lib::helpText(command)) ? exitAnswer : exitUsage;
  if (options.version) return writeOut(streams, "blocksolve " BLOCK_VERSION "\n") ? exitAnswer : exitUsage;

  // Never write the answer over the task it answers.
  if (lib::sameFile(options.task, options.answer)) {
    streams.err << "blocksolve: the answer " << options.answer << " would overwrite the task "
                << displayName(options.task, "<stdin>") << "; nothing written\n";
    return exitUsage;
  }
  // The time limit counts from the start, so it is looked at between reads.
  const std::optional<Clock::time_point> deadline = deadlineAfter(start, options.timeLimit);
  int readStatus = exitUsage;
  // The stop check is false throughout when there is no deadline.
  const std::optional<lib::Task> readResult = readTaskFile(
      options.task, streams, [&] { return deadline && Clock::now() >= *deadline; }, readStatus);
  if (!readResult) return readStatus;
  const lib::Task& task = *readResult;
  // Measured from the start of the run, so it includes parsing the options as well as reading.
  const double readSeconds = std::chrono::duration<double>(Clock::now() - start).count();

  SolveOptions solveOptions;
  solveOptions.model = options.model;
  solveOptions.fewest = options.fewest;
  // A moment and not a duration: with a limit of 10 seconds and 3 spent reading, the solver has 7
  // left.
  solveOptions.deadline = deadline;
  const Outcome outcome = solveTask(task, solveOptions);
  std::optional<CountOutcome> counted;
  // After a time-out there is no verdict to count for, and nothing will be written.
  if (options.count > 0 && outcome.verdict != Verdict::timeLimit) {
    if (outcome.verdict == Verdict::no) {
      counted.emplace();  // no arrangement: none to count
    } else {
      // Gets the same options as the solver, and so the same deadline: counting has just the time
      // that solving left over.
      counted = countArrangements(task, solveOptions, options.count);
    }
  }

  // The answer is checked before --stats is printed, so that the check's
  // time is told too.
  // The search's tables are gone; hand their pages back before the check
  // takes its own grid, so that the two do not add up.
  ::malloc_trim(0);
  const Clock::time_point checkStart = Clock::now();
  std::optional<std::string> fault;
  // The solver's blocks are tested against the task itself before they may be written; the other
  // verdicts carry no blocks to test.
  if (outcome.verdict == Verdict::answer) {
    lib::Answer answer;
    answer.count = static_cast<std::int64_t>(outcome.blocks.size());
    answer.blocks = outcome.blocks;
    const std::vector<lib::Fault> faults = lib::findFaults(task, answer, false);
    if (!faults.empty()) fault = faults.front().message;
    // The rules of the chosen model are looked at once the general check has found nothing, so
    // fault holds the first problem met.
    if (!fault) fault = modelFault(task, outcome.blocks, options.model);
  }
  if (options.stats) {
    // Printed ahead of the verdict handling, so the figures also appear when the time ran out or
    // the check failed.
    std::string text = statsText(outcome.stats, readSeconds,
                                 std::chrono::duration<double>(Clock::now() - checkStart).count());
    // For a NO the count was filled in without a search, so it has no figures to show.
    if (counted && outcome.verdict == Verdict::answer) text += countStatsText(*counted, options.count);
    streams.err << text;
  }
  // An answer already found is dropped here: a run whose requested count is unfinished writes
  // nothing and ends with status 3.
  if (counted && counted->verdict == Verdict::timeLimit) {
    streams.err << "blocksolve: the time limit ran out while counting; nothing written\n";
    return exitTimeLimit;
  }

  // Filled for an answer or a NO; the cases that must not write return from inside the switch.
  std::string text;
  switch (outcome.verdict) {
    case Verdict::timeLimit:
      streams.err << "blocksolve: the time limit ran out; nothing written\n";
      return exitTimeLimit;
    case Verdict::no:
      text = lib::noAnswerText();
      break;
    case Verdict::answer: {
      // A failed check ends the run before the write, so a wrong arrangement never reaches ANSWER.
      if (fault) {
        streams.err << "blocksolve: internal error: the answer found fails the check (" << *fault
                    << "); nothing written\n";
        return exitInternal;
      }
      text = lib::answerText(outcome.blocks);
      break;
    }
  }

  // The answer replaces its file only once it is written in full.
  if (options.answer == "-") {
    if (!writeOut(streams, text)) return exitUsage;
  } else if (const auto error = lib::writeOutputFile(options.answer, text)) {
    streams.err << "blocksolve: " << *error << '\n';
    return exitUsage;
  }
  // Comes after the answer is written, so a failed write prints no count. A NO gets its count line
  // too.
  if (counted) {
    // The count goes where the answer does not.
    std::ostream& to = options.answer == "-" ? streams.err : streams.out;
    to << countText(*counted, options.count) << '\n' << std::flush;
    // The answer has been written by this point, so status 2 from here does not mean that ANSWER
    // is unchanged.
    if (!to) {
      streams.err << "blocksolve: cannot write standard output\n";
      return exitUsage;
    }
  }
  // The answer stands and is already written; status 5 tells the caller that a smaller one was not
  // ruled out in time.
  if (outcome.verdict == Verdict::answer && options.fewest && !outcome.least) {
    streams.err << "blocksolve: the time limit ran out; the answer written is not proven to have the fewest blocks\n";
    return exitNotLeast;
  }
  // A time-out has returned in the switch above, so what is not an answer here is a NO.
  return outcome.verdict == Verdict::answer ? exitAnswer : exitNo;
}

}  // namespace blocksolve
