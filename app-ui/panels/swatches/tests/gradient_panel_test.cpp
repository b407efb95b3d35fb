// The Gradient panel: the ramp's rules as plain functions (a far drag that only moves two stops, the
// removal past 16 points with three, the midpoint's 13 to 87 %, the place of an added stop, the hit
// test's reach and a pointer far off or NaN), then on the panel kit a plain fill given a gradient,
// a click adding a stop, a stop drag sent once on release, and a swatch dropped on a stop and beside.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>

#include "app-ui/panels/color_panel.h"
#include "app-ui/panels/gradient_panel.h"
#include "app-ui/panels/swatches/swatch_rows.h"
#include "app-ui/tests/panel_kit.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/dnd.h"

namespace vt::app_ui::panels::swatches {
namespace {

using Json = base::json::Value;
using color::Color;
using K = RampSel::Kind;

color::Gradient stops_at(std::initializer_list<float> at) {
  color::Gradient g;
  for (const float o : at) g.stops.push_back(color::GradientStop::make(o, Color::rgb(o, 0, 1 - o)));
  return g;
}

// A 200-point bar from x 106 to 306, its top at y 10 and its bottom at 24; the area ends at y 40.
const RampGeometry k_geo = RampGeometry::of({{100, 0}, {312, k_ramp_height}});

TEST(Ramp, ADragFarBelowMovesTwoStopsAndRemovesTheThirdPastSixteenPoints) {
  const color::Gradient two = stops_at({0, 1}), three = stops_at({0, 0.5f, 1});
  const LiveDrag start{{K::stop, 1}, 0.5f, false};
  const float far = k_geo.area.max.y + 200.0f;
  LiveDrag d = drag_to(two, k_geo, start, {206, far});
  EXPECT_FALSE(d.remove) << "two stops stay two";
  EXPECT_FLOAT_EQ(d.value, 0.5f);
  RampRelease r = ramp_release(two, d.mark, d.remove, d.value);
  ASSERT_EQ(r.stops.size(), 2u);
  EXPECT_NEAR(r.stops[1]["location"].get<double>(), 50.0, 1e-4);
  EXPECT_EQ(r.sel, (RampSel{K::stop, 1}));
  // The threshold on both sides.
  EXPECT_FALSE(drag_to(three, k_geo, start, {206, k_geo.area.max.y + k_remove_below}).remove);
  d = drag_to(three, k_geo, start, {206, k_geo.area.max.y + k_remove_below + 0.5f});
  EXPECT_TRUE(d.remove);
  r = ramp_release(three, d.mark, d.remove, d.value);
  EXPECT_EQ(r.stops.size(), 2u);
  EXPECT_EQ(r.sel, (RampSel{K::stop, 0}));
  EXPECT_NEAR(r.stops[1]["location"].get<double>(), 100.0, 1e-4) << "the third stop took its place";
  // Back up before release: kept.
  EXPECT_FALSE(drag_to(three, k_geo, d, {206, 20}).remove);
}

TEST(Ramp, AMidpointStopsAtThirteenAndEightySevenPercent) {
  const color::Gradient g = stops_at({0.25f, 0.75f});
  const LiveDrag m{{K::midpoint, 0}, 0.5f, false};
  EXPECT_FLOAT_EQ(drag_to(g, k_geo, m, {-1e9f, 5}).value, k_min_midpoint);
  EXPECT_FLOAT_EQ(drag_to(g, k_geo, m, {1e9f, 5}).value, k_max_midpoint);
  EXPECT_NEAR(drag_to(g, k_geo, m, {106 + 0.5f * 200, 5}).value, 0.5f, 1e-6);
  EXPECT_FLOAT_EQ(drag_to(stops_at({0.5f, 0.5f}), k_geo, m, {106, 5}).value, 0.5f) << "stops at one place";
  const RampRelease r = ramp_release(g, m.mark, false, 0.87f);
  EXPECT_NEAR(r.stops[0]["midpoint"].get<double>(), 87.0, 1e-4);
  EXPECT_EQ(r.sel, m.mark);
}

TEST(Ramp, HitTestReachAndPointersFarOff) {
  const color::Gradient g = stops_at({0, 0.5f, 1});
  const float stop = 106 + 100, mid = 106 + 50;  // stop 1; the midpoint after stop 0
  EXPECT_EQ(ramp_hit(g, k_geo, {stop + 6.9f, 30}), (RampSel{K::stop, 1}));
  EXPECT_FALSE(ramp_hit(g, k_geo, {stop + 7.0f, 30}));
  EXPECT_EQ(ramp_hit(g, k_geo, {mid - 5.9f, 5}), (RampSel{K::midpoint, 0}));
  EXPECT_FALSE(ramp_hit(g, k_geo, {mid - 6.0f, 5}));
  EXPECT_FALSE(ramp_hit(g, k_geo, {mid, 30})) << "midpoints only above the bar";
  EXPECT_EQ(ramp_hit(g, k_geo, {stop, 5}), (RampSel{K::stop, 1})) << "above the bar, a stop when no midpoint is near";
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(ramp_hit(g, k_geo, {nan, nan}));
  EXPECT_EQ(k_geo.t(nan), 0.0f);
  EXPECT_EQ(k_geo.t(-1e300), 0.0f);
  EXPECT_EQ(k_geo.t(1e300), 1.0f);
  EXPECT_EQ(k_geo.t(std::numeric_limits<double>::infinity()), 1.0f);
  // An added stop's place once ordered, and its colour from the ramp.
  EXPECT_EQ(added_index(g, 0.3f), 1u);
  EXPECT_EQ(added_index(g, 0.5f), 2u);
  EXPECT_EQ(added_index(g, 1.0f), 3u);
  const Json added = with_stop_at(g, 0.25f);
  ASSERT_EQ(added.size(), 4u);
  EXPECT_EQ(added[3]["color"], color_json(g.sample(0.25f).color));
  EXPECT_NEAR(added[3]["location"].get<double>(), 25.0, 1e-4);
  EXPECT_EQ(added[3]["midpoint"], 50.0);
}

struct GradientPanel : ::testing::Test {
  kit::PanelKit k;
  void SetUp() override {
    k.body([this](ui::Area& area) {
      ImGui::SetCursorScreenPos({10, 10});
      gradient_panel(k.app, area);
    });
  }
  const doc::Document& doc() const { return *std::as_const(k.app.session).active()->doc; }
  const doc::Item& rect() const { return *doc().item(std::as_const(k.app.session).active()->selection.items.front()); }
  RampGeometry ramp() {
    const std::optional<ui::Rect> r = k.find("Gradient Ramp");
    EXPECT_TRUE(r);
    return RampGeometry::of(r.value_or(ui::Rect{}));
  }
  std::vector<kit::Ran> one_gradient() {
    std::vector<kit::Ran> runs = k.take_runs();
    EXPECT_EQ(runs.size(), 1u);
    if (!runs.empty()) {
      EXPECT_EQ(runs[0].id, "object.gradient");
    }
    return runs;
  }
};

TEST_F(GradientPanel, APlainFillGetsAGradientFromTheThumbnail) {
  k.open_filled_rectangle("Brand Red");
  ASSERT_TRUE(k.click("Gradient Thumbnail"));
  const std::vector<kit::Ran> runs = one_gradient();
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].params, (Json{{"target", "fill"}}));
  k.step(2);
  EXPECT_TRUE(color::resolve_gradient(*doc().swatches, rect().fill->swatch));
}

