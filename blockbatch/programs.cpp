/*
 * Turns the text of a --programs list into programs ready to start, and later reads an exit status
 * by the kind each was given. parsePrograms settles a kind, a label and a path for each item and
 * records in missing why a path cannot be executed, so a malformed list is a usage error but a
 * program that is not there is not. Bare names go through findNamed, which tests its candidates
 * with the same check that given paths get.
 */
#include "blockbatch/programs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

namespace blockbatch {

namespace {

// kindOf goes through this list, so a new named kind must be added here as well as in kindName.
constexpr Kind namedKinds[] = {Kind::blockrun, Kind::blockcomb, Kind::blockset, Kind::blocksolve};

// Why a program given by its path cannot be run; empty when it can.
std::string whyNotRunnable(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return "cannot run " + path + ": " + std::strerror(errno);
  // Directories usually carry the execute bit too, so the access check alone would take one for a
  // program.
  if (!S_ISREG(status.st_mode)) return "cannot run " + path + ": not a regular file";
  if (::access(path.c_str(), X_OK) != 0) return "cannot run " + path + ": " + std::strerror(errno);
  return "";
}

std::string baseName(const std::string& path) {
  // Slashes at the end are dropped first, or "./tools/mysolver/" would give an empty name instead
  // of "mysolver".
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  std::size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// The first executable NAME in the search places; empty when there is none.
std::string findNamed(const std::string& name, const SearchPlaces& places) {
  std::vector<std::string> candidates;
  // Skipped when the directory is unknown, since "/" + name would look in the root directory. For
  // blockset and /b/blockbatch the two are /b/blockbatch/blockset and
  // /b/blockbatch/../blockset/blockset.
  if (!places.selfDirectory.empty()) {
    candidates.push_back(places.selfDirectory + "/" + name);
    candidates.push_back(places.selfDirectory + "/../" + name + "/" + name);
  }
  for (const std::string& directory : pathDirectories(places.path)) candidates.push_back(directory + "/" + name);
  for (const std::string& candidate : candidates) {
    if (whyNotRunnable(candidate).empty()) return candidate;
  }
  return "";
}

}  // namespace

std::vector<std::string> pathDirectories(const std::string& path) {
  std::vector<std::string> directories;
  std::size_t start = 0;
  // The bound is <= so that an entry after the last colon counts: "/bin:" gives "/bin" and ".",
  // and an empty value gives just ".".
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string directory = path.substr(start, end - start);
    // An empty entry of PATH means the current directory.
    directories.push_back(directory.empty() ? "." : directory);
    start = end + 1;
  }
  return directories;
}

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::blockrun: return "blockrun";
    case Kind::blockcomb: return "blockcomb";
    case Kind::blockset: return "blockset";
    case Kind::blocksolve: return "blocksolve";
    case Kind::other: return "other";
  }
  return "other";
}

std::optional<Kind> kindOf(const std::string& name) {
  for (Kind kind : namedKinds) {
    if (name == kindName(kind)) return kind;
  }
  if (name == "other") return Kind::other;
  return std::nullopt;
}

std::variant<std::vector<Program>, std::string> parsePrograms(const std::string& list, const SearchPlaces& places) {
  std::vector<Program> programs;
  std::vector<std::string> given;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(start, end - start);
    start = end + 1;
    // An empty list and a comma at the end land here too, because the loop still runs at start ==
    // list.size().
    if (item.empty()) return std::string("--programs: an empty name in '" + list + "'");

    Program program;
    // The first '=' decides before any '/' is looked at, so a path that itself holds '=' has to be
    // given with its kind, as in other=./a=b.
    std::size_t equals = item.find('=');
    if (equals != std::string::npos) {
      std::string kind = item.substr(0, equals);
      program.path = item.substr(equals + 1);
      auto known = kindOf(kind);
      if (!known) {
        return "--programs: '" + kind + "' in '" + item +
               "' is not blockrun, blockcomb, blockset, blocksolve or other";
      }
      if (program.path.empty()) return "--programs: '" + item + "' names no program after '='";
      program.kind = *known;
      program.label = baseName(program.path);
      program.missing = whyNotRunnable(program.path);
    } else if (item.find('/') != std::string::npos) {
      program.path = item;
      program.label = baseName(item);
      program.kind = kindOf(program.label).value_or(Kind::other);
      program.missing = whyNotRunnable(program.path);
    } else {
      auto known = kindOf(item);
      // A bare "other" says how to run a program but not which one, so it is refused here.
      if (!known || *known == Kind::other) {
        return "--programs: unknown program '" + item +
               "' (blockrun, blockcomb, blockset, blocksolve, or a path such as ./mysolver)";
      }
      program.kind = *known;
      program.label = item;
      program.path = findNamed(item, places);
      if (program.path.empty()) {
        program.missing = item + " not found next to blockbatch" +
                          (places.selfDirectory.empty() ? "" : " (" + places.selfDirectory + ")") + " or on PATH";
      }
    }
    // Runs start in directories of their own, so a relative path would
    // name nothing there.
    if (!program.path.empty() && program.path[0] != '/') {
      std::error_code ignored;
      // The overload with an error code does not throw for a failed lookup; it gives an empty
      // path, and the relative one is kept.
      std::filesystem::path absolute = std::filesystem::absolute(program.path, ignored);
      if (!absolute.empty()) program.path = absolute.string();
    }
    programs.push_back(program);
    given.push_back(item);
  }

  // Labels are base names; where two programs share one, both show what was
  // given for them instead.
  std::map<std::string, int> uses;
  // All labels are counted before one is changed, so both sides of a clash are renamed:
  // "blockset,./blockset" ends with the labels "blockset" and "./blockset".
  for (const Program& program : programs) ++uses[program.label];
  for (std::size_t i = 0; i < programs.size(); ++i) {
    if (uses[programs[i].label] > 1) programs[i].label = given[i];
  }
  std::map<std::string, int> labels;
  for (const Program& program : programs) {
    if (++labels[program.label] > 1) return "--programs: '" + program.label + "' is given twice";
  }
  return programs;
}

Claim claimOf(Kind kind, int exitStatus) {
  switch (kind) {
    case Kind::blockrun:
    case Kind::blockcomb:
    case Kind::other:
      return exitStatus == 0 ? Claim::result : Claim::failed;
    case Kind::blockset:
      // Zero is a failure here, the reverse of the kinds above.
      return exitStatus == 1 ? Claim::result : Claim::failed;
    case Kind::blocksolve:
      if (exitStatus == 0) return Claim::answer;
      if (exitStatus == 1) return Claim::no;
      if (exitStatus == 3) return Claim::timeLimit;
      return Claim::failed;
  }
  return Claim::failed;
}

}  // namespace blockbatch
