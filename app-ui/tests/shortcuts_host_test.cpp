// The Keyboard Shortcuts dialog's host over the test kit's object, with scripted native dialogs and
// a writer into real files: opening on a command, the dialog's OK and Cancel and the dialog host's
// (the keymap and the sets compared), delivered bytes with and without an open dialog, the review,
// the requests the dialog reports, the saved file names and the recording flag.

#include "base/json.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app-ui/dialogs/dialog.h"
#include "app-ui/app/dialog_seams.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/commands/keys/keys.h"
#include "app-ui/dialogs/shortcuts/host.h"
#include "app-ui/kit/state/read.h"
#include "app-ui/tests/commands_kit.h"

namespace vt::app_ui::shortcuts_dialog {
namespace {

using Json = base::json::Value;
using commands_kit::Fixture;
using keymap::CommandRef;
namespace kui = keymap::ui;
namespace fs = std::filesystem;

std::vector<std::byte> bytes_of(std::string_view s) {
  const auto* p = reinterpret_cast<const std::byte*>(s.data());
  return {p, p + s.size()};
}

const CommandRef k_rulers("view.rulers");

bool has(const std::vector<keymap::Binding>& list, const keymap::Binding& b) {
  return std::ranges::find(list, b) != list.end();
}

struct Open {
  /// The dialog host draws the open dialog each frame, as in the program.
  explicit Open(commands_kit::Options o = {}) : t(o) { dialogs::connect(app().seams); }
  VellumtroveApp& app() { return t.app(); }
  Host& host() { return *app().shortcuts_dialog; }
  /// What the dialog's views do during a frame, whose end makes the interface state's copy follow
  /// the keymap.
  void inside(const std::function<void(kui::Env&)>& fn) {
    with_env(app(), host(), fn);
    app().state.shortcuts = app().keymap.overrides();
  }
  /// Gives a changed shortcut to the rulers.
  void edit(std::string_view shortcut) {
    std::optional<keymap::Binding> old;
    if (const auto current = app().keymap.bindings(k_rulers); !current.empty()) old = current.front();
    inside([&](kui::Env& env) { host().state.commit(env, k_rulers, old, *keymap::Binding::parse(shortcut)); });
    ASSERT_EQ(rulers(), shortcut);
  }
  std::string stored() { return *state::ui_json_text(app().state); }
  std::optional<std::string> rulers() { return keys::shortcut(app().keymap, k_rulers); }
  Fixture t;
};

TEST(ShortcutsHost, BodySizeFollowsTheContentArea) {
  struct Row {
    ui::Vec2 content, body;
  };
  const Row rows[] = {
      {{1000, 700}, {800, 560}},  {{3000, 2000}, {1320, 900}}, {{300, 250}, {252, 180}},
      {{100, 100}, {240, 180}},   {{1368, 996}, {1094.4f, 796.8f}},
      // Both sides of the largest size and of the smallest.
      {{1368, 997}, {1094.4f, 797.6f}}, {{800, 600}, {640, 480}}, {{700, 500}, {640, 404}},
  };
  for (const Row& r : rows) {
    const ui::Vec2 got = body_size(r.content);
    EXPECT_FLOAT_EQ(got.x, r.body.x) << r.content.x << "x" << r.content.y;
    EXPECT_FLOAT_EQ(got.y, r.body.y) << r.content.x << "x" << r.content.y;
  }
}

TEST(ShortcutsHost, FileNamesStayOneFileInTheFolder) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"A/B.json", "A_B.json"},
      {"Keyboard Shortcuts: Team.html", "Keyboard Shortcuts_ Team.html"},
      {"a\\b\x01\x7f\xc2\x85.json", "a_b___.json"},
      {"../../x.json", "_._.._x.json"},
      {".hidden.json", "_hidden.json"},
      {"\xff.json", "\xEF\xBF\xBD.json"},
  };
  for (const auto& [name, want] : rows) EXPECT_EQ(file_name(name), want) << name;
}

