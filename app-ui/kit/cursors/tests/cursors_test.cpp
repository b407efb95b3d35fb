// Tool cursors: the glyphs on a recording painter (the hot spot, the halo under all ink, the
// scaling by the interface zoom and its floor), the system cursor of every kind, the cover test,
// the pointer over another window as frames go by, and the canvas frame's cursor output per tool.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app-ui/kit/cursors/cursors.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/kit/icons/record.h"
#include "app-ui/tests/canvas_frame_kit.h"
#include "engine/tool_catalog.h"
#include "ui/null_toolkit.h"

namespace vt::app_ui::cursors {
namespace {

using engine::Cursor;
using icons::Op;
using I = ui::CursorIcon;

constexpr ui::Rgba8 k_white{255, 255, 255, 255};
constexpr ui::Rgba8 k_black{0, 0, 0, 255};

std::vector<Op> painted(Cursor kind, float zoom, ui::Vec2 at, I* answer = nullptr) {
  icons::Recording rec;
  ui::Painter painter(rec, 1.0f, {{-10000, -10000}, {10000, 10000}});
  const I got = show_into(painter, zoom, kind, at);
  if (answer) *answer = got;
  return std::move(rec.ops);
}

ui::Rect bounds(const std::vector<Op>& ops) {
  ui::Rect r{{1e9f, 1e9f}, {-1e9f, -1e9f}};
  for (const Op& op : ops)
    for (const ui::Vec2& p : op.points)
      r = {{std::min(r.min.x, p.x), std::min(r.min.y, p.y)}, {std::max(r.max.x, p.x), std::max(r.max.y, p.y)}};
  return r;
}

TEST(Cursors, EveryKindEitherPaintsAGlyphAndHidesThePointerOrNamesItsSystemCursor) {
  struct Case {
    Cursor kind;
    I icon;
  };
  const Case cases[] = {
      {Cursor::arrow, I::hidden},         {Cursor::arrow_hollow, I::hidden},  {Cursor::move, I::move},
      {Cursor::crosshair, I::crosshair},  {Cursor::resize_h, I::resize_h},    {Cursor::resize_v, I::resize_v},
      {Cursor::resize_nw_se, I::resize_nw_se}, {Cursor::resize_ne_sw, I::resize_ne_sw},
      {Cursor::rotate, I::hidden},        {Cursor::pen, I::hidden},           {Cursor::pen_add, I::hidden},
      {Cursor::pen_delete, I::hidden},    {Cursor::pen_close, I::hidden},     {Cursor::pen_continue, I::hidden},
      {Cursor::pen_convert, I::hidden},   {Cursor::path_bracket, I::column_resize}, {Cursor::text, I::text},
      {Cursor::hand, I::grab},            {Cursor::hand_grab, I::grabbing},   {Cursor::zoom_in, I::zoom_in},
      {Cursor::zoom_out, I::zoom_out},    {Cursor::eyedropper, I::crosshair}, {Cursor::loaded_text, I::copy},
      {Cursor::thread_link, I::alias},    {Cursor::unthread, I::no_drop},     {Cursor::loaded_graphic, I::copy},
      {Cursor::not_allowed, I::not_allowed},
  };
  ASSERT_EQ(std::size(cases), engine::enum_names(Cursor{}).size());
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    I got = I::arrow;
    const std::vector<Op> ops = painted(c.kind, 1.0f, {50, 50}, &got);
    EXPECT_EQ(got, c.icon);
    EXPECT_EQ(ops.empty(), c.icon != I::hidden);
    EXPECT_EQ(glyph(c.kind).has_value(), c.icon == I::hidden);
    const std::optional<std::vector<Shape>> g = glyph(c.kind);
    if (!g) continue;
    EXPECT_LE(g->size(), 11u);
    for (const Shape& s : *g) EXPECT_LE(s.points.size(), 13u);
    // Every white halo stroke comes before the first black shape.
    const auto first_ink = std::find_if(g->begin(), g->end(), [](const Shape& s) {
      return s.fill == k_ink || s.stroke == k_ink;
    });
    for (auto it = first_ink; it != g->end(); ++it) EXPECT_FALSE(it->stroke == k_halo && it->stroke_width >= 3.0f);
  }
}

TEST(Cursors, TheArrowKeepsItsTipOnThePointerAndItsScreenSizeAtAnyInterfaceZoom) {
  const std::vector<Op> ops = painted(Cursor::arrow, 2.0f, {100, 50});
  const ui::Rect b = bounds(ops);
  EXPECT_EQ(b.min, (ui::Vec2{100, 50}));
  EXPECT_FLOAT_EQ(b.max.x - b.min.x, 5.5f);
  EXPECT_FLOAT_EQ(b.max.y - b.min.y, 8.5f);
  ASSERT_GE(ops.size(), 3u);
  EXPECT_EQ(ops.front().colour, k_white);
  EXPECT_FLOAT_EQ(ops.front().width, 1.5f);
  EXPECT_EQ(ops.back().colour, k_black);
  EXPECT_FLOAT_EQ(ops.back().width, 0.5f);
  // The hollow arrow fills white inside the same black outline.
  const std::vector<Op> hollow = painted(Cursor::arrow_hollow, 1.0f, {0, 0});
  std::size_t white_fills = 0, black_fills = 0;
  for (const Op& op : hollow) {
    if (op.kind == Op::Kind::polyline) continue;
    (op.colour == k_white ? white_fills : black_fills) += 1;
  }
  EXPECT_EQ(white_fills, 2u);
  EXPECT_EQ(black_fills, 0u);
}

TEST(Cursors, AZoomOfZeroBelowTheFloorOrUndefinedScalesByAHundred) {
  const ui::Rect at_floor = bounds(painted(Cursor::arrow, 0.01f, {0, 0}));
  EXPECT_NEAR(at_floor.max.x, 1100.0f, 0.01f);
  for (const float z : {0.0f, 0.001f, -3.0f, std::nanf("")}) {
    const ui::Rect b = bounds(painted(Cursor::arrow, z, {0, 0}));
    EXPECT_EQ(b, at_floor) << z;
  }
  // Just above the floor it is already smaller.
  EXPECT_LT(bounds(painted(Cursor::arrow, 0.02f, {0, 0})).max.x, 1100.0f);
}

TEST(Cursors, PenMarksSitBesideTheNibInHaloAndInk) {
  const std::optional<std::vector<Shape>> g = glyph(Cursor::pen_add);
  ASSERT_TRUE(g);
  const auto has = [&](ui::Vec2 a, ui::Vec2 b, ui::Premul colour, float width) {
    return std::any_of(g->begin(), g->end(), [&](const Shape& s) {
      return s.points == std::vector<ui::Vec2>{a, b} && s.stroke == colour && s.stroke_width == width;
    });
  };
  for (const auto& [a, b] : {std::pair<ui::Vec2, ui::Vec2>{{16, 17}, {22, 17}}, {{19, 14}, {19, 20}}}) {
    EXPECT_TRUE(has(a, b, k_halo, 3.0f));
    EXPECT_TRUE(has(a, b, k_ink, 1.2f));
  }
  // The bare nib has none of it, and the other variants differ from each other.
  const std::size_t nib = glyph(Cursor::pen)->size();
  EXPECT_EQ(glyph(Cursor::pen_add)->size(), nib + 4);
  EXPECT_EQ(glyph(Cursor::pen_delete)->size(), nib + 2);
  EXPECT_EQ(glyph(Cursor::pen_close)->size(), nib + 2);
  EXPECT_NE(*glyph(Cursor::pen_continue), *glyph(Cursor::pen_convert));
  // The nib's tip is the hot spot.
  EXPECT_EQ(glyph(Cursor::pen)->front().points.front(), (ui::Vec2{0, 0}));
  EXPECT_EQ(painted(Cursor::pen, 1.0f, {10, 20}).front().points.front(), (ui::Vec2{10, 20}));
}

TEST(Cursors, TheRotateArcRunsOverTheTopBetweenItsArrowheads) {
  const std::optional<std::vector<Shape>> g = glyph(Cursor::rotate);
  ASSERT_TRUE(g);
  const Shape& arc = g->front();
  ASSERT_EQ(arc.points.size(), 13u);
  EXPECT_NEAR(arc.points.front().x, 7.4382f, 1e-3f);
  EXPECT_NEAR(arc.points.front().y, -2.945f, 1e-3f);
  EXPECT_NEAR(arc.points.back().x, -7.4382f, 1e-3f);
  EXPECT_NEAR(arc.points[6].y, -8.0f, 1e-3f);
  EXPECT_FLOAT_EQ(arc.stroke_width, 3.2f);
  EXPECT_EQ(g->size(), 6u);
}

TEST(Cursors, CoversIncludesTheEdgesAndCountsMissingFactsAsCovered) {
  const ui::Rect r{{0, 0}, {10, 10}};
  EXPECT_TRUE(covers(r, ui::Vec2{10, 10}));
  EXPECT_TRUE(covers(r, ui::Vec2{0, 5}));
  EXPECT_FALSE(covers(r, ui::Vec2{10.01f, 5}));
  EXPECT_FALSE(covers(r, ui::Vec2{5, -0.01f}));
  EXPECT_TRUE(covers(std::nullopt, ui::Vec2{100, 100}));
  EXPECT_TRUE(covers(r, std::nullopt));
}

TEST(Cursors, ThePointerOverAFloatingWindowStaysElsewhereUntilItComesBack) {
  ui::NullToolkit tk;
  constexpr std::string_view both[] = {"main", "panel"};
  constexpr std::string_view main_only[] = {"main"};
  WindowInputs in;
  in.embedded = false;
  const auto frame = [&](bool main_events, bool panel_events, std::span<const std::string_view> ids = {}) {
    if (ids.empty()) ids = both;
    in.windows = {{"main", ui::Rect{{0, 0}, {1000, 700}}, ui::Vec2{500, 300}, main_events},
                  {"panel", ui::Rect{{400, 200}, {700, 500}}, ui::Vec2{100, 100}, panel_events}};
    return pointer_elsewhere(tk, in, ids);
  };
  EXPECT_FALSE(frame(true, false));
  EXPECT_TRUE(frame(false, true));
  // It stays true while the main window hears nothing.
  EXPECT_TRUE(frame(false, false));
  EXPECT_TRUE(frame(false, false));
  // Both hear events: the panel counts only while it covers the pointer's screen position.
  EXPECT_TRUE(frame(true, true));
  in.windows[1].inner = ui::Rect{{800, 600}, {900, 650}};
  EXPECT_FALSE(pointer_elsewhere(tk, in, both));
  // Back in the main window it is false, and stays so.
  EXPECT_FALSE(frame(true, false));
  EXPECT_FALSE(frame(false, false));
  // With only the main window open it is false even after it was true.
  EXPECT_TRUE(frame(false, true));
  EXPECT_FALSE(frame(false, true, main_only));
  // A toolkit drawing every window in the main one never has the pointer elsewhere.
  EXPECT_TRUE(frame(false, true));
  in.embedded = true;
  EXPECT_FALSE(pointer_elsewhere(tk, in, both));
}

TEST(Cursors, TheModeIsPainted) { EXPECT_EQ(mode_for(), Mode::painted); }

TEST(Cursors, EveryToolsIconIsADrawingOfItsOwn) {
  for (const std::span<const engine::ToolInfo> group : engine::catalog::groups())
    for (const engine::ToolInfo& t : group) EXPECT_TRUE(icons::known(t.icon)) << t.id << " " << t.icon;
}

}  // namespace
}  // namespace vt::app_ui::cursors

