#pragma once
// The keymap library joined to this application: the application's keymap from the shortcut
// catalogue (keys/catalog.h), the command references the catalogue makes, the questions the
// interface asks about one command's shortcut, and the one way the interface changes a shortcut
// (`set`): keymap → the interface state's copy of the overrides → the active shortcut set.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "keymap/keymap.h"
#include "keymap/profiles.h"

namespace vt::ui {
class Context;
}

namespace vt::app_ui {
class AppCore;
namespace state {
struct UiState;
}
}  // namespace vt::app_ui

namespace vt::app_ui::keys {

using keymap::CommandRef;
using keymap::Keymap;

/// The keymap of the catalogue for the platform: no local scopes, the background scope, the
/// context "Text", the platform's reserved chords, then the overrides. Every keymap shares one
/// catalogue block per platform, built on first use.
[[nodiscard]] Keymap keymap_for(keymap::Platform platform, keymap::Overrides overrides);
/// `keymap_for` this build's platform.
[[nodiscard]] Keymap new_keymap(keymap::Overrides overrides);
/// The keyboard platform of this build: `Linux`.
[[nodiscard]] constexpr keymap::Platform platform() noexcept { return keymap::k_build_platform; }
/// Called every frame; the keyboard platform of this build never changes, so it does nothing.
void note_platform(ui::Context& ctx);

/// A menu entry's command: no parameters for null or an empty object, else a copy of them.
[[nodiscard]] CommandRef command_ref(std::string_view id, const base::json::Value& params);
/// "window.panel" {"panel": id}.
[[nodiscard]] CommandRef panel(std::string_view id);
/// "tool.select" {"tool": id}.
[[nodiscard]] CommandRef tool(std::string_view id);
/// Whether the Keyboard Shortcuts dialog lists the command: every command with parameters, and
/// every other unless the engine declares it in no menu and the menu tree holds it nowhere.
[[nodiscard]] bool listed(const CommandRef& command);

/// The command's main binding, the first without a scope (else the first), as binding text.
[[nodiscard]] std::optional<std::string> shortcut(const Keymap& km, const CommandRef& command);
/// The same binding's trigger as display text for the keymap's platform.
[[nodiscard]] std::optional<std::string> shortcut_display(const Keymap& km, const CommandRef& command);
/// Binding keys of the other commands in conflict with it, each once, twins left out.
[[nodiscard]] std::vector<std::string> conflicts(const Keymap& km, const CommandRef& command);
/// One of the two is a panel's command and the other that panel's twin command.
[[nodiscard]] bool twins(const CommandRef& a, const CommandRef& b);

/// The application's one built-in set, "Default", with no overrides.
[[nodiscard]] std::span<const keymap::BuiltinSet> builtins();

/// Sets, clears (a blank text) or resets (no text) the command's shortcut, then stores the change.
/// Gives the commands that lost the trigger, or one of the errors "unknown command `{}`", "too many
/// changed shortcuts", "can't read shortcut `{}`: {}", "{} is reserved by the system", "can't
/// assign `{}`: {}", or a shortcut set's refusal ("too many sets" with 64 user sets while the
/// built-in is active): every failure changes nothing beyond the keymap sync that comes first.
[[nodiscard]] std::expected<std::vector<CommandRef>, std::string> set(AppCore& app, const CommandRef& command,
                                                                      std::optional<std::string_view> text,
                                                                      keymap::OnClash on_clash);
/// `set`'s text for a refused assignment of `text`: "{} is reserved by the system" with the
/// trigger's display text on the platform, else "can't assign `{}`: {}".
[[nodiscard]] std::string assign_failure(const keymap::AssignError& error, std::string_view text,
                                         keymap::Platform platform);
/// Every command back to its defaults, then stored; refused as `set` is when the sets would refuse.
[[nodiscard]] std::expected<void, std::string> reset_all(AppCore& app);
/// Copies the keymap's overrides into the interface state when they differ; then, unless the
/// Keyboard Shortcuts dialog is open, `store_in_set`.
void store(AppCore& app);

/// What the per-frame sync compared last, as handles sharing the entries compared: an idle frame
/// compares identities, never 4,096 entries, and a refused store waits for its inputs to change.
struct SyncMemo {
  /// The last (active set, interface state's copy) found equal.
  keymap::Overrides active_seen, copy_seen;
  /// The last (keymap, interface state's copy) found equal.
  keymap::Overrides keymap_seen, state_seen;
  /// The copy and the sets a store was refused for.
  std::optional<std::pair<keymap::Overrides, keymap::Profiles>> refused;
};

/// Puts the interface state's overrides into the active set, or into a new active set named by
/// the translation of "Custom" when the built-in is active. A refusal (64 user sets) is dropped;
/// with a memo it is tried again only once the copy or the sets change.
void store_in_set(state::UiState& state, SyncMemo* memo = nullptr);
/// What `store_in_set` would answer for these overrides, without changing anything.
[[nodiscard]] keymap::ProfileResult<std::optional<std::string>> trial_store(const state::UiState& state,
                                                                            const keymap::Overrides& overrides);
/// The active set's overrides into the keymap and the interface state's copy: after the active set
/// changed outside the Keyboard Shortcuts dialog.
void load_active_set(AppCore& app);

}  // namespace vt::app_ui::keys
