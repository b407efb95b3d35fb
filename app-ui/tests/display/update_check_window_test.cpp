// Help > Check for Updates in the program's window on Xvfb: asked over the control channel and
// through the menu entry, the update service checks (no release lookup is supplied, so the client
// is built and no request made) and the window shows that this version is the newest. Then the
// card that offers a release, drawn in the shell's window over a white one; the offer of a release
// served by a loopback nginx (the test trees' release variables), and a standalone copy of the
// program outside the build tree that installs it from the card, closes and is started again.

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>

#include "app-ui/dialogs/updates/prompt.h"
#include "app-ui/tests/display/app_gl_window.h"
#include "app-ui/tests/display/program_kit.h"
#include "update/tests/https_server.h"
#include "update/tests/release_kit.h"

namespace vt::app_ui {
namespace {

const Json k_newest = "Pellam Layout 0.14.0 is currently the newest version available.";

/// Pixels of the window's middle third that differ between two screenshots of it.
std::size_t changed_in_middle(const images::codec::Image& a, const images::codec::Image& b) {
  if (a.width != b.width || a.height != b.height) return 0;
  std::size_t changed = 0;
  for (std::uint32_t y = a.height / 3; y < 2 * a.height / 3; ++y)
    for (std::uint32_t x = a.width / 3; x < 2 * a.width / 3; ++x) {
      const std::size_t at = (std::size_t(y) * a.width + x) * 4;
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(a.data[at + c]) - int(b.data[at + c])) > 8) {
          ++changed;
          break;
        }
    }
  return changed;
}

TEST(UpdateCheckWindow, CheckForUpdatesShowsThatThisVersionIsTheNewest) {
  for (const bool by_menu : {false, true}) {
    SCOPED_TRACE(by_menu ? "menu entry" : "command");
    Program p;
    ASSERT_TRUE(started(p));
    const Json quiet = p.steady([](const Json& s) { return s.contains("updatePrompt"); });
    EXPECT_EQ(quiet["updatePrompt"], Json(nullptr)) << "the start-up check ends silently";
    const auto before = read_png(p.screenshot("before.png"));
    if (by_menu)
      p.result("ui.menu.invoke", Json{{"id", "help.checkForUpdates"}});
    else
      p.command("help.checkForUpdates");
    const Json shown = p.steady([](const Json& s) { return s["updatePrompt"] == k_newest; });
    EXPECT_EQ(shown["updatePrompt"], k_newest);
    const auto after = read_png(p.screenshot("after.png"));
    ASSERT_TRUE(before && after);
    // The prompt window sits in the middle of the window.
    EXPECT_GT(changed_in_middle(*before, *after), 2000u);
  }
}

/// The offer's card in the window: the window dimmed around it, the card lit in the middle.
TEST(UpdateCardWindow, TheOfferDimsTheWindowAndShowsTheCard) {
  testing::AppGlWindow w("update-card", {800, 600});
  ASSERT_TRUE(w.ok());
  update::StartupPrompt prompt;
  prompt.release.tag = "v9.0.0";
  prompt.release.version = update::version::parse("9.0.0");
  prompt.release.page_url = "https://releases.example/9.0.0";
  prompt.version = "0.14.0";
  // A white window beneath, so that the backdrop's dimming shows.
  const auto white = [] { ImGui::GetBackgroundDrawList()->AddRectFilled({0, 0}, {800, 600}, IM_COL32_WHITE); };
  const auto bare = w.frame(white);
  ui::Image shot;
  for (int i = 0; i < 3; ++i)
    shot = w.frame([&] {
      white();
      (void)updates_prompt::show(*w.tk, prompt, update::this_app(), false);
    });
  ASSERT_EQ(shot.width, bare.width);
  const auto at = [](const ui::Image& im, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t(y) * im.width + x) * 4;
    return int(im.rgba[i]) + int(im.rgba[i + 1]) + int(im.rgba[i + 2]);
  };
  // A corner is darker under the backdrop; the card's fill in the middle is the panel's, not the backdrop's.
  EXPECT_EQ(at(bare, 5, 5), 3 * 255);
  EXPECT_LT(at(shot, 5, 5), 3 * 255 - 300);
  const auto panel = updates_prompt::palette(true, std::nullopt).panel;
  std::size_t lit = 0;
  for (std::uint32_t y = 250; y < 350; ++y)
    for (std::uint32_t x = 250; x < 550; ++x) {
      const std::size_t i = (std::size_t(y) * shot.width + x) * 4;
      lit += std::abs(int(shot.rgba[i]) - panel[0]) < 4 && std::abs(int(shot.rgba[i + 1]) - panel[1]) < 4 ? 1 : 0;
    }
  EXPECT_GT(lit, 5000u);
}

