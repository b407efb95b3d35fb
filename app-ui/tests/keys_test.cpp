// The shortcut catalogue, the application's keymap and the shortcut commands through
// VellumtroveApp::run: changes go keymap → the interface state's copy → the active shortcut set,
// and every refusal leaves the stored interface state as it was.

#include "base/json.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/commands/keys/catalog.h"
#include "app-ui/commands/keys/keys.h"
#include "app-ui/commands/menus/tree.h"
#include "app-ui/commands/menus/ui_commands.h"
#include "app-ui/dialogs/shortcuts/host.h"
#include "app-ui/kit/state/read.h"
#include "app-ui/tests/app_kit.h"
#include "engine/families.h"
#include "keymap/files.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;
using keymap::CommandRef;

// Matches the whole command, parameters included, not the id alone. The pointer leads into the
// catalogue's own entries and is not the caller's to free. It is null when no entry matches.
const keymap::Bindable* entry_of(const CommandRef& command) {
  for (const auto& b : keys::built().entries)
    if (b.command == command) return &b;
  return nullptr;
}

std::vector<std::string> default_texts(const CommandRef& command) {
  std::vector<std::string> out;
  const keymap::Bindable* b = entry_of(command);
  // The marker keeps a missing command apart from one that has no defaults. Without it a misspelt
  // id would pass wherever an empty list is expected.
  if (b == nullptr) return {"(no entry)"};
  // Each default is written relative to the command's own scope, so only a binding in another
  // scope gets a prefix: "Cmd+Z" as against "Text: Cmd+Z".
  for (const auto& d : b->defaults) out.push_back(d.text(b->scope));
  return out;
}

// [SECTION] The catalogue

TEST(KeysCatalog, DefaultsComeFromTheirSourcesInOrder) {
  const CommandRef plain("edit.undo");
  struct Row {
    CommandRef command;
    std::vector<std::string> defaults;
  };
  const Row rows[] = {
      {keys::panel("paragraphStyles"), {"F11", "Cmd+F11"}},
      {keys::panel("characterStyles"), {"Shift+F11", "Cmd+Shift+F11"}},
      {keys::panel("swatches"), {"F5"}},
      {keys::panel("links"), {}},  // in neither table
      // Works while typing: a copy in the scope "Text" follows the default.
      {plain, {"Cmd+Z", "Text: Cmd+Z"}},
  };
  for (const auto& row : rows) EXPECT_EQ(default_texts(row.command), row.defaults) << row.command.key();
  // "textWrap" has only its twin's default, whatever that is.
  const auto wrap = keys::default_shortcut("object.textWrap");
  // The expectation is worked out from the twin's default, so changing or removing that default
  // does not break this test. The panel only has to follow it.
  EXPECT_EQ(default_texts(keys::panel("textWrap")), wrap ? std::vector<std::string>{std::string(*wrap)}
                                                         : std::vector<std::string>{});
  const keys::Keymap km = keys::new_keymap({});
  // The plain text keeps the neutral name Cmd, while the display text names the key of the running
  // platform, here Ctrl.
  EXPECT_EQ(keys::shortcut(km, plain), "Cmd+Z");
  EXPECT_EQ(keys::shortcut_display(km, plain), "Ctrl+Z");
}

