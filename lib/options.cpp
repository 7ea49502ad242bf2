/*
 * Derives a command-line parser, a help text and a bash completion script from one table of
 * options, so that the three agree. parseCommandLine numbers long options by their index in the
 * table, which leads each result of getopt_long straight back to an entry, and other spellings
 * lead to the entry they stand for. The completion and the error messages share one search for the
 * options an abbreviation fits. The value parsers return nothing on bad text and leave the wording
 * to the caller, for whom missingValue and badValue build it.
 */
#include "lib/options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

namespace lib {

namespace {

// getopt_long keeps its state in globals (optind, optarg, optopt); one parse
// at a time.
std::mutex getoptLock;

// The value getopt_long returns for option i of the table: above every
// character, so that short letters keep their own.
constexpr int firstOptionValue = 256;

std::string dashed(const OptionSpec& option) { return "--" + std::string(option.name); }

// Compares whole words only: with the words "auto always never", "always" matches and "al" does
// not.
bool isWordOf(const OptionSpec& option, std::string_view text) {
  std::string_view words = option.words;
  while (!words.empty()) {
    const std::size_t blank = words.find(' ');
    if (words.substr(0, blank) == text) return true;
    // The last word has no blank after it; without this stop, npos + 1 would wrap to 0 and the
    // loop would never end.
    if (blank == std::string_view::npos) break;
    words.remove_prefix(blank + 1);
  }
  return false;
}

// The entry an option is taken as: itself, or the option it is another
// spelling of.
const OptionSpec& mainOf(const CommandSpec& command, const OptionSpec& option) {
  // Follows sameAs one step only, so it has to name a main entry, not another spelling. A name
  // that is not in the table leaves the option standing for itself.
  if (option.sameAs.empty()) return option;
  for (const OptionSpec& other : command.options) {
    if (other.name == option.sameAs) return other;
  }
  return option;
}

// The options whose long name begins with prefix ("--" and any "=VALUE"
// taken off), an exact match alone when there is one; each once, whatever
// its spellings.
std::vector<const OptionSpec*> matching(const CommandSpec& command, std::string_view prefix) {
  std::vector<const OptionSpec*> found;
  for (const OptionSpec& option : command.options) {
    // An exact name wins even when longer names were already collected, so an option whose name
    // begins another one's can still be given.
    if (option.name == prefix) return {&mainOf(command, option)};
    const OptionSpec* taken = &mainOf(command, option);
    // Compares the main entries, not the names: "col" fits both "color" and "colour", yet yields
    // one option and so is not ambiguous.
    if (option.name.starts_with(prefix) && std::find(found.begin(), found.end(), taken) == found.end()) {
      found.push_back(taken);
    }
  }
  return found;
}

// Pointer arithmetic on the table: option must be an element of command.options itself, never a
// copy.
std::size_t indexOf(const CommandSpec& command, const OptionSpec& option) {
  return static_cast<std::size_t>(&option - command.options.data());
}

// The message for the argument getopt_long refused with '?'.
std::string refused(const CommandSpec& command, const std::string& arg, int optopt) {
  // For a long option optopt holds the number from the table, for a short one its letter; an
  // unknown or ambiguous long name leaves it 0.
  if (optopt >= firstOptionValue) {
    // A long option that takes no value, given one.
    return "option '" + dashed(command.options[static_cast<std::size_t>(optopt - firstOptionValue)]) +
           "' takes no value";
  }
  if (arg.starts_with("--")) {
    // The position of '=' counts the two dashes, hence the - 2: in "--ti=5" it is 4, and the name
    // is the 2 characters "ti".
    const std::string_view name = std::string_view(arg).substr(2, arg.find('=') == std::string::npos
                                                                      ? std::string::npos
                                                                      : arg.find('=') - 2);
    // getopt_long reports unknown and ambiguous names alike as '?', so the search is repeated here
    // to tell them apart and to list the candidates.
    const std::vector<const OptionSpec*> found = matching(command, name);
    if (found.size() > 1) {
      std::string message = "option '--" + std::string(name) + "' is ambiguous; it could be";
      for (std::size_t i = 0; i < found.size(); ++i) {
        // Each piece closes the quote before it and opens the next, giving '--a', '--b' or '--c';
        // the last quote is closed on return.
        message += (i == 0 ? " '" : i + 1 == found.size() ? "' or '" : "', '") + dashed(*found[i]);
      }
      return message + "'";
    }
    return "unknown option '" + std::string(arg.substr(0, arg.find('='))) + "'";
  }
  // A short option; in a cluster such as -xz getopt names the letter.
  if (optopt > 0 && optopt < firstOptionValue) return "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'";
  return "unknown option '" + arg + "'";
}

}  // namespace

// The result points into command.options through GivenOption::spec, so the table must outlive it.
// Values and operands are copied, since the words that optarg points into end with this call.
std::variant<CommandLine, std::string> parseCommandLine(const CommandSpec& command,
                                                        const std::vector<std::string>& args) {
  // "-" returns operands in order (and leaves POSIXLY_CORRECT no say), ":"
  // reports a missing value as ':' and prints nothing.
  std::string shortOptions = "-:";
  std::vector<option> longOptions;
  for (std::size_t i = 0; i < command.options.size(); ++i) {
    const OptionSpec& spec = command.options[i];
    const int has = spec.argument == ArgumentKind::none       ? no_argument
                    : spec.argument == ArgumentKind::required ? required_argument
                                                              : optional_argument;
    // Spellings of one option share its value, so that getopt_long takes
    // an abbreviation of both as that option.
    const int value = firstOptionValue + static_cast<int>(indexOf(command, mainOf(command, spec)));
    longOptions.push_back({spec.name.data(), has, nullptr, value});
    if (spec.letter != 0) {
      // One colon after the letter marks a required value and two an optional one, so a letter n
      // with a required value makes "-:n:".
      shortOptions += spec.letter;
      if (spec.argument != ArgumentKind::none) shortOptions += spec.argument == ArgumentKind::required ? ":" : "::";
    }
  }
  // getopt_long finds the end of the table by this entry of zeros.
  longOptions.push_back({nullptr, 0, nullptr, 0});
  // Names in the table are views; getopt_long needs them NUL-terminated.
  std::vector<std::string> names;
  // The pointers taken below must stay valid: if the vector grew, its strings would move, and
  // short ones keep their characters inside the object.
  names.reserve(command.options.size());
  for (std::size_t i = 0; i < command.options.size(); ++i) {
    names.emplace_back(command.options[i].name);
    longOptions[i].name = names.back().c_str();
  }

  std::string program(command.program);
  // getopt_long wants pointers to writable characters, so it works on a copy; args stays as given
  // for the messages.
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size() - 1);

