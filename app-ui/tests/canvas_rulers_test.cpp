// The rulers: tick numbers, tick spacing and lengths per unit and zoom, the bound on a ruler's
// ticks, per-page pieces on a facing spread and on a turned one, the zero-point gesture (move,
// double-click reset, lock, Cmd dropping a guide pair) and the ruler menus.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "app-ui/canvas/rulers.h"
#include "app-ui/tests/canvas_rulers_kit.h"
#include "app-ui/kit/theme/tokens.h"
#include "doc/document.h"
#include "ui/imgui_toolkit.h"
#include "ui/repaint.h"

#include <imgui.h>

namespace vt::app_ui::canvas::frame_testing {
namespace {

// The limit is a millionth either side of a whole number: 7.0000009 is 0.9 millionths off and
// prints "7", while 7.000002 is two millionths off and takes the decimal form, "7.0", although
// that decimal is zero. The tiny negative case must print "0", without a minus sign left over from
// rounding.
TEST(CanvasRulers, TickNumbersAreWholeWithinAMillionthElseOneDecimal) {
  const std::pair<double, const char*> cases[] = {
      {10.0, "10"},      {2.5, "2.5"},   {7.0000009, "7"}, {7.000002, "7.0"}, {6.9999991, "7"},
      {-0.0000004, "0"}, {-12.0, "-12"}, {1.26, "1.3"},    {0.0, "0"},        {1440.0, "1440"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(rulers::fmt_tick(value), text) << value;
}

/// The rulers drawn once into a widget with the canvas inside its bands, the ruler origin of the
/// spread in view put `lead` points right of and below the canvas corner.
struct Drawn {
  Traced traced;
  ui::Rect widget, canvas;
};

// Calls the ruler code directly instead of running a frame, so a test can choose any widget size.
// It changes the fixture's own canvas rectangle and view, which keep these values after the call.
Drawn draw(GuideFrame& t, ui::Rect widget, float lead = 100.0f) {
  const ui::Rect canvas{{widget.min.x + k_ruler_band, widget.min.y + k_ruler_band}, widget.max};
  t.app().canvas_rect = canvas;
  const engine::CanvasLayout layout = engine::CanvasLayout::make(t.document(), false);
  // The pieces are worked out from the view the fixture left, and only then is the view moved to
  // suit the first of them.
  const std::vector<rulers::Piece> pieces =
      rulers::ruler_pieces(t.app(), t.document(), layout, t.document().zero_point());
  EXPECT_FALSE(pieces.empty());
  state::View& v = *t.app().view_mut();
  // `lead` is in screen points and the view's origin in canvas points, hence the division: at zoom
  // 40 a lead of 100 is 2.5 canvas points. The transform passed to the drawing call below is made
  // from this view, so the origin has to be set first.
  v.origin = {pieces.front().origin.x - lead / v.zoom, pieces.front().origin.y - lead / v.zoom};
  Drawn d{{}, widget, canvas};
  ui::Painter painter(d.traced, 1.0f, widget);
  rulers::draw_rulers(t.app(), t.f.tk, painter, widget, canvas, Xf::make(canvas, v), t.document(), layout,
                      theme::Tokens::get(t.f.tk));
  return d;
}

/// The top ruler's ticks left to right: (x, length).
std::vector<std::pair<float, float>> top_ticks(const Drawn& d) {
  // A tick is recognised by its shape: vertical, one point wide, its lower end exactly on the
  // canvas's top edge. Ticks of the left ruler are horizontal and drop out, as does anything left
  // of the canvas, in the corner box.
  std::vector<std::pair<float, float>> out;
  for (const Traced::Line& l : d.traced.lines)
    if (l.a.x == l.b.x && l.b.y == d.canvas.min.y && l.a.y < l.b.y && l.a.x >= d.canvas.min.x &&
        l.width == 1.0f)
      out.emplace_back(l.a.x, l.b.y - l.a.y);
  std::ranges::sort(out);
  return out;
}
// Numbers of the top ruler are told from the others by their height alone, one point below the
// widget's top. They are sorted by x so that the tests do not depend on the order of drawing.
std::vector<Traced::Text> top_labels(const Drawn& d) {
  std::vector<Traced::Text> out;
  for (const Traced::Text& t : d.traced.texts)
    if (t.at.y == d.widget.min.y + 1.0f) out.push_back(t);
  std::ranges::sort(out, {}, [](const Traced::Text& t) { return t.at.x; });
  return out;
}

// The size of `lengths` is also the number of divisions in a major step. Eight entries with a gap
// of 72 mean a tick every 9 screen points, the 7 in the middle marking the half.
struct TickCase {
  const char* unit;
  double zoom;
  double gap;                       // screen points between major ticks
  std::vector<float> lengths;       // a major tick and the minors up to the next
  std::vector<std::string> labels;  // the numbers of the first three majors from the origin
};

TEST(CanvasRulers, MajorStepSubdivisionsAndNumbersFollowTheUnitAndTheZoom) {
  // The gap is on screen, the numbers in the document's unit. At zoom 40, 90 screen points are
  // 2.25 points, so the second major reads "2.2" and the third "4.5"; at zoom 0.05, 72 screen
  // points are 1440. Five picas are 60 points, cut in six.
  const TickCase cases[] = {
      {"points", 1.0, 72.0, {15, 4, 4, 4, 7, 4, 4, 4}, {"0", "72", "144"}},
      {"picas", 1.0, 60.0, {15, 4, 4, 7, 4, 4}, {"0", "5", "10"}},
      {"inches", 1.0, 72.0, {15, 4, 4, 4, 7, 4, 4, 4}, {"0", "1", "2"}},
      // Ten millimetres are 28.3 points: doubled to span 50, five divisions of 11.3.
      {"millimeters", 1.0, 56.692913385826778, {15, 4, 4, 4, 4}, {"0", "20", "40"}},
      {"points", 40.0, 90.0, {15, 4, 4, 4, 7, 4, 4, 4}, {"0", "2.2", "4.5"}},
      {"points", 0.05, 72.0, {15, 4, 4, 4, 7, 4, 4, 4}, {"0", "1440", "2880"}},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + " at " + std::to_string(c.zoom));
    GuideFrame t(1, c.zoom);
    t.run("document.preferences", {{"horizontalUnits", c.unit}, {"verticalUnits", c.unit}});
    const Drawn d = draw(t, {{0, 0}, {990, 690}});
    const float origin = d.canvas.min.x + 100.0f;
    const auto ticks = top_ticks(d);
    // The origin's tick is looked up by position because it is not the first one: the ruler goes
    // on to the left of the origin, over the 100 points of lead. In the first case a major at −72
    // already lies there.
    const auto at =
        std::ranges::find_if(ticks, [&](const auto& tk) { return std::fabs(tk.first - origin) < 0.01f; });
    ASSERT_NE(at, ticks.end());
    // One tick more than the lengths is required, because the next major is read through `next`
    // below.
    ASSERT_GE(ticks.end() - at, static_cast<std::ptrdiff_t>(c.lengths.size() + 1));
    for (std::size_t i = 0; i < c.lengths.size(); ++i) EXPECT_EQ((at + i)->second, c.lengths[i]) << i;
    const auto next = at + c.lengths.size();
    EXPECT_EQ(next->second, rulers::k_major_tick);
    EXPECT_NEAR(next->first - at->first, c.gap, 0.01);
    const auto labels = top_labels(d);
    // A number starts 2 points right of its major tick, so the label of the origin is found from
    // the tick's position, and the two after it must belong to the following majors.
    const auto first = std::ranges::find_if(
        labels, [&](const Traced::Text& l) { return std::fabs(l.at.x - origin - 2) < 0.01f; });
    ASSERT_NE(first, labels.end());
    ASSERT_GE(labels.end() - first, 3);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ((first + i)->text, c.labels[i]);
      EXPECT_EQ((first + i)->size, rulers::k_label_size);
    }
  }
}

TEST(CanvasRulers, VerticalNumbersStackOneCharacterPerLine) {
  GuideFrame t;
  t.run("document.preferences", {{"verticalUnits", "points"}});
  const Drawn d = draw(t, {{0, 0}, {990, 690}});
  // The major at 144 points below the origin: "1", "4", "4" downwards from 2 below the tick.
  const float y = d.canvas.min.y + 100.0f + 144.0f;
  // The 30-point window holds only this number: its characters sit at 2, 10.5 and 19 below the
  // tick, and the next major is 72 further down. The list stays in drawing order, so the
  // characters must also be drawn from top to bottom.
  std::vector<Traced::Text> stacked;
  for (const Traced::Text& s : d.traced.texts)
    if (s.at.x == d.widget.min.x + 3.0f && s.at.y >= y && s.at.y < y + 30.0f) stacked.push_back(s);
  ASSERT_EQ(stacked.size(), 3u);
  for (std::size_t n = 0; n < 3; ++n) {
    EXPECT_EQ(stacked[n].text, n == 0 ? "1" : "4");
    EXPECT_FLOAT_EQ(stacked[n].at.y, y + 2.0f + 8.5f * static_cast<float>(n));
  }
}

// Past the bound the piece is left bare rather than cut short: the 257th major stands at 256 × 72
// = 18,432, inside 18,440, and would bring the count to 2,056 ticks. Ticks and numbers vanish
// together.
TEST(CanvasRulers, APieceDrawsAtMostTheBoundOfTicksAndNothingBeyondIt) {
  // Points at zoom 1: majors every 72 points with 8 ticks each. From the origin, 18,430 points hold
  // 256 majors (2,048 ticks, the bound, the last at 18,423); 18,440 hold 257.
  for (const auto& [width, ticks] :
       {std::pair{18430.0f, std::size_t{2048}}, std::pair{18440.0f, std::size_t{0}}}) {
    SCOPED_TRACE(width);
    GuideFrame t;
    t.run("document.preferences", {{"horizontalUnits", "points"}});
    // The ruler band is added to the width so that the canvas itself is exactly `width` wide, and
    // the lead of 0 puts the origin on its left edge, so no tick to the left of the origin adds to
    // the count.
    const Drawn d = draw(t, {{0, 0}, {k_ruler_band + width, 80}}, 0.0f);
    EXPECT_EQ(top_ticks(d).size(), ticks);
    EXPECT_EQ(top_labels(d).size(), ticks / 8);
    EXPECT_EQ(rulers::k_max_ticks, 2048u);
  }
}

/// A facing document: spread 0 a right page, spread 1 two pages; spread 1 in view at `zoom`.
struct Facing : GuideFrame {
  // The base class has already opened a document and run its frames by now; the facing document is
  // created after that and becomes the active one the helpers read.
  explicit Facing(double zoom = 0.5) {
    run("file.new", {{"preset", "Letter"}, {"pages", 3}, {"facingPages", true}});
    run("edit.deselectAll", Json::object());
    frame();
    // Only the zoom matters here, since `centre_on` replaces the origin. It has to come first
    // because `centre_on` converts screen distances with the view's zoom.
    place_view(zoom, {0, 0});
    centre_on(1);
  }
  // Centres the spread vertically only; its left edge goes 50 screen points into the canvas, which
  // at zoom 0.5 is 100 canvas points. It reads the canvas rectangle, so a frame must have run
  // before.
  void centre_on(std::size_t spread) {
    const engine::CanvasLayout layout = engine::CanvasLayout::make(document(), false);
    const geom::Rect b = layout.slots[spread].bounds;
    state::View& v = *app().view_mut();
    const ui::Rect c = *app().canvas_rect;
    v.origin = {b.x0 - 50.0 / v.zoom, b.center().y - c.height() * 0.5 / v.zoom};
  }
};

TEST(CanvasRulers, PerPageOriginsRestartEachPagesNumbersWithinItsOwnPiece) {
  Facing t;
  t.run("document.preferences", {{"rulerOrigin", "page"}, {"horizontalUnits", "points"}});
  const engine::CanvasLayout layout = engine::CanvasLayout::make(t.document(), false);
  const auto pieces = rulers::ruler_pieces(t.app(), t.document(), layout, t.document().zero_point());
  ASSERT_EQ(pieces.size(), 2u);
  // Together the pieces cover the whole ruler without a gap or an overlap: the outer ends are
  // infinite, so the pasteboard on either side is numbered by the nearest page, and the inner ends
  // meet.
  EXPECT_TRUE(std::isinf(pieces[0].start) && pieces[0].start < 0);
  EXPECT_EQ(pieces[0].end, pieces[1].start);
  EXPECT_TRUE(std::isinf(pieces[1].end) && pieces[1].end > 0);
  EXPECT_DOUBLE_EQ(pieces[1].origin.x - pieces[0].origin.x, 612.0);
  // This equality depends on the zero point being at 0, 0. With another zero point the origin
  // moves away from the page's edge, where the piece begins.
  EXPECT_DOUBLE_EQ(pieces[1].origin.x, pieces[1].start);
  // Draw with the real frame: zoom 0.5 gives majors every 144 points.
  Traced traced;
  {
    ui::Painter painter(traced, 1.0f, k_available);
    const FrameRects r = frame_rects(k_available, true, true, 0);
    rulers::draw_rulers(t.app(), t.f.tk, painter, r.widget, r.canvas, t.xf(), t.document(), layout,
                        theme::Tokens::get(t.f.tk));
  }
  // Page one's numbers stop short of its 612 points; page two's start again at its left edge.
  const float boundary = t.xf().to_screen(pieces[1].start, 0.0).x;
  int zeros = 0;
  for (const Traced::Text& s : traced.texts) {
    if (s.at.y != 1.0f) continue;
    const double value = std::stod(s.text);
    // With a major every 144 points the last number on page one is 576; 720 would be the next and
    // would lie on page two. A number of 612 or more here means page one's count ran on past its
    // piece.
    if (s.at.x < boundary) {
      EXPECT_LT(value, 612.0) << s.text;
    }
    // Exactly one zero is expected for each page, and the one right of the boundary must sit at
    // page two's edge, 2 points in like any other number.
    if (value == 0.0) {
      ++zeros;
      if (s.at.x > boundary) {
        EXPECT_FLOAT_EQ(s.at.x, boundary + 2.0f);
      }
    }
  }
  EXPECT_EQ(zeros, 2);
}

// The zero point is off the corner in both directions, so an origin that ignored the turn would
// land elsewhere. The expected place is the page's corner plus (10, 20) in spread coordinates,
// carried to the canvas by the slot, which holds the turn.
TEST(CanvasRulers, ATurnedSpreadsPiecesStayWellFormedAndCountFromItsCornerOnTheCanvas) {
  for (const int angle : {0, 90, 180, -90}) {
    SCOPED_TRACE(angle);
    Facing t;
    t.run("document.preferences", {{"rulerOrigin", "page"}});
    t.run("view.zeroPoint", {{"at", Json::array({10.0, 20.0})}});
    t.run("layout.rotateSpreadView", {{"spread", 1}, {"angle", angle}});
    const engine::CanvasLayout layout = engine::CanvasLayout::make(t.document(), false);
    const tools::SpreadSlot& slot = layout.slots[1];
    // The slot is passed in directly, so the result does not depend on which spread is in view.
    const auto pieces = rulers::ruler_pieces_of(t.document(), slot, t.document().zero_point());
    const doc::Spread& spread = *t.document().spread(slot.spread);
    ASSERT_EQ(pieces.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      // Equality is allowed because a piece may be empty. At 180 degrees the pages change sides on
      // the canvas, yet each piece must still run from its lower end to its higher one.
      EXPECT_LE(pieces[i].start, pieces[i].end);
      EXPECT_FALSE(std::isnan(pieces[i].start) || std::isnan(pieces[i].end));
      const geom::Point corner = slot.to_canvas({spread.pages[i].x + 10.0, spread.bounds().y0 + 20.0});
      EXPECT_NEAR(pieces[i].origin.x, corner.x, 1e-9);
      EXPECT_NEAR(pieces[i].origin.y, corner.y, 1e-9);
    }
  }
}

TEST(CanvasRulers, DashedMarkersFollowThePointerOnBothRulersOnlyWhileItIsOverTheCanvas) {
  GuideFrame t;
  const auto markers = [](const Traced& traced, ui::Vec2 at) {
    int top = 0, left = 0;
    for (const Traced::Line& l : traced.lines) {
      // Markers are picked out by their dash length of 1.5, which no tick (4, 7 or 15) and no dash
      // of the zero-point preview (3) shares. A dash shortened by a clip is not counted, so the
      // test asks for a minimum rather than an exact number.
      if (std::fabs(std::hypot(l.b.x - l.a.x, l.b.y - l.a.y) - 1.5f) > 0.01f) continue;
      if (l.a.x == at.x && l.b.x == at.x && l.b.y <= k_ruler_band) ++top;
      if (l.a.y == at.y && l.b.y == at.y && l.b.x <= k_ruler_band) ++left;
    }
    return std::pair{top, left};
  };
  const auto [top, left] = markers(t.traced_frame({move(400, 300)}), {400, 300});
  EXPECT_GT(top, 3);
  EXPECT_GT(left, 3);
  // Over the scroll bar band the pointer is off the canvas: no markers.
  EXPECT_EQ(markers(t.traced_frame({move(995, 300)}), {995, 300}), (std::pair{0, 0}));
}

TEST(CanvasRulers, TheCanvasFrameShowsTicksAndNumbersInBothBands) {
  // Through the whole frame, whose other layers are clipped to the content rectangle: the rulers
  // lie outside it and must still show.
  GuideFrame t;
  const Traced traced = t.traced_frame({move(400, 300)});
  int top = 0, left = 0, top_numbers = 0, left_numbers = 0;
  for (const Traced::Line& l : traced.lines) {
    if (l.width != 1.0f) continue;
    if (l.a.x == l.b.x && l.b.y == k_ruler_band && l.a.y >= 0.0f && l.a.y < l.b.y) ++top;
    if (l.a.y == l.b.y && l.b.x == k_ruler_band && l.a.x >= 0.0f && l.a.x < l.b.x) ++left;
  }
  for (const Traced::Text& text : traced.texts) {
    if (text.at.y == 1.0f && text.at.x > k_ruler_band) ++top_numbers;
    if (text.at.x == 3.0f && text.at.y > k_ruler_band) ++left_numbers;
  }
  // These are floors, not exact counts, because the units are left at the document's defaults.
  // Four separate counts keep one working ruler from hiding the loss of the other, or of its
  // numbers.
  EXPECT_GT(top, 20);
  EXPECT_GT(left, 20);
  EXPECT_GT(top_numbers, 3);
  EXPECT_GT(left_numbers, 3);
}

// [SECTION] The zero point

TEST(CanvasRulers, DraggingOutOfTheCornerMovesTheZeroPointWithPreviewLines) {
  GuideFrame t;
  const ui::Vec2 to = t.on_spread(100, 50);
  t.frame({move(7, 7), press(7, 7)});
  const Traced during = t.traced_frame({move(to.x, to.y)});
  // The candidate is computed from the same pointer position and transform as the gesture. It is
  // compared with (100, 50) loosely, since screen points are floats, but the document must hold
  // exactly the candidate's values after the release.
  const std::optional<rulers::ZeroCandidate> candidate = rulers::zero_point_at(t.app(), t.xf(), to.x, to.y);
  ASSERT_TRUE(candidate);
  EXPECT_NEAR(candidate->zero.x, 100.0, 1e-3);
  EXPECT_NEAR(candidate->zero.y, 50.0, 1e-3);
  // The preview's dashes (3 long) run through the candidate on both rulers' full length.
  const ui::Vec2 line = t.xf().to_screen(candidate->canvas);
  int dashes = 0;
  for (const Traced::Line& l : during.lines)
    if (std::fabs(std::hypot(l.b.x - l.a.x, l.b.y - l.a.y) - 3.0f) < 0.01f &&
        (l.a.x == line.x || l.a.y == line.y))
      ++dashes;
  EXPECT_GT(dashes, 100);
  EXPECT_TRUE(t.presses().empty());
  t.frame({release(to.x, to.y)});
  const doc::DocSettings& s = t.document().settings;
  EXPECT_EQ(s.zero_point[0], candidate->zero.x);
  EXPECT_EQ(s.zero_point[1], candidate->zero.y);
  EXPECT_EQ(t.presses(), "");
}

// The presses are 150 ms and one point apart, so a small slip of the hand must still count as a
// double click. Starting from (30, 40) makes a reset visible, and the locked run must keep those
// values through the same clicks.
TEST(CanvasRulers, ADoubleClickOnTheCornerResetsTheZeroPointUnlessItIsLocked) {
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked);
    GuideFrame t;
    t.run("view.zeroPoint", {{"at", Json::array({30.0, 40.0})}});
    if (locked) t.run("view.lockZeroPoint", {{"on", true}});
    t.frame({press(7, 7)}, 1000);
    t.frame({release(7, 7)}, 1050);
    t.frame({press(8, 7)}, 1150);
    t.frame({release(8, 7)}, 1200);
    const doc::DocSettings& s = t.document().settings;
    EXPECT_EQ(s.zero_point[0], locked ? 30.0 : 0.0);
    EXPECT_EQ(s.zero_point[1], locked ? 40.0 : 0.0);
  }
}

