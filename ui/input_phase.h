#pragma once
// The input phase: once a frame, before the toolkit reads the frame's input, callbacks may take
// events out of it. The toolkit reads keys as states when its first pass starts, so a key taken
// out any later would already have reached a focused field; the phase is the one place where a
// consumed key press never reaches the toolkit's widgets. The callbacks hold the input lock while
// they run; what they decide to do with the taken events runs later, inside the layout.
//
// Since the phase comes before the frame's layout, what it needs to know about the widgets is what
// the last pass left: the toolkit records those facts at the end of every pass of the main window.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/focus.h"
#include "ui/toolkit.h"

namespace vt::ui {

/// What the main window's last pass left, as the toolkit recorded it at the pass's end.
struct PassFacts {
  /// A text field had the keyboard focus.
  bool text_field_focused = false;
  /// The widget holding the keyboard focus and its layer.
  std::optional<focus::Holder> focused;
  /// The popups open, outermost first (the toolkit's popup ids).
  std::vector<WidgetId> open_popups;
  /// The innermost open popup is a plain one (a menu or a list), not a modal: the next Escape press
  /// is its own (see `ui::take_escape_for_popup`).
  bool plain_popup_on_top = false;
  friend bool operator==(const PassFacts&, const PassFacts&) = default;
};

/// The facts of the last pass that recorded any; all clear before the first.
[[nodiscard]] PassFacts last_pass_facts(Context& ctx);
/// Records the facts of the pass that ends now; the toolkits call it at the end of each pass of the
/// main window, before the end-of-pass callbacks.
void record_pass_facts(Context& ctx);

/// The frame's events held for writing. One at a time: taking it while it is held is a fault.
class InputLock {
 public:
  explicit InputLock(Context& ctx);
  ~InputLock();
  InputLock(const InputLock&) = delete;
  InputLock& operator=(const InputLock&) = delete;

  [[nodiscard]] std::vector<InputEvent>& events() noexcept { return events_; }
  /// Whether the lock is held now.
  [[nodiscard]] static bool held(Context& ctx);

 private:
  Context& ctx_;
  std::vector<InputEvent>& events_;
};

/// The named callbacks of the input phase, run in the order of their names.
class InputPhases {
 public:
  /// A second registration under the same name replaces the first.
  void on(std::string name, InputPhaseCallback callback);
  /// Runs every callback under one hold of the input lock.
  void run(Context& ctx);
  [[nodiscard]] bool has(std::string_view name) const { return callbacks_.contains(name); }

 private:
  std::map<std::string, InputPhaseCallback, std::less<>> callbacks_;
};

}  // namespace vt::ui
