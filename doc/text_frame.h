#pragma once
// How text meets frames and shapes: a text frame's content (`TextFrame`: its story and options),
// the options (columns, insets, vertical justification, first baseline, auto-sizing, column rules,
// the frame's own baseline grid, type on a path), and the `TextWrap` every item and placed graphic
// imposes on the text of other frames. Lengths are points; four-sided values are top, left,
// bottom, right. Composing text with these settings is the composer's; the records only store them.
//
// Reading clamps "columns" into 1..216 (`k_max_columns`, as pages lay out their columns), so no
// stored frame asks the composer for more columns than a page may have.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "doc/ids.h"
#include "geom/affine.h"
#include "geom/path.h"
#include "geom/rect.h"

namespace vt::doc {

enum class ColumnsKind : std::uint8_t { fixed_number, fixed_width, flexible_width };
enum class VerticalJustification : std::uint8_t { top, center, bottom, justify };
enum class FirstBaseline : std::uint8_t { ascent, cap_height, leading, x_height, fixed, embox_height };
enum class AutoSize : std::uint8_t { off, height_only, width_only, height_and_width, height_and_width_proportionally };
/// What a frame's own baseline grid is measured from: stored "page", "margin", "frame", "inset"
/// (`base::name_of` and `base::enum_from_name` give and take these names).
enum class FrameGridRelative : std::uint8_t { top_of_page, top_margin, top_of_frame, top_inset };
enum class PathAlign : std::uint8_t { baseline, ascender, descender, center };

enum class WrapMode : std::uint8_t { none, bounding_box, contour, jump_object, jump_to_next_column };
enum class WrapSide : std::uint8_t { both_sides, right_side, left_side, towards_spine, away_from_spine, largest_area };
/// The outline "contour" wraps around; the default is the last member, `same_as_clipping`.
enum class ContourType : std::uint8_t {
  bounding_box,
  detect_edges,
  alpha_channel,
  photoshop_path,
  graphic_frame,
  same_as_clipping,
};

std::span<const base::EnumName<ColumnsKind>> enum_names(ColumnsKind);
std::span<const base::EnumName<VerticalJustification>> enum_names(VerticalJustification);
std::span<const base::EnumName<FirstBaseline>> enum_names(FirstBaseline);
std::span<const base::EnumName<AutoSize>> enum_names(AutoSize);
std::span<const base::EnumName<FrameGridRelative>> enum_names(FrameGridRelative);
std::span<const base::EnumName<PathAlign>> enum_names(PathAlign);
std::span<const base::EnumName<WrapMode>> enum_names(WrapMode);
std::span<const base::EnumName<WrapSide>> enum_names(WrapSide);
std::span<const base::EnumName<ContourType>> enum_names(ContourType);

/// The four sides of an inset or offset: top, left, bottom, right.
using Sides = std::array<double, 4>;

/// A frame's own baseline grid. Stored as [start, increment], or [start, increment, relativeTo]
/// unless it is measured from the page.
struct FrameBaselineGrid {
  double start = 0.0;
  double increment = 0.0;
  FrameGridRelative relative_to = FrameGridRelative::top_of_page;
  friend bool operator==(const FrameBaselineGrid&, const FrameBaselineGrid&) = default;
};

/// Type on a path: the frame's text runs along the item's own outline from `start` to `end`
/// (distances along it; none for its end). The record does not check start ≤ end.
struct PathType {
  double start = 0.0;
  std::optional<double> end;
  bool flip = false;
  PathAlign align = PathAlign::baseline;
  friend bool operator==(const PathType&, const PathType&) = default;
};

struct TextFrameOptions {
  std::uint32_t columns = 1;
  ColumnsKind columns_kind = ColumnsKind::fixed_number;
  double gutter = 12.0;
  double column_width = 0.0;
  bool balance_columns = false;
  Sides inset{};
  VerticalJustification vertical_justification = VerticalJustification::top;
  double vj_paragraph_spacing_limit = 0.0;
  FirstBaseline first_baseline = FirstBaseline::ascent;
  double first_baseline_min = 0.0;
  bool ignore_wrap = false;
  AutoSize auto_size = AutoSize::off;
  /// Reference point 0..8 row by row from the top left; 4 is the centre.
  std::uint8_t auto_size_ref = 4;
  bool auto_size_use_min_height = false;
  double auto_size_min_height = 0.0;
  bool auto_size_use_min_width = false;
  double auto_size_min_width = 0.0;
  bool auto_size_no_line_breaks = false;
  bool column_rule = false;
  double column_rule_weight = 1.0;
  std::string column_rule_color = "[Black]";
  float column_rule_tint = 1.0f;
  double column_rule_offset = 0.0;
  double column_rule_top_inset = 0.0;
  double column_rule_bottom_inset = 0.0;
  /// None: the frame follows the document's baseline grid.
  std::optional<FrameBaselineGrid> baseline_grid;
  /// Present when the frame is type on a path.
  std::optional<PathType> path;

  /// The column count layout uses: `columns` within 1..216, for options built in code as well.
  [[nodiscard]] std::uint32_t column_count() const;

  friend bool operator==(const TextFrameOptions&, const TextFrameOptions&) = default;
};

/// A text frame's content. The frame's place in its story's thread is the story's frame list.
struct TextFrame {
  StoryId story;
  TextFrameOptions options;
  friend bool operator==(const TextFrame&, const TextFrame&) = default;
};

struct TextWrap {
  WrapMode mode = WrapMode::none;
  Sides offsets{};
  /// Text flows inside the outline instead of outside.
  bool invert = false;
  WrapSide side = WrapSide::both_sides;
  ContourType contour = ContourType::same_as_clipping;
  /// A custom outline from an imported document, in the item's own coordinates; used instead of
  /// the outline the other settings give while the mode is "boundingBox" or "contour".
  std::optional<geom::PathData> path;

  /// Equal to the default wrap, the offsets compared as numbers (−0 counts as 0, NaN never does);
  /// any custom outline, even an empty one, makes it false.
  [[nodiscard]] bool is_default() const;

  friend bool operator==(const TextWrap&, const TextWrap&) = default;
};

/// The transform [0, 1, −1, 0, x1, y0] that sets horizontally composed text vertically in `area`:
/// (u, v) lands at (x1 − v, y0 + u), lines running down from the top edge, the first at the right.
[[nodiscard]] geom::Affine vertical_text_xf(const geom::Rect& area);

// Stored forms. Options leave out the minimum sizes when 0, the auto-size flags when false and the
// grid and path when absent; a wrap leaves out its path when absent, a path type its end.
void write_json(base::json::Out&, const FrameBaselineGrid&);
base::json::Status read_json(const base::json::Value&, FrameBaselineGrid&);
void write_json(base::json::Out&, const PathType&);
base::json::Status read_json(const base::json::Value&, PathType&);
void write_json(base::json::Out&, const TextFrameOptions&);
base::json::Status read_json(const base::json::Value&, TextFrameOptions&);
void write_json(base::json::Out&, const TextFrame&);
base::json::Status read_json(const base::json::Value&, TextFrame&);
void write_json(base::json::Out&, const TextWrap&);
base::json::Status read_json(const base::json::Value&, TextWrap&);

}  // namespace vt::doc
