#pragma once
// The transform tools and the tools that copy appearance.
//
// - `XformTool` ("rotate", "scale", "shear") turns, scales or slants the selection by dragging
//   around the centre of its canvas bounds: one interaction whose previews are "transform.rotate",
//   "transform.scale" or "transform.shear", angles and sizes snapped. Every preview is computed from
//   the press and the pointer now, so each replaces the last.
// - `EyedropperTool` ("eyedropper"): the first click with nothing selected selects; later clicks
//   sample a raster image under the pointer ("color.sample"), or pick up text formatting
//   ("type.pickUpFormat") or object attributes ("object.matchAttributes").
// - `ColorThemeTool` ("colorTheme") asks for the colour-theme dialog of the graphic frame clicked.

#include <optional>
#include <string_view>
#include <vector>

#include "doc/document.h"
#include "doc/item_lookup.h"
#include "doc/selection.h"
#include "engine/tool.h"
#include "engine/tool_context.h"
#include "geom/affine.h"
#include "geom/point.h"
#include "geom/rect.h"

namespace vt::tools::xform {

/// Below this many screen pixels between the press and the centre on an axis, a scale drag leaves
/// that axis unscaled: the press gives no length to measure the drag against.
inline constexpr double k_level_press_px = 3.0;
/// The shortest vertical lever a shear divides by, in canvas units.
inline constexpr double k_min_shear_lever = 20.0;
/// Extents at or below this are no box to snap or to divide by.
inline constexpr double k_min_extent = 1e-9;

struct SpreadBounds {
  doc::SpreadRef spread;
  /// Spread coordinates.
  geom::Rect bounds;
  friend bool operator==(const SpreadBounds&, const SpreadBounds&) = default;
};

/// The union of the selected items' bounds when every one exists, is a top-level item of one and
/// the same spread and has finite bounds; none otherwise, and for an empty selection.
[[nodiscard]] std::optional<SpreadBounds> selection_spread_bounds(const doc::Document& document,
                                                                  const doc::Selection& selection);

/// How much the one selected item's drawn box exceeds its geometric box (visible bounds against
/// bounds) in width and height, each 0 unless positive and finite; (0, 0) unless exactly one
/// existing item is selected.
[[nodiscard]] geom::Vec2 scale_stroke_pad(const doc::Document& document, const doc::Selection& selection);

namespace image_under {

/// Groups below this depth answer nothing.
inline constexpr int k_max_depth = 64;

/// Whether a raster image shows at spread point `p` through `item`, whose parent coordinates
/// `parent` maps to the spread: true, false (something opaque covers what lies below) or none
/// (the item lets the question pass to what lies below). Hidden items and items deeper than
/// `k_max_depth` answer none.
[[nodiscard]] std::optional<bool> shows(const doc::Document& document, const doc::Item& item,
                                        const geom::Affine& parent, int depth, geom::Point p);

}  // namespace image_under

class XformTool final : public engine::Tool {
 public:
  /// "rotate", "scale" or "shear"; any other id behaves as "shear" and keeps the catalogue's copy
  /// of "shear" as its id.
  explicit XformTool(std::string_view id);

  [[nodiscard]] std::string_view id() const override { return id_; }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) override;
  [[nodiscard]] std::vector<engine::Overlay> overlays(const engine::ToolContext&) override { return overlays_; }
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext&, geom::Point, engine::Mods) override {
    return id_ == "rotate" ? engine::Cursor::rotate : engine::Cursor::crosshair;
  }
  [[nodiscard]] bool busy() const override { return pressed_; }

 private:
  [[nodiscard]] engine::Actions rotate_step(const engine::ToolContext& ctx, const engine::PointerEvent& e);
  [[nodiscard]] engine::Actions scale_step(const engine::ToolContext& ctx, const engine::PointerEvent& e);

  std::string_view id_;
  bool pressed_ = false;
  /// Canvas: the centre of the selection's canvas bounds at the press.
  geom::Point reference_;
  geom::Point press_;
  std::optional<double> base_rotation_;
  std::vector<engine::Overlay> overlays_;
};

class EyedropperTool final : public engine::Tool {
 public:
  [[nodiscard]] std::string_view id() const override { return "eyedropper"; }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) override;
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext&, geom::Point, engine::Mods) override {
    return engine::Cursor::eyedropper;
  }
};

class ColorThemeTool final : public engine::Tool {
 public:
  [[nodiscard]] std::string_view id() const override { return "colorTheme"; }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) override;
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext&, geom::Point, engine::Mods) override {
    return engine::Cursor::eyedropper;
  }
};

}  // namespace vt::tools::xform
