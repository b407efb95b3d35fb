// The program itself on the headless host: the control port as the environment and the command
// line give it, the settings folder's cases, ui.json and prefs.json at start and exit, documents
// that cannot be opened, and the signals that end a run.

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app-ui/kit/state/read.h"
#include "engine/prefs_file.h"
#include "shell/tests/headless_kit.h"

namespace vt::shell {
namespace {

using namespace testing;
namespace fs = std::filesystem;

TEST_F(HeadlessTest, ControlPortFromTheVariableAndTheCommandLine) {
  const std::string p = std::to_string(testing::free_port());
  const std::string q = std::to_string(testing::free_port());
  struct Case {
    std::optional<std::string> variable;
    std::vector<std::string> args;
    std::optional<std::string> listening;
    std::optional<std::string> warning;
  };
  const Case cases[] = {
      {"letters", {}, std::nullopt, R"(VELLUMTROVE_CONTROL_PORT: "letters" is not a port number; the control channel is off)"},
      {"letters", {"--control", p}, p, R"(VELLUMTROVE_CONTROL_PORT: "letters" is not a port number)"},
      {q, {"--control", p}, p, std::nullopt},
      {q, {}, q, std::nullopt},
      {q, {"--control"}, std::nullopt, std::nullopt},
      {q, {"--control", "--sample"}, std::nullopt, R"(--control: "--sample" is not a port number; the control channel is off)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.variable.value_or("(unset)"), fmt::join(c.args, " ")));
    Process::Env e = env();
    e.erase("VELLUMTROVE_CONTROL_PORT");
    if (c.variable) e["VELLUMTROVE_CONTROL_PORT"] = *c.variable;
    const Ended r = run(c.args, e);
    EXPECT_EQ(r.status, 0) << r.err;
    if (r.err.find(k_failed_bind) != std::string::npos) continue;
    if (c.listening)
      EXPECT_TRUE(has(r.err, fmt::format("vellumtrove: control server listening on 127.0.0.1:{}\n", *c.listening))) << r.err;
    else
      EXPECT_FALSE(has(r.err, "control server")) << r.err;
    if (c.warning)
      EXPECT_TRUE(has(r.err, *c.warning)) << r.err;
    else
      EXPECT_FALSE(has(r.err, "is not a port number")) << r.err;
  }
}

// The settings hold recent files and granted folders: the folders the program creates are its
// user's alone (0700), and so are its files (0600), under the usual creation mask.
TEST_F(HeadlessTest, TheSettingsFolderAndItsFiles) {
  const mode_t old_mask = ::umask(022);
  struct Restore {
    mode_t mask;
    ~Restore() { ::umask(mask); }
  } restore{old_mask};
  const fs::path xdg = tmp.path() / "xdg";
  struct Case {
    std::optional<std::string> config_dir;
    std::optional<std::string> xdg_home;
    std::optional<fs::path> folder;
  };
  const Case cases[] = {
      {cfg().string(), std::nullopt, cfg()},
      {std::nullopt, std::nullopt, home() / ".config" / "vellumtrove"},
      {std::nullopt, xdg.string(), xdg / "vellumtrove"},
      {std::nullopt, "relative/dir", home() / ".config" / "vellumtrove"},
      {"", xdg.string(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} / {}", c.config_dir.value_or("(unset)"), c.xdg_home.value_or("(unset)")));
    fs::remove_all(home());
    fs::remove_all(xdg);
    fs::remove_all(cfg());
    fs::create_directories(home());
    Process::Env e = env();
    e.erase("VELLUMTROVE_CONFIG_DIR");
    if (c.config_dir) e["VELLUMTROVE_CONFIG_DIR"] = *c.config_dir;
    if (c.xdg_home) e["XDG_CONFIG_HOME"] = *c.xdg_home;
    const std::string port = e["VELLUMTROVE_CONTROL_PORT"];
    // Without a settings folder there is no log line to wait for: the control line stands in.
    const Ended r = run({}, e, c.folder ? k_log_line : std::string_view("control server"));
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.folder) {
      EXPECT_TRUE(fs::exists(*c.folder / "logs" / "vellumtrove.log"));
      EXPECT_TRUE(app_ui::state::read_preferences(read_file(*c.folder / "ui.json")).has_value());
      EXPECT_TRUE(engine::read_prefs_text(read_file(*c.folder / "prefs.json")).has_value());
      for (const fs::path& folder : {c.folder->parent_path(), *c.folder, *c.folder / "logs"}) {
        if (folder != tmp.path() && folder != home()) {
          EXPECT_EQ(mode_of(folder), fs::perms(0700)) << folder;
        }
      }
      for (const char* name : {"ui.json", "prefs.json", "logs/vellumtrove.log"})
        EXPECT_EQ(mode_of(*c.folder / name), fs::perms(0600)) << name;
    } else {
      EXPECT_TRUE(fs::is_empty(home()));
      EXPECT_FALSE(fs::exists(xdg));
      EXPECT_FALSE(fs::exists(cfg()));
    }
  }
}

TEST_F(HeadlessTest, NoPrefsSetEvenEmptyLeavesTheSettingsFilesAlone) {
  write(cfg() / "prefs.json", "{ torn");
  write(cfg() / "ui.json", "not json");
  Process::Env e = env();
  e["VELLUMTROVE_NO_PREFS"] = "";
  const Ended r = run({}, e);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(cfg() / "prefs.json"), "{ torn");
  EXPECT_EQ(read_file(cfg() / "ui.json"), "not json");
  EXPECT_FALSE(fs::exists(cfg() / "prefs.json.unreadable"));
  EXPECT_FALSE(fs::exists(cfg() / "ui.unreadable.json"));
  // The log is no settings file: it is still written.
  EXPECT_TRUE(fs::exists(cfg() / "logs" / "vellumtrove.log"));
}

TEST_F(HeadlessTest, AnUnreadableUiJsonIsKeptBesideItAndReplaced) {
  struct Case {
    std::string bytes;
    std::vector<std::string> present;
    std::string copy;
  };
  const Case cases[] = {
      {"not json {", {}, "ui.unreadable.json"},
      {"[1, 2]", {"ui.unreadable.json", "ui.unreadable-2.json"}, "ui.unreadable-3.json"},
      // Shortcut sets that do not read: the rest of the file is used, the bytes are still kept.
      {R"({"language": "", "shortcutSets": [1, 2, 3, 4], "rulers": false})", {}, "ui.unreadable.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    fs::remove_all(cfg());
    fs::create_directories(cfg());
    for (const std::string& name : c.present) write(cfg() / name, "earlier copy");
    write(cfg() / "ui.json", c.bytes, fs::perms(0600));
    const Ended r = run({}, env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(cfg() / c.copy), c.bytes);
    for (const std::string& name : c.present) EXPECT_EQ(read_file(cfg() / name), "earlier copy");
    const std::string written = read_file(cfg() / "ui.json");
    const auto state = app_ui::state::read_preferences(written);
    ASSERT_TRUE(state.has_value()) << written;
    EXPECT_TRUE(state->clean);
    // The replacement keeps the old file's permission bits.
    EXPECT_EQ(mode_of(cfg() / "ui.json"), fs::perms(0600));
    if (c.bytes.find("rulers") != std::string::npos) {
      EXPECT_TRUE(has(written, "\"rulers\": false")) << written;
    }
  }
}

TEST_F(HeadlessTest, TheInterfaceLanguageComesFromTheLocaleUnlessUiJsonNamesOne) {
  struct Case {
    std::optional<std::string> ui_json;
    std::map<std::string, std::string> locale;
    std::string language;
  };
  const Case cases[] = {
      {std::nullopt, {{"LANG", "C.UTF-8"}}, ""},
      {std::nullopt, {{"LANG", "fr_FR.UTF-8"}}, "fr"},
      {std::nullopt, {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "ja"}}, "ja"},
      {std::nullopt, {{"LANG", "sv_SE.UTF-8"}}, ""},
      {std::nullopt, {}, ""},
      // A file without the key, and one whose choice stands whatever the locale says.
      {R"({"rulers": false})", {{"LANG", "fr_FR.UTF-8"}}, "fr"},
      {R"({"language": "de"})", {{"LANG", "fr_FR.UTF-8"}}, "de"},
      {R"({"language": ""})", {{"LANG", "fr_FR.UTF-8"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.ui_json.value_or("(no ui.json)"), c.locale.empty() ? "" : c.locale.begin()->second));
    fs::remove_all(cfg());
    fs::create_directories(cfg());
    if (c.ui_json) write(cfg() / "ui.json", *c.ui_json);
    Process::Env e = env();
    for (const auto& [k, v] : c.locale) e[k] = v;
    const Ended r = run({}, e);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto state = app_ui::state::read_preferences(read_file(cfg() / "ui.json"));
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->state.language, c.language);
  }
}

TEST_F(HeadlessTest, AUiJsonWithNoRoomForACopyIsLeftUntouched) {
  write(cfg() / "ui.unreadable.json", "taken");
  for (int n = 2; n <= 99; ++n) write(cfg() / fmt::format("ui.unreadable-{}.json", n), "taken");
  write(cfg() / "ui.json", "not json");
  const Ended r = run({}, env());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(cfg() / "ui.json"), "not json");
  EXPECT_FALSE(fs::exists(cfg() / "ui.unreadable-100.json"));
  // prefs.json is written all the same.
  EXPECT_TRUE(fs::exists(cfg() / "prefs.json"));
}

TEST_F(HeadlessTest, AUiJsonPastTheReadersCapIsLeftUntouched) {
  const std::uint64_t cap = app_ui::state::k_max_ui_json_bytes;
  // At the cap the bytes are read, refused as JSON and kept beside the file.
  write(cfg() / "ui.json", std::string(cap, ' '));
  const Ended at_cap = run({}, env());
  EXPECT_EQ(at_cap.status, 0) << at_cap.err;
  EXPECT_EQ(fs::file_size(cfg() / "ui.unreadable.json"), cap);
  EXPECT_LT(fs::file_size(cfg() / "ui.json"), cap);
  // One byte more is not read at all, so no copy can be kept: the file stays as it was.
  fs::remove(cfg() / "ui.unreadable.json");
  write(cfg() / "ui.json", std::string(cap + 1, ' '));
  const Ended past = run({}, env());
  EXPECT_EQ(past.status, 0) << past.err;
  EXPECT_EQ(fs::file_size(cfg() / "ui.json"), cap + 1);
  EXPECT_FALSE(fs::exists(cfg() / "ui.unreadable.json"));
  EXPECT_TRUE(has(past.err, fmt::format("ui.json: the file is larger than {} bytes; it is left as it is", cap))) << past.err;
}

TEST_F(HeadlessTest, ATornPrefsJsonIsKeptAsideAndTheNewOneKeepsItsMode) {
  const std::string torn = R"({"recentFiles": ["/a.vellumtrove", )";
  write(cfg() / "prefs.json", torn, fs::perms(0640));
  const Ended r = run({}, env());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(cfg() / "prefs.json.unreadable"), torn);
  EXPECT_TRUE(engine::read_prefs_text(read_file(cfg() / "prefs.json")).has_value());
  // A readable file is read and written back with its values and its mode.
  write(cfg() / "prefs.json", R"({"recoveryMinutes": 7})", fs::perms(0600));
  const Ended again = run({}, env());
  EXPECT_EQ(again.status, 0) << again.err;
  const auto prefs = engine::read_prefs_text(read_file(cfg() / "prefs.json"));
  ASSERT_TRUE(prefs.has_value());
  EXPECT_EQ(prefs->recovery_minutes, 7.0);
  EXPECT_EQ(mode_of(cfg() / "prefs.json"), fs::perms(0600));
}

