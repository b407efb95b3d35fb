#pragma once
// The interface side of every export. With a text "path" an export runs its engine command
// without one, takes the file's bytes from the answer and writes them through the host's writer
// (the engine never writes an export itself); without, it proposes a name, asks where to save and
// runs again with the chosen path. Also the page as PNG, the separations preview's setting and the
// hand-over of the document to a host's download service.

#include <expected>
#include <string>
#include <string_view>

#include "app-ui/commands/menus/run.h"
#include "base/json.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::menus::export_ {

inline constexpr std::string_view k_no_document = "no document";
inline constexpr std::string_view k_no_writer = "no writer";
inline constexpr std::string_view k_no_download = "no download service";
inline constexpr std::string_view k_bad_scale = "`scale` must be a positive number";
/// The PNG export's scale when none is given.
inline constexpr double k_png_scale = 2.0;

/// Decodes an engine answer's "base64" member (a missing or non-text one is no bytes) and writes
/// them to `path` through the host's writer; "no writer" without one.
[[nodiscard]] std::expected<void, std::string> write_base64(AppCore& app, const std::string& path,
                                                            const base::json::Value& answer);
/// "file.exportPdf" with bleed and tagging on unless given, and the remembered flattener preset.
[[nodiscard]] run::Outcome export_pdf(AppCore& app, const base::json::Value& params);
/// One page rendered as printed, as PNG; the page is fixed before asking.
[[nodiscard]] run::Outcome export_png(AppCore& app, const base::json::Value& params);
/// "file.exportIdml" with no parameters.
[[nodiscard]] run::Outcome export_idml(AppCore& app, const base::json::Value& params);
/// Any engine export answering "text" or "base64", proposing the title with `extension`.
[[nodiscard]] run::Outcome export_bytes(AppCore& app, const base::json::Value& params,
                                        std::string_view extension, std::string_view command);
/// "file.exportEpub" with the first page as its cover unless told otherwise.
[[nodiscard]] run::Outcome export_epub(AppCore& app, const base::json::Value& params);
/// "view.separations" {on?, plate?, inkLimit?}: the preview's setting, answered with the sheet.
[[nodiscard]] run::Outcome separations_view(AppCore& app, const base::json::Value& params);
/// The whole document to the host's download service, then saved under that name.
[[nodiscard]] run::Outcome download_document(AppCore& app);

}  // namespace vt::app_ui::menus::export_
