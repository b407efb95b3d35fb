/*
 * Paints what lies over composed text on the canvas: cell fills, highlights, carets, an
 * inverse-colour image of selected glyphs, marks for hidden characters and zigzags under
 * misspelled words. The draw functions take a story's composition from the session's cache, build
 * a FrameMap for each frame they touch, and send line coordinates through it to the screen.
 * Selected story text in plain frames is gathered first and rasterised into one texture, held in
 * UI memory per active pane; text on a path, in cells and in notes gets translucent quads instead.
 * Misspelled ranges are held in the same memory per story. Text offsets are what tie selections,
 * words, lines and glyphs together.
 */
#include "app-ui/canvas/text_overlay.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "app-ui/canvas/frames.h"
#include "app-ui/canvas/page_decor.h"
#include "app-ui/kit/app_core.h"
#include "app-ui/kit/widgets/textures.h"
#include "base/fault.h"
#include "base/log.h"
#include "compose/cache.h"
#include "compose/caret.h"
#include "compose/composed.h"
#include "compose/path_text.h"
#include "compose/table.h"
#include "doc/document.h"
#include "doc/selection.h"
#include "doc/table_grid.h"
#include "engine/cmd/spelling/words.h"
#include "engine/compose_seams.h"
#include "fonts/db.h"
#include "render/raster.h"
#include "render/renderer.h"
#include "render/text.h"
#include "tools/layout.h"
#include "ui/memory.h"

namespace vt::app_ui::canvas::text_overlay {
namespace {

constexpr const char* k_target = "vellumtrove::canvas";
/// Cell and note texts are followed at most this deep for hidden marks.
constexpr std::size_t k_max_nesting = 64;
// In text coordinates, so it grows with the zoom: the space between the last glyph, or a table's
// right edge, and the mark that follows.
constexpr double k_mark_gap = 1.0;
constexpr double k_table_end_mark_size = 12.0;
constexpr double k_outline_share = 0.6;
// Zigzag sizes are in screen units, because the points are mapped before the teeth are added;
// teeth look alike at any zoom.
constexpr float k_zigzag_step = 2.0f;
constexpr float k_zigzag_depth = 2.0f;

// A bare tally that publishes no other data, so relaxed ordering is enough.
std::atomic<std::uint64_t> g_inverse_renders{0};

// Null when the session has no cache or no composer cache; callers then draw nothing for the
// story.
compose::SharedComposition composition_of(AppCore& app, const doc::Document& document,
                                          doc::StoryId story) {
  if (!app.session.cache) return nullptr;
  compose::cache::Cache* cache = engine::composer_cache(*app.session.cache);
  if (!cache) return nullptr;
  return cache->get(document, story, compose::cache::ShownOn::none());
}

/// Line points of one composed frame to the screen.
struct FrameMap {
  // Borrowed from the document, so a map must not outlive the document it was made from.
  const doc::Item* item = nullptr;
  /// Text coordinates to canvas.
  geom::Affine m;
  // Holds a value for text set on a path. The point is then bent onto the path first and placed by
  // `m` afterwards; no single affine can stand for both steps.
  std::optional<compose::PathTextMap> path;

