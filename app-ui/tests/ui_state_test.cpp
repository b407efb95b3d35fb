/*
 * Checks how the interface state is saved as JSON and restored. A UiState goes through
 * ui_json_text to text and through read_preferences back to a state, and the two states are
 * compared whole, so a field lost on either side shows up. The order of keys is checked by running
 * jq on a temporary file, so these tests need jq on the path. The read side is tested with input
 * damaged at a single place, the write side with states damaged in a single field, and both must
 * answer with an exact message.
 */
#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app-ui/kit/state/read.h"
#include "app-ui/kit/state/ui_state.h"
#include "app-ui/tests/state_kit.h"
#include "base/tests/tool_run.h"

namespace vt::app_ui::state {
namespace {
namespace json = base::json;

/// The 71 keys in the order the file holds them.
const std::vector<std::string> k_table_keys = {
    "brightness",       "screenMode",     "presentationReturn",
    "frameEdges",       "rulers",         "guides",
    "baselineGrid",     "documentGrid",   "textThreads",
    "hiddenCharacters", "taggedFrames",   "hiddenMenuItems",
    "showFullMenus",    "scripts",        "tagMarkers",
    "hiddenPanels",     "skipDeletePagesWarning", "pagesParentsHeight",
    "pagesPanel",       "colorSettings",  "colorProfiles",
    "proofColors",      "proofSetup",     "dynamicSpelling",
    "storyEditorSize",  "storyEditorDepthRuler", "language",
    "flattener",        "pdfExport",      "stylePreview",
    "displayQuality",   "uiScale",        "richBlack",
    "overprintPreview", "shortcuts",      "shortcutsMore",
    "shortcutSets",     "controlBar",     "toolsDoubleColumn",
    "dockTab",          "openPanel",      "floating",
    "docking",          "dockingHidden",  "autoCollapseIconicPanels",
    "dockExpanded",     "iconGroups",     "units",
    "workspace",        "customWorkspaces", "recentNewDocuments",
    "lastSaveFolder",   "fontSample",     "fontPreviewSize",
    "refPoint",         "alignTo",        "textStyleTab",
    "guidesLocked",     "smartGuides",    "snapToGuides",
    "snapToDocumentGrid", "alignEdges",   "alignCenters",
    "smartDimensions",  "smartSpacing",   "snapZone",
    "formattingAffectsText", "taskBar",   "taskBarPin",
    "about",            "pendingUrls"};

/// The top-level keys of a written file as jq reads them, in the file's order.
std::vector<std::string> jq_keys(const std::string& text) {
  // The process id keeps test processes that run at the same time from writing to one file. Within
  // a process the path is the same on each call, so calls must not overlap.
  const auto path = std::filesystem::temp_directory_path() / ("vt_ui_state_" + std::to_string(::getpid()) + ".json");
  // The stream is a temporary that dies at the end of this statement, which flushes and closes the
  // file before jq opens it. A named stream could still hold the text in its buffer.
  std::ofstream(path, std::ios::binary) << text;
  // keys_unsorted keeps the order of the file, where jq's plain `keys` would sort it. With 2>&1 a
  // complaint from jq lands in `out` and is printed by the expectation below.
  const auto out = test_tools::command_output("jq -c 'keys_unsorted' '" + path.string() + "' 2>&1");
  std::filesystem::remove(path);
  auto keys = json::parse(out);
  EXPECT_TRUE(keys && keys->is_array()) << out;
  // Output that does not parse gives an empty list, so the caller's comparison fails as well
  // instead of reading a missing value.
  return keys ? keys->get<std::vector<std::string>>() : std::vector<std::string>{};
}

// Takes the keys by value and erases from that copy, so the shared table stays whole and the
// remaining keys keep their order.
std::vector<std::string> without(std::vector<std::string> keys, const std::vector<std::string>& left_out) {
  std::erase_if(keys, [&](const std::string& k) { return std::ranges::find(left_out, k) != left_out.end(); });
  return keys;
}

TEST(UiStateFile, DefaultStateRoundTripsWithTheTableOrder) {
  const UiState defaults;
  auto text = ui_json_text(defaults);
  ASSERT_TRUE(text) << text.error();
  // These five keys are left out of the file when they hold nothing, which leaves 71 - 5 = 66
  // keys, still in table order.
  EXPECT_EQ(jq_keys(*text), without(k_table_keys, {"shortcutsMore", "docking", "dockingHidden", "iconGroups",
                                                   "lastSaveFolder"}));
  // Pins the layout of the text as well as its content: two spaces of indent, one key to a line,
  // and no newline after the closing brace.
  EXPECT_TRUE(text->starts_with("{\n  \"brightness\": \"MediumLight\",\n  \"screenMode\""));
  EXPECT_NE(text->back(), '\n');
  auto back = read_preferences(*text);
  ASSERT_TRUE(back) << back.error().message;
  // `clean` is separate from success: a read can succeed and still report damage, as the shortcut
  // set cases show. Text from the writer must do neither.
  EXPECT_TRUE(back->clean);
  EXPECT_EQ(back->state, defaults);
  // Absent optional values that have a null form are written as null.
  const auto tree = json::parse(*text).value();
  // at() needs the key to exist, so this tells a written null from a key that was left out, which
  // the list of omitted keys above covers.
  for (const char* key : {"openPanel", "colorSettings", "pagesParentsHeight", "taskBarPin"}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(tree.at(key).is_null());
  }
}

TEST(UiStateFile, EveryKeyIsWrittenInTableOrderWhenPresent) {
  const UiState full = kit::rich_state();
  auto text = ui_json_text(full);
  ASSERT_TRUE(text) << text.error();
  // This holds only while kit::rich_state gives a value to the keys that are omitted when empty. A
  // new stored key has to be added to the table at its place in the file, and to rich_state if it
  // can be absent.
  EXPECT_EQ(jq_keys(*text), k_table_keys);
  auto back = read_preferences(*text);
  ASSERT_TRUE(back) << back.error().message;
  // Non-default values make this stronger than the round trip of the defaults, where a field that
  // is never read would still compare equal.
  EXPECT_EQ(back->state, full);
  // The value tree holds the same keys, sorted.
  const auto tree = json::to_value(full);
  // The copy is sorted by bytes, the order in which the tree lists its keys, so "alignCenters"
  // comes before "alignEdges" and "alignTo".
  std::vector<std::string> sorted = k_table_keys;
  std::ranges::sort(sorted);
  std::vector<std::string> tree_keys;
  for (const auto& [k, v] : tree.items()) tree_keys.push_back(k);
  EXPECT_EQ(tree_keys, sorted);
}

TEST(UiStateFile, EmptyObjectReadsAsTheDefaults) {
  auto r = read_preferences("{}");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->state, UiState{});
  // The comparison with UiState{} holds whatever the defaults are. The literal values from here on
  // make a changed default fail.
  EXPECT_EQ(r->state.language, "de");
  EXPECT_EQ(r->state.units, geom::Unit::picas);
  EXPECT_EQ(r->state.display_quality, DisplayQuality::fast);
  EXPECT_EQ(r->state.brightness, Brightness::medium_light);
  // The size is asserted because the lines below index both scripts.
  ASSERT_EQ(r->state.scripts.size(), 2u);
  EXPECT_EQ(r->state.scripts[0][0], "Number the pages");
  EXPECT_EQ(r->state.scripts[1][0], "Two-column grid");
  // The last line carries the JSON escape itself: a backslash and "ue000", not U+E000.
  EXPECT_TRUE(r->state.scripts[0][1].ends_with("\ntext.insert {\"text\": \"\\ue000\", \"raw\": true}"));
  // Three newlines and none at the end make a script of four lines.
  EXPECT_EQ(std::ranges::count(r->state.scripts[0][1], '\n'), 3);
  EXPECT_EQ(r->state.scripts[1][1],
            "# Four text frames in a 2 \u00d7 2 grid.\n"
            "frame.grid {\"rect\": [36, 36, 576, 756], \"cols\": 2, \"rows\": 2, \"gutter\": 12}");
}

// One input and its expected outcome. Plain character pointers let the whole table be constexpr.
struct DamageCase {
  const char* text;
  /// The whole read's error; empty when the read succeeds.
  const char* error;
};

// Each row touches one key, so the message can come from nowhere else, and it is compared in full,
// backticks and quotes included. The pairs mark the limits: 255 fits a u8 and 256 does not, and
// 1.0 is refused for a u8 although it is whole, while the integer 2 is accepted for a float. A
// null is an error or "none" depending on the key, so a key that gains or loses its null form must
// move between the two groups.
constexpr DamageCase k_damage[] = {
    // Wrong type per kind of key.
    {R"({"rulers": "yes"})", "invalid type: string \"yes\", expected a boolean"},
    {R"({"language": 5})", "invalid type: integer `5`, expected a string"},
    {R"({"uiScale": "2"})", "invalid type: string \"2\", expected f32"},
    {R"({"snapZone": true})", "invalid type: boolean `true`, expected f64"},
    {R"({"hiddenMenuItems": {}})", "invalid type: map, expected a sequence"},
    {R"({"scripts": [["only a name"]]})", "invalid length 1, expected an array of length 2"},
    {R"({"pagesParentsHeight": [1, 2, 3]})", "invalid length 3, expected an array of length 2"},
    {R"({"floating": [["tabs", [1, 2], 3]]})", "invalid length 3, expected a tuple of size 2"},
    {R"({"pagesPanel": 5})", "invalid type: integer `5`, expected struct PanelOptions"},
    {R"({"pdfExport": {"bleed": 1}})", "invalid type: integer `1`, expected a boolean"},
    {R"({"customWorkspaces": [{"keepPanels": "no"}]})", "invalid type: string \"no\", expected a boolean"},
    // Numbers outside a u8, both sides.
    {R"({"hiddenPanels": 255})", ""},
    {R"({"hiddenPanels": 256})", "invalid value: integer `256`, expected u8"},
    {R"({"refPoint": -1})", "invalid value: integer `-1`, expected u8"},
    {R"({"fontPreviewSize": 1.0})", "invalid type: floating point `1.0`, expected u8"},
    // Enumeration texts.
    {R"({"screenMode": "outline"})",
     "unknown variant `outline`, expected one of `normal`, `preview`, `bleed`, `slug`, `presentation`"},
    {R"({"brightness": "dark"})",
     "unknown variant `dark`, expected one of `Dark`, `MediumDark`, `MediumLight`, `Light`, `HighContrast`"},
    {R"({"displayQuality": "best"})", "unknown variant `best`, expected one of `fast`, `typical`, `high`"},
    {R"({"units": "furlongs"})",
     "unknown variant `furlongs`, expected one of `points`, `picas`, `inches`, `inchesDecimal`, `millimeters`, "
     "`centimeters`, `ciceros`, `agates`, `pixels`, `q`, `ha`"},
    // Null against absent: null fails a key without a null form...
    {R"({"rulers": null})", "invalid type: null, expected a boolean"},
    {R"({"language": null})", "invalid type: null, expected a string"},
    {R"({"units": null})", "invalid type: null, expected string or map"},
    {R"({"pagesPanel": null})", "invalid type: null, expected struct PanelOptions"},
    // ... and is "none" for those with one.
    {R"({"taskBarPin": null})", ""},
    {R"({"pagesParentsHeight": null})", ""},
    {R"({"colorSettings": null})", ""},
    {R"({"openPanel": null})", ""},
    {R"({"lastSaveFolder": null})", ""},
    {R"({"iconGroups": null})", ""},
    {R"({"docking": null})", ""},
    // An integer where a float is stored.
    {R"({"uiScale": 2})", ""},
    // Not an object at all.
    {"[]", "invalid type: sequence, expected struct UiState"},
    {"null", "invalid type: null, expected struct UiState"},
};

TEST(UiStateFile, SingleKeyDamageFailsTheWholeRead) {
  for (const auto& c : k_damage) {
    // The rows share the lines below, so the trace is what tells which input failed.
    SCOPED_TRACE(c.text);
    auto r = read_preferences(c.text);
    // The empty text stands for success, so a row cannot expect a failure that has an empty
    // message.
    if (*c.error == '\0') {
      // The assertions leave the test at the first row whose outcome is wrong; a wrong message
      // alone is recorded and the loop goes on.
      ASSERT_TRUE(r) << r.error().message;
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message, c.error);
    }
  }
}

