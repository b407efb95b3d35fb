/*
 * Draws the overlay over the document's pages: frame edges, the markers that go with them, and the
 * selection with its handles, ports and thread lines. draw_frames goes spread by spread, painting
 * parent items first, then the spread's own edges, overset markers and tagged outlines.
 * OutlineCache keeps flattened outlines and spread extents between frames, and its sweep drops
 * what was not used since the last one. KeptEdges::update compares the units visible now with
 * those of the last frame and returns either a full redraw or a few areas, which draw_frames can
 * be limited to through `within`. draw_selection works apart from this and reads the active
 * document's selection.
 */
#include "app-ui/canvas/frames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string_view>
#include <unordered_map>

#include "app-ui/canvas/page_decor.h"
#include "app-ui/canvas/text_overlay.h"
#include "app-ui/kit/app_core.h"
#include "compose/cache.h"
#include "compose/caret.h"
#include "doc/document.h"
#include "doc/parents.h"
#include "engine/compose_seams.h"
#include "tools/layout.h"
#include "tools/select/select.h"
#include "tools/thread/thread.h"

namespace vt::app_ui::canvas::frames {
namespace {

constexpr ui::Premul k_white{255, 255, 255, 255};
constexpr ui::Premul k_red{230, 20, 20, 255};
constexpr ui::Premul k_content{196, 111, 43, 255};
constexpr float k_plus_half = 2.5f, k_plus_width = 1.5f;
constexpr float k_anchor_half = 2.5f, k_direction_radius = 2.5f;
constexpr float k_centre_half = 1.75f;
constexpr float k_tag_width = 2.5f;
constexpr double k_parent_edge_alpha = 0.8, k_edge_alpha = 0.75;
/// The frame's own bounds: thread lines end this far in from the corner.
constexpr double k_port_inset = 10.0;
/// Item nesting followed when drawing edges; the reader's own nesting limit is lower.
constexpr std::size_t k_max_edge_depth = 64;

constexpr std::array<std::string_view, 5> k_path_tools{"pen", "addAnchor", "deleteAnchor", "directSelection",
                                                       "convertDirection"};

// Linear search by id; null when no layer has it. Callers treat that as a visible layer without a
// colour of its own: unseen answers false and layer_color uses its fallback.
const doc::Layer* layer_of(const doc::Document& document, doc::LayerId id) {
  for (const doc::Layer& l : document.layers)
    if (l.id == id) return &l;
  return nullptr;
}

ui::Premul opaque(const std::array<std::uint8_t, 3>& c) noexcept { return {c[0], c[1], c[2], 255}; }

/// Hidden, or on a layer that exists and is hidden.
bool unseen(const doc::Document& document, const doc::Item& item) {
  if (item.hidden) return true;
  const doc::Layer* l = layer_of(document, item.layer);
  return l && !l->visible;
}

// Whether the story's text runs past its last frame. Without a session cache or a composer the
// answer is false, so no marker shows rather than a guessed one. This may compose the story, so
// callers first rule out whatever they can more cheaply.
bool composed_overset(AppCore& app, const doc::Document& document, doc::StoryId story) {
  if (!app.session.cache) return false;
  compose::cache::Cache* cache = engine::composer_cache(*app.session.cache);
  if (!cache) return false;
  // The active document's value is known by its revision: an unchanged one is not walked again.
  const engine::DocState* active = app.session.active();
  // The test is by address: the revision describes the active document alone, so any other
  // document, even one with equal contents, goes through the general lookup.
  const compose::SharedComposition c =
      active && &*active->doc == &document
          ? cache->get_current(active->doc, active->revision, story, compose::cache::ShownOn::none())
          : cache->get(document, story, compose::cache::ShownOn::none());
  return c && c->is_overset();
}

std::optional<ui::Vec2> port_on_screen(const doc::Document& document, const engine::CanvasLayout& layout,
                                       const Xf& xf, doc::ItemId frame, bool out) {
  const std::optional<geom::Point> c = tools::thread::port_center(document, layout, frame, out, xf.zoom);
  // A degenerate transform can give infinite or NaN coordinates. They stop here, so callers only
  // have to test for an empty result before drawing.
  if (!c || !std::isfinite(c->x) || !std::isfinite(c->y)) return std::nullopt;
  return xf.to_screen(*c);
}

// Maps each point through `m` to the canvas and then through the view to the screen. The flattened
// input stays in the item's own coordinates, which is what lets the cached outline serve again
// after a pan.
Polylines on_screen(const Flat& flat, const Xf& xf, const geom::Affine& m) {
  Polylines out;
  out.reserve(flat.size());
  for (const std::vector<geom::Point>& line : flat) {
    std::vector<ui::Vec2>& screen = out.emplace_back();
    screen.reserve(line.size());
    for (const geom::Point& p : line) screen.push_back(xf.to_screen(m.apply(p)));
  }
  return out;
}

ui::Rect around(ui::Vec2 c, float half) noexcept { return {{c.x - half, c.y - half}, {c.x + half, c.y + half}}; }

void red_plus(ui::Painter& painter, ui::Vec2 c) {
  painter.line({c.x - k_plus_half, c.y}, {c.x + k_plus_half, c.y}, k_plus_width, k_red);
  painter.line({c.x, c.y - k_plus_half}, {c.x, c.y + k_plus_half}, k_plus_width, k_red);
}

void arrow(ui::Painter& painter, ui::Vec2 c, ui::Premul color) {
  const ui::Vec2 corners[3] = {{c.x - 2.0f, c.y - 2.5f}, {c.x + 2.5f, c.y}, {c.x - 2.0f, c.y + 2.5f}};
  painter.fill_convex(corners, color);
}

ui::Rect screen_bounds(const Xf& xf, const geom::Affine& m, const geom::Rect& r) {
  return xf.rect(m.transform_rect_bbox(r));
}

// `r` is in whatever coordinates `to_screen` accepts. draw_selection passes a canvas rectangle
// with the view's mapping, or a rectangle already on screen with a plain conversion.
void draw_handles(ui::Painter& painter, const geom::Rect& r, const std::function<ui::Vec2(geom::Point)>& to_screen,
                  ui::Premul edge) {
  const float hair = page_decor::hairline(painter);
  for (const geom::Point& h : tools::select::handles(r)) square(painter, to_screen(h), k_handle_half, k_white, hair, edge);
}

/// Whether an outline within `own` (the item's own coordinates) under `m` misses the clip: a
/// document's items off screen cost a box test, not a flattening and a draw.
bool off_screen(const ui::Painter& painter, const Xf& xf, const geom::Affine& m, const geom::Rect& own) {
  // NaN bounds make each comparison below false, so an item whose box can't be judged counts as on
  // screen and is drawn. The slack keeps a line whose width spills over the box's edge.
  const ui::Rect r = xf.rect(m.transform_rect_bbox(own));
  const ui::Rect clip = painter.clip();
  constexpr float k_slack = 2.0f;
  return r.max.x + k_slack < clip.min.x || r.min.x - k_slack > clip.max.x || r.max.y + k_slack < clip.min.y ||
         r.min.y - k_slack > clip.max.y;
}

/// Whether nothing drawn for the spread's items (edges, and markers a port's square about a point
/// on an edge) can meet the clip: the spread under `m` is passed over without visiting an item.
bool spread_off_screen(const ui::Painter& painter, const Xf& xf, const geom::Affine& m,
                       const std::optional<geom::Rect>& extent) {
  // No extent means no item of the spread had a finite outline, so there is nothing to draw. A
  // transform that isn't finite gives the opposite answer, since no box can be placed to prove the
  // spread is off screen.
  if (!extent) return true;
  if (!m.is_finite()) return false;
  const ui::Rect r = xf.rect(m.transform_rect_bbox(*extent));
  const ui::Rect clip = painter.clip();
  // Wider than the slack for one outline: a port square or a tagged outline is centred on the edge
  // and reaches past the item's bounds.
  const float slack = k_port_half + k_tag_width + 2.0f;
  return r.max.x + slack < clip.min.x || r.min.x - slack > clip.max.x || r.max.y + slack < clip.min.y ||
         r.min.y - slack > clip.max.y;
}

/// Widens `box` by the outlines of `item` and all it holds under `outer`, `depth` levels down.
void widen(std::optional<geom::Rect>& box, const doc::Item& item, const geom::Affine& outer, std::size_t depth) {
  // The same depth limit as item_edges, so the box covers the levels that are drawn. Hidden items
  // are counted too: the box depends on the items alone and stays right when a layer is shown or
  // hidden, at the price of sometimes being too large.
  if (depth > k_max_edge_depth) return;
  const geom::Affine m = outer * item.xf;
  if (!m.is_finite()) return;
  if (item.geometry_is_finite() && !item.path.subpaths.empty()) {
    const geom::Rect b = m.transform_rect_bbox(item.inner_bounds());
    // A finite transform can still overflow when applied to large bounds. Such a box is left out,
    // because one infinite side would spoil the union for the whole spread.
    if (std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1))
      box = box ? box->union_with(b) : b;
  }
  for (const base::Shared<doc::Item>& member : item.children()) widen(box, *member, m, depth + 1);
}

// The box is in the spread's own coordinates: the outer transform starts as the identity, and
// callers apply the slot's transform afterwards. Empty when no item has a finite outline.
std::optional<geom::Rect> measure(const doc::Spread& spread) {
  std::optional<geom::Rect> box;
  for (const base::Shared<doc::Item>& held : spread.items) widen(box, *held, geom::Affine(), 0);
  return box;
}

/// A square of `half` around `c` meets the painter's clip.
bool within_clip(const ui::Painter& painter, ui::Vec2 c, float half) {
  const ui::Rect clip = painter.clip();
  return c.x + half >= clip.min.x && c.x - half <= clip.max.x && c.y + half >= clip.min.y &&
         c.y - half <= clip.max.y;
}

/// The edge's outline on screen, through the cache when there is one; nothing off screen.
Polylines edge_outline(const ui::Painter& painter, const base::Shared<doc::Item>& held, const Xf& xf,
                       const geom::Affine& outer, OutlineCache* cache) {
  const doc::Item& item = *held;
  const geom::Affine m = outer * item.xf;
  // Tested before the cache is asked, so an item with unusable geometry never gets an entry.
  if (!m.is_finite() || !item.geometry_is_finite()) return {};
  if (!cache) {
    if (off_screen(painter, xf, m, item.inner_bounds())) return {};
    return on_screen(flatten_outline(item, tolerance(xf.zoom)), xf, m);
  }
  // The callback receives the item's own bounds, which the cache keeps, and decides whether
  // flattening is worth it. A null result means off screen and becomes an empty list, which draws
  // nothing.
  const Flat* flat =
      cache->get(held, tolerance(xf.zoom), [&](const geom::Rect& own) { return !off_screen(painter, xf, m, own); });
  return flat ? on_screen(*flat, xf, m) : Polylines{};
}

void item_edges(ui::Painter& painter, const Xf& xf, const doc::Document& document, const base::Shared<doc::Item>& held,
                const geom::Affine& outer, std::size_t depth, OutlineCache* cache) {
  const doc::Item& item = *held;
  // Being hidden stops the descent as well, so members of a hidden group or frame are not drawn
  // even when they are visible themselves.
  if (unseen(document, item) || depth > k_max_edge_depth) return;
  // Members are placed under this item's transform on top of the outer one. The depth grows by one
  // per level and ends the recursion through the test above.
  const auto members = [&] {
    const geom::Affine inner = outer * item.xf;
    for (const base::Shared<doc::Item>& m : item.children()) item_edges(painter, xf, document, m, inner, depth + 1, cache);
  };
  // A group has no edge of its own here; its members draw theirs.
  if (item.is_group()) {
    members();
    return;
  }
  const float hair = page_decor::hairline(painter);
  // Written as a negation so that a NaN width is refused along with zero and negative ones.
  if (!(hair > 0.0f)) return;
  const ui::Premul color = page_decor::scaled(layer_color(document, item, k_edge_default), k_edge_alpha);
  const bool unassigned = std::holds_alternative<doc::Content::Unassigned>(item.content.kind);
  const bool framed = item.is_text_frame() || item.graphic() != nullptr;
  // An item with a stroke of its own already shows where it is, so its edge is left out, unless it
  // is a text frame or holds a graphic: those show their edge either way.
  if (item.stroke->is_none() || framed) stroke_polylines(painter, edge_outline(painter, held, xf, outer, cache), hair, color);
  // An empty graphics frame gets a cross from corner to corner. The corners are mapped one by one
  // through the full transform, so the cross turns and skews with the frame instead of following
  // its upright box.
  if (unassigned && *item.object_style == "[Basic Graphics Frame]") {
    const geom::Affine m = outer * item.xf;
    if (m.is_finite() && item.geometry_is_finite()) {
      const geom::Rect b = item.inner_bounds();
      const auto at = [&](double x, double y) { return xf.to_screen(m.apply({x, y})); };
      painter.line(at(b.x0, b.y0), at(b.x1, b.y1), hair, color);
      painter.line(at(b.x1, b.y0), at(b.x0, b.y1), hair, color);
    }
  }
  // A frame with items pasted inside shows its own edge and its members'.
  if (item.has_nested_items()) members();
}

/// Step 3 of the frame edges: the parent items drawn behind each page, dashed.
/// Whether `within` is given and the item's reach under `outer` misses it.
bool outside(const ui::Rect* within, const doc::Item& item, const geom::Affine& outer, const Xf& xf,
             const KeptEdges* known) {
  // Without an area to keep to, nothing is outside. Otherwise the reach saved by KeptEdges is
  // preferred and worked out afresh when it has none. An item with no reach has no outline to draw
  // and counts as outside.
  if (!within) return false;
  std::optional<ui::Rect> r = known ? known->known_reach(item, outer) : std::nullopt;
  if (!r) r = reach(item, outer, xf);
  return !r || r->max.x < within->min.x || r->min.x > within->max.x || r->max.y < within->min.y ||
         r->min.y > within->max.y;
}

/// The parent items shown behind each page of the slot, in drawing order, with their transforms.
template <class Visit>
void each_parent_item(const doc::Document& document, const tools::SpreadSlot& slot, const doc::Spread& spread,
                      const ui::Painter& painter, const Xf& xf, OutlineCache* cache, Visit&& visit) {
  for (std::size_t pi = 0; pi < spread.pages.size(); ++pi) {
    const doc::Page& page = spread.pages[pi];
    for (const doc::ParentPage& pp : doc::shown_parent_pages(document, slot.spread, pi)) {
      // Both indices are checked against the current document before use; a pair pointing past the
      // parents or past the parent's pages is skipped.
      if (pp.parent >= document.parents->size()) continue;
      const doc::Spread& parent = *(*document.parents)[pp.parent];
      if (pp.page >= parent.pages.size()) continue;
      // Lines the parent's page up with the document page by shifting horizontally. With page.x at
      // 600 and the parent's page at 0, items move right by 600; with the parent's page at 600
      // too, they stay put.
      const geom::Affine moved = slot.xf * geom::Affine::translate({page.x - parent.pages[pp.page].x, 0.0});
      // The extent belongs to the whole parent spread, so one box test can save the visit to its
      // items. Without a cache the test is left out, since measuring would itself walk every item.
      if (cache && spread_off_screen(painter, xf, moved, cache->extent(parent))) continue;
      for (const base::Shared<doc::Item>& held : parent.items) {
        const doc::Item& item = *held;
        // On a parent with several pages an item belongs to the page under its horizontal middle.
        // With bounds from 500 to 800 the middle is 650, so on pages 600 wide starting at 0 it
        // shows behind the second page, not both.
        if (parent.pages.size() >= 2) {
          const geom::Rect b = item.bounds();
          if (parent.page_at_x((b.x0 + b.x1) / 2.0) != pp.page) continue;
        }
        // An item overridden on this page is not shown from the parent here; other pages using the
        // same parent still get it.
        if (std::ranges::find(page.overridden, item.id) != page.overridden.end()) continue;
        visit(held, moved);
      }
    }
  }
}

void parent_edges(ui::Painter& painter, const Xf& xf, const doc::Document& document, const tools::SpreadSlot& slot,
                  const doc::Spread& spread, OutlineCache* cache, const ui::Rect* within, const KeptEdges* known) {
  const float hair = page_decor::hairline(painter);
  each_parent_item(document, slot, spread, painter, xf, cache,
                   [&](const base::Shared<doc::Item>& held, const geom::Affine& moved) {
                     const doc::Item& item = *held;
                     if (outside(within, item, moved, xf, known)) return;
                     const page_decor::Stroke stroke{hair, page_decor::scaled(layer_color(document, item, k_edge_default),
                                                                              k_parent_edge_alpha)};
                     for (const std::vector<ui::Vec2>& line : edge_outline(painter, held, xf, moved, cache))
                       page_decor::dashed_path(painter, stroke, line, 2.0f, 2.0f);
                   });
}

/// Text frames of the spread in stacking order, groups followed `k_max_depth` levels down.
void spread_text_frames(const doc::Item& item, std::size_t depth, std::vector<const doc::Item*>& out) {
  // Visits the parent before its children and goes into anything that has children, not groups
  // alone, so a text frame pasted inside another frame is found too. text_frames_in is narrower:
  // it stops at a text frame and enters only groups.
  if (item.is_text_frame()) out.push_back(&item);
  if (depth >= k_max_depth) return;
  for (const base::Shared<doc::Item>& m : item.children()) spread_text_frames(*m, depth + 1, out);
}

/// Step 5 of the frame edges.
/// Where the overset marker of a text frame shows, if it does.
std::optional<ui::Vec2> overset_marker(AppCore& app, const ui::Painter& painter, const Xf& xf,
                                       const doc::Document& document, const engine::CanvasLayout& layout,
                                       const doc::Item& frame, const std::set<doc::ItemId>& ported) {
  // A frame that shows ports is left out because thread_ports draws the red plus on its out port;
  // both would land on the same point.
  if (unseen(document, frame) || ported.contains(frame.id)) return std::nullopt;
  const doc::StoryId story_id = frame.text_frame()->story;
  const doc::Story* story = document.story(story_id);
  // Only the last frame of a thread can show the marker. For frames [A, B, C] the calls for A and
  // B end here, before any composition.
  if (!story || story->frames.empty() || story->frames.back() != frame.id) return std::nullopt;
  // Composed only when its marker would show.
  const std::optional<ui::Vec2> c = port_on_screen(document, layout, xf, frame.id, tools::thread::k_out);
  if (!c || !within_clip(painter, *c, k_port_half)) return std::nullopt;
  if (!composed_overset(app, document, story_id)) return std::nullopt;
  return c;
}

void overset_markers(AppCore& app, ui::Painter& painter, const Xf& xf, const doc::Document& document,
                     const engine::CanvasLayout& layout, const tools::SpreadSlot& slot, const doc::Spread& spread,
                     const std::set<doc::ItemId>& ported, const ui::Rect* within, const KeptEdges* known) {
  std::vector<const doc::Item*> found;
  // The area test is made on the top-level item, whose reach covers its nested members, so a whole
  // subtree is passed over at once.
  for (const base::Shared<doc::Item>& held : spread.items)
    if (!outside(within, *held, slot.xf, xf, known)) spread_text_frames(*held, 0, found);
  const float hair = page_decor::hairline(painter);
  for (const doc::Item* frame : found) {
    const std::optional<ui::Vec2> c = overset_marker(app, painter, xf, document, layout, *frame, ported);
    if (!c) continue;
    square(painter, *c, k_port_half, k_white, hair, layer_color(document, *frame));
    red_plus(painter, *c);
  }
}

/// Step 6 of the frame edges.
void tagged_outlines(ui::Painter& painter, const Xf& xf, const doc::Document& document, const tools::SpreadSlot& slot,
                     const doc::Spread& spread) {
  const std::vector<doc::XmlTag>& tags = document.xml.tags;
  if (tags.empty()) return;
  for (const base::Shared<doc::Item>& held : spread.items) {
    held->walk([&](const doc::Item& item) {
      if (item.extras->xml_tag.empty()) return;
      // Tags are matched by name. An item whose tag name is no longer in the document's list gets
      // no outline, as there is no colour to take.
      const auto tag = std::ranges::find(tags, item.extras->xml_tag, &doc::XmlTag::name);
      if (tag == tags.end()) return;
      stroke_polylines(painter, path_screen(item, xf, slot.xf), k_tag_width, opaque(tag->color));
    });
  }
}

/// Step 1 of the selection: the frame of the text selection on screen.
std::optional<ui::Rect> text_frame_bounds(AppCore& app, const Xf& xf, const doc::Document& document,
                                          const engine::CanvasLayout& layout, const doc::TextSel& text) {
  // The selection may name its frame. If not, the story is composed and the caret at the
  // selection's focus tells which frame holds it.
  std::optional<doc::ItemId> frame = text.frame;
  if (!frame) {
    const doc::Story* story = document.story(text.story);
    compose::cache::Cache* cache = app.session.cache ? engine::composer_cache(*app.session.cache) : nullptr;
    if (story && cache) {
      const compose::SharedComposition c = cache->get(document, text.story, compose::cache::ShownOn::none());
      if (c) {
        const std::optional<compose::CaretPos> caret = compose::caret(*c, text.focus);
        // The caret gives a position in the thread, not an item id, so it is checked against the
        // story's frame list before it is used as an index.
        if (caret && caret->frame < story->frames.size()) frame = story->frames[caret->frame];
      }
    }
  }
  if (!frame) return std::nullopt;
  const doc::Item* item = document.item(*frame);
  const std::optional<geom::Affine> m = item_canvas_xf(document, layout, *frame);
  if (!item || !m || !m->is_finite()) return std::nullopt;
  return screen_bounds(xf, *m, item->bounds());
}

/// Step 2d: the in and out ports of one text frame of a selected item.
void thread_ports(AppCore& app, ui::Painter& painter, const Xf& xf, const doc::Document& document,
                  const engine::CanvasLayout& layout, doc::ItemId frame, doc::StoryId story_id, ui::Premul c) {
  const doc::Story* story = document.story(story_id);
  // `j` is the frame's place in its thread and `n` the thread's length. The starting values
  // describe a lone frame, both first and last, which is also what a missing or empty story gives.
  // A frame its story doesn't list is treated as the first.
  std::size_t j = 0, n = 1;
  if (story && !story->frames.empty()) {
    n = story->frames.size();
    const auto at = std::ranges::find(story->frames, frame);
    j = at == story->frames.end() ? 0 : static_cast<std::size_t>(at - story->frames.begin());
  }
  const std::optional<ui::Vec2> in = port_on_screen(document, layout, xf, frame, tools::thread::k_in);
  const std::optional<ui::Vec2> out = port_on_screen(document, layout, xf, frame, tools::thread::k_out);
  if (!in || !out) return;
  // The place is tested first so that a story is composed only for its last frame. In a thread of
  // three, the middle frame has j = 1 and gets arrows in both ports; the last has j = 2, gets one
  // in its in port, and its out port shows a red plus when overset or stays empty.
  const bool overset = j + 1 == n && composed_overset(app, document, story_id);
  const float hair = page_decor::hairline(painter);
  square(painter, *in, k_port_half, k_white, hair, c);
  if (j != 0) arrow(painter, *in, c);
  square(painter, *out, k_port_half, k_white, hair, c);
  if (overset)
    red_plus(painter, *out);
  else if (j + 1 != n)
    arrow(painter, *out, c);
}

/// Step 3 of the selection: anchors and direction handles.
void anchors(ui::Painter& painter, const Xf& xf, const doc::Item& item, const geom::Affine& m, ui::Premul c) {
  const geom::Affine full = m * item.xf;
  if (!full.is_finite() || !item.geometry_is_finite()) return;
  for (const geom::SubPath& sub : item.path.subpaths)
    for (const geom::Anchor& a : sub.anchors) {
      const ui::Vec2 p = xf.to_screen(full.apply(a.point));
      // Handles are drawn before the anchor's square, so the square covers the point where their
      // lines begin.
      if (a.has_in()) {
        const ui::Vec2 h = xf.to_screen(full.apply(a.in_handle));
        painter.line(p, h, 1.0f, c);
        painter.fill_circle(h, k_direction_radius, c);
      }
      if (a.has_out()) {
        const ui::Vec2 h = xf.to_screen(full.apply(a.out_handle));
        painter.line(p, h, 1.0f, c);
        painter.fill_circle(h, k_direction_radius, c);
      }
      square(painter, p, k_anchor_half, k_white, 1.0f, c);
    }
}

/// The text frames of the selected items: their ports show instead of overset markers.
std::set<doc::ItemId> ported_frames(AppCore& app, const doc::Document& document) {
  // update and draw_frames both take this set from the active selection, so the markers that
  // update records agree with those that are drawn. Selected ids the document no longer has are
  // skipped.
  std::set<doc::ItemId> ported;
  if (const engine::DocState* active = app.session.active()) {
    std::vector<std::pair<doc::ItemId, doc::StoryId>> frames;
    for (const doc::ItemId id : active->selection.items)
      if (const doc::Item* item = document.item(id)) text_frames_in(*item, 0, frames);
    for (const auto& f : frames) ported.insert(f.first);
  }
  return ported;
}

/// `damage` within the clip, widened to whole device pixels and merged until no two meet.
std::vector<ui::Rect> disjoint_areas(const std::vector<ui::Rect>& damage, const ui::Rect& clip, float ppp) {
  std::vector<ui::Rect> out;
  for (const ui::Rect& d : damage) {
    ui::Rect r{{std::fmax(d.min.x, clip.min.x), std::fmax(d.min.y, clip.min.y)},
               {std::fmin(d.max.x, clip.max.x), std::fmin(d.max.y, clip.max.y)}};
    // Damage outside the clip comes out of the clamping with its sides crossed or equal and is
    // dropped here.
    if (!(r.min.x < r.max.x && r.min.y < r.max.y)) continue;
    // Rounded outwards, so no device pixel is cut in part by an area's edge. With ppp = 2, a range
    // from 10.3 to 12.1 becomes 20.6 to 24.2 in pixels, then 20 to 25, and so 10.0 to 12.5.
    r = {{std::floor(r.min.x * ppp) / ppp, std::floor(r.min.y * ppp) / ppp},
         {std::ceil(r.max.x * ppp) / ppp, std::ceil(r.max.y * ppp) / ppp}};
    out.push_back(r);
  }
  const auto meet = [](const ui::Rect& a, const ui::Rect& b) {
    // Strict comparisons: areas that merely share an edge have no pixel in common and stay
    // separate.
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
  };
  // After a merge the scan starts over, because the grown box may now meet one that was already
  // compared. Each round that merges removes an area, so the loop ends. update relies on the
  // result being disjoint when it adds up the sizes.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < out.size() && !merged; ++i)
      for (std::size_t j = i + 1; j < out.size(); ++j)
        if (meet(out[i], out[j])) {
          out[i] = page_decor::united(out[i], out[j]);
          out.erase(out.begin() + std::ptrdiff_t(j));
          merged = true;
          break;
        }
  }
  return out;
}

}  // namespace

