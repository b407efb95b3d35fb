// The program's file dialogs on Xvfb: through the real zenity, found by its window's name and
// typed into with xdotool, and, under a PATH with neither zenity nor kdialog, drawn in the
// program's own window. The app bar's empty strip under a window manager, double-clicked under
// each title-bar setting of the desktop (a stand-in `gsettings` prints it).

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::dialogs {
namespace {

using app_ui::Json;
using app_ui::Program;
using app_ui::run_text;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using app_ui::eventually;

/// A saved document to open, made by the program itself.
fs::path saved_fixture(Program& p, const std::string& name) {
  const fs::path path = p.tmp.path() / name;
  p.command("file.new", Json{{"preset", "Letter"}});
  p.command("file.saveAs", Json{{"path", path.string()}});
  p.command("file.close");
  return path;
}

bool opened(Program& p, const fs::path& path) {
  return eventually([&] {
    const Json d = p.request("command", Json{{"id", "document.inspect"}, {"params", Json::object()}});
    return d.dump().find(path.filename().string()) != std::string::npos;
  });
}

/// Whether a window whose name matches `name` is visible now.
bool shown_now(const std::string& name) {
  return !run_text(fmt::format("xdotool search --onlyvisible --name '{}' 2>/dev/null", name)).empty();
}

/// The first visible window whose name matches `name`; 0 when none came.
unsigned long window_named(const std::string& name) {
  unsigned long found = 0;
  (void)eventually([&] {
    found = std::strtoul(
        run_text(fmt::format("xdotool search --onlyvisible --name '{}' 2>/dev/null | head -1", name)).c_str(), nullptr,
        10);
    return found != 0;
  });
  return found;
}

TEST(DialogsWindow, TheRealZenityOpensTheFileTypedIntoIt) {
  if (run_text("command -v zenity").empty()) GTEST_SKIP() << "zenity is not installed (scripts/install-deps)";
  Program p;
  ASSERT_TRUE(app_ui::started(p)) << p.process.err();
  const fs::path fixture = saved_fixture(p, "typed into zenity.vellumtrove");
  ASSERT_TRUE(fs::exists(fixture));
  p.command("app.openDialog");
  const unsigned long chooser = window_named("^zenity$");
  ASSERT_NE(chooser, 0u) << p.process.err();
  // Asked to attach to the main window by its id (zenity 3.44 sets no transient hint on Xvfb's
  // bare screen, so its command line is what shows it).
  const std::string props = run_text(fmt::format("xprop -id {} _NET_WM_PID", chooser));
  const std::string pid = props.substr(std::min(props.find("= "), props.size()));
  ASSERT_GT(pid.size(), 2u) << props;
  std::ifstream cmdline(fs::path("/proc") / std::to_string(std::stol(pid.substr(2))) / "cmdline", std::ios::binary);
  const std::string argv{std::istreambuf_iterator<char>(cmdline), {}};
  EXPECT_NE(argv.find(fmt::format("--attach={}", p.window) + '\0'), std::string::npos) << argv;
  EXPECT_NE(argv.find(std::string("--file-filter=Pellam Layout | *.[vV][eE][lL][lL][uU][mM][tT][rR][oO][vV][eE]") + '\0'),
            std::string::npos)
      << argv;
  // A path typed into a file chooser opens its location field.
  (void)run_text(fmt::format("xdotool windowfocus --sync {0}; sleep 0.5; xdotool type --window {0} --delay 30 '{1}'; "
                             "sleep 0.5; xdotool key --window {0} Return",
                             chooser, fixture.string()));
  EXPECT_TRUE(opened(p, fixture)) << p.process.err();
  EXPECT_TRUE(eventually([&] { return !shown_now("^zenity$"); })) << "the chooser stayed open";
}

TEST(DialogsWindow, SaveThroughTheRealZenitySuggestsTheNameAndWritesWhereItIsConfirmed) {
  if (run_text("command -v zenity").empty()) GTEST_SKIP() << "zenity is not installed (scripts/install-deps)";
  Program p;
  ASSERT_TRUE(app_ui::started(p)) << p.process.err();
  p.command("file.new", Json{{"preset", "Letter"}});
  p.command("app.saveDialog");
  const unsigned long chooser = window_named("^zenity$");
  ASSERT_NE(chooser, 0u) << p.process.err();
  const std::string props = run_text(fmt::format("xprop -id {} _NET_WM_PID", chooser));
  const std::string pid = props.substr(std::min(props.find("= "), props.size()));
  ASSERT_GT(pid.size(), 2u) << props;
  std::ifstream cmdline(fs::path("/proc") / std::to_string(std::stol(pid.substr(2))) / "cmdline", std::ios::binary);
  const std::string argv{std::istreambuf_iterator<char>(cmdline), {}};
  EXPECT_NE(argv.find(std::string("--save") + '\0'), std::string::npos) << argv;
  // The suggested name, and the one filter of its extension.
  EXPECT_NE(argv.find(std::string(".vellumtrove") + '\0' + "--file-filter=VELLUMTROVE | *.[vV][eE][lL][lL][uU][mM][tT][rR][oO][vV][eE]"),
            std::string::npos)
      << argv;
  // The whole path typed over the suggestion, then Return: the document is written there.
  const fs::path target = p.tmp.path() / "saved through zenity.vellumtrove";
  (void)run_text(fmt::format("xdotool windowfocus --sync {0}; sleep 0.5; xdotool key --window {0} ctrl+a; "
                             "xdotool type --window {0} --delay 30 '{1}'; sleep 0.5; xdotool key --window {0} Return",
                             chooser, target.string()));
  EXPECT_TRUE(eventually([&] { return fs::exists(target); })) << p.process.err();
  EXPECT_TRUE(opened(p, target));
}

// File > Export > Text asks where through the save dialog and writes the selected frame's story in
// the format of the name typed: RTF, or plain text for a ".txt" name.
TEST(DialogsWindow, ExportTextWritesTheSelectedStoryWhereTheSaveDialogSays) {
  if (run_text("command -v zenity").empty()) GTEST_SKIP() << "zenity is not installed (scripts/install-deps)";
  Program p;
  ASSERT_TRUE(app_ui::started(p)) << p.process.err();
  p.command("file.new", Json{{"preset", "Letter"}});
  const Json frame = p.command("frame.create", Json{{"spread", 0}, {"rect", {72, 72, 540, 300}}, {"content", "text"},
                                                     {"text", "Caf\u00e9 {braces}"}});
  ASSERT_TRUE(frame.is_object()) << frame.dump();
  p.command("selection.set", Json{{"ids", Json::array({frame["id"]})}});
  const struct {
    const char* name;
    std::string contents;
  } cases[] = {{"story.rtf", "{\\plain\\f0\\fs24 Caf\\u233? \\{braces\\}}\\par"}, {"story.txt", "Caf\u00e9 {braces}"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    p.result("ui.menu.invoke", Json{{"command", "app.exportText"}});
    const unsigned long chooser = window_named("^zenity$");
    ASSERT_NE(chooser, 0u) << p.process.err() << p.result("ui.inspect")["status"];
    const fs::path target = p.tmp.path() / c.name;
    (void)run_text(fmt::format("xdotool windowfocus --sync {0}; sleep 0.5; xdotool key --window {0} ctrl+a; "
                               "xdotool type --window {0} --delay 30 '{1}'; sleep 0.5; xdotool key --window {0} Return",
                               chooser, target.string()));
    ASSERT_TRUE(eventually([&] { return fs::exists(target) && fs::file_size(target) > 0; })) << p.process.err();
    ASSERT_TRUE(eventually([&] { return !shown_now("^zenity$"); }));
    std::ifstream in(target, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    if (std::string_view(c.name).ends_with(".txt"))
      EXPECT_EQ(written, c.contents);
    else
      EXPECT_NE(written.find(c.contents), std::string::npos) << written;
  }
}

/// The program's file questions not yet answered, as ui.inspect lists them.
Json questions(Program& p) { return p.result("ui.inspect")["fileQuestions"]; }

TEST(DialogsWindow, ReplaceFileIsAskedOnceThroughZenityAndItsAnswerIsKept) {
  if (run_text("command -v zenity").empty()) GTEST_SKIP() << "zenity is not installed (scripts/install-deps)";
  struct Case {
    const char* key;
    bool replaced;
    /// The name typed with its extension, or without it for the program to add.
    bool typed_extension;
  };
  // Return presses Yes, the box's first button; Escape closes it, which is No. The texts hold
  // curly quotes, which zenity takes only under a UTF-8 character type (the tests run under C).
  for (const Case c : {Case{"Escape", false, false}, Case{"Return", true, false}, Case{"Escape", false, true},
                       Case{"Return", true, true}}) {
    SCOPED_TRACE(fmt::format("{}{}", c.key, c.typed_extension ? ", extension typed" : ""));
    Program p;
    ASSERT_TRUE(app_ui::started(p)) << p.process.err();
    const fs::path existing = saved_fixture(p, "taken.vellumtrove");
    const auto before = fs::last_write_time(existing);
    p.command("file.new", Json{{"preset", "Letter"}});
    p.command("app.saveDialog");
    const unsigned long chooser = window_named("^zenity$");
    ASSERT_NE(chooser, 0u) << p.process.err();
    // The program asks its own question either way: zenity is not asked to.
    const std::string typed = (existing.parent_path() / (c.typed_extension ? "taken.vellumtrove" : "taken")).string();
    (void)run_text(fmt::format("xdotool windowfocus --sync {0}; sleep 0.5; xdotool key --window {0} ctrl+a; "
                               "xdotool type --window {0} --delay 30 '{1}'; sleep 0.5; xdotool key --window {0} Return",
                               chooser, typed));
    const unsigned long question = window_named("^Replace File");
    ASSERT_NE(question, 0u) << p.process.err() << p.result("ui.inspect")["status"];
    // The chooser is gone: no question of its own stands beside the program's.
    EXPECT_TRUE(eventually([&] { return !shown_now("^zenity$"); }));
    EXPECT_EQ(run_text("xdotool search --onlyvisible --name '^Replace File' 2>/dev/null | wc -l"), "1\n");
    std::this_thread::sleep_for(300ms);
    (void)run_text(fmt::format("xdotool windowfocus --sync {0}; sleep 0.3; xdotool key {1}", question, c.key));
    EXPECT_TRUE(eventually([&] { return !shown_now("^Replace File"); }));
    if (c.replaced) {
      EXPECT_TRUE(eventually([&] { return fs::last_write_time(existing) != before; })) << p.process.err();
    } else {
      EXPECT_TRUE(eventually([&] { return questions(p).empty(); }));
      EXPECT_EQ(fs::last_write_time(existing), before);
    }
    // Answered once, asked no more.
    p.frames();
    EXPECT_EQ(questions(p), Json::array());
    EXPECT_FALSE(shown_now("^Replace File"));
  }
}

// Without a dialog tool the window asks its own "Replace File?" before a save onto a file that is
// there, however the name was typed, once; Escape keeps the file, Return replaces it.
TEST(DialogsWindow, WithoutADialogToolTheWindowAsksBeforeReplacingAFileOnce) {
  for (const bool typed_extension : {true, false}) {
    for (const char* key : {"Escape", "Return"}) {
      SCOPED_TRACE(fmt::format("{}{}", key, typed_extension ? ", extension typed" : ""));
      Program p({}, {{"PATH", "/nonexistent-vt-path"}});
      ASSERT_TRUE(app_ui::started(p)) << p.process.err();
      const fs::path existing = saved_fixture(p, "taken.vellumtrove");
      const auto before = fs::last_write_time(existing);
      p.command("file.new", Json{{"preset", "Letter"}});
      p.command("app.saveDialog");
      ASSERT_EQ(p.settled([](const Json& s) { return s["fileQuestions"].size() == 1; })["fileQuestions"],
                (Json::array({Json{{"kind", "save"}}})));
      const fs::path typed = existing.parent_path() / (typed_extension ? "taken.vellumtrove" : "taken");
      app_ui::xdo(p, fmt::format("xdotool key --window {0} ctrl+a; xdotool type --window {0} '{1}'; "
                                 "xdotool key --window {0} Return",
                                 p.window, typed.string()));
      const Json asked = p.settled([](const Json& s) { return s["fileQuestions"].size() == 1 &&
                                                              s["fileQuestions"][0]["kind"] == "message"; });
      EXPECT_EQ(asked["fileQuestions"], (Json::array({Json{{"kind", "message"}, {"title", "Replace File?"}}})));
      EXPECT_EQ(fs::last_write_time(existing), before) << "nothing written before the answer";
      app_ui::xdo(p, fmt::format("xdotool key --window {} {}", p.window, key));
      const Json answered = p.settled([](const Json& s) { return s["fileQuestions"].empty(); });
      EXPECT_EQ(answered["fileQuestions"], Json::array()) << "asked once";
      if (std::string_view(key) == "Return")
        EXPECT_TRUE(eventually([&] { return fs::last_write_time(existing) != before; })) << p.process.err();
      else
        EXPECT_EQ(fs::last_write_time(existing), before);
      p.frames();
      EXPECT_EQ(questions(p), Json::array());
    }
  }
}

// A file name that is not UTF-8, as the dialog tool answers it: its bytes open the file, and the
// window shows the name with a replacement character.
TEST(DialogsWindow, AFileNameThatIsNotUtf8OpensByItsBytes) {
  shell::testing::TempDir folder;
  const fs::path named = folder.path() / "caf\xe9.vellumtrove";
  Program p({}, app_ui::answering_zenity(folder.path(), named));
  ASSERT_TRUE(app_ui::started(p)) << p.process.err();
  const fs::path made = saved_fixture(p, "plain.vellumtrove");
  fs::rename(made, named);
  const std::size_t open_before = p.result("ui.inspect")["documents"].size();
  p.command("app.openDialog");
  const Json opened = p.settled([&](const Json& s) { return s["documents"].size() == open_before + 1; });
  ASSERT_EQ(opened["documents"].size(), open_before + 1) << opened["status"];
  EXPECT_EQ(opened["documents"].back()["title"], "caf\ufffd.vellumtrove") << opened["documents"].dump();
  EXPECT_EQ(opened["status"].get<std::string>().find("No such file"), std::string::npos) << opened["status"];
}

// Saving to a name that is not UTF-8 writes the file of those very bytes: asked about first when a
// file of another program's is there, saved again without a question, and never written over once
// another program changed it.
TEST(DialogsWindow, AFileNameThatIsNotUtf8IsSavedToByItsBytes) {
  shell::testing::TempDir folder;
  const std::string name = "caf\xe9.vellumtrove";
  const fs::path named = folder.path() / name;
  const auto contents = [&] {
    std::ifstream in(named, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  { std::ofstream(named, std::ios::binary) << "another program's"; }
  Program p({}, app_ui::answering_zenity(folder.path(), named));
  ASSERT_TRUE(app_ui::started(p)) << p.process.err();
  p.command("file.new", Json{{"preset", "Letter"}});
  const std::size_t open_count = p.result("ui.inspect")["documents"].size();
  p.command("app.saveDialog");
  // The stand-in answers the question too, with Yes.
  ASSERT_TRUE(eventually([&] { return contents() != "another program's"; })) << p.process.err();
  const std::string asked = app_ui::zenity_asked(folder.path());
  EXPECT_NE(asked.find("Replace File?"), std::string::npos) << asked;
  EXPECT_NE(asked.find("caf\ufffd.vellumtrove"), std::string::npos) << asked;
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder.path()))
    if (e.is_regular_file()) names.push_back(e.path().filename().native());
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"argv", name}));
  const Json saved = p.settled([&](const Json& s) {
    return s["documents"].size() == open_count && !s["documents"].back()["dirty"].get<bool>();
  });
  EXPECT_EQ(saved["documents"].back()["title"], "caf\ufffd.vellumtrove") << saved["documents"].dump();
  // Its own file again: written with no question.
  fs::remove(folder.path() / "argv");
  p.command("frame.create", Json{{"spread", 0}, {"rect", {72, 72, 200, 200}}});
  const std::string first = contents();
  p.result("ui.menu.invoke", Json{{"command", "app.save"}});
  ASSERT_TRUE(eventually([&] { return contents() != first; })) << p.process.err();
  EXPECT_FALSE(fs::exists(folder.path() / "argv"));
  // Changed by another program: the window asks, and the file stays theirs.
  p.command("frame.create", Json{{"spread", 0}, {"rect", {300, 72, 400, 200}}});
  { std::ofstream(named, std::ios::binary) << "theirs now"; }
  p.result("ui.menu.invoke", Json{{"command", "app.save"}});
  const Json asked_again = p.settled([](const Json& s) { return s["dialog"].is_object(); });
  EXPECT_EQ(asked_again["dialog"]["id"], "fileChanged") << asked_again["status"];
  EXPECT_EQ(contents(), "theirs now");
}

// File > Place of an image whose name is not UTF-8 loads that image, named as it reads.
TEST(DialogsWindow, AFileNameThatIsNotUtf8IsPlacedByItsBytes) {
  shell::testing::TempDir folder;
  const fs::path named = folder.path() / "caf\xe9.png";
  Program p({}, app_ui::answering_zenity(folder.path(), named));
  ASSERT_TRUE(app_ui::started(p)) << p.process.err();
  fs::copy_file(p.screenshot("picture.png"), named);
  p.command("file.new", Json{{"preset", "Letter"}});
  p.result("ui.menu.invoke", Json{{"command", "app.placeDialog"}});
  // The picture waits in the place cursor until it is dropped.
  ASSERT_TRUE(eventually([&] {
    return p.request("command", Json{{"id", "place.drop"}, {"params", Json{{"x", 100}, {"y", 100}}}}).value("ok", false);
  })) << p.result("ui.inspect")["status"];
  const Json links = p.command("links.list");
  ASSERT_EQ(links.size(), 1u) << links.dump();
  EXPECT_EQ(links[0]["name"], "caf\ufffd.png") << links.dump();
  EXPECT_TRUE(links[0]["pixels"].is_array()) << links.dump();
}

// File > Place's filters reach zenity so that every case of an extension is listed.
TEST(DialogsWindow, PlaceFiltersReachTheToolMatchingEveryCase) {
  shell::testing::TempDir folder;
  Program p({}, app_ui::answering_zenity(folder.path(), folder.path() / "none.png"));
  ASSERT_TRUE(app_ui::started(p)) << p.process.err();
  p.result("ui.menu.invoke", Json{{"command", "app.placeDialog"}});
  ASSERT_TRUE(eventually([&] { return !app_ui::zenity_asked(folder.path()).empty(); }));
  const std::string asked = app_ui::zenity_asked(folder.path());
  EXPECT_NE(asked.find("*.[pP][nN][gG] *.[jJ][pP][gG]"), std::string::npos) << asked;
  EXPECT_NE(asked.find("*.[dD][oO][cC][xX]"), std::string::npos) << asked;
}

TEST(DialogsWindow, EachQuestionAfterAnAnsweredOneIsShown) {
  if (run_text("command -v zenity").empty()) GTEST_SKIP() << "zenity is not installed (scripts/install-deps)";
  Program p;
  ASSERT_TRUE(app_ui::started(p)) << p.process.err();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    p.command("app.openDialog");
    const unsigned long chooser = window_named("^zenity$");
    ASSERT_NE(chooser, 0u) << p.process.err();
    (void)run_text(fmt::format("xdotool windowfocus --sync {0}; sleep 0.3; xdotool key Escape", chooser));
    ASSERT_TRUE(eventually([&] { return !shown_now("^zenity$"); }));
    // The same question asked while its answer is still on its way is the one pending, and is
    // dropped: the answer reaches the program a moment after the window goes.
    std::this_thread::sleep_for(1s);
    p.frames();
  }
}