TEST(CanvasRulers, TwoCornerClicksFartherApartThanTheDoubleClickDelayResetNothing) {
  GuideFrame t;
  t.run("view.zeroPoint", {{"at", Json::array({30.0, 40.0})}});
  t.frame({press(7, 7)}, 1000);
  t.frame({release(7, 7)}, 1050);
  // The delay is in seconds and the clock in milliseconds; the press comes 10 ms after the delay,
  // counted from the first release. The closing release is fixed at 1400, so it follows this press
  // only while the delay is below 0.34 seconds.
  t.frame({press(7, 7)}, 1050 + 1000 * input::k_double_click_delay + 10);
  t.frame({release(7, 7)}, 1400);
  EXPECT_EQ(t.document().settings.zero_point[0], 30.0);
}

TEST(CanvasRulers, ALockedZeroPointDrawsNoPreviewAndDoesNotMove) {
  GuideFrame t;
  t.run("view.lockZeroPoint", {{"on", true}});
  const ui::Vec2 to = t.on_spread(100, 50);
  t.frame({move(7, 7), press(7, 7)});
  const Traced during = t.traced_frame({move(to.x, to.y)});
  // Every line of the frame is checked, not only those through the pointer, so anything else drawn
  // exactly 3 long would also fail here.
  for (const Traced::Line& l : during.lines)
    EXPECT_GT(std::fabs(std::hypot(l.b.x - l.a.x, l.b.y - l.a.y) - 3.0f), 0.01f);
  t.frame({release(to.x, to.y)});
  EXPECT_EQ(t.document().settings.zero_point, (std::array<double, 2>{0.0, 0.0}));
}

