// The Find/Change body on the panel kit's document, driven by its accessible names: Find Next
// moves the text selection, Change All writes its count and is one undo step, Count changes
// nothing, a GREP the engine stops says so in the dialog; the mode and scope controls clear the
// find context exactly when the domain moves; the object mode finds, selects and recolours; the
// Change Format box opens the nested dialog on the chosen format. Change All through the dialog
// equals "find.change" run on a copy of the same document.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/references.h"
#include "app-ui/tests/panel_kit.h"
#include "base/json.h"
#include "doc/document.h"
#include "doc/document_json.h"
#include "engine/cmd/find/find.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/access.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

struct FindChange : ::testing::Test {
  kit::PanelKit k;
  doc::ItemId frame;

  FindChange() {
    k.open_swatch_document();
    k.body([this](ui::Area& a) { draw(a); });
  }
  /// The open dialog's body alone, without the frame around it.
  void draw(ui::Area& a) {
    Action ignored = Action::none;
    if (k.app.dialog) draw_body(k.app, a.context, *k.app.dialog, {560.0f, 560.0f}, ignored);
  }
  /// A text frame holding `text`, then the dialog open over it.
  void open(std::string_view text, Json fields = Json::object()) {
    frame = k.text_frame({36, 36, 436, 436}, text);
    open_dialog(k.app, "findChange", std::move(fields));
    k.step(2);
  }
  Dialog& d() { return *k.app.dialog; }
  const engine::DocState& state() { return *k.app.session.active(); }
  doc::StoryId story() { return state().doc->stories->begin()->first; }
  std::string text() { return state().doc->story(story())->text(); }
  /// The window's frame finishes an edit's bookkeeping later; the step is counted once it has.
  std::size_t undo_steps() {
    k.app.session.finish_pending();
    return state().history.undo.size();
  }
  std::string serialized() {
    const auto r = k.app.session.execute("file.serialize", Json::object());
    return r ? (*r)["base64"].get<std::string>() : std::string("<failed>");
  }
  using Range = std::pair<std::size_t, std::size_t>;
  /// The selected byte range, first to last.
  Range selected() {
    const auto& t = state().selection.text;
    if (!t) return {0, 0};
    return std::minmax(t->anchor, t->focus);
  }
  /// Picks line `line` of the menu named `menu`.
  void pick(std::string_view menu, std::string_view line) {
    ASSERT_TRUE(k.click(menu));

    ASSERT_TRUE(k.click(line));
    k.step(2);
  }
  std::vector<std::string> menu_lines(std::string_view menu, const std::vector<std::string>& lines) {
    EXPECT_TRUE(k.click(menu));
    std::vector<std::string> shown;
    for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
      if (std::ranges::find(lines, n.label) != lines.end()) shown.push_back(n.label);
    // A click beside the popup closes it.
    k.click(ui::Vec2{790.0f, 590.0f});
    k.step(2);
    return shown;
  }
};

TEST_F(FindChange, FindNextMovesTheSelectionChangeAllIsOneStepCountChangesNothing) {
  open("cat dog cat");
  ASSERT_TRUE(k.app.run("text.select", Json{{"story", story().value}, {"anchor", 0}, {"focus", 0}}));
  ASSERT_TRUE(k.enter("Find what:", "cat"));
  EXPECT_EQ(d().s("find"), "cat");
  ASSERT_TRUE(k.click("Find Next"));
  EXPECT_EQ(d().s("status"), "Found");
  EXPECT_EQ(selected(), Range(0, 3));
  ASSERT_TRUE(k.click("Find Next"));
  EXPECT_EQ(selected(), Range(8, 11)) << "the walk goes on from the last match";
  // The status line is drawn in the dialog.
  EXPECT_TRUE(k.find("Found"));

  const std::string before = serialized();
  const std::size_t steps = undo_steps();
  ASSERT_TRUE(k.click("Count"));
  EXPECT_EQ(d().s("status"), "2 match(es)");
  EXPECT_EQ(serialized(), before) << "Count changes nothing";
  EXPECT_EQ(undo_steps(), steps);

  ASSERT_TRUE(k.enter("Change to:", "cow"));
  ASSERT_TRUE(k.click("Change All"));
  EXPECT_EQ(d().s("status"), "2 replacement(s) made");
  EXPECT_TRUE(k.find("2 replacement(s) made"));
  EXPECT_EQ(text(), "cow dog cow");
  EXPECT_EQ(undo_steps(), steps + 1) << "one undo step";
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  EXPECT_EQ(text(), "cat dog cat");
  ASSERT_TRUE(k.app.dialog) << "the buttons never close the dialog";

  ASSERT_TRUE(k.enter("Find what:", "emu"));
  ASSERT_TRUE(k.click("Find Next"));
  EXPECT_EQ(d().s("status"), "No matches");
}

