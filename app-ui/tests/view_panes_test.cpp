// Views per pane, pane switching with the parked render cache, the canvas area's decisions and the
// second window, and the live preview over layout passes, on the Null toolkit with a real session.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "doc/new_document.h"
#include "engine/command.h"
#include "engine/families.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;
constexpr std::uint64_t k_top_bit = std::uint64_t(1) << 63;

// [SECTION] A canvas area that records what it was asked to draw

/// One `canvas_show` call: the pane active while drawing, its view key and the area it was given.
struct Shown {
  std::uint8_t pane = 0;
  std::optional<std::uint64_t> key;
  ui::Rect rect;
  /// The marker the pane's render cache carried when it was drawn.
  std::uint64_t cache_marker = 0;
};

struct AreaLog {
  std::vector<Shown> shown;
  int start_screens = 0;
  int tabs = 0;
  std::vector<ui::Rect> dividers;
  /// What the second window's fake sees as a press inside it.
  bool press_in_second = false;
};

constexpr float k_tabs_height = 24.0f;

/// The canvas area's seams as recording stand-ins. The split behaves as the widget kit's does with
/// no least pane size: the width less the divider is shared at `fraction`; nothing splits when the
/// divider does not fit.
void record_area(AppSeams& s, AreaLog& log) {
  s.canvas_show = [&log](VellumtroveApp& app, ui::Area& area) {
    // The canvas marks its render cache on first use and writes its rectangle, as the frame does.
    if (app.canvas_cache.job_counter == 0) app.canvas_cache.job_counter = 1000 + app.active_pane;
    app.canvas_rect = area.remaining;
    log.shown.push_back({app.active_pane, app.view_key(), area.remaining, app.canvas_cache.job_counter});
  };
  s.start_screen = [&log](VellumtroveApp&, ui::Area&) { ++log.start_screens; };
  s.doc_tabs = [&log](VellumtroveApp&, ui::Area& area) {
    ++log.tabs;
    area.remaining.min.y += k_tabs_height;
  };
  s.split_rect = [](ui::Rect r, float fraction, float divider) -> std::optional<PaneSplit> {
    if (!(r.width() > divider)) return std::nullopt;
    const float left = r.min.x + (r.width() - divider) * fraction;
    return PaneSplit{{r.min, {left, r.max.y}}, {{left, r.min.y}, {left + divider, r.max.y}},
                     {{left + divider, r.min.y}, r.max}};
  };
  s.fill_rect = [&log](VellumtroveApp&, ui::Context&, ui::Rect r, ui::Premul) { log.dividers.push_back(r); };
}

ui::RawInput press_at(float x, float y) {
  return ui::RawInput::of({ui::event::PointerButton{{x, y}, 0, true, {}},
                           ui::event::PointerButton{{x, y}, 0, false, {}}});
}

struct AreaFixture {
  AreaFixture() {
    f.app->seams.second_window = [this](VellumtroveApp& app, ui::Area& root) {
      ui::Area inside{root.context, {{0.0f, 0.0f}, k_second_window_size}};
      app.second_window_area(inside, std::exchange(log.press_in_second, false));
    };
  }
  /// One frame; what the canvas area drew in it.
  std::vector<Shown> frame(ui::RawInput input = {}) {
    log.shown.clear();
    log.dividers.clear();
    f.frame(std::move(input));
    return log.shown;
  }
  AreaLog log;
  kit::AppFixture f{[this](AppSeams& s) { record_area(s, log); }};
};

}  // namespace

// [SECTION] Pane switching

