/*
 * Draws what the active tool shows over the canvas: marquees, paths, guides, labels, handles,
 * hints, a ghost of placed content and layout pins. The entry point first outlines the area a
 * power zoom returns to, then asks the session for its overlay records and paints them in list
 * order, so later records cover earlier ones. Record geometry is in canvas coordinates and goes
 * through the canvas transform, while offsets, line widths and text sizes are added in screen
 * units and so stay the same at every zoom. The ghost's texture is the one thing kept between
 * frames, in the toolkit's memory.
 */
#include "app-ui/canvas/tool_overlays.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

#include "app-ui/canvas/core.h"
#include "app-ui/canvas/page_decor.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/textures.h"
#include "doc/document.h"
#include "render/images.h"
#include "ui/memory.h"
#include "tools/layout.h"

namespace vt::app_ui::canvas::tool_overlays {
namespace {

// These colours are premultiplied, so no channel may exceed the alpha. The marquee fill {9, 16,
// 30, 30} is about (76, 136, 255) at 30/255, roughly 12 % opacity; the ghost tint {90, 90, 90, 90}
// is white at about 35 %.
constexpr ui::Premul k_white{255, 255, 255, 255};
constexpr ui::Premul k_blue{79, 153, 255, 255};
constexpr ui::Premul k_return_frame{230, 40, 40, 255};
constexpr ui::Premul k_marquee_fill{9, 16, 30, 30};
constexpr ui::Premul k_marquee_edge{200, 200, 200, 255};
constexpr ui::Premul k_content{196, 111, 43, 255};
constexpr ui::Premul k_ghost_tint{90, 90, 90, 90};
constexpr ui::Premul k_brown{178, 88, 18, 255};
constexpr float k_dash = 3.0f, k_gap = 3.0f;
constexpr float k_text_size = 11.0f, k_tag_text_size = 10.0f;

ui::Premul opaque(const engine::overlay::Rgb& c) noexcept { return {c.r, c.g, c.b, 255}; }
ui::Vec2 add(ui::Vec2 a, ui::Vec2 b) noexcept { return {a.x + b.x, a.y + b.y}; }

/// A rounded rectangle's outline as a convex polygon, corners of `radius` clockwise from the top
/// left; a plain rectangle for a radius of 0.
std::vector<ui::Vec2> rounded(const ui::Rect& r, float radius) {
  // The radius is held to half the shorter side so that opposite corners never overlap: a 20 × 6
  // box with radius 5 gets 3, and its short ends become half circles.
  const float rad = std::fmin(radius, std::fmin(r.width(), r.height()) * 0.5f);
  if (!(rad > 0.0f)) return {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
  constexpr int k_steps = 4;
  // Order matters: top right, bottom right, bottom left, top left. It must match the quarter turn
  // added per corner below, or the outline would cross itself and no longer be convex.
  const std::array<ui::Vec2, 4> centres{ui::Vec2{r.max.x - rad, r.min.y + rad}, ui::Vec2{r.max.x - rad, r.max.y - rad},
                                        ui::Vec2{r.min.x + rad, r.max.y - rad}, ui::Vec2{r.min.x + rad, r.min.y + rad}};
  std::vector<ui::Vec2> out;
  out.reserve(4 * (k_steps + 1));
  for (int corner = 0; corner < 4; ++corner) {
    // Screen y points down: the top-right corner sweeps from -90° to 0°.
    const float start = -std::numbers::pi_v<float> / 2.0f + corner * std::numbers::pi_v<float> / 2.0f;
    // Both ends of the arc are included, giving five points a corner and twenty in all. The
    // top-right corner has points at -90°, -67.5°, -45°, -22.5° and 0°; the straight sides come
    // from joining one corner's last point to the next corner's first.
    for (int i = 0; i <= k_steps; ++i) {
      const float t = start + (std::numbers::pi_v<float> / 2.0f) * static_cast<float>(i) / k_steps;
      out.push_back({centres[corner].x + rad * std::cos(t), centres[corner].y + rad * std::sin(t)});
    }
  }
  return out;
}

void fill_rounded(ui::Painter& painter, const ui::Rect& r, float radius, ui::Premul c) {
  painter.fill_convex(rounded(r, radius), c);
}

void stroke_rounded_inside(ui::Painter& painter, const ui::Rect& r, float radius, float width, ui::Premul c) {
  // A stroke is centred on its line, so the line is moved in by half the width to keep the outer
  // edge on the rectangle. The radius shrinks by the same amount to keep the curves parallel:
  // width 1 and radius 2 give an inset of 0.5 and a radius of 1.5.
  const float h = width / 2.0f;
  const ui::Rect in{{r.min.x + h, r.min.y + h}, {r.max.x - h, r.max.y - h}};
  // With no room left inside for the centre line, the two sides of the stroke would meet, so the
  // whole shape is filled instead.
  if (in.width() <= 0.0f || in.height() <= 0.0f) {
    fill_rounded(painter, r, radius, c);
    return;
  }
  painter.polyline(rounded(in, std::fmax(radius - h, 0.0f)), width, c, true);
}

/// Greedy word wrap at `width`; a word wider than the width stands on a line of its own.
std::vector<std::string> wrap(ui::Painter& painter, float size, std::string_view text, float width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The bound is inclusive so that empty text still gives one empty line and a final newline gives
  // an empty last line: "a\n" becomes "a" and "".
  while (start <= text.size()) {
    const std::size_t nl = text.find('\n', start);
    const std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    std::string line;
    std::size_t i = 0;
    while (i < para.size()) {
      const std::size_t sp = para.find(' ', i);
      const std::string_view word = para.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i);
      std::string trial = line.empty() ? std::string(word) : line + " " + std::string(word);
      // The whole trial line is measured, not the sum of its words, so spaces count too. The check
      // for an empty line lets an overlong word through; without it an empty line would be pushed
      // before that word.
      if (!line.empty() && painter.measure_text(size, trial).x > width) {
        lines.push_back(std::move(line));
        line = std::string(word);
      } else {
        line = std::move(trial);
      }
      if (sp == std::string_view::npos) break;
      // Only one space is skipped, so a double space inside a line survives as an empty word: "a
      // b" stays as it is when it fits. A space at the start or end of a paragraph is dropped.
      i = sp + 1;
    }
    lines.push_back(std::move(line));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

/// Text in a box from `corner`: the box is the text's size plus (10, 6), the text inset by (5, 3).
/// Each line is put in display order on its own, so rows read top to bottom.
void boxed(ui::Context& ctx, ui::Painter& painter, ui::Vec2 corner, std::span<const std::string> logical, float size,
           ui::Premul bg, ui::Premul fg) {
  // Widths are measured on the display-order text, the same strings that are drawn, so the box
  // fits what is shown.
  std::vector<std::string> lines;
  lines.reserve(logical.size());
  for (const std::string& l : logical) lines.push_back(rtl::shown(&ctx, l));
  float w = 0.0f, h = 0.0f;
  std::vector<float> heights;
  for (const std::string& l : lines) {
    const ui::Vec2 m = painter.measure_text(size, l);
    w = std::fmax(w, m.x);
    // An empty line takes no height, so it leaves no blank row. Heights are kept per line because
    // the drawing loop below must step by exactly what was summed for the box.
    heights.push_back(l.empty() ? 0.0f : m.y);
    h += heights.back();
  }
  fill_rounded(painter, {corner, {corner.x + w + 10.0f, corner.y + h + 6.0f}}, 3.0f, bg);
  float y = corner.y + 3.0f;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].empty()) painter.text({corner.x + 5.0f, y}, size, fg, lines[i]);
    y += heights[i];
  }
}

void segment(ui::Painter& painter, ui::Vec2 a, ui::Vec2 b, ui::Premul c, bool dashed) {
  if (dashed)
    page_decor::dashed(painter, {1.0f, c}, a, b, k_dash, k_gap);
  else
    painter.line(a, b, 1.0f, c);
}

// A cache record, not an owner: copying or dropping it does not free the texture, which must be
// destroyed through the store. The bytes pointer is only compared, never read through, to notice
// that the asset now holds another byte object.
struct GhostTexture {
  doc::AssetId asset;
  const void* bytes = nullptr;
  ui::TextureId id = 0;
};

// The bare id holds the record of the current ghost, whichever asset it shows; the same id
// combined with an asset holds that asset's record. Both entries are written and replaced
// together.
ui::MemoryId ghost_id() noexcept { return ui::MemoryId::of("content_ghost"); }

/// The ghost's texture for the asset, made once per asset and kept in the toolkit's memory; none
/// when the file is missing or decodes to nothing.
ui::TextureId ghost_texture(const OverlayContext& oc, const doc::Document& document, const doc::Graphic& g) {
  // Every failure here returns 0, which the caller takes as no image and then draws the outline
  // alone.
  if (!oc.store) return 0;
  const auto found = document.assets->find(g.asset);
  if (found == document.assets->end()) return 0;
  const doc::Asset& asset = *found->second;
  if (!asset.has_bytes()) return 0;
  ui::Memory& memory = oc.ctx.memory();
  const ui::MemoryId id = ghost_id().with(g.asset.value);
  // A hit needs the same asset and the same byte object. If the bytes were replaced, the lookup
  // falls through, a new texture is made and the old one is released below.
  if (const GhostTexture* kept = memory.temporary<GhostTexture>(id); kept && kept->bytes == &*asset.bytes)
    return kept->id;
  const vt::render::SharedPixmap pixmap = vt::render::mip(asset.bytes, asset.page, g.size[0], 1.0);
  if (!pixmap || pixmap->width == 0 || pixmap->height == 0) return 0;
  // The image must be in red, green, blue, alpha order for the upload. For a pixmap in the other
  // order the first and third bytes of each pixel change places: 10, 20, 30, 255 becomes 30, 20,
  // 10, 255.
  ui::Image image{pixmap->width, pixmap->height, pixmap->rgba};
  if (pixmap->bgra)
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) std::swap(image.rgba[i], image.rgba[i + 2]);
  // The longest side allowed is the smaller of the store's limit and the ghost's own cap.
  const std::uint32_t side = std::min(oc.store->max_side(), k_ghost_max_side);
  auto made = widgets::load_texture(*oc.store, "content_ghost", widgets::fit_texture(std::move(image), side),
                                    ui::Alpha::premultiplied);
  if (!made) return 0;
  // One ghost at a time: the texture of another asset is let go.
  if (const GhostTexture* old = memory.temporary<GhostTexture>(ghost_id()); old && old->id != 0) {
    // This runs only after the new texture exists, so a failed load leaves the old one and its
    // records intact. The old asset's own entry must go with the texture, or a later lookup for
    // that asset would return a destroyed id.
    oc.store->destroy(old->id);
    memory.remove(ghost_id().with(old->asset.value));
  }
  const GhostTexture kept{g.asset, &*asset.bytes, *made};
  memory.set_temporary(ghost_id(), kept);
  memory.set_temporary(id, kept);
  return *made;
}

