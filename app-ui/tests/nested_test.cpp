/*
 * Checks how the saved interface state turns into JSON and back, and what happens to input that is
 * partial, repeated or of the wrong shape. Most tests compare exact compact text, so key order and
 * the presence of optional keys are part of what they hold fixed. Reading follows two policies:
 * typed values such as settings and hidden panels fail with a message, while saved shortcuts drop
 * what they cannot use and keep the rest.
 */
#include "base/json.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app-ui/kit/state/nested.h"
#include "app-ui/kit/state/read.h"
#include "app-ui/kit/state/ui_state.h"
#include "app-ui/tests/state_kit.h"

namespace vt::app_ui::state {
namespace {
namespace json = base::json;

// The text itself has to be valid JSON, because the parse result is unwrapped at once. What comes
// back is only the outcome of converting the tree to T, so an error seen by a test is about shape.
template <class T>
json::Result<T> read(const char* text) {
  return json::from_value<T>(json::parse(text).value());
}

TEST(ScreenModeJson, NamesAndTheUnknownVariantText) {
  const std::pair<ScreenMode, const char*> names[] = {{ScreenMode::normal, "normal"},
                                                      {ScreenMode::preview, "preview"},
                                                      {ScreenMode::bleed, "bleed"},
                                                      {ScreenMode::slug, "slug"},
                                                      {ScreenMode::presentation, "presentation"}};
  for (const auto& [mode, name] : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(json::to_value(mode), name);
    EXPECT_EQ(read<ScreenMode>(fmt::format("\"{}\"", name).c_str()).value(), mode);
  }
  // Names match by exact case, so "Normal" is an unknown variant. The expected message is filled
  // from the shared pattern, which fmt has to take as a runtime format string.
  auto bad = read<ScreenMode>("\"Normal\"");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message,
            fmt::format(fmt::runtime(k_unknown_variant), "Normal",
                        "one of `normal`, `preview`, `bleed`, `slug`, `presentation`"));
}

TEST(PdfExportSettingsJson, DefaultTextAndPartialReads) {
  EXPECT_EQ(json::to_text(PdfExportSettings{}, json::Style::compact),
            R"({"preset":"Desktop Printing","standard":"none","compressImages":false,"flatten":"","spreads":false,)"
            R"("bleed":true,"marksCrop":false,"marksBleed":false,"marksPageInfo":false,"marksWeight":"0.25",)"
            R"("marksOffset":"6","tagged":true})");
  // Missing keys keep their defaults and the unknown key "other" is ignored, so a file with fewer
  // or extra keys still loads.
  auto partial = read<PdfExportSettings>(R"({"spreads": true, "marksOffset": "12", "other": 1})");
  ASSERT_TRUE(partial) << partial.error().message;
  PdfExportSettings expected;
  expected.spreads = true;
  expected.marks_offset = "12";
  EXPECT_EQ(*partial, expected);
  // A key that is present with the wrong type is not replaced by its default: the whole read
  // fails.
  auto wrong = read<PdfExportSettings>(R"({"preset": 5})");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message, "invalid type: integer `5`, expected a string");
}

TEST(SavedWorkspaceJson, NameAloneAndTheKeysWrittenOnlyWhenSet) {
  // The name alone is enough. Everything else must equal a default workspace, so the optional
  // parts read as absent.
  auto only_name = read<SavedWorkspace>(R"({"name": "Mine"})");
  ASSERT_TRUE(only_name) << only_name.error().message;
  SavedWorkspace named;
  named.name = "Mine";
  EXPECT_EQ(*only_name, named);
  EXPECT_FALSE(only_name->control_bar);
  EXPECT_FALSE(only_name->task_bar);
  EXPECT_FALSE(only_name->task_bar_pin);
  EXPECT_FALSE(only_name->dock_expanded);
  EXPECT_FALSE(only_name->docking);
  EXPECT_FALSE(only_name->keep_panels);

  // Without keepPanels and the optional parts: only the nine keys always written.
  EXPECT_EQ(json::to_text(*only_name, json::Style::compact),
            R"({"name":"Mine","controlBar":false,"taskBar":false,"taskBarPin":null,"toolsDoubleColumn":false,)"
            R"("dockTab":"","dockExpanded":false,"openPanel":null,"floating":[]})");

  // With every part: keepPanels appears only when true, after the docking keys.
  SavedWorkspace full;
  full.name = "Full";
  full.keep_panels = true;
  // Set although it is written last: the tail compared below fixes the order docking,
  // dockingHidden, iconGroups, keepPanels, hiddenMenuItems.
  full.hidden_menu_items = std::vector<std::string>{"Type/Glyphs"};
  full.docking = kit::layout(R"({"main": null})");
  full.docking_hidden.insert("pages", kit::location("{}"));
  full.icon_groups = IconGroups{{"pages"}};
  const auto text = json::to_text(full, json::Style::compact);
  EXPECT_TRUE(text.ends_with(R"("floating":[],"docking":{"main":null},"dockingHidden":[["pages",{}]],)"
                             R"("iconGroups":[["pages"]],"keepPanels":true,"hiddenMenuItems":["Type/Glyphs"]})"))
      << text;
  // Reading the text back also covers the parts before the tail, which the comparison above does
  // not look at.
  auto back = read<SavedWorkspace>(text.c_str());
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, full);
  full.keep_panels = false;
  EXPECT_EQ(json::to_text(full, json::Style::compact).find("keepPanels"), std::string::npos);
}

