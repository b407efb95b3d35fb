/*
 * Turns a press, a drag and a release into a new frame or line, reported as actions. The press
 * fixes the start, the first drag past the threshold emits Begin, and each accepted drag emits a
 * Preview; the release then commits, or asks for a size when nothing was dragged. Three snapping
 * functions adjust the dragged box or line end and supply the overlays. Start and pointer are kept
 * in canvas coordinates, while the previewed geometry is in those of the spread under the start.
 */
#include "tools/frame/frame.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/tool_catalog.h"
#include "geom/snap.h"
#include "geom/units.h"
#include "tools/context.h"
#include "tools/create.h"
#include "tools/layout.h"
#include "tools/snap/snap.h"

namespace vt::tools::frame {
namespace {

using base::json::Value;

// An offset of 0 says that the axis did not snap, so it counts the same as one that is not finite.
bool usable(double v) noexcept { return v != 0.0 && std::isfinite(v); }

Value point_json(geom::Point p) { return Value::array({p.x, p.y}); }

/// The edge of [low, high] that moves in a drag from `start`: the one not at the start (within
/// 1e-4), or the farther when neither is.
std::uint32_t free_edge(double low, double high, double start) noexcept {
  // For the range 100 to 180 and a start of 100, the low edge is anchored and the high edge moves.
  const bool low_anchored = std::fabs(low - start) <= 1e-4, high_anchored = std::fabs(high - start) <= 1e-4;
  if (low_anchored && !high_anchored) return snap::k_high;
  if (high_anchored && !low_anchored) return snap::k_low;
  // Both edges at the start mean a box without extent on this axis, which has no edge to snap.
  if (low_anchored && high_anchored) return 0;
  return std::fabs(high - start) >= std::fabs(low - start) ? snap::k_high : snap::k_low;
}

/// From the centre, the edge on the pointer's side; none for a box without extent.
std::uint32_t pointer_edge(double low, double high, double delta) noexcept {
  // The negation also covers a NaN extent.
  if (!(high - low > 1e-9)) return 0;
  return delta >= 0.0 ? snap::k_high : snap::k_low;
}

// The same mask later goes to nudge_edges, so the edges offered for snapping are the ones that
// move.
snap::EdgeFlags flags_of(std::uint32_t mask) noexcept {
  return {(mask & snap::k_low) != 0, (mask & snap::k_center) != 0, (mask & snap::k_high) != 0};
}

snap::SnapQuery point_query(doc::SpreadRef spread, geom::Point e) {
  snap::SnapQuery q;
  q.spread = spread;
  // A point is queried as a box of no size, so its low, centre and high edges all lie at the same
  // place.
  q.rect = geom::Rect::from_point(e);
  q.anchor = e;
  q.x_edges = q.y_edges = {true, true, true};
  q.mode = snap::Mode::draw;
  return q;
}

/// The point at length `length` from `s` in the direction of `e`; `e` when there is none.
geom::Point at_length(geom::Point s, geom::Point e, double length) {
  const geom::Vec2 d = e - s;
  const double l = d.hypot();
  // Without a direction, or with a value that is not finite, the scaling below would divide by
  // almost nothing or spread the bad value.
  if (!(l > 1e-9) || !std::isfinite(l) || !std::isfinite(length)) return e;
  return s + d * (length / l);
}

}  // namespace

DragRect snapped_drag_rect(const engine::ToolContext& ctx, doc::SpreadRef spread, engine::Mods mods,
                           geom::Point s, geom::Point e) {
  // 1.
  const double raw_dx = e.x - s.x, raw_dy = e.y - s.y;
  // The raw distances are kept because Shift makes dx and dy equally long, after which they no
  // longer tell which axis leads.
  double dx = raw_dx, dy = raw_dy;
  if (mods.shift) {
    // The longer side sets the square and each axis keeps its sign: (30, -10) becomes (30, -30).
    const double m = std::fmax(std::fabs(dx), std::fabs(dy));
    dx = std::copysign(m, dx);
    dy = std::copysign(m, dy);
  }
  // 2.
  DragRect out;
  // With Alt the start is the centre, so a drag of (30, 10) gives a box of 60 by 20.
  out.rect = mods.alt ? geom::Rect{s.x - std::fabs(dx), s.y - std::fabs(dy), s.x + std::fabs(dx), s.y + std::fabs(dy)}
                      : geom::Rect::from_points(s, {s.x + dx, s.y + dy});
  // 3.
  if (!ctx.snap.any()) return out;
  // 4.
  const geom::Rect& r = out.rect;
  // The two helpers differ because a box drawn from its centre has no edge at the start; the
  // pointer's side decides there.
  std::uint32_t x_mask = mods.alt ? pointer_edge(r.x0, r.x1, raw_dx) : free_edge(r.x0, r.x1, s.x);
  std::uint32_t y_mask = mods.alt ? pointer_edge(r.y0, r.y1, raw_dy) : free_edge(r.y0, r.y1, s.y);
  // 5.
  const bool x_dominant = std::fabs(raw_dx) >= std::fabs(raw_dy);
  // Under Shift only the leading axis may snap, x on a tie. The other is rebuilt from it in step
  // 7, and an offset of its own would break the square.
  if (mods.shift) (x_dominant ? y_mask : x_mask) = 0;
  // 6.
  snap::SnapQuery q;
  q.spread = spread;
  q.rect = r;
  q.anchor = e;
  q.x_edges = flags_of(x_mask);
  q.y_edges = flags_of(y_mask);
  // A size is offered only on an axis with a moving edge, so a switched-off axis cannot match a
  // size.
  if (x_mask) q.width = r.width();
  if (y_mask) q.height = r.height();
  q.mode = snap::Mode::draw;
  snap::Snap hit = snap::snap(ctx, q);
  const geom::Rect snapped = snap::nudge_edges(r, x_mask, y_mask, hit.dx, hit.dy);
  geom::Rect result = snapped;
  // 7. Square again from the axis that snapped.
  if (mods.shift) {
    if (mods.alt) {
      // The snapped edge gives the new half side. With the centre at 100 and the right edge moved
      // from 130 to 132, half is 32 and the box spans 68 to 132.
      const double edge = x_dominant ? ((x_mask & snap::k_high) ? snapped.x1 : snapped.x0)
                                     : ((y_mask & snap::k_high) ? snapped.y1 : snapped.y0);
      const double half = std::fabs(edge - (x_dominant ? s.x : s.y));
      if (std::isfinite(half)) result = {s.x - half, s.y - half, s.x + half, s.y + half};
    } else {
      // The start corner stays put and the other axis is laid out from it towards the drag. A drag
      // of (30, -10) from the origin whose width snaps to 32 gives y from -32 to 0.
      const double size = x_dominant ? snapped.width() : snapped.height();
      // A size that is not finite leaves the box as it was nudged.
      if (std::isfinite(size)) {
        if (x_dominant) {
          result.y0 = dy >= 0.0 ? s.y : s.y - size;
          result.y1 = result.y0 + size;
        } else {
          result.x0 = dx >= 0.0 ? s.x : s.x - size;
          result.x1 = result.x0 + size;
        }
      }
    }
  }
  // 8. Dimension marks follow the box as finally drawn.
  snap::lay_dimension_guides(hit.overlays, layout_of(ctx).xf(spread), q.rect, result, x_mask, y_mask,
                             hit.size_change_x, hit.size_change_y);
  out.rect = result;
  out.overlays = std::move(hit.overlays);
  return out;
}

geom::Point snap_free_line(const engine::ToolContext& ctx, doc::SpreadRef spread,
                           std::vector<engine::Overlay>& overlays, geom::Point s, geom::Point e) {
  const double length = (e - s).hypot();
  // 1.
  snap::SnapQuery q = point_query(spread, e);
  // The line's length goes in as the width, so a size match concerns the length and not the extent
  // in x.
  q.width = length;
  snap::Snap hit = snap::snap(ctx, q);
  // 2. An axis that matched a length moved by the length change, not onto a target: its offset is
  // not a position.
  const std::optional<double> change = hit.size_change_x ? hit.size_change_x : hit.size_change_y;
  const std::optional<double> ox = !hit.size_change_x && usable(hit.dx) ? std::optional(hit.dx) : std::nullopt;
  const std::optional<double> oy = !hit.size_change_y && usable(hit.dy) ? std::optional(hit.dy) : std::nullopt;
  geom::Point end = e;
  bool used_change = false;
  // Position offsets alone are added as they are. ox and oy together already imply that no length
  // matched.
  if ((ox && oy) || ((ox || oy) && !change)) {
    end = {e.x + ox.value_or(0.0), e.y + oy.value_or(0.0)};
  } else if (change && !ox && !oy) {
    // A length match alone stretches the line along its direction: from the origin to (30, 40)
    // with a change of 5, the length becomes 55 and the end (33, 44).
    end = at_length(s, e, length + *change);
    // at_length returns e when the line has no direction, and then there is no matched length to
    // mark.
    used_change = end != e;
  } else if (change) {
    // One coordinate is taken from the snap, the other solved for the matched length, on the side
    // of the end as dragged.
    const double want = length + *change;
    if (ox) {
      end.x = e.x + *ox;
      // Pythagoras gives the other coordinate: for a wanted length of 50 and an x distance of 30,
      // rest is 1600 and y lies 40 from the start. A negative rest means the snapped x is already
      // farther than the length, so the x snap stays and the length match is dropped.
      const double rest = want * want - (end.x - s.x) * (end.x - s.x);
      if (rest >= 0.0) end.y = s.y + std::copysign(std::sqrt(rest), e.y - s.y), used_change = true;
    } else {
      end.y = e.y + *oy;
      const double rest = want * want - (end.y - s.y) * (end.y - s.y);
      if (rest >= 0.0) end.x = s.x + std::copysign(std::sqrt(rest), e.x - s.x), used_change = true;
    }
  }
  // 3.
  for (engine::Overlay& o : hit.overlays) overlays.push_back(std::move(o));
  // used_change is set only in branches where change holds a value, so reading it here is valid.
  if (used_change) snap::lay_line_dimension(overlays, layout_of(ctx).xf(spread), s, e, end, *change);
  return end;
}

geom::Point snap_shift_line(const engine::ToolContext& ctx, doc::SpreadRef spread,
                            std::vector<engine::Overlay>& overlays, geom::Point s, geom::Point e) {
  const geom::Vec2 d = e - s;
  const double length = d.hypot();
  // 1.
  snap::Snap hit = snap::snap(ctx, point_query(spread, e));
  // 2. Along the line only: an offset on an axis the line runs along slides the end on the line.
  if (length > 1e-9 && std::isfinite(length)) {
    const geom::Vec2 u = d * (1.0 / length);
    // A component near 0 cannot be reached by sliding along the line, and it would be the divisor
    // below. A horizontal line therefore ignores offsets in y.
    const bool along_x = usable(hit.dx) && std::fabs(u.x) > 1e-9;
    const bool along_y = usable(hit.dy) && std::fabs(u.y) > 1e-9;
    if (along_x || along_y) {
      // When both axes offer a target, the smaller offset wins; sliding the end can meet only one
      // of them in general.
      const bool use_x = along_x && (!along_y || std::fabs(hit.dx) <= std::fabs(hit.dy));
      // t is the distance along the line that moves the chosen coordinate by its offset. At 45
      // degrees a dx of 3 gives about 4.24, and the end moves by (3, 3).
      const double t = use_x ? hit.dx / u.x : hit.dy / u.y;
      for (engine::Overlay& o : hit.overlays) overlays.push_back(std::move(o));
      return e + u * t;
    }
  }
  // 3.
  snap::SnapQuery q = point_query(spread, e);
  // Lengths are tried only after no position could be used, so a position target takes precedence.
  q.width = length;
  snap::Snap by_length = snap::snap(ctx, q);
  const std::optional<double> change = by_length.size_change_x ? by_length.size_change_x : by_length.size_change_y;
  // Offsets from this second query are not used; without a length match the end stays where it
  // was.
  if (!change) return e;
  const geom::Point end = at_length(s, e, length + *change);
  for (engine::Overlay& o : by_length.overlays) overlays.push_back(std::move(o));
  snap::lay_line_dimension(overlays, layout_of(ctx).xf(spread), s, e, end, *change);
  return end;
}

// [SECTION] The tool

FrameTool::FrameTool(std::string_view id) {
  const engine::ToolInfo* info = engine::catalog::tool_info(id);
  // An unknown id falls back to rectangleFrame, whose catalog entry must therefore exist. The kind
  // is then worked out from the id actually adopted.
  id_ = info ? info->id : engine::catalog::tool_info("rectangleFrame")->id;
  kind_ = kind(id_);
}

Kind FrameTool::kind(std::string_view id) noexcept {
  struct Row {
    std::string_view id;
    Kind kind;
  };
  static constexpr Row k_rows[] = {
      {"rectangle", {"rectangle", "unassigned"}},    {"ellipse", {"ellipse", "unassigned"}},
      {"polygon", {"polygon", "unassigned"}},        {"rectangleFrame", {"rectangle", "graphic"}},
      {"ellipseFrame", {"ellipse", "graphic"}},      {"polygonFrame", {"polygon", "graphic"}},
  };
  for (const Row& r : k_rows)
    if (r.id == id) return r.kind;
  // The line tool has no row, so every id outside the table ends up here.
  return {"line", "unassigned"};
}

engine::Action FrameTool::preview(const engine::JsonValue& spread, const geom::Rect& rect) const {
  Value params = {{"spread", *spread},
                  {"shape", std::string(kind_.shape)},
                  {"content", std::string(kind_.content)},
                  {"rect", rect_json(rect)}};
  // The product is taken in 64 bits, so large counts cannot wrap to a small number. One column by
  // one row is a plain frame and not a grid.
  if (static_cast<std::uint64_t>(cols_) * rows_ < 2) return engine::action::Preview{"frame.create", std::move(params)};
  params["cols"] = cols_;
  params["rows"] = rows_;
  return engine::action::Preview{"frame.grid", std::move(params)};
}

engine::Actions FrameTool::pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) {
  const CanvasLayout& layout = layout_of(ctx);
  switch (event.phase) {
    case engine::PointerPhase::down: {
      // 1.
      start_ = event.pos;
      // Snapping works in spread coordinates, so the result goes back to the canvas. A press
      // outside every spread keeps its raw position.
      if (const std::optional<SpreadPoint> under = layout.spread_at(event.pos); under && ctx.snap.any())
        start_ = layout.to_canvas(under->spread, snap::snap_point(ctx, under->spread, under->at).point);
      pressed_ = true;
      pointer_ = event.pos;
      dragging_ = false;
      // Every press starts again from a single frame, whatever grid the last drag ended with.
      cols_ = rows_ = 1;
      spread_.reset();
      return {};
    }
    case engine::PointerPhase::drag: return drag(ctx, event);
    case engine::PointerPhase::up: return release(ctx);
    default: return {};
  }
}

