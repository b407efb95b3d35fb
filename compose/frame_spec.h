#pragma once
// One frame of a story's thread as composition sees it, and the rectangles of its columns, in frame
// coordinates (points, y down).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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
  /// Carried unchanged into the specifications of table cells.
  bool cell_flag = false;

  /// The columns left to right: `options.columns` read as 1 … 216. Fixed-width columns (a width
  /// above 0) may run past the frame's right edge; otherwise the area is divided evenly, widths
  /// never below 0.
  [[nodiscard]] std::vector<geom::Rect> columns() const;
};

/// The columns of every frame in the order they are filled: right to left for a right-to-left story
/// in a horizontal frame of two or more columns, left to right otherwise.
[[nodiscard]] std::vector<std::vector<geom::Rect>> frame_columns(std::span<const FrameSpec> frames, bool rtl_story);

}  // namespace vt::compose