// The flattening error allowed in item units shrinks as the zoom grows: 0.25 at zoom 1, 0.125 at
// zoom 2. The floor of 0.01 keeps a zoom of zero from dividing by zero and caps the result at 25.
double tolerance(double zoom) noexcept { return 0.25 / std::fmax(zoom, 0.01); }

// The transform from the coordinates the item is placed in to the canvas; the item's own `xf` is
// not included. Callers use it as it is with bounds(), and multiply by `item.xf` for
// inner_bounds() and path points.
std::optional<geom::Affine> item_canvas_xf(const doc::Document& document, const engine::CanvasLayout& layout,
                                           doc::ItemId id) {
  const std::optional<doc::ItemLoc> loc = document.find(id);
  if (!loc) return std::nullopt;
  return layout.xf(loc->spread) * document.parent_xf(*loc);
}

Flat flatten_outline(const doc::Item& item, double tolerance) {
  Flat out;
  std::vector<geom::Point> line;
  const auto keep = [&] {
    // A piece with fewer than two points has no line to draw and is dropped. The clear after the
    // move is needed because a moved-from vector has no guaranteed contents, and the next piece is
    // collected in it.
    if (line.size() >= 2) out.push_back(std::move(line));
    line.clear();
  };
  geom::flatten(item.path.to_bezpath(), tolerance, [&](const geom::PathEl& el) {
    switch (el.kind) {
      case geom::PathElKind::move_to:
        keep();
        line.push_back(el.p[0]);
        break;
      case geom::PathElKind::line_to:
        line.push_back(el.p[0]);
        break;
      case geom::PathElKind::close_path:
        // Closing repeats the first point, so the result can be drawn as a plain open polyline.
        // The piece is stored at the next move_to or by the final keep().
        if (!line.empty()) line.push_back(line.front());
        break;
      default:
        break;
    }
  });
  keep();
  return out;
}

