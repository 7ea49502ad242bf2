// The top view as an SVG image, written as plain text.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include "blockcheck/field.h"
#include "blockcheck/picture.h"

namespace blockcheck {

namespace {

constexpr const char* faultColour = "#d62728";
constexpr const char* taskColour = "#c7c7c7";
constexpr const char* answerColour = "#3b6fb6";
constexpr int chart = 100;  // length of the tallest profile bar
constexpr int gap = 12;

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control bytes are not allowed in XML 1.0; show them as '?'.
        out += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? '?' : c;
    }
  }
  return out;
}

std::string num(std::int64_t value) { return std::to_string(value); }

// A shade between light and dark blue, t from 0 (lowest block) to 1 (tallest).
std::string shade(double t) {
  auto mix = [&](int from, int to) { return static_cast<int>(std::lround(from + (to - from) * t)); };
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", mix(0xde, 0x08), mix(0xeb, 0x51), mix(0xf7, 0x9c));
  return text;
}

// Bar length for a value on a chart whose longest bar shows top.
std::int64_t barLength(std::int64_t value, std::int64_t top) {
  if (value <= 0) return 0;
  return std::max<std::int64_t>(1, std::lround(static_cast<double>(value) / static_cast<double>(top) * chart));
}

class Svg {
 public:
  void rect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, const std::string& attributes) {
    out_ += "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" + num(h) + "\" " +
            attributes + "/>\n";
  }
  void text(std::int64_t x, std::int64_t y, std::string_view content, const std::string& attributes) {
    out_ += "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" " + attributes + ">" + escaped(content) + "</text>\n";
  }
  void raw(std::string_view text) { out_ += text; }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

}  // namespace

