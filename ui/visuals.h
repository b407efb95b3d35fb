#pragma once
// The toolkit's current look as one plain record: what a widget library of its own (the shortcuts
// dialog) reads instead of the toolkit's style, so that it never depends on the toolkit behind the
// facade. The interface fills it from its theme.

#include <optional>

#include "ui/theme.h"
#include "ui/toolkit.h"

namespace vt::ui {

struct Visuals {
  bool dark = true;
  theme::WidgetVisuals widgets;
  /// Replaces every state's text colour when set.
  std::optional<Premul> override_text_color;
  /// The secondary text colour when set; otherwise the normal text at `weak_text_alpha`.
  std::optional<Premul> weak_text_color;
  float weak_text_alpha = 0.6f;
  Premul selection_bg{};
  Premul selection_stroke{};
  /// The background furthest from the panels' (text fields, the canvas behind).
  Premul extreme_bg{};
  Premul warn_fg{};
  Premul error_fg{};
  float corner_radius = 0.0f;
  Vec2 item_spacing{};

  /// The override when set, else the non-interactive widgets' text colour.
  [[nodiscard]] Premul text() const noexcept {
    return override_text_color.value_or(widgets.noninteractive.fg_stroke.color);
  }
  [[nodiscard]] Premul weak_text() const noexcept {
    if (weak_text_color) return *weak_text_color;
    const Premul t = text();
    const auto scale = [&](std::uint8_t c) {
      return static_cast<std::uint8_t>(static_cast<float>(c) * weak_text_alpha + 0.5f);
    };
    return {scale(t.r), scale(t.g), scale(t.b), scale(t.a)};
  }
  friend bool operator==(const Visuals&, const Visuals&) = default;
};

}  // namespace vt::ui