TEST(KeysCatalog, EngineDefaultsAnInterfaceCommandClaimsAreDropped) {
  // Holds packed triggers, not texts, so two spellings of the same trigger count as one claim.
  std::set<std::uint16_t> claimed;
  for (const auto& row : menus::ui_commands::all())
    if (const auto t = keys::default_shortcut(row.id))
      if (const auto b = keymap::Binding::parse(*t)) claimed.insert(b->trigger.packed());
  std::size_t dropped = 0, kept = 0;
  for (const engine::CommandSpec& declared : engine::command_specs()) {
    // Commands without a shortcut, and ids that the interface labels itself, say nothing about the
    // dropping rule and are passed over.
    if (!declared.shortcut || menus::ui_commands::ui_label(declared.id)) continue;
    const auto b = keymap::Binding::parse(*declared.shortcut);
    if (!b) continue;
    const bool claims = claimed.contains(b->trigger.packed());
    // Checks both directions at once: a claimed trigger must leave the engine command with no
    // defaults, and an unclaimed one must leave it with some. A command missing from the catalogue
    // returns the marker text and so counts as having some.
    EXPECT_EQ(default_texts(CommandRef(std::string(declared.id))).empty(), claims) << declared.id;
    ++(claims ? dropped : kept);
  }
  // If no default were ever kept, a catalogue that dropped them all could pass the loop above.
  EXPECT_GT(kept, 0u);
  // The double press differs: not claimed.
  const auto twice = keymap::Trigger::parse("Cmd+N Cmd+N");
  ASSERT_TRUE(twice);
  // The packed number covers the double press as well, so Cmd+N pressed twice is a different
  // trigger from Cmd+N pressed once and can't be claimed by it.
  EXPECT_FALSE(claimed.contains(twice->packed()));
  EXPECT_TRUE(claimed.contains(keymap::Trigger::parse("Cmd+N")->packed()));
  (void)dropped;
}

// Both the engine's "file.new" and the interface's New Document command declare Cmd+N; the press
// opens the dialog, and "file.new" keeps no default to clash with it.
TEST(KeysCatalog, CmdNIsTheNewDocumentDialogsAlone) {
  // Checks first that the engine still declares Cmd+N. Without that clash, the checks below would
  // pass and prove nothing.
  const engine::CommandSpec* file_new = engine::find_command("file.new");
  ASSERT_NE(file_new, nullptr);
  ASSERT_EQ(file_new->shortcut, std::optional<std::string_view>("Cmd+N")) << "the clash this guards is gone";
  const keys::Keymap km = keys::new_keymap({});
  const auto cmd_n = keymap::Trigger::parse("Cmd+N");
  ASSERT_TRUE(cmd_n);
  // The lookup must name exactly one command. Had "file.new" kept its default, two commands would
  // answer to the same chord.
  EXPECT_EQ(km.lookup(cmd_n->chord(), cmd_n->twice(), keymap::ActiveScopes{}),
            keymap::Lookup(keymap::lookup::One{CommandRef("app.newDocumentDialog")}));
  EXPECT_EQ(keys::shortcut(km, CommandRef("app.newDocumentDialog")), "Cmd+N");
  EXPECT_EQ(keys::shortcut(km, CommandRef("file.new")), std::nullopt);
  EXPECT_EQ(keys::conflicts(km, CommandRef("app.newDocumentDialog")), std::vector<std::string>{});
}

TEST(KeysCatalog, FamiliesTwinsAndListing) {
  const keys::Keymap km = keys::new_keymap({});
  // A panel and its twin share a trigger and do not conflict.
  const CommandRef character = keys::panel("character"), twin("app.characterPanel");
  // The relation must hold whichever of the two is named first, because conflicts are asked for
  // from either side.
  EXPECT_TRUE(keys::twins(character, twin));
  EXPECT_TRUE(keys::twins(twin, character));
  EXPECT_FALSE(keys::twins(keys::panel("paragraph"), twin));
  EXPECT_EQ(keys::conflicts(km, character), std::vector<std::string>{});
  EXPECT_EQ(keys::conflicts(km, twin), std::vector<std::string>{});
  // Tools of one group are one family named after the first.
  const keymap::Bindable* collector = entry_of(keys::tool("contentCollector"));
  const keymap::Bindable* placer = entry_of(keys::tool("contentPlacer"));
  ASSERT_TRUE(collector && placer);
  // The family takes the id of the group's first tool, so contentPlacer is filed under
  // contentCollector as well. Sharing one family is what lets both use the same trigger without a
  // conflict.
  EXPECT_EQ(collector->kind, keymap::Kind::of_family("contentCollector"));
  EXPECT_EQ(placer->kind, collector->kind);
  EXPECT_EQ(collector->places, (std::vector<keymap::MenuPath>{{"Tools", collector->label}}));
  EXPECT_EQ(keys::conflicts(km, keys::tool("contentPlacer")), std::vector<std::string>{});
  // Listing: every command with parameters; an engine command in no menu is not.
  EXPECT_TRUE(keys::listed(keys::panel("links")));
  EXPECT_TRUE(keys::listed(keys::tool("pen")));
  // Guards the dereference of begin() on the next line, which an empty set would make undefined.
  ASSERT_FALSE(keys::built().unlisted.empty());
  EXPECT_FALSE(keys::listed(CommandRef(*keys::built().unlisted.begin())));
  // A menu entry's {} files under the bare id.
  EXPECT_EQ(keys::command_ref("view.rulers", Json::object()), CommandRef("view.rulers"));
  EXPECT_EQ(keys::command_ref("view.rulers", Json(nullptr)), CommandRef("view.rulers"));
  EXPECT_NE(keys::command_ref("view.zoom", Json{{"level", 2}}), CommandRef("view.zoom"));
  // False is a value and not a lack of parameters, so it is appended to the key as JSON text.
  EXPECT_EQ(keys::command_ref("x", Json(false)).key(), "x false");
  // Other names and toggles.
  EXPECT_EQ(entry_of(CommandRef("app.quit"))->aliases, std::vector<std::string>{"Exit"});
  EXPECT_TRUE(entry_of(CommandRef("view.hiddenCharacters"))->toggle);
}

