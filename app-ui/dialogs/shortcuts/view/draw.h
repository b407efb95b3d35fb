#pragma once
// The Keyboard Shortcuts dialog as it is drawn each frame: the per-frame drawing context every pane
// draws through, the dialog's frame (its keys, the vertical layout, the table–detail split, the
// bars under the table and the footer) and the command table. These are the only files of the
// dialog that draw; every change they cause goes through a `DialogState` method after the control
// that asked for it was drawn.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app-ui/dialogs/shortcuts/state.h"
#include "app-ui/dialogs/shortcuts/view/import_review.h"
#include "ui/buttons.h"
#include "ui/response.h"
#include "ui/toolkit.h"
#include "ui/visuals.h"

struct ImDrawList;

namespace vt::keymap::ui::view {

/// The reason the frame is run again when the bars changed height.
inline constexpr std::string_view k_rerun_reason = "shortcuts dialog: height of the bars under the table";
/// A table–detail split at least this wide sets the panes side by side.
inline constexpr float k_wide_split = 720.0f;
/// The keyboard map is left out below this height.
inline constexpr float k_min_keyboard_map = 120.0f;
/// A row has at most this many shortcuts before Add is no longer offered.
inline constexpr std::size_t k_max_chips = 16;
/// Area tabs are squeezed down to this width before they move under "More".
inline constexpr float k_min_tab = 48.0f;
/// The width of the "More" button of the area tabs.
inline constexpr float k_more_button = 28.0f;
/// The header's menus are at least this wide, and at most `k_max_combo`.
inline constexpr float k_combo_width = 120.0f;
inline constexpr float k_max_combo = 200.0f;

/// One coloured run of a text line.
struct Part {
  std::string text;
  vt::ui::Premul color;
  friend bool operator==(const Part&, const Part&) = default;
};

/// A text line laid out on one row: its runs, as drawn, and whether it was cut to fit.
struct OneLine {
  std::vector<Part> parts;
  float width = 0.0f;
  bool cut = false;
};

/// What one table line reports in a frame.
namespace row_action {
struct Select {
  CommandRef command;
};
struct Record {
  CommandRef command;
  std::optional<Binding> binding;
  std::size_t chip = 0;
};
struct UseDefault {
  CommandRef command;
};
struct Toggle {
  std::string label;
};
}  // namespace row_action
using RowAction = std::variant<row_action::Select, row_action::Record, row_action::UseDefault, row_action::Toggle>;

/// What one item of the sets bar runs.
namespace set_action {
struct New {};
struct Rename {};
struct Delete {};
struct Save {};
struct Revert {};
struct Export {};
struct ExportAs {
  std::string format;
};
struct Import {};
struct Summarize {};
}  // namespace set_action
using SetAction = std::variant<set_action::New, set_action::Rename, set_action::Delete, set_action::Save,
                               set_action::Revert, set_action::Export, set_action::ExportAs, set_action::Import,
                               set_action::Summarize>;
struct SetItem {
  std::string label;
  std::string tag;
  SetAction action;
  bool enabled = true;
};

using IconPainter = std::function<void(ImDrawList&, vt::ui::Rect, vt::ui::Premul)>;

/// The toolkit's current look, read from its style each frame.
[[nodiscard]] vt::ui::Visuals current_visuals();

struct Flow;
namespace keyboard {
struct Cap;
enum class Modifier : std::uint8_t;
}  // namespace keyboard

/// What the keyboard map's parts report in one frame, applied after the map is drawn.
struct KeyResults {
  std::optional<CommandRef> go_to;
  bool assign = false;
  std::optional<keyboard::Modifier> modifier;
  std::optional<Key> key;
};

struct Draw {
  vt::ui::buttons::IconButtonStyle icons;
  Env& env;
  DialogState& state;
  vt::ui::Context& ctx;
  vt::ui::WidgetId id = 0;
  DialogStyle style;
  vt::ui::Visuals visuals;
  float row_height = 0.0f;

  // The frame (layout.cpp).
  void keys() const;
  void layout(vt::ui::Rect rect) const;
  void middle(vt::ui::Rect rect) const;
  void table_and_detail(vt::ui::Rect rect) const;
  /// `contents` in a clipped child over `rect`; the rectangle its contents used.
  std::optional<vt::ui::Rect> child(std::string_view salt, vt::ui::Rect rect,
                                    const std::function<void(vt::ui::Rect)>& contents) const;
  void bottom() const;
  void prompt() const;
  void message() const;
  void footer() const;
  /// A text button; whether it was clicked this frame.
  bool button(bool enabled, const std::string& label, std::string_view tag) const;
  vt::ui::Response icon_button(vt::ui::WidgetId button, vt::ui::Rect rect, const std::string& label, bool selected,
                               bool enabled, const IconPainter& painter) const;
  [[nodiscard]] std::string ui(std::string_view key) const { return env.text.ui(key); }
  [[nodiscard]] std::string warned(std::string_view text) const;

