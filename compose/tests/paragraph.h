#pragma once
// Paragraphs of shaped glyphs built from text, for the line-breaker tests: every character one
// glyph of DejaVu Sans at 10 pt with a fixed advance per kind of character.

#include <string>
#include <string_view>
#include <vector>

#include "compose/breaker.h"
#include "compose/tests/test_fonts.h"

namespace vt::compose::testing {

struct Para {
  std::vector<shape::Glyph> glyphs;
  std::vector<bool> hyph;
};

/// Letters 5 pt, spaces 2.5 pt (the spacing unit), CJK 10 pt; spaces break (class 1), other
/// characters only by the CJK pair rule or at a hyphenation point (class 2). `hyphen_at` marks
/// hyphenation points by a '|' after the character in `marks` (same length as the text, or empty).
inline Para para(std::u32string_view text, std::string_view marks = {}) {
  Para p;
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    shape::Glyph g;
    g.ch = g.source_ch = g.class_ch = text[i];
    g.face = dejavu_sans();
    g.size = 10;
    g.font_scale = g.font_scale_v = 10.0 / g.face->units_per_em();
    g.spacing_unit = 2.5;
    const bool cjk = shape::upright_in_vertical(g.ch);
    g.advance = g.is_space() ? 2.5 : cjk ? 10.0 : (g.ch == 0x00AD || g.ch == 0x2028) ? 0.0 : 5.0;
    g.break_class = g.is_space() ? 1 : 2;
    g.text_start = at;
    g.text_len = 1;
    ++at;
    p.glyphs.push_back(g);
    p.hyph.push_back(i < marks.size() && marks[i] == '|');
  }
  return p;
}

inline breaker::WidthFn fixed_width(double w) {
  return [w](std::size_t) { return w; };
}

inline double no_tabs(double, std::size_t, std::size_t) { return 0.0; }

}  // namespace vt::compose::testing