TEST(KeysCatalog, MenuPathsWalkSubmenusAndFileUnderTheBindingKey) {
  // The submenu also holds a separator, which must add no path of its own.
  menus::Item sub = menus::Item::submenu(
      "Sub", {menus::Item::command("Deep", "a.deep", Json::object(), std::nullopt), menus::Item::separator()});
  // "a.one" appears twice, once with null and once with an empty object, so that both entries have
  // to land under one key.
  const std::vector<menus::Item> items = {menus::Item::command("One", "a.one", Json(nullptr), std::nullopt), sub,
                                          menus::Item::command("Again", "a.one", Json::object(), std::nullopt),
                                          menus::Item::command("Two", "a.two", Json{{"n", 2}}, std::nullopt)};
  keys::menu_paths::PathMap map;
  keymap::MenuPath path{"Top"};
  // The path is shared through the whole walk: the submenu's title is added on the way in and must
  // be gone on the way out. The check below catches a title left behind, which would prefix every
  // later entry.
  keys::menu_paths::walk(items, path, map);
  EXPECT_EQ(path, keymap::MenuPath{"Top"});
  // Both places of "a.one" are kept, in menu order. "a.two" has parameters, so its key is the id,
  // a space and their JSON.
  const keys::menu_paths::PathMap expected = {
      {"a.one", {{"Top", "One"}, {"Top", "Again"}}},
      {"a.deep", {{"Top", "Sub", "Deep"}}},
      {R"(a.two {"n":2})", {{"Top", "Two"}}},
  };
  EXPECT_EQ(map, expected);
}

/// The default keymap's conflicts but for panels and their twins, one line each: the trigger and
/// the two binding keys.
std::string conflict_listing() {
  // Built with no overrides, so a user's own shortcuts can't enter the listing. The lines keep the
  // order in which the keymap reports them, and that order is therefore part of the approved text.
  const keys::Keymap km = keys::new_keymap({});
  std::string out;
  for (const keymap::Conflict& c : km.conflicts())
    if (!keys::twins(c.first.command, c.second.command))
      out += fmt::format("{}\t{}\t{}\n", c.trigger.canonical(), c.first.command.key(), c.second.command.key());
  return out;
}

TEST(KeysCatalog, DefaultTriggerConflictsAreTheApprovedOnes) {
  const std::string path = VT_TESTDATA_DIR "/keys_conflicts.txt";
  // A file that can't be opened reads as empty text, which matches only a keymap without
  // conflicts.
  std::ifstream in(path);
  std::stringstream approved;
  approved << in.rdbuf();
  // To approve a change: write conflict_listing() to the file and review the difference.
  EXPECT_EQ(conflict_listing(), approved.str()) << "the default conflicts changed; see " << path;
}

// [SECTION] The shortcut commands

struct Keys {
  // The fixture is declared last but is already built here, since members are constructed before
  // the constructor's body runs.
  Keys() { f.start(); }
  VellumtroveApp& app() { return *f.app; }
  // The interface state as the text that would be saved. Comparing two of these shows whether a
  // refused command changed any stored setting, not just the shortcuts.
  std::string stored() { return *state::ui_json_text(app().state); }
  kit::AppFixture f;
};