TEST_F(HeadlessTest, VersionPrintsBeforeAnySettingsAndNeedsNoWindow) {
  Process::Env e = env();
  e.erase("VELLUMTROVE_HEADLESS");
  fs::remove_all(cfg());
  Process p(VT_SHELL_EXE, {"--control", "x", "--version", "--control", "y", "--sample"}, e, tmp.path() / "out",
            tmp.path() / "err");
  EXPECT_EQ(p.wait_exit(), 0);
  EXPECT_EQ(read_file(tmp.path() / "out"), "vellumtrove 0.14.0\n");
  EXPECT_TRUE(has(p.err(), R"(--control: "x" is not a port number)")) << p.err();
  EXPECT_FALSE(has(p.err(), R"("y")")) << p.err();
  EXPECT_FALSE(fs::exists(cfg()));
}

TEST_F(HeadlessTest, DocumentsThatCannotBeReadWarnAndTheRunGoesOn) {
  const fs::path fifo = tmp.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::string> paths{fifo.string(), "/dev/zero", "--no-such-option"};
  Process::Env e = env();
  env_port_ = e["VELLUMTROVE_CONTROL_PORT"];
  Process p(VT_SHELL_EXE, paths, e, tmp.path() / "out", tmp.path() / "err");
  // The last path's warning comes after the others': the reads of the first two did not hang.
  ASSERT_TRUE(p.wait_for("WARN  [main] vellumtrove: --no-such-option: ")) << p.err();
  const std::string err = p.err();
  const auto first = err.find(fmt::format("WARN  [main] vellumtrove: {}: ", fifo.string()));
  const auto second = err.find("WARN  [main] vellumtrove: /dev/zero: ");
  ASSERT_NE(first, std::string::npos) << err;
  ASSERT_NE(second, std::string::npos) << err;
  EXPECT_LT(first, second);
  // The interface thread still serves the control channel.
  ASSERT_TRUE(p.wait_for("control server listening on 127.0.0.1:")) << p.err();
  testing::LineClient client(static_cast<std::uint16_t>(std::stoi(env_port_)));
  ASSERT_TRUE(client.connected());
  const std::optional<std::string> answer = client.request(R"({"id": 41, "method": "document.list"})");
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(has(*answer, "\"id\":41")) << *answer;
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait_exit(), 0) << p.err();
}

