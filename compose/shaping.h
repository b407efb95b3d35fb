#pragma once
// Run shaping: the three shaping operations composition calls (horizontal text with its context,
// vertical text, ruby), the digit and all-caps preparation of their input and the readers of their
// output. The operations share no state between threads (each thread keeps its own buffer), so
// they are safe on any thread. Clusters are UTF-8 byte offsets in the text given to the operation; metrics font units.

#include <hb.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/utf8_short.h"
#include "doc/attr_enums.h"
#include "fonts/face.h"

namespace vt::compose::shape {

/// One glyph out of shaping.
struct ShapedGlyph {
  std::uint64_t cluster = 0;
  /// 0: the character is not mapped.
  std::uint32_t glyph = 0;
  std::int32_t x_advance = 0;
  std::int32_t y_advance = 0;
  std::int32_t x_offset = 0;
  std::int32_t y_offset = 0;
  /// A kashida may be inserted after this glyph.
  bool tatweel = false;
  bool rtl = false;
  /// A one-character cluster of a right-to-left run whose character has a mirror: the engine
  /// showed the mirrored form, which the bidi pass must know to undo it on an even level.
  bool mirrored = false;
  /// The engine's glyph flags (unsafe to break, unsafe to concatenate, safe to insert tatweel).
  std::uint16_t flags = 0;
  friend bool operator==(const ShapedGlyph&, const ShapedGlyph&) = default;
};

/// The text around the text shaped.
struct ShapeContext {
  std::string_view pre;
  std::string_view post;
  /// A language tag such as "en-US".
  std::optional<std::string_view> language;
};

using Features = std::span<const hb_feature_t>;

/// HarfBuzz keeps this many characters of context on each side.
inline constexpr std::size_t k_context_chars = 5;

/// The part of the context shaping reads: at most `k_context_chars` characters of each side
/// nearest the text. Shaping with it gives what shaping with the whole context gives.
[[nodiscard]] ShapeContext read_context(const ShapeContext& ctx);

/// Horizontal text, cut into runs of one direction and script; logical order.
[[nodiscard]] std::vector<ShapedGlyph> shape_with_context(const fonts::FontFace& face, std::string_view text,
                                                          Features features, bool all_caps, const ShapeContext& ctx);
/// Top-to-bottom text as one run; offsets measured from each glyph's vertical origin.
[[nodiscard]] std::vector<ShapedGlyph> shape_vertical(const fonts::FontFace& face, std::string_view text,
                                                      Features features, bool all_caps, const ShapeContext& ctx);
/// Ruby text: runs as `shape_with_context`, no outer context, no language, no all caps.
[[nodiscard]] std::vector<ShapedGlyph> shape(const fonts::FontFace& face, std::string_view text, Features features);

namespace detail {
/// A thread keeps its shaping buffer after a call that needed room for at most this many glyphs
/// (the text's bytes and the context).
inline constexpr std::size_t k_kept_buffer_items = std::size_t{1} << 14;
/// Whether this thread holds a buffer from an earlier call.
[[nodiscard]] bool thread_keeps_buffer();
/// The operations with an explicit shaping font; null takes the character-map fallback of a face
/// the engine cannot open.
[[nodiscard]] std::vector<ShapedGlyph> shape_runs(const fonts::FontFace& face, hb_font_t* font, std::string_view text,
                                                  Features features, bool all_caps, const ShapeContext& ctx,
                                                  bool outer_context);
[[nodiscard]] std::vector<ShapedGlyph> shape_vertical(const fonts::FontFace& face, hb_font_t* font,
                                                      std::string_view text, Features features, bool all_caps,
                                                      const ShapeContext& ctx);

/// Which characters have a mirror; one- and two-byte characters from a table.
struct Mirrors {
  std::array<bool, 0x800> low{};
  [[nodiscard]] static bool beyond(char32_t c);
  /// Whether the glyph alone in its cluster `c` of a right-to-left run of `text` ending at `end`,
  /// the next cluster at `next`, shows the mirrored form of a character: the cluster is that one
  /// character, which has a mirror.
  [[nodiscard]] bool shown(std::string_view text, std::uint64_t c, std::uint64_t next, std::size_t end) const {
    if (c >= end) return false;
    const base::utf8::Decoded d = base::utf8::decode_short(text, c);
    return c + d.length == next && (d.code_point < low.size() ? low[d.code_point] : beyond(d.code_point));
  }
};
[[nodiscard]] const Mirrors& mirrors();

/// One direction run of `shape_runs`, read where its glyphs lie: the engine's output (`info` set),
/// or, when the engine did not give a right-to-left run in its usual order or did not shape it,
/// the glyphs made of it. Valid during the call it is handed to.
struct RunGlyphs {
  const hb_glyph_info_t* info = nullptr;
  const hb_glyph_position_t* pos = nullptr;
  unsigned count = 0;
  bool rtl = false;
  std::string_view text{};  // the text shaped, which the clusters index
  std::size_t end = 0;    // the run's end in it
  std::span<const ShapedGlyph> made{};

