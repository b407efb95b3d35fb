#pragma once
// The page tool works on pages rather than objects: a click selects a page (and, on a page with the
// object-based liquid rule, the object under the pointer); dragging a handle of the selected page
// previews its new size; a double click asks for the page-size dialog; and for the one selected
// object on an object-based page it shows the liquid-layout pins and switches, toggled by a click.
// It changes documents only through "layout.selectPage", "layout.pageSize" and "liquid.object".
//
// Page numbers here count from 0 over all document spreads; the commands count from 1.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/document.h"
#include "doc/ids.h"
#include "doc/item_options.h"
#include "engine/tool.h"
#include "geom/point.h"
#include "geom/rect.h"

namespace vt::tools::nav {

/// The page's liquid rule is object-based, itself or through its parent page; false for a page
/// that does not exist.
[[nodiscard]] bool object_based(const doc::Document& document, std::size_t page);

/// A control of the liquid-layout widget.
enum class LiquidControl : std::uint8_t { pin_top, pin_right, pin_bottom, pin_left, resize_width, resize_height };

/// The object whose liquid settings the tool shows.
struct LiquidTarget {
  doc::ItemId item;
  /// Canvas boxes.
  geom::Rect box;
  geom::Rect page;
  /// An item with none stored counts as resizing both ways, pinned nowhere.
  doc::ObjectLiquid liquid;
};

struct ControlHit {
  doc::ItemId item;
  doc::ObjectLiquid liquid;
  LiquidControl control;
};

class PageTool final : public engine::Tool {
 public:
  /// Screen pixels: the square a handle answers in, the circle a control answers in, and how far
  /// outside the item's box a pin and inside it a switch sit.
  static constexpr double k_handle_px = 5.0;
  static constexpr double k_control_px = 6.0;
  static constexpr double k_pin_offset_px = 14.0;
  static constexpr double k_switch_offset_px = 10.0;
  /// Screen pixels above the page where its liquid rule's name is shown.
  static constexpr double k_hint_px = 6.0;
  /// The smallest side a handle drag gives a page, in points.
  static constexpr double k_min_side = 1.0;

  [[nodiscard]] static std::optional<LiquidTarget> liquid_target(const engine::ToolContext& ctx);
  [[nodiscard]] static std::optional<ControlHit> control_at(const engine::ToolContext& ctx, geom::Point canvas);

  [[nodiscard]] std::string_view id() const override { return "page"; }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) override;
  [[nodiscard]] std::vector<engine::Overlay> overlays(const engine::ToolContext& ctx) override;
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext& ctx, geom::Point at, engine::Mods mods) override;
  [[nodiscard]] bool busy() const override { return state_ != k_idle; }

 private:
  static constexpr std::uint8_t k_idle = 2;

  [[nodiscard]] engine::Actions press(const engine::ToolContext& ctx, const engine::PointerEvent& e);
  [[nodiscard]] engine::Actions resize_step(const engine::ToolContext& ctx, const engine::PointerEvent& e);

  std::optional<std::pair<doc::ItemId, LiquidControl>> hovered_;
  geom::Point hover_point_;
  std::size_t page_ = 0;
  std::uint8_t handle_ = 0;
  geom::Point press_;
  geom::Point current_;
  double start_width_ = 0.0;
  double start_height_ = 0.0;
  /// Idle, or resizing: 1 once Alt was held at any event of the gesture, else 0.
  std::uint8_t state_ = k_idle;
};

}  // namespace vt::tools::nav