  // Held until the return, because optarg, optopt and optind are read after each call.
  const std::lock_guard<std::mutex> lock(getoptLock);
  optind = 0;  // a full reset of getopt's state, for every parse
  opterr = 0;
  CommandLine line;
  while (true) {
    // Noted before the call, which may move optind past the argument. Index 0 of argv is the
    // program, so argument at is args[at - 1]; within a cluster such as -xz optind stays on the
    // same word.
    const int at = optind == 0 ? 1 : optind;  // the argument being looked at
    const int got = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (got == -1) break;
    // The "-" in shortOptions makes an operand come back as the value 1 with its text in optarg.
    if (got == 1) {
      line.operands.emplace_back(optarg);
      continue;
    }
    if (got == '?') return refused(command, args[static_cast<std::size_t>(at - 1)], optopt);
    if (got == ':') {
      const OptionSpec* spec = nullptr;
      for (const OptionSpec& option : command.options) {
        // optopt is the table number for a long option and the letter for a short one, as in
        // refused.
        if (optopt >= firstOptionValue ? &option == &command.options[static_cast<std::size_t>(optopt - firstOptionValue)]
                                       : option.letter == optopt) {
          spec = &option;
        }
      }
      return spec ? missingValue(*spec) : "option '-" + std::string(1, static_cast<char>(optopt)) + "' needs a value";
    }
    const OptionSpec* spec = nullptr;
    if (got >= firstOptionValue) {
      // Another spelling arrives here with its main entry's number, so GivenOption::is("color")
      // also holds for --colour.
      spec = &command.options[static_cast<std::size_t>(got - firstOptionValue)];
    } else {
      for (const OptionSpec& option : command.options) {
        if (option.letter == got) spec = &option;
      }
    }
    // A null optarg means that no value was given, while "--svg=" gives an empty string; the two
    // stay distinct.
    GivenOption given{spec, optarg ? std::optional<std::string>(optarg) : std::nullopt};
    // An optional value may also stand as the next word when it is one of
    // the option's words (--color always).
    if (spec->argument == ArgumentKind::optional && !given.value && optind < argc && isWordOf(*spec, argv[optind])) {
      given.value = argv[optind];
      // Steps over the word just taken, which getopt_long would otherwise return as an operand.
      ++optind;
    }
    line.options.push_back(std::move(given));
  }
  // After "--" optind stands on the word behind it, so "-- -x" makes -x an operand; without "--"
  // nothing is left here.
  for (int i = optind; i < argc; ++i) line.operands.emplace_back(argv[i]);
  return line;
}

