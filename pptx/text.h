#pragma once
// Text frames as DrawingML text. The composition is the authority: each composed line is rebuilt
// as runs of uniformly formatted text and written as its own line (explicit breaks, no wrapping)
// at the composed positions, either into the frame's own shape when its text fits one box or as
// unfilled text boxes over the frame. Vertical frames and the "reflow" mode go to `reflow`.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compose/composed.h"
#include "doc/item.h"
#include "fonts/face.h"
#include "geom/affine.h"
#include "geom/rect.h"

namespace vt::pptx {
class Exporter;
}

namespace vt::pptx::text {

/// Text of one uniform format on one line.
struct Run {
  /// The composer's resolved character formatting; null when the glyph's style index is unknown.
  const compose::RunStyle* style = nullptr;
  std::string text;
  fonts::FaceRef face = compose::shape::default_face();
  double size = 0;
  /// Negative is up.
  double shift = 0;
  double x = 0;
  /// Extra letter spacing per character, points.
  double spacing = 0;
  /// Right-to-left text, held in visual order while the line is read: the byte length of each
  /// cluster, so that the text can be put back in its logical order.
  bool rtl = false;
  /// Part of the paragraph's list label or a note's lead label, not of its text.
  bool label = false;
  std::vector<std::size_t> clusters;
};

/// One composed line rebuilt for export, frame coordinates.
struct OutLine {
  std::vector<Run> runs;
  /// The x of the end of each tab.
  std::vector<double> tabs;
  double left = 0, right = 0;
  /// The slot the composer set the line in.
  double slot_left = 0, slot_right = 0;
  double baseline = 0;
  double descent = 0;
  double size = 0;
  double leading = 0;
  std::uint64_t para = 0;
  std::uint32_t column = 0;
  bool ends_with_break = false;
  bool soft_wrap = false;
  bool hyphenated = false;
  /// Where the text after a label ending in a tab starts: the end of the label's tab.
  std::optional<double> label_end;
  /// The line's drop cap as a line of its own, set apart from the text beside it.
  std::vector<OutLine> cap;
};

/// Consecutive lines forming one text box, with the horizontal extent they share.
struct Segment {
  std::vector<OutLine> lines;
  double left = 0, right = 0;
};

/// Left, top, right, bottom insets in points.
struct Insets {
  double left = 0, top = 0, right = 0, bottom = 0;
};

/// The frame's text: from the exporter's item writer, with the item's full transform (parent ×
/// item) and opacity.
void frame(Exporter& ex, const doc::Item& item, const doc::TextFrame& tf, const geom::Affine& transform, double opacity);

/// The line as runs; `text` is the story's text from position `from` on, covering the line.
[[nodiscard]] OutLine out_line(Exporter& ex, const compose::ComposedStory& story, const compose::Line& line,
                               std::string_view text, std::uint64_t from = 0);
/// The frame's lines as segments, lines whose index is in `excluded` left out.
[[nodiscard]] std::vector<Segment> segments(Exporter& ex, const compose::ComposedStory& story,
                                            const compose::FrameText& frame, std::string_view text,
                                            std::span<const std::size_t> excluded, std::uint64_t from = 0);
[[nodiscard]] geom::Rect seg_rect(const Segment& segment);
/// One unfilled text box of the segment under the transform; nothing under shear.
void text_box(Exporter& ex, const Segment& segment, const geom::Affine& transform, std::string_view name, double scale,
              double opacity);
/// "<p:txBody>" of the segment with the insets.
[[nodiscard]] std::string body(Exporter& ex, const Segment& segment, const Insets& insets, double scale, double opacity);
/// The segment's "<a:p>" paragraphs, positions measured from `left`.
[[nodiscard]] std::string paragraphs(Exporter& ex, const Segment& segment, double left, double scale, double opacity);
[[nodiscard]] double line_height(std::span<const OutLine> lines, std::size_t index);
/// "<a:rPr…>" (or another tag) of a run, or of none at the size.
[[nodiscard]] std::string rpr(Exporter& ex, std::string_view tag, const Run* run, double size, double scale, double opacity);
/// The paragraph properties that draw the line's label as PowerPoint's own bullet or number, the
/// label being text up to a tab; none when the label is something they cannot express.
[[nodiscard]] std::optional<std::string> bullet(Exporter& ex, const OutLine& line, double opacity);
/// The line's runs after its label.
[[nodiscard]] std::span<const Run> after_label(const OutLine& line);
/// The frame's paragraph shading as plain rectangles.
void decos(Exporter& ex, const compose::FrameText& frame, const geom::Affine& transform, double opacity);
/// The objects the composer placed in the frame, after its text and tables.
void anchored(Exporter& ex, const doc::Item& item, const compose::FrameText& frame, const geom::Affine& transform,
              double opacity);

}  // namespace vt::pptx::text
