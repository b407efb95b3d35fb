/*
 * Each call looks its function pointer up in the menus' opener table at that moment. When the
 * pointer is null, the void calls put the not-installed text in the status line, while
 * delete_pages returns it as the error and leaves the status line alone.
 */
#include "app-ui/panels/dialog_openers.h"

#include "app-ui/commands/menus/openers.h"
#include "app-ui/kit/app_core.h"

namespace vt::app_ui::panels::openers {
namespace {

// Args is deduced from the opener's signature and from the trailing arguments, so both must name
// exactly the same types.
template <typename... Args>
void open(AppCore& app, void (*opener)(AppCore&, Args...), std::string_view dialog, Args... args) {
  if (opener)
    opener(app, args...);
  else
    app.status(menus::openers::not_installed(dialog));
}

}  // namespace

void open_insert_pages(AppCore& app, std::size_t page) {
  open(app, menus::openers::installed().insert_pages, "insertPages", page);
}

void open_document_setup(AppCore& app) { open(app, menus::openers::installed().document_setup, "documentSetup"); }

void open_pages_panel_options(AppCore& app) { open(app, menus::openers::installed().pages_panel_options, "pagesPanelOptions"); }

std::expected<base::json::Value, std::string> delete_pages(AppCore& app, std::span<const std::size_t> pages) {
  const auto ask = menus::openers::installed().delete_pages;
  if (!ask) return std::unexpected(menus::openers::not_installed("deletePages"));
  return ask(app, pages);
}

}  // namespace vt::app_ui::panels::openers
