/*
 * Turns the rows and tallies of a batch into text: an aligned table, CSV, JSON and a progress
 * line. The formatters return strings and print nothing, so the caller decides where the text
 * goes. A row marks what is unknown with -1 (status, blocks, memory) or 0 (signal), which becomes
 * an empty field in CSV and null in JSON. A Tally takes rows one at a time through add and is then
 * shown by summaryTable, jsonTally or csvScore.
 */
#include "blockbatch/report.h"

#include <string.h>  // sigabbrev_np

#include <algorithm>
#include <cstdio>
#include <cstring>


namespace blockbatch {

namespace {

std::string padRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string padLeft(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string clock(double seconds) {
  // Fractions are cut, not rounded, and a negative time counts as 0: 65.9 gives 1:05 and 3725
  // gives 1:02:05.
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
    // A quote inside a quoted field is doubled, so a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// The caller says whether the value is present because the mark for absence differs: a negative
// number for a count, 0 for a signal.
std::string number(std::int64_t value, bool present) { return present ? std::to_string(value) : ""; }

std::string jsonNumber(std::int64_t value, bool present) { return present ? std::to_string(value) : "null"; }

// The length of the UTF-8 sequence at the start of text, or 0 when it is not
// a well-formed one (overlong forms and surrogates included).
std::size_t utf8Length(std::string_view text) {
  // text must not be empty, since its first byte is read at once. The cast keeps bytes from 0x80
  // up from turning negative where char is signed.
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  // 0x80 to 0xBF can only continue a sequence, 0xC0 and 0xC1 could only start overlong forms, and
  // from 0xF5 on the code point would lie above U+10FFFF; all of these give 0.
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                     : lead >= 0xF0 && lead <= 0xF4   ? 4
                                                                      : 0;
  if (length == 0 || length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  // The second byte narrows the range: after 0xE0 anything below 0xA0 is overlong, and after 0xED
  // anything from 0xA0 on is a surrogate (U+D800 to U+DFFF).
  if (length == 3 && ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0))) return 0;
  // Below 0x90 after 0xF0 is overlong, and 0x90 or more after 0xF4 is past U+10FFFF.
  if (length == 4 && ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90))) return 0;
  return length;
}

}  // namespace

std::string signalName(int signal) {
  // sigabbrev_np gives the name without its SIG ("SEGV"), or null for a number it does not know.
  const char* name = ::sigabbrev_np(signal);
  return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

std::string decimal(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

std::string verdictText(const Row& row) {
  switch (row.verdict) {
    case Verdict::accepted: return "accepted";
    case Verdict::wrongAnswer: return "wrong answer";
    case Verdict::wrongNo: return "wrong NO";
    case Verdict::correctNo: return "correct NO";
    case Verdict::no: return "NO (not judged)";
    case Verdict::timeWall: return "time limit (wall)";
    case Verdict::timeCpu: return "time limit (CPU)";
    case Verdict::memoryLimit: return "memory limit";
    case Verdict::outputLimit: return "output limit";
    case Verdict::runtimeError:
      return row.signal != 0 ? "runtime error (" + signalName(row.signal) + ")"
                             : "runtime error (status " + std::to_string(row.status) + ")";
    case Verdict::notRun: return "not run";
  }
  return "";
}

namespace {
// verdictKey and verdictOfKey both read this table, so a key written to CSV or JSON can be turned
// back into the same verdict. A verdict without an entry here would be written as an empty key.
constexpr std::pair<Verdict, const char*> verdictKeys[] = {
    {Verdict::accepted, "accepted"},         {Verdict::wrongAnswer, "wrong-answer"},
    {Verdict::wrongNo, "wrong-no"},          {Verdict::correctNo, "correct-no"},
    {Verdict::no, "no"},                     {Verdict::timeWall, "time-limit-wall"},
    {Verdict::timeCpu, "time-limit-cpu"},    {Verdict::memoryLimit, "memory-limit"},
    {Verdict::outputLimit, "output-limit"},  {Verdict::runtimeError, "runtime-error"},
    {Verdict::notRun, "not-run"},
};
}  // namespace

const char* verdictKey(Verdict verdict) {
  for (const auto& [value, key] : verdictKeys) {
    if (value == verdict) return key;
  }
  return "";
}

bool verdictOfKey(std::string_view key, Verdict& verdict) {
  for (const auto& [value, name] : verdictKeys) {
    if (key == name) {
      verdict = value;
      return true;
    }
  }
  return false;
}

std::string messageOf(std::string_view output) {
  std::string message;
  // The length is checked between lines, so the last line added can carry the message past 200
  // bytes; the cut after the loop brings it back to 197 and three dots.
  while (!output.empty() && message.size() < 200) {
    std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    std::string cleaned;
    for (char c : line) {
      // Tabs become blanks before the control bytes go, or the words on either side would run
      // together. Bytes from 0x80 up stay, so UTF-8 text passes through.
      if (c == '\t') c = ' ';
      if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) cleaned += c;
    }
    std::size_t first = cleaned.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    cleaned = cleaned.substr(first, cleaned.find_last_not_of(' ') - first + 1);
    // Tested after trimming, so an indented box line is dropped too; cleaned is not empty here, as
    // blank lines were skipped above.
    if (cleaned[0] == '+' || cleaned[0] == '|') continue;
    if (!message.empty()) message += ' ';
    message += cleaned;
  }
  if (message.size() > 200) message = message.substr(0, 197) + "...";
  return message;
}

std::string formatSeconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", seconds);
  return text;
}

