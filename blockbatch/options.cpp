// blockbatch's options as one table: each entry names the option, the value
// it takes, its lines of help and what it sets. Every option that takes a
// value accepts "--opt VALUE" and "--opt=VALUE".

#include "blockbatch/options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>

namespace blockbatch {

namespace {

std::optional<double> parseSeconds(const std::string& text) {
  double seconds = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
  if (error != std::errc() || stop != end || !std::isfinite(seconds) || seconds <= 0 || seconds > maxSeconds) {
    return std::nullopt;
  }
  return seconds;
}

// Plain bytes, or a number with K, M or G (powers of 1024; KiB, MiB, GiB
// too); "unlimited" gives 0 when allowed.
std::optional<std::uint64_t> parseSize(const std::string& text, bool unlimitedAllowed) {
  if (text == "unlimited") return unlimitedAllowed ? std::optional<std::uint64_t>(0) : std::nullopt;
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop == text.data()) return std::nullopt;
  std::string suffix(stop, end);
  int shift = 0;
  if (suffix.empty()) {
    shift = 0;
  } else if (suffix == "K" || suffix == "k" || suffix == "KiB") {
    shift = 10;
  } else if (suffix == "M" || suffix == "MiB") {
    shift = 20;
  } else if (suffix == "G" || suffix == "GiB") {
    shift = 30;
  } else {
    return std::nullopt;
  }
  // Below 1 TiB in all: beyond that a limit means nothing on any machine.
  if (value == 0 || value > (std::uint64_t{1} << (40 - shift))) return std::nullopt;
  return value << shift;
}

std::optional<unsigned> parseCount(const std::string& text, unsigned low, unsigned high) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value < low || value > high) return std::nullopt;
  return value;
}

std::optional<Shard> parseShard(const std::string& text) {
  std::size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  auto index = parseCount(text.substr(0, slash), 1, 1000000);
  auto count = parseCount(text.substr(slash + 1), 1, 1000000);
  if (!index || !count || *index > *count) return std::nullopt;
  return Shard{*index, *count};
}

// What an option does with its value; a usage error as its message.
using Setter = std::function<std::string(Options&, const std::string& value)>;

struct Entry {
  const char* name;
  const char* value;  // the value's name in the help; nullptr: takes none
  const char* help;   // lines of help, "\n" between them
  Setter set;
};

std::string secondsError(const char* option, const std::string& value) {
  return std::string(option) + " takes a number of seconds above 0 and up to 1000000, such as 10 or 0.5, not '" +
         value + "'";
}

std::string sizeError(const char* option, const std::string& value, bool unlimited) {
  return std::string(option) + " takes a size in bytes, or with K, M or G (powers of 1024), such as 512M" +
         (unlimited ? " or unlimited" : "") + ", not '" + value + "'";
}

const std::vector<Entry>& table() {
  static const std::vector<Entry> entries = {
      {"--programs", "LIST",
       "comma-separated: blockrun, blockcomb, blockset,\nblocksolve (the default is all four, found next to\n"
       "blockbatch or on PATH), a path to a program, or\nKIND=PATH to run PATH as KIND",
       [](Options& o, const std::string& v) {
         o.programs = v;
         return std::string();
       }},
      {"--time-limit", "SECONDS", "wall time of each run (default 10, at most 1000000)",
       [](Options& o, const std::string& v) {
         auto s = parseSeconds(v);
         if (!s) return secondsError("--time-limit", v);
         o.limits.wallSeconds = *s;
         return std::string();
       }},
      {"--cpu-limit", "SECONDS", "CPU time of each run (default: the time limit)",
       [](Options& o, const std::string& v) {
         auto s = parseSeconds(v);
         if (!s) return secondsError("--cpu-limit", v);
         o.limits.cpuSeconds = *s;
         o.cpuGiven = true;
         return std::string();
       }},
      {"--memory-limit", "SIZE",
       "address space of each run (default 4G); SIZE is\nbytes or a number with K, M or G (powers of 1024),\n"
       "or unlimited",
       [](Options& o, const std::string& v) {
         auto s = parseSize(v, true);
         if (!s) return sizeError("--memory-limit", v, true);
         o.limits.memoryBytes = *s;
         return std::string();
       }},
      {"--output-limit", "SIZE",
       "the most each file a run writes may hold, BLOCK.OUT\nincluded, and its standard output and error\n"
       "(default 64M)",
       [](Options& o, const std::string& v) {
         auto s = parseSize(v, false);
         if (!s) return sizeError("--output-limit", v, false);
         o.limits.outputBytes = *s;
         return std::string();
       }},
      {"--jobs", "N", "runs at once (default: the number of cores)",
       [](Options& o, const std::string& v) {
         auto j = parseCount(v, 1, 1024);
         if (!j) return "--jobs takes a number from 1 to 1024, not '" + v + "'";
         o.jobs = *j;
         return std::string();
       }},
      {"--sandbox", nullptr,
       "run every program under bubblewrap (bwrap): the system\nread-only, no network, only its own directory "
       "writable",
       [](Options& o, const std::string&) {
         o.sandbox = true;
         return std::string();
       }},
      {"--answers", "DIR",
       "the jury's answers: DIR/PATH.out for the task\nOPERAND/PATH.in, judging every NO; without it\n"
       "blocksolve judges them",
       [](Options& o, const std::string& v) {
         o.answers = v;
         return std::string();
       }},
      {"--blockcomb-dir", "DIR",
       "the fixed directory of the blockcomb given (default\nthe one blockcomb was built with)",
       [](Options& o, const std::string& v) {
         o.blockcombDir = v;
         return std::string();
       }},
      {"--blockcomb-isolation", "WAY",
       "auto (the default), mount-namespace, user-namespace\nor lock: how runs of blockcomb keep apart",
       [](Options& o, const std::string& v) {
         if (v == "auto") {
           o.isolation = IsolationChoice::automatic;
         } else if (v == "mount-namespace") {
           o.isolation = IsolationChoice::mountNamespace;
         } else if (v == "user-namespace") {
           o.isolation = IsolationChoice::userNamespace;
         } else if (v == "lock") {
           o.isolation = IsolationChoice::lock;
         } else {
           return "--blockcomb-isolation takes auto, mount-namespace, user-namespace or lock, not '" + v + "'";
         }
         return std::string();
       }},
      {"--containment", "WAY",
       "auto (the default), pid-namespace or subreaper: how\nevery process a run starts ends with it",
       [](Options& o, const std::string& v) {
         if (v == "auto") {
           o.containment = ContainmentChoice::automatic;
         } else if (v == "pid-namespace") {
           o.containment = ContainmentChoice::pidNamespace;
         } else if (v == "subreaper") {
           o.containment = ContainmentChoice::subreaper;
         } else {
           return "--containment takes auto, pid-namespace or subreaper, not '" + v + "'";
         }
         return std::string();
       }},
      {"--shard", "I/N", "run only the I-th of N equal parts of the task list",
       [](Options& o, const std::string& v) {
         auto s = parseShard(v);
         if (!s) return "--shard takes I/N with 1 <= I <= N, such as 2/8, not '" + v + "'";
         o.shard = *s;
         return std::string();
       }},
      {"--merge", nullptr,
       "the operands are the --json files of the shards of\none batch: show and write what that batch gives",
       [](Options& o, const std::string&) {
         o.merge = true;
         return std::string();
       }},
      {"--csv", "FILE", "write the rows and the scores as CSV to FILE",
       [](Options& o, const std::string& v) {
         o.csv = v;
         return std::string();
       }},
      {"--json", "FILE", "write the rows, the summary and the disagreements\nas JSON to FILE",
       [](Options& o, const std::string& v) {
         o.json = v;
         return std::string();
       }},
      {"--keep", "DIR", "keep every BLOCK.OUT in DIR",
       [](Options& o, const std::string& v) {
         o.keep = v;
         return std::string();
       }},
      {"--help", nullptr, "show this help and exit",
       [](Options& o, const std::string&) {
         o.help = true;
         return std::string();
       }},
      {"--version", nullptr, "show the version and exit",
       [](Options& o, const std::string&) {
         o.version = true;
         return std::string();
       }},
  };
  return entries;
}

