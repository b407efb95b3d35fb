#pragma once
// The views' conversions into the toolkit's drawing types.

#include <imgui.h>

#include "ui/painter.h"

namespace vt::keymap::ui::view {

inline ImU32 col(vt::ui::Premul c) {
  const vt::ui::Rgba8 s = vt::ui::to_straight(c);
  return IM_COL32(s.r, s.g, s.b, s.a);
}

inline ImVec2 im(vt::ui::Vec2 v) { return {v.x, v.y}; }

}  // namespace vt::keymap::ui::view
