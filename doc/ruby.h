#pragma once
// The ruby vocabulary: how an annotation text is set beside its base text. Ruby is a group of
// character attributes of the base text (doc/char_attrs.h), not an object of its own; these are the
// value types of those attributes, stored by their names.

#include <array>
#include <cstdint>
#include <span>

#include "base/enum_names.h"

namespace vt::doc {

enum class RubyType : std::uint8_t { group, per_character };
enum class RubyAlignment : std::uint8_t { left, center, right, full_justify, jis, equal_aki, one_aki };
enum class RubyPosition : std::uint8_t { above_right, below_left };
enum class RubyOverhang : std::uint8_t { none, one_ruby, half_ruby, one_char, half_char, no_limit };
/// How the base text is spaced out under ruby longer than it.
enum class RubyParentSpacing : std::uint8_t { no_adjustment, both_sides, aki_121, equal_aki, full_justify };

inline constexpr std::array<base::EnumName<RubyType>, 2> k_ruby_type_names{
    {{RubyType::group, "group"}, {RubyType::per_character, "perCharacter"}}};
inline constexpr std::array<base::EnumName<RubyAlignment>, 7> k_ruby_alignment_names{
    {{RubyAlignment::left, "left"},
     {RubyAlignment::center, "center"},
     {RubyAlignment::right, "right"},
     {RubyAlignment::full_justify, "fullJustify"},
     {RubyAlignment::jis, "jis"},
     {RubyAlignment::equal_aki, "equalAki"},
     {RubyAlignment::one_aki, "oneAki"}}};
inline constexpr std::array<base::EnumName<RubyPosition>, 2> k_ruby_position_names{
    {{RubyPosition::above_right, "aboveRight"}, {RubyPosition::below_left, "belowLeft"}}};
inline constexpr std::array<base::EnumName<RubyOverhang>, 6> k_ruby_overhang_names{
    {{RubyOverhang::none, "none"},
     {RubyOverhang::one_ruby, "oneRuby"},
     {RubyOverhang::half_ruby, "halfRuby"},
     {RubyOverhang::one_char, "oneChar"},
     {RubyOverhang::half_char, "halfChar"},
     {RubyOverhang::no_limit, "noLimit"}}};
inline constexpr std::array<base::EnumName<RubyParentSpacing>, 5> k_ruby_parent_spacing_names{
    {{RubyParentSpacing::no_adjustment, "noAdjustment"},
     {RubyParentSpacing::both_sides, "bothSides"},
     {RubyParentSpacing::aki_121, "aki121"},
     {RubyParentSpacing::equal_aki, "equalAki"},
     {RubyParentSpacing::full_justify, "fullJustify"}}};

constexpr std::span<const base::EnumName<RubyType>> enum_names(RubyType) { return k_ruby_type_names; }
constexpr std::span<const base::EnumName<RubyAlignment>> enum_names(RubyAlignment) { return k_ruby_alignment_names; }
constexpr std::span<const base::EnumName<RubyPosition>> enum_names(RubyPosition) { return k_ruby_position_names; }
constexpr std::span<const base::EnumName<RubyOverhang>> enum_names(RubyOverhang) { return k_ruby_overhang_names; }
constexpr std::span<const base::EnumName<RubyParentSpacing>> enum_names(RubyParentSpacing) {
  return k_ruby_parent_spacing_names;
}


}  // namespace vt::doc
