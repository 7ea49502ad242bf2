#include "blockbatch/report.h"

#include <string.h>  // sigabbrev_np

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lib/checker.h"

namespace blockbatch {

namespace {

std::string padRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string padLeft(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string signalName(int signal) {
  const char* name = ::sigabbrev_np(signal);
  return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

std::string clock(double seconds) {
  auto whole = static_cast<long long>(std::max(0.0, seconds));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string number(std::int64_t value, bool present) { return present ? std::to_string(value) : ""; }

std::string jsonNumber(std::int64_t value, bool present) { return present ? std::to_string(value) : "null"; }

std::string decimal(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", seconds);
  return text;
}

// The length of the UTF-8 sequence at the start of text, or 0 when it is not
// a well-formed one (overlong forms and surrogates included).
std::size_t utf8Length(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                     : lead >= 0xF0 && lead <= 0xF4   ? 4
                                                                      : 0;
  if (length == 0 || length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  if (length == 3 && ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0))) return 0;
  if (length == 4 && ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90))) return 0;
  return length;
}

}  // namespace

std::string verdictText(const Row& row) {
  switch (row.verdict) {
    case Verdict::valid: return "answer valid";
    case Verdict::faulty: return "answer FAULTY";
    case Verdict::no: return "NO";
    case Verdict::timeout: return "no answer in time";
    case Verdict::failed:
      return row.signal != 0 ? "failed by signal " + std::to_string(row.signal)
                             : "failed with status " + std::to_string(row.status);
    case Verdict::notRun: return "not run";
  }
  return "";
}

const char* verdictKey(Verdict verdict) {
  switch (verdict) {
    case Verdict::valid: return "valid";
    case Verdict::faulty: return "faulty";
    case Verdict::no: return "no";
    case Verdict::timeout: return "timeout";
    case Verdict::failed: return "failed";
    case Verdict::notRun: return "not-run";
  }
  return "";
}

std::string messageOf(std::string_view output) {
  std::string message;
  while (!output.empty() && message.size() < 200) {
    std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    std::string cleaned;
    for (char c : line) {
      if (c == '\t') c = ' ';
      if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) cleaned += c;
    }
    std::size_t first = cleaned.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    cleaned = cleaned.substr(first, cleaned.find_last_not_of(' ') - first + 1);
    if (cleaned[0] == '+' || cleaned[0] == '|') continue;
    if (!message.empty()) message += ' ';
    message += cleaned;
  }
  if (message.size() > 200) message = message.substr(0, 197) + "...";
  return message;
}

void judge(Row& row, Kind kind, const RunOutcome& outcome, const AnswerFile& answer, const lib::Task& task) {
  row.seconds = outcome.seconds;
  row.status = -1;
  row.signal = 0;
  row.blocks = -1;
  auto set = [&](Verdict verdict, std::string note) {
    row.verdict = verdict;
    row.note = std::move(note);
  };
  if (!outcome.setupError.empty()) return set(Verdict::notRun, outcome.setupError);
  if (outcome.timedOut) return set(Verdict::timeout, "killed at the time limit");
  if (outcome.signal != 0) {
    row.signal = outcome.signal;
    std::string message = messageOf(outcome.output);
    return set(Verdict::failed, signalName(outcome.signal) + (message.empty() ? "" : ": " + message));
  }
  row.status = outcome.exitStatus;
  const std::string status = "exit status " + std::to_string(row.status);
  Claim claim = claimOf(kind, row.status);
  if (claim == Claim::failed) return set(Verdict::failed, messageOf(outcome.output));
  if (claim == Claim::timeLimit) return set(Verdict::timeout, "gave up at its own time limit");

  if (!answer.present) return set(Verdict::faulty, status + " says a result was written, but there is no BLOCK.OUT");
  if (!answer.error.empty()) return set(Verdict::faulty, "cannot read BLOCK.OUT: " + answer.error);
  if (answer.tooLarge) return set(Verdict::faulty, "BLOCK.OUT is larger than 64 MiB");
  // A field of N x N cells holds at most N * N blocks: no more are read.
  auto parsed = lib::readAnswer(answer.bytes, static_cast<std::int64_t>(task.n) * task.n);
  if (auto* error = std::get_if<lib::TextError>(&parsed)) {
    return set(Verdict::faulty, lib::describe(*error, "BLOCK.OUT"));
  }
  const lib::Answer& theAnswer = std::get<lib::Answer>(parsed);
  if (theAnswer.no) {
    if (claim == Claim::answer) return set(Verdict::faulty, status + " says an answer, but BLOCK.OUT holds NO");
    return set(Verdict::no, "");
  }
  row.blocks = static_cast<std::int64_t>(theAnswer.blocks.size());
  if (claim == Claim::no) return set(Verdict::faulty, status + " says NO, but BLOCK.OUT holds an answer");
  std::vector<lib::Fault> faults = lib::findFaults(task, theAnswer, false);
  if (!faults.empty()) return set(Verdict::faulty, faults.front().message);
  set(Verdict::valid, "");
}

std::string formatSeconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", seconds);
  return text;
}

Table::Table(std::size_t taskWidth, std::size_t programWidth)
    : taskWidth_(std::max<std::size_t>(taskWidth, 4)), programWidth_(std::max<std::size_t>(programWidth, 7)) {}

namespace {
constexpr std::size_t verdictWidth = 22;
}

std::string Table::header() const {
  return padRight("task", taskWidth_) + "  " + padRight("program", programWidth_) + "  " +
         padRight("verdict", verdictWidth) + "  " + padLeft("blocks", 6) + "  " + padLeft("time", 10) + "  note\n";
}

