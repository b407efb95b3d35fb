#pragma once
// The object rows of the Layers panel: under each open layer, the current spread's objects on it
// from the frontmost down, groups opening into their members (at most 32 levels; a multi-state
// object does not open). A row selects its object, shows, hides, locks and unlocks it, renames it
// in place after a slow second click, and drags it to restack it or move it to another layer; every
// change is appended to the panel's queue (panel.h), never run while drawing.
//
// Labels are document text (names, story excerpts, asset names): they are painted as text and
// never handed to the toolkit as labels or format strings, and every row's widgets take their ids
// from the item's id.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/layers/panel.h"

namespace vt::doc {
struct Document;
struct Item;
class Story;
}  // namespace vt::doc

namespace vt::app_ui::panels::layers {

/// Deepest group level whose members are listed.
inline constexpr std::size_t k_max_depth = 32;
/// A story excerpt holds at most this many characters.
inline constexpr std::size_t k_excerpt_chars = 24;
/// A second click starts a rename only this soon (in seconds) after the first.
inline constexpr double k_rename_window = 1.5;

/// What the panel shares with every object row of one frame.
struct RowsFrame {
  std::string_view language;
  const doc::Document& doc;
  /// The selection in selection order.
  std::span<const doc::ItemId> selection;
  /// The selection and its top-level objects, sorted, for look-ups.
  std::span<const doc::ItemId> selected_sorted;
  std::span<const doc::ItemId> tops_sorted;
  /// The selection's top-level objects hold exactly one distinct id, this one when set.
  std::optional<doc::ItemId> single_top;
  doc::LayerId layer;
  std::size_t layer_index = 0;
  /// Set once a row was scrolled into view this frame.
  bool& scrolled;
  std::array<std::uint8_t, 3> colour{};
  bool revealed = false;
  bool layer_visible = true;
  bool refuses = false;
  /// The input time in seconds and the toolkit's double-click delay.
  double now = 0.0;
  double double_click_delay = 0.3;
  /// A drag is under way: releases end it rather than click.
  bool dragging = false;
  /// The press that a click of this frame ends was a double click.
  bool double_press = false;
  /// Rows wholly outside this vertical range are laid out and listed but not drawn.
  float visible_top = 0.0f;
  float visible_bottom = 0.0f;
  /// Where the rename field is listed for scripts ("rename:" and the item id).
  control::ShownFields* shown = nullptr;
};

/// Draws the rows of `items` (in stacking order, listed from the last) at `depth`, appending to
/// `rows` and `queue`. `group` is the group whose members these are (`kind` member), else none.
void object_rows(ui::Context& ctx, ui::Painter& painter, RowsFrame& frame, std::span<const doc::Item* const> items,
                 RowKind kind, std::optional<doc::ItemId> group, std::size_t depth, std::vector<Row>& rows,
                 Queue& queue);

/// The row label of an item: its name; an excerpt of its story; "<" asset name ">"; its default
/// label ("<text frame>", "<rectangle>", ...).
[[nodiscard]] std::string item_label(const doc::Document& doc, const doc::Item& item);
/// The story's text with marks and controls as blanks and white space runs as one blank, as many
/// words from its start as fit in `k_excerpt_chars` (the first always, cut to that length), between
/// "<" and ">", with "…" when text was left out. None when the text holds no word. Reads only as
/// far as it needs.
[[nodiscard]] std::optional<std::string> story_excerpt(const doc::Story& story);

/// The facts of a click on an object row that decide whether it starts a rename.
struct SecondClick {
  bool on_square = false;
  bool modifier = false;
  bool double_clicked = false;
  std::optional<double> previous;
  double now = 0.0;
  double double_click_delay = 0.3;
  /// The selection (or its top-level objects) is exactly the clicked item.
  bool only_this_selected = false;
};
/// A slow second click on the row itself, without a modifier, on the object selected alone.
[[nodiscard]] bool starts_rename(const SecondClick& c) noexcept;

/// The one rename in progress for the whole panel.
struct Rename {
  doc::ItemId item;
  std::string start;
  std::string edited;
  friend bool operator==(const Rename&, const Rename&) = default;
};
[[nodiscard]] ui::MemoryId rename_key() noexcept;
/// Replaces any rename in progress with one of `item` starting from `text`.
void start_rename(ui::Context& ctx, doc::ItemId item, std::string text);

struct RenameOutcome {
  enum class Kind : std::uint8_t { editing, committed, cancelled };
  Kind kind = Kind::editing;
  /// Committed: the trimmed new name.
  std::string name;
};
/// The in-place field of the rename in progress over `rect`: Escape cancels; losing the focus
/// (Return does) commits the trimmed text when it differs from the trimmed start, else cancels.
/// A committed or cancelled rename is removed.
RenameOutcome rename_field(ui::Context& ctx, ui::Rect rect);

/// The memory keys of a group's open state and of a row's last click time.
[[nodiscard]] ui::MemoryId group_open_key(doc::ItemId item) noexcept;
[[nodiscard]] ui::MemoryId last_click_key(doc::ItemId item) noexcept;

}  // namespace vt::app_ui::panels::layers