TEST(UiStateFile, NullableKeysReadNullAsNone) {
  auto r = read_preferences(R"({"taskBarPin": null, "pagesParentsHeight": null, "colorSettings": null,
                                "openPanel": null, "lastSaveFolder": null, "iconGroups": null, "uiScale": 2})");
  ASSERT_TRUE(r) << r.error().message;
  // The damage table shows only that these nulls are accepted. Comparing with an otherwise default
  // state shows that they also leave the same values as absent keys do.
  UiState expected;
  expected.ui_scale = 2.0f;
  EXPECT_EQ(r->state, expected);
  EXPECT_EQ(r->state.ui_scale, 2.0f);
}

TEST(UiStateFile, UnknownKeysAreDroppedOnRewrite) {
  // `status` is a field of UiState but not a stored key, so its text in the file must be ignored
  // like that of any unknown key, without an error.
  auto r = read_preferences(R"({"futureKey": {"a": 1}, "rulers": false, "status": "kept?"})");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_FALSE(r->state.rulers);
  // A transient field is not a stored key.
  EXPECT_EQ(r->state.status, "");
  // The rewrite starts from the state alone, which has no place for `futureKey`, so a key this
  // program does not know is lost after one read and write.
  auto text = ui_json_text(r->state);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text->find("futureKey"), std::string::npos);
  // The quotes are part of the search, so the word inside a longer key or value would not count.
  EXPECT_EQ(text->find("\"status\""), std::string::npos);
}

