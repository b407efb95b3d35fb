// Input a control client sends as a user would: keys, typed and pasted text, input-method
// composition and pointer events for the toolkit, queued in `guarded_events` and replayed by later
// frames; and "ui.pointer", which goes straight to the current tool through the session.

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/canvas/transform.h"
#include "app-ui/app/control/handle.h"
#include "base/ascii.h"
#include "base/enum_names.h"
#include "engine/tool.h"

namespace vt::app_ui::control {
namespace {

struct Alias {
  std::string_view alias;
  std::string_view key;
};
// Aliases must be in lower case, since `key_from` lowers the name before comparing. Keep the array
// size equal to the number of rows: a spare slot would be an entry with an empty alias and an
// empty key.
constexpr std::array<Alias, 12> k_key_aliases = {{
    {"down", "ArrowDown"},
    {"left", "ArrowLeft"},
    {"right", "ArrowRight"},
    {"up", "ArrowUp"},
    {"esc", "Escape"},
    {"escape", "Escape"},
    {"tab", "Tab"},
    {"backspace", "Backspace"},
    {"enter", "Enter"},
    {"return", "Enter"},
    {"space", "Space"},
    {"delete", "Delete"},
}};

// A modifier that is absent or does not read as a flag counts as not held.
ui::Modifiers modifiers_of(const Json& params) {
  ui::Modifiers m;
  m.alt = param::flag(params, "alt").value_or(false);
  m.ctrl = param::flag(params, "ctrl").value_or(false);
  m.shift = param::flag(params, "shift").value_or(false);
  // One switch for the Command key and the toolkit's platform-independent command modifier.
  m.command = param::flag(params, "cmd").value_or(false);
  return m;
}

/// A window coordinate as the toolkit holds it; values past the 32-bit range saturate rather than
/// overflow the conversion.
float window_coordinate(double v) {
  // Converting a double beyond float's range is undefined, so the clamp comes first: 1e300 becomes
  // the largest float, about 3.4e38.
  constexpr double top = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(v, -top, top));
}

// A missing coordinate reads as 0, so a request without any points at the window's origin.
ui::Vec2 point_of(const Json& params, std::string_view x, std::string_view y) {
  return {window_coordinate(param::number(params, x).value_or(0.0)),
          window_coordinate(param::number(params, y).value_or(0.0))};
}

/// "count" or "steps": absent gives `fallback`; present, it must be a positive JSON integer.
std::expected<std::uint64_t, std::string> positive(const Json& params, std::string_view key, std::uint64_t fallback) {
  // Absence is tested apart from reading, so that a value that is present but unusable is an error
  // and does not quietly become the fallback.
  if (!param::member(params, key)) return fallback;
  const std::optional<std::uint64_t> v = param::index(params, key);
  if (!v || *v == 0) return std::unexpected(fmt::format("`{}` must be a positive integer", key));
  return *v;
}

// Returns the toolkit's button number. A missing or unknown name falls through to 0, the primary
// button, and is not an error.
std::uint8_t button_of(const Json& params) {
  const std::optional<std::string> b = param::text(params, "button");
  if (b == "secondary" || b == "right") return 1;
  if (b == "middle") return 2;
  return 0;
}

ui::event::PointerButton button_event(ui::Vec2 pos, std::uint8_t button, bool pressed, ui::Modifiers mods) {
  ui::event::PointerButton e;
  e.pos = pos;
  e.button = button;
  e.pressed = pressed;
  e.modifiers = mods;
  return e;
}

ui::event::Key key_event(std::string key, bool pressed, ui::Modifiers mods) {
  ui::event::Key e;
  // An injected key names a key of a US keyboard: its position, and with Shift its US character,
  // so that the keymap reads it as the window's own press of that key.
  e.physical = key;
  // This has to read `key` before the move below empties it.
  if (mods.shift) e.shifted = std::string(ui::us_shifted(key));
  e.key = std::move(key);
  e.pressed = pressed;
  e.modifiers = mods;
  return e;
}

/// `Mods` as the tool interface reads them; none for a value that does not read.
std::optional<engine::Mods> mods_of(const Json* v) {
  // No value, rather than empty modifiers, lets `control_pointer` fall back from an event's own
  // modifiers to those of the request.
  if (!v) return std::nullopt;
  engine::Mods m;
  if (!engine::read_json(*v, m)) return std::nullopt;
  return m;
}

// Zero or an unreadable count becomes one click, and larger counts are capped before narrowing to
// eight bits, where they would otherwise wrap. `control_click` differs: it refuses a count out of
// range.
std::uint8_t clicks_of(const Json& event) {
  const std::optional<std::uint64_t> c = param::index(event, "clicks");
  if (!c || *c == 0) return 1;
  return static_cast<std::uint8_t>(std::min<std::uint64_t>(*c, k_max_pointer_clicks));
}

/// Queues the events and asks for the frame that takes them.
Json queue(VellumtroveApp& app, ui::Context& ctx, std::initializer_list<ui::InputEvent> events) {
  app.guarded_events.insert(app.guarded_events.end(), events);
  ctx.request_repaint();
  // Success here means queued: the answer goes out before any frame has handled the events.
  return ok(nullptr);
}

/// A non-negative JSON integer as the toolkit's 32-bit offset, saturating.
std::optional<std::uint32_t> range_end(const Json& v) {
  // A JSON number may be held as signed or unsigned, so both forms are tried. A negative one gives
  // no value, and 4294967296 becomes 4294967295.
  std::optional<std::uint64_t> n;
  if (v.is_number_unsigned()) n = v.get<std::uint64_t>();
  else if (v.is_number_integer() && v.get<std::int64_t>() >= 0) n = static_cast<std::uint64_t>(v.get<std::int64_t>());
  if (!n) return std::nullopt;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(*n, std::numeric_limits<std::uint32_t>::max()));
}

