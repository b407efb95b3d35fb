#pragma once
// The text rules faces are named by: how names are normalised, how family and style names are read
// from a font's name table, and how weight and slant are read from a style name.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "fonts/tables.h"

namespace vt::fonts {
class FontFace;
struct CatalogEntry;
}  // namespace vt::fonts

namespace vt::fonts::names {

/// The letters and digits of a text (Unicode alphabetic or numeric), lower-cased. Bytes that are
/// not UTF-8 are dropped.
[[nodiscard]] std::string norm(std::string_view text);
/// Unicode lower case in the root locale.
[[nodiscard]] std::string lower(std::string_view text);
/// The text with A–Z mapped to a–z only: the key under which `equal_ascii_ci` texts are equal.
[[nodiscard]] inline std::string lower_ascii(std::string_view text) { return base::ascii_lowered(text); }
/// Equality after mapping A–Z to a–z only.
[[nodiscard]] constexpr bool equal_ascii_ci(std::string_view a, std::string_view b) noexcept {
  return base::ascii_iequal(a, b);
}

/// The first of the name IDs that has a non-empty string: its English string, else its first.
[[nodiscard]] std::optional<std::string> name(const FontTables& font, std::span<const std::uint16_t> ids);
/// (family, style) from name IDs 16/1 and 17/2; style "Regular" when absent; nothing without a family.
[[nodiscard]] std::optional<std::pair<std::string, std::string>> face_names(const FontTables& font);
/// Every non-blank string of the IDs in all languages (at most 256 looked at), sorted, unique.
[[nodiscard]] std::vector<std::string> aliases(const FontTables& font, std::span<const std::uint16_t> ids);
/// The weight-width-slope (family, style) from name IDs 21 and 22; nothing without ID 21 or when
/// both equal the given family and style ignoring ASCII case.
[[nodiscard]] std::optional<std::pair<std::string, std::string>> wws_names(const FontTables& font,
                                                                          std::string_view family,
                                                                          std::string_view style);
/// Whether a style name says italic or oblique.
[[nodiscard]] bool style_italic(std::string_view style);
/// The weight a style name says (Semi Bold 600, Book 400).
[[nodiscard]] float style_weight(std::string_view style);

/// The text without Unicode white space at either end.
[[nodiscard]] std::string_view trim(std::string_view text) noexcept;
/// A style without its variation coordinates: the text before the first "{", trimmed.
[[nodiscard]] std::string_view base_style(std::string_view style) noexcept;
/// The other spellings a family name may come in: the name trimmed (when that differs), and the name
/// without a "$ID/" prefix or a format suffix such as " (OTF)".
[[nodiscard]] std::pair<std::optional<std::string>, std::optional<std::string>> alternate_names(std::string_view name);
/// (family, style), or with `by_wws` the weight-width-slope pair (none without one).
[[nodiscard]] std::optional<std::pair<std::string, std::string>> known_as(
    std::string_view family, std::string_view style, const std::optional<std::pair<std::string, std::string>>& wws,
    bool by_wws);
/// Whether the face's weight-width-slope family is `family` ignoring ASCII case.
[[nodiscard]] bool has_wws_family(const FontFace& face, std::string_view family);
/// Whether one of the faces has this family and style, both compared ignoring ASCII case.
[[nodiscard]] bool has_face(std::span<const std::shared_ptr<const FontFace>> faces, std::string_view family,
                            std::string_view style);
/// Whether the catalogue entry's family, or its weight-width-slope family, is `family` ignoring
/// ASCII case.
[[nodiscard]] bool in_catalog_family(const CatalogEntry& entry, std::string_view family);

}  // namespace vt::fonts::names
