#pragma once
// A face's format and font-menu class, from its own tables and family name: the font menu filters
// by class and lists similar families by PANOSE distance.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fonts/tables.h"

namespace vt::fonts {

enum class FontClass : std::uint8_t { serif, slab_serif, sans_serif, script, monospaced, decorative, symbol, other };
/// The text the font menu shows for a class ("Slab Serif").
[[nodiscard]] std::string_view label(FontClass c) noexcept;

/// true_type: TrueType outlines; post_script: CFF or CFF2; variable: an fvar table; color: colour or
/// bitmap glyphs (COLR, SVG, CBDT or sbix).
enum class FaceFormat : std::uint8_t { true_type, post_script, variable, color };

struct FaceKind {
  FaceFormat format = FaceFormat::true_type;
  FontClass font_class = FontClass::other;
  /// The OS/2 PANOSE digits; all 0 when the font gives none.
  std::array<std::uint8_t, 10> panose{};
  friend bool operator==(const FaceKind&, const FaceKind&) = default;
};

}  // namespace vt::fonts

namespace vt::fonts::kind {

[[nodiscard]] FaceKind read_kind(const FontTables& font, std::string_view family);
/// The class from PANOSE, the OS/2 family class (sFamilyClass's high byte), the fixed-pitch flag and
/// the family name, in that order of trust.
[[nodiscard]] FontClass classify(const std::array<std::uint8_t, 10>& panose, std::uint8_t family_class,
                                 bool fixed_pitch, std::string_view family);
/// How unlike two PANOSE classifications are (0 alike); none when no digit is comparable.
[[nodiscard]] std::optional<unsigned> panose_distance(const std::array<std::uint8_t, 10>& a,
                                                      const std::array<std::uint8_t, 10>& b) noexcept;

}  // namespace vt::fonts::kind
