#pragma once
// The dialogs the panels open, which live above the panels: the dialogs register them
// (`dialogs::panel_openers`) and the main window installs them when it is made. Uninstalled, an
// opener says in the status line that its dialog is not built yet.

#include <cstddef>
#include <expected>
#include <span>
#include <string>

#include "base/json.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::openers {

struct Openers {
  /// Opens Insert Pages at a 0-based page.
  void (*insert_pages)(AppCore&, std::size_t page) = nullptr;
  void (*document_setup)(AppCore&) = nullptr;
  /// The Pages panel's Panel Options.
  void (*pages_panel_options)(AppCore&) = nullptr;
};

/// Kept, not copied: `openers` lives as long as the program.
void install(const Openers& openers) noexcept;
/// What was installed; nothing before the main window was made.
[[nodiscard]] const Openers& installed() noexcept;

void open_insert_pages(AppCore& app, std::size_t page);
void open_document_setup(AppCore& app);
void open_pages_panel_options(AppCore& app);
/// Deletes the pages, or asks first (the answer is then null), through the menus' opener.
std::expected<base::json::Value, std::string> delete_pages(AppCore& app, std::span<const std::size_t> pages);

}  // namespace vt::app_ui::panels::openers
