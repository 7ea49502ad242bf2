#pragma once
// blockbatch's command line: the table of its options, what each takes and
// the help text drawn from the same table.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/options.h"

namespace blockbatch {

// How runs of blockcomb keep off each other's files in its fixed directory,
// as asked for on the command line.
enum class IsolationChoice { automatic, mountNamespace, userNamespace, lock };

// How a run's processes are kept together, as asked for.
enum class ContainmentChoice { automatic, pidNamespace, subreaper };

// The limits of every run; 0 stands for no limit where one may be lifted.
struct Limits {
  double wallSeconds = 10;
  double cpuSeconds = 0;              // 0: as wallSeconds
  std::uint64_t memoryBytes = 4ull << 30;
  std::uint64_t outputBytes = 64ull << 20;
};

// The upper bound of --time-limit and --cpu-limit.
inline constexpr double maxSeconds = 1e6;

struct Shard {
  unsigned index = 1, count = 1;  // the index-th of count parts, from 1
};

struct Options {
  std::optional<std::string> programs;
  Limits limits;
  bool cpuGiven = false;
  unsigned jobs = 0;
  std::optional<std::string> blockcombDir;
  IsolationChoice isolation = IsolationChoice::automatic;
  ContainmentChoice containment = ContainmentChoice::automatic;
  std::optional<std::string> csv, json, keep, answers;
  bool sandbox = false;
  std::optional<Shard> shard;
  bool merge = false;
  std::vector<std::string> operands;
  bool help = false, version = false;
};

// The command line: its options, for --help and the bash completion.
extern const lib::CommandSpec command;

// Parses argv[1...]; a usage error comes back as its message.
std::variant<Options, std::string> parseOptions(const std::vector<std::string>& args);

// "64 MiB", "4 GiB", "1000 bytes": a size as the help and the messages show it.
std::string sizeText(std::uint64_t bytes);

// The text of --help.
std::string usageText();

}  // namespace blockbatch