void content_ghost(const OverlayContext& oc, ui::Painter& painter, const Xf& xf, doc::ItemId id) {
  // The document and layout are null when the session has no active document; a ghost record then
  // draws nothing.
  if (!oc.document || !oc.layout) return;
  const doc::Document& document = *oc.document;
  const doc::Item* item = document.item(id);
  const std::optional<geom::Affine> m = item ? frames::item_canvas_xf(document, *oc.layout, id) : std::nullopt;
  if (!item || !m) return;
  if (const doc::Graphic* g = item->graphic()) {
    // Applied right to left: the graphic's own transform, then the item's, then the one to the
    // canvas. Corners are mapped one by one, so a rotated or skewed graphic keeps its true shape.
    const geom::Affine full = *m * item->xf * g->xf;
    const std::array<geom::Point, 4> local{geom::Point{0, 0}, {g->size[0], 0}, {g->size[0], g->size[1]},
                                           {0, g->size[1]}};
    std::array<ui::Vec2, 4> corners;
    for (std::size_t i = 0; i < 4; ++i) {
      const geom::Point c = full.apply(local[i]);
      // One unusable corner drops the whole ghost, checked both before and after the screen
      // transform, since either step can overflow.
      if (!std::isfinite(c.x) || !std::isfinite(c.y)) return;
      corners[i] = xf.to_screen(c);
      if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y)) return;
    }
    // 1.
    if (const ui::TextureId t = ghost_texture(oc, document, *g)) {
      static constexpr std::array<ui::Vec2, 4> k_uv{ui::Vec2{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      painter.image_quad(t, corners, k_uv, k_ghost_tint, ui::Alpha::premultiplied);
    }
    // 2.
    painter.polyline(corners, 1.0f, k_content, true);
    return;
  }
  // A group has no single picture, so each direct member is shown as an outline. It is the upright
  // box around the member's transformed bounds, so a rotated member gets a larger, unrotated
  // rectangle.
  if (item->is_group()) {
    const geom::Affine inner = *m * item->xf;
    for (const base::Shared<doc::Item>& member : item->children())
      painter.stroke_rect(xf.rect(inner.transform_rect_bbox(member->bounds())), 1.0f, k_content,
                          ui::StrokeAlign::center);
  }
}

