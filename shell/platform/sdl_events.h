#pragma once
// SDL's events turned into the frame's event list and the window record. Nothing else reads SDL's
// input: what the toolkit sees, real or injected, comes through this list.
//
// 1. Keys carry a logical name (the layout in use), a physical one (from the scan code, the US
//    position) and, with Shift held, the shifted character. With a keyboard layer (keyboard.h) the
//    layout's map names character keys and gives the shifted character, the Latin character and
//    the layout's Latin-ness; without one, SDL's key code names them and a US table gives the
//    shifted character. The right Alt key is a key of its own ("AltRight"). After Ctrl+C, Ctrl+X,
//    Ctrl+V (and Shift+Insert) comes a copy, cut or paste event, the letter read as the keymap
//    reads it (the Latin character first); the paste carries the clipboard's text as it is at that
//    moment.
// 2. Text input is text, or the commit of a composition while one is open; editing events are
//    the composition's marked text with its selection in bytes.
// 3. The wheel gives SDL's precise amounts in lines, phase "move", source 1 (a wheel stepping in
//    whole lines) or 2 when the amount is fractional (a precise scroll).
// 4. Window events keep the record: size, focus, minimised, maximised, shown; exposure once shown
//    stands for "not covered", as X11 reports no occlusion. A quit (also SIGTERM, which SDL turns
//    into one) or the window's close button is a close request.

#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/platform/keyboard.h"
#include "ui/toolkit.h"

namespace vt::shell::platform {

/// The window as the platform layer last saw it.
struct WindowRecord {
  /// In window units, which are interface points at zoom 1.
  ui::Vec2 size{900.0f, 560.0f};
  float pixels_per_point = 1.0f;
  bool shown = false;
  bool exposed = false;
  bool focused = false;
  bool minimized = false;
  bool maximized = false;
  bool close_requested = false;
  [[nodiscard]] ui::ViewportInfo facts() const;
};

/// The logical key name of an SDL key code, or empty for a key the list does not name.
[[nodiscard]] std::string key_name(SDL_Keycode code, SDL_Scancode scan);
/// The name of the key at this position on a US layout, or empty.
[[nodiscard]] std::string physical_name(SDL_Scancode scan);
[[nodiscard]] ui::Modifiers modifiers_of(std::uint16_t mod) noexcept;
/// The window an event is meant for; none for events of the whole program.
[[nodiscard]] std::optional<std::uint32_t> event_window(const SDL_Event& event) noexcept;

class EventTranslator {
 public:
  /// `clipboard` reads the system clipboard's text (empty when it holds none).
  explicit EventTranslator(std::function<std::string()> clipboard) : clipboard_(std::move(clipboard)) {}

  /// Adds what `event` means to `input` and `record`. Takes ownership of the texts SDL hands over
  /// (dropped files, long compositions) and frees them.
  void translate(const SDL_Event& event, ui::RawInput& input, WindowRecord& record);
  [[nodiscard]] bool composing() const noexcept { return composing_; }
  /// The layout's map, read again on SDL's keymap-changed event; none leaves naming to SDL.
  void set_keyboard(std::unique_ptr<Keyboard> keyboard) noexcept { keyboard_ = std::move(keyboard); }
  [[nodiscard]] const Keyboard* keyboard() const noexcept { return keyboard_.get(); }

 private:
  void key(const SDL_KeyboardEvent& k, ui::RawInput& input);
  void editing(const char* text, std::int32_t start, std::int32_t length, ui::RawInput& input);
  void window(const SDL_WindowEvent& w, ui::RawInput& input, WindowRecord& record);

  std::function<std::string()> clipboard_;
  std::unique_ptr<Keyboard> keyboard_;
  bool composing_ = false;
};

}  // namespace vt::shell::platform
