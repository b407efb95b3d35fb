#pragma once
// The proxy's decisions without the toolkit: where its squares lie and which one a point hits,
// the apply mode and its table, the screen-mode button's face, and the View Options entries.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/translatable.h"
#include "ui/toolkit.h"

namespace vt::app_ui::toolbar {

inline constexpr float k_square = 19.5f;
/// The stroke square's offset from the fill square on both axes.
inline constexpr float k_stroke_offset = 10.0f;
/// The stroke square's hole is inset this far.
inline constexpr float k_hole_inset = 5.5f;

enum class Square { fill, stroke };
/// The squares of a proxy row whose 30-point block starts at `origin` (x0, the row's top).
[[nodiscard]] ui::Rect square_rect(ui::Vec2 origin, Square which) noexcept;
/// The square a point hits: where they overlap, the one in front.
[[nodiscard]] std::optional<Square> square_at(ui::Vec2 origin, ui::Vec2 point, bool stroke_front) noexcept;

enum class ApplyMode { color = 0, gradient = 1, none = 2 };
/// None for "[None]", gradient for a name the document resolves to a gradient, else colour;
/// colour without a document.
[[nodiscard]] ApplyMode apply_mode(bool has_document, std::string_view front, bool front_is_gradient) noexcept;
struct ApplyRow {
  ApplyMode mode;
  std::string_view label;
  std::string_view command;
};
inline constexpr std::array<ApplyRow, 3> k_apply_rows{{
    {ApplyMode::color, TR_NOOP("Apply Color (,)"), "color.applyColor"},
    {ApplyMode::gradient, TR_NOOP("Apply Gradient (.)"), "color.applyGradient"},
    {ApplyMode::none, TR_NOOP("Apply None (/)"), "color.applyNone"},
}};
[[nodiscard]] const ApplyRow& apply_row(ApplyMode mode) noexcept;

/// The one-column screen-mode button: only Preview shows as preview.
struct ScreenFace {
  std::string_view icon;
  /// The tooltip before its " (W)".
  std::string_view label;
};
/// `mode` as the interface state numbers it (0 normal to 4 presentation).
[[nodiscard]] ScreenFace one_column_screen_face(int mode) noexcept;

/// A View Options entry; an empty id is a separator.
struct ViewOption {
  std::string_view id;
  std::string_view label;
};
inline constexpr std::array<ViewOption, 8> k_view_options{{
    {"view.frameEdges", TR_NOOP("Frame Edges")},
    {"view.rulers", TR_NOOP("Rulers")},
    {"", ""},
    {"view.guides", TR_NOOP("Guides")},
    {"view.smartGuides", TR_NOOP("Smart Guides")},
    {"view.baselineGrid", TR_NOOP("Baseline Grid")},
    {"", ""},
    {"view.hiddenCharacters", TR_NOOP("Hidden Characters")},
}};
/// The entry's text: "✓" or three blanks, two blanks, the translated label.
[[nodiscard]] std::string view_option_text(bool checked, std::string_view label);

}  // namespace vt::app_ui::toolbar