void padlock(ui::Painter& painter, ui::Vec2 centre, bool open) {
  const ui::Rect box{{centre.x - 4.0f, centre.y - 3.0f}, {centre.x + 4.0f, centre.y + 3.0f}};
  // A white plate one unit larger on each side goes down first, so the brown body stands out from
  // the dashed lines and artwork beneath.
  fill_rounded(painter, {{box.min.x - 1.0f, box.min.y - 1.0f}, {box.max.x + 1.0f, box.max.y + 1.0f}}, 1.0f, k_white);
  fill_rounded(painter, box, 1.0f, k_brown);
  // Half an ellipse standing on the top of the body, 5.2 wide and 3 high. Closed, it spans -2.6 to
  // 2.6 around the centre; open, it moves 3 to the right and spans 0.4 to 5.6, past the body's
  // edge at 4.
  const float sx = centre.x + (open ? 3.0f : 0.0f);
  std::array<ui::Vec2, 9> shackle;
  for (int i = 0; i <= 8; ++i) {
    const float a = static_cast<float>(i) * std::numbers::pi_v<float> / 8.0f;
    shackle[i] = {sx - 2.6f * std::cos(a), box.min.y - 3.0f * std::sin(a)};
  }
  painter.polyline(shackle, 1.3f, k_brown);
}

