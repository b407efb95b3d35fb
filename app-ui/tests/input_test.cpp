// Input from outside the window's events, frame by frame: settlement while hidden, native menu
// choices waiting for injected input, the clipboard guard, the input method's discard request and
// the keymap's overrides.

#include <gtest/gtest.h>

#include <thread>

#include "app-ui/app/control/handle.h"
#include "app-ui/tests/app_kit.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;
using ui::InputEvent;
using ui::event::Key;
using ui::event::Text;

// The physical key name stays empty unless the caller gives one, so an expected event is built
// with exactly the fields that the injected one had.
InputEvent key(std::string name, bool pressed, bool command = false, std::string physical = {}) {
  Key k;
  k.physical = std::move(physical);
  k.key = std::move(name);
  k.pressed = pressed;
  k.modifiers.command = command;
  return k;
}

// Dereferences the active session and its document unchecked, so a document has to be open before
// a test asks.
std::string title(const VellumtroveApp& app) { return app.session.active()->doc->title; }

TEST(Input, AHiddenWindowsBatchSettlesThroughTheCallback) {
  kit::AppFixture f;
  f.start();
  VellumtroveApp& app = *f.app;
  // Four events are queued, yet one frame takes only the first press and its release. B's pair
  // must wait until A's batch has settled.
  app.injected_events = {key("A", true), key("A", false), key("B", true), key("B", false)};
  f.frame({}, /*hidden=*/true);
  EXPECT_EQ(f.tk.raw().events, (std::vector<InputEvent>{key("A", true), key("A", false)}));
  EXPECT_TRUE(app.batch_in_flight) << "only the end-of-pass callback saw the pass";
  f.frame({}, /*hidden=*/true);
  EXPECT_EQ(f.tk.raw().events, (std::vector<InputEvent>{key("B", true), key("B", false)}))
      << "settled by the callback, so the next batch goes in";
  // Passes the toolkit throws away settle nothing: the next batch waits behind the one in flight.
  f.tk.set_discarding(true);
  app.injected_events = {Text{"x"}, key("C", true), key("C", false)};
  // The first of these frames still gets a batch, because B's pass was kept and settled at its
  // end. That batch's own pass is then discarded, so the next two frames replay nothing and the
  // flag stays up.
  const std::vector<std::vector<InputEvent>> replayed{{Text{"x"}, key("C", true), key("C", false)}, {}, {}};
  for (const auto& batch : replayed) {
    f.frame({}, true);
    EXPECT_EQ(f.tk.raw().events, batch);
    EXPECT_TRUE(app.batch_in_flight);
  }
  f.tk.set_discarding(false);
  // Queued while the older batch is still in flight, so y needs two frames: one whose kept pass
  // settles the old batch and one that carries the text.
  app.injected_events = {Text{"y"}};
  f.frame({}, true);
  EXPECT_TRUE(f.tk.raw().events.empty()) << "settled at the end of this frame's kept pass";
  f.frame({}, true);
  EXPECT_EQ(f.tk.raw().events, std::vector<InputEvent>{Text{"y"}});
}

TEST(Input, NativeChoicesRunOnlyOnceTheInjectedQueuesAreEmpty) {
  kit::AppFixture f;
  // Added before the start so that the retitle action has an active document and title() has one
  // to read.
  kit::add_document(f.app->session, false);
  f.start();
  VellumtroveApp& app = *f.app;
  const NativeMenuMap items{{"item.retitle", {"t.retitle", Json{{"title", "From the menu"}}}}};
  std::vector<std::string> waiting{"item.retitle", "item.unknown"};
  // Hands out one id per call and nullopt once drained, which is how the poll knows to stop. It
  // captures the list by reference, so refilling the list further down makes the same source
  // usable again.
  const NativeMenuEvents events = [&]() -> std::optional<std::string> {
    if (waiting.empty()) return std::nullopt;
    std::string id = waiting.front();
    waiting.erase(waiting.begin());
    return id;
  };

  // Clears the repaint requests made by starting up, so the count of one below belongs to the
  // notifier alone.
  f.tk.scheduler().reset_counts();
  const std::function<void()> notify = app.native_action_notifier(f.tk);
  // The notifier is called from a second thread, as a native menu callback may be. Joining first
  // makes its effects visible to the checks that follow.
  std::thread menu_thread(notify);
  menu_thread.join();
  EXPECT_TRUE(app.native_action_signal->load());
  EXPECT_EQ(f.tk.scheduler().request_count(), 1u);
  EXPECT_FALSE(app.idle()) << "a signalled choice holds the frame";

  // Input is queued before the poll, so the choice is collected but may not overtake the two key
  // events.
  app.guarded_events = {key("A", true), key("A", false)};
  app.poll_native_actions(f.tk, items, events);
  EXPECT_FALSE(app.native_action_signal->load());
  EXPECT_TRUE(waiting.empty()) << "every waiting event taken";
  EXPECT_EQ(app.native_actions.size(), 1u) << "the unknown id is dropped";
  EXPECT_NE(title(app), "From the menu") << "waits for the queued input";

  struct Row {
    bool in_flight;
    bool ran;
  };
  const Row rows[] = {
      {true, false},   // the batch went in: the choice waits for it to settle
      {false, true},   // settled at the end of the last frame, queues empty
  };
  // Each frame is driven by hand so the title can be checked between the input hook and the logic.
  // In the first round the hook moves A's press and release into a batch and the choice stays
  // queued. In the second both queues are empty, nothing is in flight, and the title changes.
  for (const Row& row : rows) {
    f.tk.begin_frame();
    app.raw_input_hook(f.tk, f.tk.raw());
    EXPECT_EQ(app.batch_in_flight, row.in_flight);
    app.apply_native_actions(f.tk);
    EXPECT_EQ(title(app) == "From the menu", row.ran);
    app.logic(f.tk);
    ui::Area root{f.tk, ui::Rect{{0, 0}, f.tk.viewport().inner_size}};
    app.ui(root);
    f.tk.end_frame();
  }
  EXPECT_TRUE(app.native_actions.empty());
  EXPECT_TRUE(app.idle());

  waiting = {"item.retitle"};
  app.poll_native_actions(f.tk, NativeMenuMap{}, events);
  EXPECT_TRUE(waiting.empty());
  EXPECT_TRUE(app.native_actions.empty()) << "without a map every event is dropped";
}