// Works in two passes, since the help column depends on the longest head, which is known only once
// all heads are built.
std::string optionsHelp(const CommandSpec& command) {
  std::vector<std::string> heads;
  std::size_t width = 0;
  std::vector<const OptionSpec*> listed;
  for (const OptionSpec& option : command.options) {
    if (!option.sameAs.empty()) continue;
    listed.push_back(&option);
    std::string head = "  ";
    if (option.letter != 0) head += "-" + std::string(1, option.letter) + ", ";
    head += dashed(option);
    if (option.argument == ArgumentKind::required) head += " " + std::string(option.valueName);
    if (option.argument == ArgumentKind::optional) head += "[=" + std::string(option.valueName) + "]";
    heads.push_back(head);
    width = std::max(width, head.size());
  }
  // A head longer than the column gets its help on the lines below.
  constexpr std::size_t widest = 26;
  // The 2 is the gap between the columns. If the longest head has 17 characters, help starts after
  // 19; with one of 30 the column stays at 28, and that head gets its help on the next line.
  width = std::min(width, widest) + 2;
  std::string text;
  for (std::size_t i = 0; i < heads.size(); ++i) {
    std::string_view help = listed[i]->help;
    std::string pad = heads[i].size() + 2 <= width ? std::string(width - heads[i].size(), ' ')
                                                   : "\n" + std::string(width, ' ');
    text += heads[i];
    bool first = true;
    while (true) {
      const std::size_t end = help.find('\n');
      // Only the first line of a help text follows the head; later ones are indented by the full
      // width.
      text += (first ? pad : std::string(width, ' ')) + std::string(help.substr(0, end)) + "\n";
      first = false;
      if (end == std::string_view::npos) break;
      help.remove_prefix(end + 1);
    }
  }
  return text;
}

std::string helpText(const CommandSpec& command) {
  return "Usage: " + std::string(command.program) + " " + std::string(command.synopsis) + "\n" +
         std::string(command.about) + "\nOptions:\n" + optionsHelp(command) +
         "\nOptions that take a value accept --opt VALUE and --opt=VALUE; a long option\n"
         "may be shortened to any beginning that no other option shares.\n" +
         (command.epilogue.empty() ? "" : "\n" + std::string(command.epilogue));
}

std::string usageErrorText(std::string_view program, std::string_view message) {
  return std::string(program) + ": " + std::string(message) + "\nTry '" + std::string(program) +
         " --help' for more information.\n";
}

std::string missingValue(const OptionSpec& option) {
  return "option '" + dashed(option) + "' needs " + std::string(option.needs);
}

// Extends missingValue, so both messages name the option and its needs in the same words.
std::string badValue(const OptionSpec& option, std::string_view text) {
  return missingValue(option) + ", not '" + std::string(text) + "'";
}

std::optional<double> parseSeconds(std::string_view text) {
  // from_chars also takes "inf", "nan" and a leading minus; digits or a
  // point must begin the number.
  if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.')) return std::nullopt;
  double seconds = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, seconds, std::chars_format::general);
  // The whole text must be used up, which refuses "10s", and a number too large or too small for a
  // double comes back as an error. Zero passes the check of the first character and is refused
  // here.
  if (error != std::errc() || stop != end || !std::isfinite(seconds) || seconds <= 0) return std::nullopt;
  return seconds;
}

