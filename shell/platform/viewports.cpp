// Desktop panel windows on SDL (viewports.h).
#include "shell/platform/viewports.h"

#include <algorithm>
#include <cmath>

#include "shell/platform/sdl_window.h"

// Last: Xlib's macros (None, Status, True) would clash with the headers above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace vt::shell::platform {

// Lists the differences in the order they must be applied, since show() runs them one after
// another. Without a last state, every attribute is listed.
std::vector<AttributeChange> attribute_changes(const std::optional<ViewportAttributes>& last,
                                               const ViewportAttributes& next) {
  std::vector<AttributeChange> out;
  const bool all = !last;
  if (all || last->title != next.title) out.emplace_back(attribute::Title{next.title});
  if (all || last->resizable != next.resizable) out.emplace_back(attribute::Resizable{next.resizable});
  if (all || last->on_top != next.on_top) out.emplace_back(attribute::OnTop{next.on_top});
  // The minimum first falls to the lower of both on each side, which stays under the old maximum;
  // then the new maximum, above that and above the new minimum; then the new minimum.
  if (all) {
    out.emplace_back(attribute::MaxSize{next.max_size});
    out.emplace_back(attribute::MinSize{next.min_size});
  } else {
    // Growing from limits 200..400 to 500..800, the lower minimum is 200 and already in force, so
    // the maximum 800 goes out, then the minimum 500. Shrinking from 500..800 to 200..400 sends
    // the minimum 200, then the maximum 400, and no second minimum. The lower value is taken per
    // side, so a change that grows one side and shrinks the other works too.
    const ui::Vec2 lower{std::min(last->min_size.x, next.min_size.x), std::min(last->min_size.y, next.min_size.y)};
    if (lower != last->min_size) out.emplace_back(attribute::MinSize{lower});
    if (last->max_size != next.max_size) out.emplace_back(attribute::MaxSize{next.max_size});
    if (lower != next.min_size) out.emplace_back(attribute::MinSize{next.min_size});
  }
  // The size follows the limits because SDL clamps a requested size to the minimum and maximum in
  // force.
  if (all || last->size != next.size) out.emplace_back(attribute::Size{next.size});
  if (all || last->position != next.position) out.emplace_back(attribute::Position{next.position});
  return out;
}

namespace {

// The position within the window that received the event; PointerGone and events of other kinds
// have none.
std::optional<ui::Vec2> pointer_pos(const ui::InputEvent& e) {
  if (const auto* m = std::get_if<ui::event::PointerMoved>(&e)) return m->pos;
  if (const auto* b = std::get_if<ui::event::PointerButton>(&e)) return b->pos;
  return std::nullopt;
}

void move_to(ui::InputEvent& e, ui::Vec2 p) {
  if (auto* m = std::get_if<ui::event::PointerMoved>(&e)) m->pos = p;
  if (auto* b = std::get_if<ui::event::PointerButton>(&e)) b->pos = p;
}

}  // namespace

