#include "app-ui/commands/menus/run.h"
#include "app-ui/commands/menus/safe_title.h"
#include "app-ui/kit/app_core.h"

namespace vt::app_ui::menus::run {

std::string proposed_title(const AppCore& app) {
  const engine::DocState* active = app.session.active();
  if (!active) return std::string();
  // An empty title would propose a hidden ".pdf"; the name new documents start from stands in.
  std::string title = safe_title(active->doc->title);
  return title.empty() ? std::string("Untitled") : title;
}

}  // namespace vt::app_ui::menus::run