/// A focused text field of the test's own: a press of Command+C in the pass's input copies.
void copying_field(AppSeams& s) {
  s.status_bar = [](VellumtroveApp&, ui::Area& area) {
    for (const InputEvent& e : area.context.input_events())
      if (e == key("C", true, true)) area.context.output_commands().emplace_back(ui::output::CopyText{"copied"});
  };
}

TEST(Input, ControlCopiesNeverReachTheClipboardButMenuForwardedOnesDo) {
  kit::AppFixture f(copying_field);
  f.start();
  VellumtroveApp& app = *f.app;
  // The request is answered before its keys reach a pass. They show up in the raw input of the
  // next frame.
  ASSERT_EQ(f.control("ui.key", {{"key", "C"}, {"cmd", true}}).get(), control::ok(nullptr));
  ASSERT_TRUE(f.tk.has_end_pass("control clipboard")) << "installed by the request's handling";
  f.frame();
  EXPECT_EQ(f.tk.raw().events, (std::vector<InputEvent>{key("C", true, true, "C"), key("C", false, true, "C")}));
  EXPECT_TRUE(f.tk.clipboard().empty()) << "the guard took the copy out of the pass's output";

  // The menus forward an edit command as synthetic keys into the other queue.
  app.injected_events = {key("C", true, true), key("C", false, true)};
  f.frame();
  f.frame();
  EXPECT_EQ(f.tk.clipboard(), std::vector<std::string>{"copied"});
  // The flag is raised for a guarded batch only, so it must be down again after the forwarded
  // keys.
  EXPECT_FALSE(app.clipboard_guard_flag->load());
}

TEST(Input, TheGuardFollowsTheOriginOfTheBatchInFlight) {
  // Declared before the fixture because the seam writes to it by reference. Locals are destroyed
  // in reverse order, so the vector outlives the application.
  std::vector<bool> guard_during_layout;
  kit::AppFixture f([&](AppSeams& s) {
    s.status_bar = [&](VellumtroveApp& app, ui::Area&) { guard_during_layout.push_back(app.clipboard_guard_flag->load()); };
  });
  f.start();
  VellumtroveApp& app = *f.app;
  app.injected_events = {Text{"menu"}};
  // Filled second but replayed first: the guarded queue goes ahead of the injected one, and the
  // two are never mixed in one batch.
  app.guarded_events = {Text{"control"}};
  // Drops the values recorded while starting, leaving one entry for each of the three frames
  // below.
  guard_during_layout.clear();
  const std::vector<std::vector<InputEvent>> replayed{{Text{"control"}}, {Text{"menu"}}, {}};
  for (const auto& batch : replayed) {
    f.frame();
    EXPECT_EQ(f.tk.raw().events, batch);
  }
  EXPECT_EQ(guard_during_layout, (std::vector<bool>{true, false, false}));
}

TEST(Input, DiscardRequestIsTakenOnceAndTheKeymapFollowsTheOverrides) {
  kit::AppFixture f;
  VellumtroveApp& app = *f.app;
  EXPECT_FALSE(app.take_ime_discard());
  app.discard_ime_text = true;
  // Taking the request also clears it, so the second call answers false.
  EXPECT_TRUE(app.take_ime_discard());
  EXPECT_FALSE(app.take_ime_discard());

  // Ending the second window's viewport removes only its own entry and leaves the main window's in
  // the list.
  app.ime_tracker.open = {"main", std::string(k_second_window_viewport)};
  app.end_second_ime_viewport();
  EXPECT_EQ(app.ime_tracker.open, std::vector<std::string>{"main"});

  // Written to the state directly, past the shortcut command, so the keymap can't know of it yet.
  // The inequality below proves that the frame has something to sync.
  ASSERT_TRUE(app.state.shortcuts.insert("view.zoomIn", {"Cmd+Alt+I"}));
  ASSERT_NE(app.keymap.overrides(), app.state.shortcuts);
  f.frame();
  EXPECT_EQ(app.keymap.overrides(), app.state.shortcuts) << "the first pass's sync gives the keymap a copy";
}

}  // namespace
}  // namespace vt::app_ui