TEST(ShortcutsHost, OpensOnACommandAndCancelsTheDialogBefore) {
  Open o;
  VellumtroveApp& app = o.app();
  app.dialog = Dialog::make("menus", Json::object(), {});
  ASSERT_TRUE(app.run("app.keyboardShortcuts", Json{{"command", "window.panel"}, {"params", {{"panel", "layers"}}}}));
  ASSERT_TRUE(app.dialog);
  EXPECT_EQ(app.dialog->id, "keyboardShortcuts");
  ASSERT_TRUE(app.shortcuts_dialog);
  EXPECT_EQ(o.host().state.selected, keys::panel("layers"));
  // Opening again makes a new host, on no command.
  ASSERT_TRUE(app.run("app.keyboardShortcuts", Json{{"command", 3}}));
  EXPECT_EQ(o.host().state.selected, std::nullopt);
  // The shortcut commands wait while it is open.
  EXPECT_EQ(app.run("window.importShortcuts", Json{{"text", "Shortcut Set: A"}}).error(),
            "close the Keyboard Shortcuts dialog first");
  EXPECT_EQ(app.run("window.resetShortcuts", Json::object()).error(), "close the Keyboard Shortcuts dialog first");
}

TEST(ShortcutsHost, TheDialogsOwnOkStoresAndCancelRestores) {
  for (const bool ok : {true, false}) {
    Open o;
    VellumtroveApp& app = o.app();
    const std::string before = o.stored();
    const auto rulers = o.rulers();
    ASSERT_TRUE(app.run("app.keyboardShortcuts", Json::object()));
    o.edit("Cmd+Alt+R");
    o.t.f.frame();
    // While open the interface state's copy follows the keymap, the sets stay unwritten.
    EXPECT_EQ(app.state.shortcuts, app.keymap.overrides());
    EXPECT_EQ(app.state.shortcut_sets.sets().size(), 0u);
    o.inside([&](kui::Env& env) { ok ? o.host().state.ok(env) : o.host().state.cancel(env); });
    o.t.f.frame();
    if (!ok) {
      // A Cancel that undid edits reports one more request first.
      EXPECT_TRUE(app.shortcuts_dialog);
      o.t.f.frame();
    }
    EXPECT_FALSE(app.shortcuts_dialog);
    EXPECT_FALSE(app.dialog);
    if (ok) {
      EXPECT_EQ(o.rulers(), "Cmd+Alt+R");
      EXPECT_EQ(app.state.shortcut_sets.active_name(keys::builtins()), "Custom");
      EXPECT_EQ(app.state.shortcut_sets.active_overrides(keys::builtins()), app.keymap.overrides());
    } else {
      EXPECT_EQ(o.rulers(), rulers);
      EXPECT_EQ(o.stored(), before);
    }
  }
}

TEST(ShortcutsHost, TheDialogHostsOkAndCancel) {
  for (const bool ok : {true, false}) {
    Open o;
    VellumtroveApp& app = o.app();
    const std::string before = o.stored();
    ASSERT_TRUE(app.run("app.keyboardShortcuts", Json::object()));
    o.edit("Cmd+Alt+R");
    if (ok) {
      ASSERT_TRUE(dialogs::confirm(app));
      EXPECT_EQ(o.rulers(), "Cmd+Alt+R");
      EXPECT_EQ(app.state.shortcut_sets.active_name(keys::builtins()), "Custom");
    } else {
      dialogs::cancel(app);
      // The restored overrides are stored all the same: nothing changed.
      EXPECT_EQ(o.stored(), before);
    }
    EXPECT_FALSE(app.shortcuts_dialog);
    EXPECT_FALSE(app.dialog);
  }
  // With 64 user sets and the built-in active, the edits cannot be stored: the dialog stays.
  Open o;
  VellumtroveApp& app = o.app();
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(app.state.shortcut_sets.add(fmt::format("Set {}", i), {}, keys::builtins()));
  ASSERT_TRUE(app.state.shortcut_sets.select("Default", keys::builtins()));
  ASSERT_TRUE(app.run("app.keyboardShortcuts", Json::object()));
  o.edit("Cmd+Alt+R");
  EXPECT_EQ(dialogs::confirm(app).error(), "the shortcut set could not be saved");
  EXPECT_TRUE(app.shortcuts_dialog);
  ASSERT_TRUE(app.dialog);
  EXPECT_EQ(app.dialog->id, "keyboardShortcuts");
  // Another dialog shown meanwhile closes the host without storing.
  app.dialog = Dialog::make("menus", Json::object(), {});
  o.t.f.frame();
  EXPECT_FALSE(app.shortcuts_dialog);
  EXPECT_NE(o.rulers(), "Cmd+Alt+R");
}

