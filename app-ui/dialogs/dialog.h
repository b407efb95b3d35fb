#pragma once
// The open modal dialog as a plain record: its identifier and its fields. The dialog host draws,
// fills the defaults of each kind and confirms later; until then a confirmation answers
// "not built yet".

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace vt::app_ui {
class VellumtroveApp;

/// The fields a dialog kind starts with when they are not given; an empty object for every kind
/// until the dialog host lands.
using DialogDefaults = std::function<base::json::Value(std::string_view id)>;

struct Dialog {
  std::string id;
  /// Always an object.
  base::json::Value fields = base::json::Value::object();

  /// A dialog with the given fields over its kind's defaults; `given` that is not an object gives
  /// the defaults alone.
  [[nodiscard]] static Dialog make(std::string id, base::json::Value given, const DialogDefaults& defaults);
};

namespace dialogs {
/// Closes the open dialog without confirming it; nothing when none is open.
void cancel(VellumtroveApp& app);
/// Confirms the open dialog: the engine commands its kind runs.
[[nodiscard]] std::expected<base::json::Value, std::string> confirm(VellumtroveApp& app);
}  // namespace dialogs

}  // namespace vt::app_ui
