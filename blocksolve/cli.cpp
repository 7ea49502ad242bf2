#include "blocksolve/cli.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>

#include "block_version.h"
#include "taskfiles/checker.h"

namespace blocksolve {
namespace {

constexpr const char* usageLine = "Usage: blocksolve [options] [TASK [ANSWER]]\n";

constexpr const char* helpText =
    "Solves a block field task exactly: writes an arrangement of blocks that\n"
    "shows both profiles whenever one exists, and NO only when none does.\n"
    "\n"
    "TASK defaults to BLOCK.IN and ANSWER to BLOCK.OUT in the current directory;\n"
    "- means standard input or standard output. Blocks are written tallest first,\n"
    "then by row, then by column.\n"
    "\n"
    "Options:\n"
    "  --one-per-level        solve the narrower task of exactly one block for\n"
    "                         each distinct non-zero height, and no other block\n"
    "  --time-limit SECONDS   give up after SECONDS (exit status 3, nothing written)\n"
    "  --stats                print the size of the formula and the time spent\n"
    "                         encoding and solving on standard error\n"
    "  --help                 print this help and exit\n"
    "  --version              print the version and exit\n"
    "\n"
    "Exit status: 0 an answer was written, 1 NO was written (no arrangement\n"
    "exists), 2 usage error, malformed task or a file that cannot be read or\n"
    "written, 3 the time limit ran out, 4 internal error.\n";

struct Options {
  Model model = Model::general;
  std::optional<double> timeLimit;
  bool stats = false;
  bool help = false;
  bool version = false;
  std::string task = "BLOCK.IN";
  std::string answer = "BLOCK.OUT";
};

void usageError(const Streams& streams, const std::string& message) {
  streams.err << "blocksolve: " << message << "\nTry 'blocksolve --help' for more information.\n";
}

// A positive number of seconds, such as "10" or "0.5".
std::optional<double> parseSeconds(const std::string& text) {
  double seconds = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, seconds, std::chars_format::general);
  if (error != std::errc() || stop != end || !std::isfinite(seconds) || seconds <= 0) return std::nullopt;
  return seconds;
}

// Parses args into options; on a usage error writes it and returns false.
bool parseArgs(const std::vector<std::string>& args, Options& options, const Streams& streams) {
  std::vector<std::string> files;
  bool onlyFiles = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
      files.push_back(arg);
    } else if (arg == "--") {
      onlyFiles = true;
    } else if (arg == "--one-per-level") {
      options.model = Model::onePerLevel;
    } else if (arg == "--stats") {
      options.stats = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--time-limit" || arg.starts_with("--time-limit=")) {
      std::string value;
      if (arg == "--time-limit") {
        if (i + 1 == args.size()) {
          usageError(streams, "option '--time-limit' needs a number of seconds");
          return false;
        }
        value = args[++i];
      } else {
        value = arg.substr(std::strlen("--time-limit="));
      }
      options.timeLimit = parseSeconds(value);
      if (!options.timeLimit) {
        usageError(streams, "'" + value + "' is not a positive number of seconds");
        return false;
      }
    } else {
      usageError(streams, "unknown option '" + arg + "'");
      return false;
    }
  }
  if (files.size() > 2) {
    usageError(streams, "too many files: '" + files[2] + "'");
    return false;
  }
  if (!files.empty()) options.task = files[0];
  if (files.size() > 1) options.answer = files[1];
  return true;
}

std::string displayName(const std::string& path, const char* standardName) {
  return path == "-" ? standardName : path;
}

// The whole file, or nothing with errno telling why.
std::optional<std::string> readFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

// Creates or empties the file and writes bytes; false with errno on failure.
bool writeFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      const int error = put < 0 ? errno : ENOSPC;
      ::close(fd);
      errno = error;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return ::close(fd) == 0;
}

std::string seconds(double value) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(3) << value << " s";
  return text.str();
}

}  // namespace

int runCommand(const std::vector<std::string>& args, const Streams& streams, const SolveFunction& solveTask) {
  const Clock::time_point start = Clock::now();
  Options options;
  if (!parseArgs(args, options, streams)) return exitUsage;
  if (options.help) {
    streams.out << usageLine << helpText << std::flush;
    return exitAnswer;
  }
  if (options.version) {
    streams.out << "blocksolve " BLOCK_VERSION "\n" << std::flush;
    return exitAnswer;
  }

  const std::string taskName = displayName(options.task, "<stdin>");
  std::optional<std::string> bytes;
  if (options.task == "-") {
    bytes.emplace(std::istreambuf_iterator<char>(streams.in), std::istreambuf_iterator<char>());
    if (streams.in.bad()) {
      streams.err << "blocksolve: cannot read standard input\n";
      return exitUsage;
    }
  } else {
    bytes = readFile(options.task);
    if (!bytes) {
      streams.err << "blocksolve: cannot read " << taskName << ": " << std::strerror(errno) << '\n';
      return exitUsage;
    }
  }
  auto read = taskfiles::readTask(*bytes);
  if (const auto* error = std::get_if<taskfiles::TextError>(&read)) {
    streams.err << "blocksolve: " << taskfiles::describe(*error, taskName) << '\n';
    return exitUsage;
  }
  const taskfiles::Task& task = std::get<taskfiles::Task>(read);

  SolveOptions solveOptions;
  solveOptions.model = options.model;
  // Beyond some thirty years a limit is no limit (and would overflow the clock).
  if (options.timeLimit && *options.timeLimit < 1e9)
    solveOptions.deadline = start + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(*options.timeLimit));
  const Outcome outcome = solveTask(task, solveOptions);

  if (options.stats) {
    const Stats& stats = outcome.stats;
    if (!stats.deduction.empty()) streams.err << "blocksolve: NO without a search: " << stats.deduction << '\n';
    streams.err << "blocksolve: formula: " << stats.variables << " variables, " << stats.clauses << " clauses\n"
                << "blocksolve: encoding " << seconds(stats.encodeSeconds) << ", solving "
                << seconds(stats.solveSeconds) << '\n';
  }

  std::string text;
  switch (outcome.verdict) {
    case Verdict::timeLimit:
      streams.err << "blocksolve: the time limit ran out; nothing written\n";
      return exitTimeLimit;
    case Verdict::no:
      text = taskfiles::noAnswerText();
      break;
    case Verdict::answer: {
      taskfiles::Answer answer;
      answer.count = static_cast<std::int64_t>(outcome.blocks.size());
      answer.blocks = outcome.blocks;
      const std::vector<taskfiles::Fault> faults = taskfiles::findFaults(task, answer, false);
      std::optional<std::string> fault;
      if (!faults.empty()) fault = faults.front().message;
      if (!fault) fault = modelFault(task, outcome.blocks, options.model);
      if (fault) {
        streams.err << "blocksolve: internal error: the answer found fails the check (" << *fault
                    << "); nothing written\n";
        return exitInternal;
      }
      text = taskfiles::answerText(outcome.blocks);
      break;
    }
  }

  if (options.answer == "-") {
    streams.out << text << std::flush;
    if (!streams.out) {
      streams.err << "blocksolve: cannot write standard output\n";
      return exitUsage;
    }
  } else if (!writeFile(options.answer, text)) {
    streams.err << "blocksolve: cannot write " << options.answer << ": " << std::strerror(errno) << '\n';
    return exitUsage;
  }
  return outcome.verdict == Verdict::answer ? exitAnswer : exitNo;
}

}  // namespace blocksolve