// Keeps a drag with the window where it began. The first press makes its window the owner; until
// the last held button is released, pointer events from other windows are moved into the owner's
// coordinates and sent there. Other events, such as keys, stay with the window that got them.
// `origin` must give window positions in one common desktop space.
std::vector<Routed> PointerCapture::route(std::string_view from, const ui::InputEvent& event, const Origin& origin) {
  const auto* button = std::get_if<ui::event::PointerButton>(&event);
  const bool pointer = button || std::holds_alternative<ui::event::PointerMoved>(event) ||
                       std::holds_alternative<ui::event::PointerGone>(event);
  if (!pointer) return {Routed{std::string(from), event}};

  if (!owner_) {
    // Held buttons are bits of an 8-bit mask, so a button numbered 8 or above can neither start a
    // capture nor prolong one.
    if (button && button->pressed && button->button < 8) {
      owner_ = std::string(from);
      buttons_ = static_cast<std::uint8_t>(1u << button->button);
    }
    return {Routed{std::string(from), event}};
  }

  std::vector<Routed> out;
  // insert reports true the first time a window turns up during a capture, so that window is told
  // once that the pointer left and does not go on showing a hover.
  if (*owner_ != from && told_gone_.insert(std::string(from)).second)
    out.push_back(Routed{std::string(from), ui::event::PointerGone{}});
  // The owner keeps the pointer while the button is held, even when it leaves the window.
  if (std::holds_alternative<ui::event::PointerGone>(event)) return out;

  ui::InputEvent moved = event;
  if (*owner_ != from) {
    const std::optional<ui::Vec2> at = pointer_pos(event);
    const std::optional<ui::Vec2> a = origin(from);
    const std::optional<ui::Vec2> b = origin(*owner_);
    // Without both positions the event cannot be placed in the owner's window.
    if (!at || !a || !b) return out;
    // From window to desktop and back into the owner: (50, 60) in a window at (100, 100) is (-150,
    // -40) for an owner at (300, 200). Negative results are normal, as the pointer is then outside
    // the owner.
    move_to(moved, {at->x + a->x - b->x, at->y + a->y - b->y});
  }
  out.push_back(Routed{*owner_, std::move(moved)});

  // Runs after the event is queued, so the owner still receives the release that ends its capture.
  // With buttons 0 and 1 held the mask is 3; releasing 0 leaves 2 and the capture stands, and
  // releasing 1 then ends it.
  if (button && button->button < 8) {
    const auto bit = static_cast<std::uint8_t>(1u << button->button);
    buttons_ = button->pressed ? static_cast<std::uint8_t>(buttons_ | bit) : static_cast<std::uint8_t>(buttons_ & ~bit);
    if (buttons_ == 0) {
      owner_.reset();
      told_gone_.clear();
    }
  }
  return out;
}

// For a window that is going away. If it owned the pointer the capture ends, as its release could
// no longer be delivered; otherwise it just leaves the list of windows told, so a later one under
// the same name is told afresh.
void PointerCapture::forget(std::string_view viewport) {
  if (owner_ && *owner_ == viewport) {
    owner_.reset();
    buttons_ = 0;
    told_gone_.clear();
  }
  told_gone_.erase(std::string(viewport));
}

namespace {

int units(float points) {
  if (!std::isfinite(points)) return 0;
  return static_cast<int>(std::clamp(std::round(points), -32767.0f, 32767.0f));
}
// For widths and heights, which must be at least 1.
int extent(float points) { return std::max(1, units(points)); }
// SDL takes no "unlimited" maximum: the largest window it draws stands for one.
constexpr int k_unlimited = 16384;

}  // namespace

// Hidden at creation so that show() can apply title, limits and position before the window
// appears.
std::uint32_t viewport_flags(bool on_top) noexcept {
  std::uint32_t f = SDL_WINDOW_BORDERLESS | SDL_WINDOW_UTILITY | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_HIDDEN;
  if (on_top) f |= SDL_WINDOW_ALWAYS_ON_TOP;
  return f;
}

// One panel's state. It owns the SDL window, and `input` collects what was routed here until
// take_input empties it.
struct ViewportWindows::Window {
  SDL_Window* sdl = nullptr;
  std::uint32_t sdl_id = 0;
  // The attributes last asked for, against which show() finds what changed; none until the first
  // show() has run.
  std::optional<ViewportAttributes> applied;
  EventTranslator translator{clipboard_text};
  WindowRecord record;
  ui::RawInput input;
  // Asked for since the last end_frame, not whether it is visible on screen; end_frame closes a
  // window without this mark.
  bool shown = false;
  float opacity = 1.0f;
  ~Window() {
    if (sdl) SDL_DestroyWindow(sdl);
  }
};

ViewportWindows::ViewportWindows(SDL_Window* main, std::uint32_t extra_flags) : main_(main), extra_flags_(extra_flags) {
  // A window that appears must not take the keyboard from the one being typed in.
  SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
}

ViewportWindows::~ViewportWindows() {
  // The renderer hears of each window while it still exists: the map destroys them after this
  // body. The pointer is unset until the first present, and from then on the renderer must outlive
  // this object.
  if (renderer_)
    for (const auto& [id, w] : windows_) renderer_->forget(w->sdl);
}

ViewportWindows::Window* ViewportWindows::find(std::string_view id) const {
  const auto at = windows_.find(id);
  return at == windows_.end() ? nullptr : at->second.get();
}