TEST_F(HeadlessTest, SigintAndSigtermEndTheRunNormally) {
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    fs::remove(cfg() / "ui.json");
    const Ended r = run({"--sample"}, env(), k_log_line, sig);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(cfg() / "ui.json"));
    EXPECT_FALSE(has(r.err, "couldn't preserve")) << r.err;
  }
}

TEST_F(HeadlessTest, WithoutTheHeadlessSwitchOrADisplayTheWindowFailsPlainly) {
  // The clean environment has no DISPLAY and no WAYLAND_DISPLAY: the desktop window is chosen and
  // cannot open.
  Process::Env e = env();
  e.erase("VELLUMTROVE_HEADLESS");
  Process p(VT_SHELL_EXE, {"--sample"}, e, tmp.path() / "out", tmp.path() / "err");
  EXPECT_EQ(p.wait_exit(), 1) << p.err();
  const std::string err = p.err();
  EXPECT_TRUE(has(err, "vellumtrove: the window could not be opened: ")) << err;
  EXPECT_TRUE(has(err, "; DISPLAY and WAYLAND_DISPLAY are unset; set VELLUMTROVE_HEADLESS=1 to run "
                       "without a window\n"))
      << err;
  EXPECT_FALSE(has(err, "AddressSanitizer")) << err;
  EXPECT_EQ(read_file(tmp.path() / "out"), "");
  // Nothing of the application started: no settings written at an exit that never came.
  EXPECT_FALSE(fs::exists(cfg() / "ui.json"));
  EXPECT_FALSE(fs::exists(cfg() / "prefs.json"));
}

}  // namespace
}  // namespace vt::shell
