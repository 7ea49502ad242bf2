/*
 * Puts one input in place for a program and judges what its run leaves behind. A target enters the
 * private directory once, and since BLOCK.IN and BLOCK.OUT are relative names, that must come
 * before any other call. For each input the task files are then prepared, the program runs, and
 * its status and output go through the checks. A broken rule ends in fault, which never returns,
 * so the code after a check may rely on what was checked.
 */
#include "fuzz/harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>

namespace fuzzing {

namespace {

// Escapes the backslash as well, so that \x0D in a report stands for the byte 13 and not for four
// characters of the input.
std::string printable(std::string_view bytes) {
  std::string text;
  for (unsigned char c : bytes.substr(0, 400)) {
    if (c >= 32 && c < 127 && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      text += escape;
    }
  }
  if (bytes.size() > 400) text += "...";
  return text;
}

}  // namespace

const std::string& enterPrivateDirectory(const char* targetName) {
  // The initializer runs on the first call alone; a later call returns the same path, whatever
  // name it passes.
  static std::string path = [targetName] {
    std::string pattern = (std::filesystem::temp_directory_path() / targetName).string() + ".XXXXXX";
    // mkdtemp writes the chosen name over the X's in pattern itself, so chdir and the returned
    // path see the real directory.
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
      std::perror("fuzz: private directory");
      std::abort();
    }
    // Removed at exit by its name, which outlives every destructor.
    static char name[4096];
    std::snprintf(name, sizeof name, "%s", pattern.c_str());
    // atexit takes a plain function pointer, so the lambda cannot capture anything and reaches the
    // path through the static array.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(name, ignored);
    });
    // The programs' messages (blockcomb's, blockset's run-time report) would
    // only bury libFuzzer's own output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return pattern;
  }();
  return path;
}

void prepareTaskFiles(const std::uint8_t* data, std::size_t size) {
  std::remove("BLOCK.OUT");
  std::ofstream in("BLOCK.IN", std::ios::binary | std::ios::trunc);
  in.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!in.flush()) {
    std::perror("fuzz: BLOCK.IN");
    std::abort();
  }
}

std::optional<std::string> readAnswerFile() {
  std::ifstream out("BLOCK.OUT", std::ios::binary);
  if (!out) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
}

void checkAgainstLiteral(int (*program)(), int exitStatus, std::string_view literal, std::string_view input) {
  // A search cut short by the budget would end in NO and differ from the literal result for no
  // good reason.
  resetSearchBudget(std::numeric_limits<long>::max());
  const int status = program();
  const std::string output = readAnswerFile().value_or("(no BLOCK.OUT)");
  if (status != exitStatus) fault("exit status " + std::to_string(status), input, output);
  if (output != literal) {
    fault("BLOCK.OUT differs from the literal search's:\n" + std::string(literal), input, output);
  }
}

void checkOutcome(const Reading& reading, const ResultForm& form, std::string_view input, int exitStatus,
                  const std::optional<std::string>& output) {
  std::string out = output.value_or("");
  if (!output) fault("no BLOCK.OUT after the run", input, out);
  // Comes before the form checks because a malformed number has its own status and leaves no text
  // to parse.
  if (reading.malformed) {
    if (exitStatus != 106) fault("a malformed number must end with status 106, got " + std::to_string(exitStatus), input, out);
    if (!out.empty()) fault("BLOCK.OUT must stay empty after error 106", input, out);
    return;
  }
  if (exitStatus != form.exitStatus) fault("exit status " + std::to_string(exitStatus), input, out);
  auto answer = testsupport::parseAnswer(out, form.noHasLineEnd);
  if (!answer) fault("BLOCK.OUT is neither an answer nor NO", input, out);
  // NO passes even where an answer may exist, since a search that used up its budget also ends
  // this way.
  if (answer->no) return;
  if (reading.mustBeNo) fault("an answer to a task that the reading rules out", input, out);
  checkBlocks(reading.task, answer->blocks, form.onePerLevel, input, out);
}

void checkBlocks(const testsupport::Task& task, const std::vector<testsupport::Block>& blocks, bool onePerLevel,
                 std::string_view input, std::string_view output) {
  if (auto wrong = testsupport::checkAnswer(task, blocks)) fault("wrong answer: " + *wrong, input, output);
  if (onePerLevel) {
    std::set<long long> heights;
    for (const auto& block : blocks) {
      if (!heights.insert(block.h).second) fault("two blocks of one height", input, output);
    }
  }
}

void fault(std::string_view what, std::string_view input, std::string_view output) {
  // A string_view need not end in NUL, so the length is passed as the precision.
  std::fprintf(stderr, "\n*** %.*s\n*** BLOCK.IN:  \"%s\"\n*** BLOCK.OUT: \"%s\"\n", static_cast<int>(what.size()),
               what.data(), printable(input).c_str(), printable(output).c_str());
  std::abort();
}

}  // namespace fuzzing
