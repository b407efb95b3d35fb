#pragma once
// Word's list definitions ("word/numbering.xml") and its counters: abstract definitions of nine
// levels, numbered instances that name one and may override its levels and start numbers, and for
// each list paragraph in document order the program's own list attributes with Word's number.
// Nothing here fails: what does not read is skipped, and a paragraph whose definition is missing
// stays a plain paragraph.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/number_style.h"
#include "doc/para_attrs.h"
#include "textimport/ooxml/tree.h"

namespace vt::textimport::ooxml {

inline constexpr std::size_t k_word_levels = 9;
/// Abstract definitions and instances kept, each.
inline constexpr std::size_t k_max_definitions = 10'000;
/// Characters of a level text kept.
inline constexpr std::size_t k_max_level_text = 64;

enum class Suffix : std::uint8_t { tab, space, nothing };

struct Level {
  enum class Kind : std::uint8_t { numbered, bullet, none };
  std::optional<double> left_indent;
  std::optional<double> first_line_indent;
  std::string text;
  std::optional<std::string> font;
  std::optional<std::uint32_t> restart;
  std::uint32_t start = 1;
  bool legal = false;
  bool picture_bullet = false;
  Suffix suffix = Suffix::tab;
  Kind kind = Kind::numbered;
  /// For a numbered level.
  doc::NumberStyle style = doc::NumberStyle::arabic;
};

using Levels = std::array<std::optional<Level>, k_word_levels>;

struct Num {
  Levels levels;
  std::string abstract_id;
  std::array<std::optional<std::uint32_t>, k_word_levels> start_overrides;
};

struct ListPara {
  doc::ParaAttrs list_attrs;
  /// The other levels the number expression names: level 1 to 9 and the text Word shows for it now.
  std::vector<std::pair<std::uint32_t, std::string>> refs;
  /// A fixed number expression, for numbered levels.
  std::optional<std::string> label;
  std::uint32_t value = 0;
};

struct Numbering {
  std::map<std::string, Levels, std::less<>> abstracts;
  std::map<std::string, Num, std::less<>> nums;
  std::map<std::string, std::array<std::optional<std::uint32_t>, k_word_levels>, std::less<>> counters;

  /// The definitions under the document element of the numbering part.
  [[nodiscard]] static Numbering parse(El numbering);
  /// Advances the counters for a paragraph of that instance and level (0 to 8); none when the
  /// instance, its abstract definition or the level has no definition.
  [[nodiscard]] std::optional<ListPara> next(std::string_view num_id, std::uint32_t level);
};

/// The text without white space at either end.
[[nodiscard]] std::string_view trimmed(std::string_view s);
/// Trimmed, an optional "+" and decimal digits within 32 bits.
[[nodiscard]] std::optional<std::uint32_t> parse_unsigned(std::string_view text);

[[nodiscard]] Level parse_level(El lvl);
/// The "ilvl" attribute as a level index 0 to 8.
[[nodiscard]] std::optional<std::uint32_t> level_index(El el);
/// Trimmed, an optional sign and decimal digits read as a 64-bit number, then clamped to 0 ..
/// 4,294,967,295; none for anything else and past the 64-bit range.
[[nodiscard]] std::optional<std::uint32_t> parse_u32(std::optional<std::string_view> value);
/// The bullet a Word bullet level's text gives in that font (Symbol and Wingdings mapped).
[[nodiscard]] std::string bullet_char(std::string_view text, std::optional<std::string_view> font);

}  // namespace vt::textimport::ooxml
