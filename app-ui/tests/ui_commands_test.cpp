/*
 * Pins down the table of interface commands that uc::all() returns: its size and order, the form
 * of its shortcuts and parameter texts, and the handler of each row. The id ties everything
 * together, as label lookup, handler claims and visibility all go by it. Most tests read the table
 * as plain data; the last two build an app to see which ids are shown as the CJK switch or the
 * language changes.
 */
#include "app-ui/commands/menus/ui_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app-ui/app/ui_commands/run.h"
#include "app-ui/tests/app_kit.h"
#include "engine/cmd/params.h"

namespace vt::app_ui {
namespace {

namespace uc = menus::ui_commands;

// Adding or removing a command means updating the total, its namespace's count and, where they
// apply, the shortcut and bare counts. The namespace counts add up to the 185 rows.
TEST(UiCommands, TableShape) {
  const auto table = uc::all();
  ASSERT_EQ(table.size(), 185u);
  std::set<std::string_view> ids;
  std::map<std::string, int> per_namespace;
  int shortcuts = 0;
  int bare = 0;
  for (const uc::UiCommand& c : table) {
    EXPECT_TRUE(ids.insert(c.id).second) << "repeated id " << c.id;
    // The namespace ends at the first dot, so "window.panel.float" counts under "window".
    per_namespace[std::string(c.id.substr(0, c.id.find('.')))]++;
    if (!c.shortcut.empty()) ++shortcuts;
    // Only the exact text "{}" counts; "{}" followed by prose, as view.togglePresentation has,
    // does not.
    if (c.params == "{}") ++bare;
    EXPECT_FALSE(c.label.empty()) << c.id;
  }
  const std::map<std::string, int> expected = {{"app", 71}, {"window", 47}, {"view", 44},
                                               {"help", 8}, {"color", 6},   {"fit", 5},
                                               {"ui", 2},   {"effects", 1}, {"edit", 1}};
  EXPECT_EQ(per_namespace, expected);
  EXPECT_EQ(shortcuts, 71);
  EXPECT_EQ(bare, 29);
}

TEST(UiCommands, FirstLastAndBytes) {
  const auto table = uc::all();
  EXPECT_EQ(table.front().id, "app.newDocumentDialog");
  EXPECT_EQ(table.front().label, "New Document\xE2\x80\xA6");  // U+2026, not three points
  EXPECT_EQ(table.front().shortcut, "Cmd+N");
  EXPECT_EQ(table.back().id, "window.brightness");
  // The alternatives are spelled as the theme ids, not as the labels or stored names.
  EXPECT_EQ(table.back().params, "{brightness: dark|mediumDark|mediumLight|light|highContrast}");
  // The index depends on all rows before it, so inserting a command earlier in the table shifts
  // this one.
  EXPECT_EQ(table[84].id, "view.togglePresentation");
  EXPECT_EQ(
      table[84].params,
      "{} \xE2\x80\x94 enters Presentation, or returns to the mode it was entered from; Esc also leaves it");
}

// Strips Cmd+, Alt+ and Shift+ in that order, each at most once, and expects a lone key to remain:
// "Cmd+=" leaves "=".
TEST(UiCommands, ShortcutsFollowTheModifierOrder) {
  for (const uc::UiCommand& c : uc::all()) {
    if (c.shortcut.empty()) continue;
    std::string_view rest = c.shortcut;
    int last = -1;
    for (const auto& [mod, rank] : {std::pair{"Cmd+", 0}, std::pair{"Alt+", 1}, std::pair{"Shift+", 2}}) {
      if (rest.starts_with(mod)) {
        EXPECT_GT(rank, last) << c.id;
        last = rank;
        rest.remove_prefix(std::string_view(mod).size());
      }
    }
    EXPECT_FALSE(rest.empty()) << c.id;
    // A leftover plus sign reveals a wrong order or a repeated modifier: "Shift+Cmd+N" loses only
    // "Shift+" and leaves "Cmd+N".
    EXPECT_EQ(rest.find('+'), std::string_view::npos) << c.id << " " << c.shortcut;
  }
}

TEST(UiCommands, DeclaredParameterTextsParse) {
  for (const uc::UiCommand& c : uc::all()) {
    // A command without parameters still has to say so with "{}".
    EXPECT_FALSE(c.params.empty()) << c.id << " declares no parameter text";
    const auto keys = engine::cmd::params::doc_keys(c.params);
    // error() may be read only when there is no value, hence the condition inside the message.
    EXPECT_TRUE(keys.has_value()) << c.id << ": " << (keys ? "" : keys.error());
  }
}

// The names a text declares are what automation reads of it: the prose around them must not
// hide a key or add one.
TEST(UiCommands, ParameterTextsNameTheirKeys) {
  // The names are compared as a list, so their order counts too. An empty list means that the text
  // parses and declares no key.
  const struct {
    std::string_view id;
    std::vector<std::string> names;
  } rows[] = {
      {"window.taskBarPin", {"at", "on"}},
      {"window.setShortcut", {"id", "params", "shortcut", "steal"}},
      {"view.goToPage", {"page"}},
      {"view.proofSetup", {"target", "intent", "simulatePaper"}},
      {"view.snapPreferences", {"alignEdges", "alignCenters", "smartDimensions", "smartSpacing", "zone"}},
      {"window.workspace", {"name"}},
      {"ui.dock", {"action", "operation"}},
      {"app.exportPng", {"path", "page", "scale"}},
      {"help.app", {"app"}},
      {"view.fitPage", {}},
  };
  for (const auto& row : rows) {
    const auto label = uc::ui_label(row.id);
    ASSERT_TRUE(label.has_value()) << row.id;
    // The iterator is used after the call that produced it and compared with the end of another
    // call, which relies on all() giving a view of the same storage each time.
    const auto it = std::ranges::find(uc::all(), row.id, &uc::UiCommand::id);
    ASSERT_NE(it, uc::all().end());
    const auto keys = engine::cmd::params::doc_keys(it->params);
    ASSERT_TRUE(keys.has_value()) << row.id;
    EXPECT_EQ(keys->names, row.names) << row.id << ": " << it->params;
  }
}

// Checks both directions: each row's handler must be the one that claims its id, and each id
// claimed must exist in the table.
TEST(UiCommands, EveryRowIsClaimedByItsHandler) {
  for (const uc::UiCommand& c : uc::all()) {
    const auto who = menus::run::claimant(c.id);
    ASSERT_TRUE(who.has_value()) << c.id << " is claimed by no handler";
    EXPECT_EQ(*who, c.handler) << c.id;
  }
  // And every id a handler lists is a row of the table.
  for (const auto h : {uc::Handler::docking, uc::Handler::part1, uc::Handler::part2, uc::Handler::view,
                       uc::Handler::part4, uc::Handler::part5})
    for (const std::string_view id : menus::run::claimed(h)) EXPECT_TRUE(uc::ui_label(id).has_value()) << id;
  // Moving a command from one handler to another changes two of these sizes, unless docking, which
  // has no size check here, is one side of the move.
  EXPECT_EQ(menus::run::claimed(uc::Handler::part1).size(), 37u);
  EXPECT_EQ(menus::run::claimed(uc::Handler::part2).size(), 27u);
  EXPECT_EQ(menus::run::claimed(uc::Handler::view).size(), 43u);
  EXPECT_EQ(menus::run::claimed(uc::Handler::part4).size(), 31u);
  EXPECT_EQ(menus::run::claimed(uc::Handler::part5).size(), 26u);
}

TEST(UiCommands, LabelLookup) {
  const auto zoom = uc::ui_label("view.zoomIn");
  ASSERT_TRUE(zoom);
  EXPECT_EQ(zoom->label, "Zoom In");
  EXPECT_EQ(zoom->shortcut, "Cmd+=");
  const auto recent = uc::ui_label("app.openRecent");
  ASSERT_TRUE(recent);
  // A row with no shortcut holds an empty text in the table, but the lookup reports it as an
  // absent value.
  EXPECT_FALSE(recent->shortcut.has_value());
  // Shared labels name the same action.
  EXPECT_EQ(uc::ui_label("window.floatPanel")->label, uc::ui_label("window.panel.float")->label);
  // Exact length and bytes: prefixes, extensions and case differences are not ids.
  for (const std::string_view miss : {"view.zoomI", "view.zoomInX", "View.zoomIn", ""})
    EXPECT_FALSE(uc::ui_label(miss).has_value()) << miss;
  // "view.zoomIn" has 11 characters, so a length of 12 takes in the zero byte. Without the
  // explicit length the view would end before it and match.
  EXPECT_FALSE(uc::ui_label(std::string_view("view.zoomIn\0", 12)).has_value());
  EXPECT_FALSE(uc::ui_label("type.kenten").has_value());
}

TEST(UiCommands, CjkOnlyCommandsFollowTheSwitch) {
  bool cjk = false;
  // The seam captures the local by reference, so changing it later switches the running app. It is
  // declared before the fixture and therefore outlives it.
  kit::AppFixture f([&](AppSeams& s) { s.cjk_features = [&](const VellumtroveApp&) { return cjk; }; });
  const std::vector<std::string_view> cjk_only = {"type.tateChuYoko", "type.kenten", "type.warichu",
                                                  "app.rubyDialog"};
  for (const std::string_view id : cjk_only) EXPECT_FALSE(uc::shown(*f.app, id)) << id;
  // None of these is bound to the switch, even "type.kentenX" and "app.ruby", which only resemble
  // such ids: the match is on the whole id. The "type" ids also show that shown() answers for
  // commands outside this table.
  for (const std::string_view id : {"app.paragraphRulesDialog", "type.char", "type.kentenX", "app.ruby"})
    EXPECT_TRUE(uc::shown(*f.app, id)) << id;
  cjk = true;
  for (const std::string_view id : cjk_only) EXPECT_TRUE(uc::shown(*f.app, id)) << id;
}

// With no seam given, the switch follows the app's language: on for "ja" and "zh", off for "de"
// and "ar".
TEST(UiCommands, DefaultCjkSwitchReadsTheLanguage) {
  kit::AppFixture f;
  for (const auto& [lang, on] :
       {std::pair{"de", false}, std::pair{"ja", true}, std::pair{"zh", true}, std::pair{"ar", false}}) {
    // Set on the same app each time with no refresh in between, so shown() must read the language
    // at each call.
    f.app->state.language = lang;
    EXPECT_EQ(uc::shown(*f.app, "app.rubyDialog"), on) << lang;
  }
}

}  // namespace
}  // namespace vt::app_ui
