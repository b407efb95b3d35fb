/*
 * Turns paragraph attributes into glyph spacing in two stages. Before lines are chosen, the
 * attributes become the breaker's limits, and the shaped glyphs get their break classes and
 * desired advances, changed in place. For a single line, the slack is then shared out using the
 * same limits, held as minimum, desired and maximum, and the result goes to separate arrays so the
 * glyphs stay untouched. Tab advances and the spacing class are independent calculations that keep
 * no state.
 */
#include "compose/justify.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/fault.h"
#include "base/utf8.h"
#include "doc/para_attrs.h"
#include "doc/story.h"

namespace vt::compose::justify {

breaker::Spacing spacing_for(const doc::ParaProps& p, const doc::OpticalMargin& story_margin, double size) {
  breaker::Spacing s;
  if (!p.ignore_optical_margin) s.hang_size = story_margin.hang_size();
  s.word_space = {p.word_space_min, p.word_space_desired, p.word_space_max};
  // The limits are widened to include the desired value, so neither stretching nor shrinking
  // starts outside them. Word spaces are taken as given, and distribute treats a negative range
  // there as 0.
  s.letter_space = {std::fmin(p.letter_space_min, p.letter_space_desired), p.letter_space_desired,
                    std::fmax(p.letter_space_max, p.letter_space_desired)};
  // The desired scale is kept at 0.01 or more because distribute divides by it.
  s.glyph_scale = {std::fmax(std::fmin(p.glyph_scale_min, p.glyph_scale_desired), 0.01),
                   std::fmax(p.glyph_scale_desired, 0.01), std::fmax(p.glyph_scale_max, p.glyph_scale_desired)};
  // Weight 0 gives a penalty of 50, weight 5 gives 5 * 450 + 50 = 2300.
  s.hyphen_penalty = p.hyph_weight * 450 + 50;
  s.ragged_stretch = 2 * size;
  s.justified = doc::is_justified(p.align);
  // The zone counts only for ragged paragraphs set with a single-line composer; otherwise it is 0.
  s.hyph_zone = !s.justified && doc::single_line(p.composer) ? p.hyph_zone : 0;
  s.hyph_limit = p.hyph_limit;
  // Reads hang_size, so it must come after the story margin has been applied above.
  s.hang_punctuation = p.optical_margin || s.hang_size.has_value();
  s.korean_char_breaks = p.korean_char_breaks;
  s.kinsoku_type = p.kinsoku_type == "KinsokuPushInFirst"    ? 1
                   : p.kinsoku_type == "KinsokuPushOutFirst" ? 2
                   : p.kinsoku_type == "KinsokuPushOutOnly"  ? 3
                                                             : 0;
  return s;
}

namespace {

bool contains(std::string_view text, char32_t ch) {
  for (std::size_t i = 0; i < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, i);
    if (d.code_point == ch) return true;
    i += d.length;
  }
  return false;
}

// Any character with a Unicode numeric type counts, so ideographic numerals such as U+4E00 and
// fractions do too.
bool is_digit(char32_t c) {
  return (c >= U'0' && c <= U'9') || u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Alphabetic characters of the Latin, Greek and Cyrillic ranges. Symbols inside those ranges, such
// as U+00D7, fail the alphabetic test.
bool is_roman_letter(char32_t c) {
  const bool alpha = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0xAA && u_isUAlphabetic(UChar32(c)));
  if (!alpha) return false;
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0xC0 && c <= 0x24F) ||
         (c >= 0x370 && c <= 0x3FF) || (c >= 0x400 && c <= 0x4FF) || (c >= 0x1E00 && c <= 0x1EFF);
}

bool is_bunri_char(char32_t c) {
  return c == 0x2014 || c == 0x2015 || c == 0x2025 || c == 0x2026 || c == U'-' || c == U'.';
}

bool neutral(const doc::ParaProps& p) {
  return std::fabs(p.word_space_desired - 1) < 1e-9 && std::fabs(p.letter_space_desired) < 1e-9 &&
         std::fabs(p.glyph_scale_desired - 1) < 1e-9;
}

}  // namespace

