#pragma once
// Drawing an answer for a person: the top view of the field as text for a
// terminal, and as an SVG image.

#include <string>
#include <vector>

#include "lib/checker.h"
#include "lib/tasktext.h"

namespace blockcheck {

struct TextPictureOptions {
  bool colour = false;  // ANSI colours and shading; plain characters otherwise
  int width = 100;      // widest line that still shows every number in full
};

// The top view: every cell shows the height of the block covering it ("."
// for none, "*" where several blocks cover it), the x-profile above the grid
// and the y-profile beside it. Where the answer shows another height than the
// task, the answer's profile is drawn too and the column or row is marked.
// When the grid with full numbers would be wider than options.width, every
// cell takes one character from a key printed below and the numbers above
// the grid stand vertically.
std::string textPicture(const lib::Task& task, const lib::Answer& answer,
                        const std::vector<lib::Fault>& faults, const TextPictureOptions& options);

// An SVG image of the same: the blocks as squares shaded by height and
// labelled with it, the two profiles as bar charts (task against answer)
// along the top and the right side, faults in red, a legend. title names the
// files shown.
std::string svgPicture(const lib::Task& task, const lib::Answer& answer,
                       const std::vector<lib::Fault>& faults, const std::string& title);

}  // namespace blockcheck