TEST(Panes, SwitchParksEachPanesCacheWithItsRectangle) {
  kit::AppFixture f;
  VellumtroveApp& app = *f.app;
  const ui::Rect main_rect{{0, 0}, {400, 300}};
  const ui::Rect second_rect{{402, 0}, {800, 300}};
  app.canvas_cache.job_counter = 7;
  app.canvas_rect = main_rect;

  struct Step {
    std::uint8_t to;
    std::uint8_t active;
    std::uint64_t marker;
    std::optional<ui::Rect> rect;
    std::optional<std::uint64_t> parked_marker;
  };
  const Step steps[] = {
      // Switching to the active pane does nothing.
      {0, 0, 7, main_rect, std::nullopt},
      // The second pane was never drawn: a fresh cache and no rectangle.
      {1, 1, 0, std::nullopt, 7},
      {1, 1, 0, std::nullopt, 7},
      {0, 0, 7, main_rect, 0},
      {1, 1, 0, std::nullopt, 7},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "to " << int(s.to));
    app.switch_pane(s.to);
    EXPECT_EQ(app.active_pane, s.active);
    EXPECT_EQ(app.canvas_cache.job_counter, s.marker);
    EXPECT_EQ(app.canvas_rect, s.rect);
    ASSERT_EQ(app.parked_canvas_cache.has_value(), s.parked_marker.has_value());
    if (s.parked_marker) {
      EXPECT_EQ(app.parked_canvas_cache->first.job_counter, *s.parked_marker);
    }
  }
  // The second pane draws and so gets its own cache and rectangle; both survive the other's turn.
  app.canvas_cache.job_counter = 9;
  app.canvas_rect = second_rect;
  app.switch_pane(0);
  EXPECT_EQ(app.canvas_cache.job_counter, 7u);
  EXPECT_EQ(app.canvas_rect, main_rect);
  app.switch_pane(1);
  EXPECT_EQ(app.canvas_cache.job_counter, 9u);
  EXPECT_EQ(app.canvas_rect, second_rect);
  EXPECT_EQ(app.parked_canvas_cache->second, main_rect);
}

// Any order of switches and draws leaves each pane with the cache and rectangle it last drew with.
RC_GTEST_PROP(Panes, EachPaneKeepsItsOwnCache, ()) {
  kit::AppFixture f;
  VellumtroveApp& app = *f.app;
  std::uint64_t marks[2] = {0, 0};
  std::optional<ui::Rect> rects[2];
  const auto ops = *rc::gen::container<std::vector<std::pair<bool, std::uint8_t>>>(
      rc::gen::pair(rc::gen::arbitrary<bool>(), rc::gen::inRange<std::uint8_t>(0, 2)));
  std::uint64_t next = 1;
  for (const auto& [draw, pane] : ops) {
    if (draw) {
      // What a draw of the active pane leaves in its cache and rectangle.
      app.canvas_cache.job_counter = marks[app.active_pane] = next;
      app.canvas_rect = rects[app.active_pane] = ui::Rect{{0, 0}, {float(next), 1}};
      ++next;
    } else {
      app.switch_pane(pane);
    }
    RC_ASSERT(app.canvas_cache.job_counter == marks[app.active_pane]);
    RC_ASSERT(app.canvas_rect == rects[app.active_pane]);
    if (app.parked_canvas_cache) {
      RC_ASSERT(app.parked_canvas_cache->first.job_counter == marks[1 - app.active_pane]);
      RC_ASSERT(app.parked_canvas_cache->second == rects[1 - app.active_pane]);
    }
  }
}

// [SECTION] The canvas area

TEST(CanvasArea, StartScreenWithoutADocumentTabsOutsidePresentation) {
  AreaFixture a;
  a.f.start();
  EXPECT_EQ(a.log.start_screens, 1) << "the second frame is the first laid out";
  EXPECT_TRUE(a.frame().empty());
  EXPECT_EQ(a.log.start_screens, 2);
  EXPECT_EQ(a.log.tabs, 0);

  kit::add_document(a.f.app->session, false);
  std::vector<Shown> shown = a.frame();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(a.log.tabs, 1);
  EXPECT_EQ(a.log.start_screens, 2);
  EXPECT_EQ(shown[0].pane, 0);
  EXPECT_EQ(shown[0].rect, (ui::Rect{{0, k_tabs_height}, {1280, 800}})) << "the canvas below the tabs";

  a.f.app->state.screen_mode = state::ScreenMode::presentation;
  shown = a.frame();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(a.log.tabs, 1) << "no tabs in presentation";
  EXPECT_EQ(shown[0].rect, (ui::Rect{{0, 0}, {1280, 800}}));
}

