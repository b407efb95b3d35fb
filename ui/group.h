#pragma once
// Building blocks of dialog bodies drawn at the ImGui cursor: a frame around contents whose size is
// known only once they are drawn, a cell with its label above its widget, headings upper-cased by
// the root locale's rules, and the x of an item on a row that follows the interface direction.

#include <functional>
#include <string>
#include <string_view>

#include "ui/toolkit.h"

namespace vt::ui {

/// The x of an item `w` wide at `offset` from the leading edge of a row from `x0`, `span` wide:
/// from the left, or from the right when `rtl`, so the columns of a grid read in mirror order.
[[nodiscard]] constexpr float leading_x(float x0, float span, float offset, float w, bool rtl) noexcept {
  return rtl ? x0 + span - offset - w : x0 + offset;
}

/// Draws `contents` from the cursor moved in by `margin`, then `frame` with the rectangle they took
/// grown by `margin` (across `width` from the start when above 0), on the window draw list's
/// background channel, so the frame lies behind them. The cursor ends below the frame, whose
/// rectangle is returned.
Rect group_frame(Vec2 margin, float width, const std::function<void()>& contents,
                 const std::function<void(Rect)>& frame);

/// A cell `size` at `at`: `label` paints the caption in the band `label_height` high at its top,
/// then `widget` draws with the cursor `gap` below the band. The cursor is left where the widget
/// left it (a row of cells reserves its own height).
void cell(Vec2 at, Vec2 size, float label_height, float gap, const std::function<void(Rect)>& label,
          const std::function<void()>& widget);

/// `text` in upper case by the root locale's rules; the text as it was when it is not UTF-8 or when
/// `has_glyph` lacks a character of the upper-cased one (a heading then shows in lower case rather
/// than as boxes).
[[nodiscard]] std::string upper_case(std::string_view text, const std::function<bool(char32_t)>& has_glyph);

}  // namespace vt::ui
