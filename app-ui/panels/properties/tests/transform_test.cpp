// The Transform and Ruler Guide sections: X, Y, W, H at every reference point, the one command a
// frame's commits make with the constrain rule at its zero edge, the guide's value from its own
// ruler origin and its move back to spread coordinates, and both sections in the Properties panel
// over a real session, each gesture one undo step.

#include <gtest/gtest.h>
#include <imgui.h>

#include "app-ui/chrome/controls/guide.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/properties/tests/object_kit.h"
#include "app-ui/panels/properties/transform.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "doc/selection.h"
#include "engine/session.h"

namespace vt::app_ui::panels::properties::object {
namespace {

using Json = base::json::Value;
using kit::node;

// [SECTION] Pure rules

TEST(TransformGeometry, EveryReferencePointOfTheBoundsAndTheSameBox) {
  const std::array<double, 4> b{10, 20, 110, 70};
  const double xs[3] = {10, 60, 110}, ys[3] = {20, 45, 70};
  for (std::uint8_t ref = 0; ref < 9; ++ref)
    EXPECT_EQ(geometry_at(b, ref), (Geometry{xs[ref % 3], ys[ref / 3], 100, 50})) << int(ref);
  EXPECT_EQ(geometry_at(b, 200), geometry_at(b, 8)) << "past 8 reads as the bottom right";
}

TEST(TransformGeometry, OneCommandAFrameWithTheConstrainRule) {
  const Geometry shown{10, 20, 100, 50};
  const Geometry flat{10, 20, 100, 0};
  struct Case {
    const char* what;
    GeometryEdit edit;
    Geometry shown;
    bool constrain;
    std::optional<Json> want;
  };
  const Case cases[] = {
      {"W constrained", {.width = 200}, shown, true, Json{{"width", 200.0}, {"height", 100.0}, {"ref", 4}}},
      {"H constrained", {.height = 25}, shown, true, Json{{"height", 25.0}, {"width", 50.0}, {"ref", 4}}},
      {"W free", {.width = 200}, shown, false, Json{{"width", 200.0}, {"ref", 4}}},
      {"H of a zero height", {.height = 30}, flat, true, Json{{"height", 30.0}, {"ref", 4}}},
      {"W over a zero height", {.width = 30}, flat, true, Json{{"width", 30.0}, {"height", 0.0}, {"ref", 4}}},
      {"W of a zero width", {.width = 30}, Geometry{0, 0, 0, 40}, true, Json{{"width", 30.0}, {"ref", 4}}},
      {"W and H both typed", {.width = 300, .height = 10}, shown, true, Json{{"width", 300.0}, {"height", 10.0}, {"ref", 4}}},
      {"X and Y", {.x = -5, .y = 7}, shown, true, Json{{"x", -5.0}, {"y", 7.0}, {"ref", 4}}},
      {"nothing", {}, shown, true, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(geometry_command(c.edit, c.shown, c.constrain, 4), c.want) << c.what;
}

TEST(ReferencePointProxy, PointsSitInThirdsRowByRow) {
  const ui::Rect r{{5, 10}, {35, 40}};
  EXPECT_EQ(ref_point_centre(r, 0), (ui::Vec2{10, 15}));
  EXPECT_EQ(ref_point_centre(r, 4), (ui::Vec2{20, 25}));
  EXPECT_EQ(ref_point_centre(r, 5), (ui::Vec2{30, 25}));
  EXPECT_EQ(ref_point_centre(r, 7), (ui::Vec2{20, 35}));
}

// [SECTION] The guide

/// A one-page document with a vertical guide at spread x 300 and a horizontal one at y 200, the zero
/// point at (36, 10) and inches on the horizontal ruler.
doc::Document guide_document() {
  doc::NewDocument spec;
  spec.facing_pages = false;
  spec.pages = 1;
  doc::Document d = doc::make_document(spec);
  d.settings.horizontal_units = geom::Unit::inches;
  d.settings.vertical_units = geom::Unit::millimeters;
  d.settings.zero_point = {36.0, 10.0};
  auto& page = d.spread_mut(doc::SpreadRef::doc_spread(0))->pages[0];
  doc::Guide vertical, horizontal;
  vertical.orientation = doc::Orientation::vertical;
  vertical.position = 300.0;
  horizontal.position = 200.0;
  page.guides = {vertical, horizontal};
  return d;
}

doc::Selection guides(std::vector<std::size_t> indexes) {
  doc::Selection s;
  for (const std::size_t i : indexes) s.guides.push_back({doc::SpreadRef::doc_spread(0), 0, i});
  return s;
}

TEST(GuideField, CountsFromTheRulerOriginOfItsAxisAndMovesBackToTheSpread) {
  const doc::Document d = guide_document();
  const std::optional<GuideField> v = guide_field_of(d, guides({0}));
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->vertical);
  EXPECT_EQ(v->row(), 0u);
  EXPECT_EQ(v->origin, 36.0);
  EXPECT_EQ(v->value, 264.0);
  EXPECT_EQ(v->unit, geom::Unit::inches);
  EXPECT_EQ(v->move_to(100.0),
            (Json{{"spread", {{"kind", "doc"}, {"index", 0}}}, {"page", 0}, {"index", 0}, {"position", 136.0}}));
  const std::optional<GuideField> h = guide_field_of(d, guides({1}));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->row(), 1u);
  EXPECT_EQ(h->value, 190.0);
  EXPECT_EQ(h->unit, geom::Unit::millimeters) << "a horizontal guide is read on the vertical ruler";
  // None for two guides, none, a guide or page past the list, or a spread that is not there.
  EXPECT_FALSE(guide_field_of(d, guides({0, 1})));
  EXPECT_FALSE(guide_field_of(d, guides({})));
  EXPECT_FALSE(guide_field_of(d, guides({2})));
  doc::Selection far = guides({0});
  far.guides[0].page = 1;
  EXPECT_FALSE(guide_field_of(d, far));
  far = guides({0});
  far.guides[0].spread = doc::SpreadRef::parent_spread(9);
  EXPECT_FALSE(guide_field_of(d, far));
}

// [SECTION] The sections in the panel

struct TransformPanel : ::testing::Test {
  kit::PanelKit k;
  doc::ItemId frame;
  void SetUp() override {
    // The section table is the process's: an earlier test may have left other panels' sections
    // drawing in it, which move the fields these tests click.
    reset_sections();
    k.open_swatch_document();
    k.app.session.prefs.dimensions_include_stroke = false;
    frame = k.rectangle({100, 100, 200, 150});
    k.body([this](ui::Area& area) { show(k.app, area); });
    k.step(2);
    (void)k.take_runs();
  }
  std::array<double, 4> bounds() const {
    const doc::Item* item = std::as_const(k.app.session).active()->doc->item(frame);
    const geom::Rect b = item->bounds();
    return {b.x0, b.y0, b.x1, b.y1};
  }
  std::optional<double> shown(std::string_view id) { return node(k, id).value_or(ui::access::Node{}).value; }
  kit::Ran one_run() { return kit::one_run(k); }
  void undo_to(const std::string& before) { kit::undo_to(k, before); }
};

TEST_F(TransformPanel, TypingWThenTabSendsOneTransformSetAndOneUndoRestoresTheDocument) {
  ASSERT_EQ(dispatch_log().front(), Section::transform);
  EXPECT_EQ(shown("width"), 100.0);
  EXPECT_EQ(shown("height"), 50.0);
  EXPECT_EQ(shown("p_rot"), 0.0) << "from transform.info";
  EXPECT_EQ(shown("p_sx"), 100.0);
  const std::string before = k.document_json();
  k.click(kit::field_text(k, "width"));
  k.frame({ui::testing::key("A", {.ctrl = true})});
  k.frame({ui::testing::key_up("A")});
  k.type("200");
  k.step(2);
  EXPECT_TRUE(k.take_runs().empty()) << "nothing is sent while typing";
  k.key("Tab");
  k.step(2);
  const kit::Ran ran = one_run();
  EXPECT_EQ(ran.id, "transform.set");
  EXPECT_EQ(ran.params, (Json{{"width", 200.0}, {"ref", 0}}));
  EXPECT_EQ(bounds(), (std::array<double, 4>{100, 100, 300, 150}));
  EXPECT_EQ(shown("width"), 200.0);
  // The value shown again sends nothing.
  kit::enter(k, "width", "200", "Tab");
  EXPECT_TRUE(k.take_runs().empty());
  undo_to(before);
}

TEST_F(TransformPanel, ConstrainedWidthBringsTheHeightInTheSameCommand) {
  ASSERT_TRUE(k.click("Constrain proportions for width and height"));
  EXPECT_TRUE(temp_bool(k.harness.tk, k_constrain_key, false));
  EXPECT_EQ(node(k, "Constrain proportions for width and height")->selected, true);
  const std::string before = k.document_json();
  kit::enter(k, "width", "50");
  const kit::Ran ran = one_run();
  EXPECT_EQ(ran.params, (Json{{"width", 50.0}, {"height", 25.0}, {"ref", 0}}));
  EXPECT_EQ(bounds(), (std::array<double, 4>{100, 100, 150, 125}));
  undo_to(before);
  ASSERT_EQ(k.app.session.active()->history.undo.size(), 1u) << "the frame's creation only";
}

TEST_F(TransformPanel, AProxyPointChangesWhatIsShownAndTheReferenceOfTheNextEdit) {
  // The proxy is the 26-point square at (5, 10) of the section's first block, under the band and
  // heading: found from the X field, which sits 59 right of the block's left and at its top.
  const ui::Vec2 x_field = kit::field_text(k, "x");
  const ui::Vec2 block{x_field.x - 20.0f - 59.0f, x_field.y - 10.5f};
  const ui::Vec2 bottom_right = ref_point_centre({{block.x + 5, block.y + 10}, {block.x + 31, block.y + 36}}, 8);
  k.click(bottom_right);
  EXPECT_EQ(k.app.state.ref_point, 8);
  EXPECT_TRUE(k.take_runs().empty()) << "choosing a point changes no object";
  EXPECT_EQ(shown("x"), 200.0);
  EXPECT_EQ(shown("y"), 150.0);
  const std::string before = k.document_json();
  kit::enter(k, "p_rot", "30");
  const kit::Ran ran = one_run();
  EXPECT_EQ(ran.params, (Json{{"rotation", 30.0}, {"ref", 8}}));
  undo_to(before);
  // The rotate and flip buttons send no reference point.
  ASSERT_TRUE(k.click("Rotate 90° Clockwise"));
  EXPECT_EQ(one_run().params, (Json{{"angle", -90}}));
  undo_to(before);
  ASSERT_TRUE(k.click("Flip Vertical"));
  const kit::Ran flip = one_run();
  EXPECT_EQ(flip.id, "transform.flip");
  EXPECT_EQ(flip.params, (Json{{"axis", "vertical"}}));
  undo_to(before);
}

TEST_F(TransformPanel, SeveralObjectsShowTheCombinedBoxAndTheFirstTargetsAngles) {
  const doc::ItemId second = k.rectangle({300, 120, 340, 180});
  ASSERT_TRUE(k.app.run("transform.set", Json{{"rotation", 30}, {"ids", {second.value}}}));
  k.select({frame, second});
  k.step(2);
  EXPECT_EQ(shown("p_rot"), 0.0);
  EXPECT_EQ(shown("x"), 100.0);
  EXPECT_GT(shown("width").value_or(0), 240.0) << "from the first's left to past the turned second's right";
  k.select({second, frame});
  k.step(2);
  EXPECT_NEAR(shown("p_rot").value_or(0), 30.0, 1e-9);
}

TEST(GuideSection, AGuideTypedIntoGxMovesItFromTheRulerOrigin) {
  reset_sections();
  kit::PanelKit k;
  k.app.session.add_document(engine::DocState{guide_document()});
  k.app.after_engine();
  k.app.session.active()->selection = guides({0});
  k.body([&](ui::Area& area) { show(k.app, area); });
  k.step(2);
  ASSERT_EQ(dispatch_log(), std::vector<Section>{Section::guide});
  EXPECT_EQ(node(k, "gx")->value, 264.0);
  EXPECT_EQ(node(k, "gx")->enabled, true);
  EXPECT_EQ(node(k, "gy")->value, std::nullopt);
  EXPECT_EQ(node(k, "gy")->enabled, false);
  (void)k.take_runs();
  const std::string before = k.document_json();
  kit::enter(k, "gx", "100pt");
  const std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "guide.move");
  EXPECT_EQ(runs[0].params,
            (Json{{"spread", {{"kind", "doc"}, {"index", 0}}}, {"page", 0}, {"index", 0}, {"position", 136.0}}));
  EXPECT_EQ(k.app.session.active()->doc->page(0)->guides[0].position, 136.0);
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  EXPECT_EQ(k.document_json(), before);
  // Two guides: both rows disabled and empty.
  k.app.session.active()->selection = guides({0, 1});
  k.step(2);
  for (const char* id : {"gx", "gy"}) {
    EXPECT_EQ(node(k, id)->enabled, false) << id;
    EXPECT_EQ(node(k, id)->value, std::nullopt) << id;
  }
}

}  // namespace
}  // namespace vt::app_ui::panels::properties::object
