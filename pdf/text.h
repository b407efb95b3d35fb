#pragma once
// A text frame's composed text written into the page: decorations, tables, anchored objects,
// underlines, the glyph runs of its lines as real text in embedded subset fonts, strikethroughs
// and footnotes. The composition placed every glyph; positions are transferred, never measured.
// Text becomes outlines only for a run starting with glyph 0, a face that cannot be embedded
// (licence, or the writer refuses it) and the outside half of an outside-aligned stroke.
//
// Each run carries its text: ToUnicode for glyphs that stand for one character each, actual-text
// spans where a cluster is not one glyph to one character (ligatures, marks, generated glyphs).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compose/composed.h"
#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/rect.h"
#include "pdf/export/exporter.h"

namespace vt::pdf::text {

/// The report warning of a face whose runs were drawn as outlines.
[[nodiscard]] std::string outlined_warning(const fonts::FontFace& face);
/// The log target of fonts that could not be loaded.
inline constexpr std::string_view kLogTarget = "vellumtrove_pdf::text";

/// The frame's text under the current transform (the frame's text space); `transform` maps that
/// space to the page. `nested` for the text of a footnote or a cell. True when it drew the frame's
/// anchored objects.
bool frame_text(Exporter& ex, surface::Surface& s, const compose::ComposedStory& story,
                const compose::FrameText& frame, std::string_view story_text, const geom::Affine& transform,
                ShownOn shown, bool nested);

/// Type on a path: each run style's glyph outlines laid along the frame's path, filled under the
/// fill overprint rules.
void path_text(Exporter& ex, surface::Surface& s, const doc::Item& item, const compose::ComposedStory& story,
               const compose::FrameText& frame, const geom::BezPath& path);

/// The end of the run of glyphs starting at `i`: glyph i alone when it is the last or glyph 0;
/// else while the following glyphs are visible, not glyph 0, in the same face and style, with
/// scales within kScaleSlack; in a vertical frame up to a glyph set upright.
[[nodiscard]] std::size_t run_end(const compose::FrameText& frame, std::span<const compose::PlacedGlyph> glyphs,
                                  std::size_t i);
inline constexpr double kScaleSlack = 1e-9;

/// U+E000 to U+E1FF: the story's marker characters, never exported as text.
[[nodiscard]] constexpr bool is_marker(char32_t c) { return c >= 0xE000 && c <= 0xE1FF; }

/// One glyph's text: a byte range in the run's actual text; none when it has none of its own.
struct Range {
  std::size_t start = 0, len = 0;
  friend bool operator==(const Range&, const Range&) = default;
};
/// The run's actual text and each glyph's range in it. `glyph_chars` gives a face's lowest
/// character for a glyph; `line_start` is the line's story position.
struct ActualText {
  std::string text;
  std::vector<Range> ranges;
  /// Whether each glyph's text came from the story (step 1), for reuse by the next glyph.
  std::vector<bool> from_story;
};
[[nodiscard]] ActualText actual_text(Exporter& ex, std::span<const compose::PlacedGlyph> glyphs,
                                     const compose::Line& line, std::string_view story_text);
/// The drawing order of the run's glyphs, splitting clusters shared by several glyphs into one
/// character each where the face's map or the marks allow it; `ranges` are updated.
[[nodiscard]] std::vector<std::size_t> split_clusters(std::span<const compose::PlacedGlyph> glyphs,
                                                      std::string_view text, std::vector<Range>& ranges);

/// Underline (or strikethrough) rectangles of a frame, adjacent equal rules joined: the colour's
/// swatch and tint with the rectangle.
struct RuleRect {
  std::string swatch;
  float tint = 1;
  geom::Rect rect;
};
/// A rectangle joins the previous one when its rule is equal, the y positions differ by less than
/// kRuleSameY and its x0 lies within kRuleJoin of the previous x1.
inline constexpr double kRuleJoin = 0.5;
inline constexpr double kRuleSameY = 1e-6;
[[nodiscard]] std::vector<RuleRect> text_rules(const compose::ComposedStory& story, const compose::FrameText& frame,
                                               bool underline);

/// The union of the lines' areas with a margin of max(ascent, 1); none without glyphs.
[[nodiscard]] std::optional<geom::Rect> lines_area(const compose::FrameText& frame);

}  // namespace vt::pdf::text
