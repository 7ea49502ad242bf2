/*
 * Checks an answer against its task and reports the result as text, JSON or a picture, with an
 * exit status to match. runCommand drives it all: it settles the options, refuses combinations
 * that would compete for standard output, reads the task, then the answer, whose size bound comes
 * from the task, and passes the faults found to the chosen outputs. Reading goes through readText,
 * which returns either the parsed value or a ReadFailure. A malformed task is trouble, while a
 * malformed answer counts as a faulty one.
 */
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
#include "lib/checker.h"
#include "lib/options.h"
#include "lib/outputfile.h"
#include "lib/tasktext.h"

namespace blockcheck {

namespace {

// runCommand recognises options by these names, so an option added here also needs a branch there.
// The entry "colour" has no branch of its own: it refers to "color" through sameAs.
constexpr lib::OptionSpec optionTable[] = {
    {.name = "all", .help = "list every fault, not only the first"},
    {.name = "show", .help = "draw the field in the terminal"},
    {.name = "svg", .argument = lib::ArgumentKind::required, .valueName = "FILE",
     .help = "write a picture of the field to FILE as SVG; \"-\" writes\n"
             "it to standard output and the verdict to standard error",
     .needs = "a file name", .completion = lib::Completion::file},
    {.name = "color", .argument = lib::ArgumentKind::optional, .valueName = "WHEN",
     .help = "colour the drawing: auto (the default: when standard\n"
             "output is a terminal and NO_COLOR is not set), always\n"
             "(also --color alone) or never",
     .needs = "auto, always or never", .completion = lib::Completion::words, .words = "auto always never"},
    {.name = "colour", .argument = lib::ArgumentKind::optional, .valueName = "WHEN",
     .needs = "auto, always or never", .completion = lib::Completion::words, .words = "auto always never",
     .sameAs = "color"},
    {.name = "json",
     .help = "write the verdict, every fault and the counts as one\n"
             "JSON object on standard output"},
    {.name = "quiet", .help = "print no verdict and no note; the exit status tells"},
    lib::helpOption,
    lib::versionOption,
};

}  // namespace

// The exit statuses in the epilogue repeat what runCommand returns, and the JSON builders below
// write some of them as literals. Change them together.
const lib::CommandSpec command{
    .program = "blockcheck",
    .options = optionTable,
    .operands = lib::Completion::file,
    .synopsis = "[options] [TASK [ANSWER]]",
    .about = "Checks that the blocks of ANSWER (default BLOCK.OUT) show both profiles of\n"
             "TASK (default BLOCK.IN). \"-\" reads standard input.\n",
    .epilogue = "A task whose lines end in LF alone, or mix LF and CR LF, gets a note on\n"
                "standard error: the three solvers read such a file differently.\n"
                "\n"
                "Exit status: 0 the answer is valid, 1 it has a fault or is malformed, 2 usage\n"
                "error, a file that cannot be read or written, or a malformed task, 3 the\n"
                "answer is NO.\n",
};

namespace {

// What the command line asked for. svgFile is unset without --svg and holds "-" when the picture
// goes to standard output.
struct Options {
  bool all = false;
  bool show = false;
  bool json = false;
  bool quiet = false;
  std::optional<std::string> svgFile;
  enum class Colour { automatic, always, never } colour = Colour::automatic;
  std::vector<std::string> files;
};

// The match is exact, including case. Nothing comes back for any other word, and runCommand turns
// that into a usage error.
std::optional<Options::Colour> colourOf(const std::string& when) {
  if (when == "auto") return Options::Colour::automatic;
  if (when == "always") return Options::Colour::always;
  if (when == "never") return Options::Colour::never;
  return std::nullopt;
}

std::string shownName(const std::string& name) { return name == "-" ? "<stdin>" : name; }

// A JSON string: quotes, backslashes and control bytes escaped; bytes that
// are not valid UTF-8 (a file name may hold any) become U+FFFD.
std::string jsonString(std::string_view text) {
  std::string out = "\"";
  // Each branch moves i on by itself, because a valid UTF-8 sequence is taken in one step of two
  // to four bytes.
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      static constexpr char hex[] = "0123456789abcdef";
      out += c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : std::string("\\u00") + hex[c >> 4] + hex[c & 15];
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      // The length of the sequence a lead byte starts, and its smallest value.
      // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF start no sequence.
      const std::size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
      // The length is checked before any following byte is read, so a sequence cut off by the end
      // of the text is invalid and nothing past the end is touched.
      bool valid = length != 0 && i + length <= text.size();
      // The mask strips the length marker from the lead byte, and each following byte adds six
      // bits. E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC, the euro sign.
      std::uint32_t value = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
      for (std::size_t j = 1; valid && j < length; ++j) {
        const auto follow = static_cast<unsigned char>(text[i + j]);
        valid = (follow & 0xC0) == 0x80;
        value = value << 6 | (follow & 0x3F);
      }
      // Refuses values written in more bytes than they need, the surrogates, and values above
      // 0x10FFFF. Two-byte sequences need no such test, since the lead bytes C0 and C1 were
      // already ruled out.
      valid = valid && !(length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) &&
              !(length == 4 && (value < 0x10000 || value > 0x10FFFF));
      if (valid) {
        out.append(text.substr(i, length));
        i += length;
      } else {
        // Only one byte is skipped, so intact text after a broken lead byte survives: C3 41
        // becomes U+FFFD followed by "A". A refused sequence such as E0 80 80 gives three
        // replacements, one for each byte.
        out += "\\ufffd";
        ++i;
      }
    }
  }
  return out + "\"";
}