  [[nodiscard]] geom::Point to_canvas(geom::Point p) const { return m.apply(path ? path->to_path(p) : p); }
  [[nodiscard]] ui::Vec2 to_screen(const Xf& xf, geom::Point p) const { return xf.to_screen(to_canvas(p)); }
};

/// The frame's map when its item exists and has a finite canvas transform.
std::optional<FrameMap> frame_map(const doc::Document& document, const engine::CanvasLayout& layout,
                                  const compose::FrameText& frame) {
  const doc::Item* item = document.item(frame.frame);
  if (!item) return std::nullopt;
  const std::optional<geom::Affine> outer = frames::item_canvas_xf(document, layout, frame.frame);
  if (!outer) return std::nullopt;
  // Applied right to left: text coordinates to the item's own, then the item's to the canvas.
  const geom::Affine m = *outer * document.text_xf(*item);
  // A NaN or infinite entry would spread into the points mapped later, so such a frame is treated
  // as having no map.
  if (!m.is_finite()) return std::nullopt;
  return FrameMap{item, m, compose::PathTextMap::make(*item, frame.lines)};
}

/// Whether the frame's item lies outside the painter's clip: frames off screen cost a box test.
bool off_screen(const ui::Painter& painter, const Xf& xf, const doc::Document& document,
                const engine::CanvasLayout& layout, const doc::Item& item) {
  // An item with no canvas transform, or with bounds that are not finite once transformed, counts
  // as off screen, so callers need no separate test.
  const std::optional<geom::Affine> outer = frames::item_canvas_xf(document, layout, item.id);
  if (!outer) return true;
  const geom::Rect own = outer->transform_rect_bbox(item.bounds());
  if (!own.is_finite()) return true;
  const ui::Rect r = xf.rect(own);
  const ui::Rect clip = painter.clip();
  // Marks and zigzags reach a little past the frame's edge.
  constexpr float k_slack = 48.0f;
  // Apart on either axis is enough. With the clip starting at x = 100, an item ending at 60 is
  // kept (60 + 48 = 108), while one ending at 50 is skipped (98).
  return r.max.x + k_slack < clip.min.x || r.min.x - k_slack > clip.max.x || r.max.y + k_slack < clip.min.y ||
         r.min.y - k_slack > clip.max.y;
}

ui::Premul layer_color_of(const doc::Document& document, const doc::Item& item) {
  return frames::layer_color(document, item, frames::k_default_color);
}

// Corners are shifted in text coordinates and then mapped one by one, so a turned frame gives a
// turned quad and not its bounding box.
void fill_quad(ui::Painter& painter, const Xf& xf, const FrameMap& map, const compose::Quad& q,
               geom::Vec2 shift, ui::Premul color) {
  std::array<ui::Vec2, 4> s;
  for (std::size_t i = 0; i < 4; ++i) s[i] = map.to_screen(xf, {q[i].x + shift.x, q[i].y + shift.y});
  painter.fill_convex(s, color);
}

/// Whether [start, end) touches the line at all.
bool touches(const compose::Line& line, std::uint64_t start, std::uint64_t end) noexcept {
  return !(end < line.start || start > line.end);
}

/// The highlight of [start, end) over the lines, each point moved by `shift`, as translucent fills.
void highlight_lines(ui::Painter& painter, const Xf& xf, const FrameMap& map,
                     std::span<const compose::Line> lines, std::uint64_t start, std::uint64_t end,
                     geom::Vec2 shift) {
  for (const compose::Line& line : lines) {
    if (!touches(line, start, end)) continue;
    // The last argument says that the selection runs on past this line. For a line ending at 10,
    // the range 5 to 12 gives true and 5 to 10 gives false.
    for (const compose::Quad& q : compose::highlight_quads(line, start, end, end > line.end))
      fill_quad(painter, xf, map, q, shift, k_highlight);
  }
}

// The two ends are mapped separately, so the caret leans with a turned frame or a path. `x`,
// `baseline`, `ascent` and `descent` are in the host frame's text coordinates.
void draw_caret(AppCore& app, ui::Context& ctx, ui::Painter& painter, const Xf& xf,
                const FrameMap& map, double x, double baseline, double ascent, double descent) {
  if (caret_shown(app.now_ms() / 1000.0))
    painter.line(map.to_screen(xf, {x, baseline - ascent}), map.to_screen(xf, {x, baseline + descent}), 1.0f,
                 k_caret);
  // Asked for in the hidden half of the blink as well; otherwise nothing here would bring the
  // caret back until some other repaint came.
  ctx.request_repaint_after(k_blink_repaint);
}

// [SECTION] A. Selected cells

void selected_cells(AppCore& app, ui::Painter& painter, const Xf& xf, const doc::Document& document,
                    const engine::CanvasLayout& layout, const compose::ComposedStory& composed,
                    const doc::TableSel& cells) {
  (void)app;
  const doc::Story* story = document.story(cells.story);
  if (!story) return;
  const auto table = story->tables.find(cells.table);
  if (table == story->tables.end()) return;
  // The range is turned into the grid positions of its owning cells, and placed cells are matched
  // against those by row and column.
  const std::vector<doc::GridPos> owners = table->second->selected_owners(cells.range);
  for (const compose::FrameText& frame : composed.frames) {
    if (frame.tables.empty()) continue;
    const std::optional<FrameMap> map = frame_map(document, layout, frame);
    if (!map) continue;
    for (const compose::TableFrag& frag : frame.tables) {
      // No early exit after a match: a table can have fragments in several frames, and each one is
      // filled where it lies.
      if (frag.table != cells.table) continue;
      for (const compose::table::PlacedCell& pc : frag.cells) {
        if (std::ranges::find(owners, doc::GridPos{pc.row, pc.col}) == owners.end()) continue;
        const geom::Rect& r = pc.rect;
        fill_quad(painter, xf, *map, {geom::Point{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}}, {},
                  k_cell_fill);
      }
    }
  }
}

// [SECTION] B. Text in a cell or a footnote

void nested_text(AppCore& app, ui::Context& ctx, ui::Painter& painter, const Xf& xf,
                 const doc::Document& document, const engine::CanvasLayout& layout,
                 const compose::ComposedStory& composed, const doc::TextSel& text,
                 const doc::CellAddr& cell) {
  // These offsets count within the cell's or note's own text, so they are compared with the lines
  // of its inner composition and not with the host story's.
  const auto [start, end] = text.range();
  std::size_t frame_index = 0;
  const compose::ComposedStory* inner = nullptr;
  geom::Vec2 shift;
  if (const std::optional<std::uint64_t> note = cell.footnote_id()) {
    const std::optional<compose::FoundNote> found = compose::find_note(composed, *note);
    if (!found) return;
    // The index of the host frame in the outer composition; its map places the inner lines on the
    // canvas.
    frame_index = found->frame;
    inner = found->note->composition.get();
    shift = {found->note->position.x, found->note->position.y};
  } else {
    const std::optional<compose::table::FoundCell> found =
        compose::table::find_cell(composed, cell.table, cell.row, cell.col);
    if (!found) return;
    frame_index = found->frame;
    inner = found->cell->composition.get();
    // The cell's origin in the host frame. Inner lines start from their own zero, so without this
    // shift the highlight would land at the frame's origin.
    shift = {found->cell->origin.x, found->cell->origin.y};
  }
  if (frame_index >= composed.frames.size()) return;
  const std::optional<FrameMap> map = frame_map(document, layout, composed.frames[frame_index]);
  if (!map) return;
  if (start != end) {
    // A cell or note may have no composition yet be found; there are then no lines to highlight.
    if (!inner) return;
    for (const compose::FrameText& f : inner->frames)
      highlight_lines(painter, xf, *map, f.lines, start, end, shift);
    return;
  }
  // The carets come in the host frame's coordinates.
  if (const std::optional<std::uint64_t> note = cell.footnote_id()) {
    // No shift is added for either caret, unlike the highlight above, because these positions
    // already include it.
    if (const auto c = compose::note_caret(composed, *note, text.focus))
      draw_caret(app, ctx, painter, xf, *map, c->x, c->baseline, c->ascent, c->descent);
  } else if (const auto c = compose::table::cell_caret_with(composed, cell.table, cell.row, cell.col,
                                                            text.focus, compose::cell_caret)) {
    draw_caret(app, ctx, painter, xf, *map, c->x, c->baseline, c->ascent, c->descent);
  }
}

// [SECTION] C. Story text and the inverse image

struct InverseKey {
  /// The document value the image shows, held so that its address cannot come to stand for another.
  std::optional<base::Shared<doc::Document>> document;
  std::uint64_t revision = 0;
  doc::StoryId story;
  std::size_t rects = 0;
  std::array<std::uint32_t, 2> size{};
  double zoom = 0;
  float ppp = 0;
  std::uint8_t turns = 0;
  ui::Vec2 corner;
  bool text = false;
  std::size_t anchor = 0, focus = 0;

