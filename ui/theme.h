#pragma once
// The widget visuals of the toolkit as the kit's widgets paint them, one record per widget state,
// and the theme's palette of fills for the five states. Colours are premultiplied, as the design
// tokens hold them.

#include <array>

#include "ui/painter.h"

struct ImGuiStyle;

namespace vt::ui::theme {

/// What the window's surface is cleared to every frame before the interface draws. Premultiplied,
/// as the frame is: where the platform composites the window's alpha the desktop shows through it;
/// an opaque surface shows its channels as they are.
inline constexpr Premul k_surface_clear{8, 8, 8, 180};

struct Stroke {
  float width = 0.0f;
  Premul color;
  friend bool operator==(const Stroke&, const Stroke&) = default;
};

struct CornerRadius {
  float nw = 0.0f, ne = 0.0f, sw = 0.0f, se = 0.0f;
  [[nodiscard]] static constexpr CornerRadius same(float r) noexcept { return {r, r, r, r}; }
  friend bool operator==(const CornerRadius&, const CornerRadius&) = default;
};

/// How a widget in one state is painted.
struct WidgetVisual {
  /// Frames such as text fields and combo boxes.
  Premul bg_fill;
  /// Buttons and other widgets that may draw nothing at rest.
  Premul weak_bg_fill;
  Stroke bg_stroke;
  CornerRadius corner_radius;
  /// Text and icons.
  Stroke fg_stroke;
  /// Points the painted shape grows beyond the widget's rectangle on every side.
  float expansion = 0.0f;
  friend bool operator==(const WidgetVisual&, const WidgetVisual&) = default;
};

/// The toolkit's five widget states, in its order.
struct WidgetVisuals {
  WidgetVisual noninteractive, inactive, hovered, active, open;
  friend bool operator==(const WidgetVisuals&, const WidgetVisuals&) = default;
};

/// One fill per widget state, in the order non-interactive, inactive, hovered, active, open.
struct WidgetPalette {
  std::array<Premul, 5> colors{};
  /// Each state's fill and weak fill become its colour, and its corner radius and foreground
  /// stroke the given ones; nothing else changes.
  void apply_to(WidgetVisuals& visuals, CornerRadius radius, Stroke foreground) const;
};

/// The visuals the toolkit's style gives, read from its colour slots.
[[nodiscard]] WidgetVisuals from_style(const ImGuiStyle& style);

}  // namespace vt::ui::theme