const char* kindName(lib::FaultKind kind) {
  // Without a default label, a compiler that warns about switches can point out a new kind that
  // has no name here. The names are part of the JSON output, so programs that read it depend on
  // them.
  switch (kind) {
    case lib::FaultKind::height: return "height";
    case lib::FaultKind::outside: return "outside";
    case lib::FaultKind::overlap: return "overlap";
    case lib::FaultKind::count: return "count";
    case lib::FaultKind::column: return "column";
    case lib::FaultKind::row: return "row";
  }
  return "";
}

// How the task's lines end, for the note and for --json.
const char* lineEndName(const lib::LineEnds& ends) {
  // Both flags must be tested together first; either of the single tests below would also match a
  // mixed file.
  if (ends.lf && ends.crlf) return "mixed";
  if (ends.lf) return "lf";
  if (ends.crlf) return "crlf";
  return "none";
}

// The note for a task whose line ends the three solvers read differently,
// or nothing.
std::optional<std::string> lineEndNote(const lib::LineEnds& ends, const std::string& name) {
  // LF alone is handled here, so the next test, which looks at ends.lf only, is reached with LF
  // just when CR LF occurs too. A file with CR LF throughout, or with no line end, gets no note.
  if (ends.lf && !ends.crlf) {
    return "blockcheck: note: " + name +
           " ends its lines with LF alone, not CR LF: blockrun reads it as one line (and answers NO), blockset "
           "reads every height after the first line as 0, blockcomb reads it right; unix2dos converts it";
  }
  if (ends.lf) {
    return "blockcheck: note: " + name +
           " mixes CR LF and LF alone: blockrun and blockset end no line at a lone LF, so they misread the lines "
           "around it, blockcomb reads it right; unix2dos converts it";
  }
  return std::nullopt;
}

// A file closed when the object goes away.
struct Descriptor {
  // Stays -1 while standard input is read, so the destructor leaves a descriptor that it did not
  // open alone.
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Why a file could not be read, for the message and for --json.
struct ReadFailure {
  // What went wrong with one input. Whether text is set decides the outcome for an answer: a
  // malformed one is reported as faulty, while a file that failed ends in trouble.
  std::string file;
  std::optional<lib::TextError> text;  // a malformed text; otherwise the file failed
  std::string message;                       // as written on standard error
};

// Reads a task or an answer from the file name (standard input for "-") with
// read, which parses it as it arrives.
template <typename Read>
auto readText(const std::string& name, const Surroundings& io, Read&& read)
    -> std::variant<std::variant_alternative_t<0, decltype(read(lib::ByteSource{}))>, ReadFailure> {
  Descriptor file;
  lib::ByteSource source;
  if (name == "-") {
    // A source supplied by the caller goes before the stream. The return type is taken from the
    // first alternative of what read returns, so one function serves both tasks and answers.
    source = io.stdinSource ? io.stdinSource : lib::streamSource(io.in);
  } else {
    // This open may block, which suits a pipe named as a file: its content is parsed as it
    // arrives.
    file.fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) {
      return ReadFailure{name, std::nullopt, "blockcheck: cannot read " + name + ": " + std::strerror(errno)};
    }
    source = lib::descriptorSource(file.fd);
  }
  auto result = read(source);
  if (auto* error = std::get_if<lib::TextError>(&result)) {
    // Two kinds of error come out of the parser. Kind text means the content is malformed and has
    // a position; with any other kind the reading itself failed partway, so text stays unset and
    // no line or column is reported.
    if (error->kind == lib::TextErrorKind::text) {
      return ReadFailure{shownName(name), *error, lib::describe(*error, shownName(name))};
    }
    return ReadFailure{shownName(name), std::nullopt, "blockcheck: cannot read " + shownName(name) + ": " + error->what};
  }
  return std::move(std::get<0>(result));
}

