#pragma once
// Delete Paragraph Style and Delete Character Style: the question, whether text uses the style,
// and the style that takes its place there. The two bodies differ only in their `DeleteKind`; OK
// runs the kind's delete command with "name" and "replaceWith".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/dialogs/bodies.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs::style {

struct DeleteKind {
  std::string_view dialog;
  /// English, with the quotation marks around "{name}".
  std::string_view question;
  std::string_view fallback;
  std::string_view combo;
  bool character = false;
};
extern const DeleteKind k_delete_paragraph;
extern const DeleteKind k_delete_character;

/// Whether some paragraph (or character run) of some story has the style named exactly `name`;
/// the scan stops at the first.
[[nodiscard]] bool style_in_use(const doc::Document& doc, const DeleteKind& kind, std::string_view name);
/// The replacements offered, in the document's order, never `name` itself; the character kind
/// starts with "[None]" (and lists the document's own "[None]" again).
[[nodiscard]] std::vector<std::string> delete_replacements(const doc::Document& doc, const DeleteKind& kind,
                                                           std::string_view name);
/// `style_in_use` of the active document, remembered in the dialog for the document's revision so
/// an unchanged document is not scanned again; none without a document.
[[nodiscard]] bool delete_style_in_use(AppCore& app, Dialog& d, const DeleteKind& kind);

void delete_style(AppCore& app, ui::Context& ctx, Dialog& d, const DeleteKind& kind);

/// "deleteParagraphStyle" and "deleteCharacterStyle".
void add_delete_style_bodies(BodyTable& table);

}  // namespace vt::app_ui::dialogs::style
