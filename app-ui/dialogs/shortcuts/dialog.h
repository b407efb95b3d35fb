#pragma once
// How a host drives the Keyboard Shortcuts dialog: a short-lived handle over the keymap, the host's
// texts and the shortcut sets, built for each call (a frame, or OK, Cancel and imports from
// outside one), and the per-frame driver that runs the state's steps and the layout in order.

#include <optional>
#include <string>
#include <string_view>

#include "app-ui/dialogs/shortcuts/state.h"
#include "ui/toolkit.h"

namespace vt::keymap::ui {

struct ShortcutsDialog {
  Keymap& keymap;
  const Text& text;
  Profiles* profiles = nullptr;
  Builtins builtins{};
  /// None: defaults for the length of the call.
  const Options* options = nullptr;

  /// Draws the dialog for this frame into the area; the frame's outcome.
  std::optional<Outcome> ui(vt::ui::Area& area, DialogState& state) const;
  void ok(DialogState& state) const;
  void cancel(DialogState& state) const;
  /// The imported set's name; none after an error, which the message bar shows.
  std::optional<std::string> import_json(DialogState& state, std::string_view bytes) const;
  void review_import(DialogState& state, std::shared_ptr<const ForeignSet> foreign, ImportOptions options) const;
};

/// One frame: the state's set-up, the whole layout unless the dialog is closed, the frame's outcome
/// and, while a `Changed` is still owed, a repaint at once. The recording input of the frame is fed
/// to `DialogState::input` by the host's raw-input hook, before the toolkit reads the events.
std::optional<Outcome> frame(vt::ui::Area& area, Env& env, DialogState& state);

}  // namespace vt::keymap::ui
