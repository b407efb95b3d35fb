/*
 * Finds the in and out ports of selected text frames, and turns a loaded port plus a press and
 * release into a thread or unthread command. Pointer positions arrive in canvas coordinates, while
 * rectangles in commands are in the coordinates of a spread. The document is only read: the caller
 * executes the command that Loaded::click returns, then passes the click to keep() and asks
 * resolve() which frame is loaded now. Because resolve() looks at the links actually present, it
 * copes with undo, refused commands and deleted frames alike.
 */
#include "tools/thread/thread.h"

#include "base/json.h"

#include <cmath>

#include "doc/threading.h"
#include "tools/context.h"
#include "tools/create.h"
#include "tools/frame/frame.h"
#include "tools/layout.h"
#include "tools/snap/snap.h"

namespace vt::tools::thread {
namespace {

using base::json::Value;

// False for a missing item too, so callers can pass ids of frames that have since been deleted.
bool is_text_frame(const doc::Document& d, doc::ItemId id) {
  const doc::Item* item = d.item(id);
  return item && item->is_text_frame();
}

/// The loaded frame's neighbour on the loaded side.
std::optional<doc::ItemId> neighbour(const doc::Document& d, doc::ItemId frame, Side side) {
  return side == k_out ? doc::next_frame(d, frame) : doc::prev_frame(d, frame);
}

/// The ends of a new frame's "text.thread" by port: after the loaded frame at the out port, else
/// after its previous frame, or in front of it when it has none.
Value new_frame_ends(const doc::Document& d, doc::ItemId frame, Side side) {
  if (side == k_out) return Value{{"from", frame.value}};
  if (const std::optional<doc::ItemId> p = doc::prev_frame(d, frame)) return Value{{"from", p->value}};
  return Value{{"to", frame.value}};
}

}  // namespace

// Returns a canvas point, found by walking from a corner along the frame's side edge: up from the
// bottom right for the out port, down from the top left for the in port.
std::optional<geom::Point> port_center(const doc::Document& document, const engine::CanvasLayout& layout,
                                       doc::ItemId frame, Side side, double zoom) {
  // 1.
  const doc::Item* item = document.item(frame);
  const std::optional<doc::ItemLoc> loc = document.find(frame);
  if (!item || !loc) return std::nullopt;
  // 2.
  const geom::Affine m = layout.xf(loc->spread) * document.parent_xf(*loc) * item->xf;
  const geom::Rect b = item->inner_bounds();
  // 3.
  const geom::Point a = side == k_out ? m.apply({b.x1, b.y1}) : m.apply({b.x0, b.y0});
  // Both ends of the edge are mapped before anything is measured, so the port follows the edge of
  // a turned or flipped frame.
  const geom::Point e = side == k_out ? m.apply({b.x1, b.y0}) : m.apply({b.x0, b.y1});
  // Dividing by the zoom keeps the distance constant on screen. The lower limit on the zoom keeps
  // the divisor away from zero.
  const double offset = (side == k_out ? k_out_offset_px : k_in_offset_px) / std::fmax(zoom, k_min_tolerance_zoom);
  // 4. Never past the middle of the edge.
  const double length = (e - a).hypot();
  // An edge with almost no length would mean dividing by zero below, so the corner itself is the
  // port. Written as !(length > 1e-9), the test also catches NaN.
  if (!std::isfinite(offset) || !std::isfinite(length) || !(length > 1e-9)) return a;
  return a + (e - a) * (std::fmin(offset, length / 2.0) / length);
}

// The first match wins, in selection order and with the out port before the in port, which settles
// overlapping squares on small frames.
std::optional<Port> port_at(const engine::ToolContext& ctx, geom::Point canvas) {
  const doc::Document& d = *ctx.document;
  const double reach = tol(ctx, k_port_hit_px);
  for (const doc::ItemId id : ctx.selection.items) {
    if (!is_text_frame(d, id)) continue;
    for (const Side side : {k_out, k_in}) {
      const std::optional<geom::Point> c = port_center(d, layout_of(ctx), id, side, ctx.zoom);
      // A square, not a circle.
      if (c && std::fabs(c->x - canvas.x) <= reach && std::fabs(c->y - canvas.y) <= reach) return Port{id, side};
    }
  }
  return std::nullopt;
}

bool is_drag(const engine::ToolContext& ctx, geom::Point press, geom::Point current) {
  return press.distance(current) >= tol(ctx, k_drag_px);
}

// The spread under the press owns the frame. A press off the spreads gives none, but the release
// may lie anywhere, as it is converted into that same spread's coordinates.
std::optional<DraggedFrame> drag_frame(const engine::ToolContext& ctx, geom::Point press, geom::Point release) {
  // 1.
  const CanvasLayout& layout = layout_of(ctx);
  const std::optional<SpreadPoint> under = layout.spread_at(press);
  if (!under) return std::nullopt;
  // 2.
  geom::Point start = under->at;
  if (ctx.snap.any()) start = snap::snap_point(ctx, under->spread, start).point;
  // 3.
  const geom::Point end = layout.to_spread(under->spread, release);
  return DraggedFrame{under->spread, frame::snapped_drag_rect(ctx, under->spread, {}, start, end).rect};
}

// The click gives the top of the frame, the column nearest to it the width and usually the bottom.
// None for a missing spread, a page without columns or a result that is not finite.
std::optional<geom::Rect> click_frame_rect(const doc::Document& document, doc::SpreadRef spread_ref, geom::Point at) {
  // 1.
  const doc::Spread* spread = document.spread(spread_ref);
  if (!spread) return std::nullopt;
  const std::optional<std::size_t> page_index = spread->page_at_x(at.x);
  if (!page_index) return std::nullopt;
  const doc::Page& page = spread->pages[*page_index];
  // 2.
  const std::vector<geom::Rect> columns = page.column_rects();
  if (columns.empty()) return std::nullopt;
  const geom::Rect* column = nullptr;
  double nearest = 0.0;
  for (const geom::Rect& c : columns) {
    const double distance = at.x < c.x0 ? c.x0 - at.x : at.x > c.x1 ? at.x - c.x1 : 0.0;
    // The strict comparison keeps the earlier column when two are equally near. A click inside a
    // column has distance 0.
    if (!column || distance < nearest) column = &c, nearest = distance;
  }
  // 3.
  geom::Rect r;
  // On the page the frame takes the column's edges and ignores where in the column the click fell.
  // Beside it, only the width is borrowed: a click at −200 with a 290 wide column gives −200 to
  // 90.
  if (at.x >= page.x && at.x <= page.x + page.width) {
    r.x0 = column->x0;
    r.x1 = column->x1;
  } else {
    r.x0 = at.x;
    r.x1 = at.x + column->width();
  }
  // 4.
  r.y0 = at.y;
  // With the column bottom at 782, a click at 770 still reaches down to 782, while 770.5 leaves
  // too little room and gets the fixed height, ending at 842.5.
  r.y1 = column->y1 >= at.y + k_min_column_depth ? column->y1 : at.y + k_click_frame_height;
  // 5., 6.
  r.x1 = std::fmax(r.x1, r.x0 + 1.0);
  if (!r.is_finite()) return std::nullopt;
  return r;
}

// None when nothing is linked on that side. Loaded::click relies on this: it dereferences the
// result only after target() has found a neighbour.
std::optional<Command> unthread_at_port(const doc::Document& document, doc::ItemId frame, Side side) {
  if (!neighbour(document, frame, side)) return std::nullopt;
  return Command{"text.unthread", Value{{"frame", frame.value}, {"side", side == k_out ? "after" : "before"}}};
}

// [SECTION] The loaded cursor

Target Loaded::target(const engine::ToolContext& ctx, geom::Point canvas) const {
  const doc::Document& d = *ctx.document;
  // 1.
  std::optional<ItemHit> under = hit_text_frame(ctx, canvas);
  // A text frame is preferred to whatever else lies there; other items come second, so that an
  // unassigned frame can still be threaded to.
  if (!under) under = hit(ctx, canvas);
  if (!under) return {};
  const doc::ItemId t = under->item;
  // 2., 3. The document's own rules decide.
  if (neighbour(d, frame_, side_) == t) return {TargetKind::already_threaded, t};
  // Starts as success, but one of the three branches always replaces it. Their from and to pairs
  // must match those built in click(), or the cursor would promise a link other than the one sent.
  std::expected<void, doc::DocError> ok;
  if (side_ == k_out) ok = doc::check_thread(d, frame_, t);
  else if (const std::optional<doc::ItemId> p = doc::prev_frame(d, frame_)) ok = doc::check_thread(d, *p, t);
  else ok = doc::check_thread(d, t, frame_);
  // 4.
  return {ok ? TargetKind::can_thread : TargetKind::refused, t};
}

engine::Cursor Loaded::cursor(const engine::ToolContext& ctx, geom::Point canvas) const {
  const Target t = target(ctx, canvas);
  switch (t.kind) {
    case TargetKind::empty: return engine::Cursor::loaded_text;
    case TargetKind::can_thread: return engine::Cursor::thread_link;
    case TargetKind::already_threaded: return engine::Cursor::unthread;
    case TargetKind::refused: {
      // A frame cannot be threaded to itself, yet over the loaded frame the plain loaded cursor is
      // kept instead of the forbidden sign.
      const std::optional<ItemHit> top = hit(ctx, canvas);
      return top && top->item == frame_ ? engine::Cursor::loaded_text : engine::Cursor::not_allowed;
    }
  }
  return engine::Cursor::loaded_text;
}

// Returns the command together with what resolve() needs to recognise its effect, or none if there
// is nothing to send. Shift adds autoflow to thread commands only, since the unthread case returns
// early.
std::optional<Click> Loaded::click(const engine::ToolContext& ctx, engine::Mods mods, geom::Point press,
                                   geom::Point release) const {
  const doc::Document& d = *ctx.document;
  // 1.
  const std::optional<doc::ItemId> next = neighbour(d, frame_, side_);
  const auto new_frame = [&](doc::SpreadRef spread, const geom::Rect& rect) {
    Value params = new_frame_ends(d, frame_, side_);
    params["rect"] = rect_json(rect);
    params["spread"] = spread_json(spread);
    // Kind 1 records the present neighbour, so that a different one later shows the new frame was
    // inserted; kind 0 means there was none.
    Click c{{"text.thread", std::move(params)}, next ? 1 : 0, next.value_or(doc::ItemId{})};
    return c;
  };
  std::optional<Click> out;
  if (is_drag(ctx, press, release)) {
    // 2.
    if (const std::optional<DraggedFrame> f = drag_frame(ctx, press, release)) out = new_frame(f->spread, f->rect);
  } else {
    // 3.
    const Target t = target(ctx, release);
    switch (t.kind) {
      case TargetKind::already_threaded:
        return Click{*unthread_at_port(d, frame_, side_), -1, {}};
      case TargetKind::refused: return std::nullopt;
      case TargetKind::can_thread: {
        Value params;
        if (side_ == k_out) params = Value{{"from", frame_.value}, {"to", t.frame->value}};
        else if (const std::optional<doc::ItemId> p = doc::prev_frame(d, frame_))
          params = Value{{"from", p->value}, {"to", t.frame->value}};
        else params = Value{{"from", t.frame->value}, {"to", frame_.value}};
        // Kind 2 names the very frame that should become the neighbour.
        out = Click{{"text.thread", std::move(params)}, 2, *t.frame};
        break;
      }
      case TargetKind::empty: {
        const std::optional<SpreadPoint> under = layout_of(ctx).spread_at(release);
        if (!under) return std::nullopt;
        const std::optional<geom::Rect> rect = click_frame_rect(d, under->spread, under->at);
        if (!rect) return std::nullopt;
        out = new_frame(under->spread, *rect);
        break;
      }
    }
  }
  // 4.
  if (out && mods.shift) out->command.params.get()["autoflow"] = true;
  return out;
}

// Call it once the click's command has been executed; the next resolve() reads these values
// against the changed document.
void Loaded::keep(const Click& click) noexcept {
  pending_kind_ = click.pending_kind;
  pending_frame_ = click.pending_frame;
}

// Leaves this object as it is, so the caller must store the result to move on. None means that the
// loaded frame is gone or no longer holds text.
std::optional<Loaded> Loaded::resolve(const doc::Document& d) const {
  Loaded out = *this;
  // 3. Nothing stays pending past one resolve.
  out.pending_kind_ = -1;
  out.pending_frame_ = {};
  // 1. The thread that moved the cursor on was undone: back to the frame it came from.
  if (previous_ && is_text_frame(d, *previous_) && neighbour(d, *previous_, side_) != frame_) {
    // Example: B was threaded to C and C is loaded. After an undo B's next frame is no longer C,
    // so B is loaded again.
    out.frame_ = *previous_;
    out.previous_.reset();
  } else if (pending_kind_ >= 0) {
    // 2.
    const std::optional<doc::ItemId> n = neighbour(d, frame_, side_);
    if (n && is_text_frame(d, *n)) {
      // A refused command changes no link, so kind 1 still sees the old neighbour and kind 2 not
      // the wanted one, and the cursor stays. For kind 0 any neighbour is new.
      const bool moves = (pending_kind_ == 2 && *n == pending_frame_) || (pending_kind_ == 1 && *n != pending_frame_) ||
                         pending_kind_ == 0;
      if (moves) {
        out.previous_ = frame_;
        out.frame_ = *n;
      }
    }
  }
  // 4.
  if (!is_text_frame(d, out.frame_)) return std::nullopt;
  return out;
}

}  // namespace vt::tools::thread
