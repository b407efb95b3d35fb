#pragma once
// The embedding probe of the font cache: whether the PDF writer embeds a program drawing some of
// its glyphs. Over the writer, so it stays out of the fuzzing tree, which builds no writer.

#include <cstdint>
#include <span>

namespace vt::prepress::flatten::font {

/// Opens the program with the writer, draws `glyphs` at size 10 on a 10 × 10 point page and
/// finishes the writer, all under the writer's guard; false on any failure.
[[nodiscard]] bool embeds(std::span<const std::uint8_t> program, std::uint32_t index,
                          std::span<const std::uint32_t> glyphs);

}  // namespace vt::prepress::flatten::font
