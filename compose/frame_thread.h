#pragma once
// Frame records built from a document: each text frame of a story's thread described in its
// own coordinates (text area, outline, wrap exclusions, page data, baseline grid), the rules drawn
// between its columns, and the cursor's move when a column is full.

#include <span>
#include <vector>

#include "compose/cache.h"
#include "compose/composed.h"
#include "compose/cursor.h"
#include "compose/frame_record.h"
#include "compose/wrap.h"
#include "doc/document.h"

namespace vt::compose {

/// The story's text frames in thread order, anchored frames placed by `placements` (item id, its
/// parent transform and spread). Ids found nowhere or not text frames are skipped; a story the
/// document does not hold gives none.
[[nodiscard]] std::vector<FrameSpec> frame_specs_placed(const doc::Document& doc, doc::StoryId story,
                                                        std::span<const cache::Placement> placements);
/// `frame_specs_placed` without placements.
[[nodiscard]] std::vector<FrameSpec> frame_specs(const doc::Document& doc, doc::StoryId story);

/// A rule is never wider than this.
inline constexpr double k_max_rule_weight = 1000;
/// The column rules of one composed frame: one rectangle per gap and per piece left between the
/// lines that cross the gap's centre.
[[nodiscard]] std::vector<geom::Rect> column_rule_rects(std::span<const geom::Rect> columns,
                                                        std::span<const Line> lines, const FrameSpec& frame);

/// Moves the cursor on from a full column: to the next frame when asked, else to the next
/// sub-column of an open split region that has one and holds lines, else to the next column.
void advance_placement_column(Cursor& cursor, bool next_frame, std::span<const std::vector<geom::Rect>> columns);

/// A slot fits a line when its height, less the line's offset from the slot's top, holds the
/// line within this tolerance.
inline constexpr double k_slot_tolerance = 0.01;
[[nodiscard]] constexpr bool position_line(double slot_height, double offset, double line_height) noexcept {
  return line_height <= slot_height - offset + k_slot_tolerance;
}
/// While estimating, every slot counts.
[[nodiscard]] constexpr bool estimate_slots(double, double, double) noexcept { return true; }

namespace wrap {
/// Whether the layer is shown; an unknown layer counts as shown.
[[nodiscard]] bool layer_visible(const doc::Document& doc, doc::LayerId id);
/// The spread's page under spread x, none off its pages.
[[nodiscard]] std::optional<std::size_t> page_under(const doc::Spread& spread, double x);
/// The left-page test of a spread: the page under x has the side "left"; false off the pages.
[[nodiscard]] LeftPageTest left_page_test(const doc::Spread* spread);
/// The rectangles overlap with area (touching edges do not count).
[[nodiscard]] bool overlaps(const geom::Rect& a, const geom::Rect& b);
}  // namespace wrap

}  // namespace vt::compose
