// The Tabs panel: where its window goes over a text frame as a pure function of the frame's
// transform (plain, zoom 2, turned, skewed, vertical), and on the panel kit over a real session the
// ruler's and the controls' edits, each one command whose result picks the selection, each taken
// back by one undo.

#include <gtest/gtest.h>
#include <imgui.h>

#include "app-ui/panels/dock/tabs_placement.h"
#include "app-ui/panels/tabs/panel.h"
#include "app-ui/panels/tabs/ruler.h"
#include "app-ui/tests/panel_kit.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"

namespace vt::app_ui::panels::tabs {
namespace {

using Json = base::json::Value;

struct TabsPanel : ::testing::Test {
  kit::PanelKit k;
  void SetUp() override {
    k.body([this](ui::Area& area) {
      ImGui::SetCursorScreenPos({10, 10});
      ImGui::BeginChild("panel", {600, 300});
      show(k.app, area);
      ImGui::EndChild();
    });
  }
  Json get() {
    const engine::CmdResult r = k.app.session.execute("type.tabs.get", Json::object());
    EXPECT_TRUE(r) << (r ? std::string() : r.error().text());
    return r ? *r : Json::object();
  }
  std::vector<double> positions() {
    std::vector<double> out;
    const Json now = get();
    for (const Json& t : now["tabs"]) out.push_back(t["position"].get<double>());
    return out;
  }
  dock::TabsPanelState state() {
    const auto* s = k.harness.tk.memory().persisted<dock::TabsPanelState>(dock::tabs_state_key());
    return s ? *s : dock::TabsPanelState{};
  }
  /// The screen x of a position on the ruler as drawn, fitted to its width.
  float x_of(double position) {
    const ui::Rect r = *k.find("Tab Ruler");
    const double w = column_width(get()["width"].get<double>());
    return float(r.min.x + 10.0 + position * (r.width() - 20.0) / w);
  }
  float strip_y() { return k.find("Tab Ruler")->min.y + 8.0f; }
  /// Exactly one command ran, `id`; one undo gives back `before`.
  void one_step(const char* id, const std::vector<double>& before) {
    const std::vector<kit::Ran> runs = k.take_runs();
    ASSERT_EQ(runs.size(), 1u) << id;
    EXPECT_EQ(runs[0].id, id);
    EXPECT_TRUE(runs[0].outcome) << id;
    const std::vector<double> after = positions();
    ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
    EXPECT_EQ(positions(), before) << id << " undone by one step";
    ASSERT_TRUE(k.app.run("edit.redo", Json::object()));
    EXPECT_EQ(positions(), after);
    (void)k.take_runs();
    k.step(2);
  }
};

TEST_F(TabsPanel, WithoutTextOnlyTheLabelShows) {
  k.step(2);
  EXPECT_TRUE(k.find("Select text or a text frame."));
  EXPECT_FALSE(k.find("Tab Ruler"));
}

TEST_F(TabsPanel, TheRulerAddsMovesAndRemovesEachInOneCommand) {
  k.open_swatch_document();
  k.text_frame({100, 100, 400, 300}, "a\tb\tc");
  k.step(3);
  (void)k.take_runs();
  ASSERT_TRUE(k.find("Tab Ruler"));
  // A click on the empty strip adds a stop at the snapped position and selects it.
  k.click({x_of(72.2), strip_y()});
  one_step("type.tabs.add", {});
  ASSERT_EQ(positions().size(), 1u);
  EXPECT_NEAR(positions()[0], 72.0, 0.5);
  const double at = positions()[0];
  EXPECT_EQ(state().selected, 0u) << "the selection from the result's index";
  // A drag of the stop is one move however many frames it takes.
  k.drag({x_of(at), strip_y()}, {x_of(at + 36), strip_y()});
  one_step("type.tabs.move", {at});
  EXPECT_NEAR(positions()[0], at + 36, 0.5);
  const double moved = positions()[0];
  // Pulled well below the ruler and let go: removed, and the selection gone.
  const float below = k.find("Tab Ruler")->max.y + 40.0f;
  k.drag({x_of(moved), strip_y()}, {x_of(moved), below});
  one_step("type.tabs.remove", {moved});
  EXPECT_TRUE(positions().empty());
  EXPECT_FALSE(state().selected);
}

TEST_F(TabsPanel, TheControlsAddChangeRepeatAndClear) {
  k.open_swatch_document();
  k.text_frame({100, 100, 400, 300}, "a\tb");
  k.step(3);
  (void)k.take_runs();
  // An alignment with no stop selected only changes what new stops get.
  ASSERT_TRUE(k.click("Right-aligned tab"));
  EXPECT_TRUE(k.take_runs().empty());
  EXPECT_EQ(state().new_align, std::uint8_t(doc::TabAlign::right));
  // 72 typed with no stop selected adds one there with that alignment, selected.
  ASSERT_TRUE(k.enter("X:", "72"));
  k.step(2);
  one_step("type.tabs.add", {});
  EXPECT_EQ(positions(), (std::vector<double>{72.0}));
  EXPECT_EQ(get()["tabs"][0]["align"], "right");
  EXPECT_EQ(state().selected, 0u);
  // With it selected, an alignment changes the stop.
  ASSERT_TRUE(k.click("Centered tab"));
  k.step(2);
  {
    const std::vector<kit::Ran> runs = k.take_runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].params, (Json{{"index", 0}, {"align", "center"}}));
    EXPECT_EQ(get()["tabs"][0]["align"], "center");
  }
  // The menu: Repeat Tab fills the column at that distance, Delete Tab and Clear All drop it.
  ASSERT_TRUE(k.click("\xE2\x98\xB0"));
  ASSERT_TRUE(k.click("Repeat Tab"));
  k.step(2);
  one_step("type.tabs.repeat", {72.0});
  EXPECT_GT(positions().size(), 1u);
  EXPECT_EQ(positions()[1], 144.0);
  EXPECT_TRUE(state().selected);
  const std::vector<double> repeated = positions();
  ASSERT_TRUE(k.click("\xE2\x98\xB0"));
  ASSERT_TRUE(k.click("Clear All"));
  k.step(2);
  one_step("type.tabs.clear", repeated);
  EXPECT_TRUE(positions().empty());
  EXPECT_FALSE(state().selected);
  ASSERT_TRUE(k.click("\xE2\x98\xB0"));
  for (const char* off : {"Delete Tab", "Repeat Tab"}) {
    bool seen = false;
    for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
      if (n.label == off) {
        seen = true;
        EXPECT_EQ(n.enabled, false) << off;
      }
    EXPECT_TRUE(seen) << off;
  }
  ASSERT_TRUE(k.click("Reset Indents"));
  k.step(2);
  const std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "type.para");
  EXPECT_EQ(runs[0].params["attrs"], (Json{{"leftIndent", 0}, {"firstLineIndent", 0}, {"rightIndent", 0}}));
}

