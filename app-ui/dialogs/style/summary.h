#pragma once
// The one-line settings summary of the paragraph style dialog: the based-on style's name, then one
// part per setting in which the style as edited (its record with the dialog's fields laid over it)
// differs from the based-on style, so every edit in any section shows at once.

#include <string>
#include <string_view>

#include "app-ui/dialogs/dialog.h"
#include "base/json.h"

namespace vt::doc {
struct ParagraphStyle;
struct Styles;
}  // namespace vt::doc

namespace vt::app_ui::dialogs::style {

/// The differences, paragraph first: {"para": {key: value}, "chars": {key: value}} by stored key,
/// and the based-on name used ("basedOn").
[[nodiscard]] base::json::Value summary_delta(const Dialog& d, const doc::ParagraphStyle& record,
                                              const doc::Styles& styles);
/// The summary text: the based-on display name and "label: value" parts joined by " + ".
[[nodiscard]] std::string paragraph_style_summary(std::string_view language, const Dialog& d,
                                                  const doc::ParagraphStyle& record, const doc::Styles& styles);

}  // namespace vt::app_ui::dialogs::style
