/*
 * Lays out, feeds input to and paints one pane's canvas for one frame. `show` picks the paint
 * target, `show_into` runs the numbered steps, and `fill_layers` supplies most of the callbacks
 * those steps call. Input runs before the transform and the slot layout are made, so a scroll or
 * zoom shows in the same frame; both then reach the layers bundled in a `Paint`. To save blending,
 * the fills leave out what the opaque texture will hide, and the frame edges are kept in a GPU
 * picture. Kept pictures, outline caches and the last cursor live in the context's memory under
 * keys that include the pane.
 */
#include "app-ui/canvas/frame.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/canvas/column_guides.h"
#include "app-ui/canvas/core.h"
#include "app-ui/canvas/frames.h"
#include "app-ui/canvas/guides.h"
#include "app-ui/canvas/ime.h"
#include "app-ui/canvas/page_decor.h"
#include "app-ui/canvas/render.h"
#include "app-ui/canvas/rulers.h"
#include "app-ui/canvas/scroll.h"
#include "app-ui/canvas/separations.h"
#include "app-ui/canvas/text_overlay.h"
#include "app-ui/canvas/tool_overlays.h"
#include "app-ui/canvas/texture.h"
#include "app-ui/canvas/view.h"
#include "app-ui/kit/cursors/cursors.h"
#include "app-ui/kit/theme/tokens.h"
#include "color/color.h"
#include "doc/document.h"
#include "tools/layout.h"
#include "ui/area_window.h"
#include "ui/offscreen.h"
#include "ui/scopes.h"