TEST_F(TabsPanel, AnIndentMarkerDragSetsTheIndentInOneCommand) {
  k.open_swatch_document();
  k.text_frame({100, 100, 400, 300}, "a");
  k.step(3);
  (void)k.take_runs();
  const float band = k.find("Tab Ruler")->max.y - 4.0f;
  k.drag({x_of(0), band}, {x_of(30), band});
  const std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "type.para");
  EXPECT_NEAR(get()["leftIndent"].get<double>(), 30.0, 0.5);
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  EXPECT_EQ(get()["leftIndent"].get<double>(), 0.0);
}

// The placement from the query's frame and column, through the document and a view.
struct Placed : ::testing::Test {
  kit::PanelKit k;
  doc::ItemId frame;
  void SetUp() override {
    k.open_swatch_document();
    frame = k.text_frame({100, 100, 400, 300}, "text");
  }
  std::optional<ColumnOnScreen> at(double zoom, std::uint8_t turns = 0) {
    const engine::CmdResult got = k.app.session.execute("type.tabs.get", Json::object());
    EXPECT_TRUE(got);
    std::array<double, 4> column{};
    for (std::size_t i = 0; i < 4; ++i) column[i] = (*got)["column"][i].get<double>();
    EXPECT_EQ((*got)["frame"].get<std::uint64_t>(), frame.value);
    const doc::Document& d = *std::as_const(k.app.session).active()->doc;
    state::View view;
    view.origin = {0.0, 0.0};
    view.zoom = zoom;
    view.rotation = turns;
    const ui::Rect canvas{{0, 40}, {1200, 900}};
    return column_on_screen(d, frame, column, engine::CanvasLayout::make(d, false), canvas::Xf::make(canvas, view));
  }
};