namespace release_kit = update::release_kit;
namespace test_https = update::test_https;

/// What points the test trees' program at the release `tag` served by `nginx`.
shell::testing::Process::Env release_env(const test_https::Nginx& nginx, const std::string& tag) {
  return {{"VELLUMTROVE_TEST_RELEASE_URL", nginx.url(tag + "/")},
          {"VELLUMTROVE_TEST_RELEASE_TAG", tag},
          {"VELLUMTROVE_TEST_CA", test_https::pki().ca().string()},
          {"VELLUMTROVE_TEST_RELEASE_KEY", release_kit::key_line("test.pub")}};
}

const std::string k_asset = "vellumtrove-9.0.0-linux-x86_64.tar.gz";

bool offered(const Json& s) { return s["updateOffer"].is_object() && s["updateOffer"]["mainButton"].is_array(); }

TEST(UpdateOfferWindow, CheckForUpdatesOffersTheReleaseServedHere) {
  test_https::Nginx nginx;
  (void)release_kit::serve(nginx, "v9.0.0", update::version::parse("9.0.0"), k_asset,
                           {release_kit::file("bin/vellumtrove", "#!/bin/sh\n")});
  Program p({}, release_env(nginx, "v9.0.0"));
  ASSERT_TRUE(started(p));
  // The start-up check finds it first; Escape puts it away.
  const Json first = p.steady(offered);
  ASSERT_TRUE(offered(first)) << first["updateOffer"].dump();
  xdo(p, fmt::format("xdotool key --window {} Escape", p.window));
  const Json gone = p.steady([](const Json& s) { return s["updateOffer"].is_null(); });
  ASSERT_TRUE(gone["updateOffer"].is_null()) << gone["updateOffer"].dump();
  const auto before = read_png(p.screenshot("before.png"));
  // Asked from the Help menu, it is offered again.
  p.result("ui.menu.invoke", Json{{"id", "help.checkForUpdates"}});
  const Json s = p.steady(offered);
  ASSERT_TRUE(offered(s)) << s["updateOffer"].dump();
  EXPECT_EQ(s["updateOffer"]["version"], "9.0.0");
  // The build tree's copy never replaces itself: its card offers the download.
  EXPECT_EQ(s["updateOffer"]["installs"], false);
  EXPECT_EQ(s["updatePrompt"], Json(nullptr)) << "an offer is no up-to-date answer";
  const auto after = read_png(p.screenshot("after.png"));
  ASSERT_TRUE(before && after);
  EXPECT_GT(changed_in_middle(*before, *after), 2000u);
  // Everywhere outside the card the backdrop darkens the window.
  const auto corner = [](const images::codec::Image& im) {
    const std::size_t at = (std::size_t(im.height - 5) * im.width + 5) * 4;
    return int(im.data[at]) + int(im.data[at + 1]) + int(im.data[at + 2]);
  };
  EXPECT_LT(corner(*after), corner(*before) * 3 / 4);
}

