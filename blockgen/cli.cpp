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
    "  --seed S          the seed, 0..18446744073709551615: the same seed and options\n"
    "                    always give the same bytes; without it a seed is drawn\n"
    "                    and printed on standard error\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "Options that take a value accept it as the next argument or after '='.\n"
    "\n"
    "Exit status: 0 written, 1 the blocks found no room in the field (nothing\n"
    "written), 2 usage error or an output that cannot be written.\n";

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
               const std::function<std::uint64_t()>& freshSeed) {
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
    streams.err << "blockgen: seed " << options.settings.seed << " (--seed " << options.settings.seed
                << " repeats this task)\n";
  }

  auto result = generate(options.settings);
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
