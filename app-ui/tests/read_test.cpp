/*
 * Exercises reading saved interface state from JSON text into a UiState, together with a clean
 * flag that tells whether something was dropped on the way. The first table uses fake docking
 * readers, so it tests the repair rules apart from the real layout format; later tests call the
 * same function with its default readers. Damaged docking, hidden panels and shortcut sets are
 * repaired one by one, while a wrong type in a plain field fails the whole read. The last tests
 * pin the nesting and byte limits, for reading as well as for writing.
 */
#include "base/json.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app-ui/kit/state/read.h"
#include "app-ui/tests/fake_docking.h"
#include "app-ui/tests/state_kit.h"
#include "ui/docking/json.h"

namespace vt::app_ui::state {
namespace {
namespace json = base::json;

struct RepairCase {
  const char* name;
  const char* text;
  // False when something in the text was dropped. Clearing a stale panel or converting an old
  // layout leaves it true, so true does not mean that the state equals the text.
  bool clean;
  /// Checks the state read; none for a row that only checks the flag.
  std::function<void(const UiState&)> check;
};

// A hidden entry survives when it pairs a string with a location the reader accepts; the fake
// reader takes any object here, even {}. Both an array of pairs and an object are accepted as the
// container, and a bad entry costs just itself.
std::vector<RepairCase> repair_cases() {
  return {
      {"hidden null", R"({"dockingHidden": null})", false, [](const UiState& u) { EXPECT_TRUE(u.docking_hidden.is_empty()); }},
      {"hidden number", R"({"dockingHidden": 5})", false, [](const UiState& u) { EXPECT_TRUE(u.docking_hidden.is_empty()); }},
      {"hidden array with bad entries",
       R"({"dockingHidden": [["a", {}], ["b"], [3, {}], "x", ["c", 4], ["d", {"k": 1}]]})", false,
       [](const UiState& u) { EXPECT_EQ(u.docking_hidden.keys(), (std::vector<std::string>{"a", "d"})); }},
      {"hidden array all good", R"({"dockingHidden": [["a", {}], ["b", {}]]})", true,
       [](const UiState& u) { EXPECT_EQ(u.docking_hidden.keys(), (std::vector<std::string>{"a", "b"})); }},
      {"hidden object with a bad entry", R"({"dockingHidden": {"a": {}, "b": 5}})", false,
       [](const UiState& u) { EXPECT_EQ(u.docking_hidden.keys(), (std::vector<std::string>{"a"})); }},
      {"hidden object all good", R"({"dockingHidden": {"b": {}, "a": {}}})", true,
       [](const UiState& u) { EXPECT_EQ(u.docking_hidden.keys(), (std::vector<std::string>{"a", "b"})); }},
      {"docking null", R"({"docking": null})", true, [](const UiState& u) { EXPECT_FALSE(u.docking); }},
      {"docking unreadable", R"({"docking": [1], "rulers": false})", false,
       [](const UiState& u) {
         // The layout is lost, yet the key after it is still read: damage in one field must not
         // cost the user the others.
         EXPECT_FALSE(u.docking);
         EXPECT_FALSE(u.rulers);
       }},
      {"docking unreadable and hidden good", R"({"docking": 5, "dockingHidden": [["a", {}]]})", false,
       [](const UiState& u) { EXPECT_TRUE(u.docking_hidden.contains_key("a")); }},
      {"shortcut sets a string", R"({"shortcutSets": "x"})", false,
       [](const UiState& u) { EXPECT_EQ(u.shortcut_sets, keymap::Profiles{}); }},
      {"shortcut sets null", R"({"shortcutSets": null})", true,
       [](const UiState& u) { EXPECT_EQ(u.shortcut_sets, keymap::Profiles{}); }},
      {"shortcut sets a long array", R"({"shortcutSets": [1, "", [], 4]})", false,
       [](const UiState& u) { EXPECT_TRUE(u.shortcut_sets.sets().empty()); }},
      {"shortcut sets a short array", R"({"shortcutSets": [1, "A", [{"name": "A", "overrides": {}}]]})", true,
       [](const UiState& u) {
         // The array form lists its values by position: version, active set, sets. The row above
         // has a fourth element and is refused, while these three are read.
         EXPECT_EQ(u.shortcut_sets.active(), "A");
         EXPECT_TRUE(u.shortcut_sets.sets().contains("A"));
       }},
      // Sets the lenient reader drops would be lost at the next write: the file is kept.
      {"shortcut sets with a set dropped",
       R"({"shortcutSets": {"sets": [{"name": "A", "overrides": []}, {"name": "A", "overrides": []}]}})", false,
       [](const UiState& u) { EXPECT_EQ(u.shortcut_sets.sets().size(), 1u); }},
      {"shortcut sets of a newer version", R"({"shortcutSets": {"version": 2, "sets": []}})", false, nullptr},
      {"two damaged workspaces",
       R"({"customWorkspaces": [{"name": "A", "dockingHidden": null, "docking": 3},
                                {"name": "B", "dockingHidden": [["x", 1], ["y", {}]]}]})",
       false,
       [](const UiState& u) {
         // The size is asserted first because the checks below index into the list. The two
         // workspaces are repaired separately: A loses its layout and its hidden panels, B only
         // the entry whose location is a number.
         ASSERT_EQ(u.custom_workspaces.size(), 2u);
         EXPECT_FALSE(u.custom_workspaces[0].docking);
         EXPECT_TRUE(u.custom_workspaces[0].docking_hidden.is_empty());
         EXPECT_EQ(u.custom_workspaces[1].docking_hidden.keys(), (std::vector<std::string>{"y"}));
       }},
      // Stale open panels are cleared without marking the file.
      {"built-in workspace keeps its panel", R"({"workspace": "Digital Publishing", "openPanel": "liquid"})", true,
       [](const UiState& u) { EXPECT_EQ(u.open_panel, "liquid"); }},
      {"built-in workspace clears another", R"({"workspace": "Digital Publishing", "openPanel": "swatches"})", true,
       [](const UiState& u) { EXPECT_FALSE(u.open_panel); }},
      {"no workspace opens a panel", R"({"workspace": "Essentials", "openPanel": "liquid"})", true,
       [](const UiState& u) { EXPECT_FALSE(u.open_panel); }},
      {"saved workspaces keep three panels only",
       R"({"customWorkspaces": [{"name": "L", "openPanel": "layers"}, {"name": "B", "openPanel": "buttons"}]})", true,
       [](const UiState& u) {
         // The same rule is applied to saved workspaces on their own: "layers" is cleared,
         // "buttons" stays.
         EXPECT_FALSE(u.custom_workspaces[0].open_panel);
         EXPECT_EQ(u.custom_workspaces[1].open_panel, "buttons");
       }},
      {"a saved workspace named like a built-in decides",
       R"({"workspace": "Digital Publishing", "openPanel": "buttons",
           "customWorkspaces": [{"name": "Digital Publishing", "openPanel": "buttons"}, {"name": "Digital Publishing"}]})",
       true, [](const UiState& u) { EXPECT_EQ(u.open_panel, "buttons"); }},
      {"a saved workspace without a panel clears the built-in's",
       R"({"workspace": "Digital Publishing", "openPanel": "liquid", "customWorkspaces": [{"name": "Digital Publishing"}]})",
       true, [](const UiState& u) { EXPECT_FALSE(u.open_panel); }},
      // Dock-only layouts.
      {"dock-only layout converted",
       R"({"docking": {"panels": ["pages", "layers"]}, "dockExpanded": false, "iconGroups": [["links"]],
           "dockingHidden": [["swatches", {}], ["color", {}]],
           "floating": [["pages", [1, 2]], ["tabs", [3, 4]], ["layers", [5, 6]]]})",
       true,
       [](const UiState& u) {
         // Asserted, as the next line reads through the optional.
         ASSERT_TRUE(u.docking);
         // Conversion puts "canvas" in front of the docked panels and moves the hidden names, the
         // expanded flag and the icon groups into the layout.
         EXPECT_EQ(u.docking->json.value(), json::parse(R"({"panels": ["canvas", "pages", "layers"],
             "hidden": ["swatches", "color"], "expanded": false, "icons": [["links"]]})").value());
         // "pages" and "layers" are docked, so their floating entries go, or the panels would
         // appear twice. "tabs" is not docked and keeps its place at 3, 4.
         EXPECT_EQ(u.floating, (std::vector<FloatingPanel>{{"tabs", {3.0f, 4.0f}}}));
       }},
      {"dock-only layout that fails to convert",
       R"({"docking": {"panels": ["pages", "broken"]}, "floating": [["pages", [1, 2]], ["tabs", [3, 4]]]})", false,
       [](const UiState& u) {
         // With no converted layout there is nothing the floating panels could duplicate, so both
         // entries stay, "pages" included.
         EXPECT_FALSE(u.docking);
         EXPECT_EQ(u.floating.size(), 2u);
       }},
      {"current layout left alone", R"({"docking": {"panels": ["canvas", "pages"]}, "floating": [["pages", [1, 2]]]})",
       true,
       [](const UiState& u) {
         // "canvas" among the panels marks a layout that needs no conversion. The floating "pages"
         // entry therefore stays although the layout also names it.
         EXPECT_EQ(u.docking->json.value(), json::parse(R"({"panels": ["canvas", "pages"]})").value());
         EXPECT_EQ(u.floating.size(), 1u);
       }},
      {"dock-only layouts of saved workspaces",
       R"({"customWorkspaces": [{"name": "A", "docking": {"panels": ["broken"]}},
                                {"name": "B", "dockExpanded": true, "docking": {"panels": ["pages"]},
                                 "floating": [["pages", [1, 2]]]}]})",
       false,
       [](const UiState& u) {
         // A failed conversion stays within its workspace: A loses its layout, B is still
         // converted.
         EXPECT_FALSE(u.custom_workspaces[0].docking);
         ASSERT_TRUE(u.custom_workspaces[1].docking);
         // Each saved workspace carries its own dockExpanded, and it ends up inside that
         // workspace's layout.
         EXPECT_EQ(u.custom_workspaces[1].docking->json.value().at("expanded"), true);
         EXPECT_TRUE(u.custom_workspaces[1].floating.empty());
       }},
  };
}