std::string Table::row(const Row& row) const {
  std::string line = padRight(row.task, taskWidth_) + "  " + padRight(row.program, programWidth_) + "  " +
                     padRight(verdictText(row), verdictWidth) + "  " +
                     padLeft(row.blocks >= 0 ? std::to_string(row.blocks) : "-", 6) + "  " +
                     padLeft(row.verdict == Verdict::notRun ? "-" : formatSeconds(row.seconds), 10);
  if (!row.note.empty()) line += "  " + row.note;
  return line + "\n";
}

std::string csvHeader() { return "task,program,verdict,status,signal,blocks,seconds,note\r\n"; }

std::string csvRow(const Row& row) {
  return csvField(row.task) + "," + csvField(row.program) + "," + verdictKey(row.verdict) + "," +
         number(row.status, row.status >= 0) + "," + number(row.signal, row.signal != 0) + "," +
         number(row.blocks, row.blocks >= 0) + "," + decimal(row.seconds) + "," + csvField(row.note) + "\r\n";
}

std::string jsonString(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string json = "\"";
  while (!text.empty()) {
    auto c = static_cast<unsigned char>(text[0]);
    std::size_t length = utf8Length(text);
    if (length == 0) {
      json += "\\ufffd";
      length = 1;
    } else if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c == '\n') {
      json += "\\n";
    } else if (c == '\r') {
      json += "\\r";
    } else if (c == '\t') {
      json += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      json += "\\u00";
      json += hex[c >> 4];
      json += hex[c & 15];
    } else {
      json.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return json + "\"";
}

std::string jsonRow(const Row& row) {
  return "{\"task\": " + jsonString(row.task) + ", \"program\": " + jsonString(row.program) + ", \"verdict\": \"" +
         verdictKey(row.verdict) + "\", \"status\": " + jsonNumber(row.status, row.status >= 0) +
         ", \"signal\": " + jsonNumber(row.signal, row.signal != 0) +
         ", \"blocks\": " + jsonNumber(row.blocks, row.blocks >= 0) + ", \"seconds\": " + decimal(row.seconds) +
         ", \"note\": " + jsonString(row.note) + "}";
}

void Tally::add(const Row& row) {
  ++runs;
  switch (row.verdict) {
    case Verdict::valid: ++valid; break;
    case Verdict::faulty: ++faulty; break;
    case Verdict::no: ++no; break;
    case Verdict::timeout: ++timeouts; break;
    case Verdict::failed: ++failed; break;
    case Verdict::notRun: ++notRun; return;
  }
  totalSeconds += row.seconds;
  if (slowestTask.empty() || row.seconds > slowestSeconds) {
    slowestSeconds = row.seconds;
    slowestTask = row.task;
  }
}

std::string summaryTable(const std::vector<Tally>& tallies) {
  std::size_t width = 7;
  for (const Tally& tally : tallies) width = std::max(width, tally.program.size());
  const char* heads[] = {"runs", "answers", "valid", "FAULTY", "NO", "time-outs", "failed", "not run"};
  std::string text = padRight("program", width);
  for (const char* head : heads) text += "  " + padLeft(head, std::max<std::size_t>(std::strlen(head), 5));
  text += "  " + padLeft("total", 10) + "  " + padLeft("slowest", 10) + "\n";
  for (const Tally& tally : tallies) {
    const std::int64_t values[] = {tally.runs,     tally.valid + tally.faulty, tally.valid,  tally.faulty,
                                   tally.no,       tally.timeouts,             tally.failed, tally.notRun};
    std::string line = padRight(tally.program, width);
    for (std::size_t i = 0; i < std::size(values); ++i) {
      line += "  " + padLeft(std::to_string(values[i]), std::max<std::size_t>(std::strlen(heads[i]), 5));
    }
    bool ran = tally.runs > tally.notRun;
    line += "  " + padLeft(ran ? formatSeconds(tally.totalSeconds) : "-", 10) + "  " +
            padLeft(ran ? formatSeconds(tally.slowestSeconds) : "-", 10);
    if (ran) line += "  " + tally.slowestTask;
    text += line + "\n";
  }
  return text;
}

std::string jsonTally(const Tally& tally) {
  return "{\"program\": " + jsonString(tally.program) + ", \"runs\": " + std::to_string(tally.runs) +
         ", \"answers\": " + std::to_string(tally.valid + tally.faulty) + ", \"valid\": " +
         std::to_string(tally.valid) + ", \"faulty\": " + std::to_string(tally.faulty) +
         ", \"no\": " + std::to_string(tally.no) + ", \"timeouts\": " + std::to_string(tally.timeouts) +
         ", \"failed\": " + std::to_string(tally.failed) + ", \"not_run\": " + std::to_string(tally.notRun) +
         ", \"total_seconds\": " + decimal(tally.totalSeconds) + ", \"slowest_seconds\": " +
         decimal(tally.slowestSeconds) + ", \"slowest_task\": " +
         (tally.slowestTask.empty() ? std::string("null") : jsonString(tally.slowestTask)) + "}";
}

std::string progressLine(std::int64_t done, std::int64_t total, std::int64_t faulty, std::int64_t failed,
                         double elapsedSeconds) {
  std::string line = std::to_string(done) + "/" + std::to_string(total) + " runs, " + std::to_string(faulty) +
                     " FAULTY, " + std::to_string(failed) + " failed, " + clock(elapsedSeconds) + " elapsed";
  if (done > 0 && done < total) {
    line += ", about " + clock(elapsedSeconds / static_cast<double>(done) * static_cast<double>(total - done)) +
            " left";
  }
  return line;
}

}  // namespace blockbatch