// Returns the flattened outline, or null when `shown` refuses the item's bounds. The pointer leads
// into the cache entry, so use it before the next get for that item or the next sweep.
const Flat* OutlineCache::get(const base::Shared<doc::Item>& item, double tolerance,
                              const std::function<bool(const geom::Rect&)>& shown) {
  Entry& e = entries_[&*item];
  // The address finds the entry, and the held object and the tolerance decide whether it still
  // fits. A zoom step changes the tolerance and so flattens again; a pan changes neither. The
  // bounds are renewed here too, but the outline waits until it is wanted.
  if (!e.item.same_object(item) || e.tolerance != tolerance) {
    e.item = item;
    e.tolerance = tolerance;
    e.bounds = item->inner_bounds();
    e.flat.reset();
  }
  // Marked as used before the visibility test, so an item that is asked for but lies off screen
  // keeps its outline through the next sweep and needn't be flattened when scrolled back.
  e.used = frame_;
  if (!shown(e.bounds)) return nullptr;
  if (!e.flat) {
    e.flat = flatten_outline(*item, tolerance);
    ++made_;
  }
  return &*e.flat;
}

std::optional<geom::Rect> OutlineCache::extent(const doc::Spread& spread) {
  const std::uint64_t version = spread.items.version();
  // Lists of version 0 were never changed nor copied from a changed one: they are empty.
  if (version == 0) return measure(spread);
  // Keyed by the version of the item list, so a changed list gets a new entry and the old one goes
  // at a later sweep. A `used` of 0 marks an entry the lookup has just created.
  Extent& e = extents_[version];
  if (e.used == 0) {
    e.box = measure(spread);
    ++measured_;
  }
  e.used = frame_;
  return e.box;
}

