/*
 * Turns SDL events into the toolkit's input events and keeps a window's state in a `WindowRecord`.
 * `EventTranslator::translate` dispatches on the event type: keys go to `key`, compositions to
 * `editing`, window events to `window`, and text, pointer, wheel and file drops are handled in
 * place. Input is appended to the `RawInput` in the order it arrives, while size, visibility and
 * close requests go to the record, which `WindowRecord::facts` later turns into viewport facts.
 * The translator carries `composing_` from one event to the next, so a window's events must reach
 * it in order.
 */
#include "shell/platform/sdl_events.h"

#include <cmath>

#include "base/ascii.h"
#include "base/utf8.h"
#include "ui/events.h"

namespace vt::shell::platform {
namespace {

struct ScanName {
  SDL_Scancode scan;
  const char* name;
};
// Several keys share a name, such as Return and the keypad's Enter. Letters, digits and function
// keys are absent because `physical_name` computes them.
constexpr ScanName k_scan_names[] = {
    {SDL_SCANCODE_RETURN, "Enter"},        {SDL_SCANCODE_KP_ENTER, "Enter"},       {SDL_SCANCODE_ESCAPE, "Escape"},
    {SDL_SCANCODE_BACKSPACE, "Backspace"}, {SDL_SCANCODE_TAB, "Tab"},              {SDL_SCANCODE_SPACE, "Space"},
    {SDL_SCANCODE_MINUS, "Minus"},         {SDL_SCANCODE_EQUALS, "Equals"},        {SDL_SCANCODE_LEFTBRACKET, "OpenBracket"},
    {SDL_SCANCODE_RIGHTBRACKET, "CloseBracket"}, {SDL_SCANCODE_BACKSLASH, "Backslash"}, {SDL_SCANCODE_SEMICOLON, "Semicolon"},
    {SDL_SCANCODE_APOSTROPHE, "Quote"},    {SDL_SCANCODE_GRAVE, "Backtick"},       {SDL_SCANCODE_COMMA, "Comma"},
    {SDL_SCANCODE_PERIOD, "Period"},       {SDL_SCANCODE_SLASH, "Slash"},          {SDL_SCANCODE_INSERT, "Insert"},
    {SDL_SCANCODE_HOME, "Home"},           {SDL_SCANCODE_PAGEUP, "PageUp"},        {SDL_SCANCODE_DELETE, "Delete"},
    {SDL_SCANCODE_END, "End"},             {SDL_SCANCODE_PAGEDOWN, "PageDown"},    {SDL_SCANCODE_RIGHT, "ArrowRight"},
    {SDL_SCANCODE_LEFT, "ArrowLeft"},      {SDL_SCANCODE_DOWN, "ArrowDown"},       {SDL_SCANCODE_UP, "ArrowUp"},
    {SDL_SCANCODE_KP_PLUS, "Plus"},        {SDL_SCANCODE_KP_MINUS, "Minus"},       {SDL_SCANCODE_KP_DIVIDE, "Slash"},
    {SDL_SCANCODE_KP_PERIOD, "Period"},    {SDL_SCANCODE_RALT, "AltRight"},
};

struct CharName {
  char c;
  const char* name;
};
// These are SDL key codes, which for such keys equal the character; 0x7F is SDL's code for Delete.
constexpr CharName k_char_names[] = {
    {'\r', "Enter"},  {'\x1b', "Escape"}, {'\b', "Backspace"}, {'\t', "Tab"},       {' ', "Space"},
    {'-', "Minus"},   {'=', "Equals"},    {'+', "Plus"},       {',', "Comma"},      {'.', "Period"},
    {'/', "Slash"},   {'\\', "Backslash"}, {';', "Semicolon"}, {'\'', "Quote"},     {'[', "OpenBracket"},
    {']', "CloseBracket"}, {'`', "Backtick"}, {':', "Colon"},  {'?', "Questionmark"}, {'\x7f', "Delete"},
};

/// "F1" to "F20", as the event list spells them (in order there).
std::string function_key(int n) { return std::string(ui::key_names()[*ui::key_index("F1") + std::size_t(n - 1)]); }

/// The byte offset of the `chars`-th character of `text` (clamped to its end).
std::uint32_t byte_offset(std::string_view text, std::int32_t chars) {
  // Steps over whole UTF-8 sequences: in "éa", character 1 starts at byte 2. A negative count
  // gives 0.
  std::size_t pos = 0;
  for (std::int32_t i = 0; i < chars && pos < text.size(); ++i) pos = base::utf8::next_boundary(text, pos);
  return static_cast<std::uint32_t>(pos);
}

}  // namespace

ui::ViewportInfo WindowRecord::facts() const {
  ui::ViewportInfo info;
  info.inner_size = size;
  info.pixels_per_point = pixels_per_point;
  info.focused = focused;
  info.maximized = maximized;
  // A hidden window is reported as minimized too.
  info.minimized = minimized || !shown;
  // `occluded` is set only once the window is known to be visible; otherwise it keeps its default.
  if (shown && !minimized && exposed) info.occluded = false;
  info.close_requested = close_requested;
  return info;
}

// The ranges rely on SDL numbering these scan codes consecutively. 0 follows 9 there, so it has
// its own test, and F13 does not follow F12, so the function keys take two ranges. F14 gives 13 +
// 1, hence "F14". A key without a name gives an empty string.
std::string physical_name(SDL_Scancode scan) {
  if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) return std::string(1, char('A' + (scan - SDL_SCANCODE_A)));
  if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_9) return std::string(1, char('1' + (scan - SDL_SCANCODE_1)));
  if (scan == SDL_SCANCODE_0) return "0";
  if (scan >= SDL_SCANCODE_F1 && scan <= SDL_SCANCODE_F12) return function_key(1 + (scan - SDL_SCANCODE_F1));
  if (scan >= SDL_SCANCODE_F13 && scan <= SDL_SCANCODE_F20) return function_key(13 + (scan - SDL_SCANCODE_F13));
  for (const ScanName& s : k_scan_names) {
    if (s.scan == scan) return s.name;
  }
  return {};
}