TEST(ShortcutsHost, DeliveredBytesGoToTheOpenDialogsReview) {
  Open o;
  VellumtroveApp& app = o.app();
  const std::string before = o.stored();
  EXPECT_FALSE(deliver(app, bytes_of("Shortcut Set: X")));
  EXPECT_EQ(o.stored(), before);
  ASSERT_TRUE(app.run("app.keyboardShortcuts", Json::object()));
  // The "Show Set" text goes to the review; nothing is imported yet.
  app.open_delivered({.name = "s.txt",
                      .bytes = bytes_of("Shortcut Set: Team\nProduct area: View Menu\nRulers --- Default: Cmd+F9"),
                      .kind = "shortcuts",
                      .document = std::nullopt});
  ASSERT_TRUE(o.host().state.review);
  EXPECT_EQ(o.host().state.review->name, "Team");
  // The review reads the plan itself: the rulers' command will change.
  const keymap::import::ImportPlan* plan = o.host().state.review->plan->details();
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->planned.size(), 1u);
  EXPECT_EQ(plan->planned[0].command.id(), "view.rulers");
  EXPECT_EQ(app.state.shortcut_sets.sets().size(), 0u);
  // Accepting it makes the set.
  with_env(app, o.host(), [&](kui::Env& env) { o.host().state.import_reviewed(env); });
  EXPECT_EQ(app.state.shortcut_sets.active_name(keys::builtins()), "Team");
  // Blanks and "{": the program's own file.
  ASSERT_TRUE(deliver(app, bytes_of(" \n {\"format\": \"plait-keymap\", \"name\": \"Mine\", \"overrides\": {}, \"version\": 1}")));
  EXPECT_EQ(app.state.shortcut_sets.active_name(keys::builtins()), "Mine");
  // Not a set: the message bar says so.
  ASSERT_TRUE(deliver(app, bytes_of("hello")));
  ASSERT_TRUE(o.host().state.message);
  EXPECT_EQ(o.host().state.message->text, "not a shortcut set: no `Product area` or `<item> --- <shortcuts>` lines");
  ASSERT_TRUE(deliver(app, std::vector<std::byte>(8'388'609)));
  EXPECT_EQ(o.host().state.message->text, "the file is larger than 8 MB");
}

