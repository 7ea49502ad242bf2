#pragma once
// Reading JSON as blockbatch writes it (for merging the shards of a batch):
// a plain reader of the whole grammar from a file descriptor, one value at a
// time, so that the rows of a large shard never stand in memory together.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace blockbatch {

struct JsonValue {
  enum class Type { null, boolean, number, string, array, object } type = Type::null;
  bool boolean = false;
  std::string text;  // a string's value, or a number as written
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;

  const JsonValue* get(std::string_view key) const;
  std::optional<double> number() const;
  std::optional<std::int64_t> integer() const;
};

class JsonReader {
 public:
  explicit JsonReader(int fd) : fd_(fd) {}
  // Reads the top-level object; onMember is called for every member with
  // its key, and reads its value with value() or elements(). The error, or
  // an empty string.
  std::string object(const std::function<std::string(const std::string& key)>& onMember);
  // The next value, whole (at most 1 MiB of it).
  std::string value(JsonValue& result);
  // An array, calling onElement for every element read whole.
  std::string elements(const std::function<std::string(JsonValue& element)>& onElement);

 private:
  int peek();
  int get();
  void skipBlanks();
  std::string parse(JsonValue& value, int depth);
  std::string parseString(std::string& text);
  std::string where() const;

  int fd_;
  char buffer_[65536];
  std::size_t at_ = 0, size_ = 0;
  bool end_ = false, failed_ = false;
  std::int64_t line_ = 1, offset_ = 0;
  std::size_t budget_ = 0;
};

}  // namespace blockbatch