std::string key_name(SDL_Keycode code, SDL_Scancode scan) {
  // Keys that give no character (arrows, function keys) are named by their position.
  if (code & SDLK_SCANCODE_MASK) return physical_name(scan);
  // SDL's key codes for letters are the lower-case characters, while the toolkit names letters in
  // upper case.
  if (code >= 'a' && code <= 'z') return std::string(1, base::ascii_upper(char(code)));
  if (code >= '0' && code <= '9') return std::string(1, char(code));
  for (const CharName& c : k_char_names) {
    if (c.c == code) return c.name;
  }
  return {};
}

ui::Modifiers modifiers_of(std::uint16_t mod) noexcept {
  ui::Modifiers m;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  m.alt = (mod & KMOD_ALT) != 0;
  // `command` follows Ctrl here; the GUI key sets nothing.
  m.command = m.ctrl;
  return m;
}

// Appends the key event and, for a press that is a clipboard chord, the matching clipboard event
// after it. The layout's facts replace SDL's naming where there are any; without a keyboard layer,
// or for a key outside its table, SDL's key code and the US shift table decide.
void EventTranslator::key(const SDL_KeyboardEvent& k, ui::RawInput& input) {
  const bool pressed = k.state == SDL_PRESSED;
  ui::event::Key e;
  e.key = key_name(k.keysym.sym, k.keysym.scancode);
  e.pressed = pressed;
  e.repeat = k.repeat != 0;
  e.modifiers = modifiers_of(k.keysym.mod);
  e.physical = physical_name(k.keysym.scancode);
  const std::optional<std::uint32_t> evdev = evdev_code(k.keysym.scancode);
  std::optional<KeyFacts> facts;
  if (keyboard_ && evdev) facts = keyboard_->facts(*evdev, e.physical, (k.keysym.mod & KMOD_NUM) != 0);
  if (facts) {
    // The layout's name is taken even when empty: a key typing "ß" has no logical name, and its
    // physical name still identifies it.
    e.key = facts->key;
    if (e.modifiers.shift) e.shifted = facts->shifted;
    e.latin = facts->latin;
    e.latin_layout = facts->latin_layout;
  } else if (e.modifiers.shift) {
    e.shifted = std::string(ui::us_shifted(e.physical));
  }
  // A key with neither name could not be matched to anything, so it is dropped.
  if (e.key.empty() && e.physical.empty()) return;
  // Shift and Alt are excluded, so Ctrl+Shift+C yields only the key event and stays free for other
  // shortcuts.
  const bool command = e.modifiers.command && !e.modifiers.alt && !e.modifiers.shift;
  // The letter of a clipboard chord: the Latin character on a layout without Latin letters.
  const std::string name =
      e.latin.size() == 1 && e.latin[0] >= 'a' && e.latin[0] <= 'z' ? base::ascii_uppered(e.latin) : e.key;
  // `e` is moved from here, which is why `command` and `name` are worked out before.
  input.events.emplace_back(std::move(e));
  // Releases trigger no clipboard event; repeats of a held key are presses and do.
  if (!pressed) return;
  // In a Russian group Ctrl with the C position has `latin` "c", so `name` is "C" and the copy
  // still happens.
  if (command && name == "C") input.events.emplace_back(ui::event::Copy{});
  if (command && name == "X") input.events.emplace_back(ui::event::Cut{});
  // Reads SDL's modifiers directly, since `command` excludes Shift.
  const bool shift_insert = name == "Insert" && (k.keysym.mod & KMOD_SHIFT) && !(k.keysym.mod & (KMOD_CTRL | KMOD_ALT));
  if ((command && name == "V") || shift_insert) {
    // Without a clipboard reader, or with no text on the clipboard, the chord yields just its key
    // event.
    std::string text = clipboard_ ? clipboard_() : std::string();
    if (!text.empty()) input.events.emplace_back(ui::event::Paste{std::move(text)});
  }
}

