// Paragraph boxes with hand-worked rectangles: pieces over columns, merged runs, width modes,
// clipping, the plain-rectangle rule, dash limits and the decoration order.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "compose/parabox.h"
#include "compose/tests/lines.h"
#include "doc/document.h"

namespace vt::compose::parabox {
namespace {

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();

using testing::line;

doc::ParaProps bordered() {
  doc::ParaProps p;
  p.border_on = true;
  p.border_weights = {1, 1, 1, 1};
  return p;
}

std::vector<geom::Rect> rects(const std::vector<Deco>& decos) {
  std::vector<geom::Rect> out;
  for (const Deco& d : decos) out.push_back(d.rect);
  return out;
}

void expect_near(const geom::Rect& a, const geom::Rect& b, double tol) {
  EXPECT_NEAR(a.x0, b.x0, tol);
  EXPECT_NEAR(a.y0, b.y0, tol);
  EXPECT_NEAR(a.x1, b.x1, tol);
  EXPECT_NEAR(a.y1, b.y1, tol);
}

TEST(ParaBox, OfReadsAndRepairsSettings) {
  doc::Document d;
  EXPECT_FALSE(ParaBox::of(d, doc::ParaProps{}));
  doc::ParaProps p = bordered();
  p.border_weights = {1500, k_nan, -3, 2};
  p.border_offsets = {k_nan, 1, 2, 3};
  p.shading_on = true;
  p.shading_offsets = {1, std::numeric_limits<double>::infinity(), 2, 3};
  const auto box = ParaBox::of(d, p);
  ASSERT_TRUE(box && box->border && box->shading);
  EXPECT_EQ(box->border->weights, (doc::Sides{1000, 0, 0, 2}));
  EXPECT_EQ(box->border->offsets, (doc::Sides{0, 1, 2, 3}));
  EXPECT_EQ(box->shading->offsets, (doc::Sides{1, 0, 2, 3}));
  EXPECT_TRUE(box->merge);
}

// Paragraph 0: two lines in column 0, one in column 1 of frame 0.
FrameList split_over_columns() {
  FrameList frames(1);
  frames.mut(0).lines = {line(0, 0, 10, 0, 100), line(0, 0, 20, 0, 100), line(0, 1, 10, 120, 220)};
  return frames;
}

TEST(ParaBox, SplitOverTwoColumnsAsRectangles) {
  doc::Document d;
  for (bool display : {false, true}) {
    doc::ParaProps p = bordered();
    p.border_display_if_splits = display;
    auto frames = split_over_columns();
    const std::vector<std::optional<ParaBox>> boxes{ParaBox::of(d, p)};
    draw(frames, boxes, {});
    // Inner boxes (0, 2, 100, 22) and (120, 2, 220, 12); the border lies outside them.
    std::vector<geom::Rect> want{{-1, 1, 101, 2}};
    if (display) want.push_back({-1, 22, 101, 23});
    want.insert(want.end(), {{-1, 2, 0, 22}, {100, 2, 101, 22}});
    if (display) want.push_back({119, 1, 221, 2});
    want.insert(want.end(), {{119, 12, 221, 13}, {119, 2, 120, 12}, {220, 2, 221, 12}});
    EXPECT_EQ(rects(frames[0].decos), want) << display;
    for (const Deco& deco : frames[0].decos) {
      EXPECT_FALSE(deco.path);
      EXPECT_FALSE(deco.nonprinting);
    }
  }
}

TEST(ParaBox, RoundedSolidBorderIsOneOutlinePerPiece) {
  doc::Document d;
  doc::ParaProps p = bordered();
  p.border_corners.fill(geom::Corner{geom::CornerShape::rounded, 3});
  auto frames = split_over_columns();
  draw(frames, std::vector<std::optional<ParaBox>>{ParaBox::of(d, p)}, {});
  ASSERT_EQ(frames[0].decos.size(), 2u);
  // The first piece is open at its bottom (butt ends at y 22.5), the second at its top.
  expect_near(frames[0].decos[0].rect, {-1, 1, 101, 22.5}, 0.06);
  expect_near(frames[0].decos[1].rect, {119, 1.5, 221, 13}, 0.06);
  for (const Deco& deco : frames[0].decos) EXPECT_TRUE(deco.path);

  // Unequal weights: plain rectangles, corners not drawn.
  p.border_weights = {1, 2, 1, 1};
  auto again = split_over_columns();
  draw(again, std::vector<std::optional<ParaBox>>{ParaBox::of(d, p)}, {});
  EXPECT_EQ(again[0].decos.size(), 6u);
  EXPECT_EQ(again[0].decos[0].rect, (geom::Rect{-2, 1, 101, 2}));
}

TEST(ParaBox, PlainRule) {
  doc::Document d;
  const geom::Corner round{geom::CornerShape::rounded, 3};
  struct Case {
    doc::StrokeType type;
    doc::Corners corners;
    doc::Sides weights;
    bool top_hidden;
    bool plain;
  };
  const doc::StrokeType solid;
  const doc::StrokeType dashed{doc::StrokeType::Dashed{{3, 2}}};
  const geom::Corner no{};
  const auto c4 = [](geom::Corner a, geom::Corner b, geom::Corner c, geom::Corner e) { return doc::Corners{a, b, c, e}; };
  const Case cases[] = {
      {solid, {}, {1, 1, 1, 1}, false, true},
      {dashed, {}, {1, 1, 1, 1}, false, false},
      {solid, c4(round, round, round, round), {1, 1, 1, 1}, false, false},
      {solid, c4(round, round, round, round), {1, 2, 1, 1}, false, true},
      // Only the top corners have a shape, and the top side is hidden.
      {solid, c4(round, round, no, no), {1, 1, 1, 1}, true, true},
      // A hidden top side's weight does not count against the others.
      {solid, c4(no, no, round, round), {5, 1, 1, 1}, true, false},
      {solid, c4(round, no, no, no), {0, 0, 0, 0}, false, true},
      // Shape none, or a size that is not above 0, is no corner.
      {solid, c4({geom::CornerShape::none, 4}, {geom::CornerShape::rounded, 0}, no, no), {1, 1, 1, 1}, false, true},
  };
  for (const Case& k : cases) {
    doc::ParaProps p = bordered();
    p.border_type = k.type;
    p.border_corners = k.corners;
    p.border_weights = k.weights;
    EXPECT_EQ(is_plain(*ParaBox::of(d, p), k.top_hidden, false), k.plain) << &k - cases;
  }
}

TEST(ParaBox, MergedRunsShareOneBox) {
  doc::Document d;
  struct Case {
    const char* what;
    void (*change)(doc::ParaProps&);
    std::size_t decos;
  };
  const Case cases[] = {
      {"identical", [](doc::ParaProps&) {}, 4},
      {"tint", [](doc::ParaProps& p) { p.border_tint = 0.5f; }, 8},
      // The second box has a corner with a shape: one stroked outline.
      {"corner", [](doc::ParaProps& p) { p.border_corners[2] = {geom::CornerShape::bevel, 0.5}; }, 5},
      {"gap colour", [](doc::ParaProps& p) { p.border_gap_color = "Paper"; }, 8},
      {"no merge", [](doc::ParaProps& p) { p.border_merge = false; }, 8},
  };
  for (const Case& k : cases) {
    doc::ParaProps second = bordered();
    k.change(second);
    FrameList frames(1);
    frames.mut(0).lines = {line(0, 0, 10, 0, 100), line(1, 0, 20, 0, 100)};
    draw(frames, std::vector<std::optional<ParaBox>>{ParaBox::of(d, bordered()), ParaBox::of(d, second)}, {});
    EXPECT_EQ(frames[0].decos.size(), k.decos) << k.what;
    if (k.decos == 4) {
      EXPECT_EQ(frames[0].decos[0].rect, (geom::Rect{-1, 1, 101, 2}));
    }
  }
  // All weights 0: nothing drawn.
  doc::ParaProps none = bordered();
  none.border_weights = {0, 0, 0, 0};
  FrameList frames(1);
  frames.mut(0).lines = {line(0, 0, 10, 0, 100)};
  draw(frames, std::vector<std::optional<ParaBox>>{ParaBox::of(d, none)}, {});
  EXPECT_TRUE(frames[0].decos.empty());
}

TEST(ParaBox, InnerRectModes) {
  Line a = line(0, 0, 10, 0, 100);
  Line b = line(0, 0, 30, 5, 90);
  PlacedGlyph g;
  g.inked = true;
  g.x = 20;
  g.advance = -4;  // a right-to-left advance reaches left of x
  PlacedGlyph blank;
  blank.x = 2;
  blank.advance = 3;
  a.glyphs = {blank, g};
  b.glyphs = {blank};
  b.end_x = 70;
  a.end_x = 60;
  const Line* both[] = {&a, &b};
  using W = doc::BoxWidth;
  using T = doc::BoxTop;
  using B = doc::BoxBottom;
  EXPECT_EQ(inner_rect(both, W::column, T::ascent, B::descent), (geom::Rect{0, 2, 100, 32}));
  // Only lines with an inked glyph give the right edge.
  EXPECT_EQ(inner_rect(both, W::text, T::baseline, B::baseline), (geom::Rect{16, 10, 60, 30}));
  EXPECT_EQ(inner_rect(both, W::text, T::leading, B::em_box), (geom::Rect{16, -2, 60, 32}));
  // Without inked glyphs the text mode falls back to the column edges.
  const Line* only_b[] = {&b};
  EXPECT_EQ(inner_rect(only_b, W::text, T::em_box, B::descent), (geom::Rect{5, 22, 90, 32}));
  Line bad = a;
  bad.baseline = k_nan;
  const Line* nan_line[] = {&bad};
  EXPECT_EQ(inner_rect(nan_line, W::column, T::ascent, B::descent), std::nullopt);
  EXPECT_EQ(inner_rect({}, W::column, T::ascent, B::descent), std::nullopt);
}

TEST(ParaBox, ShadingClipCornersAndOrder) {
  doc::Document d;
  FrameSpec spec;
  spec.rect = {0, 0, 100, 50};
  spec.options.inset = {5, 5, 5, k_nan};
  const std::vector<FrameSpec> specs{spec};
  struct Case {
    double baseline;
    bool clip;
    std::optional<geom::Rect> want;
  };
  const Case cases[] = {
      {20, false, geom::Rect{-3, 9, 103, 25}},
      {20, true, geom::Rect{-3, 9, 100, 25}},  // the area grown by the insets, NaN as 0
      {200, false, geom::Rect{-3, 189, 103, 205}},
      {200, true, std::nullopt},  // wholly outside the frame
  };
  for (const Case& k : cases) {
    doc::ParaProps p;
    p.shading_on = true;
    p.shading_offsets = {3, 3, 3, 3};
    p.shading_clip = k.clip;
    p.shading_nonprinting = true;
    FrameList frames(1);
    frames.mut(0).lines = {line(0, 0, k.baseline, 0, 100)};
    draw(frames, std::vector<std::optional<ParaBox>>{ParaBox::of(d, p)}, specs);
    if (!k.want) {
      EXPECT_TRUE(frames[0].decos.empty());
      continue;
    }
    ASSERT_EQ(frames[0].decos.size(), 1u);
    EXPECT_EQ(frames[0].decos[0].rect, *k.want);
    EXPECT_TRUE(frames[0].decos[0].nonprinting);
    EXPECT_FALSE(frames[0].decos[0].path);
  }
  // Two boxes, each shaded and bordered: shadings first, the later one in front; borders in order.
  doc::ParaProps p = bordered();
  p.shading_on = true;
  p.shading_color = "S0";
  p.border_color = "B0";
  p.border_merge = false;
  doc::ParaProps q = p;
  q.shading_color = "S1";
  q.border_color = "B1";
  q.shading_corners[0] = {geom::CornerShape::rounded, 2};
  FrameList frames(1);
  frames.mut(0).lines = {line(0, 0, 10, 0, 100), line(1, 0, 20, 0, 100)};
  draw(frames, std::vector<std::optional<ParaBox>>{ParaBox::of(d, p), std::nullopt, ParaBox::of(d, q)}, {});
  // Paragraph 1 has no box; paragraph 2 has no lines, so only paragraph 0 draws... until its
  // lines are given.
  ASSERT_EQ(frames[0].decos.size(), 5u);
  frames.mut(0).decos.clear();
  frames.mut(0).lines[1].para = 2;
  draw(frames, std::vector<std::optional<ParaBox>>{ParaBox::of(d, p), std::nullopt, ParaBox::of(d, q)}, {});
  std::vector<std::string> colors;
  for (const Deco& deco : frames[0].decos) colors.push_back(deco.color);
  EXPECT_EQ(colors, (std::vector<std::string>{"S1", "S0", "B0", "B0", "B0", "B0", "B1", "B1", "B1", "B1"}));
  EXPECT_TRUE(frames[0].decos[0].path);  // a corner with a shape
}

std::size_t contours(const geom::BezPath& p) {
  std::size_t n = 0;
  for (const auto& el : p.elements()) n += el.kind == geom::PathElKind::move_to;
  return n;
}

TEST(ParaBox, StrokeOutlineDashLimitsAndKinds) {
  const auto line_of = [](double length) {
    geom::BezPath p;
    p.move_to({0, 0});
    p.line_to({length, 0});
    return p;
  };
  const doc::StrokeType dashed{doc::StrokeType::Dashed{{3, 2}}};
  // 19,999 periods of 5 are dashed; 20,000 are drawn solid.
  EXPECT_EQ(contours(stroke_outline(line_of(99995), dashed, doc::Cap::butt, doc::Join::miter, 1, 99995)), 19999u);
  EXPECT_EQ(contours(stroke_outline(line_of(100000), dashed, doc::Cap::butt, doc::Join::miter, 1, 100000)), 1u);
  // A pattern that sums to nothing falls back to 3 on, 2 off in widths.
  const doc::StrokeType zero{doc::StrokeType::Dashed{{0, 0}}};
  const auto z = stroke_outline(line_of(50), zero, doc::Cap::butt, doc::Join::miter, 2, 50);
  EXPECT_EQ(contours(z), 5u);
  expect_near(*z.bounding_box(), {0, -1, 46, 1}, 1e-9);
  // Dots: round dots every two widths.
  const doc::StrokeType dotted{doc::StrokeType::Dotted{}};
  EXPECT_EQ(contours(stroke_outline(line_of(20), dotted, doc::Cap::butt, doc::Join::miter, 1, 20)), 11u);
  // Widths that are no positive number give nothing.
  for (double w : {0.0, -1.0, k_nan, std::numeric_limits<double>::infinity()})
    EXPECT_TRUE(stroke_outline(line_of(20), doc::StrokeType{}, doc::Cap::butt, doc::Join::miter, w, 20).is_empty());
  // A patterned kind builds its own outline, wider than a plain stroke's single band would be flat.
  const doc::StrokeType wavy{doc::StrokeType::Wavy{}};
  const auto w = stroke_outline(line_of(40), wavy, doc::Cap::butt, doc::Join::miter, 2, 40);
  EXPECT_FALSE(w.is_empty());
  const auto s = stroke_outline(line_of(40), doc::StrokeType{}, doc::Cap::projecting, doc::Join::miter, 2, 40);
  expect_near(*s.bounding_box(), {-1, -1, 41, 1}, 1e-9);
  EXPECT_NE(*w.bounding_box(), *s.bounding_box());
}

}  // namespace
}  // namespace vt::compose::parabox
