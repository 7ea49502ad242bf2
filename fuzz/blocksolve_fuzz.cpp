// blocksolve's whole command on a task from the input bytes (the first byte
// picks --one-per-level with its lowest bit, else --fewest with the next,
// and --count=3 with the third), with a time limit: every answer it writes
// must pass the tests' independent checker, "NO" or a malformed task must
// come with their statuses, and a count must say none exactly when the
// answer is NO.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "blocksolve/cli.h"
#include "fuzz/harness.h"
#include "fuzz/tools.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::enterPrivateDirectory("fuzz_blocksolve");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  const auto options = static_cast<unsigned char>(input.front());
  const bool onePerLevel = (options & 1) != 0;
  const bool fewest = !onePerLevel && (options & 2) != 0;
  const bool count = (options & 4) != 0;
  const std::string_view taskBytes = input.substr(1);

  std::vector<std::string> args{"--time-limit", "2"};
  if (onePerLevel) args.push_back("--one-per-level");
  if (fewest) args.push_back("--fewest");
  if (count) args.push_back("--count=3");
  args.push_back("-");
  args.push_back("-");
  std::istringstream in{std::string(taskBytes)};
  std::ostringstream out, err;
  const int status = blocksolve::runCommand(args, {in, out, err});

  const auto task = fuzzing::toolTask(taskBytes);
  switch (status) {
    case blocksolve::exitUsage:
      if (task) fuzzing::fault("a readable task refused", input, out.str());
      return 0;
    case blocksolve::exitTimeLimit:
      if (!out.str().empty()) fuzzing::fault("output after the time limit", input, out.str());
      return 0;
    case blocksolve::exitNo:
      if (out.str() != "NO\r\n") fuzzing::fault("status 1 without the NO answer", input, out.str());
      if (count && err.str().find("none\n") == std::string::npos) fuzzing::fault("NO counted as some", input, err.str());
      return 0;
    case blocksolve::exitAnswer:
      break;
    case blocksolve::exitNotLeast:
      if (!fewest) fuzzing::fault("status 5 without --fewest", input, out.str());
      break;
    default:
      fuzzing::fault("exit status " + std::to_string(status) + ": " + err.str(), input, out.str());
  }
  if (!task) fuzzing::fault("an answer to a task that cannot be read", input, out.str());
  if (count) {
    // The answer went to standard output, so the count went to standard error.
    const std::string& said = err.str();
    if (said.find("exactly one\n") == std::string::npos && said.find("exactly 2\n") == std::string::npos &&
        said.find("at least 3\n") == std::string::npos)
      fuzzing::fault("an answer without a count of at least one", input, said);
  }
  const auto answer = testsupport::parseAnswer(out.str(), true);
  if (!answer || answer->no) fuzzing::fault("status 0 without an answer in the common form", input, out.str());
  fuzzing::checkBlocks(*task, answer->blocks, onePerLevel, input, out.str());
  return 0;
}
