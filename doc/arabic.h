#pragma once
// The Arabic text options among the character attributes (doc/char_attrs.h): a direction that
// overrides the characters' own, and the placement of diacritics. Stored by their names.

#include <array>
#include <cstdint>
#include <span>

#include "base/enum_names.h"

namespace vt::doc {

/// `default_direction` is stored "default": the characters keep their own direction.
enum class CharacterDirection : std::uint8_t { default_direction, left_to_right, right_to_left };
/// `default_position` is stored "default".
enum class DiacriticPosition : std::uint8_t { default_position, open_type, open_type_from_baseline, loose, medium, tight };

inline constexpr std::array<base::EnumName<CharacterDirection>, 3> k_character_direction_names{
    {{CharacterDirection::default_direction, "default"},
     {CharacterDirection::left_to_right, "leftToRight"},
     {CharacterDirection::right_to_left, "rightToLeft"}}};
inline constexpr std::array<base::EnumName<DiacriticPosition>, 6> k_diacritic_position_names{
    {{DiacriticPosition::default_position, "default"},
     {DiacriticPosition::open_type, "openType"},
     {DiacriticPosition::open_type_from_baseline, "openTypeFromBaseline"},
     {DiacriticPosition::loose, "loose"},
     {DiacriticPosition::medium, "medium"},
     {DiacriticPosition::tight, "tight"}}};

constexpr std::span<const base::EnumName<CharacterDirection>> enum_names(CharacterDirection) {
  return k_character_direction_names;
}
constexpr std::span<const base::EnumName<DiacriticPosition>> enum_names(DiacriticPosition) {
  return k_diacritic_position_names;
}


}  // namespace vt::doc
