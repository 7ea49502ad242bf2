#pragma once
// The command line of our own tools (blockcheck, blocksolve, blockgen,
// blockbatch): one table of options per tool, parsed by glibc's getopt_long
// in the GNU conventions every user knows (--opt VALUE, --opt=VALUE,
// unambiguous abbreviations such as --time for --time-limit, "--" ending the
// options, options and operands in any order), the options part of --help
// and the bash completion made from the same table, and one parser for each
// kind of value (seconds, sizes, counts, ranges) with the same messages in
// every tool.
//
// The three solvers take no arguments and use none of this.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lib {

enum class ArgumentKind : std::uint8_t {
  none,      // --all
  required,  // --svg FILE, --svg=FILE
  optional,  // --color, --color=WHEN, and --color WHEN when WHEN is one of its words
};

// What the bash completion offers for an option's value, or for the operands.
enum class Completion : std::uint8_t {
  nothing,    // a number, a seed: nothing to offer
  file,       // file names
  directory,  // directory names
  words,      // one of the words of the option
  programs,   // a comma-separated list of the words of the option or of paths
};

struct OptionSpec {
  std::string_view name = {};  // the long name without "--": "time-limit"
  char letter = 0;             // a short form ('h' for -h), or 0
  ArgumentKind argument = ArgumentKind::none;
  std::string_view valueName = {};  // in --help: "SECONDS"
  std::string_view help = {};  // in --help; "\n" starts a further line
  // How the value is named in messages: "option '--size' needs a number".
  std::string_view needs = "a value";
  Completion completion = Completion::nothing;
  std::string_view words = {};  // blank-separated, for words and programs
  // Another spelling of the option of this name ("colour" for "color"):
  // taken as that option, not listed in --help, never ambiguous with it.
  std::string_view sameAs = {};
};

// The two options every tool has.
inline constexpr OptionSpec helpOption{.name = "help", .letter = 'h', .help = "show this help and exit"};
inline constexpr OptionSpec versionOption{.name = "version", .help = "show the version and exit"};

struct CommandSpec {
  std::string_view program = {};  // "blockcheck"
  std::span<const OptionSpec> options = {};
  Completion operands = Completion::file;
  // --help: "Usage: <program> <synopsis>", the about text, the options, a
  // line on how options are spelt, the epilogue (each text ends in "\n").
  std::string_view synopsis = {};  // "[options] [TASK [ANSWER]]"
  std::string_view about = {};
  std::string_view epilogue = {};
};

// One option as given: the table entry and its value (none when the option
// takes none, or an optional value was not given).
struct GivenOption {
  const OptionSpec* spec = nullptr;
  std::optional<std::string> value;

  bool is(std::string_view name) const { return spec->name == name; }
};

struct CommandLine {
  std::vector<GivenOption> options;   // in the order given
  std::vector<std::string> operands;  // in the order given
};

// Parses args (argv[1...]) by the table. An unknown, ambiguous or misused
// option is a usage error: its message, without the program's name. Options
// are taken in order up to the first error, so "-x --help" is an error.
std::variant<CommandLine, std::string> parseCommandLine(const CommandSpec& command,
                                                        const std::vector<std::string>& args);

// The lines of --help that list the options, aligned in two columns, each
// "  --name VALUE  help" ("--name[=VALUE]" for an optional value).
std::string optionsHelp(const CommandSpec& command);

// The whole text of --help.
std::string helpText(const CommandSpec& command);

// The usage error as the tools write it on standard error:
// "<program>: <message>\nTry '<program> --help' for more information.\n".
std::string usageErrorText(std::string_view program, std::string_view message);

// Messages about a value, the same in every tool.
//   option '--size' needs a number
std::string missingValue(const OptionSpec& option);
//   option '--size' needs a number, not 'ten'
std::string badValue(const OptionSpec& option, std::string_view text);

// --- Values ------------------------------------------------------------------

// How the value kinds below are named in messages (for OptionSpec::needs).
inline constexpr std::string_view secondsNeeds = "a number of seconds above 0, such as 10 or 0.5";
inline constexpr std::string_view sizeNeeds = "a size in bytes, such as 65536, 64K, 512M or 2G";

// A number of seconds above 0: decimal ("10", "0.5", "1e3"), finite.
std::optional<double> parseSeconds(std::string_view text);

// A size in bytes: decimal digits, with K, M or G (either case, and KiB,
// MiB, GiB) for powers of 1024 ("64K" is 65536); at most 2^62.
std::optional<std::uint64_t> parseSize(std::string_view text);

// A whole decimal number of digits alone (no sign, no blanks) in lo..hi.
std::optional<std::uint64_t> parseCount(std::string_view text, std::uint64_t lo, std::uint64_t hi);

// "a number from lo to hi", for OptionSpec::needs of a count.
std::string countNeeds(std::uint64_t lo, std::uint64_t hi);

// LO..HI with LO and HI in lo..hi, or a single number N meaning N..N. Whether
// LO <= HI is the caller's to judge (and to say).
struct Range {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};
std::optional<Range> parseRange(std::string_view text, std::uint64_t lo, std::uint64_t hi);

// --- Completion ----------------------------------------------------------------

// The bash completion of every command in the list, as one script: the
// long options of each command, the values of its options by their kind,
// and its operands; nothing after each of the names in noArguments.
std::string bashCompletion(std::span<const CommandSpec* const> commands,
                           std::span<const std::string_view> noArguments);

}  // namespace lib