// Run this once on freshly shaped glyphs: the second loop multiplies advances and scales in place,
// so another run would apply the spacing twice. The first loop needs the shaped advances for
// hanging and ideographic spaces.
void apply_desired_spacing(std::span<Glyph> glyphs, const doc::ParaProps& p) {
  const bool hanging = p.kinsoku_hang != doc::KinsokuHang::none && p.kinsoku.has_value();
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    Glyph& g = glyphs[i];
    if (hanging && contains(p.kinsoku->hanging, g.ch)) g.hang = g.advance;
    g.ideographic_space = p.treat_ideographic_space_as_space;
    if (g.ideographic_space && g.ch == 0x3000) g.space_width = g.spacing_unit = g.advance;
    // Class 0 is left alone, so the rules below can forbid or reclassify a break but never open
    // one that shaping ruled out. The last glyph has no pair to test.
    if (i + 1 >= glyphs.size() || g.break_class == 0) continue;
    const Glyph& next = glyphs[i + 1];
    if (p.kinsoku) {
      // Where the pair rule does not apply (two Latin letters, a Latin space) the shaped class stays.
      if (!p.kinsoku->allows(g.ch, next.ch)) g.break_class = 0;
      else if (breaker::cjk_pair(g, next, p.korean_char_breaks)) g.break_class = 1;
    }
    if (p.bunri_kinshi && g.ch == next.ch && is_bunri_char(g.ch)) g.break_class = 0;
    if (p.rensuuji && is_digit(g.ch) && is_digit(next.ch)) g.break_class = 0;
    // Comes last, so a pair forbidden by the rules above no longer has class 2 and stays
    // forbidden.
    if (p.roman_word_break && g.break_class == 2 && is_roman_letter(g.ch) && is_roman_letter(next.ch))
      g.break_class = 1;
  }
  if (neutral(p)) return;
  const double scale = std::fmax(p.glyph_scale_desired, 0.01);
  for (Glyph& g : glyphs) {
    if (g.jidori) continue;
    if (g.is_word_space()) {
      // Only the difference from the normal width is added: at 1.2 a space 2.5 wide grows by 0.5.
      g.advance += (p.word_space_desired - 1) * g.space_width;
    } else if (!g.is_justify_space() && g.advance > 0) {
      // Letter spacing is added after scaling and is not scaled itself. Scale 0.98, advance 6,
      // letter spacing 0.02 and space width 2.5 give 5.88 + 0.05 = 5.93.
      g.advance = scale * g.advance + p.letter_space_desired * g.space_width;
      g.x_offset *= scale;
      g.font_scale *= scale;
    }
  }
}

// Each kind of room is used up before the next. Slack 10 with room for 6 in words, 3 in letters
// and 0.5 in scaling leaves a remainder of 0.5.
double distribute(std::span<const Glyph> line, std::span<const std::size_t> word_spaces,
                  const breaker::Spacing& sp, std::span<double> extra, std::span<double> scale, double slack) {
  VT_CHECK(extra.size() == line.size() && scale.size() == line.size(), "distribute: one extra and scale per glyph");
  for (std::size_t w : word_spaces) VT_CHECK(w < line.size(), "distribute: word space outside the line");
  const bool stretch = slack > 0;
  const double sign = stretch ? 1.0 : -1.0;
  const double want = std::fabs(slack);
  // Written as a negated comparison so that a NaN slack also returns 0.
  if (!(want > 0)) return 0;
  auto room = [&](const breaker::Levels& lv) {
    // Levels 0.8, 1 and 1.33 give 0.33 of a space width for stretching and 0.2 for shrinking.
    return std::fmax(stretch ? lv[2] - lv[1] : lv[1] - lv[0], 0.0);
  };
  const double word_room = room(sp.word_space), letter_room = room(sp.letter_space), scale_room = room(sp.glyph_scale);

  double word_total = 0;
  for (std::size_t w : word_spaces) word_total += std::fmax(line[w].space_width * word_room, 0.0);

  // Letter spacing follows a glyph, so the last visible one takes none; otherwise the line's edge
  // would move inward. Trailing spaces are passed over to find it.
  std::size_t last_visible = line.size();
  for (std::size_t i = line.size(); i-- > 0;)
    if (line[i].advance > 0 && !line[i].is_justify_space()) {
      last_visible = i;
      break;
    }
  auto letter_ok = [&](std::size_t i) {
    const Glyph& g = line[i];
    // A jidori glyph takes letter spacing only where a break is allowed after it.
    return last_visible < line.size() && i < last_visible && !g.is_justify_space() && g.advance > 0 &&
           (!g.jidori || g.break_class != 0);
  };
  auto scale_ok = [&](const Glyph& g) { return !g.is_justify_space() && g.advance > 0 && !g.jidori; };
  double letter_total = 0, scale_total = 0;
  std::size_t letters = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (letter_ok(i)) {
      letter_total += std::fmax(line[i].space_width * letter_room, 0.0);
      ++letters;
    }
    // The scale limits refer to the unscaled width, so the advance is first divided by the desired
    // scale.
    if (scale_ok(line[i])) scale_total += std::fmax(line[i].advance / sp.glyph_scale[1] * scale_room, 0.0);
  }

  const double w = std::fmin(want, word_total);
  const double l = std::fmin(want - w, letter_total);
  const double s = std::fmin(want - w - l, scale_total);
  const double r = want - w - l - s;
  double absorbed = 0;
  auto add = [&](std::size_t i, double amount) {
    extra[i] += amount;
    absorbed += amount;
  };
  // Shares follow each space's own room. The threshold avoids dividing by a total of zero.
  if (word_total > 1e-9)
    for (std::size_t i : word_spaces) add(i, sign * w * std::fmax(line[i].space_width * word_room, 0.0) / word_total);
  // The remainder is split evenly and takes the spaces, or the letters, past their maximum. When
  // shrinking it is not handed out, so the absorbed length falls short of the slack.
  if (stretch && r > 0) {
    if (!word_spaces.empty()) {
      for (std::size_t i : word_spaces) add(i, r / double(word_spaces.size()));
    } else if (letters > 0) {
      for (std::size_t i = 0; i < line.size(); ++i)
        if (letter_ok(i)) add(i, r / double(letters));
    }
  }
  if (letter_total > 1e-9 && l > 0)
    for (std::size_t i = 0; i < line.size(); ++i)
      if (letter_ok(i)) add(i, sign * l * std::fmax(line[i].space_width * letter_room, 0.0) / letter_total);
  if (scale_total > 1e-9 && s > 0)
    for (std::size_t i = 0; i < line.size(); ++i) {
      const Glyph& g = line[i];
      if (!scale_ok(g)) continue;
      const double c = std::fmax(g.advance / sp.glyph_scale[1] * scale_room, 0.0);
      const double grown = g.advance + sign * s * c / scale_total;
      // The factor is relative to the current advance: 5 growing by 0.2 gives 1.04. It replaces
      // the entry, while `extra` is added to.
      scale[i] = grown / g.advance;
      absorbed += grown - g.advance;
    }
  return absorbed;
}

