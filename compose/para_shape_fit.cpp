// What shaping's glyphs are fitted to once a run or the paragraph is shaped: optical kerning, aki and
// tsume, shatai and jidori over each run, then tate-chu-yoko groups fitted to an em and collapsed
// into one upright cell.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "compose/optical.h"
#include "compose/para_shape_internal.h"
#include "compose/shatai.h"

namespace vt::compose::shape::para {

// The run is every glyph from index first to the end of out, so this must be called before another
// run is appended. The span points into out, which must not grow meanwhile. Jidori comes last
// because it measures the advances the earlier steps have changed.
void Shaper::finish_run(const doc::CharProps& p, std::size_t first) {
  std::span<Glyph> run(out.data() + first, out.size() - first);
  if (run.empty()) return;
  if (p.kerning.kind == doc::KerningKind::optical) optical::kern_run(in.fonts, run, p.tracking / 1000 * p.size);
  const double e = p.size * p.h_scale;
  const double tsume = std::clamp(p.tsume, 0.0, 1.0);
  // Unset and negative values count as no aki, and larger ones stop at 100 ems.
  auto aki = [](const doc::OptNumber& v) { return v && *v >= 0 ? std::min(*v, 100.0) : 0.0; };
  const double a = aki(p.leading_aki) * e, t = aki(p.trailing_aki) * e;
  if (a != 0 || t != 0 || tsume != 0) {
    for (Glyph& g : run) {
      // Zero-advance glyphs such as combining marks are skipped, as widening them would part them
      // from their base.
      if (!(g.advance > 0) || !printable(g.ch)) continue;
      double l = 0, r = 0;
      if (tsume != 0 && !is_white(g.ch)) {
        if (fonts::SharedPath path = in.fonts.outline(*g.face, g.glyph)) {
          if (auto box = path->bounding_box()) {
            // l and r are the blank space left and right of the ink, clamped so that together they
            // never exceed the advance. With advance 10, ink from 1 to 8 and tsume 0.5, l = 1 and
            // r = 2: the advance becomes 8.5 and the offset -0.5.
            l = std::clamp(g.x_offset + box->x0 * g.font_scale, 0.0, g.advance);
            r = std::clamp(g.advance - g.x_offset - box->x1 * g.font_scale, 0.0, g.advance - l);
          }
        }
      }
      g.advance += (a + t) - tsume * (l + r);
      g.x_offset += a - tsume * l;
    }
  }
  shatai::fit_advances(run, p);
  if (p.jidori != 0 && std::all_of(run.begin(), run.end(), [](const Glyph& g) { return printable(g.ch); })) {
    const double target = p.size * p.h_scale * std::min<std::uint32_t>(p.jidori, k_max_jidori);
    double sum = 0;
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < run.size(); ++i) {
      sum += run[i].advance;
      // Only glyphs that carry text start a unit; those with no text length stay with the one
      // before and get no space of their own.
      if (run[i].text_len != 0) starts.push_back(i);
    }
    if (starts.size() >= 2) {
      const double add = (target - sum) / double(starts.size() - 1);
      // The space goes on the glyph before each later start, so none follows the last unit. At
      // size 10 and jidori 5, three characters of 10 have 50 to fill and get 10 after the first
      // two. A run wider than the target is tightened instead.
      for (std::size_t k = 1; k < starts.size(); ++k) run[starts[k] - 1].advance += add;
    } else if (starts.size() == 1) {
      Glyph& g = run[starts[0]];
      g.advance += target - sum;
      g.x_offset += (target - sum) / 2;
    }
    for (std::size_t i = 0; i + 1 < run.size(); ++i) run[i].break_class = 0;
  }
}

void Shaper::fit_auto_tcy() {
  for (const auto& [a, b] : auto_tcy) {
    double sum = 0, size = 0;
    std::vector<Glyph*> group;
    for (Glyph& g : out) {
      // The ranges are offsets in the paragraph text while glyphs carry story offsets, hence base.
      if (g.text_start >= base + a && g.text_start < base + b) {
        group.push_back(&g);
        sum += g.advance;
        size = std::max(size, g.size);
      }
    }
    const double w = sum > 0 ? size / sum : 1;
    // Groups are only narrowed: three digits of advance 6 at size 12 make 18, so w is 2/3 and each
    // advance becomes 4. The size field stays, and collapse_tcy reads it for the cell's height.
    if (w > 0 && w < 1) {
      for (Glyph* g : group) {
        g->font_scale *= w;
        g->advance *= w;
        g->x_offset *= w;
      }
    }
  }
}

// Centres each group across the line and shares one cell's height among its glyphs. Two digits of
// advance 5 at size 12 get x places -5 and 0, y places 6 and 0, and advances of 6 each, before any
// offsets of their own.
void Shaper::collapse_tcy() {
  // Only vertical text sets the groups (`metrics_glyph`): horizontal text has none to undo.
  if (!in.ctx.vertical) return;
  for (std::size_t i = 0; i < out.size();) {
    if (!out[i].tcy) {
      ++i;
      continue;
    }
    std::size_t j = i;
    double k = 0, l = 0;
    while (j < out.size() && out[j].tcy) {
      k += out[j].advance;
      l = std::max(l, out[j].size);
      ++j;
    }
    const double n = double(j - i);
    double before = 0;
    for (std::size_t m = i; m < j; ++m) {
      Glyph& g = out[m];
      // Kept before it is overwritten, since the next glyph's place across the line depends on the
      // old width. The x offset moves into the place and is then zeroed so that it does not count
      // twice.
      const double advance = g.advance;
      g.tcy = Glyph::TcyPlace{-k / 2 + before + g.x_offset + g.tcy_x_offset,
                              l / 2 - (l / n) * double(m - i) + g.tcy_y_offset, l};
      before += advance;
      g.advance = l / n;
      g.x_offset = 0;
    }
    i = j;
  }
}

}  // namespace vt::compose::shape::para