TEST(UiStateFile, ShortcutSetsThatDoNotReadLeaveTheRestOfTheFile) {
  // A wrong type elsewhere fails the whole read. Here it costs just the sets, which fall back to
  // an empty Profiles, and `rulers`, which stands after them in the text, is still read.
  auto r = read_preferences(R"({"shortcutSets": 5, "rulers": false})");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->state.shortcut_sets, keymap::Profiles{});
  EXPECT_FALSE(r->state.rulers);
}

TEST(UiStateFile, ShortcutSetsAreWrittenInTheirOrderAndReadBackEqual) {
  // The default: no sets, no active name.
  auto plain = ui_json_text(UiState{});
  ASSERT_TRUE(plain) << plain.error();
  // The leading spaces and the trailing comma are part of the search, so it also pins the nesting
  // depth and that another key follows.
  EXPECT_NE(plain->find("  \"shortcutSets\": {\n    \"version\": 1,\n    \"active\": \"\",\n    \"sets\": []\n  },"),
            std::string::npos);
  // Real sets: unknown members dropped, every overrides in the list form, in name order.
  auto r = read_preferences(R"({"shortcutSets": {"later": [1], "active": "Mine", "version": 1,
      "sets": [{"name": "Mine", "overrides": {"view.rulers": "Cmd+Alt+R"}}, {"name": "Empty", "overrides": {}}]}})");
  ASSERT_TRUE(r) << r.error().message;
  // The unknown member `later` and the object form of `overrides` are accepted input, not damage,
  // so the read stays clean.
  EXPECT_TRUE(r->clean);
  const keymap::Profiles& sets = r->state.shortcut_sets;
  EXPECT_EQ(sets.active(), "Mine");
  ASSERT_EQ(sets.sets().size(), 2u);
  auto text = ui_json_text(r->state);
  ASSERT_TRUE(text) << text.error();
  // The input names "Mine" first, but "Empty" is written first because sets are ordered by name.
  // The pair "view.rulers": "Cmd+Alt+R" becomes an entry with a command and a list of one key
  // text, and a set without overrides gets an empty list.
  EXPECT_NE(text->find(R"("shortcutSets": {
    "version": 1,
    "active": "Mine",
    "sets": [
      {
        "name": "Empty",
        "overrides": []
      },
      {
        "name": "Mine",
        "overrides": [
          {
            "command": "view.rulers",
            "keys": [
              "Cmd+Alt+R"
            ]
          }
        ]
      }
    ]
  },)"),
            std::string::npos)
      << *text;
  // The first read took the object form and this one takes the list form; both must give equal
  // sets.
  auto again = read_preferences(*text);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(again->state.shortcut_sets, sets);
  EXPECT_EQ(again->state, r->state);
  // The damaged forms read leniently: wrong types, 70 sets, a set named twice.
  std::string seventy;
  // The doubled braces print as single ones, and the separator is left out for i = 0. The names
  // run from s00 to s69, all different, so the drop to 64 below comes from the number of sets and
  // not from repeated names.
  for (int i = 0; i < 70; ++i) seventy += fmt::format(R"({}{{"name": "s{:02}", "overrides": []}})", i ? ", " : "", i);
  // Each file is paired with the number of sets that survive: one of two, 64 of 70, and one of two
  // that share a name.
  const std::pair<std::string, std::size_t> damaged[] = {
      {R"({"shortcutSets": {"version": "1", "active": 3, "sets": [{"name": 5, "overrides": 6}, {"name": "A", "overrides": {}}]}})", 1},
      {R"({"shortcutSets": {"sets": [)" + seventy + "]}}", 64},
      {R"({"shortcutSets": {"sets": [{"name": "A", "overrides": []}, {"name": "A", "overrides": {"x": "F"}}]}})", 1},
  };
  for (const auto& [file, count] : damaged) {
    SCOPED_TRACE(file);
    auto d = read_preferences(file);
    ASSERT_TRUE(d) << d.error().message;
    // Damage in the sets is no error; it is reported through `clean` and through the list of
    // problems.
    EXPECT_FALSE(d->clean);
    EXPECT_EQ(d->state.shortcut_sets.sets().size(), count);
    EXPECT_FALSE(d->state.shortcut_sets.problems().empty());
    auto written = ui_json_text(d->state);
    ASSERT_TRUE(written) << written.error();
    auto back = read_preferences(*written);
    ASSERT_TRUE(back);
    // Writing the repaired state gives a file that reads without damage and with the same sets, so
    // one save is enough to settle it.
    EXPECT_TRUE(back->clean);
    EXPECT_EQ(back->state.shortcut_sets, d->state.shortcut_sets);
  }
}

