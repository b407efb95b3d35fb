#pragma once
// The status bar's and the document tabs' decisions without the toolkit: the zoom labels, the page
// each navigation button goes to, the preflight label, each tab's texts and width, and which click
// of a frame is acted on. The drawing part (status_bar.h) measures, places and forwards.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::app_ui::chrome {

inline constexpr float k_status_height = 17.0f;
inline constexpr float k_status_margin = 8.0f;
inline constexpr float k_status_spacing = 4.0f;
inline constexpr float k_status_text = 10.5f;
inline constexpr float k_nav_button = 14.0f;
inline constexpr float k_page_box_width = 80.0f;
inline constexpr float k_page_box_height = 14.0f;
inline constexpr float k_preflight_dot = 9.0f;

inline constexpr float k_tab_strip_height = 28.0f;
inline constexpr float k_tab_max_width = 260.0f;
inline constexpr float k_tab_min_active = 210.0f;
inline constexpr float k_tab_min_other = 150.0f;
/// Room a tab keeps beside its name and zoom texts: the close button and the margins.
inline constexpr float k_tab_chrome = 44.0f;
inline constexpr float k_tab_name_x = 32.0f;
inline constexpr float k_tab_close_x = 18.0f;
inline constexpr float k_tab_close_size = 14.0f;
inline constexpr float k_tab_text = 11.5f;

/// The zoom menu's factors, smallest first.
inline constexpr std::array<double, 10> k_zoom_presets = {0.05, 0.125, 0.25, 0.5, 0.75, 1, 2, 4, 8, 16};

/// A preset's menu entry: factor × 100 in its shortest decimal form and "%".
[[nodiscard]] std::string zoom_preset_label(double factor);
/// The zoom button: the view's factor × 100 with two decimals, then " ▾"; 100 without a view.
[[nodiscard]] std::string zoom_button_label(std::optional<double> zoom);

enum class NavButton : unsigned char { first, previous, next, last };
/// The page a navigation button goes to, from the page at the centre `current` (0 when none) in a
/// document of `pages` pages; never past either end.
[[nodiscard]] std::size_t nav_target(NavButton button, std::optional<std::size_t> current, std::size_t pages) noexcept;

/// "No errors" (translated by the caller) for none; else the counted noun, "errors" for every
/// count in the languages that put the noun first.
[[nodiscard]] std::string preflight_label(std::string_view language, std::string_view no_errors, std::size_t errors);

/// " @ z%", z without decimals, with " [Preview]" on the active tab in the preview mode.
[[nodiscard]] std::string tab_zoom_text(std::optional<double> zoom, bool active, bool preview_mode,
                                        std::string_view preview_suffix);
/// "*" for unsaved changes, then the title isolated when it reads right to left.
[[nodiscard]] std::string tab_name_text(std::string_view title, bool dirty);

/// The largest tab width in a strip of `strip_width`.
[[nodiscard]] float tab_limit(float strip_width) noexcept;
/// The room the name is cut to.
[[nodiscard]] float tab_name_room(float limit, float zoom_width) noexcept;
/// A tab's width from its (cut) name and zoom widths.
[[nodiscard]] float tab_width(float name_width, float zoom_width, bool active, float limit) noexcept;

/// What the clicks of one frame do: the close of the last close button clicked wins over any tab.
struct TabAction {
  enum class Kind : unsigned char { none, activate, close };
  Kind kind = Kind::none;
  std::size_t index = 0;
  friend bool operator==(const TabAction&, const TabAction&) = default;
};
[[nodiscard]] TabAction resolve_tab_clicks(const std::vector<bool>& tab_clicked, const std::vector<bool>& close_clicked);

}  // namespace vt::app_ui::chrome