  // The sets bar (sets_bar.cpp).
  void sets_row() const;
  [[nodiscard]] std::optional<SetAction> set_toolbar(Flow& row, const std::vector<SetItem>& items) const;
  [[nodiscard]] std::optional<SetAction> set_item(const SetItem& item, bool in_menu) const;
  void set_form() const;

  // The header (header.cpp): the area, the filter and the search of the table.
  void header() const;
  /// The area chosen in the tab strip or under its "More".
  [[nodiscard]] std::optional<AreaId> area_tabs() const;
  [[nodiscard]] std::optional<AreaId> area_combo(Flow& row, const std::string& label) const;
  [[nodiscard]] std::optional<Filter> filter_combo(Flow& row, const std::string& label) const;
  /// A menu button at the toolkit's cursor, `combo_width` wide.
  void combo(std::string_view name, const std::string& label, const std::string& selected,
             const std::function<void()>& contents) const;
  /// What a menu button needs to show `selected` whole, and the width it takes (capped).
  [[nodiscard]] float combo_needs(const std::string& selected) const;
  [[nodiscard]] float combo_width(const std::string& selected) const;
  /// The search field, the key-search button and the Keyboard toggle; `kw` is kept for the toggle.
  void search(Flow& row, float kw) const;

  // The detail pane and the bars it adds under the table (detail.cpp).
  void detail(vt::ui::Rect rect) const;
  void detail_of(const CommandRef& command) const;
  void defaults_line(const std::vector<Binding>& defaults, const std::optional<std::string>& scope) const;
  void new_shortcut(const CommandRef& command, const std::optional<std::string>& scope) const;
  void typed_field(const CommandRef& command) const;
  void context(const CommandRef& command) const;
  void holders() const;
  /// 0 with no click, else 1 Take It, 2 Take It and Go to Conflict, 3 Keep Both, 4 Cancel.
  [[nodiscard]] int conflict_bar() const;
  void info() const;
  [[nodiscard]] std::string problem_text(const Problem& problem) const;

  // The keyboard map (keyboard.cpp).
  void keyboard_pane(vt::ui::Rect rect) const;
  void cap(vt::ui::Rect rect, const keyboard::Cap& cap, Mods effective, const KeyIndex& index, KeyResults& results,
           float key_size) const;
  void key_list(Mods effective, KeyResults& results) const;
  [[nodiscard]] std::string holder_text(const KeyHolder& holder) const;
  [[nodiscard]] std::string mod_word(keyboard::Modifier m) const;
  /// The host's name for the key, else its canonical name.
  [[nodiscard]] std::string key_name(Key key) const;

  // The import review (import_review.cpp).
  /// Draws the open review over `rect` and runs what it asks for; false with no review open.
  bool review(vt::ui::Rect rect) const;
  [[nodiscard]] std::optional<view::review::Act> plan_view(const ImportPlan& plan, std::string& name) const;
  [[nodiscard]] std::optional<view::review::Act> after_report(const std::string& set, const ImportReport& report) const;
  /// Nothing for no entries; else its title with the count, then the entries. `key` names the tags.
  void review_section(std::string_view key, const std::string& title, const std::vector<view::review::Entry>& entries) const;
  void review_entry(const std::string& key, const view::review::Entry& entry) const;
  [[nodiscard]] std::vector<view::review::Section> plan_sections(const import::ImportPlan& plan) const;
  [[nodiscard]] std::vector<view::review::Section> report_sections(const import::ImportReport& report) const;
  /// The plan's counted phrases joined by " · ".
  [[nodiscard]] std::string plan_counts(const ImportPlan& plan) const;
  [[nodiscard]] std::string line_text(std::size_t line) const;
  [[nodiscard]] std::string unmatched_reason(import::UnmatchedReason reason) const;
  [[nodiscard]] std::string foreign_error(const import::ForeignError& error) const;
  [[nodiscard]] std::string skip_note(const import::Skipped& skipped) const;
  [[nodiscard]] std::string failed_note(import::FailedChange change) const;

