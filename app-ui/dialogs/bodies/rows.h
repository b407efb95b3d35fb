#pragma once
// What the host's small bodies are laid out from: label and field grids, choice menus, check boxes
// and text fields that publish their accessible node with the rectangle they were shown at, so a
// script or a test finds each by its name.

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app-ui/dialogs/dialog.h"
#include "app-ui/kit/rtl/rtl.h"
#include "ui/access.h"
#include "ui/toolkit.h"

namespace vt::app_ui::dialogs::rows {

/// The toolkit's last item, recorded and published under `name`, with its selected state when given.
void publish_last(ui::Context& ctx, ui::access::Role role, std::string name, std::optional<bool> selected = {});

/// A grid of `columns` columns 8 points apart across and 6 down; `rows` fills it cell by cell.
template <class F>
void grid(const char* id, int columns, F&& rows) {
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {4.0f, 3.0f});
  if (ImGui::BeginTable(id, columns, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX)) {
    rows();
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

/// A measure field writes a length that reads back in the dialog's unit when it loses the focus.
enum class Text : std::uint8_t { plain, measure };

/// A label laid out for the reading direction; in a grid it takes the next cell. The field or box
/// it labels carries the name.
void label(ui::Context& ctx, std::string_view language, std::string text);
/// A text that stands alone (a file, a count, a note), published as a label node.
void text(ui::Context& ctx, std::string_view language, std::string text);
/// The same in `area`'s style.
void text(const rtl::WidgetArea& area, std::string text);
void cell_label(ui::Context& ctx, std::string_view language, std::string text);
/// A grid cell holding a text field bound to `key`, `width` points wide, named `name`.
bool cell_field(ui::Context& ctx, Dialog& d, std::string_view key, float width, std::string name,
                Text kind = Text::plain);
/// A text field bound to `key` named `name` and described by its text; scripts find it as the
/// shown field "dialog:{key}".
bool field(ui::Context& ctx, Dialog& d, std::string_view key, float width, std::string name, Text kind = Text::plain);
/// A check box bound to `key` whose (translated) text is also its name.
bool check(ui::Context& ctx, std::string_view language, Dialog& d, std::string_view key, std::string text);
/// A radio button named by its (translated) text, under the identity `id`; true when clicked.
bool radio(ui::Context& ctx, std::string_view language, std::string_view id, std::string text, bool selected);
/// A push button named by its text; true when clicked.
bool button(ui::Context& ctx, std::string text);

/// A stored key and its English label, as the choice menus list them.
struct Keyed {
  std::string_view key;
  std::string_view label;
};

/// One line of a choice menu: its (translated) label and whether it shows as chosen.
struct Choice {
  std::string label;
  bool selected = false;
};
/// A combo box `width` points wide showing `closed`, named `name` and described by `closed`; its
/// lines are named by their labels and carry their selected state. The index of the line picked
/// this frame.
std::optional<std::size_t> menu(ui::Context& ctx, std::string_view id, const std::string& closed,
                                std::span<const Choice> choices, float width, std::string name);

/// The heading of a group: the translated text in 12-point semibold.
void group_heading(ui::Context& ctx, std::string_view language, std::string text);

}  // namespace vt::app_ui::dialogs::rows
