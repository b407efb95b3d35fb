// What the tool shows: the pointer for a point, by gesture and by what lies under it, and the shapes
// drawn over the document. Both are asked every frame; what they read of the whole selection is
// read once for a document, layout and selection and kept with them.

#include <algorithm>
#include <cmath>

#include "tools/context.h"
#include "tools/layout.h"
#include "tools/select/select.h"
#include "tools/select/select_internal.h"

namespace vt::tools::select {
namespace {

using engine::Cursor;

// Used when the item is missing or no layer of the document has its layer id.
constexpr engine::overlay::Rgb k_bracket_fallback{43, 155, 255};

/// The vector scaled to unit length; one shorter than 1e-9 is taken as 1e-9 long.
geom::Vec2 unit(geom::Vec2 v) noexcept {
  // The floor keeps a zero vector from dividing by zero: it comes out as {0, 0}, so a tick between
  // two coinciding points has no length.
  const double l = std::max(std::hypot(v.x, v.y), 1e-9);
  return {v.x / l, v.y / l};
}

engine::overlay::Rgb layer_color(const doc::Document& d, const doc::Item& item) {
  for (const doc::Layer& layer : d.layers)
    if (layer.id == item.layer) return {layer.color[0], layer.color[1], layer.color[2]};
  return k_bracket_fallback;
}

/// The two brackets of each selected text on a path: a line across the path at the text's start
/// and end, with a tick from one end pointing along the path towards the other bracket.
void push_brackets(std::vector<engine::Overlay>& out, const engine::ToolContext& ctx,
                   std::span<const doc::ItemId> path_texts) {
  const double reach = tol(ctx, k_bracket_px), tick = tol(ctx, k_bracket_tick_px);
  for (const doc::ItemId id : path_texts) {
    // A text without usable path information is skipped, and the remaining ones still get their
    // brackets.
    const std::optional<PathTextInfo> info = path_type_of(ctx, id);
    if (!info) continue;
    const doc::Item* item = ctx.document->item(id);
    const engine::overlay::Rgb color = item ? layer_color(*ctx.document, *item) : k_bracket_fallback;
    // Draws the bracket at path position `s`, its tick turned to position `towards`. If either
    // position has no point on the path, nothing is drawn for this bracket.
    const auto bracket = [&](double s, double towards) {
      const std::optional<geom::warp::WarpPosition> at = info->warp.at(s);
      const std::optional<geom::warp::WarpPosition> other = info->warp.at(towards);
      if (!at || !other) return;
      const geom::Point p = info->xf.apply(at->point);
      // The angle is in the item's own space. Its direction goes through the transform as a
      // vector, without the translation, and is scaled back to unit length because the transform
      // may stretch it; otherwise the bracket's size would change with the item's scale.
      const geom::Vec2 along = unit(info->xf.apply_vec({std::cos(at->angle), std::sin(at->angle)}));
      // A quarter turn of `along`: for a path running right, (1, 0), this is (0, 1), so `b`, the
      // end that carries the tick, lies below the path.
      const geom::Vec2 across{-along.y, along.x};
      const geom::Point a{p.x - across.x * reach, p.y - across.y * reach};
      const geom::Point b{p.x + across.x * reach, p.y + across.y * reach};
      const geom::Point q = info->xf.apply(other->point);
      // The tick follows the straight line between the two points, not the tangent, so on a curved
      // path it can leave the curve.
      const geom::Vec2 facing = unit({q.x - p.x, q.y - p.y});
      out.emplace_back(engine::overlay::Line{a, b, color, false});
      out.emplace_back(engine::overlay::Line{b, {b.x + facing.x * tick, b.y + facing.y * tick}, color, false});
    };
    // The target is kept at least 1 beyond the bracket, so that an empty range still gives a
    // direction: with start and end both 40, the start bracket aims at 41 and the end bracket at
    // 39.
    bracket(info->start, std::max(info->end, info->start + 1.0));
    bracket(info->end, std::min(info->start, info->end - 1.0));
  }
}

}  // namespace

// Looks only at the selected items themselves and keeps their order. Ids missing from the document
// and items that are not text frames are passed over.
std::vector<doc::ItemId> selected_path_texts(const engine::ToolContext& ctx) {
  std::vector<doc::ItemId> out;
  for (const doc::ItemId id : ctx.selection.items) {
    const doc::Item* item = ctx.document->item(id);
    const doc::TextFrame* f = item ? item->text_frame() : nullptr;
    if (f && f->options.path) out.push_back(id);
  }
  return out;
}

SelectionSummary SelectionSummary::of(const engine::ToolContext& ctx) {
  return {ctx.document, ctx.layout, ctx.selection.items, selection_bounds(ctx), selected_path_texts(ctx)};
}

// The document is compared by identity, not content, which is cheap enough for every frame. Zoom
// and the content flag are not compared, so a value kept in the summary must not depend on them.
bool SelectionSummary::made_for(const engine::ToolContext& ctx) const {
  return document.same_object(ctx.document) && layout == ctx.layout && items == ctx.selection.items;
}

// Rebuilds the summary only when the context no longer matches. The reference points into the
// tool, so a later call with another context changes what it shows.
const SelectionSummary& SelectionTool::summary(const engine::ToolContext& ctx) {
  if (!summary_ || !summary_->made_for(ctx)) summary_ = SelectionSummary::of(ctx);
  return *summary_;
}

// Handles count clockwise from 0 at the top left, so opposite ones share a cursor: 2 and 6 both
// give `resize_ne_sw`. Numbers past 7 wrap round, 9 being taken as 1.
Cursor resize_cursor(std::uint8_t handle) noexcept {
  static constexpr Cursor k_cursors[8] = {Cursor::resize_nw_se, Cursor::resize_v, Cursor::resize_ne_sw,
                                          Cursor::resize_h,     Cursor::resize_nw_se, Cursor::resize_v,
                                          Cursor::resize_ne_sw, Cursor::resize_h};
  return k_cursors[handle % 8];
}

// The first match wins: a running gesture, then path brackets, then what lies under the point. The
// order matters where zones overlap.
Cursor SelectionTool::cursor(const engine::ToolContext& ctx, geom::Point p, engine::Mods) {
  // 6.
  const auto zone = [&] {
    // Corner diamonds and the switch sit close to the box's handles, so they are tested before
    // them.
    if (diamond_at(ctx, p) || widget_at(ctx, p)) return Cursor::arrow;
    const std::optional<geom::Rect>& bounds = summary(ctx).bounds;
    if (const std::optional<std::uint8_t> h = handle_at_in(ctx, bounds, p)) return resize_cursor(*h);
    if (rotate_zone_in(ctx, bounds, p)) return Cursor::rotate;
    if (grabber_at(ctx, p) || on_selected_content(ctx, p)) return Cursor::hand;
    return Cursor::arrow;
  };
  std::optional<thread::Loaded> loaded;
  // Resolved against the current document on each call, so a loaded text that no longer resolves
  // counts as none. The direct tool ignores it.
  if (!direct_ && loaded_) loaded = loaded_->resolve(*ctx.document);
  // Dereferences `loaded`, so it may be called only after checking that it holds a value.
  const auto loaded_cursor = [&] {
    if (thread::port_at(ctx, p)) return Cursor::loaded_text;
    return loaded->cursor(ctx, p);
  };
  // 1.-4.
  if (std::holds_alternative<drag::BracketDrag>(drag_)) return Cursor::path_bracket;
  // Content gestures are answered before the check for the direct tool, so both tools show the
  // same cursor for them.
  if (const auto* m = std::get_if<drag::Moving>(&drag_); m && m->content) return Cursor::hand_grab;
  if (const auto* r = std::get_if<drag::ResizingContent>(&drag_)) return resize_cursor(r->handle);
  if (!std::holds_alternative<drag::Idle>(drag_)) {
    if (direct_) return Cursor::arrow_hollow;
    if (loaded) return loaded_cursor();
    if (std::holds_alternative<drag::Moving>(drag_)) return Cursor::move;
    // The handle kept is in the spread's orientation, so on a turned spread the cursor turns with it.
    if (const auto* r = std::get_if<drag::Resizing>(&drag_)) return resize_cursor(r->handle);
    if (std::holds_alternative<drag::Rotating>(drag_)) return Cursor::rotate;
    if (std::holds_alternative<drag::CornerDrag>(drag_)) return Cursor::arrow;
    // The remaining states, such as a marquee or a press not yet dragged, show what lies under the
    // point as if idle.
    return zone();
  }
  // 5.
  if (bracket_in(ctx, summary(ctx).path_texts, direct_, p)) return Cursor::path_bracket;
  if (direct_) {
    // Anchors come before content handles and graphics, so the direct tool keeps its hollow arrow
    // on an anchor that lies over either.
    if (anchor_at_in(ctx, ctx.selection.items, p)) return Cursor::arrow_hollow;
    if (const std::optional<ContentHandle> ch = content_handle_at(ctx, p)) return resize_cursor(ch->handle);
    if (const std::optional<ItemHit> under = hit_member(ctx, p); under && holds_content(ctx.document->item(under->item)))
      return Cursor::hand;
    return Cursor::arrow_hollow;
  }
  if (const std::optional<ContentHandle> ch = content_handle_at(ctx, p)) return resize_cursor(ch->handle);
  if (loaded) return loaded_cursor();
  return zone();
}

// Shapes of the current gesture come first and the live-corner widgets last; the order of the list
// is part of the result.
std::vector<engine::Overlay> SelectionTool::overlays(const engine::ToolContext& ctx) {
  std::vector<engine::Overlay> out;
  const auto append_feedback = [&] { out.insert(out.end(), feedback_.begin(), feedback_.end()); };
  if (std::holds_alternative<drag::Idle>(drag_) || std::holds_alternative<drag::BracketDrag>(drag_)) {
    // 1.
    push_brackets(out, ctx, summary(ctx).path_texts);
  } else if (const auto* m = std::get_if<drag::Moving>(&drag_)) {
    // 2.
    if (m->content) {
      out.reserve(m->ids.size() + feedback_.size());
      for (const doc::ItemId id : m->ids) out.emplace_back(engine::overlay::ContentGhost{id});
    }
    append_feedback();
  } else if (std::holds_alternative<drag::Resizing>(drag_) || std::holds_alternative<drag::Rotating>(drag_) ||
             std::holds_alternative<drag::AnchorDrag>(drag_)) {
    // 3.
    append_feedback();
  } else if (const auto* r = std::get_if<drag::ResizingContent>(&drag_)) {
    // 4.
    out.emplace_back(engine::overlay::ContentGhost{r->item});
  } else if (const auto* mq = std::get_if<drag::Marquee>(&drag_)) {
    // 5. From whichever corner it was drawn, the smaller corner comes first.
    out.emplace_back(engine::overlay::Marquee{geom::Rect::from_points(mq->start, mq->current)});
  } else if (const auto* l = std::get_if<drag::LoadedPress>(&drag_); l && thread::is_drag(ctx, l->start, l->current)) {
    // 6.
    const std::optional<thread::DraggedFrame> f = thread::drag_frame(ctx, l->start, l->current);
    if (!f) return out;
    const CanvasLayout& layout = layout_of(ctx);
    // Both corners are converted and then put in order again, because on a turned spread the
    // frame's top-left corner need not be the smaller one on the canvas.
    out.emplace_back(engine::overlay::Marquee{geom::Rect::from_points(layout.to_canvas(f->spread, {f->rect.x0, f->rect.y0}),
                                                                      layout.to_canvas(f->spread, {f->rect.x1, f->rect.y1}))});
  }
  // 8. The live-corner diamonds in corner mode, else the switch, unless a text cursor is loaded.
  if (direct_ || (loaded_ && loaded_->resolve(*ctx.document))) return out;
  const std::optional<corners::LiveFrame> frame = corners::live_frame(ctx);
  if (!frame) return out;
  // Corner mode belongs to one item. When another frame is the live one, it shows its switch
  // instead of diamonds.
  if (corners_item_ && *corners_item_ == frame->id) {
    for (const geom::Point& at : frame->diamonds(ctx.zoom)) out.emplace_back(engine::overlay::LiveCornerDiamond{at});
  } else {
    out.emplace_back(engine::overlay::LiveCornerWidget{frame->widget(ctx.zoom)});
  }
  return out;
}

}  // namespace vt::tools::select