TEST(CanvasArea, TheDefaultSplitIsTheWidgetKitsWithoutALeastPaneSize) {
  AppSeams recorded;
  AreaLog log;
  record_area(recorded, log);
  const AppSeams defaults = default_app_seams();
  for (const float width : {1.0f, 2.0f, 2.5f, 101.0f, 1280.0f}) {
    SCOPED_TRACE(width);
    const ui::Rect r{{10.0f, 24.0f}, {10.0f + width, 800.0f}};
    EXPECT_EQ(defaults.split_rect(r, 0.5f, 2.0f), recorded.split_rect(r, 0.5f, 2.0f));
    EXPECT_EQ(defaults.split_rect(r, 0.25f, 2.0f), recorded.split_rect(r, 0.25f, 2.0f));
  }
  const std::optional<PaneSplit> half = defaults.split_rect({{0, 0}, {1280, 800}}, 0.5f, 2.0f);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->divider, (ui::Rect{{639, 0}, {641, 800}}));
}

TEST(CanvasArea, SplitViewPanesAndPresses) {
  AreaFixture a;
  a.f.start();
  kit::add_document(a.f.app->session, false);
  VellumtroveApp& app = *a.f.app;
  const std::uint64_t id = app.session.active()->view_id;
  app.split_view = true;
  a.frame();  // the first split frame makes the second pane's cache

  // 1280 less the 2-point divider at one half: 639 | 2 | 639.
  const ui::Rect left{{0, k_tabs_height}, {639, 800}};
  const ui::Rect right{{641, k_tabs_height}, {1280, 800}};
  struct Case {
    const char* what;
    std::optional<ui::Vec2> press;
    std::uint8_t active_after;
  };
  const Case cases[] = {
      {"no press keeps the main pane", std::nullopt, 0},
      {"a press in the right pane", ui::Vec2{900, 400}, 1},
      {"a press on the divider changes nothing", ui::Vec2{639, 400}, 1},
      {"the divider's far edge", ui::Vec2{640.9f, 400}, 1},
      {"a press on the tabs above both panes", ui::Vec2{100, 5}, 1},
      {"a press in the left pane", ui::Vec2{638.9f, 400}, 0},
      {"the right pane's first point", ui::Vec2{641, 400}, 1},
      {"no press keeps the right pane", std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Shown> shown = a.frame(c.press ? press_at(c.press->x, c.press->y) : ui::RawInput{});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].pane, 0);
    EXPECT_EQ(shown[0].key, id);
    EXPECT_EQ(shown[0].rect, left);
    EXPECT_EQ(shown[0].cache_marker, 1000u) << "each pane draws with its own cache";
    EXPECT_EQ(shown[1].pane, 1);
    EXPECT_EQ(shown[1].key, id ^ k_top_bit);
    EXPECT_EQ(shown[1].rect, right);
    EXPECT_EQ(shown[1].cache_marker, 1001u);
    ASSERT_EQ(a.log.dividers.size(), 1u);
    EXPECT_EQ(a.log.dividers[0], (ui::Rect{{639, k_tabs_height}, {641, 800}}));
    EXPECT_EQ(app.active_pane, c.active_after);
    EXPECT_EQ(app.requested_pane, c.active_after);
    // The active pane's rectangle is the one commands such as zooming measure against.
    EXPECT_EQ(app.canvas_rect, c.active_after == 0 ? left : right);
  }
}

TEST(CanvasArea, TooNarrowToSplitShowsOnePane) {
  AreaFixture a;
  a.f.start();
  kit::add_document(a.f.app->session, false);
  a.f.app->split_view = true;
  for (const float width : {2.0f, 2.5f}) {
    SCOPED_TRACE(width);
    a.f.tk.window().inner_size = {width, 600.0f};
    const std::vector<Shown> shown = a.frame(press_at(width - 0.1f, 300));
    if (width == 2.0f) {
      ASSERT_EQ(shown.size(), 1u) << "the divider alone fills it";
      EXPECT_EQ(shown[0].pane, 0);
      EXPECT_TRUE(a.log.dividers.empty());
    } else {
      ASSERT_EQ(shown.size(), 2u) << "half a point is left for the panes";
      EXPECT_EQ(a.f.app->active_pane, 1);
    }
  }
}

