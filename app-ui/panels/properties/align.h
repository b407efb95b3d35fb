#pragma once
// The Align row and the object quick actions of the Properties panel. The row's align-to chooser
// keeps its value in `UiState::align_to`; while the document has a key object and more than one
// object is selected the row shows and uses "keyObject" whatever is stored, and choosing any other
// value first drops the key ("selection.key" with the key's id) so that the command's own default
// cannot bring the key back. The quick actions depend on the kind of the first selected object;
// every button and menu entry is one command on the selection as it is.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/panels/properties/host.h"
#include "base/json.h"
#include "doc/ids.h"
#include "ui/response.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::properties::object {

struct AlignToChoice {
  std::string_view value, label, entry, icon;
};
/// "selection", "keyObject", "margins", "page", "spread", in menu order.
[[nodiscard]] std::span<const AlignToChoice> align_to_choices() noexcept;

/// An align button: "object.align" with its edge.
struct EdgeButton {
  std::string_view edge, icon, tip;
};
/// Left, horizontal centre, right, top, vertical centre, bottom.
[[nodiscard]] std::span<const EdgeButton> align_edges() noexcept;

/// What the key-object rule looks at: the active document's key object and selection size.
struct KeyState {
  std::optional<doc::ItemId> key;
  std::size_t count = 0;
};
[[nodiscard]] KeyState key_state(const AppCore& app);
/// The value in force: "keyObject" while a key is set and more than one object is selected, else
/// the stored one.
[[nodiscard]] std::string_view align_to_in_force(std::string_view stored, const KeyState& key) noexcept;
/// "Align To: " and the value's label, translated; a value outside the table is shown as it is.
[[nodiscard]] std::string align_to_tooltip(const AppCore& app, std::string_view value);
/// The icon of a value; "align-to" outside the table.
[[nodiscard]] std::string_view align_to_icon(std::string_view value) noexcept;

/// One command of a gesture.
struct Step {
  std::string_view command;
  base::json::Value params;
  friend bool operator==(const Step&, const Step&) = default;
};
/// What choosing `value` sends before it is stored: dropping the key when one is in force and
/// `value` is not "keyObject", else nothing.
[[nodiscard]] std::vector<Step> choose_align_to(std::string_view value, const KeyState& key);

enum class QuickAction { convert_shape, arrange, fill_placeholder, story_editor, group, lock, ungroup };
struct QuickButton {
  QuickAction action;
  std::string_view label;
  /// Half width, beside the next half button; else the full width.
  bool half = false;
  friend bool operator==(const QuickButton&, const QuickButton&) = default;
};
/// The quick actions for the selection, in drawing order.
[[nodiscard]] std::vector<QuickButton> quick_buttons(const SelInfo& info);
/// The command a button runs with {}; none for the two that open menus.
[[nodiscard]] std::optional<std::string_view> quick_command(QuickAction action) noexcept;

struct MenuEntry {
  std::string_view label, command, to;
};
/// Bring to Front … Send to Back, each with {}.
[[nodiscard]] std::span<const MenuEntry> arrange_entries() noexcept;
/// Rectangle … Orthogonal Line: "object.convertShape" with {"to"}.
[[nodiscard]] std::span<const MenuEntry> convert_shape_entries() noexcept;
/// Runs an entry; a failing "object.convertShape" puts "Convert Shape: " and the error on the status line.
void run_entry(AppCore& app, const MenuEntry& entry);

/// The align-to chooser, a separator and the six align buttons.
void align_row(AppCore& app, ui::Context& ctx);
/// The quick-action buttons for the selection, with the Arrange and Convert Shape menus.
void quick_actions_object(AppCore& app, ui::Context& ctx, const SelInfo& info);
/// The popup bodies of the two menus opened under `anchor`: the entry chosen this frame has run.
void arrange_menu(AppCore& app, ui::Context& ctx, const ui::Response& anchor);
void convert_shape_menu(AppCore& app, ui::Context& ctx, const ui::Response& anchor);

}  // namespace vt::app_ui::panels::properties::object