TEST(CanvasRulers, CmdDragFromTheCornerDropsTwoSpreadGuidesInOneStepAndNothingInsideTheBox) {
  GuideFrame t;
  const std::string before = t.inspect();
  const std::size_t log = t.log_size();
  // This drag ends still inside the corner box and must run no command at all. `drag` gives the
  // modifier to the press and the release only; the moves between carry none.
  t.drag({7, 7}, {{9, 9}, {10, 12}}, k_ctrl);
  EXPECT_TRUE(t.commands_since(log).empty());
  const ui::Vec2 to = t.on_spread(200, 300);
  t.drag({7, 7}, {{60, 60}, to}, k_ctrl);
  const auto& guides = t.document().spread(doc::SpreadRef::doc_spread(0))->pages[0].guides;
  ASSERT_EQ(guides.size(), 2u);
  // Both guides are stored on the spread's first page but flagged as spread guides. A vertical
  // guide's position is its x, 200, and a horizontal one's its y, 300.
  for (const doc::Guide& g : guides) {
    EXPECT_TRUE(g.spread);
    EXPECT_NEAR(g.position, g.orientation == doc::Orientation::vertical ? 200.0 : 300.0, 1e-3);
  }
  EXPECT_EQ(t.document().settings.zero_point, (std::array<double, 2>{0.0, 0.0}));
  // The text was taken before either drag, so a single undo must remove both guides; two separate
  // steps would leave one behind.
  t.expect_one_step_back_to(before);
}