// Called again in each frame the panel should stay, for both opening and updating; a frame without
// the call closes the window at end_frame. On a repeat, only changed attributes reach SDL.
std::expected<void, std::string> ViewportWindows::show(const std::string& id, const ViewportAttributes& a,
                                                       bool take_focus) {
  Window* w = find(id);
  const bool opening = !w;
  if (opening) {
    auto made = std::make_unique<Window>();
    made->sdl = SDL_CreateWindow(a.title.c_str(), units(a.position.x), units(a.position.y), extent(a.size.x),
                                 extent(a.size.y), viewport_flags(a.on_top) | extra_flags_);
    // Nothing has entered the map yet, so the next call tries to open the window again.
    if (!made->sdl) return std::unexpected(std::string("a panel window could not be opened: ") + SDL_GetError());
    made->sdl_id = SDL_GetWindowID(made->sdl);
    made->translator.set_keyboard(Keyboard::for_window(made->sdl));
    w = windows_.emplace(id, std::move(made)).first->second.get();
  }
  for (const AttributeChange& change : attribute_changes(w->applied, a)) {
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, attribute::Title>) {
            SDL_SetWindowTitle(w->sdl, c.title.c_str());
          } else if constexpr (std::is_same_v<C, attribute::Position>) {
            SDL_SetWindowPosition(w->sdl, units(c.at.x), units(c.at.y));
          } else if constexpr (std::is_same_v<C, attribute::Size>) {
            SDL_SetWindowSize(w->sdl, extent(c.size.x), extent(c.size.y));
          } else if constexpr (std::is_same_v<C, attribute::MinSize>) {
            SDL_SetWindowMinimumSize(w->sdl, extent(c.size.x), extent(c.size.y));
          } else if constexpr (std::is_same_v<C, attribute::MaxSize>) {
            const ui::Vec2 m = c.size.value_or(ui::Vec2{k_unlimited, k_unlimited});
            SDL_SetWindowMaximumSize(w->sdl, std::min(extent(m.x), k_unlimited), std::min(extent(m.y), k_unlimited));
          } else if constexpr (std::is_same_v<C, attribute::Resizable>) {
            SDL_SetWindowResizable(w->sdl, c.on ? SDL_TRUE : SDL_FALSE);
          } else if constexpr (std::is_same_v<C, attribute::OnTop>) {
            SDL_SetWindowAlwaysOnTop(w->sdl, c.on ? SDL_TRUE : SDL_FALSE);
          }
        },
        change);
  }
  w->applied = a;
  if (opening) {
    // Read before the window is shown, since showing it may already move the focus.
    SDL_Window* had = SDL_GetKeyboardFocus();
    SDL_ShowWindow(w->sdl);
    w->record.shown = true;
    // SDL gives a window it maps the focus itself when no window manager runs, and some window
    // managers do whatever the window asks: the focus goes back.
    restack_ = true;
    if (!take_focus && had && had != w->sdl) {
      SDL_SetWindowInputFocus(had);
    }
  }
  if (take_focus) focus(id);
  w->shown = true;
  return {};
}

void ViewportWindows::focus(std::string_view id) {
  if (Window* w = find(id)) {
    SDL_RaiseWindow(w->sdl);
    SDL_SetWindowInputFocus(w->sdl);
    // Raising one window upsets the order, so the next stack() must raise them all again.
    restack_ = true;
  }
}

namespace {

std::optional<std::pair<Display*, ::Window>> x11_of(SDL_Window* w) {
  SDL_SysWMinfo info;
  // SDL reads the version the caller was built with from this struct, so it has to be filled in
  // before the query.
  SDL_VERSION(&info.version);
  // Another video driver, such as Wayland, gives none here, and stack() then does nothing.
  if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return std::pair{info.info.x11.display, info.info.x11.window};
}

}  // namespace

// Tests whether the wanted windows stand above `main` in the given order; strangers in between do
// not matter. With the server's list 5, 9, 7, main 5 and wanted 7, 9, the 7 is found at place 2
// and the 9 at place 1, so the answer is false.
bool stacked_as(std::span<const unsigned long> server_bottom_to_top, unsigned long main,
                std::span<const unsigned long> wanted_bottom_to_top) {
  const auto at = [&](unsigned long w) -> std::optional<std::size_t> {
    const auto it = std::find(server_bottom_to_top.begin(), server_bottom_to_top.end(), w);
    if (it == server_bottom_to_top.end()) return std::nullopt;
    return std::size_t(it - server_bottom_to_top.begin());
  };
  std::optional<std::size_t> below = at(main);
  for (const unsigned long w : wanted_bottom_to_top) {
    const std::optional<std::size_t> here = at(w);
    // A window the server does not list among the root's children has a window manager's frame
    // around it: the manager keeps it above, and its order is not ours to read.
    if (!here || !below) return true;
    if (*here < *below) return false;
    below = here;
  }
  return true;
}