// Keeps the toolkit's composition in step with SDL's: the first non-empty text sends enabled and
// then preedit, later texts send preedit only, and an empty text ends it. A commit arrives as
// SDL_TEXTINPUT and is finished in `translate`.
void EventTranslator::editing(const char* text, std::int32_t start, std::int32_t length, ui::RawInput& input) {
  ui::event::Ime e;
  e.text = text ? text : "";
  // Invalid UTF-8 is skipped and leaves `composing_` as it was.
  if (!base::utf8::is_valid(e.text)) return;
  if (composing_ && e.text.empty()) {
    // The composition ended without a commit.
    input.events.emplace_back(ui::event::Ime{ui::event::Ime::Phase::preedit, {}});
    input.events.emplace_back(ui::event::Ime{ui::event::Ime::Phase::disabled, {}});
    composing_ = false;
    return;
  }
  if (!composing_) {
    // An empty text outside a composition has nothing to end, so it must not open one.
    if (e.text.empty()) return;
    input.events.emplace_back(ui::event::Ime{ui::event::Ime::Phase::enabled, {}});
    composing_ = true;
  }
  e.phase = ui::event::Ime::Phase::preedit;
  // SDL counts characters and the toolkit bytes: in "にほん", start 1 and length 2 become bytes 3 to
  // 9.
  if (start >= 0 && length > 0) e.selection = std::pair{byte_offset(e.text, start), byte_offset(e.text, start + length)};
  input.events.emplace_back(std::move(e));
}

void EventTranslator::window(const SDL_WindowEvent& w, ui::RawInput& input, WindowRecord& record) {
  switch (w.event) {
    case SDL_WINDOWEVENT_SHOWN: record.shown = true; break;
    // `exposed` is cleared on hiding and minimizing, so that the window counts as visible only
    // after it has been exposed again.
    case SDL_WINDOWEVENT_HIDDEN: record.shown = false; record.exposed = false; break;
    case SDL_WINDOWEVENT_EXPOSED: record.exposed = true; break;
    case SDL_WINDOWEVENT_MINIMIZED: record.minimized = true; record.exposed = false; break;
    case SDL_WINDOWEVENT_MAXIMIZED: record.maximized = true; record.minimized = false; break;
    case SDL_WINDOWEVENT_RESTORED: record.minimized = false; record.maximized = false; break;
    // SDL sends this for size changes by the program as well as by the user, so the record needs
    // no other size event.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      record.size = {static_cast<float>(w.data1), static_cast<float>(w.data2)};
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      record.focused = true;
      input.events.emplace_back(ui::event::Focus{true});
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      record.focused = false;
      input.events.emplace_back(ui::event::Focus{false});
      break;
    case SDL_WINDOWEVENT_LEAVE: input.events.emplace_back(ui::event::PointerGone{}); break;
    // Closing is only noted in the record; nothing is closed here.
    case SDL_WINDOWEVENT_CLOSE: record.close_requested = true; break;
    default: break;
  }
}

