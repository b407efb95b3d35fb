#pragma once
// The Document Setup and Insert Pages dialogs, and the deletion of pages that asks first when a
// page holds objects. Each dialog is seeded once when it opens, keeps everything in its fields and
// changes the document only through one engine command on OK.

#include <cstddef>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/dialog.h"
#include "app-ui/kit/dialog/page_names.h"
#include "base/json.h"
#include "geom/units.h"
#include "ui/ids.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs {

// [SECTION] Document Setup

/// The dialog seeded from the answer of "layout.documentSetup" with {}, lengths in `unit`.
[[nodiscard]] Dialog seed_document_setup(const base::json::Value& setup, geom::Unit unit,
                                         const DialogDefaults& defaults);
/// Asks the session for the setup and opens the dialog; nothing (and no message) when it fails.
void open_document_setup(AppCore& app);
/// The body of one frame, `width` points wide; true in the frame "Adjust Layout" was pressed.
bool document_setup(AppCore& app, ui::Context& ctx, Dialog& d, float width);
/// `document_setup` as the body table calls it: "Adjust Layout" confirms in the same frame.
void document_setup_body(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action& action);
/// Where the "Adjust Layout" button was shown.
[[nodiscard]] ui::WidgetId document_setup_adjust_id() noexcept;
/// The first field of a dialog whose value a check refused, and the rule it breaks (an English
/// text of the catalogue, "{max}" standing for `max`).
struct FieldRefusal {
  std::string key;
  std::string_view rule;
  std::optional<std::uint64_t> max;
  /// "key: rule", as scripts read it.
  [[nodiscard]] std::string english() const;
  friend bool operator==(const FieldRefusal&, const FieldRefusal&) = default;
};
/// The argument object of "layout.documentSetup", or the first check's refusal.
[[nodiscard]] std::expected<base::json::Value, FieldRefusal> document_setup_params(const Dialog& d);
/// The field's label in the Document Setup dialog, translated ("Number of Pages:").
[[nodiscard]] std::string document_setup_label(const AppCore& app, const Dialog& d, std::string_view key);
/// OK and "Adjust Layout": runs the command; a refused field keeps the dialog open with the
/// message in it, by the field's label, and the keyboard in the field; a failure of the command
/// puts the dialog back without the one-shot "adjustLayout" and shows it in the status line.
[[nodiscard]] Outcome confirm_document_setup(AppCore& app, Dialog d);

// [SECTION] Insert and delete pages

/// Opens Insert Pages at `page` (0-based, kept within the document); nothing without a document.
void open_insert_pages(AppCore& app, std::size_t page);
/// The body of one frame.
void insert_pages_dialog(AppCore& app, ui::Context& ctx, Dialog& d);
/// The argument object of "layout.pages.insert".
[[nodiscard]] base::json::Value insert_pages_params(const AppCore& app, const Dialog& d);
/// Deletes the pages at once, or opens the warning when one of them holds objects and the warning
/// is on (the answer is then null).
[[nodiscard]] Outcome delete_pages(AppCore& app, std::span<const std::size_t> pages);

/// The bodies and confirms of "documentSetup" and "insertPages".
void add_document_bodies(BodyTable& table);
void add_document_confirms(ConfirmTable& table);

}  // namespace vt::app_ui::dialogs
