/*
 * Tests build a document with the free helpers here and hand it to the fixture, which makes it
 * active and places the view. A paint call then wraps a target in a painter, lays out the current
 * document and passes both to the drawing function under test. The recording target appends what
 * it receives to one list in draw order, which tests filter by kind and colour. Placing the view
 * reads the layout of the active document, so a document must be installed first.
 */
#pragma once
// The canvas overlays headless: documents built in code and made active in the canvas frame's
// fixture, and a painter target that keeps every primitive with its points, so that tests read
// what was drawn where, in which colour and width.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "app-ui/canvas/frames.h"
#include "app-ui/canvas/page_decor.h"
#include "app-ui/canvas/tool_overlays.h"
#include "app-ui/tests/canvas_frame_kit.h"
#include "app-ui/kit/theme/tokens.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "geom/bezpath.h"
#include "geom/path.h"
#include "tools/layout.h"
#include "tools/thread/thread.h"

namespace vt::app_ui::canvas::overlay_testing {

using frame_testing::Json;

enum class Kind { line, fill, triangles, image, quad, text };

// What the fields hold depends on the kind: an image keeps two opposite corners, a quad four, a
// text its position alone. The width is a stroke width for lines, the font size for text and the
// texture id for quads.
struct Prim {
  Kind kind;
  std::vector<ui::Vec2> points;
  ui::Rgba8 color;
  float width = 0.0f;
  bool closed = false;
  std::string text;

  // Needs at least one point. It bounds the points alone, so stroke width adds nothing: a line
  // from (0, 5) to (10, 5) gives a box 10 wide and 0 tall, and a text gives an empty box at its
  // position.
  [[nodiscard]] ui::Rect box() const {
    ui::Rect r{points.front(), points.front()};
    for (const ui::Vec2& p : points)
      r = {{std::fmin(r.min.x, p.x), std::fmin(r.min.y, p.y)}, {std::fmax(r.max.x, p.x), std::fmax(r.max.y, p.y)}};
    return r;
  }
};

/// Every primitive the painter hands its target.
struct Shapes final : ui::PaintTarget {
  // The points are copied because a span does not own them, so the record outlives the caller's
  // buffer.
  void polyline(std::span<const ui::Vec2> p, ui::Rgba8 c, float width, bool closed) override {
    prims.push_back({Kind::line, {p.begin(), p.end()}, c, width, closed, {}});
  }
  void convex_fill(std::span<const ui::Vec2> p, ui::Rgba8 c) override {
    prims.push_back({Kind::fill, {p.begin(), p.end()}, c, 0.0f, true, {}});
  }
  void triangles(std::span<const ui::Vec2> p, ui::Rgba8 c) override {
    prims.push_back({Kind::triangles, {p.begin(), p.end()}, c, 0.0f, false, {}});
  }
  void image(ui::TextureId, ui::Rect r, ui::Rect, ui::Rgba8 tint, ui::Alpha) override {
    prims.push_back({Kind::image, {r.min, r.max}, tint, 0.0f, false, {}});
  }
  void image_quad(ui::TextureId t, const std::array<ui::Vec2, 4>& c, const std::array<ui::Vec2, 4>&, ui::Rgba8 tint,
                  ui::Alpha) override {
    prims.push_back({Kind::quad, {c.begin(), c.end()}, tint, static_cast<float>(t), false, {}});
  }
  // Clips leave no trace in the record: a primitive that reaches past the current clip is kept
  // with its points uncut.
  void push_clip(ui::Rect) override {}
  void pop_clip() override {}
  void text(ui::Vec2 pos, float size, ui::Rgba8 c, std::string_view t) override {
    prims.push_back({Kind::text, {pos}, c, size, false, std::string(t)});
  }
  /// Half the size per byte wide, the size tall.
  [[nodiscard]] ui::Vec2 measure(float size, std::string_view t) override {
    // Bytes are counted, not characters, so a two-byte UTF-8 letter counts twice. At size 10,
    // "word" measures 20 by 10 and an empty string 0 by 0.
    return {size * 0.5f * static_cast<float>(t.size()), t.empty() ? 0.0f : size};
  }

