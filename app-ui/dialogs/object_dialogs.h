#pragma once
// Text Frame Options and Cell Options: dialogs that edit settings their targets already hold. Each
// is seeded once and keeps a copy of what it showed ("_shown", "seed"); OK sends only the values
// the user changed, so every target keeps its own values for the rest. Neither previews.
//
// The cell dialog's body draws the Stroke panel's edge proxy and stroke rows and the swatch picker,
// which the panels' library owns, so the body lives there and the program connects it
// (`set_cell_options_body`); its opener, seed and confirm are here.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/dialog.h"
#include "base/json.h"
#include "doc/ids.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Item;
struct TextFrameOptions;
}  // namespace vt::doc
namespace vt::engine {
class Session;
struct DocState;
}  // namespace vt::engine

namespace vt::app_ui::dialogs {

// [SECTION] Text Frame Options ("textFrameOptions")

/// The reference point names by index, row by row from the top left.
inline constexpr std::array<std::string_view, 9> k_reference_names{
    "topLeft", "topCenter", "topRight", "leftCenter", "center", "rightCenter", "bottomLeft", "bottomCenter",
    "bottomRight"};
/// The 31 fields seeded from the target frame, in the seed record's order.
inline constexpr std::array<std::string_view, 31> k_text_frame_keys{
    "columns", "gutter", "columnsKind", "columnWidth", "balanceColumns", "ignoreWrap", "firstBaseline",
    "firstBaselineMin", "insetTop", "insetLeft", "insetBottom", "insetRight", "verticalJustification",
    "columnRule", "columnRuleWeight", "columnRuleColor", "columnRuleTint", "columnRuleTopInset",
    "columnRuleBottomInset", "columnRuleOffset", "autoSize", "autoSizeReference", "useMinimumHeight",
    "minimumHeight", "useMinimumWidth", "minimumWidth", "noLineBreaks", "customGrid", "gridStart",
    "gridIncrement", "gridRelativeTo"};
inline constexpr std::array<std::string_view, 4> k_inset_keys{"insetTop", "insetLeft", "insetBottom", "insetRight"};
/// Insets closer than this to the top one seed the link on, in points.
inline constexpr double k_inset_link_within = 1e-9;
/// The grid shown without a document.
inline constexpr double k_default_grid_start = 36.0;
inline constexpr double k_default_grid_increment = 12.0;

/// The frame the text selection lies in: the one it names, else its story's first; none without a
/// text selection or a frame.
[[nodiscard]] std::optional<doc::ItemId> text_selection_frame(const engine::DocState& state);
/// The item the dialog reads and, with no item selected, writes: the first selected item, else the
/// frame of the text selection; none without a document or when that item is gone.
[[nodiscard]] const doc::Item* text_frame_target(const engine::DocState& state);
/// The column width the dialog shows: a fixed width's own width when above 0, else what each of
/// the columns gets of `frame_width` after the side insets and gutters (never below 0).
[[nodiscard]] double shown_column_width(const doc::TextFrameOptions& options, double frame_width);
/// A tint 0 to 1 as percent with two decimals at most, trailing zeros and point dropped: "33.33".
[[nodiscard]] std::string tint_percent_text(double tint);

/// Sets the dialog's unit from the active document (picas without one) and, unless "_shown" is
/// present, seeds every field not yet set from the target frame (defaults without one), the link,
/// and "_shown".
void seed_text_frame_options(const engine::Session& session, Dialog& d);
/// The argument object of "object.textFrameOptions" (the dialog seeded first): only the edited
/// fields, with "ids" for a frame reached through the text selection; or the first failed check as
/// "Text Frame Options: …".
[[nodiscard]] std::expected<base::json::Value, std::string> text_frame_options_params(const engine::Session& session,
                                                                                      Dialog& d);
/// OK: nothing edited closes with nothing run; a failed check or a refusal puts the dialog back
/// with the message in the status line.
[[nodiscard]] Outcome confirm_text_frame_options(AppCore& app, Dialog d);

/// One frame of the body (seeding is the caller's): the section list and the chosen section.
void text_frame_options_dialog(AppCore& app, ui::Context& ctx, Dialog& d);
/// The sections the body draws; Baseline Options is the body's own.
void general(AppCore& app, ui::Context& ctx, Dialog& d);
void auto_size(AppCore& app, ui::Context& ctx, Dialog& d);
void column_rules(AppCore& app, ui::Context& ctx, Dialog& d);
/// The 46-point nine-square proxy over the field `key`; a click stores the square's name. True
/// when it changed the field.
bool reference_point(ui::Context& ctx, Dialog& d, std::string_view key);
/// Where square `index` of a proxy whose area starts at (x, y) is centred.
[[nodiscard]] ui::Vec2 reference_square_centre(ui::Vec2 area_min, std::size_t index) noexcept;
/// While "insetLinked" is on, the first inset field (top, left, bottom, right) whose text differs
/// from `before` is copied to all four.
void link_insets(Dialog& d, const std::array<std::string, 4>& before);

// [SECTION] Cell Options ("cellOptions")

/// The eight values the dialog edits: the six stroke keys, then the fill keys.
inline constexpr std::array<std::string_view, 8> k_cell_value_keys{"weight", "type",  "color", "tint",
                                                                    "gapColor", "gapTint", "fill", "fillTint"};
inline constexpr std::size_t k_cell_stroke_keys = 6;

/// Reads the stroke and fill of all six edges of the selected cells on the session directly and
/// opens the dialog; the query's failure text, and no dialog, when it fails.
[[nodiscard]] std::optional<std::string> open_cell_options(AppCore& app);
/// The fields after the chosen edges changed to `edges` (their names) and the query gave `stroke`
/// for them (null when none): each stroke value the user left as read takes the new one, every
/// stroke value of "seed" does; the fill is left alone.
void reseed_cell_stroke(Dialog& d, const base::json::Value& edges, const base::json::Value& stroke);
/// The argument object of "table.setCell": only values differing from "seed", the stroke's with
/// the chosen edges ("all" when the field is absent). Empty when nothing changed.
[[nodiscard]] base::json::Value cell_options_params(const Dialog& d);
/// OK: nothing changed closes with nothing run; a refusal puts the dialog back.
[[nodiscard]] Outcome confirm_cell_options(AppCore& app, Dialog d);
/// Draws the body of one frame; the panels' library has it (cell_options_body.h).
using CellOptionsBody = void (*)(AppCore&, ui::Context&, Dialog&);
/// Connects the body; until then the dialog's body says it is not available.
void set_cell_options_body(CellOptionsBody body);
/// The connected body, or that note.
void draw_cell_options(AppCore& app, ui::Context& ctx, Dialog& d);

/// The bodies and confirms of both dialogs.
void add_object_dialog_bodies(BodyTable& table);
void add_object_dialog_confirms(ConfirmTable& table);

}  // namespace vt::app_ui::dialogs