TEST(DialogsWindow, WithoutADialogToolTheWindowDrawsItsOwnAndTypingAPathOpensIt) {
  // A PATH that holds neither zenity nor kdialog.
  Program p({}, {{"PATH", "/nonexistent-vt-path"}});
  ASSERT_TRUE(app_ui::started(p)) << p.process.err();
  const fs::path fixture = saved_fixture(p, "typed in the window.vellumtrove");
  ASSERT_TRUE(fs::exists(fixture));
  ASSERT_TRUE(p.resize(1200, 800));
  const auto before = app_ui::read_png(p.screenshot("before.png"));
  p.command("app.openDialog");
  p.frames();
  p.frames();
  const auto shown = app_ui::read_png(p.screenshot("shown.png"));
  ASSERT_TRUE(before && shown);
  // The dialog stands in the middle of the window, 560 × 420 points.
  const app_ui::Box box = app_ui::changed(*before, *shown);
  ASSERT_FALSE(box.empty()) << "nothing was drawn for the dialog";
  EXPECT_LE(box.x0, 600 - 280 + 2);
  EXPECT_GE(box.x1, 600 + 280 - 3);
  EXPECT_LE(box.y0, 400 - 210 + 2);
  EXPECT_GE(box.y1, 400 + 210 - 3);
  // The path field has the keyboard: the typed path replaces the folder shown and Return opens it.
  app_ui::xdo(p, fmt::format("xdotool key --window {0} ctrl+a; xdotool type --window {0} '{1}'; "
                             "xdotool key --window {0} Return",
                             p.window, fixture.string()));
  EXPECT_TRUE(opened(p, fixture)) << p.process.err();
  p.frames();
  const auto after = app_ui::read_png(p.screenshot("after.png"));
  ASSERT_TRUE(after);
  const app_ui::Box left = app_ui::changed(*shown, *after);
  EXPECT_FALSE(left.empty()) << "the dialog is still drawn";
}

