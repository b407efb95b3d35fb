#pragma once
// The font menu's writing-system group of a face: Japanese, Chinese and Korean families are listed
// after all others, under their localized names where the font has one. Read from the meta table's
// language lists, the name table's languages, the OS/2 code pages and, as a last probe, the
// character map.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <span>
#include <utility>
#include <vector>

#include "fonts/tables.h"

namespace vt::fonts {

/// Ordered by value; where several groups are candidates the smallest wins.
enum class FontGroup : std::uint8_t { general, japanese, simplified_chinese, traditional_chinese, korean };

/// One font-menu entry: a family, its localized name and its writing-system group.
struct FamilyInfo {
  std::string name;
  std::optional<std::string> localized;
  FontGroup group = FontGroup::general;
  /// The localized name when there is one and `family_only` is off, else the family name.
  [[nodiscard]] const std::string& label(bool family_only) const noexcept {
    return localized && !family_only ? *localized : name;
  }
  /// Whether the lower-cased name or localized name contains the filter (given lower-cased); an
  /// empty filter matches every entry.
  [[nodiscard]] bool matches(std::string_view filter) const;
  friend bool operator==(const FamilyInfo&, const FamilyInfo&) = default;
};

}  // namespace vt::fonts

namespace vt::fonts::group {

/// The group a BCP 47-like language tag names ("ja", "zh-Hant", "Jpan"), or nothing.
[[nodiscard]] std::optional<FontGroup> group_of_tag(std::string_view tag);
/// The group of a name record's platform and language id, or nothing.
[[nodiscard]] std::optional<FontGroup> group_of_language(std::uint16_t platform, std::uint16_t language);
/// The group the font declares through meta, name languages or code pages; nothing when it says none.
[[nodiscard]] std::optional<FontGroup> declared_group(const FontTables& font, std::string_view family);
/// The group with the family's localized name for it (only when it differs from `family`).
[[nodiscard]] std::pair<FontGroup, std::optional<std::string>> classify(const FontTables& font,
                                                                       std::string_view family);

/// Sorts the menu by group, then by the lower-cased label; equal keys keep their order.
void sort_for_menu(std::vector<FamilyInfo>& entries, bool family_only);

/// One table for `sfnt`: its tag and bytes.
struct TableBytes {
  std::uint32_t tag = 0;
  std::span<const std::byte> bytes;
};
/// An OpenType file holding the tables, sorted by tag, each padded to four bytes, checksums 0.
/// Nothing for 65,536 tables or more, or when an offset would not fit in 32 bits.
[[nodiscard]] std::optional<std::vector<std::byte>> sfnt(std::vector<TableBytes> tables);

}  // namespace vt::fonts::group
