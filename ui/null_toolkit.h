#pragma once
// The headless toolkit: one fake window whose record the window commands change, a repaint
// scheduler any thread may feed, pass index 0 and no pass discarded (unless a test asks), captures that deliver a
// plain image of the window's pixel size, and launches recorded instead of carried out. The host
// (a headless run or a test) drives the frames:
//
//   tk.begin_frame(input);            // the frame's raw input; then the application's hook,
//   app.raw_input_hook(tk, tk.raw()); // logic and layout on `tk`
//   app.logic(tk); tk.begin_pass();  // the input phase
//   app.ui(area);
//   tk.end_frame();                   // end-of-pass callbacks, then window and output commands

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ui/input_phase.h"
#include "ui/memory.h"
#include "ui/toolkit.h"

namespace vt::ui {

/// The fake window the Null toolkit's commands act on.
struct NullWindow {
  Vec2 inner_size{1280.0f, 800.0f};
  float pixels_per_point = 1.0f;
  bool visible = true;
  bool minimized = false;
  bool occluded = false;
  bool focused = true;
  bool maximized = false;
  bool closed = false;
  /// Set by the host to simulate the user's close, and by `Close`; cleared by `CancelClose`. Still
  /// set once the frame's commands are carried out, it closes the window.
  bool close_requested = false;
  bool paint_while_hidden = false;
};

/// Repaint requests from any thread, kept as the earliest deadline asked for.
class RepaintScheduler final : public RepaintTarget {
 public:
  using Clock = std::chrono::steady_clock;
  void repaint_after(std::chrono::milliseconds after) override;
  /// The earliest deadline asked for since the last `take`, and clears it.
  std::optional<Clock::time_point> take();
  /// Waits until a requested deadline has come or `limit` has passed; true when a frame is due
  /// (the request is then taken).
  bool wait_due(std::chrono::milliseconds limit);
  /// Requests so far, for tests: how many, and the shortest delay asked.
  [[nodiscard]] std::uint64_t request_count() const;
  [[nodiscard]] std::optional<std::chrono::milliseconds> shortest_delay() const;
  void reset_counts();

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Clock::time_point> deadline_;
  std::uint64_t count_ = 0;
  std::optional<std::chrono::milliseconds> shortest_;
};

class NullToolkit final : public Context {
 public:
  NullToolkit();

  // [SECTION] Driving frames
  /// Starts a frame with this input; a capture asked for in the last frame arrives first.
  void begin_frame(RawInput input = {});
  /// The frame's raw input, for the raw-input hook.
  [[nodiscard]] RawInput& raw() { return raw_; }
  /// Before the frame's only pass: runs the input phase, once a frame (later calls do nothing).
  void begin_pass();
  /// Runs the end-of-pass callbacks, then carries out the window commands and keeps the output.
  void end_frame();
  [[nodiscard]] std::uint64_t frame_count() const noexcept { return frames_; }

  // [SECTION] The record
  [[nodiscard]] NullWindow& window() noexcept { return window_; }
  [[nodiscard]] RepaintScheduler& scheduler() noexcept { return *scheduler_; }
  /// Every window command carried out, in order.
  [[nodiscard]] const std::vector<WindowCommand>& sent() const noexcept { return sent_; }
  void clear_sent() { sent_.clear(); }
  /// Clipboard texts in the order copied.
  [[nodiscard]] const std::vector<std::string>& clipboard() const noexcept { return clipboard_; }
  /// Argument vectors of the launches the application asked for, in order.
  [[nodiscard]] const std::vector<std::vector<std::string>>& launches() const noexcept { return launches_; }
  void set_text_field_focused(bool on) { text_focus_ = on; }
  /// Makes every pass one the toolkit throws away (off by default: no pass is ever discarded).
  void set_discarding(bool on) { discarding_ = on; }
  [[nodiscard]] bool zoom_with_keyboard() const noexcept { return zoom_with_keyboard_; }
  /// How often `set_zoom_factor` was called.
  [[nodiscard]] std::uint64_t zoom_sets() const noexcept { return zoom_sets_; }
  [[nodiscard]] bool has_end_pass(std::string_view name) const { return callbacks_.contains(std::string(name)); }

  // [SECTION] Context
  [[nodiscard]] std::uint32_t pass_index() const override { return 0; }
  [[nodiscard]] bool will_discard() const override { return discarding_; }
  void on_end_pass(std::string name, EndPassCallback callback) override;
  void on_input_phase(std::string name, InputPhaseCallback callback) override {
    phases_.on(std::move(name), std::move(callback));
  }
  [[nodiscard]] Repainter repainter() override { return Repainter(scheduler_); }
  void send_window_command(WindowCommand command) override { queued_.push_back(std::move(command)); }
  [[nodiscard]] ViewportInfo viewport() const override;
  [[nodiscard]] bool text_field_focused() const override { return text_focus_; }
  [[nodiscard]] std::vector<InputEvent>& input_events() override { return raw_.events; }
  [[nodiscard]] std::vector<OutputCommand>& output_commands() override { return output_; }
  void set_cursor_icon(CursorIcon icon) override { cursor_icon_ = icon; }
  [[nodiscard]] CursorIcon cursor_icon() const override { return cursor_icon_; }
  [[nodiscard]] float zoom_factor() const override { return zoom_; }
  void set_zoom_factor(float factor) override;
  void set_zoom_with_keyboard(bool on) override { zoom_with_keyboard_ = on; }
  [[nodiscard]] Memory& memory() override { return memory_; }
  void set_fonts(std::shared_ptr<const FontDefinitions> fonts, std::vector<FontSize> sizes) override;
  void want_glyphs(std::string_view text) override { glyphs_.add(text); }
  /// The fonts last set and their sizes (none before the first), and every character noted.
  [[nodiscard]] const std::shared_ptr<const FontDefinitions>& fonts() const noexcept override { return fonts_; }
  [[nodiscard]] const std::vector<FontSize>& font_sizes() const noexcept { return font_sizes_; }
  [[nodiscard]] const GlyphSet& glyphs() const noexcept { return glyphs_; }
  [[nodiscard]] std::uint64_t font_sets() const noexcept { return font_sets_; }

 private:
  void carry_out(const WindowCommand& command);

  NullWindow window_;
  Memory memory_;
  std::shared_ptr<const FontDefinitions> fonts_;
  std::vector<FontSize> font_sizes_;
  GlyphSet glyphs_;
  std::uint64_t font_sets_ = 0;
  std::shared_ptr<RepaintScheduler> scheduler_;
  RawInput raw_;
  std::map<std::string, EndPassCallback, std::less<>> callbacks_;
  InputPhases phases_;
  bool phase_ran_ = false;
  std::vector<WindowCommand> queued_;
  std::vector<WindowCommand> sent_;
  std::vector<OutputCommand> output_;
  std::vector<std::string> clipboard_;
  std::vector<std::vector<std::string>> launches_;
  bool capture_due_ = false;
  bool text_focus_ = false;
  bool discarding_ = false;
  bool zoom_with_keyboard_ = true;
  float zoom_ = 1.0f;
  CursorIcon cursor_icon_ = CursorIcon::arrow;
  std::uint64_t zoom_sets_ = 0;
  std::uint64_t frames_ = 0;
};

/// A plain image of the window's pixel size (inner size × pixels per point, rounded), opaque white.
[[nodiscard]] Image plain_capture(const NullWindow& window);

}  // namespace vt::ui
