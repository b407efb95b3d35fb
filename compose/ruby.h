#pragma once
// Ruby: a reading set in small type beside its base text. Before line breaking, `reserve` makes
// room for readings wider than their bases (spacing the base out, keeping overhanging readings on
// one line with their neighbours); once a line is placed, `annotate` sets each reading over its
// base and appends its glyphs to the line with a ruby style of its own.
//
// Line coordinates: x along the line, y across it growing downwards, so "above" is negative y.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compose/shape.h"
#include "doc/ruby.h"
#include "fonts/face.h"

namespace vt::fonts {
class ScopedFonts;
}

namespace vt::compose {
struct PlacedGlyph;
struct RunStyle;
class StyleTable;
}  // namespace vt::compose

namespace vt::compose::ruby {

/// Readings are cut to this many characters.
inline constexpr std::size_t k_max_chars = 256;
/// The index `intern` gives when the table cannot take another style.
inline constexpr std::uint32_t k_no_style = 4294967295u;

/// One glyph of a shaped reading; x is measured from the reading's start.
struct RubyGlyph {
  std::optional<shape::Glyph::TcyPlace> tcy;
  double x = 0;
  double y_offset = 0;
  double advance = 0;
  double x_scale = 0;
  double y_scale = 0;
  char32_t ch = 0;
  std::uint32_t glyph = 0;
  /// Continues the tate-chu-yoko group of the glyph before it.
  bool tcy_continues = false;
};

struct Shaped {
  std::vector<RubyGlyph> glyphs;
  fonts::FaceRef face = shape::default_face();
  double width = 0;
  double size = 0;
  /// The ruby size times the horizontal scale.
  double em = 0;
};

/// What stands beside a group's base on one side.
struct Neighbour {
  enum class Kind : std::uint8_t { none, base, character };
  Kind kind = Kind::none;
  /// For a ruby base: how far another reading may reach over it.
  double free_space = 0;
  /// For a character.
  char32_t ch = 0;
  double advance = 0;
};

/// The text cut to its first 256 characters.
[[nodiscard]] std::string capped(std::string_view text);

/// The index of a style equal to `style` in the table, appending it when there is none; `k_no_style`
/// when the index would not fit 32 bits.
[[nodiscard]] std::uint32_t intern(StyleTable& table, RunStyle style);
/// A table position as a style index: itself below `k_no_style`, else `k_no_style`.
[[nodiscard]] std::uint32_t index_or_none(std::uint64_t index) noexcept;

/// How far a reading may overhang the neighbour (`before` the base or after it): the overhang
/// setting's limit (`ruby_em` for one ruby character) and what the neighbour permits.
[[nodiscard]] double allowance(bool auto_align, doc::RubyOverhang overhang, const Neighbour& neighbour, bool before,
                               double ruby_em, double base_size) noexcept;

/// The reading shaped for a base of `base_size` in `base_face`: the ruby font (else the base face),
/// a fallback face for the whole reading when `fallback` is set and the face lacks a character,
/// and in vertical lines its short digit runs set across.
[[nodiscard]] Shaped shape_ruby(const fonts::ScopedFonts& fonts, std::string_view reading, const doc::RubySpec& spec,
                                double base_size, fonts::FaceRef base_face, bool fallback, bool vertical);

/// Room for the readings of a shaped paragraph: per-character readings split over their bases,
/// base spacing for readings wider than their bases, and no breaks that would cut an overhanging
/// reading from its neighbour or a group base in two. Adds styles to the table.
void reserve(const fonts::ScopedFonts& fonts, StyleTable& table, std::vector<shape::Glyph>& glyphs, bool fallback,
             bool vertical);

/// Appends the readings of one placed line (glyphs in visual order) to its glyphs; `text` is the
/// text the glyphs' `line_offset`s index: the story's from the line's start. `x_offsets` holds each
/// glyph's offset from its pen position (`x` less the offset is where its advance starts).
void annotate(const fonts::ScopedFonts& fonts, StyleTable& table, std::string_view text,
              std::vector<PlacedGlyph>& glyphs, std::span<const double> x_offsets, bool fallback, bool vertical);

}  // namespace vt::compose::ruby
