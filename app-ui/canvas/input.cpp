/*
 * Collects a frame's raw input into one pointer record, decides which widget a press belongs to,
 * and passes the input to the view, the gesture layers, the current tool or a command.
 * `begin_frame` has to run first, because `respond` and `handle_input` read the presses, owners
 * and movement it writes. `handle_input` then goes through a fixed order of steps. What must
 * survive between frames, such as the open press, the click count and the focus, lives in the
 * toolkit's temporary memory. A request for the context menu is stored there too, and
 * `context_menu` shows or drops it.
 */
#include "app-ui/canvas/input.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app-ui/canvas/core.h"
#include "app-ui/canvas/frame.h"
#include "app-ui/canvas/scroll.h"
#include "app-ui/canvas/view.h"
#include "app-ui/kit/events.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/json.h"
#include "doc/document.h"
#include "tools/layout.h"
#include "ui/input_phase.h"

namespace vt::app_ui::canvas::input {
namespace {

using Json = base::json::Value;

// All four edges count as inside, so a point on the border of two touching rectangles is in both.
bool inside(const ui::Rect& r, ui::Vec2 p) noexcept {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

float distance(ui::Vec2 a, ui::Vec2 b) noexcept { return std::hypot(a.x - b.x, a.y - b.y); }

ui::Vec2 centre_of(const ui::Rect& r) noexcept { return {(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f}; }

ui::MemoryId focus_id() noexcept { return ui::MemoryId::of("canvas_focus"); }
// The fixed 0 makes this one flag for both panes, unlike the ids that take the pane.
ui::MemoryId field_focused_id() noexcept { return ui::MemoryId::of("canvas_field_focused").with(0); }
ui::MemoryId pointer_down_id(std::uint8_t pane) noexcept { return ui::MemoryId::of("canvas_pointer_down").with(pane); }
ui::MemoryId clicks_id(std::uint8_t pane) noexcept { return ui::MemoryId::of("canvas_clicks").with(pane); }
ui::MemoryId hold_id(std::uint8_t pane) noexcept { return ui::MemoryId::of("canvas_hold").with(pane); }
ui::MemoryId alt_hand_id(std::uint8_t pane) noexcept { return ui::MemoryId::of("canvas_alt_hand").with(pane); }
ui::MemoryId menu_open_id() noexcept { return ui::MemoryId::of("canvas_context_menu_open").with(0); }
/// The menu layer showed the pane's context menu.
ui::MemoryId menu_shown_id(std::uint8_t pane) noexcept {
  return ui::MemoryId::of("canvas_context_menu_shown").with(pane);
}

/// Whether a key event activates the focused widget, as Enter and Space do.
bool activates(const ui::InputEvent& e) {
  const auto* k = std::get_if<ui::event::Key>(&e);
  // Key repeats are left out, so holding Enter or Space activates the widget once.
  return k && k->pressed && !k->repeat && (k->key == "Enter" || k->key == "Space");
}

bool flag(ui::Memory& m, ui::MemoryId id) {
  const bool* b = m.temporary<bool>(id);
  return b && *b;
}

/// The frame's wheel in points (a line as the toolkit counts it, a page as the canvas's height).
ui::Vec2 wheel_delta(ui::Context& ctx, float page) {
  ui::Vec2 d;
  for (const ui::InputEvent& e : ctx.input_events()) {
    const auto* s = std::get_if<ui::event::Scroll>(&e);
    if (!s) continue;
    // With a canvas 600 points high, one page of wheel travel is 600 points, on the horizontal
    // axis too.
    const float unit = s->unit == ui::WheelUnit::line ? k_points_per_line : s->unit == ui::WheelUnit::page ? page : 1.0f;
    d.x += s->delta.x * unit;
    d.y += s->delta.y * unit;
  }
  return d;
}

/// Step 2: the wheel zooms about the pointer or scrolls the view.
void wheel(AppCore& app, ui::Context& ctx, const Xf& xf, ui::Vec2 at, const ui::Rect& canvas) {
  const ui::Vec2 d = wheel_delta(ctx, canvas.height());
  // Every event of the frame is folded into the gesture's record, whichever branch is taken.
  const bool alt_gesture = scroll::wheel_alt(ctx);
  const Pointer& p = pointer(ctx);
  if (!std::isfinite(d.x) || !std::isfinite(d.y)) return;
  // The command key zooms by vertical travel alone; a purely horizontal wheel with it held goes on
  // to the branches below.
  if (d.y != 0.0f && p.modifiers.command) {
    const double factor = std::clamp(1.0 + d.y * k_wheel_zoom_per_point, k_wheel_zoom_min, k_wheel_zoom_max);
    view::zoom_at(app, at.x, at.y, factor);
  } else if ((d.x != 0.0f || d.y != 0.0f) && alt_gesture) {
    // The exponential makes opposite travel cancel out: a delta and its negative give factors
    // whose product is 1. Both axes are added, so sideways travel zooms as well.
    view::zoom_at(app, at.x, at.y, std::exp((double{d.x} + d.y) * scroll::k_scroll_zoom_speed));
  } else if (d.x != 0.0f || d.y != 0.0f) {
    scroll::pan(app, xf, d.x, d.y);
  }
}

// The command's result is dropped, so a failure shows no status text.
void run_quietly(AppCore& app, std::string_view id, Json params) { (void)app.run(id, std::move(params)); }

/// Copy, cut and paste outside text go through the menu layer, which the native menu bar handles
/// itself when it is installed; until the menus land the layer runs the command as a menu would.
void menu_command(AppCore& app, std::string_view id, Json params) {
  if (app.native_menu_active) return;
  run_quietly(app, id, std::move(params));
}

/// A paste whose chord is paste in place's runs that through the menus instead.
void paste(CanvasCore& app, const ui::Modifiers& chord, const std::string& text) {
  if (app.paste_by_menu_chord(chord)) return;
  menu_command(app, "edit.paste", Json{{"text", text}});
}

}  // namespace

ui::MemoryId pointer_id() noexcept { return ui::MemoryId::of("canvas-pointer"); }
ui::MemoryId modifiers_id() noexcept { return ui::MemoryId::of("canvas-frame-modifiers"); }
ui::MemoryId canvas_widget_id(std::uint8_t pane) noexcept { return ui::MemoryId::of("canvas").with(pane); }
ui::MemoryId context_menu_id(std::uint8_t pane) noexcept { return ui::MemoryId::of("canvas_context_menu").with(pane); }

bool pointer_down(ui::Context& ctx, std::uint8_t pane) { return flag(ctx.memory(), pointer_down_id(pane)); }
bool alt_hand(ui::Context& ctx, std::uint8_t pane) { return flag(ctx.memory(), alt_hand_id(pane)); }

// Creates the record on first use and returns a reference into temporary memory, so changes made
// through it are kept.
Pointer& pointer(ui::Context& ctx) { return ctx.memory().temporary_or<Pointer>(pointer_id(), Pointer{}); }

void begin_frame(AppCore& app, ui::Context& ctx) {
  // Later passes of the frame see the same events again; folding them in twice would count presses
  // and movement double.
  if (ctx.pass_index() != 0) return;
  ui::Memory& m = ctx.memory();
  Pointer& p = pointer(ctx);
  ++p.frame;
  // What the last frame let go of is forgotten now.
  for (std::size_t b = 0; b < 3; ++b) {
    // The owner and origin of a released button live through the frame of the release, because
    // `respond` needs them there to recognise a click.
    if (p.down[b]) continue;
    p.owner[b] = 0;
    p.press_origin[b].reset();
  }
  p.pressed = {};
  p.released = {};
  p.release_shift = false;
  // Taken before this frame's events are read, so the key dispatch can replay modifier changes
  // from where the frame began.
  p.modifiers_at_start = p.modifiers;
  p.time = app.now_ms() / 1000.0;
  p.window_focused = ctx.viewport().focused;
  // Movement counts from the last press of the frame: a pointer that travelled before the press
  // did not drag anything.
  std::optional<ui::Vec2> start = p.pos;
  for (const ui::InputEvent& e : ctx.input_events()) {
    if (const ui::Modifiers* mods = modifiers_in(e)) p.modifiers = *mods;
    if (const auto* moved = std::get_if<ui::event::PointerMoved>(&e)) {
      p.pos = moved->pos;
    } else if (const auto* button = std::get_if<ui::event::PointerButton>(&e)) {
      p.pos = button->pos;
      // Every button numbered above 2 shares the last slot.
      const std::size_t b = std::min<std::size_t>(button->button, 2);
      if (button->pressed) {
        // A pointer that goes from x 10 to 50, is pressed there and moves on to 53 has a delta of
        // 3, not 43.
        start = button->pos;
        p.down[b] = true;
        p.pressed[b] = true;
        p.press_origin[b] = button->pos;
        // The new press belongs to nobody until `respond` finds a widget for it.
        p.owner[b] = 0;
        if (b == primary) p.press_time = p.time;
      } else if (p.down[b]) {
        p.down[b] = false;
        p.released[b] = true;
        if (b == primary && button->modifiers.shift) p.release_shift = true;
      }
    } else if (const auto* key = std::get_if<ui::event::Key>(&e)) {
      if (key->key == "Space") p.space = key->pressed;
    } else if (const auto* focus = std::get_if<ui::event::Focus>(&e)) {
      // Keys let go in another window never reach this one.
      if (!focus->focused) p.space = false;
    } else if (std::holds_alternative<ui::event::PointerGone>(e)) {
      p.pos.reset();
    }
  }
  // Zero when the pointer has left or had no earlier position, so nothing is dragged by an unknown
  // distance.
  p.delta = start && p.pos ? ui::Vec2{p.pos->x - start->x, p.pos->y - start->y} : ui::Vec2{};
  m.set_temporary(field_focused_id(), ctx.text_field_focused());
  m.set_temporary(modifiers_id(), p.modifiers_at_start);
}

bool once_a_frame(ui::Context& ctx, ui::MemoryId key) {
  // A pass about to be discarded neither does the work nor marks the frame as done, which leaves
  // it to the pass that follows.
  if (ctx.will_discard()) return false;
  const std::uint64_t frame = pointer(ctx).frame;
  std::uint64_t* done = ctx.memory().temporary<std::uint64_t>(key);
  if (done && *done == frame) return false;
  ctx.memory().set_temporary(key, frame);
  return true;
}

void take_focus(ui::Context& ctx, ui::MemoryId id) { ctx.memory().set_temporary(focus_id(), id.value); }

Response respond(ui::Context& ctx, ui::MemoryId id, ui::Rect rect, bool blocked) {
  ui::Memory& m = ctx.memory();
  Pointer& p = pointer(ctx);
  Response r;
  r.rect = rect;
  r.contains_pointer = p.pos && inside(rect, *p.pos);
  std::array<bool, 3> mine{};
  bool others = false;
  for (std::size_t b = 0; b < 3; ++b) {
    // The first unblocked widget asked whose rectangle holds the press origin gets the press, so
    // the order of the `respond` calls decides between overlapping widgets. The origin is used and
    // not the current position, which may already be elsewhere.
    if (p.pressed[b] && p.owner[b] == 0 && !blocked && p.press_origin[b] && inside(rect, *p.press_origin[b]))
      p.owner[b] = id.value;
    mine[b] = p.owner[b] == id.value;
    // A button held by another widget, or by none, takes away the hover here, so dragging across
    // this widget does not light it up.
    if (p.down[b] && !mine[b]) others = true;
  }
  r.hovered = r.contains_pointer && !blocked && !others;
  std::uint64_t& focused = m.temporary_or<std::uint64_t>(focus_id(), 0);
  for (std::size_t b = 0; b < 3; ++b) {
    r.dragged[b] = mine[b] && p.down[b];
    if (mine[b] && p.pressed[b]) r.drag_started = true;
    // A press anywhere else takes the focus from this widget.
    if (p.pressed[b] && !mine[b] && focused == id.value) focused = 0;
    // A click needs the release close to the press origin; a longer drag, or a pointer that is
    // gone, gives none.
    if (mine[b] && p.released[b] && p.press_origin[b] && p.pos && distance(*p.press_origin[b], *p.pos) <= k_click_distance)
      r.clicked[b] = true;
  }
  if (ctx.text_field_focused() && focused == id.value) focused = 0;
  r.has_focus = focused == id.value;
  // Enter or Space on the focused widget counts as a primary click without any pointer.
  if (r.has_focus && std::any_of(ctx.input_events().begin(), ctx.input_events().end(), activates)) r.clicked[primary] = true;
  return r;
}

// [SECTION] The dispatch

std::uint8_t press_count(const std::optional<Clicks>& clicks, ui::Vec2 pos, double time) noexcept {
  if (!clicks) return 1;
  // Written as negated comparisons so that a time or distance that is not a number also starts a
  // new series.
  if (!(time - clicks->time <= k_double_click_delay) || !(distance(pos, clicks->pos) <= k_click_distance)) return 1;
  // Stops at 255, where adding one would wrap the count to 0.
  return clicks->count == 255 ? 255 : static_cast<std::uint8_t>(clicks->count + 1);
}

// Time and place move on to the release, so the double-click delay runs from the last release to
// the next press. A release too far away stores 0, and the next press becomes 0 + 1 = 1: a drag is
// never the first half of a double click.
Clicks release_clicks(const Clicks& clicks, ui::Vec2 pos, double time, float dist) noexcept {
  return Clicks{time, pos, distance(pos, clicks.pos) <= dist ? clicks.count : std::uint8_t{0}};
}

engine::Mods mods_of(const ui::Modifiers& m, bool space) noexcept { return scroll::mods(m, space); }

void handle_input(CanvasCore& app, ui::Context& ctx, const Response& response, const ui::Rect& canvas) {
  const std::uint8_t pane = app.active_pane;
  ui::Memory& m = ctx.memory();
  const Layers& layers = app.canvas_layers();
  // Several passes may draw the canvas in one frame; without this, commands and tool events would
  // run once for each.
  if (!once_a_frame(ctx, ui::MemoryId::of("canvas_dispatched").with(pane))) return;
  // 1.
  const bool menu_open = context_menu_open(ctx);
  if (!app.view()) return;
  Xf xf = Xf::make(canvas, *app.view());
  const bool wants_text = app.session.wants_text();
  const bool navigation = scroll::navigation_space(app, ctx);
  Pointer& p = pointer(ctx);
  // 2. The view changed by the wheel is the one every later step converts with.
  if (response.hovered && p.pos) {
    wheel(app, ctx, xf, *p.pos, canvas);
    // The view is looked up again because the wheel has just changed it.
    if (!app.view()) return;
    xf = Xf::make(canvas, *app.view());
  }
  const Gesture gesture{app, ctx, response, canvas, xf, pane};
  // 3.
  if (scroll::spring_zoom_input(app, ctx, response, xf, scroll::spring_zoom_mode(app, ctx, navigation))) return;
  // 4.
  if (layers.column_guide_drag_in_progress && layers.column_guide_drag_in_progress(gesture)) return;
  // 5.
  const bool pointer_was_down = flag(m, pointer_down_id(pane));
  const bool moved = p.delta.x != 0.0f || p.delta.y != 0.0f;
  if (!pointer_was_down &&
      ((navigation && response.dragged[primary] && !p.modifiers.command) || response.dragged[middle])) {
    if (moved) scroll::pan(app, xf, p.delta.x, p.delta.y);
    return;
  }
  // 6.
  bool& alt_hand = m.temporary_or<bool>(alt_hand_id(pane), false);
  if ((wants_text && !menu_open && !pointer_was_down && response.hovered && p.pressed[primary] && p.modifiers.alt) ||
      alt_hand) {
    if (response.dragged[primary] && moved) scroll::pan(app, xf, p.delta.x, p.delta.y);
    // Once begun, the hand lasts until the button is up, even if Alt is let go earlier. A press
    // already released in this frame does not carry over.
    alt_hand = p.down[primary];
    return;
  }
  // 7.
  const bool guide_gestures = xf.turns == 0 && !menu_open && !navigation;
  if (guide_gestures && layers.zero_point_drag && layers.zero_point_drag(gesture)) return;
  // 8.
  if (!app.state.guides || app.state.guides_locked) {
    const engine::DocState* active = app.session.active();
    // The selection is tested first so that the command runs once and not in every frame while
    // guides are hidden or locked.
    if (active && !active->selection.guides.empty()) run_quietly(app, "guide.deselect", Json::object());
  }
  // 9.
  if (guide_gestures && ((layers.guide_drag && layers.guide_drag(gesture)) ||
                         (layers.column_guide_drag && layers.column_guide_drag(gesture))))
    return;
  // 10.
  const engine::Mods mods = scroll::mods(p.modifiers, navigation);
  const ui::Rect hit = xf.turns != 0 ? response.rect : canvas;
  const ui::Vec2 centre = centre_of(canvas);
  std::vector<engine::PointerEvent> events;
  // Events are gathered with the transform of this moment and sent together below, in the order
  // press, drag, hold, release, hover.
  const auto event = [&](ui::Vec2 at, std::uint8_t clicks, engine::PointerPhase phase, engine::Mods with) {
    events.push_back(engine::PointerEvent{xf.to_canvas(at), clicks, phase, with});
  };
  bool down = pointer_was_down;
  // 10.1
  if (p.pressed[primary] && !navigation && !menu_open) {
    // The press goes out from where it happened; the pointer may have moved on within the frame.
    const std::optional<ui::Vec2> at = p.press_origin[primary];
    if (at && inside(hit, *at) && response.hovered) {
      const Clicks* last = m.temporary<Clicks>(clicks_id(pane));
      const std::uint8_t count = press_count(last ? std::optional(*last) : std::nullopt, *at, p.press_time);
      m.set_temporary(clicks_id(pane), Clicks{p.press_time, *at, count});
      event(*at, count, engine::PointerPhase::down, mods);
      down = true;
    }
  }
  // 10.2
  if (down && response.dragged[primary] && moved && p.pos) event(*p.pos, 1, engine::PointerPhase::drag, mods);
  // 10.3 The hold fires once per press.
  if (down && !p.released[primary] && app.session.tool_id() == "hand" && !p.modifiers.alt) {
    // The record is made in the first frame of the press, so `start` is the time the hold is
    // measured from.
    Hold& hold = m.temporary_or<Hold>(hold_id(pane), Hold{p.time, false});
    const ui::Vec2 at = p.pos.value_or(centre);
    const bool still = p.press_origin[primary] && distance(at, *p.press_origin[primary]) < k_hold_radius;
    if (still && !hold.fired && p.time - hold.start >= k_hold_delay) {
      hold.fired = true;
      engine::Mods alt = mods;
      alt.alt = true;
      // The tool sees its press released and then pressed again at the same place with Alt added.
      event(at, 1, engine::PointerPhase::up, mods);
      event(at, 1, engine::PointerPhase::down, alt);
    } else if (!hold.fired) {
      // A pointer held still sends no events, so without asking for a repaint the delay would pass
      // unnoticed.
      ctx.request_repaint_after(k_hold_poll);
    }
  } else {
    // Removed when the press ends, or when Alt or another tool comes in, so the next hold is timed
    // afresh.
    m.remove(hold_id(pane));
  }
  // 10.4 A release the window never reported (the button is up) ends the press all the same.
  if (down && (p.released[primary] || !p.down[primary])) {
    // When the pointer has left the window, the release is placed at the centre of the canvas so
    // that the tool still gets one.
    const ui::Vec2 at = p.pos.value_or(centre);
    if (Clicks* clicks = m.temporary<Clicks>(clicks_id(pane))) *clicks = release_clicks(*clicks, at, p.time, k_click_distance);
    event(at, 1, engine::PointerPhase::up, mods);
    down = false;
  }
  // 10.5
  if (!down && response.hovered && p.pos) event(*p.pos, 1, engine::PointerPhase::hover, mods);
  m.set_temporary(pointer_down_id(pane), down);
  if (!events.empty()) {
    const engine::ViewInfo info = app.view_info();
    for (const engine::PointerEvent& e : events) {
      // An event that fails shows its error, and the remaining ones are still sent, so a failed
      // press does not withhold its release.
      if (engine::Outcome r = app.session.pointer(e, info); !r) app.status(r.error().text());
    }
  }
  app.after_engine();
  // 11.
  if (app.state.screen_mode != state::ScreenMode::presentation && !navigation && !down &&
      (response.long_touched || response.clicked[secondary])) {
    const std::optional<ui::Vec2> at = p.pos ? p.pos : p.press_origin[secondary];
    if (at && inside(hit, *at) && app.view()) {
      // Rebuilt once more, since the tool events above may have scrolled or zoomed the view.
      const Xf now = Xf::make(canvas, *app.view());
      const geom::Point c = now.to_canvas(*at);
      const std::uint8_t target = context_target(app, c.x, c.y, now.zoom);
      m.set_temporary(context_menu_id(pane), MenuRequest{true, target});
      // The pass's answer of `context_menu_open` is out of date now.
      m.remove(menu_open_id());
      ctx.request_repaint();
    }
  }
  // 12.
  const ui::MemoryId widget = canvas_widget_id(pane);
  if (response.clicked[primary] || response.drag_started) take_focus(ctx, widget);
  // 13. A menu or list open when the frame began has the keys, as the context menu does.
  if (menu_open || ui::last_pass_facts(ctx).plain_popup_on_top || modal_open(app) || !keyboard_pane(app)) return;
  const std::uint64_t* focused = m.temporary<std::uint64_t>(focus_id());
  // The canvas having the focus outweighs a text field that was focused when the frame began.
  const bool canvas_focused = focused && *focused == widget.value;
  if ((flag(m, field_focused_id()) || ctx.text_field_focused()) && !canvas_focused) return;
  const ui::Modifiers* recorded = m.temporary<ui::Modifiers>(modifiers_id());
  // Starts from the modifiers before the frame's events and follows their changes, so a paste is
  // judged by the keys held at its place among them.
  ui::Modifiers chord = recorded ? *recorded : p.modifiers;
  const engine::ViewInfo info = app.view_info();
  // Commands run below may change the event list of a later pass; the frame's events are taken as
  // they stood.
  const std::vector<ui::InputEvent> frame_events = ctx.input_events();
  // Kept for the whole frame: the Enter that ends a composition must not reach the tool as a key
  // as well.
  const bool composing_at_start = app.session.tool_composing();
  for (const ui::InputEvent& e : frame_events) {
    if (const ui::Modifiers* mods_now = modifiers_in(e)) chord = *mods_now;
    const auto* ime = std::get_if<ui::event::Ime>(&e);
    if (composing_at_start || app.session.tool_composing()) {
      if (ime && app.session.wants_text() && layers.ime_event) layers.ime_event(gesture, *ime);
      continue;
    }
    const bool text_tool = app.session.wants_text();
    if (std::holds_alternative<ui::event::Copy>(e) || std::holds_alternative<ui::event::Cut>(e)) {
      const std::string_view id = std::holds_alternative<ui::event::Copy>(e) ? "edit.copy" : "edit.cut";
      // With a text tool the command runs directly; otherwise it goes through the menus, and an
      // installed native menu bar then suppresses it.
      if (text_tool)
        run_quietly(app, id, Json::object());
      else
        menu_command(app, id, Json::object());
    } else if (const auto* paste = std::get_if<ui::event::Paste>(&e)) {
      if (text_tool)
        run_quietly(app, chord.shift ? "edit.pasteWithoutFormatting" : "edit.paste", Json{{"text", paste->text}});
      else
        input::paste(app, chord, paste->text);
    } else if (const auto* text = std::get_if<ui::event::Text>(&e)) {
      if (text_tool) run_quietly(app, "text.insert", Json{{"text", text->text}});
    } else if (const auto* key = std::get_if<ui::event::Key>(&e)) {
      if (key->pressed) tool_key(app, key->key, key->modifiers, info);
    } else if (ime) {
      if (text_tool && layers.ime_event) layers.ime_event(gesture, *ime);
    }
  }
  // Runs after the loop, so a commit that comes later in the same event list can still take the
  // delete along.
  if (layers.finish_pending_ime_delete) layers.finish_pending_ime_delete(gesture);
}

void forwarded_keys(CanvasCore& app, std::span<const ui::InputEvent> events, const ui::Modifiers& modifiers) {
  // Text entry and compositions are left out, so typed text is never handled here and only keys
  // and clipboard events remain.
  if (!keyboard_pane(app) || modal_open(app) || app.session.wants_text() || app.session.tool_composing()) return;
  const engine::ViewInfo info = app.view_info();
  ui::Modifiers chord = modifiers;
  for (const ui::InputEvent& e : events) {
    if (const ui::Modifiers* mods_now = modifiers_in(e)) chord = *mods_now;
    if (std::holds_alternative<ui::event::Copy>(e))
      menu_command(app, "edit.copy", Json::object());
    else if (std::holds_alternative<ui::event::Cut>(e))
      menu_command(app, "edit.cut", Json::object());
    else if (const auto* pasted = std::get_if<ui::event::Paste>(&e))
      paste(app, chord, pasted->text);
    else if (const auto* key = std::get_if<ui::event::Key>(&e); key && key->pressed)
      tool_key(app, key->key, key->modifiers, info);
  }
}

// Returns 0 for an item, 1 for text and 2 for neither, and may move the caret or change the
// selection on the way.
std::uint8_t context_target(AppCore& app, double x, double y, double zoom) {
  // 1.
  const engine::DocState* active = app.session.active();
  if (!active) return 2;
  // The frame's own reference: the commands below replace the session's document.
  const base::Shared<doc::Document> document = active->doc;
  const bool parents = active->show_parents;
  const doc::Selection selection = active->selection;
  // 2. Parent spreads have no item hit test of their own yet: nothing is hit on them.
  const engine::CanvasLayout layout = engine::CanvasLayout::make(*document, parents);
  // The screen tolerance becomes canvas units: at zoom 2 it is half as large. The lower bound
  // keeps a zoom of zero from dividing.
  const double tolerance = k_context_hit_points / std::fmax(zoom, engine::k_min_tool_zoom);
  std::optional<doc::ItemId> hit;
  std::optional<tools::SpreadPoint> spot = layout.spread_at({x, y});
  if (spot && !spot->spread.is_parent()) hit = document->hit_item(spot->spread.index, spot->at, tolerance);
  // 3.
  if (app.session.wants_text()) {
    const doc::Item* item = hit ? document->item(*hit) : nullptr;
    if (item && item->is_text_frame()) {
      const Json point = Json::array({spot->at.x, spot->at.y});
      auto placed = app.run("text.placeCaret", Json{{"frame", hit->value}, {"point", point}});
      // Placing the caret can begin a text drag, which this click would not end, so it is released
      // at once at the same point.
      if (placed && placed->is_object() && placed->value("dragging", false))
        run_quietly(app, "text.release", Json{{"frame", hit->value}, {"point", point}, {"move", true}});
    }
    return 1;
  }
  // 4.
  if (hit) {
    const bool direct = app.session.tool_id() == "directSelection";
    const doc::ItemId object = direct ? *hit : document->top_level_of(*hit).value_or(*hit);
    // An item that is already selected leaves the selection alone, so the menu applies to all
    // selected items.
    if (!selection.contains(object))
      run_quietly(app, "selection.set", Json{{"ids", Json::array({object.value})}, {"content", direct}});
    return 0;
  }
  // 5.
  return 2;
}

void context_menu(CanvasCore& app, ui::Context& ctx, const Response& response) {
  const std::uint8_t pane = app.active_pane;
  ui::Memory& m = ctx.memory();
  MenuRequest* request = m.temporary<MenuRequest>(context_menu_id(pane));
  if (!request) return;
  const Layers& layers = app.canvas_layers();
  bool open = false;
  if (layers.context_menu && app.view()) {
    const ui::Rect canvas = app.canvas_rect.value_or(response.rect);
    const Xf xf = Xf::make(canvas, *app.view());
    open = layers.context_menu(Gesture{app, ctx, response, canvas, xf, pane}, request->target);
  }
  if (open) {
    request->pending = false;
    // From here on this mark keeps the menu open for `context_menu_open`, as the request no longer
    // counts as pending.
    m.set_temporary(menu_shown_id(pane), true);
  } else if (layers.context_menu) {
    // The menu closed (or could not open): the request ends with it.
    m.remove(context_menu_id(pane));
    m.remove(menu_shown_id(pane));
    m.remove(menu_open_id());
  } else {
    // The request keeps its target for whoever shows the menu; nothing stays open meanwhile.
    request->pending = false;
    m.remove(menu_open_id());
  }
}

bool context_menu_open(ui::Context& ctx) {
  ui::Memory& m = ctx.memory();
  // One number for each pass as long as a frame has at most four: frame 10, pass 1 gives 41. The
  // answer is worked out once and reused for that pass.
  const std::uint64_t pass = pointer(ctx).frame * 4 + ctx.pass_index();
  if (auto* cached = m.temporary<std::pair<std::uint64_t, bool>>(menu_open_id()); cached && cached->first == pass)
    return cached->second;
  bool open = false;
  for (std::uint8_t pane = 0; pane < 2; ++pane) {
    const MenuRequest* r = m.temporary<MenuRequest>(context_menu_id(pane));
    // A request left pending is open until the menu layer shows it or closes it.
    if (r && (r->pending || m.temporary<bool>(menu_shown_id(pane)))) open = true;
  }
  m.set_temporary(menu_open_id(), std::pair<std::uint64_t, bool>{pass, open});
  return open;
}

bool modal_open(const AppCore& app) { return app.dialog.has_value() || app.state.palette.has_value(); }

// At most one pane qualifies: the active one, and only while it is the one requested.
bool keyboard_pane(const CanvasCore& app) { return app.active_pane == app.requested_canvas_pane(); }

std::optional<engine::ToolKey> tool_key_code(std::string_view key) noexcept {
  using K = engine::ToolKey;
  static constexpr std::pair<std::string_view, K> k_keys[] = {
      {"Enter", K::enter}, {"Escape", K::escape}, {"Backspace", K::backspace}, {"Delete", K::delete_key},
      {"ArrowUp", K::up},  {"ArrowDown", K::down}, {"ArrowLeft", K::left},     {"ArrowRight", K::right},
      {"Home", K::home},   {"End", K::end},        {"Tab", K::tab},
  };
  for (const auto& [name, code] : k_keys)
    if (name == key) return code;
  return std::nullopt;
}

void tool_key(AppCore& app, std::string_view key, const ui::Modifiers& modifiers, const engine::ViewInfo& view) {
  const std::optional<engine::ToolKey> code = tool_key_code(key);
  // Keys outside the table are ignored here; letters reach the tool as text events.
  if (!code) return;
  const std::expected<bool, engine::EngineError> handled = app.session.tool_key(*code, scroll::mods(modifiers, false), view);
  // Escape falls back to clearing the selection when the tool did not use it, and an error counts
  // as not used.
  if (*code == engine::ToolKey::escape && !(handled && *handled)) run_quietly(app, "edit.deselectAll", Json::object());
  app.after_engine();
}

void draw_cursor_badge(ui::Painter& painter, engine::Cursor cursor, const theme::Tokens& tokens, float x, float y) {
  using engine::Cursor;
  if (cursor != Cursor::loaded_text && cursor != Cursor::thread_link && cursor != Cursor::unthread) return;
  // The badge is 20 by 16 points and sits 12 points right of and below the pointer.
  const ui::Rect box{{x + 12.0f, y + 12.0f}, {x + 32.0f, y + 28.0f}};
  painter.fill_rect(box, tokens.overlay_label_bg);
  const float cx = (box.min.x + box.max.x) * 0.5f;
  const float cy = (box.min.y + box.max.y) * 0.5f;
  const ui::Premul ink = tokens.overlay_label_text;
  constexpr float w = 1.5f;
  if (cursor == Cursor::loaded_text) {
    painter.line({cx - 6.0f, cy - 4.0f}, {cx + 6.0f, cy - 4.0f}, w, ink);
    painter.line({cx - 6.0f, cy}, {cx + 6.0f, cy}, w, ink);
    painter.line({cx - 6.0f, cy + 4.0f}, {cx + 2.0f, cy + 4.0f}, w, ink);
    return;
  }
  // The two frames are 9 points wide. An offset of 2.5 gives -7 to 2 and -2 to 7, overlapping by
  // 4; an offset of 4.75 leaves a gap of 0.5, which the slanted line below crosses.
  const float offset = cursor == Cursor::thread_link ? 2.5f : 4.75f;
  for (const float side : {-offset, offset})
    painter.stroke_rect({{cx + side - 4.5f, cy - 3.0f}, {cx + side + 4.5f, cy + 3.0f}}, w, ink, ui::StrokeAlign::center);
  if (cursor == Cursor::unthread) painter.line({cx + 2.0f, cy - 6.0f}, {cx - 2.0f, cy + 6.0f}, w, ink);
}

bool pointer_elsewhere(const AppCore&, ui::Context&) { return false; }

}  // namespace vt::app_ui::canvas::input