  [[nodiscard]] std::size_t count(Kind k) const {
    return static_cast<std::size_t>(std::ranges::count_if(prims, [&](const Prim& p) { return p.kind == k; }));
  }
  // Colours must match exactly, alpha included. The result holds copies in draw order.
  [[nodiscard]] std::vector<Prim> of(Kind k, ui::Rgba8 c) const {
    std::vector<Prim> out;
    for (const Prim& p : prims)
      if (p.kind == k && p.color == c) out.push_back(p);
    return out;
  }
  [[nodiscard]] std::vector<Prim> of(Kind k) const {
    std::vector<Prim> out;
    for (const Prim& p : prims)
      if (p.kind == k) out.push_back(p);
    return out;
  }
  std::vector<Prim> prims;
};

// Recorded colours are straight, so a premultiplied colour has to pass through here before it is
// compared with one.
[[nodiscard]] inline ui::Rgba8 straight(ui::Premul c) { return ui::to_straight(c); }

inline constexpr ui::Rgba8 k_white{255, 255, 255, 255};

/// A single-page Letter document without margins' columns, one layer.
[[nodiscard]] inline doc::Document letter(std::uint32_t columns = 1) {
  doc::NewDocument spec;
  spec.facing_pages = false;
  spec.columns = columns;
  return doc::make_document(spec);
}

/// A layer of its own colour on top of the list.
inline doc::LayerId add_layer(doc::Document& d, std::array<std::uint8_t, 3> color, bool visible = true) {
  doc::Layer l;
  l.id = doc::LayerId{d.alloc()};
  l.name = "Layer " + std::to_string(l.id.value);
  l.color = color;
  l.visible = visible;
  // The front of the list is the top, so layers already there move one index down; hold on to the
  // returned id rather than an index.
  d.layers.insert(d.layers.begin(), l);
  return l.id;
}

[[nodiscard]] inline geom::PathData box_path(const geom::Rect& r) {
  // The corners run round the rectangle, and the closed flag supplies the fourth side without
  // repeating the first point.
  const geom::Point pts[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
  return geom::PathData::single(geom::SubPath::polyline(pts, true));
}

// The id is drawn from the document, but the item is not in it until inserted; insert it into the
// same document, whose counter gave the id.
[[nodiscard]] inline doc::Item rect_item(doc::Document& d, const geom::Rect& r, doc::LayerId layer, bool stroked = false) {
  doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, layer, doc::Shape::rectangle, box_path(r));
  if (stroked) {
    doc::Stroke& stroke = item.stroke.make_mut();
    stroke.weight = 1.0;
    stroke.swatch = "Black";
  }
  return item;
}

inline doc::ItemId insert(doc::Document& d, doc::Item item) {
  auto id = d.insert_item(doc::SpreadRef::doc_spread(0), std::move(item));
  // A failed insertion marks the test as failed without stopping it, and the caller gets a default
  // id.
  EXPECT_TRUE(id);
  return id ? *id : doc::ItemId{};
}

/// The points joined by lines, one subpath.
[[nodiscard]] inline geom::BezPath polygon(std::initializer_list<geom::Point> pts, bool closed) {
  geom::BezPath p;
  bool first = true;
  for (const geom::Point& q : pts) {
    if (first) p.move_to(q);
    else p.line_to(q);
    first = false;
  }
  if (closed) p.close_path();
  return p;
}

/// The canvas frame's fixture with a document of the test's own, the view at a zoom and origin.
struct Overlays : frame_testing::CanvasFrame {
  /// `origin` from the first spread's top-left corner on the canvas.
  void install(doc::Document d, double zoom = 1.0, std::array<double, 2> origin = {-40.0, -40.0},
               std::uint8_t turns = 0) {
    app().session.add_document(engine::DocState{std::move(d)});
    frame();
    place(zoom, origin);
    // Set after the view is placed, so the origin is worked out without regard to the turns; the
    // frame that follows runs with both.
    app().view_mut()->rotation = turns;
    frame();
  }
  /// The view at a zoom with its origin from the first spread's top-left corner.
  void place(double zoom, std::array<double, 2> origin) {
    // With bounds starting at (100, 50), an origin of (-20, -20) puts the view at (80, 30), which
    // leaves 20 points of pasteboard above and to the left of the spread.
    const geom::Rect b = layout().slots.at(0).bounds;
    place_view(zoom, {b.x0 + origin[0], b.y0 + origin[1]});
  }
  // The reference reaches into the document active now; take it again after a command or an
  // assignment puts another in its place.
  [[nodiscard]] const doc::Document& document() { return *app().session.active()->doc; }
  [[nodiscard]] engine::CanvasLayout layout() { return engine::CanvasLayout::make(document(), false); }
  /// A spread point on screen.
  [[nodiscard]] ui::Vec2 at(geom::Point p) { return xf().to_screen(layout().slots.at(0).xf.apply(p)); }

  template <class F>
  void paint_into(ui::PaintTarget& target, F&& f, float ppp = 1.0f) {
    ui::Painter painter(target, ppp, frame_testing::k_available);
    const doc::Document& d = document();
    // Laid out anew on every call, so an edit made since the last paint is seen. The layout and
    // painter are locals: the callable must not keep references to them.
    const engine::CanvasLayout l = engine::CanvasLayout::make(d, false);
    f(painter, xf(), d, l);
  }
  template <class F>
  Shapes paint(F&& f, float ppp = 1.0f) {
    Shapes shapes;
    paint_into(shapes, std::forward<F>(f), ppp);
    return shapes;
  }
  Shapes frames_layer(float ppp = 1.0f) {
    return paint([&](ui::Painter& p, const Xf& x, const doc::Document& d, const engine::CanvasLayout& l) {
      // No cache is passed, which makes this the fresh drawing that cached frames are compared
      // with.
      frames::draw_frames(app(), p, x, d, l);
    }, ppp);
  }
  Shapes selection_layer(std::optional<ui::Rect>* anchor = nullptr, float ppp = 1.0f) {
    return paint([&](ui::Painter& p, const Xf& x, const doc::Document& d, const engine::CanvasLayout& l) {
      const std::optional<ui::Rect> r = frames::draw_selection(app(), p, x, d, l);
      // Written even when nothing is returned, so a value left from an earlier call is cleared.
      if (anchor) *anchor = r;
    }, ppp);
  }
  Shapes guides_layer(const std::optional<page_decor::GuideDrag>& drag = std::nullopt, float ppp = 1.0f) {
    return paint([&](ui::Painter& p, const Xf& x, const doc::Document& d, const engine::CanvasLayout& l) {
      page_decor::draw_guides(app(), p, x, d, l, theme::Tokens::get(f.tk), drag);
    }, ppp);
  }
  void select(std::vector<doc::ItemId> ids, std::optional<doc::ItemId> key = std::nullopt) {
    doc::Selection s = doc::Selection::of_items(std::move(ids));
    // Assigned even when no key is given, so the selection then has none.
    s.key = key;
    app().session.active()->selection = s;
  }
};

}  // namespace vt::app_ui::canvas::overlay_testing
