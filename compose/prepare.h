#pragma once
// Paragraph preparation: what the story composer does to one paragraph before its lines are placed.
// The paragraph's formatting is resolved; the substitution context gathers what its special
// characters show (page names, variables, note labels, cross-references, anchored-object slots);
// the text is shaped, reshaped under nested line styles, split of its drop cap, given its list
// label, run through the bidirectional algorithm, and given its spacing and hyphenation points.
// Everything is recomputed whenever a paragraph is composed again, after a rewind too; the state
// carried from one paragraph to the next is `Carry` (the driver snapshots it) and the caches of
// `StoryPrep`, whose entries depend only on their keys.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compose/breaker.h"
#include "compose/drop_cap.h"
#include "compose/hyphen_points.h"
#include "compose/para_shape.h"
#include "compose/parabox.h"
#include "compose/shape.h"
#include "doc/char_attrs.h"
#include "doc/lists.h"
#include "doc/para_attrs.h"
#include "doc/story.h"
#include "geom/rect.h"

namespace vt::doc {
struct Document;
}
namespace vt::fonts {
class ScopedFonts;
}

namespace vt::compose {
struct FrameSpec;
namespace cache {
struct ComposeOptions;
}
namespace notes {
class Notes;
}
}  // namespace vt::compose

namespace vt::compose::prep {

/// Nested-line-style passes: at most this many, each after the first shaping.
inline constexpr std::size_t k_max_nested_passes = 3;
/// Above this many glyphs a paragraph is broken first-fit.
inline constexpr std::size_t k_max_optimum_glyphs = 4000;
/// A drop cap covers at most this many characters.
inline constexpr std::uint32_t k_max_drop_cap_chars = 150;
/// A paragraph of more text than this is made a part at a time, as it is placed: its first this
/// many bytes (on to a character boundary), then twice as many each time placement reaches the
/// part's end, so that placing a long paragraph into a few frames holds the glyphs of a few frames.
inline constexpr std::size_t k_part_bytes = std::size_t{32} << 10;
/// The text at a part's end that the rest of the paragraph could shape, space or hyphenate
/// otherwise: a part keeps no glyph of it, nor of the word reaching into it.
inline constexpr std::size_t k_part_margin = 1024;
/// Glyphs before a part's end that no line placed from the part reaches: first-fit breaking over
/// the part then reads only glyphs the whole paragraph has too, and stays first fit.
inline constexpr std::size_t k_part_reserve = 8192;
/// A list tab this close to an existing stop adds none.
inline constexpr double k_tab_stop_tolerance = 0.000001;

/// The story-wide inputs of preparation, made once per composition (`make`).
struct StoryPrep {
  const doc::Document& document;
  const doc::Story& story;
  const fonts::ScopedFonts& fonts;
  std::span<const FrameSpec> frames;
  /// Every frame's columns in filling order.
  std::span<const std::vector<geom::Rect>> columns;
  const cache::ComposeOptions& options;
  /// `Story::para_ranges`, read once by the composer.
  std::span<const doc::ByteRange> ranges;
  const HyphenExceptions& exceptions;
  /// Per paragraph, the label of a numbered paragraph of a named list, computed when composition
  /// began (may be shorter than the paragraphs).
  std::span<const std::optional<std::string>> named_labels = {};

  // Filled by `make`. What grows with the story is shared by copies: preparing ahead gives each
  // thread a copy of these inputs.
  std::shared_ptr<const std::vector<doc::CharRun>> runs = {};
  std::vector<std::string> hidden_conditions = {};
  bool has_vars = false;
  bool has_xrefs = false;
  /// Endnote marks before each paragraph (empty unless the story holds endnotes).
  std::shared_ptr<const std::vector<std::uint32_t>> endnotes_before = {};
  /// Anchored-object marks before each paragraph (empty unless the story holds objects).
  std::shared_ptr<const std::vector<std::size_t>> objects_before = {};
  /// Text-variable values by page, computed once per distinct page.
  std::map<std::optional<std::uint64_t>, std::shared_ptr<const std::vector<std::string>>> vars = {};
  /// How many times the variables were evaluated.
  std::size_t var_evaluations = 0;
  /// The face of the family and style whose cap height the last paragraph took: paragraphs in a
  /// row mostly share one, and finding a face by name is costly.
  std::string cap_family = {};
  std::string cap_style = {};
  std::optional<fonts::SharedFace> cap_face = {};

