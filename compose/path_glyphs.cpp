/*
 * Sets composed lines along a path, one inked glyph at a time. path_placements finds where the
 * middle of a glyph's advance falls on the path and builds a transform that lays the outline on
 * its straight line through on_line, then turns and moves it onto the path. path_glyphs runs that
 * pass and joins the transformed outlines by style index, in the order the styles first appear.
 */
#include "compose/path_glyphs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "compose/path_text.h"
#include "fonts/db.h"
#include "geom/warp.h"

namespace vt::compose {

namespace {

/// The glyph's outline on the straight line: scaled, slanted by the style's skew, placed, then
/// turned by the style's shatai.
geom::Affine on_line(const PlacedGlyph& g, const RunStyle* style, double baseline) {
  const double skew = style ? style->skew : 0.0;
  const double shear = skew == 0.0 ? 0.0 : std::tan(skew * std::numbers::pi / 180.0);
  const geom::Affine scale{g.scale_x, 0, -shear * g.scale_y, g.scale_y, 0, 0};
  geom::Affine m = geom::Affine::translate({g.x, baseline + g.y}) * scale;
  if (style) {
    if (const auto shatai = style->shatai_xf(g, baseline)) m = *shatai * m;
  }
  return m;
}

}  // namespace

std::vector<PathGlyph> path_placements(std::span<const Line> lines, std::span<const RunStyle> styles,
                                       const geom::BezPath& path, const doc::PathType& options) {
  std::vector<PathGlyph> out;
  const geom::warp::PathWarp warp(path, options.flip);
  fonts::FontDb& db = fonts::FontDb::global();
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const Line& line = lines[li];
    const double reference = on_path_y(line, options.align);
    for (std::size_t gi = 0; gi < line.glyphs.size(); ++gi) {
      const PlacedGlyph& g = line.glyphs[gi];
      if (!g.inked) continue;
      fonts::SharedPath outline = db.outline(*g.face, g.glyph);
      if (!outline || outline->is_empty()) continue;
      const double mid = g.x + g.advance / 2;
      const std::optional<geom::warp::WarpPosition> at = warp.at(options.start + mid);
      // A middle with no position on the path drops the glyph. With start 10, x 20 and advance 6,
      // the distance asked for is 33.
      if (!at) continue;
      // An index past the end leaves style null, and on_line then applies neither skew nor shatai.
      const RunStyle* style = g.style < styles.size() ? &styles[g.style] : nullptr;
      const double c = std::cos(at->angle), s = std::sin(at->angle);
      // Read from right to left: the glyph's middle at the reference height goes to the origin,
      // turns by the path's angle and moves to the path point.
      const geom::Affine onto_path = geom::Affine::translate({at->point.x, at->point.y}) *
                                     geom::Affine{c, s, -s, c, 0, 0} *
                                     geom::Affine::translate({-mid, -reference});
      out.push_back({li, gi, g.style, std::move(outline), onto_path * on_line(g, style, line.baseline)});
    }
  }
  return out;
}

std::vector<StyledOutline> path_glyphs(std::span<const Line> lines, std::span<const RunStyle> styles,
                                       const geom::BezPath& path, const doc::PathType& options) {
  std::vector<StyledOutline> out;
  for (const PathGlyph& p : path_placements(lines, styles, path, options)) {
    auto it = std::find_if(out.begin(), out.end(), [&](const StyledOutline& o) { return o.style == p.style; });
    if (it == out.end()) it = out.insert(out.end(), StyledOutline{p.style, {}});
    it->outline.extend(p.outline->transformed(p.transform));
  }
  return out;
}

}  // namespace vt::compose
