/*
 * Opens the main SDL window, gathers SDL's queue into one frame's input, and carries the toolkit's
 * commands back to SDL. The static open starts SDL and the destructor quits it, so the window's
 * life brackets the use of SDL. In gather an event passes the redirect hook, then the foreign
 * hook, then the translator, which fills both the input and record_. Commands write to that same
 * record, so a close asked for by the user or by a command can still be cancelled until end_frame
 * makes it final.
 */
#include "shell/platform/sdl_window.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <cmath>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/log.h"

namespace vt::shell::platform {
namespace {

constexpr std::string_view k_log = "vellumtrove::platform";

// Sizes below 1 and NaN both fail the comparison and give 1; infinity and huge values stop at
// 32767. So 0.4 gives 1 and 900.5 gives 901.
int window_units(float points) {
  if (!(points >= 1.0f)) return 1;
  return static_cast<int>(std::fmin(std::round(points), 32767.0f));
}

}  // namespace

std::string clipboard_text() {
  if (!SDL_HasClipboardText()) return {};
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  // The text belongs to the caller and has to go back through SDL's own allocator, after the copy
  // is made.
  SDL_free(text);
  return out;
}

std::expected<std::unique_ptr<SdlWindow>, std::string> SdlWindow::open(const WindowOptions& options) {
  // X11's input methods give text beyond Latin-1 only under a UTF-8 character type; the other
  // categories (numbers, collation) stay "C".
  const char* ctype = std::setlocale(LC_CTYPE, "");
  // The environment's locale is kept when its character set is UTF-8. If it is not installed
  // (null) or names another set, as LANG=C does, C.UTF-8 takes its place.
  if (!ctype || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  // Long compositions arrive whole rather than cut at 32 bytes; the desktop's compositor stays on.
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return std::unexpected(std::string("the window system could not be started: ") + SDL_GetError());
  }
  // SDL answers with all bits set when no event number is left. That is checked together with the
  // window below, so both failures share one clean-up.
  const std::uint32_t wake = SDL_RegisterEvents(1);
  std::uint32_t flags = options.flags | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  const int x = options.position ? window_units(options.position->x) : int(SDL_WINDOWPOS_UNDEFINED);
  const int y = options.position ? window_units(options.position->y) : int(SDL_WINDOWPOS_UNDEFINED);
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), x, y, window_units(options.size.x),
                                        window_units(options.size.y), flags);
  if (!window || wake == std::uint32_t(-1)) {
    // The reason is copied first, because destroying the window and quitting SDL may change or
    // clear SDL's error text.
    std::string why = std::string("the window could not be opened: ") + SDL_GetError();
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return std::unexpected(std::move(why));
  }
  SDL_SetWindowMinimumSize(window, window_units(options.min_size.x), window_units(options.min_size.y));
  auto self = std::unique_ptr<SdlWindow>(new SdlWindow(window, wake));
  // refresh_size leaves `shown` alone, so the record has to learn here whether the window opened
  // hidden.
  self->record_.shown = !options.hidden;
  self->refresh_size();
  return self;
}

SdlWindow::SdlWindow(SDL_Window* window, std::uint32_t wake_type)
    : window_(window), wake_type_(wake_type), translator_(clipboard_text) {
  // SDL starts with text input on; the toolkit turns it on when a field wants text.
  SDL_StopTextInput();
  translator_.set_keyboard(Keyboard::for_window(window_));
}