// [SECTION] The ruler menus

TEST(CanvasRulers, ASecondaryClickOpensTheMenuOfTheRegionUnderItAndAPrimaryClickClosesIt) {
  // The second value is the axis number the menu functions use: 0 for the top ruler, 1 for the
  // left one, 2 for the corner box.
  const std::pair<ui::Vec2, std::uint8_t> regions[] = {{{300, 7}, 0}, {{7, 300}, 1}, {{7, 7}, 2}};
  for (const auto& [at, axis] : regions) {
    SCOPED_TRACE(axis);
    GuideFrame t;
    t.frame({move(at.x, at.y), press(at.x, at.y, input::secondary)});
    t.frame({release(at.x, at.y, input::secondary)});
    // All three menus are checked, so opening a second one by mistake fails too. The cast makes
    // the message show a number instead of a character.
    for (std::uint8_t a = 0; a < 3; ++a) EXPECT_EQ(rulers::menu_open(t.f.tk, a), a == axis) << int(a);
    t.frame({move(500, 400), press(500, 400)});
    t.frame({release(500, 400)});
    for (std::uint8_t a = 0; a < 3; ++a) EXPECT_FALSE(rulers::menu_open(t.f.tk, a));
  }
}

// Separators become "-", so comparing the lists also checks where the groups are divided.
std::vector<std::string> labels_of(const std::vector<rulers::MenuEntry>& entries) {
  std::vector<std::string> out;
  for (const rulers::MenuEntry& e : entries)
    out.push_back(e.kind == rulers::MenuEntry::Kind::separator ? "-" : e.label);
  return out;
}

