#include "base/json.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "app-ui/state/read.h"
#include "app-ui/tests/state_kit.h"

namespace vt::app_ui::state {
namespace {
namespace json = base::json;

// [SECTION] Fake docking seams
//
// A layout is {"panels": [...]} (anything else does not read); it is dock-only without "canvas"
// among its panels; its conversion gives up when it holds "broken", and otherwise puts the canvas
// first and records what it was given. Locations are objects.

bool fake_layout_reads(const json::Value& v) { return v.is_object() && v.contains("panels") && v["panels"].is_array(); }

std::optional<Layout> fake_convert(const Layout& old, const std::vector<std::string>& hidden, bool expanded,
                                   const std::optional<IconGroups>& icons) {
  const auto& panels = old.json.value().at("panels");
  if (std::find(panels.begin(), panels.end(), json::Value("broken")) != panels.end()) return std::nullopt;
  json::Value converted = json::Value::object();
  converted["panels"] = json::Value::array({"canvas"});
  for (const auto& p : panels) converted["panels"].push_back(p);
  converted["hidden"] = hidden;
  converted["expanded"] = expanded;
  converted["icons"] = icons ? json::Value(*icons) : json::Value();
  return Layout{StoredJson(converted)};
}

DockingSeams fake_seams() {
  DockingSeams s;
  s.layout_reads = fake_layout_reads;
  s.location_reads = [](const json::Value& v) { return v.is_object(); };
  s.dock_only = [](const Layout& l) {
    const auto& panels = l.json.value().at("panels");
    return std::find(panels.begin(), panels.end(), json::Value("canvas")) == panels.end();
  };
  s.from_dock_only = fake_convert;
  return s;
}

struct RepairCase {
  const char* name;
  const char* text;
  bool clean;
  /// Checks the state read; none for a row that only checks the flag.
  std::function<void(const UiState&)> check;
};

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
         EXPECT_FALSE(u.docking);
         EXPECT_FALSE(u.rulers);
       }},
      {"docking unreadable and hidden good", R"({"docking": 5, "dockingHidden": [["a", {}]]})", false,
       [](const UiState& u) { EXPECT_TRUE(u.docking_hidden.contains_key("a")); }},
      {"shortcut sets a string", R"({"shortcutSets": "x"})", false,
       [](const UiState& u) { EXPECT_EQ(u.shortcut_sets, ShortcutSets{}); }},
      {"shortcut sets null", R"({"shortcutSets": null})", true,
       [](const UiState& u) { EXPECT_EQ(u.shortcut_sets, ShortcutSets{}); }},
      {"shortcut sets a long array", R"({"shortcutSets": [1, "", [], 4]})", false, nullptr},
      {"shortcut sets a short array", R"({"shortcutSets": [1, "", []]})", true, nullptr},
      {"two damaged workspaces",
       R"({"customWorkspaces": [{"name": "A", "dockingHidden": null, "docking": 3},
                                {"name": "B", "dockingHidden": [["x", 1], ["y", {}]]}]})",
       false,
       [](const UiState& u) {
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
         ASSERT_TRUE(u.docking);
         EXPECT_EQ(u.docking->json.value(), json::parse(R"({"panels": ["canvas", "pages", "layers"],
             "hidden": ["swatches", "color"], "expanded": false, "icons": [["links"]]})").value());
         EXPECT_EQ(u.floating, (std::vector<FloatingPanel>{{"tabs", {3.0f, 4.0f}}}));
       }},
      {"dock-only layout that fails to convert",
       R"({"docking": {"panels": ["pages", "broken"]}, "floating": [["pages", [1, 2]], ["tabs", [3, 4]]]})", false,
       [](const UiState& u) {
         EXPECT_FALSE(u.docking);
         EXPECT_EQ(u.floating.size(), 2u);
       }},
      {"current layout left alone", R"({"docking": {"panels": ["canvas", "pages"]}, "floating": [["pages", [1, 2]]]})",
       true,
       [](const UiState& u) {
         EXPECT_EQ(u.docking->json.value(), json::parse(R"({"panels": ["canvas", "pages"]})").value());
         EXPECT_EQ(u.floating.size(), 1u);
       }},
      {"dock-only layouts of saved workspaces",
       R"({"customWorkspaces": [{"name": "A", "docking": {"panels": ["broken"]}},
                                {"name": "B", "dockExpanded": true, "docking": {"panels": ["pages"]},
                                 "floating": [["pages", [1, 2]]]}]})",
       false,
       [](const UiState& u) {
         EXPECT_FALSE(u.custom_workspaces[0].docking);
         ASSERT_TRUE(u.custom_workspaces[1].docking);
         EXPECT_EQ(u.custom_workspaces[1].docking->json.value().at("expanded"), true);
         EXPECT_TRUE(u.custom_workspaces[1].floating.empty());
       }},
  };
}

TEST(ReadPreferences, RepairTableWithTheCleanFlag) {
  const auto seams = fake_seams();
  for (const auto& c : repair_cases()) {
    SCOPED_TRACE(c.name);
    auto r = read_preferences(c.text, seams);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->clean, c.clean);
    if (c.check) c.check(r->state);
  }
}

