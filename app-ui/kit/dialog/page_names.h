#pragma once
// How pages are named where a panel and a dialog both show them: the page labels of the active
// document, the page size's preset name and the one-placeholder texts around them.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs {

/// `text` with every "{}" replaced by `value` (a translated text keeps its placeholder).
[[nodiscard]] std::string fill_in(std::string text, std::string_view value);
/// The current page size's preset name ("Custom" when none matches), untranslated.
[[nodiscard]] std::string_view setup_preset_name(double width, double height);
/// The active document's page labels as the Pages panel shows them, built once per document
/// revision and kept in the context's memory.
[[nodiscard]] std::shared_ptr<const std::vector<std::string>> page_labels(AppCore& app, ui::Context& ctx);

}  // namespace vt::app_ui::dialogs
