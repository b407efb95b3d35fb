/*
 * Builds small documents, lays them out with `CanvasLayout::make` and checks where the spreads
 * land, how points map between spread and canvas, and how far the canvas reaches. Each test makes
 * its own document and finishes its changes to turns, pasteboard and parents before the layout is
 * made, so the tests share no state. The early tests compare against figures worked out by hand
 * for known page sizes. The last one sends the same page bounds, spines and turns to a numpy
 * script and compares every coefficient, so it needs a Python with numpy.
 */
#include "base/json.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/tool_run.h"
#include "doc/pagination.h"
#include "doc/parents.h"
#include "doc/tests/page_kit.h"
#include "tools/layout.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools {
namespace {

using kit::single_pages;
using base::json::Value;
using doc::SpreadRef;

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();

/// Facing pages: a right-hand first page, then spreads of two.
doc::Document facing_pages(std::size_t n) { return doc::page_kit::pages(n, doc::page_kit::k_facing); }

// Turning the first page turns the whole spread, because the layout takes a slot's rotation from
// `pages.front()`. The value is stored as given, without reduction to 0 to 3.
void turn_first_page(doc::Document& d, std::size_t spread, std::uint8_t quarter_turns) {
  d.spread_mut(spread).pages.front().view_rotation = quarter_turns;
}

// Compares edge by edge, so a failure names the edge that is off. The tolerance absorbs rounding
// from turned transforms; tests that need an exact gap or top use `EXPECT_EQ` instead.
void expect_rect(const geom::Rect& got, const geom::Rect& want, double tolerance = 1e-9) {
  EXPECT_NEAR(got.x0, want.x0, tolerance);
  EXPECT_NEAR(got.y0, want.y0, tolerance);
  EXPECT_NEAR(got.x1, want.x1, tolerance);
  EXPECT_NEAR(got.y1, want.y1, tolerance);
}

TEST(CanvasLayout, WithoutSpreadsTheCanvasIsAFixedSquareAndNoPointHasASpread) {
  // Only the pasteboard's second value moves the empty canvas: 72 gives y from -536 to 536, and
  // 200 gives -600 to 600. The width of 50 leaves x at -500 to 500.
  for (const double v : {72.0, 200.0}) {
    doc::Document d = single_pages(1);
    // `single_pages(1)` comes with one spread, so the list has to be emptied by hand to reach the
    // case without spreads.
    d.spreads.make_mut().clear();
    d.settings.pasteboard = {50.0, v};
    const CanvasLayout layout = CanvasLayout::make(d, false);
    EXPECT_TRUE(layout.slots.empty());
    expect_rect(layout.bounds, {-500.0, -500.0 - v / 2, 500.0, 500.0 + v / 2});
    EXPECT_FALSE(layout.spread_at({0.0, 0.0}));
  }
  const engine::ToolContext no_layout;
  EXPECT_TRUE(layout_of(no_layout).slots.empty()) << "a context without a layout reads as the empty one";
}

TEST(CanvasLayout, SpreadsStackDownwardExactly72PointsApartWithTheSpineAtZero) {
  struct Case {
    const char* name;
    doc::Document document;
    bool parents;
  };
  doc::Document with_parents = facing_pages(3);
  for (const char* prefix : {"B", "C"})
    (void)doc::add_parent(with_parents, doc::page_kit::k_facing, prefix, "More", 1, doc::Margins::uniform(10), 12);
  with_parents.parent_mut(1).pages.front().view_rotation = 2;
  // Turned spreads in the middle make the running top depend on the turned height. Pages of 300 by
  // 500 should occupy y 0 to 500, then 572 to 872 and 944 to 1244 for the two quarter turns, then
  // 1316 to 1816.
  doc::Document mixed = single_pages(4, 300.0, 500.0);
  turn_first_page(mixed, 1, 1);
  turn_first_page(mixed, 2, 3);
  Case cases[] = {{"facing pages", facing_pages(5), false},
                  {"single pages, some turned", std::move(mixed), false},
                  {"parent spreads", std::move(with_parents), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CanvasLayout layout = CanvasLayout::make(c.document, c.parents);
    const doc::SpreadList& spreads = c.parents ? *c.document.parents : *c.document.spreads;
    ASSERT_EQ(layout.slots.size(), spreads.size());
    // With a single slot the gap check below would never run, so a case that small must fail here.
    ASSERT_GE(layout.slots.size(), 2u);
    EXPECT_EQ(layout.slots.front().bounds.y0, 0.0);
    for (std::size_t k = 0; k < layout.slots.size(); ++k) {
      const SpreadSlot& slot = layout.slots[k];
      EXPECT_EQ(slot.spread, c.parents ? SpreadRef::parent_spread(k) : SpreadRef::doc_spread(k));
      // The turns stored in these documents are all below 4, so they can be compared unreduced. A
      // stored 5 would not match, since its slot reads 1.
      EXPECT_EQ(slot.rotation, spreads[k]->pages.front().view_rotation);
      if (k > 0) {
        EXPECT_EQ(slot.bounds.y0 - layout.slots[k - 1].bounds.y1, 72.0) << "slot " << k;
      }
      // An unturned spread's spine lies on canvas x 0.
      if (slot.rotation == 0) {
        // Turned spreads are left out because the turn is about the spread's centre: a quarter
        // turn lays the spine across the canvas, and a half turn moves an off-centre spine to the
        // other side.
        EXPECT_EQ(slot.to_canvas({spreads[k]->spine_x(), 0.0}).x, 0.0) << "slot " << k;
      }
    }
  }
}

TEST(CanvasLayout, APointBelongsToTheSpreadNearestItVertically) {
  const CanvasLayout layout = CanvasLayout::make(single_pages(3), false);
  ASSERT_EQ(layout.slots.size(), 3u);
  // A single page's spine is its middle, so 612 points of width run from -306 to 306. The second
  // top is 792 + 72 = 864 and its bottom 864 + 792 = 1656.
  expect_rect(layout.slots[0].bounds, {-306.0, 0.0, 306.0, 792.0});
  expect_rect(layout.slots[1].bounds, {-306.0, 864.0, 306.0, 1656.0});
  struct Case {
    double y;
    std::uint64_t spread;
  };
  // 828 is 36 below the first spread and 36 above the second: both count it as on them, and the
  // earlier wins the tie. A hair further down only the second does.
  for (const Case c : {Case{-1e6, 0}, Case{-37.0, 0}, Case{400.0, 0}, Case{820.0, 0}, Case{828.0, 0},
                       Case{828.000001, 1}, Case{829.0, 1}, Case{1700.0, 2}, Case{1e9, 2}}) {
    SCOPED_TRACE(c.y);
    // An x of 5000 is far outside every spread, which shows that only y chooses the spread and
    // that a point off the page still gets one.
    const std::optional<SpreadPoint> at = layout.spread_at({5000.0, c.y});
    ASSERT_TRUE(at);
    EXPECT_EQ(at->spread, SpreadRef::doc_spread(c.spread));
    const geom::Point back = layout.to_canvas(at->spread, at->at);
    EXPECT_NEAR(back.x, 5000.0, 1e-9);
    EXPECT_NEAR(back.y, c.y, 1e-9);
  }
  // The distance is 0 up to 36 points beyond an edge, then jumps to the full distance instead of
  // starting from the margin. At 820 the first spread is 28 away and counts as 0, while the second
  // is 864 - 820 = 44. At 829 the first is 37 away and reads 37, not 1.
  EXPECT_EQ(dist_y(layout.slots[0].bounds, 820.0), 0.0);
  EXPECT_EQ(dist_y(layout.slots[1].bounds, 820.0), 44.0);
  EXPECT_EQ(dist_y(layout.slots[0].bounds, 829.0), 37.0);
  EXPECT_EQ(dist_y(layout.slots[1].bounds, 829.0), 0.0);
  EXPECT_EQ(dist_y(layout.slots[0].bounds, -36.0), 0.0);
  EXPECT_EQ(dist_y(layout.slots[0].bounds, -36.5), 36.5);
}

TEST(CanvasLayout, PasteboardIsTheLargerOfItsWidthAndTheSpreadsAndANanWidthCountsAsAbsent) {
  struct Case {
    double h;
    double reach;
  };
  // The spread is 612 wide on the canvas.
  for (const Case c : {Case{100.0, 612.0}, Case{611.0, 612.0}, Case{700.0, 700.0}, Case{k_nan, 612.0}}) {
    SCOPED_TRACE(c.h);
    doc::Document d = single_pages(2);
    d.settings.pasteboard = {c.h, 100.0};
    const CanvasLayout layout = CanvasLayout::make(d, false);
    // The reach is added on both sides: a width of 700 gives x from -1006 to 1006, while 611 falls
    // back to the spread's 612 and gives -918 to 918. The height of 100 extends the canvas by the
    // full 100 above the first spread and below the last.
    expect_rect(layout.bounds, {-306.0 - c.reach, -100.0, 306.0 + c.reach, 1656.0 + 100.0});
  }
}

TEST(CanvasLayout, AQuarterTurnSpinsTheSpreadAboutItsCentreAndKeepsItsTopOnTheRunningTop) {
  doc::Document d = single_pages(2);
  turn_first_page(d, 0, 5);  // read modulo 4
  const CanvasLayout layout = CanvasLayout::make(d, false);
  const SpreadSlot& turned = layout.slots[0];
  EXPECT_EQ(turned.rotation, 1);
  expect_rect(turned.bounds, {-396.0, 0.0, 396.0, 612.0});
  // Clockwise on the y-down canvas: the page's top-left corner goes to the top-right.
  const geom::Point corner = turned.to_canvas({0.0, 0.0});
  EXPECT_NEAR(corner.x, 396.0, 1e-9);
  EXPECT_NEAR(corner.y, 0.0, 1e-9);
  // The next top follows the turned height: 612 + 72 = 684, where an unturned first page would
  // give 864.
  EXPECT_EQ(layout.slots[1].bounds.y0, 612.0 + 72.0);
  const geom::Vec2 down = turned.delta_to_spread({0.0, 10.0});
  EXPECT_NEAR(down.x, 10.0, 1e-12) << "moving down the canvas moves along the turned page's x";
  EXPECT_NEAR(down.y, 0.0, 1e-12);
}

TEST(CanvasLayout, SpreadsNotLaidOutMapPointsUnchangedAndPagesOfParentsHaveNoRectangle) {
  doc::Document d = facing_pages(3);
  (void)doc::add_parent(d, doc::page_kit::k_facing, "B", "Second", 1, doc::Margins::uniform(10), 12);
  const CanvasLayout pages = CanvasLayout::make(d, false);
  const CanvasLayout parents = CanvasLayout::make(d, true);
  const SpreadRef missing = SpreadRef::doc_spread(40);
  EXPECT_EQ(pages.slot(missing), nullptr);
  // An unknown spread gets the identity, so the mappings below return their input. `kit::Gesture`
  // depends on this to take canvas points for a spread the layout lacks.
  EXPECT_EQ(pages.xf(missing), geom::Affine::identity());
  EXPECT_EQ(pages.to_canvas(missing, {3.0, 4.0}), (geom::Point{3.0, 4.0}));
  EXPECT_EQ(pages.to_spread(missing, {3.0, 4.0}), (geom::Point{3.0, 4.0}));
  const geom::Vec2 same = pages.delta_to_spread(missing, 3.0, 4.0);
  EXPECT_EQ(same.x, 3.0);
  EXPECT_EQ(same.y, 4.0);
  EXPECT_EQ(parents.slot(SpreadRef::doc_spread(0)), nullptr) << "parent mode lays out parents only";

  const doc::Page& second = (*d.spreads)[1]->pages[1];
  const std::optional<geom::Rect> on_canvas = pages.page_rect(d, second.id);
  ASSERT_TRUE(on_canvas);
  // The page's own bounds go through its spread's transform, and the result is the box around the
  // four mapped corners, which stays a proper rectangle when the spread is turned.
  expect_rect(*on_canvas, pages.slots[1].xf.transform_rect_bbox(second.bounds()));
  EXPECT_EQ(on_canvas->x0, 0.0) << "a right-hand page starts at the spine";
  EXPECT_FALSE(pages.page_rect(d, (*d.parents)[0]->pages[0].id)) << "a parent page";
  EXPECT_FALSE(parents.page_rect(d, second.id)) << "its spread is not laid out";
  EXPECT_FALSE(pages.page_rect(d, doc::PageId{999999}));
}

// numpy computes the same transforms from the spreads' page bounds, spines and turns with
// 3 × 3 matrices and its own cosines.
constexpr std::string_view k_numpy_layout = R"py(
import json
import numpy as np
case = json.loads(CASE)
h, v = case["pasteboard"]
if case["nan_width"]: h = float("nan")
half = v / 2
def T(x, y): return np.array([[1, 0, x], [0, 1, y], [0, 0, 1.0]])
def box(m, b):
    pts = m @ np.array([[b[0], b[2], b[2], b[0]], [b[1], b[1], b[3], b[3]], [1, 1, 1, 1.0]])
    return [pts[0].min(), pts[1].min(), pts[0].max(), pts[1].max()]
top, canvas, out = 0.0, None, []
for s in case["spreads"]:
    b = s["bounds"]
    cx, cy = (b[0] + b[2]) / 2, (b[1] + b[3]) / 2
    t = (s["q"] % 4) * np.pi / 2
    rot = np.array([[np.cos(t), -np.sin(t), 0], [np.sin(t), np.cos(t), 0], [0, 0, 1.0]])
    r = T(cx, cy) @ rot @ T(-cx, -cy)
    rb = box(r, b)
    m = T((cx - s["spine"]) - (rb[0] + rb[2]) / 2, top - rb[1]) @ r
    bb = box(m, b)
    w = bb[2] - bb[0] if np.isnan(h) else max(h, bb[2] - bb[0])
    pb = [bb[0] - w, bb[1] - half, bb[2] + w, bb[3] + half]
    canvas = pb if canvas is None else [min(canvas[0], pb[0]), min(canvas[1], pb[1]), max(canvas[2], pb[2]), max(canvas[3], pb[3])]
    out.append([m[0, 0], m[1, 0], m[0, 1], m[1, 1], m[0, 2], m[1, 2]] + bb)
    top += bb[3] - bb[1] + 72
print(json.dumps({"slots": out, "bounds": [canvas[0], canvas[1] - half, canvas[2], canvas[3] + half]}))
)py";

TEST(CanvasLayout, TransformsAgreeWithNumpyAndEveryPointRoundTrips) {
  struct Case {
    const char* name;
    doc::Document document;
    bool parents;
  };
  std::vector<Case> cases;
  for (std::uint8_t q = 1; q <= 3; ++q) {
    doc::Document facing = facing_pages(5);
    turn_first_page(facing, 1, q);
    // The third spread turns the opposite way to the second: q of 1 pairs turns 1 and 3, 2 pairs 2
    // with 2, and 3 pairs 3 with 1. Every quarter turn is thus met at different running tops.
    turn_first_page(facing, 2, static_cast<std::uint8_t>(4 - q));
    facing.settings.pasteboard = {40.0 * q, 30.0 * q};
    cases.push_back({"facing pages", std::move(facing), false});
    // The page size changes with q (301 by 499, 302 by 498, 303 by 497), so centres fall on halves
    // as well as whole numbers.
    doc::Document single = single_pages(3, 300.0 + q, 500.0 - q);
    turn_first_page(single, 0, q);
    cases.push_back({"single pages", std::move(single), false});
  }
  doc::Document parents = facing_pages(1);
  (void)doc::add_parent(parents, doc::page_kit::k_facing, "B", "Second", 1, doc::Margins::uniform(10), 12);
  turn_first_page(parents, 0, 3);
  parents.settings.pasteboard = {k_nan, 10.0};
  cases.push_back({"parent spreads", std::move(parents), true});

  const std::vector<geom::Point> points = {{0, 0}, {13.5, -7.25}, {612, 792}, {-1e4, 3e4}, {0.1, 1e-3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CanvasLayout layout = CanvasLayout::make(c.document, c.parents);
    Value spreads = Value::array();
    for (const auto& s : c.parents ? *c.document.parents : *c.document.spreads) {
      // Bounds and spine are read from the document and handed to numpy as given. The comparison
      // therefore covers the layout's arithmetic, not how a spread works out its own bounds.
      const geom::Rect b = s->bounds();
      spreads.push_back(Value{{"bounds", {b.x0, b.y0, b.x1, b.y1}}, {"spine", s->spine_x()},
                              {"q", s->pages.front().view_rotation}});
    }
    const double h = c.document.settings.pasteboard[0];
    // JSON has no NaN: a flag stands for it.
    const Value input{{"spreads", spreads}, {"pasteboard", {std::isnan(h) ? 0.0 : h, c.document.settings.pasteboard[1]}},
                      {"nan_width", std::isnan(h)}};
    // The JSON goes into a raw, triple-quoted Python literal ahead of the script, which reads it
    // as `CASE`. It holds only numbers, fixed keys and a flag, so nothing in it can end the
    // literal early.
    const std::vector<std::string> lines =
        test_tools::python_lines("CASE = r'''" + input.dump() + "'''\n" + std::string(k_numpy_layout));
    ASSERT_EQ(lines.size(), 1u) << "numpy gave no answer";
    const auto want = base::json::parse(lines[0]);
    ASSERT_TRUE(want.has_value());
    const Value& slots = (*want)["slots"];
    ASSERT_EQ(slots.size(), layout.slots.size());
    for (std::size_t k = 0; k < layout.slots.size(); ++k) {
      SCOPED_TRACE(k);
      const SpreadSlot& slot = layout.slots[k];
      const auto xf = slot.xf.as_coeffs();
      // Coefficients run column by column: the images of the x and y axes, then the translation.
      // The script writes its matrix in the same order and puts the four box edges after it, at
      // indices 6 to 9.
      for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(xf[i], slots[k][i].get<double>(), 1e-9) << "coefficient " << i;
      expect_rect(slot.bounds, {slots[k][6].get<double>(), slots[k][7].get<double>(), slots[k][8].get<double>(),
                                slots[k][9].get<double>()});
      for (const geom::Point p : points) {
        const geom::Point there = slot.to_spread(slot.to_canvas(p));
        EXPECT_NEAR(there.x, p.x, 1e-9);
        EXPECT_NEAR(there.y, p.y, 1e-9);
        // Here `p` is taken as a canvas point and the trip runs the other way, through the
        // layout's lookup by spread instead of the slot itself.
        const geom::Point back = layout.to_canvas(slot.spread, layout.to_spread(slot.spread, p));
        EXPECT_NEAR(back.x, p.x, 1e-9);
        EXPECT_NEAR(back.y, p.y, 1e-9);
        // A movement has no position, so it is carried back with `apply_vec`, which leaves out the
        // translation; `apply` would add the slot's offset and the comparison would fail.
        const geom::Vec2 d = layout.delta_to_spread(slot.spread, p.x, p.y);
        const geom::Vec2 moved = slot.xf.apply_vec(d);
        EXPECT_NEAR(moved.x, p.x, 1e-9);
        EXPECT_NEAR(moved.y, p.y, 1e-9);
      }
    }
    const Value& bounds = (*want)["bounds"];
    // The canvas takes in every spread's box widened by its reach and half the pasteboard height,
    // then adds the other half at top and bottom, so this also checks the union over spreads of
    // different widths.
    expect_rect(layout.bounds, {bounds[0].get<double>(), bounds[1].get<double>(), bounds[2].get<double>(),
                                bounds[3].get<double>()});
  }
}

}  // namespace
}  // namespace vt::tools