  // A key without a document matches nothing, not even an equal key. Text drawn from a document
  // other than the active one therefore has its image made on each call.
  [[nodiscard]] bool matches(const InverseKey& o) const {
    return document && o.document && document->same_object(*o.document) && revision == o.revision &&
           story == o.story && rects == o.rects && size == o.size && zoom == o.zoom && ppp == o.ppp &&
           turns == o.turns && corner == o.corner && text == o.text && anchor == o.anchor && focus == o.focus;
  }
};

struct InverseHeld {
  InverseKey key;
  ui::TextureId texture = 0;
  // Compared before the texture id is used, since an id means something only to the store that
  // gave it out.
  ui::TextureStore* store = nullptr;
  /// Glyph coverage masks, kept from one image to the next: scrolling makes the image again.
  std::shared_ptr<vt::render::GlyphCache> masks = std::make_shared<vt::render::GlyphCache>();
};

/// What one frame gives the inverse image: its rectangles and its selected glyphs.
struct FrameSelection {
  // Copied from the FrameMap. Only the affine is kept, which is why frames with path text are
  // never collected here.
  geom::Affine m;
  std::vector<compose::Quad> rects;
  /// Per line, the line with only its selected glyphs.
  std::vector<compose::Line> lines;
  bool vertical = false;
};

// Appends at most one entry for the frame, and none when nothing in it is selected, so an empty
// `out` means that there is no image to make.
void collect_frame(const compose::FrameText& frame, const geom::Affine& m, std::uint64_t start,
                   std::uint64_t end, std::vector<FrameSelection>& out) {
  FrameSelection fs{m, {}, {}, frame.vertical};
  for (const compose::Line& line : frame.lines) {
    if (!touches(line, start, end)) continue;
    for (const compose::Quad& q : compose::highlight_quads(line, start, end, end > line.end))
      fs.rects.push_back(q);
    // A glyph is judged by where its text starts. One covering 5 to 7 is left out of the range 6
    // to 9 but taken whole by 5 to 6. Glyphs that stand for no text are never chosen.
    const auto in_range = [&](const compose::PlacedGlyph& g) {
      const std::uint64_t pos = line.text_start(g);
      return g.text_len > 0 && pos >= start && pos < end;
    };
    // Selected glyphs of a drop cap get one more rectangle, as tall as the cap's box and as wide
    // as the glyphs' joint extent. Glyphs at x 10 with advance 8 and x 18 with advance 6 give 10
    // to 24.
    if (line.drop_cap) {
      std::optional<std::pair<double, double>> span;
      for (const compose::PlacedGlyph& g : line.glyphs) {
        if (!in_range(g) || line.text_start(g) >= line.drop_cap->end) continue;
        span = span ? std::pair{std::fmin(span->first, g.x), std::fmax(span->second, g.x + g.advance)}
                    : std::pair{g.x, g.x + g.advance};
      }
      if (span) {
        const geom::Rect& box = line.drop_cap->box;
        fs.rects.push_back({geom::Point{span->first, box.y0},
                            {span->second, box.y0},
                            {span->second, box.y1},
                            {span->first, box.y1}});
      }
    }
    std::vector<compose::PlacedGlyph> chosen;
    for (const compose::PlacedGlyph& g : line.glyphs)
      if (in_range(g) && g.spans_rules()) chosen.push_back(g);
    if (chosen.empty()) continue;
    // The whole line is copied and only its glyphs are replaced, so that the baseline and the
    // other line values used in drawing stay as composed.
    compose::Line kept = line;
    kept.glyphs = compose::Glyphs(std::move(chosen));
    fs.lines.push_back(std::move(kept));
  }
  if (!fs.rects.empty() || !fs.lines.empty()) out.push_back(std::move(fs));
}

/// Black behind the rectangles, then each selected glyph in its run's inverse colour: upright
/// glyphs under a transform that only scales and moves from the coverage masks `masks` keeps (as
/// the page renderer draws them), the others as outline paths.
ui::Image rasterise(const doc::Document& document, const compose::ComposedStory& composed,
                    std::span<const FrameSelection> frames, const geom::Affine& to_pixels,
                    std::array<std::uint32_t, 2> size, vt::render::GlyphCache& masks) {
  // inverse_size keeps both sides between 1 and the limit, so a failure here is treated as a
  // broken rule and not as a case to recover from.
  auto made = vt::render::RasterContext::make(size[0], size[1], vt::render::default_threads());
  VT_CHECK(made.has_value(), "inverse image size is held to the side limit");
  vt::render::RasterContext& rc = *made;
  rc.set_paint(vt::render::SolidPaint{{0, 0, 0, 1}});
  // Rectangles of all frames are filled before any glyph. In a single loop, a later frame's black
  // could cover the glyphs of an earlier frame that it overlaps.
  for (const FrameSelection& f : frames) {
    rc.set_transform(to_pixels * f.m);
    for (const compose::Quad& q : f.rects) {
      geom::BezPath p;
      p.move_to(q[0]);
      for (std::size_t i = 1; i < 4; ++i) p.line_to(q[i]);
      p.close_path();
      rc.fill_path(p, geom::FillRule::non_zero);
    }
  }
  fonts::FontDb& db = fonts::FontDb::global();
  // Each style's colour is resolved once. A failed lookup is stored too, so it is not tried again
  // for every glyph, and map nodes stay put, which keeps the returned references valid.
  std::map<std::uint32_t, std::optional<vt::render::SolidPaint>> paints;
  const auto paint_of = [&](std::uint32_t style_index) -> const std::optional<vt::render::SolidPaint>& {
    auto it = paints.find(style_index);
    if (it != paints.end()) return it->second;
    const compose::RunStyle& style = composed.styles[style_index];
    std::optional<vt::render::SolidPaint> paint;
    if (const std::optional<color::Color> c = document.resolve_color(style.fill, style.fill_tint)) {
      const std::array<std::uint8_t, 4> rgba = c->to_rgba8(1.0f);
      // Each channel is subtracted from 255 and scaled to 0 to 1: 200, 30, 0 becomes about 0.216,
      // 0.882, 1. The result is opaque whatever the fill's own alpha.
      paint = vt::render::SolidPaint{
          {(255 - rgba[0]) / 255.0, (255 - rgba[1]) / 255.0, (255 - rgba[2]) / 255.0, 1}};
    }
    return paints.emplace(style_index, paint).first->second;
  };
  for (const FrameSelection& f : frames) {
    const geom::Affine to_device = to_pixels * f.m;
    // No rotation or shear, and no mirroring. A view with quarter turns fails this test, so its
    // glyphs all go the outline way.
    const bool upright = to_device.b == 0 && to_device.c == 0 && to_device.a > 0 && to_device.d > 0;
    rc.set_transform(to_device);
    for (const compose::Line& line : f.lines) {
      // 1. Upright glyphs of each run from their masks; a run with a glyph that has none, and
      // slanted or turned glyphs, as outlines.
      std::map<std::uint32_t, std::vector<vt::render::PlainGlyph>> plain;
      std::vector<compose::PlacedGlyph> outlined;
      for (const compose::PlacedGlyph& g : line.glyphs) {
        // What has no outline draws nothing, and would give its run no mask.
        if (!g.inked || g.style >= composed.styles.size() || !paint_of(g.style)) continue;
        if (const fonts::SharedPath o = db.outline(*g.face, g.glyph); !o || o->is_empty()) continue;
        // The index is in range and the style has a paint, as tested just above; the unchecked
        // uses of both further down rely on that.
        const compose::RunStyle& style = composed.styles[g.style];
        const bool flat = upright && style.skew == 0 && !style.shatai_xf(g, line.baseline) &&
                          !(f.vertical && g.vertical_xf(line.baseline));
        if (flat)
          plain[g.style].push_back({g.face, g.glyph, {g.x, line.baseline + g.y}, g.scale_x, g.scale_y});
        else
          outlined.push_back(g);
      }
      for (const auto& [style_index, glyphs] : plain) {
        rc.set_paint(*paint_of(style_index));
        // No result means that the run cannot be drawn from masks and falls to the outline step. A
        // result without coverage is a run that was handled but has nothing to fill.
        if (const auto run = masks.run_mask(glyphs, to_device, size[0], size[1])) {
          if (run->coverage) rc.fill_mask(run->coverage, run->x, run->y);
          continue;
        }
        for (const compose::PlacedGlyph& g : line.glyphs)
          if (g.style == style_index) outlined.push_back(g);
      }
      // 2.
      if (outlined.empty()) continue;
      // Again a copy of the line, this time with only the glyphs left for outlines, so that
      // build_line sees the same baseline and line values.
      compose::Line rest = line;
      rest.glyphs = compose::Glyphs(std::move(outlined));
      const vt::render::LineGlyphs built = vt::render::build_line(db, composed.styles, rest, f.vertical);
      for (const auto& [style_index, path] : built.runs) {
        rc.set_paint(*paint_of(style_index));
        rc.fill_path(path, geom::FillRule::non_zero);
      }
    }
  }
  // Four bytes per pixel. The width is widened to size_t first, so the product is not formed in 32
  // bits.
  ui::Image image{size[0], size[1], std::vector<std::uint8_t>(std::size_t{size[0]} * size[1] * 4, 0)};
  rc.render_into(image.rgba);
  g_inverse_renders.fetch_add(1, std::memory_order_relaxed);
  return image;
}

/// The texture for the key, kept while the key holds; 0 when the store refuses.
ui::TextureId inverse_texture(AppCore& app, ui::Context& ctx, ui::TextureStore& store,
                              const InverseKey& key,
                              const std::function<ui::Image(vt::render::GlyphCache&)>& make) {
  ui::Memory& memory = ctx.memory();
  // One entry per active pane, so panes showing different selections do not keep replacing each
  // other's image.
  const ui::MemoryId id = ui::MemoryId::of("inverse_sel_tex").with(app.active_pane);
  InverseHeld* held = memory.temporary<InverseHeld>(id);
  // `make` is not called on this path, so an unchanged selection costs no rasterising.
  if (held && held->store == &store && held->texture != 0 && held->key.matches(key)) return held->texture;
  // Taken over from the held entry even though its key no longer matches: the glyph masks are
  // still of use when only the place or the range has changed.
  const std::shared_ptr<vt::render::GlyphCache> masks =
      held ? held->masks : std::make_shared<vt::render::GlyphCache>();
  ui::Image image = widgets::fit_texture(make(*masks), store.max_side());
  if (held && held->store == &store && held->texture != 0) {
    // The texture keeps its id when its pixels are replaced. On failure it is destroyed and the
    // entry dropped, so the next call starts afresh and no later one reuses a dead id.
    if (auto replaced = store.replace(held->texture, image); !replaced) {
      base::log(base::LogLevel::warn, k_target, fmt::format("inverse_selection: {}", replaced.error()));
      store.destroy(held->texture);
      memory.remove(id);
      return 0;
    }
    // Set only once the new pixels are in. Set earlier, a failed replacement could leave the old
    // image standing for the new key.
    held->key = key;
    return held->texture;
  }
  // Reached when nothing usable is held for this store. A failure stores no entry, so the next
  // call tries again.
  auto made = widgets::load_texture(store, "inverse_selection", std::move(image), ui::Alpha::premultiplied);
  if (!made) {
    base::log(base::LogLevel::warn, k_target, made.error());
    return 0;
  }
  memory.set_temporary(id, InverseHeld{key, *made, &store, masks});
  return *made;
}

// A straight quad cannot follow a curve, so each highlight is cut into narrow upright slices in
// unbent line coordinates, and fill_quad then bends the corners of each slice on its own.
void path_slices_of(ui::Painter& painter, const Xf& xf, const FrameMap& map, const compose::FrameText& frame,
                    std::uint64_t start, std::uint64_t end) {
  for (const compose::Line& line : frame.lines) {
    if (!touches(line, start, end)) continue;
    for (const compose::Quad& q : compose::highlight_quads(line, start, end, end > line.end)) {
      double x0 = q[0].x, x1 = q[0].x, top = q[0].y, bottom = q[0].y;
      for (const geom::Point& p : q)
        x0 = std::fmin(x0, p.x), x1 = std::fmax(x1, p.x), top = std::fmin(top, p.y),
        bottom = std::fmax(bottom, p.y);
      const std::size_t n = path_slices(x0, x1);
      const double w = (x1 - x0) / static_cast<double>(n);
      for (std::size_t i = 0; i < n; ++i) {
        // The last slice ends exactly at x1, so rounding in `w` leaves no gap. From 0 to 7, three
        // slices have edges at 0, 2.33, 4.67 and 7.
        const double a = x0 + w * static_cast<double>(i), b = i + 1 == n ? x1 : a + w;
        fill_quad(painter, xf, map, {geom::Point{a, top}, {b, top}, {b, bottom}, {a, bottom}}, {},
                  k_highlight);
      }
    }
  }
}

// First outlines each frame and draws or gathers its selection, then makes one image for all the
// gathered frames, and last draws the caret, which exists only for an empty range.
void story_text(AppCore& app, ui::Context& ctx, ui::TextureStore* store, ui::Painter& painter,
                const Xf& xf, const doc::Document& document, const engine::CanvasLayout& layout,
                const compose::ComposedStory& composed, const doc::TextSel& text) {
  const auto [start, end] = text.range();
  std::vector<FrameSelection> chosen;
  for (const compose::FrameText& frame : composed.frames) {
    const std::optional<FrameMap> map = frame_map(document, layout, frame);
    if (!map) continue;
    // 1.
    const ui::Premul outline = page_decor::scaled(layer_color_of(document, *map->item), k_outline_share);
    // frame_map has already succeeded with this same lookup, so the result is dereferenced without
    // a test.
    const std::optional<geom::Affine> outer = frames::item_canvas_xf(document, layout, frame.frame);
    frames::stroke_polylines(painter, frames::path_screen(*map->item, xf, *outer), 1.0f, outline);
    // 2.
    if (start == end) continue;
    // Path text is filled at once; the image step places glyphs with one affine per frame and
    // could not bend them.
    if (map->path)
      path_slices_of(painter, xf, *map, frame, start, end);
    else
      collect_frame(frame, map->m, start, end, chosen);
  }
  // 3.
  if (!chosen.empty()) {
    const float ppp = painter.pixels_per_point();
    // Screen bounds of the selection rectangles alone. Glyphs do not widen it, so a selection
    // without rectangles gets no image.
    std::optional<ui::Rect> box;
    std::size_t rects = 0;
    for (const FrameSelection& f : chosen) {
      rects += f.rects.size();
      for (const compose::Quad& q : f.rects)
        for (const geom::Point& p : q) {
          const ui::Vec2 s = xf.to_screen(f.m.apply(p));
          box = box ? ui::Rect{{std::fmin(box->min.x, s.x), std::fmin(box->min.y, s.y)},
                               {std::fmax(box->max.x, s.x), std::fmax(box->max.y, s.y)}}
                    : ui::Rect{s, s};
        }
    }
    if (box && store && ppp > 0.0f) {
      const ui::Rect clip = painter.clip();
      // Moves an edge down to a whole device pixel, so that image pixels fall on screen pixels. At
      // 2 pixels per point, 10.7 becomes floor(21.4) / 2 = 10.5.
      const auto snap = [ppp](float v) { return std::floor(v * ppp) / ppp; };
      const ui::Rect snapped{
          {snap(std::fmax(box->min.x, clip.min.x)), snap(std::fmax(box->min.y, clip.min.y))},
          {snap(std::fmin(box->max.x, clip.max.x)), snap(std::fmin(box->max.y, clip.max.y))}};
      // When the selection lies wholly outside the clip, the clamped edges cross or meet, and this
      // test leaves the image out.
      if (snapped.max.x > snapped.min.x && snapped.max.y > snapped.min.y) {
        const std::array<std::uint32_t, 2> size = inverse_size(snapped, ppp);
        const engine::DocState* active = app.session.active();
        InverseKey key;
        // Addresses are compared, so the held document and its revision go into the key only when
        // the text drawn is the active document's.
        if (active && &*active->doc == &document) key.document = active->doc, key.revision = active->revision;
        key.story = text.story;
        key.rects = rects;
        key.size = size;
        key.zoom = xf.zoom;
        key.ppp = ppp;
        key.turns = xf.turns;
        key.corner = snapped.min;
        key.text = true;
        key.anchor = text.anchor;
        key.focus = text.focus;
        const ui::TextureId texture =
            inverse_texture(app, ctx, *store, key, [&](vt::render::GlyphCache& masks) {
              // A side held to the limit keeps the whole rectangle in the image at a lower density.
              const double kx = size[0] / (static_cast<double>(ppp) * (snapped.max.x - snapped.min.x));
              // The ratio of image pixels to wanted pixels: 4000 wanted with a side held to 2000
              // gives 0.5. Capping at 1 below keeps a side raised to the minimum of one pixel from
              // enlarging the content.
              const double ky = size[1] / (static_cast<double>(ppp) * (snapped.max.y - snapped.min.y));
              // Applied right to left: canvas to pixels measured from the snapped corner, then the
              // reduction for a side held to the limit.
              const geom::Affine to_pixels =
                  geom::Affine::scale_non_uniform(std::fmin(kx, 1.0), std::fmin(ky, 1.0)) *
                  xf.affine(ppp, snapped.min.x, snapped.min.y);
              return rasterise(document, composed, chosen, to_pixels, size, masks);
            });
        if (texture != 0)
          painter.image(texture, snapped, {{0.0f, 0.0f}, {1.0f, 1.0f}}, {255, 255, 255, 255},
                        ui::Alpha::premultiplied);
      }
    }
  }
  // 4.
  if (start != end) return;
  const std::optional<compose::CaretPos> c = compose::caret(composed, text.focus);
  if (!c || c->frame >= composed.frames.size()) return;
  const std::optional<FrameMap> map = frame_map(document, layout, composed.frames[c->frame]);
  if (map) draw_caret(app, ctx, painter, xf, *map, c->x, c->baseline, c->ascent, c->descent);
}

// [SECTION] Hidden characters

/// The character starting at `at` of the text, or none off a boundary or outside the bytes held.
std::optional<char32_t> char_at(const StoryText& text, std::uint64_t at) {
  // `offset` is where the held bytes begin in the story, while `length` is that of the whole
  // story. With offset 100, position 104 is byte 4 of the window.
  if (at < text.offset || at >= text.length) return std::nullopt;
  const std::uint64_t i = at - text.offset;
  if (i >= text.bytes.size()) return std::nullopt;
  const auto byte = [&](std::uint64_t k) { return static_cast<unsigned char>(text.bytes[k]); };
  const unsigned char b0 = byte(i);
  // A UTF-8 continuation byte: the position is inside a character, not at its start.
  if ((b0 & 0xC0) == 0x80) return std::nullopt;
  if (b0 < 0x80) return b0;
  const std::size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
  // A character cut off by the end of the window gives none, so no read goes past the held bytes.
  if (i + n > text.bytes.size()) return std::nullopt;
  // The mask keeps the lead byte's data bits: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. C2 A0 gives
  // 2, then (2 << 6) | 0x20 = 0xA0, the no-break space.
  char32_t c = b0 & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (byte(i + k) & 0x3F);
  return c;
}

// Calls itself for the text in table cells. `shift` is the sum of the cell origins on the way
// down, so marks at any depth come out in the outermost frame's coordinates.
void append_frame_marks(const StoryText& text, const compose::FrameText& frame, geom::Vec2 shift,
                        std::size_t depth, std::vector<HiddenMark>& out) {
  const auto moved = [&](std::vector<HiddenMark> marks) {
    for (HiddenMark& m : marks) {
      m.pos = {m.pos.x + shift.x, m.pos.y + shift.y};
      out.push_back(std::move(m));
    }
  };
  for (std::size_t i = 0; i < frame.lines.size(); ++i) {
    // A line that a table fragment names as its own gets no marks of its own; the mark after the
    // table's last fragment stands there instead.
    const bool anchor =
        std::ranges::any_of(frame.tables, [&](const compose::TableFrag& t) { return t.line == i; });
    if (!anchor) moved(hidden_marks(text, frame.lines[i]));
  }
  for (const compose::TableFrag& frag : frame.tables) {
    // At the depth limit only the cells' contents are passed over; the table's own end mark is
    // still added.
    if (depth < k_max_nesting)
      for (const compose::table::PlacedCell& pc : frag.cells) {
        if (pc.repeated || !pc.composition) continue;
        const std::string cell_text = pc.text->text();
        for (const compose::FrameText& f : pc.composition->frames)
          append_frame_marks(StoryText::whole(cell_text), f, {shift.x + pc.origin.x, shift.y + pc.origin.y},
                             depth + 1, out);
      }
    // A table split into fragments gets its mark after the final one only, at the lower right
    // corner.
    if (frag.last)
      out.push_back(
          {"¶", {frag.rect.x1 + k_mark_gap + shift.x, frag.rect.y1 + shift.y}, false, k_table_end_mark_size});
  }
}

// [SECTION] Dynamic spelling

struct SpellingHeld {
  // Held and not just compared, so that the story's address cannot be taken over by another story
  // while the entry lives.
  base::Shared<doc::Story> story;
  std::size_t words = 0;
  std::shared_ptr<const std::vector<engine::cmd::spelling::WordRange>> ranges;
};

// The spelling check runs again when the story object or the number of user words differs from
// what is held; otherwise repaints share the same list.
std::shared_ptr<const std::vector<engine::cmd::spelling::WordRange>> misspelled(
    ui::Context& ctx, const doc::Document& document, const base::Shared<doc::Story>& story) {
  const std::vector<std::string>& words = *document.user_words;
  ui::Memory& memory = ctx.memory();
  const ui::MemoryId id = ui::MemoryId::of("dyn_spell").with(story->id.value);
  if (const SpellingHeld* held = memory.temporary<SpellingHeld>(id);
      held && held->story.same_object(story) && held->words == words.size())
    return held->ranges;
  // A failed check counts as no misspellings. That empty list is held as well, so the check is not
  // repeated on each repaint.
  auto found = engine::cmd::spelling::misspellings(document, *story, words);
  auto ranges = std::make_shared<const std::vector<engine::cmd::spelling::WordRange>>(
      found ? std::move(*found) : std::vector<engine::cmd::spelling::WordRange>{});
  memory.set_temporary(id, SpellingHeld{story, words.size(), ranges});
  return ranges;
}

}  // namespace

// Time is cut into phases, with even ones shown and odd ones hidden. At a rate of 2, 0.3 s is
// phase 0 and shown, 0.6 s is phase 1 and hidden.
bool caret_shown(double seconds) noexcept {
  const double phase = std::floor(seconds * k_blink_rate);
  // A time that is not finite leaves the caret visible; fmod of an infinity is NaN, which would
  // compare as hidden.
  if (!std::isfinite(phase)) return true;
  return std::fmod(std::fabs(phase), 2.0) == 0.0;
}

// About one slice for every two units of width: 0 to 9 gives 4. The negated test also sends NaN
// and reversed ends to a single slice, and the cap is applied before the cast, so huge widths stay
// in range.
std::size_t path_slices(double x0, double x1) noexcept {
  const double n = std::floor((x1 - x0) / 2.0);
  if (!(n >= 1.0)) return 1;
  return static_cast<std::size_t>(std::fmin(n, static_cast<double>(k_max_path_slices)));
}

// Gives n + 1 points evenly spaced from s0 to s1, with every odd one moved by the depth. From x =
// 0 to 9 there are 4 steps, so points lie at 0, 2.25, 4.5, 6.75 and 9.
std::vector<ui::Vec2> zigzag(ui::Vec2 s0, ui::Vec2 s1) {
  const float span = std::floor((s1.x - s0.x) / k_zigzag_step);
  // At least one step, even when the ends coincide or run backwards, so the division by `n` below
  // is never by zero.
  const std::size_t n = span >= 1.0f ? static_cast<std::size_t>(span) : 1;
  std::vector<ui::Vec2> out;
  out.reserve(n + 1);
  for (std::size_t i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    ui::Vec2 p{s0.x + (s1.x - s0.x) * t, s0.y + (s1.y - s0.y) * t};
    if (i % 2 == 1) p.y += k_zigzag_depth;
    out.push_back(p);
  }
  return out;
}

// Whole pixels per side, rounded down and held between 1 and the limit: 10.4 points at 2 pixels
// per point give 20. NaN or a reversed rectangle gives 1.
std::array<std::uint32_t, 2> inverse_size(const ui::Rect& snapped, float pixels_per_point) noexcept {
  const auto side = [&](float extent) {
    const double px = std::floor(static_cast<double>(pixels_per_point) * extent);
    if (!(px >= 1.0)) return std::uint32_t{1};
    return static_cast<std::uint32_t>(std::fmin(px, static_cast<double>(k_max_inverse_side)));
  };
  return {side(snapped.max.x - snapped.min.x), side(snapped.max.y - snapped.min.y)};
}

std::uint64_t inverse_renders() noexcept {
  return g_inverse_renders.load(std::memory_order_relaxed);
}

// Characters are looked up in the story text by each glyph's offset. Marks sit on the baseline and
// take the line's ascent as their size; glyphs whose text lies outside the held bytes get none.
std::vector<HiddenMark> hidden_marks(const StoryText& text, const compose::Line& line) {
  std::vector<HiddenMark> out;
  const double y = line.baseline, size = line.ascent;
  for (const compose::PlacedGlyph& g : line.glyphs) {
    if (g.text_len == 0) continue;
    const std::optional<char32_t> c = char_at(text, line.text_start(g));
    if (!c) continue;
    switch (*c) {
      case U' ':
        // Placed at the middle of the space: x 10 with advance 4 gives 12. The flag tells the
        // drawing step to move the mark left by half its own width.
        out.push_back({"·", {g.x + g.advance / 2.0, y}, true, size});
        break;
      case U'\t':
        out.push_back({"»", {g.x, y}, false, size});
        break;
      case U'\u00A0':
        out.push_back({"°", {g.x, y}, false, size});
        break;
      case U'\u2028':
        out.push_back({"¬", {g.x, y}, false, size});
        break;
      default:
        break;
    }
  }
  if (line.para_last) {
    // The fallback for an empty paragraph, whose mark then stands at the line's start. `any` lets
    // the first glyph replace it outright, even when its edge lies further left.
    double right = line.x0;
    bool any = false;
    for (const compose::PlacedGlyph& g : line.glyphs)
      right = any ? std::fmax(right, g.x + g.advance) : g.x + g.advance, any = true;
    // `length` must be that of the whole story here. In a story of 50, a paragraph ending at 30
    // gets the pilcrow and the one ending at 50 gets the hash.
    out.push_back({line.end >= text.length ? "#" : "¶", {right + k_mark_gap, y}, false, size});
  }
  return out;
}

std::vector<HiddenMark> frame_hidden_marks(const StoryText& text, const compose::FrameText& frame) {
  std::vector<HiddenMark> out;
  append_frame_marks(text, frame, {}, 0, out);
  return out;
}

// The three ways exclude each other. A cell selection in the same story wins over the text
// selection; one from another story is ignored. `text.cell` stands for a table cell or a footnote
// alike.
void draw_text_selection(AppCore& app, ui::Context& ctx, ui::TextureStore* store, ui::Painter& painter,
                         const Xf& xf, const doc::Document& document, const engine::CanvasLayout& layout,
                         const doc::TextSel& text, const std::optional<doc::TableSel>& cells) {
  const compose::SharedComposition composed = composition_of(app, document, text.story);
  if (!composed) return;
  if (cells && cells->story == text.story)
    selected_cells(app, painter, xf, document, layout, *composed, *cells);
  else if (text.cell)
    nested_text(app, ctx, painter, xf, document, layout, *composed, text, *text.cell);
  else
    story_text(app, ctx, store, painter, xf, document, layout, *composed, text);
}

void draw_hidden_characters(AppCore& app, ui::Painter& painter, const Xf& xf,
                            const doc::Document& document, const engine::CanvasLayout& layout) {
  for (const auto& [id, story] : *document.stories) {
    // Stays null unless one of the story's frames is on screen, so stories out of view are not
    // even looked up in the composer's cache.
    compose::SharedComposition composed;
    for (const doc::ItemId frame : story->frames) {
      const doc::Item* item = document.item(frame);
      if (item && !off_screen(painter, xf, document, layout, *item)) {
        composed = composition_of(app, document, id);
        break;
      }
    }
    if (!composed) continue;
    for (const compose::FrameText& frame : composed->frames) {
      const std::optional<FrameMap> map = frame_map(document, layout, frame);
      // Tested again for each frame, since the search above stopped at the first visible one and
      // says nothing about the rest.
      if (!map || off_screen(painter, xf, document, layout, *map->item)) continue;
      // Only the frame's own bytes are copied out of the story.
      const std::string bytes = story->slice(frame.start, frame.end);
      // Glyph offsets stay relative to the story, so the window carries its starting offset and
      // the story's full length, which the end mark is chosen by.
      const StoryText window{bytes, frame.start, story->len()};
      const ui::Premul color = layer_color_of(document, *map->item);
      for (const HiddenMark& mark : frame_hidden_marks(window, frame)) {
        const ui::Vec2 at = map->to_screen(xf, mark.pos);
        // Three quarters of the mark's size at the current zoom, before clamping: an ascent of 12
        // at zoom 2 gives 18.
        const float size = std::clamp(static_cast<float>(mark.size * 0.75 * xf.zoom), k_mark_min, k_mark_max);
        const ui::Vec2 extent = painter.measure_text(size, mark.text);
        const float left = mark.centred ? at.x - extent.x * 0.5f : at.x;
        // The mapped point is on the baseline while text is placed by its top left corner, so the
        // measured height is taken off to rest the mark's box on the baseline.
        painter.text({left, at.y - extent.y}, size, color, mark.text);
      }
    }
  }
}

void draw_dynamic_spelling(AppCore& app, ui::Context& ctx, ui::Painter& painter, const Xf& xf,
                           const doc::Document& document, const engine::CanvasLayout& layout) {
  for (const auto& [id, story] : *document.stories) {
    const auto ranges = misspelled(ctx, document, story);
    // Tested before the composition is fetched, so a story without misspellings costs only the
    // held list.
    if (ranges->empty()) continue;
    const compose::SharedComposition composed = composition_of(app, document, id);
    if (!composed) continue;
    for (const compose::FrameText& frame : composed->frames) {
      const std::optional<FrameMap> map = frame_map(document, layout, frame);
      if (!map || off_screen(painter, xf, document, layout, *map->item)) continue;
      for (const compose::Line& line : frame.lines)
        for (const engine::cmd::spelling::WordRange& r : *ranges) {
          // Strict on both sides, unlike `touches`: a word from 10 to 15 does not belong to a line
          // starting at 15.
          if (!(r.start < line.end && line.start < r.end)) continue;
          // Joint extent of the word's glyphs on this line only. A word broken over two lines gets
          // a zigzag under each part, and a line holding none of its glyphs gets none.
          std::optional<std::pair<double, double>> span;
          for (const compose::PlacedGlyph& g : line.glyphs) {
            const std::uint64_t pos = line.text_start(g);
            if (g.text_len == 0 || pos < r.start || pos >= r.end) continue;
            span = span ? std::pair{std::fmin(span->first, g.x), std::fmax(span->second, g.x + g.advance)}
                        : std::pair{g.x, g.x + g.advance};
          }
          if (!span) continue;
          // Halfway between the baseline and the bottom of the descent, in text coordinates, so it
          // keeps its place under the word at any zoom.
          const double y = line.baseline + line.descent * 0.5;
          // Only the two ends go through the map; the zigzag between them is straight on the
          // screen, also for words on a path.
          const std::vector<ui::Vec2> points =
              zigzag(map->to_screen(xf, {span->first, y}), map->to_screen(xf, {span->second, y}));
          painter.polyline(points, 1.0f, k_misspelled);
        }
    }
  }
}

}  // namespace vt::app_ui::canvas::text_overlay
