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
void keep_preview(VellumtroveApp& app, Dialog& d, bool on, const PreviewArgs& args,
                  const PreviewOptions& options);
/// Cancels the dialog's running preview, if any, and removes its mark; the document is as it was
/// before the preview began.
void drop_preview(VellumtroveApp& app, Dialog& d);

}  // namespace vt::app_ui::dialogs