void liquid_pins(ui::Painter& painter, const Xf& xf, const engine::overlay::LiquidPins& pins) {
  const ui::Rect o = xf.rect(pins.item), pg = xf.rect(pins.page);
  const float x0 = o.min.x, y0 = o.min.y, x1 = o.max.x, y1 = o.max.y;
  const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
  // 1.
  page_decor::dashed(painter, {1.0f, k_brown}, {x0, cy}, {x1, cy}, k_dash, k_gap);
  page_decor::dashed(painter, {1.0f, k_brown}, {cx, y0}, {cx, y1}, k_dash, k_gap);
  // 2.
  const std::array<ui::Vec2, 4> mids{ui::Vec2{cx, y0}, {x1, cy}, {cx, y1}, {x0, cy}};
  // The midpoints, page ends, outside offsets and pinned flags share one index order: top, right,
  // bottom, left. Changing it in one array would attach a pin to the wrong side.
  for (const ui::Vec2& m : mids) painter.fill_circle(m, 3.5f, k_brown);
  // 3. Top, right, bottom, left.
  const std::array<ui::Vec2, 4> page_ends{ui::Vec2{cx, pg.min.y}, {pg.max.x, cy}, {cx, pg.max.y}, {pg.min.x, cy}};
  // Page ends reuse the item's own centre lines, so pin lines run straight across or down. An
  // unpinned side gets a hollow circle 14 units outside the item instead.
  const std::array<ui::Vec2, 4> outside{ui::Vec2{0, -14}, {14, 0}, {0, 14}, {-14, 0}};
  for (std::size_t e = 0; e < 4; ++e) {
    if (pins.pinned[e]) {
      painter.line(mids[e], page_ends[e], 1.5f, k_brown);
      painter.fill_circle(page_ends[e], 4.0f, k_brown);
    } else {
      painter.stroke_circle(add(mids[e], outside[e]), 4.0f, 1.5f, k_brown);
    }
  }
  // 4. A flexible dimension shows an open padlock.
  padlock(painter, {cx + 10.0f, cy + 2.0f}, pins.width_flexible);
  padlock(painter, {cx, cy - 8.0f}, pins.height_flexible);
}

}  // namespace