// Meant to run once per frame after the drawing: it drops entries whose mark isn't the current
// frame number, then advances the number. A second call without drawing in between would empty
// both caches.
void OutlineCache::sweep() {
  std::erase_if(entries_, [this](const auto& kv) { return kv.second.used != frame_; });
  std::erase_if(extents_, [this](const auto& kv) { return kv.second.used != frame_; });
  ++frame_;
}

// The uncached way to a screen outline, without a clip test. An unusable transform or geometry
// gives an empty list.
Polylines path_screen(const doc::Item& item, const Xf& xf, const geom::Affine& outer) {
  const geom::Affine m = outer * item.xf;
  if (!m.is_finite() || !item.geometry_is_finite()) return {};
  return on_screen(flatten_outline(item, tolerance(xf.zoom)), xf, m);
}

ui::Premul layer_color(const doc::Document& document, const doc::Item& item, ui::Premul fallback) {
  const doc::Layer* l = layer_of(document, item.layer);
  return l ? opaque(l->color) : fallback;
}

// Takes the first selected item. The default colour is returned when there is no active document,
// nothing is selected or the id is no longer in the document.
ui::Premul selection_color(const AppCore& app) {
  const engine::DocState* active = app.session.active();
  if (!active || active->selection.items.empty()) return k_default_color;
  const doc::Item* item = active->doc->item(active->selection.items.front());
  return item ? layer_color(*active->doc, *item) : k_default_color;
}

