#pragma once
// What every widget of this folder draws with: the current toolkit window's draw list behind a
// painter, the design tokens in force, and the item helpers the widgets share. For this folder only.

#include <imgui.h>
#include <imgui_internal.h>

#include <string_view>

#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "ui/painter.h"
#include "ui/response.h"
#include "ui/toolkit.h"

namespace vt::app_ui::widgets::detail {

struct Surface {
  ui::Context& ctx;
  ImGuiWindow* window;
  theme::Tokens tokens;
  ui::DrawListTarget target;
  ui::Painter painter;

  explicit Surface(ui::Context& c);
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  /// Text of size `size` in `colour`, anchored at `at` (0 left, 1 centre, 2 right; vertically centred).
  ui::Rect text(std::string_view text, float size, ui::Premul colour, ui::Vec2 at, std::uint8_t horizontal,
                std::string_view family = ui::k_proportional);
  /// Two segments (x − 4, y ∓ d) → (x, y ± d) → (x + 4, y ∓ d): down when `down`, else up.
  void chevron(ui::Vec2 centre, float d, bool down, ui::Premul colour);
};

/// A token as the toolkit's straight vertex colour.
[[nodiscard]] ImU32 vertex(ui::Premul c) noexcept;
[[nodiscard]] ui::Rect rect_of(const ImRect& r) noexcept;
[[nodiscard]] ImRect im_rect(const ui::Rect& r) noexcept;

/// Takes exactly `w` × `h` from the layout at its cursor: the rectangle.
ui::Rect allocate(float w, float h);
/// A clickable item over `rect` under `id`: its response (hovered, clicked, held, focus). Nothing
/// is sensed when the item is clipped away or `enabled` is false.
ui::Response sense_click(ui::Context& ctx, ui::WidgetId id, ui::Rect rect, bool enabled = true);
/// An item over `rect` that only reports hovering.
ui::Response sense_hover(ui::Context& ctx, ui::Rect rect);
/// The id `seed` combined with a text, or with a number.
[[nodiscard]] ui::WidgetId combine(ui::WidgetId seed, std::string_view text) noexcept;
[[nodiscard]] ui::WidgetId combine(ui::WidgetId seed, int n) noexcept;
/// Whether the layout takes input (no disabled scope around it).
[[nodiscard]] bool layout_enabled() noexcept;

}  // namespace vt::app_ui::widgets::detail