TEST(ReadPreferences, UntilTheDockingModelLandsEveryParsedLayoutIsKept) {
  auto r = read_preferences(R"({"docking": [1, {"a": null}], "dockingHidden": [["a", null], ["b", 7]],
                                "floating": [["pages", [1, 2]]]})");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(r->clean);
  EXPECT_EQ(r->state.docking->json.value(), json::parse(R"([1, {"a": null}])").value());
  EXPECT_EQ(r->state.docking_hidden.keys(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(r->state.floating.size(), 1u);
  // Still, what is not a [panel id, location] pair goes.
  auto pairs = read_preferences(R"({"dockingHidden": [["a", 1], ["b"]]})");
  ASSERT_TRUE(pairs);
  EXPECT_FALSE(pairs->clean);
}

TEST(ReadPreferences, FailuresGiveNoState) {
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
    if (*message) EXPECT_EQ(r.error().message, message);
    EXPECT_FALSE(r.error().message.empty());
  }
}

TEST(ReadPreferences, RepeatedKeysKeepTheLaterValue) {
  auto r = read_preferences(R"({"rulers": false, "language": "fr", "rulers": true, "pdfExport": {"bleed": true, "bleed": false}})");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(r->state.rulers);
  EXPECT_FALSE(r->state.pdf_export.bleed);
}

TEST(ReadPreferences, DepthAndByteLimits) {
  std::string deep = R"({"docking": )" + std::string(200, '[') + std::string(200, ']') + "}";
  EXPECT_FALSE(read_preferences(deep));
  std::string fits = R"({"docking": )" + std::string(100, '[') + std::string(100, ']') + "}";
  EXPECT_TRUE(read_preferences(fits));

  std::string text = R"({"language": ""})";
  text.resize(k_max_ui_json_bytes, ' ');
  auto at_cap = read_preferences(text);
  ASSERT_TRUE(at_cap) << at_cap.error().message;
  EXPECT_EQ(at_cap->state.language, "");
  text.push_back(' ');
  auto past = read_preferences(text);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message, "the interface state is longer than 16777216 bytes");
}

TEST(UiJsonText, RefusesATextPastTheCap) {
  UiState u;
  u.pending_urls.assign(17, std::string(std::size_t{1} << 20, 'u'));
  auto text = ui_json_text(u);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "the interface state is longer than 16777216 bytes");
  u.pending_urls.resize(15);
  EXPECT_TRUE(ui_json_text(u));
}

// [SECTION] Properties

rc::Gen<std::string> gen_text() {
  return rc::gen::container<std::string>(rc::gen::element('a', 'Z', '/', ' ', '.', '\\', '"', '\n'));
}
rc::Gen<std::string> gen_unicode_text() {
  return rc::gen::map(rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 6)), [](const std::vector<int>& picks) {
    static const char* const pieces[] = {"a", "Z", " ", "\u00e9", "\u4e2d", "\U0001f600"};
    std::string s;
    for (int p : picks) s += pieces[p];
    return s;
  });
}
rc::Gen<float> gen_float() {
  return rc::gen::map(rc::gen::arbitrary<std::int32_t>(), [](std::int32_t i) { return static_cast<float>(i) / 64.0f; });
}
rc::Gen<std::optional<std::array<float, 2>>> gen_pair() {
  return rc::gen::map(rc::gen::pair(rc::gen::arbitrary<bool>(), rc::gen::pair(gen_float(), gen_float())), [](auto p) {
    return p.first ? std::optional(std::array{p.second.first, p.second.second}) : std::nullopt;
  });
}
rc::Gen<StoredJson> gen_stored() {
  return rc::gen::map(rc::gen::pair(gen_text(), rc::gen::arbitrary<std::int64_t>()), [](auto p) {
    return StoredJson(json::Value{{"k", p.first}, {"n", p.second}, {"list", {1, 2.5, nullptr}}});
  });
}

