#pragma once
// The layout dialogs with a live preview. Each builds one engine command's argument object from
// its fields every frame, previews it while Preview is ticked (preview.h) and runs it on OK as one
// undo step of its own.

#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/dialog.h"
#include "base/json.h"
#include "doc/item_lookup.h"
#include "geom/corners.h"
#include "ui/response.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs {

// [SECTION] Step and Repeat ("cmd:edit.stepAndRepeat")

/// The argument object of "edit.stepAndRepeat", or the first field's "Invalid value" message.
[[nodiscard]] std::expected<base::json::Value, std::string> step_and_repeat_params(const AppCore& app,
                                                                                   const Dialog& d);
/// One frame: the missing defaults filled in, the body drawn and the preview kept in step.
void step_and_repeat_dialog(AppCore& app, ui::Context& ctx, Dialog& d);
/// OK: the preview is cancelled first, then the command runs; on a failure the dialog is put back
/// without the preview mark and with the message as its "status".
[[nodiscard]] Outcome confirm_step_and_repeat(AppCore& app, Dialog d);

// [SECTION] Margins and Columns ("marginsAndColumns") and Create Guides ("createGuides")

/// Opens Margins and Columns on the page at the view's centre, or on the parent page there while
/// parents are edited; nothing without a document or such a page.
void open_margins_and_columns(AppCore& app);
/// Opens Create Guides on the spread and page at the view's centre; nothing without one.
void open_create_guides(AppCore& app);
/// One frame of each body: drawn, the margin link kept, the preview kept in step.
void margins_and_columns_dialog(AppCore& app, ui::Context& ctx, Dialog& d);
void create_guides_dialog(AppCore& app, ui::Context& ctx, Dialog& d);
/// The margin link: while "link" is on, the first margin whose text changed since the last step
/// ("_margins") is copied to the other three.
void link_margins(Dialog& d);
/// The argument object of "layout.createGuides" for the id "createGuides", else of
/// "layout.marginsAndColumns"; or the message of the first field that does not read.
[[nodiscard]] std::expected<base::json::Value, std::string> layout_dialog_params(const Dialog& d);
/// "page " and the page's label, or "parent " and the parent spread's label; empty without a
/// document.
[[nodiscard]] std::string target_description(const AppCore& app, doc::SpreadRef spread, std::size_t page);
/// A `target_description` as the dialog row shows it, in the interface's language.
[[nodiscard]] std::string shown_target(const AppCore& app, std::string_view where);
/// The "Apply to:" row over "target", with "All pages" when `offer_all`, and the "where" line.
void target_row(AppCore& app, ui::Context& ctx, Dialog& d, bool offer_all);
/// One frame of either dialog's preview of `command`.
void layout_dialog_preview(AppCore& app, Dialog& d, std::string_view command, std::string_view label);
/// OK of both: the preview cancelled, then the command run once; on a failure the dialog itself is
/// put back without the preview mark and with the message as its "status".
[[nodiscard]] Outcome confirm_layout_dialog(AppCore& app, Dialog d);

// [SECTION] Corner Options ("cmd:object.cornerOptions")

/// A corner's size text and shape text, as `Dialog::s` reads them.
using CornerPair = std::pair<std::string, std::string>;
/// The four corners' pairs, top left, top right, bottom right, bottom left.
[[nodiscard]] std::array<CornerPair, 4> corner_fields(const Dialog& d);
/// Sets the dialog unit from the active document and, once, seeds the corners from the first
/// selected object the document still holds.
void seed_corner_options(const AppCore& app, Dialog& d);
/// Marks the corners changed since the last step as touched and, while linked, copies the first
/// of them to all four.
void link_corners(Dialog& d);
/// {"corners": [...]} with null for each corner neither touched nor changed from its seed, or the
/// first bad size's or shape's message.
[[nodiscard]] std::expected<base::json::Value, std::string> corner_options_params(const Dialog& d);
/// The 16 by 16 corner marker with a dot on corner `corner` of its square.
void paint_corner_icon(ui::Context& ctx, std::size_t corner, std::string_view hover);
/// One frame: seeded, linked, drawn, linked again and previewed.
void corner_options_dialog(AppCore& app, ui::Context& ctx, Dialog& d);
/// OK: the preview cancelled, then the changed corners sent; a failure puts the dialog back.
[[nodiscard]] Outcome confirm_corner_options(AppCore& app, Dialog d);
/// Draws a shape button's face `width` wide; the library of panels owns the real one.
using CornerShapeFace = ui::Response (*)(ui::Context&, geom::CornerShape, float width);
/// Connects the face the shape buttons draw; without one they show the shape's label.
void set_corner_shape_face(CornerShapeFace face);

// [SECTION] Shared by the previewed dialogs
/// Runs `command` with `args` (its preview already cancelled): the result closes the dialog; an
/// argument message or a refusal puts it back with that message as its "status".
[[nodiscard]] Outcome run_or_reopen(AppCore& app, Dialog d, std::string_view command,
                                    std::expected<base::json::Value, std::string> args);
/// The 20-pixel link button over "link", `drop` below the row's top, with its hover text.
void link_toggle(AppCore& app, ui::Context& ctx, Dialog& d, float drop);
/// The "status" text under the body in the muted colour, when there is one.
void status_line(AppCore& app, ui::Context& ctx, const Dialog& d);

/// The bodies and confirms of the layout dialogs built so far.
void add_layout_bodies(BodyTable& table);
void add_layout_confirms(ConfirmTable& table);

}  // namespace vt::app_ui::dialogs
