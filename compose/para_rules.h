#pragma once
// Paragraph rules above and below as decorations, and the baseline character rules are drawn from.

#include <string>
#include <utility>
#include <vector>

#include "compose/composed.h"
#include "geom/rect.h"

namespace vt::doc {
struct Document;
struct Rule;
}  // namespace vt::doc

namespace vt::compose {

/// A colour (swatch name) at a tint.
struct RulePaint {
  std::string color;
  float tint = 1.0f;
};

/// The decorations of one paragraph rule over `box`: for any kind but solid, the gap first (unless
/// "[None]"; "Text Color" takes the text's paint), then the stroke along the box's middle line,
/// as thick as the box, in the rule's paint. A dashed or dotted pattern the renderer could not
/// expand is drawn solid, as the renderer draws it.
[[nodiscard]] std::vector<Deco> rule_decos(const doc::Rule& rule, const geom::Rect& box, const RulePaint& paint,
                                           const RulePaint& text, const doc::Document& doc);

/// (The glyph's baseline, the baseline its underline and strikethrough are measured from): a
/// warichu glyph's rules follow its own small line, every other glyph's the line's.
[[nodiscard]] std::pair<double, double> rule_baseline(double line_baseline, double y_offset, bool warichu) noexcept;

}  // namespace vt::compose