TEST(CanvasRulers, TheCornerMenuLeadsWithTheLockAndMarksAUnitOnlyWhenBothRulersShareIt) {
  GuideFrame t;
  const std::vector<std::string> corner =
      labels_of(rulers::menu_entries(t.app(), 2, geom::Unit::picas, false));
  const std::vector<std::string> expected = {"Lock Zero Point", "-",
                                             "   Points",       "✓ Picas",
                                             "   Inches",       "   Inches Decimal",
                                             "   Millimeters",  "   Centimeters",
                                             "   Ciceros",      "   Agates",
                                             "   Pixels",       "-",
                                             "   Hide Rulers",  "   Delete All Guides on Spread"};
  EXPECT_EQ(corner, expected);
  // The unit given here, `q`, is not one the menu lists, so no entry may be ticked. A single
  // ruler's menu also starts straight with the units, without the lock entry.
  const auto top = labels_of(rulers::menu_entries(t.app(), 0, geom::Unit::q, true));
  EXPECT_EQ(top.front(), "   Points");
  EXPECT_EQ(std::ranges::count_if(top, [](const std::string& l) { return l.starts_with("✓"); }), 0);
  EXPECT_EQ(labels_of(rulers::menu_entries(t.app(), 2, std::nullopt, true)).front(), "Unlock Zero Point");
}