std::optional<std::uint64_t> parseSize(std::string_view text) {
  // Must come before the look at the last character, which would otherwise be the B.
  if (text.ends_with("iB")) text.remove_suffix(2);  // 64KiB as 64K
  unsigned shift = 0;
  if (!text.empty()) {
    switch (text.back()) {
      case 'k': case 'K': shift = 10; break;
      case 'm': case 'M': shift = 20; break;
      case 'g': case 'G': shift = 30; break;
      default: break;
    }
    if (shift != 0) text.remove_suffix(1);
  }
  constexpr std::uint64_t largest = std::uint64_t{1} << 62;
  // The limit is scaled down before the shift, so that the shift cannot overflow: for K the number
  // may be at most 2^52, and 64 becomes 65536.
  const auto number = parseCount(text, 0, largest >> shift);
  if (!number) return std::nullopt;
  return *number << shift;
}

std::optional<std::uint64_t> parseCount(std::string_view text, std::uint64_t lo, std::uint64_t hi) {
  // An empty text or a bare unit such as "K" ends here.
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // A number beyond 64 bits is an error of from_chars, not a wrapped value, so it cannot slip back
  // into the range.
  if (error != std::errc() || stop != end || value < lo || value > hi) return std::nullopt;
  return value;
}

// OptionSpec::needs is only a view, so the string returned here must be kept for as long as the
// entry that uses it.
std::string countNeeds(std::uint64_t lo, std::uint64_t hi) {
  return "a number from " + std::to_string(lo) + " to " + std::to_string(hi);
}

std::optional<Range> parseRange(std::string_view text, std::uint64_t lo, std::uint64_t hi) {
  const std::size_t dots = text.find("..");
  const auto low = parseCount(text.substr(0, dots), lo, hi);
  // Without dots the first substr took the whole text, and "5" gives 5..5. In "1..2..3" the rest
  // is "2..3", which parseCount refuses.
  const auto high = dots == std::string_view::npos ? low : parseCount(text.substr(dots + 2), lo, hi);
  if (!low || !high) return std::nullopt;
  return Range{*low, *high};
}

namespace {

std::string functionName(std::string_view program) {
  std::string name = "_blocksolvers_";
  // Other characters, a hyphen for one, become '_', so the name is a plain shell identifier.
  for (char c : program) name += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : '_';
  return name;
}

// The bash lines that fill COMPREPLY for a value of the given kind from
// $value (the words for words and programs).
std::string completeValue(Completion kind, std::string_view words, const std::string& indent) {
  switch (kind) {
    case Completion::nothing: return indent + "return 0\n";
    case Completion::file:
      return indent + "mapfile -t COMPREPLY < <(compgen -f -- \"$value\")\n" + indent +
             "compopt -o filenames 2>/dev/null\n" + indent + "return 0\n";
    case Completion::directory:
      return indent + "mapfile -t COMPREPLY < <(compgen -d -- \"$value\")\n" + indent +
             "compopt -o filenames 2>/dev/null\n" + indent + "return 0\n";
    case Completion::words:
      return indent + "mapfile -t COMPREPLY < <(compgen -W \"" + std::string(words) + "\" -- \"$value\")\n" + indent +
             "return 0\n";
    case Completion::programs:
      // A comma-separated list: after the last comma one of the words, a
      // path, or KIND=PATH, each offered with the list before it.
      return indent + "local before=\"\" last=$value kind=\"\" path\n" + indent +
             "[[ $value == *,* ]] && before=${value%,*}, last=${value##*,}\n" + indent +
             "[[ $last == *=* ]] && kind=${last%%=*}= last=${last#*=}\n" + indent +
             "[[ -z $kind ]] && mapfile -t COMPREPLY < <(compgen -P \"$before\" -W \"" + std::string(words) +
             "\" -- \"$last\")\n" + indent + "while IFS= read -r path; do\n" + indent + "  [[ -d $path ]] && path+=/\n" +
             indent + "  COMPREPLY+=(\"$before$kind$path\")\n" + indent + "done < <(compgen -f -- \"$last\")\n" + indent +
             "compopt -o nospace 2>/dev/null\n" + indent + "return 0\n";
  }
  return indent + "return 0\n";
}

}  // namespace

