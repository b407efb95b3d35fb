/*
 * Turns pointer and key events into path commands while the tool itself holds the anchors being
 * drawn. Each pointer event over a spread first settles the outcome of an earlier "path.create";
 * then a press picks its action through hover_at(), a drag shapes the last anchor's handles, and
 * the release sends what was drawn. Closing, deleting and adding an anchor send their command at
 * the press. cursor() asks the same hover_at(), so the cursor and the press agree. A set spread_
 * marks a path in progress, and the anchors are kept in that spread's coordinates.
 */
#include "tools/pen/pen.h"

#include "base/json.h"

#include <algorithm>
#include <utility>

#include "geom/snap.h"
#include "tools/anchors/anchors.h"
#include "tools/context.h"
#include "tools/create.h"
#include "tools/layout.h"
#include "tools/select/select.h"
#include "tools/snap/snap.h"

namespace vt::tools::pen {
namespace {

using base::json::Value;

Value point_json(geom::Point p) { return Value::array({p.x, p.y}); }

// Reversing a path turns each incoming handle into the outgoing one; doing it twice gives the
// anchor back.
PenAnchor exchanged(PenAnchor a) {
  std::swap(a.in, a.out);
  return a;
}

// Handles are positions, not offsets from the point, so they take the same transform as the point.
PenAnchor mapped(const geom::Affine& m, const geom::Anchor& a) {
  return {m.apply(a.point), m.apply(a.in_handle), m.apply(a.out_handle)};
}

/// Items the pen may continue: paths without content, unlocked.
bool continuable(const doc::Item& item) {
  return !item.locked && !item.is_group() && std::holds_alternative<doc::Content::Unassigned>(item.content.kind);
}

/// Whether an item the pen could continue and that is not selected has an open end within `t` of
/// the canvas point on the spread under it. Only then can the item under the pointer add a
/// candidate, so only then is the hit test, which measures the whole outline, asked.
bool unselected_end_near(const engine::ToolContext& ctx, geom::Point canvas, double t) {
  const CanvasLayout& layout = layout_of(ctx);
  const std::optional<SpreadPoint> under = layout.spread_at(canvas);
  const doc::Spread* spread = under ? ctx.document->spread(under->spread) : nullptr;
  if (!spread) return false;
  // A sorted copy for the binary search below; the context's own selection keeps its order.
  std::vector<doc::ItemId> selected = ctx.selection.items;
  std::sort(selected.begin(), selected.end());
  const geom::Affine xf = layout.xf(under->spread);
  for (const auto& item : spread->items) {
    if (!continuable(*item) || std::binary_search(selected.begin(), selected.end(), item->id)) continue;
    // The item's transform leads into the spread and the spread's into the canvas, so the
    // distances below compare with `t` in canvas units.
    const geom::Affine m = xf * item->xf;
    for (const geom::SubPath& sub : item->path.subpaths)
      if (!sub.closed && !sub.anchors.empty() &&
          (m.apply(sub.anchors.back().point).distance(canvas) <= t || m.apply(sub.anchors.front().point).distance(canvas) <= t))
        return true;
  }
  return false;
}

}  // namespace

Value anchor_json(const PenAnchor& a) {
  return Value{{"p", point_json(a.p)}, {"in", point_json(a.in)}, {"out", point_json(a.out)}};
}

// Assigning a new tool resets the fields together, the snap overlays and a pending created_from_
// included, so nothing of the ended path reaches the next one. The answer is empty.
engine::Actions PenTool::finish() {
  *this = PenTool{};
  return {};
}

// Has to run before an event uses path_item_. Example: "path.create" was sent with item 7
// selected. If the selection is now just 12 and the document has it, 12 becomes the path item; if
// it is still 7, the drawing is dropped.
void PenTool::learn_path_item(const engine::ToolContext& ctx) {
  // An undo took the path away: appending to it could only fail, click after click.
  if (path_item_ && !ctx.document->item(*path_item_)) {
    finish();
    return;
  }
  if (!created_from_) return;
  const std::vector<doc::ItemId>& now = ctx.selection.items;
  // The exchange empties created_from_, so the selection is judged once and later changes to it
  // cannot replace the path item.
  const std::vector<doc::ItemId> before = *std::exchange(created_from_, std::nullopt);
  if (now.size() == 1 && std::find(before.begin(), before.end(), now.front()) == before.end() &&
      ctx.document->item(now.front())) {
    path_item_ = now.front();
    return;
  }
  // The selection is not the one "path.create" leaves: it failed, and the anchors drawn so far
  // belong to no item.
  finish();
}

engine::Actions PenTool::pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) {
  // 1.
  const CanvasLayout& layout = layout_of(ctx);
  const std::optional<SpreadPoint> under = layout.spread_at(event.pos);
  if (!under) {
    snap_overlays_.clear();
    return {};
  }
  // 2.
  pointer_ = event.pos;
  // 4. Before the working point: starting over leaves the tool without a spread.
  learn_path_item(ctx);
  // 3. A path stays on its spread while the pointer passes over another.
  const doc::SpreadRef spread = spread_ ? *spread_ : under->spread;
  // Over another spread the canvas point is converted into the path's own spread, so anchors_
  // never mixes two coordinate systems.
  const geom::Point at = !spread_ || under->spread == *spread_ ? under->at : layout.to_spread(*spread_, event.pos);
  // 5.
  switch (event.phase) {
    case engine::PointerPhase::down: return press(ctx, event, spread, under->spread, at);
    case engine::PointerPhase::drag:
      // Only a press of this tool pulls handles: a drag left over from another tool's gesture does not.
      if (!pressed_) return {};
      // release() reads this to tell a pulled handle from a plain click on the end point.
      if (continuing_) dragged_ = true;
      if (!anchors_.empty()) {
        PenAnchor& last = anchors_.back();
        last.out = at;
        // The incoming handle mirrors the outgoing one about the point: with the point at (10, 10)
        // and the pointer at (14, 12) it lands at (6, 8).
        last.in = {2.0 * last.p.x - at.x, 2.0 * last.p.y - at.y};
      }
      return {};
    case engine::PointerPhase::up: return release(ctx);
    case engine::PointerPhase::hover: {
      geom::Point p = at;
      // The same order as in snap_click(), first the angle and then the snap, so that the rubber
      // band ends where a click would put the anchor.
      if (event.mods.shift && !anchors_.empty()) p = anchors_.back().p + geom::constrain_angle(p - anchors_.back().p, k_shift_step_deg);
      snap::SnappedPoint s = snap::snap_point(ctx, spread, p);
      snap_overlays_ = std::move(s.overlays);
      // Converted back because overlays() draws to pointer_ without a transform.
      pointer_ = layout.to_canvas(spread, s.point);
      return {};
    }
    case engine::PointerPhase::double_click: return {};
  }
  return {};
}