TEST(KeysCommands, SetShortcutAsATable) {
  struct Row {
    const char* what;
    Json params;
    std::string answer;  // the answer's "shortcut" (or "null"), or the error
  };
  // Longer than the 256 bytes that an error message quotes: 300 characters go in, and the message
  // must show the first 256.
  const std::string long_id(300, 'x');
  // Blank text and no text differ: blanks leave the command without a shortcut, while a missing or
  // null value brings back its default. The row order matters, because the rows share one
  // application: "no text resets" starts from the cleared shortcut that the row before it left.
  const Row rows[] = {
      {"a new trigger", {{"id", "view.rulers"}, {"shortcut", "Cmd+Alt+R"}}, "Cmd+Alt+R"},
      {"blanks clear", {{"id", "view.rulers"}, {"shortcut", " \t "}}, "null"},
      {"no text resets", {{"id", "view.rulers"}}, "Cmd+R"},
      {"null resets", {{"id", "view.rulers"}, {"shortcut", nullptr}}, "Cmd+R"},
      {"a tool id", {{"id", "pen"}, {"shortcut", "Shift+F2"}}, "Shift+F2"},
      {"reserved", {{"id", "view.rulers"}, {"shortcut", "Alt+F4"}}, "error: Alt+F4 is reserved by the system"},
      {"unreadable", {{"id", "view.rulers"}, {"shortcut", "Cmd+Nope"}},
       "error: can't read shortcut `Cmd+Nope`: unknown key `Nope`"},
      {"unknown command", {{"id", "no.such"}, {"shortcut", "F2"}}, "error: unknown command `no.such`"},
      {"unknown with parameters", {{"id", "view.rulers"}, {"params", {{"a", 1}}}, {"shortcut", "F2"}},
       R"(error: unknown command `view.rulers {"a":1}`)"},
      {"a key past 256 bytes", {{"id", long_id}, {"shortcut", "F2"}},
       fmt::format("error: unknown command `{}`", std::string(256, 'x'))},
      {"missing id", {{"shortcut", "F2"}}, "error: missing id"},
      {"id not a text", {{"id", 5}}, "error: missing id"},
      {"shortcut of another type", {{"id", "view.rulers"}, {"shortcut", 5}}, "error: shortcut: a string or null"},
  };
  Keys k;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Taken anew for each row, since earlier rows may have succeeded and changed the state.
    const std::string before = k.stored();
    const keymap::Overrides keymap_before = k.app().keymap.overrides();
    auto r = k.app().run("window.setShortcut", row.params);
    if (r) {
      const Json& s = r->at("shortcut");
      EXPECT_EQ(s.is_null() ? std::string("null") : s.get<std::string>(), row.answer);
      // After a success the keymap and the state's copy must agree at once, without waiting for a
      // frame to sync them.
      EXPECT_EQ(k.app().keymap.overrides(), k.app().state.shortcuts);
    } else {
      // A refusal must leave both sides alone: the saved text and the live keymap's overrides.
      EXPECT_EQ("error: " + r.error(), row.answer);
      EXPECT_EQ(k.stored(), before);
      EXPECT_EQ(k.app().keymap.overrides(), keymap_before);
    }
  }
  // The tool id bound the command that selects the tool.
  EXPECT_EQ(keys::shortcut(k.app().keymap, keys::tool("pen")), "Shift+F2");
}

