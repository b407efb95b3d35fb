// The CMYK blending path of a spread: the area that holds transparency is drawn twice with the
// plate cell set (once for the cyan-magenta-yellow composite, once for black), so that blends mix
// ink coverage, and the two passes are recombined into sRGB through the CMYK → sRGB table. The
// rest of the spread is drawn normally around that area.

#include <algorithm>
#include <cmath>

#include "render/blendspace.h"
#include "render/color.h"
#include "render/color_tables.h"
#include "render/fx.h"
#include "render/renderer.h"

namespace vt::render {

namespace {

bool blends(const doc::Document& doc, const doc::Item& item, const RenderOptions& options) {
  bool uses = false;
  return !inspect_item(doc, item, options, 0, uses) || uses;
}

/// Puts the plate cell back when a pass ends, however it ends.
class PlateScope {
 public:
  explicit PlateScope(std::uint8_t plate) : previous_(std::exchange(cells::plate(), plate)) {}
  ~PlateScope() { cells::plate() = previous_; }
  PlateScope(const PlateScope&) = delete;
  PlateScope& operator=(const PlateScope&) = delete;

 private:
  std::optional<std::uint8_t> previous_;
};

}  // namespace

double transparent_reach(const doc::Item& item) {
  double reach = 0;
  item.walk([&](const doc::Item& i) { reach = std::max(reach, fx::outset(i) + i.stroke->extent()); });
  return reach;
}

std::optional<geom::Rect> transparent_area(const doc::Document& doc, doc::SpreadRef ref, const RenderOptions& options) {
  const doc::Spread* spread = doc.spread(ref);
  if (!spread) return geom::Rect{};
  std::vector<geom::Rect> bounds;
  std::optional<geom::Rect> area;
  for (const auto& item : spread->items) {
    if (!layer_drawn(doc, item->layer, options)) continue;
    const double grow = transparent_reach(*item) + 2;
    const geom::Rect b = item->bounds().inflate(grow, grow);
    bounds.push_back(b);
    if (blends(doc, *item, options)) area = area ? area->union_with(b) : b;
  }
  if (!each_parent_item_shown(doc, ref, [&](const doc::Item& item) {
        return !(layer_drawn(doc, item.layer, options) && blends(doc, item, options));
      }))
    return std::nullopt;
  if (!area) return geom::Rect{};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& b : bounds)
      if (rect_overlaps(b, *area)) {
        const geom::Rect u = area->union_with(b);
        grew = grew || u != *area;
        area = u;
      }
  }
  return area;
}

std::optional<PremulImage> draw_cmyk_spread(Renderer& renderer, const DrawCx& cx, doc::SpreadRef ref,
                                            std::uint32_t width, std::uint32_t height, const geom::Affine& xf,
                                            std::uint8_t plate) {
  RenderOptions options = *cx.options;
  options.plate = plate;
  const PlateScope scope(plate);
  auto made = RasterContext::make(width, height, renderer.threads());
  if (!made) return std::nullopt;
  DrawCx pass = cx;
  pass.options = &options;
  pass.xf = xf;
  pass.threaded = made->splits_work();
  renderer.draw_spread(*made, pass, ref);
  made->flush();
  PremulImage out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0)};
  made->render_into(out.rgba);
  return out;
}

