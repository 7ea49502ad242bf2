// Every file operation of every program, made to fail in turn: the program
// ends the way its failure behaviour says and leaves BLOCK.OUT as that
// behaviour leaves it (see faulttable.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/robustness/faulttable.h"

namespace {

using robustness::FailedCall;
using robustness::FailureBehaviour;
using robustness::Scenario;

std::string threeDigits(int code) {
  char text[8];
  std::snprintf(text, sizeof text, "%03d", code);
  return text;
}

// A diagonal of 40 blocks of size 1 and heights 1..40: an input of several
// buffers' worth and an answer of more than one buffer.
std::string diagonal() {
  std::string profile;
  for (int i = 1; i <= 40; ++i) profile += (i > 1 ? " 0000" : "0000") + std::to_string(i);
  return "40 1\r\n" + profile + "\r\n" + profile + "\r\n";
}

// The failure box on standard error, its two text lines each on a line of
// its own, and exit status 1; also when BLOCK.IN cannot be opened.
FailureBehaviour blockrunBehaviour(const FailedCall& failed) {
  int code = robustness::expectedCode(failed);
  std::string message;
  switch (code) {
    case 2: message = "File not found"; break;
    case 3: message = "Invalid filename"; break;
    case 4: message = "Too many open files"; break;
    case 5: message = "File access denied"; break;
    case 101: message = "Disk full"; break;
    default: message = "I/O error " + std::to_string(code);
  }
  return {false, 1, "", "*\nException EInOutError in module blockrun at ########.\n" + message + ".\n*"};
}

TEST(RobustnessFaults, BlockrunShowsTheFailureBoxForEveryFailedCall) {
  robustness::checkEveryFault({BLOCKRUN_PATH, "", blockrunBehaviour},
                              {
                                  {"an answer", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n"},
                                  {"NO", "4 0\r\n"},
                                  {"long input and answer", diagonal()},
                              });
}

// A message and exit status 1 for a file that cannot be opened, a failed
// read and a failed write or close of BLOCK.OUT; a failed close of BLOCK.IN,
// after everything was read, harms nothing.
FailureBehaviour blockcombBehaviour(const FailedCall& failed) {
  if (failed.call == "close" && failed.file == "BLOCK.IN") return {true, 0, "", ""};
  std::string message;
  if (failed.call == "open") message = failed.file + " cannot be opened";
  else if (failed.call == "read") message = "BLOCK.IN cannot be read";
  else message = "BLOCK.OUT cannot be written";
  return {false, 1, message + "\r\n", ""};
}

TEST(RobustnessFaults, BlockcombTellsOfEveryFailedCall) {
  robustness::checkEveryFault({BLOCKCOMB_PATH, BLOCKCOMB_DIR, blockcombBehaviour},
                              {
                                  {"an answer", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n"},
                                  {"NO", "4 2\r\n3 3 0 0\r\n0 0 0 0\r\n"},
                                  {"long input and answer", diagonal()},
                              });
}

// The run-time failure report with the code, and that code as exit status.
// Only the one close of BLOCK.OUT is the program's: the input, and a
// BLOCK.OUT created once more, are released when the program ends.
FailureBehaviour blocksetBehaviour(const FailedCall& failed) {
  if (failed.call == "close" && (failed.file == "BLOCK.IN" || failed.ordinal > 1)) return {true, 0, "", ""};
  int code = robustness::expectedCode(failed);
  return {false, code, "Runtime error " + threeDigits(code) + " at ####:####.\r\n", ""};
}

TEST(RobustnessFaults, BlocksetReportsEveryFailedCall) {
  robustness::checkEveryFault({BLOCKSET_PATH, "", blocksetBehaviour},
                              {
                                  {"an answer", "10 3\r\n0 7 7 7 0 4 4 4 2 2\r\n2 2 7 7 7 0 0 4 4 4\r\n"},
                                  {"NO while reading", "10 0\r\n"},
                                  {"NO from the search, BLOCK.OUT created again", "10 2\r\n5 5 0 0 0 0 0 0 0 0\r\n"},
                                  {"long input and answer", diagonal()},
                              });
}

}  // namespace