TEST(KeysCommands, TheOtherFailuresChangeNothingEither) {
  Keys k;
  VellumtroveApp& app = k.app();
  {
    const std::string before = k.stored();
    // The text itself can be read, scope prefix included. It is refused only when the keymap is
    // asked for a scope that it does not have.
    EXPECT_EQ(app.run("window.setShortcut", {{"id", "view.rulers"}, {"shortcut", "Nowhere: F2"}}).error(),
              "can't assign `Nowhere: F2`: unknown scope Nowhere");
    EXPECT_EQ(k.stored(), before);
  }
  // 4,096 changed commands held: one more cannot change.
  keymap::Overrides full;
  // The ids belong to no command in the catalogue, yet they fill the limit: changes for unknown
  // commands are kept and counted like any others.
  for (int i = 0; i < 4096; ++i) ASSERT_TRUE(full.insert(fmt::format("gone.command{:04}", i), {"F2"}));
  app.state.shortcuts = full;
  // Carries the full set into the keymap, so that the commands below meet the limit there as well
  // as in the state.
  app.sync_keymap();
  const std::string before = k.stored();
  // Clearing a shortcut is a change too and needs an entry of its own, so it also fails at the
  // limit. It has its own message because there is no trigger to name.
  EXPECT_EQ(app.run("window.setShortcut", {{"id", "view.rulers"}, {"shortcut", ""}}).error(),
            "too many changed shortcuts");
  EXPECT_EQ(app.run("window.setShortcut", {{"id", "view.rulers"}, {"shortcut", "F3"}}).error(),
            "can't assign `F3`: more than 4096 changed commands");
  EXPECT_EQ(k.stored(), before);
  // The default survives both refusals. A half-done clear would leave no shortcut here.
  EXPECT_EQ(keys::shortcut(app.keymap, CommandRef("view.rulers")), "Cmd+R");
}

TEST(KeysCommands, StealTakesTheTriggerAwayAndSharingListsTheOthers) {
  Keys k;
  // Gives F2 a holder first, so that the later assignments have something to clash with.
  const auto holder = k.app().run("window.setShortcut", {{"id", "view.guides"}, {"shortcut", "F2"}});
  ASSERT_TRUE(holder) << holder.error();
  // Kept both: the other command shares it and is listed as a conflict.
  auto shared = k.app().run("window.setShortcut", {{"id", "view.rulers"}, {"shortcut", "F2"}});
  ASSERT_TRUE(shared) << shared.error();
  // Without "steal" the assignment succeeds and the answer only reports who else has the trigger.
  EXPECT_EQ(shared->at("conflicts"), (Json{"view.guides"}));
  EXPECT_EQ(keys::shortcut(k.app().keymap, CommandRef("view.guides")), "F2");
  // Taken: the other command loses it.
  auto taken = k.app().run("window.setShortcut", {{"id", "view.baselineGrid"}, {"shortcut", "F2"}, {"steal", true}});
  ASSERT_TRUE(taken) << taken.error();
  // In catalogue order.
  EXPECT_EQ(taken->at("conflicts"), (Json{"view.rulers", "view.guides"}));
  // A robbed command ends up with no shortcut at all. It does not fall back to its default, which
  // for view.rulers would be Cmd+R.
  EXPECT_EQ(keys::shortcut(k.app().keymap, CommandRef("view.guides")), std::nullopt);
  EXPECT_EQ(keys::shortcut(k.app().keymap, CommandRef("view.rulers")), std::nullopt);
  // The change reached the active set: "Custom", made when the built-in was active.
  EXPECT_EQ(k.app().state.shortcut_sets.active(), "Custom");
  // The active set must hold the same overrides as the state's copy, or selecting it again later
  // would bring back other shortcuts.
  EXPECT_EQ(k.app().state.shortcut_sets.sets().at("Custom"), k.app().state.shortcuts);
}

TEST(KeysCommands, ReservedTextsNameTheTriggerOnTheKeymapsPlatform) {
  // Both keymaps are built by naming the platform, so each branch runs on any build machine.
  for (const auto platform : {keymap::Platform::Mac, keymap::Platform::Linux}) {
    keys::Keymap km = keys::keymap_for(platform, {});
    const std::array<keymap::Binding, 1> list{*keymap::Binding::parse(platform == keymap::Platform::Mac ? "Cmd+Tab" : "Alt+F4")};
    // Even with leave to take triggers from other commands, a reserved one is refused, because it
    // belongs to the system and not to a command.
    const auto r = km.set_bindings(CommandRef("view.rulers"), list, keymap::OnClash::Take);
    ASSERT_FALSE(r);
    // The "x" stands where the user's text would go. It must not show up in the message, which
    // names the trigger itself in the platform's notation: symbols on Mac, words on Linux.
    EXPECT_EQ(keys::assign_failure(r.error(), "x", platform),
              platform == keymap::Platform::Mac ? "\u2318\u21e5 is reserved by the system"
                                                : "Alt+F4 is reserved by the system");
  }
}

