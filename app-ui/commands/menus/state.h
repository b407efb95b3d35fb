#pragma once
// What every place that shows a command asks of it: its check mark, whether it can be chosen now
// and which shortcut it shows. Menus ask these for every drawn entry every frame, so each answer is
// a field read or a lookup; none runs an engine command, since an acting command would end the
// input method's composition.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace vt::ui {
class Context;
}

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::menus::entry_state {

/// True only while the canvas tool composes input-method text, for the edit commands that would
/// act on the text under composition: cut, copy, undo, redo, clear, duplicate, select all, deselect
/// all, and every id beginning with "edit.paste".
[[nodiscard]] bool waits_for_ime(const AppCore& app, std::string_view id);
/// Whether the id is one of the interface's own commands (a hash lookup).
[[nodiscard]] bool is_interface_command(std::string_view id);
/// The five window controls ("window.drag", "window.close", "window.resize", "window.minimize",
/// "window.maximize").
[[nodiscard]] bool is_window_control(std::string_view id) noexcept;
/// Every window control when the window draws its own frame; otherwise only minimizing, once the
/// native menu bar is installed.
[[nodiscard]] bool window_control_available(const AppCore& app, std::string_view id) noexcept;

/// Whether the command can run now: not while it waits for the input method; a window control
/// when the host offers it; never "window.panel.window" nor "window.workspace.lock"; an engine
/// command by its availability test; any other id always.
[[nodiscard]] bool enabled(const AppCore& app, std::string_view id);
/// Whether a menu entry can be chosen: the justification and hyphenation dialogs follow
/// "type.para", the fitting entries "object.fit", going back and forward the page history,
/// "guide.selectAll" shown and unlocked guides, an interface command a document (except the
/// "app.", "window." and "help." ones), an id no command declares never, anything else `enabled`.
[[nodiscard]] bool menu_enabled(const AppCore& app, std::string_view id);
/// The native bar's item: the six text-field edit commands while a text field has the focus (the
/// item then acts on the field), else `menu_enabled`.
[[nodiscard]] bool native_menu_enabled(const AppCore& app, const ui::Context& ctx, std::string_view id);

/// The check mark: none for an entry that is no switch, else whether it is on.
[[nodiscard]] std::optional<bool> checked(const AppCore& app, std::string_view id,
                                          const base::json::Value& params);

/// The binding text of the command's main binding in the window's keymap.
[[nodiscard]] std::optional<std::string> shortcut_of(const AppCore& app, std::string_view id);
/// The display text of the entry's shortcut. An entry with parameters the keymap has no entry for
/// shows none: the bare command's shortcut would run something else.
[[nodiscard]] std::optional<std::string> shortcut_label(const AppCore& app, std::string_view id,
                                                        const base::json::Value& params);
/// The display text of the tool's shortcut.
[[nodiscard]] std::optional<std::string> tool_shortcut_label(const AppCore& app, std::string_view tool);
/// A binding text's trigger as this build's keyboard shows it, its scope dropped; any other text
/// unchanged.
[[nodiscard]] std::string shortcut_text(std::string_view text);
/// The engine command's declared shortcut, else the interface command's; none for other ids.
[[nodiscard]] std::optional<std::string_view> default_shortcut(std::string_view id);

/// How often the list entries' check marks were asked of the engine: once per document value and
/// selection, however many entries and frames ask.
[[nodiscard]] std::uint64_t list_state_queries() noexcept;

}  // namespace vt::app_ui::menus::entry_state
