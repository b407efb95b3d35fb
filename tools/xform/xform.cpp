/*
 * Turns a press and drag into one undoable-looking sequence of actions: Begin at the press, a
 * Preview per drag step, Commit at the release. The press fixes the centre and the starting point
 * that the rotate, scale and shear arithmetic measures against, so no step builds on the one
 * before it. Rotation and scale then pass their raw result through the snap code, which also
 * supplies the overlays kept until the next pointer step. Scaling works on extents in spread
 * coordinates and turns them back into factors at the end.
 */
#include "tools/xform/xform.h"

#include "base/json.h"

#include <cmath>

#include "engine/tool_catalog.h"
#include "tools/context.h"
#include "tools/layout.h"
#include "tools/snap/snap.h"

namespace vt::tools::xform {
namespace {

using base::json::Value;
using engine::Actions;
using engine::PointerEvent;
namespace act = engine::action;

constexpr double k_degrees = 57.29577951308232;

/// How much a drawn extent exceeds the plain one; 0 unless positive.
double excess(double visible, double plain) noexcept {
  const double e = visible - plain;
  // NaN fails the comparison and infinity the second test, so both give 0.
  return e > 0.0 && std::isfinite(e) ? e : 0.0;
}

snap::EdgeFlags flags_of(std::uint32_t mask) noexcept {
  return {(mask & snap::k_low) != 0, (mask & snap::k_center) != 0, (mask & snap::k_high) != 0};
}

geom::Rect centred(geom::Point c, double w, double h) noexcept {
  return {c.x - w / 2.0, c.y - h / 2.0, c.x + w / 2.0, c.y + h / 2.0};
}

/// A snapped extent: the size change an equal dimension asks for, else twice the moving edge's
/// offset, since the box grows about its centre.
double grown(double size, std::optional<double> change, double offset, std::uint32_t mask) noexcept {
  // The requested change already covers the whole size, so it is added once and takes precedence
  // over the offset.
  if (change && std::isfinite(*change)) return size + *change;
  if (!std::isfinite(offset)) return size;
  // With size 100, a high edge moved by +3 or a low edge moved by -3 both give 106.
  return (mask & snap::k_high) ? size + 2.0 * offset : size - 2.0 * offset;
}

// Returns the catalogue's view rather than the argument, because the tool stores the view itself
// and the caller's characters may not outlive it.
std::string_view catalogue_id(std::string_view id) {
  for (std::string_view known : {"rotate", "scale", "shear"})
    if (id == known) return engine::catalog::tool_info(known)->id;
  return engine::catalog::tool_info("shear")->id;
}

}  // namespace

std::optional<SpreadBounds> selection_spread_bounds(const doc::Document& document, const doc::Selection& selection) {
  std::optional<SpreadBounds> out;
  for (const doc::ItemId id : selection.items) {
    const std::optional<doc::ItemLoc> loc = document.find(id);
    // One unsuitable item voids the whole result; a partial union would misstate the box being
    // scaled.
    if (!loc || loc->path.size() != 1) return std::nullopt;
    if (out && !(out->spread == loc->spread)) return std::nullopt;
    const doc::Item* item = document.item_at(*loc);
    if (!item) return std::nullopt;
    // Identity suffices as the parent transform since nested items were turned away above.
    const std::optional<geom::Rect> own = item->bounds_under(geom::Affine::identity());
    if (!own || !own->is_finite()) return std::nullopt;
    if (out) out->bounds = out->bounds.union_with(*own);
    else out = SpreadBounds{loc->spread, *own};
  }
  return out;
}

geom::Vec2 scale_stroke_pad(const doc::Document& document, const doc::Selection& selection) {
  if (selection.items.size() != 1) return {};
  const doc::Item* item = document.item(selection.items.front());
  if (!item) return {};
  const geom::Rect plain = item->bounds(), drawn = item->visible_bounds();
  return {excess(drawn.width(), plain.width()), excess(drawn.height(), plain.height())};
}

XformTool::XformTool(std::string_view id) : id_(catalogue_id(id)) {}

Actions XformTool::pointer(const engine::ToolContext& ctx, const PointerEvent& e) {
  switch (e.phase) {
    case engine::PointerPhase::down: {
      // 1.
      overlays_.clear();
      base_rotation_.reset();
      const std::optional<geom::Rect> bounds = selection_bounds(ctx);
      // Leaves without a Begin and without setting `pressed_`, which the drag and up cases test
      // first.
      if (!bounds) return {};
      if (id_ == "rotate") base_rotation_ = snap::reference_rotation(ctx);
      pressed_ = true;
      reference_ = bounds->center();
      press_ = e.pos;
      return {act::Begin{id_ == "rotate" ? "Rotate" : id_ == "scale" ? "Scale" : "Shear"}};
    }
    case engine::PointerPhase::drag: {
      // 2.
      if (!pressed_) return {};
      overlays_.clear();
      if (id_ == "rotate") return rotate_step(ctx, e);
      if (id_ == "scale") return scale_step(ctx, e);
      // 4.
      const geom::Vec2 v0 = press_ - reference_, v = e.pos - reference_;
      // The absolute lever makes the angle's sign follow the horizontal movement, whether the
      // press was above or below the centre. A lever of 5 counts as 20, so moving 20 sideways
      // gives atan(1), 45 degrees.
      const double angle = std::atan((v.x - v0.x) / std::fmax(std::fabs(v0.y), k_min_shear_lever)) * k_degrees;
      return {act::Preview{"transform.shear", Value{{"angle", angle}}}};
    }
    case engine::PointerPhase::up:
      // 6.
      overlays_.clear();
      base_rotation_.reset();
      if (!pressed_) return {};
      pressed_ = false;
      // Closes the press's Begin even when no drag came between.
      return {act::Commit{}};
    default: return {};
  }
}

Actions XformTool::rotate_step(const engine::ToolContext& ctx, const PointerEvent& e) {
  // 3. Clockwise on screen is a positive turn here and a negative angle for the command.
  const geom::Vec2 v0 = press_ - reference_, v = e.pos - reference_;
  double a = (v.atan2() - v0.atan2()) * k_degrees;
  // Shift takes priority over snapping: 70 degrees rounds to 90, and no overlays are added.
  if (e.mods.shift) a = std::round(a / 45.0) * 45.0;
  else if (base_rotation_) a = snap::snapped_turn(ctx, *base_rotation_, a, e.pos, reference_, overlays_);
  return {act::Preview{"transform.rotate", Value{{"angle", -a}}}};
}

Actions XformTool::scale_step(const engine::ToolContext& ctx, const PointerEvent& e) {
  // 5. Per axis, the pointer's offset from the centre over the press's, so dragging across the
  // centre flips. A press level with the centre on an axis measures nothing there: that axis keeps
  // its size rather than collapsing to 0 or leaping by the jitter's inverse.
  const geom::Vec2 v0 = press_ - reference_, v = e.pos - reference_;
  const double level = tol(ctx, k_level_press_px);
  const bool x_free = std::fabs(v0.x) >= level, y_free = std::fabs(v0.y) >= level;
  // Pressed 50 right of the centre, a pointer at 75 gives 1.5 and one at -25 gives -0.5.
  double sx = x_free ? v.x / v0.x : 1.0, sy = y_free ? v.y / v0.y : 1.0;
  bool x_dominant = x_free;
  if (e.mods.shift) {
    if (x_free && y_free) x_dominant = std::fabs(sx) >= std::fabs(sy);
    // Only magnitudes enter, so a constrained drag never mirrors: 1.2 and -1.5 become 1.5 on both
    // axes. An axis without a usable press leaves the choice to the other.
    const double s = !y_free ? std::fabs(sx) : !x_free ? std::fabs(sy) : std::fmax(std::fabs(sx), std::fabs(sy));
    sx = sy = s;
  }
  // Kept aside because the extents below are magnitudes.
  const double sign_x = std::copysign(1.0, sx), sign_y = std::copysign(1.0, sy);
  const std::optional<SpreadBounds> sb = selection_spread_bounds(*ctx.document, ctx.selection);
  const CanvasLayout& layout = layout_of(ctx);
  // 5.1
  if (ctx.snap.any() && std::isfinite(sx) && std::isfinite(sy) && sb && sb->bounds.width() > k_min_extent &&
      sb->bounds.height() > k_min_extent && layout.slot(sb->spread)) {
    const double width = sb->bounds.width(), height = sb->bounds.height();
    // 5.2
    double w = std::fabs(sx) * width, h = std::fabs(sy) * height;
    const geom::Point c = sb->bounds.center();
    const geom::Rect box = centred(c, w, h);
    // 5.3 An axis left unscaled does not snap either.
    const bool x_snaps = x_free && (!e.mods.shift || x_dominant);
    // Under shift only the dominant axis snaps; the other is derived from it afterwards.
    const bool y_snaps = y_free && (!e.mods.shift || !x_dominant);
    const geom::Point p = layout.to_spread(sb->spread, e.pos);
    // The pointer's side of the centre picks the moving edge; exactly level counts as high.
    const std::uint32_t x_mask = x_snaps ? (p.x < c.x ? snap::k_low : snap::k_high) : 0;
    const std::uint32_t y_mask = y_snaps ? (p.y < c.y ? snap::k_low : snap::k_high) : 0;
    // 5.4, 5.5
    const geom::Vec2 pad = scale_stroke_pad(*ctx.document, ctx.selection);
    snap::SnapQuery q;
    q.spread = sb->spread;
    q.rect = box;
    q.anchor = p;
    q.x_edges = flags_of(x_mask);
    q.y_edges = flags_of(y_mask);
    q.listed = ctx.selection.items;
    // The query gets the extent as drawn, while the resulting change is applied to the plain `w`.
    if (x_snaps) q.width = w + pad.x;
    if (y_snaps) q.height = h + pad.y;
    q.mode = snap::Mode::resize;
    snap::Snap hit = snap::snap(ctx, q);
    // 5.6
    if (x_snaps) w = grown(w, hit.size_change_x, hit.dx, x_mask);
    if (y_snaps) h = grown(h, hit.size_change_y, hit.dy, y_mask);
    // 5.7
    if (e.mods.shift) {
      // Restores the proportions after the snap: a 200 by 100 box snapped to width 300 gets height
      // 150.
      if (x_dominant) h = height * w / width;
      else w = width * h / height;
    }
    overlays_ = std::move(hit.overlays);
    // 5.8
    if (std::isfinite(w) && std::isfinite(h)) {
      // Only the overlays were moved out of `hit`, so its size changes are still readable here.
      snap::lay_dimension_guides(overlays_, layout.xf(sb->spread), box, centred(c, w, h), x_mask, y_mask,
                                 hit.size_change_x, hit.size_change_y);
      // A collapsed extent leaves the unsnapped factors in place.
      if (w > k_min_extent && h > k_min_extent) {
        sx = sign_x * w / width;
        sy = sign_y * h / height;
      }
    }
  }
  return {act::Preview{"transform.scale", Value{{"sx", sx}, {"sy", sy}}}};
}

}  // namespace vt::tools::xform
