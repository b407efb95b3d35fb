// The order of the first frames: nothing laid out in the first, ready during the second, the work
// that waits for readiness first in the third, and injected input replayed a batch per frame.

#include <gtest/gtest.h>

#include <thread>

#include "app-ui/tests/app_kit.h"

namespace vt::app_ui {
namespace {

using ui::InputEvent;
using ui::event::Key;
using ui::event::PointerButton;
using ui::event::PointerMoved;
using ui::event::Text;

InputEvent key(std::string name, bool pressed) {
  Key k;
  k.key = std::move(name);
  k.pressed = pressed;
  return k;
}

std::vector<InputEvent> events_of(const ui::RawInput& raw) { return raw.events; }

TEST(FrameOrder, FirstFourFrames) {
  int laid_out = 0;
  int fonts = 0;
  int themes = 0;
  kit::AppFixture f([&](AppSeams& s) {
    s.status_bar = [&](VellumtroveApp&, ui::Area&) { ++laid_out; };
    s.install_fonts = [&](ui::Context&, std::string_view) {
      ++fonts;
      return true;
    };
    s.apply_theme = [&](ui::Context&, state::Brightness) { ++themes; };
  });
  VellumtroveApp& app = *f.app;
  // Arrived before the first frame: a document the system asked to open and an injected batch.
  app.open_later.push_back("/docs/early.vellumtrove");
  app.injected_events = {key("A", true), key("A", false)};
  const std::vector<InputEvent> a{key("A", true), key("A", false)};

  struct Row {
    int laid_out;              // `ui` calls that reached the layout so far
    bool ready;                // after the frame
    std::size_t opened;        // files opened by step 5 of logic so far
    std::vector<InputEvent> replayed;  // injected events in the frame's input
    std::size_t queued;        // events left in the queue after the frame
  };
  const Row rows[] = {
      {0, false, 0, a, 2},  // nothing laid out; the batch went in and was put back
      {1, true, 0, a, 0},   // ready during `ui`, after `logic` ran: nothing opened yet
      {2, true, 1, {}, 0},  // step 5 runs for the first time
      {3, true, 1, {}, 0},
  };
  int frame = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(++frame);
    f.tk.scheduler().reset_counts();
    f.frame();
    EXPECT_EQ(laid_out, row.laid_out);
    EXPECT_EQ(app.ready(), row.ready);
    EXPECT_EQ(kit::command_log().opened.size(), row.opened);
    EXPECT_EQ(events_of(f.tk.raw()), row.replayed);
    EXPECT_EQ(app.injected_events.size(), row.queued);
    EXPECT_FALSE(app.batch_in_flight) << "a batch is put back or settled by the end of every frame";
    if (frame == 1) {
      EXPECT_EQ(f.tk.scheduler().shortest_delay(), std::chrono::milliseconds(0)) << "the first frame asks for another at once";
      EXPECT_FALSE(f.tk.zoom_with_keyboard());
    }
  }
  EXPECT_EQ(kit::command_log().opened, std::vector<std::string>{"/docs/early.vellumtrove"});
  f.tk.scheduler().reset_counts();
  std::thread worker([&] { app.dialogs.wake(); });
  worker.join();
  EXPECT_EQ(f.tk.scheduler().request_count(), 1u) << "the dialog worker wakes the interface through the slot";
  EXPECT_EQ(fonts, 1) << "fonts installed once while the language stays";
  EXPECT_EQ(themes, 1);
}

TEST(FrameOrder, AnEarlyBatchGoesBackInFrontOfTheRest) {
  kit::AppFixture f;
  const std::deque<InputEvent> queued{key("A", true), key("A", false), key("B", true), key("B", false)};
  f.app->guarded_events = queued;
  f.frame();
  EXPECT_EQ(f.app->guarded_events, queued) << "back in the queue it came from, in order";
  EXPECT_FALSE(f.app->clipboard_guard_flag->load());
  f.frame();
  EXPECT_EQ(f.tk.raw().events, std::vector<InputEvent>(queued.begin(), queued.begin() + 2));
}

TEST(FrameOrder, FontsAreRetriedUntilCompleteAndReinstalledForANewLanguage) {
  bool system_ready = false;
  std::vector<std::string> installs;
  kit::AppFixture f([&](AppSeams& s) {
    s.install_fonts = [&](ui::Context&, std::string_view language) {
      installs.emplace_back(language);
      return system_ready;
    };
    s.system_fonts_ready = [&] { return system_ready; };
  });
  f.app->state.language = "de";
  f.frame();
  EXPECT_EQ(f.tk.scheduler().shortest_delay(), std::chrono::milliseconds(0));
  f.tk.scheduler().reset_counts();
  f.frame();
  EXPECT_TRUE(f.app->ready()) << "incomplete fonts do not hold the interface back";
  EXPECT_EQ(f.tk.scheduler().shortest_delay(), std::chrono::milliseconds(250));
  EXPECT_EQ(installs.size(), 1u);
  system_ready = true;
  f.frame();
  f.tk.scheduler().reset_counts();
  f.frame();
  EXPECT_EQ(installs.size(), 2u) << "installed again once the system fonts are ready, then no more";
  EXPECT_EQ(f.tk.scheduler().request_count(), 0u) << "an idle, complete frame asks for no repaint";
  f.app->state.language = "fr";
  f.frame();
  EXPECT_EQ(installs, (std::vector<std::string>{"de", "de", "fr"}));
}

TEST(FrameOrder, InjectedInputReplaysOneBatchAFrame) {
  kit::AppFixture f;
  f.start();
  VellumtroveApp& app = *f.app;
  const InputEvent move = PointerMoved{{5.0f, 6.0f}};
  PointerButton button;
  button.pos = {5.0f, 6.0f};
  button.pressed = true;
  const InputEvent press = button;
  app.injected_events = {key("A", true), key("A", false), key("B", true), key("B", false), move, press,
                         Text{"x"}, Text{"y"}};
  app.guarded_events = {Text{"g"}};
  const std::vector<std::vector<InputEvent>> expected{
      {Text{"g"}},  // the guarded queue goes first
      {key("A", true), key("A", false)},
      {key("B", true), key("B", false)},
      {move},
      {press},
      {Text{"x"}, Text{"y"}},  // no key release: the rest at once
      {},
  };
  for (const auto& batch : expected) {
    f.frame(ui::RawInput::of({Text{"own"}}));
    std::vector<InputEvent> want{Text{"own"}};
    want.insert(want.end(), batch.begin(), batch.end());
    EXPECT_EQ(f.tk.raw().events, want) << "the batch follows the frame's own input";
  }
}

TEST(FrameOrder, AHiddenFramesBatchIsDroppedWhenItsDocumentChanged) {
  kit::AppFixture f;
  kit::add_document(f.app->session, false);
  kit::add_document(f.app->session, false);
  f.start();
  VellumtroveApp& app = *f.app;
  app.injected_events = {Text{"a"}, Text{"b"}};
  f.tk.set_discarding(true);
  f.frame({}, /*hidden=*/true);
  f.tk.set_discarding(false);
  EXPECT_TRUE(app.batch_in_flight) << "no kept pass saw it";
  app.session.set_active(0);
  f.frame(ui::RawInput::of({Text{"own"}, Text{"a"}, Text{"b"}}));
  EXPECT_EQ(f.tk.raw().events, std::vector<InputEvent>{Text{"own"}}) << "its events are taken out of the input";
  EXPECT_TRUE(app.injected_events.empty());
  EXPECT_FALSE(app.batch_in_flight);
}

}  // namespace
}  // namespace vt::app_ui