void text_frames_in(const doc::Item& item, std::size_t depth, std::vector<std::pair<doc::ItemId, doc::StoryId>>& out) {
  if (const doc::TextFrame* t = item.text_frame()) {
    out.emplace_back(item.id, t->story);
    return;
  }
  if (!item.is_group() || depth >= k_max_depth) return;
  for (const base::Shared<doc::Item>& m : item.children()) text_frames_in(*m, depth + 1, out);
}

// The end of a thread line, set in from a corner along the frame's edge. For inner bounds from (0,
// 0) to (200, 100) the out end is (190, 100) and the in end (10, 0). The point goes through the
// item's own transform as well, so it follows a rotated frame.
std::optional<geom::Point> port_pos(const doc::Document& document, const engine::CanvasLayout& layout, doc::ItemId id,
                                    bool out) {
  const doc::Item* item = document.item(id);
  const std::optional<geom::Affine> m = item ? item_canvas_xf(document, layout, id) : std::nullopt;
  if (!item || !m || item->path.subpaths.empty()) return std::nullopt;
  const geom::Rect b = item->inner_bounds();
  const geom::Point local = out ? geom::Point{b.x1 - k_port_inset, b.y1} : geom::Point{b.x0 + k_port_inset, b.y0};
  return (*m * item->xf).apply(local);
}