TEST_F(FindChange, AGrepTheEngineStopsSaysSoInTheDialog) {
  open(std::string(40, 'a') + "b");
  ASSERT_TRUE(k.app.run("text.select", Json{{"story", story().value}, {"anchor", 0}, {"focus", 0}}));
  ASSERT_TRUE(k.click("GREP"));
  EXPECT_TRUE(d().b("grep"));
  ASSERT_TRUE(k.enter("Find what:", "(a+)+$"));
  const std::string before = serialized();
  for (const char* button : {"Count", "Change All", "Find Next"}) {
    SCOPED_TRACE(button);
    d().fields.erase("status");
    ASSERT_TRUE(k.click(button));
    EXPECT_NE(d().s("status").find("GREP search stopped: "), std::string::npos) << d().s("status");
    EXPECT_TRUE(k.find(d().s("status"))) << "shown in the dialog";
  }
  EXPECT_EQ(serialized(), before);
}

TEST_F(FindChange, ModeAndScopeClearTheFindContextOnlyWhenTheDomainMoves) {
  open("ant bee ant");
  struct Step {
    const char* menu;  // a menu to pick from, or none for a mode label
    const char* click;
    bool cleared;
    bool object, grep;
    const char* scope;
  };
  const std::vector<Step> steps = {
      {nullptr, "GREP", false, false, true, "document"},  // same domain: grep is no domain
      {nullptr, "Text", false, false, false, "document"},
      {"Search", "document", false, false, false, "document"},  // the chosen entry again
      {"Search", "story", true, false, false, "story"},
      {nullptr, "Object", true, true, false, "story"},  // grep is left as it is
      {nullptr, "GREP", true, false, true, "story"},    // out of object mode, grep on
      {nullptr, "Object", true, true, true, "story"},
      {nullptr, "Text", true, false, false, "story"},
      {"Search", "selection", true, false, false, "selection"},
  };
  ASSERT_TRUE(k.enter("Find what:", "ant"));
  for (const Step& s : steps) {
    SCOPED_TRACE(s.click);
    k.app.session.find = std::make_shared<engine::FindContext>();
    if (s.menu)
      pick(s.menu, s.click);
    else
      ASSERT_TRUE(k.click(s.click));
    EXPECT_EQ(k.app.session.find == nullptr, s.cleared);
    EXPECT_EQ(d().b("objectMode"), s.object);
    EXPECT_EQ(d().b("grep"), s.grep);
    EXPECT_EQ(d().s("scope"), s.scope);
    EXPECT_EQ(d().s("find"), "ant") << "no mode clears the search";
  }
  // The scope shows translated under its label; the mode row marks the mode.
  const std::vector<ui::access::Node> nodes = ui::access::nodes(k.harness.tk);
  const auto scope =
      std::ranges::find_if(nodes, [](const ui::access::Node& n) { return n.label == "Search"; });
  ASSERT_NE(scope, nodes.end());
  EXPECT_EQ(scope->description, "selection");
  EXPECT_EQ(menu_lines("Search", {"document", "story", "selection"}),
            (std::vector<std::string>{"document", "story", "selection"}));
}

