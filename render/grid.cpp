/*
 * Draws the document grid in two passes of thin filled rectangles. `draw` clips the area to what
 * is visible, asks `direction` which spacing is still wide enough at the current zoom, and has
 * `columns` split the x axis so that each page measures from its own corner. Within a column
 * `line_range` turns an interval into whole line numbers, and a line's number decides whether it
 * is major or minor. `install_grid` hands `draw` to the renderer, reading the settings from the
 * document at each call.
 */
#include "render/grid.h"

#include <algorithm>
#include <cmath>

#include "render/color.h"

namespace vt::render::grid {
namespace {

// Doubles hold every integer up to here exactly, so k + i and the multiple-of-n test stay exact.
constexpr double kExactIntegers = 9007199254740992.0;  // 2^53

struct Direction {
  double spacing = 0;
  double every = 1;  // every n-th line is major
  bool minor = false;
};

std::optional<Direction> direction(double d, std::uint32_t subdivisions, double p) {
  if (!(std::isfinite(d) && d > 0 && std::isfinite(p) && p > 0)) return std::nullopt;
  const double n = std::max<std::uint32_t>(subdivisions, 1);
  if (d / n / p >= kMinPixelsApart) return Direction{d / n, n, n > 1};
  if (d / p >= kMinPixelsApart) return Direction{d, 1, false};
  return std::nullopt;
}

std::uint32_t packed(const doc::Rgb& c) {
  return std::uint32_t{c[0]} | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16;
}

}  // namespace

std::vector<Column> columns(const doc::Spread& spread, double x0, double x1) {
  std::vector<double> cuts{x0, x1};
  for (const auto& page : spread.pages)
    for (const double edge : {page.x, page.x + page.width})
      if (x0 < edge && edge < x1) cuts.push_back(edge);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<Column> out;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    // Looking up the midpoint keeps the question off the page edges, where two pages may meet.
    const auto page = spread.page_at_x((cuts[i] + cuts[i + 1]) / 2);
    if (!page) continue;
    const geom::Rect b = spread.pages[*page].bounds();
    out.push_back({cuts[i], cuts[i + 1], b.x0, b.y0});
  }
  return out;
}

std::optional<std::pair<double, double>> line_range(double start, double end, double origin, double spacing) {
  // The end is exclusive, so columns that touch do not both draw the line on their shared edge: 0
  // to 36 at spacing 12 gives k0 = 0 and k1 = 3 - 1 = 2.
  const double k0 = std::ceil((start - origin) / spacing);
  const double k1 = std::ceil((end - origin) / spacing) - 1;
  if (!std::isfinite(k0) || !std::isfinite(k1)) return std::nullopt;
  if (std::fabs(k0) > kExactIntegers || std::fabs(k1) > kExactIntegers) return std::nullopt;
  if (k1 < k0 || k1 - k0 >= kMaxLineSpan) return std::nullopt;
  return std::pair{k0, k1};
}

void draw(RasterContext& rc, const DrawCx& cx, const doc::Spread& spread, const doc::DocumentGrid& settings,
          const geom::Rect& area) {
  const geom::Rect a = area.intersect(cx.visible);
  if (a.is_empty()) return;
  const double p = cx.pixel;
  const auto vertical = direction(settings.vertical, settings.subdivisions, p);
  const auto horizontal = direction(settings.horizontal, settings.subdivisions, p);
  if (!vertical && !horizontal) return;
  const auto cols = columns(spread, a.x0, a.x1);
  const std::uint32_t rgb = packed(settings.color);
  rc.set_transform(cx.xf);

  // Lines of one class (major or minor) of one direction; `line` makes the rectangle of line k.
  const auto lines = [&](const Direction& dir, bool major, double start, double end, double origin, auto line) {
    if (!major && !dir.minor) return;
    const auto range = line_range(start, end, origin, dir.spacing);
    if (!range) return;
    const auto count = static_cast<std::int64_t>(range->second - range->first) + 1;
    for (std::int64_t i = 0; i < count; ++i) {
      const double k = range->first + static_cast<double>(i);
      // Negative k works too: fmod(-8, 4) compares equal to 0. Without minor lines `every` is 1,
      // so each k counts as major.
      if ((std::fmod(k, dir.every) == 0) != major) continue;
      rc.fill_rect(line(origin + k * dir.spacing));
    }
  };
  // Minors go first so that the opaque majors cover them where they cross.
  for (const bool major : {false, true}) {
    rc.set_paint(SolidPaint{screen_color(rgb, major ? 255 : kMinorAlpha)});
    for (const Column& c : cols) {
      if (vertical)
        lines(*vertical, major, c.x0, c.x1, c.origin_x,
              [&](double x) { return geom::Rect{x - p / 2, a.y0, x + p / 2, a.y1}; });
      if (horizontal)
        lines(*horizontal, major, a.y0, a.y1, c.origin_y,
              [&](double y) { return geom::Rect{c.x0, y - p / 2, c.x1, y + p / 2}; });
    }
  }
}

}  // namespace vt::render::grid

namespace vt::render {

void install_grid(Handoffs& handoffs) {
  handoffs.grid = [](Renderer&, RasterContext& rc, const DrawCx& cx, const doc::Spread& spread, const geom::Rect& area,
                     bool) { grid::draw(rc, cx, spread, cx.doc->settings.grid, area); };
}

}  // namespace vt::render