// Turns a flattened path into screen polylines, one for each move. Curve elements are ignored, so
// the path must be flattened before it comes here. A line or close with no move before it is
// dropped.
void draw_path_overlay(const Xf& xf, const geom::PathEl& el, frames::Polylines& lines) {
  switch (el.kind) {
    case geom::PathElKind::move_to:
      lines.push_back({xf.to_screen(el.p[0])});
      break;
    case geom::PathElKind::line_to:
      if (!lines.empty()) lines.back().push_back(xf.to_screen(el.p[0]));
      break;
    case geom::PathElKind::close_path:
      // The first point is repeated to close the outline. A line that follows without a new move
      // therefore continues from the subpath's start.
      if (!lines.empty() && !lines.back().empty()) lines.back().push_back(lines.back().front());
      break;
    default:
      break;
  }
}

void draw_overlays(const OverlayContext& oc, ui::Painter& painter, const Xf& xf, std::span<const engine::Overlay> list) {
  namespace ov = engine::overlay;
  const theme::Tokens& t = oc.tokens;
  const ui::Premul selection = frames::selection_color(oc.app);
  for (const engine::Overlay& record : list) {
    // A return inside the visitor ends only the current record; the loop goes on with the next. A
    // record type with no branch below draws nothing and raises no error, so a new type needs its
    // own branch.
    std::visit(
        [&](const auto& o) {
          using T = std::decay_t<decltype(o)>;
          if constexpr (std::is_same_v<T, ov::Marquee>) {
            const ui::Rect r = xf.rect(o.rect);
            painter.fill_rect(r, k_marquee_fill);
            // The first corner is repeated at the end so that the dashes also run up the left
            // side.
            const ui::Vec2 edge[5] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}, r.min};
            painter.dashed(edge, 1.0f, k_marquee_edge, k_dash, k_gap);
          } else if constexpr (std::is_same_v<T, ov::Path>) {
            if (!o.path.is_finite()) return;
            frames::Polylines lines;
            // The tolerance is a quarter of a screen unit turned into canvas units, so curves look
            // equally smooth at any zoom: at zoom 4 it is 0.0625. The lower bound on zoom prevents
            // a division by zero.
            geom::flatten(o.path, 0.25 / std::fmax(xf.zoom, 1e-9),
                          [&](const geom::PathEl& el) { draw_path_overlay(xf, el, lines); });
            for (const std::vector<ui::Vec2>& line : lines) {
              // A lone move leaves a single point, which has no segment to draw.
              if (line.size() < 2) continue;
              if (o.dashed)
                painter.dashed(line, 1.0f, opaque(o.color), k_dash, k_gap);
              else
                painter.polyline(line, 1.0f, opaque(o.color));
            }
          } else if constexpr (std::is_same_v<T, ov::Line>) {
            segment(painter, xf.to_screen(o.from), xf.to_screen(o.to), opaque(o.color), o.dashed);
          } else if constexpr (std::is_same_v<T, ov::Label>) {
            const std::string lines[1] = {o.text};
            boxed(oc.ctx, painter, add(xf.to_screen(o.at), {14, 14}), lines, k_text_size, t.overlay_alt_bg, t.overlay_alt_text);
          } else if constexpr (std::is_same_v<T, ov::Guide>) {
            painter.line(xf.to_screen(o.from), xf.to_screen(o.to), 1.0f, t.overlay_guide);
          } else if constexpr (std::is_same_v<T, ov::Measure>) {
            const ui::Vec2 a = xf.to_screen(o.from), b = xf.to_screen(o.to);
            painter.line(a, b, 1.0f, t.overlay_guide);
            const std::string lines[1] = {o.text};
            // The top-left corner of the box, not its centre, sits at the middle of the line: ends
            // at (0, 0) and (100, 40) put it at (50, 20).
            boxed(oc.ctx, painter, {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}, lines, k_text_size, t.overlay_label_bg,
                  t.overlay_label_text);
          } else if constexpr (std::is_same_v<T, ov::ContentGhost>) {
            content_ghost(oc, painter, xf, o.item);
          } else if constexpr (std::is_same_v<T, ov::LiveCornerWidget>) {
            frames::square(painter, xf.to_screen(o.at), 3.0f, t.overlay_highlight, 1.0f, selection);
          } else if constexpr (std::is_same_v<T, ov::LiveCornerDiamond>) {
            const ui::Vec2 p = xf.to_screen(o.at);
            const ui::Vec2 d[4] = {{p.x, p.y - 4.5f}, {p.x + 4.5f, p.y}, {p.x, p.y + 4.5f}, {p.x - 4.5f, p.y}};
            painter.fill_convex(d, t.overlay_highlight);
            painter.polyline(d, 1.0f, selection, true);
          } else if constexpr (std::is_same_v<T, ov::HandleBox>) {
            const ui::Rect r = xf.rect(o.rect);
            painter.stroke_rect(r, 1.0f, k_blue, ui::StrokeAlign::center);
            const float xs[3] = {r.min.x, (r.min.x + r.max.x) * 0.5f, r.max.x};
            const float ys[3] = {r.min.y, (r.min.y + r.max.y) * 0.5f, r.max.y};
            // Eight handles, at the corners and the middles of the sides; the centre cell of the 3
            // × 3 grid is skipped.
            for (int row = 0; row < 3; ++row)
              for (int col = 0; col < 3; ++col)
                if (row != 1 || col != 1) frames::square(painter, {xs[col], ys[row]}, 3.5f, k_white, 1.0f, k_blue);
          } else if constexpr (std::is_same_v<T, ov::Hint>) {
            const std::string text = rtl::shown(&oc.ctx, oc.app.tr(o.text));
            const ui::Vec2 size = painter.measure_text(k_tag_text_size, text);
            const ui::Vec2 p = xf.to_screen(o.at);
            // The box stands on the point with its bottom-left corner and grows up and to the
            // right. Text 12 high makes it 16 high, with 2 above and below and 4 at each side.
            const ui::Rect box{{p.x, p.y - (size.y + 4.0f)}, {p.x + size.x + 8.0f, p.y}};
            fill_rounded(painter, box, 2.0f, t.overlay_label_bg);
            stroke_rounded_inside(painter, box, 2.0f, 1.0f, k_blue);
            if (!text.empty()) painter.text({p.x + 4.0f, box.min.y + 2.0f}, k_tag_text_size, t.overlay_label_text, text);
          } else if constexpr (std::is_same_v<T, ov::Tip>) {
            // The translated text is wrapped in logical order, and each line is put in display
            // order afterwards. Reordering first would let the wrap put the end of a right-to-left
            // sentence on the first row.
            const std::vector<std::string> lines = wrap(painter, k_text_size, oc.app.tr(o.text), k_tip_wrap);
            boxed(oc.ctx, painter, add(xf.to_screen(o.at), {14, 14}), lines, k_text_size, t.overlay_label_bg,
                  t.overlay_label_text);
          } else if constexpr (std::is_same_v<T, ov::LiquidPins>) {
            liquid_pins(painter, xf, o);
          }
        },
        record);
  }
}

