#pragma once
// Row pieces of the Library, Book and Scripts panels: a published label, a selectable text and
// buttons laid out from the row's right edge leftwards.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app-ui/panels/row_bits.h"
#include "ui/toolkit.h"

namespace vt::app_ui::panels::library::bits {

enum class Tone : std::uint8_t { normal, muted, strong };
/// A label at `size` points in the theme's primary, secondary or strongest text colour, published
/// for scripts.
void label(ui::Context& ctx, std::string_view text, float size = 11.0f, Tone tone = Tone::normal);

struct Picked {
  bool clicked = false;
  bool double_clicked = false;
};
/// A selectable text (as wide as `width`, or the text when 0) under `id`, with an optional tooltip.
Picked selectable(ui::Context& ctx, std::string_view id, std::string_view text, bool selected,
                  std::string_view tip = {}, float width = 0.0f);

/// Small buttons on the current line, the first rightmost (leftmost when `mirrored`): the index of
/// the one clicked. With `shown`, each is listed for scripts as "{shown}:{index}".
std::optional<std::size_t> right_buttons(ui::Context& ctx, std::span<const rows::RowButton> row,
                                         std::string_view shown = {}, bool mirrored = false);

}  // namespace vt::app_ui::panels::library::bits