bool cmyk_spread(Renderer& renderer, RasterContext& rc, const DrawCx& cx, doc::SpreadRef ref) {
  const doc::Document& doc = *cx.doc;
  if (!uses_cmyk(doc, ref, *cx.options)) return false;
  const double W = rc.width(), H = rc.height();
  geom::Rect device{0, 0, W, H};
  if (const auto area = transparent_area(doc, ref, *cx.options)) {
    const geom::Rect d = cx.xf.transform_rect_bbox(*area);
    // The near corner is kept on the pixmap too: a pass reaching far off it would be drawn for
    // nothing and could pass the pixmap limits.
    device = {std::clamp(std::floor(d.x0) - 1, 0.0, W), std::clamp(std::floor(d.y0) - 1, 0.0, H),
              std::clamp(std::ceil(d.x1) + 1, 0.0, W), std::clamp(std::ceil(d.y1) + 1, 0.0, H)};
  }
  RenderOptions inner = *cx.options;
  inner.background.reset();
  inner.paper = false;
  inner.page_shadows = false;
  inner.grid_areas.clear();
  inner.blend_space_view = false;
  DrawCx plain = cx;
  plain.options = &inner;
  if (!(device.width() >= 1 && device.height() >= 1)) {
    renderer.draw_spread(rc, plain, ref);
    return true;
  }
  const bool whole = device == geom::Rect{0, 0, W, H};
  if (!whole) {
    geom::BezPath outside = geom::rect_path({0, 0, W, H});
    outside.extend(geom::rect_path(device));
    rc.set_transform({});
    rc.push_clip(outside, geom::FillRule::even_odd);
    renderer.draw_spread(rc, plain, ref);
    rc.pop();
  }
  const auto w = static_cast<std::uint32_t>(device.width()), h = static_cast<std::uint32_t>(device.height());
  const geom::Affine moved = geom::Affine::translate({-device.x0, -device.y0}) * cx.xf;
  const std::uint64_t glyphs = renderer.stats().glyphs;
  // The paper goes into the passes as no ink, so that what is transparent over it mixes with it
  // as ink does (a half-opaque ink is its half tint), not as screen colour over white.
  RenderOptions passes_options = inner;
  passes_options.paper = cx.options->paper;
  // The grid behind the items would be covered by that paper: it is drawn in the passes too.
  if (passes_options.paper && doc.settings.grid.in_back) passes_options.grid_areas = cx.options->grid_areas;
  DrawCx passes = plain;
  passes.options = &passes_options;
  auto cmy = draw_cmyk_spread(renderer, passes, ref, w, h, moved, 4);
  auto k = cmy ? draw_cmyk_spread(renderer, passes, ref, w, h, moved, 3) : std::nullopt;
  // The glyphs of the two passes count once: take back half of their increase (modulo 2^64, so
  // adding the complement subtracts).
  const std::uint64_t twice = renderer.stats().glyphs - glyphs;
  renderer.add_glyphs(std::uint64_t{0} - (twice - twice / 2));
  if (!k) {
    // The passes could not be made: the area is drawn in plain colour instead.
    rc.set_transform({});
    rc.push_clip(geom::rect_path(device), geom::FillRule::non_zero);
    renderer.draw_spread(rc, plain, ref);
    rc.pop();
    return true;
  }
  renderer.mark_blend_path();
  recombine(*cmy, *k, cx.options->rich_black);
  rc.set_transform({});
  rc.set_paint_transform(geom::Affine::translate({device.x0, device.y0}));
  rc.set_paint(ImagePaint{std::make_shared<const PremulImage>(std::move(*cmy))});
  rc.fill_rect(device);
  rc.set_paint_transform({});
  return true;
}

void recombine(PremulImage& cmy, const PremulImage& k, bool rich_black) {
  const auto table = srgb_table();
  auto& px = cmy.rgba;
  const std::size_t n = std::min(px.size(), k.rgba.size());
  for (std::size_t i = 0; i + 4 <= n; i += 4) {
    const std::uint8_t a = px[i + 3];
    if (a == 0) continue;
    const float inv = 1.0f / a;
    const std::array<float, 4> ink{1 - px[i] * inv, 1 - px[i + 1] * inv, 1 - px[i + 2] * inv, 1 - k.rgba[i] * inv};
    color::Float3 rgb{0, 0, 0};
    if (!(rich_black && ink[0] <= 0.001f && ink[1] <= 0.001f && ink[2] <= 0.001f && ink[3] >= 0.999f))
      rgb = srgb_in(*table, ink);
    for (std::size_t c = 0; c < 3; ++c)
      px[i + c] = static_cast<std::uint8_t>(std::min(std::round(std::clamp(rgb[c], 0.0f, 1.0f) * a), 255.0f));
  }
}

void install_cmyk_path(Handoffs& handoffs) { handoffs.cmyk_spread = cmyk_spread; }

}  // namespace vt::render