engine::Actions PenTool::press(const engine::ToolContext& ctx, const engine::PointerEvent& event, doc::SpreadRef spread,
                               doc::SpreadRef pointer_spread, geom::Point at) {
  // 1.
  const HoverTarget target = hover_at(ctx, event.pos);
  switch (target.kind) {
    // 2.
    case HoverTarget::Kind::continue_path: return continue_from(*ctx.document, target.item, target.subpath, target.at_end);
    // 3.
    case HoverTarget::Kind::delete_anchor:
      return {engine::action::Execute{
          "path.deleteAnchor", Value{{"id", target.item.value}, {"subpath", target.subpath}, {"anchor", target.anchor}}}};
    // 4. In the item's own spread, which is the pointer's unless the item hangs out over the
    // pasteboard nearer another spread.
    case HoverTarget::Kind::add_anchor: {
      const geom::Point p = anchors::to_item_spread(ctx, target.item, event.pos).value_or(at);
      return {engine::action::Execute{"path.addAnchor", Value{{"id", target.item.value},
                                                              {"at", point_json(p)},
                                                              {"tolerance", tol(ctx, k_add_px)}}}};
    }
    // 5.
    case HoverTarget::Kind::close: {
      engine::Actions out;
      if (path_item_) {
        // Built before finish() below, which clears both ids. When no item exists yet, closing
        // just ends the drawing without a command.
        Value params{{"id", path_item_->value}};
        if (subpath_) params["subpath"] = *subpath_;
        out.emplace_back(engine::action::Execute{"path.close", std::move(params)});
      }
      finish();
      return out;
    }
    // 6.
    case HoverTarget::Kind::nothing: break;
  }
  // Must come before the push: with Shift the angle is taken about the last anchor, which has to
  // be the previous one.
  const geom::Point p = snap_click(ctx, spread, at, event.mods.shift);
  // The first anchor fixes the spread for the whole path, so this test also has to precede the
  // push.
  if (anchors_.empty()) spread_ = pointer_spread;
  // Both handles start on the point, and a drag pulls them out. No command is sent yet, since the
  // handles may still change until the release.
  anchors_.push_back({p, p, p});
  pressed_ = true;
  return {};
}

