#pragma once
// The icon-button style: which of four looks an icon button takes.

#include "ui/theme.h"

namespace vt::ui::buttons {

struct IconLook {
  theme::CornerRadius corner_radius;
  theme::Stroke stroke;
  Premul fill;
  Premul icon;
  friend bool operator==(const IconLook&, const IconLook&) = default;
};

struct IconButtonStyle {
  /// Pressing shows the pressed look; off, a pressed button looks hovered.
  bool pressed_differs = true;
  IconLook pressed, idle, hovered, selected;
  theme::Stroke focus_ring;

  /// Selected wins over pressed (when it differs), pressed over hovered, hovered over idle.
  [[nodiscard]] const IconLook& visuals(bool is_selected, bool is_hovered, bool is_pressed) const noexcept;
};

}  // namespace vt::ui::buttons
