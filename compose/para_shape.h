#pragma once
// Paragraph shaping: one paragraph of a story, its character formatting resolved, turned into one
// flat list of shaped glyphs in text order. Three stages: the paragraph is cut into pieces of one
// resolved character record (overlays of nested, GREP and drop-cap styles laid over the runs,
// automatic tate-chu-yoko, hidden text, note reference marks); neighbouring pieces that shape alike
// are shaped as one run (digits, special characters and their substitution texts, font fallback,
// the shaping engine through the word cache, then optical kerning, aki and tsume, shatai and
// jidori); then the paragraph passes fit and collapse tate-chu-yoko and reserve room for ruby
// (`ruby.h`). Every piece's drawing style is interned into the story's style table and each glyph
// carries its index.
//
// Shaping never fails and keeps no state but the word cache (`word_cache.h`).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compose/overlay.h"
#include "compose/shape.h"
#include "compose/styles.h"
#include "doc/char_attrs.h"
#include "doc/nested_styles.h"

namespace vt::doc {
class Story;
struct Styles;
}  // namespace vt::doc
namespace vt::fonts {
class ScopedFonts;
}

namespace vt::compose::shape {

/// An anchored object's size as the line must make room for it.
struct ObjectSpec {
  bool inline_object = false;
  /// Inline objects: the offset of the object's bottom from the baseline, positive upwards.
  double offset = 0;
  std::size_t index = 0;
  double width = 0;
  double height = 0;
  /// Objects above the line.
  double extra_height = 0;
  /// Custom-positioned objects take no room in the line.
  bool custom = false;
};

/// What the special characters of one paragraph show; built per paragraph, only read here.
struct SubstCtx {
  std::vector<std::string> hidden_conditions;
  std::optional<std::string> page_name;
  std::optional<std::string> section_marker;
  std::optional<std::string> footnote_ref_style;
  std::vector<std::string> variables;
  /// By the story offset of the mark.
  std::map<std::size_t, std::string> note_labels;
  std::map<std::size_t, std::string> xref_texts;
  std::map<std::size_t, ObjectSpec> objects;
  std::uint32_t auto_tcy_digits = 0;
  bool vertical = false;
  bool auto_tcy_roman = false;
  bool rotate_roman = false;
  doc::Position footnote_ref_position = doc::Position::superscript;
};

struct ParaInput {
  const doc::Story& story;
  /// The paragraph's index and its first byte in the story text.
  std::size_t para = 0;
  std::size_t para_start = 0;
  std::span<const doc::NestedStyle> nested = {};
  std::span<const doc::GrepStyle> greps = {};
  /// Ranges in story offsets, laid over first.
  std::span<const overlay::Overlay> extra_overlays = {};
  /// Story offset where the drop-cap characters end (the paragraph start without a drop cap).
  std::size_t dropcap_end = 0;
  std::string_view dropcap_style = {};
  const fonts::ScopedFonts& fonts;
  const doc::Styles& styles;
  const doc::CharProps& base;
  const SubstCtx& ctx;
  double auto_leading = 1.2;
  double sup_size = 58.3;
  double sup_position = 33.3;
  double sub_size = 58.3;
  double sub_position = 33.3;
  /// Characters the chosen face lacks come from fallback faces in every run.
  bool fallback = false;
  /// Only the paragraph's first this many bytes are shaped (a character boundary).
  std::size_t text_limit = static_cast<std::size_t>(-1);
};

struct ShapedPara {
  std::vector<Glyph> glyphs;
  /// Story offsets of the paragraph shaped.
  std::size_t start = 0;
  std::size_t end = 0;
};

/// Maximal digit (and, when asked, Latin letter) runs set across vertical text: at most this many.
inline constexpr std::uint32_t k_max_auto_tcy = 10;
/// Jidori widths, in ems.
inline constexpr std::uint32_t k_max_jidori = 10'000;

[[nodiscard]] ShapedPara shape_para(const ParaInput& in, StyleTable& table);

/// The glyph a line ending after `g` at a hyphenation point gets: the face's hyphen (U+002D, else
/// U+2010, else glyph 0) right after the glyph's text, without text of its own.
[[nodiscard]] Glyph hyphen_after(const Glyph& g);

/// Whether a language name or code is English: a name starting "English", or a tag whose primary
/// subtag is "en".
[[nodiscard]] bool is_english(std::string_view language);

namespace detail {
/// The runs of the paragraph's text under the story's character formats: (story start, end, format).
struct FormatRun {
  std::size_t start = 0;
  std::size_t end = 0;
  const doc::CharFormat* format = nullptr;
};
[[nodiscard]] std::vector<FormatRun> para_runs(const doc::Story& story, std::size_t start, std::size_t end);
/// The shaping features of a character record (upright: of an upright run of vertical text).
[[nodiscard]] std::vector<hb_feature_t> features_of(const doc::CharProps& props, bool upright);
/// Ranges set automatically as tate-chu-yoko, offsets in `text`.
[[nodiscard]] std::vector<std::pair<std::size_t, std::size_t>> auto_tcy_ranges(std::string_view text,
                                                                             std::uint32_t count, bool roman);
}  // namespace detail

}  // namespace vt::compose::shape