// Puts the panels above the main window in the given order, sending raises only when needed, as
// this runs against the live X server. Names without an open window are passed over.
void ViewportWindows::stack(const std::vector<std::string>& bottom_to_top) {
  const auto main = x11_of(main_);
  std::vector<::Window> wanted;
  for (const std::string& id : bottom_to_top)
    if (const Window* w = find(id))
      if (const auto x = x11_of(w->sdl)) wanted.push_back(x->second);
  if (!main || wanted.empty()) return;
  if (!restack_ && bottom_to_top == stacked_) {
    // The order stands; only something that raised the main window (a focus command, a click
    // under some window managers) asks for the windows to be raised again.
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(main->first, DefaultRootWindow(main->first), &root, &parent, &children, &count)) return;
    const std::vector<unsigned long> server(children, children + count);
    // Xlib allocates the list of children, and the copy above lets it go before the comparison.
    if (children) XFree(children);
    const std::vector<unsigned long> want(wanted.begin(), wanted.end());
    if (stacked_as(server, main->second, want)) return;
  }
  // Each raise puts its window on top of the rest, so going from bottom to top leaves the last one
  // highest: raising A, then B, ends as main, A, B.
  for (const ::Window w : wanted) XRaiseWindow(main->first, w);
  XFlush(main->first);
  stacked_ = bottom_to_top;
  restack_ = false;
  ++restacks_;
}

void ViewportWindows::set_opacity(std::string_view id, float opacity) {
  Window* w = find(id);
  if (!w || !std::isfinite(opacity) || opacity == w->opacity) return;
  // Remembered only once SDL accepts it, so a refused value is tried again at the next call, while
  // a repeated one costs nothing.
  if (SDL_SetWindowOpacity(w->sdl, std::clamp(opacity, 0.0f, 1.0f)) == 0) w->opacity = opacity;
}

void ViewportWindows::move(std::string_view id, ui::Vec2 outer) {
  if (Window* w = find(id); w && std::isfinite(outer.x) && std::isfinite(outer.y)) {
    SDL_SetWindowPosition(w->sdl, units(outer.x), units(outer.y));
    // Keeps show() in step: a later show() with this position sends nothing, and one with a
    // different position moves the window.
    if (w->applied) w->applied->position = outer;
  }
}

// Closes the panels that show() was not called for since the last end_frame and clears the mark of
// the rest. It must therefore follow the frame's show() calls.
void ViewportWindows::end_frame() {
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (it->second->shown) {
      it->second->shown = false;
      ++it;
      continue;
    }
    // Capture and renderer let go first, as the erase destroys both the name and the SDL window
    // they refer to.
    capture_.forget(it->first);
    if (renderer_) renderer_->forget(it->second->sdl);
    it = windows_.erase(it);
  }
}

std::optional<ui::Vec2> ViewportWindows::origin(std::string_view id) const {
  // The main window is not in the map, so its name is handled apart.
  SDL_Window* sdl = id == ui::k_main_viewport ? main_ : window(id);
  if (!sdl) return std::nullopt;
  int x = 0, y = 0;
  SDL_GetWindowPosition(sdl, &x, &y);
  return ui::Vec2{float(x), float(y)};
}

// Without a `main` list, events for the main window wait in to_main_ until route_main collects
// them. Events for a panel that is no longer open are dropped.
void ViewportWindows::deliver(const std::vector<Routed>& routed, ui::RawInput* main) {
  for (const Routed& r : routed) {
    if (r.viewport == ui::k_main_viewport) {
      (main ? main->events : to_main_).push_back(r.event);
    } else if (Window* w = find(r.viewport)) {
      w->input.events.push_back(r.event);
    }
  }
}