  /// Fills the story-wide fields: runs, hidden conditions, and the counts of marks by paragraph.
  void make();
};

/// What preparation carries from one paragraph to the next: the running counter of lists
/// without a name.
struct Carry {
  doc::ListCounter list;
  friend bool operator==(const Carry&, const Carry&) = default;
};

/// Where the cursor stands: its frame (past the last, the last one is taken) and column.
struct Where {
  std::size_t frame = 0;
  std::size_t column = 0;
};

/// A run colour for paragraph rules drawn in "Text Color".
struct TextColour {
  std::string fill;
  float tint = 1.0f;
  friend bool operator==(const TextColour&, const TextColour&) = default;
};

/// The breaker a paragraph is broken with.
enum class BreakerKind : std::uint8_t { optimum, balanced, greedy };

/// A paragraph ready for line placement.
struct PreparedPara {
  std::size_t index = 0;
  std::size_t start = 0;
  std::size_t end = 0;
  doc::ParaProps props;
  doc::CharProps base;
  shape::SubstCtx ctx;
  /// After the drop cap was taken out and the labels put in front.
  std::vector<shape::Glyph> glyphs;
  /// One flag per glyph: a hyphen may follow it.
  std::vector<bool> hyph;
  /// `bidi::paragraph_text` of the glyphs and its bidirectional levels, one per byte.
  std::string bidi_text;
  std::vector<std::uint8_t> levels;
  breaker::Spacing spacing;
  std::vector<LangRange> languages;
  /// The story offset where the drop cap's characters end; the paragraph start without one.
  std::size_t drop_cap_end = 0;
  std::optional<dropcap::DropCap> drop_cap;
  /// The paragraph's tab stops, with the list tab.
  doc::TabStops tabs;
  /// Label glyphs put in front (the lead label's and the list label's), the index of the list
  /// label's tab (its length without one) and how the label aligns.
  std::size_t label_glyphs = 0;
  std::size_t label_tab = 0;
  bool label_has_tab = false;
  doc::ListAlign label_align = doc::ListAlign::left;
  double leading = 0;
  double cap_height = 0;
  /// The leading of the paragraph's last line when its end mark shows.
  bool end_visible = false;
  double end_leading = 0;
  double grid_increment = 0;
  bool grid_align = false;
  /// `leftIndent`, or `rightIndent` for a right-to-left paragraph.
  double start_indent = 0;
  TextColour first_colour;
  TextColour last_colour;
  std::optional<parabox::ParaBox> box;
  /// How often the paragraph was shaped (1 without nested line styles).
  std::size_t shapings = 0;
  /// Made from a part of the paragraph's text (`k_part_bytes`): `glyphs` end before the part's end
  /// and the paragraph goes on past them; its last lines, and any line within `k_part_reserve`
  /// glyphs of the end, must be placed from a larger part.
  bool partial = false;
};

/// The cap height of the face of `props`, in points.
[[nodiscard]] double cap_height_of(const doc::CharProps& props, const fonts::ScopedFonts& fonts);
/// `leading` of the formatting, or its size times `auto_leading` for automatic leading.
[[nodiscard]] double leading_of(const doc::CharProps& props, double auto_leading) noexcept;

/// Where the drop cap ends: min(`chars`, 150) characters of the paragraph text without trailing
/// line feeds, on to the end of their grapheme cluster; `start` without a drop cap.
[[nodiscard]] std::size_t drop_cap_range_end(std::string_view para_text, std::size_t start,
                                             const doc::ParaProps& props, bool vertical);

/// The indent of the lines beside a drop cap: its advances, gap included, less its bearing.
[[nodiscard]] double drop_cap_indent(const dropcap::DropCap& cap) noexcept;

/// The breaker for the glyphs: first-fit for single-line composers, tabs and more than 4000
/// glyphs; balanced for ragged text that asks for it; optimum fit otherwise.
[[nodiscard]] BreakerKind breaker_for(std::span<const shape::Glyph> glyphs, const doc::ParaProps& props,
                                      const breaker::Spacing& spacing) noexcept;

/// Breaks with the chosen breaker.
[[nodiscard]] std::vector<breaker::Break> break_lines(BreakerKind kind, std::span<const shape::Glyph> glyphs,
                                                     const std::vector<bool>& hyph, const breaker::Spacing& spacing,
                                                     const breaker::WidthFn& width, const breaker::TabFn& tab);

/// The ranges of the nested line styles over the lines found: (start, end, style) per entry that
/// names a style, end at the paragraph end for the last line and beyond.
[[nodiscard]] std::vector<overlay::Overlay> nested_line_ranges(std::span<const doc::NestedLineStyle> entries,
                                                               std::span<const breaker::Break> lines,
                                                               std::span<const shape::Glyph> glyphs,
                                                               std::size_t para_start, std::size_t para_end);

/// The rectangle the nested-line-style passes break into: the column, the spanned columns or the
/// first split sub-column. None without columns.
[[nodiscard]] std::optional<geom::Rect> measure_of(std::span<const geom::Rect> columns, std::size_t column,
                                                   const doc::ParaProps& props);

/// Adds a left stop at `listTab` unless one lies within 0.000001 point of it; sorted after.
void add_list_tab(doc::TabStops& tabs, std::optional<double> list_tab);

/// The width and tab functions the breakers get for placement: line k takes free interval k (the
/// measure past them), less the indents and the extra of the drop cap (unless `drop_cap_indent`
/// is off) or of the first line. Breaking starts at glyph `from`, `first` lines being placed.
struct PlacementWidths {
  const PreparedPara& para;
  geom::Rect measure;
  /// Free (left, right) intervals for the next lines, frame coordinates.
  std::span<const std::pair<double, double>> intervals;
  std::size_t from = 0;
  std::size_t first = 0;
  bool drop_cap_indent = true;

