#pragma once
// The paragraph sections of the style dialogs about lines around and across a paragraph: Tabs,
// Paragraph Rules (also the body of the standalone Paragraph Rules dialog), Paragraph Border and
// Shading, Keep Options, Span Columns, and the Underline and Strikethrough options of a character
// format. Each section only writes dialog fields; the one command is the dialog's confirm.
//
// What the sections decide apart from drawing (the tab-list edits, the enabling rules, the clamps,
// the linked corners) is pure and declared first, so it is tested without a window. The drawing
// lives in the panels' library, since it places the tab ruler and the swatch menus;
// `connect_para_sections` registers it in the section tables and the rules dialog's body.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/style/char_sections.h"
#include "app-ui/dialogs/style/fields.h"
#include "app-ui/panels/tabs/ruler.h"
#include "base/json.h"
#include "doc/paint.h"
#include "doc/tab_stops.h"
#include "engine/cmd/text/tabs.h"
#include "geom/corners.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}

namespace vt::app_ui::dialogs::style {

// [SECTION] Tabs
inline constexpr float k_tab_x_width = 72.0f;
inline constexpr float k_tab_leader_width = 36.0f;
inline constexpr float k_tab_align_on_width = 18.0f;

/// What the Tabs section reads each frame: the list sorted, the selection (only an index inside
/// the list) and the alignment for new stops.
struct TabsFrame {
  engine::cmd::tabs::TabList stops;
  std::optional<std::size_t> selected;
  doc::TabAlign align = doc::TabAlign::left;
};
/// "p.tabs" (else the base's "tabs") as a list; anything that is not a readable list is none.
[[nodiscard]] engine::cmd::tabs::TabList tab_list_of(const Dialog& d, const base::json::Value& base);
[[nodiscard]] TabsFrame tabs_frame(const Dialog& d, const base::json::Value& base);

/// One gesture of the section; each answers the engine's list result (none: nothing to change).
using TabOutcome = std::optional<engine::cmd::tabs::ListResult>;
/// An alignment button: remembered for new stops, and the selected stop changed to it.
[[nodiscard]] TabOutcome tab_align_clicked(TabsFrame& f, doc::TabAlign align);
/// A position typed: the selected stop moves there, else a new stop is added there.
[[nodiscard]] TabOutcome tab_position_entered(TabsFrame& f, double position);
[[nodiscard]] TabOutcome tab_leader_committed(TabsFrame& f, std::string_view text);
[[nodiscard]] TabOutcome tab_align_on_committed(TabsFrame& f, std::string_view text);
[[nodiscard]] TabOutcome tab_clear_all(TabsFrame& f);
/// A ruler edit; an indent marker writes its "p." field at once.
[[nodiscard]] TabOutcome tab_ruler_edit(TabsFrame& f, Dialog& d, const panels::tabs::RulerEdit& edit);
/// The write-back: a change stores the whole list, removes "status" and selects the reported
/// index; a failure stores its text in "status"; then "tabsSelected" and "tabsAlign".
void store_tabs(Dialog& d, TabsFrame& f, const TabOutcome& outcome);
/// The ruler's width: the first column of the document's first page when wider than 1 point, else 468.
[[nodiscard]] double tab_ruler_width(const doc::Document* doc);

// [SECTION] Paragraph rules
inline constexpr double k_rule_max_weight = 1000.0;
inline constexpr float k_rule_number_width = 80.0f;
inline constexpr float k_rule_combo_width = 130.0f;
inline constexpr float k_rule_which_width = 130.0f;

struct RuleType {
  std::string_view label;
  std::string_view kind;
};
/// The eleven built-in types in list order.
[[nodiscard]] std::span<const RuleType> rule_types() noexcept;
/// The stored object of a list entry: {"kind"}, "dashed" with the pattern [12, 4].
[[nodiscard]] base::json::Value rule_type_value(std::string_view kind);
/// "ruleBelow" when the field "rule" says so, else "ruleAbove".
[[nodiscard]] std::string_view shown_rule(const Dialog& d);
/// The base's rule object with every field prefix + rule + "." + member laid over it.
[[nodiscard]] base::json::Value assembled_rule(const Dialog& d, std::string_view prefix, const base::json::Value& base,
                                               std::string_view rule);
struct RuleEnables {
  bool settings = false;
  bool gap_color = false;
  bool gap_tint = false;
};
/// Everything only while on; gaps unless solid (no readable type is solid); the gap tint also
/// needs a gap colour other than "[None]" (absent reads "[None]").
[[nodiscard]] RuleEnables rule_enables(const base::json::Value& rule);
/// A typed weight limited to 0 .. 1000 (not finite: 0).
[[nodiscard]] double rule_weight(double typed);
/// A typed percentage stored as a fraction within 0 .. 1 (not finite: 1).
[[nodiscard]] double tint_fraction(double percent);

// [SECTION] Border and shading
inline constexpr double k_border_max_weight = 1000.0;
inline constexpr double k_corner_max_size = 10000.0;
inline constexpr float k_border_type_width = 160.0f;
inline constexpr float k_border_number_width = 60.0f;
inline constexpr float k_corner_size_width = 70.0f;
inline constexpr float k_corner_shape_width = 130.0f;
inline constexpr float k_border_scroll_height = 330.0f;

/// One key row of the border and shading sections: the suffix after "border"/"shading" and where
/// it is shown.
struct BorderRow {
  std::string_view suffix;
  bool border = false;
  bool shading = false;
};
[[nodiscard]] std::span<const BorderRow> border_rows() noexcept;
/// The keys the section edits for the border (true) or the shading, in table order.
[[nodiscard]] std::vector<std::string> border_keys(bool border);
/// The border type list: eleven built-in kinds, then one entry per document stroke style.
struct BorderType {
  std::string label;
  base::json::Value value;
};
[[nodiscard]] std::vector<BorderType> border_types(const doc::Document* doc);
/// The gap rows need a readable "kind" other than "solid".
[[nodiscard]] bool border_gap_enabled(const std::optional<base::json::Value>& type);
using Corners = std::array<geom::Corner, 4>;
/// Four corners, or four default corners for anything else.
[[nodiscard]] Corners corners_of(const std::optional<base::json::Value>& v);
/// "_linked." + key when a bool, else whether the four are equal.
[[nodiscard]] bool corners_linked(const Dialog& d, std::string_view key, const Corners& c);
/// Corner `index` takes `changed`; while linked all four do.
[[nodiscard]] Corners edit_corner(Corners c, std::size_t index, geom::Corner changed, bool linked);
[[nodiscard]] base::json::Value corners_value(const Corners& c);
/// The corner shapes in the combo's order: None, Fancy, Bevel, Inset, Inverse Rounded, Rounded.
[[nodiscard]] std::span<const geom::CornerShape> corner_shape_order() noexcept;

// [SECTION] Keep options
inline constexpr std::uint64_t k_keep_next_max = 5;
inline constexpr std::uint64_t k_keep_lines_min = 1;
inline constexpr std::uint64_t k_keep_lines_max = 50;
struct KeepEnables {
  bool radios = false;
  bool ends = false;
};
/// The radio buttons while Keep Lines Together is on; Start/End also while All Lines is not.
[[nodiscard]] KeepEnables keep_enables(const Dialog& d, const base::json::Value& base);

// [SECTION] Span columns
inline constexpr std::uint32_t k_span_min = 2;
inline constexpr std::uint32_t k_span_max = 20;
inline constexpr float k_span_kind_width = 200.0f;
inline constexpr float k_span_count_width = 80.0f;
/// "spanColumns" (field, else base) read; anything unreadable is a single column.
[[nodiscard]] doc::SpanColumns span_of(const Dialog& d, const base::json::Value& base);
/// Choosing a layout: the same kind changes nothing; span starts over all columns, split at 2.
[[nodiscard]] doc::SpanColumns span_kind_chosen(doc::SpanColumns current, doc::SpanColumnsKind kind);
/// A typed split count, rounded and limited to 2 .. 20 (not finite: 2).
[[nodiscard]] std::uint32_t split_count(double typed);
[[nodiscard]] base::json::Value span_value(doc::SpanColumns s);

// [SECTION] Underline and strikethrough
inline constexpr CharNumberRow k_line_weight{"Weight", " pt", 1.0, 0.0, 800.0};
inline constexpr CharNumberRow k_line_offset{"Offset", " pt", 1.0, -800.0, 800.0};
inline constexpr CharNumberRow k_line_tint{"Tint", "%", 100.0, 0.0, 100.0};

// [SECTION] The sections (labels translated here)
void style_tabs(std::string_view language, ui::Context& ctx, Dialog& d, const base::json::Value& base,
                const doc::Document* doc);
/// `prefix` is "p." in the style dialog and empty in the standalone dialog (base: "current").
void paragraph_rules(AppCore& app, ui::Context& ctx, Dialog& d, std::string_view prefix,
                     const base::json::Value& base);
void border_shading(std::string_view language, ui::Context& ctx, Dialog& d, const base::json::Value& base,
                    const doc::Document& doc, bool border);
void border_type_menu(std::string_view language, ui::Context& ctx, Dialog& d, const base::json::Value& base,
                      const doc::Document& doc);
void para_corners(std::string_view language, ui::Context& ctx, Dialog& d, const base::json::Value& base,
                  std::string_view key, geom::Unit unit);
void para_color_tint(std::string_view language, ui::Context& ctx, Dialog& d, const base::json::Value& base,
                     const doc::Document& doc, std::string_view color_key, std::string_view tint_key,
                     std::string_view color_label, std::string_view tint_label, bool enabled);
void keep_options(std::string_view language, ui::Context& ctx, Dialog& d, const base::json::Value& base);
void span_columns(std::string_view language, ui::Context& ctx, Dialog& d, const base::json::Value& base,
                  const doc::Document& doc);
/// `word` is "underline" or "strikethrough".
void line_options(std::string_view language, ui::Context& ctx, Dialog& d, const CharFields& fields,
                  const doc::Document& doc, std::string_view word);

/// Registers Tabs, Rules, Border, Shading, Keep and Span in the paragraph dialog, Underline and
/// Strikethrough in both, and the standalone rules dialog's body.
void connect_para_sections();

}  // namespace vt::app_ui::dialogs::style
