/*
 * Gathers glyphs into text runs and later gives those runs their prepared fonts. Each glyph either
 * extends the open run or closes it and starts another, so the caller has to take the run that add
 * hands back and call flush after the last glyph, or the final run is lost. A new run carries a
 * font that holds just its key; set_fonts looks that key up once the items are complete.
 */
#include "prepress/flatten/pdf/text.h"

#include <algorithm>
#include <cmath>

namespace vt::prepress::flatten::pdf {

namespace {

void set_group_fonts(GroupItem& g, const std::map<FontKey, std::optional<Shared<TextFont>>>& fonts, std::size_t depth);

void set_fonts_at(std::vector<Item>& items, const std::map<FontKey, std::optional<Shared<TextFont>>>& fonts,
                  std::size_t depth) {
  // Lists come from the reader, which nests at most k_max_group_depth deep.
  if (depth > k_max_group_depth) return;
  for (auto& item : items) {
    if (auto* t = std::get_if<TextItem>(&item)) {
      if (!t->font) continue;
      const auto it = fonts.find((*t->font)->key);
      if (it == fonts.end() || !it->second) t->font.reset();
      else t->font = *it->second;
    } else if (auto* g = std::get_if<GroupItem>(&item)) {
      set_group_fonts(*g, fonts, depth + 1);
    }
  }
}

void set_group_fonts(GroupItem& g, const std::map<FontKey, std::optional<Shared<TextFont>>>& fonts,
                     std::size_t depth) {
  if (g.mask) set_group_fonts(g.mask->group, fonts, depth + 1);
  set_fonts_at(g.items, fonts, depth);
}

}  // namespace

std::optional<ClosedRun> RunBuilder::add(RunGlyph glyph) {
  const auto& t = glyph.transform;
  const std::array<double, 4> m{t.a, t.b, t.c, t.d};
  bool continues = false;
  if (run_) {
    double largest = 0;
    for (const double v : run_->matrix) largest = std::max(largest, std::abs(v));
    continues = run_->font == glyph.font && run_->alpha == glyph.alpha && run_->item.paint == glyph.paint &&
                run_->item.overprint == glyph.overprint;
    // The tolerance follows the run's own matrix: with 12 as its largest entry it is 1.2e-5. The
    // comparison is with the run's first glyph, so small drifts cannot add up along a run.
    for (std::size_t i = 0; continues && i < 4; ++i)
      continues = std::abs(m[i] - run_->matrix[i]) <= 1e-6 * largest;
  }
  std::optional<ClosedRun> closed;
  if (!continues) {
    closed = flush();
    // The root of the determinant becomes the size and is divided out of the matrix: 12, 0, 0, -12
    // gives size 12 and 1, 0, 0, -1.
    const double s = std::sqrt(std::abs(m[0] * m[3] - m[1] * m[2]));
    // Negating the comparison also turns away a NaN scale, which would pass a plain s <= test.
    if (!(s > 2.22e-16) || !std::isfinite(s) || !std::isfinite(t.e) || !std::isfinite(t.f)) return closed;
    Run run;
    run.font = glyph.font;
    run.alpha = glyph.alpha;
    run.matrix = m;
    run.item.matrix = {m[0] / s, m[1] / s, m[2] / s, m[3] / s, t.e, t.f};
    run.item.size = static_cast<float>(s);
    run.item.paint = std::move(glyph.paint);
    run.item.overprint = glyph.overprint;
    run.item.text = std::string();
    if (glyph.font) run.item.font = Shared<TextFont>(TextFont{{}, *glyph.font, 0});
    run.inverse = run.item.matrix.inverse();
    run_ = std::move(run);
  }
  TextItem& item = run_->item;
  const std::size_t start = item.text->size();
  if (glyph.text) item.text->append(*glyph.text);
  // Origins are kept in the run's own unscaled space, so its first glyph lies at 0, 0 up to
  // rounding.
  const auto origin = run_->inverse * ::vt::geom::Point{t.e, t.f};
  item.glyphs.push_back({origin.x, origin.y, start, item.text->size(), glyph.glyph});
  item.outline.extend(glyph.outline);
  return closed;
}

std::optional<ClosedRun> RunBuilder::flush() {
  if (!run_) return std::nullopt;
  ClosedRun out{std::move(run_->item), run_->alpha};
  run_.reset();
  // Must follow the move into out; a run whose glyphs all came without text ends up here.
  if (out.item.text && out.item.text->empty()) out.item.text.reset();
  return out;
}

void set_fonts(std::vector<Item>& items, const std::map<FontKey, std::optional<Shared<TextFont>>>& fonts) {
  set_fonts_at(items, fonts, 0);
}

}  // namespace vt::prepress::flatten::pdf
