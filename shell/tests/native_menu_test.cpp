// The native menu bar over a recording library and a small fake menu tree: key equivalents, the
// bar as built, choices queued behind injected input, rebuilds and the timed refresh; the bar over
// the menus' real tree; and the Linux backend, which builds nothing.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/commands/menus/tables.h"
#include "engine/families.h"
#include "engine/session.h"
#include "shell/native_menu.h"
#include "shell/services.h"
#include "shell/tests/recording_menu.h"
#include "ui/null_toolkit.h"

namespace vt::shell::native_menu {
namespace {

using Json = base::json::Value;
using testing::RecordingBackend;

// Parameters default to a null value, which marks a command without any. The difference shows in
// the bar: "type.bold" carries {"on": true} and gets no key equivalent, although the fixture
// stores "Cmd+B" for it.
Entry cmd(std::string label, std::string command, Json params = nullptr) {
  return {Command{std::move(label), std::move(command), std::move(params)}};
}
Entry sub(std::string title, std::vector<Entry> entries) { return {Submenu{std::move(title), std::move(entries)}}; }
Entry sep() { return {Separator{}}; }

/// File holds the recent submenu; View holds one of the same name that is not it. Type has the
/// four CJK commands, one with parameters and one whose shortcut is typing.
std::vector<Submenu> fake_tree() {
  // The expected ids in the tests follow from the order of these entries, counted depth first.
  // With the CJK features off, New is vt1, Clear Recent vt2, Export & Print vt3, Bold vt4, Upper
  // vt5 and Rulers vt6; submenus and separators take no number. An entry added or moved here
  // shifts the ids after it.
  return {
      {"File", {cmd("New", "file.new"), sub("Open Recent", {cmd("Clear Recent", "file.clearRecent")}), sep(),
                cmd("Export & Print", "file.export")}},
      {"Type", {cmd("Tate-chu-yoko", "type.tateChuYoko"), cmd("Bold", "type.bold", Json{{"on", true}}),
                cmd("Upper", "type.upper"),
                sub("Asian", {cmd("Kenten", "type.kenten"), cmd("Ruby…", "app.rubyDialog"),
                              cmd("Warichu", "type.warichu")})}},
      {"View", {cmd("Rulers", "view.rulers"), sub("Open Recent", {})}},
  };
}

// One half of a keystroke: a test that types a key injects a press and then a release, as two
// events.
ui::InputEvent key(std::string name, bool pressed) {
  ui::event::Key k;
  k.key = std::move(name);
  k.pressed = pressed;
  return k;
}

// The app, the toolkit and the recording library that a bar needs, with the menu's inputs as plain
// fields. The lambdas set up here and in `seams` capture `this`, so a fixture must stay where it
// was built, and a bar is declared after its fixture so that it is destroyed first.
struct MenuFixture {
  MenuFixture() {
    // Time moves only when a test sets `clock`, so the 250 ms refresh can be checked without
    // waiting.
    app.seams.now_ms = [this] { return clock; };
    // The translation leaves its mark in the text: with "de", "File" becomes "[de] File", and with
    // the empty language it stays "File". An expected label therefore shows whether it went
    // through translation.
    app.seams.tr = [](std::string_view lang, std::string_view english) {
      return lang.empty() ? std::string(english) : fmt::format("[{}] {}", lang, english);
    };
    app.state.language = "";
  }

