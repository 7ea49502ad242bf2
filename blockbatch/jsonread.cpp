/*
 * Turns the bytes of a descriptor into JSON values by recursive descent, with one byte of
 * lookahead. Bytes flow from peek(), which refills the buffer, through get(), which consumes and
 * counts them, into parse() and parseString(). object() and elements() walk the outer levels and
 * hand over one member or element at a time, while value() builds one whole tree in memory.
 * Position, line and budget are shared by these calls, so a callback has to read exactly its own
 * value before it returns. Errors travel up as text, and an empty string means success.
 */
#include "blockbatch/jsonread.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace blockbatch {

namespace {
constexpr std::size_t maxValueBytes = 1u << 20;
constexpr int maxDepth = 32;
}  // namespace

const JsonValue* JsonValue::get(std::string_view key) const {
  // With duplicate keys the first one written wins. The pointer leads into members and holds only
  // while that vector is unchanged.
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

std::optional<double> JsonValue::number() const {
  if (type != Type::number) return std::nullopt;
  double value = 0;
  auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be used up, so 1-2, which parse() gathers as one number, gives nullopt
  // here, as does a value out of range.
  if (error != std::errc() || stop != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> JsonValue::integer() const {
  if (type != Type::number) return std::nullopt;
  std::int64_t value = 0;
  auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A fraction or exponent stops the conversion early: 1.0 and 1e3 are numbers but give nullopt as
  // integers.
  if (error != std::errc() || stop != text.data() + text.size()) return std::nullopt;
  return value;
}

int JsonReader::peek() {
  if (at_ == size_ && !end_) {
    for (;;) {
      ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // The end is remembered, for a read error too, so later calls return -1 without reading
        // again.
        end_ = true;
        failed_ = got < 0;
        size_ = at_ = 0;
      } else {
        size_ = static_cast<std::size_t>(got);
        at_ = 0;
      }
      break;
    }
  }
  // The cast keeps bytes from 0x80 up positive; as a signed char, part of a UTF-8 character would
  // look like the end of input.
  return at_ < size_ ? static_cast<unsigned char>(buffer_[at_]) : -1;
}

int JsonReader::get() {
  int c = peek();
  if (c >= 0) {
    ++at_;
    ++offset_;
    if (c == '\n') ++line_;
    // The byte is already consumed when the limit is hit; -2 sets this apart from -1, the end of
    // input.
    if (++budget_ > maxValueBytes) return -2;
  }
  return c;
}

void JsonReader::skipBlanks() {
  for (int c = peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = peek()) {
    get();
    // Takes back what get() counted, so deep indentation does not use up a value's budget.
    --budget_;
  }
}

std::string JsonReader::where() const { return "line " + std::to_string(line_); }

std::string JsonReader::parseString(std::string& text) {
  if (get() != '"') return "expected a string at " + where();
  for (;;) {
    int c = get();
    if (c < 0) return c == -2 ? "a value larger than 1 MiB at " + where() : "the file ends inside a string";
    if (c == '"') return "";
    if (c < 0x20) return "a control character in a string at " + where();
    if (c != '\\') {
      text += static_cast<char>(c);
      continue;
    }
    c = get();
    switch (c) {
      case '"': text += '"'; break;
      case '\\': text += '\\'; break;
      case '/': text += '/'; break;
      case 'b': text += '\b'; break;
      case 'f': text += '\f'; break;
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      case 't': text += '\t'; break;
      case 'u': {
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
          int h = get();
          // At the end of input h is negative, matches no range and ends as a bad escape.
          int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
          if (digit < 0) return "a bad \\u escape at " + where();
          code = code * 16 + static_cast<unsigned>(digit);
        }
        // UTF-8 of the code (surrogates stay as they are written: blockbatch
        // writes none).
        if (code < 0x80) {
          text += static_cast<char>(code);
        } else if (code < 0x800) {
          text += static_cast<char>(0xC0 | code >> 6);
          text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
          text += static_cast<char>(0xE0 | code >> 12);
          text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
          text += static_cast<char>(0x80 | (code & 0x3F));
        }
        break;
      }
      default: return "a bad escape at " + where();
    }
  }
}

std::string JsonReader::parse(JsonValue& value, int depth) {
  // Bounds the recursion, and so the stack, whatever the input: the outermost value has depth 0,
  // and depth 33 is refused.
  if (depth > maxDepth) return "values nested too deep at " + where();
  skipBlanks();
  int c = peek();
  if (c == '"') {
    value.type = JsonValue::Type::string;
    return parseString(value.text);
  }
  if (c == '{') {
    get();
    value.type = JsonValue::Type::object;
    skipBlanks();
    // The empty object is settled before the loop, which demands a key each time round; a comma
    // before the closing brace is therefore an error.
    if (peek() == '}') {
      get();
      return "";
    }
    for (;;) {
      skipBlanks();
      std::string key;
      if (std::string error = parseString(key); !error.empty()) return error;
      skipBlanks();
      if (get() != ':') return "expected ':' at " + where();
      JsonValue member;
      if (std::string error = parse(member, depth + 1); !error.empty()) return error;
      value.members.emplace_back(std::move(key), std::move(member));
      skipBlanks();
      int next = get();
      if (next == '}') return "";
      if (next != ',') return "expected ',' or '}' at " + where();
    }
  }
  if (c == '[') {
    get();
    value.type = JsonValue::Type::array;
    skipBlanks();
    if (peek() == ']') {
      get();
      return "";
    }
    for (;;) {
      JsonValue item;
      if (std::string error = parse(item, depth + 1); !error.empty()) return error;
      value.items.push_back(std::move(item));
      skipBlanks();
      int next = get();
      if (next == ']') return "";
      if (next != ',') return "expected ',' or ']' at " + where();
    }
  }
  if (c == '-' || (c >= '0' && c <= '9')) {
    value.type = JsonValue::Type::number;
    // Only gathers characters; whether they form a valid number is decided when number() or
    // integer() is called.
    while ((c = peek()) == '-' || c == '+' || c == '.' || c == 'e' || c == 'E' || (c >= '0' && c <= '9')) {
      value.text += static_cast<char>(get());
    }
    return "";
  }
  for (const char* word : {"true", "false", "null"}) {
    // The three words differ in their first letter, so that letter alone picks the word and the
    // rest must match.
    if (c == word[0]) {
      for (const char* p = word; *p != '\0'; ++p) {
        if (get() != *p) return "an unknown word at " + where();
      }
      value.type = word[0] == 'n' ? JsonValue::Type::null : JsonValue::Type::boolean;
      value.boolean = word[0] == 't';
      return "";
    }
  }
  if (c < 0) return failed_ ? std::string("cannot read: ") + std::strerror(errno) : "the file ends too early";
  return "unexpected character at " + where();
}

std::string JsonReader::value(JsonValue& result) {
  // Each value starts afresh, so an array read through elements() may be far larger than the limit
  // as long as each element keeps within it.
  budget_ = 0;
  return parse(result, 0);
}

std::string JsonReader::elements(const std::function<std::string(JsonValue& element)>& onElement) {
  skipBlanks();
  if (get() != '[') return "expected '[' at " + where();
  skipBlanks();
  if (peek() == ']') {
    get();
    return "";
  }
  for (;;) {
    JsonValue element;
    if (std::string error = value(element); !error.empty()) return error;
    // The element is gone after this round, so the callback has to copy or move what it keeps; its
    // error ends the reading and is returned unchanged.
    if (std::string error = onElement(element); !error.empty()) return error;
    skipBlanks();
    int next = get();
    if (next == ']') return "";
    if (next != ',') return "expected ',' or ']' at " + where();
  }
}

std::string JsonReader::object(const std::function<std::string(const std::string& key)>& onMember) {
  skipBlanks();
  if (get() != '{') return "expected a JSON object";
  for (;;) {
    skipBlanks();
    std::string key;
    // The key gets a budget of its own, not what the previous member left over.
    budget_ = 0;
    if (std::string error = parseString(key); !error.empty()) return error;
    skipBlanks();
    if (get() != ':') return "expected ':' at " + where();
    // onMember has to consume the value even of a key it ignores, or the check for ',' or '}'
    // below meets that value and fails.
    if (std::string error = onMember(key); !error.empty()) return error;
    skipBlanks();
    int next = get();
    if (next == '}') break;
    if (next != ',') return "expected ',' or '}' at " + where();
  }
  skipBlanks();
  // Only blanks may follow, so the descriptor has to end after this one object.
  if (peek() >= 0) return "something follows the object at " + where();
  return "";
}

}  // namespace blockbatch
