// The step each gesture takes on a drag event. Every step is computed from the gesture's start and
// the pointer now, never from the previous step, so its one preview replaces the last on the
// document as the gesture found it.

#include "base/json.h"

#include <cmath>

#include "tools/context.h"
#include "tools/create.h"
#include "tools/layout.h"
#include "tools/select/select.h"
#include "tools/select/select_internal.h"
#include "tools/snap/snap.h"
#include "tools/xform/xform.h"

namespace vt::tools::select {
namespace {

using base::json::Value;
using engine::Actions;
using engine::PointerEvent;
namespace act = engine::action;

// Degrees in one radian, 180 / pi: atan2 gives radians, while the rotation steps and the command's
// angle are in degrees.
constexpr double k_degrees = 57.29577951308232;

double distance(geom::Point a, geom::Point b) noexcept { return std::hypot(a.x - b.x, a.y - b.y); }

// Masks are kept as bits while edges are swapped or switched off; the snap query wants them as
// three flags, in the order low, centre, high.
snap::EdgeFlags flags_of(std::uint32_t mask) noexcept {
  return {(mask & snap::k_low) != 0, (mask & snap::k_center) != 0, (mask & snap::k_high) != 0};
}

/// The edges of each axis that a handle moves.
std::uint32_t x_edges_of(std::uint8_t h) noexcept {
  // Handles are numbered round the box from 0 at the corner of low x and low y: 1 is the middle of
  // the low y side, 2 the next corner, 3 the high x side, and so on to 7 on the low x side. Even
  // numbers are corners, odd ones sides.
  if (h == 0 || h == 6 || h == 7) return snap::k_low;
  if (h >= 2 && h <= 4) return snap::k_high;
  return 0;
}
// Handles 3 and 7 move no y edge, as 1 and 5 move no x edge. Corner 4 gives the high edge on both
// axes.
std::uint32_t y_edges_of(std::uint8_t h) noexcept {
  if (h <= 2) return snap::k_low;
  if (h >= 4 && h <= 6) return snap::k_high;
  return 0;
}

/// A box flipped past its opposite edge, turned the right way round for snapping, with the flags of
/// the edges that swapped sides swapped too.
struct Upright {
  geom::Rect box;
  // These name edges of the box as it stands here, after turning, not of the rectangle it came
  // from.
  std::uint32_t x_mask = 0, y_mask = 0;
  // Kept so that unflip can put the edges back in their dragged order.
  bool flip_x = false, flip_y = false;
};
// The centre bit stays, since the centre is the same whichever way round the box is.
std::uint32_t swap_ends(std::uint32_t mask) noexcept {
  return (mask & snap::k_center) | ((mask & snap::k_low) ? snap::k_high : 0) | ((mask & snap::k_high) ? snap::k_low : 0);
}
// Dragging the high x edge from 80 to 30 past a low edge at 50 gives x0 50 and x1 30. The result
// is a box from 30 to 50 whose moving edge is now the low one, with flip_x set. An edge lying
// exactly on its opposite doesn't count as flipped.
Upright upright(const geom::Rect& r, std::uint32_t x_mask, std::uint32_t y_mask) noexcept {
  Upright u{r, x_mask, y_mask, r.x0 > r.x1, r.y0 > r.y1};
  if (u.flip_x) std::swap(u.box.x0, u.box.x1), u.x_mask = swap_ends(x_mask);
  if (u.flip_y) std::swap(u.box.y0, u.box.y1), u.y_mask = swap_ends(y_mask);
  return u;
}
// Undoes the swap of upright after snapping, so a mirrored box reaches the command still mirrored.
// u must be the value the box was made from.
geom::Rect unflip(geom::Rect r, const Upright& u) noexcept {
  if (u.flip_x) std::swap(r.x0, r.x1);
  if (u.flip_y) std::swap(r.y0, r.y1);
  return r;
}

}  // namespace

// Quarter turns at which the spread is shown; a spread without a place in the layout counts as
// unturned.
std::uint8_t quarter_turns(const engine::ToolContext& ctx, doc::SpreadRef spread) {
  const SpreadSlot* slot = layout_of(ctx).slot(spread);
  return slot ? slot->rotation : 0;
}

// The union, in canvas coordinates, of what each selected item shows. Items that are gone, have no
// canvas transform or have no bounds are passed over, and the result is empty when none is left.
// An item at an angle adds its upright bounding box.
std::optional<geom::Rect> selection_visible_bounds(const engine::ToolContext& ctx) {
  std::optional<geom::Rect> all;
  for (const doc::ItemId id : ctx.selection.items) {
    const doc::Item* item = ctx.document->item(id);
    const std::optional<geom::Affine> xf = item ? item_canvas_xf(ctx, id) : std::nullopt;
    if (!xf) continue;
    const std::optional<geom::Rect> moving = snap::moving_bounds(*item);
    if (!moving) continue;
    const geom::Rect box = xf->transform_rect_bbox(*moving);
    // One box that isn't finite would spoil the whole union, so it is left out.
    if (box.is_finite()) all = all ? all->union_with(box) : box;
  }
  return all;
}

// Carries a canvas box into the spread's coordinates. On a spread shown turned by a quarter, width
// and height change places.
geom::Rect to_spread_box(const engine::ToolContext& ctx, doc::SpreadRef spread, const geom::Rect& r) {
  return layout_of(ctx).xf(spread).inverse().transform_rect_bbox(r);
}

// The alternative held by drag_ is the whole state of the gesture, and at most one branch runs.
// The steps below get references into drag_, so a step must not assign to it while it still reads
// its argument. States without a branch, such as idle, send nothing.
Actions SelectionTool::pointer_drag(const engine::ToolContext& ctx, const PointerEvent& e) {
  if (const auto* press = std::get_if<drag::Press>(&drag_)) {
    // Until the pointer has gone this far the press may still turn out to be a click. The
    // threshold is in pixels and tol brings it to canvas units, so it feels the same at any zoom.
    if (distance(e.pos, press->start) < tol(ctx, k_drag_threshold_px)) return {};
    // press put these two off for a release without a drag, which this no longer is.
    pending_toggle_.reset();
    pending_key_.reset();
    // A press beside the selection, or one that left nothing selected to move, draws a marquee. It
    // starts at the press and not at the point where the threshold was crossed.
    if (!press->on_selection || ctx.selection.items.empty()) {
      drag_ = drag::Marquee{press->start, e.pos};
      return {};
    }
    return start_move(ctx, e);
  }
  if (auto* m = std::get_if<drag::Marquee>(&drag_)) {
    // Nothing is sent while the marquee grows; release reads this corner.
    m->current = e.pos;
    return {};
  }
  if (const auto* m = std::get_if<drag::Moving>(&drag_)) return pointer_drag_move(ctx, *m, e);
  if (const auto* r = std::get_if<drag::Resizing>(&drag_)) return resize_step(ctx, *r, e);
  if (const auto* r = std::get_if<drag::ResizingContent>(&drag_)) {
    // The spread or the item may have gone since the press.
    if (!layout_of(ctx).slot(r->spread) || !ctx.document->item(r->item)) return {};
    const geom::Rect to = resize_rect(r->bounds, r->handle, e.mods, layout_of(ctx).to_spread(r->spread, e.pos));
    return {act::Preview{"transform.set", Value{{"ids", ids_json(std::span(&r->item, 1))},
                                                 {"content", true},
                                                 {"bounds", rect_json(to)}}}};
  }
  if (const auto* r = std::get_if<drag::Rotating>(&drag_)) return rotate_step(ctx, *r, e);
  if (const auto* a = std::get_if<drag::AnchorDrag>(&drag_)) return anchor_step(ctx, *a, e);
  if (const auto* b = std::get_if<drag::BracketDrag>(&drag_)) return bracket_step(ctx, *b, e);
  if (const auto* c = std::get_if<drag::CornerDrag>(&drag_)) return corner_step(ctx, *c, e);
  return {};
}

// Needs drag_ to hold a press and the selection not to be empty; pointer_drag has checked both. It
// turns the press into a move and returns the opening actions together with the first preview.
Actions SelectionTool::start_move(const engine::ToolContext& ctx, const PointerEvent& e) {
  const doc::Document& d = *ctx.document;
  const auto* press = std::get_if<drag::Press>(&drag_);
  bool content = false;
  // The content moves only if the press was meant for it and some selected item has any; otherwise
  // the items move whole.
  if (press->content)
    for (const doc::ItemId id : ctx.selection.items) content = content || holds_content(d.item(id));
  std::optional<doc::SpreadRef> origin;
  // The first selected item decides the spread the move is measured in. If it isn't found, origin
  // stays empty and each step sends nothing.
  if (const std::optional<doc::ItemLoc> loc = d.find(ctx.selection.items.front())) origin = loc->spread;
  // Copied before drag_ is assigned below, which destroys the press that the pointer refers to.
  const geom::Point start = press->start;
  drag_ = drag::Moving{origin, content ? content_bounds(ctx) : selection_visible_bounds(ctx), ctx.selection.items,
                       start, content};
  Actions out;
  if (content) {
    out.push_back(act::Begin{"Move Content"});
  } else {
    // Whole items are about to move while their content is selected, so the selection is first set
    // back to the items, ahead of the Begin.
    if (ctx.selection.content) out.push_back(execute("selection.set", select_ids(ctx.selection.items)));
    out.push_back(act::Begin{e.mods.alt ? "Duplicate" : "Move"});
  }
  // drag_ is a move by now, so this call goes straight to pointer_drag_move. Without it the event
  // that crossed the threshold would show no movement.
  for (engine::Action& a : pointer_drag(ctx, e)) out.push_back(std::move(a));
  return out;
}

// Two values are carried side by side: d, the shift in the origin spread's axes, and t, where the
// box's corner lands in the target spread. While both spreads are the same d is used, which spares
// it the rounding of a trip over the canvas; otherwise t is.
Actions SelectionTool::pointer_drag_move(const engine::ToolContext& ctx, const drag::Moving& m, const PointerEvent& e) {
  feedback_.clear();
  if (!m.origin) return {};
  const CanvasLayout& layout = layout_of(ctx);
  if (!layout.slot(*m.origin)) return {};
  // 1.
  double cx = e.pos.x - m.start.x, cy = e.pos.y - m.start.y;
  // Shift keeps the longer direction: a pointer moved by (30, -10) gives (30, 0). With equal
  // lengths x is the one set to zero.
  const bool x_free = std::fabs(cx) > std::fabs(cy);
  if (e.mods.shift) (x_free ? cy : cx) = 0.0;
  // 2.
  doc::SpreadRef target = *m.origin;
  // Content can't leave its frame's spread, and a pointer over no spread keeps the origin as
  // target.
  if (!m.content)
    if (const std::optional<SpreadPoint> under = layout.spread_at(e.pos)) target = under->spread;
  const bool same = target == *m.origin;
  // 4.
  const geom::Vec2 dd = layout.delta_to_spread(*m.origin, cx, cy);
  geom::Point d{dd.x, dd.y};
  std::optional<geom::Rect> box;
  // Without bounds the origin spread's zero point stands in for the box's corner, so a shift can
  // still be worked out.
  geom::Point b0{0.0, 0.0};
  if (m.bounds) {
    box = to_spread_box(ctx, *m.origin, *m.bounds);
    b0 = box->origin();
  }
  // With two unturned spreads 500 apart in x, a corner at (10, 20) moved by (600, 0) reaches 610
  // across from the first and so (110, 20) in the second. The command then gets dx 100 along with
  // the new spread.
  geom::Point t = layout.to_spread(target, layout.to_canvas(*m.origin, {b0.x + d.x, b0.y + d.y}));
  // 5. The command key moves freely; with Alt the originals stay behind and attract the copy.
  if (box && !e.mods.cmd && ctx.snap.any()) {
    const geom::Point at = same ? geom::Point{b0.x + d.x, b0.y + d.y} : t;
    snap::SnapQuery q;
    q.spread = target;
    q.rect = {at.x, at.y, at.x + box->width(), at.y + box->height()};
    q.anchor = layout.to_spread(target, e.pos);
    const bool duplicate = e.mods.alt && !m.content;
    if (!duplicate) q.listed = m.ids;
    // The shift lock frees one screen axis, which is the spread's other axis when it is shown turned
    // a quarter or three.
    const bool turned = quarter_turns(ctx, target) % 2 == 1;
    // Moving along screen x under Shift, an unturned target snaps x alone; turned by a quarter, it
    // snaps y alone, since that is the axis lying across the screen.
    const bool x_on = !e.mods.shift || (x_free != turned);
    const bool y_on = !e.mods.shift || (x_free == turned);
    q.x_edges = flags_of(x_on ? snap::k_all_edges : 0);
    q.y_edges = flags_of(y_on ? snap::k_all_edges : 0);
    q.mode = snap::Mode::move;
    snap::Snap hit = snap::snap(ctx, q);
    // Refers to whichever value step 6 reads, so the correction lands in the right one.
    geom::Point& moved = same ? d : t;
    // A locked axis takes no correction, and an offset that isn't finite is ignored.
    if (x_on && std::isfinite(hit.dx)) moved.x += hit.dx;
    if (y_on && std::isfinite(hit.dy)) moved.y += hit.dy;
    feedback_ = std::move(hit.overlays);
  }
  // 6.
  const double dx = same ? d.x : t.x - b0.x, dy = same ? d.y : t.y - b0.y;
  Value params{{"dx", dx}, {"dy", dy}};
  if (m.content) {
    params["ids"] = ids_json(m.ids);
    params["content"] = true;
  } else {
    params["copy"] = e.mods.alt;
    if (!same) params["toSpread"] = spread_json(target);
  }
  return {act::Preview{"transform.move", std::move(params)}};
}

// Works in the spread's coordinates from the bounds and handle stored at the press. resize_rect
// gives the plain result r; snapping may then adjust it into to, and r remains the answer whenever
// snapping yields nothing usable.
Actions SelectionTool::resize_step(const engine::ToolContext& ctx, const drag::Resizing& rs, const PointerEvent& e) {
  feedback_.clear();
  const CanvasLayout& layout = layout_of(ctx);
  if (!layout.slot(rs.spread)) return {};
  // 1.
  const geom::Point p = layout.to_spread(rs.spread, e.pos);
  const geom::Rect& from = rs.bounds;
  const std::uint8_t h = rs.handle;
  const geom::Rect r = resize_rect(from, h, e.mods, p);
  // 2.
  const bool distribute = e.mods.space && ctx.selection.items.size() > 1;
  // 3.
  geom::Rect to = r;
  // Space with several items selected spreads them out instead, and then no edge is snapped.
  if (!distribute && ctx.snap.any()) {
    std::uint32_t x_mask = x_edges_of(h), y_mask = y_edges_of(h);
    const double w0 = from.x1 - from.x0, h0 = from.y1 - from.y0;
    // The ratios below divide by these sides, so a box that is nearly flat is never kept in
    // proportion here.
    const bool proportional = w0 > k_min_side && h0 > k_min_side;
    // The axis a proportional corner drag follows: the one the pointer stretches more.
    bool x_dominant = y_mask == 0;
    if (x_mask && y_mask) {
      if (!(std::fabs(w0) > k_min_side) || !(std::fabs(h0) > k_min_side)) {
        x_dominant = true;
      } else {
        // Worked out again without Shift, because the proportional box has both axes stretched
        // alike. If 100 by 50 is pulled to 150 by 60, the stretches are 1.5 and 1.2 and x leads.
        // Taking absolute values lets a flipped box compare the same way.
        const geom::Rect free = resize_rect(from, h, {.alt = e.mods.alt}, p);
        x_dominant = std::fabs(free.width() / w0) > std::fabs(free.height() / h0);
      }
    }
    // Only the leading axis may snap; the other side is derived from it afterwards, and a snap of
    // its own would break the proportion.
    if (e.mods.shift) (x_dominant ? y_mask : x_mask) = 0;
    const Upright u = upright(r, x_mask, y_mask);
    snap::SnapQuery q;
    q.spread = rs.spread;
    q.rect = u.box;
    q.anchor = p;
    q.x_edges = flags_of(u.x_mask);
    q.y_edges = flags_of(u.y_mask);
    q.listed = ctx.selection.items;
    // The pad goes only into the sizes offered for matching. What comes back is a change of size,
    // so it can be added to the unpadded box as it is.
    const geom::Vec2 pad = xform::scale_stroke_pad(*ctx.document, ctx.selection);
    q.width = u.box.width() + pad.x;
    q.height = u.box.height() + pad.y;
    q.mode = snap::Mode::resize;
    snap::Snap hit = snap::snap(ctx, q);
    if (e.mods.alt) {
      // From the centre both sides move, so an edge's offset counts twice.
      const auto grown = [](double size, std::optional<double> change, double offset, std::uint32_t mask) {
        // A matched size wins over an edge snap on the same axis.
        if (change && std::isfinite(*change)) return size + *change;
        // An offset of 3 at the high edge makes a side of 100 into 106; at the low edge the same
        // offset makes it 94.
        const double sign = (mask & snap::k_high) ? 1.0 : (mask & snap::k_low) ? -1.0 : 0.0;
        return size + 2.0 * sign * (std::isfinite(offset) ? offset : 0.0);
      };
      double nw = grown(u.box.width(), hit.size_change_x, hit.dx, u.x_mask);
      double nh = grown(u.box.height(), hit.size_change_y, hit.dy, u.y_mask);
      if (e.mods.shift && proportional) {
        // From 100 by 50 with x leading, a new width of 120 gives a height of 60.
        if (x_dominant) nh = nw * h0 / w0;
        else nw = nh * w0 / h0;
      }
      if (std::isfinite(nw) && std::isfinite(nh)) {
        const geom::Point c = from.center();
        // Built round the starting centre, which Alt holds still, and then turned back if the drag
        // had flipped it.
        to = unflip({c.x - nw / 2.0, c.y - nh / 2.0, c.x + nw / 2.0, c.y + nh / 2.0}, u);
      }
    } else {
      to = unflip(snap::nudge_edges(u.box, u.x_mask, u.y_mask, hit.dx, hit.dy), u);
      if (e.mods.shift && proportional) {
        // The sides are taken with their sign, so a box dragged past its opposite edge gives a
        // negative scale. A width going from 100 to 150 gives 1.5, and the whole box is rebuilt
        // from the start with it.
        const double s = x_dominant ? (to.x1 - to.x0) / w0 : (to.y1 - to.y0) / h0;
        if (std::isfinite(s)) to = scaled_rect(from, h, s, false);
      }
    }
    if (!to.is_finite()) to = r;
    // The guides compare two boxes that are both the right way round, while to may be flipped.
    const Upright shown = upright(to, u.x_mask, u.y_mask);
    snap::lay_dimension_guides(hit.overlays, layout.xf(rs.spread), u.box, shown.box, u.x_mask, u.y_mask,
                               hit.size_change_x, hit.size_change_y);
    feedback_ = std::move(hit.overlays);
  }
  // 4.
  return {act::Preview{"transform.resize", Value{{"from", rect_json(from)},
                                                  {"to", rect_json(to)},
                                                  {"content", e.mods.cmd},
                                                  {"distribute", distribute}}}};
}

// The turn is the pointer's direction from the pivot less its direction at the press. Where atan2
// jumps, from 170 to -170 degrees, the difference is -340 instead of 20, which is the same turn;
// rounding to 45 agrees too, as 360 is a multiple of it.
Actions SelectionTool::rotate_step(const engine::ToolContext& ctx, const drag::Rotating& rt, const PointerEvent& e) {
  // 1.
  const double a = std::atan2(e.pos.y - rt.pivot.y, e.pos.x - rt.pivot.x);
  // Cleared before any snapping, because snapped_turn is handed this list for its guides.
  feedback_.clear();
  // 2.
  double deg = (a - rt.start_angle) * k_degrees;
  // Shift goes before snapping to the reference: 67.5 degrees is one and a half steps and becomes
  // 90, -22.5 becomes -45. With neither Shift nor a reference the angle is free.
  if (e.mods.shift) {
    // 3. std::round takes halves away from zero.
    deg = std::round(deg / 45.0) * 45.0;
  } else if (rt.reference) {
    // 4.
    deg = snap::snapped_turn(ctx, *rt.reference, deg, e.pos, rt.pivot, feedback_);
  }
  // 5. Clockwise on screen is a negative angle.
  return {act::Preview{"transform.rotate", Value{{"angle", -deg}}}};
}

// The frame is the copy taken at the press, so its size plus the whole distance dragged is the new
// size, and nothing adds up from step to step.
Actions SelectionTool::corner_step(const engine::ToolContext&, const drag::CornerDrag& c, const PointerEvent& e) {
  const std::optional<double> delta = c.frame.drag_delta(c.diamond, c.start, e.pos);
  if (!delta) return {};
  const geom::CornerOptions shaped = c.frame.dragged(c.diamond, e.mods.shift, c.frame.size(c.diamond) + *delta);
  return {act::Preview{"object.cornerOptions", corners::params(c.frame.id, shaped)}};
}

Actions SelectionTool::bracket_step(const engine::ToolContext& ctx, const drag::BracketDrag& b, const PointerEvent& e) {
  const std::optional<PathTextInfo> info = path_type_of(ctx, b.item);
  if (!info) return {};
  // A path squashed flat has no inverse to carry the pointer onto it.
  if (!(std::fabs(info->xf.determinant()) >= k_min_determinant)) return {};
  // The pointer is taken into the path's own coordinates, where the nearest place on it becomes
  // the new start or end.
  const double s = info->warp.nearest(info->xf.inverse().apply(e.pos));
  return {act::Preview{"type.pathOptions", Value{{"id", b.item.value}, {b.end ? "end" : "start", s}}}};
}

// delta stays in canvas units until the end. An anchor that snaps has its correction taken to the
// canvas, added there, and the sum is converted to the spread once.
Actions SelectionTool::anchor_step(const engine::ToolContext& ctx, const drag::AnchorDrag& an, const PointerEvent& e) {
  feedback_.clear();
  if (!ctx.document->item(an.item)) return {};
  const CanvasLayout& layout = layout_of(ctx);
  geom::Vec2 delta{e.pos.x - an.start.x, e.pos.y - an.start.y};
  // Without a known spread the canvas distance is sent as it is, without snapping.
  if (an.spread) {
    if (!layout.slot(*an.spread)) return {};
    // Only anchors snap; a direction handle follows the pointer freely.
    if (an.handle.empty()) {
      const geom::Vec2 moved = layout.delta_to_spread(*an.spread, delta.x, delta.y);
      // Where the anchor would be without snapping, from its place at the press.
      const geom::Point candidate{an.at.x + moved.x, an.at.y + moved.y};
      snap::SnapQuery q;
      q.spread = *an.spread;
      q.rect = geom::Rect::from_point(candidate);
      q.anchor = candidate;
      // The item is listed so that the query knows which one is being changed.
      q.listed = {an.item};
      q.x_edges = q.y_edges = flags_of(snap::k_all_edges);
      q.mode = snap::Mode::point;
      snap::Snap hit = snap::snap(ctx, q);
      feedback_ = std::move(hit.overlays);
      // Converted as a vector, so the spread's position on the canvas doesn't enter; only its turn
      // and scale do.
      const geom::Vec2 offset = layout.xf(*an.spread).apply_vec({std::isfinite(hit.dx) ? hit.dx : 0.0,
                                                                  std::isfinite(hit.dy) ? hit.dy : 0.0});
      if (std::isfinite(offset.x)) delta.x += offset.x;
      if (std::isfinite(offset.y)) delta.y += offset.y;
    }
    delta = layout.delta_to_spread(*an.spread, delta.x, delta.y);
  }
  Value params{{"id", an.item.value},
               {"anchors", Value::array({Value::array({an.subpath, an.anchor})})},
               {"dx", delta.x},
               {"dy", delta.y}};
  if (!an.handle.empty()) params["handle"] = std::string(an.handle);
  return {act::Preview{"path.moveAnchors", std::move(params)}};
}

}  // namespace vt::tools::select