  // The command table (table.cpp).
  void table(vt::ui::Rect rect) const;
  std::optional<RowAction> rows(std::size_t first, std::size_t last, bool focused, float w) const;
  std::optional<RowAction> row(vt::ui::Rect rect, const Row& row, bool focused, float w) const;
  std::optional<RowAction> group(vt::ui::Rect rect, const line::Group& group) const;
  void fixed(vt::ui::Rect rect, const FixedLine& line, float w) const;
  [[nodiscard]] float shortcut_column(const Built& built, float pane_width) const;
  /// The text of a cell or field that is recording.
  [[nodiscard]] std::string recording_text() const;

  // Text helpers.
  [[nodiscard]] OneLine one_line(const std::vector<Part>& parts, float max_width) const;
  [[nodiscard]] std::string vis(std::string_view text) const { return env.text.visual(text); }
  [[nodiscard]] std::string joined(std::vector<std::string> parts) const;
  [[nodiscard]] std::string path_text(const std::vector<std::string>& segments) const;
  [[nodiscard]] std::string binding_text(const Binding& binding, const std::optional<std::string>& scope) const;
  [[nodiscard]] std::string scope_name(std::string_view scope) const;
  [[nodiscard]] std::string label_of(const CommandRef& command) const;
  [[nodiscard]] float button_width(std::string_view text) const;
  [[nodiscard]] static std::string area_key(const AreaId& area);
  void tag(const AreaId& area, vt::ui::Rect rect, std::string_view text) const;
  void tagged(std::string_view name, vt::ui::Rect rect, std::string_view label) const;

  // Colours.
  [[nodiscard]] vt::ui::Premul text_color() const { return visuals.text(); }
  [[nodiscard]] vt::ui::Premul strong_color() const { return visuals.widgets.active.fg_stroke.color; }
  [[nodiscard]] vt::ui::Premul weak_color() const { return style.weak_text; }
  /// The run drawn at `at`, its top-left corner.
  void paint(ImDrawList& list, vt::ui::Vec2 at, const OneLine& line) const;
  /// A single-coloured line cut to `max_width` at `x`, centred on the rectangle's height.
  OneLine label(vt::ui::Rect rect, float x, const std::string& text, vt::ui::Premul color, float max_width) const;
  /// `x` mirrored across `rect` in a right-to-left dialog; `width` is what starts there.
  [[nodiscard]] float lead(vt::ui::Rect rect, float x, float width) const;
};

/// Items of known widths placed one after another from the dialog's start side of `area` (only its
/// horizontal extent counts), mirrored right to left, from the toolkit's cursor down; wrapping when
/// asked. Each place moves the toolkit's cursor to the item's start.
struct Flow {
  Flow(const Draw& draw, vt::ui::Rect over, bool wraps = true);
  const Draw& d;
  vt::ui::Rect area;
  bool wrap = true;
  float x = 0.0f;
  float y = 0.0f;
  float h = 0.0f;

  vt::ui::Rect place(float w);
  /// The width left on this line after the items so far.
  [[nodiscard]] float left() const noexcept { return area.max.x - x; }
  void new_line();
  bool button(bool enabled, const std::string& label, std::string_view tag);
  /// A text vertically centred on the line, in the toolkit's text colour unless given one.
  void text(const std::string& shown, std::optional<vt::ui::Premul> color = std::nullopt);
  /// Moves the toolkit's cursor under the row.
  void end() const;
};

/// Draws the whole dialog into the area's remaining rectangle.
void body(vt::ui::Area& area, Env& env, DialogState& state);

// The four painted icons.
void paint_plus(ImDrawList& list, vt::ui::Rect rect, vt::ui::Premul color);
void paint_cross(ImDrawList& list, vt::ui::Rect rect, vt::ui::Premul color);
void paint_reset(ImDrawList& list, vt::ui::Rect rect, vt::ui::Premul color);
void paint_keyboard(ImDrawList& list, vt::ui::Rect rect, vt::ui::Premul color);

/// The dialog rectangle for an available size: finite sides clamped to 0–4096, others 800 × 600.
[[nodiscard]] vt::ui::Rect dialog_rect(vt::ui::Rect available) noexcept;
/// Whether the bars measured `measured` points high where `stored` was laid out: more than half a
/// point apart.
[[nodiscard]] bool bars_changed(float stored, float measured) noexcept;
/// The keyboard map's height in a middle area `h` high.
[[nodiscard]] float keyboard_height(float h) noexcept;

}  // namespace vt::keymap::ui::view
