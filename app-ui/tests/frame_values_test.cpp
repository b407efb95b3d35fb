// The values a frame computes: the interface scale, the frame rate, recovery saves, the first-frame
// colour setup, the status line, views, live previews and the addresses sent to the browser.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "app-ui/tests/app_kit.h"
#include "base/log.h"

namespace vt::app_ui {
namespace {

// Each test builds its own fixture, puts state on the app or swaps in a seam, runs frames and
// compares what came out. Time is a number of milliseconds behind f.now, so intervals and rates
// depend only on what the test writes there. Effects are read back from the app's state, the
// fixture's toolkit, the command log or a captured log. Tests of running behaviour usually call
// f.start() first to get start-up work out of the way, while the colour setup test leaves it out
// because that work is its subject.
TEST(InterfaceScale, IsClampedAndLeavesTheToolkitAloneWhenClose) {
  struct Case {
    float stored;
    float zoom_before;
    float zoom_after;
    bool touched;
  };
  // Stored values are clamped to 0.5 to 3.0 before use, so 5.0 gives 3.0 and 0.1 gives 0.5. The
  // row pair 1.0009 and 1.0011 brackets the smallest difference from the current zoom that is
  // applied, and NaN changes nothing.
  const Case cases[] = {
      {5.0f, 1.0f, 3.0f, true},     {0.1f, 1.0f, 0.5f, true},    {3.0f, 1.0f, 3.0f, true},
      {0.5f, 1.0f, 0.5f, true},     {1.0009f, 1.0f, 1.0f, false}, {1.0011f, 1.0f, 1.0011f, true},
      {2.0f, 2.0f, 2.0f, false},    {std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    kit::AppFixture f;
    f.tk.set_zoom_factor(c.zoom_before);
    // Read after the set-up call above, so that only a set made by the frame itself counts as a
    // touch.
    const auto sets = f.tk.zoom_sets();
    f.app->state.ui_scale = c.stored;
    f.frame();
    EXPECT_FLOAT_EQ(f.tk.zoom_factor(), c.zoom_after);
    // The zoom alone can't tell a skipped set from a redundant one: with 2.0 stored and 2.0
    // before, it reads 2.0 either way.
    EXPECT_EQ(f.tk.zoom_sets() > sets, c.touched);
    // NaN is not equal to itself, so the comparison would fail even with the stored value kept.
    if (!std::isnan(c.stored)) {
      EXPECT_EQ(f.app->state.ui_scale, c.stored) << "the stored value is kept";
    }
  }
}

TEST(FrameRate, IsSmoothedAndCappedAt240) {
  kit::AppFixture f;
  f.start();  // both at t = 0: no time passed, no estimate
  EXPECT_EQ(f.app->frame_rate, 0.0);
  struct Step {
    // This is the clock itself, not the time since the row before, so the elapsed time is the
    // difference between two rows.
    double at_ms;
    double rate;
  };
  // The rows must run in order, as each rate is a tenth of the new reading plus nine tenths of the
  // row before. At 11 ms that is 24 + 9 = 33, and the 500 ms gap at the end reads as 2 frames a
  // second, giving 0.2 + 29.7 = 29.9.
  const Step steps[] = {
      {10.0, 10.0},                  // 0.1 × 100
      {11.0, 0.1 * 240 + 0.9 * 10},  // 1000 fps capped at 240
      {11.0, 33.0},                  // no time passed: unchanged
      {511.0, 0.1 * 2 + 0.9 * 33},
  };
  for (const Step& s : steps) {
    *f.now = s.at_ms;
    f.frame();
    EXPECT_NEAR(f.app->frame_rate, s.rate, 1e-9) << "at " << s.at_ms;
  }
}

TEST(RecoverySave, RunsAtTheIntervalOfAtLeastFiveSecondsForUnsavedWorkOnly) {
  struct Case {
    std::string_view name;
    double minutes;
    bool dirty;
    bool folder;
    std::vector<std::pair<double, int>> at_ms_saves;  // clock, then saves so far
  };
  // The interval runs from the last save, not from fixed marks. In the first case the save comes
  // at 5100, so 10000 is only 4900 ms later and too early, while 10200 is 5100 ms later and saves
  // again.
  const Case cases[] = {
      {"0 minutes: 5 s", 0.0, true, true, {{4900, 0}, {5100, 1}, {10000, 1}, {10200, 2}}},
      {"0.1 minutes: 6 s", 0.1, true, true, {{5100, 0}, {5900, 0}, {6100, 1}}},
      {"no unsaved document", 0.0, false, true, {{5100, 0}, {10300, 0}}},
      {"no recovery folder", 0.0, true, false, {{5100, 0}, {60000, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case needs its own fixture, since the saves are counted from zero: the first case ends
    // at two and the next starts by expecting none.
    kit::AppFixture f;
    f.app->session.prefs.recovery_minutes = c.minutes;
    // An unset folder is enough to stop saving: the last case has unsaved work and still shows no
    // save after a minute.
    if (c.folder) f.app->session.recovery_dir = "/tmp/vt-recovery-unused";
    kit::add_document(f.app->session, c.dirty);
    f.start();
    for (const auto& [at, saves] : c.at_ms_saves) {
      *f.now = at;
      f.frame();
      EXPECT_EQ(kit::command_log().recovery_saves, saves) << "at " << at << " ms";
    }
  }
}

TEST(RecoverySave, AClockWithNothingToSaveStillWaitsAWholeInterval) {
  kit::AppFixture f;
  f.app->session.prefs.recovery_minutes = 0.0;
  f.app->session.recovery_dir = "/tmp/vt-recovery-unused";
  const std::size_t index = kit::add_document(f.app->session, false);
  f.start();
  *f.now = 5100;
  // The interval has passed here with nothing to save, and it still starts anew from this frame.
  // The edit below is therefore not saved at 10000, 4900 ms later, but at 10200.
  f.frame();
  f.app->session.state(index)->doc.make_mut().title = "edited";
  *f.now = 10000;
  f.frame();
  EXPECT_EQ(kit::command_log().recovery_saves, 0);
  *f.now = 10200;
  // Set before the frame in which the save falls due. The failed attempt still counts as one save
  // in the log, and its reason reaches the status line.
  kit::command_log().recovery_fails = true;
  f.frame();
  EXPECT_EQ(kit::command_log().recovery_saves, 1);
  EXPECT_EQ(f.app->state.status, "Couldn't write recovery data: disk full");
}

TEST(ColourSetup, EachFailingProfileIsReportedAndTheOthersStillLoad) {
  base::ScopedLogCapture log;
  kit::AppFixture f;
  // The missing profile stands between two good ones, so b.icc loads only if the loop goes on
  // after a failure.
  f.app->state.color_profiles = {"/p/a.icc", "/p/missing-1.icc", "/p/b.icc"};
  color::ColorSettings saved;
  saved.rgb = "No Such RGB";
  f.app->state.color_settings = saved;
  f.app->state.status = "earlier";
  f.frame();
  EXPECT_EQ(kit::command_log().loaded_profiles, (std::vector<std::string>{"/p/a.icc", "/p/b.icc"}));
  std::vector<std::string> warnings;
  // Filtered by level and target, because the capture may hold records of other parts of the
  // program.
  for (const base::LogRecord& r : log.records())
    if (r.level == base::LogLevel::warn && r.target == "vellumtrove_ui::app") warnings.push_back(r.message);
  const std::string substitute = fmt::format("saved profile No Such RGB is not available; using {}", color::k_srgb_space);
  EXPECT_EQ(warnings, (std::vector<std::string>{"Color Settings: /p/missing-1.icc: no such profile",
                                                "Color Settings: " + substitute}));
  // The status line has room for one message, so the later substitution replaces both "earlier"
  // and the profile's failure. The log is where both can be read.
  EXPECT_EQ(f.app->state.status, "Color Settings: " + substitute);

  f.frame();
  f.frame();
  EXPECT_EQ(kit::command_log().loaded_profiles.size(), 2u) << "once per run";
}

TEST(StatusLine, ErrorIsTheTranslatedContextAColonAndTheText) {
  // This seam translates a single pair, so the German prefix appears only if both the app's
  // language and the English context reach it. "Open" comes back in English.
  kit::AppFixture f([](AppSeams& s) {
    s.tr = [](std::string_view language, std::string_view english) {
      return language == "de" && english == "Color Settings" ? std::string("Farbeinstellungen") : std::string(english);
    };
  });
  f.app->state.language = "de";
  f.app->status("earlier");
  f.app->status_error("Color Settings", std::string("boom"));
  EXPECT_EQ(f.app->state.status, "Farbeinstellungen: boom");
  f.app->status_error("Open", engine::EngineError::no_active_document());
  EXPECT_EQ(f.app->state.status, "Open: no active document");
}

TEST(Views, KeyedByViewIdPerPane) {
  kit::AppFixture f;
  EXPECT_FALSE(f.app->view_key());
  EXPECT_EQ(f.app->view_mut(), nullptr);
  // Without a document view_info() reports a zoom of 1.0, which differs from the 0.5 that a newly
  // created view starts with.
  EXPECT_EQ(f.app->view_info().zoom, 1.0);
  EXPECT_EQ(f.app->view_info().units, geom::Unit::picas) << "the interface's unit without a document";

  kit::add_document(f.app->session, false);
  const std::uint64_t id = f.app->session.active()->view_id;
  EXPECT_EQ(f.app->view_key(), id);
  EXPECT_EQ(f.app->view(), nullptr) << "never shown in this pane";
  // view_mut() creates the missing entry, whereas view() only looks and returned null just above.
  f.app->view_mut()->zoom = 2.0;
  EXPECT_EQ(f.app->view_info().zoom, 2.0);
  f.app->active_pane = 1;
  // The second pane flips the top bit of the id, so id 5 becomes 0x8000000000000005. The two keys
  // can't collide while ids stay below 2 to the power of 63.
  EXPECT_EQ(f.app->view_key(), id ^ (std::uint64_t(1) << 63));
  EXPECT_EQ(f.app->view(), nullptr) << "the second pane has its own view";
  EXPECT_EQ(f.app->view_mut()->zoom, 0.5) << "created with the defaults";
  EXPECT_EQ(f.app->views.size(), 2u);
}

TEST(LivePreview, NotHeldSinceThePreviousPassIsCommittedOnce) {
  kit::AppFixture f;
  f.start();
  f.app->live_preview_active = true;
  // The flag speaks for one pass only. The first frame uses it up, nothing sets it again, and so
  // the second frame commits.
  f.app->live_preview_held = true;
  f.frame();
  EXPECT_EQ(kit::command_log().commits, 0) << "held during the previous pass";
  f.frame();
  EXPECT_EQ(kit::command_log().commits, 1);
  f.frame();
  // Ending a preview that is already committed must not commit it a second time.
  f.app->end_live_preview();
  EXPECT_EQ(kit::command_log().commits, 1);
}

TEST(DroppedFiles, OpenOnlyWhereTheyWereDropped) {
  // Captured by reference, so the test can close the dialog in the middle of a frame.
  std::optional<std::string> dialog = "alert";
  std::vector<std::string> opened;
  kit::AppFixture f([&](AppSeams& s) {
    s.dialog_identity = [&](const VellumtroveApp&) { return dialog; };
    s.open_dropped_at = [&](VellumtroveApp&, ui::Context&, const PendingDrop& d) { opened.push_back(d.path); };
  });
  f.start();
  ui::RawInput input = ui::RawInput::of({ui::event::PointerMoved{{3.0f, 4.0f}}});
  input.dropped_files = {{"/in/dialog.png"}, {""}};
  // The frame is run step by step here, because the dialog has to change between logic() and ui(),
  // which f.frame() leaves no room for.
  f.tk.begin_frame(std::move(input));
  f.app->raw_input_hook(f.tk, f.tk.raw());
  EXPECT_TRUE(f.tk.raw().dropped_files.empty()) << "taken out of the input";
  ASSERT_EQ(f.app->pending_drops.size(), 1u) << "an empty path is ignored";
  EXPECT_EQ(f.app->pending_drops[0].pos, (ui::Vec2{3.0f, 4.0f}));
  f.app->logic(f.tk);
  dialog.reset();  // the dialog closed before the layout
  ui::Area root{f.tk, {}};
  f.app->ui(root);
  f.tk.end_frame();
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(f.app->pending_drops.empty()) << "discarded, not kept for later";

  ui::RawInput later;
  later.dropped_files = {{"/on/canvas.png"}};
  f.frame(std::move(later));
  EXPECT_EQ(opened, std::vector<std::string>{"/on/canvas.png"});
}

TEST(Screenshots, WaitingOnesPollEvery16MsAndKeepAHiddenWindowPainting) {
  kit::AppFixture f;
  f.start();
  f.tk.scheduler().reset_counts();
  // An idle frame asks for no repaint, so the 16 ms request further down can only come from the
  // waiting screenshot.
  f.frame();
  EXPECT_EQ(f.tk.scheduler().request_count(), 0u);
  f.app->screenshot_issues.push_back(ShotIssue{.request = 1});
  f.tk.window().minimized = true;
  f.frame();
  EXPECT_EQ(f.tk.scheduler().shortest_delay(), std::chrono::milliseconds(16));
  EXPECT_TRUE(f.tk.window().paint_while_hidden);
}

TEST(DebugLayout, PresentationModePrintsOnlyTheRootStart) {
  for (const bool presentation : {false, true}) {
    SCOPED_TRACE(presentation);
    kit::AppFixture f;
    f.start();
    if (presentation) f.app->state.screen_mode = state::ScreenMode::presentation;
    ::setenv("VELLUMTROVE_DEBUG_LAYOUT", "", 1);
    // Capturing begins after f.start(), so the text holds the output of one frame and must open
    // with the root's line.
    testing::internal::CaptureStderr();
    f.frame();
    const std::string printed = testing::internal::GetCapturedStderr();
    ::unsetenv("VELLUMTROVE_DEBUG_LAYOUT");
    EXPECT_TRUE(printed.starts_with("root start "));
    EXPECT_EQ(printed.find("after app bar") != std::string::npos, !presentation);
    EXPECT_EQ(printed.find("after status") != std::string::npos, !presentation);
  }
}

TEST(PendingUrls, OnlyWebAddressesAreLaunchedAsOneArgument) {
  base::ScopedLogCapture log;
  kit::AppFixture f;
  f.start();
  // The spaces, quotes, semicolon and hash would split or end the address if it went through a
  // shell. It has to arrive whole as the second argument.
  const std::string quoted = "https://example.org/a b\"'; touch /tmp/x #";
  f.app->state.pending_urls = {"http://example.org/", "https://example.org/x", "file:///etc/passwd",
                               "javascript:alert(1)", quoted};
  f.frame();
  EXPECT_EQ(f.tk.launches(), (std::vector<std::vector<std::string>>{{"xdg-open", "http://example.org/"},
                                                                     {"xdg-open", "https://example.org/x"},
                                                                     {"xdg-open", quoted}}));
  // Refused addresses leave the list as well, so they are not tried and warned about again in the
  // next frame.
  EXPECT_TRUE(f.app->state.pending_urls.empty());
  int warned = 0;
  for (const base::LogRecord& r : log.records())
    warned += r.level == base::LogLevel::warn && r.message.starts_with("not opening an address");
  EXPECT_EQ(warned, 2);
}

}  // namespace
}  // namespace vt::app_ui