TEST(CanvasArea, SecondPaneStartsFromTheFirstPanesView) {
  AreaFixture a;
  a.f.start();
  VellumtroveApp& app = *a.f.app;

  // No view in the first pane yet: the second gets the defaults.
  kit::add_document(app.session, false);
  const std::uint64_t first_id = app.session.active()->view_id;
  app.views.erase(first_id);
  app.split_view = true;
  a.frame();
  ASSERT_TRUE(app.views.contains(first_id ^ k_top_bit));
  EXPECT_EQ(app.views.at(first_id ^ k_top_bit), state::View{});

  // A first pane that was fitted and moved: copied, not fitted.
  kit::add_document(app.session, false);
  const std::uint64_t id = app.session.active()->view_id;
  app.views[id] = state::View{{12.5, -40.0}, 2.5, 1, true};
  a.frame();
  EXPECT_EQ(app.views.at(id ^ k_top_bit), (state::View{{12.5, -40.0}, 2.5, 1, false}));

  // Later changes in one pane do not move the other.
  app.views[id].zoom = 4.0;
  a.frame();
  EXPECT_EQ(app.views.at(id ^ k_top_bit).zoom, 2.5);
}

TEST(CanvasArea, SecondWindowPaneRules) {
  AreaFixture a;
  a.f.start();
  VellumtroveApp& app = *a.f.app;
  kit::add_document(app.session, false);
  const std::uint64_t id = app.session.active()->view_id;
  app.views[id] = state::View{{5.0, 6.0}, 1.5, 0, true};
  app.second_window = true;

  // The main pane is drawn first, then the second window's; with no press the main pane stays.
  std::vector<Shown> shown = a.frame();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].pane, 0);
  EXPECT_EQ(shown[1].pane, 1);
  EXPECT_EQ(shown[1].rect, (ui::Rect{{0, 0}, k_second_window_size}));
  EXPECT_EQ(app.views.at(id ^ k_top_bit), (state::View{{5.0, 6.0}, 1.5, 0, false}));
  EXPECT_EQ(app.active_pane, 0);

  // A press in the second window leaves its pane active after the frame.
  a.log.press_in_second = true;
  a.frame();
  EXPECT_EQ(app.active_pane, 1);
  EXPECT_EQ(app.view_key(), id ^ k_top_bit);
  // With the second window open, a frame without a press in the main window keeps it so.
  a.frame();
  EXPECT_EQ(app.active_pane, 1);
  a.frame(press_at(300, 300));
  EXPECT_EQ(app.active_pane, 0);

  // Its view moves on its own; the window closing itself keeps its records.
  a.log.press_in_second = true;
  a.frame();
  app.view_mut()->zoom = 3.0;
  app.second_window_closed();
  EXPECT_FALSE(app.second_window);
  EXPECT_EQ(app.active_pane, 0);
  shown = a.frame();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].pane, 0);
  app.second_window = true;
  a.log.press_in_second = true;
  a.frame();
  EXPECT_EQ(app.view()->zoom, 3.0) << "reopened where it was";
  app.session.active()->path = "/docs/Brochure.vellumtrove";
  EXPECT_EQ(app.second_window_title(), std::string("Brochure.vellumtrove — 2"));

  // Not shown in presentation or without a document: its input-method bookkeeping ends.
  app.ime_tracker.open = {std::string(k_second_window_viewport)};
  app.state.screen_mode = state::ScreenMode::presentation;
  shown = a.frame();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(app.ime_tracker.open.empty());
}

// [SECTION] Views across documents