void stroke_polylines(ui::Painter& painter, const Polylines& lines, float width, ui::Premul color) {
  for (const std::vector<ui::Vec2>& line : lines) painter.polyline(line, width, color);
}

// The border is drawn inside the filled square, so the whole mark stays 2 * half wide whatever the
// line width. The clip and reach margins count on that.
void square(ui::Painter& painter, ui::Vec2 c, float half, ui::Premul fill, float width, ui::Premul edge) {
  const ui::Rect r = around(c, half);
  painter.fill_rect(r, fill);
  painter.stroke_rect(r, width, edge, ui::StrokeAlign::inside);
}

// The screen box of everything the item and its nested items can draw, markers included. It is
// empty if there is no finite outline. The box is gathered on the canvas and mapped once, and the
// margin is added in screen units, so it doesn't scale with the zoom.
std::optional<ui::Rect> reach(const doc::Item& item, const geom::Affine& outer, const Xf& xf) {
  std::optional<geom::Rect> box;
  widen(box, item, outer, 0);
  if (!box) return std::nullopt;
  const ui::Rect r = xf.rect(*box);
  constexpr float k_slack = k_port_half + k_tag_width + 2.0f;
  return ui::Rect{{r.min.x - k_slack, r.min.y - k_slack}, {r.max.x + k_slack, r.max.y + k_slack}};
}

// `within` limits the drawing to items that reach into that area. `known` must have been updated
// for this same view: known_reach compares item and transform but not the view, so reaches from
// another zoom or origin would leave out the wrong items.
void draw_frames(AppCore& app, ui::Painter& painter, const Xf& xf, const doc::Document& document,
                 const engine::CanvasLayout& layout, OutlineCache* cache, const ui::Rect* within,
                 const KeptEdges* known) {
  if (!app.state.frame_edges) return;
  // 1.
  const std::set<doc::ItemId> ported = ported_frames(app, document);
  // 2.
  for (const tools::SpreadSlot& slot : layout.slots) {
    const doc::Spread* spread = document.spread(slot.spread);
    if (!spread) continue;
    // 3.
    parent_edges(painter, xf, document, slot, *spread, cache, within, known);
    // Tested after the parent items, not before: a page can show parent items in the clip while
    // the spread's own items are all outside it or absent.
    if (cache && spread_off_screen(painter, xf, slot.xf, cache->extent(*spread))) continue;
    // 4.
    for (const base::Shared<doc::Item>& held : spread->items)
      if (!outside(within, *held, slot.xf, xf, known)) item_edges(painter, xf, document, held, slot.xf, 0, cache);
    // 5.
    overset_markers(app, painter, xf, document, layout, slot, *spread, ported, within, known);
    // 6.
    if (app.state.tagged_frames) tagged_outlines(painter, xf, document, slot, *spread);
  }
}

std::optional<ui::Rect> KeptEdges::known_reach(const doc::Item& item, const geom::Affine& outer) const {
  // One item value can occur several times, as a parent item does behind each page using that
  // parent; the transform tells the places apart. The index is filled only when update planned
  // areas, and otherwise this finds nothing and callers compute the reach.
  const auto [from, to] = by_item_.equal_range(&item);
  for (auto at = from; at != to; ++at)
    if (units_[at->second].outer == outer) return units_[at->second].box;
  return std::nullopt;
}

bool KeptEdges::Unit::same(const Unit& o) const noexcept {
  // The box is not compared, since item and transform determine it as long as the view is
  // unchanged. update therefore uses this only after finding the view the same.
  return item.same_object(o.item) && parent == o.parent && outer == o.outer && markers == o.markers;
}

