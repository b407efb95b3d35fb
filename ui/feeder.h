#pragma once
// The one road of input into the toolkit: the frame's event list, real and injected alike, written
// into the toolkit's input state before its frame starts. The toolkit reads buttons and keys as
// states once a frame, so a button or key that changes twice within one frame would be lost: the
// feeder stops at the second change and carries it and every later event into the next frame, in
// order (a press and release in one frame is a click, its release a frame late). With
// `hold_moved_presses` on (the desktop window's setting), a press where the pointer moved in the
// same frame is held back the same way, so that the toolkit has seen the pointer over overlapping
// widgets for a frame before the press reaches them (the one added last wins, interact.h).
//
// Copy, cut and paste events become the toolkit's own Ctrl+C, Ctrl+X and Ctrl+V (the key events
// that produced them are skipped, so each happens once); the paste event's text is what the
// toolkit's clipboard read gets this frame, and the toolkit's clipboard writes go to `on_copy`.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "ui/toolkit.h"

struct ImGuiIO;

namespace vt::ui {

class Feeder {
 public:
  /// Points scrolled by one wheel line; a page is the display's height.
  static constexpr float k_points_per_line = 50.0f;

  /// Sets up `io` (key map, clipboard functions). The feeder must outlive the context's use of it.
  void install(ImGuiIO& io, std::function<void(std::string)> on_copy);
  /// Feeds the events carried over from the last frame, then `events`, into `io`.
  void feed(ImGuiIO& io, std::span<const InputEvent> events);
  /// Events held back for the next frame.
  [[nodiscard]] std::size_t pending() const noexcept { return carried_.size() + release_next_.size(); }
  [[nodiscard]] const std::string& paste_text() const noexcept { return paste_; }
  void hold_moved_presses(bool on) noexcept { hold_moved_ = on; }

 private:
  bool apply(ImGuiIO& io, const InputEvent& event);
  bool set_mouse(ImGuiIO& io, int button, bool down);
  bool set_key(ImGuiIO& io, std::size_t index, bool down);
  bool tap(ImGuiIO& io, std::string_view key);

  std::function<void(std::string)> on_copy_;
  std::vector<InputEvent> carried_;
  std::vector<std::size_t> release_next_;
  std::vector<bool> mouse_changed_;
  std::vector<bool> key_changed_;
  Modifiers modifiers_;
  bool force_ctrl_ = false;
  /// The pointer moved in this frame's events so far.
  bool moved_ = false;
  bool hold_moved_ = false;
  std::string paste_;
};

}  // namespace vt::ui
