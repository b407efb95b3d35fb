#pragma once
// The New Document dialog's live preview document and the creation of the document.
//
// While Preview is on, the session holds a real document built from the dialog's argument object;
// a change of settings rebuilds it once they have been still for `k_settle_s` (a repaint asked for
// after the rest of the wait, never a timer), and settings the engine refused are not tried again
// until they change. On OK the preview is taken over when it was built from exactly the confirmed
// argument object, else "file.new" runs and the untouched preview goes. A preview the user changed
// is never removed. Everything runs on the interface thread.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "app-ui/dialogs/dialog.h"
#include "base/json.h"

namespace vt::ui {
class Context;
}
namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::new_document {

/// Seconds the settings must stay unchanged before the preview is rebuilt.
inline constexpr double k_settle_s = 0.2;
/// Entries kept in the recent settings list.
inline constexpr std::size_t k_max_recent = 12;

/// One frame's bookkeeping after the body (not in a frame where OK or Cancel was chosen).
void preview(AppCore& app, Dialog& dialog, ui::Context& ctx);
/// Ends the preview and forgets the removed document's views.
void end_preview(AppCore& app);
/// The logic tick's backstop: ends a preview whose New Document dialog is gone or has Preview off.
void end_stale_preview(AppCore& app);
/// Drops the views and page histories of document `id` (both panes) unless a document still has it.
void forget_view(AppCore& app, std::optional<std::uint64_t> id);
/// The confirm of "newDocument": {"index"} of the new document, or the message after putting the
/// dialog back with it in "status" (and in the status line).
std::expected<base::json::Value, std::string> create(AppCore& app, Dialog dialog);
/// Puts the settings of a created document's argument object at the front of the recent list.
void remember(AppCore& app, const base::json::Value& params);

}  // namespace vt::app_ui::new_document