// Each event type keeps its window id in a different member of the union, so the type must be
// known before reading it. Events tied to no window, such as SDL_QUIT, give none.
std::optional<std::uint32_t> event_window(const SDL_Event& e) noexcept {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_TEXTEDITING_EXT: return e.editExt.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE: return e.drop.windowID;
    default: return std::nullopt;
  }
}

void EventTranslator::translate(const SDL_Event& event, ui::RawInput& input, WindowRecord& record) {
  switch (event.type) {
    case SDL_QUIT: record.close_requested = true; break;
    case SDL_WINDOWEVENT: window(event.window, input, record); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: key(event.key, input); break;
    // The reload refreshes the cached Latin groups, so keys after this event are read by the new
    // map.
    case SDL_KEYMAPCHANGED:
      if (keyboard_) keyboard_->reload();
      break;
    case SDL_TEXTINPUT: {
      std::string text = event.text.text;
      if (!base::utf8::is_valid(text) || text.empty()) break;
      // During a composition the text is its result, so it is sent as a commit and the composition
      // is closed; plain typing becomes a text event. The next non-empty editing text opens a new
      // composition.
      if (composing_) {
        input.events.emplace_back(ui::event::Ime{ui::event::Ime::Phase::commit, std::move(text)});
        input.events.emplace_back(ui::event::Ime{ui::event::Ime::Phase::disabled, {}});
        composing_ = false;
      } else {
        input.events.emplace_back(ui::event::Text{std::move(text)});
      }
      break;
    }
    case SDL_TEXTEDITING: editing(event.edit.text, event.edit.start, event.edit.length, input); break;
    case SDL_TEXTEDITING_EXT:
      editing(event.editExt.text, event.editExt.start, event.editExt.length, input);
      // SDL allocates the extended text and leaves freeing it to the receiver, so such an event
      // must be translated just once.
      SDL_free(event.editExt.text);
      break;
    case SDL_MOUSEMOTION:
      input.events.emplace_back(ui::event::PointerMoved{{float(event.motion.x), float(event.motion.y)}});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // The toolkit's numbers are 0 left, 1 right and 2 middle, whereas SDL counts the middle
      // button before the right one. Other buttons leave the switch without an event.
      std::uint8_t button = 0;
      if (event.button.button == SDL_BUTTON_LEFT) button = 0;
      else if (event.button.button == SDL_BUTTON_RIGHT) button = 1;
      else if (event.button.button == SDL_BUTTON_MIDDLE) button = 2;
      else break;
      // SDL's button events carry no modifiers, so the state at the time of translation is used;
      // the wheel does the same.
      input.events.emplace_back(ui::event::PointerButton{{float(event.button.x), float(event.button.y)},
                                                          button,
                                                          event.button.state == SDL_PRESSED,
                                                          modifiers_of(static_cast<std::uint16_t>(SDL_GetModState()))});
      break;
    }
    case SDL_MOUSEWHEEL: {
      // A flipped direction means SDL reports the values with the opposite sign; multiplying by -1
      // undoes that.
      const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      ui::event::Scroll s;
      s.delta = {event.wheel.preciseX * flip, event.wheel.preciseY * flip};
      s.unit = ui::WheelUnit::line;
      s.phase = ui::WheelPhase::move;
      // A fraction on either axis marks a precise source: 0.25 lines is precise, 1.0 on one axis
      // and 0 on the other is a wheel.
      const bool fractional = s.delta.x != std::trunc(s.delta.x) || s.delta.y != std::trunc(s.delta.y);
      s.source = fractional ? ui::WheelSource::precise : ui::WheelSource::wheel;
      s.modifiers = modifiers_of(static_cast<std::uint16_t>(SDL_GetModState()));
      input.events.emplace_back(s);
      break;
    }
    case SDL_DROPFILE:
      if (event.drop.file) {
        input.dropped_files.push_back(ui::DroppedFile{event.drop.file});
        // The path's memory belongs to the receiver of the event, as the extended editing text
        // does.
        SDL_free(event.drop.file);
      }
      break;
    default: break;
  }
}

}  // namespace vt::shell::platform
