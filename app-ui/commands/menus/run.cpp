/*
 * Reads loosely typed command parameters with their types checked, so a missing key or a value of
 * another kind comes back as null or none. It also decides which window controls the host offers.
 * The pointers handed out lead into the caller's JSON value and last only as long as it does.
 */
#include "app-ui/commands/menus/run.h"

#include <cmath>
#include <string>
#include <utility>

#include "app-ui/kit/app_core.h"

namespace vt::app_ui::menus::run {

const base::json::Value* member(const base::json::Value& params, const char* key) {
  if (!params.is_object()) return nullptr;
  const auto it = params.find(key);
  return it == params.end() ? nullptr : &*it;
}

const std::string* text_member(const base::json::Value& params, const char* key) {
  const base::json::Value* v = member(params, key);
  return v && v->is_string() ? &v->get_ref<const std::string&>() : nullptr;
}

Outcome open_dialog(AppCore& app, std::string id, base::json::Value fields) {
  app.open_dialog(std::move(id), std::move(fields));
  return Outcome(nullptr);
}

std::optional<std::uint64_t> whole_number(const base::json::Value& value) {
  // Unsigned values are taken before the signed read below, which would turn 2^63 and above
  // negative and refuse them.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const std::int64_t n = value.get<std::int64_t>();
    return n >= 0 ? std::optional(static_cast<std::uint64_t>(n)) : std::nullopt;
  }
  if (!value.is_number_float()) return std::nullopt;
  // 3.0 gives 3, while 2.5 and -1.0 give none. The test is written as !(d >= 0.0) because NaN
  // fails every comparison and is refused this way too.
  const double d = value.get<double>();
  // 2^64 itself does not fit; every double below it that has no fraction does.
  if (!(d >= 0.0) || d >= 18446744073709551616.0 || std::trunc(d) != d) return std::nullopt;
  return static_cast<std::uint64_t>(d);
}

bool is_window_control(std::string_view id) noexcept {
  return id == "window.drag" || id == "window.close" || id == "window.resize" || id == "window.minimize" ||
         id == "window.maximize";
}

bool window_control_available(const AppCore& app, std::string_view id) noexcept {
  if (app.custom_window_controls) return true;
  return id == "window.minimize" && app.native_menu_active;
}

}  // namespace vt::app_ui::menus::run
