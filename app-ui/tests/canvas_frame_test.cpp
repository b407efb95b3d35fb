// The canvas frame on a recording painter: the layout's rectangles (bars, rulers, a turned view),
// the painting order from the background to the cursor with every later layer's seam in its place,
// the screen modes (preview clips the picture to the pages; presentation is black, one spread, a
// click a spread), the paper colour, a frame without a document, and the frame inside the
// main-window object's own layout: "ui.inspect" reports the canvas rectangle and "ui.pointer"
// maps window points through it.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app-ui/canvas/cover.h"
#include "app-ui/canvas/view.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/tests/canvas_frame_kit.h"

namespace vt::app_ui::canvas::frame_testing {
namespace {

struct RectCase {
  const char* name;
  bool bars, rulers;
  std::uint8_t turns;
  ui::Rect widget, content, canvas;
};

const RectCase k_rects[] = {
    {"bars and rulers", true, true, 0, {{0, 0}, {990, 690}}, {{15, 15}, {990, 690}}, {{15, 15}, {990, 690}}},
    {"no bars", false, true, 0, {{0, 0}, {1000, 700}}, {{15, 15}, {1000, 700}}, {{15, 15}, {1000, 700}}},
    {"no rulers", true, false, 0, {{0, 0}, {990, 690}}, {{0, 0}, {990, 690}}, {{0, 0}, {990, 690}}},
    // A quarter turn exchanges width and height about the centre (495, 345).
    {"a quarter turn", true, false, 1, {{0, 0}, {990, 690}}, {{0, 0}, {990, 690}}, {{150, -150}, {840, 840}}},
    {"half a turn keeps the rectangle", true, false, 2, {{0, 0}, {990, 690}}, {{0, 0}, {990, 690}}, {{0, 0}, {990, 690}}},
};

TEST(CanvasFrame, LayoutRectanglesMakeRoomForBarsAndRulersAndTurnWithTheView) {
  for (const RectCase& c : k_rects) {
    SCOPED_TRACE(c.name);
    const FrameRects r = frame_rects(k_available, c.bars, c.rulers, c.turns);
    EXPECT_EQ(r.widget, c.widget);
    EXPECT_EQ(r.content, c.content);
    EXPECT_EQ(r.canvas, c.canvas);
  }
}

/// The painted lines from the content clip on, each named by what it paints, runs of one name kept once.
std::vector<std::string> layers_of(CanvasFrame& t) {
  const std::string workspace = Recording::colour(ui::to_straight(theme::Tokens::get(t.f.tk).workspace_bg));
  const auto start = std::find_if(t.painted.lines.begin(), t.painted.lines.end(),
                                  [](const std::string& l) { return l.starts_with("clip 15 15"); });
  std::vector<std::string> out;
  for (auto it = start; it != t.painted.lines.end(); ++it) {
    const std::string& l = *it;
    std::string name = l.substr(0, l.find(' '));
    if (l.starts_with("fill") && l.ends_with(workspace)) name = "background";
    else if (l.starts_with("fill") && l.ends_with("#000000ff")) name = "shadow";
    else if (l.starts_with("fill") && l.ends_with("#ffffffff")) name = "paper";
    else if (l.starts_with("quad")) name = "texture";
    else if (l.starts_with("stroke") && l.ends_with("#4a4a4aff closed")) name = "outline";
    else if (l.starts_with("[")) name = l;
    if (out.empty() || out.back() != name) out.push_back(name);
  }
  return out;
}

/// The fills drawn whole, each once: with the cut on, those the texture partly hides come in
/// pieces around it (canvas_cover_test.cpp and the window test check that picture).
struct WholeFills {
  WholeFills() { cover::set_enabled(false); }
  ~WholeFills() { cover::set_enabled(true); }
};

TEST(CanvasFrame, PaintsItsLayersInOrderFromTheBackgroundToTheCursor) {
  const WholeFills whole;
  CanvasFrame t;
  t.open(2);
  t.selection_bounds = ui::Rect{{100, 100}, {200, 200}};
  t.frame({move(400, 300)});
  t.frame({});
  const std::vector<std::string> want{"clip", "background", "shadow", "paper", "texture", "[separations]",
                                      "outline", "[guides]", "[frames]", "[selection]", "[tool overlays]",
                                      "[ime]", "unclip", "[rulers]", "clip", "[taskbar]", "unclip"};
  // The rulers lie outside the content rectangle: they are drawn outside its clip.
  EXPECT_EQ(layers_of(t), want);
  // Hidden characters when their switch is on, after the frame edges.
  t.app().state.hidden_characters = true;
  t.frame({});
  const std::vector<std::string> got = layers_of(t);
  EXPECT_EQ(std::find(got.begin(), got.end(), "[hidden characters]") - std::find(got.begin(), got.end(), "[frames]"), 1);
  // The scroll bars come before the canvas, in the available area's clip.
  EXPECT_EQ(t.painted.lines.front(), "clip 0 0 1000 700");
}

// A host with no renderer (the headless program) draws the canvas without the layers that only
// paint: the frame edges would compose every story in view for nothing.
TEST(CanvasFrame, WithoutDrawingLayersThePaintOnlyLayersAreLeftOut) {
  CanvasFrame t;
  t.open(2);
  t.app().state.hidden_characters = true;
  t.frame({});
  t.painted.lines.clear();
  t.f.tk.begin_frame(ui::RawInput::of({}));
  input::begin_frame(t.app(), t.f.tk);
  ui::Painter painter(t.painted, 1.0f, k_available);
  show_into(t.app(), t.f.tk, k_available, painter, &t.store, false, false);
  t.f.tk.end_frame();
  const std::vector<std::string> got = layers_of(t);
  for (const char* absent : {"[guides]", "[frames]", "[hidden characters]"})
    EXPECT_EQ(std::count(got.begin(), got.end(), absent), 0) << absent;
  for (const char* present : {"[selection]", "[tool overlays]", "[rulers]"})
    EXPECT_EQ(std::count(got.begin(), got.end(), present), 1) << present;
}

TEST(CanvasFrame, ShadowsFallOneAndAHalfPointsAndThumbsLightUpUnderThePointer) {
  const WholeFills whole;
  CanvasFrame t;
  t.open(4);
  t.frame({move(400, 300)});
  const engine::CanvasLayout layout = engine::CanvasLayout::make(*t.app().session.active()->doc, false);
  const ui::Rect r = t.xf().rect(layout.slots[0].bounds);
  const std::string shadow = fmt::format("fill {} {} {} {} #000000ff", r.min.x + 1.5f, r.min.y + 1.5f, r.max.x + 1.5f, r.max.y + 1.5f);
  EXPECT_EQ(std::count(t.painted.lines.begin(), t.painted.lines.end(), shadow), 1);
  // The text token scaled by 0.35 at rest and 0.6 under the pointer (channel × factor + 0.5).
  const ui::Premul text = theme::Tokens::get(t.f.tk).text;
  const auto scaled = [&](float f) {
    const auto ch = [f](std::uint8_t v) { return static_cast<std::uint8_t>(std::fmin(std::floor(v * f + 0.5f), 255.0f)); };
    return Recording::colour(ui::to_straight({ch(text.r), ch(text.g), ch(text.b), ch(text.a)}));
  };
  const auto thumbs = [&](const std::string& colour) {
    return std::count_if(t.painted.lines.begin(), t.painted.lines.end(),
                         [&](const std::string& l) { return l.starts_with("fill") && l.ends_with(colour); });
  };
  EXPECT_EQ(thumbs(scaled(0.35f)), 2);
  t.frame({move(995, 300)});
  EXPECT_EQ(thumbs(scaled(0.35f)), 1);
  EXPECT_EQ(thumbs(scaled(0.6f)), 1);
}

TEST(CanvasFrame, TheTextureIsOneQuadThroughTheTransformWithAWhiteTint) {
  CanvasFrame t;
  t.open(1);
  t.frame({});
  t.frame({});
  const CanvasCache& c = t.app().canvas_cache;
  ASSERT_TRUE(c.texture && c.shown);
  const Xf xf = t.xf();
  const ui::Vec2 a = xf.to_screen(c.shown->origin[0], c.shown->origin[1]);
  const ui::Vec2 b = xf.to_screen(c.shown->origin[0] + c.shown->size[0] / c.shown->zoom,
                                  c.shown->origin[1] + c.shown->size[1] / c.shown->zoom);
  const std::string quad = fmt::format("quad {} {} {} {} {} uv 1 0 #ffffffff", c.texture->id(), a.x, a.y, b.x, b.y);
  // Drawn in pieces under clips, each piece is the same quad.
  const std::string of_texture = fmt::format("quad {} ", c.texture->id());
  const auto texture_quads = std::count_if(t.painted.lines.begin(), t.painted.lines.end(),
                                           [&](const std::string& l) { return l.starts_with(of_texture); });
  EXPECT_GE(texture_quads, 1);
  EXPECT_EQ(std::count(t.painted.lines.begin(), t.painted.lines.end(), quad), texture_quads);
  const WholeFills whole;
  t.frame({});
  EXPECT_EQ(std::count(t.painted.lines.begin(), t.painted.lines.end(), quad), 1);
}

TEST(CanvasFrame, PreviewClipsThePictureToEachSpreadsPagesAndDrawsNoGuidesOrFrames) {
  CanvasFrame t;
  t.open(2);
  t.frame({});
  t.app().state.screen_mode = state::ScreenMode::preview;
  t.frame({});
  const std::vector<std::string> got = layers_of(t);
  EXPECT_EQ(std::count(got.begin(), got.end(), "texture"), 2);
  for (const char* absent : {"[guides]", "[frames]"}) EXPECT_EQ(std::count(got.begin(), got.end(), absent), 0) << absent;
  for (const char* present : {"[selection]", "[tool overlays]"}) EXPECT_EQ(std::count(got.begin(), got.end(), present), 1) << present;
  // Each quad sits in a clip of its spread's pages on screen.
  const engine::CanvasLayout layout = engine::CanvasLayout::make(*t.app().session.active()->doc, false);
  const ui::Rect page = t.xf().rect(layout.slots[0].bounds);
  const std::string clip = fmt::format("clip {} {} {} {}", std::fmax(page.min.x, 15.0f), std::fmax(page.min.y, 15.0f),
                                       std::fmin(page.max.x, 990.0f), std::fmin(page.max.y, 690.0f));
  const auto at = std::find(t.painted.lines.begin(), t.painted.lines.end(), clip);
  ASSERT_NE(at, t.painted.lines.end());
  EXPECT_TRUE((at + 1)->starts_with("quad"));
}

TEST(CanvasFrame, PresentationIsBlackShowsOneSpreadAndAClickSteps) {
  CanvasFrame t;
  t.open(3);
  t.frame({});
  t.app().state.screen_mode = state::ScreenMode::presentation;
  t.frame({move(500, 350)});
  // No bars and no rulers: the whole area is the canvas, filled black, one spread's shadow and paper.
  EXPECT_EQ(t.app().canvas_rect, k_available);
  EXPECT_EQ(t.painted.lines.front(), "clip 0 0 1000 700");
  EXPECT_EQ(t.painted.lines[1], "fill 0 0 1000 700 #000000ff");
  EXPECT_EQ(std::count_if(t.painted.lines.begin(), t.painted.lines.end(),
                          [](const std::string& l) { return l.ends_with("#ffffffff") && l.starts_with("fill"); }),
            1);
  // Nothing but the separations of the later layers: no guides, frames, selection, overlays or rulers.
  for (const std::string& l : t.painted.lines) {
    if (l.starts_with("[")) {
      EXPECT_EQ(l, "[separations]");
    }
  }
  const auto page = [&] { return view::current_page(t.app()); };
  ASSERT_EQ(page(), 0u);
  t.frame({press(500, 350)});
  t.frame({release(500, 350)});
  EXPECT_EQ(page(), 1u);
  t.frame({press(500, 350, 0, k_shift)});
  t.frame({release(500, 350, 0, k_shift)});
  EXPECT_EQ(page(), 0u);
}

TEST(CanvasFrame, PaperIsTheDocumentsPaperSwatchOrWhiteWithoutOne) {
  CanvasFrame t;
  t.open(1);
  doc::Document d = *t.app().session.active()->doc;
  auto& swatches = d.swatches_mut();
  const auto paper = std::find_if(swatches.begin_mut(), swatches.end_mut(), [](const auto& s) { return s.name == "[Paper]"; });
  ASSERT_NE(paper, swatches.end_mut());
  // Pure red keeps its channels through any RGB working space; the alpha is forced opaque.
  paper->value = color::SwatchPaper{color::Color::rgb(1.0f, 0.0f, 0.0f)};
  const ui::Premul red = paper_color(d);
  EXPECT_EQ(red.r, 255);
  EXPECT_EQ(red.a, 255);
  EXPECT_LT(red.g, 40);
  swatches.erase(std::find_if(swatches.begin(), swatches.end(), [](const auto& s) { return s.name == "[Paper]"; }));
  EXPECT_EQ(paper_color(d), (ui::Premul{255, 255, 255, 255}));
}

TEST(CanvasFrame, WithoutADocumentTheWidgetTakesInputButNothingIsPainted) {
  CanvasFrame t;
  t.frame({move(400, 300), press(400, 300), release(400, 300)});
  EXPECT_EQ(t.app().canvas_rect, (ui::Rect{{15, 15}, {1000, 700}}));
  EXPECT_TRUE(t.painted.lines.empty());
  EXPECT_TRUE(t.seen->empty());
}

TEST(CanvasFrame, ANewDocumentsViewIsFittedToItsSpreadInItsFirstFrame) {
  CanvasFrame t;
  t.open(1);
  ASSERT_FALSE(t.app().view() && t.app().view()->fitted);
  t.frame({});
  ASSERT_TRUE(t.app().view());
  EXPECT_TRUE(t.app().view()->fitted);
  // The Letter page fits the 675 points of height with 40 points above and below.
  EXPECT_NEAR(t.app().view()->zoom, (675.0 - 80.0) / 792.0, 1e-9);
}

TEST(CanvasFrame, InTheObjectsOwnFrameTheCanvasRectangleIsReportedAndWindowPointsAreMapped) {
  CanvasFrame t;
  t.open(1);
  t.f.start();
  t.f.frame();
  const Json inspected = t.f.control("ui.inspect").get();
  ASSERT_TRUE(inspected["ok"].get<bool>()) << inspected.dump();
  // The Null toolkit's window is 1280 × 800: with bars and rulers the canvas runs from (15, 15) to
  // (1270, 790), reported as its corner and size.
  EXPECT_EQ(inspected["result"]["canvasRect"], Json::array({15.0, 15.0, 1255.0, 775.0}));
  const Json answer = t.f.control("ui.pointer", Json{{"events", Json::array({Json{{"kind", "move"}, {"x", 100.0},
                                                                                   {"y", 200.0}, {"space", "screen"}}})}})
                          .get();
  ASSERT_TRUE(answer["ok"].get<bool>()) << answer.dump();
  ASSERT_FALSE(t.seen->empty());
  const geom::Point want = t.xf().to_canvas(100.0f, 200.0f);
  EXPECT_DOUBLE_EQ(t.seen->back().pos.x, want.x);
  EXPECT_DOUBLE_EQ(t.seen->back().pos.y, want.y);
}

}  // namespace
}  // namespace vt::app_ui::canvas::frame_testing