TEST(CanvasRulers, MenuEntriesSetTheUnitsOfTheirRulerTheLockAndTheRulersSwitch) {
  GuideFrame t;
  using K = rulers::MenuEntry::Kind;
  // The entries are built afresh for each choice with the lock's present state, so choosing the
  // lock twice first sets and then releases it. If no entry matches, `FAIL` leaves only this
  // lambda and the test goes on to its next check.
  const auto pick = [&](std::uint8_t axis, K kind, geom::Unit unit = geom::Unit::points) {
    for (const rulers::MenuEntry& e :
         rulers::menu_entries(t.app(), axis, std::nullopt, t.document().settings.zero_point_locked))
      if (e.kind == kind && (kind != K::unit || e.unit == unit)) return rulers::choose(t.app(), axis, e);
    FAIL();
  };
  pick(0, K::unit, geom::Unit::millimeters);
  EXPECT_EQ(t.document().settings.horizontal_units, geom::Unit::millimeters);
  // The left ruler still has the default unit, which shows that the top ruler's menu changed its
  // own axis only; the corner's menu further down sets both.
  EXPECT_EQ(t.document().settings.vertical_units, geom::Unit::picas);
  pick(1, K::unit, geom::Unit::agates);
  EXPECT_EQ(t.document().settings.horizontal_units, geom::Unit::millimeters);
  EXPECT_EQ(t.document().settings.vertical_units, geom::Unit::agates);
  pick(2, K::unit, geom::Unit::inches);
  EXPECT_EQ(t.document().settings.horizontal_units, geom::Unit::inches);
  EXPECT_EQ(t.document().settings.vertical_units, geom::Unit::inches);
  pick(2, K::lock);
  EXPECT_TRUE(t.document().settings.zero_point_locked);
  pick(2, K::lock);
  EXPECT_FALSE(t.document().settings.zero_point_locked);
  pick(0, K::hide);
  EXPECT_FALSE(t.app().state.rulers);
}