  [[nodiscard]] double extra(std::size_t line) const noexcept;
  [[nodiscard]] double width(std::size_t k) const noexcept;
  /// The advance of the tab at glyph `g` of the paragraph, pen `x` on line k.
  [[nodiscard]] double tab(double x, std::size_t k, std::size_t g) const;
};

/// Breaks the glyphs from `w.from` on for placement; glyph indexes of the breaks count from there.
[[nodiscard]] std::vector<breaker::Break> choose_paragraph_breaks(const PlacementWidths& w);

/// Prepares paragraph `index` (not a table paragraph: those give null) with the cursor at `where`.
/// `no_hyphens` are the text positions where the composer forbade hyphens in this paragraph. A
/// paragraph of more than `part` bytes is made from its first `part` bytes when nothing made of
/// them depends on the rest (`PreparedPara::partial`). The record is large and kept on the heap:
/// notes and cells compose again from inside line placement, so the composer's frames stay small.
[[nodiscard]] std::unique_ptr<PreparedPara> prepare(StoryPrep& story, std::size_t index, Where where,
                                                  std::span<const std::uint64_t> no_hyphens, Carry& carry,
                                                  notes::Notes& notes, StyleTable& styles,
                                                  std::size_t part = k_part_bytes);

/// What `prepare` shapes and hyphenates for paragraph `index`, done only to fill the shaping and
/// hyphenation caches (on another thread, with its own story inputs, carry and styles); footnote
/// references are left unnumbered.
void prepare_ahead(StoryPrep& story, std::size_t index, Where where, Carry& carry, StyleTable& styles);

/// Whether paragraph text of these properties gives, from a part of it, the glyphs the whole
/// gives short of the part's end, and lines placed from them read nothing further: no GREP or
/// line style reads ahead, no tab aligns on the text after it, no grid centres the paragraph as a
/// whole, it spans no columns (its bidirectional levels are checked once made).
[[nodiscard]] bool makes_in_parts(const doc::ParaProps& props, std::string_view text) noexcept;

}  // namespace vt::compose::prep
