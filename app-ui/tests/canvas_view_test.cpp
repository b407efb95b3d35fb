// View navigation on fixture documents: fitting, zooming about a point under every turn, stepping
// spreads and going to pages with the page history, the spring-loaded zoom, the engine's view
// requests (and the ones ignored), and the view commands reaching these operations through the
// main-window object's seams.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app-ui/canvas/transform.h"
#include "app-ui/canvas/view.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "doc/new_document.h"
#include "doc/pagination.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::app_ui::canvas {
namespace {

using Json = base::json::Value;
using engine::CanvasLayout;

const ui::Rect k_canvas{{0.0f, 0.0f}, {800.0f, 600.0f}};

/// The object with a document of `pages` single pages (612 × 792, one spread each), its view made
/// and the canvas rectangle known.
struct ViewFixture {
  explicit ViewFixture(std::uint64_t pages = 1, bool with_canvas = true) { open(pages, with_canvas); }
  /// Over the program's registry, for operations that run engine commands.
  struct Program {};
  explicit ViewFixture(Program) : f(engine::command_registry(), engine::program_seams(), Services{}) { open(2, true); }
  void open(std::uint64_t pages, bool with_canvas) {
    doc::NewDocument spec;
    spec.pages = pages;
    spec.facing_pages = false;
    f.app->session.add_document(engine::DocState{doc::make_document(spec)});
    (void)f.app->view_mut();
    if (with_canvas) f.app->canvas_rect = k_canvas;
  }
  VellumtroveApp& app() { return *f.app; }
  state::View& view() { return *f.app->view_mut(); }
  const doc::Document& document() { return *f.app->session.active()->doc; }
  CanvasLayout layout() { return CanvasLayout::make(document(), false); }
  geom::Rect page_rect(std::size_t index) { return *layout().page_rect(document(), document().page(index)->id); }
  std::array<double, 2> centre() {
    const state::View& v = view();
    return {v.origin[0] + 400.0 / v.zoom, v.origin[1] + 300.0 / v.zoom};
  }
  PageHistory& history() { return f.app->page_histories[*f.app->view_key()]; }
  kit::AppFixture f;
};

void expect_near(std::array<double, 2> got, geom::Point want, double tol = 1e-9) {
  EXPECT_NEAR(got[0], want.x, tol);
  EXPECT_NEAR(got[1], want.y, tol);
}

TEST(CanvasView, FitsPageSpreadAllAndSelectionWithTheMargin) {
  ViewFixture v(2);
  // A 612 × 792 page in 800 × 600 leaves 720 × 520: zoom min(720/612, 520/792).
  view::fit(v.app(), k_canvas, "page");
  EXPECT_DOUBLE_EQ(v.view().zoom, 520.0 / 792.0);
  EXPECT_NEAR(v.view().zoom, 0.6565, 1e-4);
  EXPECT_TRUE(v.view().fitted);
  expect_near(v.centre(), v.page_rect(0).center());
  view::fit(v.app(), k_canvas, "no such area");  // the spread
  EXPECT_DOUBLE_EQ(v.view().zoom, 520.0 / 792.0);
  const geom::Rect all = v.layout().slots[0].bounds.union_with(v.layout().slots[1].bounds);
  view::fit(v.app(), k_canvas, "all");
  EXPECT_DOUBLE_EQ(v.view().zoom, std::min(720.0 / all.width(), 520.0 / all.height()));
  expect_near(v.centre(), all.center());

  // Presentation fits the current spread exactly, without margin, and leaves `fitted` alone.
  v.view().fitted = false;
  view::present_fit(v.app(), k_canvas);
  EXPECT_DOUBLE_EQ(v.view().zoom, 600.0 / 792.0);
  EXPECT_FALSE(v.view().fitted);
  expect_near(v.centre(), v.page_rect(0).center());
  v.view().fitted = true;

  // Nothing selected: the view stays as it is.
  const state::View before = v.view();
  view::fit(v.app(), k_canvas, "selection");
  EXPECT_EQ(v.view(), before);
  // One 100 × 50 item: 112 × 62 fitted (6 points on every side).
  doc::Document& d = v.app().session.active()->doc.make_mut();
  const doc::ItemId id{d.alloc()};
  d.spread_mut(0).items.emplace_back(doc::Item::make(
      id, doc::LayerId{}, doc::Shape::rectangle,
      geom::PathData::single(geom::SubPath::polyline(std::vector<geom::Point>{{50, 60}, {150, 60}, {150, 110}, {50, 110}},
                                                      true))));
  d.forget_item_index();
  v.app().session.active()->selection = doc::Selection::of_items({id});
  view::fit(v.app(), k_canvas, "selection");
  EXPECT_DOUBLE_EQ(v.view().zoom, std::min(720.0 / 112.0, 520.0 / 62.0));
  expect_near(v.centre(), v.layout().slots[0].to_canvas({100.0, 85.0}));
}

TEST(CanvasView, ZoomStopsAtItsLimitsAndKeepsThePointUnderThePointerUnderEveryTurn) {
  ViewFixture v;
  for (int i = 0; i < 40; ++i) view::zoom_at(v.app(), 300.0f, 200.0f, 1.5);
  EXPECT_EQ(v.view().zoom, view::k_max_zoom);
  EXPECT_EQ(view::k_max_zoom, 40.0);
  for (int i = 0; i < 80; ++i) view::zoom_at(v.app(), 300.0f, 200.0f, 2.0 / 3.0);
  EXPECT_EQ(v.view().zoom, view::k_min_zoom);
  EXPECT_EQ(view::k_min_zoom, 0.05);
  // 100 % about the centre of the canvas rectangle: the centre of the view stays.
  const auto centre = v.centre();
  view::set_zoom(v.app(), 1.0);
  EXPECT_EQ(v.view().zoom, 1.0);
  expect_near(v.centre(), {centre[0], centre[1]}, 1e-3);

  for (std::uint8_t turns = 0; turns < 4; ++turns) {
    SCOPED_TRACE(int(turns));
    v.view() = state::View{{-40.0, 25.0}, 0.75, turns, true};
    const ui::Vec2 at{123.0f, 456.0f};
    const geom::Point under = Xf::make(k_canvas, v.view()).to_canvas(at);
    view::zoom_at(v.app(), at.x, at.y, 1.5);
    EXPECT_DOUBLE_EQ(v.view().zoom, 1.125);
    const geom::Point after = Xf::make(k_canvas, v.view()).to_canvas(at);
    EXPECT_NEAR(after.x, under.x, 1e-4);
    EXPECT_NEAR(after.y, under.y, 1e-4);
  }
}

TEST(CanvasView, WithoutTheCanvasRectangleOperationsLeaveTheViewAlone) {
  ViewFixture v(2, /*with_canvas=*/false);
  const state::View before = v.view();
  view::fit(v.app(), k_canvas, "page");  // a rectangle given explicitly still fits
  EXPECT_TRUE(v.view().fitted);
  v.view() = before;
  view::zoom_at(v.app(), 10.0f, 10.0f, 2.0);
  view::set_zoom(v.app(), 3.0);
  view::step_spread(v.app(), 1);
  view::go_to_page(v.app(), 1);
  view::apply_view_request(v.app(), Json{{"zoomAt", {100, 100}}, {"powerZoom", "start"}});
  EXPECT_EQ(v.view(), before);
  EXPECT_FALSE(view::current_slot(v.app(), v.layout()));
  EXPECT_FALSE(view::current_page(v.app()));
  EXPECT_FALSE(view::view_centre(v.app()));
  EXPECT_FALSE(view::drop_point(v.app(), ui::Vec2{1, 1}));
  EXPECT_FALSE(view::page_in_view(v.app()));
  // Showing a spread then only asks the next frame to fit.
  v.view().fitted = true;
  view::show_spread(v.app(), doc::SpreadRef::doc_spread(1));
  EXPECT_FALSE(v.view().fitted);
}

TEST(CanvasView, StepsSpreadsAndGoesToPagesWithThePageHistory) {
  ViewFixture v(5);
  view::fit(v.app(), k_canvas, "page");
  EXPECT_EQ(view::current_page(v.app()), 0u);
  view::go_to_page(v.app(), 2);
  expect_near(v.centre(), v.page_rect(2).center());
  EXPECT_EQ(view::current_page(v.app()), 2u);
  view::step_spread(v.app(), 1);
  EXPECT_EQ(view::current_page(v.app()), 3u);
  view::go_to_page(v.app(), 4);
  const std::size_t entries = v.history().entries().size();
  ASSERT_EQ(entries, 4u);
  // On the last spread a step only re-centres it and records nothing.
  v.view().origin[0] += 30.0;
  view::step_spread(v.app(), 1);
  EXPECT_EQ(v.history().entries().size(), entries);
  expect_near(v.centre(), v.page_rect(4).center());
  EXPECT_EQ(view::spread_step(v.app(), 99), (std::pair<std::size_t, std::size_t>{4, 4}));
  EXPECT_EQ(view::spread_step(v.app(), std::numeric_limits<std::int64_t>::min()),
            (std::pair<std::size_t, std::size_t>{4, 0}));

  // Back goes to page 3 where it was left (moved 7 points), then to 2, skipping deleted pages.
  view::go_to_page(v.app(), 3);
  v.view().origin[0] += 7.0;
  view::go_to_page(v.app(), 4);
  view::go_through_history(v.app(), -1);
  expect_near(v.centre(), {v.page_rect(3).center().x + 7.0, v.page_rect(3).center().y});
  ASSERT_TRUE(doc::delete_pages(v.app().session.active()->doc.make_mut(), std::vector<std::size_t>{2}));
  // The spreads closed up: the view now shows what was page 4 (index 3). Back skips the entry of
  // the page in view, then the deleted page's, and stops at the oldest.
  EXPECT_EQ(view::current_page(v.app()), 3u);
  EXPECT_TRUE(view::can_go_through_history(v.app(), -1));
  view::go_through_history(v.app(), -1);
  expect_near(v.centre(), v.page_rect(2).center());
  view::go_through_history(v.app(), -1);
  expect_near(v.centre(), v.page_rect(0).center());
  EXPECT_FALSE(view::can_go_through_history(v.app(), -1));
  EXPECT_TRUE(view::can_go_through_history(v.app(), 1));
}

TEST(CanvasView, WhileParentSpreadsAreEditedThereIsNoPageInView) {
  ViewFixture v(2);
  ASSERT_FALSE(v.document().parents->empty());
  view::fit(v.app(), k_canvas, "page");
  view::go_to_page(v.app(), 1);
  const PageHistory kept = v.history();
  v.app().session.active()->show_parents = true;
  view::fit(v.app(), k_canvas, "spread");
  EXPECT_FALSE(view::page_in_view(v.app()));
  EXPECT_EQ(view::current_page(v.app()), 0u);
  EXPECT_EQ(view::current_parent_page(v.app()), (std::pair<std::size_t, std::size_t>{0, 0}));
  EXPECT_FALSE(view::can_go_through_history(v.app(), -1));
  view::go_through_history(v.app(), -1);
  view::step_spread(v.app(), 1);
  EXPECT_EQ(v.history(), kept) << "the history was touched while parents were edited";
  const auto box = view::page_box(v.app());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->page_count, 2u);
  EXPECT_EQ(box->current, 2u) << "the first parent, after the two pages";
  EXPECT_EQ(box->current_name(), box->names[2]);
}