void draw_tool_overlays(CanvasCore& app, ui::Context& ctx, ui::Painter& painter, const Xf& xf,
                        const doc::Document& document, const engine::CanvasLayout& layout) {
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  // The area the view returns to when the power zoom ends.
  const PowerZoom& pz = app.spring_zoom();
  // The half sizes use the stored zoom, not the current one, because the frame marks what will be
  // visible after the return. A canvas 800 wide with a stored zoom of 2 gives 200 canvas units on
  // each side of the anchor. The test for a positive zoom guards the division.
  if (pz.active && app.canvas_rect && pz.zoom > 0.0) {
    const double hw = app.canvas_rect->width() / pz.zoom / 2.0, hh = app.canvas_rect->height() / pz.zoom / 2.0;
    const geom::Rect r{pz.anchor[0] - hw, pz.anchor[1] - hh, pz.anchor[0] + hw, pz.anchor[1] + hh};
    if (r.is_finite()) painter.stroke_rect(xf.rect(r), 1.5f, k_return_frame, ui::StrokeAlign::center);
  }
  const bool active = app.session.active() != nullptr;
  // Overlays are requested and drawn even with no active document; only the records that need the
  // document are left out, through the null pointers passed below.
  const std::vector<engine::Overlay> list = app.session.overlays(app.view_info());
  const OverlayContext oc{app, ctx, ctx.textures(), tokens, active ? &document : nullptr, active ? &layout : nullptr};
  draw_overlays(oc, painter, xf, list);
}

}  // namespace vt::app_ui::canvas::tool_overlays
