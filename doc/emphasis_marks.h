#pragma once
// The emphasis-mark (kenten) vocabulary, and the overprint setting that emphasis marks share with
// ruby. Like ruby, emphasis marks are character attributes of the text they mark
// (doc/char_attrs.h); these are the value types of those attributes, stored by their names.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/enum_names.h"

namespace vt::doc {

/// The shape of the mark; every kind but `custom` has a fixed mark character.
enum class KentenKind : std::uint8_t {
  sesame_dot,
  white_sesame_dot,
  fisheye,
  black_circle,
  small_black_circle,
  bullseye,
  black_triangle,
  white_triangle,
  white_circle,
  small_white_circle,
  custom,
};
enum class KentenPosition : std::uint8_t { above_right, below_left };
enum class KentenAlignment : std::uint8_t { center, start };
/// Overprinting of an emphasis mark's or a ruby's fill or stroke.
enum class AdornmentOverprint : std::uint8_t { automatic, on, off };

inline constexpr std::array<base::EnumName<KentenKind>, 11> k_kenten_kind_names{
    {{KentenKind::sesame_dot, "sesameDot"},
     {KentenKind::white_sesame_dot, "whiteSesameDot"},
     {KentenKind::fisheye, "fisheye"},
     {KentenKind::black_circle, "blackCircle"},
     {KentenKind::small_black_circle, "smallBlackCircle"},
     {KentenKind::bullseye, "bullseye"},
     {KentenKind::black_triangle, "blackTriangle"},
     {KentenKind::white_triangle, "whiteTriangle"},
     {KentenKind::white_circle, "whiteCircle"},
     {KentenKind::small_white_circle, "smallWhiteCircle"},
     {KentenKind::custom, "custom"}}};
inline constexpr std::array<base::EnumName<KentenPosition>, 2> k_kenten_position_names{
    {{KentenPosition::above_right, "aboveRight"}, {KentenPosition::below_left, "belowLeft"}}};
inline constexpr std::array<base::EnumName<KentenAlignment>, 2> k_kenten_alignment_names{
    {{KentenAlignment::center, "center"}, {KentenAlignment::start, "start"}}};
inline constexpr std::array<base::EnumName<AdornmentOverprint>, 3> k_adornment_overprint_names{
    {{AdornmentOverprint::automatic, "auto"}, {AdornmentOverprint::on, "on"}, {AdornmentOverprint::off, "off"}}};

constexpr std::span<const base::EnumName<KentenKind>> enum_names(KentenKind) { return k_kenten_kind_names; }
constexpr std::span<const base::EnumName<KentenPosition>> enum_names(KentenPosition) { return k_kenten_position_names; }
constexpr std::span<const base::EnumName<KentenAlignment>> enum_names(KentenAlignment) {
  return k_kenten_alignment_names;
}
constexpr std::span<const base::EnumName<AdornmentOverprint>> enum_names(AdornmentOverprint) {
  return k_adornment_overprint_names;
}

/// The fixed mark of `kind`, one character; nothing for `custom`.
[[nodiscard]] std::optional<std::string_view> mark(KentenKind kind) noexcept;

/// The mark text to set for a run. The custom text counts when the kind is `custom`, and when it is
/// the default `sesame_dot` and the text is not empty; then its first eight characters that are not
/// control characters are the mark. Every other kind gives its fixed mark. Never empty: a custom
/// text with nothing usable gives the sesame dot.
[[nodiscard]] std::string kenten_mark(KentenKind kind, std::string_view custom);

}  // namespace vt::doc
