/*
 * Keeps one constant table of portrait page sizes, which presets hands out as a view and
 * preset_name searches from the top.
 */
#include "app-ui/chrome/controls/page_presets.h"

#include <algorithm>
#include <cmath>

#include "base/translatable.h"

namespace vt::app_ui::panels::properties::document {
namespace {

// Points in a millimetre: 841 mm comes to about 2383.9 points.
constexpr double k_mm = 72.0 / 25.4;

constexpr Preset k_presets[] = {
    {TR_NOOP("Letter"), 612.0, 792.0},
    {TR_NOOP("Legal"), 612.0, 1008.0},
    {TR_NOOP("Tabloid"), 792.0, 1224.0},
    {TR_NOOP("Letter - Half"), 396.0, 612.0},
    {TR_NOOP("Legal - Half"), 504.0, 612.0},
    {TR_NOOP("A0"), 841.0 * k_mm, 1189.0 * k_mm},
    {TR_NOOP("A1"), 594.0 * k_mm, 841.0 * k_mm},
    {TR_NOOP("A2"), 420.0 * k_mm, 594.0 * k_mm},
    {TR_NOOP("A3"), 841.89, 1190.55},
    {TR_NOOP("A4"), 595.276, 841.89},
    {TR_NOOP("A5"), 419.528, 595.276},
    {TR_NOOP("A6"), 297.638, 419.528},
    {TR_NOOP("B5"), 498.898, 708.661},
    {TR_NOOP("US Business Card"), 144.0, 252.0},
};

}  // namespace

std::span<const Preset> presets() noexcept { return k_presets; }

std::string_view preset_name(double width, double height) noexcept {
  // Ordering the sides first lets a landscape page match the portrait table: 792 by 612 is
  // compared as 612 by 792 and found as "Letter".
  const double s = std::min(width, height);
  const double l = std::max(width, height);
  for (const Preset& p : k_presets)
    if (std::abs(p.width - s) < k_preset_tolerance && std::abs(p.height - l) < k_preset_tolerance) return p.name;
  return "Custom";
}

}  // namespace vt::app_ui::panels::properties::document