// Returns what must be redrawn since the last call and replaces the remembered units, so call it
// once per frame, before a draw_frames that is given this object. A plan that is neither full nor
// has areas means the drawn edges are unchanged.
KeptEdges::Plan KeptEdges::update(AppCore& app, const ui::Painter& painter, const Xf& xf,
                                  const doc::Document& document, const engine::CanvasLayout& layout,
                                  OutlineCache& cache) {
  // Everything outside the items that affects where and how edges are drawn. Layers belong to it
  // because a new colour or visibility changes the drawing while the item values stay the same;
  // any difference leads to a full redraw.
  View view;
  view.clip = painter.clip();
  view.ppp = painter.pixels_per_point();
  view.origin = xf.origin;
  view.screen_min = xf.screen_min;
  view.centre = xf.centre;
  view.zoom = xf.zoom;
  view.turns = xf.turns;
  for (const doc::Layer& l : document.layers) view.layers.emplace_back(l.id.value, l.color, l.visible);
  // What this frame draws, unit by unit, in drawing order.
  std::vector<Unit> now;
  now.reserve(units_.size());
  const std::set<doc::ItemId> ported = ported_frames(app, document);
  // In the same view an item value under the same transform reaches as far as it did: the last
  // frame's units are followed along, past one taken away.
  const bool same_view = known_ && view == view_;
  // `follow` points at the unit expected next, and a lookup tries that one and the one after. With
  // A, B, C last time and A, C now, A matches 0, then C is tried against B and matches at 2. On a
  // miss `follow` stays where it is and the reach is computed, which costs time but gives the same
  // box.
  std::size_t follow = 0;
  const auto known_reach = [&](const base::Shared<doc::Item>& held, const geom::Affine& outer,
                               bool parent) -> std::optional<ui::Rect> {
    if (!same_view) return reach(*held, outer, xf);
    for (std::size_t k = follow; k < units_.size() && k < follow + 2; ++k) {
      const Unit& u = units_[k];
      if (u.item.same_object(held) && u.outer == outer && u.parent == parent) {
        follow = k + 1;
        return u.box;
      }
    }
    return reach(*held, outer, xf);
  };
  const auto add = [&](const base::Shared<doc::Item>& held, const geom::Affine& outer, bool parent) {
    const std::optional<ui::Rect> r = known_reach(held, outer, parent);
    // Units out of the clip are not recorded. One that leaves the clip therefore shows up as
    // removed, and its old box becomes damage.
    if (!r || r->max.x < view.clip.min.x || r->min.x > view.clip.max.x || r->max.y < view.clip.min.y ||
        r->min.y > view.clip.max.y)
      return;
    Unit u{held, outer, parent, {}, *r};
    // Parent items get no overset markers. For the others the markers are part of the comparison,
    // because editing text or selecting a frame can turn a marker on or off while the item value
    // stays the same.
    if (!parent) {
      std::vector<const doc::Item*> found;
      spread_text_frames(*held, 0, found);
      for (const doc::Item* frame : found)
        u.markers.push_back(overset_marker(app, painter, xf, document, layout, *frame, ported).has_value());
    }
    now.push_back(std::move(u));
  };
  for (const tools::SpreadSlot& slot : layout.slots) {
    const doc::Spread* spread = document.spread(slot.spread);
    if (!spread) continue;
    // Units are gathered in the order draw_frames paints them: parent items first, then the extent
    // test, then the spread's own items. The comparison below takes list order for stacking order,
    // so both functions must change together.
    each_parent_item(document, slot, *spread, painter, xf, &cache,
                     [&](const base::Shared<doc::Item>& held, const geom::Affine& moved) { add(held, moved, true); });
    if (spread_off_screen(painter, xf, slot.xf, cache.extent(*spread))) continue;
    for (const base::Shared<doc::Item>& held : spread->items) add(held, slot.xf, false);
  }
  Plan plan;
  const bool tagged = app.state.tagged_frames && !document.xml.tags.empty();
  // Without a last frame in the same view there is nothing to compare with. Tagged outlines force
  // a full redraw because they are not recorded in the units and tagged_outlines takes no area to
  // keep to.
  if (!same_view || tagged) {
    plan.full = true;
  } else {
    // The common run at each end, then what differs in between.
    std::size_t head = 0;
    while (head < now.size() && head < units_.size() && now[head].same(units_[head])) ++head;
    std::size_t tail = 0;
    // The tail may not reach into the head, or one unit would be matched twice: with A, A before
    // and A now, head is 1 and tail stays 0. With A, B, C, D before and A, X, C, D now, head is 1,
    // tail is 2, and only B and X are left to compare.
    while (tail < now.size() - head && tail < units_.size() - head &&
           now[now.size() - 1 - tail].same(units_[units_.size() - 1 - tail]))
      ++tail;
    // The last frame's units in between, by item value.
    std::unordered_map<const doc::Item*, std::vector<std::size_t>> before;
    for (std::size_t j = head; j + tail < units_.size(); ++j) before[&*units_[j].item].push_back(j);
    std::vector<ui::Rect> damage;
    std::vector<bool> kept(units_.size(), false);
    std::size_t last_kept = head;
    bool reordered = false;
    for (std::size_t i = head; i + tail < now.size(); ++i) {
      // The size of units_ stands for "not found". A unit already matched is skipped, so two equal
      // units now need two equal ones before.
      std::size_t found = units_.size();
      if (const auto at = before.find(&*now[i].item); at != before.end())
        for (const std::size_t j : at->second)
          if (!kept[j] && now[i].same(units_[j])) {
            found = j;
            break;
          }
      if (found == units_.size()) {
        damage.push_back(now[i].box);
        continue;
      }
      kept[found] = true;
      // Matches must come in rising order. If B, C became C, B, C matches at 2 and then B at 1:
      // neither has a new box, yet where they overlap the other is now on top, so the whole view
      // is drawn again.
      if (found < last_kept) reordered = true;
      last_kept = found;
    }
    // Units that are gone, or were replaced by a changed one, must be erased where they were. A
    // moved item thus adds two boxes: the new place from the loop above and the old one here.
    for (std::size_t j = head; j + tail < units_.size(); ++j)
      if (!kept[j]) damage.push_back(units_[j].box);
    plan.full = reordered || damage.size() > k_max_changed;
    if (!plan.full) plan.areas = disjoint_areas(damage, view.clip, view.ppp);
    if (plan.areas.size() > k_max_areas) plan.full = true;
    // Since the areas don't overlap, the sum counts no pixel twice. Past the given share of the
    // clip, separate areas are given up for one full redraw. If the plan is already full there are
    // no areas and the sum is 0.
    double area = 0.0;
    for (const ui::Rect& r : plan.areas) area += double(r.width()) * double(r.height());
    if (area > k_full_share * double(view.clip.width()) * double(view.clip.height())) plan.full = true;
  }
  // A full plan carries no areas, so a caller can't mistake leftovers for the extent of the
  // damage.
  if (plan.full) plan.areas.clear();
  units_ = std::move(now);
  // The index holds positions in units_, so it must be rebuilt after the units are replaced. It is
  // needed only when drawing is limited to areas and stays empty otherwise.
  by_item_.clear();
  if (!plan.areas.empty()) {
    by_item_.reserve(units_.size());
    for (std::size_t i = 0; i < units_.size(); ++i) by_item_.emplace(&*units_[i].item, i);
  }
  view_ = std::move(view);
  known_ = true;
  return plan;
}

