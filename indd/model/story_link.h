#pragma once
// A linked story's settings: the link to the outside file, the import options used, the style
// mappings of the import and whether they are applied.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "indd/model/item.h"

namespace vt::indd::model::story_link {

struct StyleMapping {
  /// The style's name in the imported file.
  std::string source;
  /// The document style's name.
  std::string destination;
  /// As stored: 0 maps a style, 1 a style group.
  std::uint32_t rule = 0;
  friend bool operator==(const StyleMapping&, const StyleMapping&) = default;
};

struct StyleMappings {
  std::vector<StyleMapping> paragraph;
  std::vector<StyleMapping> character;
  /// Mappings of the three further groups, read and not kept.
  std::size_t other = 0;
  friend bool operator==(const StyleMappings&, const StyleMappings&) = default;
};

/// Options of a Word or RTF import: the record's values in file order. Records hold nineteen
/// values; a twentieth is kept when the record holds it. The writer reads values 0 to 18.
struct WordOptions {
  std::vector<std::uint32_t> values;
  friend bool operator==(const WordOptions&, const WordOptions&) = default;
};

/// Options of a spreadsheet import: the table-kind code and the record's three texts in order.
struct ExcelOptions {
  std::uint32_t table_kind = 0;
  std::array<std::string, 3> texts;
  friend bool operator==(const ExcelOptions&, const ExcelOptions&) = default;
};

using ImportOptions = std::variant<WordOptions, ExcelOptions>;

/// Values every Word options record holds, and the most it may hold.
inline constexpr std::size_t k_word_values = 19;
inline constexpr std::size_t k_word_values_max = 20;

struct StoryLinkChunks {
  /// Always without the embedded file's bytes.
  std::optional<item::Link> link;
  StyleMappings style_mappings;
  /// The two name lists of the mapping preferences.
  std::optional<std::pair<std::vector<std::string>, std::vector<std::string>>> mapping_prefs;
  std::optional<ImportOptions> import_options;
  std::optional<bool> apply_style_mappings;
};

}  // namespace vt::indd::model::story_link
