#pragma once
// The body table: what the frame draws between a dialog's title and its buttons. A dialog id is
// looked up exactly (case and blanks count) in one table that each body file fills through its
// `add_…` function; an id not there that begins with "cmd:" gets the generic command form; any
// other id an empty body. A titled kind whose body has not landed draws a line naming the dialog.
//
// Bodies only draw widgets and write the dialog's fields; a body may ask for the dialog to be
// confirmed in this frame by setting the frame's action, nothing else.

#include <span>
#include <string_view>

#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/dialog.h"
#include "app-ui/kit/dialog/page_names.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
struct AppSeams;
}

namespace vt::app_ui::dialogs {

/// The body of one dialog kind.
using Body = void (*)(AppCore&, ui::Context&, Dialog&, BodyArea, Action&);
using BodyTable = std::unordered_map<std::string, Body, IdHash, std::equal_to<>>;

/// The message and warning bodies: "alert", "closeDocument", "updateLink", "deletePages".
void add_message_bodies(BodyTable& table);
/// Every body registered, with a stand-in for each titled kind whose body has not landed.
[[nodiscard]] const BodyTable& body_table();
/// The kinds whose body is still the stand-in.
[[nodiscard]] std::span<const std::string_view> pending_bodies() noexcept;

/// Draws the body of `d` for this frame.
void draw_body(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action& action);

}  // namespace vt::app_ui::dialogs
