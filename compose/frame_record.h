#pragma once
// One frame of a story's thread as composition sees it, and the rectangles of its columns, in frame
// coordinates (points, y down).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compose/outline.h"
#include "compose/wrap.h"
#include "doc/ids.h"
#include "doc/text_frame.h"
#include "geom/rect.h"

namespace vt::compose {

struct FrameSpec {
  /// The document page the frame lies on; none for a frame off the pages.
  std::optional<std::uint64_t> page;
  doc::TextFrameOptions options;
  /// The frame's text-wrap obstacles, in frame coordinates.
  std::vector<wrap::Exclusion> exclusions;
  doc::ItemId item;
  /// The text area, insets applied.
  geom::Rect rect;
  /// Present for a frame that is not a plain rectangle.
  std::shared_ptr<const outline::FrameOutline> outline;
  bool vertical = false;
  bool left_page = false;
  /// Carried unchanged into the frame records of table cells.
  bool cell_flag = false;
  bool right_page = false;
  /// The baseline grid in frame coordinates; the start and increment are read only when in use.
  bool grid_in_use = false;
  double grid_start = 0;
  double grid_increment = 0;
  /// The page's bounds and margin box as bounding boxes in frame coordinates, read only when known.
  bool page_rects_known = false;
  geom::Rect page_bounds;
  geom::Rect page_margins;
  /// The page's name (a parent spread's prefix), and its section's marker when it has one.
  std::optional<std::string> page_name;
  std::optional<std::string> section_marker;

  /// The columns left to right: `options.columns` read as 1 … 216. Fixed-width columns (a width
  /// above 0) may run past the frame's right edge; otherwise the area is divided evenly, widths
  /// never below 0.
  [[nodiscard]] std::vector<geom::Rect> columns() const;
};

/// The columns of every frame in the order they are filled: right to left for a right-to-left story
/// in a horizontal frame of two or more columns, left to right otherwise.
[[nodiscard]] std::vector<std::vector<geom::Rect>> frame_columns(std::span<const FrameSpec> frames, bool rtl_story);

}  // namespace vt::compose