TEST_F(GradientPanel, AClickBelowTheBarAddsAStopAndADragIsSentOnceOnRelease) {
  k.open_filled_rectangle("Sky");
  const RampGeometry geo = ramp();
  k.click(ui::Vec2{geo.bar.min.x + geo.bar.width() * 0.5f, geo.bar.max.y + 12});
  std::vector<kit::Ran> runs = one_gradient();
  ASSERT_FALSE(runs.empty());
  ASSERT_EQ(runs[0].params["stops"].size(), 3u);
  EXPECT_NEAR(runs[0].params["stops"][2]["location"].get<double>(), 50.0, 1.0);
  k.step(2);
  EXPECT_EQ(grad_sel(k.harness.tk), (RampSel{K::stop, 1})) << "the new stop, once ordered";
  const color::Gradient* g = color::resolve_gradient(*doc().swatches, rect().fill->swatch);
  ASSERT_TRUE(g && g->stops.size() == 3u);
  // Drag the middle stop to a quarter: nothing until the release, then one command.
  const ui::Vec2 from{geo.bar.min.x + geo.bar.width() * g->stops[1].offset, geo.bar.max.y + 10};
  const ui::Vec2 to{geo.bar.min.x + geo.bar.width() * 0.25f, from.y};
  k.frame({ui::event::PointerMoved{from}});
  k.frame({ui::event::PointerButton{from, 0, true, {}}});
  for (int i = 1; i <= 4; ++i) k.frame({ui::event::PointerMoved{{from.x + (to.x - from.x) * float(i) / 4, from.y}}});
  EXPECT_TRUE(k.take_runs().empty());
  k.frame({ui::event::PointerButton{to, 0, false, {}}});
  k.step(2);
  runs = one_gradient();
  ASSERT_FALSE(runs.empty());
  EXPECT_NEAR(runs[0].params["stops"][1]["location"].get<double>(), 25.0, 1.0);
}