TEST(UiStateFile, SnapViewCopiesEachSwitchFromItsOwnField) {
  using S = engine::SnapView;
  // A switch as a pair: `flip` changes the field in UiState, `read` fetches its counterpart from
  // the view. The lambdas capture nothing, which lets them convert to plain function pointers.
  struct Row {
    const char* key;
    void (*flip)(UiState&);
    bool (*read)(const S&);
  };
  const Row rows[] = {
      {"snapToGuides", [](UiState& u) { u.snap_to_guides = !u.snap_to_guides; }, [](const S& s) { return s.snap_to_guides; }},
      {"snapToDocumentGrid", [](UiState& u) { u.snap_to_document_grid = !u.snap_to_document_grid; },
       [](const S& s) { return s.snap_to_document_grid; }},
      {"guides", [](UiState& u) { u.guides = !u.guides; }, [](const S& s) { return s.guides; }},
      {"smartGuides", [](UiState& u) { u.smart_guides = !u.smart_guides; }, [](const S& s) { return s.smart_guides; }},
      {"alignEdges", [](UiState& u) { u.align_edges = !u.align_edges; }, [](const S& s) { return s.align_edges; }},
      {"alignCenters", [](UiState& u) { u.align_centers = !u.align_centers; }, [](const S& s) { return s.align_centers; }},
      {"smartDimensions", [](UiState& u) { u.smart_dimensions = !u.smart_dimensions; },
       [](const S& s) { return s.smart_dimensions; }},
      {"smartSpacing", [](UiState& u) { u.smart_spacing = !u.smart_spacing; }, [](const S& s) { return s.smart_spacing; }},
      {"guidesLocked", [](UiState& u) { u.guides_locked = !u.guides_locked; }, [](const S& s) { return s.guides_locked; }},
  };
  // The view of an untouched state is the baseline that each row is compared with.
  const S start = UiState{}.snap_view();
  EXPECT_EQ(start.snap_zone, 4.0);
  EXPECT_FALSE(start.snap_to_document_grid);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    UiState u;
    // Flipping instead of setting a fixed value makes a change certain, whichever default the
    // switch has.
    row.flip(u);
    const S s = u.snap_view();
    EXPECT_NE(row.read(s), row.read(start));
    // Only that switch moved.
    std::size_t moved = 0;
    // Adds one for each switch that differs from the baseline. Together with the check above, a
    // sum of 1 means that the row's own switch moved and no other; two fields copied from the same
    // source would give 2.
    for (const auto& other : rows) moved += other.read(s) != other.read(start);
    EXPECT_EQ(moved, 1u);
    EXPECT_EQ(s.snap_zone, start.snap_zone);
  }
  UiState zone;
  // 9.5 differs from the default of 4.0, so a zone that is never copied would be noticed.
  zone.snap_zone = 9.5;
  EXPECT_EQ(zone.snap_view().snap_zone, 9.5);
}

