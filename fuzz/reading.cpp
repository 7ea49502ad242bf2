/*
 * Models three ways of reading BLOCK.IN, each with its own small reader that moves forward through
 * the bytes. Values must therefore be asked for in file order: N, K, the x-profile, then the
 * y-profile. Values out of range set mustBeNo; the blockrun and blockset models then return at
 * once, with the task perhaps only partly filled, so a caller should look at the flags before it
 * uses the task.
 */
#include "fuzz/reading.h"

#include <cstddef>
#include <optional>
#include <string>

namespace fuzzing {

namespace {

using testsupport::Task;

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

int hexDigit(unsigned char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex digits to the end of text, at most 32 bits; nothing otherwise.
std::optional<std::uint32_t> hexValue(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (unsigned char c : text) {
    int digit = hexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(digit);
    // Checking after each digit keeps value below 2^36 at its largest, so the 64-bit sum cannot
    // wrap however long the text is.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Optional sign, then decimal digits to the end of text, within 32 bits
// signed; nothing otherwise.
std::optional<std::int32_t> signedDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (unsigned char c : text) {
    if (!isDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    // Lets 2147483648 through because it is valid after a minus sign; without one, the check after
    // the loop turns it away.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// Keeps the bit pattern: 0xFFFFFFFF becomes -1, which the range checks on N, K and the heights
// then reject.
std::int32_t twosComplement(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

// --- blockrun -------------------------------------------------------------

std::int32_t textToInteger(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::size_t prefix = 0;
  if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X')) {
    prefix = 1;
  } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    prefix = 2;
  }
  // A prefix with no digits gives 0, since hexValue refuses empty text. A sign before the prefix
  // is not recognized here: "-$5" goes to signedDecimal, fails there and also gives 0.
  if (prefix > 0) {
    auto value = hexValue(text.substr(prefix));
    return value ? twosComplement(*value) : 0;
  }
  return signedDecimal(text).value_or(0);
}

struct LineReader {
  std::string_view rest;  // the file up to its first byte 26
  bool atEnd() const { return rest.empty(); }
  // Only CR ends a line, and one LF right after it goes too; an LF elsewhere stays in the text.
  std::string_view line() {
    std::size_t end = rest.find('\r');
    std::string_view text = rest.substr(0, end);
    if (end == std::string_view::npos) {
      rest = {};
    } else {
      rest.remove_prefix(end + 1);
      if (!rest.empty() && rest.front() == '\n') rest.remove_prefix(1);
    }
    return text;
  }
};

// Cuts at one blank at a time, so two blanks in a row enclose an empty token that counts as 0: "3
// 4" gives 3, 0, 4. Past the end of the line every further value is 0.
std::int32_t nextValue(std::string_view& line) {
  std::size_t blank = line.find(' ');
  std::string_view token = line.substr(0, blank);
  line = blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
  return textToInteger(token);
}

// --- blockcomb ------------------------------------------------------------

struct Stream {
  std::string text;  // CR dropped, cut at the first byte 26
  std::size_t at = 0;

  static bool space(char c) { return c == ' ' || (c >= 9 && c <= 13); }

  // The "%d" scan into a 16-bit target: unchanged when the scan fails.
  void scan(std::int16_t& target) {
    while (at < text.size() && space(text[at])) ++at;
    // The target keeps its value here; the callers set it to 0 beforehand, so a missing number
    // counts as 0.
    if (at == text.size()) return;
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') {
      negative = text[at] == '-';
      ++at;
      if (at == text.size()) return;
    }
    // The byte that is no digit stays unread, also after a sign.
    if (!isDigit(static_cast<unsigned char>(text[at]))) return;
    std::uint32_t value = 0;
    bool overflow = false;
    while (at < text.size() && isDigit(static_cast<unsigned char>(text[at]))) {
      std::uint64_t next = std::uint64_t{value} * 10 + static_cast<unsigned>(text[at] - '0');
      ++at;
      // Stops right after the digit that overflows and leaves the rest for the next scan:
      // "42949672961" overflows at its tenth digit, and the next scan reads 1.
      if (next > 0xFFFFFFFFu) {
        overflow = true;
        break;
      }
      value = static_cast<std::uint32_t>(next);
    }
    // After the cut to 16 bits below, an overflow becomes -1 without a minus sign and 0 with one.
    if (overflow) value = negative ? 0x80000000u : 0x7FFFFFFFu;
    else if (negative) value = 0u - value;
    // Only the low 16 bits survive: 65537 is stored as 1 and 40000 as -25536.
    target = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFFu));
  }
};

// --- blockset -------------------------------------------------------------

struct Tokens {
  std::string_view bytes;
  std::size_t at = 0;
  bool malformed = false;

  // Byte 26 counts as a separator too and so ends a token, but the skipping loop must stop at it,
  // because it ends the input.
  static bool separator(unsigned char c) { return c <= 32; }

  std::int32_t readInteger() {
    // After a malformed number nothing more is read, so the flag and the position stay as they
    // were.
    if (malformed) return 0;
    while (at < bytes.size() && separator(static_cast<unsigned char>(bytes[at])) && bytes[at] != 26) ++at;
    if (at == bytes.size() || bytes[at] == 26) return 0;
    // A token longer than 32 bytes is cut, and its remainder is read as the next number: 40 digits
    // make one token of 32 and one of 8.
    std::size_t start = at;
    while (at < bytes.size() && at - start < 32 && !separator(static_cast<unsigned char>(bytes[at]))) ++at;
    std::string_view text = bytes.substr(start, at - start);
    std::optional<std::int32_t> value;
    bool negative = !text.empty() && text.front() == '-';
    std::string_view unsignedText = text;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) unsignedText.remove_prefix(1);
    if (!unsignedText.empty() && unsignedText.front() == '$') {
      if (auto bits = hexValue(unsignedText.substr(1))) {
        // Negates as unsigned, where wrapping is defined: "-$10" gives -16 and "-$FFFFFFFF" gives
        // 1.
        value = twosComplement(negative ? 0u - *bits : *bits);
      }
    } else {
      value = signedDecimal(text);
    }
    if (!value) {
      malformed = true;
      return 0;
    }
    return *value;
  }

  // Stops behind CR and an LF that follows it, or in front of byte 26, which later reads then meet
  // as the end.
  void skipLine() {
    if (malformed) return;
    while (at < bytes.size() && bytes[at] != 26) {
      if (bytes[at++] == '\r') {
        if (at < bytes.size() && bytes[at] == '\n') ++at;
        return;
      }
    }
  }
};

}  // namespace

Reading blockrunReading(std::string_view bytes) {
  Reading reading;
  LineReader lines{bytes.substr(0, bytes.find('\x1a'))};
  if (lines.atEnd()) return reading.mustBeNo = true, reading;
  std::string_view first = lines.line();
  std::int32_t n = nextValue(first);
  if (n < 1 || n > 100) return reading.mustBeNo = true, reading;
  std::int32_t k = nextValue(first);
  if (k > n || k < 1 || k > 10) return reading.mustBeNo = true, reading;
  reading.task = Task{n, k, {}, {}};
  for (auto* profile : {&reading.task.xProfile, &reading.task.yProfile}) {
    // A profile line that is absent rules out an answer, while an empty one that is present reads
    // as all zeros.
    if (lines.atEnd()) return reading.mustBeNo = true, reading;
    std::string_view line = lines.line();
    // Reads one value more than N. It must lie in 0 to 100 as well but is not kept; if the line
    // has ended, it is 0 and passes.
    for (std::int32_t i = 0; i <= n; ++i) {
      std::int32_t v = nextValue(line);
      if (v < 0 || v > 100) return reading.mustBeNo = true, reading;
      if (i < n) profile->push_back(v);
    }
  }
  return reading;
}

Reading blockcombReading(std::string_view bytes) {
  Stream stream;
  for (char c : bytes.substr(0, bytes.find('\x1a'))) {
    // Dropping CR joins what stood on both sides of it: digits 1 and 2 with a lone CR between them
    // scan as 12.
    if (c != '\r') stream.text += c;
  }
  std::int16_t n = 0, k = 0;
  stream.scan(n);
  stream.scan(k);
  Reading reading;
  reading.task.n = n;
  reading.task.k = k;
  if (n < 1 || n > 181 || k < 1) return reading.mustBeNo = true, reading;
  for (auto* profile : {&reading.task.xProfile, &reading.task.yProfile}) {
    for (int i = 0; i < n; ++i) {
      std::int16_t v = 0;
      stream.scan(v);
      // Reading goes on, so both profiles still get N values.
      if (v < 0) reading.mustBeNo = true;
      profile->push_back(v);
    }
  }
  return reading;
}

Reading blocksetReading(std::string_view bytes) {
  Tokens tokens{bytes};
  Reading reading;
  // Copies the flag at every return, because a malformed number reads as 0 and may fail a range
  // check first: a bad N sets mustBeNo, yet malformed must be reported too.
  auto result = [&] {
    reading.malformed = tokens.malformed;
    return reading;
  };
  std::int32_t n = tokens.readInteger();
  std::int32_t k = tokens.readInteger();
  tokens.skipLine();
  if (n < 10 || k < 1 || n > 100 || k > 10) return reading.mustBeNo = true, result();
  reading.task = Task{n, k, {}, {}};
  for (auto* profile : {&reading.task.xProfile, &reading.task.yProfile}) {
    bool seen[101] = {};
    for (std::int32_t i = 0; i < n; ++i) {
      std::int32_t h = tokens.readInteger();
      // A height other than 0 may stand in one unbroken run only: 5 5 3 passes, 5 3 5 does not.
      // The range test must come first because h indexes seen, and a seen height means i is at
      // least 1, so i - 1 is valid.
      if (h < 0 || h > 100 || (h != 0 && seen[h] && (*profile)[i - 1] != h)) return reading.mustBeNo = true, result();
      profile->push_back(h);
      if (h != 0) seen[h] = true;
    }
    tokens.skipLine();
  }
  return result();
}

}  // namespace fuzzing