const Entry* find(const std::string& name) {
  for (const Entry& entry : table()) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

}  // namespace

std::variant<Options, std::string> parseOptions(const std::vector<std::string>& args) {
  Options options;
  bool onlyOperands = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (onlyOperands || arg.empty() || arg[0] != '-' || arg == "-") {
      options.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyOperands = true;
      continue;
    }
    std::string name = arg == "-h" ? "--help" : arg;
    std::optional<std::string> value;
    if (std::size_t equals = arg.find('='); equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    const Entry* entry = find(name);
    if (entry == nullptr) return "unknown option '" + arg + "'";
    if (entry->value == nullptr) {
      if (value) return "option '" + name + "' takes no value";
    } else {
      if (!value) {
        if (i + 1 == args.size()) return "option '" + name + "' needs a value";
        value = args[++i];
      }
      if (value->empty()) return "option '" + name + "' needs a value";
    }
    if (std::string error = entry->set(options, value.value_or("")); !error.empty()) return error;
    if (options.help || options.version) return options;
  }
  if (!options.cpuGiven) options.limits.cpuSeconds = options.limits.wallSeconds;
  return options;
}

std::string sizeText(std::uint64_t bytes) {
  const char* units[] = {"bytes", "KiB", "MiB", "GiB"};
  int unit = 0;
  double value = static_cast<double>(bytes);
  while (unit < 3 && value >= 1024) {
    value /= 1024;
    ++unit;
  }
  char text[48];
  if (unit == 0 || value == std::floor(value)) {
    std::snprintf(text, sizeof text, "%.0f %s", value, units[unit]);
  } else {
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  }
  return text;
}

std::string usageText() {
  std::string text =
      "Usage: blockbatch [options] TASK...\n"
      "       blockbatch --merge [--csv FILE] [--json FILE] SHARD.json...\n"
      "Runs block field solvers over many tasks in parallel and judges every answer.\n"
      "A TASK is a task file, or a directory searched for files named *.in\n"
      "(BLOCK.IN among them). One row per task and program goes to standard\n"
      "output in task order, then a summary and score per program and the tasks\n"
      "on which one program answers NO where another gives a valid answer.\n"
      "\n"
      "Options:\n";
  for (const Entry& entry : table()) {
    std::string head = std::string("  ") + entry.name + (entry.value != nullptr ? std::string(" ") + entry.value : "");
    std::string help = entry.help;
    std::size_t start = 0;
    bool first = true;
    while (start <= help.size()) {
      std::size_t end = help.find('\n', start);
      if (end == std::string::npos) end = help.size();
      std::string line = help.substr(start, end - start);
      start = end + 1;
      if (first && head.size() < 24) {
        text += head + std::string(24 - head.size(), ' ') + line + "\n";
      } else {
        if (first) text += head + "\n";
        text += std::string(24, ' ') + line + "\n";
      }
      first = false;
    }
  }
  text +=
      "\n"
      "Exit status: 0 no answer is faulty, 1 some answer is faulty, 2 usage error,\n"
      "a batch that cannot be set up, or a program or run that could not be set up.\n";
  return text;
}

}  // namespace blockbatch
