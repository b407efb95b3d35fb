#pragma once
// List labels: a paragraph's bullet or number put in front of its glyphs.

#include <cstddef>
#include <string_view>
#include <vector>

#include "compose/shape.h"
#include "compose/styles.h"

namespace vt::fonts {
class ScopedFonts;
}
namespace vt::doc {
struct CharProps;
}

namespace vt::compose {

/// Shapes `label` alone in its formatting, with the built-in styles, and inserts its glyphs at the
/// front of `glyphs` with an empty text range at `para_start`, flagged as list-label glyphs.
/// Returns their number.
std::size_t prepend_label(std::vector<shape::Glyph>& glyphs, std::string_view label, const doc::CharProps& format,
                          std::size_t para_start, const fonts::ScopedFonts& fonts, StyleTable& table);

}  // namespace vt::compose
