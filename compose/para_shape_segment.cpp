// The glyph records of one face over a stretch of text, or of a text standing for it: orientation
// runs of vertical text, each shaped through the word cache or straight from the shaping engine
// into the records, clusters given their text lengths and tracking.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8_short.h"
#include "compose/para_shape_internal.h"

namespace vt::compose::shape::para {

namespace {

// Fills the glyph records of one orientation run from its shaped glyphs, in order. A cluster's
// length runs to the next greater cluster: in sorted output the next group's, otherwise found
// among `clusters`, the sorted distinct ones. Clusters count from the slice. The glyph opening
// each cluster learns its length when the cluster ends, and the cluster's last glyph takes the
// tracking.
struct RecordFill {
  bool upright, marks, substituted, one_style;
  std::uint32_t style;
  std::size_t run_start, run_end;
  double sx, sy, tracking;
  std::string_view src;
  std::uint64_t substituted_start, text_base;
  std::size_t styles_at;  // the offset whose style a substituted text takes
  const fonts::FontFace* face;
  const doc::CharProps* props;
  const StyleRuns* styles;
  Glyph* glyphs = nullptr;
  const std::vector<std::uint64_t>* clusters = nullptr;
  std::size_t placed = 0, open = 0, open_at = 0;
  std::uint64_t open_cluster = 0, prev = 0;