  // Starts from the default seams and replaces those the tests steer. The lambdas read the
  // fixture's fields at the time of the call, so a field changed after the install is seen by a
  // later poll without installing again.
  MenuSeams seams() {
    MenuSeams s = default_menu_seams();
    s.tree = [this](const app_ui::VellumtroveApp&) { return tree; };
    s.recent_items = [](const app_ui::VellumtroveApp& a) {
      std::vector<Entry> out;
      const std::vector<std::string>& files = a.session.prefs.recent_files;
      // No files means no entries at all, not even the separator, so the submenu falls back to its
      // own Clear Recent.
      if (files.empty()) return out;
      // A submenu among the recent entries gets no place in the bar. It stands first so that a
      // wrong count would show: the first file must still be vt-recent0 at the top of the submenu.
      out.push_back(sub("takes no position", {}));
      for (std::size_t i = 0; i < files.size(); ++i) out.push_back(cmd(files[i], "app.openRecent", Json{{"index", i}}));
      out.push_back(sep());
      return out;
    };
    // None means that the command has no shortcut; a text that is present can still give no key
    // equivalent, as "Shift+U" does.
    s.shortcut_of = [this](const app_ui::VellumtroveApp&, std::string_view command) -> std::optional<std::string> {
      const auto found = shortcuts.find(std::string(command));
      if (found == shortcuts.end()) return std::nullopt;
      return found->second;
    };
    // None means an item without a check state, which is different from false: the recording shows
    // no box for the first and "[ ]" for the second.
    s.checked = [this](const app_ui::VellumtroveApp& a, std::string_view command,
                       const Json& params) -> std::optional<bool> {
      if (command == "view.rulers") return rulers;
      // English is the empty language, so its entry carries {"lang": ""} and is the ticked one in
      // a fresh fixture.
      if (command == "app.language") return params.at("lang") == a.state.language;
      return std::nullopt;
    };
    // Looks up the command, not the item id, so disabling "app.language" takes in all the language
    // items together.
    s.enabled = [this](const app_ui::VellumtroveApp&, ui::Context&, std::string_view command) {
      return !disabled.contains(std::string(command));
    };
    s.recording = [this](const app_ui::VellumtroveApp&) { return recording; };
    return s;
  }
  NativeMenu install() { return NativeMenu::install(app, tk, backend, seams()); }
  /// A frame as the shell runs it, the bar polled on the first pass before the layout.
  void frame(NativeMenu& menu) {
    // The order matters to the tests of queued choices: the app's input hook and logic come before
    // the poll, and the layout after it. Tests about the bar alone call `poll` directly and leave
    // out the rest of the frame.
    tk.begin_frame();
    app.raw_input_hook(tk, tk.raw());
    app.logic(tk);
    menu.poll(app, tk);
    ui::Area root{tk, ui::Rect{{0.0f, 0.0f}, tk.viewport().inner_size}};
    app.ui(root);
    tk.end_frame();
  }
  [[nodiscard]] std::string key_of(std::string_view id) const {
    // An item that does not exist gives "(missing)", not the empty text of an item without a key,
    // so an expected "" cannot pass because the id is wrong.
    const ItemSpec* item = backend.item(id);
    return item ? RecordingBackend::key_text(item->key) : "(missing)";
  }