TEST(UiStateFile, WriterRefusesWhatTheReaderRefusesNamingTheField) {
  // `damage` spoils a default state in one place, and `problem` is the complete error expected for
  // it.
  struct Row {
    void (*damage)(UiState&);
    const char* problem;
  };
  // The path in a message leads to the bad value: by index in a list, so the second address is
  // `pendingUrls[1]`, and by key in a map, as in `shortcuts.a`. JSON has no form for NaN or
  // infinity. The byte ff never occurs in UTF-8, and c3 opens a two-byte character that is cut off
  // here.
  const Row rows[] = {
      {[](UiState& u) { u.ui_scale = std::numeric_limits<float>::quiet_NaN(); }, "`uiScale` must be a finite number"},
      {[](UiState& u) { u.snap_zone = -std::numeric_limits<double>::infinity(); }, "`snapZone` must be a finite number"},
      {[](UiState& u) { u.pending_urls = {"ok", std::string("\xff", 1)}; }, "`pendingUrls[1]` is not UTF-8"},
      {[](UiState& u) {
         // The new entry has default values, so the infinite number is the one thing wrong with
         // it. It sits second in the pair, hence the index 1 at the end of the path.
         u.custom_workspaces.emplace_back();
         u.custom_workspaces[0].task_bar_pin = std::array{1.0f, std::numeric_limits<float>::infinity()};
       },
       "`customWorkspaces[0].taskBarPin[1]` must be a finite number"},
      {[](UiState& u) {
         u.recent_new_documents.emplace_back();
         u.recent_new_documents[0].width = std::numeric_limits<double>::quiet_NaN();
       },
       "`recentNewDocuments[0].width` must be a finite number"},
      {[](UiState& u) { u.shortcuts.insert("a", {std::string("\xc3", 1)}); }, "`shortcuts.a` is not UTF-8"},
      // Docking values go through the docking model's writer, which refuses what its reader would.
      {[](UiState& u) { u.docking = Layout{StoredJson(json::Value{{"tree", 1}})}; },
       "`docking` is not a docking layout: missing field `floating`"},
      {[](UiState& u) {
         u.custom_workspaces.emplace_back();
         u.custom_workspaces[0].docking_hidden.insert("pages", Location{StoredJson(json::Value::object())});
       },
       "`customWorkspaces[0].dockingHidden` of `pages` is not a location: missing field `placement`"},
      {[](UiState& u) {
         json::Value layout = json::parse(R"({"root": {"Split": {"axis": "Vertical", "size": {"Ratio": 0.5},
             "first": {"Tabs": {"panels": ["a"], "active": 0}}, "second": {"Tabs": {"panels": ["b"], "active": 0}}}},
             "floating": []})").value();
         // JSON text cannot spell NaN, so a valid layout is parsed first and its ratio of 0.5
         // replaced afterwards. The rest of the layout stays valid, which leaves the ratio as the
         // sole problem.
         layout["root"]["Split"]["size"]["Ratio"] = std::numeric_limits<double>::quiet_NaN();
         u.docking = Layout{StoredJson(layout)};
       },
       "`docking.root.Split.size.Ratio` must be a finite number"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.problem);
    // A fresh state for each row keeps the damage from piling up, since an earlier problem could
    // otherwise be reported first.
    UiState u;
    row.damage(u);
    auto text = ui_json_text(u);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), row.problem);
  }
}

}  // namespace
}  // namespace vt::app_ui::state