TEST_F(Placed, APlainFrameIsPlacedAboveItsColumnAtEveryZoom) {
  const auto one = at(1.0), two = at(2.0);
  ASSERT_TRUE(one);
  ASSERT_TRUE(two);
  EXPECT_NEAR(two->right - two->left, 2.0f * (one->right - one->left), 0.01f);
  EXPECT_GT(two->top, one->top);
  const dock::TabsPlacement p = placement(*two, std::nullopt);
  EXPECT_FLOAT_EQ(p.x, two->left - 20.0f);
  EXPECT_FLOAT_EQ(p.width, std::max(two->right - two->left + 40.0f, 560.0f));
  EXPECT_FLOAT_EQ(p.y, std::max(two->top - 98.0f, 30.0f)) << "90 guessed without a height";
  struct Case {
    ColumnOnScreen c;
    std::optional<float> height;
    dock::TabsPlacement want;
  };
  const Case cases[] = {
      {{100, 400, 300}, 120.0f, {80, 172, 560}},  {{100, 800, 300}, 120.0f, {80, 172, 740}},
      {{100, 619, 300}, 120.0f, {80, 172, 560}},  {{100, 621, 300}, 120.0f, {80, 172, 561}},
      {{100, 400, 100}, 120.0f, {80, 30, 560}},   {{100, 400, 128}, std::nullopt, {80, 30, 560}},
      {{100, 400, 129}, std::nullopt, {80, 31, 560}},
  };
  for (const Case& c : cases) EXPECT_EQ(placement(c.c, c.height), c.want) << c.c.right << "," << c.c.top;
  // With the ruler's zero seen 28 right of the window's edge, the window stands 28 left of the
  // column and as much wider on the right.
  EXPECT_EQ(placement({100, 800, 300}, 120.0f, 28.0f), (dock::TabsPlacement{72, 172, 756}));
  EXPECT_EQ(placement({100, 400, 300}, 120.0f, 28.0f), (dock::TabsPlacement{72, 172, 560}));
  // Inside a 1000 × 900 main window: a top past 900 less the height comes back, and so does a
  // right edge past the window's; one inside stays.
  struct Inside {
    dock::TabsPlacement p;
    std::optional<float> height;
    dock::TabsPlacement want;
  };
  const Inside inside[] = {
      {{80, 881, 560}, 120.0f, {80, 780, 560}}, {{80, 780, 560}, 120.0f, {80, 780, 560}},
      {{80, 779, 560}, 120.0f, {80, 779, 560}}, {{80, 2000, 560}, std::nullopt, {80, 810, 560}},
      {{500, 300, 560}, 120.0f, {440, 300, 560}}, {{440, 300, 560}, 120.0f, {440, 300, 560}},
      {{-20, 300, 560}, 120.0f, {0, 300, 560}},  {{80, 300, 1200}, 120.0f, {0, 300, 1200}},
      {{80, 881, 560}, 890.0f, {80, 30, 560}},
  };
  for (const Inside& c : inside)
    EXPECT_EQ(kept_inside(c.p, c.height, {1000.0f, 900.0f}), c.want) << c.p.x << "," << c.p.y;
}

TEST_F(Placed, TurnedSkewedMirroredOrVerticalFramesAreRefused) {
  ASSERT_TRUE(at(2.0));
  EXPECT_FALSE(at(2.0, 1)) << "a view turned a quarter";
  struct Case {
    const char* id;
    Json params;
  };
  for (const Case& c : {Case{"transform.rotate", Json{{"angle", 30}}}, Case{"transform.shear", Json{{"angle", 20}}},
                        Case{"transform.rotate", Json{{"angle", 180}}}, Case{"type.storyDirection", Json{{"vertical", true}}}}) {
    k.select({frame});
    ASSERT_TRUE(k.app.run(c.id, c.params)) << c.id;
    EXPECT_FALSE(at(2.0)) << c.id << " " << c.params.dump();
    ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
    ASSERT_TRUE(at(2.0)) << "undone";
  }
  // Level within half a point: a hair of a turn is still placed, a little more is not.
  for (const auto& [angle, placed] : {std::pair{0.05, true}, std::pair{0.2, false}}) {
    k.select({frame});
    ASSERT_TRUE(k.app.run("transform.rotate", Json{{"angle", angle}}));
    EXPECT_EQ(at(1.0).has_value(), placed) << angle;
    ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  }
}

}  // namespace
}  // namespace vt::app_ui::panels::tabs