std::uint8_t spacing_class(double ratio, double lo, double hi) noexcept {
  if (lo - 1e-6 <= ratio && ratio <= hi + 1e-6) return 0;
  // With limits 0.8 to 1.33, a ratio of 1.4 is 1.05 times over and gives 1; 0.6 is 1.33 times
  // under and gives 3.
  const double q = ratio > hi ? ratio / std::fmax(hi, 1e-6) : lo / std::fmax(ratio, 1e-6);
  return q < 1.1 ? 1 : q < 1.25 ? 2 : 3;
}

double tab_advance(std::span<const doc::TabStop> stops, std::span<const Glyph> glyphs, std::size_t after,
                   double left_indent, double pen) {
  const doc::TabStop* stop = nullptr;
  // Takes the first stop past the pen, so the stops must be in ascending order. The 0.01 keeps a
  // pen resting on a stop from choosing it again.
  for (const doc::TabStop& t : stops)
    if (t.position > pen + 0.01) {
      stop = &t;
      break;
    }
  double target = 0;
  if (!stop) {
    // From pen 50 the next multiple is (1 + 1) * 36 = 72; from exactly 36 it is also 72.
    target = left_indent > pen + 0.01 ? left_indent : (std::floor(pen / 36) + 1) * 36;
  } else if (left_indent > pen + 0.01 && left_indent < stop->position) {
    target = left_indent;
  } else {
    const double p = stop->position;
    // The following glyphs up to the next tab, or up to the alignment character.
    char32_t until = U'\t';
    // Only the first character of align_on counts, and a full stop stands in when it is empty. If
    // the text lacks the character, the width runs to the next tab, as for a right stop.
    if (stop->align == doc::TabAlign::character)
      until = stop->align_on.empty() ? U'.' : base::utf8::decode(stop->align_on, 0).code_point;
    double width = 0;
    for (std::size_t i = after; i < glyphs.size() && glyphs[i].ch != U'\t' && glyphs[i].ch != until; ++i)
      width += glyphs[i].advance;
    switch (stop->align) {
      case doc::TabAlign::left: target = p; break;
      case doc::TabAlign::center: target = p - width / 2; break;
      case doc::TabAlign::right:
      case doc::TabAlign::character: target = p - width; break;
    }
  }
  // Text too wide for the stop cannot pull the pen back: pen 80, a right stop at 100 and width 30
  // give target 70 and advance 0.
  return std::fmax(target - pen, 0.0);
}

}  // namespace vt::compose::justify