TEST_F(GradientPanel, ASwatchDroppedOnAStopReplacesItsColourAndBesideAddsOne) {
  k.open_filled_rectangle("Sky");
  const RampGeometry geo = ramp();
  const auto drop = [&](float x) {
    // Pressed outside the ramp, as on a swatch row, and let go over it.
    const ui::Vec2 row{x, geo.area.max.y + 150}, at{x, geo.bar.max.y + 4};
    k.frame({ui::event::PointerMoved{row}});
    k.frame({ui::event::PointerButton{row, 0, true, {}}});
    ui::dnd::start(k.harness.tk, SwatchDrag{"Brand Red"});
    k.frame({ui::event::PointerMoved{at}});
    k.frame({ui::event::PointerMoved{at}});
    k.frame({ui::event::PointerButton{at, 0, false, {}}});
    k.step(2);
  };
  drop(geo.bar.max.x - 1);
  std::vector<kit::Ran> runs = one_gradient();
  ASSERT_FALSE(runs.empty());
  const Json& on_stop = runs[0].params["stops"];
  ASSERT_EQ(on_stop.size(), 2u);
  EXPECT_EQ(on_stop[1]["swatch"], "Brand Red");
  EXPECT_FALSE(on_stop[1].contains("color"));
  EXPECT_EQ(grad_sel(k.harness.tk), (RampSel{K::stop, 1}));
  drop(geo.bar.min.x + geo.bar.width() * 0.4f);
  runs = one_gradient();
  ASSERT_FALSE(runs.empty());
  const Json& beside = runs[0].params["stops"];
  ASSERT_EQ(beside.size(), 3u);
  EXPECT_EQ(beside[2]["swatch"], "Brand Red");
  EXPECT_NEAR(beside[2]["location"].get<double>(), 40.0, 1.0);
  EXPECT_EQ(grad_sel(k.harness.tk), (RampSel{K::stop, 1}));
}

TEST_F(GradientPanel, ARightClickOnAStopOpensItsColourAndAPickThereRecoloursOnlyThatStop) {
  k.open_filled_rectangle("Sky");
  const RampGeometry geo = ramp();
  const color::Gradient* g = color::resolve_gradient(*doc().swatches, rect().fill->swatch);
  ASSERT_TRUE(g && g->stops.size() == 2u);
  // Below the bar between the stops is no stop: no menu.
  k.click(ui::Vec2{geo.bar.min.x + geo.bar.width() * 0.5f, geo.bar.max.y + 10}, 1);
  EXPECT_FALSE(k.find("Stop Color:"));
  k.click(ui::Vec2{790, 590});
  k.step(2);
  (void)k.take_runs();
  const Json old_first = stops_json(*g)[0];
  k.click(ui::Vec2{geo.stop_x(*g, 1), geo.bar.max.y + 10}, 1);
  ASSERT_TRUE(k.find("Stop Color:")) << "the stop's menu";
  EXPECT_EQ(grad_sel(k.harness.tk), (RampSel{K::stop, 1}));
  EXPECT_TRUE(k.take_runs().empty()) << "opening the menu changes nothing";
  // The colour button opens the toolkit's picker; a click at the top left of its square is white.
  ASSERT_TRUE(k.click("Stop Color:"));
  const ImGuiWindow* picker = nullptr;
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if ((w->Flags & ImGuiWindowFlags_Popup) && w->WasActive) picker = w;
  ASSERT_TRUE(picker);
  k.click(ui::Vec2{picker->DC.CursorStartPos.x + 2, picker->DC.CursorStartPos.y + 2});
  const std::vector<kit::Ran> runs = one_gradient();
  ASSERT_FALSE(runs.empty());
  const Json& stops = runs[0].params["stops"];
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[0], old_first) << "the other stop as it was";
  ASSERT_TRUE(stops[1].contains("color"));
  const std::optional<Color> picked = Color::from_hex(stops[1]["color"].get<std::string>());
  ASSERT_TRUE(picked);
  const color::Float3 rgb = picked->to_rgb();
  for (const float c : rgb) EXPECT_GT(c, 0.9f) << stops[1]["color"].get<std::string>();
}

}  // namespace
}  // namespace vt::app_ui::panels::swatches
