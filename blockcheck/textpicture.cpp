// The top view as text for a terminal.

#include <algorithm>
#include <map>
#include <string>

#include "blockcheck/field.h"
#include "blockcheck/picture.h"

namespace blockcheck {

namespace {

constexpr const char* red = "1;31";
constexpr const char* dim = "2";

class Writer {
 public:
  explicit Writer(bool colour) : colour_(colour) {}

  // Appends text, in the given SGR colour when colour is on.
  void put(std::string_view text, const char* sgr = nullptr) {
    if (colour_ && sgr && !text.empty()) {
      out_ += "\x1b[";
      out_ += sgr;
      out_ += 'm';
      out_ += text;
      out_ += "\x1b[0m";
    } else {
      out_ += text;
    }
  }
  void pad(std::size_t count) { out_.append(count, ' '); }
  void padTo(std::string_view text, std::size_t width, const char* sgr = nullptr) {
    if (text.size() < width) pad(width - text.size());
    put(text, sgr);
  }
  void endLine() {
    while (!out_.empty() && out_.back() == ' ') out_.pop_back();
    out_ += '\n';
  }
  std::string take() { return std::move(out_); }

 private:
  bool colour_;
  std::string out_;
};

// A background shade of grey for a height, lighter for taller blocks: rank
// among the distinct heights on the field, spread over the 256-colour grey ramp.
std::string shadeOf(std::size_t rank, std::size_t levels) {
  int grey = levels <= 1 ? 250 : 244 + static_cast<int>(rank * 11 / (levels - 1));
  return "30;48;5;" + std::to_string(grey);
}

std::string text(std::int64_t value) { return std::to_string(value); }

// The symbols of one-character cells when the heights are not all single
// digits, by rank of the height; letters, so that none reads as a height.
constexpr std::string_view symbols = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace

std::string textPicture(const lib::Task& task, const lib::Answer& answer,
                        const std::vector<lib::Fault>& faults, const TextPictureOptions& options) {
  const FieldView view = viewOf(task, answer, faults);
  const std::int32_t n = task.n;
  const bool columnsDiffer = std::find(view.badColumn.begin(), view.badColumn.end(), true) != view.badColumn.end();
  const bool rowsDiffer = std::find(view.badRow.begin(), view.badRow.end(), true) != view.badRow.end();

  // The distinct heights standing on the field, for shading and the key.
  std::map<std::int64_t, std::size_t> rank;
  bool overlaps = false;
  for (const Cell& cell : view.cells) {
    if (cell.covers == 1) rank.emplace(cell.height, 0);
    overlaps = overlaps || cell.covers > 1;
  }
  std::size_t next = 0;
  for (auto& [height, r] : rank) r = next++;

  // Width of the numbers above the grid and in its cells.
  std::size_t width = text(n - 1).size();
  for (std::int32_t i = 0; i < n; ++i) {
    width = std::max({width, text(task.xProfile[i]).size(), text(view.shown.xProfile[i]).size()});
  }
  for (const auto& [height, r] : rank) width = std::max(width, text(height).size());
  const std::size_t margin = std::max<std::size_t>(6, text(n - 1).size());
  std::size_t rightWidth = 4;
  for (std::int32_t i = 0; i < n; ++i) {
    rightWidth = std::max({rightWidth, text(task.yProfile[i]).size(), text(view.shown.yProfile[i]).size()});
  }
  const std::size_t fullWidth = margin + 3 + n * (width + 1) + 1 + rightWidth * 2 + 4;
  const bool compact = fullWidth > static_cast<std::size_t>(std::max(options.width, 1));
  const std::size_t cellWidth = compact ? 1 : width;

  // In the compact form each height gets one symbol: its own digit when all
  // heights are 0..9, else a symbol by rank (ranges of heights when there are
  // more heights than symbols).
  const bool digitsOnly = !rank.empty() && rank.begin()->first >= 0 && rank.rbegin()->first <= 9;
  auto symbolOf = [&](std::int64_t height) -> char {
    if (digitsOnly) return static_cast<char>('0' + height);
    std::size_t r = rank.at(height);
    return symbols[rank.size() <= symbols.size() ? r : r * symbols.size() / rank.size()];
  };

  Writer out(options.colour);
  // A row of numbers above the grid, one per column; stacked digits in the
  // compact form, the label on the last line.
  auto columnsLine = [&](std::string_view label, auto&& valueOf, auto&& colourOf) {
    std::vector<std::string> texts(n);
    std::size_t lines = 1;
    for (std::int32_t x = 0; x < n; ++x) {
      texts[x] = valueOf(x);
      if (compact) lines = std::max(lines, texts[x].size());
    }
    for (std::size_t line = 0; line < lines; ++line) {
      out.padTo(line + 1 == lines ? label : "", margin);
      out.pad(compact ? 3 : 2);
      for (std::int32_t x = 0; x < n; ++x) {
        if (compact) {
          const std::string& t = texts[x];
          std::size_t skip = lines - t.size();
          out.put(line < skip ? " " : t.substr(line - skip, 1), colourOf(x));
        } else {
          out.pad(1);
          out.padTo(texts[x], cellWidth, colourOf(x));
        }
      }
      out.endLine();
    }
  };
  auto none = [](std::int32_t) -> const char* { return nullptr; };
  auto markColumn = [&](std::int32_t x) { return view.badColumn[x] ? red : nullptr; };

  columnsLine("x", [](std::int32_t x) { return text(x); }, [](std::int32_t) { return dim; });
  columnsLine("task", [&](std::int32_t x) { return text(task.xProfile[x]); }, none);
  if (columnsDiffer) {
    columnsLine("answer", [&](std::int32_t x) { return text(view.shown.xProfile[x]); }, markColumn);
    columnsLine("", [&](std::int32_t x) { return std::string(view.badColumn[x] ? "^" : ""); }, markColumn);
  }

  const std::string border = "+" + std::string(compact ? n + 2 : n * (cellWidth + 1) + 1, '-') + "+";
  out.padTo("y", margin);
  out.put(" " + border);
  out.put(" ");
  out.padTo("task", rightWidth);
  if (rowsDiffer) {
    out.put(" ");
    out.padTo("answer", std::max<std::size_t>(rightWidth, 6));
  }
  out.endLine();
  for (std::int32_t y = 0; y < n; ++y) {
    out.padTo(text(y), margin, dim);
    out.put(" | ");
    for (std::int32_t x = 0; x < n; ++x) {
      if (!compact && x > 0) out.pad(1);
      const Cell& cell = view.at(x, y);
      if (cell.covers == 0) {
        out.padTo(".", cellWidth, dim);
      } else if (cell.covers > 1) {
        out.padTo("*", cellWidth, red);
      } else {
        std::string shade = shadeOf(rank.at(cell.height), rank.size());
        std::string value = compact ? std::string(1, symbolOf(cell.height)) : text(cell.height);
        out.put(std::string(cellWidth - value.size(), ' ') + value, shade.c_str());
      }
    }
    out.put(" | ");
    out.padTo(text(task.yProfile[y]), rightWidth);
    if (rowsDiffer) {
      out.put(" ");
      const char* mark = view.badRow[y] ? red : nullptr;
      out.padTo(text(view.shown.yProfile[y]), std::max<std::size_t>(rightWidth, 6), mark);
      if (view.badRow[y]) out.put(" <", red);
    }
    out.endLine();
  }
  out.pad(margin);
  out.put(" " + border);
  out.endLine();
  if (answer.no) {
    out.pad(margin);
    out.put("   the answer is NO: no blocks to draw");
    out.endLine();
  }

  if (compact && !rank.empty() && !digitsOnly) {
    // The key: symbol = height, or symbol = lowest..highest for a range.
    std::string line = "key:";
    std::map<char, std::pair<std::int64_t, std::int64_t>> ranges;
    for (const auto& [height, r] : rank) {
      auto [it, fresh] = ranges.emplace(symbolOf(height), std::pair{height, height});
      if (!fresh) it->second.second = height;
    }
    for (const auto& [symbol, range] : ranges) {
      std::string entry = std::string(1, symbol) + "=" + text(range.first);
      if (range.second != range.first) entry += ".." + text(range.second);
      if (line.size() + 1 + entry.size() > static_cast<std::size_t>(std::max(options.width, 20))) {
        out.put(line);
        out.endLine();
        line = "    ";
      }
      line += " " + entry;
    }
    out.put(line);
    out.endLine();
  }
  if (overlaps) {
    out.put("*", red);
    out.put(" a cell that more than one block covers");
    out.endLine();
  }
  return out.take();
}

}  // namespace blockcheck
