#include "blockcheck/cli.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <utility>

#include "block_version.h"
#include "blockcheck/picture.h"
#include "taskfiles/checker.h"
#include "taskfiles/outputfile.h"
#include "taskfiles/tasktext.h"

namespace blockcheck {

namespace {

constexpr const char* usageText =
    "Usage: blockcheck [options] [TASK [ANSWER]]\n"
    "Checks that the blocks of ANSWER (default BLOCK.OUT) show both profiles of\n"
    "TASK (default BLOCK.IN). \"-\" reads standard input.\n"
    "\n"
    "Options:\n"
    "  --all            list every fault, not only the first\n"
    "  --show           draw the field in the terminal\n"
    "  --svg FILE       write a picture of the field to FILE as SVG; \"-\" writes\n"
    "                   it to standard output and the verdict to standard error\n"
    "  --color[=WHEN]   colour the drawing: auto (the default: when standard\n"
    "                   output is a terminal and NO_COLOR is not set), always\n"
    "                   (also --color alone) or never\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Options that take a value accept --opt VALUE and --opt=VALUE.\n"
    "\n"
    "Exit status: 0 the answer is valid, 1 it has a fault, 2 usage error, a\n"
    "file that cannot be read or written, or malformed text, 3 the answer is NO.\n";

struct Options {
  bool all = false;
  bool show = false;
  std::optional<std::string> svgFile;
  enum class Colour { automatic, always, never } colour = Colour::automatic;
  std::vector<std::string> files;
};

std::optional<Options::Colour> colourOf(const std::string& when) {
  if (when == "auto") return Options::Colour::automatic;
  if (when == "always") return Options::Colour::always;
  if (when == "never") return Options::Colour::never;
  return std::nullopt;
}

std::string shownName(const std::string& name) { return name == "-" ? "<stdin>" : name; }

// A file closed when the object goes away.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads a task or an answer from the file name (standard input for "-") with
// read, which parses it as it arrives. On failure writes the message and
// gives nothing.
template <typename Read>
auto readText(const std::string& name, const Surroundings& io, Read&& read)
    -> std::optional<std::variant_alternative_t<0, decltype(read(taskfiles::ByteSource{}))>> {
  Descriptor file;
  taskfiles::ByteSource source;
  if (name == "-") {
    source = io.stdinSource ? io.stdinSource : taskfiles::streamSource(io.in);
  } else {
    file.fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) {
      io.err << "blockcheck: cannot read " << name << ": " << std::strerror(errno) << "\n";
      return std::nullopt;
    }
    source = taskfiles::descriptorSource(file.fd);
  }
  auto result = read(source);
  if (auto* error = std::get_if<taskfiles::TextError>(&result)) {
    if (error->kind == taskfiles::TextErrorKind::text) {
      io.err << taskfiles::describe(*error, shownName(name)) << "\n";
    } else {
      io.err << "blockcheck: cannot read " << shownName(name) << ": " << error->what << "\n";
    }
    return std::nullopt;
  }
  return std::move(std::get<0>(result));
}

}  // namespace

