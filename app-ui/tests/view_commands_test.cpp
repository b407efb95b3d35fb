/*
 * Runs view and window commands against an app with a fake canvas, then compares the answer, the
 * interface state and what the fake recorded. Tests set canvas_rect and canvas_cache.shown by hand
 * to stand for a laid out canvas and a finished picture. The cached picture serves as a flag:
 * filled before the command, it must be gone after one that needs a new rendering and still there
 * after one that does not. Steps in a script run in order on one app, so each starts from the
 * state the previous one left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app-ui/app/ui_commands/run.h"
#include "app-ui/kit/state/read.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "doc/new_document.h"
#include "engine/command.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;
using state::ScreenMode;


// A document with a spread and a view, as after the first frame.
void open_document(VellumtroveApp& app) {
  // Adding a document does not by itself create a view record. The view_mut() call below makes one
  // for the active pane, and tests that dereference app.view() rely on it.
  app.session.add_document(engine::DocState{doc::make_document(doc::NewDocument{})});
  (void)app.view_mut();
}

// canvas_rect stays unset here. A command that needs the area must then succeed with null and do
// nothing, rather than report an error.
TEST(ViewCommands, ZoomAndFitWaitForTheCanvasArea) {
  kit::AppFixture v(kit::registry(), kit::WithFakeCanvas{});
  open_document(*v.app);
  // Copied by value, since view() returns a pointer to the live record and comparing that with
  // itself later would prove nothing.
  const state::View before = *v.app->view();
  for (const char* id : {"view.zoomIn", "view.zoomOut", "view.fitPage", "view.fitSpread", "view.fitSelection",
                         "view.entirePasteboard", "view.zoom", "view.actualSize"}) {
    const auto out = v.app->run(id, Json::object());
    ASSERT_TRUE(out) << id;
    EXPECT_EQ(*out, Json(nullptr)) << id;
  }
  EXPECT_EQ(*v.app->view(), before);
  // Only the zoom setters are called: they check the canvas area themselves.
  EXPECT_EQ(v.canvas->calls, (std::vector<std::string>{"set_zoom 1", "set_zoom 1"}));
}

TEST(ViewCommands, ZoomStepsAndFits) {
  kit::AppFixture v(kit::registry(), kit::WithFakeCanvas{});
  open_document(*v.app);
  // The corners are the minimum and maximum points, so this area is 800 by 600 and does not start
  // at the origin.
  v.app->canvas_rect = ui::Rect{{10.0f, 20.0f}, {810.0f, 620.0f}};
  v.steps(R"([
    {"cmd": "view.zoom", "params": {"zoom": 2.5}, "$expect": {"result": null}},
    {"cmd": "view.zoom", "params": {"zoom": "3"}},
    {"cmd": "view.zoomIn"}, {"cmd": "view.zoomOut"},
    {"cmd": "view.actualSize"},
    {"cmd": "view.fitPage"}, {"cmd": "view.fitSpread"}, {"cmd": "view.fitSelection"}, {"cmd": "view.entirePasteboard"}
  ])");
  // Without "zoom", or with one that is no number, 100 %; Zoom Out undoes Zoom In exactly.
  EXPECT_EQ(v.canvas->calls,
            (std::vector<std::string>{"set_zoom 2.5", "set_zoom 1", "zoom_at 1.5", "zoom_at 0.6666666666666666",
                                      "set_zoom 1", "fit page", "fit spread", "fit selection", "fit all"}));
  // The last command to set a zoom was view.actualSize, and the fits that follow leave the fake's
  // zoom at 1 while marking the view as fitted.
  EXPECT_EQ(v.app->view()->zoom, 1.0);
  EXPECT_TRUE(v.app->view()->fitted);
  v.steps(R"([{"cmd": "view.zoomIn"}, {"cmd": "view.zoomOut"}])");
  // Compared without a tolerance on purpose: 1.0 times 1.5 is 1.5, and 1.5 times the double
  // nearest to 2/3 rounds back to exactly 1.0. A rounded factor such as 0.67 would drift with
  // every pair of steps.
  EXPECT_EQ(v.app->view()->zoom, 1.0);
}

// The first four rows are refused before the engine is asked, so they leave the canvas and the
// cached picture alone. The remaining rows reach the engine.
TEST(ViewCommands, RotateSpread) {
  struct Case {
    const char* name;
    bool document;
    bool parents;
    // The spread the fake canvas reports at its centre; nullopt means there is none. The first row
    // has slot 0 and still expects "no document", so the missing document is reported ahead of
    // anything about the spread.
    std::optional<std::size_t> slot;
    Json params;
    Json result;  // a text is the expected error
    bool turned;  // the fit and the dropped picture follow the engine call
  };
  // Angles come back normalized to a full turn, so -90 is answered as 270. Only an integer counts
  // as a given angle: "180" and 180.5 both give the default 90. The integer 45 is passed on and
  // refused by the engine, yet that row still expects the fit and the dropped picture, because
  // those follow the call whatever its outcome.
  const std::vector<Case> cases = {
      {"no document", false, false, 0, Json::object(), "no document", false},
      {"no slot at the centre", true, false, std::nullopt, Json::object(), "no spread", false},
      {"a slot past the layout", true, false, 5, Json::object(), "no spread", false},
      {"a parent spread", true, true, 0, Json::object(), "parent spreads don't turn", false},
      {"default quarter turn", true, false, 0, Json::object(), 90, true},
      {"a given angle", true, false, 0, {{"angle", -90}}, 270, true},
      {"an angle as text is the default", true, false, 0, {{"angle", "180"}}, 90, true},
      {"a fraction is the default", true, false, 0, {{"angle", 180.5}}, 90, true},
      {"the engine refuses", true, false, 0, {{"angle", 45}},
       "invalid parameters for `layout.rotateSpreadView`: angle must be an integer multiple of 90 degrees", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Uses the engine's core registry, because the command hands the turn to the engine's own
    // layout.rotateSpreadView and its error text is compared word for word.
    kit::AppFixture v(engine::core_registry(), kit::WithFakeCanvas{});
    if (c.document) open_document(*v.app);
    if (c.parents) v.app->session.active()->show_parents = true;
    v.canvas->slot = c.slot;
    v.app->canvas_rect = ui::Rect{{0.0f, 0.0f}, {800.0f, 600.0f}};
    // An empty texture state is enough, as only its presence is checked afterwards.
    v.app->canvas_cache.shown = TextureState{};
    // Taken after the setup above, so the final comparison sees just what the command changed.
    const Json before = kit::state_tree(*v.app);
    const auto out = v.app->run("view.rotateSpread", c.params);
    // Successful answers are numbers, which is why a text in the result column can mark an
    // expected error without a further field.
    if (c.result.is_string()) {
      ASSERT_FALSE(out);
      EXPECT_EQ(out.error(), c.result.get<std::string>());
    } else {
      ASSERT_TRUE(out) << out.error();
      EXPECT_EQ(*out, c.result);
    }
    EXPECT_EQ(v.canvas->calls, c.turned ? std::vector<std::string>{"fit spread"} : std::vector<std::string>{});
    EXPECT_EQ(v.app->canvas_cache.shown.has_value(), !c.turned);
    // Holds for successful turns as well: the rotation must not leak into the stored interface
    // state.
    EXPECT_EQ(kit::state_tree(*v.app), before);
  }
}

// Every switch flips its own key of the stored state and nothing else, and ui.json keeps it.
TEST(ViewCommands, EverySwitchFlipsOnlyItsOwnKey) {
  struct Case {
    const char* id;
    const char* key;  // nullptr: not stored
    // Whether the switch obeys an "on" parameter. If false, the switch toggles even when "on" is
    // given.
    bool reads_on;
    // Whether the answer is an object such as {"on": true} instead of the bare boolean.
    bool answers_object;
    // Whether the cached canvas picture must be dropped. window.richBlack shows that this does not
    // depend on a change: it is run with its current value, keeps it, and still drops the picture.
    bool rerender;
  };
  const std::vector<Case> cases = {
      {"view.rulers", "rulers", false, false, false},
      {"view.guides", "guides", false, false, false},
      {"view.frameEdges", "frameEdges", false, false, false},
      {"view.baselineGrid", "baselineGrid", false, false, false},
      {"view.documentGrid", "documentGrid", false, false, true},
      {"view.textThreads", "textThreads", false, false, false},
      {"view.hiddenCharacters", "hiddenCharacters", false, false, false},
      {"view.taggedFrames", "taggedFrames", false, false, false},
      {"view.overprintPreview", "overprintPreview", false, false, true},
      {"view.storyEditorDepthRuler", "storyEditorDepthRuler", false, false, false},
      {"view.smartGuides", "smartGuides", false, false, false},
      {"view.snapToGuides", "snapToGuides", false, false, false},
      {"view.snapToDocumentGrid", "snapToDocumentGrid", false, false, false},
      {"view.lockGuides", "guidesLocked", true, false, false},
      {"window.toolsDoubleColumn", "toolsDoubleColumn", true, false, false},
      {"window.controlBar", "controlBar", false, false, false},
      {"window.taskBar", "taskBar", false, false, false},
      {"window.richBlack", "richBlack", true, true, true},
      {"app.formattingAffectsText", "formattingAffectsText", true, true, false},
      {"view.tagMarkers", "tagMarkers", false, false, true},
      {"edit.dynamicSpelling", "dynamicSpelling", false, false, false},
      {"view.flattenerPreview", nullptr, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    kit::AppFixture v(kit::registry(), kit::WithFakeCanvas{});
    v.app->canvas_cache.shown = TextureState{};
    const Json before = kit::state_tree(*v.app);
    // The flattener preview is absent from the state tree, so its value is read from the app's own
    // field.
    const bool was = c.key ? before[c.key].get<bool>() : v.app->flattener_preview;
    // "on" given as the current value: kept by the switches that read it, ignored by the others.
    const auto out = v.app->run(c.id, Json{{"on", was}});
    ASSERT_TRUE(out) << out.error();
    // Say the value starts as true. A switch that reads "on" stays true, while one that ignores it
    // becomes false. The later run without "on" then gives false for the first and true for the
    // second, which is !now in both cases.
    const bool now = c.reads_on ? was : !was;
    EXPECT_EQ(*out, (c.answers_object ? Json{{"on", now}} : Json(now)));
    const Json after = kit::state_tree(*v.app);
    // For the switch without a key no entry is skipped, so the whole stored state has to stay as
    // it was.
    for (auto it = before.begin(); it != before.end(); ++it)
      if (!c.key || it.key() != c.key) {
        EXPECT_EQ(after[it.key()], *it) << it.key();
      }
    if (c.key) {
      EXPECT_EQ(after[c.key], now);
    } else {
      EXPECT_EQ(v.app->flattener_preview, now);
    }
    EXPECT_EQ(v.app->canvas_cache.shown.has_value(), !c.rerender);
    // Without "on" every switch toggles.
    ASSERT_TRUE(v.app->run(c.id, Json::object()));
    const bool last = c.key ? kit::state_tree(*v.app)[c.key].get<bool>() : v.app->flattener_preview;
    EXPECT_EQ(last, !now);
    // What ui.json holds at exit reads back with the new value.
    if (c.key) {
      // A full round trip: the state is written as text, read as preferences, written again and
      // parsed. A key missing from either the writer or the reader would show up in the last
      // comparison.
      const auto text = state::ui_json_text(v.app->state);
      ASSERT_TRUE(text);
      const auto read = state::read_preferences(*text);
      ASSERT_TRUE(read);
      const auto again = state::ui_json_text(read->state);
      ASSERT_TRUE(again);
      EXPECT_EQ(base::json::parse(*again).value_or(Json())[c.key], !now);
    }
  }
}

// One app runs all the steps, and the lock goes true, true, false, true, false, true, false. The
// repeated true in the first two steps shows that "on" sets the value instead of flipping it.
TEST(ViewCommands, LockGuidesTwice) {
  kit::AppFixture v(kit::registry(), kit::WithFakeCanvas{});
  v.steps(R"([
    {"cmd": "view.lockGuides", "params": {"on": true}, "$expect": {"result": true, "state": {"/guidesLocked": true}}},
    {"cmd": "view.lockGuides", "params": {"on": true}, "$expect": {"result": true, "state": {"/guidesLocked": true}}},
    {"cmd": "view.lockGuides", "$expect": {"result": false}},
    {"cmd": "view.lockGuides", "params": {"on": 1}, "$expect": {"result": true, "state": {"/guidesLocked": true}}},
    {"cmd": "view.lockGuides", "params": {"on": false}, "$expect": {"result": false}},
    {"cmd": "view.lockGuides", "$expect": {"result": true}},
    {"cmd": "view.lockGuides", "$expect": {"result": false, "state": {"/guidesLocked": false}}}
  ])");
}

TEST(ViewCommands, DisplayQualityDropsThePicture) {
  for (const auto& [id, stored] : {std::pair{"view.highQualityDisplay", "high"}, std::pair{"view.typicalDisplay", "typical"},
                                   std::pair{"view.fastDisplay", "fast"}}) {
    SCOPED_TRACE(id);
    kit::AppFixture v(kit::registry(), kit::WithFakeCanvas{});
    // Starting from typical makes view.typicalDisplay a choice of the value already stored. The
    // picture is expected to be dropped even then.
    v.app->state.display_quality = state::DisplayQuality::typical;
    v.app->canvas_cache.shown = TextureState{};
    const auto out = v.app->run(id, Json::object());
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, Json(nullptr));
    EXPECT_EQ(kit::state_tree(*v.app)["displayQuality"], stored);
    EXPECT_FALSE(v.app->canvas_cache.shown);
  }
}

TEST(ViewCommands, ScreenModeNames) {
  // Names match exactly, including case and spaces, so "Preview" and "slug " fall back to normal,
  // as does a number. The nullptr row stands for a call without any "mode" parameter.
  const std::vector<std::pair<Json, const char*>> cases = {
      {"preview", "preview"}, {"bleed", "bleed"},   {"slug", "slug"},     {"presentation", "presentation"},
      {"normal", "normal"},   {"Preview", "normal"}, {"BLEED", "normal"}, {"slug ", "normal"},
      {7, "normal"},          {nullptr, "normal"},
  };
  for (const auto& [mode, stored] : cases) {
    SCOPED_TRACE(mode.dump());
    kit::AppFixture v(kit::registry(), kit::WithFakeCanvas{});
    v.app->state.screen_mode = ScreenMode::slug;
    // The starting mode must differ from the expected one, otherwise a command that did nothing
    // would pass the slug row.
    if (std::string_view(stored) == "slug") v.app->state.screen_mode = ScreenMode::bleed;
    const auto out = v.app->run("view.screenMode", mode.is_null() ? Json::object() : Json{{"mode", mode}});
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, Json(nullptr));
    EXPECT_EQ(kit::state_tree(*v.app)["screenMode"], stored);
  }
}

// Entering Presentation takes a snapshot of the view, the page spot and the mode to return to;
// leaving puts the view back and reports both page spots to the canvas. The zoom values 2, 7 and 9
// tell the snapshot apart from changes made while presenting.
TEST(ViewCommands, PresentationKeepsTheView) {
  kit::AppFixture v(kit::registry(), kit::WithFakeCanvas{});
  open_document(*v.app);
  VellumtroveApp& app = *v.app;
  const std::uint64_t key = *app.view_key();
  app.view_mut()->zoom = 2.0;
  v.canvas->page = PageSpot{1, {5.0, 6.0}};
  // From bleed into Presentation and back.
  v.steps(R"([
    {"cmd": "view.screenMode", "params": {"mode": "bleed"}},
    {"cmd": "view.togglePresentation",
     "$expect": {"result": null, "state": {"/screenMode": "presentation", "/presentationReturn": "bleed"}}}
  ])");
  ASSERT_TRUE(app.presentation);
  // If entering again took a new snapshot, this 7.0 would come back on leaving instead of 2.0.
  app.view_mut()->zoom = 7.0;
  // Entering again keeps the first snapshot.
  v.steps(R"([{"cmd": "view.screenMode", "params": {"mode": "presentation"},
                "$expect": {"state": {"/presentationReturn": "bleed"}}}])");
  // The page showed on leaving differs from the one on entry, so the recorded pair also proves its
  // order: entry spot first, leaving spot second.
  v.canvas->page = PageSpot{3, {0.0, 1.0}};
  v.steps(R"([{"cmd": "view.togglePresentation", "$expect": {"state": {"/screenMode": "bleed"}}}])");
  EXPECT_EQ(app.view()->zoom, 2.0);
  EXPECT_FALSE(app.presentation);
  EXPECT_TRUE(app.page_histories.contains(key));
  ASSERT_EQ(v.canvas->returns.size(), 1u);
  EXPECT_EQ(v.canvas->returns[0].first, (PageSpot{1, {5.0, 6.0}}));
  EXPECT_EQ(v.canvas->returns[0].second, (PageSpot{3, {0.0, 1.0}}));

  // Preview in Presentation goes to normal and restores the view too.
  v.steps(R"([{"cmd": "view.togglePresentation", "$expect": {"state": {"/presentationReturn": "bleed"}}}])");
  app.view_mut()->zoom = 9.0;
  // The first toggle leaves for normal although the return mode is bleed. The second starts from
  // normal and so turns Preview on.
  v.steps(R"([{"cmd": "view.togglePreview", "$expect": {"state": {"/screenMode": "normal"}}},
              {"cmd": "view.togglePreview", "$expect": {"state": {"/screenMode": "preview"}}}])");
  EXPECT_EQ(app.view()->zoom, 2.0);
  // Presentation entered from Presentation's own return mode falls back to normal.
  app.state.screen_mode = ScreenMode::presentation;
  // Returning to the stored mode here would mean staying in Presentation, with no way out through
  // the toggle.
  app.state.presentation_return = ScreenMode::presentation;
  v.steps(R"([{"cmd": "view.togglePresentation", "$expect": {"state": {"/screenMode": "normal"}}}])");
}

TEST(ViewCommands, PresentationAfterTheDocumentClosedOrWithAnotherActive) {
  {  // The view is gone: nothing is put back, no history is made.
    kit::AppFixture v(kit::registry(), kit::WithFakeCanvas{});
    open_document(*v.app);
    VellumtroveApp& app = *v.app;
    const std::uint64_t key = *app.view_key();
    v.canvas->page = PageSpot{0, {0.0, 0.0}};
    v.steps(R"([{"cmd": "view.togglePresentation"}])");
    // Removes the view while its snapshot is still held, as the snapshot must not bring the record
    // back to life.
    app.views.erase(key);
    v.steps(R"([{"cmd": "view.togglePresentation", "$expect": {"state": {"/screenMode": "normal"}}}])");
    // Checked with contains, because indexing the map would insert the very record that must be
    // absent.
    EXPECT_FALSE(app.views.contains(key));
    EXPECT_FALSE(app.page_histories.contains(key));
    EXPECT_TRUE(v.canvas->returns.empty());
  }
  {  // Another document active on leaving: its view is restored, no visit recorded.
    kit::AppFixture v(kit::registry(), kit::WithFakeCanvas{});
    open_document(*v.app);
    VellumtroveApp& app = *v.app;
    // Kept from the time the first document is active; once the second is opened, view_key() no
    // longer refers to this view.
    const std::uint64_t key = *app.view_key();
    app.view_mut()->zoom = 3.0;
    v.canvas->page = PageSpot{0, {0.0, 0.0}};
    v.steps(R"([{"cmd": "view.togglePresentation"}])");
    // Changed before the other document opens, so 3.0 at the end can only come from the snapshot
    // being written to the view it was taken from, not to the active one.
    app.views[key].zoom = 8.0;
    open_document(app);
    v.steps(R"([{"cmd": "view.togglePresentation"}])");
    EXPECT_EQ(app.views[key].zoom, 3.0);
    EXPECT_TRUE(v.canvas->returns.empty());
  }
  {  // Without a document: the mode still changes.
    kit::AppFixture v(kit::registry(), kit::WithFakeCanvas{});
    v.steps(R"([{"cmd": "view.togglePresentation", "$expect": {"state": {"/screenMode": "presentation"}}},
                {"cmd": "view.togglePresentation", "$expect": {"state": {"/screenMode": "normal"}}}])");
  }
}

// The state is 0 for nothing hidden, 1 for all panels and 2 for all except the tools. Each command
// sets its own number, or 0 if that number is already set, so switching from 2 to 1 does not pass
// through 0.
TEST(ViewCommands, HidePanels) {
  kit::AppFixture v(kit::registry(), kit::WithFakeCanvas{});
  v.steps(R"([
    {"cmd": "window.hidePanelsExceptTools", "$expect": {"result": 2, "state": {"/hiddenPanels": 2}}},
    {"cmd": "window.hidePanels", "$expect": {"result": 1, "state": {"/hiddenPanels": 1}}},
    {"cmd": "window.hidePanels", "$expect": {"result": 0, "state": {"/hiddenPanels": 0}}},
    {"cmd": "window.hidePanels", "$expect": {"result": 1}},
    {"cmd": "window.hidePanelsExceptTools", "$expect": {"result": 2}},
    {"cmd": "window.hidePanelsExceptTools", "$expect": {"result": 0}}
  ])");
}

// The answer is the new active index, or null without documents. Steps wrap around: with three
// documents, previous from 0 gives 2 and next from 2 gives 0. A single document wraps to itself.
TEST(ViewCommands, NextAndPreviousDocument) {
  kit::AppFixture v(kit::registry(), kit::WithFakeCanvas{});
  VellumtroveApp& app = *v.app;
  v.steps(R"([{"cmd": "window.nextDocument", "$expect": {"result": null}}])");
  kit::add_document(app.session, false);
  v.steps(R"([{"cmd": "window.previousDocument", "$expect": {"result": 0}}])");
  kit::add_document(app.session, false);
  kit::add_document(app.session, false);
  // Fixes the starting index, so the steps below do not depend on which document is active after
  // adding.
  app.session.set_active(0);
  v.steps(R"([
    {"cmd": "window.previousDocument", "$expect": {"result": 2}},
    {"cmd": "window.nextDocument", "$expect": {"result": 0}},
    {"cmd": "window.nextDocument", "$expect": {"result": 1}}
  ])");
  EXPECT_EQ(app.session.active_index(), 1u);
}

TEST(ViewCommands, TabsPanelTwice) {
  for (const bool laid_out : {false, true}) {
    SCOPED_TRACE(laid_out);
    kit::AppFixture v(kit::registry(), kit::WithFakeCanvas{});
    VellumtroveApp& app = *v.app;
    if (laid_out) app.canvas_rect = ui::Rect{{40.0f, 30.0f}, {900.0f, 700.0f}};
    app.state.floating = {{"pages", {1.0f, 2.0f}}};
    const auto before = app.state.floating;
    // Called directly instead of through a command id, since the interest is in the list of
    // floating panels it edits.
    menus::run::toggle_tabs_panel(app);
    ASSERT_EQ(app.state.floating.size(), 2u);
    EXPECT_EQ(app.state.floating[1].panel, "tabs");
    // With the canvas corner at (40, 30) the panel is expected 80 to the right and 60 below, at
    // (120, 90). Without a canvas rectangle it gets the fixed place (300, 140).
    EXPECT_EQ(app.state.floating[1].position,
              laid_out ? (std::array<float, 2>{120.0f, 90.0f}) : (std::array<float, 2>{300.0f, 140.0f}));
    EXPECT_EQ(app.tabs_panel_countdown, 2);
    menus::run::toggle_tabs_panel(app);
    // Closing removes just the added entry and leaves "pages" with its position.
    EXPECT_EQ(app.state.floating, before);
  }
  // Every "tabs" entry goes at once.
  kit::AppFixture v(kit::registry(), kit::WithFakeCanvas{});
  v.app->state.floating = {{"tabs", {1.0f, 1.0f}}, {"pages", {0.0f, 0.0f}}, {"tabs", {2.0f, 2.0f}}};
  menus::run::toggle_tabs_panel(*v.app);
  EXPECT_EQ(v.app->state.floating, (std::vector<state::FloatingPanel>{{"pages", {0.0f, 0.0f}}}));
}

}  // namespace
}  // namespace vt::app_ui