// [SECTION] The title bar's empty strip

/// The value of a window property as xprop prints it.
std::string property(unsigned long window, const char* name) {
  return run_text(fmt::format("xprop -id {} {} 2>/dev/null", window, name));
}

class TitleBarUnderWindowManager : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const std::string path = run_text("command -v openbox 2>/dev/null");
    if (path.empty()) GTEST_SKIP() << "openbox is not installed: the window-manager tier needs it";
    shell::testing::Process::Env env = shell::testing::desktop_env(tmp_.path(), 0);
    env["XDG_CONFIG_HOME"] = (tmp_.path() / "config").string();
    wm_.emplace(path.substr(0, path.find('\n')), std::vector<std::string>{"--sm-disable"}, env,
                tmp_.path() / "wm-out", tmp_.path() / "wm-err");
    ASSERT_TRUE(eventually([] {
      return run_text("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos;
    })) << "openbox did not take the root window";
    fs::create_directories(tmp_.path() / "bin");
    std::ofstream(tmp_.path() / "bin" / "gsettings") << "#!/bin/sh\necho \"'" << GetParam() << "'\"\n";
    fs::permissions(tmp_.path() / "bin" / "gsettings", fs::perms::owner_all);
  }
  shell::testing::TempDir tmp_;
  std::optional<shell::testing::Process> wm_;
};