  [[gnu::always_inline]] void close(std::optional<std::uint64_t> following) {
    std::size_t next_at = run_end;
    if (clusters == nullptr) {
      if (following) next_at = run_start + *following;
    } else if (const auto next = std::upper_bound(clusters->begin(), clusters->end(), open_cluster);
               next != clusters->end()) {
      next_at = run_start + *next;
    }
    if (substituted) glyphs[open].replacement = src.substr(open_at, next_at - open_at);
    else glyphs[open].text_len = next_at - open_at;
    if (tracking != 0 && glyphs[placed - 1].ch != 0xAD) glyphs[placed - 1].advance += tracking;
  }
  // The next record, for a glyph of the slice's `cluster`; false, placing nothing, when the
  // cluster falls and no sorted list says where clusters end.
  [[gnu::always_inline]] bool put(std::uint64_t cluster, const ShapedGlyph& sg) {
    const std::size_t at = run_start + cluster;  // offset in `src`
    if (placed == 0 || cluster != prev) {
      if (placed > 0) {
        if (cluster < prev && clusters == nullptr) return false;
        close(cluster);
      }
      open = placed;
      open_at = at;
      open_cluster = cluster;
    }
    prev = cluster;
    Glyph& g = glyphs[placed++];
    g.glyph = sg.glyph;
    g.shaper_flags = sg.flags;
    g.mirrored = sg.mirrored;
    if (upright) {
      g.advance = -(sg.y_advance * sy);
      g.x_offset = -(sg.y_offset * sy);
      g.y_offset = -(sg.x_offset * sx);
    } else {
      g.advance = sg.x_advance * sx;
      g.x_offset = sg.x_offset * sx;
      g.y_offset = -(sg.y_offset * sy);
    }
    g.natural_advance = g.advance;
    const char32_t c = at < src.size() ? utf8::decode_short(src, at).code_point : U' ';
    g.source_ch = c;
    g.ch = g.display_ch = g.class_ch = c;
    g.text_start = substituted ? substituted_start : text_base + at;
    if (c == 0xAD) g.advance = g.natural_advance = 0;
    if (marks && face->glyph_is_mark(sg.glyph)) {
      const doc::CharProps& p = *props;
      g.x_offset += p.h_scale * p.size * std::clamp(p.diacritic_x_offset, -1000.0, 1000.0) / 1000;
      g.y_offset -= p.v_scale * p.size * std::clamp(p.diacritic_y_offset, -1000.0, 1000.0) / 1000;
    }
    g.style = one_style ? style : styles->at(substituted ? styles_at : at);
    return true;
  }
  void finish() {
    if (placed > 0) close(std::nullopt);
  }
};

}  // namespace

const std::vector<ShapedGlyph>& Shaper::replacement_glyphs(const fonts::FontFace& face,
                                                           std::string_view shaped, std::size_t start,
                                                           std::size_t end, Features features, bool upright,
                                                           bool all_caps,
                                                           const std::optional<std::string>& lang) {
  std::string key = word_context_key(features, face.id(), upright, all_caps, lang);
  for (const std::size_t v : {start, end})
    for (int i = 0; i < 8; ++i) key.push_back(static_cast<char>(std::uint64_t(v) >> (8 * i)));
  key.append(shaped);
  auto [it, fresh] = replaced.try_emplace(std::move(key));
  if (fresh) it->second = shape_cached(face, shaped, start, end, features, upright, all_caps, lang);
  return it->second;
}

void Shaper::shape_segment(fonts::FaceRef face, const doc::CharProps& p, const StyleRuns& styles,
                           std::size_t start, std::size_t end,
                           const std::optional<std::string>& replacement) {
  const std::vector<hb_feature_t>& feats = features(p);
  const std::string_view shaped = replacement ? std::string_view(*replacement) : text;
  const std::size_t s = replacement ? 0 : start, e = replacement ? replacement->size() : end;
  // Orientation runs of vertical text.
  struct ORun {
    std::size_t start, end;
    bool upright;
  };
  std::array<std::byte, 256> scratch;
  std::pmr::monotonic_buffer_resource arena(scratch.data(), scratch.size());
  std::pmr::vector<ORun> runs(&arena);
  if (!in.ctx.vertical || p.tate_chu_yoko) {
    runs.push_back({s, e, false});
  } else {
    for (std::size_t pos = s; pos < e;) {
      const utf8::Decoded d = utf8::decode(shaped, pos);
      const char32_t c = d.code_point;
      bool up = upright_in_vertical(c);
      if (in.ctx.rotate_roman && ((c >= 0x21 && c <= 0x7E) || (c >= 0xC0 && c <= 0x24F && u_isalpha(UChar32(c)))))
        up = true;
      if (!runs.empty() && (is_nsm_or_joiner(c) || runs.back().upright == up)) runs.back().end = pos + d.length;
      else runs.push_back({pos, pos + d.length, up});
      pos += d.length;
    }
  }
  const bool all_caps = p.capitalization == doc::Capitalization::all_caps;
  const std::size_t seg_first = out.size();
  const std::optional<std::string> lang = language_of(p);
  const double r = p.size;
  const double tracking = r * p.tracking / 1000 + (p.kerning.kind == doc::KerningKind::manual ? r * p.kerning.value / 1000 : 0);
  for (const ORun& run : runs) {
    std::vector<hb_feature_t> upright_feats;
    Features use = feats;
    if (run.upright) {
      upright_feats = detail::features_of(p, true);
      use = upright_feats;
    }
    const Glyph& proto = prototype(face, p, run.upright);
    // Diacritic offsets of 0 move nothing: the face's mark classes need not be asked.
    const bool diacritics = p.diacritic_x_offset != 0 || p.diacritic_y_offset != 0;
    // The records are made from a block of prototypes, several in one copy (a call per record
    // cost more than the fill), and filled through a pointer, with what every glyph reads in
    // locals: stores through the pointer could otherwise alias them and force reloads.
    const std::size_t first = out.size();
    Glyph* glyphs = nullptr;
    auto grow = [&](std::size_t count) {
      if (count == 0) return;
      constexpr std::size_t k_block = 8;
      const std::size_t n = std::min(count, k_block);
      alignas(Glyph) std::byte store[k_block * sizeof(Glyph)];
      const Glyph* const block = std::uninitialized_fill_n(reinterpret_cast<Glyph*>(store), n, proto) - n;
      for (std::size_t left = count; left > 0;) {
        const std::size_t k = std::min(left, n);
        out.insert(out.end(), block, block + k);
        left -= k;
      }
      glyphs = out.data() + first;
    };
    RecordFill fill{.upright = run.upright,
                    .marks = diacritics,
                    .substituted = replacement.has_value(),
                    .one_style = styles.runs.size() == 1,
                    .style = styles.runs.size() == 1 ? styles.runs.front().second : 0,
                    .run_start = run.start,
                    .run_end = run.end,
                    .sx = proto.font_scale,
                    .sy = proto.font_scale_v,
                    .tracking = tracking,
                    .src = shaped,
                    .substituted_start = base + start,
                    .text_base = base,
                    .styles_at = start,
                    .face = &*face,
                    .props = &p,
                    .styles = &styles};
    // The fill is copied into a local for each loop: stores to the records cannot alias it.
    auto place = [&](std::span<const GlyphPiece> pieces) {
      bool sorted = true;
      std::uint64_t last = 0;
      std::size_t count = 0;
      for (const GlyphPiece& piece : pieces) {
        count += piece.glyphs.size();
        for (const ShapedGlyph& sg : piece.glyphs) {
          sorted = sorted && piece.offset + sg.cluster >= last;
          last = piece.offset + sg.cluster;
        }
      }
      std::vector<std::uint64_t> sorted_clusters;
      if (!sorted) {
        for (const GlyphPiece& piece : pieces)
          for (const ShapedGlyph& sg : piece.glyphs) sorted_clusters.push_back(piece.offset + sg.cluster);
        std::sort(sorted_clusters.begin(), sorted_clusters.end());
        sorted_clusters.erase(std::unique(sorted_clusters.begin(), sorted_clusters.end()), sorted_clusters.end());
      }
      grow(count);
      RecordFill f = fill;
      f.glyphs = glyphs;
      f.clusters = sorted ? nullptr : &sorted_clusters;
      for (const GlyphPiece& piece : pieces)
        for (const ShapedGlyph& sg : piece.glyphs) f.put(piece.offset + sg.cluster, sg);
      f.finish();
      fill = f;
      fill.clusters = nullptr;
    };
    const std::string_view slice = shaped.substr(run.start, run.end - run.start);
    if (replacement) {
      // A whole substituted text (every mapped digit is shaped alone) comes from the word cache,
      // which keeps it from paragraph to paragraph.
      const bool whole_text = run.start == 0 && run.end == shaped.size();
      std::vector<ShapedGlyph> alone;
      if (whole_text) alone = shape_whole_cached(*face, shaped, use, run.upright, all_caps, lang);
      const GlyphPiece whole{whole_text ? alone : replacement_glyphs(*face, shaped, run.start, run.end, use, run.upright,
                                                                     all_caps, lang),
                             0};
      place({&whole, 1});
    } else if (!run.upright && !runs_kept() && !splits_into_words(*face, slice, use, run.upright, all_caps, lang)) {
      // Text the word cache does not take goes from the engine straight into the records, in
      // the order `shape_cached` would give; should its clusters fall, through `place` instead.
      // Runs kept for a composition (prepared ahead) go through `shape_cached_pieces`.
      const ShapeContext around{shaped.substr(0, run.start), shaped.substr(run.end), lang};
      bool in_order = true;
      detail::shape_runs_to(*face, face->shaper(), slice, use, all_caps, around, true,
                            [&](const detail::RunGlyphs& engine) {
                              if (!in_order) return;
                              grow(engine.size());
                              RecordFill f = fill;
                              f.glyphs = glyphs;
                              engine.each([&](const ShapedGlyph& sg) { in_order = in_order && f.put(sg.cluster, sg); });
                              fill = f;
                            });
      if (in_order) {
        fill.finish();
      } else {
        out.resize(first);
        fill.placed = 0;
        shape_cached_pieces(*face, shaped, run.start, run.end, use, run.upright, all_caps, lang, place);
      }
    } else {
      shape_cached_pieces(*face, shaped, run.start, run.end, use, run.upright, all_caps, lang, place);
    }
  }
  if (replacement && out.size() > seg_first) out[seg_first].text_len = end - start;
}

}  // namespace vt::compose::shape::para
