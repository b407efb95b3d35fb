#pragma once
// The interface commands' declarations: the commands the engine does not know, in the engine's
// command form, with the label and default shortcut the menus show. Routing does not read this
// table; each handler matches its own ids in code, and `handler` names the one that claims a row.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::menus::ui_commands {

/// The handler of the interface-command dispatcher that carries a command out, in the order the
/// dispatcher asks them.
enum class Handler : std::uint8_t { docking, part1, part2, view, part4, part5 };

struct UiCommand {
  std::string_view id;
  std::string_view label;
  /// Modifiers "Cmd+", "Alt+", "Shift+" in that order, then the key; empty when there is none.
  std::string_view shortcut;
  /// In the engine's parameter-text notation; empty while a command's parameters are not declared.
  std::string_view params;
  Handler handler;
};

/// Every interface command, in menu-table order.
[[nodiscard]] std::span<const UiCommand> all() noexcept;

struct LabelShortcut {
  std::string_view label;
  std::optional<std::string_view> shortcut;
};
/// The label and default shortcut of an interface command; none for any other id.
[[nodiscard]] std::optional<LabelShortcut> ui_label(std::string_view id) noexcept;

/// Whether a command, interface or engine, is offered in the menus and the command search: all but
/// the CJK-only ones, which follow the CJK features switch. Hidden commands still run by id.
[[nodiscard]] bool shown(const AppCore& app, std::string_view id);

}  // namespace vt::app_ui::menus::ui_commands