// The JSON object of a file that could not be read.
std::string failureJson(const ReadFailure& failure) {
  std::string json = "{\"verdict\":\"error\",\"status\":2,\"error\":{\"file\":" + jsonString(failure.file);
  // A malformed text gives its position as numbers beside the bare reason. A file failure has no
  // position, so its message is the whole line from standard error.
  if (failure.text) {
    json += ",\"line\":" + std::to_string(failure.text->line) + ",\"column\":" + std::to_string(failure.text->column) +
            ",\"message\":" + jsonString(failure.text->what);
  } else {
    json += ",\"message\":" + jsonString(failure.message);
  }
  return json + "}}\n";
}

// The JSON object of a malformed answer: a faulty verdict with one fault of
// kind "malformed" that says where the text goes wrong.
std::string malformedJson(const std::string& taskName, const std::string& answerName, const lib::Task& task,
                          const lib::TextError& error, const lib::LineEnds& ends) {
  // The task was read, so n, k and the line ends are known. count and blocks are null because no
  // answer came out of the text; the single fault carries the position instead.
  return "{\"task\":" + jsonString(shownName(taskName)) + ",\"answer\":" + jsonString(shownName(answerName)) +
         ",\"verdict\":\"faulty\",\"status\":1,\"n\":" + std::to_string(task.n) + ",\"k\":" +
         std::to_string(task.k) + ",\"lineEnds\":\"" + lineEndName(ends) +
         "\",\"count\":null,\"blocks\":null,\"faultCount\":1,\"faults\":[{\"kind\":\"malformed\",\"line\":" +
         std::to_string(error.line) + ",\"column\":" + std::to_string(error.column) +
         ",\"message\":" + jsonString(lib::describe(error, shownName(answerName))) + "}]}\n";
}

// The JSON object of a verdict: the files, the verdict and status, the
// sizes, the counts and every fault with what it is about.
std::string verdictJson(const std::string& taskName, const std::string& answerName, const lib::Task& task,
                        const lib::Answer& answer, const std::vector<lib::Fault>& faults, int status,
                        const lib::LineEnds& ends) {
  // Whatever is neither valid nor faulty is written as "no", so this must not be called with the
  // trouble status.
  const char* verdict = status == valid ? "valid" : status == faulty ? "faulty" : "no";
  std::string json = "{\"task\":" + jsonString(shownName(taskName)) + ",\"answer\":" + jsonString(shownName(answerName)) +
                     ",\"verdict\":\"" + verdict + "\",\"status\":" + std::to_string(status) +
                     ",\"n\":" + std::to_string(task.n) + ",\"k\":" + std::to_string(task.k) +
                     ",\"lineEnds\":\"" + lineEndName(ends) + "\"";
  // A NO has no count but certainly no blocks, hence null and 0; a malformed answer has null for
  // both. Otherwise the answer's count and the number of blocks read are given separately, so a
  // reader can see when they differ.
  if (answer.no) {
    json += ",\"count\":null,\"blocks\":0";
  } else {
    json += ",\"count\":" + std::to_string(answer.count) + ",\"blocks\":" + std::to_string(answer.blocks.size());
  }
  json += ",\"faultCount\":" + std::to_string(faults.size()) + ",\"faults\":[";
  for (std::size_t i = 0; i < faults.size(); ++i) {
    const lib::Fault& fault = faults[i];
    json += std::string(i == 0 ? "" : ",") + "{\"kind\":\"" + kindName(fault.kind) + "\"";
    // fault.index means something different for each kind: a column, a row or a block. An overlap
    // names a second block as well, a count fault concerns no single item, and height and outside
    // fall to the default as faults of one block.
    switch (fault.kind) {
      case lib::FaultKind::column: json += ",\"column\":" + std::to_string(fault.index); break;
      case lib::FaultKind::row: json += ",\"row\":" + std::to_string(fault.index); break;
      case lib::FaultKind::count: break;
      case lib::FaultKind::overlap:
        json += ",\"block\":" + std::to_string(fault.index) + ",\"other\":" + std::to_string(fault.other);
        break;
      default: json += ",\"block\":" + std::to_string(fault.index); break;
    }
    json += ",\"message\":" + jsonString(fault.message) + "}";
  }
  return json + "]}\n";
}

}  // namespace

