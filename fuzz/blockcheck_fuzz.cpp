// blockcheck's whole command on a task and an answer from the input bytes
// (the task before the first byte 0, the answer after it; the first byte
// also picks --all, --show, --json and --quiet). Its verdict must agree with
// the tests' independent checker.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include "blockcheck/cli.h"
#include "fuzz/harness.h"
#include "fuzz/tools.h"
#include "lib/tasktext.h"

namespace {

void put(const char* name, std::string_view bytes) {
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::enterPrivateDirectory("fuzz_blockcheck");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  const unsigned options = static_cast<unsigned char>(input.front());
  input.remove_prefix(1);
  const std::size_t split = input.find('\0');
  const std::string_view taskBytes = input.substr(0, split);
  const std::string_view answerBytes = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);
  put("TASK", taskBytes);
  put("ANSWER", answerBytes);

  std::vector<std::string> args;
  if (options & 1) args.push_back("--all");
  if (options & 2) args.push_back("--show");
  // --json and --quiet go with neither --show nor each other.
  if ((options & 6) == 4) {
    args.push_back("--json");
  } else if ((options & 14) == 8) {
    args.push_back("--quiet");
  }
  args.push_back("TASK");
  args.push_back("ANSWER");
  std::istringstream in;
  std::ostringstream out, err;
  const int status = blockcheck::runCommand(args, {in, out, err, false, true, 100});

  const auto task = fuzzing::toolTask(taskBytes);
  if (!task) {
    if (status != blockcheck::trouble) fuzzing::fault("an unreadable task must give status 2", input, out.str());
    return 0;
  }
  // A field of N x N cells holds at most N * N blocks.
  const auto read = lib::readAnswer(answerBytes, std::int64_t{task->n} * task->n);
  const auto* answer = std::get_if<lib::Answer>(&read);
  if (answer == nullptr) {
    // A malformed answer is a fault of the answer.
    if (status != blockcheck::faulty) fuzzing::fault("a malformed answer must give status 1", input, out.str());
    return 0;
  }
  if (answer->no) {
    if (status != blockcheck::noAnswer) fuzzing::fault("NO must give status 3", input, out.str());
    return 0;
  }
  std::vector<testsupport::Block> blocks;
  for (const auto& b : answer->blocks) blocks.push_back({b.x, b.y, b.h});
  const bool valid = !testsupport::checkAnswer(*task, blocks) &&
                     answer->count == static_cast<std::int64_t>(answer->blocks.size());
  if (status != (valid ? blockcheck::valid : blockcheck::faulty)) {
    fuzzing::fault("verdict " + std::to_string(status) + " where the independent checker says " + (valid ? "valid" : "faulty"),
          input, out.str());
  }
  return 0;
}
