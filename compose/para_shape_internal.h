#pragma once
// The paragraph shaper's state, for this folder's sources only: its stages (pieces, runs, the glyph
// records of one face, the spacing and tate-chu-yoko passes after shaping) each take a file of
// their own and share the one shaper a paragraph is shaped with, and the character tests below.

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "compose/para_shape.h"
#include "compose/shaping.h"
#include "compose/word_cache.h"
#include "doc/composite_font.h"
#include "fonts/db.h"

namespace vt::compose::shape::para {

namespace utf8 = base::utf8;

// A range with one resolved character record.
struct Piece {
  doc::CharProps props;
  bool fallback = false;
  std::size_t start = 0;  // offsets in the paragraph text
  std::size_t end = 0;
  std::uint32_t style = 0;
  bool hidden = false;
  // A footnote mark set in a composite font: shaped from its label.
  bool substituted = false;
};

// (offset in the paragraph text, style index) of each piece of a run.
struct StyleRuns {
  std::vector<std::pair<std::size_t, std::uint32_t>> runs;
  [[nodiscard]] std::uint32_t at(std::size_t offset) const {
    if (runs.empty()) return 0;
    if (runs.size() == 1) return runs.front().second;
    auto it = std::upper_bound(runs.begin(), runs.end(), offset,
                               [](std::size_t o, const auto& r) { return o < r.first; });
    return it == runs.begin() ? runs.front().second : std::prev(it)->second;
  }
};

// The bidirectional class; ASCII, most of the text, without asking ICU (letters L, the rest neutral
// for what shaping asks: no ASCII character is R, AL or NSM), and the rest of one- and two-byte
// UTF-8 from a table ICU filled once.
// The table is filled when the program starts, so that the character loops read it unguarded.
extern const std::array<std::uint8_t, 0x800> k_low_directions;
inline UCharDirection direction_of(char32_t c) {
  if (c < 0x80) return ((c | 0x20) >= U'a' && (c | 0x20) <= U'z') ? U_LEFT_TO_RIGHT : U_OTHER_NEUTRAL;
  return c < k_low_directions.size() ? static_cast<UCharDirection>(k_low_directions[c])
                                     : u_charDirection(static_cast<UChar32>(c));
}

inline bool is_nsm_or_joiner(char32_t c, UCharDirection dir) {
  return c == 0x200C || c == 0x200D || dir == U_DIR_NON_SPACING_MARK;
}
inline bool is_nsm_or_joiner(char32_t c) { return is_nsm_or_joiner(c, direction_of(c)); }

// The characters digit mapping changes: ASCII, Arabic-Indic and extended Arabic-Indic digits.
inline bool is_digit(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= 0x660 && c <= 0x669) || (c >= 0x6F0 && c <= 0x6F9);
}

inline bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

inline bool is_white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

inline bool printable(char32_t c) { return !is_control(c); }

// Characters shown as a zero-advance control glyph.
inline bool is_control_mark(char32_t c) {
  return (c >= 0xE002 && c <= 0xE006) || c == 0xE009 || c == 0xE00B || c == 0xE00D ||
         (c >= 0xE010 && c <= 0xE012) || c == U'\t' || c == 0x2028;
}

inline bool is_special(char32_t c) {
  return c == 0xE000 || c == 0xE001 || c == 0xE007 || c == 0xE008 || c == 0xE00A || c == 0xE00C || c == 0xE00E ||
         c == 0xE00F || (c >= doc::k_first_variable && c <= doc::k_last_variable) || is_control_mark(c);
}

// A language name with its tag and the tag's pooled text. What a name was found to have it keeps:
// tags are never taken back, pooled texts never freed.
struct NamedTag {
  std::string name;
  std::optional<std::string> tag;
  TextRef ref;
  bool known = false;
};

// One paragraph being shaped: the glyphs made so far and what its stages look up repeatedly.
struct Shaper {
  const ParaInput& in;
  StyleTable& table;
  std::string_view text;  // the paragraph, without its line feed
  std::size_t base = 0;   // story offset of text[0]
  std::vector<Glyph> out;
  std::vector<std::pair<std::size_t, std::size_t>> auto_tcy;
  // The last language name's tag: a paragraph's runs mostly share one language.
  mutable NamedTag language;

  const std::optional<std::string>& language_of(const doc::CharProps& p) const;
  TextRef language_ref(const doc::CharProps& p) const;

