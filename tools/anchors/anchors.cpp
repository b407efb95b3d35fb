/*
 * Turns pointer events into path commands for four anchor tools that share one class. Adding,
 * cutting and deleting finish on the press, while converting keeps the anchor it hit and waits for
 * a drag or a release. Adding and cutting look for a path segment with `segment_at`; deleting and
 * converting look for an anchor. The tool never edits the document itself: it returns actions that
 * name a command and its parameters, with points given in the item's own spread.
 */
#include "tools/anchors/anchors.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/context.h"
#include "tools/layout.h"
#include "tools/select/select.h"

namespace vt::tools::anchors {
namespace {

using base::json::Value;

constexpr std::string_view k_convert_label = "Convert Direction Point";

Value point_json(geom::Point p) { return Value::array({p.x, p.y}); }

/// The selected items in order, else the item under the pointer alone, else none.
std::vector<doc::ItemId> targets(const engine::ToolContext& ctx, geom::Point canvas) {
  // A selection shuts out everything else: a press on an unselected item finds nothing while any
  // item is selected.
  if (!ctx.selection.items.empty()) return ctx.selection.items;
  if (const std::optional<ItemHit> h = hit(ctx, canvas)) return {h->item};
  return {};
}

// Deleting and converting share these three keys; a convert drag adds "to".
Value anchor_params(doc::ItemId item, std::size_t subpath, std::size_t anchor) {
  return Value{{"id", item.value}, {"subpath", subpath}, {"anchor", anchor}};
}

/// Whether the nearest point of the path lies within `limit` of `q`. A cubic stays inside the box
/// of its control points, so only segments whose box comes that close are measured, and a long
/// path costs a box test a segment.
bool passes_within(const geom::PathData& path, geom::Point q, double limit) {
  for (const geom::SubPath& sub : path.subpaths) {
    if (sub.anchors.size() < 2) continue;
    for (std::size_t i = 0, n = sub.segment_count(); i < n; ++i) {
      const geom::CubicBez c = *sub.segment(i);
      // A NaN coordinate compares false and drops out of the box; its segment measures as NaN,
      // never within the limit, so skipping it changes nothing.
      const double dx = std::max({std::min({c.p0.x, c.p1.x, c.p2.x, c.p3.x}) - q.x,
                                  q.x - std::max({c.p0.x, c.p1.x, c.p2.x, c.p3.x}), 0.0});
      const double dy = std::max({std::min({c.p0.y, c.p1.y, c.p2.y, c.p3.y}) - q.y,
                                  q.y - std::max({c.p0.y, c.p1.y, c.p2.y, c.p3.y}), 0.0});
      // For a box from x = 0 to 10 and `q.x` = 13, `dx` is max(-13, 3, 0) = 3. With `dy` 0, a
      // limit of 5 goes on to measure the curve (9 against 25) and a limit of 2 skips it (9
      // against 4).
      if (dx * dx + dy * dy > limit * limit) continue;
      // The accuracy `PathData::nearest` measures with.
      if (std::sqrt(c.nearest(q, 1e-6).distance_sq) <= limit) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<doc::ItemId> segment_at(const engine::ToolContext& ctx, std::span<const doc::ItemId> items,
                                      geom::Point canvas) {
  const double t = tol(ctx, k_segment_px);
  // The order of `items` decides between overlapping paths: the first within reach is returned,
  // not the nearest.
  for (const doc::ItemId id : items) {
    // 1.
    const doc::Item* item = ctx.document->item(id);
    const std::optional<geom::Affine> xf = item ? item_canvas_xf(ctx, id) : std::nullopt;
    if (!xf) continue;
    // 2.
    const geom::Affine m = *xf * item->xf;
    if (!m.is_invertible()) continue;
    // The determinant of `inner` is an area scale, so its root is a length scale. An item drawn at
    // twice its size has 0.25, root 0.5, and a tolerance of 5 becomes 2.5 path units. `fabs` keeps
    // the root real for mirrored items, whose determinant is negative.
    const geom::Affine inner = m.inverse();
    // 3–4. The screen tolerance in the path's own units.
    if (passes_within(item->path, inner.apply(canvas), t * std::sqrt(std::fabs(inner.determinant())))) return id;
  }
  return std::nullopt;
}

std::optional<geom::Point> to_item_spread(const engine::ToolContext& ctx, doc::ItemId item, geom::Point canvas) {
  const std::optional<doc::ItemLoc> loc = ctx.document->find(item);
  if (!loc) return std::nullopt;
  return layout_of(ctx).to_spread(loc->spread, canvas);
}

std::string_view AnchorTool::id() const {
  switch (mode_) {
    case Mode::add: return "addAnchor";
    case Mode::scissors: return "scissors";
    case Mode::remove: return "deleteAnchor";
    case Mode::convert: return "convertDirection";
  }
  return "addAnchor";
}

engine::Cursor AnchorTool::cursor(const engine::ToolContext&, geom::Point, engine::Mods) {
  switch (mode_) {
    case Mode::add: return engine::Cursor::pen_add;
    case Mode::scissors: return engine::Cursor::crosshair;
    case Mode::remove: return engine::Cursor::pen_delete;
    case Mode::convert: return engine::Cursor::pen_convert;
  }
  return engine::Cursor::pen_add;
}

engine::Actions AnchorTool::pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) {
  switch (event.phase) {
    case engine::PointerPhase::down: return press(ctx, event.pos);
    case engine::PointerPhase::drag: return mode_ == Mode::convert ? drag(ctx, event.pos) : engine::Actions{};
    case engine::PointerPhase::up: return mode_ == Mode::convert ? release() : engine::Actions{};
    default: return {};
  }
}

engine::Actions AnchorTool::press(const engine::ToolContext& ctx, geom::Point at) {
  const std::vector<doc::ItemId> items = targets(ctx, at);
  // 1.
  if (mode_ == Mode::add || mode_ == Mode::scissors) {
    if (!layout_of(ctx).spread_at(at)) return {};
    const std::optional<doc::ItemId> item = segment_at(ctx, items, at);
    const std::optional<geom::Point> p = item ? to_item_spread(ctx, *item, at) : std::nullopt;
    if (!p) return {};
    if (mode_ == Mode::scissors)
      return {engine::action::Execute{"path.split", Value{{"id", item->value}, {"at", point_json(*p)}}}};
    return {engine::action::Execute{
        "path.addAnchor", Value{{"id", item->value}, {"at", point_json(*p)}, {"tolerance", tol(ctx, k_segment_px)}}}};
  }
  const std::optional<select::AnchorHit> anchor = select::anchor_at_in(ctx, items, at);
  // A hit that names a handle is ignored; only the anchor point itself can be deleted or
  // converted.
  if (!anchor || !anchor->handle.empty()) return {};
  // 2.
  if (mode_ == Mode::remove)
    return {engine::action::Execute{"path.deleteAnchor", anchor_params(anchor->item, anchor->subpath, anchor->anchor)}};
  // 3.
  press_ = at;
  item_ = anchor->item;
  subpath_ = anchor->subpath;
  anchor_ = anchor->anchor;
  // Nothing is sent yet, because a click and a drag convert differently and the press can't tell
  // them apart.
  state_ = Convert::pressed;
  return {};
}

engine::Actions AnchorTool::drag(const engine::ToolContext& ctx, geom::Point at) {
  // 4.
  if (state_ == Convert::idle) return {};
  // The threshold applies only until the drag starts. After that, moving back to within 3 pixels
  // of the press still updates the preview.
  if (state_ == Convert::pressed && at.distance(press_) < tol(ctx, k_convert_drag_px)) return {};
  // Off the spreads the state stays as it is, so an earlier preview stands until the pointer
  // returns.
  if (!layout_of(ctx).spread_at(at)) return {};
  const std::optional<geom::Point> to = to_item_spread(ctx, item_, at);
  if (!to) return {};
  Value params = anchor_params(item_, subpath_, anchor_);
  params["to"] = point_json(*to);
  engine::Actions out;
  // Begin goes out once, ahead of the first preview, and only after the checks above have passed,
  // so no interaction opens without a preview. This test must come before `state_` changes.
  if (state_ == Convert::pressed) out.emplace_back(engine::action::Begin{std::string(k_convert_label)});
  state_ = Convert::dragging;
  out.emplace_back(engine::action::Preview{"path.convertAnchor", std::move(params)});
  return out;
}

engine::Actions AnchorTool::release() {
  // 5.
  const Convert was = state_;
  // The state is reset first, so a second release without a new press does nothing.
  state_ = Convert::idle;
  // A click converts the anchor without a "to" point, as a single command with no interaction
  // around it.
  if (was == Convert::pressed)
    return {engine::action::Execute{"path.convertAnchor", anchor_params(item_, subpath_, anchor_)}};
  // Closes the interaction opened by Begin. The release point isn't read, so the last preview is
  // what stands.
  if (was == Convert::dragging) return {engine::action::Commit{}};
  return {};
}

}  // namespace vt::tools::anchors
