#pragma once
// Paragraph shading and borders: the box a paragraph (or a run of merged paragraphs) draws around
// its lines, cut into one piece per frame column it crosses, and turned into a frame's decorations.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compose/composed.h"
#include "compose/frame_record.h"
#include "doc/para_attrs.h"
#include "doc/rules_lists.h"
#include "geom/bezpath.h"
#include "geom/rect.h"

namespace vt::doc {
struct Document;
}

namespace vt::compose::parabox {

struct Shading {
  std::string color;
  float tint = 1.0f;
  /// Top, left, bottom, right; non-finite values read as 0.
  doc::Sides offsets{};
  /// Top-left, top-right, bottom-right, bottom-left.
  doc::Corners corners{};
  doc::BoxWidth width = doc::BoxWidth::column;
  doc::BoxTop top = doc::BoxTop::ascent;
  doc::BoxBottom bottom = doc::BoxBottom::descent;
  bool clip = false;
  bool nonprinting = false;
  friend bool operator==(const Shading&, const Shading&) = default;
};

struct Border {
  /// Resolved against the document's stroke styles.
  doc::StrokeType type;
  std::string color;
  float tint = 1.0f;
  /// Top, left, bottom, right, each within 0 … 1000.
  doc::Sides weights{};
  doc::Sides offsets{};
  doc::Cap cap = doc::Cap::butt;
  doc::Join join = doc::Join::miter;
  doc::Corners corners{};
  doc::BoxWidth width = doc::BoxWidth::column;
  doc::BoxTop top = doc::BoxTop::ascent;
  doc::BoxBottom bottom = doc::BoxBottom::descent;
  bool display_if_splits = false;
  std::string gap_color;
  float gap_tint = 1.0f;
  friend bool operator==(const Border&, const Border&) = default;
};

struct ParaBox {
  std::optional<Shading> shading;
  std::optional<Border> border;
  bool merge = false;

  /// None when the paragraph has neither shading nor border.
  [[nodiscard]] static std::optional<ParaBox> of(const doc::Document& document, const doc::ParaProps& props);
  friend bool operator==(const ParaBox&, const ParaBox&) = default;
};

/// A run of a box's lines inside one frame column.
struct Part {
  std::size_t frame = 0;
  std::vector<const Line*> lines;
};

/// The rectangle around the lines, none when a coordinate is not finite.
[[nodiscard]] std::optional<geom::Rect> inner_rect(std::span<const Line* const> lines, doc::BoxWidth width,
                                                   doc::BoxTop top, doc::BoxBottom bottom);

/// Whether the border can be drawn as filled side rectangles.
[[nodiscard]] bool is_plain(const ParaBox& box, bool top_hidden, bool bottom_hidden);

/// The filled outline of `path` stroked in the type; `length` is the path's length.
[[nodiscard]] geom::BezPath stroke_outline(const geom::BezPath& path, const doc::StrokeType& type, doc::Cap cap,
                                           doc::Join join, double width, double length);

/// Turns the boxes (one per paragraph) into the frames' decorations: shadings in front, borders
/// appended.
void draw(FrameList& frames, std::span<const std::optional<ParaBox>> boxes,
          std::span<const FrameSpec> specs);

}  // namespace vt::compose::parabox
