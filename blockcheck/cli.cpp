#include "blockcheck/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>

#include "block_version.h"
#include "blockcheck/picture.h"
#include "taskfiles/checker.h"
#include "taskfiles/tasktext.h"

namespace blockcheck {

namespace {

constexpr const char* usageText =
    "Usage: blockcheck [options] [TASK [ANSWER]]\n"
    "Checks that the blocks of ANSWER (default BLOCK.OUT) show both profiles of\n"
    "TASK (default BLOCK.IN). \"-\" reads standard input.\n"
    "\n"
    "Options:\n"
    "  --all           list every fault, not only the first\n"
    "  --show          draw the field in the terminal\n"
    "  --svg FILE      write a picture of the field to FILE as SVG\n"
    "  --color=WHEN    colour the drawing: auto (the default: when standard\n"
    "                  output is a terminal and NO_COLOR is not set), always\n"
    "                  or never\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Exit status: 0 the answer is valid, 1 it has a fault, 2 usage or input\n"
    "error, 3 the answer is NO.\n";

struct Options {
  bool all = false;
  bool show = false;
  std::optional<std::string> svgFile;
  enum class Colour { automatic, always, never } colour = Colour::automatic;
  std::vector<std::string> files;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole content of a file, or of standard input for "-"; the reason in
// error otherwise.
std::optional<std::string> readAll(const std::string& name, std::istream& in, std::string& error) {
  if (name == "-") {
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
      error = "read error";
      return std::nullopt;
    }
    return bytes;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name.c_str(), "rb"));
  if (!file) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, got);
  if (std::ferror(file.get())) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  return bytes;
}

bool writeAll(const std::string& name, const std::string& bytes, std::string& error) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  int writeErrno = errno;
  bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error = std::strerror(written ? errno : writeErrno);
    return false;
  }
  return true;
}

std::string shownName(const std::string& name) { return name == "-" ? "<stdin>" : name; }

}  // namespace

int runCommand(const std::vector<std::string>& args, const Surroundings& io) {
  Options options;
  auto usageError = [&](const std::string& what) {
    io.err << "blockcheck: " << what << "\nTry 'blockcheck --help' for more information.\n";
    return trouble;
  };
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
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
    } else if (arg == "--svg") {
      if (i + 1 == args.size()) return usageError("option '--svg' needs a file name");
      options.svgFile = args[++i];
    } else if (arg.starts_with("--svg=")) {
      options.svgFile = arg.substr(6);
      if (options.svgFile->empty()) return usageError("option '--svg' needs a file name");
    } else if (arg.starts_with("--color=") || arg.starts_with("--colour=")) {
      std::string when = arg.substr(arg.find('=') + 1);
      if (when == "auto") {
        options.colour = Options::Colour::automatic;
      } else if (when == "always") {
        options.colour = Options::Colour::always;
      } else if (when == "never") {
        options.colour = Options::Colour::never;
      } else {
        return usageError("option '--color' takes auto, always or never, not '" + when + "'");
      }
    } else {
      return usageError("unknown option '" + arg + "'");
    }
  }
  if (options.files.size() > 2) return usageError("too many files: '" + options.files[2] + "'");
  const std::string taskName = options.files.size() > 0 ? options.files[0] : "BLOCK.IN";
  const std::string answerName = options.files.size() > 1 ? options.files[1] : "BLOCK.OUT";
  if (taskName == "-" && answerName == "-") return usageError("TASK and ANSWER cannot both be standard input");

  std::string error;
  auto taskBytes = readAll(taskName, io.in, error);
  if (!taskBytes) {
    io.err << "blockcheck: cannot read " << shownName(taskName) << ": " << error << "\n";
    return trouble;
  }
  auto task = taskfiles::readTask(*taskBytes);
  if (auto* textError = std::get_if<taskfiles::TextError>(&task)) {
    io.err << taskfiles::describe(*textError, shownName(taskName)) << "\n";
    return trouble;
  }
  auto answerBytes = readAll(answerName, io.in, error);
  if (!answerBytes) {
    io.err << "blockcheck: cannot read " << shownName(answerName) << ": " << error << "\n";
    return trouble;
  }
  auto answer = taskfiles::readAnswer(*answerBytes);
  if (auto* textError = std::get_if<taskfiles::TextError>(&answer)) {
    io.err << taskfiles::describe(*textError, shownName(answerName)) << "\n";
    return trouble;
  }

  const taskfiles::Task& theTask = std::get<taskfiles::Task>(task);
  const taskfiles::Answer& theAnswer = std::get<taskfiles::Answer>(answer);
  // The pictures mark every fault, so look for all of them when drawing.
  const bool drawing = options.show || options.svgFile;
  std::vector<taskfiles::Fault> faults = taskfiles::findFaults(theTask, theAnswer, options.all || drawing);
  int status = valid;
  if (theAnswer.no) {
    io.out << "answer: NO (nothing to verify)\n";
    status = noAnswer;
  } else if (faults.empty()) {
    std::size_t count = theAnswer.blocks.size();
    io.out << "valid: " << count << (count == 1 ? " block shows" : " blocks show") << " both profiles\n";
  } else {
    for (std::size_t i = 0; i < (options.all ? faults.size() : 1); ++i) io.out << faults[i].message << "\n";
    status = faulty;
  }

  if (options.show) {
    TextPictureOptions picture;
    picture.colour = options.colour == Options::Colour::always ||
                     (options.colour == Options::Colour::automatic && io.terminal && !io.noColour);
    picture.width = io.width;
    io.out << "\n" << textPicture(theTask, theAnswer, faults, picture);
  }
  if (options.svgFile) {
    std::string title = shownName(taskName) + " / " + shownName(answerName);
    if (!writeAll(*options.svgFile, svgPicture(theTask, theAnswer, faults, title), error)) {
      io.err << "blockcheck: cannot write " << *options.svgFile << ": " << error << "\n";
      return trouble;
    }
  }
  return status;
}

}  // namespace blockcheck