  // Stage 1, styled spans (para_shape_styled_spans.cpp).
  std::vector<overlay::Overlay> collect_overlays() const;
  std::vector<Piece> resolve_pieces();
  const doc::CharProps& base_for_mark() const { return in.base; }

  struct EntryRun {
    std::size_t start, end;
    const doc::CompositeFontEntry* entry;
  };
  // Entries are the same when all but their character lists agree; no entry equals no entry.
  static bool same_entry(const doc::CompositeFontEntry* a, const doc::CompositeFontEntry* b);
  static std::vector<EntryRun> composite_parts(const doc::CompositeFont& font, std::string_view t, std::size_t start,
                                               std::size_t end);
  doc::CharProps composite_props(const doc::CharProps& p, const doc::CompositeFontEntry& e) const;
  void substituted_glyphs(const Piece& p);

  // Stage 2, runs (para_shape_runs.cpp).
  void shape_pieces(std::vector<Piece>& pieces);
  void hidden_glyphs(const Piece& p);
  Glyph metrics_glyph(fonts::FaceRef ref, const doc::CharProps& p, bool upright) const;
  Glyph control_glyph(fonts::FaceRef face, const doc::CharProps& p, std::uint32_t style, std::size_t pos,
                      std::size_t len, char32_t ch) const;

  // The record prototypes of the run being shaped, by face and orientation: its segments and
  // digits share its character record, which stays put while it is shaped.
  struct Prototype {
    std::uint32_t face;
    bool upright;
    Glyph glyph;
  };
  const doc::CharProps* run_props = nullptr;
  std::vector<Prototype> run_protos{};
  Glyph other_proto{};
  std::optional<std::vector<hb_feature_t>> run_feats{};
  std::vector<hb_feature_t> other_feats{};

  const std::vector<hb_feature_t>& features(const doc::CharProps& p);
  const Glyph& prototype(fonts::FaceRef face, const doc::CharProps& p, bool upright);
  void shape_run(const doc::CharProps& p, const StyleRuns& styles, bool fallback, std::size_t start, std::size_t end);

  // A run's mapped digits repeat. The records of each, made once, differ in the run only by their
  // text position and style.
  struct MappedDigit {
    char32_t from, to;
    std::uint32_t face;
    std::vector<Glyph> glyphs;
  };
  // Out of line: the character loop of `shape_run` keeps its registers.
  [[gnu::noinline]] void mapped_digit(fonts::FaceRef f, const doc::CharProps& p, const StyleRuns& styles,
                                      std::size_t pos, std::size_t len, char32_t c, char32_t mapped,
                                      std::vector<MappedDigit>& made_in_run);
  template <class FaceFor>
  void special(fonts::FaceRef primary, const doc::CharProps& p, const StyleRuns& styles, std::size_t pos,
               std::size_t len, char32_t c, doc::Digits digits, FaceFor&& face_for);
  template <class FaceFor>
  void shape_substitution(fonts::FaceRef primary, const doc::CharProps& p, const StyleRuns& styles,
                          std::size_t pos, std::size_t len, std::string_view shown, FaceFor&& face_for);

  // The glyph records of one face (para_shape_segment.cpp).

  // Parts of substituted texts (orientation runs of vertical text) repeat within a paragraph:
  // each distinct one is shaped once per call, keyed by all that its shaping reads.
  std::unordered_map<std::string, std::vector<ShapedGlyph>> replaced{};
  const std::vector<ShapedGlyph>& replacement_glyphs(const fonts::FontFace& face, std::string_view shaped,
                                                     std::size_t start, std::size_t end, Features features,
                                                     bool upright, bool all_caps,
                                                     const std::optional<std::string>& lang);
  // One face over text [start, end), or over `replacement` standing for those bytes.
  void shape_segment(fonts::FaceRef face, const doc::CharProps& p, const StyleRuns& styles, std::size_t start,
                     std::size_t end, const std::optional<std::string>& replacement);

  // After shaping (para_shape_fit.cpp).
  // Optical kerning, aki and tsume, shatai and jidori over the glyphs a run made.
  void finish_run(const doc::CharProps& p, std::size_t first);
  // Stage 3.
  void fit_auto_tcy();
  void collapse_tcy();
};

}  // namespace vt::compose::shape::para