/// A state with 64 user sets and the built-in active.
void fill_sets(state::UiState& state) {
  // Writes the names Set 00 to Set 63 into a JSON list, with a comma before each entry but the
  // first. Going through the lenient reader builds the sets in one step.
  std::string sets;
  for (int i = 0; i < 64; ++i) sets += fmt::format(R"({}{{"name": "Set {:02}", "overrides": []}})", i ? ", " : "", i);
  state.shortcut_sets = state::lenient_sets(*base::json::parse(R"({"active": "Default", "sets": [)" + sets + "]}"));
}

TEST(KeysCommands, WithSixtyFourSetsOnTheBuiltInAChangeIsRefusedWhole) {
  Keys k;
  fill_sets(k.app().state);
  // Lets the sync see the new sets before the snapshot is taken, so a later difference can come
  // only from the commands.
  k.f.frame();
  const std::string before = k.stored();
  // The built-in set can't be written to, so a change made on it needs a new set. With 64 already
  // there, none can be added and the whole command must fail, keymap included.
  EXPECT_EQ(k.app().run("window.setShortcut", {{"id", "view.rulers"}, {"shortcut", "F2"}}).error(), "too many sets");
  // Clearing is stored as an override as well, so it needs the same new set and meets the same
  // refusal.
  EXPECT_EQ(k.app().run("window.setShortcut", {{"id", "view.rulers"}, {"shortcut", ""}}).error(), "too many sets");
  EXPECT_EQ(k.stored(), before);
  EXPECT_EQ(keys::shortcut(k.app().keymap, CommandRef("view.rulers")), "Cmd+R");
  // Back to the defaults stores nothing new and passes; on a user set the change is stored there.
  EXPECT_TRUE(k.app().run("window.setShortcut", {{"id", "view.rulers"}}));
  // A user set can take the change itself, so the full list no longer stands in the way.
  ASSERT_TRUE(k.app().run("window.shortcutSets", {{"select", "Set 03"}}));
  ASSERT_TRUE(k.app().run("window.setShortcut", {{"id", "view.rulers"}, {"shortcut", "F2"}}));
  EXPECT_EQ(k.app().state.shortcut_sets.sets().at("Set 03"), k.app().state.shortcuts);
  EXPECT_NE(k.app().state.shortcuts.get("view.rulers"), nullptr);
}

TEST(KeysCommands, ARefusedStoreIsRetriedOnlyOnceItsInputsChange) {
  Keys k;
  VellumtroveApp& app = k.app();
  fill_sets(app.state);
  // An edit that reached the state's copy some other way (a hand-edited ui.json) cannot be stored.
  ASSERT_TRUE(app.state.shortcuts.insert("view.rulers", {"F2"}));
  // The keymap accepts the edit, but the sets have no room for it. The sync remembers the inputs
  // of that refusal so that it need not try again on each frame.
  app.sync_keymap();
  ASSERT_TRUE(app.keymap_sync.refused);
  // Compares identity, not content: the remembered overrides share storage with the state's copy.
  // That is how a later sync can tell cheaply that nothing has changed.
  EXPECT_TRUE(app.keymap_sync.refused->first.shares(app.state.shortcuts));
  const keymap::Profiles sets = app.state.shortcut_sets;
  // Neither the copy nor the sets have changed since the refusal, so this sync must leave the sets
  // as they are.
  app.sync_keymap();
  EXPECT_EQ(app.state.shortcut_sets, sets);
  EXPECT_EQ(keys::shortcut(app.keymap, CommandRef("view.rulers")), "F2") << "the keymap carries the copy";
  // Room made: the next sync stores the copy in a new set.
  ASSERT_TRUE(app.state.shortcut_sets.remove("Set 00", keys::builtins()));
  // Removing a set changes one of the remembered inputs, so the store is tried again. 63 user sets
  // remain, and "Custom" becomes the 64th.
  app.sync_keymap();
  EXPECT_FALSE(app.keymap_sync.refused);
  EXPECT_EQ(app.state.shortcut_sets.active(), "Custom");
  EXPECT_EQ(app.state.shortcut_sets.active_overrides(keys::builtins()), app.state.shortcuts);
}