TEST(ReadPreferences, RepairTableWithTheCleanFlag) {
  // Shared by the whole table. These fakes decide what counts as a layout or a location, so a
  // row's expectations hold for them and not for the real format.
  const auto seams = kit::fake_seams();
  for (const auto& c : repair_cases()) {
    SCOPED_TRACE(c.name);
    auto r = read_preferences(c.text, seams);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->clean, c.clean);
    // A row without a check, such as the newer shortcut-set version, tests only that the read
    // succeeds and that the flag is right.
    if (c.check) c.check(r->state);
  }
}

// With the docking model's readers: what does not read as a layout or a location goes, the rest
// of the file stays, and the flag tells.
TEST(ReadPreferences, TheDockingReadersDecideWhatIsKept) {
  const std::string good_layout = R"({"root": {"Tabs": {"panels": ["canvas"], "active": 0}}, "floating": []})";
  const std::string good_location = R"({"placement": {"Split": "Left"}})";
  // Nests n splits through the "first" child and ends in one tab group. Each split leaves two
  // braces open, the node's and the split's, hence n * 2 closing braces: one split ends in "}}".
  const auto splits = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
      s += fmt::format(R"({{"Split": {{"axis": "Horizontal", "size": {{"Ratio": 0.5}}, "second": {{"Tabs": {{"panels": ["s{}"], "active": 0}}}}, "first": )", i);
    return s + R"({"Tabs": {"panels": ["leaf"], "active": 0}})" + std::string(std::size_t(n) * 2, '}');
  };
  // The docking field says whether a layout is left after reading, and hidden lists the panels
  // whose locations were kept.
  struct Row {
    const char* name;
    std::string text;
    bool clean;
    bool docking;
    std::vector<std::string> hidden;
  };
  // The 65 and 66 split rows sit on either side of the reader's own depth limit. The ratio 1e39 is
  // valid JSON but beyond the largest float, about 3.4e38. A location {} is refused here although
  // the fake reader above accepts it.
  const Row rows[] = {
      {"a layout and a location", R"({"docking": )" + good_layout + R"(, "dockingHidden": [["a", )" + good_location + "]]}",
       true, true, {"a"}},
      {"any other JSON as a layout", R"({"docking": [1, {"a": null}], "dockingHidden": [["a", )" + good_location + "]]}",
       false, false, {"a"}},
      {"a layout without floating", R"({"docking": {"root": null}})", false, false, {}},
      {"a ratio past the float range", R"({"docking": {"root": {"Split": {"axis": "Vertical", "size": {"Ratio": 1e39},
          "first": {"Tabs": {"panels": ["a"], "active": 0}}, "second": {"Tabs": {"panels": ["b"], "active": 0}}}},
          "floating": []}})",
       false, false, {}},
      {"66 nested splits", R"({"docking": {"root": )" + splits(66) + R"(, "floating": []}})", false, false, {}},
      {"65 nested splits (read, refused later by validate)",
       R"({"docking": {"root": )" + splits(65) + R"(, "floating": []}})", true, true, {}},
      {"locations that do not read", R"({"docking": )" + good_layout + R"(, "dockingHidden": [["a", 1], ["b", )" +
           good_location + R"(], ["c", {"placement": "Tab"}], ["d", {}]]})",
       false, true, {"b"}},
      {"a location object", R"({"dockingHidden": {"a": )" + good_location + R"(, "b": {"anchor": "a"}}})", false, false, {"a"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Cuts off the closing brace and adds two more keys, so a row's text has to end in '}' and
    // must not set either key at its top level. The added keys come last, which proves that
    // reading goes on past a damaged layout.
    auto whole = read_preferences(row.text.substr(0, row.text.size() - 1) + R"(, "rulers": false, "floating": [["pages", [1, 2]]]})");
    ASSERT_TRUE(whole) << whole.error().message;
    EXPECT_EQ(whole->clean, row.clean);
    EXPECT_EQ(whole->state.docking.has_value(), row.docking);
    EXPECT_EQ(whole->state.docking_hidden.keys(), row.hidden);
    // The rest of the file is kept.
    EXPECT_FALSE(whole->state.rulers);
    // The row's own layout may hold a "floating" list too, but that one belongs to the layout;
    // this is the single entry added above.
    EXPECT_EQ(whole->state.floating.size(), 1u);
  }
}