// Returns the screen box of the selection: the frame of the text selection if there is one on
// hand, else the union of the selected items' boxes, else nothing. Without `ctx` the text
// highlight is skipped and the rest is still drawn.
std::optional<ui::Rect> draw_selection(AppCore& app, ui::Painter& painter, const Xf& xf,
                                       const doc::Document& document, const engine::CanvasLayout& layout,
                                       ui::Context* ctx) {
  const engine::DocState* active = app.session.active();
  if (!active) return std::nullopt;
  const doc::Selection sel = active->selection;
  const bool text = sel.text.has_value();
  const bool path_tool = std::ranges::find(k_path_tools, app.session.tool_id()) != k_path_tools.end();
  // 1.
  if (text && ctx)
    text_overlay::draw_text_selection(app, *ctx, ctx->textures(), painter, xf, document, layout, *sel.text, sel.cells);
  const std::optional<ui::Rect> text_rect =
      text ? text_frame_bounds(app, xf, document, layout, *sel.text) : std::nullopt;
  // 2.
  const bool single = sel.items.size() == 1;
  // Ends up as the layer colour of the last item drawn, and the common box, centre mark and
  // handles below use it. The first item, which selection_color goes by, may differ.
  ui::Premul colour = k_default_color;
  std::optional<ui::Rect> box;
  bool content_handles = false;
  for (const doc::ItemId id : sel.items) {
    const doc::Item* item = document.item(id);
    const std::optional<geom::Affine> m = item ? item_canvas_xf(document, layout, id) : std::nullopt;
    if (!item || !m || !m->is_finite() || !item->geometry_is_finite()) continue;
    const ui::Premul c = layer_color(document, *item);
    colour = c;
    // a.
    stroke_polylines(painter, path_screen(*item, xf, *m), 1.0f, c);
    // b, c.
    const ui::Rect r = screen_bounds(xf, *m, item->bounds());
    // A lone item gets a thin box unless text is selected. Otherwise the key item alone gets a
    // box, three times as wide, to stand out from the rest of the selection.
    if (single && !text)
      painter.stroke_rect(r, 1.0f, c, ui::StrokeAlign::center);
    else if (sel.key == id)
      painter.stroke_rect(r, 3.0f, c, ui::StrokeAlign::center);
    box = box ? page_decor::united(*box, r) : r;
    // d.
    std::vector<std::pair<doc::ItemId, doc::StoryId>> frames;
    text_frames_in(*item, 0, frames);
    for (const auto& [frame, story] : frames) thread_ports(app, painter, xf, document, layout, frame, story, c);
    // e.
    if (const doc::Graphic* g = item->graphic(); g && sel.content) {
      // The graphic's natural size is carried through its own transform, the frame's and the
      // parents'. The upright box is taken at each step, so for turned content it can be larger
      // than the graphic itself.
      const geom::Rect natural{0.0, 0.0, g->size[0], g->size[1]};
      const geom::Rect canvas_rect =
          m->transform_rect_bbox(item->xf.transform_rect_bbox(g->xf.transform_rect_bbox(natural)));
      if (canvas_rect.is_finite()) {
        painter.stroke_rect(xf.rect(canvas_rect), 1.0f, k_content, ui::StrokeAlign::center);
        if (single) {
          draw_handles(painter, canvas_rect, [&](geom::Point p) { return xf.to_screen(p); }, k_content);
          // Remembered so that step 4 leaves out the frame's handles: with the content selected,
          // the handles belong to the content box.
          content_handles = true;
        }
      }
    }
  }
  // 3.
  if (path_tool) {
    // A loop of its own, so that anchors and direction handles lie above the outlines and ports of
    // every selected item, not just those drawn before them.
    for (const doc::ItemId id : sel.items) {
      const doc::Item* item = document.item(id);
      const std::optional<geom::Affine> m = item ? item_canvas_xf(document, layout, id) : std::nullopt;
      if (item && m && m->is_finite()) anchors(painter, xf, *item, *m, layer_color(document, *item));
    }
  }
  // 4.
  if (box && !text && !path_tool) {
    // With a single item the union equals the box already drawn in step 2, so the common box is
    // added only from two items up.
    if (sel.items.size() >= 2) painter.stroke_rect(*box, 1.0f, colour, ui::StrokeAlign::center);
    const ui::Vec2 centre{(box->min.x + box->max.x) * 0.5f, (box->min.y + box->max.y) * 0.5f};
    painter.fill_rect(around(centre, k_centre_half), colour);
    if (!content_handles) {
      // The box is already in screen units. It is wrapped as a geometry rectangle only to reuse
      // draw_handles, and the mapping passed along merely converts the numbers.
      const geom::Rect screen{box->min.x, box->min.y, box->max.x, box->max.y};
      draw_handles(painter, screen, [](geom::Point p) { return ui::Vec2{float(p.x), float(p.y)}; }, colour);
    }
  }
  // 5.
  for (const doc::ItemId id : sel.items) {
    const doc::Item* item = document.item(id);
    const doc::TextFrame* t = item ? item->text_frame() : nullptr;
    const doc::Story* story = t ? document.story(t->story) : nullptr;
    // A story with fewer than two frames has no links. For longer ones the whole thread is drawn,
    // not just the links next to the selected frame: frames A, B, C give the lines A to B and B to
    // C even if only C is selected.
    if (!story || story->frames.size() < 2) continue;
    for (std::size_t k = 0; k + 1 < story->frames.size(); ++k) {
      const std::optional<geom::Point> a = port_pos(document, layout, story->frames[k], true);
      const std::optional<geom::Point> b = port_pos(document, layout, story->frames[k + 1], false);
      // A link with a missing end is skipped and the rest of the thread is still drawn.
      if (!a || !b) continue;
      const doc::Item* from = document.item(story->frames[k]);
      const ui::Premul c = from ? layer_color(document, *from) : colour;
      painter.line(xf.to_screen(*a), xf.to_screen(*b), 1.0f, c);
    }
  }
  // 6.
  if (text_rect) return text_rect;
  return box;
}

}  // namespace vt::app_ui::canvas::frames