std::string bashCompletion(std::span<const CommandSpec* const> commands,
                           std::span<const std::string_view> noArguments) {
  std::string script =
      "# bash completion for the blocksolvers programs, made from each tool's\n"
      "# table of options when the tools are built.\n"
      "#\n"
      "# The same file is installed under each program's name in\n"
      "# share/bash-completion/completions, where bash-completion looks for it.\n"
      "\n"
      "# Splits the word being completed into the option and its value, in\n"
      "# \"option\" and \"value\", when it is the value of an option; bash splits\n"
      "# \"--color=al\" into \"--color\", \"=\" and \"al\".\n"
      "_blocksolvers_split() {\n"
      "  option=\"\" value=\"\"\n"
      "  if [[ $cur == \"=\" ]]; then\n"
      "    option=$prev\n"
      "  elif [[ $prev == \"=\" ]] && ((COMP_CWORD > 1)); then\n"
      "    option=${COMP_WORDS[COMP_CWORD - 2]} value=$cur\n"
      "  elif [[ $cur == --*=* ]]; then\n"
      "    option=${cur%%=*} value=${cur#*=}\n"
      "  fi\n"
      "}\n";
  for (const CommandSpec* command : commands) {
    std::string options;
    std::string takesNextWord;
    std::string values;
    for (const OptionSpec& option : command->options) {
      // Other spellings are not offered as names, but their values are still completed below.
      if (option.sameAs.empty()) options += (options.empty() ? "" : " ") + dashed(option);
      if (option.argument == ArgumentKind::none) continue;
      // An abbreviation of the option completes its value as well.
      std::string patterns = dashed(option);
      // Shortens the name until it fits another option too: beside "threads", "time-limit" gets
      // patterns down to "--ti" and stops at "--t".
      for (std::size_t length = option.name.size() - 1; length >= 1 && option.sameAs.empty(); --length) {
        const std::vector<const OptionSpec*> found = matching(*command, option.name.substr(0, length));
        if (found.size() != 1 || found[0] != &option) break;
        patterns += " | --" + std::string(option.name.substr(0, length));
      }
      // Only a required value is sure to be the next word; after an optional one that word is
      // completed like an operand.
      if (option.argument == ArgumentKind::required) {
        takesNextWord += (takesNextWord.empty() ? "" : " | ") + patterns;
      }
      values += "    " + patterns + ")\n" + completeValue(option.completion, option.words, "      ") + "      ;;\n";
    }
    const std::string function = functionName(command->program);
    // The variables are local to this function, yet _blocksolvers_split reads and sets them,
    // because bash lets a called function see its caller's locals.
    script += "\n" + function + "() {\n" +
              "  local cur=${COMP_WORDS[COMP_CWORD]-} prev=\"\" option value\n" +
              "  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n" + "  COMPREPLY=()\n" +
              "  _blocksolvers_split\n";
    // A case without any pattern would be a syntax error in bash, so the block is left out when no
    // option needs it.
    if (!takesNextWord.empty()) {
      script += "  # An option that takes its value as the next word.\n"
                "  if [[ -z $option ]]; then\n"
                "    case $prev in\n"
                "      " + takesNextWord + ") option=$prev value=$cur ;;\n"
                "    esac\n"
                "  fi\n";
    }
    // An option without a branch of its own offers nothing for its value. With no option before
    // the word, the case falls through to option names or operands, and value becomes the word
    // itself because the lines of completeValue read it.
    script += std::string("  case $option in\n") + values + "    --?*) return 0 ;;\n  esac\n" +
              "  if [[ $cur == -* && $cur != - ]]; then\n" +
              "    mapfile -t COMPREPLY < <(compgen -W \"" + options + "\" -- \"$cur\")\n" +
              "    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null\n" +
              "    return 0\n  fi\n" + "  local value=$cur\n" + completeValue(command->operands, {}, "  ") + "}\n" +
              "complete -F " + function + " " + std::string(command->program) + "\n";
  }
  if (!noArguments.empty()) {
    script += "\n# These read BLOCK.IN and take no arguments at all.\n"
              "_blocksolvers_no_arguments() {\n  COMPREPLY=()\n  return 0\n}\ncomplete -F _blocksolvers_no_arguments";
    for (std::string_view name : noArguments) script += " " + std::string(name);
    script += "\n";
  }
  return script;
}

}  // namespace lib