// Claims an event if its window is one of the panels; false leaves it to the caller. The
// translation goes into a fresh input first, so just this event's results pass through the
// capture, while dropped files go straight to the panel they fell on.
bool ViewportWindows::offer(const SDL_Event& event) {
  const std::optional<std::uint32_t> to = event_window(event);
  if (!to) return false;
  const auto at = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.second->sdl_id == *to; });
  if (at == windows_.end()) return false;
  Window& w = *at->second;
  ui::RawInput fresh;
  w.translator.translate(event, fresh, w.record);
  std::move(fresh.dropped_files.begin(), fresh.dropped_files.end(), std::back_inserter(w.input.dropped_files));
  const Origin where = [this](std::string_view v) { return origin(v); };
  for (const ui::InputEvent& e : fresh.events) deliver(capture_.route(at->first, e, where), nullptr);
  return true;
}

// Passes the main window's own events through the capture, which may hand some to a panel. Run it
// after the frame's events were offered and before take_input, so that such a panel gets them in
// the same frame.
void ViewportWindows::route_main(ui::RawInput& main) {
  // Taken out first because deliver() appends to the same list that is being walked.
  std::vector<ui::InputEvent> own = std::move(main.events);
  main.events.clear();
  const Origin where = [this](std::string_view v) { return origin(v); };
  for (const ui::InputEvent& e : own) deliver(capture_.route(ui::k_main_viewport, e, where), &main);
  // What the other windows received while the press was the main window's comes after its own.
  std::move(to_main_.begin(), to_main_.end(), std::back_inserter(main.events));
  to_main_.clear();
}

ui::RawInput ViewportWindows::take_input(std::string_view id) {
  Window* w = find(id);
  if (!w) return {};
  // Leaves an empty input behind, so an event is handed out once.
  return std::exchange(w->input, {});
}

void ViewportWindows::present(std::string_view id, gpu::GlRenderer& renderer, gpu::GlContext& context,
                              const ImDrawData* data, ui::Premul clear) {
  Window* w = find(id);
  if (!w) return;
  int pw = 0, ph = 0;
  SDL_GL_GetDrawableSize(w->sdl, &pw, &ph);
  // Kept so that end_frame and the destructor can tell the renderer when a window goes.
  renderer_ = &renderer;
  // The drawable size is read anew for each frame, and a side of zero is drawn as 1.
  renderer.draw(data, clear, std::uint32_t(std::max(pw, 1)), std::uint32_t(std::max(ph, 1)), w->sdl);
  SDL_GL_SwapWindow(w->sdl);
  context.make_current();
}

SDL_Window* ViewportWindows::window(std::string_view id) const {
  const Window* w = find(id);
  return w ? w->sdl : nullptr;
}

// Panels are keyed by viewport name, so a lookup by SDL's window number has to search them.
bool ViewportWindows::owns(std::uint32_t sdl_id) const {
  return std::any_of(windows_.begin(), windows_.end(), [&](const auto& w) { return w.second->sdl_id == sdl_id; });
}

std::optional<std::string> ViewportWindows::viewport_of(std::uint32_t sdl_id) const {
  for (const auto& [id, w] : windows_)
    if (w->sdl_id == sdl_id) return id;
  return std::nullopt;
}

// Asks SDL for the present place and size instead of using the applied attributes, which the user
// or the window manager may have overtaken. At (100, 50) with 300 by 200 the corners are (100, 50)
// and (400, 250).
std::optional<ui::Rect> ViewportWindows::inner_rect(std::string_view id) const {
  const Window* w = find(id);
  if (!w) return std::nullopt;
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(w->sdl, &x, &y);
  SDL_GetWindowSize(w->sdl, &width, &height);
  return ui::Rect{{float(x), float(y)}, {float(x + width), float(y + height)}};
}

// The pointer leads into the window's own state, so it must not be kept past the end_frame that
// closes the panel.
const ViewportAttributes* ViewportWindows::attributes(std::string_view id) const {
  const Window* w = find(id);
  return w && w->applied ? &*w->applied : nullptr;
}

// Filled by show() and the translated events, and valid no longer than the panel itself.
const WindowRecord* ViewportWindows::record(std::string_view id) const {
  const Window* w = find(id);
  return w ? &w->record : nullptr;
}

}  // namespace vt::shell::platform