// A text selection alone is not enough: the story or cell it names must still be found in the
// document, or there is nowhere to insert.
bool has_insertion_point(const VellumtroveApp& app) {
  const engine::DocState* active = app.session.active();
  if (!active || !active->selection.text) return false;
  const doc::TextSel& caret = *active->selection.text;
  return active->doc->text_story(caret.story, caret.cell) != nullptr;
}

}  // namespace

// The toolkit's own key names win and pass through unchanged. Otherwise the lowered name is looked
// up among the aliases, so "RETURN" gives "Enter"; a name found in neither place gives no value.
std::optional<std::string> key_from(std::string_view name) {
  if (ui::key_index(name)) return std::string(name);
  const std::string lower = base::ascii_lowered(name);
  for (const Alias& a : k_key_aliases)
    if (a.alias == lower) return std::string(a.key);
  return std::nullopt;
}

// Both queues count, because `control_click` measures its room against the total still waiting.
std::size_t pending_events(const VellumtroveApp& app) {
  return app.guarded_events.size() + app.injected_events.size();
}

namespace methods {

// Queues a press and a release with the same modifiers, then any text. The text is not derived
// from the key, so a client that wants a character typed has to send `text` as well. An unknown
// key queues nothing.
Json key(VellumtroveApp& app, ui::Context& ctx, const Json& params) {
  const std::optional<std::string> name = param::text(params, "key");
  const std::optional<std::string> key = name ? key_from(*name) : std::nullopt;
  if (!key) return err("unknown or missing `key`");
  const ui::Modifiers mods = modifiers_of(params);
  app.guarded_events.push_back(key_event(*key, true, mods));
  app.guarded_events.push_back(key_event(*key, false, mods));
  if (std::optional<std::string> text = param::text(params, "text"))
    app.guarded_events.push_back(ui::event::Text{std::move(*text)});
  ctx.request_repaint();
  return ok(nullptr);
}

// Takes one of two routes. With a field or modal open, the text is queued as typing for a later
// frame; otherwise it is inserted at once by a command, whose outcome is the answer. The direct
// route does not wait for input queued earlier, so keys still pending take effect after it.
Json text(VellumtroveApp& app, ui::Context& ctx, const Json& params) {
  std::optional<std::string> text = param::text(params, "text");
  if (!text) return err("missing `text`");
  // A modal (a dialog, the quick-apply palette) takes typing into its field.
  if (ctx.text_field_focused() || app.dialog || app.state.palette) return queue(app, ctx, {ui::event::Text{std::move(*text)}});
  // Checked up front so that the client is told how to get a caret before any command runs.
  if (!has_insertion_point(app)) return err("no valid text insertion point: use text.select or text.placeCaret first");
  Json args = Json::object();
  args["text"] = std::move(*text);
  return wrap(app.run("text.insert", std::move(args)));
}

Json paste(VellumtroveApp& app, ui::Context& ctx, const Json& params) {
  std::optional<std::string> text = param::text(params, "text");
  if (!text) return err("missing `text`");
  // The text travels inside the event, so the system clipboard is neither read nor changed here.
  return queue(app, ctx, {ui::event::Paste{std::move(*text)}});
}

// One request may carry both a preedit and a commit; the preedit is queued first, so the
// composition precedes the text that ends it. With neither, nothing is queued and the answer is
// still success.
Json ime(VellumtroveApp& app, ui::Context& ctx, const Json& params) {
  if (std::optional<std::string> preedit = param::text(params, "preedit")) {
    ui::event::Ime e;
    e.phase = ui::event::Ime::Phase::preedit;
    e.text = std::move(*preedit);
    const Json* active = param::member(params, "active");
    // The selection is set only when both ends read: [2, 5] gives the pair 2 and 5, while [2, -1]
    // leaves it unset and the preedit is still sent.
    if (active && active->is_array() && active->size() >= 2) {
      const std::optional<std::uint32_t> start = range_end((*active)[0]);
      const std::optional<std::uint32_t> end = range_end((*active)[1]);
      if (start && end) e.selection = std::pair{*start, *end};
    }
    app.guarded_events.push_back(std::move(e));
  }
  if (std::optional<std::string> commit = param::text(params, "commit")) {
    ui::event::Ime e;
    e.phase = ui::event::Ime::Phase::commit;
    e.text = std::move(*commit);
    app.guarded_events.push_back(std::move(e));
  }
  ctx.request_repaint();
  return ok(nullptr);
}

Json move(VellumtroveApp& app, ui::Context& ctx, const Json& params) {
  return queue(app, ctx, {ui::event::PointerMoved{point_of(params, "x", "y")}});
}

}  // namespace methods

