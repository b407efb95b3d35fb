// Idle frames: each condition alone holds back control requests and window closing; the work resumes
// on the first idle frame. Window commands queued during a frame are sent at the next `logic`
// whatever happens.

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "app-ui/tests/app_kit.h"

namespace vt::app_ui {
namespace {

using namespace std::chrono_literals;

// Plain function pointers suffice because the lambdas in the table capture nothing. `clear` must
// undo all that `set` did, since the tests expect the first frame after it to find the app idle.
struct Busy {
  std::string_view name;
  void (*set)(VellumtroveApp&);
  void (*clear)(VellumtroveApp&);
};
// Two tests walk this table with a fresh fixture for each row, so a single condition is set at a
// time and a row added here is covered by both.
const Busy k_busy[] = {
    {"batch in flight", [](VellumtroveApp& a) { a.batch_in_flight = true; },
     [](VellumtroveApp& a) { a.batch_in_flight = false; }},
    {"injected events", [](VellumtroveApp& a) { a.injected_events.push_back(ui::event::Text{"x"}); },
     [](VellumtroveApp& a) { a.injected_events.clear(); }},
    {"guarded events", [](VellumtroveApp& a) { a.guarded_events.push_back(ui::event::Text{"x"}); },
     [](VellumtroveApp& a) { a.guarded_events.clear(); }},
    {"native action queued",
     [](VellumtroveApp& a) { a.native_actions.emplace_back("view.zoomIn", base::json::Value::object()); },
     [](VellumtroveApp& a) { a.native_actions.clear(); }},
    {"native action signalled", [](VellumtroveApp& a) { a.native_action_signal->store(true); },
     [](VellumtroveApp& a) { a.native_action_signal->store(false); }},
};

/// `logic` alone, as in a frame whose layout does not matter here.
void logic_frame(kit::AppFixture& f) {
  f.tk.begin_frame();
  f.app->logic(f.tk);
  f.tk.end_frame();
}

// Order and count are ignored: a match says that the command was sent, not how often or when.
bool has(const std::vector<ui::WindowCommand>& sent, const ui::WindowCommand& c) {
  return std::find(sent.begin(), sent.end(), c) != sent.end();
}

TEST(Idle, EachConditionAloneHoldsBackRequestsAndDefersTheClose) {
  for (const Busy& busy : k_busy) {
    SCOPED_TRACE(busy.name);
    kit::AppFixture f;
    // The receiver moves into the app while the sender stays here, so requests can be queued
    // between frames.
    auto [sender, receiver] = control::make_queue();
    f.app->with_control(std::move(receiver));
    f.start();
    // Idle before `set` runs, so the later refusal comes from this row's condition alone.
    ASSERT_TRUE(f.app->idle());

    control::ControlRequest request;
    request.method = "ui.inspect";
    // The future has to be taken before the request, with its promise inside, is moved into the
    // queue.
    std::future<base::json::Value> answer = request.reply.get_future();
    ASSERT_TRUE(sender.send(std::move(request)));
    busy.set(*f.app);
    EXPECT_FALSE(f.app->idle());
    f.tk.window().close_requested = true;
    f.tk.window().minimized = true;
    // Drops the requests made while starting, so the count checked below belongs to the busy
    // frame.
    f.tk.scheduler().reset_counts();
    logic_frame(f);
    EXPECT_TRUE(f.tk.window().paint_while_hidden) << "pending work keeps a minimised window painting";
    f.tk.window().minimized = false;
    // A zero wait polls the future without blocking; `ready` here would mean that the busy frame
    // had served the request.
    EXPECT_EQ(answer.wait_for(0ms), std::future_status::timeout) << "the request waits";
    EXPECT_FALSE(f.tk.window().closed);
    EXPECT_TRUE(f.app->close_deferred);
    EXPECT_TRUE(has(f.tk.sent(), ui::window_command::CancelClose{}));
    EXPECT_GE(f.tk.scheduler().request_count(), 1u) << "a busy frame asks for the next one";

    busy.clear(*f.app);
    // Removes the first frame's commands, so a `Close` found afterwards was sent by the idle
    // frame.
    f.tk.clear_sent();
    logic_frame(f);
    ASSERT_EQ(answer.wait_for(0ms), std::future_status::ready);
    EXPECT_EQ(answer.get()["result"]["tool"], "selection") << "served once the frame is idle";
    EXPECT_FALSE(f.app->close_deferred);
    EXPECT_TRUE(has(f.tk.sent(), ui::window_command::Close{})) << "the deferred close is sent again";
    EXPECT_TRUE(f.tk.window().closed) << "no unsaved document: the close goes ahead";
  }
}

TEST(Idle, ADeferredCloseWithUnsavedWorkGoesToTheQuitSequence) {
  int asked = 0;
  kit::AppFixture f([&](AppSeams& s) {
    // Stands in for the quit sequence: the count shows which frame reached it, and returning false
    // refuses the close.
    s.quit_close = [&](VellumtroveApp&, ui::Context&) {
      ++asked;
      return false;
    };
  });
  kit::add_document(f.app->session, /*dirty=*/true);
  f.start();
  f.app->injected_events.push_back(ui::event::Text{"x"});
  f.tk.window().close_requested = true;
  logic_frame(f);
  EXPECT_EQ(asked, 0);
  f.app->injected_events.clear();
  // Minimised between the two frames, so the checks below can tell that the refusal restored the
  // window.
  f.tk.window().minimized = true;
  f.tk.clear_sent();
  logic_frame(f);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(f.tk.window().closed) << "the quit sequence cancelled the close";
  EXPECT_FALSE(f.tk.window().minimized) << "and brought the window forward";
  EXPECT_TRUE(has(f.tk.sent(), ui::window_command::Focus{}));
}

TEST(Idle, OnlyOneInjectingRequestIsServedAFrame) {
  // A stand-in handler: "ui.key" injects input, anything else answers at once.
  std::vector<std::string> served;
  kit::AppFixture f([&](AppSeams& s) {
    s.control_request = [&](VellumtroveApp& app, ui::Context&, control::ControlRequest& r) {
      served.push_back(r.method);
      // The queued input makes the app busy at once, which ends the serving for this frame even
      // though requests are left.
      if (r.method == "ui.key") app.guarded_events.push_back(ui::event::Text{"k"});
      return std::optional<base::json::Value>(base::json::Value{{"ok", true}});
    };
  });
  auto [sender, receiver] = control::make_queue();
  f.app->with_control(std::move(receiver));
  f.start();
  // Frame 1 serves "ui.inspect" and the first "ui.key", frame 2 none, frame 3 the second "ui.key".
  // Its input has to settle as well, so the last "ui.inspect" needs the two further frames run at
  // the end.
  for (const char* m : {"ui.inspect", "ui.key", "ui.key", "ui.inspect"}) {
    control::ControlRequest r;
    r.method = m;
    ASSERT_TRUE(sender.send(std::move(r)));
  }
  f.frame();
  EXPECT_EQ(served, (std::vector<std::string>{"ui.inspect", "ui.key"}));
  f.frame();  // the first key's batch goes in and settles
  EXPECT_EQ(served.size(), 2u) << "its input was still queued when this frame's logic ran";
  f.frame();
  EXPECT_EQ(served, (std::vector<std::string>{"ui.inspect", "ui.key", "ui.key"}));
  f.frame();
  f.frame();
  EXPECT_EQ(served.size(), 4u);
}

// An edit's after-work (reflow check, refits, undo step) waits for the next idle frame.
TEST(Idle, AnEditsAfterWorkEndsOnTheNextIdleFrame) {
  for (const Busy& busy : k_busy) {
    SCOPED_TRACE(busy.name);
    kit::AppFixture f;
    f.start();
    kit::add_document(f.app->session, false);
    // Run directly on the session, so no app frame has finished the after-work yet.
    ASSERT_TRUE(f.app->session.execute("t.retitle", base::json::Value{{"title", "new"}}));
    EXPECT_TRUE(f.app->session.has_pending());
    busy.set(*f.app);
    logic_frame(f);
    EXPECT_TRUE(f.app->session.has_pending()) << "a busy frame leaves it";
    busy.clear(*f.app);
    logic_frame(f);
    EXPECT_FALSE(f.app->session.has_pending());
    // Finishing the after-work is also what records the undo step, exactly one for the edit.
    EXPECT_EQ(f.app->session.active()->history.undo.size(), 1u);
  }
}

TEST(Idle, WindowCommandsQueuedDuringUiReachTheNextLogicWhateverHappens) {
  bool fail_geometry = false;
  kit::AppFixture f([&](AppSeams& s) {
    // Runs in the ui half of a full frame, after that frame's `logic`, so the command has to wait
    // for the next one.
    s.status_bar = [](VellumtroveApp& app, ui::Area&) { app.window_commands.push_back(ui::window_command::Minimized{true}); };
    s.screenshot_geometry = [&](VellumtroveApp&, ui::Context&) -> std::optional<WindowGeometry> {
      if (fail_geometry) throw std::runtime_error("geometry");
      return std::nullopt;
    };
  });
  f.start();
  ASSERT_EQ(f.app->window_commands.size(), 1u) << "queued during ui, not sent yet";
  f.app->injected_events.push_back(ui::event::Text{"x"});
  f.tk.clear_sent();
  // Written out instead of calling `logic_frame`, because the queue is checked between `logic` and
  // `end_frame`.
  f.tk.begin_frame();
  f.app->logic(f.tk);
  EXPECT_TRUE(f.app->window_commands.empty()) << "sent at the end of logic although the frame is busy";
  f.tk.end_frame();
  EXPECT_TRUE(has(f.tk.sent(), ui::window_command::Minimized{true}));

  f.app->window_commands.push_back(ui::window_command::Focus{});
  fail_geometry = true;
  f.tk.clear_sent();
  f.tk.begin_frame();
  // The macro catches the exception, so `end_frame` still runs; in `logic_frame` the throw would
  // skip it.
  EXPECT_THROW(f.app->logic(f.tk), std::runtime_error);
  f.tk.end_frame();
  EXPECT_TRUE(has(f.tk.sent(), ui::window_command::Focus{})) << "sent although a step failed";
}

}  // namespace
}  // namespace vt::app_ui
