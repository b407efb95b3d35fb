#pragma once
// The dialogs the panels open, which live above the panels, through the menus' table of openers
// (`menus::openers`). Uninstalled, an opener says in the status line that its dialog is not built yet.

#include <cstddef>
#include <expected>
#include <span>
#include <string>

#include "base/json.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::openers {

void open_insert_pages(AppCore& app, std::size_t page);
void open_document_setup(AppCore& app);
void open_pages_panel_options(AppCore& app);
/// Deletes the pages, or asks first (the answer is then null), through the menus' opener.
std::expected<base::json::Value, std::string> delete_pages(AppCore& app, std::span<const std::size_t> pages);

}  // namespace vt::app_ui::panels::openers
