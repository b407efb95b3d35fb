#pragma once
// A dialog's live preview: one engine interaction open while Preview is ticked, in which each new
// argument object is previewed on the document as it was before the interaction began. The
// dialog keeps the object it last previewed in "_previewed" (the mark the host's Cancel, OK and
// `open_dialog` look for) and a failure's text in "status". An argument error or a refused preview
// leaves the last good preview on the canvas.

#include <expected>
#include <string>
#include <string_view>

#include "app-ui/dialogs/dialog.h"
#include "base/json.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs {

/// What the previewing dialogs differ in.
struct PreviewOptions {
  /// The engine command previewed.
  std::string_view command;
  /// The interaction's undo label.
  std::string_view label;
  /// A failed begin writes its text to "status"; off, it stays silent. Either way the next frame
  /// tries again.
  bool begin_failure_status = true;
  /// Unticking Preview removes "status"; off, the last message stays.
  bool untick_drops_status = true;
};

using PreviewArgs = std::expected<base::json::Value, std::string>;

/// One frame of the preview: with `on`, `args` is previewed unless it equals "_previewed"; without,
/// a running preview is cancelled.
void keep_preview(AppCore& app, Dialog& d, bool on, const PreviewArgs& args,
                  const PreviewOptions& options);
/// Cancels the dialog's running preview, if any, and removes its mark; the document is as it was
/// before the preview began. The interaction cancelled is the one of the document the preview
/// began on, even when another document is active now.
void drop_preview(AppCore& app, Dialog& d);

// [SECTION] Which document a preview belongs to
/// {"uid": the previewed document's recovery id, "label": the interaction's label}.
inline constexpr std::string_view k_previewed_in = "_previewedIn";
/// Records that the interaction just begun, labelled `label`, is on the active document.
void mark_previewed_document(AppCore& app, Dialog& d, std::string_view label);
/// Whether the dialog's preview still has its interaction open. When an edit from outside the
/// dialog committed it (or its document closed) the marks are removed and the answer is false:
/// there is nothing left to roll back.
bool preview_alive(AppCore& app, Dialog& d);
/// Whether `d` belongs to a document that is no longer the active one: a dialog that previews (by
/// its preview's document) or one of the kinds whose fields name a document's styles and text (by
/// the document it was first shown over, recorded in "_docUid" on the first call).
bool outlived_document(AppCore& app, Dialog& d);

}  // namespace vt::app_ui::dialogs