TEST(Views, RecordsOutliveTheirDocument) {
  kit::AppFixture f;
  VellumtroveApp& app = *f.app;
  app.state.units = geom::Unit::millimeters;
  EXPECT_EQ(app.page_history(), nullptr);
  EXPECT_EQ(app.page_history_mut(), nullptr);

  kit::add_document(app.session, false);
  app.session.active()->doc.make_mut().settings.horizontal_units = geom::Unit::inches;
  const std::uint64_t first = app.session.active()->view_id;
  EXPECT_EQ(app.view_info().units, geom::Unit::inches) << "the active document's unit";
  EXPECT_EQ(app.page_history(), nullptr) << "made on first use";
  app.page_history_mut()->visit(3, 1.0, 2.0);
  app.view_mut()->zoom = 2.0;
  app.switch_pane(1);
  app.view_mut()->zoom = 3.0;
  EXPECT_TRUE(app.page_history_mut()->entries().empty()) << "each pane its own history";
  app.switch_pane(0);

  app.session.close_document(0);
  EXPECT_FALSE(app.view_key());
  EXPECT_EQ(app.view(), nullptr);
  EXPECT_EQ(app.page_history(), nullptr);
  EXPECT_EQ(app.view_info().zoom, 1.0);
  EXPECT_EQ(app.view_info().units, geom::Unit::millimeters) << "the interface's unit without a document";
  EXPECT_EQ(app.views.size(), 2u) << "closing keeps the records";
  EXPECT_EQ(app.page_histories.size(), 2u);

  // Opened again, the document is a new one with new keys.
  kit::add_document(app.session, false);
  EXPECT_NE(app.session.active()->view_id, first);
  EXPECT_EQ(app.view(), nullptr);
  EXPECT_EQ(app.page_history(), nullptr);
  EXPECT_EQ(app.views.at(first).zoom, 2.0);
  EXPECT_EQ(app.views.at(first ^ k_top_bit).zoom, 3.0);
  EXPECT_EQ(app.page_histories.at(first).entries().size(), 1u);
}

// [SECTION] Live preview

namespace {

struct PreviewLog {
  std::vector<Json> previews;
  int commits = 0;
  bool commit_fails = false;
};
PreviewLog& preview_log() {
  static PreviewLog log;
  return log;
}

engine::CmdResult fake_preview(engine::Session&, const Json& params) {
  if (params.value("command", "") == "bad.command")
    return std::unexpected(engine::EngineError::message("unknown command `bad.command`"));
  preview_log().previews.push_back(params);
  return Json::object();
}

engine::CmdResult fake_commit(engine::Session&, const Json&) {
  ++preview_log().commits;
  if (preview_log().commit_fails) return std::unexpected(engine::EngineError::message("nothing to commit"));
  return Json::object();
}

const engine::Registry& preview_registry() {
  static const engine::Registry r({
      {.id = "edit.preview", .label = "Preview Change", .params = "{label, command, params?}", .run = fake_preview},
      {.id = "edit.commitPreview", .label = "Commit Preview", .params = "{}", .run = fake_commit},
  });
  return r;
}

/// A panel that runs its script's entry for each layout pass: 'p' previews, 'h' holds, 'b' a
/// failing preview, '.' nothing; and the commits counted at the start of each pass.
struct PanelFixture {
  PanelFixture() {
    preview_log() = {};
    f.start();
  }
  /// The commits seen after each pass of the script.
  std::vector<int> passes(std::string_view script) {
    std::vector<int> commits;
    for (const char c : script) {
      f.app->seams.story_editor = [c](VellumtroveApp& app, ui::Area&) {
        if (c == 'p') (void)app.live_preview("Fill", "object.fill", Json{{"color", "#ff0000"}});
        if (c == 'b') (void)app.live_preview("Fill", "bad.command", Json::object());
        if (c == 'h') app.hold_live_preview();
      };
      f.frame();
      commits.push_back(preview_log().commits);
    }
    return commits;
  }
  kit::AppFixture f{preview_registry(), std::function<void(AppSeams&)>{}};
};

}  // namespace

