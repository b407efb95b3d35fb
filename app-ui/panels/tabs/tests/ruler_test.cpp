// The tab ruler as a state machine over synthetic pointer frames: the geometry and its width
// fallbacks, the hit test's nearest stop and marker order, half-point snapping, drags that move,
// remove (either side of the 24-point reach) or set an indent, and clicks that add or select.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app-ui/panels/tabs/ruler.h"

namespace vt::app_ui::panels::tabs {
namespace {

using K = RulerEdit::Kind;
// Stands in for a non-finite column width and, further down, a non-finite pointer x.
constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();

// At scale 1 the zero point is at x 10, so a position p is drawn at x 10 + p.
TabRuler plain() {
  TabRuler r;
  r.scale = 1.0f;
  r.width = 400.0;
  // The first two stops are 4 points apart, closer than the 6-pixel hit radius, so their reaches
  // overlap and the hit test has to choose between them.
  r.stops = {{36.0, doc::TabAlign::left}, {40.0, doc::TabAlign::right}, {200.0, doc::TabAlign::center}};
  r.left_indent = 100.0;
  // It is relative to the left indent, so both markers stand at x 110 and only the pointer's y
  // tells them apart. The right marker stands at 10 + 400 - 50 = 360.
  r.first_line_indent = 0.0;
  r.right_indent = 50.0;
  return r;
}
// Dereferencing is fine only while the caller's ruler gives a finite positive scale, as `plain`
// does with its fixed 1.
Geometry geo(const TabRuler& r) { return *Geometry::of({{0, 0}, {500, 40}}, r); }

TEST(TabRuler, WidthFallsBackAndIsCapped) {
  struct Case {
    double width, want;
  };
  // The lower bound is exclusive, so 1 falls back while 1.5 is kept. Infinity takes the fallback
  // of 468 and not the cap, which is for finite widths only.
  for (const Case c : {Case{0, 468}, Case{1, 468}, Case{1.5, 1.5}, Case{k_nan, 468},
                       Case{std::numeric_limits<double>::infinity(), 468}, Case{-20, 468}, Case{15552, 15552},
                       Case{20000, 15552}, Case{300, 300}})
    EXPECT_EQ(column_width(c.width), c.want) << c.width;
  TabRuler r;
  r.width = 0;
  const Geometry fitted = *Geometry::of({{0, 0}, {488, 40}}, r);
  EXPECT_DOUBLE_EQ(fitted.s, 1.0) << "468 points fitted into 488 less the two insets";
  r.scale = 0.0f;
  EXPECT_DOUBLE_EQ(Geometry::of({{0, 0}, {488, 40}}, r)->s, 1.0) << "a zero scale is not used";
  r.scale = 2.0f;
  EXPECT_DOUBLE_EQ(Geometry::of({{0, 0}, {488, 40}}, r)->s, 2.0);
  // Without a fixed scale the fit is used again: 10 pixels less the two insets of 10 is negative,
  // so the result is the floor of 0.01.
  r.scale.reset();
  EXPECT_DOUBLE_EQ(Geometry::of({{0, 0}, {10, 40}}, r)->s, 0.01) << "a narrow ruler keeps the least scale";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(Geometry::of({{0, 0}, {nan, 40}}, r)) << "no ruler without a finite scale";
}

TEST(TabRuler, SnapsToHalfPointsWithinTheColumn) {
  const Geometry g = geo(plain());
  struct Case {
    double x, limit, want;
  };
  // Halves round away from zero: 36.25 is 72.5 steps, which becomes 73 and so 36.5. A pointer left
  // of the zero ends at 0, as does NaN, while infinity ends at the limit.
  for (const Case c : {Case{10 + 36.3, 400, 36.5}, Case{10 + 36.2, 400, 36.0}, Case{10 + 36.25, 400, 36.5},
                       Case{10 + 36.75, 400, 37.0}, Case{10 - 0.25, 400, 0.0}, Case{10 - 30, 400, 0.0},
                       Case{10 + 450, 400, 400.0}, Case{k_nan, 400, 0.0},
                       Case{std::numeric_limits<double>::infinity(), 400, 400.0}})
    EXPECT_EQ(g.snap(c.x, c.limit), c.want) << c.x;
  Geometry half = g;
  half.s = 2.0;
  EXPECT_EQ(half.snap(10 + 73, 400), 36.5) << "divided by the scale first";
}

TEST(TabRuler, HitPicksTheNearestStopAndMarkersInOrder) {
  TabRuler r = plain();
  const Geometry g = geo(r);
  using H = Hit::Kind;
  struct Case {
    ui::Vec2 at;
    Hit want;
  };
  // Fields a hit does not use must keep their defaults, because the comparison covers all of them.
  // The stop radius is inclusive: 206 is 6 from the stop at 200 and hits, 207 does not. The strip
  // still answers 2 pixels above the ruler but not 3.
  const Case cases[] = {
      {{10 + 37, 8}, {H::stop, 0}},        {{10 + 39, 8}, {H::stop, 1}},
      {{10 + 38, 8}, {H::stop, 0}},        // midway: the earlier in the list
      {{10 + 38, -2}, {H::stop, 0}},       {{10 + 38, -3}, {}},
      {{10 + 120, 8}, {H::strip}},         {{10 + 206, 8}, {H::stop, 2}},
      {{10 + 207, 8}, {H::strip}},         // 7 away
      {{10 + 100, 20}, {H::marker, 0, Indent::first_line}}, {{10 + 100, 35}, {H::marker, 0, Indent::left}},
      {{10 + 350, 35}, {H::marker, 0, Indent::right}},      {{10 + 350, 20}, {}},
      {{10 + 250, 35}, {}},                {{10 + 38, 60}, {}},
      // The markers reach 10 into the band from its top and from its bottom (15 to 40).
      {{110, 25}, {H::marker, 0, Indent::first_line}}, {{110, 25.5f}, {}},
      {{110, 30}, {H::marker, 0, Indent::left}},       {{110, 29.5f}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(hit(g, r, c.at), c.want) << c.at.x << "," << c.at.y;
}

// Presses at `from`, drags through `path` and releases at the last point: every frame's edit.
std::vector<RulerEdit> gesture(const TabRuler& r, ui::Vec2 from, std::vector<ui::Vec2> path, Drag* last = nullptr) {
  const Geometry g = geo(r);
  std::vector<RulerEdit> out;
  std::optional<Drag> drag;
  // The press frame has the pointer still on its origin, so what is grabbed is decided here, and
  // its edit is the first in the result.
  Step s = advance(g, r, drag, {.drag_started = true, .dragging = true, .press_origin = from, .pointer = from});
  out.push_back(s.edit);
  for (std::size_t i = 0; i < path.size(); ++i) {
    const bool end = i + 1 == path.size();
    // The last point is the release, with `dragging` already false. Callers therefore give the end
    // point twice, once as a drag frame and once as the release. The result has one edit more than
    // `path` has points.
    s = advance(g, r, s.drag, {.dragging = !end, .drag_stopped = end, .press_origin = from, .pointer = path[i]});
    // Copied before the release, which clears the drag, so that a test can look at the state held
    // during the gesture.
    if (!end && last && s.drag) *last = *s.drag;
    out.push_back(s.edit);
  }
  EXPECT_FALSE(s.drag) << "the release clears the drag";
  return out;
}

TEST(TabRuler, DraggingAStopSelectsItMovesItOrRemovesIt) {
  const TabRuler r = plain();
  const RulerEdit none{};
  // x 210 is position 200, the third stop. On release 260.3 is position 250.3, or 500.6 half
  // points, which rounds to 501 and gives 250.5.
  const RulerEdit select{K::select, 2};
  EXPECT_EQ(gesture(r, {210, 8}, {{260.3f, 10}, {260.3f, 10}}),
            (std::vector<RulerEdit>{select, none, {K::move, 2, 250.5}}))
      << "selected at once, then one edit on release";
  struct Case {
    float y;
    bool off;
  };
  // The ruler spans y 0 to 40: more than 24 beyond either edge removes.
  for (const Case c : {Case{40 + 25, true}, Case{40 + 24.5f, true}, Case{40 + 24, false}, Case{-24, false},
                       Case{-24.5f, true}, Case{-25, true}}) {
    Drag held;
    const auto edits = gesture(r, {210, 8}, {{230, c.y}, {230, c.y}}, &held);
    EXPECT_EQ(held.off, c.off) << c.y;
    // A removal carries only the index, its value staying 0. A move reports 230 - 10 = 220,
    // however far above or below the ruler the pointer is within the reach.
    const RulerEdit want = c.off ? RulerEdit{K::remove, 2} : RulerEdit{K::move, 2, 220.0};
    EXPECT_EQ(edits.back(), want) << c.y;
  }
  // Being out of reach is judged anew on each frame, so a stop pulled 25 below and brought back is
  // moved, not removed.
  EXPECT_EQ(gesture(r, {210, 8}, {{230, 40 + 25}, {230, 20}, {230, 20}}).back(), (RulerEdit{K::move, 2, 220.0}))
      << "brought back within reach before release";
  EXPECT_EQ(gesture(r, {210, 8}, {{600, 8}, {600, 8}}).back(), (RulerEdit{K::move, 2, 400.0})) << "limited to W";
}

TEST(TabRuler, DraggingTheStripAddsAndTheMarkersSetIndents) {
  const TabRuler r = plain();
  // The press at position 120 is on empty strip. The new stop takes its place from the release,
  // 140.2 snapped to 140, and not from the press.
  EXPECT_EQ(gesture(r, {130, 8}, {{150.2f, 8}, {150.2f, 8}}).back(), (RulerEdit{K::add, 0, 140.0}));
  struct Case {
    ui::Vec2 from, to;
    RulerEdit want;
  };
  // Each value is in the form the paragraph stores. The first-line marker released at position 80
  // gives 80 - 100 = -20, relative to the left indent. The right one at 300 gives 400 - 300 = 100
  // from the right edge, and pointers beyond the column are limited first, giving 400 and 0.
  const Case cases[] = {
      {{110, 35}, {130, 35}, {K::indent, 0, 120.0, Indent::left}},
      {{110, 20}, {90, 20}, {K::indent, 0, -20.0, Indent::first_line}},
      {{360, 35}, {310, 35}, {K::indent, 0, 100.0, Indent::right}},
      {{360, 35}, {-50, 35}, {K::indent, 0, 400.0, Indent::right}},
      {{360, 35}, {480, 35}, {K::indent, 0, 0.0, Indent::right}},
  };
  for (const Case& c : cases) EXPECT_EQ(gesture(r, c.from, {c.to, c.to}).back(), c.want) << c.from.x;
  // Three default edits, for press, drag and release: a press that grabs nothing must stay without
  // effect for the whole gesture.
  EXPECT_EQ(gesture(r, {260, 35}, {{300, 35}, {300, 35}}), (std::vector<RulerEdit>(3))) << "a press on nothing";
}

TEST(TabRuler, AClickAddsOnTheStripAndSelectsAStop) {
  const TabRuler r = plain();
  const Geometry g = geo(r);
  struct Case {
    ui::Vec2 at;
    RulerEdit want;
  };
  // Beyond the column's end the strip still takes a click, and the new stop is limited to 400. x
  // 47 is 1 from the stop at 36 and 3 from the one at 40, so the first is selected. A click on a
  // marker reports nothing, since indents change only by dragging.
  const Case cases[] = {
      {{10 + 36.3f + 100, 8}, {K::add, 0, 136.5}}, {{10 + 36.2f + 100, 8}, {K::add, 0, 136.0}},
      {{10 + 450, 8}, {K::add, 0, 400.0}},       {{47, 8}, {K::select, 0}},
      {{110, 35}, {}},                           {{260, 35}, {}},
  };
  for (const Case& c : cases) {
    const Step s = advance(g, r, std::nullopt, {.clicked = true, .pointer = c.at});
    EXPECT_EQ(s.edit, c.want) << c.at.x << "," << c.at.y;
    EXPECT_FALSE(s.drag);
  }
  TabRuler same = r;
  // Two stops may share a position, and then only their order in the list decides.
  same.stops = {{10.0, doc::TabAlign::left}, {10.0, doc::TabAlign::right}};
  EXPECT_EQ(hit(geo(same), same, {20, 8}), (Hit{Hit::Kind::stop, 0})) << "a tie goes to the first";
  // These are the attribute names the panel's `type.para` command carries, so the spelling
  // matters.
  EXPECT_EQ(key(Indent::left), "leftIndent");
  EXPECT_EQ(key(Indent::first_line), "firstLineIndent");
  EXPECT_EQ(key(Indent::right), "rightIndent");
}

}  // namespace
}  // namespace vt::app_ui::panels::tabs
