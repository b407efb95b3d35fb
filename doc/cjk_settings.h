#pragma once
// East Asian line settings carried by text: the leading model, the alignment of characters of
// different sizes within a line (also the paragraph's grid reference) and the alignment of warichu
// lines. Stored as their names (read from the name or a one-key object).

#include <array>
#include <cstdint>
#include <span>

#include "base/enum_names.h"

namespace vt::doc {

enum class LeadingModel : std::uint8_t { roman, aki_below, aki_above, center, center_down };

/// The line on which characters of different sizes are aligned: the Roman baseline, the em box or
/// the ideographic character face.
enum class CharacterAlignment : std::uint8_t { baseline, em_top, em_center, em_bottom, icf_top, icf_bottom };

enum class WarichuAlignment : std::uint8_t { automatic, left, center, right, justify };

inline constexpr std::array<base::EnumName<LeadingModel>, 5> k_leading_model_names{
    {{LeadingModel::roman, "roman"},
     {LeadingModel::aki_below, "akiBelow"},
     {LeadingModel::aki_above, "akiAbove"},
     {LeadingModel::center, "center"},
     {LeadingModel::center_down, "centerDown"}}};
inline constexpr std::array<base::EnumName<CharacterAlignment>, 6> k_character_alignment_names{
    {{CharacterAlignment::baseline, "baseline"},
     {CharacterAlignment::em_top, "emTop"},
     {CharacterAlignment::em_center, "emCenter"},
     {CharacterAlignment::em_bottom, "emBottom"},
     {CharacterAlignment::icf_top, "icfTop"},
     {CharacterAlignment::icf_bottom, "icfBottom"}}};
inline constexpr std::array<base::EnumName<WarichuAlignment>, 5> k_warichu_alignment_names{
    {{WarichuAlignment::automatic, "auto"},
     {WarichuAlignment::left, "left"},
     {WarichuAlignment::center, "center"},
     {WarichuAlignment::right, "right"},
     {WarichuAlignment::justify, "justify"}}};

constexpr std::span<const base::EnumName<LeadingModel>> enum_names(LeadingModel) { return k_leading_model_names; }
constexpr std::span<const base::EnumName<CharacterAlignment>> enum_names(CharacterAlignment) {
  return k_character_alignment_names;
}
constexpr std::span<const base::EnumName<WarichuAlignment>> enum_names(WarichuAlignment) {
  return k_warichu_alignment_names;
}


}  // namespace vt::doc