std::string formatKiB(std::int64_t kib) {
  if (kib < 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024);
  return text;
}

// 4 and 7 are the lengths of the headings "task" and "program", which must fit even when the names
// are shorter.
Table::Table(std::size_t taskWidth, std::size_t programWidth)
    : taskWidth_(std::max<std::size_t>(taskWidth, 4)), programWidth_(std::max<std::size_t>(programWidth, 7)) {}

namespace {
// Room for "runtime error (status 1)", which is 24 characters long.
constexpr std::size_t verdictWidth = 24;
}

std::string Table::header() const {
  return padRight("task", taskWidth_) + "  " + padRight("program", programWidth_) + "  " +
         padRight("verdict", verdictWidth) + "  " + padLeft("blocks", 6) + "  " + padLeft("time", 9) + "  " +
         padLeft("cpu", 9) + "  " + padLeft("memory", 10) + "  note\n";
}

std::string Table::row(const Row& row) const {
  // A row that did not run holds 0 seconds by default, which would read as a very fast run; the
  // dash tells the two apart.
  const bool ran = row.verdict != Verdict::notRun;
  std::string line = padRight(row.task, taskWidth_) + "  " + padRight(row.program, programWidth_) + "  " +
                     padRight(verdictText(row), verdictWidth) + "  " +
                     padLeft(row.blocks >= 0 ? std::to_string(row.blocks) : "-", 6) + "  " +
                     padLeft(ran ? formatSeconds(row.seconds) : "-", 9) + "  " +
                     padLeft(ran ? formatSeconds(row.cpuSeconds) : "-", 9) + "  " +
                     padLeft(ran ? formatKiB(row.peakKiB) : "-", 10);
  if (!row.note.empty()) line += "  " + row.note;
  return line + "\n";
}

std::string csvHeader() { return "task,program,verdict,status,signal,blocks,seconds,cpu_seconds,peak_kib,note\r\n"; }

std::string csvRow(const Row& row) {
  // The fields must follow the order of csvHeader. Times have no mark for absence, so a row left
  // at its defaults shows 0.000000.
  return csvField(row.task) + "," + csvField(row.program) + "," + verdictKey(row.verdict) + "," +
         number(row.status, row.status >= 0) + "," + number(row.signal, row.signal != 0) + "," +
         number(row.blocks, row.blocks >= 0) + "," + decimal(row.seconds) + "," + decimal(row.cpuSeconds) + "," +
         number(row.peakKiB, row.peakKiB >= 0) + "," + csvField(row.note) + "\r\n";
}

std::string csvScore(const Tally& tally) {
  // Ten fields, as in a row: an empty task, "score" in the verdict column, six empty fields and
  // the score in the note, such as ",blockset,score,,,,,,,3/5".
  return "," + csvField(tally.program) + ",score,,,,,,," + std::to_string(tally.score()) + "/" +
         std::to_string(tally.runs) + "\r\n";
}