engine::Actions FrameTool::drag(const engine::ToolContext& ctx, const engine::PointerEvent& event) {
  // 2.
  if (!pressed_) return {};
  pointer_ = event.pos;
  // The threshold holds only until the drag has begun; moving back near the start afterwards still
  // updates the preview.
  if (!dragging_ && pointer_.distance(start_) < tol(ctx, k_drag_threshold_px)) return {};
  const CanvasLayout& layout = layout_of(ctx);
  // The spread is looked up under the start and not the pointer, so dragging onto another spread
  // keeps the new item on the first one.
  const std::optional<SpreadPoint> under = layout.spread_at(start_);
  if (!under) return {};
  overlays_.clear();
  engine::Actions out;
  if (!dragging_) {
    dragging_ = true;
    const engine::ToolInfo* info = engine::catalog::tool_info(id_);
    std::string_view label = info ? info->label : "Frame";
    // Drops the five characters of the ending, so "Line Tool" gives "Create Line".
    if (label.ends_with(" Tool")) label.remove_suffix(5);
    out.emplace_back(engine::action::Begin{fmt::format("Create {}", label)});
  }
  const geom::Point s = under->at;
  geom::Point e = layout.to_spread(under->spread, event.pos);
  // Kept together with rect_ so that an arrow key can repeat the preview without a pointer event.
  spread_ = engine::JsonValue(spread_json(under->spread));
  if (!kind_.is_line()) {
    // 3.
    DragRect r = snapped_drag_rect(ctx, under->spread, event.mods, s, e);
    overlays_ = std::move(r.overlays);
    rect_ = r.rect;
    out.push_back(preview(*spread_, rect_));
    return out;
  }
  // 4.
  if (!event.mods.shift) {
    if (ctx.snap.any()) e = snap_free_line(ctx, under->spread, overlays_, s, e);
  } else {
    // The angle is fixed before snapping, and snap_shift_line then moves the end only along that
    // direction.
    e = s + geom::constrain_angle(e - s, 45.0);
    if (ctx.snap.any()) e = snap_shift_line(ctx, under->spread, overlays_, s, e);
  }
  // For a line this box only feeds the size label, since the arrow keys skip lines.
  rect_ = geom::Rect::from_points(s, e);
  out.emplace_back(engine::action::Preview{
      "line.create", Value{{"spread", **spread_}, {"a", point_json(s)}, {"b", point_json(e)}}});
  return out;
}