std::string svgPicture(const lib::Task& task, const lib::Answer& answer,
                       const std::vector<lib::Fault>& faults, const std::string& title) {
  const FieldView view = viewOf(task, answer, faults);
  const std::int64_t n = task.n;
  const std::int64_t k = task.k;
  const std::int64_t cell = std::clamp<std::int64_t>(600 / n, 4, 40);
  const std::int64_t field = n * cell;
  const std::int64_t left = 48;
  const std::int64_t top = 40 + chart + gap;
  const std::int64_t width = left + field + gap + chart + 48;
  const std::int64_t height = top + field + 96;

  std::int64_t tallestBar = 1;
  for (std::int64_t i = 0; i < n; ++i) {
    tallestBar = std::max({tallestBar, std::int64_t{task.xProfile[i]}, std::int64_t{task.yProfile[i]},
                           view.shown.xProfile[i], view.shown.yProfile[i]});
  }
  std::int64_t lowest = 0, tallest = 0;
  if (!answer.blocks.empty() && !answer.no) {
    auto [low, high] = std::minmax_element(answer.blocks.begin(), answer.blocks.end(),
                                           [](const auto& a, const auto& b) { return a.h < b.h; });
    lowest = low->h;
    tallest = high->h;
  }
  // Where a height lies between the lowest and the tallest block, 0 to 1
  // (in floating point: the heights may span the whole 64-bit range).
  auto levelOf = [&](std::int64_t h) {
    if (tallest == lowest) return 0.6;
    return (static_cast<double>(h) - static_cast<double>(lowest)) /
           (static_cast<double>(tallest) - static_cast<double>(lowest));
  };

  Svg svg;
  svg.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  svg.raw("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) + "\" height=\"" + num(height) +
          "\" viewBox=\"0 0 " + num(width) + " " + num(height) + "\" font-family=\"sans-serif\" font-size=\"12\">\n");
  svg.raw("<title>" + escaped(title) + "</title>\n");
  svg.rect(0, 0, width, height, "fill=\"white\"");
  svg.text(left, 20, title, "font-size=\"14\"");

  // The x-profile above the field: a grey bar for the task, a narrower one
  // for the answer, red where they differ.
  const std::int64_t base = top - gap / 2;
  svg.raw("<g class=\"x-profile\">\n");
  for (std::int64_t x = 0; x < n; ++x) {
    std::int64_t t = barLength(task.xProfile[x], tallestBar);
    std::int64_t a = barLength(view.shown.xProfile[x], tallestBar);
    svg.rect(left + x * cell, base - t, cell, t, std::string("fill=\"") + taskColour + "\"");
    if (answer.no) continue;
    svg.rect(left + x * cell + cell / 4, base - a, std::max<std::int64_t>(1, cell / 2), a,
             std::string("fill=\"") + (view.badColumn[x] ? faultColour : answerColour) + "\"");
    // A column that shows less than the task, down to nothing, has no red
    // bar to speak of: a red strip under its bars marks it all the same.
    if (view.badColumn[x]) {
      svg.rect(left + x * cell, base + 1, cell, gap / 2 - 2,
               std::string("class=\"fault-mark\" fill=\"") + faultColour + "\"");
    }
  }
  svg.raw("</g>\n");
  // The y-profile to the right of the field, bars growing rightwards.
  const std::int64_t side = left + field + gap / 2;
  svg.raw("<g class=\"y-profile\">\n");
  for (std::int64_t y = 0; y < n; ++y) {
    std::int64_t t = barLength(task.yProfile[y], tallestBar);
    std::int64_t a = barLength(view.shown.yProfile[y], tallestBar);
    svg.rect(side, top + y * cell, t, cell, std::string("fill=\"") + taskColour + "\"");
    if (answer.no) continue;
    svg.rect(side, top + y * cell + cell / 4, a, std::max<std::int64_t>(1, cell / 2),
             std::string("fill=\"") + (view.badRow[y] ? faultColour : answerColour) + "\"");
    if (view.badRow[y]) {
      svg.rect(side - gap / 2 + 1, top + y * cell, gap / 2 - 2, cell,
               std::string("class=\"fault-mark\" fill=\"") + faultColour + "\"");
    }
  }
  svg.raw("</g>\n");

  // The field, its grid and the axis numbers.
  svg.rect(left, top, field, field, "fill=\"#fafafa\" stroke=\"#888\"");
  if (cell >= 8) {
    std::string grid = "<path fill=\"none\" stroke=\"#e4e4e4\" d=\"";
    for (std::int64_t i = 1; i < n; ++i) {
      grid.append("M").append(num(left + i * cell)).append(" ").append(num(top)).append("v").append(num(field));
      grid.append("M").append(num(left)).append(" ").append(num(top + i * cell)).append("h").append(num(field));
    }
    svg.raw(grid + "\"/>\n");
  }
  const std::int64_t every = std::max<std::int64_t>(1, 24 / cell + (24 % cell != 0));
  for (std::int64_t i = 0; i < n; i += every) {
    svg.text(left + i * cell + cell / 2, top + field + 14, num(i), "text-anchor=\"middle\" fill=\"#555\"");
    svg.text(left - 6, top + i * cell + cell / 2 + 4, num(i), "text-anchor=\"end\" fill=\"#555\"");
  }

  // The blocks in answer order, each a square shaded by its height; blocks at
  // fault drawn with a red outline. Blocks far outside are drawn at the edge.
  // The labels come after all the blocks, each with a halo, so that a block
  // under another still shows its height.
  auto placeOf = [&](const lib::AnswerBlock& block) {
    return std::pair{left + std::clamp<std::int64_t>(block.x, -k, n) * cell,
                     top + std::clamp<std::int64_t>(block.y, -k, n) * cell};
  };
  const std::int64_t extent = std::min<std::int64_t>(k, 2 * n) * cell;
  svg.raw("<g class=\"blocks\">\n");
  if (!answer.no) {
    for (std::size_t i = 0; i < answer.blocks.size(); ++i) {
      const lib::AnswerBlock& block = answer.blocks[i];
      auto [x, y] = placeOf(block);
      std::string stroke = view.badBlock[i] ? std::string("stroke=\"") + faultColour + "\" stroke-width=\"3\""
                                            : "stroke=\"#1d2b3a\"";
      svg.rect(x, y, extent, extent,
               "class=\"block\" fill=\"" + shade(levelOf(block.h)) + "\" fill-opacity=\"0.9\" " + stroke);
    }
  }
  svg.raw("</g>\n<g class=\"labels\">\n");
  if (!answer.no && extent >= 12) {
    const std::int64_t size = std::min<std::int64_t>(extent / 2, 16);
    for (const lib::AnswerBlock& block : answer.blocks) {
      auto [x, y] = placeOf(block);
      bool dark = levelOf(block.h) > 0.5;
      svg.text(x + extent / 2, y + extent / 2 + size / 3, num(block.h),
               "text-anchor=\"middle\" font-size=\"" + num(size) + "\" fill=\"" + (dark ? "white" : "#102030") +
                   "\" stroke=\"" + (dark ? "#102030" : "white") + "\" stroke-width=\"3\" paint-order=\"stroke\"");
    }
  }
  svg.raw("</g>\n");
  if (answer.no) {
    svg.text(left + field / 2, top + field / 2 + 8, "answer: NO",
             "class=\"verdict\" text-anchor=\"middle\" font-size=\"24\" fill=\"#333\"");
    svg.text(left + field / 2, top + field / 2 + 28, "no arrangement to draw; the task's profiles only",
             "text-anchor=\"middle\" fill=\"#555\"");
  }

  // The legend: the height shades (when there are blocks), then the colours
  // of the profile bars that the picture holds.
  const std::int64_t legend = top + field + 36;
  svg.raw("<g class=\"legend\">\n");
  if (!answer.no && !answer.blocks.empty()) {
    for (int step = 0; step < 5; ++step) {
      svg.rect(left + step * 16, legend, 16, 14, "fill=\"" + shade(step / 4.0) + "\"");
    }
    const std::string range = lowest == tallest ? num(lowest) : num(lowest) + ".." + num(tallest);
    svg.text(left + 86, legend + 11, "block height " + range, "");
  }
  const std::pair<const char*, const char*> keys[] = {
      {taskColour, "task profile"}, {answerColour, "answer profile"}, {faultColour, "fault"}};
  std::int64_t at = left;
  for (const auto& [colour, label] : std::span(keys, answer.no ? 1 : 3)) {
    svg.rect(at, legend + 24, 14, 14, std::string("fill=\"") + colour + "\"");
    svg.text(at + 20, legend + 35, label, "");
    at += 130;
  }
  svg.raw("</g>\n</svg>\n");
  return svg.take();
}

}  // namespace blockcheck