std::string jsonString(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string json = "\"";
  while (!text.empty()) {
    auto c = static_cast<unsigned char>(text[0]);
    std::size_t length = utf8Length(text);
    if (length == 0) {
      // Only one byte is skipped, so a well-formed sequence right after a stray byte is still
      // kept.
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
  // The verdict key goes in without jsonString because the keys hold nothing that needs escaping.
  return "{\"task\": " + jsonString(row.task) + ", \"program\": " + jsonString(row.program) + ", \"verdict\": \"" +
         verdictKey(row.verdict) + "\", \"status\": " + jsonNumber(row.status, row.status >= 0) +
         ", \"signal\": " + jsonNumber(row.signal, row.signal != 0) +
         ", \"blocks\": " + jsonNumber(row.blocks, row.blocks >= 0) + ", \"seconds\": " + decimal(row.seconds) +
         ", \"cpu_seconds\": " + decimal(row.cpuSeconds) + ", \"peak_kib\": " + jsonNumber(row.peakKiB, row.peakKiB >= 0) +
         ", \"setup_failure\": " + (row.setupFailure ? "true" : "false") + ", \"note\": " + jsonString(row.note) + "}";
}

void Tally::add(const Row& row) {
  ++runs;
  switch (row.verdict) {
    case Verdict::accepted: ++accepted; break;
    case Verdict::wrongAnswer: ++wrongAnswer; break;
    case Verdict::wrongNo: ++wrongNo; break;
    case Verdict::correctNo: ++correctNo; break;
    case Verdict::no: ++no; break;
    case Verdict::timeWall:
    case Verdict::timeCpu: ++timeLimit; break;
    case Verdict::memoryLimit: ++memoryLimit; break;
    case Verdict::outputLimit: ++outputLimit; break;
    case Verdict::runtimeError: ++runtimeError; break;
    // Counted in runs but returned before the times, so a run that did not take place adds nothing
    // to the total or the slowest.
    case Verdict::notRun: ++notRun; return;
  }
  totalSeconds += row.seconds;
  // The empty check lets the first run count even at 0 seconds; on a tie the earlier task stays.
  if (slowestTask.empty() || row.seconds > slowestSeconds) {
    slowestSeconds = row.seconds;
    slowestTask = row.task;
  }
}

std::string summaryTable(const std::vector<Tally>& tallies) {
  std::size_t width = 7;
  for (const Tally& tally : tallies) width = std::max(width, tally.program.size());
  std::size_t scoreWidth = 5;
  for (const Tally& tally : tallies) {
    scoreWidth = std::max(scoreWidth, std::to_string(tally.score()).size() + 1 + std::to_string(tally.runs).size());
  }
  // The values of a tally below must keep the order and number of these headings, as both are
  // indexed by the same i.
  const char* heads[] = {"accepted", "wrong", "wrong NO", "correct NO", "NO?", "time", "memory", "output",
                         "runtime", "not run"};
  std::string text = padRight("program", width) + "  " + padLeft("score", scoreWidth);
  for (const char* head : heads) text += "  " + padLeft(head, std::max<std::size_t>(std::strlen(head), 3));
  text += "  " + padLeft("total", 10) + "  " + padLeft("slowest", 10) + "\n";
  for (const Tally& tally : tallies) {
    const std::int64_t values[] = {tally.accepted,  tally.wrongAnswer, tally.wrongNo,     tally.correctNo,
                                   tally.no,        tally.timeLimit,   tally.memoryLimit, tally.outputLimit,
                                   tally.runtimeError, tally.notRun};
    std::string line = padRight(tally.program, width) + "  " +
                       padLeft(std::to_string(tally.score()) + "/" + std::to_string(tally.runs), scoreWidth);
    for (std::size_t i = 0; i < std::size(values); ++i) {
      line += "  " + padLeft(std::to_string(values[i]), std::max<std::size_t>(std::strlen(heads[i]), 3));
    }
    // False when no run took place, and then there is neither a time nor a slowest task to show.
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
         ", \"score\": " + std::to_string(tally.score()) + ", \"accepted\": " + std::to_string(tally.accepted) +
         ", \"wrong_answer\": " + std::to_string(tally.wrongAnswer) + ", \"wrong_no\": " + std::to_string(tally.wrongNo) +
         ", \"correct_no\": " + std::to_string(tally.correctNo) + ", \"no\": " + std::to_string(tally.no) +
         ", \"time_limit\": " + std::to_string(tally.timeLimit) + ", \"memory_limit\": " +
         std::to_string(tally.memoryLimit) + ", \"output_limit\": " + std::to_string(tally.outputLimit) +
         ", \"runtime_error\": " + std::to_string(tally.runtimeError) + ", \"not_run\": " + std::to_string(tally.notRun) +
         ", \"total_seconds\": " + decimal(tally.totalSeconds) + ", \"slowest_seconds\": " +
         decimal(tally.slowestSeconds) + ", \"slowest_task\": " +
         (tally.slowestTask.empty() ? std::string("null") : jsonString(tally.slowestTask)) + "}";
}

std::string progressLine(std::int64_t done, std::int64_t total, std::int64_t wrong, std::int64_t failed,
                         double elapsedSeconds) {
  std::string line = std::to_string(done) + "/" + std::to_string(total) + " runs, " + std::to_string(wrong) +
                     " wrong, " + std::to_string(failed) + " failed, " + clock(elapsedSeconds) + " elapsed";
  // With nothing done there is no average to go by, and at the end nothing is left to estimate. 12
  // of 40 runs in 3 seconds give 3 / 12 * 28 = 7, so "about 0:07 left".
  if (done > 0 && done < total) {
    line += ", about " + clock(elapsedSeconds / static_cast<double>(done) * static_cast<double>(total - done)) +
            " left";
  }
  return line;
}

}  // namespace blockbatch
