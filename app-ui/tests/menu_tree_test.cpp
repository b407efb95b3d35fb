/*
 * Checks how table lines become a tree of menu items and what is derived from that tree: the flat
 * item list, the native variant, single submenus and the recent-file entries. Lines go through
 * `parse_entries`, ids are looked up in the interface and engine command tables, and the result is
 * compared with whole expected items, with a golden file or with a freshly built tree. The tests
 * share the kept tree from `menu_tree()`, which must stay unchanged, while `native_menu_tree()`
 * hands out a separate one. `dump` and `walk` are the recursive helpers for going through a tree.
 */
#include "app-ui/commands/menus/tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/commands/menus/bar.h"
#include "app-ui/commands/menus/tables.h"
#include "app-ui/commands/menus/ui_commands.h"
#include "app-ui/kit/panel_registry.h"
#include "engine/families.h"

namespace vt::app_ui {
namespace {

using menus::Item;
using Json = base::json::Value;
namespace tree = menus::tree;

// Taking the vector by value lets a test write its lines as a braced list at the call.
std::vector<Item> parse(std::vector<std::string_view> lines) { return tree::parse_entries(lines); }

// Writes one line per item, indented by two spaces for each level, with a submenu's children right
// after it. An `edit.undo` entry directly under a menu title comes out as `  = [edit.undo]`, and
// parameters follow the id when they are not null.
void dump(const std::vector<Item>& items, int depth, std::string& out) {
  for (const Item& i : items) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    if (i.is_separator()) out += "-";
    if (i.is_submenu()) out += ">" + i.label;
    if (i.is_command()) {
      // "=" for the command's own label (or the id, while no command declares it), so that the dump
      // holds what the lines say and not what the command tables say now.
      const auto own = menus::resolve(i.id);
      // The comparison binds tighter than the conditional, so this appends either "=" or the
      // item's label. A renamed command therefore leaves the golden file alone as long as the item
      // takes its label from the command.
      out += i.label == (own ? own->label : std::string_view(i.id)) ? std::string("=") : i.label;
      out += " [" + i.id + "]";
      if (!i.params.is_null()) out += " " + i.params.dump();
    }
    out += "\n";
    if (i.is_submenu()) dump(i.items, depth + 1, out);
  }
}

std::string dump(const menus::Tree& t) {
  std::string out;
  for (const auto& [title, items] : t) {
    out += "# " + std::string(title) + "\n";
    dump(items, 1, out);
  }
  return out;
}

// The whole tree against its reviewed dump: a changed line of the tables, a label that no longer
// resolves or a submenu closed in the wrong place shows as a difference.
TEST(MenuTree, MatchesTheGoldenDump) {
  const std::string path = std::string(VT_TESTDATA_DIR) + "/menu_tree.txt";
  const std::string got = dump(tree::menu_tree());
  // Setting the variable to any value, even an empty one, rewrites the golden file and skips the
  // comparison, so such a run proves nothing about the tree. The difference in the written file
  // has to be read by a person.
  if (std::getenv("VT_UPDATE_GOLDENS") != nullptr) {
    // The temporary stream is flushed and closed at the end of this statement, before the skip
    // leaves the test. Binary mode keeps the line ends the same on every platform.
    std::ofstream(path, std::ios::binary) << got;
    GTEST_SKIP() << "wrote " << path;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::stringstream want;
  want << in.rdbuf();
  // Line by line, so that a failure names the first line that differs.
  std::istringstream a(got), b(want.str());
  std::string la, lb;
  int line = 0;
  while (true) {
    // Both streams are read before either result is looked at, so they stay in step. If the golden
    // file has 10 lines and the dump 11, round 11 gives true and false, and the length check fails
    // before any text is compared.
    const bool more_a = static_cast<bool>(std::getline(a, la));
    const bool more_b = static_cast<bool>(std::getline(b, lb));
    ++line;
    if (!more_a && !more_b) break;
    ASSERT_EQ(more_a, more_b) << "the dumps differ in length at line " << line;
    ASSERT_EQ(la, lb) << "line " << line;
  }
}

// Visits depth first, a submenu before its children. Separators and submenu headings are visited
// too, so a visitor that wants commands has to test `is_command()` itself.
void walk(const std::vector<Item>& items, const std::function<void(const Item&)>& visit) {
  for (const Item& i : items) {
    visit(i);
    if (i.is_submenu()) walk(i.items, visit);
  }
}

// Engine commands the menus name whose families have not landed in the engine yet; until they do,
// their entries show the tables' label, disabled. Every family has landed: the list is empty and
// only a command named by a menu before its family lands may join it.
const std::set<std::string_view> k_not_landed = {};

// An id that is neither an interface row nor an engine command would fall back to its id as label:
// a transcription error in the tables or a command that went missing.
TEST(MenuTree, EveryIdResolvesToACommand) {
  // Offenders are collected over the whole tree and reported together, so one run shows all the
  // ids to repair and not just the first.
  std::vector<std::string> offenders;
  for (const auto& [title, items] : tree::menu_tree())
    walk(items, [&](const Item& i) {
      if (i.is_command() && !menus::resolve(i.id) && !k_not_landed.contains(i.id))
        offenders.push_back(std::string(title) + ": " + i.id);
    });
  std::string list;
  for (const std::string& o : offenders) list += o + "\n";
  EXPECT_TRUE(offenders.empty()) << "ids without a command:\n" << list;
}

// A command that lands leaves the list in the same change, so the list cannot hide a later loss.
TEST(MenuTree, TheNotLandedListNamesOnlyCommandsStillMissing) {
  // The loop has no rounds while the list is empty, and starts to check as soon as an id is added.
  for (const std::string_view id : k_not_landed) EXPECT_FALSE(menus::resolve(id)) << id << " has landed";
}

// A person reads a label, never a command id: every entry of every menu, built or not, is labelled
// by the tables or its command, and the entries of commands not built carry their coming label.
TEST(MenuTree, NoEntryIsLabelledWithItsId) {
  std::vector<std::string> offenders;
  for (const auto& [title, items] : tree::menu_tree())
    walk(items, [&](const Item& i) {
      // An id nobody declares gets itself as label, so a label equal to the id marks an entry for
      // which neither the table line nor a command supplied a text.
      if (i.is_command() && (i.label.empty() || i.label == i.id)) offenders.push_back(std::string(title) + ": " + i.id);
    });
  std::string list;
  for (const std::string& o : offenders) list += o + "\n";
  EXPECT_TRUE(offenders.empty()) << "entries labelled with their id:\n" << list;
  // The flat list holds pairs of path and label. The path names the menu and any submenus below
  // it, joined by slashes, so "Release" inside a submenu of Object is found under "Object/Anchored
  // Object".
  const auto items = tree::all_menu_items();
  for (const std::pair<std::string, std::string>& want :
       {std::pair<std::string, std::string>{"Layout", "Table of Contents…"}, {"Layout", "Update Table of Contents"},
        {"Layout", "Create Alternate Layout…"}, {"Type", "Reload Fonts"}, {"Object/Anchored Object", "Release"}})
    EXPECT_NE(std::ranges::find(items, want), items.end()) << want.first << "/" << want.second;
}

// Print has a dialog and a shortcut, so it has its entry: right after Print Booklet, with Cmd+P.
TEST(MenuTree, FileMenuHoldsPrintAfterPrintBooklet) {
  // File is the first menu of the bar, so `front()` reaches it without a search by title.
  const std::vector<Item>& file = tree::menu_tree().front().second;
  const auto booklet = std::ranges::find(file, std::string("app.printBooklet"), &Item::id);
  ASSERT_NE(booklet, file.end());
  // The entry after the booklet is dereferenced below, so the test stops here if the booklet is
  // the last item.
  ASSERT_NE(booklet + 1, file.end());
  EXPECT_EQ((booklet + 1)->id, "file.print");
  EXPECT_EQ((booklet + 1)->label, "Print…");
  EXPECT_EQ((booklet + 1)->shortcut, std::optional<std::string_view>("Cmd+P"));
}

TEST(MenuTree, MenuKeysAreUniqueOnceLabelsResolve) {
  const auto items = tree::all_menu_items();
  // 410 command lines and the 15 entries of the two generated submenus.
  EXPECT_EQ(items.size(), 425u);
  std::set<std::string> keys;
  for (const auto& [path, label] : items)
    EXPECT_TRUE(keys.insert(tree::menu_key(path, label)).second) << "repeated key " << tree::menu_key(path, label);
  ASSERT_FALSE(items.empty());
  const auto upper = std::ranges::find(items, std::pair<std::string, std::string>{"Type/Change Case", "UPPERCASE"});
  ASSERT_NE(upper, items.end());
  EXPECT_EQ(tree::menu_key(upper->first, upper->second), "Type/Change Case/UPPERCASE");
  EXPECT_NE(std::ranges::find(items, std::pair<std::string, std::string>{"Window/Workspace", "Advanced"}), items.end());
  // The key is the path, a slash and the label, and the slash stays even when both parts are
  // empty.
  EXPECT_EQ(tree::menu_key("", ""), "/");
}

// The kept tree is what a fresh parse gives, and the hashed lookup answers what a scan of both
// command tables answers, for every id of the tree and for ids neither declares.
TEST(MenuTree, KeptTreeAndIndexAgreeWithFreshScans) {
  // The two trees are built with different resolvers, so equality covers both the kept copy and
  // the lookup used to make it.
  EXPECT_EQ(tree::menu_tree(), tree::build_menu_tree(menus::resolve_by_scan));
  // Besides the empty and the unknown id, two near misses of a real id, one with a trailing space
  // and one in capitals, catch a lookup that trims or folds case where the scan does not.
  std::vector<std::string> ids = {"", "no.such.command", "edit.undo ", "EDIT.UNDO"};
  for (const menus::ui_commands::UiCommand& c : menus::ui_commands::all()) ids.emplace_back(c.id);
  for (const engine::CommandSpec& s : engine::command_specs()) ids.emplace_back(s.id);
  for (const std::string& id : ids) {
    const auto a = menus::resolve(id);
    const auto b = menus::resolve_by_scan(id);
    ASSERT_EQ(a.has_value(), b.has_value()) << id;
    // Both results are empty here, so there is nothing to compare, and reading through an empty
    // optional would be undefined.
    if (!a) continue;
    EXPECT_EQ(a->label, b->label) << id;
    EXPECT_EQ(a->shortcut, b->shortcut) << id;
  }
}

TEST(MenuTree, CmdItemLabelsFromTheInterfaceThenTheEngineThenTheId) {
  const Item ui = menus::cmd_item("app.save", nullptr);
  EXPECT_EQ(ui.label, "Save");
  EXPECT_EQ(ui.shortcut, std::optional<std::string_view>("Cmd+S"));
  // The expected label and shortcut are read from the engine's own table, so a renamed command
  // does not break this test. The interface command above is pinned to literal values instead.
  const engine::CommandSpec* undo = engine::find_command("edit.undo");
  ASSERT_NE(undo, nullptr);
  const Item engine_item = menus::cmd_item("edit.undo", Json::object({{"k", 1}}));
  EXPECT_EQ(engine_item.label, undo->label);
  EXPECT_EQ(engine_item.shortcut, undo->shortcut);
  EXPECT_EQ(engine_item.params, Json::object({{"k", 1}}));
  const Item unknown = menus::cmd_item("no.such.command", nullptr);
  // The fallback for an unknown id is a complete item: the id serves as label too, with null
  // parameters and no shortcut.
  EXPECT_EQ(unknown, Item::command("no.such.command", "no.such.command", nullptr, std::nullopt));
}

TEST(MenuTree, LineGrammar) {
  // Items built directly by `cmd_item` serve as the expected result wherever a line should add
  // nothing to its command.
  const Item undo = menus::cmd_item("edit.undo", nullptr);
  const Item graphic = menus::cmd_item("app.graphicCell", nullptr);
  struct Row {
    std::string_view name;
    std::vector<std::string_view> lines;
    std::vector<Item> want;
  };
  // The id is what follows the first colon, or the whole piece without one. A label with valid
  // JSON replaces the command's label, and a label alone counts only when the id resolves to
  // nothing: "Not Yet…" is kept, while the text given for `app.graphicCell` is ignored. `<` closes
  // the innermost open submenu, and with none open it becomes an ordinary command whose id is "<".
  // In the nested row the first `<` closes Inner, the second closes Second, and the third closes
  // Outer after its separator.
  const std::vector<Row> rows = {
      {"label and parameters", {R"(cmd:type.char|6 pt|{"attrs": {"size": 6}})"},
       {Item::command("6 pt", "type.char", Json::parse(R"({"attrs": {"size": 6}})"), menus::cmd_item("type.char", nullptr).shortcut)}},
      {"prefix decides nothing", {"cmd:edit.undo", "edit.undo", "ui:edit.undo", "x:edit.undo"}, {undo, undo, undo, undo}},
      {"a label without parameters keeps the command's", {"ui:app.graphicCell|Convert Cell to Graphic Cell…"}, {graphic}},
      {"a label without parameters stands for a command not built", {"cmd:no.such.command|Not Yet…", "cmd:no.such.command"},
       {Item::command("Not Yet…", "no.such.command", nullptr, std::nullopt),
        Item::command("no.such.command", "no.such.command", nullptr, std::nullopt)}},
      {"invalid JSON drops label and text", {"ui:app.graphicCell|Mine|{not json"}, {graphic}},
      {"empty label piece", {"cmd:edit.undo||null"}, {[&] {
         // Two bars with nothing between them give an empty label, which still replaces the
         // command's because the text `null` is valid JSON. The parameters stay null.
         Item i = undo;
         i.label.clear();
         return i;
       }()}},
      {"any JSON value, and a bar inside it", {R"(cmd:edit.undo|A|"x|y")", "cmd:edit.undo|B|[1]"},
       {[&] {
          // The line is cut at its first two bars only, so the third one stays inside the string
          // value: label `A`, parameters `"x|y"`.
          Item i = undo;
          i.label = "A";
          i.params = "x|y";
          return i;
        }(),
        [&] {
          // Parameters need not be an object, and an array is kept as it is. The shortcut still
          // comes from the command.
          Item i = undo;
          i.label = "B";
          i.params = Json::array({1});
          return i;
        }()}},
      {"the first colon goes, wherever it is", {"menu:Object/Arrange"},
       {Item::command("Object/Arrange", "Object/Arrange", nullptr, std::nullopt)}},
      {"separators and a stray close", {"-", "<", "--"},
       {Item::separator(), Item::command("<", "<", nullptr, std::nullopt),
        Item::command("--", "--", nullptr, std::nullopt)}},
      {"nested submenus", {">Outer", ">Inner", "cmd:edit.undo", "<", ">Second", "<", "-", "<", "cmd:edit.undo"},
       {Item::submenu("Outer", {Item::submenu("Inner", {undo}), Item::submenu("Second", {}), Item::separator()}),
        undo}},
      {"an unclosed submenu swallows the rest", {">", "cmd:edit.undo", ">Deeper", "-"},
       {Item::submenu("", {undo, Item::submenu("Deeper", {Item::separator()})})}},
      {"a generating id with a label is an ordinary entry", {R"(ui:window.panel|Notes|{"panel": "notes"})"},
       {Item::command("Notes", "window.panel", Json::object({{"panel", "notes"}}), std::nullopt)}},
  };
  for (const Row& row : rows) EXPECT_EQ(parse(row.lines), row.want) << row.name;
}

TEST(MenuTree, GeneratedSubmenus) {
  // A bare generating id becomes a submenu in place of a command. The same id with a label and
  // parameters, as in the last row of the grammar test, stays one entry.
  const auto panels = parse({"ui:window.panel"});
  ASSERT_EQ(panels.size(), 1u);
  ASSERT_TRUE(panels[0].is_submenu());
  EXPECT_EQ(panels[0].label, "Panels");
  // The size is checked first because the loop indexes the items and the registry side by side.
  // The entries must follow the registry's order.
  ASSERT_EQ(panels[0].items.size(), panel_docking::registry().size());
  for (std::size_t k = 0; k < panels[0].items.size(); ++k)
    EXPECT_EQ(panels[0].items[k],
              Item::command(std::string(panel_docking::registry()[k].title), "window.panel",
                            Json::object({{"panel", panel_docking::registry()[k].id}}), std::nullopt));

  const auto workspace = parse({"ui:window.workspace"});
  ASSERT_EQ(workspace.size(), 1u);
  EXPECT_EQ(workspace[0].label, "Workspace");
  const std::vector<std::string> names = {"Advanced",   "Book",          "Digital Publishing", "Essentials",
                                          "Essentials Classic", "Interactive for PDF", "Printing and Proofing",
                                          "Typography"};
  // 8 names, a separator and two commands make 11 items, which is why the fixed indexes 8, 9 and
  // 10 are used below.
  ASSERT_EQ(workspace[0].items.size(), names.size() + 3);
  for (std::size_t k = 0; k < names.size(); ++k)
    EXPECT_EQ(workspace[0].items[k],
              Item::command(names[k], "window.workspace", Json::object({{"name", names[k]}}), std::nullopt));
  EXPECT_TRUE(workspace[0].items[8].is_separator());
  EXPECT_EQ(workspace[0].items[9], menus::cmd_item("window.resetWorkspace", nullptr));
  EXPECT_EQ(workspace[0].items[10], menus::cmd_item("window.newWorkspace", nullptr));

  const auto themes = parse({"ui:window.brightness"});
  ASSERT_EQ(themes.size(), 1u);
  EXPECT_EQ(themes[0].label, "Interface Color Theme");
  // Each pair is the label shown and the value passed as `brightness`. They differ in case and
  // spacing, so "Medium Dark" has to arrive as "mediumDark".
  const std::vector<std::pair<std::string, std::string>> want = {
      {"Dark", "dark"}, {"Medium Dark", "mediumDark"}, {"Medium Light", "mediumLight"}, {"Light", "light"},
      {"High Contrast", "highContrast"}};
  ASSERT_EQ(themes[0].items.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k)
    EXPECT_EQ(themes[0].items[k], Item::command(want[k].first, "window.brightness",
                                                Json::object({{"brightness", want[k].second}}), std::nullopt));
}

// Makes an item whose label equals its id, built without a table lookup, so the rows below do not
// depend on real commands.
Item cmd(std::string id, Json params = nullptr) { return Item::command(id, id, std::move(params), std::nullopt); }

TEST(MenuTree, WithoutCommands) {
  // The predicate sees the id alone. That an entry with parameters survives, even an empty object,
  // is decided by `without_commands`.
  const auto drop = [](std::string_view id) { return id == "x"; };
  const Item sep = Item::separator();
  struct Row {
    std::string_view name;
    std::vector<Item> in;
    std::vector<Item> want;
  };
  // Separators are tidied only in a list that lost an entry itself. In the second row, removing
  // both `x` leaves sep, a, sep, sep, b, sep, which shrinks to a, sep, b. In the submenu row the
  // inner list loses `x` and then its lone separator, while the outer list lost nothing and keeps
  // its leading separator.
  const std::vector<Row> rows = {
      {"entries with parameters stay", {cmd("x", Json::object()), cmd("x")}, {cmd("x", Json::object())}},
      {"leading, doubled and trailing separators go once something went",
       {sep, cmd("x"), cmd("a"), sep, sep, cmd("b"), sep, cmd("x")},
       {cmd("a"), sep, cmd("b")}},
      {"nothing removed keeps separators as they are", {sep, cmd("a"), sep, sep}, {sep, cmd("a"), sep, sep}},
      {"a submenu that became empty stays, its parent untouched",
       {sep, Item::submenu("S", {sep, cmd("x")})},
       {sep, Item::submenu("S", {})}},
      {"everything removed", {cmd("x"), sep, cmd("x")}, {}},
  };
  for (const Row& row : rows) {
    // `without_commands` edits the list in place, so it works on a copy and the row stays as
    // declared.
    std::vector<Item> items = row.in;
    tree::without_commands(items, drop);
    EXPECT_EQ(items, row.want) << row.name;
  }
}

// Returns a reference into the given tree, so the tree has to outlive the result.
const std::vector<Item>& top(const menus::Tree& t, std::string_view title) {
  const auto it = std::ranges::find(t, title, &menus::Tree::value_type::first);
  EXPECT_NE(it, t.end()) << title;
  return it->second;
}

TEST(MenuTree, NativeTree) {
  // Held in a named variable because the lists taken from it by `top` refer into it, and a
  // temporary tree would be gone by the next statement.
  const menus::Tree native = tree::native_menu_tree();
  ASSERT_EQ(native.size(), 9u);
  const auto& edit = top(native, "Edit");
  ASSERT_GE(edit.size(), 2u);
  EXPECT_EQ(edit.back().id, "app.menus");
  // The native menu loses `app.preferences`, which closes Edit in the kept tree. A command right
  // before the last entry shows that the removal left no separator there.
  EXPECT_TRUE(edit[edit.size() - 2].is_command());
  const auto& plain_edit = top(tree::menu_tree(), "Edit");
  EXPECT_EQ(plain_edit.back().id, "app.preferences");
  const auto& help = top(native, "Help");
  EXPECT_EQ(help.front().id, "help.appPage");
  EXPECT_EQ(help.back().id, "help.checkForUpdates");
  const auto& window = top(native, "Window");
  ASSERT_GE(window.size(), 3u);
  EXPECT_EQ(window[0], Item::command("Minimize", "window.minimize", nullptr, "Cmd+M"));
  EXPECT_TRUE(window[1].is_separator());
  EXPECT_TRUE(window[2].is_submenu());
  EXPECT_EQ(window[2].label, "Arrange");
  for (const auto& [title, items] : native)
    walk(items, [&](const Item& i) {
      // Only entries without parameters are subject to removal, so the same ids with parameters
      // would be allowed to remain.
      if (!i.is_command() || !i.params.is_null()) return;
      for (const std::string_view gone : {"app.quit", "help.about", "help.discord", "app.preferences"})
        EXPECT_NE(i.id, gone) << title;
    });
  // The kept tree is not changed by making the native one.
  EXPECT_EQ(tree::menu_tree(), tree::build_menu_tree(menus::resolve));
}

// Doubling is not idempotent: "&&" becomes "&&&&". A label must therefore pass through
// `native_label` just once.
TEST(MenuTree, NativeLabelDoublesAmpersands) {
  const std::vector<std::pair<std::string_view, std::string_view>> rows = {
      {"", ""}, {"Type & Tables", "Type && Tables"}, {"&&", "&&&&"}, {"a&", "a&&"}, {"plain", "plain"}};
  for (const auto& [in, want] : rows) EXPECT_EQ(tree::native_label(in), want) << in;
}

// A path is a menu title, a slash and the label of a submenu directly in that menu. Deeper paths,
// a missing slash, an unknown title and an empty part on either side give no result.
TEST(MenuTree, MenuBarSubmenu) {
  const menus::Tree& t = tree::menu_tree();
  struct Row {
    std::string_view path;
    bool found;
  };
  for (const Row& row : std::vector<Row>{{"Object/Arrange", true},
                                         {"Type/Change Case", true},
                                         {"File/Open Recent", true},
                                         {"Type/Insert Special Character/Symbols", false},
                                         {"Arrange", false},
                                         {"Nowhere/Arrange", false},
                                         {"Object/", false},
                                         {"/Arrange", false}}) {
    const auto sub = menus::bar::menu_bar_submenu(t, row.path);
    EXPECT_EQ(sub.has_value(), row.found) << row.path;
    if (sub) {
      // The expected label is what follows the first slash: "Type/Change Case" must give "Change
      // Case".
      EXPECT_EQ(sub->label, row.path.substr(row.path.find('/') + 1));
    }
  }
  const auto recent = menus::bar::menu_bar_submenu(t, "File/Open Recent");
  ASSERT_TRUE(recent);
  // In the kept tree this submenu holds just the clearing command. The file entries come
  // separately from `recent_items`.
  EXPECT_EQ(recent->items, std::vector<Item>{menus::cmd_item("file.clearRecent", nullptr)});
}

TEST(MenuTree, RecentItemsAndLabels) {
  const std::vector<std::string> paths = {"/tmp/a/Brochure.idml", "/x/report.vellumtrove", "rel/name"};
  const auto items = tree::recent_items(paths);
  // Three paths give three entries and a closing separator. An empty list gives nothing at all,
  // not even the separator.
  ASSERT_EQ(items.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(items[i].id, "app.openRecent");
    // An entry carries its zero-based position in the list and not its path, so the index is only
    // meaningful for the list the items were made from.
    EXPECT_EQ(items[i].params, Json::object({{"index", i}}));
    EXPECT_FALSE(items[i].shortcut);
  }
  EXPECT_EQ(items[0].label, "Brochure.idml");
  EXPECT_EQ(items[1].label, "report.vellumtrove");
  EXPECT_TRUE(items[3].is_separator());
  EXPECT_TRUE(tree::recent_items(std::vector<std::string>{}).empty());

  // A name of 300 characters must come back whole, since labels are not shortened.
  const std::string long_name(300, 'n');
  // The label is the last real component of the path: trailing slashes and `.` are passed over, so
  // "/a/b/." gives "b". Where no name can be taken, as for "/", "." or a path ending in "..", the
  // whole path is the label, and its bytes are repaired in the same way.
  struct Row {
    std::string path;
    std::string want;
  };
  // The replacement follows the maximal-subpart rule: one U+FFFD per maximal ill-formed prefix.
  const std::vector<Row> rows = {
      {"/a/b.vellumtrove", "b.vellumtrove"},
      {"/a/b/", "b"},
      {"/a/b/.", "b"},
      {"/a/./b", "b"},
      {"/a/..", "/a/.."},
      {"/", "/"},
      {".", "."},
      {"", ""},
      {"name", "name"},
      {"/d/" + long_name, long_name},
      {"/d/caf\xC3\xA9.idml", "caf\xC3\xA9.idml"},
      {"/d/a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"/d/\xE2\x82", "\xEF\xBF\xBD"},
      {"/d/\xE2\x82x", "\xEF\xBF\xBDx"},
      {"/d/\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"/d/\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"/d/\xF0\x9F\x98", "\xEF\xBF\xBD"},
      {"/\xFF/..", "/\xEF\xBF\xBD/.."},
  };
  // The truncated E2 82 is one ill-formed prefix and gives one U+FFFD. ED A0 80 gives three,
  // because A0 may not follow ED and each byte then stands alone. Some literals are split, as in
  // "a\xFF" "b", because a hex escape would otherwise take the `b` as another digit.
  for (const Row& row : rows) EXPECT_EQ(tree::recent_label(row.path), row.want) << row.path;
}

}  // namespace
}  // namespace vt::app_ui
