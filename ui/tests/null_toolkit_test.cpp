/*
 * Drives a toolkit without a real window, and the scheduler that wakes its loop, through whole
 * frames. Commands and output queue up between begin_frame and end_frame and take effect only at
 * the end of the frame. The tests therefore set window state directly, end the frame, and then
 * read the window, the command record, the clipboard and the launches. A capture needs one frame
 * more: it comes back as an input event of the next frame.
 */
#include "ui/null_toolkit.h"

#include <gtest/gtest.h>

#include <thread>

namespace vt::ui {
namespace {

using namespace std::chrono_literals;

TEST(RepaintScheduler, WakesAWaiterFromAnotherThreadAndKeepsTheEarliestDeadline) {
  RepaintScheduler s;
  EXPECT_FALSE(s.wait_due(0ms));
  std::thread other([&] { s.repaint_after(0ms); });
  // The 10 s is only a ceiling for a slow machine. The request may arrive before or during the
  // wait, and both must return true.
  EXPECT_TRUE(s.wait_due(10s));
  other.join();
  EXPECT_FALSE(s.take()) << "a due request is taken by the wait";

  s.repaint_after(10min);
  s.repaint_after(1ms);
  s.repaint_after(5min);
  EXPECT_TRUE(s.wait_due(10s)) << "the 1 ms request is not held back by the later ones";
  // Requests are counted, not wakes: one from the thread and three from here.
  EXPECT_EQ(s.request_count(), 4u);
  // The minimum covers requests already taken, so the thread's 0 ms still beats the later 1 ms.
  EXPECT_EQ(s.shortest_delay(), 0ms);
}

TEST(NullToolkit, CarriesOutWindowCommandsAtTheEndOfTheFrameInOrder) {
  NullToolkit tk;
  tk.begin_frame();
  tk.window().minimized = true;
  tk.window().focused = false;
  tk.send_window_command(window_command::Minimized{false});
  tk.send_window_command(window_command::Focus{});
  tk.send_window_command(window_command::InnerSize{{640.0f, 480.0f}});
  tk.send_window_command(window_command::InnerSize{{-1.0f, 480.0f}});
  tk.send_window_command(window_command::Visible{false});
  EXPECT_TRUE(tk.window().minimized) << "nothing happens before the frame ends";
  tk.end_frame();
  EXPECT_FALSE(tk.window().minimized);
  EXPECT_TRUE(tk.window().focused);
  EXPECT_EQ(tk.window().inner_size, (Vec2{640.0f, 480.0f})) << "a negative size is ignored";
  EXPECT_FALSE(tk.window().visible);
  EXPECT_TRUE(tk.viewport().maybe_hidden());
  // The record holds the ignored negative size too: five commands sent, four carried out.
  ASSERT_EQ(tk.sent().size(), 5u);
  EXPECT_EQ(tk.sent()[0], WindowCommand(window_command::Minimized{false}));

  // A close, asked by the user or by a command, goes ahead unless a later cancel withdraws it.
  tk.begin_frame();
  tk.window().close_requested = true;
  EXPECT_TRUE(tk.viewport().close_requested);
  tk.send_window_command(window_command::CancelClose{});
  tk.end_frame();
  EXPECT_FALSE(tk.window().closed);
  tk.begin_frame();
  tk.send_window_command(window_command::Close{});
  tk.send_window_command(window_command::CancelClose{});
  tk.end_frame();
  EXPECT_FALSE(tk.window().closed);
  tk.begin_frame();
  // The same two commands as in the frame before, in the other order: a cancel does not hold back
  // a close that follows it.
  tk.send_window_command(window_command::CancelClose{});
  tk.send_window_command(window_command::Close{});
  tk.end_frame();
  EXPECT_TRUE(tk.window().closed);
}

TEST(NullToolkit, DeliversACaptureOfThePixelSizeInTheNextFrame) {
  NullToolkit tk;
  // At two pixels per point this gives 100 * 2 = 200 by 50.5 * 2 = 101 pixels.
  tk.window().inner_size = {100.0f, 50.5f};
  tk.window().pixels_per_point = 2.0f;
  tk.begin_frame();
  tk.send_window_command(window_command::Screenshot{});
  tk.end_frame();
  tk.begin_frame(RawInput::of({event::Text{"x"}}));
  ASSERT_EQ(tk.raw().events.size(), 2u);
  // The capture comes ahead of the events passed to begin_frame, so the text is at index 1.
  const auto* shot = std::get_if<event::Screenshot>(&tk.raw().events[0]);
  ASSERT_TRUE(shot && shot->image);
  EXPECT_EQ(shot->image->width, 200u);
  EXPECT_EQ(shot->image->height, 101u);
  EXPECT_EQ(shot->image->rgba.size(), 200u * 101u * 4u);
  tk.end_frame();
  tk.begin_frame();
  EXPECT_TRUE(tk.raw().events.empty()) << "one capture per request";

  NullWindow huge;
  // The width is capped at 8192 pixels, which bounds the buffer at four bytes a pixel; 8191 lies
  // just under the cap and is kept.
  huge.inner_size = {1e9f, 3.0f};
  EXPECT_EQ(plain_capture(huge).width, 8192u);
  huge.inner_size = {8191.0f, 3.0f};
  EXPECT_EQ(plain_capture(huge).width, 8191u);
}

TEST(NullToolkit, RunsEndOfPassCallbacksByNameAndRecordsOutput) {
  NullToolkit tk;
  int first = 0, second = 0;
  tk.on_end_pass("settle", [&](Context&, const PassEnd& end) {
    EXPECT_EQ(end.viewport, k_main_viewport);
    EXPECT_FALSE(end.discarded);
    ++first;
  });
  tk.on_end_pass("settle", [&](Context&, const PassEnd&) { ++second; });
  tk.on_end_pass("strip", [](Context& c, const PassEnd&) {
    // The callback edits the same list that end_frame carries out afterwards, so it can still
    // withdraw output queued during the frame.
    std::erase_if(c.output_commands(), [](const OutputCommand& o) { return std::holds_alternative<output::CopyText>(o); });
  });
  tk.begin_frame();
  tk.output_commands().push_back(output::CopyText{"secret"});
  tk.output_commands().push_back(output::Launch{{"xdg-open", "https://a.example/"}});
  tk.end_frame();
  EXPECT_EQ(first, 0) << "a second registration replaces the first";
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(tk.clipboard().empty()) << "the callback removed the copy before the output was carried out";
  ASSERT_EQ(tk.launches().size(), 1u);
  EXPECT_EQ(tk.launches()[0][1], "https://a.example/");
}

}  // namespace
}  // namespace vt::ui