// The whole run of the command; the return value is the exit status. All usage checks come before
// the first file is opened for reading, so a bad command line yields just its message and no
// partial result.
int runCommand(const std::vector<std::string>& args, const Surroundings& io) {
  Options options;
  auto usageError = [&](const std::string& what) {
    io.err << lib::usageErrorText("blockcheck", what);
    return trouble;
  };
  auto parsed = lib::parseCommandLine(command, args);
  if (auto* error = std::get_if<std::string>(&parsed)) return usageError(*error);
  auto& line = std::get<lib::CommandLine>(parsed);
  options.files = std::move(line.operands);
  for (const lib::GivenOption& option : line.options) {
    // Returns at once, so whichever of --help and --version comes first decides, and later option
    // values are not looked at. Errors found by parseCommandLine have already been reported by
    // then.
    if (option.is("help")) {
      io.out << lib::helpText(command);
      return valid;
    } else if (option.is("version")) {
      io.out << "blockcheck " << BLOCK_VERSION << "\n";
      return valid;
    } else if (option.is("all")) {
      options.all = true;
    } else if (option.is("show")) {
      options.show = true;
    } else if (option.is("json")) {
      options.json = true;
    } else if (option.is("quiet")) {
      options.quiet = true;
    } else if (option.is("svg")) {
      // The table makes the argument of --svg required, so value can be read without a test. An
      // empty name, as from --svg=, is treated like a missing one.
      if (option.value->empty()) return usageError(lib::missingValue(*option.spec));
      options.svgFile = *option.value;
    } else if (option.is("color")) {
      // --color alone means always.
      const auto colour = option.value ? colourOf(*option.value) : Options::Colour::always;
      // Reached only with a value given: without one, colour is always and this test does not
      // hold. When the option is repeated, the last one counts.
      if (!colour) return usageError(lib::badValue(*option.spec, *option.value));
      options.colour = *colour;
    }
  }
  if (options.files.size() > 2) return usageError("too many files: '" + options.files[2] + "'");
  const std::string taskName = options.files.size() > 0 ? options.files[0] : "BLOCK.IN";
  const std::string answerName = options.files.size() > 1 ? options.files[1] : "BLOCK.OUT";
  if (taskName == "-" && answerName == "-") return usageError("TASK and ANSWER cannot both be standard input");
  // An unset svgFile compares unequal to "-", so this is false without --svg.
  const bool svgToOutput = options.svgFile == "-";
  // Standard output holds one thing: the verdict (text or JSON), the
  // terminal picture after the verdict text, or the SVG.
  if (svgToOutput && options.show) return usageError("--show and --svg - cannot both use standard output");
  if (options.json && options.show) return usageError("--json and --show cannot both use standard output");
  if (options.json && svgToOutput) return usageError("--json and --svg - cannot both use standard output");
  // --quiet together with --svg FILE is allowed, since the picture then goes to a file. With
  // several conflicts the message names the first in the order --show, --json, --svg -.
  if (options.quiet && (options.show || options.json || svgToOutput)) {
    return usageError(std::string("--quiet prints nothing, so it does not go with ") +
                      (options.show ? "--show" : options.json ? "--json" : "--svg -"));
  }

  // Never write the picture over one of the files it is drawn from.
  if (options.svgFile) {
    // Both inputs are compared before either is read, including the default names: with no
    // operands, --svg BLOCK.OUT is refused.
    for (const auto& [input, role] : {std::pair{taskName, "task"}, std::pair{answerName, "answer"}}) {
      if (lib::sameFile(input, *options.svgFile)) {
        io.err << "blockcheck: the picture " << *options.svgFile << " would overwrite the " << role << " "
               << shownName(input) << "; nothing written\n";
        return trouble;
      }
    }
  }

  // The common way out when an input cannot be used. With --json standard output still gets an
  // object, so a program reading it finds the reason there too; usage errors are given as text
  // only.
  auto failed = [&](const ReadFailure& failure) {
    io.err << failure.message << "\n";
    if (options.json) io.out << failureJson(failure);
    return trouble;
  };
  // Filled in while the task is read. The failure branch below reads it too, so the line ends seen
  // before an error still count.
  lib::LineEnds lineEnds;
  auto taskRead = readText(taskName, io, [&](const lib::ByteSource& source) {
    return lib::readTask(source, {}, &lineEnds);
  });
  if (auto* failure = std::get_if<ReadFailure>(&taskRead)) {
    // Files with CR alone are read right by two of the solvers: say so.
    if (failure->text && lineEnds.cr && failure->text->what.starts_with("a carriage return")) {
      failure->message += "; blockrun and blockset read line ends of CR alone right, blockcomb does not";
    }
    return failed(*failure);
  }
  const lib::Task& task = std::get<lib::Task>(taskRead);
  // The note goes to standard error, so it does not disturb JSON or SVG on standard output.
  if (!options.quiet) {
    if (auto note = lineEndNote(lineEnds, shownName(taskName))) io.err << *note << "\n";
  }
  // Widened before multiplying: an n of 50000 gives 2500000000, more than 32 signed bits hold. The
  // product bounds how many blocks are read, as each block covers at least one cell.
  const std::int64_t cells = std::int64_t{task.n} * task.n;
  auto answerRead = readText(answerName, io, [&](const lib::ByteSource& source) {
    return lib::readAnswer(source, cells);
  });
  if (auto* failure = std::get_if<ReadFailure>(&answerRead)) {
    if (!failure->text) return failed(*failure);
    // A malformed answer is a fault of the answer, as a checker tells it:
    // the verdict says where, and status 2 stays for the checker's own
    // trouble.
    if (options.json) {
      io.out << malformedJson(taskName, answerName, task, *failure->text, lineEnds);
    } else if (!options.quiet) {
      (svgToOutput ? io.err : io.out) << failure->message << "\n";
    }
    // Said even under --quiet, because a picture that was asked for will not appear. An existing
    // file at that path is left as it is.
    if (options.show || options.svgFile) io.err << "blockcheck: no picture: the answer is malformed\n";
    return faulty;
  }
  const lib::Answer& answer = std::get<lib::Answer>(answerRead);

  // The pictures mark every fault, and --json lists them all.
  const bool drawing = options.show || options.svgFile;
  // The last argument asks for all faults and not just the first. It does not affect the status,
  // which depends only on whether there is any fault.
  std::vector<lib::Fault> faults = lib::findFaults(task, answer, options.all || drawing || options.json);
  // NO is tested first, so it gives its own status before faults are considered.
  const int status = answer.no ? noAnswer : faults.empty() ? valid : faulty;
  std::ostream& verdict = svgToOutput ? io.err : io.out;
  if (options.json) {
    io.out << verdictJson(taskName, answerName, task, answer, faults, status, lineEnds);
  } else if (options.quiet) {
    // The exit status tells.
  } else if (status == noAnswer) {
    verdict << "answer: NO (nothing to verify)\n";
  } else if (status == valid) {
    std::size_t count = answer.blocks.size();
    verdict << "valid: " << count << (count == 1 ? " block shows" : " blocks show") << " both profiles\n";
  } else {
    // The list may hold more than one fault although --all was not given, because a picture needed
    // them; the text still shows just the first. A faulty status means there is at least one.
    for (std::size_t f = 0; f < (options.all ? faults.size() : 1); ++f) verdict << faults[f].message << "\n";
  }

  if (options.show) {
    TextPictureOptions picture;
    // An explicit always wins over NO_COLOR and over output that is not a terminal; these two
    // matter only for automatic, and never gives false on both sides.
    picture.colour = options.colour == Options::Colour::always ||
                     (options.colour == Options::Colour::automatic && io.terminal && !io.noColour);
    picture.width = io.width;
    io.out << "\n" << textPicture(task, answer, faults, picture);
  }
  if (options.svgFile) {
    const std::string title = shownName(taskName) + " / " + shownName(answerName);
    const std::string svg = svgPicture(task, answer, faults, title);
    if (svgToOutput) {
      io.out << svg;
    } else if (auto error = lib::writeOutputFile(*options.svgFile, svg)) {
      io.err << "blockcheck: " << *error << "\n";
      return trouble;
    }
  }
  return status;
}

}  // namespace blockcheck