// A saved workspace and the state may hold the deepest valid layouts, and they read back clean.
TEST(ReadPreferences, TheDeepestValidLayoutsReadBack) {
  namespace docking = ui::docking;
  // Wraps the leaf in 64 splits, one fewer than the 65 that are read but fail validation. The
  // prefix keeps panel names apart, m0 to m63 in the main tree and w0 to w63 in the floating
  // window, since both trees belong to one layout.
  const auto chain = [](docking::Node leaf, const char* prefix) {
    docking::Node n = std::move(leaf);
    for (int i = 0; i < 64; ++i)
      n = docking::Node(docking::Split(docking::SplitAxis::horizontal, docking::SplitSize::ratio(0.5f), std::move(n),
                                       docking::tabs({fmt::format("{}{}", prefix, i)})));
    return n;
  };
  docking::Layout deep;
  docking::Column column;
  // A dock leaf in the main tree and a tab leaf in the floating window take two kinds of node to
  // the full depth.
  column.groups.push_back({{"dock"}, 0, false, std::nullopt});
  column.width = 260.0f;
  deep.root = chain(docking::Node(docking::Dock{docking::Side::start, {column}}), "m");
  deep.floating.push_back(docking::Floating::make(chain(docking::tabs({"leaf"}), "w"), {0, 0, 100, 100}));
  deep.floating.back().minimized = true;
  // Without this check a layout that is itself invalid could make the round trip below
  // meaningless.
  ASSERT_TRUE(deep.validate());

  UiState u;
  ASSERT_TRUE(read_json(json::to_value(deep), u.docking.emplace()));
  u.custom_workspaces.emplace_back();
  u.custom_workspaces[0].name = "Deep";
  // Inside a saved workspace the layout sits two levels deeper than at the top, within the array
  // and the workspace's object, so this copy is the one that strains the nesting limit.
  u.custom_workspaces[0].docking = u.docking;
  auto text = ui_json_text(u);
  ASSERT_TRUE(text) << text.error();
  // No seams are passed, so the real docking readers have to accept what was written.
  auto back = read_preferences(*text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_TRUE(back->clean);
  // Compares the whole state, so a detail lost on the way, such as the minimized flag, fails here
  // even if the flag says clean.
  EXPECT_EQ(back->state, u);
}

TEST(ReadPreferences, FailuresGiveNoState) {
  // An empty message means that the wording is not checked, as for text that is not complete JSON.
  // In the fourth row the null is repairable, but a number for "rulers" fails the read all the
  // same.
  const std::pair<const char*, const char*> rows[] = {
      {"", ""},
      {"{", ""},
      {"[]", "invalid type: sequence, expected struct UiState"},
      {R"({"dockingHidden": null, "rulers": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"customWorkspaces": 5})", "invalid type: integer `5`, expected a sequence"},
  };
  for (const auto& [text, message] : rows) {
    SCOPED_TRACE(text);
    auto r = read_preferences(text);
    ASSERT_FALSE(r);
    // Tests the first character, which is the terminator for an empty message.
    if (*message) {
      EXPECT_EQ(r.error().message, message);
    }
    EXPECT_FALSE(r.error().message.empty());
  }
}

TEST(ReadPreferences, RepeatedKeysKeepTheLaterValue) {
  // Repeats at the top level and inside a nested object follow the same rule: "rulers" ends as
  // true and "bleed" as false.
  auto r = read_preferences(R"({"rulers": false, "language": "fr", "rulers": true, "pdfExport": {"bleed": true, "bleed": false}})");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(r->state.rulers);
  EXPECT_FALSE(r->state.pdf_export.bleed);
}

TEST(ReadPreferences, DepthAndByteLimits) {
  // The object itself is one level.
  const auto nested = [](std::size_t levels) {
    // The object counts as one level and the arrays add levels - 1, so three levels give {"x":
    // [[]]}. The key is not a known field, which shows that depth is counted in skipped values
    // too.
    return R"({"x": )" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  EXPECT_TRUE(read_preferences(nested(k_ui_json_nesting)));
  EXPECT_FALSE(read_preferences(nested(k_ui_json_nesting + 1)));

  std::string text = R"({"language": ""})";
  // Trailing spaces are valid JSON whitespace, so the text reaches the exact cap without changing
  // its meaning. The cap itself is still accepted.
  text.resize(k_max_ui_json_bytes, ' ');
  auto at_cap = read_preferences(text);
  ASSERT_TRUE(at_cap) << at_cap.error().message;
  EXPECT_EQ(at_cap->state.language, "");
  // One byte past the cap is refused with an error, although that byte is just another space.
  text.push_back(' ');
  auto past = read_preferences(text);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message, "the interface state is longer than 16777216 bytes");
}

TEST(UiJsonText, RefusesATextPastTheCap) {
  UiState u;
  // Seventeen strings of 1048576 bytes make 17825792, above the cap of 16777216. Sixteen would
  // equal the cap before a single quote or key is added.
  u.pending_urls.assign(17, std::string(std::size_t{1} << 20, 'u'));
  auto text = ui_json_text(u);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "the interface state is longer than 16777216 bytes");
  // Fifteen strings make 15728640 bytes and leave 1048576 for the rest of the state, so the same
  // text is written once it fits.
  u.pending_urls.resize(15);
  EXPECT_TRUE(ui_json_text(u));
}

}  // namespace
}  // namespace vt::app_ui::state
