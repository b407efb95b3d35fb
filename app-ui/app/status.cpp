#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/dialogs/open.h"

namespace vt::app_ui {

void VellumtroveApp::status(std::string text) { state.status = std::move(text); }

void VellumtroveApp::status_error(std::string_view context, const StatusError& error) {
  const std::string detail = std::visit(
      [](const auto& e) -> std::string {
        if constexpr (std::is_same_v<std::decay_t<decltype(e)>, engine::EngineError>)
          return e.text();
        else
          return e;
      },
      error);
  state.status = fmt::format("{}: {}", tr(context), detail);
}

std::string VellumtroveApp::tr(std::string_view english) const { return seams.tr(state.language, english); }

std::optional<std::size_t> VellumtroveApp::current_page() const {
  return seams.current_page ? seams.current_page(*this) : std::nullopt;
}

void VellumtroveApp::go_to_page(std::size_t page) {
  if (seams.go_to_page) seams.go_to_page(*this, page);
}

bool VellumtroveApp::cjk_features() const { return seams.cjk_features ? seams.cjk_features(*this) : false; }

std::optional<std::size_t> VellumtroveApp::current_slot(const engine::CanvasLayout& layout) const {
  return seams.current_slot ? seams.current_slot(*this, layout) : std::nullopt;
}

void VellumtroveApp::open_dialog(std::string id, base::json::Value fields) {
  dialogs::open_dialog(*this, std::move(id), std::move(fields));
}

void VellumtroveApp::open_dialog(Dialog dialog) { dialogs::open_dialog(*this, std::move(dialog)); }

}  // namespace vt::app_ui