TEST(CanvasView, ThePageBoxSwitchesBetweenPagesAndParents) {
  ViewFixture v{ViewFixture::Program{}};
  view::fit(v.app(), k_canvas, "page");
  auto box = view::page_box(v.app());
  ASSERT_TRUE(box);
  ASSERT_EQ(box->names.size(), 3u);
  EXPECT_EQ(box->current, 0u);
  // The parent: parent editing on, and the engine's request shows its spread.
  view::page_box_go(v.app(), *box, 2);
  EXPECT_TRUE(v.app().session.active()->show_parents);
  EXPECT_EQ(view::current_parent_page(v.app()), (std::pair<std::size_t, std::size_t>{0, 0}));
  EXPECT_EQ(view::page_box(v.app())->current, 2u);
  // A page: parent editing off, that page centred.
  view::page_box_go(v.app(), *box, 1);
  EXPECT_FALSE(v.app().session.active()->show_parents);
  EXPECT_EQ(view::current_page(v.app()), 1u);
  expect_near(v.centre(), v.page_rect(1).center());
  EXPECT_EQ(view::page_box(v.app())->current_name(), box->names[1]);
  view::page_box_go(v.app(), *box, 3);  // past the parents: nothing
  EXPECT_EQ(view::current_page(v.app()), 1u);
}

