#pragma once
// The ruby vocabulary: how an annotation text is set beside its base text. Ruby is a group of
// character attributes of the base text (doc/char_attrs.h), not an object of its own; these are the
// value types of those attributes, stored by their names.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/enum_names.h"
#include "doc/emphasis_marks.h"

namespace vt::doc {

struct CharProps;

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

/// The ruby settings of one run, normalised into the ranges composition can use. The ruby text and
/// the overhang switch are not part of it; runs whose specs compare equal share one style.
struct RubySpec {
  RubyType type = RubyType::group;
  RubyAlignment alignment = RubyAlignment::jis;
  RubyPosition position = RubyPosition::above_right;
  std::pair<double, double> offset{0.0, 0.0};  // x, y in points, within ±1000
  std::string font;
  std::string font_style;
  std::optional<double> font_size;  // within 0.1 … 1296 when set
  std::pair<double, double> scale{1.0, 1.0};  // x, y, within 0.01 … 10
  bool open_type_pro = true;
  std::uint32_t auto_tcy_digits = 0;  // at most 9
  bool auto_tcy_include_roman = false;
  bool auto_tcy_auto_scale = true;
  RubyOverhang overhang_amount = RubyOverhang::one_ruby;
  RubyParentSpacing parent_spacing = RubyParentSpacing::aki_121;
  bool auto_align = true;
  bool auto_scaling = false;
  double scaling_min = 0.66;  // within 0.1 … 1
  std::string fill;
  std::optional<float> fill_tint;  // within 0 … 1 when set
  std::string stroke;
  std::optional<float> stroke_tint;     // within 0 … 1 when set
  std::optional<double> stroke_weight;  // within 0 … 800 when set
  AdornmentOverprint overprint_fill = AdornmentOverprint::automatic;
  AdornmentOverprint overprint_stroke = AdornmentOverprint::automatic;

  /// Copies the ruby attributes of `props`: a number that is not finite falls back to its default
  /// (or to unset, for the optional ones), a font size that is not positive becomes unset, and every
  /// number is then clamped into its range above. Never fails.
  [[nodiscard]] static RubySpec of(const CharProps& props);

  /// The ruby font size: this record's own size when set, otherwise half of `base_size` (taken as given).
  [[nodiscard]] double size_for(double base_size) const noexcept;

  friend bool operator==(const RubySpec&, const RubySpec&) = default;
};

/// Shares a reading out over `count` base characters: the pieces between U+3000 IDEOGRAPHIC SPACE
/// separators (empty pieces included; no other space separates), or nothing when `count` is 0 or
/// differs from the number of pieces. The pieces are slices of `reading`.
[[nodiscard]] std::optional<std::vector<std::string_view>> mono_readings(std::string_view reading,
                                                                          std::size_t count);

}  // namespace vt::doc
