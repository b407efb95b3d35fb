/*
 * Interns the texts that glyphs carry, sorts characters into spaces, letters and upright forms,
 * and works out a glyph's vertical boxes. Interning looks up under a shared lock and takes the
 * exclusive one only to add, so threads can build glyphs at once. The ICF box is cut from the em
 * box, so both share one baseline.
 */
#include "compose/shape.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

#include "fonts/builtin.h"

namespace vt::compose::shape {

fonts::FaceRef default_face() {
  static const fonts::FaceRef face = fonts::FaceRef::of(fonts::last_resort_face());
  return face;
}

namespace {

struct Pool {
  // Transparent, like `equal_to<>`, so `find` takes a string_view without building a string.
  struct Hash : std::hash<std::string_view> {
    using is_transparent = void;
  };
  std::shared_mutex lock;
  // Nodes never move, so a text's address stays valid for the life of the process.
  std::unordered_set<std::string, Hash, std::equal_to<>> texts;
};

Pool& pool() {
  static Pool* p = new Pool;  // outlives every glyph, records made at exit included
  return *p;
}

}  // namespace

TextRef::TextRef(std::string_view text) {
  Pool& p = pool();
  {
    std::shared_lock read(p.lock);
    if (auto it = p.texts.find(text); it != p.texts.end()) {
      text_ = &*it;
      return;
    }
  }
  // Another thread may add the same text between the two locks; `emplace` then yields the existing
  // node, keeping one address per text, as pointer equality requires.
  std::unique_lock write(p.lock);
  text_ = &*p.texts.emplace(text).first;
}

bool Glyph::is_space() const noexcept {
  return ch == U' ' || (ch >= 0x2002 && ch <= 0x200A) || (ch == 0x3000 && ideographic_space);
}

bool Glyph::is_word_space() const noexcept {
  return ch == U' ' || ch == 0x00A0 || (ch == 0x3000 && ideographic_space);
}

bool Glyph::is_justify_space() const noexcept { return is_space() || ch == 0x00A0; }

bool Glyph::is_letter() const noexcept {
  if (ch < 0x80) return (ch >= U'a' && ch <= U'z') || (ch >= U'A' && ch <= U'Z') || ch == U'\'';
  return ch == 0x2019 || (ch >= 0xAA && u_isUAlphabetic(static_cast<UChar32>(ch)));
}

bool upright_in_vertical(char32_t c) noexcept {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range k_upright[] = {
      {0x1100, 0x11FF}, {0x2E80, 0x2FFF}, {0x3000, 0x30FF}, {0x3100, 0x31FF},
      {0x3200, 0x9FFF}, {0xA960, 0xA97F}, {0xAC00, 0xD7FF}, {0xF900, 0xFAFF},
      {0xFE10, 0xFE4F}, {0xFF01, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x3FFFF},
  };
  // Both ends count: U+FF60 is upright, U+FF61 is not.
  return std::any_of(std::begin(k_upright), std::end(k_upright),
                     [c](const Range& r) { return c >= r.first && c <= r.last; });
}

std::pair<double, double> cjk_em_box(const Glyph& g) {
  const double em = g.face->units_per_em() * std::fabs(g.font_scale_v);
  // With em 10, ascent 8 and descent 2 the box is (-8, 2). The floor avoids dividing by zero when
  // both are 0.
  const double top = -em * g.ascent / std::fmax(g.ascent + g.descent, 1e-9);
  return {top, top + em};
}

std::pair<double, double> cjk_icf_box(const Glyph& g) {
  auto [top, bottom] = cjk_em_box(g);
  const double em = bottom - top;
  const fonts::VBox em_box = g.face->em_box();
  const fonts::VBox icf = g.face->icf_box();
  const double height = em_box.top - em_box.bottom;
  // A zero em-box height gives NaN or infinity, which must be caught before the clamp.
  auto margin = [](double fraction) { return std::isfinite(fraction) ? std::clamp(fraction, 0.0, 0.5) : 0.05; };
  return {top + margin((em_box.top - icf.top) / height) * em, bottom - margin((icf.bottom - em_box.bottom) / height) * em};
}

}  // namespace vt::compose::shape