TEST(KeysCommands, ShortcutSetsListAndSelect) {
  Keys k;
  VellumtroveApp& app = k.app();
  app.state.shortcut_sets = state::lenient_sets(*base::json::parse(
      R"({"active": "Default", "sets": [{"name": "Mine", "overrides": {"view.rulers": "F9"}}]})"));
  // With nothing to select, the command only reports: the active set, all names with the built-in
  // first, and which of them are built in.
  auto list = app.run("window.shortcutSets", Json::object());
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ(*list, (Json{{"active", "Default"}, {"sets", {"Default", "Mine"}}, {"builtIn", {"Default"}}}));
  auto picked = app.run("window.shortcutSets", {{"select", "Mine"}});
  ASSERT_TRUE(picked) << picked.error();
  EXPECT_EQ(picked->at("active"), "Mine");
  // Selecting a set replaces the state's copy and the live keymap together, so F9 works at once.
  EXPECT_EQ(keys::shortcut(app.keymap, CommandRef("view.rulers")), "F9");
  EXPECT_EQ(app.state.shortcuts, app.state.shortcut_sets.sets().at("Mine"));
  // Set names are matched with their case, so "mine" does not find "Mine".
  EXPECT_EQ(app.run("window.shortcutSets", {{"select", "mine"}}).error(), "mine: no such set");
  // Back on the built-in: its defaults.
  ASSERT_TRUE(app.run("window.shortcutSets", {{"select", "Default"}}));
  EXPECT_EQ(keys::shortcut(app.keymap, CommandRef("view.rulers")), "Cmd+R");

  // A restart keeps the set and the keymap.
  ASSERT_TRUE(app.run("window.shortcutSets", {{"select", "Mine"}}));
  // With a user set active the change goes into that set, and no "Custom" is made.
  ASSERT_TRUE(app.run("window.setShortcut", {{"id", "view.guides"}, {"shortcut", "F8"}}));
  // Saves and reads back through the same text form as the preferences, so whatever that form
  // loses would show in the comparisons below.
  const auto text = state::ui_json_text(app.state);
  ASSERT_TRUE(text) << text.error();
  auto read = state::read_preferences(*text);
  ASSERT_TRUE(read) << read.error().message;
  Keys again;
  again.app().state = std::move(read->state);
  // The state was replaced after the start, so the keymap is still the default one until this
  // frame syncs it.
  again.f.frame();
  EXPECT_EQ(again.app().state.shortcut_sets, app.state.shortcut_sets);
  EXPECT_EQ(again.app().keymap, app.keymap);
}

TEST(KeysCommands, WhileTheDialogIsOpenNothingChanges) {
  Keys k;
  VellumtroveApp& app = k.app();
  // The dialog only has to exist for the commands to refuse. No frame is drawn with it here.
  app.shortcuts_dialog = std::make_unique<shortcuts_dialog::Host>();
  const std::string before = k.stored();
  // One row for each command that can change shortcuts. Selecting "Default" is refused although
  // that set is already active, so the dialog check comes before any look at what would change.
  const std::pair<std::string_view, Json> rows[] = {
      {"window.setShortcut", {{"id", "view.rulers"}, {"shortcut", "F2"}}},
      {"window.resetShortcuts", Json::object()},
      {"window.shortcutSets", {{"select", "Default"}}},
      {"window.importShortcuts", {{"text", "Shortcut Set: A"}}},
  };
  for (const auto& [id, params] : rows) {
    EXPECT_EQ(app.run(id, params).error(), "close the Keyboard Shortcuts dialog first") << id;
    EXPECT_EQ(k.stored(), before) << id;
  }
  // Listing changes nothing and is answered.
  EXPECT_TRUE(app.run("window.shortcutSets", Json::object()));
}

TEST(KeysCommands, ResetShortcutsRestoresEveryDefault) {
  Keys k;
  // Made on the built-in set, so it creates "Custom" and makes it the active one.
  ASSERT_TRUE(k.app().run("window.setShortcut", {{"id", "view.rulers"}, {"shortcut", "F2"}}));
  ASSERT_TRUE(k.app().run("window.resetShortcuts", Json::object()));
  EXPECT_TRUE(k.app().state.shortcuts.empty());
  EXPECT_EQ(keys::shortcut(k.app().keymap, CommandRef("view.rulers")), "Cmd+R");
  // The reset empties the active set and does not delete it or switch back to the built-in.
  EXPECT_TRUE(k.app().state.shortcut_sets.sets().at("Custom").empty());
}

}  // namespace
}  // namespace vt::app_ui