// Gives the window toolkit the port its constructor asks for and drops whatever is sent to it, so
// the menu can be drawn without a real window.
struct NoPort final : ui::WindowPort {
  void window_command(const ui::WindowCommand&) override {}
  void output(const ui::OutputCommand&) override {}
};

TEST(CanvasRulers, TheOpenMenuDrawsInTheWindowToolkitLeftToRightAndRightToLeft) {
  for (const char* language : {"en", "ar"}) {
    SCOPED_TRACE(language);
    GuideFrame t;
    t.app().state.language = language;
    NoPort port;
    // The fixture supplies only the application state and the document; input, the menu's open
    // state and the drawing belong to this toolkit. The port is declared before it and so outlives
    // it.
    ui::ImGuiToolkit tk(std::make_shared<ui::Repaints>(), port);
    const FrameRects rects = frame_rects(k_available, true, true, 0);
    // A secondary click on the corner box, then a frame with nothing: the window sizes itself to
    // its entries in the first and shows them from the second.
    for (const bool click : {true, false}) {
      tk.begin_frame({}, ui::ViewportInfo{{1000, 700}, 1.0f, true, false, false, false, false});
      bool more = true;
      // A frame may take several passes, and `end_pass` tells whether another is wanted. Each pass
      // sets the pointer again and hands in the same click, so the menu code sees the same input
      // throughout the frame.
      while (more) {
        tk.begin_pass(1.0f / 60.0f);
        input::pointer(tk).pos = ui::Vec2{7, 7};
        input::Response response;
        response.clicked[input::secondary] = click;
        rulers::ruler_units_menus(t.app(), tk, response, rects.widget, rects.canvas, t.document());
        more = tk.end_pass();
      }
      // This holds in the second frame as well, which has no click: the menu's open state has to
      // be kept in the toolkit between frames.
      EXPECT_TRUE(rulers::menu_open(tk, 2));
      ASSERT_NE(tk.draw_data(), nullptr);
      // The window's background and separators take a few dozen; the twelve labels' glyphs, hundreds.
      if (!click) {
        // A glyph is a quad of four vertices, so 300 vertices correspond to 75 glyphs, which the
        // labels exceed and an empty window does not reach.
        EXPECT_GT(tk.draw_data()->TotalVtxCount, 300);
      }
      tk.end_frame();
    }
  }
}

}  // namespace
}  // namespace vt::app_ui::canvas::frame_testing
