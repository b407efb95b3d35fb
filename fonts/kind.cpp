/*
 * Works out a face's format and menu class from its tables and family name. read_kind gathers the
 * evidence (which tables exist, PANOSE, family class, fixed pitch) and hands it to classify, where
 * the first rule that matches decides. panose_distance stands apart and compares two digit sets
 * its caller supplies. Nothing here keeps state between calls.
 */
#include "fonts/kind.h"

#include <cstdlib>
#include <string>

#include "fonts/names.h"
#include "fonts/sfnt.h"

namespace vt::fonts {

std::string_view label(FontClass c) noexcept {
  switch (c) {
    case FontClass::serif: return "Serif";
    case FontClass::slab_serif: return "Slab Serif";
    case FontClass::sans_serif: return "Sans Serif";
    case FontClass::script: return "Script";
    case FontClass::monospaced: return "Monospaced";
    case FontClass::decorative: return "Decorative";
    case FontClass::symbol: return "Symbol";
    case FontClass::other: return "Other";
  }
  return "Other";
}

}  // namespace vt::fonts

namespace vt::fonts::kind {

// The first format test that hits wins: a colour font that also has fvar is color, and a variable
// font with CFF2 outlines is variable. Without these tables the default true_type stands.
FaceKind read_kind(const FontTables& font, std::string_view family) {
  using sfnt::make_tag;
  FaceKind k;
  auto has = [&](std::initializer_list<std::uint32_t> tags) {
    for (std::uint32_t t : tags)
      if (font.has_table(t)) return true;
    return false;
  };
  // 1. The format.
  if (has({make_tag("COLR"), make_tag("SVG "), make_tag("CBDT"), make_tag("sbix")})) k.format = FaceFormat::color;
  else if (has({make_tag("fvar")})) k.format = FaceFormat::variable;
  else if (has({make_tag("CFF "), make_tag("CFF2")})) k.format = FaceFormat::post_script;
  // 2. PANOSE and family class.
  std::uint8_t family_class = 0;
  if (auto os2 = sfnt::read_os2(font.table(make_tag("OS/2")))) {
    if (os2->has_panose) k.panose = os2->panose;
    // The high byte holds the class and the low byte is dropped: 0x0805 gives 8, which classify
    // reads as sans serif.
    family_class = std::uint8_t(std::uint16_t(os2->family_class) >> 8);
  }
  // 3. Fixed pitch.
  const bool fixed = sfnt::read_fixed_pitch(font.table(make_tag("post"))).value_or(false);
  // 4. The class.
  k.font_class = classify(k.panose, family_class, fixed, family);
  return k;
}

FontClass classify(const std::array<std::uint8_t, 10>& panose, std::uint8_t family_class, bool fixed_pitch,
                   std::string_view family) {
  const std::string n = names::lower(family);
  auto has = [&n](std::initializer_list<std::string_view> words) {
    for (auto w : words)
      if (n.find(w) != std::string::npos) return true;
    return false;
  };
  const std::uint8_t family_kind = panose[0], serif_style = panose[1], proportion = panose[3];
  // 1, 2. Monospaced by the post table, PANOSE or the name.
  if (fixed_pitch) return FontClass::monospaced;
  // The space in " code" keeps a family whose name starts with "Codec" from matching.
  if ((family_kind == 2 && proportion == 9) || has({"mono", "courier", " code"})) return FontClass::monospaced;
  // 3 to 6. PANOSE's family kind and serif style.
  if (family_kind == 2) {
    // Style 6 lies inside the serif range below, so it must be tested first. Styles 0, 1 and above
    // 15 fall through to the family class.
    if (serif_style == 6) return FontClass::slab_serif;
    if (serif_style >= 2 && serif_style <= 10) return FontClass::serif;
    if (serif_style >= 11 && serif_style <= 15) return FontClass::sans_serif;
  } else if (family_kind == 3) {
    return FontClass::script;
  } else if (family_kind == 4) {
    return FontClass::decorative;
  } else if (family_kind == 5) {
    return FontClass::symbol;
  }
  // 7. The OS/2 family class.
  switch (family_class) {
    case 1:
    case 2:
    case 3:
    case 7: return FontClass::serif;
    case 4:
    case 5: return FontClass::slab_serif;
    case 8: return FontClass::sans_serif;
    case 9: return FontClass::decorative;
    case 10: return FontClass::script;
    case 12: return FontClass::symbol;
    default: break;
  }
  // 8 to 12. The family name.
  if (has({"slab"})) return FontClass::slab_serif;
  // Must come before the "serif" test, since "sans serif" contains that word too.
  if (has({"sans", "grotesk", "grotesque", "gothic", "helvetica", "arial"})) return FontClass::sans_serif;
  if (has({"script", "hand", "brush"})) return FontClass::script;
  if (has({"serif"})) return FontClass::serif;
  return FontClass::other;
}

std::optional<unsigned> panose_distance(const std::array<std::uint8_t, 10>& a,
                                        const std::array<std::uint8_t, 10>& b) noexcept {
  // The family-kind digit is skipped; 0 (any) and 1 (no fit) are not comparable.
  unsigned kept = 0, sum = 0;
  for (std::size_t i = 1; i < 10; ++i) {
    if (a[i] < 2 || b[i] < 2) continue;
    ++kept;
    sum += unsigned(std::abs(int(a[i]) - int(b[i])));
  }
  if (kept == 0) return std::nullopt;
  // Scales the sum to nine digits, so pairs with different numbers of comparable digits can be
  // ranked together: a sum of 4 over 3 digits gives 36 / 3 = 12. As kept is at most 9, the integer
  // division cannot turn a non-zero sum into 0.
  return 9 * sum / kept;
}

}  // namespace vt::fonts::kind