// Both the object form and the list of pairs are read, but the list is what gets written. The
// object form yields its ids in sorted order, a before b, whatever the text says.
TEST(HiddenPanelsJson, BothFormsWithRepeatedIds) {
  const Location l1 = kit::location("1"), l2 = kit::location("2"), l3 = kit::location("3");
  auto from_object = read<HiddenPanels>(R"({"b": 1, "a": 2})");
  ASSERT_TRUE(from_object);
  EXPECT_EQ(from_object->keys(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(*from_object->get("a"), l2);

  // A repeated id drops its old entry and goes to the end: a, b becomes b, a at the third pair,
  // then b, a, c, and the last pair moves b behind c. The latest location wins, so a holds 3 and b
  // holds 1.
  auto from_array = read<HiddenPanels>(R"([["a", 1], ["b", 2], ["a", 3], ["c", 1], ["b", 1]])");
  ASSERT_TRUE(from_array);
  EXPECT_EQ(from_array->keys(), (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_EQ(*from_array->get("a"), l3);
  EXPECT_EQ(*from_array->get("b"), l1);
  EXPECT_EQ(json::to_text(*from_array, json::Style::compact), R"([["a",3],["c",1],["b",1]])");

  // The same order as inserting pair by pair.
  HiddenPanels inserted;
  inserted.insert("a", l1);
  inserted.insert("b", l2);
  inserted.insert("a", l3);
  inserted.insert("c", l1);
  inserted.insert("b", l1);
  EXPECT_EQ(inserted, *from_array);

  // A wrong outer type, a pair with one or three parts, an id that is no text and an element that
  // is no pair all give the same message; one bad element refuses the whole list.
  for (const char* bad : {"null", "5", "\"a\"", R"([["a"]])", R"([["a", 1, 2]])", R"([[1, 1]])", R"([5])"}) {
    SCOPED_TRACE(bad);
    auto r = read<HiddenPanels>(bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, k_untagged_shape);
  }
}

// Two ids that differ only in case are separate entries, kept in the order of insertion. Removing
// one leaves the other in place, and looking up an absent id gives a null pointer.
TEST(HiddenPanels, OperationsCompareIdsByteForByte) {
  HiddenPanels h;
  EXPECT_TRUE(h.is_empty());
  h.insert("pages", kit::location("1"));
  h.insert("Pages", kit::location("2"));
  EXPECT_TRUE(h.contains_key("pages"));
  EXPECT_FALSE(h.contains_key("PAGES"));
  EXPECT_EQ(h.keys(), (std::vector<std::string>{"pages", "Pages"}));
  h.remove("pages");
  EXPECT_EQ(h.keys(), (std::vector<std::string>{"Pages"}));
  EXPECT_EQ(h.get("pages"), nullptr);
  h.clear();
  EXPECT_TRUE(h.is_empty());
}

// Each limit is inclusive: a key, list or text of exactly the maximum is taken, and one more is
// refused. A refused insert leaves the earlier value of that key untouched.
TEST(Overrides, InsertRefusesPastEachLimit) {
  Overrides o;
  EXPECT_TRUE(o.insert(std::string(k_max_binding_key_bytes, 'k'), {}));
  EXPECT_FALSE(o.insert(std::string(k_max_binding_key_bytes + 1, 'k'), {}));
  EXPECT_TRUE(o.insert("a", std::vector<std::string>(k_max_binding_texts, "x")));
  EXPECT_FALSE(o.insert("a", std::vector<std::string>(k_max_binding_texts + 1, "x")));
  EXPECT_EQ(o.get("a")->size(), k_max_binding_texts);
  EXPECT_TRUE(o.insert("b", {std::string(k_max_binding_text_bytes, 't')}));
  // One text that is too long refuses the whole list, including "ok". The size of 1 checked next
  // is the earlier list; the refused one had two texts.
  EXPECT_FALSE(o.insert("b", {"ok", std::string(k_max_binding_text_bytes + 1, 't')}));
  EXPECT_EQ(o.get("b")->size(), 1u);

  Overrides full;
  for (std::size_t i = 0; i < k_max_override_entries; ++i) ASSERT_TRUE(full.insert(fmt::format("k{}", i), {}));
  EXPECT_FALSE(full.insert("new", {}));
  // A full store still accepts a key it already holds, since replacing k7 adds no entry.
  EXPECT_TRUE(full.insert("k7", {"Cmd+7"}));
  EXPECT_EQ(full.entries().size(), k_max_override_entries);
}

/// The two keys the overrides write, as a compact object.
std::string stored_keys(const Overrides& o) {
  UiState u;
  u.shortcuts = o;
  const auto tree = json::to_value(u);
  json::Value keys = json::Value::object();
  for (const char* k : {"shortcuts", "shortcutsMore"})
    if (tree.contains(k)) keys[k] = tree.at(k);
  return json::dump(keys, json::Style::compact);
}

// Blank texts are skipped before the split, so type.bold stores Cmd+T as its first text and only
// Cmd+K as a further one. A command with no usable text is kept with an empty string, so the fact
// that it has no shortcut is not lost. U+3000, a space outside ASCII, counts as blank too.
TEST(SavedShortcuts, SplitIntoFirstAndFurtherTexts) {
  Overrides o;
  o.insert("type.bold", {"", "Cmd+T", " ", "Cmd+K"});
  o.insert("edit.copy", {"Cmd+C"});
  o.insert("view.rulers", {});
  o.insert("view.guides", {"\u3000"});
  EXPECT_EQ(stored_keys(o), R"({"shortcuts":{"edit.copy":"Cmd+C","type.bold":"Cmd+T","view.guides":"",)"
                            R"("view.rulers":""},"shortcutsMore":{"type.bold":["Cmd+K"]}})");
  // The new list replaces the old one. With no further texts left anywhere, shortcutsMore is not
  // written at all.
  o.insert("type.bold", {"Cmd+T"});
  EXPECT_EQ(stored_keys(o), R"({"shortcuts":{"edit.copy":"Cmd+C","type.bold":"Cmd+T","view.guides":"",)"
                            R"("view.rulers":""}})");
}

// The two keys are joined per command, with the texts of shortcuts first. An entry found only in
// shortcutsMore is ignored, as b in the first row. Values of the wrong type never fail the read;
// at worst the result is empty.
TEST(SavedShortcuts, MergedFromBothKeys) {
  struct Row {
    std::string object;
    std::vector<std::pair<std::string, std::vector<std::string>>> entries;
  };
  // The limit the third row runs into: ten texts from each key make twenty, and F0 to F15 are
  // kept.
  std::vector<std::string> sixteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back(fmt::format("F{}", i));
  const Row rows[] = {
      {R"({"shortcuts": {"a": "Cmd+A"}, "shortcutsMore": {"b": ["Cmd+B"]}})", {{"a", {"Cmd+A"}}}},
      {R"({"shortcuts": {"a": "Cmd+A"}, "shortcutsMore": {"a": ["Cmd+1", "Cmd+2"]}})", {{"a", {"Cmd+A", "Cmd+1", "Cmd+2"}}}},
      {R"({"shortcuts": {"a": ["F0","F1","F2","F3","F4","F5","F6","F7","F8","F9"]},
          "shortcutsMore": {"a": ["F10","F11","F12","F13","F14","F15","F16","F17","F18","F19"]}})",
       {{"a", sixteen}}},
      // Blank texts leave the map form; a blank text alone leaves the key without shortcuts.
      {R"({"shortcuts": {"a": " ", "b": ["", "Cmd+B", "\t"]}})", {{"a", {}}, {"b", {"Cmd+B"}}}},
      // Values that are no texts are dropped, and so are texts past 128 bytes.
      {R"({"shortcuts": {"a": 5, "b": ["Cmd+B", 3, null]}})", {{"b", {"Cmd+B"}}}},
      {std::string(R"({"shortcuts": {"a": ")") + std::string(129, 'x') + "\"}}", {{"a", {}}}},
      // The list form keeps texts as they are; a repeated command keeps its first entry.
      {R"({"shortcuts": [{"command": "a", "keys": [" ", "Cmd+A"]}, {"command": "a", "keys": ["X"]}, {"keys": []}, 4]})",
       {{"a", {" ", "Cmd+A"}}}},
      {R"({"shortcuts": 7, "shortcutsMore": "x"})", {}},
      {R"({})", {}},
  };
  for (const auto& row : rows) {
    // Shortened, as one row holds a text of 129 characters.
    SCOPED_TRACE(row.object.substr(0, 80));
    const auto o = saved_shortcuts::deserialize(json::parse(row.object).value());
    std::vector<std::pair<std::string, std::vector<std::string>>> got(o.entries().begin(), o.entries().end());
    EXPECT_EQ(got, row.entries);
  }
}

TEST(ViewJson, InspectionFormAndDefault) {
  const View v;
  EXPECT_EQ(json::to_text(v, json::Style::compact),
            R"({"zoom":0.5,"origin":{"x":-100.0,"y":-100.0},"fitted":false,"rotation":0})");
  // The value tree is sorted, as answers are.
  EXPECT_EQ(json::dump(json::to_value(v), json::Style::compact),
            R"({"fitted":false,"origin":{"x":-100.0,"y":-100.0},"rotation":0,"zoom":0.5})");
  // Whole numbers are accepted where the view holds fractions: zoom 2 reads as 2.0.
  auto back = read<View>(R"({"zoom": 2, "origin": {"x": 1, "y": 2}, "fitted": true, "rotation": 1})");
  ASSERT_TRUE(back) << back.error().message;
  View expected;
  expected.origin = {1.0, 2.0};
  expected.zoom = 2.0;
  expected.rotation = 1;
  expected.fitted = true;
  EXPECT_EQ(*back, expected);
}

}  // namespace
}  // namespace vt::app_ui::state
