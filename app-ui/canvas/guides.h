#pragma once
// Ruler guides on the canvas: dragging a new guide out of a ruler, selecting, moving (alone or with
// the other selected guides) and deleting guides by dragging them, where a dragged guide lands after
// snapping, and what the canvas draws while it moves (the guides in motion, the snap marks and a
// readout of its position). Every change is one guide command run through the runner.
//
// The gesture lives in the toolkit's temporary memory under "canvas_guide_drag" and, for a press
// on an existing guide, "canvas_guide_press", both with the pane, from the press to the release.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app-ui/canvas/input.h"
#include "app-ui/canvas/transform.h"
#include "base/json_fwd.h"
#include "doc/item_lookup.h"
#include "doc/selection.h"
#include "engine/tool.h"
#include "geom/point.h"
#include "ui/painter.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}
namespace vt::engine {
struct CanvasLayout;
}
namespace vt::tools {
struct SpreadSlot;
}
namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui {
class CanvasCore;
}
namespace vt::app_ui::theme {
struct Tokens;
}

namespace vt::app_ui::canvas::guides {

/// A guide is hit within this many screen points of its line.
inline constexpr double k_hit_points = 3.0;
/// A press on a guide that moves no farther than this before the release is a click.
inline constexpr float k_click_points = 3.0f;
/// The readout box keeps this far from the pointer and from the canvas edges.
inline constexpr float k_readout_gap = 12.0f;
inline constexpr float k_readout_margin = 3.0f;

/// The guide gesture in progress.
struct GuideDrag {
  /// The guide's spread; none for a new guide dragged out of a ruler.
  std::optional<doc::SpreadRef> spread;
  std::size_t page = 0;
  std::size_t index = 0;
  bool pointer_known = false;
  ui::Vec2 pointer;
  bool vertical = false;
  /// The modifier keys of the latest frame.
  ui::Modifiers mods;
  [[nodiscard]] bool is_new() const noexcept { return !spread.has_value(); }
  [[nodiscard]] doc::GuideSel sel() const noexcept {
    return {spread.value_or(doc::SpreadRef{}), page, index};
  }
};

/// The press on an existing guide: where, and whether Shift was held (a click then toggles).
struct GuidePress {
  ui::Vec2 at;
  bool toggle = false;
};

/// Where a dragged guide would land in this frame.
struct GuideSpot {
  doc::SpreadRef spread;
  std::vector<engine::Overlay> marks;
  /// The pointer in the spread's coordinates, and the snapped point.
  geom::Point raw;
  geom::Point point;
  ui::Vec2 screen;
};

/// The guides in motion and the drag's offset in points.
struct MovingGuides {
  std::vector<doc::GuideSel> guides;
  double dx = 0.0;
  double dy = 0.0;
};

/// An editable guide under a screen point.
struct GuideHit {
  doc::SpreadRef spread;
  std::size_t page = 0;
  std::size_t index = 0;
  bool vertical = false;
  friend bool operator==(const GuideHit&, const GuideHit&) = default;
};

/// {"kind": "doc" or "parent", "index": n}: a spread as the guide and layout commands take it.
[[nodiscard]] base::json::Value spread_json(doc::SpreadRef spread);

/// The gesture for one frame; true when it took the frame's pointer input.
bool guide_drag(AppCore& app, ui::Context& ctx, const input::Response& response,
                const ui::Rect& canvas, const Xf& xf);
/// The stored records of a pane.
[[nodiscard]] const GuideDrag* drag_of(ui::Context& ctx, std::uint8_t pane);
[[nodiscard]] const GuidePress* press_of(ui::Context& ctx, std::uint8_t pane);

/// The first editable guide whose line passes within `k_hit_points` of the screen point.
[[nodiscard]] std::optional<GuideHit> guide_at(const AppCore& app, const Xf& xf, float x, float y);
/// Where the drag's guide would land; none without a pointer, a document or a laid-out spread.
[[nodiscard]] std::optional<GuideSpot> guide_spot(const AppCore& app, const Xf& xf,
                                                  const GuideDrag& drag);
/// A spread point with the guide's coordinate rounded to the nearest minor tick of the ruler that
/// runs along it; none when there are no pieces, no usable step or the result is not finite.
[[nodiscard]] std::optional<geom::Point> ruler_tick_of(const doc::Document& document,
                                                       const tools::SpreadSlot& slot, bool vertical,
                                                       double zoom, double x, double y);
/// More than one guide is selected and this is one of them.
[[nodiscard]] bool drags_group(const AppCore& app, const doc::GuideSel& guide);
/// From a dragged existing guide's stored position to its snapped spot with the pointer at (x, y).
[[nodiscard]] std::optional<std::pair<double, double>> guide_drag_delta(const AppCore& app,
                                                                        const Xf& xf, const GuideDrag& drag,
                                                                        float x, float y);
/// The guides an existing guide's drag moves now, once it left the click distance inside the canvas.
[[nodiscard]] std::optional<MovingGuides> moving_guides(const AppCore& app, const Xf& xf,
                                                        const ui::Rect& canvas, const GuideDrag& drag,
                                                        const GuidePress& press);
/// "X: 3p0" for a vertical guide, "Y: …" for a horizontal one, in the document's ruler units.
[[nodiscard]] std::optional<std::string> guide_readout(const AppCore& app, const Xf& xf,
                                                       const GuideDrag& drag);
/// The top-left corner of a readout box of the size near the pointer, kept inside the canvas.
[[nodiscard]] ui::Vec2 readout_at(const ui::Rect& canvas, float x, float y, float width,
                                  float height) noexcept;
/// The tools' hit test finds a page item at the screen point.
[[nodiscard]] bool over_item(const AppCore& app, const Xf& xf, float x, float y);

/// The guides layer: the page decorations with the guides in motion, then the drag's preview (a new
/// guide's line, the snap marks and the readout).
void draw_guides_layer(CanvasCore& app, ui::Context& ctx, ui::Painter& painter, const Xf& xf,
                       const doc::Document& document, const engine::CanvasLayout& layout,
                       const ui::Rect& canvas, const theme::Tokens& tokens);

}  // namespace vt::app_ui::canvas::guides