/// The program as a standalone copy in a folder of its own, outside the build tree: a hard link to
/// the built program where the file system allows one, else a copy.
struct StandaloneProgram {
  explicit StandaloneProgram(const shell::testing::Process::Env& extra) {
    std::filesystem::create_directories(exe.parent_path());
    std::error_code ec;
    std::filesystem::create_hard_link(VT_SHELL_EXE, exe, ec);
    if (ec) std::filesystem::copy_file(VT_SHELL_EXE, exe);
    env = with_vars(with_sync_render(shell::testing::desktop_env(tmp.path(), port)), extra);
    process = std::make_unique<shell::testing::Process>(shell::testing::start_on_own_port(
        exe, std::vector<std::string>{"--sample"}, env, tmp.path() / "out", tmp.path() / "err"));
    port = static_cast<std::uint16_t>(std::stoi(env["VELLUMTROVE_CONTROL_PORT"]));
    (void)shell::testing::eventually([&] {
      auto c = std::make_unique<shell::testing::LineClient>(port);
      if (c->connected()) client = std::move(c);
      return client != nullptr || process->ended();
    });
    (void)shell::testing::eventually([&] {
      const std::string found =
          run_text(fmt::format("timeout 20 xdotool search --sync --onlyvisible --pid {} 2>/dev/null", process->pid()));
      window = std::strtoul(found.c_str(), nullptr, 10);
      return window != 0 || process->ended();
    });
  }
  Json inspect() {
    const Json line{{"id", ++id}, {"method", "ui.inspect"}, {"params", Json::object()}};
    const auto answer = client ? client->request(line.dump()) : std::nullopt;
    const Json got = answer ? Json::parse(*answer) : Json(nullptr);
    return got.is_object() && got.contains("result") ? got["result"] : Json(nullptr);
  }
  void send(std::string_view method, Json params) {
    const Json line{{"id", ++id}, {"method", method}, {"params", std::move(params)}};
    if (client) (void)client->request(line.dump());
  }
  /// The last frame's state once `done` holds, or the last one seen.
  template <class Done>
  Json until(Done done) {
    Json now;
    (void)shell::testing::eventually([&] {
      now = inspect();
      return (now.is_object() && done(now)) || process->ended();
    });
    return now;
  }

  shell::testing::TempDir tmp;
  std::uint16_t port = shell::testing::free_port();
  std::filesystem::path exe = tmp.path() / "prefix" / "bin" / "vellumtrove";
  shell::testing::Process::Env env;
  std::unique_ptr<shell::testing::Process> process;
  std::unique_ptr<shell::testing::LineClient> client;
  unsigned long window = 0;
  int id = 0;
};

TEST(UpdateOfferWindow, AStandaloneCopyInstallsTheOfferClosesAndIsStartedAgain) {
  test_https::Nginx nginx;
  shell::testing::TempDir out;
  const std::filesystem::path relaunched = out.path() / "relaunched";
  // The release's program only says that it ran.
  const std::string program = "#!/bin/sh\nprintf 'new copy' > '" + relaunched.string() + "'\n";
  (void)release_kit::serve(nginx, "v9.0.0", update::version::parse("9.0.0"), k_asset,
                           {release_kit::folder("vellumtrove-9.0.0"),
                            release_kit::file("vellumtrove-9.0.0/vellumtrove", program)});
  StandaloneProgram p(release_env(nginx, "v9.0.0"));
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_NE(p.window, 0u) << "no window mapped";
  p.send("command", Json{{"id", "help.checkForUpdates"}, {"params", Json::object()}});
  const Json offer = p.until([](const Json& s) { return offered(s) && s["updateOffer"]["installs"] == true; });
  ASSERT_TRUE(offered(offer)) << offer.dump();
  EXPECT_EQ(offer["updateOffer"]["version"], "9.0.0");
  // UPDATE AND RESTART, clicked.
  const Json& r = offer["updateOffer"]["mainButton"];
  const int x = int(r[0].get<double>() + r[2].get<double>() / 2), y = int(r[1].get<double>() + r[3].get<double>() / 2);
  (void)run_text(fmt::format("xdotool windowfocus --sync {0}; xdotool mousemove --sync --window {0} {1} {2}; "
                             "xdotool click 1",
                             p.window, x, y));
  // Installed, the window closes by itself (no document has unsaved changes), with the pointer at
  // rest and nothing asked over the control channel, which would draw frames of its own.
  const std::optional<int> status = p.process->wait_exit();
  ASSERT_TRUE(status) << "the program did not close after installing:\n"
                      << update::test_files::read_file(p.tmp.path() / "err");
  EXPECT_EQ(update::test_files::read_file(p.exe), program);
  // The new copy starts once the old one has ended.
  (void)shell::testing::eventually([&] { return !update::test_files::read_file(relaunched).empty(); });
  EXPECT_EQ(update::test_files::read_file(relaunched), "new copy");
  EXPECT_TRUE(std::filesystem::exists(VT_SHELL_EXE)) << "the built program is never touched";
}

}  // namespace
}  // namespace vt::app_ui