namespace vt::app_ui {
namespace {

// The per-frame sync compares identities and remembers refusals: after any sequence of changes,
// from the commands or made to the interface state directly, it must leave what a fresh
// computation gives: the keymap built anew from the state's copy, and the active set holding the
// copy unless the sets refuse it.
RC_GTEST_PROP(KeysSync, AfterAnyChangesTheKeymapIsTheOneBuiltAfresh, ()) {
  // "pen" is a tool's id, which the command turns into the command that selects the tool. Inserted
  // into the state directly it stays a bare id.
  static const std::vector<std::string> ids = {"view.rulers", "view.guides", "edit.undo", "pen"};
  // Mixes ordinary triggers with the special cases: blank text that clears, Cmd+R, which is
  // already the default of view.rulers, and the reserved Alt+F4.
  static const std::vector<std::string> texts = {"F2", "Cmd+Alt+R", "", "Cmd+R", "Alt+F4"};
  kit::AppFixture f;
  f.start();
  VellumtroveApp& app = *f.app;
  // The upper bound is exclusive, so a run makes 1 to 11 changes.
  const int steps = *rc::gen::inRange(1, 12);
  for (int i = 0; i < steps; ++i) {
    const std::string& id = *rc::gen::elementOf(ids);
    // Draws 0 to 6, with 6 falling to the default branch. Results are thrown away because a
    // refusal is a valid outcome, and the sync has to cope with it as well.
    switch (*rc::gen::inRange(0, 7)) {
      case 0: (void)app.run("window.setShortcut", {{"id", id}, {"shortcut", *rc::gen::elementOf(texts)},
                                                  {"steal", *rc::gen::arbitrary<bool>()}});
        break;
      case 1: (void)app.run("window.setShortcut", {{"id", id}}); break;
      case 2: (void)app.run("window.resetShortcuts", Json::object()); break;
      // "Custom" and "Mine" may not exist yet, in which case the selection is refused and nothing
      // moves.
      case 3: (void)app.run("window.shortcutSets", {{"select", *rc::gen::elementOf(std::vector<std::string>{"Default", "Custom", "Mine"})}});
        break;
      case 4: (void)app.state.shortcut_sets.save_as("Mine", app.state.shortcuts, keys::builtins()); break;
      // Goes past the command and its checks, so even the reserved trigger can reach the state's
      // copy.
      case 5: app.state.shortcuts.insert(id, {*rc::gen::elementOf(texts)}); break;
      default: {
        // 63 or 64 user sets around whatever is active.
        const int n = *rc::gen::inRange(62, 65);
        // Names that already exist are saved over, so repeating this step does not keep adding
        // sets.
        for (int s = 0; s < n; ++s) (void)app.state.shortcut_sets.save_as(fmt::format("Set {:02}", s), {}, keys::builtins());
        (void)app.state.shortcut_sets.select("Default", keys::builtins());
      }
    }
    // Syncs either through a whole frame or by a direct call. Both ways must end in the same
    // state.
    if (*rc::gen::arbitrary<bool>()) f.frame();
    else app.sync_keymap();
    // Catches a sync that skipped its work because it wrongly took its inputs for unchanged.
    RC_ASSERT(app.keymap == keys::new_keymap(app.state.shortcuts));
    const keymap::Overrides& active = app.state.shortcut_sets.active_overrides(keys::builtins());
    // Storing would change the sets, so it is tried on a copy and the application's own are left
    // for the next step.
    keymap::Profiles trial = app.state.shortcut_sets;
    // The active set may differ from the state's copy only where storing that copy is refused, as
    // when the built-in is active and 64 user sets leave no room for "Custom".
    RC_ASSERT(active == app.state.shortcuts || !trial.store(app.state.shortcuts, "Custom", keys::builtins()));
  }
}

}  // namespace
}  // namespace vt::app_ui