engine::Actions PenTool::release(const engine::ToolContext& ctx) {
  // 1.
  if (!pressed_) return {};
  // The flags are cleared ahead of the early returns below, so none of them leaves the tool
  // pressed or continuing.
  pressed_ = false;
  const bool was_continuing = std::exchange(continuing_, false);
  // 2. A plain click on an end point changes nothing in the document.
  if (was_continuing) {
    if (!path_item_ || !subpath_ || anchors_.empty()) return {};
    if (!std::exchange(dragged_, false)) return {};
    const PenAnchor& last = anchors_.back();
    // Handles dragged out and brought back onto the point count as a plain click.
    if (last.out.distance(last.p) < geom::k_handle_epsilon) return {};
    const PenAnchor sent = last_as_sent();
    return {engine::action::Execute{"path.setAnchor", Value{{"id", path_item_->value},
                                                            {"subpath", *subpath_},
                                                            {"anchor", at_start_ ? "first" : "last"},
                                                            {"in", point_json(sent.in)},
                                                            {"out", point_json(sent.out)}}}};
  }
  // 3.
  if (!spread_ || anchors_.empty()) return {};
  // A known item gets one more anchor. Without one, a first anchor waits in the tool and the
  // second sends both in "path.create".
  if (path_item_) {
    Value params{{"id", path_item_->value}, {"anchor", anchor_json(last_as_sent())}};
    if (subpath_) params["subpath"] = *subpath_;
    if (at_start_) params["at"] = "start";
    return {engine::action::Execute{"path.appendAnchor", std::move(params)}};
  }
  if (anchors_.size() < 2) return {};
  Value list = Value::array();
  for (const PenAnchor& a : anchors_) list.push_back(anchor_json(a));
  // Taken now because the command changes the selection, and learn_path_item() needs the one from
  // before to recognise the new item.
  created_from_ = ctx.selection.items;
  return {engine::action::Execute{"path.create",
                                  Value{{"spread", spread_json(*spread_)}, {"anchors", std::move(list)}, {"closed", false}}}};
}

PenAnchor PenTool::last_as_sent() const { return at_start_ ? exchanged(anchors_.back()) : anchors_.back(); }

geom::Point PenTool::snap_click(const engine::ToolContext& ctx, doc::SpreadRef spread, geom::Point p, bool shift) {
  // Before the first anchor there is nothing to turn about, so Shift has no effect.
  if (shift && !anchors_.empty()) p = anchors_.back().p + geom::constrain_angle(p - anchors_.back().p, k_shift_step_deg);
  snap::SnappedPoint s = snap::snap_point(ctx, spread, p);
  snap_overlays_ = std::move(s.overlays);
  return s.point;
}

HoverTarget PenTool::hover_at(const engine::ToolContext& ctx, geom::Point canvas) const {
  // 1.
  if (spread_) {
    // Closing takes at least two anchors; with one, a second press on it places another anchor.
    // While a path is drawn this is the sole target, so a press cannot delete or add anchors on
    // other paths.
    if (anchors_.size() >= 2 &&
        anchors_.front().p.distance(layout_of(ctx).to_spread(*spread_, canvas)) <= tol(ctx, k_end_px))
      return {HoverTarget::Kind::close, {}, 0, 0, false};
    return {};
  }
  // 2.
  const doc::Document& d = *ctx.document;
  const std::vector<doc::ItemId>& selected = ctx.selection.items;
  const double end_tol = tol(ctx, k_end_px);
  // Order is priority: the selected items are tried first and the item under the pointer last, so
  // an end of a selected path wins where several lie within reach.
  std::vector<doc::ItemId> candidates = selected;
  if (unselected_end_near(ctx, canvas, end_tol))
    if (const std::optional<ItemHit> h = hit(ctx, canvas); h && !ctx.selection.contains(h->item))
      candidates.push_back(h->item);
  for (const doc::ItemId id : candidates) {
    const doc::Item* item = d.item(id);
    // An id that the document no longer has is passed over, as is an item that may not be
    // continued.
    if (!item || !continuable(*item)) continue;
    const std::optional<geom::Affine> xf = item_canvas_xf(ctx, id);
    if (!xf) continue;
    const geom::Affine m = *xf * item->xf;
    for (std::size_t s = 0; s < item->path.subpaths.size(); ++s) {
      const geom::SubPath& sub = item->path.subpaths[s];
      if (sub.closed || sub.anchors.empty()) continue;
      // The last anchor is tested first, so when both ends are within reach the path grows in its
      // own direction.
      if (m.apply(sub.anchors.back().point).distance(canvas) <= end_tol)
        return {HoverTarget::Kind::continue_path, id, s, sub.anchors.size() - 1, true};
      if (m.apply(sub.anchors.front().point).distance(canvas) <= end_tol)
        return {HoverTarget::Kind::continue_path, id, s, 0, false};
    }
  }
  // 3.
  if (const std::optional<select::AnchorHit> a = select::anchor_at_in(ctx, selected, canvas); a && a->handle.empty())
    return {HoverTarget::Kind::delete_anchor, a->item, a->subpath, a->anchor, false};
  // 4.
  if (const std::optional<doc::ItemId> on = anchors::segment_at(ctx, selected, canvas))
    return {HoverTarget::Kind::add_anchor, *on, 0, 0, false};
  // 5.
  return {};
}

