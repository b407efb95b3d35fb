// The program itself in its desktop window on Xvfb: it maps a window on the sample, and a close
// request from the window system or SIGTERM ends it with status 0 after the exit hook wrote the
// settings; a window that never presents is started again without its graphics adapter.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "shell/tests/control_client.h"
#include "shell/tests/process.h"
#include "shell/tests/temp_env.h"

// Last: Xlib's macros (None, Status, True) would clash with the headers above.
#include <X11/Xlib.h>

namespace vt::shell {
namespace {

namespace fs = std::filesystem;
using testing::Process;

/// The window of process `pid` named like the program once it is mapped, found by xdotool; none
/// when it did not appear in time. A search that ends empty-handed (a window it walked
/// vanished under it) is asked again.
std::optional<unsigned long> wait_for_window(pid_t pid) {
  const std::string command =
      fmt::format("timeout 20 xdotool search --sync --onlyvisible --pid {} --name '^Pellam Layout$' 2>/dev/null", pid);
  const auto until = std::chrono::steady_clock::now() + testing::k_patience;
  while (std::chrono::steady_clock::now() < until) {
    std::unique_ptr<FILE, int (*)(FILE*)> out(::popen(command.c_str(), "r"), ::pclose);
    if (!out) return std::nullopt;
    char line[64] = {};
    if (std::fgets(line, sizeof line, out.get()) != nullptr)
      if (const unsigned long w = std::strtoul(line, nullptr, 10); w != 0) return w;
    out.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return std::nullopt;
}

/// The renderer `glxinfo -B` names on this display; empty when it names none.
std::string glxinfo_renderer() {
  std::unique_ptr<FILE, int (*)(FILE*)> out(::popen("glxinfo -B 2>/dev/null", "r"), ::pclose);
  if (!out) return {};
  constexpr std::string_view key = "OpenGL renderer string: ";
  for (char line[512]; std::fgets(line, sizeof line, out.get()) != nullptr;) {
    std::string_view text(line);
    if (!text.starts_with(key)) continue;
    text.remove_prefix(key.size());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return std::string(text);
  }
  return {};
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

/// The program's environment for a test in `tmp`: its desktop environment with a free control port.
Process::Env program_env(const testing::TempDir& tmp) { return testing::desktop_env(tmp.path(), testing::free_port()); }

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
    // Under Xvfb the software renderer is the one candidate: chosen, not passed over, recorded
    // with the driver's own texts, and the record marked good by the end of the run.
    EXPECT_NE(err.find("vellumtrove::gpu: graphics adapters: llvmpipe (OpenGL, CPU, Gl:llvmpipe)"), std::string::npos)
        << err;
    EXPECT_NE(err.find("vellumtrove::gpu: drawing on llvmpipe (OpenGL, CPU): "), std::string::npos) << err;
    EXPECT_NE(err.find("vellumtrove: graphics: llvmpipe"), std::string::npos) << err;
    EXPECT_NE(err.find(" on OpenGL (CPU; driver Mesa"), std::string::npos) << err;
    EXPECT_EQ(err.find("passed over"), std::string::npos) << err;
    // The record names the renderer as the driver's own tool does on the same display, and Mesa's
    // software renderer answers GLX's query for PCI ids with its "none".
    const std::string renderer = glxinfo_renderer();
    ASSERT_FALSE(renderer.empty()) << "glxinfo -B named no renderer (mesa-utils installed?)";
    EXPECT_NE(err.find(fmt::format("vellumtrove: graphics: {} on OpenGL (CPU; driver Mesa", renderer)),
              std::string::npos)
        << renderer << "\n"
        << err;
    EXPECT_NE(err.find("vellumtrove::gpu: context renderer ids: ffffffff:ffffffff"), std::string::npos) << err;
    EXPECT_EQ(err.find("not on the chosen"), std::string::npos) << err;
    EXPECT_EQ(testing::read_file(cfg / "gpu.json"),
              "{\n  \"version\": \"0.14.0\",\n  \"trying\": null,\n  \"failed\": []\n}");
  }
}

/// The process's arguments after the program name, as /proc shows them; empty once it ended.
std::vector<std::string> arguments_of(pid_t pid) {
  std::ifstream in(fmt::format("/proc/{}/cmdline", pid), std::ios::binary);
  std::vector<std::string> out;
  for (std::string arg; std::getline(in, arg, '\0');) out.push_back(arg);
  if (!out.empty()) out.erase(out.begin());
  return out;
}

// A driver stuck before the first swap (the test build's VELLUMTROVE_TEST_NO_PRESENT), the watch's
// steps shortened: the program starts itself again in place without llvmpipe, and that start finds
// no adapter left. Presenting, the same start is left alone.
TEST(Program, AWindowThatNeverPresentsStartsAgainWithoutItsAdapter) {
  for (const bool presenting : {false, true}) {
    SCOPED_TRACE(presenting ? "presenting" : "never presenting");
    testing::TempDir tmp;
    Process::Env env = program_env(tmp);
    env["VELLUMTROVE_TEST_WATCH_MS"] = "40";
    if (!presenting) env["VELLUMTROVE_TEST_NO_PRESENT"] = "1";
    Process p(VT_SHELL_EXE, {presenting ? "--sample" : "doc.vellumtrove"}, env, tmp.path() / "out",
              tmp.path() / "err");
    if (presenting) {
      const std::optional<unsigned long> window = wait_for_window(p.pid());
      ASSERT_TRUE(window.has_value()) << p.err();
      // Well past the watch's 240 steps of 40 ms.
      ASSERT_TRUE(p.wait_for("graphics: llvmpipe")) << p.err();
      std::this_thread::sleep_for(std::chrono::seconds(11));
      ASSERT_TRUE(ask_to_close(*window));
      EXPECT_EQ(p.wait_exit(), 0) << p.err();
      EXPECT_EQ(p.err().find("starting again"), std::string::npos) << p.err();
      continue;
    }
    ASSERT_TRUE(p.wait_for("starting again without it")) << p.err();
    std::vector<std::string> seen;
    (void)testing::eventually(
        [&] {
          const std::vector<std::string> now = arguments_of(p.pid());
          if (!now.empty() && now.back().starts_with("--gpu-skip=")) seen = now;
          return !seen.empty() || p.ended();
        },
        testing::k_patience, std::chrono::milliseconds(1));
    EXPECT_EQ(seen, (std::vector<std::string>{"doc.vellumtrove", "--gpu-skip=Gl:llvmpipe"}));
    // The same process (its parent's wait sees the second start's status).
    EXPECT_EQ(p.wait_exit(), 1) << p.err();
    const std::string err = p.err();
    EXPECT_NE(err.find("the window's first frame didn't reach the screen and the UI thread was stuck in the graphics "
                       "stack for 60s on graphics adapter Gl:llvmpipe: starting again without it"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("graphics adapters: llvmpipe (OpenGL, CPU, Gl:llvmpipe, failed before)"), std::string::npos)
        << err;
    EXPECT_NE(err.find("Pellam Layout stopped: no graphics adapter can show the window (power preference low power, "
                       "1 adapters) (to choose a graphics adapter or backend"),
              std::string::npos)
        << err;
  }
}

// A GPU-layer error (the test build's VELLUMTROVE_TEST_GPU_ERROR): at context creation the start
// is tried again without its adapter; after ten frames the run ends with the message and the help.
TEST(Program, AGpuLayerErrorStartsAgainOnlyBeforeTheTenthFrame) {
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "after ten frames" : "at context creation");
    testing::TempDir tmp;
    Process::Env env = program_env(tmp);
    env["VELLUMTROVE_TEST_GPU_ERROR"] = late ? "frame10" : "create";
    Process p(VT_SHELL_EXE, {"--sample"}, env, tmp.path() / "out", tmp.path() / "err");
    if (late) {
      const std::optional<unsigned long> window = wait_for_window(p.pid());
      ASSERT_TRUE(window.has_value()) << p.err();
      // Pointer moves make frames until the tenth.
      for (int i = 0; i < 120 && !p.wait_for("stopped:", std::chrono::seconds(1)); ++i)
        (void)std::system(fmt::format("xdotool mousemove --window {} {} {} >/dev/null 2>&1", *window, 100 + i % 40 * 5,
                                      100 + i % 7 * 5)
                              .c_str());
    }
    EXPECT_EQ(p.wait_exit(), 1) << p.err();
    const std::string err = p.err();
    if (late) {
      EXPECT_NE(err.find("Pellam Layout stopped: the test's GPU-layer error (to choose a graphics adapter or backend"),
                std::string::npos)
          << err;
      EXPECT_EQ(err.find("starting again"), std::string::npos) << err;
    } else {
      EXPECT_NE(err.find("the window failed (the test's GPU-layer error): starting again without graphics adapter "
                         "Gl:llvmpipe"),
                std::string::npos)
          << err;
      EXPECT_NE(err.find("graphics adapters: llvmpipe (OpenGL, CPU, Gl:llvmpipe, failed before)"), std::string::npos)
          << err;
      EXPECT_NE(err.find("Pellam Layout stopped: no graphics adapter can show the window"), std::string::npos) << err;
    }
  }
}

/// An X server of the test's own, so that ending it touches no other test's display: the first
/// free display number from 140, ready once its socket exists.
struct OwnDisplay {
  OwnDisplay(const testing::TempDir& tmp) {
    for (int n = 140; n < 400 && !server; ++n) {
      if (fs::exists(fmt::format("/tmp/.X{}-lock", n)) || fs::exists(fmt::format("/tmp/.X11-unix/X{}", n))) continue;
      name = fmt::format(":{}", n);
      server = std::make_unique<Process>("/usr/bin/Xvfb", std::vector<std::string>{name, "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
                                         Process::Env{{"PATH", "/usr/bin:/bin"}}, tmp.path() / "xvfb.out",
                                         tmp.path() / "xvfb.err");
      const fs::path socket = fmt::format("/tmp/.X11-unix/X{}", n);
      (void)testing::eventually([&] { return fs::exists(socket) || server->ended(); });
      if (!fs::exists(socket)) server.reset();
    }
  }
  std::string name;
  std::unique_ptr<Process> server;
};

/// One request line and its answer line over a fresh connection; empty when there is none.
std::string ask(std::uint16_t port, std::string_view line) {
  std::string answer;
  (void)testing::eventually([&] {
    testing::LineClient client(port);
    if (client.connected()) answer = client.request(line).value_or("");
    return client.connected();
  });
  return answer;
}

TEST(Program, AnEditMadeJustBeforeTheDisplayWentAwayIsOfferedAtTheNextStart) {
  testing::TempDir tmp;
  const fs::path cfg = tmp.path() / "cfg";
  OwnDisplay display(tmp);
  ASSERT_TRUE(display.server) << "no Xvfb of the test's own started";
  Process::Env env = testing::desktop_env(tmp.path(), testing::free_port());
  env["DISPLAY"] = display.name;
  pid_t pid = 0;
  {
    Process p = testing::start_on_own_port(VT_SHELL_EXE, {"--sample"}, env, tmp.path() / "out", tmp.path() / "err");
    const auto port = static_cast<std::uint16_t>(std::stoi(env["VELLUMTROVE_CONTROL_PORT"]));
    pid = p.pid();
    ASSERT_TRUE(p.wait_for("OpenGL")) << p.err();
    const std::string made = ask(port, R"({"id":1,"method":"command","params":{"command":"frame.create","params":{"rect":[11,12,53,54]}}})");
    ASSERT_NE(made.find("\"ok\":true"), std::string::npos) << made << "\n" << p.err();
    // The edit is half a second old when the server goes; the timed copy is 30 s away.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    display.server->signal(SIGKILL);
    EXPECT_EQ(p.wait_exit(), 1) << p.err();
    EXPECT_NE(p.err().find("the display went away"), std::string::npos) << p.err();
  }
  EXPECT_TRUE(fs::exists(cfg / "ui.json")) << "the settings were not written";
  EXPECT_TRUE(fs::exists(cfg / "prefs.json"));
  bool copy = false;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(cfg / "Recovery" / fmt::format("run-{}-0", pid), ec))
    copy = copy || entry.path().extension() == ".vellumtrove";
  EXPECT_TRUE(copy) << "no recovery copy";

  // The next start, without a window, reopens the copy with the edit in it.
  Process::Env headless = env;
  headless.erase("DISPLAY");
  headless["VELLUMTROVE_HEADLESS"] = "1";
  headless["VELLUMTROVE_CONTROL_PORT"] = std::to_string(testing::free_port());
  Process next = testing::start_on_own_port(VT_SHELL_EXE, {}, headless, tmp.path() / "out2", tmp.path() / "err2");
  const std::uint16_t next_port = static_cast<std::uint16_t>(std::stoi(headless["VELLUMTROVE_CONTROL_PORT"]));
  const std::string listed = ask(next_port, R"({"id":2,"method":"command","params":{"command":"document.list","params":{}}})");
  EXPECT_NE(listed.find("\"dirty\":true"), std::string::npos) << listed << "\n" << next.err();
  const std::string inspected = ask(next_port, R"({"id":3,"method":"document.inspect"})");
  EXPECT_NE(inspected.find("[11.0,12.0,53.0,54.0]"), std::string::npos) << inspected.substr(0, 2000);
  next.signal(SIGTERM);
  EXPECT_EQ(next.wait_exit(), 0) << next.err();
}

}  // namespace
}  // namespace vt::shell
