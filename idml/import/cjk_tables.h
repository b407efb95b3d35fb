#pragma once
// The IDML names of the East Asian and Arabic typography settings and of ruby, both ways: `*_in`
// for the attribute readers, `*_out` for export. Each table lists the names written first; the
// names read besides them follow. Tables marked trimmed compare after white space is removed from
// both ends; every comparison is exact and case-sensitive.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "doc/char_attrs.h"
#include "idml/xml/tree.h"

namespace vt::idml::import {

template <class E>
struct IdmlName {
  E value;
  std::string_view name;
};

namespace cjk {

[[nodiscard]] std::optional<doc::LeadingModel> leading_in(std::string_view name);
[[nodiscard]] std::string_view leading_out(doc::LeadingModel value);
/// "AlignIcfTop" and "AlignIcfBottom" only, in that spelling.
[[nodiscard]] std::optional<doc::CharacterAlignment> alignment_in(std::string_view name);
[[nodiscard]] std::string_view alignment_out(doc::CharacterAlignment value);
/// A paragraph's grid reference: trimmed, either spelling of "ICF", anything else the baseline.
[[nodiscard]] doc::CharacterAlignment grid_reference_in(std::string_view name);
[[nodiscard]] std::string_view grid_reference_out(doc::CharacterAlignment value);
/// Trimmed; "true" and "false" read as on and off.
[[nodiscard]] std::optional<doc::AdornmentOverprint> overprint_in(std::string_view text);
[[nodiscard]] std::string_view overprint_out(doc::AdornmentOverprint value);
/// Trimmed; the two bullseye spellings read as the kinds they are drawn as.
[[nodiscard]] std::optional<doc::KentenKind> kenten_kind_in(std::string_view name);
[[nodiscard]] std::string_view kenten_kind_out(doc::KentenKind value);
/// The mark stored for an IDML kind (exact): the empty text for "None", nothing for kinds whose
/// mark the reader leaves to the kind.
[[nodiscard]] std::optional<std::string_view> kenten_character(std::string_view name);
[[nodiscard]] std::optional<doc::KentenPosition> kenten_position_in(std::string_view name);
[[nodiscard]] std::string_view kenten_position_out(doc::KentenPosition value);
[[nodiscard]] std::optional<doc::KentenAlignment> kenten_alignment_in(std::string_view name);
[[nodiscard]] std::string_view kenten_alignment_out(doc::KentenAlignment value);
/// Not trimmed.
[[nodiscard]] std::optional<doc::WarichuAlignment> warichu_align_in(std::string_view name);
[[nodiscard]] std::string_view warichu_align_out(doc::WarichuAlignment value);

}  // namespace cjk

namespace arabic {

/// Trimmed; whether kashidas are allowed.
[[nodiscard]] std::optional<bool> kashidas_in(std::string_view name);
[[nodiscard]] std::optional<doc::DiacriticPosition> diacritic_in(std::string_view name);
[[nodiscard]] std::string_view diacritic_out(doc::DiacriticPosition value);
[[nodiscard]] std::optional<doc::CharacterDirection> direction_in(std::string_view name);
[[nodiscard]] std::string_view direction_out(doc::CharacterDirection value);

}  // namespace arabic

namespace ruby {

extern const std::span<const IdmlName<doc::RubyType>> k_types;
extern const std::span<const IdmlName<doc::RubyPosition>> k_positions;
extern const std::span<const IdmlName<doc::RubyOverhang>> k_overhangs;
extern const std::span<const IdmlName<doc::RubyParentSpacing>> k_parent_spacings;
extern const std::span<const IdmlName<doc::RubyAlignment>> k_alignments;

/// The name of the first pair holding `value`.
template <class E>
[[nodiscard]] std::optional<std::string_view> name(std::span<const IdmlName<E>> table, E value) {
  for (const IdmlName<E>& pair : table)
    if (pair.value == value) return pair.name;
  return std::nullopt;
}

/// The value of the first pair named exactly `name`.
template <class E>
[[nodiscard]] std::optional<E> value(std::span<const IdmlName<E>> table, std::string_view name) {
  for (const IdmlName<E>& pair : table)
    if (pair.name == name) return pair.value;
  return std::nullopt;
}

/// Answers the document's swatch name for a trimmed swatch reference, or nothing.
using SwatchResolver = std::function<std::optional<std::string>(std::string_view reference)>;

/// The attribute's number when present, readable and finite (ruby_options.cpp).
[[nodiscard]] std::optional<double> finite(const xml::El& element, std::string_view name);

/// Every ruby property of a character range or style but the ruby text into `attrs`: each
/// property absent, unreadable or of an unknown name unsets its attribute, except the font and
/// font style, which an absent property leaves as they were.
void read(const xml::El& element, doc::CharAttrs& attrs, const SwatchResolver& swatch);

/// The parent options that `attrs` sets as attributes of `element`, in their fixed order
/// (ruby_options.cpp).
void write_parent_options(xml::El& element, const doc::CharAttrs& attrs);

}  // namespace ruby

}  // namespace vt::idml::import
