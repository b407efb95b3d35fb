#pragma once
// Two small stand-alone renderers for the interface: a grid of one face's glyphs (the glyph panel)
// and one line of sample text in one face (the font menu's previews). Each call makes its own
// drawing context, so any thread may call them. Colours are R, G, B, A bytes, red lowest.

#include <cstdint>
#include <span>
#include <string_view>

#include "fonts/db.h"
#include "render/renderer.h"

namespace vt::render {

/// Pixmaps of the previews are at most this many pixels a side.
inline constexpr std::uint32_t kGridMaxSide = 65535;
inline constexpr std::uint32_t kLineMaxWidth = 2048;
inline constexpr std::uint32_t kLineMaxHeight = 512;

/// The characters in cells of `cell` pixels, `columns` a row (at least 1), each glyph centred by
/// its advance and its em box. A grid of more than 2^29 pixels is refused as an empty pixmap (0 × 0).
[[nodiscard]] Rendered glyph_grid(const fonts::ScopedFonts& fonts, std::string_view family, std::string_view style,
                                  std::span<const char32_t> chars, std::uint32_t columns, std::uint32_t cell,
                                  std::uint32_t color);

/// The text shaped in the face at 0.72 × `height` pixels an em, one pixel of margin left and right,
/// at most 2048 wide and 512 high.
[[nodiscard]] Rendered text_line(const fonts::ScopedFonts& fonts, std::string_view family, std::string_view style,
                                 std::string_view text, std::uint32_t height, std::uint32_t color);

}  // namespace vt::render
