#pragma once
// The page-size presets the Properties panel's page sections and the control bar's page mode offer.

#include <span>
#include <string_view>

namespace vt::app_ui::panels::properties::document {

struct Preset {
  std::string_view name;
  double width;
  double height;
};
/// The 14 presets in menu order, portrait sizes in points.
[[nodiscard]] std::span<const Preset> presets() noexcept;
/// Preset sizes match within this many points.
inline constexpr double k_preset_tolerance = 0.6;
/// The first preset whose portrait size is within the tolerance of the size in either
/// orientation, else "Custom".
[[nodiscard]] std::string_view preset_name(double width, double height) noexcept;

}  // namespace vt::app_ui::panels::properties::document