// Serves clicks and drags alike, told apart by the method name. The checks all come before the
// first push, so a refused request leaves the queue untouched and never a press without its
// release.
Json control_click(VellumtroveApp& app, ui::Context& ctx, std::string_view method, const Json& params) {
  const bool drag = method == "ui.drag";
  const std::expected<std::uint64_t, std::string> count = positive(params, "count", 1);
  if (!count) return err(count.error());
  if (*count > k_max_pointer_clicks) return err("`count` must be an integer from 1 through 255");
  // Stays zero for a click, which skips the loop of moves below; a `steps` member sent with a
  // click is not read.
  std::uint64_t steps = 0;
  if (drag) {
    const std::expected<std::uint64_t, std::string> s = positive(params, "steps", k_default_drag_steps);
    if (!s) return err(s.error());
    steps = *s;
  }
  const std::size_t waiting = pending_events(app);
  // Stops at zero, since the unsigned subtraction would wrap to a huge number if the queues were
  // already past the limit.
  const std::uint64_t room = waiting >= k_pending_event_limit ? 0 : k_pending_event_limit - waiting;
  std::uint64_t wanted = 0;
  // The events queued are the first move, `steps` moves and two per click, one more than `wanted`,
  // hence `>=`. With 10 steps and a count of 2, `wanted` is 14 and 15 events are queued, so a room
  // of 14 is refused and 15 is enough. The overflow check matters because `steps` can be any
  // 64-bit value.
  if (__builtin_add_overflow(steps, 2 * *count, &wanted) || wanted >= room)
    return err(fmt::format("pointer input would exceed the {} pending-event limit", k_pending_event_limit));

  const std::uint8_t button = button_of(params);
  const ui::Modifiers mods = modifiers_of(params);
  const ui::Vec2 start = point_of(params, "x", "y");
  const ui::Vec2 end = drag ? point_of(params, "toX", "toY") : start;
  std::deque<ui::InputEvent>& q = app.guarded_events;
  q.push_back(ui::event::PointerMoved{start});
  q.push_back(button_event(start, button, true, mods));
  // Starts at 1 because the press already stands at the start. From x 0 to 100 in 4 steps the
  // moves go to 25, 50, 75 and 100.
  for (std::uint64_t j = 1; j <= steps; ++j) {
    // The last step lands on the end exactly, whatever the rounding of the steps before it.
    const float t = static_cast<float>(j) / static_cast<float>(steps);
    const ui::Vec2 at = j == steps ? end : ui::Vec2{start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t};
    q.push_back(ui::event::PointerMoved{at});
  }
  q.push_back(button_event(end, button, false, mods));
  // The press and release above were the first click, so a count of 3 adds two more pairs. After a
  // drag these extra clicks fall on its end point.
  for (std::uint64_t k = 1; k < *count; ++k) {
    q.push_back(button_event(end, button, true, mods));
    q.push_back(button_event(end, button, false, mods));
  }
  ctx.request_repaint();
  return ok(nullptr);
}