TEST(CanvasView, PowerZoomReturnsToItsZoomAboutTheAnchor) {
  ViewFixture v(2);
  v.view() = state::View{{0.0, 0.0}, 3.0, 0, true};
  view::apply_view_request(v.app(), Json{{"powerZoom", "start"}});
  EXPECT_TRUE(v.app().power_zoom.active);
  EXPECT_DOUBLE_EQ(v.view().zoom, 520.0 / 792.0) << "start fits the spread";
  view::apply_view_request(v.app(), Json{{"powerZoom", "move"}, {"at", {10, 20}}});
  view::apply_view_request(v.app(), Json{{"powerZoom", "end"}, {"at", {300, 400}}});
  EXPECT_FALSE(v.app().power_zoom.active);
  EXPECT_EQ(v.view().zoom, 3.0);
  expect_near(v.centre(), {300.0, 400.0});
  // Without "at" the return is about the anchor (the last move's point, else the start's centre).
  view::apply_view_request(v.app(), Json{{"powerZoom", "start"}});
  view::apply_view_request(v.app(), Json{{"powerZoom", "move"}, {"at", {10, 20}}});
  view::apply_view_request(v.app(), Json{{"powerZoom", 7}});  // not a text: ignored
  EXPECT_TRUE(v.app().power_zoom.active);
  view::apply_view_request(v.app(), Json{{"powerZoom", "stop"}});
  expect_near(v.centre(), {10.0, 20.0});
}

