/*
 * Moves the active view in response to scrollbars, pan deltas and a temporary zoom tool, and
 * tracks the Alt state of wheel gestures. Scrollbar and pan movement share one path: a screen
 * delta is turned back by the view's rotation, divided by the zoom and subtracted from the view
 * origin. Temporary memory holds what must last between frames, namely whether a scrollbar drag
 * holds the thumb, the zoom tool with its press, and the wheel record. Zoom events are collected
 * first and then handed to the session with that separate tool.
 */
#include "app-ui/canvas/scroll.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/theme/tokens.h"
#include "tools/layout.h"

namespace vt::app_ui::canvas::scroll {
namespace {

bool inside(const ui::Rect& r, ui::Vec2 p) noexcept {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

// The colour is premultiplied, so alpha and the colour channels must shrink by the same factor.
// Values round to the nearest step and stop at 255: 200 at a factor of 0.5 gives 100.
ui::Premul scaled(ui::Premul c, float factor) noexcept {
  const auto ch = [factor](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::fmin(std::floor(float(v) * factor + 0.5f), 255.0f));
  };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

ui::MemoryId grab_id(ui::MemoryId bar) noexcept { return bar.with(ui::MemoryId::of("grab").value); }
ui::MemoryId spring_id(std::uint8_t pane) noexcept { return ui::MemoryId::of("canvas_spring_zoom").with(pane); }
ui::MemoryId wheel_alt_id() noexcept { return ui::MemoryId::of("canvas_wheel_alt"); }

/// The canvas layout the session keeps for the active document, or one made here.
engine::CanvasLayout layout_of(const AppCore& app) {
  // Prefers the layout the session already keeps and builds one only when there is none. With no
  // active document the result is an empty layout.
  if (std::shared_ptr<const engine::CanvasLayout> kept = app.session.layout()) return *kept;
  const engine::DocState* active = app.session.active();
  return active ? engine::CanvasLayout::make(*active->doc, active->show_parents) : engine::CanvasLayout{};
}

}  // namespace

ui::MemoryId scrollbar_id(std::uint8_t pane, bool vertical) noexcept {
  return ui::MemoryId::of("canvas_scrollbar").with(pane).with(vertical ? 1 : 0);
}

// The scrollable span is the union of content and extent, so a view moved off the pages still has
// its place on the bar. When nothing lies outside the content the thumb fills the track and the
// ratio stays 0, which makes dragging it do nothing.
ScrollbarGeometry scrollbar_rects(const ui::Rect& content, const ui::Rect& extent, bool vertical, float right,
                                  float bottom) noexcept {
  // One axis written once: `a` is the bar's axis (y for the vertical bar).
  const float c0 = vertical ? content.min.y : content.min.x;
  const float c1 = vertical ? content.max.y : content.max.x;
  const float e0 = vertical ? extent.min.y : extent.min.x;
  const float e1 = vertical ? extent.max.y : extent.max.x;
  const float length = c1 - c0;
  const float lo = std::fmin(e0, c0);
  const float hi = std::fmax(e1, c1);
  const float span = hi - lo;
  float thumb = length;
  float offset = 0.0f;
  float ratio = 0.0f;
  if (std::isfinite(span) && std::isfinite(length) && span > 0.0f && span > length) {
    const float lp = std::fmax(length, 0.0f);
    // The thumb takes the same share of the track as the content does of the span. For a length of
    // 400 and a span of 1600 that is 100, unless the minimum is larger; the minimum itself is
    // capped at the track length.
    const float t = std::fmax(lp * lp / span, std::fmin(lp, k_min_thumb));
    const float free = lp - t;
    if (free > 0.0f) {
      thumb = t;
      // Offset and ratio use the free track, not the whole, so that the thumb reaches both ends
      // even at its minimum size. With 300 free and 1200 hidden, a view 400 from the start puts
      // the thumb at 100, and each point of drag scrolls 4.
      offset = (c0 - lo) / (span - length) * free;
      ratio = (span - length) / free;
    }
  }
  ScrollbarGeometry g;
  if (vertical) {
    g.track = {{right - k_band, content.min.y}, {right, content.max.y}};
    g.thumb = {{right - k_band, c0 + offset}, {right, c0 + offset + thumb}};
  } else {
    g.track = {{content.min.x, bottom - k_band}, {content.max.x, bottom}};
    g.thumb = {{c0 + offset, bottom - k_band}, {c0 + offset + thumb, bottom}};
  }
  g.ratio = ratio;
  return g;
}

void scrollbars(AppCore& app, ui::Context& ctx, ui::Painter& painter, const ui::Rect& available,
                const ui::Rect& content, const ui::Rect& canvas, const theme::Tokens& tokens) {
  // 1.
  if (!app.session.active() || !app.view()) return;
  const engine::CanvasLayout layout = layout_of(app);
  const input::Pointer& p = input::pointer(ctx);
  ui::Memory& m = ctx.memory();
  // Reads the view afresh on each call, so the thumbs painted at the end already include the
  // movement made earlier in the same call.
  const auto geometry = [&](bool vertical) {
    const Xf xf = Xf::make(canvas, *app.view());
    return scrollbar_rects(content, xf.rect(layout.bounds), vertical, available.max.x, available.max.y);
  };
  // 2. The bars move the view once a frame, however many passes draw them.
  const bool handle = input::once_a_frame(ctx, ui::MemoryId::of("canvas_scrollbars_handled").with(app.active_pane));
  std::array<bool, 2> highlighted{};
  for (const bool vertical : {true, false}) {
    const ScrollbarGeometry g = geometry(vertical);
    const ui::MemoryId id = scrollbar_id(app.active_pane, vertical);
    const input::Response r = input::respond(ctx, id, g.track);
    bool grabbed = false;
    if (r.dragged[input::primary]) {
      if (r.drag_started && p.press_origin[input::primary])
        m.set_temporary(grab_id(id), inside(g.thumb, *p.press_origin[input::primary]));
      // Whether the press hit the thumb is decided once, when the drag starts, and remembered. The
      // thumb moves during the drag, so testing again later could let go of it, and a drag begun
      // on bare track must not take hold of it.
      const bool* grab = m.temporary<bool>(grab_id(id));
      grabbed = grab && *grab;
    } else {
      m.remove(grab_id(id));
    }
    float amount = 0.0f;
    if (grabbed) {
      // The sign is negative because the amount is subtracted from the origin below: dragging the
      // thumb forward by 10 at a ratio of 4 gives -40, and at zoom 2 an unrotated origin advances
      // by 20.
      amount = -((vertical ? p.delta.y : p.delta.x) * g.ratio);
    } else if (r.clicked[input::primary] && p.pos) {
      const float at = vertical ? p.pos->y : p.pos->x;
      const float extent = vertical ? content.height() : content.width();
      // A click beside the thumb moves by one visible length towards the click. A click on the
      // thumb itself leaves the amount at 0.
      if (at < (vertical ? g.thumb.min.y : g.thumb.min.x))
        amount = extent;
      else if (at > (vertical ? g.thumb.max.y : g.thumb.max.x))
        amount = -extent;
    }
    if (handle && std::isfinite(amount) && amount != 0.0f) {
      const Xf xf = Xf::make(canvas, *app.view());
      const ui::Vec2 d = vertical ? xf.unrotate_delta(0.0f, amount) : xf.unrotate_delta(amount, 0.0f);
      state::View& v = *app.view_mut();
      v.origin[0] -= d.x / v.zoom;
      v.origin[1] -= d.y / v.zoom;
    }
    highlighted[vertical ? 0 : 1] = grabbed || r.hovered;
  }
  // 3.
  const ui::ClipScope clip(painter, available);
  painter.fill_rect({{available.max.x - k_band, available.min.y}, available.max}, tokens.faint_bg);
  painter.fill_rect({{available.min.x, available.max.y - k_band}, available.max}, tokens.faint_bg);
  for (const bool vertical : {true, false}) {
    const ui::Rect t = geometry(vertical).thumb;
    const ui::Rect inset{{t.min.x + k_thumb_inset, t.min.y + k_thumb_inset}, {t.max.x - k_thumb_inset, t.max.y - k_thumb_inset}};
    const bool hot = highlighted[vertical ? 0 : 1];
    painter.fill_rect(inset, scaled(tokens.text, hot ? k_thumb_highlight : k_thumb_rest));
  }
}

// Space counts as navigation only while neither the active tool nor a text field wants the
// keyboard, so typing a space does not start it.
bool navigation_space(AppCore& app, ui::Context& ctx) {
  const input::Pointer& p = input::pointer(ctx);
  return p.window_focused && p.space && !app.session.wants_text() && !ctx.text_field_focused();
}

// The mode cannot begin while a pointer button is down or a tool is busy. Once a press has
// started, spring_zoom_input carries it on by its own flag and no longer depends on this answer.
bool spring_zoom_mode(AppCore& app, ui::Context& ctx, bool navigation) {
  return navigation && input::pointer(ctx).modifiers.command && !input::pointer_down(ctx, app.active_pane) &&
         !app.session.tool_busy();
}

bool spring_zoom_input(AppCore& app, ui::Context& ctx, const input::Response& response, const Xf& xf,
                       bool spring_mode) {
  ui::Memory& m = ctx.memory();
  const input::Pointer& p = input::pointer(ctx);
  const std::uint8_t pane = app.active_pane;
  // 1.
  SpringZoom zoom;
  if (const SpringZoom* kept = m.temporary<SpringZoom>(spring_id(pane))) zoom = *kept;
  // The tool is created once and then kept with the record, so its internal state survives from
  // the press to the release.
  if (!zoom.tool) zoom.tool = std::shared_ptr<engine::Tool>(app.session.seams().create_tool("zoom"));
  // 2.
  if (!p.window_focused) {
    // Losing the window's focus discards the tool together with any unfinished press, and no up
    // event is sent to it.
    m.remove(spring_id(pane));
    return false;
  }
  // 3.
  if (!zoom.pressed && (!spring_mode || p.down[input::middle])) return false;
  // 4.
  const ui::Rect hit = xf.turns != 0 ? response.rect : app.canvas_rect.value_or(response.rect);
  const engine::Mods mods = scroll::mods(p.modifiers, false);
  std::vector<engine::PointerEvent> events;
  const auto event = [&](ui::Vec2 at, engine::PointerPhase phase) {
    events.push_back(engine::PointerEvent{xf.to_canvas(at), 1, phase, mods});
  };
  // Judged by the press origin, so a pointer that moved quickly within the frame still begins
  // where the button went down.
  if (p.pressed[input::primary] && response.hovered && p.press_origin[input::primary] &&
      inside(hit, *p.press_origin[input::primary])) {
    event(*p.press_origin[input::primary], engine::PointerPhase::down);
    zoom.pressed = true;
    input::take_focus(ctx, input::canvas_widget_id(pane));
  }
  if (p.pos) {
    if (response.dragged[input::primary] && (p.delta.x != 0.0f || p.delta.y != 0.0f))
      event(*p.pos, engine::PointerPhase::drag);
    if (p.released[input::primary]) {
      event(*p.pos, engine::PointerPhase::up);
      zoom.pressed = false;
    }
  }
  // 5, 6. The temporary tool is the caller's own: the current tool and its state stay as they are.
  const engine::ViewInfo info = app.view_info();
  // Events are delivered in the order down, drag, up, even when all fall in one frame. An error
  // becomes the status text and does not stop the events after it.
  for (const engine::PointerEvent& e : events) {
    if (engine::Outcome r = app.session.pointer_with_tool(*zoom.tool, e, info); !r) app.status(r.error().text());
  }
  app.after_engine();
  // 7.
  m.set_temporary(spring_id(pane), zoom);
  // Reports the input as taken even in frames without events, since the mode alone claims the
  // pointer.
  return true;
}

// Dividing by the zoom turns screen distance into canvas distance: 30 points at zoom 2 shift an
// unrotated origin by 15. Subtracting makes the content follow the delta.
void pan(AppCore& app, const Xf& xf, float dx, float dy) {
  state::View* v = app.view_mut();
  if (!v) return;
  const ui::Vec2 d = xf.unrotate_delta(dx, dy);
  v->origin[0] -= d.x / v->zoom;
  v->origin[1] -= d.y / v->zoom;
}

engine::Mods mods(const ui::Modifiers& held, bool space) noexcept {
  return engine::Mods{held.shift, held.alt, held.command, held.ctrl, space};
}

void wheel_alt_step(WheelAlt& record, const ui::event::Scroll& event, double time) noexcept {
  // 1.
  const double gap = record.active && event.source == ui::WheelSource::precise ? k_trackpad_gap : k_wheel_gap;
  // A pause longer than the gap ends the gesture even if no end phase arrived, so an old Alt state
  // does not leak into the next one. This must run before the time is updated below.
  if (time - record.last > gap) {
    record.alt = false;
    record.active = false;
  }
  record.last = time;
  // 2.
  switch (event.phase) {
    case ui::WheelPhase::start:
      record.active = true;
      record.alt = event.modifiers.alt;
      break;
    case ui::WheelPhase::move:
      // Within an active gesture Alt sticks once seen, so letting go of the key midway does not
      // change what the scrolling does. Outside one, each move follows its own modifier.
      if (event.modifiers.alt)
        record.alt = true;
      else if (!record.active)
        record.alt = false;
      break;
    case ui::WheelPhase::end:
    case ui::WheelPhase::cancel:
      record.active = false;
      record.alt = false;
      break;
  }
}

// Scroll events of the frame are applied in order with the same time. Without any, the record is
// untouched and the last answer still holds.
bool wheel_alt(ui::Context& ctx) {
  WheelAlt& record = ctx.memory().temporary_or<WheelAlt>(wheel_alt_id(), WheelAlt{});
  const double time = input::pointer(ctx).time;
  for (const ui::InputEvent& e : ctx.input_events())
    if (const auto* s = std::get_if<ui::event::Scroll>(&e)) wheel_alt_step(record, *s, time);
  return record.alt;
}

}  // namespace vt::app_ui::canvas::scroll
