#pragma once
// The programs blockbatch runs: how each is found, how it is started and
// what its exit status says. The three solvers and blocksolve differ: blockset
// exits 1 after a result, blocksolve tells an answer from NO by its status.

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace blockbatch {

// How a program is run and how its exit status reads.
enum class Kind {
  blockrun,    // BLOCK.IN and BLOCK.OUT in the current directory; 0 after a result
  blockcomb,   // BLOCK.IN and BLOCK.OUT in its fixed directory; 0 after a result
  blockset,    // the current directory; 1 after a result
  blocksolve,  // "blocksolve BLOCK.IN BLOCK.OUT"; 0 an answer, 1 NO, 3 its own time limit
  other,       // any other program: the current directory, 0 after a result
};

const char* kindName(Kind kind);
std::optional<Kind> kindOf(const std::string& name);

struct Program {
  std::string label;    // the name in the table
  Kind kind = Kind::other;
  std::string path;     // what is executed (empty when not found)
  std::string missing;  // why the program cannot run; empty when it can
};

// Where named programs are looked for: the directory of blockbatch itself,
// then (in a build tree, where every program has a folder of its own)
// ../NAME/NAME from there, then each directory of PATH.
struct SearchPlaces {
  std::string selfDirectory;
  std::string path;  // the value of PATH
};

// The directories of a PATH value in their order ("." for an empty entry).
std::vector<std::string> pathDirectories(const std::string& path);

// The programs of a --programs list: comma-separated names (blockrun,
// blockcomb, blockset, blocksolve), paths (with a "/"; run as the program
// their base name names, otherwise as "other"), or KIND=PATH. A usage error
// is returned as its message.
std::variant<std::vector<Program>, std::string> parsePrograms(const std::string& list, const SearchPlaces& places);

// What an exit status says a program did.
enum class Claim {
  result,     // wrote an answer or NO (which one BLOCK.OUT tells)
  answer,     // wrote an answer (blocksolve)
  no,         // wrote NO (blocksolve)
  timeLimit,  // gave up at its own time limit (blocksolve)
  failed,     // failed; BLOCK.OUT, if any, is not a result
};
Claim claimOf(Kind kind, int exitStatus);

}  // namespace blockbatch
