#pragma once
// The contrast of two opaque colours as the accessibility guidelines define it, for tests that
// check that a label is readable on what it is drawn over.

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace vt::app_ui::testing {

/// From 1 (the same luminance) to 21 (black on white); 4.5 is the least for small text.
inline double contrast(ImU32 a, ImU32 b) {
  const auto luminance = [](ImU32 c) {
    const auto lin = [](unsigned v) {
      const double s = v / 255.0;
      return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin((c >> IM_COL32_R_SHIFT) & 0xFF) + 0.7152 * lin((c >> IM_COL32_G_SHIFT) & 0xFF) +
           0.0722 * lin((c >> IM_COL32_B_SHIFT) & 0xFF);
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace vt::app_ui::testing
