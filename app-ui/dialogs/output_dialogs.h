#pragma once
// The Export PDF, EPUB Export Options and Print dialogs. None of them writes a file or talks to
// the spooler itself: the exports hand their arguments and a proposed name to the application's
// save question and the interface's export routines, and Print runs "file.print".

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/dialog.h"
#include "app-ui/kit/state/nested.h"
#include "base/json.h"
#include "base/translatable.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs {

// [SECTION] Export PDF

/// The preset list in its order; picking the last changes nothing else.
inline constexpr std::array<std::string_view, 7> k_pdf_presets{
    TR_NOOP("Desktop Printing"), TR_NOOP("Commercial Printing"), TR_NOOP("Screen and Email"),
    TR_NOOP("PDF/X-1a:2003"),    TR_NOOP("PDF/X-4"),             TR_NOOP("PDF/A-2b"),
    TR_NOOP("Custom")};

/// Opens the dialog on the remembered settings, every page, and the flattener preference when the
/// settings name no flattener.
void open_pdf_export(AppCore& app);
/// The body of one frame.
void pdf_export(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area);
/// Stores `preset` and writes what it sets; a name not in the list is stored alone.
void pick_pdf_preset(Dialog& d, std::string_view preset);
/// The end of a frame that began with `before`: any change other than a pick makes "Custom".
void settle_pdf_preset(Dialog& d, const base::json::Value& before, bool picked);
/// The twelve remembered choices as the confirm reads them.
[[nodiscard]] state::PdfExportSettings pdf_export_settings(const Dialog& d);
/// The argument object of "file.exportPdf".
[[nodiscard]] base::json::Value pdf_export_params(const Dialog& d);
/// Remembers the choices, then asks where to save the PDF.
[[nodiscard]] Outcome confirm_pdf_export(AppCore& app, Dialog d);

/// `title` (else the active document's title) made a single file name by `safe_title`, then "."
/// and `extension`; "Export" stands in for an empty name.
[[nodiscard]] std::string export_file_name(const AppCore& app, std::string_view title,
                                           std::string_view extension);

// [SECTION] EPUB Export Options

/// Opens the dialog on the active document's stored split rule.
void open_epub_export(AppCore& app);
/// The active document's paragraph styles in their order, "[No Paragraph Style]" left out; built
/// once per document revision.
[[nodiscard]] std::shared_ptr<const std::vector<std::string>> epub_split_styles(AppCore& app,
                                                                               ui::Context& ctx);
/// The body of one frame.
void epub_export(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area);
/// The split rule the fields describe: "off", "exportTags" or {"style": name}.
[[nodiscard]] base::json::Value epub_export_split(const Dialog& d);
/// Stores the rule when it changed, then starts the EPUB export with its save question.
[[nodiscard]] Outcome confirm_epub_export(AppCore& app, Dialog d);

// [SECTION] Print

/// Opens the dialog on the spooler's printers, the default one chosen.
void open_print(AppCore& app);
/// The body of one frame.
void print_dialog(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area);
/// The copies to print: at least 1, the fraction dropped, saturated; 1 for what does not read.
[[nodiscard]] std::uint32_t print_copies(const Dialog& d);
/// The argument object of "file.print".
[[nodiscard]] base::json::Value print_params(const Dialog& d);
/// The status line's report of a printed job.
[[nodiscard]] std::string print_report(const AppCore& app, const base::json::Value& answer);
/// Runs "file.print"; closed whatever the answer, a success reported in the status line.
[[nodiscard]] Outcome confirm_print(AppCore& app, Dialog d);

/// The bodies and confirms of "pdfExport", "epubExport" and "print".
void add_output_dialog_bodies(BodyTable& table);
void add_output_dialog_confirms(ConfirmTable& table);

}  // namespace vt::app_ui::dialogs
