#include "base/json.h"

#include "tools/context.h"
#include "tools/layout.h"
#include "tools/select/select.h"
#include "tools/select/select_internal.h"

namespace vt::tools::select {
namespace {

using base::json::Value;
using engine::Cursor;
using engine::ToolKey;
namespace act = engine::action;

Cursor resize_cursor(std::uint8_t handle) noexcept {
  static constexpr Cursor k_cursors[8] = {Cursor::resize_nw_se, Cursor::resize_v, Cursor::resize_ne_sw,
                                          Cursor::resize_h,     Cursor::resize_nw_se, Cursor::resize_v,
                                          Cursor::resize_ne_sw, Cursor::resize_h};
  return k_cursors[handle % 8];
}

bool is_arrow(ToolKey key) noexcept {
  return key == ToolKey::up || key == ToolKey::down || key == ToolKey::left || key == ToolKey::right;
}

}  // namespace

engine::Actions SelectionTool::key(const engine::ToolContext& ctx, ToolKey key, engine::Mods mods) {
  // Mid-gesture the interaction is open: Escape drops it and nothing else may run inside it.
  if (busy() && !std::holds_alternative<drag::LoadedPress>(drag_)) {
    if (key != ToolKey::escape) return {act::Handled{}};
    drag_ = drag::Idle{};
    pending_toggle_.reset();
    pending_key_.reset();
    return {act::Cancel{}};
  }
  if (key == ToolKey::escape && loaded_) {
    loaded_.reset();
    drag_ = drag::Idle{};
    return {act::Cancel{}};
  }
  const bool remove = key == ToolKey::backspace || key == ToolKey::delete_key;
  const double step = ctx.document->settings.keyboard_increment * (mods.shift ? 10.0 : 1.0);
  double dx = 0.0, dy = 0.0;
  if (key == ToolKey::up) dy = -step;
  if (key == ToolKey::down) dy = step;
  if (key == ToolKey::left) dx = -step;
  if (key == ToolKey::right) dx = step;
  if (!ctx.selection.items.empty()) {
    if (remove) return {execute("edit.clear", Value::object())};
    if (key == ToolKey::escape) return {execute("selection.set", select_ids({}))};
    if (is_arrow(key)) return {execute("transform.move", Value{{"dx", dx}, {"dy", dy}, {"copy", mods.alt}})};
  } else if (!ctx.selection.guides.empty()) {
    if (remove) return {execute("edit.clear", Value::object())};
    if (key == ToolKey::escape) return {execute("guide.deselect", Value::object())};
    if (is_arrow(key)) return {execute("guide.moveBy", Value{{"dx", dx}, {"dy", dy}})};
  }
  return {};
}

Cursor SelectionTool::cursor(const engine::ToolContext& ctx, geom::Point p, engine::Mods) {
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
  if (const auto* m = std::get_if<drag::Moving>(&drag_); m && m->content) return Cursor::hand_grab;
  if (const auto* r = std::get_if<drag::ResizingContent>(&drag_)) return resize_cursor(r->handle);
  if (!std::holds_alternative<drag::Idle>(drag_)) {
    if (direct_) return Cursor::arrow_hollow;
    if (loaded) return loaded_cursor();
    if (std::holds_alternative<drag::Moving>(drag_)) return Cursor::move;
    if (const auto* r = std::get_if<drag::Resizing>(&drag_)) return resize_cursor(r->handle);
    if (std::holds_alternative<drag::Rotating>(drag_)) return Cursor::rotate;
    return zone();
  }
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
  if (const auto* m = std::get_if<drag::Marquee>(&drag_)) {
    out.emplace_back(engine::overlay::Marquee{geom::Rect::from_points(m->start, m->current)});
  } else if (const auto* m = std::get_if<drag::Moving>(&drag_); m && m->content) {
    for (const doc::ItemId id : m->ids) out.emplace_back(engine::overlay::ContentGhost{id});
  } else if (const auto* r = std::get_if<drag::ResizingContent>(&drag_)) {
    out.emplace_back(engine::overlay::ContentGhost{r->item});
  } else if (const auto* l = std::get_if<drag::LoadedPress>(&drag_); l && thread::is_drag(ctx, l->start, l->current)) {
    if (const std::optional<thread::DraggedFrame> f = thread::drag_frame(ctx, l->start, l->current)) {
      const CanvasLayout& layout = layout_of(ctx);
      out.emplace_back(engine::overlay::Marquee{
          geom::Rect::from_points(layout.to_canvas(f->spread, {f->rect.x0, f->rect.y0}),
                                  layout.to_canvas(f->spread, {f->rect.x1, f->rect.y1}))});
    }
  }
  return out;
}

}  // namespace vt::tools::select
