#pragma once
// Line breaking: where the lines of one paragraph end. The breaker is given the paragraph's shaped
// glyphs in logical order, one hyphenation flag per glyph (true at i: the word may be hyphenated
// after glyph i), the paragraph's justification and hyphenation settings and the width available
// to each line by its number; it returns one `Break` per line and moves no glyph.
//
// Three strategies: `knuth_plass` (optimum fit over boxes, glue and penalties, three tolerance
// passes, greedy as the last resort), `greedy` (first fit) and `balanced` (optimum fit with every
// line narrowed by a common factor while the line count holds). Every strategy returns at least one
// line. A flag list that is not one entry per glyph is a fault (base::Fault).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "compose/shape.h"

namespace vt::compose::breaker {

using Glyph = shape::Glyph;
/// Stretch or shrink at the three levels: word spacing (and a glyph's own Japanese elasticity),
/// letter spacing, glyph scaling.
using Levels = std::array<double, 3>;

/// The breaker's settings for one paragraph.
struct Spacing {
  /// The story's optical-margin size: when present and finite, hang amounts scale by it ÷ glyph size.
  std::optional<double> hang_size;
  /// Minimum, desired, maximum, as fractions of a glyph's `spacing_unit`.
  Levels word_space{0.8, 1.0, 1.33};
  Levels letter_space{0, 0, 0};
  /// Horizontal glyph scaling, 1.0 being 100 %.
  Levels glyph_scale{1, 1, 1};
  /// Penalty of a discretionary hyphen: 50 + 450 × hyphWeight.
  double hyphen_penalty = 275;
  /// Stretch of every break opportunity of unjustified text: twice the paragraph's font size.
  double ragged_stretch = 24;
  double hyph_zone = 0;
  /// Most consecutive hyphenated lines; 0 for no limit.
  std::uint32_t hyph_limit = 0;
  bool justified = false;
  bool hang_punctuation = false;
  bool korean_char_breaks = false;
  /// 0 none, 1 push in first, 2 push out first, 3 push out only.
  std::uint8_t kinsoku_type = 0;

  /// Stretch (first) and shrink (second) of a glyph at the three levels.
  [[nodiscard]] std::pair<Levels, Levels> box_elastic(const Glyph& g) const;
};

/// One output line: glyphs [start, end) are shown (trailing spaces excluded); the next line starts
/// at `next`, after the spaces that follow the break.
struct Break {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t next = 0;
  /// A hyphen is added at the end of the line.
  bool hyphen = false;
  /// The line ends at a forced break or at the end of the paragraph.
  bool hard = false;
  friend bool operator==(const Break&, const Break&) = default;
};

enum class ItemKind : std::uint8_t { box, glue, penalty };

/// One element of the optimum-fit item list.
struct Item {
  /// Stretch and shrink a line ending here gains (line-end spacing of the glyph before the break).
  double end_stretch = 0;
  double end_shrink = 0;
  /// Stretch and shrink a line starting with this box gains; boxes only.
  double start_stretch = 0;
  double start_shrink = 0;
  /// Of a penalty: the width added when a line ends there (an added hyphen).
  double width = 0;
  Levels stretch{};
  Levels shrink{};
  /// 10000 and above forbids the break, -10000 and below forces it.
  double penalty = 0;
  /// Box: its left hang less its start extra; glue and penalty: the right protrusion of the glyph
  /// before the break less its end extra.
  double margin_adjust = 0;
  /// For a discretionary hyphen: the break item of the last word space before it, -1 for none.
  std::int64_t word_glue = -1;
  /// Word-space glue: the stretch used once every level is exhausted.
  double emergency_stretch = 0;
  ItemKind kind = ItemKind::box;
  bool flagged = false;
  bool discretionary = false;
  bool emergency = false;
  friend bool operator==(const Item&, const Item&) = default;
};

/// The items and, per item, its glyph position (a penalty: the glyph after the break).
struct ItemList {
  std::vector<Item> items;
  std::vector<std::size_t> positions;
};

using WidthFn = std::function<double(std::size_t line)>;
/// (pen x, line number, glyph index) → the width of the tab glyph at that index.
using TabFn = std::function<double(double x, std::size_t line, std::size_t glyph)>;

[[nodiscard]] std::vector<Break> knuth_plass(std::span<const Glyph> glyphs, const std::vector<bool>& hyph,
                                             const Spacing& spacing, const WidthFn& width);
[[nodiscard]] std::vector<Break> balanced(std::span<const Glyph> glyphs, const std::vector<bool>& hyph,
                                          const Spacing& spacing, const WidthFn& width);
[[nodiscard]] std::vector<Break> greedy(std::span<const Glyph> glyphs, const std::vector<bool>& hyph,
                                        const Spacing& spacing, const WidthFn& width, const TabFn& tab);

/// The item list; `emergency` marks emergency break positions and may be shorter than the glyphs.
[[nodiscard]] ItemList items(std::span<const Glyph> glyphs, const std::vector<bool>& hyph,
                             const std::vector<bool>& emergency, const Spacing& spacing);

/// The narrowest width the paragraph's first word can take.
[[nodiscard]] double first_word_width(std::span<const Glyph> glyphs, const std::vector<bool>& hyph,
                                      const Spacing& spacing);

/// The fractions of a glyph's advance that may hang into the left and the right margin.
[[nodiscard]] std::pair<double, double> hang(char32_t ch) noexcept;
/// Hanging-punctuation amounts in points; 0 while hanging punctuation is off.
[[nodiscard]] double hang_left(const Glyph& g, const Spacing& spacing) noexcept;
[[nodiscard]] double hang_right(const Glyph& g, const Spacing& spacing) noexcept;

/// The CJK pair rule for a break between a and b.
[[nodiscard]] bool cjk_pair(const Glyph& a, const Glyph& b, bool korean_char_breaks) noexcept;
/// U+2028 and the story break characters.
[[nodiscard]] bool is_forced(char32_t ch) noexcept;
[[nodiscard]] bool not_at_line_start(char32_t ch) noexcept;
[[nodiscard]] bool not_at_line_end(char32_t ch) noexcept;

/// Hyphen advances per face id, for one `items` or `greedy` call.
class HyphenWidths {
 public:
  /// The advance of the face's first mapped hyphen ("-", then U+2010) times the glyph's font scale.
  [[nodiscard]] double of(const Glyph& g);

 private:
  std::vector<std::pair<std::uint32_t, double>> advances_;
};

}  // namespace vt::compose::breaker