  ui::NullToolkit tk;
  // Every family registered, as in the program: a menu entry whose command no registry holds is
  // shown disabled.
  app_ui::VellumtroveApp app{engine::command_registry(), engine::default_seams(), host_services()};
  RecordingBackend backend;
  std::vector<Submenu> tree = fake_tree();
  // Four of these six reach the bar. "type.bold" drops out for its parameters and "type.upper"
  // because Shift alone is typing. "help.about" and "app.quit" are not in the fake tree; they
  // belong to the application menu.
  std::map<std::string, std::string> shortcuts{
      {"help.about", "Ctrl+F6"}, {"app.quit", "Cmd+Q"},     {"file.new", "Cmd+N"},
      {"type.bold", "Cmd+B"},    {"type.upper", "Shift+U"}, {"view.rulers", "Cmd+Alt+Shift+R"}};
  std::set<std::string> disabled;
  bool recording = false;
  bool rulers = false;
  // In milliseconds. It starts well above 250 because a new bar counts its last refresh as 0: the
  // first poll at 1000 is thus already due.
  double clock = 1000.0;
};

// Cmd and Ctrl are read as the same modifier, `primary`, which is why "Ctrl+F6" has a key
// equivalent and "Cmd+Ctrl+S" counts as a repeated modifier. A key needs `primary` or Alt, since a
// plain or shifted key is typing. Function keys run from F1 to F24, and "f11" is read as F11.
TEST(NativeMenuAccel, OnlyModifiedShortcutsGetKeyEquivalents) {
  struct Case {
    std::string_view text;
    std::optional<KeyEquivalent> key;
  };
  const Case cases[] = {
      {"Cmd+S", KeyEquivalent{.primary = true, .key = "S"}},
      {"Cmd+Alt+Shift+P", KeyEquivalent{.primary = true, .alt = true, .shift = true, .key = "P"}},
      {"W", std::nullopt},
      {"Shift+X", std::nullopt},
      {"Ctrl+F6", KeyEquivalent{.primary = true, .key = "F6"}},
      {"Alt+PageDown", KeyEquivalent{.alt = true, .key = "PageDown"}},
      {"Cmd+=", KeyEquivalent{.primary = true, .key = "="}},
      {"Cmd+Return", KeyEquivalent{.primary = true, .key = "Return"}},
      {"Cmd+f11", KeyEquivalent{.primary = true, .key = "F11"}},
      // Unreadable: an unknown key, no key, two keys, a repeated modifier, an empty part, F0 and F25.
      {"Cmd+Banana", std::nullopt},
      {"Cmd+Alt", std::nullopt},
      {"Cmd+S+T", std::nullopt},
      {"Cmd+Ctrl+S", std::nullopt},
      {"Cmd++", std::nullopt},
      {"Cmd+F0", std::nullopt},
      {"Cmd+F25", std::nullopt},
      {"Alt+F24", KeyEquivalent{.alt = true, .key = "F24"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(accel(c.text), c.key);
  }
  // Each ampersand is doubled on its own, one that already has a neighbour included: one becomes
  // two, and two become four.
  EXPECT_EQ(double_ampersands("Fit & Fill &&"), "Fit && Fill &&&&");
}

TEST(NativeMenuBuild, ApplicationMenuLanguagesAndTheTree) {
  MenuFixture f;
  // Set before the install, as the refusal takes effect while the bar is built. Export & Print is
  // vt3: its number is spent although it gets neither an item nor an action, so Bold after it is
  // still vt4.
  f.backend.refused = {"vt3"};
  const NativeMenu m = f.install();
  ASSERT_TRUE(m.built());
  EXPECT_EQ(f.backend.installs, 1);
  EXPECT_EQ(f.backend.handlers_set, 1);
  EXPECT_TRUE(f.app.native_menu_active);
  EXPECT_EQ(f.backend.lines(*f.backend.installed),
            (std::vector<std::string>{"> Pellam Layout", "> File", "> Type", "> View"}));
  // The fields are id, label, key and state. About shows "Cmd+F6" for the stored "Ctrl+F6",
  // because the key text is written from the parsed modifiers.
  EXPECT_EQ(f.backend.lines(f.backend.menu({"Pellam Layout"})),
            (std::vector<std::string>{"vt-about|About Pellam Layout|Cmd+F6|on", "vt-discord|Gessovar Community…||on",
                                      "---", "vt-settings|Settings…||on", "> Language", "---", "(services)", "---",
                                      "(hide)", "(hide others)", "(show all)", "---", "vt-quit|Quit Pellam Layout|Cmd+Q|on"}));

  const std::vector<std::string> languages = f.backend.lines(f.backend.menu({"Pellam Layout", "Language"}));
  ASSERT_EQ(languages.size(), 14u);
  EXPECT_EQ(languages[0], "vt-language-en|English||on[x]");
  EXPECT_EQ(languages[4], "vt-language-ja|日本語||on[ ]");
  EXPECT_EQ(languages[7], "vt-language-pt-br|Português (Brasil)||on[ ]");
  EXPECT_EQ(languages[13], "vt-language-ka|ქართული||on[ ]");
  // The id says "en" but the parameter is the empty language, the value that the app's state holds
  // for English.
  EXPECT_EQ(m.actions.at("vt-language-en"), (std::pair<std::string, Json>{"app.language", Json{{"lang", ""}}}));
  EXPECT_EQ(m.actions.at("vt-language-pt-br"), (std::pair<std::string, Json>{"app.language", Json{{"lang", "pt-br"}}}));
  // A command without parameters is stored with a null value, so the pair can be compared whole.
  EXPECT_EQ(m.actions.at("vt-settings"), (std::pair<std::string, Json>{"app.preferences", Json()}));

  // CJK off: the four CJK commands take neither an item nor a number; the refused vt3 is left out.
  // Parameters or a typing shortcut give no key equivalent; labels show "&" literally.
  EXPECT_EQ(f.backend.lines(f.backend.menu({"File"})),
            (std::vector<std::string>{"vt1|New|Cmd+N|on", "> Open Recent", "---"}));
  EXPECT_FALSE(m.actions.contains("vt3"));
  EXPECT_EQ(f.backend.lines(f.backend.menu({"Type"})),
            (std::vector<std::string>{"vt4|Bold||on", "vt5|Upper||on", "> Asian"}));
  // A submenu stays in the bar even when all its items are left out.
  EXPECT_TRUE(f.backend.lines(f.backend.menu({"Type", "Asian"})).empty());
  EXPECT_EQ(f.backend.lines(f.backend.menu({"View"})),
            (std::vector<std::string>{"vt6|Rulers|Cmd+Alt+Shift+R|on[ ]", "> Open Recent"}));
  EXPECT_EQ(m.actions.at("vt4"), (std::pair<std::string, Json>{"type.bold", Json{{"on", true}}}));

  // Only File/Open Recent is the recent submenu.
  EXPECT_EQ(m.recent_submenu, f.backend.menu({"File", "Open Recent"}));
  // An empty list, not an absent one: the submenu exists and was built with no files, so a later
  // list of files counts as a change.
  EXPECT_EQ(m.recent_snapshot, std::vector<std::string>{});
  // The window leaves to the bar the shortcuts it carries, in their stored texts.
  EXPECT_EQ(f.app.native_menu_texts, (std::map<std::string, std::string>{{"app.quit", "Cmd+Q"},
                                                                         {"file.new", "Cmd+N"},
                                                                         {"help.about", "Ctrl+F6"},
                                                                         {"view.rulers", "Cmd+Alt+Shift+R"}}));

  MenuFixture plain;
  // The command inside is the same as in File, yet this is not the recent submenu: it is
  // recognised by its place, not by its contents.
  plain.tree = {{"View", {sub("Open Recent", {cmd("Clear", "file.clearRecent")})}}};
  const NativeMenu without = plain.install();
  EXPECT_FALSE(without.recent_submenu);
  EXPECT_FALSE(without.recent_snapshot) << "no recent submenu: nothing to keep in step";
}

// The same number names another command once the features are on: vt4 is Bold without them and
// Tate-chu-yoko with them. With four more items, Rulers moves from vt6 to vt10. The actions are
// therefore valid only for the bar they were built with.
TEST(NativeMenuBuild, CjkOnNumbersTheirItemsAfresh) {
  MenuFixture f;
  f.app.session.prefs.cjk_features = true;
  const NativeMenu m = f.install();
  EXPECT_EQ(f.backend.lines(f.backend.menu({"Type"})),
            (std::vector<std::string>{"vt4|Tate-chu-yoko||on", "vt5|Bold||on", "vt6|Upper||on", "> Asian"}));
  EXPECT_EQ(f.backend.lines(f.backend.menu({"Type", "Asian"})),
            (std::vector<std::string>{"vt7|Kenten||on", "vt8|Ruby…||on", "vt9|Warichu||on"}));
  EXPECT_EQ(m.actions.at("vt10").first, "view.rulers");
}

TEST(NativeMenuBuild, ALibraryThatInstallsNothingLeavesTheWindowInCharge) {
  MenuFixture f;
  f.backend.install_result = false;
  const NativeMenu m = f.install();
  // The install was tried once and reported failure. The app must then not be marked as having a
  // native bar, or it would give up shortcuts that no bar carries.
  EXPECT_EQ(f.backend.installs, 1);
  EXPECT_FALSE(f.app.native_menu_active);
  EXPECT_TRUE(f.app.native_menu_texts.empty());
}

TEST(NativeMenuPoll, AChoiceRunsBehindInjectedInputThenTheBarFollowsTheLanguage) {
  MenuFixture f;
  NativeMenu m = f.install();
  for (int i = 0; i < 2; ++i) f.frame(m);  // ready from the second frame
  f.app.injected_events = {key("A", true), key("A", false)};
  f.backend.choose("vt-language-de");
  // Choosing an item raises the signal at once, before any frame runs; the command itself is only
  // queued.
  EXPECT_TRUE(f.app.native_action_signal->load());
  f.frame(m);
  EXPECT_EQ(f.app.state.language, "") << "the batch went in this frame: the choice waits";
  EXPECT_EQ(f.app.native_actions.size(), 1u);
  // Here the choice runs and the bar is rebuilt within the same frame, so no frame ends with the
  // new language and the old labels.
  f.frame(m);
  EXPECT_EQ(f.app.state.language, "de");
  EXPECT_TRUE(f.app.native_actions.empty());
  EXPECT_EQ(f.backend.installs, 2);
  EXPECT_EQ(f.backend.releases, 1) << "the old bar is freed";
  EXPECT_EQ(f.backend.item("vt-about")->label, "[de] About Pellam Layout");
  EXPECT_NO_THROW((void)f.backend.menu({"Pellam Layout"})) << "the application menu's title is not translated";
  EXPECT_EQ(f.backend.item("vt-language-de")->checked, true);
  EXPECT_EQ(f.backend.item("vt-language-en")->checked, false);
  EXPECT_EQ(f.backend.item("vt-language-de")->label, "Deutsch") << "autonyms are not translated";

  // The rebuilt bar still receives; once the receiving end is gone, events are dropped.
  f.backend.choose("vt-settings");
  // Reads the signal and clears it in one step; otherwise the check after the next choice would
  // see the value left by this one.
  EXPECT_TRUE(f.app.native_action_signal->exchange(false));
  // The empty menu takes the place of the receiving end, while the backend lives on and can still
  // report choices.
  m = NativeMenu{};
  f.backend.choose("vt-settings");
  EXPECT_FALSE(f.app.native_action_signal->load());
}

TEST(NativeMenuPoll, LanguageCjkAndRecordingRebuildAtOnce) {
  struct Change {
    const char* what;
    void (*apply)(MenuFixture&);
  };
  // The lambdas capture nothing, as they must to convert to plain function pointers; each changes
  // the fixture it is given.
  const Change changes[] = {
      {"language", [](MenuFixture& f) { f.app.state.language = "fr"; }},
      {"CJK features", [](MenuFixture& f) { f.app.session.prefs.cjk_features = true; }},
      {"recording", [](MenuFixture& f) { f.recording = true; }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    // A fresh fixture for each case, so that the install count starts again and one change cannot
    // hide another.
    MenuFixture f;
    NativeMenu m = f.install();
    m.poll(f.app, f.tk);
    m.poll(f.app, f.tk);
    EXPECT_EQ(f.backend.installs, 1) << "no change, no rebuild";
    c.apply(f);
    f.clock += 1.0;  // well inside the refresh interval
    m.poll(f.app, f.tk);
    EXPECT_EQ(f.backend.installs, 2);
    // A second poll with nothing new shows that the rebuilt bar took over the changed value; if it
    // kept the old one, it would rebuild on each poll.
    m.poll(f.app, f.tk);
    EXPECT_EQ(f.backend.installs, 2);
  }

  // While recording, no item has a key equivalent and the window keeps every key.
  MenuFixture f;
  NativeMenu m = f.install();
  f.recording = true;
  m.poll(f.app, f.tk);
  EXPECT_EQ(f.key_of("vt1"), "");
  EXPECT_EQ(f.key_of("vt-quit"), "");
  EXPECT_TRUE(f.app.native_menu_texts.empty());
  // Ending the recording is a change too, so the keys come back at the next poll, without waiting
  // for the refresh interval.
  f.recording = false;
  m.poll(f.app, f.tk);
  EXPECT_EQ(f.key_of("vt1"), "Cmd+N");
  EXPECT_EQ(f.key_of("vt-quit"), "Cmd+Q");
  EXPECT_EQ(f.app.native_menu_texts.size(), 4u);
}

TEST(NativeMenuPoll, StatesRefreshEvery250Milliseconds) {
  MenuFixture f;
  NativeMenu m = f.install();
  m.poll(f.app, f.tk);  // the first refresh, at 1000
  EXPECT_EQ(m.last_refresh, 1000.0);
  f.disabled = {"file.new", "app.language"};
  f.rulers = true;
  // 249 ms after the refresh at 1000, so the states still stand as they were; 1251 is 251 ms after
  // it and refreshes them.
  f.clock = 1249.0;
  m.poll(f.app, f.tk);
  EXPECT_TRUE(f.backend.item("vt1")->enabled);
  EXPECT_EQ(f.backend.item("vt6")->checked, false);
  f.clock = 1251.0;
  m.poll(f.app, f.tk);
  EXPECT_FALSE(f.backend.item("vt1")->enabled);
  EXPECT_EQ(f.backend.item("vt6")->checked, true);
  EXPECT_FALSE(f.backend.item("vt-language-ka")->enabled);
  // Disabling an item leaves its tick alone: the two states are read separately.
  EXPECT_EQ(f.backend.item("vt-language-en")->checked, true);
  EXPECT_TRUE(f.backend.item("vt-quit")->enabled);
  EXPECT_EQ(f.backend.installs, 1) << "states change in place";
}

// Unlike the language, a changed shortcut is looked for only when a refresh is due: the poll at
// 1249 does nothing and the one at 1251 rebuilds.
TEST(NativeMenuPoll, AChangedShortcutRebuildsAndTheNewBarRefreshesNextFrame) {
  MenuFixture f;
  NativeMenu m = f.install();
  m.poll(f.app, f.tk);
  f.shortcuts["file.new"] = "Cmd+Shift+N";
  f.disabled = {"file.new"};
  f.clock = 1249.0;
  m.poll(f.app, f.tk);
  EXPECT_EQ(f.backend.installs, 1);
  f.clock = 1251.0;
  m.poll(f.app, f.tk);
  EXPECT_EQ(f.backend.installs, 2);
  EXPECT_EQ(f.key_of("vt1"), "Cmd+Shift+N");
  EXPECT_EQ(f.app.native_menu_texts.at("file.new"), "Cmd+Shift+N");
  // The rebuild sets the last refresh back to 0, so the next poll is due whatever the clock says.
  // That is why 1252, only 1 ms later, already brings the disabled state.
  EXPECT_EQ(m.last_refresh, 0.0);
  EXPECT_TRUE(f.backend.item("vt1")->enabled) << "states wait for the next frame";
  f.clock = 1252.0;
  m.poll(f.app, f.tk);
  EXPECT_FALSE(f.backend.item("vt1")->enabled);

  f.shortcuts.erase("file.new");  // some against none
  // 348 ms after the refresh at 1252, so this poll is due.
  f.clock = 1600.0;
  m.poll(f.app, f.tk);
  EXPECT_EQ(f.backend.installs, 3);
  EXPECT_EQ(f.key_of("vt1"), "");
  EXPECT_FALSE(f.app.native_menu_texts.contains("file.new"));
}

TEST(NativeMenuPoll, RecentFilesReplaceTheirItems) {
  MenuFixture f;
  // Set before the install, so the titles are translated from the start. The recent submenu must
  // be recognised all the same, although its title is now "[de] Open Recent".
  f.app.state.language = "de";
  NativeMenu m = f.install();
  // The node is kept through the whole test. This works because the recent items are exchanged
  // inside the standing submenu; a rebuild would make a new one.
  const Node recent = f.backend.menu({"[de] File", "[de] Open Recent"});
  f.app.session.prefs.recent_files = {"/a.vt", "/b & c.vt"};
  m.poll(f.app, f.tk);
  // The paths are not translated, only their ampersands doubled. The files and their separator go
  // above Clear Recent, which keeps its id vt2 throughout.
  EXPECT_EQ(f.backend.lines(recent), (std::vector<std::string>{"vt-recent0|/a.vt||on", "vt-recent1|/b && c.vt||on",
                                                               "---", "vt2|[de] Clear Recent||on"}));
  EXPECT_EQ(m.actions.at("vt-recent1"), (std::pair<std::string, Json>{"app.openRecent", Json{{"index", 1}}}));

  f.app.session.prefs.recent_files = {"/c.vt"};
  f.clock = 1249.0;
  m.poll(f.app, f.tk);
  EXPECT_EQ(f.backend.lines(recent).size(), 4u) << "not before 250 ms";
  f.clock = 1251.0;
  m.poll(f.app, f.tk);
  EXPECT_EQ(f.backend.lines(recent), (std::vector<std::string>{"vt-recent0|/c.vt||on", "---", "vt2|[de] Clear Recent||on"}));
  // The list shrank from two files to one, so the action of the second must go with its item; left
  // behind, it would point at an index that the list no longer has.
  EXPECT_FALSE(m.actions.contains("vt-recent1"));
  EXPECT_EQ(m.recent_ids, std::vector<std::string>{"vt-recent0"});

  f.app.session.prefs.recent_files.clear();
  f.clock = 1600.0;
  m.poll(f.app, f.tk);
  EXPECT_EQ(f.backend.lines(recent), std::vector<std::string>{"vt2|[de] Clear Recent||on"});
  EXPECT_FALSE(m.actions.contains("vt-recent0"));
  EXPECT_EQ(f.backend.installs, 1);
}

// The default seams carry the menus' own native tree and recent-file entries.
TEST(NativeMenuRealTree, OpenRecentCjkAndTheApplicationMenuCommands) {
  MenuFixture f;
  const MenuSeams real = default_menu_seams();
  // Only the tree and the recent entries are the real ones; shortcuts, ticks and enabled states
  // still come from the fixture's fields.
  const auto with_real_tree = [&] {
    MenuSeams s = f.seams();
    s.tree = real.tree;
    s.recent_items = real.recent_items;
    return s;
  };
  const NativeMenu off = NativeMenu::install(f.app, f.tk, f.backend, with_real_tree());
  ASSERT_TRUE(off.built());
  EXPECT_EQ(f.backend.lines(*f.backend.installed),
            (std::vector<std::string>{"> Pellam Layout", "> File", "> Edit", "> Layout", "> Type", "> Object",
                                      "> Table", "> View", "> Window", "> Help"}));
  ASSERT_TRUE(off.recent_submenu);
  EXPECT_EQ(off.recent_submenu, f.backend.menu({"File", "Open Recent"}));
  const std::vector<std::string> window = f.backend.lines(f.backend.menu({"Window"}));
  ASSERT_GE(window.size(), 3u);
  // Only the end of the line is compared, because the number in the id depends on how many items
  // come before it in the real tree.
  EXPECT_TRUE(window[0].ends_with("|Minimize||on")) << window[0];
  EXPECT_EQ(window[1], "---");
  EXPECT_EQ(window[2], "> Arrange");
  // The tree's items are numbered from vt1; the application menu's commands are only there.
  std::set<std::string> commands;
  std::size_t numbered = 0;
  for (const auto& [id, action] : off.actions) {
    // Keeps the tree's own items, such as vt12. Ids that begin with "vt-" are those of the
    // application menu, the languages and the recent files.
    if (!id.starts_with("vt") || id.starts_with("vt-")) continue;
    ++numbered;
    commands.insert(action.first);
  }
  EXPECT_TRUE(off.actions.contains("vt1"));
  // The highest number equals the count, so the numbering has no gaps: a skipped CJK command must
  // not use up a number.
  EXPECT_TRUE(off.actions.contains(fmt::format("vt{}", numbered)));
  for (const std::string_view gone : {"app.quit", "help.about", "help.discord", "app.preferences"})
    EXPECT_FALSE(commands.contains(std::string(gone))) << gone;
  const std::vector<std::string_view> cjk = {"type.tateChuYoko", "type.kenten", "type.warichu", "app.rubyDialog"};
  // Cuts the text between the first ':' and the next '|' out of a line: "x:type.kenten|y" gives
  // "type.kenten". With no ':' the search result plus one wraps round to 0 and nothing is removed;
  // with no '|' the rest of the line is kept.
  const auto id_of = [](std::string_view line) {
    line.remove_prefix(line.find(':') + 1);
    return line.substr(0, line.find('|'));
  };
  std::size_t cjk_in_tables = 0;
  for (const std::string_view id : cjk) {
    EXPECT_FALSE(commands.contains(std::string(id))) << id;
    for (const app_ui::menus::tables::Menu& menu : app_ui::menus::tables::all())
      for (const std::string_view line : menu.lines)
        if (id_of(line) == id) ++cjk_in_tables;
  }
  // Without this, the check that the commands are absent could pass just because the tables never
  // name them. The count is also what the second build must add, so it is taken from the tables
  // and not written down here.
  ASSERT_GT(cjk_in_tables, 0u);

  // With the CJK features on, the same build numbers those items too, and nothing else changes.
  MenuFixture g;
  g.app.session.prefs.cjk_features = true;
  MenuSeams s = g.seams();
  s.tree = real.tree;
  s.recent_items = real.recent_items;
  const NativeMenu on = NativeMenu::install(g.app, g.tk, g.backend, std::move(s));
  std::size_t numbered_on = 0;
  std::size_t cjk_on = 0;
  for (const auto& [id, action] : on.actions) {
    if (!id.starts_with("vt") || id.starts_with("vt-")) continue;
    ++numbered_on;
    if (std::ranges::find(cjk, action.first) != cjk.end()) ++cjk_on;
  }
  EXPECT_EQ(cjk_on, cjk_in_tables);
  EXPECT_EQ(numbered_on, numbered + cjk_in_tables);
}

// The default seams' states and key equivalents are the menus' own.
TEST(NativeMenuRealTree, StatesAndKeysComeFromTheMenus) {
  MenuFixture f;
  const MenuSeams real = default_menu_seams();
  MenuSeams s = f.seams();
  s.shortcut_of = real.shortcut_of;
  s.checked = real.checked;
  s.enabled = real.enabled;
  NativeMenu m = NativeMenu::install(f.app, f.tk, f.backend, std::move(s));
  // Finds the id by its command, so the test does not depend on the numbering. It gives an empty
  // text when no action has the command.
  const auto item_of = [&](std::string_view command) {
    for (const auto& [id, action] : m.actions)
      if (action.first == command) return id;
    return std::string();
  };
  const std::string rulers = item_of("view.rulers");
  const std::string new_doc = item_of("file.new");
  ASSERT_FALSE(rulers.empty());
  m.poll(f.app, f.tk);
  EXPECT_EQ(f.backend.item(rulers)->checked, true);
  EXPECT_EQ(f.key_of(rulers), "Cmd+R") << "the keymap's shortcut";
  EXPECT_EQ(f.key_of(new_doc), "") << "the engine's Cmd+N belongs to the interface's own New";
  EXPECT_TRUE(f.backend.item(new_doc)->enabled);
  f.app.state.rulers = false;
  // Just past the 250 ms, so the next poll reads the changed state again.
  f.clock += 251.0;
  m.poll(f.app, f.tk);
  EXPECT_EQ(f.backend.item(rulers)->checked, false);
  EXPECT_FALSE(f.backend.item(rulers)->enabled) << "a view command needs a document";
  // A focused text field takes the edit commands the bar offers it.
  f.tk.set_text_field_focused(true);
  // Asks the seam directly, as the fake tree has no Copy item whose state could be read.
  EXPECT_TRUE(real.enabled(f.app, f.tk, "edit.copy"));
  f.tk.set_text_field_focused(false);
  EXPECT_FALSE(real.enabled(f.app, f.tk, "edit.copy"));
}

TEST(NativeMenuRealTree, RecentFilesAreLabelledByTheirNames) {
  MenuFixture f;
  const MenuSeams real = default_menu_seams();
  MenuSeams s = f.seams();
  s.tree = real.tree;
  s.recent_items = real.recent_items;
  NativeMenu m = NativeMenu::install(f.app, f.tk, f.backend, std::move(s));
  // The second name holds a byte that is not valid UTF-8. Its label shows the replacement
  // character U+FFFD (EF BF BD) in that place.
  f.app.session.prefs.recent_files = {"/d/a & b.vellumtrove", "/d/c\xFF.idml"};
  m.poll(f.app, f.tk);
  const std::vector<std::string> recent = f.backend.lines(f.backend.menu({"File", "Open Recent"}));
  ASSERT_EQ(recent.size(), 4u);
  EXPECT_EQ(recent[0], "vt-recent0|a && b.vellumtrove||on");
  EXPECT_EQ(recent[1], "vt-recent1|c\xEF\xBF\xBD.idml||on");
  EXPECT_EQ(recent[2], "---");
  EXPECT_TRUE(recent[3].ends_with("|Clear Recent Files||on")) << recent[3];
  // The action carries the position in the list, not the label, so the replaced byte does not
  // affect which file is opened.
  EXPECT_EQ(m.actions.at("vt-recent1"), (std::pair<std::string, Json>{"app.openRecent", Json{{"index", 1}}}));
}

TEST(NativeMenuLinux, TheNoneBackendBuildsNothing) {
  // The backend of the platform itself takes the place of the fixture's recording one, which stays
  // unused in this test.
  MenuBackend& backend = platform_backend();
  EXPECT_EQ(backend.name(), "none");
  EXPECT_FALSE(backend.available());
  MenuFixture f;
  NativeMenu m = NativeMenu::install(f.app, f.tk, backend, f.seams());
  EXPECT_FALSE(m.built());
  for (int i = 0; i < 3; ++i) f.frame(m);
  f.app.state.language = "fr";
  // The language has changed and a refresh is long overdue: both reasons for a bar to act are
  // present, and still nothing may be built.
  f.clock += 1000.0;
  f.frame(m);
  EXPECT_FALSE(m.built());
  EXPECT_TRUE(m.actions.empty());
  EXPECT_FALSE(f.app.native_menu_active) << "the in-window menu bar stays";
  EXPECT_TRUE(f.app.native_menu_texts.empty()) << "the window keeps its own shortcuts";
}

}  // namespace
}  // namespace vt::shell::native_menu
