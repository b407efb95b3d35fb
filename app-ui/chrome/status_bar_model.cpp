/*
 * Works out the texts, widths, page targets and click results that a status bar and a tab strip
 * show, from plain values alone and with no state kept between calls. A tab's size comes in steps:
 * tab_limit caps it by the strip, tab_name_room leaves what the name may take beside the zoom
 * text, and tab_width joins the cut name's width with the rest. The other functions stand alone.
 */
#include "app-ui/chrome/status_bar_model.h"

#include <algorithm>

#include <fmt/format.h>

#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/rtl.h"

namespace vt::app_ui::chrome {

std::string zoom_preset_label(double factor) {
  // The factor stays a double: a float widened here would print its binary error.
  return fmt::format("{}%", factor * 100.0);
}

std::string zoom_button_label(std::optional<double> zoom) {
  return fmt::format("{:.2f}% ▾", zoom.value_or(1.0) * 100.0);
}

std::size_t nav_target(NavButton button, std::optional<std::size_t> current, std::size_t pages) noexcept {
  const std::size_t c = current.value_or(0);
  const std::size_t last = pages == 0 ? 0 : pages - 1;
  switch (button) {
    case NavButton::first: return 0;
    case NavButton::previous: return c == 0 ? 0 : c - 1;
    // Without the SIZE_MAX test, c + 1 would wrap to 0 and jump to the first page; on the last of
    // 5 pages, min(5, 4) stays at 4.
    case NavButton::next: return std::min(c == SIZE_MAX ? c : c + 1, last);
    case NavButton::last: return last;
  }
  return 0;
}

std::string preflight_label(std::string_view language, std::string_view no_errors, std::size_t errors) {
  if (errors == 0) return fmt::format("{} ▾", no_errors);
  const std::string_view noun = errors == 1 && !i18n::category_first(language) ? "error" : "errors";
  return fmt::format("{} ▾", i18n::count_label(language, noun, errors));
}

std::string tab_zoom_text(std::optional<double> zoom, bool active, bool preview_mode, std::string_view preview_suffix) {
  return fmt::format(" @ {:.0f}%{}", zoom.value_or(1.0) * 100.0, active && preview_mode ? preview_suffix : "");
}

std::string tab_name_text(std::string_view title, bool dirty) {
  return fmt::format("{}{}", dirty ? "*" : "", rtl::isolate(title));
}

float tab_limit(float strip_width) noexcept { return std::fmin(strip_width, k_tab_max_width); }

float tab_name_room(float limit, float zoom_width) noexcept { return std::fmax(0.0f, limit - k_tab_chrome - zoom_width); }

float tab_width(float name_width, float zoom_width, bool active, float limit) noexcept {
  // The limit is applied last, so it beats the minimum: in a strip of 180 an active tab wants 210
  // and gets 180.
  const float wanted = std::fmax(name_width + zoom_width + k_tab_chrome, active ? k_tab_min_active : k_tab_min_other);
  return std::fmin(wanted, limit);
}

TabAction resolve_tab_clicks(const std::vector<bool>& tab_clicked, const std::vector<bool>& close_clicked) {
  for (std::size_t i = close_clicked.size(); i-- > 0;)
    if (close_clicked[i]) return {TabAction::Kind::close, i};
  for (std::size_t i = tab_clicked.size(); i-- > 0;)
    if (tab_clicked[i]) return {TabAction::Kind::activate, i};
  return {};
}

}  // namespace vt::app_ui::chrome
