// What the tool shows: the pointer for a point, by gesture and by what lies under it, and the shapes
// drawn over the document. Both are asked every frame and keep nothing: each answer is read from
// the gesture state and the context of that frame.

#include "tools/context.h"
#include "tools/layout.h"
#include "tools/select/select.h"
#include "tools/select/select_internal.h"

namespace vt::tools::select {
namespace {

using engine::Cursor;

}  // namespace

Cursor resize_cursor(std::uint8_t handle) noexcept {
  static constexpr Cursor k_cursors[8] = {Cursor::resize_nw_se, Cursor::resize_v, Cursor::resize_ne_sw,
                                          Cursor::resize_h,     Cursor::resize_nw_se, Cursor::resize_v,
                                          Cursor::resize_ne_sw, Cursor::resize_h};
  return k_cursors[handle % 8];
}

Cursor SelectionTool::cursor(const engine::ToolContext& ctx, geom::Point p, engine::Mods) {
  // 6.
  const auto zone = [&] {
    if (const std::optional<std::uint8_t> h = handle_at(ctx, p)) return resize_cursor(*h);
    if (rotate_zone(ctx, p)) return Cursor::rotate;
    if (grabber_at(ctx, p) || on_selected_content(ctx, p)) return Cursor::hand;
    return Cursor::arrow;
  };
  std::optional<thread::Loaded> loaded;
  if (!direct_ && loaded_) loaded = loaded_->resolve(*ctx.document);
  const auto loaded_cursor = [&] {
    if (thread::port_at(ctx, p)) return Cursor::loaded_text;
    return loaded->cursor(ctx, p);
  };
  // 1.-4.
  if (const auto* m = std::get_if<drag::Moving>(&drag_); m && m->content) return Cursor::hand_grab;
  if (const auto* r = std::get_if<drag::ResizingContent>(&drag_)) return resize_cursor(r->handle);
  if (!std::holds_alternative<drag::Idle>(drag_)) {
    if (direct_) return Cursor::arrow_hollow;
    if (loaded) return loaded_cursor();
    if (std::holds_alternative<drag::Moving>(drag_)) return Cursor::move;
    // The handle kept is in the spread's orientation, so on a turned spread the cursor turns with it.
    if (const auto* r = std::get_if<drag::Resizing>(&drag_)) return resize_cursor(r->handle);
    if (std::holds_alternative<drag::Rotating>(drag_)) return Cursor::rotate;
    return zone();
  }
  // 5.
  if (direct_) {
    if (anchor_at_in(ctx, ctx.selection.items, p)) return Cursor::arrow_hollow;
    if (const std::optional<ContentHandle> ch = content_handle_at(ctx, p)) return resize_cursor(ch->handle);
    if (const std::optional<ItemHit> under = hit(ctx, p); under && holds_content(ctx.document->item(under->item)))
      return Cursor::hand;
    return Cursor::arrow_hollow;
  }
  if (const std::optional<ContentHandle> ch = content_handle_at(ctx, p)) return resize_cursor(ch->handle);
  if (loaded) return loaded_cursor();
  return zone();
}

std::vector<engine::Overlay> SelectionTool::overlays(const engine::ToolContext& ctx) {
  std::vector<engine::Overlay> out;
  const auto append_feedback = [&] { out.insert(out.end(), feedback_.begin(), feedback_.end()); };
  if (const auto* m = std::get_if<drag::Moving>(&drag_)) {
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
    out.emplace_back(engine::overlay::Marquee{geom::Rect::from_points(layout.to_canvas(f->spread, {f->rect.x0, f->rect.y0}),
                                                                      layout.to_canvas(f->spread, {f->rect.x1, f->rect.y1}))});
  }
  return out;
}

}  // namespace vt::tools::select
