#pragma once
// Running a built program in a directory of its own and looking at what it
// left behind.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  // Writes bytes to the file name inside the directory (created or emptied).
  void write(const std::string& name, const std::string& bytes) const;
  // The bytes of the file, or nothing when it does not exist.
  std::optional<std::string> read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

struct RunOptions {
  std::vector<std::string> args;        // argv[1...]; argv[0] is the program path
  std::string argv0;                    // argv[0] when not empty
  std::filesystem::path cwd;            // working directory of the child
  std::optional<std::string> stdinData; // fed through a pipe; /dev/null when absent
  // Environment of the child, "NAME=value" each; empty means an empty
  // environment (the solvers read none).
  std::vector<std::string> env;
  std::optional<unsigned long> addressSpaceLimit;  // RLIMIT_AS in bytes
  std::optional<unsigned long> fileSizeLimit;      // RLIMIT_FSIZE in bytes
  double timeoutSeconds = 30;
};

struct RunResult {
  int exitStatus = -1;   // exit status, or -1 when killed by a signal
  int signal = 0;        // the signal that ended the child, 0 when it exited
  bool timedOut = false; // the child was killed after timeoutSeconds
  std::string out;       // what it wrote to standard output
  std::string err;       // what it wrote to standard error
  long maxRssKiB = 0;    // the child's peak resident set size
};

// Runs program with the options and waits for it. Standard output and error
// are captured in full.
RunResult run(const std::filesystem::path& program, const RunOptions& options);

// Reads a whole file; nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file);

// Writes bytes to file (created or emptied); throws when it cannot.
void writeFile(const std::filesystem::path& file, const std::string& bytes);

// The names, without the extension, of the files in folder whose names start
// with prefix and end with extension (".in"), sorted: a folder of fixtures.
std::vector<std::string> fixtureStems(const std::filesystem::path& folder, const std::string& prefix,
                                      const std::string& extension);

}  // namespace testsupport
