// Frame edges and the selection on a recording painter: which items show an edge and in which
// colour, the parent items' dashes, overset markers, handles at several zooms and on a turned
// canvas, the key object, the path-editing tools' anchors, thread ports and lines, and the split of
// a long traced outline into draw calls the toolkit can index.

#include <gtest/gtest.h>

#include <numbers>

#include "app-ui/tests/canvas_overlays_kit.h"
#include "compose/cache.h"
#include "doc/parents.h"
#include "engine/compose_seams.h"

namespace vt::app_ui::canvas {
namespace {

using namespace overlay_testing;

ui::Rgba8 edge_of(std::array<std::uint8_t, 3> c) { return straight(page_decor::scaled({c[0], c[1], c[2], 255}, 0.75)); }

constexpr std::array<std::uint8_t, 3> k_plain{10, 200, 30}, k_stroked{200, 10, 30}, k_text{30, 10, 200},
    k_graphics{120, 120, 10}, k_group{10, 120, 120}, k_hidden{90, 40, 140};

struct EdgeFixture : Overlays {
  EdgeFixture() {
    doc::Document d = letter();
    insert(d, rect_item(d, {50, 50, 150, 100}, add_layer(d, k_plain)));
    insert(d, rect_item(d, {50, 120, 150, 170}, add_layer(d, k_stroked), true));
    const doc::LayerId text_layer = add_layer(d, k_text);
    auto frame = d.add_text_frame(doc::SpreadRef::doc_spread(0), {200, 50}, {300, 100}, text_layer, "Hello", {});
    EXPECT_TRUE(frame);
    d.update_item(frame->first, [](doc::Item& i) { i.stroke.make_mut().weight = 2.0, i.stroke.make_mut().swatch = "Black"; });
    doc::Item empty = rect_item(d, {200, 120, 300, 170}, add_layer(d, k_graphics), true);
    empty.object_style = "[Basic Graphics Frame]";
    insert(d, std::move(empty));
    const doc::LayerId group_layer = add_layer(d, k_group);
    doc::Item group = doc::Item::make(doc::ItemId{d.alloc()}, group_layer, doc::Shape::group, {});
    group.content.kind = doc::Content::Group{};
    group.xf = geom::Affine::translate({0.0, 300.0});
    for (double x : {50.0, 200.0}) group.children_mut()->push_back(base::Shared<doc::Item>(rect_item(d, {x, 0, x + 50, 40}, group_layer)));
    insert(d, group);
    const doc::LayerId hidden_layer = add_layer(d, k_hidden);
    doc::Item hidden_group = doc::Item::make(doc::ItemId{d.alloc()}, hidden_layer, doc::Shape::group, {});
    hidden_group.content.kind = doc::Content::Group{};
    hidden_group.hidden = true;
    for (double x : {50.0, 200.0})
      hidden_group.children_mut()->push_back(base::Shared<doc::Item>(rect_item(d, {x, 400, x + 50, 440}, hidden_layer)));
    insert(d, hidden_group);
    install(std::move(d));
  }
};

TEST(CanvasFrameEdges, EachKindOfItemFollowsItsOwnRule) {
  EdgeFixture x;
  const Shapes s = x.frames_layer();
  struct Case {
    const char* what;
    std::array<std::uint8_t, 3> layer;
    std::size_t lines;
  };
  // The graphics frame's two lines are its diagonals; a group shows its two members only.
  for (const Case& c : {Case{"unstroked rectangle", k_plain, 1}, Case{"stroked rectangle", k_stroked, 0},
                        Case{"stroked text frame", k_text, 1}, Case{"stroked empty graphics frame", k_graphics, 2},
                        Case{"group", k_group, 2}, Case{"hidden group", k_hidden, 0}}) {
    SCOPED_TRACE(c.what);
    const std::vector<Prim> lines = s.of(Kind::line, edge_of(c.layer));
    ASSERT_EQ(lines.size(), c.lines);
    for (const Prim& p : lines) EXPECT_EQ(p.width, 1.0f);
  }
  // The diagonals join opposite corners of the frame's bounds.
  const std::vector<Prim> diagonals = s.of(Kind::line, edge_of(k_graphics));
  ASSERT_EQ(diagonals[0].points.size(), 2u);
  EXPECT_EQ(diagonals[0].points[0], x.at({200, 120}));
  EXPECT_EQ(diagonals[0].points[1], x.at({300, 170}));
  EXPECT_EQ(diagonals[1].points[0], x.at({300, 120}));
  // The rectangle's edge is its closed outline on screen; the group member moved by the group.
  const Prim plain = s.of(Kind::line, edge_of(k_plain)).front();
  EXPECT_EQ(plain.points.front(), x.at({50, 50}));
  EXPECT_EQ(plain.points.back(), plain.points.front());
  EXPECT_EQ(s.of(Kind::line, edge_of(k_group)).front().points.front(), x.at({50, 300}));

  // A hairline is one physical pixel wide.
  for (const Prim& p : x.frames_layer(2.0f).of(Kind::line, edge_of(k_plain))) EXPECT_EQ(p.width, 0.5f);

  x.run("view.frameEdges", {{"on", false}});
  EXPECT_TRUE(x.frames_layer().prims.empty());
}

TEST(CanvasFrameEdges, HiddenLayerAndNonFiniteItemsDrawNothing) {
  Overlays x;
  doc::Document d = letter();
  const doc::LayerId off = add_layer(d, k_plain, false);
  insert(d, rect_item(d, {50, 50, 150, 100}, off));
  const doc::LayerId on = add_layer(d, k_text);
  doc::Item broken = rect_item(d, {50, 50, 150, 100}, on);
  broken.xf = geom::Affine{std::numeric_limits<double>::quiet_NaN(), 0, 0, 1, 0, 0};
  const doc::ItemId broken_id = insert(d, broken);
  const doc::ItemId shown = insert(d, rect_item(d, {10, 10, 20, 20}, on));
  x.install(std::move(d));
  const Shapes s = x.frames_layer();
  EXPECT_TRUE(s.of(Kind::line, edge_of(k_plain)).empty());
  ASSERT_EQ(s.of(Kind::line, edge_of(k_text)).size(), 1u);
  // Selected, the broken item draws nothing either and adds nothing to the bounding box.
  x.select({broken_id, shown});
  std::optional<ui::Rect> anchor;
  const Shapes sel = x.selection_layer(&anchor);
  for (const Prim& p : sel.prims)
    for (const ui::Vec2& v : p.points) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
  ASSERT_TRUE(anchor);
  EXPECT_EQ(anchor->min, x.at({10, 10}));
  EXPECT_EQ(anchor->max, x.at({20, 20}));
}

TEST(CanvasFrameEdges, ParentItemsAreDashedAlongTheWholeOutline) {
  Overlays x;
  doc::Document d = letter();
  const doc::LayerId layer = add_layer(d, {200, 100, 0});
  // An oval on the parent page: its flattened outline has many short segments.
  doc::Spread& parent = d.parent_mut(0);
  geom::BezPath circle;
  geom::Arc{{300, 300}, {50, 50}, 0.0, 2.0 * std::numbers::pi, 0.0}.append_to(circle, 0.01, true);
  circle.close_path();
  doc::Item oval = doc::Item::make(doc::ItemId{d.alloc()}, layer, doc::Shape::oval, geom::PathData::from_bezpath(circle));
  const doc::ItemId oval_id = oval.id;
  parent.items.push_back(base::Shared<doc::Item>(std::move(oval)));
  d.forget_item_index();
  x.install(std::move(d));
  ASSERT_FALSE(doc::shown_parent_pages(x.document(), doc::SpreadRef::doc_spread(0), 0).empty());
  const ui::Rgba8 dash_colour = straight(page_decor::scaled({200, 100, 0, 255}, 0.8));
  const std::vector<Prim> dashes = x.frames_layer().of(Kind::line, dash_colour);
  // 2 on, 2 off along a circumference of 100π: about 78 dashes, each about 2 long.
  EXPECT_NEAR(static_cast<double>(dashes.size()), 100.0 * std::numbers::pi / 4.0, 2.0);
  for (const Prim& p : dashes) {
    float length = 0.0f;
    for (std::size_t i = 1; i < p.points.size(); ++i)
      length += std::hypot(p.points[i].x - p.points[i - 1].x, p.points[i].y - p.points[i - 1].y);
    EXPECT_LE(length, 2.01f);
  }
  // Overridden on the page, the parent item is not drawn there.
  doc::Document changed = x.document();
  changed.spread_mut(0).pages[0].overridden.push_back(oval_id);
  x.app().session.active()->doc = base::Shared<doc::Document>(std::move(changed));
  EXPECT_TRUE(x.frames_layer().of(Kind::line, dash_colour).empty());
}

TEST(CanvasFrameEdges, ALongTracedPathIsSplitIntoDrawCallsTheToolkitCanIndex) {
  Overlays x;
  doc::Document d = letter();
  std::vector<geom::Point> pts;
  for (int i = 0; i < 40000; ++i) pts.push_back({20.0 + 0.01 * i, 100.0 + 30.0 * std::sin(i * 0.05)});
  doc::Item traced = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::path,
                                     geom::PathData::single(geom::SubPath::polyline(pts, false)));
  insert(d, traced);
  x.install(std::move(d));
  const Shapes s = x.frames_layer();
  std::size_t total = 0;
  for (const Prim& p : s.of(Kind::line)) {
    // A thick line takes four vertices a point: 8,000 points stay below 65,536 indices.
    EXPECT_LE(p.points.size(), ui::Painter::k_max_polyline_points);
    EXPECT_LT(p.points.size() * 4, 65536u);
    total += p.points.size();
  }
  EXPECT_GE(total, 40000u);
  EXPECT_GE(s.count(Kind::line), 5u);
}

TEST(CanvasFrameEdges, ALongDocumentCostsOnlyThePagesInView) {
  Overlays x;
  doc::NewDocument spec;
  spec.facing_pages = false;
  spec.pages = 100;
  doc::Document d = doc::make_document(spec);
  for (std::uint64_t s = 0; s < 100; ++s)
    for (double y : {100.0, 400.0, 700.0})
      (void)d.insert_item(doc::SpreadRef::doc_spread(s), rect_item(d, {100, y, 200, y + 50}, d.default_layer()));
  x.install(std::move(d), 1.0, {-40.0, -40.0});
  // The canvas shows the top of the first page, down to about 630 points: two of its rectangles
  // and its margins.
  ASSERT_LT(x.xf().to_canvas(x.app().canvas_rect->max).y, x.layout().slots[0].bounds.y0 + 700.0);
  frames::OutlineCache cache;
  const Shapes edges = x.paint([&](ui::Painter& p, const Xf& xf, const doc::Document& doc, const engine::CanvasLayout& l) {
    frames::draw_frames(x.app(), p, xf, doc, l, &cache);
  });
  EXPECT_EQ(edges.count(Kind::line), 2u);
  EXPECT_EQ(cache.made(), 2u) << "nothing off screen is flattened";
  EXPECT_EQ(x.frames_layer().count(Kind::line), 2u);
  const ui::Rgba8 margin{255, 56, 255, 255};
  EXPECT_EQ(x.guides_layer().of(Kind::line, margin).size(), 1u);
}

// The overset markers ask for the compositions of the frames in view only, and a frame that
// changed nothing builds no signature (each one a walk of the spread): walks counted, not time.
TEST(CanvasFrameEdges, AnUnchangedFrameComposesNothingAndWalksNothing) {
  for (const int shown : {12, 24}) {
    SCOPED_TRACE(shown);
    Overlays x;
    doc::Document d = letter();
    for (int i = 0; i < shown; ++i) {
      const double cx = 50.0 + (i % 6) * 70.0, cy = 50.0 + (i / 6) * 60.0;
      ASSERT_TRUE(d.add_text_frame(doc::SpreadRef::doc_spread(0), {cx, cy}, {cx + 60, cy + 50},
                                   d.default_layer(), "Words in view", {}));
      // As many again far below the view.
      ASSERT_TRUE(d.add_text_frame(doc::SpreadRef::doc_spread(0), {cx, cy + 5000}, {cx + 60, cy + 5050},
                                   d.default_layer(), "Words out of view", {}));
    }
    x.install(std::move(d));
    compose::cache::Cache& cache = *engine::composer_cache(*x.app().session.cache);
    const auto walks = [&] { return cache.counts().signatures; };
    const auto composed = [&] { return cache.counts().fresh + cache.counts().resumed; };
    const std::uint64_t walks_before = walks(), composed_before = composed();
    (void)x.frames_layer();
    // One signature for each story in view; the frames out of view are not asked for.
    EXPECT_EQ(walks() - walks_before, std::uint64_t(shown));
    EXPECT_LE(composed() - composed_before, std::uint64_t(shown));
    const std::uint64_t walked = walks(), made = composed();
    for (int i = 0; i < 3; ++i) (void)x.frames_layer();
    EXPECT_EQ(walks(), walked);
    EXPECT_EQ(composed(), made);
    // A new revision of the document: each story in view is looked at again, once.
    engine::DocState& active = *x.app().session.active();
    active.doc = base::Shared<doc::Document>(doc::Document(*active.doc));
    active.bump_revision();
    (void)x.frames_layer();
    (void)x.frames_layer();
    EXPECT_EQ(walks() - walked, std::uint64_t(shown));
    EXPECT_EQ(composed(), made);
  }
}

/// Squares filled white with the side of a handle.
std::vector<Prim> handles(const Shapes& s, float half) {
  std::vector<Prim> out;
  for (const Prim& p : s.of(Kind::fill, k_white)) {
    const ui::Rect b = p.box();
    if (std::abs(b.width() - 2 * half) < 1e-3f && std::abs(b.height() - 2 * half) < 1e-3f) out.push_back(p);
  }
  return out;
}
ui::Vec2 centre(const Prim& p) {
  const ui::Rect b = p.box();
  return {(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2};
}

TEST(CanvasSelection, OneRectangleShowsOutlineBoundsCentreAndHandlesAtEveryZoomAndTurn) {
  constexpr std::array<std::uint8_t, 3> k_layer{40, 160, 90};
  const ui::Rgba8 c{40, 160, 90, 255};
  // The canvas turned a quarter, or the spread turned by its page's view rotation.
  for (const double zoom : {0.25, 1.0, 8.0})
    for (const auto& [turns, spread_turns] : {std::pair<std::uint8_t, std::uint8_t>{0, 0}, {1, 0}, {0, 1}}) {
      SCOPED_TRACE(testing::Message() << "zoom " << zoom << " turns " << int(turns) << " spread " << int(spread_turns));
      Overlays x;
      doc::Document d = letter();
      d.spread_mut(0).pages[0].view_rotation = spread_turns;
      const doc::ItemId id = insert(d, rect_item(d, {100, 100, 160, 140}, add_layer(d, k_layer)));
      x.install(std::move(d), zoom, {60, 60}, turns);
      if (spread_turns != 0) x.place(zoom, {0, 0});
      ASSERT_EQ(x.layout().slots[0].rotation, spread_turns);
      x.select({id});
      std::optional<ui::Rect> anchor;
      const Shapes s = x.selection_layer(&anchor);
      const std::vector<Prim> h = handles(s, frames::k_handle_half);
      ASSERT_EQ(h.size(), 8u);
      // Clockwise from the top-left corner of the screen box, whatever the zoom.
      ASSERT_TRUE(anchor);
      EXPECT_EQ(centre(h[0]), anchor->min);
      EXPECT_EQ(centre(h[4]), anchor->max);
      const ui::Vec2 a = x.at({100, 100}), b = x.at({160, 140});
      EXPECT_NEAR(anchor->width(), std::abs(b.x - a.x), 1e-3);
      EXPECT_NEAR(anchor->height(), std::abs(b.y - a.y), 1e-3);
      // The outline, the bounds (1.0) and the centre square, all in the layer colour.
      const std::vector<Prim> lines = s.of(Kind::line, c);
      EXPECT_EQ(lines.size(), 2u + 8u);  // outline, bounds, eight handle edges
      EXPECT_EQ(s.of(Kind::fill, c).size(), 1u);
      EXPECT_EQ(s.of(Kind::fill, c).front().box().width(), 2 * 1.75f);
    }
}

TEST(CanvasSelection, PathToolsShowAnchorsInsteadOfHandles) {
  Overlays x;
  doc::Document d = letter();
  doc::Item curved = rect_item(d, {100, 100, 160, 140}, d.default_layer());
  curved.path.subpaths[0].anchors[0].out_handle = {120, 90};
  const doc::ItemId id = insert(d, curved);
  x.install(std::move(d));
  x.select({id});
  x.app().session.set_tool("directSelection");
  std::optional<ui::Rect> anchor;
  const Shapes s = x.selection_layer(&anchor);
  EXPECT_EQ(handles(s, frames::k_handle_half).size(), 0u);
  EXPECT_EQ(handles(s, 2.5f).size(), 4u);
  // The direction handle: a line to it and a dot there.
  const ui::Vec2 h = x.at({120, 90});
  EXPECT_TRUE(std::ranges::any_of(s.of(Kind::line), [&](const Prim& p) {
    return p.points.size() == 2 && p.points[0] == x.at({100, 100}) && p.points[1] == h;
  }));
  EXPECT_TRUE(anchor);
}

TEST(CanvasSelection, TwoItemsWithAKeyObject) {
  Overlays x;
  doc::Document d = letter();
  const ui::Rgba8 first{200, 0, 0, 255}, last{0, 0, 200, 255};
  const doc::ItemId a = insert(d, rect_item(d, {100, 100, 160, 140}, add_layer(d, {200, 0, 0})));
  const doc::ItemId b = insert(d, rect_item(d, {200, 200, 260, 240}, add_layer(d, {0, 0, 200})));
  x.install(std::move(d));
  x.select({a, b}, b);
  std::optional<ui::Rect> anchor;
  const Shapes s = x.selection_layer(&anchor);
  const auto widths = [&](ui::Rgba8 c) {
    std::vector<float> w;
    for (const Prim& p : s.of(Kind::line, c)) w.push_back(p.width);
    return w;
  };
  // The first item: its outline only. The key: outline, its bounds at 3, then the union box, the
  // centre and the handles in the colour of the item processed last.
  EXPECT_EQ(widths(first), (std::vector<float>{1.0f}));
  const std::vector<float> w = widths(last);
  ASSERT_GE(w.size(), 3u);
  EXPECT_EQ(w[1], 3.0f);
  EXPECT_EQ(w[2], 1.0f);
  EXPECT_EQ(handles(s, frames::k_handle_half).size(), 8u);
  ASSERT_TRUE(anchor);
  EXPECT_EQ(anchor->min, x.at({100, 100}));
  EXPECT_EQ(anchor->max, x.at({260, 240}));
}

TEST(CanvasSelection, ThreadPortsLinesAndOversetMarkers) {
  Overlays x;
  doc::Document d = letter();
  std::string text;
  for (int i = 0; i < 400; ++i) text += "overflowing words ";
  const auto first = d.add_text_frame(doc::SpreadRef::doc_spread(0), {50, 50}, {200, 100}, d.default_layer(), text, {});
  ASSERT_TRUE(first);
  x.install(std::move(d));
  const doc::ItemId one = first->first;
  const auto thread = x.run("text.thread", {{"from", one.value}, {"rect", {250, 50, 400, 100}}, {"spread", 0}});
  const doc::ItemId two{thread["to"].get<std::uint64_t>()};
  const ui::Rgba8 red{230, 20, 20, 255};
  const auto plus_at = [&](const Shapes& s, doc::ItemId frame) {
    const auto c = tools::thread::port_center(x.document(), x.layout(), frame, tools::thread::k_out, x.xf().zoom);
    const ui::Vec2 o = x.xf().to_screen(*c);
    return std::ranges::count_if(s.of(Kind::line, red), [&](const Prim& p) {
      return p.width == 1.5f && std::abs((p.points[0].x + p.points[1].x) / 2 - o.x) < 1e-3f;
    });
  };

  // Nothing selected: the last frame of the overset story shows the marker; the first does not.
  x.select({});
  Shapes edges = x.frames_layer();
  EXPECT_EQ(plus_at(edges, two), 2);
  EXPECT_EQ(plus_at(edges, one), 0);

  // The first frame selected: its in-port holds no arrow, its out-port one (the story threads
  // on), and one thread line joins the two frames.
  x.select({one});
  Shapes sel = x.selection_layer();
  EXPECT_EQ(handles(sel, frames::k_port_half).size(), 2u);
  const ui::Rgba8 layer = straight(frames::layer_color(x.document(), *x.document().item(one)));
  EXPECT_EQ(sel.of(Kind::fill, layer).size(), 2u);  // the out-port's arrow and the centre square
  const auto a = frames::port_pos(x.document(), x.layout(), one, true);
  const auto b = frames::port_pos(x.document(), x.layout(), two, false);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(std::ranges::any_of(sel.of(Kind::line, layer), [&](const Prim& p) {
    return p.points.size() == 2 && p.points[0] == x.xf().to_screen(*a) && p.points[1] == x.xf().to_screen(*b);
  }));
  EXPECT_EQ(plus_at(x.frames_layer(), two), 2);

  // The last frame selected: the red plus moves to the selection, once, and off the frame edges;
  // with frame edges off the selection still shows it.
  x.select({two});
  EXPECT_EQ(plus_at(x.frames_layer(), two), 0);
  EXPECT_EQ(plus_at(x.selection_layer(), two), 2);
  x.run("view.frameEdges", {{"on", false}});
  EXPECT_EQ(plus_at(x.selection_layer(), two), 2);
}

TEST(CanvasSelection, ACaretAnchorsTheTaskBarToItsFrame) {
  Overlays x;
  doc::Document d = letter();
  const auto frame = d.add_text_frame(doc::SpreadRef::doc_spread(0), {50, 50}, {200, 100}, d.default_layer(), "Text", {});
  ASSERT_TRUE(frame);
  x.install(std::move(d));
  x.app().session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(frame->second, 2));
  std::optional<ui::Rect> anchor;
  const Shapes s = x.selection_layer(&anchor);
  EXPECT_TRUE(handles(s, frames::k_handle_half).empty());
  ASSERT_TRUE(anchor);
  EXPECT_EQ(anchor->min, x.at({50, 50}));
  EXPECT_EQ(anchor->max, x.at({200, 100}));
}

TEST(CanvasSelection, NoDocumentNoSelection) {
  frame_testing::CanvasFrame x;
  Shapes s;
  ui::Painter painter(s, 1.0f, frame_testing::k_available);
  const doc::Document empty;
  const engine::CanvasLayout layout = engine::CanvasLayout::make(empty, false);
  const Xf xf;
  EXPECT_FALSE(frames::draw_selection(x.app(), painter, xf, empty, layout));
  EXPECT_TRUE(s.prims.empty());
  EXPECT_EQ(frames::selection_color(x.app()), frames::k_default_color);
}

}  // namespace
}  // namespace vt::app_ui::canvas
