/*
 * Turns a command line into a generated task and writes it, on request with the arrangement behind
 * it as an answer, to files or standard output. parseArgs fills one Options value or returns the
 * text of a usage error; runCommand then answers help and version, settles the seed, generates and
 * passes the bytes to put. With --unique it generates from consecutive seeds until the counter it
 * was given reports exactly one answer. Task and answer are written only once a result is final,
 * and messages go to the error stream, so they do not mix with a task on standard output.
 */
#include "blockgen/cli.h"

#include <cstdint>
#include <optional>
#include <ostream>

#include "block_version.h"
#include "blockgen/generator.h"
#include "lib/options.h"
#include "lib/outputfile.h"
#include "lib/tasktext.h"

namespace blockgen {

namespace {

// The top of std::int32_t: numbers parsed up to it can be cast to the fields of Settings without
// loss.
constexpr std::int32_t largest = 2147483647;

// parseArgs matches these names as strings, and its last branch takes whatever it does not name
// for a count. A new option therefore needs a branch of its own there, or its value lands in
// s.hidden.
constexpr lib::OptionSpec optionTable[] = {
    {.name = "size", .argument = lib::ArgumentKind::required, .valueName = "N",
     .help = "field of N x N cells, 1..1000 (default 20)", .needs = "a number"},
    {.name = "block", .argument = lib::ArgumentKind::required, .valueName = "K",
     .help = "blocks of K x K cells, 1..N (default 3)", .needs = "a number"},
    {.name = "blocks", .argument = lib::ArgumentKind::required, .valueName = "COUNT",
     .help = "blocks of the arrangement (default 10)", .needs = "a number"},
    {.name = "heights", .argument = lib::ArgumentKind::required, .valueName = "LO..HI",
     .help = "block heights, 1 <= LO <= HI <= 1000000 (default 1..100)", .needs = "LO..HI"},
    {.name = "one-per-level",
     .help = "every block a height of its own, showing as one run in\n"
             "each profile, so that blockrun and blockset can answer it"},
    {.name = "hidden", .argument = lib::ArgumentKind::required, .valueName = "COUNT",
     .help = "COUNT further blocks hidden in both profiles (default 0)", .needs = "a number"},
    {.name = "perturb",
     .help = "change one profile value, so that the task most likely\n"
             "has no answer (blocksolve tells); takes no ANSWER"},
    {.name = "unique", .argument = lib::ArgumentKind::optional, .valueName = "TRIES",
     .help = "write only a task with exactly one answer (with\n"
             "--one-per-level: one of one block per level), as\n"
             "blocksolve --count tells: tries the seed and the ones\n"
             "after it, at most TRIES (default 1000), and says which\n"
             "seed gave it; not with --hidden",
     .needs = "a number of seeds from 1 to 1000000000"},
    {.name = "seed", .argument = lib::ArgumentKind::required, .valueName = "S",
     .help = "the seed, 0..18446744073709551615: the same seed and options\n"
             "always give the same bytes; without it a seed is drawn\n"
             "and printed on standard error",
     .needs = "a seed"},
    lib::helpOption,
    lib::versionOption,
};

}  // namespace

// Both the parser and the help text are fed from this. The exit statuses in the epilogue have to
// stay in step with what runCommand returns.
const lib::CommandSpec command{
    .program = "blockgen",
    .options = optionTable,
    .operands = lib::Completion::file,
    .synopsis = "[options] [TASK [ANSWER]]",
    .about = "Writes a task (BLOCK.IN in its common form: CR LF line ends, single blanks)\n"
             "made from a random arrangement of blocks, to TASK or, without it, to\n"
             "standard output; with ANSWER also the arrangement itself, as an answer\n"
             "(tallest block first, then by row, then by column). \"-\" is standard output.\n",
    .epilogue = "The TRIES of --unique is given only after '='.\n"
                "\n"
                "Exit status: 0 written, 1 the blocks found no room in the field, or with\n"
                "--unique no seed tried gave a task with exactly one answer (nothing\n"
                "written), 2 usage error, an output that cannot be written, or blocksolve\n"
                "not found or failing.\n",
};

namespace {

struct Options {
  Settings settings;
  // A flag of its own, since every 64-bit value, 0 included, is a valid seed and none is left to
  // mean "not given".
  bool seedGiven = false;
  std::uint64_t uniqueTries = 0;  // --unique: the seeds to try; 0 without it
  bool help = false, version = false;
  // TASK, then ANSWER; past the checks of parseArgs there are at most two, and none means standard
  // output.
  std::vector<std::string> files;
};

// Parses args; returns the text of a usage error, or nothing.
std::optional<std::string> parseArgs(const std::vector<std::string>& args, Options& options) {
  Settings& s = options.settings;
  auto parsed = lib::parseCommandLine(command, args);
  if (auto* error = std::get_if<std::string>(&parsed)) return *error;
  auto& line = std::get<lib::CommandLine>(parsed);
  options.files = std::move(line.operands);
  // Options are applied in the order of the list, so where a name occurs twice the later value
  // stands.
  for (const lib::GivenOption& option : line.options) {
    const std::string value = option.value.value_or("");
    if (option.is("help")) {
      options.help = true;
    } else if (option.is("version")) {
      options.version = true;
    } else if (option.is("one-per-level")) {
      s.onePerLevel = true;
    } else if (option.is("perturb")) {
      s.perturb = true;
    } else if (option.is("unique")) {
      // Plain --unique keeps 1000; --unique=50 replaces it with 50.
      options.uniqueTries = 1000;
      if (option.value) {
        const auto tries = lib::parseCount(value, 1, 1000000000);
        if (!tries) return lib::badValue(*option.spec, value);
        options.uniqueTries = *tries;
      }
    } else if (option.is("seed")) {
      auto seed = lib::parseCount(value, 0, UINT64_MAX);
      if (!seed) return lib::badValue(*option.spec, value);
      s.seed = *seed;
      options.seedGiven = true;
    } else if (option.is("heights")) {
      // LO..HI, or a single height for both; settingsFault judges the range.
      auto range = lib::parseRange(value, 0, largest);
      if (!range) return lib::badValue(*option.spec, value);
      s.low = static_cast<std::int32_t>(range->low);
      s.high = static_cast<std::int32_t>(range->high);
    } else {
      // Size, block, blocks and hidden share this branch, and the conditional below picks the
      // field: --block 4 sets s.k to 4.
      auto number = lib::parseCount(value, 0, largest);
      if (!number) return lib::badValue(*option.spec, value);
      (option.is("size") ? s.n : option.is("block") ? s.k : option.is("blocks") ? s.blocks : s.hidden) =
          static_cast<std::int32_t>(*number);
    }
  }
  // Help and version win over the checks that follow, so three files with --help still give the
  // help; a malformed option value has already been refused above.
  if (options.help || options.version) return std::nullopt;
  if (options.files.size() > 2) return "too many files: '" + options.files[2] + "'";
  // Judged only after the loop, because options come in any order and one limit can depend on
  // another: K may not exceed N.
  if (auto fault = settingsFault(s)) return *fault;
  if (options.uniqueTries > 0 && s.hidden > 0)
    return "--unique and --hidden do not go together (a hidden block can always be taken away: two answers)";
  if (options.files.size() == 2) {
    const std::string& task = options.files[0];
    const std::string& answer = options.files[1];
    if (s.perturb) return "--perturb takes no ANSWER: the arrangement no longer shows the changed task";
    if (task == "-" && answer == "-") return "TASK and ANSWER cannot both be standard output";
    // Equal spellings are caught by the text alone; lib::sameFile is asked only about two
    // different ones.
    if (task != "-" && answer != "-" && (task == answer || lib::sameFile(task, answer)))
      return "TASK and ANSWER name the same file '" + answer + "'";
  }
  return std::nullopt;
}

// Writes bytes to the file, or to the stream for "-"; a message on failure.
std::optional<std::string> put(const std::string& path, const std::string& bytes, std::ostream& out) {
  if (path != "-") return lib::writeOutputFile(path, bytes);
  // Flushed before the state is tested, so that a failure to write buffered bytes shows up here
  // too.
  out << bytes << std::flush;
  if (!out) return std::string("cannot write standard output");
  return std::nullopt;
}

}  // namespace

// freshSeed is called only when no seed was given, and counter only with --unique; an empty
// counter is refused there, before any seed is tried.
int runCommand(const std::vector<std::string>& args, const Streams& streams,
               const std::function<std::uint64_t()>& freshSeed, const AnswerCounter& counter) {
  Options options;
  if (auto error = parseArgs(args, options)) {
    streams.err << "blockgen: " << *error << "\nTry 'blockgen --help' for more information.\n";
    return trouble;
  }
  if (options.help) {
    streams.out << lib::helpText(command) << std::flush;
    return written;
  }
  if (options.version) {
    streams.out << "blockgen " BLOCK_VERSION "\n" << std::flush;
    return written;
  }
  if (!options.seedGiven) {
    options.settings.seed = freshSeed();
    // With --unique the starting seed need not be the one that succeeds, so the message after the
    // loop names the seed instead.
    if (options.uniqueTries == 0)
      streams.err << "blockgen: seed " << options.settings.seed << " (--seed " << options.settings.seed
                  << " repeats this task)\n";
  }

  // Holds either the arrangement or the text of a fault. It also serves as the first try of
  // --unique.
  auto result = generate(options.settings);
  if (options.uniqueTries > 0) {
    // The seeds from the one given on, until one gives a task with exactly
    // one answer.
    if (!counter) {
      streams.err << "blockgen: --unique needs blocksolve, found neither next to blockgen nor on PATH; nothing written\n";
      return trouble;
    }
    // Kept for the messages, since settings.seed moves on with each try.
    const std::uint64_t first = options.settings.seed;
    std::uint64_t tried = 0, uncounted = 0;
    // From seed 7 with three tries: 7, 8, 9. The seed is unsigned, so after the greatest value it
    // goes on at 0.
    for (;; ++options.settings.seed) {
      ++tried;
      if (tried > 1) result = generate(options.settings);
      // A seed that yields a fault is passed over but still counts as tried.
      if (const auto* generated = std::get_if<Generated>(&result)) {
        const Counted counted = counter(generated->task, options.settings.onePerLevel);
        if (!counted.trouble.empty()) {
          streams.err << "blockgen: " << counted.trouble << "; nothing written\n";
          return trouble;
        }
        // Adds 1 for a task whose answers could not be counted; such a seed is not accepted, only
        // reported if the tries run out.
        uncounted += counted.answers == Answers::unknown;
        // Leaves result and settings.seed belonging to the same task, as the message and the
        // writing below require.
        if (counted.answers == Answers::exactlyOne) break;
      }
      if (tried == options.uniqueTries) {
        streams.err << "blockgen: none of the " << tried << (tried == 1 ? " seed" : " seeds") << " from " << first
                    << " gives a task with exactly one answer";
        if (uncounted > 0) streams.err << " (" << uncounted << " could not be counted in time)";
        streams.err << "; nothing written\n";
        return noRoom;
      }
    }
    streams.err << "blockgen: tried " << tried << (tried == 1 ? " seed" : " seeds") << " from " << first << ": seed "
                << options.settings.seed << " gives a task with exactly one answer (--seed " << options.settings.seed
                << " repeats this task)\n";
  }
  // Reached with a fault only without --unique, since the loop above is left only with an
  // arrangement.
  if (const auto* fault = std::get_if<std::string>(&result)) {
    streams.err << "blockgen: " << *fault << "; nothing written\n";
    return noRoom;
  }
  const Generated& generated = std::get<Generated>(result);
  const std::string taskName = options.files.empty() ? "-" : options.files[0];
  if (auto error = put(taskName, taskText(generated.task), streams.out)) {
    streams.err << "blockgen: " << *error << "\n";
    return trouble;
  }
  // The answer follows the task, so when this write fails the task has already been written.
  if (options.files.size() == 2) {
    if (auto error = put(options.files[1], lib::answerText(generated.blocks), streams.out)) {
      streams.err << "blockgen: " << *error << "\n";
      return trouble;
    }
  }
  return written;
}

}  // namespace blockgen
