// The program itself in its desktop window on Xvfb: it maps a window on the sample, and a close
// request from the window system or SIGTERM ends it with status 0 after the exit hook wrote the
// settings.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "shell/tests/process.h"
#include "shell/tests/temp_env.h"

// Last: Xlib's macros (None, Status, True) would clash with the headers above.
#include <X11/Xlib.h>

namespace vt::shell {
namespace {

namespace fs = std::filesystem;
using testing::Process;

/// The window of process `pid` named like the program once it is mapped, found by xdotool; none
/// when it did not appear within a minute.
std::optional<unsigned long> wait_for_window(pid_t pid) {
  const std::string command =
      fmt::format("timeout 60 xdotool search --sync --onlyvisible --pid {} --name '^Pellam Layout$' 2>/dev/null", pid);
  std::unique_ptr<FILE, int (*)(FILE*)> out(::popen(command.c_str(), "r"), ::pclose);
  if (!out) return std::nullopt;
  char line[64] = {};
  if (std::fgets(line, sizeof line, out.get()) == nullptr) return std::nullopt;
  return std::strtoul(line, nullptr, 10);
}

/// What a window manager sends when the user clicks the close button: WM_DELETE_WINDOW.
bool ask_to_close(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(display, window, False, NoEventMask, &e) != 0;
  XFlush(display);
  XCloseDisplay(display);
  return sent;
}

TEST(Program, OpensItsWindowOnTheSampleAndEndsThroughTheExitHook) {
  for (const bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "SIGTERM" : "close request");
    testing::TempDir tmp;
    const fs::path cfg = tmp.path() / "cfg";
    const Process::Env env = testing::desktop_env(tmp.path(), testing::free_port());
    Process p(VT_SHELL_EXE, {"--sample"}, env, tmp.path() / "out", tmp.path() / "err");
    const std::optional<unsigned long> window = wait_for_window(p.pid());
    ASSERT_TRUE(window.has_value()) << "no window mapped:\n" << p.err();
    // The graphics started (the context's description is logged before the application is made).
    ASSERT_TRUE(p.wait_for("OpenGL")) << p.err();
    if (by_signal)
      p.signal(SIGTERM);
    else
      ASSERT_TRUE(ask_to_close(*window));
    EXPECT_EQ(p.wait_exit(), 0) << p.err();
    const std::string err = p.err();
    EXPECT_TRUE(fs::exists(cfg / "ui.json")) << "the exit hook did not write the settings:\n" << err;
    EXPECT_TRUE(fs::exists(cfg / "prefs.json")) << err;
    EXPECT_EQ(err.find("couldn't preserve"), std::string::npos) << err;
    EXPECT_EQ(err.find("stopped:"), std::string::npos) << err;
    EXPECT_EQ(err.find("the window could not be opened"), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace vt::shell