TEST(ShortcutsHost, RequestsOfTheDialog) {
  Open o;
  VellumtroveApp& app = o.app();
  ASSERT_TRUE(app.run("app.keyboardShortcuts", Json::object()));
  // An export: the save dialog proposes the safe name, and only the answered path is written.
  const fs::path chosen = o.t.tmp.path() / "chosen.json";
  o.t.host->answers.push_back(native::answer::Paths{{chosen.string()}});
  o.host().scripted.push_back(kui::outcome::Export{"../../x", "{\"a\": 1}"});
  o.t.settle();
  ASSERT_EQ(o.t.host->shown.size(), 1u);
  EXPECT_EQ(o.t.shown(0).file_name, "_._.._x.json");
  EXPECT_EQ(o.t.file(chosen), "{\"a\": 1}");
  EXPECT_EQ(o.t.writes->asked, std::vector<std::string>{chosen.string()});
  EXPECT_EQ(app.state.status, "Saved to " + chosen.string());
  EXPECT_FALSE(fs::exists(o.t.tmp.path() / ".." / "x.json"));
  // Remembered choices replace the application's.
  o.host().scripted.push_back(kui::outcome::RememberMatches{{{"k", k_rulers}}});
  o.t.f.frame();
  EXPECT_EQ(app.import_choices.size(), 1u);
  // An import request asks for a file; the picked file goes to the review. A format id the host
  // does not know (one a former version offered) still asks with the one shortcut-set filter.
  const fs::path set = o.t.tmp.path() / "set.txt";
  std::ofstream(set) << "Shortcut Set: Picked\nRulers --- Default: Cmd+F9\n";
  o.t.host->answers.push_back(native::answer::Paths{{set.string()}});
  o.host().scripted.push_back(kui::outcome::PickImport{{"plait-keymap", "retired"}});
  o.t.settle();
  ASSERT_EQ(o.t.host->shown.size(), 2u);
  ASSERT_EQ(o.t.shown(1).filters.size(), 1u);
  EXPECT_EQ(o.t.shown(1).filters[0].name, "Shortcut set (JSON, printed text)");
  ASSERT_TRUE(o.host().state.review);
  EXPECT_EQ(o.host().state.review->name, "Picked");
}

TEST(ShortcutsHost, ASummaryWithoutAWriterWritesNothing) {
  Open o({.writer = false});
  VellumtroveApp& app = o.app();
  ASSERT_TRUE(app.run("app.keyboardShortcuts", Json::object()));
  const fs::path chosen = o.t.tmp.path() / "summary.html";
  o.t.host->answers.push_back(native::answer::Paths{{chosen.string()}});
  o.host().scripted.push_back(kui::outcome::Summary{"Keyboard Shortcuts: Default", "<p>", "text"});
  o.t.settle();
  EXPECT_EQ(o.t.shown(0).file_name, "Keyboard Shortcuts_ Default.html");
  EXPECT_EQ(app.state.status, "no writer");
  EXPECT_FALSE(fs::exists(chosen));
}

TEST(ShortcutsHost, RecordingReachesTheApplication) {
  Open o;
  VellumtroveApp& app = o.app();
  EXPECT_FALSE(app.shortcut_recording());
  ASSERT_TRUE(app.run("app.keyboardShortcuts", Json::object()));
  EXPECT_FALSE(app.shortcut_recording());
  with_env(app, o.host(), [&](kui::Env& env) { o.host().state.record(env, kui::target::Binding{k_rulers, {}}); });
  EXPECT_TRUE(app.shortcut_recording());
  with_env(app, o.host(), [&](kui::Env&) { o.host().state.stop_recording(); });
  EXPECT_FALSE(app.shortcut_recording());
  // The raw-input hook hands a recording the frame's keys: the chord becomes the new shortcut.
  const keymap::Binding chord = *keymap::Binding::parse("Cmd+Shift+F9");
  ASSERT_FALSE(has(app.keymap.bindings(k_rulers), chord));
  with_env(app, o.host(), [&](kui::Env& env) { o.host().state.record(env, kui::target::Binding{k_rulers, {}}); });
  o.t.f.frame(ui::RawInput::of({ui::event::Key{"F9", true, false, {.shift = true, .ctrl = true}}}));
  EXPECT_FALSE(app.shortcut_recording());
  EXPECT_TRUE(has(app.keymap.bindings(k_rulers), chord)) << "the next frame's keymap sync kept it";
  // Without a recording the keys pass by.
  o.t.f.frame(ui::RawInput::of({ui::event::Key{"F8", true, false, {.shift = true, .ctrl = true}}}));
  EXPECT_FALSE(has(app.keymap.bindings(k_rulers), *keymap::Binding::parse("Cmd+Shift+F8")));
}

}  // namespace
}  // namespace vt::app_ui::shortcuts_dialog
