#pragma once
// Key presses turned into what they stand for: a step through the spreads or leaving Presentation,
// a tool switch, or a command through menu activation; when shortcuts stay quiet; and the paste
// chord's command. The main window's frame takes and runs them (app/frame_keys.h).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "keymap/toolkit.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::menus::keys {

/// The keys `take_keys` took from a frame.
struct Keys {
  /// One per Presentation key taken: a step through the spreads, none for leaving Presentation.
  std::vector<std::optional<std::int64_t>> presentation_steps;
  /// The presses the dispatcher resolved and the filter let through, in order.
  std::vector<keymap::Hit> hits;
  /// An Escape press (not a repeat, neither Alt nor Cmd) is still in the events after dispatch.
  bool escape = false;
  friend bool operator==(const Keys&, const Keys&) = default;
};

/// Why shortcuts stay quiet, in the order the rules are tested.
enum class Quiet : std::uint8_t { text_field, modal, composing, context_menu, search_field };

/// The first quiet rule that holds, or none. `text_field` is whether a text field has the focus;
/// `check_text_field` false leaves that rule out (forwarded presses).
[[nodiscard]] std::optional<Quiet> quiet(AppCore& app, ui::Context& ctx, bool text_field,
                                         bool check_text_field = true);

/// Takes the Presentation keys (while in Presentation) and the dispatcher's hits out of `events`.
/// `held` are the modifiers held after the events; `time_s` the frame's time.
[[nodiscard]] Keys take_keys(AppCore& app, std::vector<ui::InputEvent>& events, ui::Modifiers held, double time_s,
                             bool wants_text);
/// Runs the taken keys: steps, then hits, then Escape to the selection tool.
void run_keys(AppCore& app, const Keys& keys, bool wants_text);

/// Whether a hit runs here: false for "edit.clear" and for what the native menu bar delivers itself
/// (its key-equivalents table shows the hit's exact trigger for the command).
[[nodiscard]] bool keeps_hit(const AppCore& app, const keymap::Hit& hit);

/// "edit.pasteInPlace" when a paste with these modifiers is its chord here, else none.
[[nodiscard]] std::optional<std::string_view> paste_chord_command(const AppCore& app, const ui::Modifiers& modifiers);

/// The Presentation step of a key press (none: the key is no Presentation key); the inner value
/// none is leaving Presentation.
[[nodiscard]] std::optional<std::optional<std::int64_t>> presentation_step(const ui::event::Key& key);

/// Whether the app bar's command search field had the keyboard focus, as the app bar remembered it
/// at the end of its last frame (`remember_search_focus`); false when nothing was remembered.
[[nodiscard]] bool search_had_focus(ui::Context& ctx);
void remember_search_focus(ui::Context& ctx, bool focused);

}  // namespace vt::app_ui::menus::keys