TEST_F(FindChange, ObjectFindAllSelectsAndChangeAllRecolours) {
  const doc::ItemId red = k.rectangle({100, 100, 200, 200});
  // Swatches near the top of the menus, which show only their first lines without scrolling.
  const std::string magenta = "C=0 M=100 Y=0 K=0", cyan = "C=100 M=0 Y=0 K=0";
  ASSERT_TRUE(k.app.run("object.fill", Json{{"swatch", magenta}}));
  const doc::ItemId other = k.rectangle({300, 100, 400, 200});
  open("words", Json{{"objectMode", true}});
  k.select({});
  k.step(2);
  // The fill menus list the visible swatches after their placeholder.
  const std::vector<std::string> names = {"(any)", "(unchanged)", "Brand Red", "Hidden Teal", "Grey 40"};
  EXPECT_EQ(menu_lines("Find fill", names), (std::vector<std::string>{"(any)", "Brand Red", "Grey 40"}));
  EXPECT_EQ(menu_lines("Change fill to", names),
            (std::vector<std::string>{"(unchanged)", "Brand Red", "Grey 40"}));

  (void)k.take_runs();
  ASSERT_TRUE(k.click("Find All"));
  std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, Json::object()) << "nothing chosen: an empty query";

  pick("Find fill", magenta);
  EXPECT_EQ(d().s("objFill"), magenta);
  ASSERT_TRUE(k.click("Find All"));
  EXPECT_EQ(d().s("status"), "1 found");
  EXPECT_TRUE(k.find("1 found"));
  EXPECT_EQ(state().selection.items, std::vector<doc::ItemId>{red});

  // Change All without a fill to give runs nothing and keeps the status.
  (void)k.take_runs();
  ASSERT_TRUE(k.click("Change All"));
  EXPECT_TRUE(k.take_runs().empty());
  EXPECT_EQ(d().s("status"), "1 found");

  pick("Kind", "text");
  ASSERT_TRUE(k.click("Find All"));
  runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, (Json{{"fill", magenta}, {"kind", "text"}}));
  EXPECT_EQ(d().s("status"), "0 found");
  pick("Kind", "(any)");
  EXPECT_EQ(d().s("objKind"), "");

  pick("Change fill to", cyan);
  const std::size_t steps = undo_steps();
  ASSERT_TRUE(k.click("Change All"));
  EXPECT_EQ(d().s("status"), "1 changed");
  EXPECT_EQ(undo_steps(), steps + 1);
  const Json found = *k.app.session.execute("find.objects", Json{{"fill", cyan}, {"select", false}});
  EXPECT_EQ(found["ids"], Json::array({red.value}));
  (void)other;
}

TEST_F(FindChange, ChangeFormatOpensTheNestedDialogOnTheChosenFormat) {
  open("x", Json{{"changeFormat", {{"charStyle", "Em"}, {"chars", {{"size", 9}}}}}});
  const std::string info =
      "With a Change Format and nothing in Change to, the found text stays and is only formatted";
  const auto noted = [&] { return std::ranges::count(k.names(), info) == 1; };
  EXPECT_TRUE(noted()) << "the note beside Change to: while a format is chosen";
  ASSERT_TRUE(k.click("Specify attributes to change"));
  EXPECT_EQ(d().fields["formatEdit"], (Json{{"section", "style"}, {"charStyle", "Em"}, {"c.size", 9}}));
  d().fields.erase("formatEdit");
  ASSERT_TRUE(k.click("Clear specified attributes"));
  EXPECT_FALSE(d().fields.contains("changeFormat"));
  d().fields["changeFormat"] = Json::object();
  k.step(2);
  EXPECT_FALSE(noted()) << "an empty format is none";
}

// Change All through the dialog against "find.change" run on a copy of the same document.
TEST_F(FindChange, ChangeAllEqualsTheCommandOnACopy) {
  struct Case {
    const char* what;
    Json fields;
  };
  const std::vector<Case> cases = {
      {"plain", Json{{"find", "cat"}, {"change", "dog"}}},
      {"case", Json{{"find", "Cat"}, {"change", "Dog"}, {"caseSensitive", true}}},
      {"whole word", Json{{"find", "cat"}, {"change", "dog"}, {"wholeWord", true}}},
      {"grep groups", Json{{"find", "c(a)t"}, {"change", "$1$1"}, {"grep", true}}},
      {"format only", Json{{"find", "cat"}, {"change", ""}, {"changeFormat", {{"charStyle", "Em"}}}}},
      {"story scope", Json{{"find", "at"}, {"change", "og"}, {"scope", "story"}}},
  };
  ASSERT_TRUE(k.app.run("style.character.create", Json{{"name", "Em"}}));
  open("Cat cat catalog. The cat sat.\nCAT concat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    k.app.run("text.select", Json{{"story", story().value}, {"anchor", 2}, {"focus", 2}});
    engine::DocState copy{doc::Document(*state().doc)};
    copy.selection = state().selection;
    engine::Session other(engine::command_registry(), engine::program_seams());
    other.add_document(std::move(copy));

    for (auto it = c.fields.begin(); it != c.fields.end(); ++it) d().fields[it.key()] = *it;
    k.step(2);
    ASSERT_TRUE(k.click("Change All"));
    const auto direct = other.execute("find.change", find_change_params(d()));
    ASSERT_TRUE(direct) << direct.error().text();
    EXPECT_EQ(d().s("status"), fmt::format("{} replacement(s) made", (*direct)["count"].dump()));
    EXPECT_NE((*direct)["count"], 0);
    EXPECT_EQ(base::json::to_text(*state().doc), base::json::to_text(*other.active()->doc));
    ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
    d().fields = defaults("findChange");
  }
}

}  // namespace
}  // namespace vt::app_ui::dialogs
