// The window host's frame loop on Xvfb: the frame order, only `logic` while hidden, captures a
// frame later, and SIGTERM through the close path to exit status 0 with the exit hook run once.

#include <gtest/gtest.h>
#include <imgui.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <expected>
#include <fstream>
#include <string>

#include "shell/host_sdl.h"
#include "xwd.h"

namespace vt::shell {
namespace {

HostOptions test_options() {
  HostOptions o;
  o.window.size = {900, 560};
  o.window.position = ui::Vec2{0, 0};
  o.vsync = false;
  return o;
}

/// Records the calls; `script` runs in `logic` with the frame number.
struct Recorder final : HostApp {
  std::string calls;
  int frame = 0;
  int exits = 0;
  std::function<void(ui::Context&, int)> script;
  std::shared_ptr<const ui::Image> screenshot;
  void raw_input_hook(ui::Context&, ui::RawInput& raw) override {
    calls += "h";
    for (const auto& e : raw.events) {
      if (const auto* s = std::get_if<ui::event::Screenshot>(&e)) screenshot = s->image;
    }
  }
  void logic(ui::Context& c) override {
    calls += "l";
    script(c, frame++);
    c.request_repaint();  // keep the frames coming
  }
  void ui(ui::Area& root) override {
    calls += "u";
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({root.remaining.width(), root.remaining.height()});
    ImGui::Begin("main");
    ImGui::TextUnformatted("frame");
    ImGui::End();
  }
  void on_exit() override { ++exits; }
};

TEST(WindowHost, RunsTheFrameOrderAndOnlyLogicWhileHidden) {
  Recorder app;
  app.script = [](ui::Context& c, int frame) {
    if (frame == 1) c.send_window_command(ui::window_command::Visible{false});
    if (frame == 3) c.send_window_command(ui::window_command::Visible{true});
    if (frame == 5) c.send_window_command(ui::window_command::Close{});
  };
  ASSERT_TRUE(run_window(app, test_options()));
  EXPECT_EQ(app.calls, "hlu" "hlu" "hl" "hl" "hlu" "hlu");
  EXPECT_EQ(app.exits, 1);
}

TEST(WindowHost, ACancelledCloseKeepsTheWindowAndACaptureArrivesAFrameLater) {
  Recorder app;
  int capture_frame = -1;
  app.script = [&](ui::Context& c, int frame) {
    if (frame == 1) c.send_window_command(ui::window_command::Screenshot{});
    if (app.screenshot && capture_frame < 0) capture_frame = frame;
    if (frame == 3) {
      c.send_window_command(ui::window_command::Close{});
      c.send_window_command(ui::window_command::CancelClose{});
    }
    if (frame == 4) c.send_window_command(ui::window_command::Close{});
  };
  ASSERT_TRUE(run_window(app, test_options()));
  EXPECT_EQ(app.frame, 5) << "the cancelled close did not end the loop";
  EXPECT_EQ(capture_frame, 2);
  ASSERT_TRUE(app.screenshot);
  EXPECT_EQ(app.screenshot->width, 900u);
  EXPECT_EQ(app.screenshot->height, 560u);
  EXPECT_EQ(app.screenshot->rgba[3], 255);
}

// Draws one small window in the corner; the rest of the frame is the surface clear alone.
struct Corner final : HostApp {
  std::function<void(ui::Context&, int)> script;
  int frame = 0;
  std::shared_ptr<const ui::Image> screenshot;
  void raw_input_hook(ui::Context&, ui::RawInput& raw) override {
    for (const auto& e : raw.events)
      if (const auto* s = std::get_if<ui::event::Screenshot>(&e)) screenshot = s->image;
  }
  void logic(ui::Context& c) override {
    script(c, frame++);
    c.request_repaint();
  }
  void ui(ui::Area&) override {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({200, 120});
    ImGui::Begin("corner", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::End();
  }
};

TEST(WindowHost, WhereNothingIsDrawnTheWindowShowsTheSurfaceClear) {
  Corner app;
  std::expected<ui::Image, std::string> screen = std::unexpected(std::string("not dumped"));
  app.script = [&](ui::Context& c, int frame) {
    if (frame == 1) c.send_window_command(ui::window_command::Screenshot{});
    // Two frames presented by now.
    if (frame == 3) screen = testing::dump_screen();
    if (frame == 4) c.send_window_command(ui::window_command::Close{});
  };
  ASSERT_TRUE(run_window(app, test_options()));
  ASSERT_TRUE(app.screenshot);
  ASSERT_TRUE(screen) << screen.error();
  const auto at = [](const ui::Image& img, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &img.rgba[(std::size_t(y) * img.width + x) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // Premultiplied (8, 8, 8) at alpha 180: the opaque window shows the channels as they are, which
  // is the clear over black; straight alpha would have shown 11.
  for (const auto& [x, y] : {std::pair{600u, 400u}, std::pair{899u, 559u}, std::pair{300u, 10u}}) {
    SCOPED_TRACE(::testing::Message() << x << ", " << y);
    EXPECT_EQ(at(*app.screenshot, x, y), (std::array<int, 3>{8, 8, 8}));
    EXPECT_EQ(at(*screen, x, y), (std::array<int, 3>{8, 8, 8})) << "what the X server shows";
  }
  // The drawn corner is not the clear: the samples above see the clear, not a window over it.
  EXPECT_NE(at(*app.screenshot, 100, 60), (std::array<int, 3>{8, 8, 8}));
}

TEST(WindowHost, SigtermEndsTheLoopThroughTheCloseAndExitsZero) {
  char marker[] = "/tmp/vt-host-exit-XXXXXX";
  const int fd = mkstemp(marker);
  ASSERT_GE(fd, 0);
  close(fd);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A run of its own, as the program's: frames until the system asks it to close.
    Recorder app;
    app.script = [](ui::Context& c, int frame) {
      if (frame == 2) std::raise(SIGTERM);
      (void)c;
    };
    const int status = run_window(app, test_options()) ? 0 : 1;
    std::ofstream(marker) << app.exits << " " << app.calls.substr(app.calls.size() - 3);
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(marker);
  std::string exits, tail;
  in >> exits >> tail;
  std::remove(marker);
  EXPECT_EQ(exits, "1") << "the exit hook ran once";
  EXPECT_EQ(tail, "hlu") << "the close came in a whole frame";
}

}  // namespace
}  // namespace vt::shell
