#include <fmt/format.h>

#include "app-ui/app/app.h"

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

}  // namespace vt::app_ui