int runCommand(const std::vector<std::string>& args, const Surroundings& io) {
  Options options;
  auto usageError = [&](const std::string& what) {
    io.err << "blockcheck: " << what << "\nTry 'blockcheck --help' for more information.\n";
    return trouble;
  };
  // The value of an option written --name=VALUE or --name VALUE; nothing
  // (after a message) when it is missing.
  std::size_t i = 0;
  auto valueOf = [&](const std::string& arg, const std::string& name) -> std::optional<std::string> {
    if (arg.size() > name.size()) return arg.substr(name.size() + 1);
    if (i + 1 == args.size()) return std::nullopt;
    return args[++i];
  };
  auto isOption = [](const std::string& arg, const std::string& name) {
    return arg == name || (arg.starts_with(name) && arg[name.size()] == '=');
  };
  bool optionsEnded = false;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      options.files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      io.out << usageText;
      return valid;
    } else if (arg == "--version") {
      io.out << "blockcheck " << BLOCK_VERSION << "\n";
      return valid;
    } else if (arg == "--all") {
      options.all = true;
    } else if (arg == "--show") {
      options.show = true;
    } else if (isOption(arg, "--svg")) {
      options.svgFile = valueOf(arg, "--svg");
      if (!options.svgFile || options.svgFile->empty()) return usageError("option '--svg' needs a file name");
    } else if (isOption(arg, "--color") || isOption(arg, "--colour")) {
      // The GNU form: the value is optional, and a separate word is taken
      // only when it is one of the three values.
      const std::string name = arg.starts_with("--colour") ? "--colour" : "--color";
      if (arg.size() > name.size()) {
        const std::string when = arg.substr(name.size() + 1);
        const auto colour = colourOf(when);
        if (!colour) return usageError("option '--color' takes auto, always or never, not '" + when + "'");
        options.colour = *colour;
      } else if (i + 1 < args.size() && colourOf(args[i + 1])) {
        options.colour = *colourOf(args[++i]);
      } else {
        options.colour = Options::Colour::always;
      }
    } else {
      return usageError("unknown option '" + arg + "'");
    }
  }
  if (options.files.size() > 2) return usageError("too many files: '" + options.files[2] + "'");
  const std::string taskName = options.files.size() > 0 ? options.files[0] : "BLOCK.IN";
  const std::string answerName = options.files.size() > 1 ? options.files[1] : "BLOCK.OUT";
  if (taskName == "-" && answerName == "-") return usageError("TASK and ANSWER cannot both be standard input");
  const bool svgToOutput = options.svgFile == "-";
  if (svgToOutput && options.show) return usageError("--show and --svg - cannot both use standard output");

  // Never write the picture over one of the files it is drawn from.
  if (options.svgFile) {
    for (const auto& [input, role] : {std::pair{taskName, "task"}, std::pair{answerName, "answer"}}) {
      if (taskfiles::sameFile(input, *options.svgFile)) {
        io.err << "blockcheck: the picture " << *options.svgFile << " would overwrite the " << role << " "
               << shownName(input) << "; nothing written\n";
        return trouble;
      }
    }
  }

  auto task = readText(taskName, io, [](const taskfiles::ByteSource& source) { return taskfiles::readTask(source); });
  if (!task) return trouble;
  const std::int64_t cells = std::int64_t{task->n} * task->n;
  auto answer = readText(answerName, io, [&](const taskfiles::ByteSource& source) {
    return taskfiles::readAnswer(source, cells);
  });
  if (!answer) return trouble;

  // The pictures mark every fault, so look for all of them when drawing.
  const bool drawing = options.show || options.svgFile;
  std::vector<taskfiles::Fault> faults = taskfiles::findFaults(*task, *answer, options.all || drawing);
  std::ostream& verdict = svgToOutput ? io.err : io.out;
  int status = valid;
  if (answer->no) {
    verdict << "answer: NO (nothing to verify)\n";
    status = noAnswer;
  } else if (faults.empty()) {
    std::size_t count = answer->blocks.size();
    verdict << "valid: " << count << (count == 1 ? " block shows" : " blocks show") << " both profiles\n";
  } else {
    for (std::size_t f = 0; f < (options.all ? faults.size() : 1); ++f) verdict << faults[f].message << "\n";
    status = faulty;
  }

  if (options.show) {
    TextPictureOptions picture;
    picture.colour = options.colour == Options::Colour::always ||
                     (options.colour == Options::Colour::automatic && io.terminal && !io.noColour);
    picture.width = io.width;
    io.out << "\n" << textPicture(*task, *answer, faults, picture);
  }
  if (options.svgFile) {
    const std::string title = shownName(taskName) + " / " + shownName(answerName);
    const std::string svg = svgPicture(*task, *answer, faults, title);
    if (svgToOutput) {
      io.out << svg;
    } else if (auto error = taskfiles::writeOutputFile(*options.svgFile, svg)) {
      io.err << "blockcheck: " << *error << "\n";
      return trouble;
    }
  }
  return status;
}

}  // namespace blockcheck