namespace vt::app_ui::canvas {
namespace {

using engine::Cursor;

// Inclusive on all four sides, so a point exactly on `max` is inside, and two rectangles sharing
// an edge both claim it.
bool inside(const ui::Rect& r, ui::Vec2 p) noexcept {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

/// Edges touching count as meeting.
bool meets(const ui::Rect& a, const ui::Rect& b) noexcept {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

ui::Rect intersect(const ui::Rect& a, const ui::Rect& b) noexcept {
  ui::Rect r{{std::fmax(a.min.x, b.min.x), std::fmax(a.min.y, b.min.y)},
             {std::fmin(a.max.x, b.max.x), std::fmin(a.max.y, b.max.y)}};
  // Rectangles that do not overlap give an empty one instead of an inverted one: x ranges 0..10
  // and 20..30 give min 20 and max 10, and max is raised to 20. Callers test `min < max` strictly
  // to skip such a result.
  r.max = {std::fmax(r.max.x, r.min.x), std::fmax(r.max.y, r.min.y)};
  return r;
}

constexpr ui::Premul k_black{0, 0, 0, 255};
// Multiplying by full white leaves the texels as they are, so pictures come out in their own
// colours.
constexpr ui::Premul k_white_tint{255, 255, 255, 255};

/// Draws nothing: the canvas of a toolkit without a draw list.
class NullTarget final : public ui::PaintTarget {
 public:
  void polyline(std::span<const ui::Vec2>, ui::Rgba8, float, bool) override {}
  void convex_fill(std::span<const ui::Vec2>, ui::Rgba8) override {}
  void triangles(std::span<const ui::Vec2>, ui::Rgba8) override {}
  void image(ui::TextureId, ui::Rect, ui::Rect, ui::Rgba8, ui::Alpha) override {}
  void push_clip(ui::Rect) override {}
  void pop_clip() override {}
  void text(ui::Vec2, float, ui::Rgba8, std::string_view) override {}
  // Text has zero size here, so code that lays out by measured text gets empty boxes when there is
  // no draw list.
  [[nodiscard]] ui::Vec2 measure(float, std::string_view) override { return {}; }
};

// One key per pane, so that a pane the pointer has left, which removes its entry, does not wipe
// the entry of the pane the pointer is over.
ui::MemoryId cursor_id(std::uint8_t pane) noexcept { return ui::MemoryId::of("canvas_cursor").with(pane); }

/// The pages of a slot on screen: the default of what a slot shows outside the normal mode.
std::optional<ui::Rect> pages_on_screen(const doc::Document& document, const tools::SpreadSlot& slot, const Xf& xf) {
  const doc::Spread* spread = document.spread(slot.spread);
  // With no spread or no pages there is no area, and the caller then skips the texture for that
  // slot.
  if (!spread || spread->pages.empty()) return std::nullopt;
  // Two transforms in order: the slot's places the spread on the canvas, then `xf` takes the
  // canvas to the screen.
  return xf.rect(slot.xf.transform_rect_bbox(spread->bounds()));
}

/// Where the texture's corners lie on the screen: through the transform, so that while a new one is
/// rendered the old one shows at its own canvas position and zoom.
std::array<ui::Vec2, 4> texture_corners(const CanvasCache& cache, const Xf& xf) {
  // Reads `shown` unchecked, so callers must have tested it first, as `show_into` does through
  // `textured`.
  const TextureState& s = *cache.shown;
  const double x0 = s.origin[0], y0 = s.origin[1];
  // The size is divided by the zoom the texture was rendered at, not the present one: 800 at zoom
  // 2 spans 400 canvas units, which `xf` then scales to the view's current zoom.
  const double x1 = x0 + s.size[0] / s.zoom, y1 = y0 + s.size[1] / s.zoom;
  return {xf.to_screen(x0, y0), xf.to_screen(x1, y0), xf.to_screen(x1, y1), xf.to_screen(x0, y1)};
}

// In the same order as `texture_corners` returns its points; the two must change together or the
// picture is drawn twisted or mirrored.
constexpr std::array<ui::Vec2, 4> k_texture_uv{ui::Vec2{0, 0}, ui::Vec2{1, 0}, ui::Vec2{1, 1}, ui::Vec2{0, 1}};

/// Step 4 of the painting: the texture on a quad at its corners.
void texture_quad(ui::Painter& painter, const CanvasCache& cache, const Xf& xf) {
  painter.image_quad(cache.texture->id(), texture_corners(cache, xf), k_texture_uv, k_white_tint, ui::Alpha::premultiplied);
}

bool on_whole_pixels(const ui::Rect& r, float ppp) noexcept {
  // An exact comparison without tolerance: at 1.5 pixels per point, 2 gives 3 and is whole, while
  // 1 gives 1.5 and is not.
  const auto whole = [ppp](float v) { return std::floor(v * ppp) == v * ppp; };
  return whole(r.min.x) && whole(r.min.y) && whole(r.max.x) && whole(r.max.y);
}

/// What the texture drawn in step 4 will hide of the fills beneath it (the pages it covers with
/// opaque texels), and the part of the screen outside which it draws nothing. Empty when the
/// texture is not drawn whole on the axes, the clip or the pixels per point are not whole.
struct Hidden {
  std::vector<ui::Rect> holes;
  /// Where the texture is drawn, pieces that do not overlap; none: all of it.
  std::optional<std::vector<ui::Rect>> drawn;
};

// Each early return before `drawn` is set means "no knowledge": there are no holes, so the fills
// are painted in full and `show_into` draws the texture as one quad.
Hidden hidden_by_texture(const ui::Painter& painter, const CanvasCache& cache, const Xf& xf,
                         const doc::Document& document, const engine::CanvasLayout& layout) {
  Hidden h;
  const float ppp = painter.pixels_per_point();
  if (!cover::enabled() || !cache.texture || !cache.shown || !on_whole_pixels(painter.clip(), ppp)) return h;
  const cover::Cover& c = cache.cover;
  // A cover of another size does not describe this texture's texels, so its opaque areas cannot be
  // trusted to match and nothing is left out.
  if (c.width() != cache.texture->width() || c.height() != cache.texture->height()) return h;
  const std::optional<cover::Placement> at = cover::Placement::of(texture_corners(cache, xf), c.width(), c.height());
  if (!at) return h;
  const cover::Cuts cuts = cover::cuts();
  if (cuts.bands) {
    h.drawn = cover::drawn_bands(c, *at, ppp);
  } else {
    // Engaged but empty is not the same as none: an empty list says the texture draws nothing,
    // while none says it must be drawn whole. The list is therefore created before the box is
    // known.
    h.drawn.emplace();
    if (const auto box = cover::drawn_within(c, *at, ppp)) h.drawn->push_back(*box);
  }
  // Nothing is drawn: nothing can be hidden.
  if (h.drawn->empty()) return h;
  // Holes are sought page by page, since the pages are what the paper fill paints; a page for
  // which `hidden_under` gives nothing adds no hole and is filled normally.
  for (const tools::SpreadSlot& slot : layout.slots)
    if (const doc::Spread* spread = document.spread(slot.spread))
      for (const doc::Page& page : spread->pages)
        if (auto hole = cover::hidden_under(c, *at, xf.rect(slot.xf.transform_rect_bbox(page.bounds())), ppp))
          h.holes.push_back(*hole);
  return h;
}

/// `r` filled as `painter.fill_rect` would, but not over the holes: the same quad drawn under each
/// piece of the clip around them, so every pixel outside them comes out as it did.
void fill_around(ui::Painter& painter, const ui::Rect& r, ui::Premul colour, const std::vector<ui::Rect>& holes,
                 bool unblended = false) {
  // The plain path, taken in every mode but the normal one, since `show_into` passes an empty
  // `Hidden` there.
  if (holes.empty()) {
    painter.fill_rect(r, colour);
    return;
  }
  // On whole pixels the rectangle has no partly covered edge pixels, so cutting it into hard-edged
  // pieces gives the same picture. The colour has to be opaque, because these pieces replace what
  // lies below instead of blending with it.
  if (unblended && on_whole_pixels(r, painter.pixels_per_point())) {
    for (const ui::Rect& piece : cover::without(painter.clip(), holes)) {
      const ui::Rect part = intersect(piece, r);
      if (part.min.x < part.max.x && part.min.y < part.max.y) painter.opaque_fill(part, colour);
    }
    return;
  }
  // The fill's anti-aliased edge reaches half a pixel past it.
  const float edge = 1.0f / painter.pixels_per_point();
  // Grown by one device pixel on each side (0.5 points at 2 pixels per point), so that a piece
  // holding only the soft edge is not skipped by the test below.
  const ui::Rect reach{{r.min.x - edge, r.min.y - edge}, {r.max.x + edge, r.max.y + edge}};
  for (const ui::Rect& piece : cover::without(painter.clip(), holes)) {
    const ui::Rect part = intersect(piece, reach);
    if (!(part.min.x < part.max.x && part.min.y < part.max.y)) continue;
    // The clip is the piece, but the fill is still the whole of `r`. Filling `part` instead would
    // put an anti-aliased edge along each cut and leave seams.
    const ui::ClipScope scope(painter, piece);
    painter.fill_rect(r, colour);
  }
}

/// Step 4 within what `hidden` says it draws: the holes without blending (every texel a sample
/// there reads is opaque, so the picture is the same), the rest blended, each pixel once.
void draw_texture_around(ui::Painter& painter, const CanvasCache& cache, const Xf& xf, const Hidden& hidden) {
  const bool unblended = cover::cuts().unblended;
  const auto nonempty = [](const ui::Rect& r) { return r.min.x < r.max.x && r.min.y < r.max.y; };
  if (unblended)
    for (const ui::Rect& hole : hidden.holes) {
      // Cut to the current clip first, so a hole lying outside it costs no draw call.
      const ui::Rect r = intersect(painter.clip(), hole);
      if (!nonempty(r)) continue;
      const ui::ClipScope within(painter, r);
      // The whole quad is drawn under a small clip, so the sampling positions are those of the
      // undivided picture and no seam shows between pieces.
      painter.opaque_quad(cache.texture->id(), texture_corners(cache, xf), k_texture_uv);
    }
  // An empty list with static lifetime lets the choice below yield a reference in both cases,
  // without copying the holes.
  static const std::vector<ui::Rect> k_none;
  // `drawn` must be engaged here; `show_into` calls this function only after testing it.
  for (const ui::Rect& band : *hidden.drawn) {
    const ui::Rect r = intersect(painter.clip(), band);
    if (!nonempty(r)) continue;
    // Blended again over a hole (too many pieces), an opaque texel gives the same pixel.
    for (const ui::Rect& piece : cover::without(r, unblended ? hidden.holes : k_none)) {
      const ui::ClipScope within(painter, piece);
      texture_quad(painter, cache, xf);
    }
  }
}

/// Steps 6 and 7 of the cursor choice, and the zero-point gesture's crosshair.
Cursor gesture_cursor(const Gesture& g, Cursor chosen) {
  // Later tests override earlier ones: a column guide first, then a ruler guide being dragged,
  // then the zero point. If none applies, the cursor passed in comes back unchanged.
  ui::Context& ctx = g.ctx;
  const input::Pointer& p = input::pointer(ctx);
  const auto across = [&](doc::SpreadRef spread) {
    return column_guides::spread_x_across(g.app, spread) ? Cursor::resize_h : Cursor::resize_v;
  };
  Cursor c = chosen;
  // A drag in progress keeps its resize cursor even when the pointer has strayed from the guide,
  // so it is tested before any hit test.
  if (const column_guides::ColumnDrag* drag = column_guides::drag_of(ctx, g.pane)) {
    c = across(drag->spread);
  } else if (p.pos && !input::pointer_down(ctx, g.pane) && !input::alt_hand(ctx, g.pane) &&
             !input::context_menu_open(ctx) && !p.down[input::middle] && g.xf.turns == 0) {
    // Hovering a guide changes the cursor only when a press would be free to grab it: no button or
    // hand in use, no menu open, an unturned view, and neither the navigation space nor the spring
    // zoom active.
    const bool navigation = scroll::navigation_space(g.app, ctx);
    if (!navigation && !scroll::spring_zoom_mode(g.app, ctx, navigation))
      if (const auto hit = column_guides::column_guide_at(g.app, g.xf, p.pos->x, p.pos->y)) c = across(hit->spread);
  }
  if (p.down[input::primary])
    if (const guides::GuideDrag* drag = guides::drag_of(ctx, g.pane)) c = drag->vertical ? Cursor::resize_h : Cursor::resize_v;
  if (rulers::zero_point_dragging(ctx, g.pane)) c = Cursor::crosshair;
  return c;
}

/// The frame edges' picture kept on the GPU, and what they drew into it.
struct KeptFrames {
  frames::KeptEdges edges;
  std::optional<render::Texture> texture;
  // The picture's top left corner in screen points. It is compared exactly, so a moved clip makes
  // a new picture rather than showing the old one displaced.
  ui::Vec2 origin;
};

/// The frame edges drawn into a picture kept between frames, again only where they changed, and
/// the picture drawn; false, drawing nothing, where no picture can be kept (headless, no store).
bool kept_frames(const Paint& p, frames::OutlineCache& cache) {
  ui::TextureStore* store = p.ctx.textures();
  // Drawing offscreen borrows the current ImGui window's flags, font and shared data, so both a
  // context and a current window must exist.
  if (!ui::offscreen::available() || !store || !p.ctx.imgui_context() || !p.app.state.frame_edges ||
      ImGui::GetCurrentContext() == nullptr || ImGui::GetCurrentWindowRead() == nullptr)
    return false;
  const float ppp = p.painter.pixels_per_point();
  const ui::Rect clip = p.painter.clip();
  // On whole device pixels, so that a texel is a pixel.
  const float x0 = std::floor(clip.min.x * ppp), y0 = std::floor(clip.min.y * ppp);
  const float x1 = std::ceil(clip.max.x * ppp), y1 = std::ceil(clip.max.y * ppp);
  // An empty clip counts as done: true keeps the caller from drawing the edges directly, as there
  // is nowhere for them to show. The negated test also catches NaN.
  if (!(x1 > x0 && y1 > y0)) return true;
  const auto width = std::uint32_t(x1 - x0), height = std::uint32_t(y1 - y0);
  // A picture larger than the store can hold is not tried; false makes the caller draw the edges
  // straight into the window.
  if (width > store->max_side() || height > store->max_side()) return false;
  const ui::Vec2 origin{x0 / ppp, y0 / ppp};
  const ui::Rect covered{origin, {x1 / ppp, y1 / ppp}};
  auto& kept = p.ctx.memory().temporary_or(ui::MemoryId::of("canvas_kept_frames").with(p.pane),
                                           std::make_shared<KeptFrames>());
  // Must run before `units()` and `drawn()` are read below, as it brings the record up to date
  // with this frame and reports which areas differ from the picture.
  frames::KeptEdges::Plan plan = kept->edges.update(p.app, p.painter, p.xf, p.document, p.layout, cache);
  if (!frames::KeptEdges::worth_keeping(kept->edges.units())) {
    // The picture is not drawn: it must be drawn whole when it is again.
    kept->edges.forget();
    kept->texture.reset();
    return false;
  }
  if (!kept->texture || &kept->texture->store() != store || kept->texture->width() != width ||
      kept->texture->height() != height || !(kept->origin == origin)) {
    kept->texture.reset();
    const ui::Image blank{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0)};
    const auto made = store->create(blank, ui::Alpha::premultiplied);
    if (!made) {
      // `update` has already recorded this frame's edges as if they were drawn. Without forgetting
      // them, a later frame could take a picture that was never made for current.
      kept->edges.forget();
      return false;
    }
    kept->texture.emplace(*store, *made, width, height);
    kept->origin = origin;
    // The new texture is blank, so a plan listing only the changed areas would leave the rest
    // empty; it is replaced by a full one.
    plan = {true, {}};
  }
  if (plan.full || !plan.areas.empty()) {
    // Shared, because the job keeps a reference to the list after this function has returned.
    auto list = std::make_shared<ImDrawList>(ImGui::GetDrawListSharedData());
    list->_ResetForNewFrame();
    // Tessellated as the window's own list would.
    list->Flags = ImGui::GetWindowDrawList()->Flags;
    // The list starts without a texture or a clip, and ImGui's shapes sample the white pixel of
    // the font atlas, so both are pushed before anything is drawn.
    list->PushTextureID(ImGui::GetIO().Fonts->TexID);
    list->PushClipRect({covered.min.x, covered.min.y}, {covered.max.x, covered.max.y});
    ui::DrawListTarget target(*list, *ImGui::GetFont());
    ui::Painter painter(target, ppp, covered);
    ui::offscreen::Job job{kept->texture->id(), width, height, ppp, origin, {}, list};
    // From screen points to texels of the picture: at 1.5 pixels per point with `x0` 15, x = 12
    // gives 18 - 15 = 3. Rounding to nearest absorbs the float error of that product.
    const auto pixels = [&](const ui::Rect& r) {
      return ui::offscreen::PixelRect{std::int32_t(std::lround(r.min.x * ppp - x0)), std::int32_t(std::lround(r.min.y * ppp - y0)),
                                      std::int32_t(std::lround(r.max.x * ppp - x0)), std::int32_t(std::lround(r.max.y * ppp - y0))};
    };
    if (plan.full) {
      job.clears.push_back({0, 0, std::int32_t(width), std::int32_t(height)});
      const ui::ClipScope within(painter, clip);
      frames::draw_frames(p.app, painter, p.xf, p.document, p.layout, &cache);
    } else {
      // Each changed area is cleared and then redrawn under a clip of the same area. Without the
      // clear, removed edges would stay and soft ones would darken; without the clip, edges
      // crossing the area would be blended a second time outside it.
      for (const ui::Rect& area : plan.areas) {
        job.clears.push_back(pixels(area));
        const ui::ClipScope within(painter, area);
        frames::draw_frames(p.app, painter, p.xf, p.document, p.layout, &cache, &area, &kept->edges);
      }
    }
    // Reached only when something changed; otherwise nothing is submitted and the picture from an
    // earlier frame is shown again.
    ui::offscreen::submit(std::move(job));
  }
  // Blended only where something may be drawn: the tiles the items' reach meets, in runs along
  // each row. The picture's rows run bottom to top.
  constexpr std::uint32_t k_tile = 32;
  // Rounded up so that a partial tile at the end counts: 100 texels give (100 + 31) / 32 = 4
  // columns, the last only 4 texels wide.
  const std::uint32_t columns = (width + k_tile - 1) / k_tile, rows = (height + k_tile - 1) / k_tile;
  std::vector<bool> inked(std::size_t(columns) * rows, false);
  for (const frames::KeptEdges::Unit& u : kept->edges.drawn()) {
    const float bx0 = std::fmax(u.box.min.x * ppp - x0, 0.0f), by0 = std::fmax(u.box.min.y * ppp - y0, 0.0f);
    const float bx1 = std::fmin(u.box.max.x * ppp - x0, float(width)), by1 = std::fmin(u.box.max.y * ppp - y0, float(height));
    // Boxes wholly outside the picture come out empty after the clamping and are skipped. This
    // also keeps negative values from the unsigned conversions below.
    if (!(bx1 > bx0 && by1 > by0)) continue;
    // The last column is capped because a box may end exactly at the picture's edge: at a width of
    // 128, 128 / 32 = 4, though the last of the four columns is 3.
    const auto c0 = std::uint32_t(bx0) / k_tile, c1 = std::min(columns - 1, std::uint32_t(bx1) / k_tile);
    const auto r0 = std::uint32_t(by0) / k_tile, r1 = std::min(rows - 1, std::uint32_t(by1) / k_tile);
    for (std::uint32_t r = r0; r <= r1; ++r)
      for (std::uint32_t c = c0; c <= c1; ++c) inked[std::size_t(r) * columns + c] = true;
  }
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < columns;) {
      if (!inked[std::size_t(r) * columns + c]) {
        ++c;
        continue;
      }
      // Neighbouring marked tiles are joined into one image call: tiles 2 to 4 of a row become a
      // single strip from texel 64 to 160, or to the picture's width if that is less.
      const std::uint32_t start = c;
      while (c < columns && inked[std::size_t(r) * columns + c]) ++c;
      const float px0 = float(start * k_tile), px1 = float(std::min(c * k_tile, width));
      const float py0 = float(r * k_tile), py1 = float(std::min((r + 1) * k_tile, height));
      const ui::Rect at{{(x0 + px0) / ppp, (y0 + py0) / ppp}, {(x0 + px1) / ppp, (y0 + py1) / ppp}};
      // The top of the screen has v = 1, so v is subtracted from 1: the first 32 rows of a 128
      // high picture run from v = 1 to 0.75.
      const ui::Rect uv{{px0 / float(width), 1.0f - py0 / float(height)}, {px1 / float(width), 1.0f - py1 / float(height)}};
      p.painter.image(kept->texture->id(), at, uv, k_white_tint, ui::Alpha::premultiplied);
    }
  return true;
}

}  // namespace

// Each rectangle is cut from the one before it: the bars come off the right and bottom of
// `available`, then the rulers off the left and top of `widget`. The order matters, as the rulers
// run along the widget area and not under the bars.
FrameRects frame_rects(const ui::Rect& available, bool scrollbars, bool rulers, std::uint8_t turns) noexcept {
  FrameRects r;
  r.available = available;
  r.scrollbars = scrollbars;
  r.rulers = rulers;
  r.turns = turns % 4;
  r.widget = available;
  if (scrollbars) {
    r.widget.max.x -= scroll::k_band;
    r.widget.max.y -= scroll::k_band;
  }
  r.content = r.widget;
  if (rulers) {
    r.content.min.x += k_ruler_band;
    r.content.min.y += k_ruler_band;
  }
  r.canvas = r.content;
  // A quarter turn swaps the canvas's sides about the content's centre. Content of 400 by 300 at
  // the origin has centre (200, 150) and gives a canvas of x 50..350 and y -50..350, so the canvas
  // can reach past the content. `show_into` asks for rulers only at zero turns.
  if (!rulers && r.turns % 2 == 1) {
    const float cx = (r.content.min.x + r.content.max.x) * 0.5f;
    const float cy = (r.content.min.y + r.content.max.y) * 0.5f;
    const float hw = r.content.height() * 0.5f, hh = r.content.width() * 0.5f;
    r.canvas = {{cx - hw, cy - hh}, {cx + hw, cy + hh}};
  }
  return r;
}

ui::Premul paper_color(const doc::Document& document) {
  const std::optional<color::Color> paper = document.resolve_color("[Paper]", 1.0f);
  if (!paper) return {255, 255, 255, 255};
  const std::array<std::uint8_t, 4> c = paper->to_rgba8(1.0f);
  // The swatch's own alpha is dropped and the paper is forced opaque, so the workspace does not
  // show through the pages.
  return {c[0], c[1], c[2], 255};
}

Cursor choose_cursor(CanvasCore& app, ui::Context& ctx, const Xf& xf, ui::Vec2 at) {
  const input::Pointer& p = input::pointer(ctx);
  const std::uint8_t pane = app.active_pane;
  const bool wants_text = app.session.wants_text();
  const bool navigation = scroll::navigation_space(app, ctx);
  const bool spring = scroll::spring_zoom_mode(app, ctx, navigation);
  // While text is being edited, Alt gives the hand, but not during a press, so that a drag with
  // Alt held stays with the tool.
  const bool text_hand = wants_text && !input::pointer_down(ctx, pane) && p.modifiers.alt;
  // Put in a lambda so that the session is asked only when a branch below really needs the tool's
  // cursor.
  const auto tool = [&] {
    return app.session.cursor(xf.to_canvas(at), scroll::mods(p.modifiers, navigation), app.view_info());
  };
  Cursor c;
  // 1.-5.
  if (p.down[input::middle] || input::alt_hand(ctx, pane))
    c = Cursor::hand_grab;
  else if (spring)
    c = p.modifiers.alt ? Cursor::zoom_out : Cursor::zoom_in;
  else if (navigation)
    c = p.modifiers.command && !text_hand ? tool() : Cursor::hand;
  else if (text_hand)
    c = Cursor::hand;
  else
    c = tool();
  // 6, 7.
  if (const Layers& layers = app.canvas_layers(); layers.gesture_cursor && app.view()) {
    const ui::Rect canvas = app.canvas_rect.value_or(ui::Rect{});
    // An empty response fills the `Gesture`: choosing a cursor must not look like a click or a
    // drag.
    const input::Response none;
    c = layers.gesture_cursor(Gesture{app, ctx, none, canvas, xf, pane}, c);
  }
  return c;
}

void show_into(CanvasCore& app, ui::Context& ctx, const ui::Rect& available, ui::Painter& painter,
               ui::TextureStore* store, bool blocked, bool draw_layers) {
  const Layers& layers = app.canvas_layers();
  const std::uint8_t pane = app.active_pane;
  // Layout and input. 1.
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  const std::uint8_t turns = app.view() ? app.view()->rotation % 4 : 0;
  const state::ScreenMode mode = app.state.screen_mode;
  const bool presentation = mode == state::ScreenMode::presentation;
  // 2.
  const bool has_document = app.session.active() != nullptr;
  // In presentation neither bars nor rulers take space, so the canvas is the whole available area;
  // without a document the bars are left out as well.
  const FrameRects rects = frame_rects(available, !presentation && has_document,
                                       app.state.rulers && turns == 0 && !presentation, turns);
  app.canvas_rect = rects.canvas;
  // 3.
  const input::Response response = input::respond(ctx, input::canvas_widget_id(pane), rects.widget, blocked);
  const input::Pointer& p = input::pointer(ctx);
  if (presentation) {
    // 4.
    if (has_document) {
      // Fitted again in each frame, so a resized window keeps the spread fitted without a separate
      // resize event.
      view::present_fit(app, rects.canvas);
      // The guard's key has no pane in it, so when several panes are shown, one click moves by one
      // spread and not by one for each pane.
      if (response.clicked[input::primary] && input::once_a_frame(ctx, ui::MemoryId::of("canvas_presentation_step"))) {
        view::step_spread(app, p.modifiers.shift || p.release_shift ? -1 : 1);
        // The step changes the spread, so the fit is made again; otherwise this frame would paint
        // the new spread with the old fit.
        view::present_fit(app, rects.canvas);
      }
    }
  } else {
    // 5.
    if (has_document && (!app.view() || !app.view()->fitted)) view::fit(app, rects.canvas, "spread");
    input::handle_input(app, ctx, response, rects.canvas);
  }
  // 6.
  if (rects.scrollbars) scroll::scrollbars(app, ctx, painter, available, rects.content, rects.canvas, tokens);
  // 7. The document is held here for the whole frame: commands run later replace the session's.
  const engine::DocState* active = app.session.active();
  // Fetched after the input step, because a command run there may have closed or replaced the
  // active document.
  if (!active) return;
  if (!app.view()) {
    // A document with nothing to lay out has no view, nor bars; the area is still the canvas's to
    // cover, as the docking paints nothing under it.
    painter.fill_rect(available, presentation ? k_black : tokens.workspace_bg);
    return;
  }
  const base::Shared<doc::Document> document = active->doc;
  const bool parents = active->show_parents;
  // Built after input and scroll bars, so it holds the view as they left it. The layers and the
  // cursor choice below all work with this one transform.
  const Xf xf = Xf::make(rects.canvas, *app.view());
  engine::CanvasLayout layout = engine::CanvasLayout::make(*document, parents);
  if (presentation) {
    const std::optional<std::size_t> slot = view::current_slot(app, layout);
    // In presentation the layout is cut down to the current slot, so the later loops paint only
    // that spread. Without a current slot the list is empty and only the black background shows.
    std::vector<tools::SpreadSlot> one;
    if (slot && *slot < layout.slots.size()) one.push_back(layout.slots[*slot]);
    layout.slots = std::move(one);
  }
  // Holds references to locals of this call, so a layer must not keep it beyond its own call.
  const Paint paint{app, ctx, painter, xf, layout, *document, rects, response, pane};
  // The rulers lie outside the content rectangle and draw under their own clip (step 12).
  std::optional<ui::ClipScope> clip;
  // Optional, so that step 12 can lift the clip for the rulers and set it again afterwards.
  clip.emplace(painter, rects.content);
  // The texture of step 4 is brought up to date first (it paints nothing), so that steps 1 to 3
  // leave out what it will hide.
  if (store) render::render_texture(app, ctx, *store, rects.canvas, xf, layout, mode != state::ScreenMode::normal);
  const CanvasCache& cache = app.pictures();
  const bool textured = store && cache.texture && cache.shown;
  const Hidden hidden = textured && mode == state::ScreenMode::normal
                            ? hidden_by_texture(painter, cache, xf, *document, layout)
                            : Hidden{};
  // 1.
  // The workspace lies on the clip, on whole pixels, wherever it has holes.
  fill_around(painter, rects.content, presentation ? k_black : tokens.workspace_bg, hidden.holes,
              cover::cuts().unblended);
  // Spreads off screen draw nothing: their shadows, pages and outlines are not handed on.
  const ui::Rect clip_now = painter.clip();
  // Widens the slot by the shadow offset plus 2, 3.5 points in all: with the clip starting at 0, a
  // spread ending at -3 is still drawn, while one ending at -4 is skipped.
  const auto shown = [&](const ui::Rect& r) {
    constexpr float k_reach = k_shadow_offset + 2.0f;
    return r.max.x + k_reach >= clip_now.min.x && r.min.x - k_reach <= clip_now.max.x &&
           r.max.y + k_reach >= clip_now.min.y && r.min.y - k_reach <= clip_now.max.y;
  };
  // 2.
  for (const tools::SpreadSlot& slot : layout.slots) {
    const ui::Rect r = xf.rect(slot.bounds);
    if (!shown(r)) continue;
    fill_around(painter,
                {{r.min.x + k_shadow_offset, r.min.y + k_shadow_offset}, {r.max.x + k_shadow_offset, r.max.y + k_shadow_offset}},
                k_black, hidden.holes);
  }
  // 3.
  const ui::Premul paper = paper_color(*document);
  for (const tools::SpreadSlot& slot : layout.slots) {
    const doc::Spread* spread = document->spread(slot.spread);
    if (!spread || !shown(xf.rect(slot.bounds))) continue;
    for (const doc::Page& page : spread->pages)
      fill_around(painter, xf.rect(slot.xf.transform_rect_bbox(page.bounds())), paper, hidden.holes);
  }
  // 4.
  if (textured) {
    if (mode == state::ScreenMode::normal) {
      if (hidden.drawn) {
        draw_texture_around(painter, cache, xf, hidden);
      } else {
        texture_quad(painter, cache, xf);
      }
    } else {
      // Outside the normal mode the texture is drawn once per slot, clipped to that slot's shown
      // area, so what lies between and around the areas stays background.
      for (std::size_t i = 0; i < layout.slots.size(); ++i) {
        const std::optional<ui::Rect> shown =
            layers.shown_area ? layers.shown_area(paint, i) : pages_on_screen(*document, layout.slots[i], xf);
        if (!shown) continue;
        const ui::ClipScope slot_clip(painter, intersect(painter.clip(), *shown));
        texture_quad(painter, cache, xf);
      }
    }
  }
  // 5.
  if (layers.separations) layers.separations(paint);
  // 6. One device pixel, outside the spread.
  for (const tools::SpreadSlot& slot : layout.slots)
    if (shown(xf.rect(slot.bounds)))
      painter.stroke_rect(xf.rect(slot.bounds), 1.0f / painter.pixels_per_point(), k_outline, ui::StrokeAlign::outside);
  // 7.
  const bool normal = mode == state::ScreenMode::normal;
  // These layers are left out in the preview modes as well as when `draw_layers` is false.
  if (normal && draw_layers) {
    if (layers.guides) layers.guides(paint);
    if (layers.frames) layers.frames(paint);
    if (app.state.hidden_characters && layers.hidden_characters) layers.hidden_characters(paint);
    if (app.flattener_preview && layers.flattener_preview) layers.flattener_preview(paint);
    if (app.state.dynamic_spelling && layers.dynamic_spelling) layers.dynamic_spelling(paint);
  }
  // 8.
  if (presentation) return;
  // 9.
  const std::optional<ui::Rect> selection = layers.selection ? layers.selection(paint) : std::nullopt;
  const bool elsewhere = input::pointer_elsewhere(app, ctx);
  // The hover test, the grabbers and the cursor share this answer, so over the rulers or another
  // window the canvas neither highlights nor sets a cursor.
  const bool pointer_in_content = p.pos && inside(rects.content, *p.pos) && !elsewhere;
  // 10.
  if (normal) {
    const std::optional<geom::Point> hover =
        pointer_in_content ? std::optional(xf.to_canvas(*p.pos)) : std::nullopt;
    for (const geom::Point& g : app.session.content_grabbers(hover, app.view_info())) {
      // Only the centre goes through the transform; the radii are screen points, so the grabbers
      // keep their size at any zoom.
      const ui::Vec2 at = xf.to_screen(g);
      painter.stroke_circle(at, k_grabber_outer, k_grabber_width, k_grabber_color);
      painter.stroke_circle(at, k_grabber_inner, k_grabber_width, k_grabber_color);
    }
  }
  // 11.
  if (layers.tool_overlays) layers.tool_overlays(paint);
  if (layers.ime_canvas_pass) layers.ime_canvas_pass(paint);
  // 12.
  if (rects.rulers && layers.rulers) {
    // Clips nest, so the content clip has to be popped before the rulers can draw in their band,
    // and set again for the steps that follow.
    clip.reset();
    layers.rulers(paint);
    clip.emplace(painter, rects.content);
  }
  // 13.
  input::context_menu(app, ctx, response);
  // 14.
  if (selection && normal && meets(*selection, rects.content) && layers.taskbar) layers.taskbar(paint, *selection);
  // 15.
  if (response.hovered && pointer_in_content) {
    const Cursor cursor = choose_cursor(app, ctx, xf, *p.pos);
    ctx.memory().set_temporary(cursor_id(pane), cursor);
    ctx.set_cursor_icon(cursors::show(ctx, app.cursor_pictures(), cursor, *p.pos));
    if (layers.set_cursor) layers.set_cursor(ctx, cursor);
    input::draw_cursor_badge(painter, cursor, tokens, p.pos->x, p.pos->y);
  } else {
    // Drops the entry as soon as the pointer leaves, so that no reader finds a stale cursor for
    // this pane.
    ctx.memory().remove(cursor_id(pane));
  }
  // 16. The canvas is drawn in the main window's viewport only while every viewport is embedded.
}

void show(CanvasCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  const ui::Rect available = area.remaining;
  // The canvas takes the whole area.
  area.remaining = ui::Rect{available.max, available.max};
  ui::TextureStore* store = ctx.textures();
  // Without an ImGui context, layout and input still run against a target that draws nothing, and
  // the canvas is never reported as blocked.
  if (ctx.imgui_context() == nullptr) {
    NullTarget target;
    ui::Painter painter(target, ctx.viewport().pixels_per_point, available);
    show_into(app, ctx, available, painter, store, false, false);
    return;
  }
  // The window must be open before its draw list is fetched, as ImGui hands out the list of the
  // current window. The pane number in the name keeps the panes' windows apart.
  const ui::scope::AreaWindow window(fmt::format("##canvas{}", app.active_pane), available);
  ui::DrawListTarget target(*ImGui::GetWindowDrawList(), *ImGui::GetFont());
  ui::Painter painter(target, ctx.viewport().pixels_per_point, available);
  // Another window of the toolkit above the canvas (a menu, a popup, a panel) takes the pointer.
  const bool blocked = !ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  show_into(app, ctx, available, painter, store, blocked);
}

// The callbacks capture nothing and take all they need from their `Paint` or `Gesture`.
// `separations`, `taskbar` and `set_cursor` are not set here; `show_into` tests each of them
// before calling it.
void fill_layers(Layers& l) {
  l.guides = [](const Paint& p) {
    guides::draw_guides_layer(p.app, p.ctx, p.painter, p.xf, p.document, p.layout, p.rects.canvas,
                              theme::Tokens::get(p.ctx));
  };
  l.rulers = [](const Paint& p) {
    rulers::draw_rulers(p.app, p.ctx, p.painter, p.rects.widget, p.rects.canvas, p.xf, p.document, p.layout,
                        theme::Tokens::get(p.ctx));
    rulers::ruler_units_menus(p.app, p.ctx, p.response, p.rects.widget, p.rects.canvas, p.document);
  };
  l.zero_point_drag = [](const Gesture& g) { return rulers::zero_point_drag(g.app, g.ctx, g.response, g.canvas, g.xf); };
  l.guide_drag = [](const Gesture& g) { return guides::guide_drag(g.app, g.ctx, g.response, g.canvas, g.xf); };
  l.column_guide_drag = [](const Gesture& g) {
    return column_guides::column_guide_drag(g.app, g.ctx, g.response, g.canvas, g.xf);
  };
  l.column_guide_drag_in_progress = [](const Gesture& g) {
    // The drag is tested first and the handler runs only if one is under way, so this callback
    // carries a drag on but cannot start one.
    return column_guides::drag_of(g.ctx, g.pane) != nullptr &&
           column_guides::column_guide_drag(g.app, g.ctx, g.response, g.canvas, g.xf);
  };
  l.gesture_cursor = [](const Gesture& g, Cursor chosen) { return gesture_cursor(g, chosen); };
  l.frames = [](const Paint& p) {
    const ui::MemoryId id = ui::MemoryId::of("canvas_outlines").with(p.pane);
    // The outline cache is made on first use and then found again under the pane's key, so the
    // outlines built in one frame serve the next.
    const auto& cache = p.ctx.memory().temporary_or(id, std::make_shared<frames::OutlineCache>());
    if (!kept_frames(p, *cache)) frames::draw_frames(p.app, p.painter, p.xf, p.document, p.layout, cache.get());
    // Runs after either way of drawing, once this frame has used the entries it needs; sweeping
    // earlier would come before that use.
    cache->sweep();
  };
  l.hidden_characters = [](const Paint& p) {
    text_overlay::draw_hidden_characters(p.app, p.painter, p.xf, p.document, p.layout);
  };
  l.dynamic_spelling = [](const Paint& p) {
    text_overlay::draw_dynamic_spelling(p.app, p.ctx, p.painter, p.xf, p.document, p.layout);
  };
  l.flattener_preview = [](const Paint& p) {
    page_decor::draw_flattener_preview(p.painter, p.xf, p.document, p.layout);
  };
  l.selection = [](const Paint& p) {
    return frames::draw_selection(p.app, p.painter, p.xf, p.document, p.layout, &p.ctx);
  };
  l.tool_overlays = [](const Paint& p) {
    tool_overlays::draw_tool_overlays(p.app, p.ctx, p.painter, p.xf, p.document, p.layout);
  };
  l.ime_event = [](const Gesture& g, const ui::event::Ime& e) { ime::ime_event(g.app, g.ctx, e, g.app.view_info()); };
  l.finish_pending_ime_delete = [](const Gesture& g) { ime::finish_pending_ime_delete(g.app, g.ctx); };
  l.ime_canvas_pass = [](const Paint& p) { ime::ime_canvas_pass(p.app, p.ctx, p.xf, p.pane); };
  l.shown_area = [](const Paint& p, std::size_t slot) -> std::optional<ui::Rect> {
    // The index refers to the layout in this `Paint`, which presentation cuts to one slot, so it
    // is checked before use.
    if (slot >= p.layout.slots.size()) return std::nullopt;
    return page_decor::shown_area(p.app, p.document, p.xf, p.layout.slots[slot]);
  };
}

}  // namespace vt::app_ui::canvas