TEST(CanvasView, ViewRequestsPanZoomAndShowSpreadsAndIgnoreWhatWouldBreakTheView) {
  ViewFixture v(3);
  v.view() = state::View{{100.0, 50.0}, 2.0, 0, true};
  // "pan" [10, 0] at zoom 2: the origin moves 5 canvas points left, the document 10 points right.
  view::apply_view_request(v.app(), Json{{"pan", {10, 0}}});
  EXPECT_EQ(v.view().origin, (std::array<double, 2>{95.0, 50.0}));
  view::apply_view_request(v.app(), Json{{"pan", {"x", 4}}});  // a non-number counts as 0
  EXPECT_EQ(v.view().origin, (std::array<double, 2>{95.0, 48.0}));
  // "zoomAt" a canvas point, 2 by default: that point stays where it was on screen.
  const ui::Vec2 screen = Xf::make(k_canvas, v.view()).to_screen(200.0, 100.0);
  view::apply_view_request(v.app(), Json{{"zoomAt", {200, 100}}});
  EXPECT_EQ(v.view().zoom, 4.0);
  const ui::Vec2 again = Xf::make(k_canvas, v.view()).to_screen(200.0, 100.0);
  EXPECT_NEAR(again.x, screen.x, 1e-3);
  EXPECT_NEAR(again.y, screen.y, 1e-3);
  view::apply_view_request(v.app(), Json{{"showSpread", {{"kind", "doc"}, {"index", 2}}}});
  expect_near(v.centre(), v.layout().slots[2].bounds.center());

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double beyond = std::nextafter(view::k_max_request_coordinate, 2e9);
  const state::View kept = v.view();
  const auto kept_centre = v.centre();
  for (const Json& bad : {Json{{"zoomAt", {nan, 0}}}, Json{{"zoomAt", {1e308, 0}}}, Json{{"zoomAt", {5}}},
                          Json{{"zoomAt", 5}}, Json{{"zoomAt", {1, 2}}, {"factor", nan}},
                          Json{{"zoomAt", {1, 2}}, {"factor", 1e308}}, Json{{"pan", {1e308, 0}}},
                          Json{{"pan", {0, nan}}}, Json{{"pan", {beyond}}}, Json{{"zoomAt", {beyond, 0}}},
                          Json{{"showSpread", {{"kind", "doc"}, {"index", 99}}}}, Json{{"showSpread", "x"}}}) {
    SCOPED_TRACE(bad.dump());
    view::apply_view_request(v.app(), bad);
    EXPECT_EQ(v.view(), kept);
  }
  // A start with a short or out-of-range "at" anchors at the centre instead.
  view::apply_view_request(v.app(), Json{{"powerZoom", "start"}, {"at", {1e308, 1}}});
  EXPECT_EQ(v.app().power_zoom.anchor, kept_centre);
  view::apply_view_request(v.app(), Json{{"powerZoom", "end"}, {"at", {3}}});
  EXPECT_EQ(v.view().zoom, kept.zoom);
  expect_near(v.centre(), {kept_centre[0], kept_centre[1]});
  // The limit itself is accepted.
  v.view() = state::View{{0.0, 0.0}, 1.0, 0, true};
  view::apply_view_request(v.app(), Json{{"pan", {-view::k_max_request_coordinate, 0}}});
  EXPECT_EQ(v.view().origin[0], 1e9);
  EXPECT_EQ(view::k_max_request_coordinate, 1e9);
}