// SDL_Quit ends SDL for the whole process, so this object must outlive whatever else uses SDL, the
// panel windows included.
SdlWindow::~SdlWindow() {
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

void SdlWindow::refresh_size() {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GL_GetDrawableSize(window_, &pw, &ph);
  // The pixel size of the window stands in when SDL reports no drawable width.
  if (pw <= 0) SDL_GetWindowSizeInPixels(window_, &pw, &ph);
  record_.size = {float(w), float(h)};
  // A window 1280 units wide with a drawable of 2560 pixels gives 2.0; a zero width gives 1.0
  // rather than a division by zero.
  record_.pixels_per_point = w > 0 && pw > 0 ? float(pw) / float(w) : 1.0f;
  const std::uint32_t flags = SDL_GetWindowFlags(window_);
  record_.minimized = (flags & SDL_WINDOW_MINIMIZED) != 0;
  record_.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
  record_.focused = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
}

ui::RawInput SdlWindow::gather(std::optional<std::chrono::milliseconds> timeout) {
  ui::RawInput input;
  SDL_Event event;
  bool got = false;
  if (!timeout) {
    got = SDL_WaitEvent(&event) != 0;
  } else if (timeout->count() > 0) {
    // The cap of 2^30 ms, about twelve days, keeps the 64-bit count within SDL's int. A zero or
    // negative timeout takes the polling branch instead.
    got = SDL_WaitEventTimeout(&event, static_cast<int>(std::min<std::int64_t>(timeout->count(), 1 << 30))) != 0;
  } else {
    got = SDL_PollEvent(&event) != 0;
  }
  // Cleared after the wait, then set by events other than the wake: a gather ended by the waker
  // alone reports none.
  saw_events_ = false;
  while (got) {
    std::optional<std::uint32_t> to = event_window(event);
    if (event.type != wake_type_ && redirect_ && to) {
      if (redirect_(event)) {
        saw_events_ = true;
        got = SDL_PollEvent(&event) != 0;
        continue;
      }
      // The hook may have rewritten the event's window, so the target is read again before the
      // foreign test.
      to = event_window(event);
    }
    // Events without a window, the main window's own, and those the foreign hook declines go to
    // the translator.
    if (event.type != wake_type_ && foreign_ && to && *to != SDL_GetWindowID(window_) && foreign_(event)) {
      saw_events_ = true;
    } else if (event.type != wake_type_) {
      translator_.translate(event, input, record_);
      saw_events_ = true;
    }
    got = SDL_PollEvent(&event) != 0;
  }
  // SDL's present state has the last word over what the events left in the record for size, focus,
  // minimised and maximised.
  refresh_size();
  return input;
}

std::function<void()> SdlWindow::waker() const {
  // Holds the event number by value and not the window, and SDL_PushEvent may be called from other
  // threads.
  return [type = wake_type_] {
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
  };
}

void SdlWindow::apply_ime(const ui::ImeOutput& ime) {
  if (ime.wants_text && !text_input_) {
    SDL_StartTextInput();
    text_input_ = true;
  } else if (!ime.wants_text && text_input_) {
    // The marked text of a field that lost the focus is thrown away, not committed elsewhere.
    SDL_ClearComposition();
    SDL_StopTextInput();
    text_input_ = false;
    // Forgotten so that the next field sends its rectangle even if it equals the last one sent.
    ime_rect_.reset();
  }
  // SDL2 has no surrounding text and no re-read request: `surrounding` and `reread` end here.
  if (ime.reset) SDL_ClearComposition();
  if (!ime.wants_text) return;
  const std::optional<SDL_Rect> rect = text_input_rect(ime);
  if (rect && (!ime_rect_ || !SDL_RectEquals(&*rect, &*ime_rect_))) {
    SDL_SetTextInputRect(&*rect);
    ime_rect_ = rect;
  }
}

void SdlWindow::clear_composition() { SDL_ClearComposition(); }

std::optional<SDL_Rect> text_input_rect(const ui::ImeOutput& ime) {
  // Without a caret rectangle, one 1 wide and 20 high below the caret point is used.
  const ui::Rect r = ime.caret_rect.value_or(ui::Rect{ime.caret, {ime.caret.x + 1.0f, ime.caret.y + 20.0f}});
  for (const float v : {r.min.x, r.min.y, r.max.x, r.max.y})
    if (!std::isfinite(v) || std::fabs(v) >= 32767.0f) return std::nullopt;
  // Rounds outwards so the caret stays covered: x from 10.4 to 11.4 becomes 10 to 12, a width of
  // 2.
  const int x0 = int(std::floor(r.min.x));
  const int y0 = int(std::floor(r.min.y));
  const int x1 = int(std::ceil(r.max.x));
  const int y1 = int(std::ceil(r.max.y));
  return SDL_Rect{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
}

void SdlWindow::end_frame() {
  if (record_.close_requested) closed_ = true;
}

void SdlWindow::window_command(const ui::WindowCommand& command) {
  std::visit(
      [this](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        namespace wc = ui::window_command;
        if constexpr (std::is_same_v<C, wc::Close>) {
          // The same flag that a quit or the close button sets, so CancelClose undoes either kind
          // until end_frame.
          record_.close_requested = true;
        } else if constexpr (std::is_same_v<C, wc::CancelClose>) {
          record_.close_requested = false;
        } else if constexpr (std::is_same_v<C, wc::Visible>) {
          if (c.visible) SDL_ShowWindow(window_);
          else SDL_HideWindow(window_);
          record_.shown = c.visible;
        } else if constexpr (std::is_same_v<C, wc::Minimized>) {
          if (c.minimized) SDL_MinimizeWindow(window_);
          else SDL_RestoreWindow(window_);
        } else if constexpr (std::is_same_v<C, wc::Focus>) {
          SDL_RaiseWindow(window_);
          SDL_SetWindowInputFocus(window_);
        } else if constexpr (std::is_same_v<C, wc::InnerSize>) {
          SDL_SetWindowSize(window_, window_units(c.size.x), window_units(c.size.y));
          // Brings the record up to date at once instead of at the next gather.
          refresh_size();
        } else if constexpr (std::is_same_v<C, wc::PaintWhileHidden>) {
          paint_while_hidden_ = true;
        } else if constexpr (std::is_same_v<C, wc::Screenshot>) {
          // Stays set until take_capture_request reads and clears it.
          capture_due_ = true;
        } else if constexpr (std::is_same_v<C, wc::Maximized>) {
          if (c.maximized) SDL_MaximizeWindow(window_);
          else SDL_RestoreWindow(window_);
        }
        // Drags and edge resizes come only from a window drawing its own title bar, which this
        // window does not: the system's decorations move and resize it.
      },
      command);
}

void SdlWindow::output(const ui::OutputCommand& command) {
  if (const auto* copy = std::get_if<ui::output::CopyText>(&command)) {
    if (SDL_SetClipboardText(copy->text.c_str()) != 0) {
      base::log(base::LogLevel::warn, k_log, std::string("the text could not be copied: ") + SDL_GetError());
    }
  } else if (std::holds_alternative<ui::output::CopyImage>(command)) {
    base::log(base::LogLevel::warn, k_log, "copying an image to the clipboard is not available on this system");
  }
}

}  // namespace vt::shell::platform