TEST_P(TitleBarUnderWindowManager, ADoubleClickOnTheEmptyBarDoesWhatTheSettingSays) {
  const std::string setting = GetParam();
  const char* system_path = std::getenv("PATH");
  Program p({}, {{"PATH", (tmp_.path() / "bin").string() + ":" + (system_path ? system_path : "/usr/bin:/bin")},
                 {"VELLUMTROVE_TEST_OWN_TITLE_BAR", "1"}});
  ASSERT_TRUE(app_ui::started(p)) << p.process.err();
  ASSERT_TRUE(p.resize(1400, 800));
  // Between the last menu title and the tools there is nothing of the bar's.
  const Json bar = p.settled([](const Json& s) { return s["menuBar"].is_array() && !s["menuBar"].empty(); });
  const Json last = bar["menuBar"].back();
  const int x = int(double(last["rect"][0]) + double(last["rect"][2])) + 60;
  const int y = int(double(last["rect"][1]) + double(last["rect"][3]) / 2);
  EXPECT_EQ(property(p.window, "_NET_WM_STATE").find("MAXIMIZED"), std::string::npos);
  // The setting is read on a thread of its own when the bar is first laid out; a moment for it.
  std::this_thread::sleep_for(500ms);
  app_ui::xdo(p, fmt::format("xdotool mousemove --sync --window {0} {1} {2}; xdotool click --repeat 2 --delay 60 1",
                             p.window, x, y));
  const auto state = [&] { return property(p.window, "_NET_WM_STATE") + property(p.window, "WM_STATE"); };
  if (setting == "minimize") {
    EXPECT_TRUE(eventually([&] { return state().find("_NET_WM_STATE_HIDDEN") != std::string::npos; })) << state();
  } else if (setting == "none") {
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(state().find("MAXIMIZED"), std::string::npos) << state();
    EXPECT_EQ(state().find("_NET_WM_STATE_HIDDEN"), std::string::npos) << state();
  } else {
    EXPECT_TRUE(eventually([&] { return state().find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos; }))
        << state();
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, TitleBarUnderWindowManager, ::testing::Values("minimize", "none", "toggle-maximize"));

}  // namespace
}  // namespace vt::dialogs
