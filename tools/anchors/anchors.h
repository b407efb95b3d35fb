#pragma once
// The anchor-point tools: add anchor, scissors, delete anchor and convert direction point, one type
// in four modes. Each press is one command; only a convert drag runs an interaction with previews.
// The tools act on the selected items when anything is selected, else on the item under the
// pointer. `segment_at` is the pen's test for a pointer over a path too.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "doc/ids.h"
#include "engine/tool.h"
#include "engine/tool_context.h"
#include "geom/point.h"

namespace vt::tools::anchors {

/// How near a path a press must land to be on a segment, in screen pixels.
inline constexpr double k_segment_px = 5.0;
/// How far a convert press must move before it drags out handles, in screen pixels.
inline constexpr double k_convert_drag_px = 3.0;

enum class Mode : std::uint8_t { add = 0, scissors = 1, remove = 2, convert = 3 };

/// The first of the items whose path passes within 5 screen pixels of the canvas point, measured on
/// the screen whatever the item's own scale. Missing items, items off the layout and items whose
/// transform can't be inverted are passed over; locked items, groups and frames with content are
/// not.
[[nodiscard]] std::optional<doc::ItemId> segment_at(const engine::ToolContext& ctx, std::span<const doc::ItemId> items,
                                                    geom::Point canvas);

/// The canvas point in the coordinates of the spread that holds the item; none when the document
/// has no such item. Commands read an item's points in its own spread, which need not be the spread
/// nearest the pointer when the item hangs out over the pasteboard.
[[nodiscard]] std::optional<geom::Point> to_item_spread(const engine::ToolContext& ctx, doc::ItemId item,
                                                        geom::Point canvas);

class AnchorTool final : public engine::Tool {
 public:
  explicit AnchorTool(Mode mode) : mode_(mode) {}

  [[nodiscard]] Mode mode() const noexcept { return mode_; }
  [[nodiscard]] std::string_view id() const override;
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) override;
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext&, geom::Point, engine::Mods) override;
  [[nodiscard]] bool busy() const override { return state_ == Convert::dragging; }

 private:
  enum class Convert : std::uint8_t { pressed, dragging, idle };

  [[nodiscard]] engine::Actions press(const engine::ToolContext& ctx, geom::Point at);
  [[nodiscard]] engine::Actions drag(const engine::ToolContext& ctx, geom::Point at);
  [[nodiscard]] engine::Actions release();

  Mode mode_;
  geom::Point press_;
  doc::ItemId item_;
  std::size_t subpath_ = 0;
  std::size_t anchor_ = 0;
  Convert state_ = Convert::idle;
};

}  // namespace vt::tools::anchors
