#pragma once
// Line layout: one broken and fitted line's shaped glyphs turned into the placed glyphs of its
// `Line`. In order: CJK line edges and character alignment, the automatic hyphen, hanging
// punctuation, tabs and their leaders, optical margins, kashidas, CJK and word spacing or
// alignment, right-to-left reordering, the list label, warichu, the trailing spaces, the drop cap,
// then ruby and emphasis marks. Positions are frame x in points; tab stops and indents are
// measured from the slot's left edge x0.
//
// Warichu and ruby are done by other modules and reach this one as function values (`Annotators`),
// so that line layout can run before, or without, them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compose/breaker.h"
#include "compose/composed.h"
#include "compose/drop_cap.h"
#include "compose/shape.h"

namespace vt::doc {
struct ParaProps;
}

namespace vt::compose {

/// A tab whose leader fills its advance: the tab glyph's index in the line and the leader text.
struct TabLeader {
  std::size_t glyph = 0;
  std::string text;
  friend bool operator==(const TabLeader&, const TabLeader&) = default;
};

/// What `layout_tabs` decided for a line.
struct TabLayout {
  std::vector<TabLeader> leaders;
  /// The index after the line's last tab (U+0009 or U+E006); 0 without tabs. Justification touches
  /// only glyphs from here on.
  std::size_t after_last_tab = 0;
  /// A center, right, character or right-indent tab: the line is not justified.
  bool blocks_justification = false;
  friend bool operator==(const TabLayout&, const TabLayout&) = default;
};

/// Sets the advance of every U+0009 and U+E006 of `line` in glyph order. `pen` is where the line's
/// first glyph stands, measured from x0 (left indent less left hang); `right_edge` is where a
/// right-indent tab pushes the rest of the line to, measured from x0.
[[nodiscard]] TabLayout layout_tabs(std::span<shape::Glyph> line, const doc::ParaProps& para, double pen,
                                    double right_edge);
/// As above with the stops given (the prepared ones, a list tab added), `para` for its indents.
[[nodiscard]] TabLayout layout_tabs(std::span<shape::Glyph> line, const doc::ParaProps& para,
                                    std::span<const doc::TabStop> stops, double pen, double right_edge);

/// The list label at the front of a paragraph's first line (see `prepend_label`).
struct LabelLayout {
  /// Label glyphs before the label's tab; all of them when it has none.
  std::size_t count = 0;
  /// The label alignment applies: right when `right`, else centre.
  bool aligned = false;
  bool right = false;
  bool has_tab = false;
};

/// The parts of line layout other modules do. Each may be empty (it then does nothing).
struct Annotators {
  /// Sets the line's warichu runs; returns how much the line's content width changed. The second
  /// list holds each glyph's offset from its pen position (`x` less the offset is where its
  /// advance starts), which warichu scales with the glyph.
  std::function<double(std::vector<PlacedGlyph>&, std::vector<double>& x_offsets)> warichu;
  /// Appends the ruby of the line, whose text starts at the story position given; `x_offsets` as
  /// for warichu, one for each glyph before the ruby is added.
  std::function<void(std::vector<PlacedGlyph>&, std::span<const double> x_offsets, std::uint64_t line_start)> ruby;
  /// Appends the emphasis marks of the line.
  std::function<void(std::vector<PlacedGlyph>&)> kenten;
};

/// One line to lay out.
struct LineInput {
  /// The line's glyphs, copied from the paragraph, in logical order.
  std::span<const shape::Glyph> glyphs;
  /// The spaces between the line's break and the next line's first glyph.
  std::span<const shape::Glyph> trailing;
  /// The slot (region or wrap interval) the line is set in.
  double x0 = 0;
  double x1 = 0;
  /// Left: `leftIndent`, plus `firstLineIndent` on the first line, plus the drop cap's width on its
  /// lines (right-to-left paragraphs: that width goes to the right indent).
  double left_indent = 0;
  double right_indent = 0;
  const doc::ParaProps* para = nullptr;
  /// The tab stops the paragraph was broken with (its list tab among them); null: `para`'s own.
  const doc::TabStops* tabs = nullptr;
  const breaker::Spacing* spacing = nullptr;
  /// The paragraph's text for the bidirectional algorithm and its resolved levels, one per byte
  /// (`bidi::paragraph_text`, `bidi::levels`); glyphs index them by `bidi_start`. Empty levels
  /// leave the line in logical order, and so do a left-to-right paragraph's lines whose glyphs all
  /// stand on even levels.
  std::string_view bidi_text;
  std::span<const std::uint8_t> levels;
  /// On the paragraph's first line only.
  std::optional<LabelLayout> label;
  const dropcap::DropCap* drop_cap = nullptr;
  /// Broken at a hyphenation point: a hyphen is appended.
  bool hyphenated = false;
  /// Ends in a column, frame or page break.
  bool forced_break = false;
  bool last_line = false;
  bool first_line = false;
  bool left_page = false;
};

/// What the layout adds to the line besides its glyphs.
struct LineResult {
  /// The alignment offset: 0 for flush-left and justified lines, never negative.
  double offset = 0;
  /// The line's content width, warichu changes included.
  double content_width = 0;
  bool justified = false;
  TabLayout tabs;
  /// Bidirectional levels looked up for the display order: at most about two per glyph of the
  /// line, however long its paragraph.
  std::size_t levels_read = 0;
};

/// Lays out one line into `line`: its `glyphs` (in visual order), `end_x`, `word_spacing`,
/// `hj_level`, `text_x0`, `text_x1`, `x0`, `x1` and, on a drop-cap line, `drop_cap`. The drop cap
/// box is measured from `line.baseline`, `line.ascent` and `line.descent`, and the glyphs' text
/// positions count from `line.start`: the caller sets these first.
LineResult layout_line(const LineInput& in, const Annotators& annotators, Line& line);

/// The mean, over word spaces (U+0020, U+00A0) with a positive space width, of (advance + extra)
/// over space width; 1 without any. `extra` holds one entry per glyph.
[[nodiscard]] double word_space_ratio(std::span<const shape::Glyph> line, std::span<const double> extra);

/// The kashida insertion points of a justified line from `from` on: per word (glyphs between
/// spaces) the last candidate pair, a pair after U+0633 … U+0636 kept against later others. Each
/// entry is the index of the first glyph of its pair.
[[nodiscard]] std::vector<std::size_t> kashida_points(std::span<const shape::Glyph> line, std::size_t from);

/// The display order of a line's clusters (consecutive glyphs of the same text position): the
/// line's levels after the line rules for trailing white space, segment separators and paragraph
/// separators, then reversed run by run. Returns the clusters' first glyph indices, left to right,
/// and sets `odd` to whether each glyph ended on an odd level.
[[nodiscard]] std::vector<std::size_t> visual_clusters(std::span<const shape::Glyph> line, std::string_view bidi_text,
                                                       std::span<const std::uint8_t> levels, std::uint8_t base,
                                                       std::vector<bool>& odd);

}  // namespace vt::compose
