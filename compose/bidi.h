#pragma once
// Bidirectional text of one paragraph, after shaping and before line breaking: the paragraph's text
// for the bidirectional algorithm built from its shaped glyphs (overrides as control characters),
// its resolved levels at an explicit base level, and the swap of mirrored glyphs such as brackets
// to the level they ended on. `line_rtl` answers the editing commands' question of direction.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compose/composed.h"
#include "compose/shape.h"

namespace vt::compose::bidi {

/// The paragraph text (UTF-8); sets each glyph's `bidi_start` and `bidi_end`.
[[nodiscard]] std::string paragraph_text(std::span<shape::Glyph> glyphs, std::string_view story);

/// One resolved level per byte of the text, at base level 0 (`rtl` false) or 1; never detected from
/// the text. Ill-formed UTF-8 is read with replacement characters.
[[nodiscard]] std::vector<std::uint8_t> levels(std::string_view text, bool rtl);

/// The Bidi_Mirroring_Glyph of a character; the character itself when it has none.
[[nodiscard]] char32_t mirror_of(char32_t ch) noexcept;

/// Shows the mirrored form of one-character clusters on odd levels and the plain form on even ones,
/// where the face has the glyph; advances follow the glyph.
void resolve_mirroring(std::span<shape::Glyph> glyphs, std::span<const std::uint8_t> levels);

/// The level of a glyph run starting at bidi offset `bidi_start`; `base` past the levels.
[[nodiscard]] std::uint8_t run_level(std::span<const std::uint8_t> levels, std::uint64_t bidi_start,
                                     std::uint8_t base) noexcept;

}  // namespace vt::compose::bidi

namespace vt::compose {

/// Whether the line holding text index `t` runs right to left; false for an empty composition.
[[nodiscard]] bool line_rtl(const ComposedStory& story, std::uint64_t t) noexcept;

}  // namespace vt::compose
