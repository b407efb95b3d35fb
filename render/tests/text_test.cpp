/*
 * Drives the text painter over hand-built compositions and reads single pixels back, so each
 * expected colour follows from glyph geometry worked out in the test. `TextDraw` calls the frame
 * painter directly on one composed frame, covering strokes, overprinting, gradients, greeking,
 * tags, tables, notes and glyph masks. `OnSpread` goes through the full spread render instead,
 * with a composition cache whose compose step hands back the fixture's own `text`, and covers
 * caching, anchored frames and text on paths. Two plain tests check the cell stroke and line box
 * arithmetic. Both fixtures keep one renderer for the whole test, so its glyph cache counters add
 * up from draw to draw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

#include "geom/warp.h"
#include "render/color.h"
#include "render/tests/render_fixtures.h"
#include "render/tests/text_fixtures.h"
#include "render/text.h"

namespace vt::render {
namespace {

using test::dejavu;
using test::Pixel;
using test::run_style;

// Compares the four channels one by one. The default tolerance of 3 takes up rounding; probes near
// antialiased edges or on thin stems pass a wider one.
void expect_px(const Pixel& got, const Pixel& want, int tol = 3) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tol) << "channel " << i;
}

/// The stem of DejaVu's "l" at `size` points with its pen at x, in text coordinates.
geom::Rect stem(double size, double x, double baseline) {
  // The outline's y already runs down the page, so the baseline is added without a change of sign
  // and the part above it has negative y. Probes taken from this box therefore follow the
  // installed face instead of hard-coded pixel positions.
  const auto outline = fonts::FontDb::global().outline(*dejavu(), dejavu()->glyph_for('l'));
  const double k = size / dejavu()->units_per_em();
  const geom::Rect b = *outline->bounding_box();
  return {x + b.x0 * k, baseline + b.y0 * k, x + b.x1 * k, baseline + b.y1 * k};
}

// One empty 200 by 100 page with a renderer set to zero threads. `d` and `options` are read afresh
// by each draw, so a test may change either between two draws and compare the pictures.
struct TextDraw : ::testing::Test {
  doc::Document d = test::document({test::spread(1, {test::page(0, 200, 100)}, {})});
  Renderer renderer;
  RenderOptions options;
  TextDraw() { renderer.set_threads(0); }

  test::Pixmap draw(const compose::SharedComposition& c, std::uint32_t w, std::uint32_t h, double scale = 1,
                    const geom::Affine& xf = {}) {
    return test::draw_frame(renderer, d, options, c, c->frames[0], w, h, scale, xf);
  }
};

TEST_F(TextDraw, StrokesCentredOrBehindTheFill) {
  struct Case {
    const char* name;
    const char* fill;
    const char* stroke;
    bool behind;
    // Probes left of the stem's left edge (negative: outside), in points, and the colour there.
    std::vector<std::pair<double, Pixel>> probes;
  };
  const Pixel none = test::kClear, red = test::kRed, black{0, 0, 0, 255};
  const Case cases[] = {
      {"behind, no fill: a ring of the full weight outside", "[None]", "Red", true,
       {{-1.5, red}, {-4.5, none}, {0.75, none}, {4, none}}},
      {"behind a fill: the fill covers the inner half", "Black", "Red", true,
       {{-1.5, red}, {-4.5, none}, {0.75, black}, {4, black}}},
      {"centred over the fill", "Black", "Red", false, {{-0.75, red}, {-2.25, none}, {0.75, red}, {4, black}}},
      {"no stroke", "Black", "[None]", false, {{-0.75, none}, {0.75, black}}},
      {"neither resolves", "Nowhere", "Nowhere", false, {{-1.5, none}, {0.75, none}, {4, none}}},
  };
  // A pure RGB black under a name of its own. The built-in "[Black]" shows as a dark grey and
  // would not match the expected 0, 0, 0.
  d.swatches_mut().push_back(color::Swatch::color("Black", color::Color::rgb(0, 0, 0)));
  const geom::Rect s = stem(200, 10, 180);
  // The probe 4 points in must be clear of the strokes on both edges. A stroke behind the fill
  // reaches 3 inwards, so a stem wider than 8 leaves more than 4 on the far side too.
  ASSERT_GT(s.width(), 8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    compose::RunStyle style = run_style(c.fill);
    style.stroke = c.stroke;
    style.stroke_weight = 3;
    style.stroke_behind_fill = c.behind;
    const auto comp = test::composition({test::frame_of({test::shaped_line(dejavu(), "l", 200, 10, 180)})}, {style});
    // Two pixels a point, so the 60 by 200 point area becomes 120 by 400 pixels and a probe 0.75
    // points from the edge lies 1.5 pixels away from it, clear of antialiasing.
    const auto px = draw(comp, 2 * 60, 2 * 200, 2);
    for (const auto& [dx, want] : c.probes) {
      SCOPED_TRACE(dx);
      expect_px(px.at(static_cast<std::uint32_t>(2 * (s.x0 + dx)), static_cast<std::uint32_t>(2 * s.center().y)), want, 8);
    }
  }
}

TEST_F(TextDraw, OverprintingInkDarkensWhatLiesBeneathOnlyUnderPreview) {
  const auto black = color_of(*d.resolve_color("[Black]"), 1.0f);
  ASSERT_GT(black.g, 0.05);  // CMYK black shows as a dark grey, so multiplying it differs from covering
  compose::RunStyle style = run_style("[Black]");
  compose::FrameText f = test::frame_of({test::shaped_line(dejavu(), "l", 100, 10, 90)});
  // A red rectangle under the whole drawing gives the ink something to multiply with; decorations
  // are painted before glyphs.
  f.decos.push_back({"Red", std::nullopt, {0, 0, 60, 100}, 1.0f, false});
  const auto comp = test::composition({f}, {style});
  const geom::Rect s = stem(100, 10, 90);
  const auto probe = [&](bool preview) {
    options.overprint_preview = preview;
    return draw(comp, 60, 100).at(static_cast<std::uint32_t>(s.center().x), static_cast<std::uint32_t>(s.center().y));
  };
  // Both ways of filling a run have to overprint alike, so the same two pictures are taken through
  // coverage masks and then through outline paths.
  for (const bool masks : {true, false}) {
    SCOPED_TRACE(masks ? "through masks" : "as paths");
    renderer.glyph_cache().set_masks(masks);
    const Pixel under = probe(true), over = probe(false);
    // Multiplying by red (1, 0, 0) keeps the ink's red channel and takes green and blue to 0.
    // Without the preview the ink simply covers, and all three of its channels remain.
    expect_px(under, {int(std::lround(black.r * 255)), 0, 0, 255});
    expect_px(over, {int(std::lround(black.r * 255)), int(std::lround(black.g * 255)), int(std::lround(black.b * 255)), 255});
  }
  // Shows that the first round really went through masks; had it fallen back to paths, both rounds
  // would have tested the same code.
  EXPECT_GT(renderer.glyph_cache().mask_count(), 0u);
}

// White at the left of the text area, black at the right. Glyphs 5 and 6 sit on either side of the
// change of style: if each run had a ramp of its own, the colour would jump there instead of
// continuing.
TEST_F(TextDraw, OneGradientSpansTwoRunsAcrossTheTextArea) {
  color::Gradient g;
  g.stops = {color::GradientStop::make(0, color::Color::rgb(1, 1, 1)), color::GradientStop::make(1, color::Color::rgb(0, 0, 0))};
  d.swatches_mut().push_back(color::Swatch{"Ramp", color::SwatchGradient{g}});
  compose::RunStyle a = run_style("Ramp"), b = run_style("Ramp");
  b.size = 13;  // a second run style with the same fill
  compose::Line l = test::shaped_line(dejavu(), "llllllllllll", 40, 20, 60);
  for (std::size_t i = 6; i < l.glyphs.size(); ++i) l.glyphs.mut()[i].style = 1;
  const auto comp = test::composition({test::frame_of({l})}, {a, b});
  const geom::Rect area = text_area(d, comp->frames[0]);
  // No frame item: the line's box, padded by its ascent.
  EXPECT_NEAR(area.x0, 20 - l.ascent, 1e-9);
  EXPECT_NEAR(area.x1, l.end_x + l.ascent, 1e-9);
  for (const bool masks : {true, false}) {
    renderer.glyph_cache().set_masks(masks);
    const auto px = draw(comp, 200, 100);
    for (std::size_t i : {0u, 5u, 6u, 11u}) {
      SCOPED_TRACE(testing::Message() << i << (masks ? " through masks" : " as paths"));
      const geom::Rect s = stem(40, l.glyphs[i].x, 60);
      const double x = s.center().x;
      // The ramp is linear, so a stem's red channel falls with its distance into the area: a
      // quarter of the way across it is 255 * 0.75, about 191.
      const double want = 255 * (1 - (x - area.x0) / area.width());
      const auto p = px.at(static_cast<std::uint32_t>(x), 50);
      EXPECT_EQ(p[3], 255);
      EXPECT_NEAR(p[0], want, 8);
    }
  }
  EXPECT_GT(renderer.glyph_cache().mask_count(), 0u);
}

TEST_F(TextDraw, TinyLinesAreGreekedIntoOneGreyBar) {
  compose::Line l = test::shaped_line(dejavu(), "l", 40, 40, 200);
  compose::PlacedGlyph far = l.glyphs[0];
  // The second glyph is far to the right so that pixel column 50, which is 200 points, lies in
  // empty space: ink there can come from a bar but not from a drawn glyph.
  far.x = 340;
  l.glyphs.push_back(far);
  // Replaces the face's ascent and the shaped end with round numbers. The bar then runs from x 40
  // to 360 and y 195 to 200, which is pixels 10 to 90 and 48.75 to 50.
  l.ascent = 10;
  l.end_x = 360;
  const auto comp = test::composition({test::frame_of({l})}, {run_style()});
  // At 0.25 px a point the ascent is 2.5 px: greeked below 3, drawn below 2.4.
  options.greek_below = 3;
  const auto greek = draw(comp, 100, 60, 0.25);
  const Pixel bar = greek.at(50, 49);  // between the glyphs, on the bar from y 48.75 to 50
  // The bar is painted at half opacity, hence an alpha near 128 where it covers the whole pixel.
  EXPECT_NEAR(bar[3], 128, 2);
  EXPECT_EQ(bar[0], bar[1]);
  EXPECT_EQ(greek.at(50, 47)[3], 0);   // half the ascent high only
  EXPECT_EQ(greek.at(9, 49)[3], 0);    // from the first glyph's x
  EXPECT_GT(greek.at(10, 49)[3], 100);
  EXPECT_EQ(greek.at(91, 49)[3], 0);   // to the line's end
  options.greek_below = 2.4;
  EXPECT_EQ(draw(comp, 100, 60, 0.25).at(50, 49)[3], 0);
  EXPECT_EQ(renderer.glyph_cache().size(), 1u);  // built only once the line was drawn
}

TEST_F(TextDraw, DegenerateTransformsDrawNothingNotEvenDecorations) {
  compose::FrameText f = test::frame_of({});
  // The rectangle is huge so that it still shows under tiny scales. At 3.3e-7 it would be 33
  // pixels wide and cover the probe at 20, so a clear pixel proves the drawing was refused; at
  // 1.1e-6 it is 110 pixels wide.
  f.decos.push_back({"Red", std::nullopt, {0, 0, 1e8, 1e8}, 1.0f, false});
  const auto comp = test::composition({f}, {});
  EXPECT_EQ(draw(comp, 40, 40, 1, geom::Affine::scale(3.3e-7)).at(20, 20)[3], 0);  // |det| 1.1e-13
  expect_px(draw(comp, 40, 40, 1, geom::Affine::scale(1.1e-6)).at(20, 20), test::kRed);  // |det| 1.2e-12
}

TEST_F(TextDraw, TagBracketsTakeTheTagsColourOrBlue) {
  compose::RunStyle style = run_style("[None]");
  style.xml_tag = "para";
  // At one pixel a point the bracket's upright is 1 wide and centred on the first glyph's x, so
  // starting at 10.5 it fills pixel column 10 exactly.
  compose::Line l = test::shaped_line(dejavu(), "nn", 20, 10.5, 30);
  const auto comp = test::composition({test::frame_of({l})}, {style});
  options.tag_markers = true;
  // Three pixels below the top of the bracket, past its one-pixel arm, so the probe tests the
  // upright. The glyphs have no fill and cannot colour it.
  const auto top = static_cast<std::uint32_t>(30 - l.ascent + 3);
  expect_px(draw(comp, 60, 40).at(10, top), {100, 100, 220, 255});
  d.xml.tags.push_back({"para", {10, 200, 30}});
  expect_px(draw(comp, 60, 40).at(10, top), {10, 200, 30, 255});
  EXPECT_EQ(draw(comp, 60, 40).at(20, top)[3], 0);  // brackets only at the ends
}

TEST_F(TextDraw, NotesCellsAndAnchoredTextRecurseBoundedByDepth) {
  // A footnote whose composition places itself again: drawn at 64 levels and no deeper.
  auto self = std::make_shared<compose::ComposedStory>();
  self->styles = {run_style()};
  self->frames.push_back(test::frame_of({test::shaped_line(dejavu(), "l", 10, 0, 10)}));
  compose::PlacedNote note;
  note.composition = self;
  note.position = {0, 1};
  // Must follow the push of the frame it changes. Each level shifts the text down by one more
  // point.
  self->frames.mut(0).notes.push_back(note);
  // That the call returns at all is the point here; 400 is just 10 by 10 pixels of 4 bytes.
  EXPECT_EQ(draw(self, 10, 10).px.size(), 400u);
  auto rc = RasterContext::make(10, 10, 0);
  DrawCx cx;
  cx.doc = &d;
  cx.options = &options;
  // The levels drift far below the 10-pixel bitmap. With the ordinary visible rectangle they would
  // be culled and not counted; with this one, each level adds its one glyph and the total equals
  // the number of levels.
  cx.visible = {-1e9, -1e9, 1e9, 1e9};
  EXPECT_EQ(renderer.draw_text(*rc, cx, self, self->frames[0], {}), kMaxItemDepth);
  self->frames.mut(0).notes.clear();  // the cycle would otherwise keep it alive
}

TEST_F(TextDraw, TableCellsDrawFillsContentsAndStrokes) {
  const auto cell_text = test::composition({test::frame_of({test::shaped_line(dejavu(), "l", 40, 0, 35)})}, {run_style()});
  compose::TableFrag t;
  t.rect = {10, 10, 110, 60};
  compose::table::PlacedCell cell;
  cell.rect = {10, 10, 60, 60};
  cell.inner = cell.rect;
  cell.fill = compose::table::CellFill{"Green", 1.0f};
  cell.composition = cell_text;
  // The cell's text starts at this origin, so its baseline of 35 lands at 45 and its pen at 30,
  // which is where `stem` looks for it below.
  cell.origin = {30, 10};
  t.cells.push_back(cell);
  compose::table::StrokeSeg seg;
  seg.color = "Blue";
  // Centred on x = 80, the stroke covers 78 to 82: column 80 is blue and column 85 stays clear.
  seg.weight = 4;
  seg.p0 = {80, 10};
  seg.p1 = {80, 60};
  t.strokes.push_back(seg);
  compose::FrameText f = test::frame_of({});
  f.tables.push_back(t);
  const auto px = draw(test::composition({f}, {}), 120, 70);
  expect_px(px.at(15, 15), test::kGreen);
  const geom::Rect s = stem(40, 30, 45);
  const Pixel glyph = px.at(static_cast<std::uint32_t>(s.center().x), static_cast<std::uint32_t>(s.center().y));
  expect_px(glyph, {35, 31, 32, 255}, 40);  // the cell's own text over its fill
  EXPECT_LT(glyph[1], 100);
  expect_px(px.at(80, 30), test::kBlue);
  EXPECT_EQ(px.at(85, 30)[3], 0);
}

TEST_F(TextDraw, PlainRunsFromMasksMatchTheirPaths) {
  compose::RunStyle slanted = run_style();
  slanted.skew = 12;
  // The fractional pen and baseline put the glyphs at varied offsets within a pixel, which is
  // where masks and paths can differ.
  compose::Line l = test::shaped_line(dejavu(), "Hamburgefonstiv 0.1", 14, 3.3, 20.6);
  const auto comp = test::composition({test::frame_of({l})}, {run_style(), slanted});
  const auto from_masks = draw(comp, 200, 30);
  EXPECT_GT(renderer.glyph_cache().mask_count(), 10u);
  Renderer paths;
  paths.glyph_cache().set_masks(false);
  const auto filled = test::draw_frame(paths, d, options, comp, comp->frames[0], 200, 30);
  EXPECT_EQ(paths.glyph_cache().mask_count(), 0u);
  // A quarter-pixel phase places each glyph within an eighth of a pixel of its path.
  double a = 0, b = 0;
  int worst = 0;
  // Starts at 3 and steps by 4 to read alpha alone. The sums must agree within one per cent, and
  // no single pixel may differ by more than 80.
  for (std::size_t i = 3; i < filled.px.size(); i += 4) {
    a += from_masks.px[i], b += filled.px[i];
    worst = std::max(worst, std::abs(from_masks.px[i] - filled.px[i]));
  }
  // Guards against an empty success: two blank pictures would agree perfectly.
  EXPECT_GT(b, 20000);
  EXPECT_NEAR(a, b, 0.01 * b);
  EXPECT_LE(worst, 80);
  // Slanted runs, and any turned transform, are filled as paths.
  for (auto& g : l.glyphs.mut()) g.style = 1;
  // A new renderer starts with no masks, so a count of zero after both draws shows that neither
  // the skewed run nor the turned transform made one.
  Renderer fresh;
  (void)test::draw_frame(fresh, d, options, test::composition({test::frame_of({l})}, {run_style(), slanted}),
                         test::frame_of({l}), 200, 30);
  (void)test::draw_frame(fresh, d, options, comp, comp->frames[0], 200, 30, 1, geom::Affine::rotate(0.01));
  EXPECT_EQ(fresh.glyph_cache().mask_count(), 0u);
}

// One repeat of {4, 2} is 6 long, so 20,000 repeats make 120,000, which is still dashed, while
// 120,006.1 is past the limit. Dots at weight 2 repeat every 4, which puts their limit at 80,000.
// Beyond it the stroke becomes solid with square caps.
TEST(CellStroke, DashesAndDotsOnlyWhileTheyCanBeExpanded) {
  struct Case {
    const char* name;
    doc::StrokeType type;
    double length;
    std::vector<double> dashes;
    Cap cap;
  };
  const doc::StrokeType dashed{doc::StrokeType::Dashed{{4, 2}}};
  const doc::StrokeType dotted{doc::StrokeType::Dotted{}};
  const Case cases[] = {
      {"dashed", dashed, 100, {4, 2}, Cap::butt},
      {"dashed, 20,000 repeats", dashed, 120'000, {4, 2}, Cap::butt},
      {"dashed, past 20,000 repeats", dashed, 120'006.1, {}, Cap::square},
      {"dotted at weight 2", dotted, 100, {0, 4}, Cap::round},
      {"dotted, past 20,000 dots", dotted, 80'004.1, {}, Cap::square},
      {"solid", doc::StrokeType{}, 100, {}, Cap::square},
      {"thick-thin", doc::StrokeType{doc::StrokeType::ThickThin{}}, 100, {}, Cap::square},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Stroke s = cell_stroke(c.type, 2, c.length);
    EXPECT_EQ(s.dashes, c.dashes);
    EXPECT_EQ(s.cap, c.cap);
    EXPECT_EQ(s.join, Join::round);
    EXPECT_EQ(s.width, 2);
  }
}

TEST(LineBox, PaddedByTheAscentAndReachingTheDropCap) {
  compose::Line l;
  EXPECT_FALSE(line_box(l));
  l = test::shaped_line(dejavu(), "ab", 10, 5, 20);
  l.ascent = 0.5;  // padded by 1 at least
  l.descent = 2;
  l.end_x = 40;
  // The ascent of 0.5 gives the least padding, 1. The glyph at 5 gives left 4, the end at 40 gives
  // right 41, the top is 20 - 0.5 - 1 = 18.5 and the bottom 20 + 2 + 1 = 23.
  EXPECT_EQ(*line_box(l), (geom::Rect{4, 18.5, 41, 23}));
  l.drop_cap = compose::DropCap{{5, 10, 15, 30}, 1, 30};
  EXPECT_EQ(line_box(l)->y1, 31);
}

// [SECTION] Through the renderer

struct OnSpread : ::testing::Test {
  // This id links the document's item to the composed frame, and has to be the same in both for
  // the text to be found for the item.
  static constexpr std::uint64_t kFrame = 60;
  compose::ComposedStory text;
  doc::Document d;
  std::shared_ptr<int> composed = std::make_shared<int>(0);
  compose::cache::Cache cache{seams()};
  Renderer renderer;

  compose::cache::Seams seams() {
    compose::cache::Seams s;
    // The lambda holds `this` and returns a copy of `text` as it stands when called. A test
    // therefore sets up `text` before its first render; a later change is not seen while the
    // cached composition is still in use.
    s.compose_among = [this](const doc::Document&, doc::StoryId, const compose::cache::ComposeOptions&,
                             std::span<const compose::SharedComposition>) {
      ++*composed;
      return text;
    };
    return s;
  }
  OnSpread() {
    renderer.set_threads(0);
    doc::Item frame = test::rect_item(kFrame, {20, 10, 180, 90}, "Blue");
    frame.content.kind = doc::TextFrame{doc::StoryId{7}, {}};
    d = test::document({test::spread(1, {test::page(0, 200, 100)}, {frame})});
    // The story is empty; the glyphs come from the compose step above. It must exist all the same,
    // under the id that the frame names, and again in each document a test builds anew.
    d.stories.make_mut().insert_or_assign(doc::StoryId{7}, base::Shared<doc::Story>(doc::Story{}));
    text.styles = {run_style()};
    text.frames.push_back(test::frame_of({test::shaped_line(dejavu(), "l", 60, 10, 60)}, kFrame));
  }
  Rendered render() {
    const Placed placed{doc::SpreadRef::doc_spread(0), {}};
    auto r = renderer.render(d, cache, std::span(&placed, 1), 200, 100, {}, RenderOptions{});
    VT_CHECK(r.has_value(), "render refused");
    return std::move(*r);
  }
  // Maps text coordinates to the spread through the item's own transform, so probes are given
  // where the composition places things.
  geom::Point on_spread(geom::Point p) const { return (d.text_local(*d.item(doc::ItemId{kFrame}))).apply(p); }
};

TEST_F(OnSpread, TextDrawsOnSpreadsBuiltOnceUntilTheStoryChanges) {
  const geom::Rect s = stem(60, 10, 60);
  const geom::Point at = on_spread(s.center());
  const Rendered first = render();
  expect_px(test::at(first, std::uint32_t(at.x), std::uint32_t(at.y)), {35, 31, 32, 255}, 40);
  // Ten to the right is past the thin stem of a 60 point "l", so the frame's blue fill shows
  // there.
  expect_px(test::at(first, std::uint32_t(at.x) + 10, std::uint32_t(at.y)), test::kBlue);
  EXPECT_EQ(renderer.stats().glyphs, 1u);
  (void)render();
  EXPECT_EQ(renderer.glyph_cache().builds(), 1u);
  // Editing the story makes the cache compose again, and the new composition needs its glyphs
  // built again. The second render, without an edit, reused both.
  d.story_mut(doc::StoryId{7})->insert(0, "x");
  (void)render();
  EXPECT_EQ(*composed, 2);
  EXPECT_EQ(renderer.glyph_cache().builds(), 2u);
  EXPECT_EQ(renderer.glyph_cache().current_tick(), 3u);
}

TEST_F(OnSpread, AFrameAnchoredInItsOwnTextIsNotDrawnAgain) {
  compose::PlacedObject own;
  own.item = base::Shared<doc::Item>(*d.item(doc::ItemId{kFrame}));
  // Shifted by 100, a second drawing of the frame would span 120 to 280, which includes the probe
  // at 190. The red object beside it shows that anchored objects are drawn at all.
  own.position = {100, 0};
  compose::PlacedObject other;
  other.item = base::Shared<doc::Item>(test::rect_item(61, {0, 0, 10, 10}, "Red"));
  other.position = {0, 0};
  text.frames.mut(0).objects = {own, other};
  const Rendered r = render();
  const geom::Point red = on_spread({5, 5});
  expect_px(test::at(r, std::uint32_t(red.x), std::uint32_t(red.y)), test::kRed);
  // Drawn again, 100 to the right, it would cover the paper right of the frame in blue.
  ASSERT_EQ(on_spread({190, 50}), (geom::Point{190, 50}));
  expect_px(test::at(r, 190, 50), test::kWhite);
  expect_px(test::at(r, 170, 50), test::kBlue);
}

TEST_F(OnSpread, TextOnAPathTurnsWithThePath) {
  // A path running up the spread at x = 100: glyphs stand to its left, their baseline on it.
  geom::BezPath up;
  up.move_to({100, 95});
  up.line_to({100, 5});
  doc::Item on_path = doc::Item::make(doc::ItemId{kFrame}, test::kTop, doc::Shape::path, geom::PathData::from_bezpath(up));
  doc::TextFrame tf{doc::StoryId{7}, {}};
  tf.options.path = doc::PathType{};
  on_path.content.kind = tf;
  d = test::document({test::spread(1, {test::page(0, 200, 100)}, {on_path})});
  d.stories.make_mut().insert_or_assign(doc::StoryId{7}, base::Shared<doc::Story>(doc::Story{}));
  // The fixture's line starts at 10; moving its glyph to 0 puts it at the very start of the path.
  text.frames.mut(0).lines[0].glyphs.mut()[0].x = 0;
  const Rendered r = render();
  EXPECT_EQ(renderer.stats().glyphs, 1u);
  // The stem of "l" (60 pt) turned a quarter: from about 44 pt left of the path to the path, around
  // the glyph's centre along it.
  const geom::Rect s = stem(60, 0, 0);
  const double along = 95 - text.frames[0].lines[0].glyphs[0].advance / 2;
  // The terms in the advance cancel, leaving 95 minus the stem's centre. Text runs up the page
  // here, so a larger x in the line means a smaller y on the spread.
  const std::uint32_t y = static_cast<std::uint32_t>(along - (s.center().x - text.frames[0].lines[0].glyphs[0].advance / 2));
  expect_px(test::at(r, 100 - 20, y), {35, 31, 32, 255}, 40);
  expect_px(test::at(r, 100 + 20, y), test::kWhite);
}

TEST_F(OnSpread, TextOnACircleAndACurveStandsOnThePathInEachRunsColour) {
  // Four full blocks, a space apart, in red, green, blue and red again: three runs, one of two glyphs.
  text.styles = {run_style("Red"), run_style("Green"), run_style("Blue")};
  // The full block is a solid rectangle, so a probe inside it meets plain colour wherever the
  // glyph is turned to.
  compose::Line line = test::shaped_line(dejavu(), "\u2588 \u2588 \u2588 \u2588", 12, 0, 0);
  std::vector<std::size_t> blocks;
  for (std::size_t i = 0; i < line.glyphs.size(); ++i)
    if (line.glyphs[i].ch == U'\u2588') line.glyphs.mut()[i].style = std::uint32_t(blocks.size() % 3), blocks.push_back(i);
  ASSERT_EQ(blocks.size(), 4u);
  text.frames = {test::frame_of({line}, kFrame)};
  const auto centre_of = [&](std::size_t b) { return line.glyphs[b].x + line.glyphs[b].advance / 2; };
  const Pixel colours[] = {test::kRed, test::kGreen, test::kBlue};

  // A circle of radius 40 about (100, 100), clockwise on the page from its rightmost point.
  constexpr double kR = 40, kArc = 0.5522847498 * kR;
  geom::BezPath circle;
  circle.move_to({140, 100});
  circle.curve_to({140, 100 + kArc}, {100 + kArc, 140}, {100, 140});
  circle.curve_to({100 - kArc, 140}, {60, 100 + kArc}, {60, 100});
  circle.curve_to({60, 100 - kArc}, {100 - kArc, 60}, {100, 60});
  circle.curve_to({100 + kArc, 60}, {140, 100 - kArc}, {140, 100});
  circle.close_path();
  geom::BezPath cubic;
  cubic.move_to({20, 150});
  cubic.curve_to({60, 40}, {140, 40}, {180, 150});
  const double cubic_length = geom::warp::PathWarp(cubic, false).length();
  // Where a glyph's centre lands and which way is up from it there.
  struct Spot {
    geom::Point at;
    geom::Vec2 up;
  };
  const auto on_circle = [&](double s, bool flip) {
    // Arc length over radius gives the angle, so 20 along a radius of 40 is half a radian.
    // Flipped, the length is counted back from the full circumference and up points to the centre.
    const double phi = (flip ? 2 * std::numbers::pi * kR - s : s) / kR;
    const geom::Vec2 out{std::cos(phi), std::sin(phi)};
    return Spot{{100 + kR * out.x, 100 + kR * out.y}, flip ? geom::Vec2{-out.x, -out.y} : out};
  };
  const auto on_cubic = [&](double s, bool) {
    const auto w = *geom::warp::PathWarp(cubic, false).at(s);
    // The path's heading turned a quarter: heading right, an angle of 0, gives (0, -1), which is
    // up the page.
    return Spot{w.point, {std::sin(w.angle), -std::cos(w.angle)}};
  };
  struct Case {
    const char* name;
    const geom::BezPath* path;
    double start;
    bool flip;
    std::function<Spot(double, bool)> spot;
  };
  // The last block's centre lies 5 past the curve's end: it stands at the end, as the path ends.
  const double past = cubic_length - centre_of(blocks[3]) + 5;
  const Case cases[] = {
      {"circle", &circle, 20, false, on_circle},
      {"circle, flipped: inside, from the end", &circle, 20, true, on_circle},
      {"open cubic", &cubic, 30, false, on_cubic},
      {"open cubic, the last glyph past the end", &cubic, past, false,
       [&](double s, bool f) { return on_cubic(std::min(s, cubic_length), f); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Item on_path = doc::Item::make(doc::ItemId{kFrame}, test::kTop, doc::Shape::path,
                                        geom::PathData::from_bezpath(*c.path));
    doc::TextFrame tf{doc::StoryId{7}, {}};
    tf.options.path = doc::PathType{};
    tf.options.path->start = c.start;
    tf.options.path->flip = c.flip;
    on_path.content.kind = tf;
    d = test::document({test::spread(1, {test::page(0, 200, 200)}, {on_path})});
    d.stories.make_mut().insert_or_assign(doc::StoryId{7}, base::Shared<doc::Story>(doc::Story{}));
    const Placed placed{doc::SpreadRef::doc_spread(0), {}};
    // Calls the renderer directly because this page is 200 high, while the fixture's `render`
    // draws 100.
    const auto r = renderer.render(d, cache, std::span(&placed, 1), 200, 200, {}, RenderOptions{});
    ASSERT_TRUE(r);
    // The spaces are not counted: of the line's seven characters, the four blocks are placed.
    EXPECT_EQ(renderer.stats().glyphs, 4u);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      const Spot s = c.spot(c.start + centre_of(blocks[b]), c.flip);
      // A third of an em up from the baseline lies in the block; half an em down, past its descent.
      const geom::Point in{s.at.x + 4 * s.up.x, s.at.y + 4 * s.up.y}, below{s.at.x - 6 * s.up.x, s.at.y - 6 * s.up.y};
      expect_px(test::at(*r, std::uint32_t(in.x), std::uint32_t(in.y)), colours[b % 3], 8);
      expect_px(test::at(*r, std::uint32_t(below.x), std::uint32_t(below.y)), test::kWhite, 8);
    }
  }
}

}  // namespace
}  // namespace vt::render