UiState random_state() {
  UiState u;
  u.brightness = *rc::gen::element(Brightness::dark, Brightness::light, Brightness::high_contrast);
  u.screen_mode = *rc::gen::element(ScreenMode::normal, ScreenMode::slug, ScreenMode::presentation);
  u.rulers = *rc::gen::arbitrary<bool>();
  u.baseline_grid = *rc::gen::arbitrary<bool>();
  u.hidden_menu_items = *rc::gen::container<std::vector<std::string>>(gen_unicode_text());
  u.scripts = *rc::gen::container<std::vector<Script>>(
      rc::gen::map(rc::gen::pair(gen_text(), gen_unicode_text()), [](auto p) { return Script{p.first, p.second}; }));
  u.hidden_panels = *rc::gen::arbitrary<std::uint8_t>();
  u.pages_parents_height = *gen_pair();
  if (*rc::gen::arbitrary<bool>()) u.pages_panel.json = *gen_stored();
  if (*rc::gen::arbitrary<bool>()) {
    u.color_settings.emplace();
    u.color_settings->rgb = *gen_text();
    u.color_settings->bpc = false;
  }
  u.story_editor_size = *gen_float();
  u.language = *gen_text();
  u.pdf_export.marks_weight = *gen_text();
  u.pdf_export.spreads = *rc::gen::arbitrary<bool>();
  u.display_quality = *rc::gen::element(DisplayQuality::fast, DisplayQuality::high);
  u.ui_scale = *gen_float();
  // Blank texts are not stored, so only texts that are not blank come back.
  const auto keys = *rc::gen::container<std::vector<std::string>>(gen_unicode_text());
  for (const auto& key : keys) {
    auto texts = *rc::gen::container<std::vector<std::string>>(
        rc::gen::map(gen_unicode_text(), [](std::string t) { return "K" + t; }));
    texts.resize(std::min(texts.size(), k_max_binding_texts));
    u.shortcuts.insert(key, std::move(texts));
  }
  if (*rc::gen::arbitrary<bool>()) u.shortcut_sets.json = *gen_stored();
  u.dock_tab = *gen_text();
  u.floating = *rc::gen::container<std::vector<FloatingPanel>>(rc::gen::map(
      rc::gen::pair(gen_text(), gen_float()), [](auto p) { return FloatingPanel{p.first, {p.second, -p.second}}; }));
  if (*rc::gen::arbitrary<bool>()) u.docking = Layout{*gen_stored()};
  for (const auto& id : *rc::gen::container<std::vector<std::string>>(gen_text()))
    u.docking_hidden.insert(id, Location{*gen_stored()});
  u.dock_expanded = *rc::gen::arbitrary<bool>();
  if (*rc::gen::arbitrary<bool>()) u.icon_groups = *rc::gen::container<IconGroups>(rc::gen::container<std::vector<std::string>>(gen_text()));
  u.units = *rc::gen::element(geom::Unit::points, geom::Unit::ha, geom::Unit::inches_decimal);
  u.workspace = *gen_text();
  const auto workspaces = *rc::gen::inRange(0, 3);
  for (int i = 0; i < workspaces; ++i) {
    SavedWorkspace w;
    w.name = *gen_unicode_text();
    w.task_bar_pin = *gen_pair();
    w.keep_panels = *rc::gen::arbitrary<bool>();
    // A stale open panel would be cleared on reading; only the three that stay are drawn.
    if (*rc::gen::arbitrary<bool>()) w.open_panel = *rc::gen::element<std::string>("liquid", "buttons", "swatches");
    if (*rc::gen::arbitrary<bool>()) w.docking = Layout{*gen_stored()};
    if (*rc::gen::arbitrary<bool>()) w.hidden_menu_items = std::vector<std::string>{*gen_text()};
    u.custom_workspaces.push_back(std::move(w));
  }
  if (*rc::gen::arbitrary<bool>()) u.last_save_folder = *gen_unicode_text();
  u.ref_point = *rc::gen::arbitrary<std::uint8_t>();
  u.snap_zone = *rc::gen::map(rc::gen::arbitrary<std::int64_t>(), [](std::int64_t i) { return static_cast<double>(i) / 3.0; });
  u.smart_spacing = *rc::gen::arbitrary<bool>();
  u.task_bar_pin = *gen_pair();
  u.pending_urls = *rc::gen::container<std::vector<std::string>>(gen_unicode_text());
  return u;
}

RC_GTEST_PROP(UiStateProperties, RandomStatesWriteAndReadBackEqual, ()) {
  UiState u = random_state();
  clear_stale_open_panels(u);
  auto text = ui_json_text(u);
  RC_ASSERT(text.has_value());
  auto back = read_preferences(*text);
  RC_ASSERT(back.has_value());
  RC_ASSERT(back->clean);
  RC_ASSERT(back->state == u);
}

RC_GTEST_PROP(UiStateProperties, MutatedFilesFailOrReadAStateThatWritesBackReadable, ()) {
  const std::string valid = ui_json_text(kit::rich_state()).value();
  std::string text = valid;
  const auto edits = *rc::gen::inRange(1, 6);
  for (int i = 0; i < edits; ++i) {
    const auto at = *rc::gen::inRange<std::size_t>(0, text.size());
    const auto byte = *rc::gen::element<char>('{', '}', '[', ']', '"', ',', ':', 'n', '0', '9', '-', ' ', '\xff');
    switch (*rc::gen::inRange(0, 3)) {
      case 0: text[at] = byte; break;
      case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte); break;
      default: text.erase(at, 1);
    }
  }
  auto r = read_preferences(text, fake_seams());
  if (!r) {
    RC_ASSERT(!r.error().message.empty());
    return;
  }
  auto again = ui_json_text(r->state);
  RC_ASSERT(again.has_value());
  auto second = read_preferences(*again, fake_seams());
  RC_ASSERT(second.has_value());
  RC_ASSERT(second->state == r->state);
}

}  // namespace
}  // namespace vt::app_ui::state
