#include "blockgen/cli.h"

#include <charconv>
#include <optional>
#include <ostream>

#include "block_version.h"
#include "blockgen/generator.h"
#include "lib/outputfile.h"
#include "lib/tasktext.h"

namespace blockgen {

namespace {

constexpr const char* helpText =
    "Usage: blockgen [options] [TASK [ANSWER]]\n"
    "Writes a task (BLOCK.IN in its common form: CR LF line ends, single blanks)\n"
    "made from a random arrangement of blocks, to TASK or, without it, to\n"
    "standard output; with ANSWER also the arrangement itself, as an answer\n"
    "(tallest block first, then by row, then by column). \"-\" is standard output.\n"
    "\n"
    "Options:\n"
    "  --size N          field of N x N cells, 1..1000 (default 20)\n"
    "  --block K         blocks of K x K cells, 1..N (default 3)\n"
    "  --blocks COUNT    blocks of the arrangement (default 10)\n"
    "  --heights LO..HI  block heights, 1 <= LO <= HI <= 1000000 (default 1..100)\n"
    "  --one-per-level   every block a height of its own, showing as one run in\n"
    "                    each profile, so that blockrun and blockset can answer it\n"
    "  --hidden COUNT    COUNT further blocks hidden in both profiles (default 0)\n"
    "  --perturb         change one profile value, so that the task most likely\n"
    "                    has no answer (blocksolve tells); takes no ANSWER\n"
    "  --unique[=TRIES]  write only a task with exactly one answer (with\n"
    "                    --one-per-level: one of one block per level), as\n"
    "                    blocksolve --count tells: tries the seed and the ones\n"
    "                    after it, at most TRIES (default 1000), and says which\n"
    "                    seed gave it; not with --hidden\n"
    "  --seed S          the seed, 0..18446744073709551615: the same seed and options\n"
    "                    always give the same bytes; without it a seed is drawn\n"
    "                    and printed on standard error\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "Options that take a value accept it as the next argument or after '='\n"
    "(the TRIES of --unique only after '=').\n"
    "\n"
    "Exit status: 0 written, 1 the blocks found no room in the field, or with\n"
    "--unique no seed tried gave a task with exactly one answer (nothing\n"
    "written), 2 usage error, an output that cannot be written, or blocksolve\n"
    "not found or failing.\n";

// An unsigned decimal number that fits in T, and nothing else.
template <typename T>
std::optional<T> parseNumber(const std::string& text) {
  T value{};
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

struct Options {
  Settings settings;
  bool seedGiven = false;
  std::uint64_t uniqueTries = 0;  // --unique: the seeds to try; 0 without it
  bool help = false, version = false;
  std::vector<std::string> files;
};

// Parses args; returns the text of a usage error, or nothing.
std::optional<std::string> parseArgs(const std::vector<std::string>& args, Options& options) {
  Settings& s = options.settings;
  bool onlyFiles = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
      options.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyFiles = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--version") {
      options.version = true;
      continue;
    }
    if (arg == "--one-per-level") {
      s.onePerLevel = true;
      continue;
    }
    if (arg == "--perturb") {
      s.perturb = true;
      continue;
    }
    if (arg == "--unique") {
      options.uniqueTries = 1000;
      continue;
    }
    if (arg.starts_with("--unique=")) {
      const std::string value = arg.substr(9);
      const auto tries = parseNumber<std::uint64_t>(value);
      if (!tries || *tries == 0 || *tries > 1000000000)
        return "option '--unique' needs a number of seeds from 1 to 1000000000, not '" + value + "'";
      options.uniqueTries = *tries;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const char* what = nullptr;
    if (name == "--size" || name == "--block" || name == "--blocks" || name == "--hidden") {
      what = "a number";
    } else if (name == "--heights") {
      what = "LO..HI";
    } else if (name == "--seed") {
      what = "a seed";
    } else if (equals != std::string::npos &&
               (name == "--one-per-level" || name == "--perturb" || name == "--help" || name == "--version")) {
      return "option '" + name + "' takes no value";
    } else {
      return "unknown option '" + arg + "'";
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return "option '" + name + "' needs " + what;
    }
    auto bad = [&] { return "option '" + name + "' needs " + what + ", not '" + value + "'"; };
    if (name == "--seed") {
      auto seed = parseNumber<std::uint64_t>(value);
      if (!seed) return bad();
      s.seed = *seed;
      options.seedGiven = true;
    } else if (name == "--heights") {
      // LO..HI, or a single height for both.
      const std::size_t dots = value.find("..");
      auto low = parseNumber<std::int32_t>(value.substr(0, dots));
      auto high = dots == std::string::npos ? low : parseNumber<std::int32_t>(value.substr(dots + 2));
      if (!low || !high) return bad();
      s.low = *low;
      s.high = *high;
    } else {
      auto number = parseNumber<std::int32_t>(value);
      if (!number) return bad();
      (name == "--size" ? s.n : name == "--block" ? s.k : name == "--blocks" ? s.blocks : s.hidden) = *number;
    }
  }
  if (options.help || options.version) return std::nullopt;
  if (options.files.size() > 2) return "too many operands: '" + options.files[2] + "'";
  if (auto fault = settingsFault(s)) return *fault;
  if (options.uniqueTries > 0 && s.hidden > 0)
    return "--unique and --hidden do not go together (a hidden block can always be taken away: two answers)";
  if (options.files.size() == 2) {
    const std::string& task = options.files[0];
    const std::string& answer = options.files[1];
    if (s.perturb) return "--perturb takes no ANSWER: the arrangement no longer shows the changed task";
    if (task == "-" && answer == "-") return "TASK and ANSWER cannot both be standard output";
    if (task != "-" && answer != "-" && (task == answer || lib::sameFile(task, answer)))
      return "TASK and ANSWER name the same file '" + answer + "'";
  }
  return std::nullopt;
}

// Writes bytes to the file, or to the stream for "-"; a message on failure.
std::optional<std::string> put(const std::string& path, const std::string& bytes, std::ostream& out) {
  if (path != "-") return lib::writeOutputFile(path, bytes);
  out << bytes << std::flush;
  if (!out) return std::string("cannot write standard output");
  return std::nullopt;
}

}  // namespace

int runCommand(const std::vector<std::string>& args, const Streams& streams,
               const std::function<std::uint64_t()>& freshSeed, const AnswerCounter& counter) {
  Options options;
  if (auto error = parseArgs(args, options)) {
    streams.err << "blockgen: " << *error << "\nTry 'blockgen --help' for more information.\n";
    return trouble;
  }
  if (options.help) {
    streams.out << helpText << std::flush;
    return written;
  }
  if (options.version) {
    streams.out << "blockgen " BLOCK_VERSION "\n" << std::flush;
    return written;
  }
  if (!options.seedGiven) {
    options.settings.seed = freshSeed();
    if (options.uniqueTries == 0)
      streams.err << "blockgen: seed " << options.settings.seed << " (--seed " << options.settings.seed
                  << " repeats this task)\n";
  }

  auto result = generate(options.settings);
  if (options.uniqueTries > 0) {
    // The seeds from the one given on, until one gives a task with exactly
    // one answer.
    if (!counter) {
      streams.err << "blockgen: --unique needs blocksolve, found neither next to blockgen nor on PATH; nothing written\n";
      return trouble;
    }
    const std::uint64_t first = options.settings.seed;
    std::uint64_t tried = 0, uncounted = 0;
    for (;; ++options.settings.seed) {
      ++tried;
      if (tried > 1) result = generate(options.settings);
      if (const auto* generated = std::get_if<Generated>(&result)) {
        const Counted counted = counter(generated->task, options.settings.onePerLevel);
        if (!counted.trouble.empty()) {
          streams.err << "blockgen: " << counted.trouble << "; nothing written\n";
          return trouble;
        }
        uncounted += counted.answers == Answers::unknown;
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
  if (options.files.size() == 2) {
    if (auto error = put(options.files[1], lib::answerText(generated.blocks), streams.out)) {
      streams.err << "blockgen: " << *error << "\n";
      return trouble;
    }
  }
  return written;
}

}  // namespace blockgen