  [[nodiscard]] std::size_t size() const noexcept { return info ? count : made.size(); }
  /// Each glyph in turn, as `shape_runs` returns them: right-to-left engine output, whose clusters
  /// never rise, group by group from the end, each group in its own order, a glyph alone in its
  /// group told whether it shows a mirrored character.
  template <class Put>
  void each(Put&& put) const {
    if (info == nullptr) {
      for (const ShapedGlyph& g : made) put(g);
      return;
    }
    auto glyph = [&](unsigned i) {
      ShapedGlyph g;
      g.cluster = info[i].cluster;
      g.glyph = info[i].codepoint;
      g.x_advance = pos[i].x_advance;
      g.x_offset = pos[i].x_offset;
      g.y_offset = pos[i].y_offset;
      g.flags = static_cast<std::uint16_t>(hb_glyph_info_get_glyph_flags(&info[i]));
      g.tatweel = (g.flags & HB_GLYPH_FLAG_SAFE_TO_INSERT_TATWEEL) != 0;
      g.rtl = rtl;
      return g;
    };
    if (!rtl) {
      for (unsigned i = 0; i < count; ++i) put(glyph(i));
      return;
    }
    const Mirrors& m = mirrors();
    for (unsigned stop = count; stop > 0;) {
      unsigned begin = stop - 1;
      while (begin > 0 && info[begin - 1].cluster == info[stop - 1].cluster) --begin;
      if (stop - begin == 1) {
        // Groups met in turn differ in cluster, so a group of one glyph is alone in its cluster.
        ShapedGlyph g = glyph(begin);
        g.mirrored = m.shown(text, g.cluster, begin > 0 ? info[begin - 1].cluster : end, end);
        put(g);
      } else {
        for (unsigned i = begin; i < stop; ++i) put(glyph(i));
      }
      stop = begin;
    }
  }
};

struct RunSink {
  void* use;
  void (*call)(void* use, const RunGlyphs& run);
};
/// `shape_runs`, each direction run handed to `sink` in text order instead of collected. `sink`
/// must not shape: the thread's buffer holds the run.
void shape_runs_to(const fonts::FontFace& face, hb_font_t* font, std::string_view text, Features features,
                   bool all_caps, const ShapeContext& ctx, bool outer_context, RunSink sink);
template <class Use>
void shape_runs_to(const fonts::FontFace& face, hb_font_t* font, std::string_view text, Features features,
                   bool all_caps, const ShapeContext& ctx, bool outer_context, Use&& use) {
  shape_runs_to(face, font, text, features, all_caps, ctx, outer_context,
                RunSink{&use, [](void* u, const RunGlyphs& run) { (*static_cast<std::remove_reference_t<Use>*>(u))(run); }});
}
}  // namespace detail

/// The first character of the character's full upper-case mapping; the character itself when the
/// mapping is empty. "ß" gives "S".
[[nodiscard]] char32_t caps_char(char32_t ch);

/// The text of story bytes [start, end) with every digit mapped by the run's digits setting. Under
/// "default" the digits follow the last strong character (L, R or AL) before them in the paragraph.
[[nodiscard]] std::string digits_text(std::string_view story, std::size_t start, std::size_t end,
                                      doc::Digits digits, std::string_view language);

/// Appends a piece's glyphs to a longer text's, each cluster moved by the piece's start.
void append_rebased(std::vector<ShapedGlyph>& out, std::span<const ShapedGlyph> piece, std::uint64_t start);
/// The first cluster greater than `pos`; none past the last.
[[nodiscard]] std::optional<std::uint64_t> next_cluster(std::span<const ShapedGlyph> glyphs, std::uint64_t pos);

using FeatureList = std::shared_ptr<const std::vector<hb_feature_t>>;
using FamilyFeatures = std::map<std::string, FeatureList, std::less<>>;
/// The family's extra features; null when it has none.
[[nodiscard]] FeatureList family_features(const FamilyFeatures& map, std::string_view family);

/// Whether a glyph with positive advance shows a printable character (code point ≥ 32, and below
/// 127 or from 160); `text` is the text the clusters index.
[[nodiscard]] bool shows_text(std::span<const ShapedGlyph> glyphs, std::string_view text);

}  // namespace vt::compose::shape