TEST(CanvasView, DropsLandOnTheSpreadUnderThePointOrAtTheCentre) {
  ViewFixture v(2);
  view::fit(v.app(), k_canvas, "page");
  const geom::Point canvas = Xf::make(k_canvas, v.view()).to_canvas(200.0f, 150.0f);
  const auto at = view::drop_point(v.app(), ui::Vec2{200.0f, 150.0f});
  ASSERT_TRUE(at);
  EXPECT_EQ(at->spread, doc::SpreadRef::doc_spread(0));
  const geom::Point expect = v.layout().slots[0].to_spread(canvas);
  EXPECT_NEAR(at->at.x, expect.x, 1e-9);
  EXPECT_NEAR(at->at.y, expect.y, 1e-9);
  // Outside the canvas rectangle, or without a position: the centre of the view.
  const auto centre = view::view_centre(v.app());
  ASSERT_TRUE(centre);
  EXPECT_EQ(view::drop_point(v.app(), ui::Vec2{900.0f, 10.0f}), centre);
  EXPECT_EQ(view::drop_point(v.app(), std::nullopt), centre);
  const geom::Point mid = v.layout().slots[0].to_spread({v.centre()[0], v.centre()[1]});
  EXPECT_NEAR(centre->at.x, mid.x, 1e-9);
}

TEST(CanvasView, TheViewCommandsAndTheEnginesRequestsReachTheCanvas) {
  ViewFixture v(2);
  ASSERT_TRUE(v.app().run("view.fitPage", Json::object()));
  EXPECT_DOUBLE_EQ(v.view().zoom, 520.0 / 792.0);
  ASSERT_TRUE(v.app().run("view.zoom", Json{{"zoom", 2.5}}));
  EXPECT_DOUBLE_EQ(v.view().zoom, 2.5);
  ASSERT_TRUE(v.app().run("view.zoomOut", Json::object()));
  EXPECT_DOUBLE_EQ(v.view().zoom, 2.5 * 2.0 / 3.0);
  EXPECT_EQ(v.app().seams.current_spread(v.app()), Json({{"index", 0}, {"kind", "doc"}}));
  EXPECT_EQ(v.app().seams.current_page(v.app()), 0u);
  // A view request the engine queued is carried out after the engine call.
  v.app().session.ui_requests.emplace_back(
      engine::ui_request::View{engine::JsonValue(Json{{"showSpread", {{"kind", "doc"}, {"index", 1}}}})});
  v.app().after_engine();
  EXPECT_EQ(view::current_page(v.app()), 1u);
  v.app().seams.go_to_page(v.app(), 0);
  EXPECT_EQ(view::current_page(v.app()), 0u);
  const auto centre = v.app().seams.view_centre(v.app());
  ASSERT_TRUE(centre);
  EXPECT_EQ(centre->first, Json({{"index", 0}, {"kind", "doc"}}));
  EXPECT_TRUE(centre->second.is_array() && centre->second.size() == 2);
}

}  // namespace
}  // namespace vt::app_ui::canvas
