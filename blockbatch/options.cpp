// blockbatch's options: their table, for the option layer, --help and the
// bash completion, and what each sets.

#include "blockbatch/options.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

namespace blockbatch {

namespace {

// Shared by both time options. The bound in the text repeats maxSeconds, so the two must be
// changed together.
constexpr std::string_view limitedSecondsNeeds = "a number of seconds above 0 and at most 1000000, such as 10 or 0.5";

// The names here are the strings that take() compares against. An option added to the table also
// needs a branch there, or it is accepted and does nothing. The words of blockcomb-isolation and
// containment must likewise match the lists given to choiceOf.
constexpr lib::OptionSpec optionTable[] = {
    {.name = "programs", .argument = lib::ArgumentKind::required, .valueName = "LIST",
     .help = "comma-separated: blockrun, blockcomb, blockset,\nblocksolve (the default is all four, found next to\n"
             "blockbatch or on PATH), a path to a program, or\nKIND=PATH to run PATH as KIND",
     .needs = "a list of programs", .completion = lib::Completion::programs,
     .words = "blockrun blockcomb blockset blocksolve"},
    {.name = "time-limit", .argument = lib::ArgumentKind::required, .valueName = "SECONDS",
     .help = "wall time of each run (default 10, at most 1000000)", .needs = limitedSecondsNeeds},
    {.name = "cpu-limit", .argument = lib::ArgumentKind::required, .valueName = "SECONDS",
     .help = "CPU time of each run (default: the time limit)", .needs = limitedSecondsNeeds},
    {.name = "memory-limit", .argument = lib::ArgumentKind::required, .valueName = "SIZE",
     .help = "address space of each run (default 4G); SIZE is\nbytes or a number with K, M or G (powers of 1024),\n"
             "or unlimited",
     .needs = "a size in bytes, or with K, M or G (powers of 1024), such as 512M, up to 1T, or unlimited"},
    {.name = "output-limit", .argument = lib::ArgumentKind::required, .valueName = "SIZE",
     .help = "the most each file a run writes may hold, BLOCK.OUT\nincluded, and its standard output and error\n"
             "(default 64M)",
     .needs = "a size in bytes, or with K, M or G (powers of 1024), such as 512M, up to 1T"},
    {.name = "jobs", .argument = lib::ArgumentKind::required, .valueName = "N",
     .help = "runs at once (default: the number of cores)", .needs = "a number from 1 to 1024"},
    {.name = "sandbox",
     .help = "run every program under bubblewrap (bwrap): the system\nread-only, no network, only its own directory "
             "writable"},
    {.name = "answers", .argument = lib::ArgumentKind::required, .valueName = "DIR",
     .help = "the jury's answers: DIR/PATH.out for the task\nOPERAND/PATH.in, judging every NO; without it\n"
             "blocksolve judges them",
     .needs = "a directory", .completion = lib::Completion::directory},
    {.name = "blockcomb-dir", .argument = lib::ArgumentKind::required, .valueName = "DIR",
     .help = "the fixed directory of the blockcomb given (default\nthe one blockcomb was built with)",
     .needs = "a directory", .completion = lib::Completion::directory},
    {.name = "blockcomb-isolation", .argument = lib::ArgumentKind::required, .valueName = "WAY",
     .help = "auto (the default), mount-namespace, user-namespace\nor lock: how runs of blockcomb keep apart",
     .needs = "auto, mount-namespace, user-namespace or lock", .completion = lib::Completion::words,
     .words = "auto mount-namespace user-namespace lock"},
    {.name = "containment", .argument = lib::ArgumentKind::required, .valueName = "WAY",
     .help = "auto (the default), pid-namespace or subreaper: how\nevery process a run starts ends with it",
     .needs = "auto, pid-namespace or subreaper", .completion = lib::Completion::words,
     .words = "auto pid-namespace subreaper"},
    {.name = "shard", .argument = lib::ArgumentKind::required, .valueName = "I/N",
     .help = "run only the I-th of N equal parts of the task list", .needs = "I/N with 1 <= I <= N, such as 2/8"},
    {.name = "merge",
     .help = "the operands are the --json files of the shards of\none batch: show and write what that batch gives"},
    {.name = "csv", .argument = lib::ArgumentKind::required, .valueName = "FILE",
     .help = "write the rows and the scores as CSV to FILE", .needs = "a file name",
     .completion = lib::Completion::file},
    {.name = "json", .argument = lib::ArgumentKind::required, .valueName = "FILE",
     .help = "write the rows, the summary and the disagreements\nas JSON to FILE", .needs = "a file name",
     .completion = lib::Completion::file},
    {.name = "keep", .argument = lib::ArgumentKind::required, .valueName = "DIR",
     .help = "keep every BLOCK.OUT in DIR", .needs = "a directory", .completion = lib::Completion::directory},
    lib::helpOption,
    lib::versionOption,
};

// Seconds above 0 and at most maxSeconds.
std::optional<double> parseLimitedSeconds(const std::string& text) {
  // Only the upper bound is added here, and maxSeconds itself is still allowed; telling whether
  // the text is a number of seconds at all is left to parseSeconds.
  auto seconds = lib::parseSeconds(text);
  if (!seconds || *seconds > maxSeconds) return std::nullopt;
  return seconds;
}

// A limit in bytes: above 0 and at most 1 TiB (beyond that a limit means
// nothing on any machine); "unlimited" gives 0 where allowed.
std::optional<std::uint64_t> parseLimitSize(const std::string& text, bool unlimitedAllowed) {
  // The two results differ: an optional holding 0 means "no limit" was asked for, while nullopt
  // means the value is refused. For the output limit "unlimited" is therefore a bad value.
  if (text == "unlimited") return unlimitedAllowed ? std::optional<std::uint64_t>(0) : std::nullopt;
  auto bytes = lib::parseSize(text);
  // A plain 0 is refused because a stored 0 stands for no limit, and "0" would silently lift the
  // limit. The bound 1 << 40 is itself allowed, so 1T passes.
  if (!bytes || *bytes == 0 || *bytes > (std::uint64_t{1} << 40)) return std::nullopt;
  return bytes;
}

// Splits at the first slash, so "2/8" gives index 2 and count 8. Both parts must be from 1 to
// 1000000, which also makes the casts to unsigned lossless. "9/8" is refused because the index
// exceeds the count.
std::optional<Shard> parseShard(const std::string& text) {
  std::size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  auto index = lib::parseCount(text.substr(0, slash), 1, 1000000);
  auto count = lib::parseCount(text.substr(slash + 1), 1, 1000000);
  if (!index || !count || *index > *count) return std::nullopt;
  return Shard{static_cast<unsigned>(*index), static_cast<unsigned>(*count)};
}

// The option's value as the words of the option name it; nothing for
// another value.
template <typename Choice>
std::optional<Choice> choiceOf(const std::string& value, std::initializer_list<std::pair<const char*, Choice>> words) {
  for (const auto& [word, choice] : words) {
    if (value == word) return choice;
  }
  return std::nullopt;
}

// Takes one option into options; a usage error as its message.
std::optional<std::string> take(Options& o, const lib::GivenOption& option) {
  const std::string v = option.value.value_or("");
  const auto bad = [&] { return lib::badValue(*option.spec, v); };
  // An option given with an empty value is reported as lacking one, before any parser sees it.
  // Options that take no value have no option.value and pass this test, although v is empty for
  // them too.
  if (option.value && v.empty()) return lib::missingValue(*option.spec);
  if (option.is("programs")) {
    o.programs = v;
  } else if (option.is("time-limit") || option.is("cpu-limit")) {
    auto seconds = parseLimitedSeconds(v);
    if (!seconds) return bad();
    (option.is("time-limit") ? o.limits.wallSeconds : o.limits.cpuSeconds) = *seconds;
    // Remembers that the CPU limit was set by hand, so that parseOptions does not replace it with
    // the time limit.
    if (option.is("cpu-limit")) o.cpuGiven = true;
  } else if (option.is("memory-limit") || option.is("output-limit")) {
    // The second argument is true for the memory limit alone, so "unlimited" can be given only
    // there.
    auto bytes = parseLimitSize(v, option.is("memory-limit"));
    if (!bytes) return bad();
    (option.is("memory-limit") ? o.limits.memoryBytes : o.limits.outputBytes) = *bytes;
  } else if (option.is("jobs")) {
    // The range starts at 1, so a jobs value of 0 in Options can only mean that the option was not
    // given.
    auto jobs = lib::parseCount(v, 1, 1024);
    if (!jobs) return bad();
    o.jobs = static_cast<unsigned>(*jobs);
  } else if (option.is("sandbox")) {
    o.sandbox = true;
  } else if (option.is("answers")) {
    o.answers = v;
  } else if (option.is("blockcomb-dir")) {
    o.blockcombDir = v;
  } else if (option.is("blockcomb-isolation")) {
    // "auto" stores the same value as the default, so code that reads the options cannot tell
    // whether it was typed.
    auto way = choiceOf<IsolationChoice>(v, {{"auto", IsolationChoice::automatic},
                                             {"mount-namespace", IsolationChoice::mountNamespace},
                                             {"user-namespace", IsolationChoice::userNamespace},
                                             {"lock", IsolationChoice::lock}});
    if (!way) return bad();
    o.isolation = *way;
  } else if (option.is("containment")) {
    auto way = choiceOf<ContainmentChoice>(v, {{"auto", ContainmentChoice::automatic},
                                               {"pid-namespace", ContainmentChoice::pidNamespace},
                                               {"subreaper", ContainmentChoice::subreaper}});
    if (!way) return bad();
    o.containment = *way;
  } else if (option.is("shard")) {
    auto shard = parseShard(v);
    if (!shard) return bad();
    o.shard = *shard;
  } else if (option.is("merge")) {
    o.merge = true;
  } else if (option.is("csv")) {
    o.csv = v;
  } else if (option.is("json")) {
    o.json = v;
  } else if (option.is("keep")) {
    o.keep = v;
  } else if (option.is("help")) {
    o.help = true;
  } else if (option.is("version")) {
    o.version = true;
  }
  // Reached after every branch that took its value, and also for an option name that no branch
  // handles.
  return std::nullopt;
}

}  // namespace

// The header's extern declaration gives this const object external linkage; without it the name
// would be local to one source file. The exit statuses in the epilogue describe what exitStatusOf
// returns and must stay in step with it.
const lib::CommandSpec command{
    .program = "blockbatch",
    .options = optionTable,
    .operands = lib::Completion::file,
    .synopsis = "[options] TASK...\n"
                "       blockbatch --merge [--csv FILE] [--json FILE] SHARD.json...",
    .about = "Runs block field solvers over many tasks in parallel and judges every answer.\n"
             "A TASK is a task file, or a directory searched for files named *.in\n"
             "(BLOCK.IN among them). One row per task and program goes to standard\n"
             "output in task order, then a summary and score per program and the tasks\n"
             "on which one program answers NO where another gives a valid answer.\n",
    .epilogue = "Exit status: 0 no answer is faulty, 1 some answer is faulty, 2 usage error,\n"
                "a batch that cannot be set up, or a program or run that could not be set up.\n",
};

// The library first splits the whole command line by the table, then take() checks and stores the
// values in the order given. The result holds either the options or one message, never both.
std::variant<Options, std::string> parseOptions(const std::vector<std::string>& args) {
  auto parsed = lib::parseCommandLine(command, args);
  if (auto* error = std::get_if<std::string>(&parsed)) return *error;
  auto& line = std::get<lib::CommandLine>(parsed);
  Options options;
  options.operands = std::move(line.operands);
  for (const lib::GivenOption& option : line.options) {
    // The first bad value ends the parsing, so at most one error is reported per call.
    if (auto error = take(options, option)) return *error;
    // Help or version ends the loop at once, so values after it are not checked: "--help --jobs 0"
    // returns options, while "--jobs 0 --help" is an error.
    if (options.help || options.version) return options;
  }
  // This has to wait until all options are taken, since the two limits may come in either order.
  // "--time-limit 5" alone gives 5 seconds of CPU time as well; with "--cpu-limit 3" added, before
  // or after, the CPU limit stays 3.
  if (!options.cpuGiven) options.limits.cpuSeconds = options.limits.wallSeconds;
  return options;
}

std::string sizeText(std::uint64_t bytes) {
  const char* units[] = {"bytes", "KiB", "MiB", "GiB"};
  int unit = 0;
  double value = static_cast<double>(bytes);
  // Divides by 1024 until the value is below that or GiB is reached. 67108864 bytes go through
  // 65536 KiB to 64 MiB; 1 TiB stays at 1024 GiB, as there is no larger unit.
  while (unit < 3 && value >= 1024) {
    value /= 1024;
    ++unit;
  }
  char text[48];
  // Whole values are shown without a decimal, so 4 GiB is not "4.0 GiB", while 1536 bytes become
  // "1.5 KiB". The decimal is rounded, so the text is for reading and not for parsing back.
  if (unit == 0 || value == std::floor(value)) {
    std::snprintf(text, sizeof text, "%.0f %s", value, units[unit]);
  } else {
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  }
  return text;
}

std::string usageText() { return lib::helpText(command); }

}  // namespace blockbatch