// Feeds the events to the current tool at once, without the queues, then reports cursor, selection
// and tool. The first bad event ends the batch with an error, and the events before it have
// already taken effect.
Json control_pointer(VellumtroveApp& app, ui::Context& ctx, const Json& params) {
  const Json* events = param::member(params, "events");
  if (!events || !events->is_array()) return err("missing `events`");
  const engine::Mods request_mods = mods_of(param::member(params, "mods")).value_or(engine::Mods{});
  std::optional<engine::PointerEvent> last;
  for (const Json& e : *events) {
    const std::optional<std::string> kind = param::text(e, "kind");
    const std::optional<engine::PointerPhase> phase = kind ? engine::pointer_phase_from_name(*kind) : std::nullopt;
    if (!phase) return err(fmt::format("unknown pointer kind `{}`", kind.value_or("")));
    engine::PointerEvent event;
    // Canvas points keep double precision; only points in screen space are narrowed to the
    // window's floats.
    event.pos = {param::number(e, "x").value_or(0.0), param::number(e, "y").value_or(0.0)};
    // Window points need the canvas transform, which exists only once the canvas is laid out.
    if (param::text(e, "space") == "screen") {
      if (!app.canvas_rect || !app.view()) return err("no canvas yet");
      // The transform is made anew for each event, because `after_engine` may have applied a view
      // request from the one before.
      event.pos = canvas::Xf::make(*app.canvas_rect, *app.view())
                      .to_canvas(window_coordinate(event.pos.x), window_coordinate(event.pos.y));
    }
    event.phase = *phase;
    // An event's own modifiers replace the request's as a whole; the two sets are not merged.
    event.mods = mods_of(param::member(e, "mods")).value_or(request_mods);
    event.clicks = clicks_of(e);
    if (engine::Outcome r = app.session.pointer(event, app.view_info()); !r) return err(r.error());
    // Carries out the dialogs, view changes and file questions the tool has just queued, before
    // the next event reaches it.
    app.after_engine();
    last = event;
  }
  ctx.request_repaint();
  // Stays null when `events` is an empty array, which is allowed and simply reports the present
  // state.
  Json cursor = nullptr;
  // Asked only after the whole batch, so the cursor reflects the tool's final state at the last
  // event's canvas position and modifiers.
  if (last) cursor = std::string(base::name_of(app.session.cursor(last->pos, last->mods, app.view_info())));
  std::expected<Json, std::string> inspected = app.run("document.inspect", Json::object());
  if (!inspected) return err(inspected.error());
  Json out = Json::object();
  out["cursor"] = std::move(cursor);
  const Json* selection = param::member(*inspected, "selection");
  out["selection"] = selection ? *selection : Json(nullptr);
  out["tool"] = std::string(app.session.tool_id());
  return ok(std::move(out));
}

}  // namespace vt::app_ui::control