TEST(LivePreview, CommittedOnceAtTheStartOfThePassAfterTheFirstUnheldOne) {
  struct Case {
    const char* script;
    std::vector<int> commits;
  };
  const Case cases[] = {
      // Started and left: committed at the start of the second pass after it.
      {"p...", {0, 0, 1, 1}},
      {"phhhh..", {0, 0, 0, 0, 0, 0, 1}},
      {"pppp...", {0, 0, 0, 0, 0, 1, 1}},
      // Held only while a preview runs: a hold alone starts nothing.
      {"hh..", {0, 0, 0, 0}},
      // A new preview after the commit is a new preview with its own commit.
      {"p..p..", {0, 0, 1, 1, 1, 2}},
      // A failing preview starts nothing, and keeps a running one going only as a hold would not.
      {"b..", {0, 0, 0}},
      {"pb.", {0, 0, 1}},
      {"pbh.", {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    PanelFixture p;
    EXPECT_EQ(p.passes(c.script), c.commits);
    EXPECT_FALSE(p.f.app->live_preview_held && !p.f.app->live_preview_active);
  }
}

TEST(LivePreview, PreviewParametersAndFailures) {
  PanelFixture p;
  VellumtroveApp& app = *p.f.app;
  const auto ok = app.live_preview("Fill", "object.fill", Json{{"color", "#ff0000"}});
  ASSERT_TRUE(ok) << ok.error();
  ASSERT_EQ(preview_log().previews.size(), 1u);
  EXPECT_EQ(preview_log().previews[0],
            (Json{{"label", "Fill"}, {"command", "object.fill"}, {"params", {{"color", "#ff0000"}}}}));

  // A failing preview leaves both flags as they were, whichever they were.
  for (const auto& [active, held] : {std::pair{true, true}, {true, false}, {false, false}}) {
    app.live_preview_active = active;
    app.live_preview_held = held;
    EXPECT_FALSE(app.live_preview("Fill", "bad.command", Json::object()));
    EXPECT_EQ(app.live_preview_active, active);
    EXPECT_EQ(app.live_preview_held, held);
  }

  // A commit that fails is not retried; the runner reports it on the status line.
  app.live_preview_active = true;
  preview_log().commit_fails = true;
  app.end_live_preview();
  app.end_live_preview();
  EXPECT_EQ(preview_log().commits, 1);
  EXPECT_FALSE(app.live_preview_active);
  EXPECT_FALSE(app.live_preview_held);
  EXPECT_NE(app.state.status.find("nothing to commit"), std::string::npos) << app.state.status;
  p.passes("...");
  EXPECT_EQ(preview_log().commits, 1);
}

}  // namespace vt::app_ui

namespace vt::app_ui {

// The whole road with the engine's own "edit.preview" and "edit.commitPreview": a panel that drags
// a margin over three passes and lets go leaves one undo step with the last value.
TEST(LivePreview, DraggingAPanelControlMakesOneUndoStep) {
  kit::AppFixture f(engine::command_registry(), engine::program_seams(), Services{});
  f.start();
  f.app->session.add_document(engine::DocState{doc::make_document(doc::NewDocument{})});
  const std::size_t undo_before = f.app->session.active()->history.undo.size();
  double margin = 10.0;
  for (int pass = 0; pass < 6; ++pass) {
    const bool dragging = pass < 3;
    f.app->seams.story_editor = [&, dragging](VellumtroveApp& app, ui::Area&) {
      if (!dragging) return;
      margin += 4.0;
      const auto r = app.live_preview("Margins", "layout.marginsAndColumns", Json{{"margins", margin}});
      EXPECT_TRUE(r) << r.error();
    };
    f.frame();
  }
  const engine::DocState& s = *f.app->session.active();
  EXPECT_FALSE(f.app->live_preview_active);
  EXPECT_FALSE(s.interaction);
  ASSERT_EQ(s.history.undo.size(), undo_before + 1);
  EXPECT_EQ(s.history.undo.back().label, "Margins");
  EXPECT_EQ(s.doc->page(0)->margins, doc::Margins::uniform(22.0));
}

}  // namespace vt::app_ui