namespace vt::app_ui::canvas::frame_testing {
namespace {

TEST(CanvasCursor, TheFrameHidesThePointerForPaintedGlyphsAndNamesTheSystemOneOtherwise) {
  CanvasFrame t;
  t.open(2);
  const auto icon_after = [&](std::vector<ui::InputEvent> events) {
    t.frame(std::move(events));
    t.frame({});
    return t.f.tk.cursor_icon();
  };
  // The selection tool's arrow is painted on the foreground layer.
  EXPECT_EQ(icon_after({move(400, 300)}), ui::CursorIcon::hidden);
  // The middle button drags the view with the closed hand.
  EXPECT_EQ(icon_after({ui::event::PointerButton{{401, 300}, 2, true, {}}}), ui::CursorIcon::grabbing);
  EXPECT_EQ(icon_after({ui::event::PointerButton{{401, 300}, 2, false, {}}}), ui::CursorIcon::hidden);
  // The type tool asks for the text beam.
  t.run("tool.select", {{"tool", "type"}});
  EXPECT_EQ(icon_after({move(402, 300)}), ui::CursorIcon::text);
  // Outside the canvas the toolkit's arrow is left alone.
  EXPECT_EQ(icon_after({ui::event::PointerGone{}}), ui::CursorIcon::arrow);
}

}  // namespace
}  // namespace vt::app_ui::canvas::frame_testing