engine::Actions PenTool::continue_from(const doc::Document& document, doc::ItemId item, std::size_t subpath,
                                       bool at_end) {
  // 1.
  const doc::Item* it = document.item(item);
  const std::optional<doc::ItemLoc> loc = it ? document.find(item) : std::nullopt;
  // These checks come before any field is written, which is why a bad target leaves the tool as it
  // was.
  if (!loc || subpath >= it->path.subpaths.size() || it->path.subpaths[subpath].anchors.empty()) return {};
  // 2.
  const geom::Affine m = document.parent_xf(*loc) * it->xf;
  const geom::SubPath& sub = it->path.subpaths[subpath];
  // Just the two ends are kept: the far one serves as the closing target and the near one as the
  // origin for angles and handles. For a path A, B, C, extending at C gives {A, C}, and extending
  // at A gives {C, A} with the handles exchanged.
  const PenAnchor first = mapped(m, sub.anchors.front()), last = mapped(m, sub.anchors.back());
  // 3. The list runs from the far end to the end being extended.
  anchors_ = at_end ? std::vector<PenAnchor>{first, last} : std::vector<PenAnchor>{exchanged(last), exchanged(first)};
  // 4.
  path_item_ = item;
  subpath_ = subpath;
  spread_ = loc->spread;
  // With continuing_ set, the coming release changes the handles of the existing end instead of
  // appending an anchor.
  pressed_ = continuing_ = true;
  dragged_ = false;
  at_start_ = !at_end;
  // A creation still waiting to be learnt would otherwise let learn_path_item() overwrite the item
  // set here or drop the drawing.
  created_from_.reset();
  return {};
}

engine::Actions PenTool::key(const engine::ToolContext&, engine::ToolKey key, engine::Mods) {
  if (key != engine::ToolKey::enter && key != engine::ToolKey::escape) return {};
  // Read before finish() empties the list. Without anchors the keys leave the selection alone.
  const bool had_anchors = !anchors_.empty();
  finish();
  if (!had_anchors) return {};
  return {engine::action::Execute{"selection.set", Value{{"ids", Value::array()}}}};
}

std::vector<engine::Overlay> PenTool::overlays(const engine::ToolContext& ctx) {
  // 1.
  if (!spread_) return snap_overlays_;
  // 2.
  const geom::Affine xf = layout_of(ctx).xf(*spread_);
  std::vector<engine::Overlay> out;
  // The rubber band shows between clicks; during a press the line of the last anchor's handles
  // takes its place.
  if (!anchors_.empty() && !pressed_)
    out.emplace_back(engine::overlay::Line{xf.apply(anchors_.back().p), pointer_, k_line_color, true});
  // A lone first anchor has no item in the document yet, so its handle line stays after the
  // release as well.
  if (!path_item_ && anchors_.size() == 1)
    out.emplace_back(engine::overlay::Line{xf.apply(anchors_.front().in), xf.apply(anchors_.front().out), k_line_color, false});
  if (pressed_ && !anchors_.empty())
    out.emplace_back(engine::overlay::Line{xf.apply(anchors_.back().in), xf.apply(anchors_.back().out), k_line_color, false});
  out.insert(out.end(), snap_overlays_.begin(), snap_overlays_.end());
  return out;
}

// The modifiers play no part, since hover_at() does not depend on them.
engine::Cursor PenTool::cursor(const engine::ToolContext& ctx, geom::Point at, engine::Mods) {
  switch (hover_at(ctx, at).kind) {
    case HoverTarget::Kind::nothing: return engine::Cursor::pen;
    case HoverTarget::Kind::close: return engine::Cursor::pen_close;
    case HoverTarget::Kind::delete_anchor: return engine::Cursor::pen_delete;
    case HoverTarget::Kind::add_anchor: return engine::Cursor::pen_add;
    case HoverTarget::Kind::continue_path: return engine::Cursor::pen_continue;
  }
  return engine::Cursor::pen;
}

}  // namespace vt::tools::pen
