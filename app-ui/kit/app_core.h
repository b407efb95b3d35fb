#pragma once
// The main-window object as the layers below the application see it: the session, the interface
// state, the host services, the active view and canvas pane, and running commands, translating and
// the status line. `VellumtroveApp` is one; a function that needs no more of it takes an `AppCore&`,
// so that its file includes no application header.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app-ui/kit/services.h"
#include "app-ui/kit/state/ui_state.h"
#include "base/json.h"
#include "engine/engine_error.h"
#include "engine/session.h"
#include "engine/tooling.h"
#include "ui/toolkit.h"

namespace vt::app_ui {

/// The error of a status line entry: an engine error or a message text.
using StatusError = std::variant<engine::EngineError, std::string>;

class AppCore {
 public:
  AppCore(const AppCore&) = delete;
  AppCore& operator=(const AppCore&) = delete;

  /// The main-window object's fields of the same names (their documentation is there).
  engine::Session& session;
  state::UiState& state;
  Services& services;
  std::optional<ui::Rect>& canvas_rect;
  std::uint8_t& active_pane;
  ui::Context*& toolkit;

  // [SECTION] What `VellumtroveApp` documents and does
  virtual void status(std::string text) = 0;
  virtual void status_error(std::string_view context, const StatusError& error) = 0;
  [[nodiscard]] virtual std::string tr(std::string_view english) const = 0;
  [[nodiscard]] virtual std::optional<std::uint64_t> view_key() const = 0;
  [[nodiscard]] virtual const state::View* view() const = 0;
  [[nodiscard]] virtual state::View* view_mut() = 0;
  [[nodiscard]] virtual engine::ViewInfo view_info() const = 0;
  virtual std::expected<base::json::Value, std::string> run(std::string_view id, base::json::Value params,
                                                            base::json::Out* answer = nullptr) = 0;
  virtual void after_engine() = 0;

 protected:
  /// The references bind to the object's own fields, which are made after this part of it.
  AppCore(engine::Session& session_in, state::UiState& state_in, Services& services_in,
          std::optional<ui::Rect>& canvas_rect_in, std::uint8_t& active_pane_in, ui::Context*& toolkit_in)
      : session(session_in),
        state(state_in),
        services(services_in),
        canvas_rect(canvas_rect_in),
        active_pane(active_pane_in),
        toolkit(toolkit_in) {}
  ~AppCore() = default;
};

}  // namespace vt::app_ui