engine::Actions FrameTool::release(const engine::ToolContext& ctx) {
  // 5. Only a press this tool saw ends here: a release after a tool switch or a borrowed tool's
  // gesture has no start point of its own.
  if (!pressed_) return {};
  overlays_.clear();
  // Read before the flags are cleared, because it decides between committing and opening the
  // dialog.
  const bool was_dragging = dragging_;
  dragging_ = pressed_ = false;
  if (was_dragging) return {engine::action::Commit{}};
  const CanvasLayout& layout = layout_of(ctx);
  const std::optional<SpreadPoint> under = layout.spread_at(start_);
  // A click outside every spread has nowhere to put a frame and does nothing.
  if (!under) return {};
  Value params = {{"spread", spread_json(under->spread)},
                  {"shape", std::string(kind_.shape)},
                  {"content", std::string(kind_.content)},
                  {"x", under->at.x},
                  {"y", under->at.y},
                  {"width", k_click_size},
                  {"height", k_click_size}};
  return {engine::action::Dialog{"frameSize", std::move(params)}};
}

engine::Actions FrameTool::key(const engine::ToolContext&, engine::ToolKey key, engine::Mods) {
  // Escape gives the drag up, the interaction with it.
  if (key == engine::ToolKey::escape && dragging_) {
    overlays_.clear();
    // Clearing pressed_ as well makes the remaining drag and release events of this gesture pass
    // without effect until the next press.
    dragging_ = pressed_ = false;
    spread_.reset();
    return {engine::action::Cancel{}};
  }
  // Arrow keys count only during a frame drag that has already produced a preview; otherwise the
  // key is left unhandled.
  if (!dragging_ || kind_.is_line() || !spread_) return {};
  const std::uint32_t cols = cols_, rows = rows_;
  switch (key) {
    case engine::ToolKey::up: ++rows_; break;
    // The count is at least 1, so the unsigned subtraction reaches 0 at the lowest and never
    // wraps; max then brings it back to 1.
    case engine::ToolKey::down: rows_ = std::max<std::uint32_t>(rows_ - 1, 1); break;
    case engine::ToolKey::left: cols_ = std::max<std::uint32_t>(cols_ - 1, 1); break;
    case engine::ToolKey::right: ++cols_; break;
    default: return {};
  }
  // An arrow that changes nothing is still the drag's: the canvas must not nudge the selection.
  if (cols == cols_ && rows == rows_) return {engine::action::Handled{}};
  // Sends the last rectangle again with the new counts.
  return {preview(*spread_, rect_)};
}

std::vector<engine::Overlay> FrameTool::overlays(const engine::ToolContext& ctx) {
  if (!dragging_ || !spread_) return {};
  // A copy, so the stored overlays remain for the next call until a drag replaces them.
  std::vector<engine::Overlay> out = overlays_;
  // Heights use the document's vertical unit and widths the context's, so the two lines of the
  // label can differ in unit.
  const geom::Unit vertical = ctx.document->settings.vertical_units;
  out.emplace_back(engine::overlay::Label{
      pointer_, fmt::format("W: {}\nH: {}", geom::format_measure_prec(std::fabs(rect_.x1 - rect_.x0), ctx.unit, 2),
                            geom::format_measure_prec(std::fabs(rect_.y1 - rect_.y0), vertical, 2))});
  return out;
}

}  // namespace vt::tools::frame
