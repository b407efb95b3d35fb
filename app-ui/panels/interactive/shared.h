#pragma once
// What the interactive panels share: their registry rows, reading a query's list or record (a
// failed query reads as empty and reports nothing), the hint and note labels, a row of a named
// item with small buttons from its right edge, and `ask_then_run`, which asks for a file and runs a
// command with its path.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "base/json.h"
#include "ui/memory.h"
#include "ui/response.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::interactive {

struct PanelRow {
  std::string_view id, title, icon;
};
/// The ten interactive panels as the docking registers them.
inline constexpr std::array<PanelRow, 10> k_panel_rows{{
    {"hyperlinks", "Hyperlinks", "panel-hyperlinks"},
    {"bookmarks", "Bookmarks", "panel-bookmarks"},
    {"buttons", "Buttons and Forms", "panel-articles"},
    {"states", "Object States", "panel-articles"},
    {"media", "Media", "panel-articles"},
    {"transitions", "Page Transitions", "panel-pages"},
    {"articles", "Articles", "panel-articles"},
    {"tags", "Tags", "panel-tags"},
    {"liquid", "Liquid Layout", "panel-pages"},
    {"trackChanges", "Track Changes", "panel-articles"},
}};

/// Hints and empty-list texts, and the closing notes, in points.
inline constexpr float k_hint_size = 11.0f;
inline constexpr float k_note_size = 10.5f;

/// The query's result when it is an array, else an empty array.
[[nodiscard]] base::json::Value list_of(AppCore& app, std::string_view query);
/// As `list_of` for a list that depends on the active document alone ("hyperlink.list",
/// "bookmark.list"): kept across frames and asked again only once the document, its revision or
/// the selection changed (`kept_query`), so a long list costs a frame only the rows in view.
[[nodiscard]] std::shared_ptr<const base::json::Value> kept_list(AppCore& app, ui::Context& ctx,
                                                                 std::string_view query);
/// The query's result when it is an object, else none.
[[nodiscard]] std::optional<base::json::Value> record_of(AppCore& app, std::string_view query);
/// A position or page index from a query: an integer ≥ 0 (never a float), else none.
[[nodiscard]] std::optional<std::uint64_t> index_of(const base::json::Value& v) noexcept;
/// The member `key` as an index (see `index_of`); none when missing.
[[nodiscard]] std::optional<std::uint64_t> index_member(const base::json::Value& record, std::string_view key) noexcept;
/// The member `key` is JSON true.
[[nodiscard]] bool flag_of(const base::json::Value& record, std::string_view key) noexcept;

/// Lists the item just drawn for scripts that click it ("ui.inspect"'s "panelFields") under `id`.
void publish_shown(ui::Context& ctx, std::string_view id);

/// A document text (a name, a heading) painted in `room`, vertically centred and clipped, laid out
/// right to left where its script needs it; in the strong text colour when `strong`.
void paint_text(ui::Context& ctx, ui::Rect room, std::string_view text, bool strong);
/// An interface label before a field on the same row, laid out right to left where it needs it.
ui::Response label(ui::Context& ctx, std::string_view language, const std::string& text);

void hint(ui::Context& ctx, std::string_view text);
void note(ui::Context& ctx, std::string_view text);

/// What a list row's name and buttons were asked to do this frame.
struct RowClick {
  bool name = false;
  std::optional<std::size_t> button;
};
/// One row: `name` (document text, shown as it is) as a selectable label never drawn selected,
/// with `hover` as its hover text, then small buttons laid out from the row's right edge, the first
/// outermost. `index` keeps two rows of equal names apart. A row steps down one frame height and
/// the item spacing, so lists of rows can be clipped.
RowClick item_row(ui::Context& ctx, std::size_t index, const std::string& name, const std::string& hover,
                  std::span<const std::string> buttons);

/// A check box on `on` that tests can find by its caption (scripts: "check:" and the caption):
/// true in the frame it flipped.
bool check_box(ui::Context& ctx, std::string_view caption, bool& on);
/// A heading in the strong text style across the row, published as a label.
void heading(ui::Context& ctx, std::string_view salt, const std::string& text);

/// A small button published under its caption: clicked by the primary pointer button.
bool small_button(ui::Context& ctx, const std::string& caption, bool enabled = true);

/// A one-line field over `text`, published as `name`, `width` wide (negative: to the right edge);
/// true in the frame it lost the keyboard focus.
bool text_field(ui::Context& ctx, ui::MemoryId id, std::string& text, const std::string& name, float width);
/// A one-line field that edits a copy of `current` kept under `id` while it is edited: the
/// edited text in the frame the field loses the keyboard focus, and nothing while it is focused.
/// The copy stays until `forget_edit` (after the commit succeeded) or until the field is left
/// showing `current` again, so a refused commit loses nothing.
std::optional<std::string> commit_field(ui::Context& ctx, ui::MemoryId id, const std::string& current,
                                        const std::string& name, float width);
void forget_edit(ui::Context& ctx, ui::MemoryId id);

/// A combo box with the identity `salt` and the accessible name `name` showing `labels[current]`
/// (an empty text without one), its list the labels, the current one drawn selected: the index
/// picked this frame; `width` negative: to the right edge; the closed face's text at its right in a
/// right-to-left interface. Scripts find the box under `salt` and each entry under `salt`, ":" and
/// its index.
std::optional<std::size_t> combo(ui::Context& ctx, std::string_view salt, const std::string& name,
                                 std::span<const std::string> labels, std::optional<std::size_t> current, float width,
                                 bool right_to_left);

/// Asks for one file of `kind` tied to the active document; once one is chosen, runs `command`
/// with what `params` makes of its path, a failure reading `context`, ": " and the error. Asking
/// again from the same place while the question is open raises its dialog.
void ask_then_run(AppCore& app, std::string_view kind, std::string_view context, std::string command,
                  std::function<base::json::Value(const std::string& path)> params,
                  std::source_location at = std::source_location::current());

/// Registers the Hyperlinks, Bookmarks, Buttons and Forms, Object States, Media, Page Transitions,
/// Articles, Liquid Layout and Tags panels.
void add_bodies(dock::BodyTable& bodies);

void hyperlinks(AppCore& app, ui::Area& area);
void bookmarks(AppCore& app, ui::Area& area);
void buttons(AppCore& app, ui::Area& area);
void states(AppCore& app, ui::Area& area);
void media(AppCore& app, ui::Area& area);
void transitions(AppCore& app, ui::Area& area);
void articles(AppCore& app, ui::Area& area);
void liquid(AppCore& app, ui::Area& area);
void tags(AppCore& app, ui::Area& area);

}  // namespace vt::app_ui::panels::interactive
