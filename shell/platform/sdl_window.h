#pragma once
// The main window on SDL: its record and commands, the wait for events until the next repaint
// deadline, the wake from other threads, the input method's position and state, and the
// clipboard. The GPU layer draws into it (its context attributes are set before the window opens).

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/platform/sdl_events.h"
#include "ui/imgui_toolkit.h"

namespace vt::shell::platform {

struct WindowOptions {
  std::string title = "Pellam Layout";
  ui::Vec2 size{1280.0f, 800.0f};
  /// The smallest size the user can make the window.
  ui::Vec2 min_size{900.0f, 560.0f};
  /// Extra SDL window flags (the GPU layer's SDL_WINDOW_OPENGL).
  std::uint32_t flags = 0;
  /// Where the window opens; the system chooses when none.
  std::optional<ui::Vec2> position;
  bool hidden = false;
};

class SdlWindow final : public ui::WindowPort {
 public:
  /// Starts SDL's video and opens the window, or says why it could not.
  [[nodiscard]] static std::expected<std::unique_ptr<SdlWindow>, std::string> open(const WindowOptions& options);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  [[nodiscard]] SDL_Window* handle() const noexcept { return window_; }
  [[nodiscard]] WindowRecord& record() noexcept { return record_; }
  [[nodiscard]] EventTranslator& translator() noexcept { return translator_; }

  /// Waits for an event at most `timeout` (none: until one comes), then takes every event queued.
  [[nodiscard]] ui::RawInput gather(std::optional<std::chrono::milliseconds> timeout);
  /// The last `gather` took some event of SDL's (input or not: an exposure needs a frame too).
  [[nodiscard]] bool saw_events() const noexcept { return saw_events_; }
  /// A call that wakes `gather` from any thread, valid while SDL runs.
  [[nodiscard]] std::function<void()> waker() const;
  void apply_ime(const ui::ImeOutput& ime);
  /// Drops the input method's marked text (the application abandoned the composition).
  void clear_composition();

  /// A capture was asked for in the frame just ended (cleared by the call).
  bool take_capture_request() noexcept { return std::exchange(capture_due_, false); }
  [[nodiscard]] bool paint_while_hidden() const noexcept { return paint_while_hidden_; }
  /// A close stayed requested to the end of a frame.
  [[nodiscard]] bool closed() const noexcept { return closed_; }
  /// Called by the host after the frame's commands: a close still requested closes the window.
  void end_frame();

  /// Events of other windows are offered here first; those it takes are not the main window's.
  void set_foreign(std::function<bool(const SDL_Event&)> take) { foreign_ = std::move(take); }
  /// Sees every event of a window, this one's too, before that: it may rewrite another window's
  /// event as the main window's, or drop an event (true).
  void set_redirect(std::function<bool(SDL_Event&)> redirect) { redirect_ = std::move(redirect); }

  void window_command(const ui::WindowCommand& command) override;
  void output(const ui::OutputCommand& command) override;

 private:
  explicit SdlWindow(SDL_Window* window, std::uint32_t wake_type);
  void refresh_size();

  SDL_Window* window_;
  std::uint32_t wake_type_;
  WindowRecord record_;
  EventTranslator translator_;
  bool text_input_ = false;
  std::optional<SDL_Rect> ime_rect_;
  bool capture_due_ = false;
  bool paint_while_hidden_ = false;
  bool closed_ = false;
  bool saw_events_ = false;
  std::function<bool(const SDL_Event&)> foreign_;
  std::function<bool(SDL_Event&)> redirect_;
};

/// The system clipboard's text; empty when it holds none or cannot be read.
[[nodiscard]] std::string clipboard_text();

/// Where the candidate window goes, in window units; none for a rectangle beyond SDL's range.
[[nodiscard]] std::optional<SDL_Rect> text_input_rect(const ui::ImeOutput& ime);

}  // namespace vt::shell::platform
