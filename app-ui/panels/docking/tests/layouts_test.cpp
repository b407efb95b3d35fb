// The panel registry's name lookups, the default layout and its cache, the check of stored
// layouts and the conversion of older dock-only ones, through the interface state's reader.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "base/json.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/panels/docking/layouts.h"
#include "app-ui/kit/panel_registry.h"
#include "app-ui/kit/state/read.h"
#include "app-ui/kit/state/ui_state.h"
#include "ui/docking/json.h"
#include "ui/docking/places.h"

namespace vt::app_ui::panel_docking {
namespace {

namespace dk = ui::docking;
namespace json = base::json;

TEST(PanelNames, NormalizeTable) {
  const std::pair<const char*, std::optional<std::string_view>> rows[] = {
      {"  TEXT WRAP \t", "textWrap"},
      {"separations preview", "separations"},
      {"separations", "separations"},
      {" LAYERS ", "layers"},
      {"Zoze Vuzeda", "flexLayout"},
      {"paragraph styles", "paragraphStyles"},
      {"Panel", std::nullopt},
      {"canvas", std::nullopt},
      {"tabs", std::nullopt},
      {"Tabs", std::nullopt},
      {"", std::nullopt},
      {" \t ", std::nullopt},
      {"text  wrap", std::nullopt},
  };
  for (const auto& [name, id] : rows) {
    SCOPED_TRACE(name);
    EXPECT_EQ(normalize(name), id);
  }
  // Lookups by exact id only.
  EXPECT_NE(find("textWrap"), nullptr);
  EXPECT_EQ(find("Layers"), nullptr);
  EXPECT_EQ(find("canvas"), nullptr);
  EXPECT_EQ(find("tabs"), nullptr);
}

TEST(PanelNames, KnownBeforePanels) {
  using P = dk::Placement;
  EXPECT_TRUE(known(P{P::Tab{}}));
  EXPECT_TRUE(known(P{P::Tab{"canvas"}}));
  EXPECT_TRUE(known(P{P::Tab{"layers"}}));
  EXPECT_FALSE(known(P{P::Tab{"Layers"}}));
  EXPECT_FALSE(known(P{P::Tab{"tabs"}}));
  EXPECT_TRUE(known(P{P::Split{dk::Zone::left}}));
}

TEST(PanelNames, PlacedTakesEachPanelOnce) {
  Placed placed;
  EXPECT_EQ(placed.take("Layers"), "layers");
  EXPECT_EQ(placed.take("layers"), std::nullopt);
  EXPECT_EQ(placed.take("nothing"), std::nullopt);
  EXPECT_EQ(placed.ids(), std::vector<std::string>{"layers"});

  const std::vector<std::string> names{"pages", "Layers", "no such panel"};
  Placed fresh;
  const auto g = fresh.group(names, 1);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->panels, (std::vector<std::string>{"pages", "layers"}));
  EXPECT_EQ(g->active, 1u);
  EXPECT_FALSE(g->height);
  EXPECT_FALSE(g->minimized);
  // The active name was placed before: the group starts at its first panel.
  const auto later = placed.group(names, 1);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->panels, std::vector<std::string>{"pages"});
  EXPECT_EQ(later->active, 0u);
  EXPECT_EQ(placed.group(names, 0), std::nullopt);
  EXPECT_EQ(Placed{}.group({}, 0), std::nullopt);
  // An active index past the list keeps the first.
  Placed third;
  EXPECT_EQ(third.group(names, 7)->active, 0u);
}

state::UiState english() {
  state::UiState u;
  u.language = "";
  return u;
}

std::filesystem::path testdata(std::string_view name) {
  return std::filesystem::path(VT_PANEL_TESTDATA) / name;
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

/// The layout's text against the golden file; with VT_UPDATE_GOLDENS set, the golden is written.
void expect_golden(const dk::Layout& layout, std::string_view name) {
  const std::string text = json::to_text(layout, json::Style::pretty) + "\n";
  if (std::getenv("VT_UPDATE_GOLDENS")) {
    std::ofstream(testdata(name), std::ios::binary) << text;
  }
  EXPECT_EQ(text, read_file(testdata(name))) << name;
}

TEST(DefaultLayout, DockTabAndOpenPanel) {
  state::UiState u = english();
  u.dock_tab = "pages";
  u.open_panel = "Swatches";
  const dk::Layout l = default_layout(u);
  ASSERT_TRUE(valid(l));
  const auto columns = dock_columns(l);
  ASSERT_EQ(columns.size(), 2u);
  // The expanded column: the first three panels (the dock tab active) and the open panel.
  ASSERT_EQ(columns[0]->groups.size(), 2u);
  EXPECT_EQ(columns[0]->groups[0].panels, (std::vector<std::string>{"properties", "pages", "layers"}));
  EXPECT_EQ(columns[0]->groups[0].active, 1u);
  EXPECT_EQ(columns[0]->groups[1].panels, std::vector<std::string>{"swatches"});
  EXPECT_EQ(columns[0]->groups[1].height, 260.0f);
  EXPECT_FALSE(columns[0]->iconic);
  // The icon column: the 18 default groups, the first without the open panel, and nothing else.
  ASSERT_EQ(columns[1]->groups.size(), 18u);
  EXPECT_TRUE(columns[1]->iconic);
  EXPECT_EQ(columns[1]->iconic_width, 37.0f);
  EXPECT_EQ(columns[1]->groups[0].panels, (std::vector<std::string>{"stroke", "color", "gradient"}));
  for (std::size_t k = 1; k < 18; ++k) EXPECT_EQ(columns[1]->groups[k].panels, default_icon_groups()[k]);
  // Expanded 260 beside a collapsed 37.
  const auto& split = std::get<dk::Split>(l.root->kind);
  EXPECT_EQ(split.size, dk::SplitSize::fixed_second(297.0f));
  EXPECT_EQ(std::get<dk::Tabs>(split.first->kind).panels, std::vector<std::string>{"canvas"});
  EXPECT_EQ(std::get<dk::Dock>(split.second->kind).side, dk::Side::end);
  EXPECT_TRUE(l.floating.empty());
  expect_golden(l, "default_dock_tab_pages_open_swatches.json");
}

TEST(DefaultLayout, SavedIconGroupsReplaceTheExpandedColumn) {
  state::UiState u = english();
  u.icon_groups = state::IconGroups{{"Layers", "nothing"}, {"nothing"}, {"swatches", "layers", "Color"}};
  u.open_panel = "swatches";
  u.dock_expanded = false;
  const dk::Layout l = default_layout(u);
  const auto columns = dock_columns(l);
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(columns[0]->iconic_width, 150.0f);
  ASSERT_EQ(columns[0]->groups.size(), 2u);
  EXPECT_EQ(columns[0]->groups[0].panels, std::vector<std::string>{"layers"});
  EXPECT_EQ(columns[0]->groups[1].panels, (std::vector<std::string>{"swatches", "color"}));
  // Panels no saved group names are nowhere; the layout is still an application layout.
  EXPECT_FALSE(l.contains("properties"));
  EXPECT_TRUE(valid(l));
  EXPECT_EQ(std::get<dk::Split>(l.root->kind).size, dk::SplitSize::fixed_second(150.0f));
  expect_golden(l, "default_icon_groups.json");
}

TEST(DefaultLayout, ColumnWidthsAndFloatingRecords) {
  state::UiState u = english();
  u.dock_expanded = false;
  u.floating = {{"layers", {40.0f, 50.0f}},
                {"swatches", {NAN, 10.0f}},
                {"tabs", {1.0f, 2.0f}},
                {"Layers", {3.0f, 4.0f}},
                {"Info", {5.0f, INFINITY}}};
  const dk::Layout l = default_layout(u);
  ASSERT_TRUE(valid(l));
  // Two collapsed default columns: 37 each.
  EXPECT_EQ(std::get<dk::Split>(l.root->kind).size, dk::SplitSize::fixed_second(74.0f));
  ASSERT_EQ(l.floating.size(), 1u);
  EXPECT_EQ(l.floating[0].panels(), std::vector<std::string_view>{"layers"});
  EXPECT_EQ(l.floating[0].rect, (dk::Bounds{40.0f, 50.0f, 280.0f, 360.0f}));
  EXPECT_EQ(l.floating[0].id, default_window_id("layers"));
  // A panel at a position that is not finite lands in its default icon group.
  const auto columns = dock_columns(l);
  EXPECT_EQ(columns[1]->groups[0].panels, (std::vector<std::string>{"stroke", "color", "swatches", "gradient"}));
  EXPECT_EQ(columns[1]->groups[10].panels, std::vector<std::string>{"info"});
  EXPECT_EQ(columns[0]->groups[0].panels, (std::vector<std::string>{"properties", "pages"}));
}

/// The window ids against Python's own hash of bytes (SipHash-1-3 with zero keys when the seed
/// is 0), over every registry id.
TEST(DefaultLayout, WindowIdsAgreeWithPython) {
  // Inside double quotes the shell keeps the backslashes, so Python reads \xff as the byte.
  std::string command = "PYTHONHASHSEED=0 /usr/bin/python3 -c \"import sys\nfor i in sys.argv[1:]:\n"
                        "    print(hash(b'vellumtrove-default-float\\xff' + i.encode() + b'\\xff') & (2**64-1) | 2**63)\"";
  for (const Panel& p : registry()) command += fmt::format(" {}", p.id);
  std::unique_ptr<FILE, int (*)(FILE*)> out(::popen(command.c_str(), "r"), ::pclose);
  ASSERT_TRUE(out);
  for (const Panel& p : registry()) {
    unsigned long long want = 0;
    ASSERT_EQ(std::fscanf(out.get(), "%llu", &want), 1) << p.id;
    EXPECT_EQ(default_window_id(p.id), want) << p.id;
  }
}

/// The equality of layouts leaves window ids out: these compare them too.
void expect_same(const dk::Layout& a, const dk::Layout& b) {
  EXPECT_EQ(a, b);
  ASSERT_EQ(a.floating.size(), b.floating.size());
  for (std::size_t k = 0; k < a.floating.size(); ++k) EXPECT_EQ(a.floating[k].id, b.floating[k].id);
}

TEST(LayoutOf, TwiceGivesTheSameLayoutWithoutRebuilding) {
  state::UiState u = english();
  u.floating = {{"pages", {10.0f, 20.0f}}, {"Links", {30.0f, 40.0f}}};
  const auto first = layout_of(u);
  const auto second = layout_of(u);
  expect_same(*first, *second);
  EXPECT_EQ(first.get(), second.get());
  expect_same(*first, default_layout(u));
  // A stored layout is read once per stored value.
  u.docking = stored(default_layout(english()));
  const auto a = layout_of(u), b = layout_of(u);
  EXPECT_EQ(a.get(), b.get());
  expect_same(*a, *typed(*u.docking));
  // Stored again, even an equal one, is read again.
  u.docking = stored(*a);
  EXPECT_NE(layout_of(u).get(), a.get());
}

/// However the inputs change between calls, the cached layout is the one built afresh.
RC_GTEST_PROP(LayoutOf, TheCacheIsNeverStale, ()) {
  state::UiState u = english();
  const std::vector<std::string> names{"pages", "Layers", "tabs", "swatches", "nothing", "info", "Color"};
  const auto name = [&] { return names[*rc::gen::inRange<std::size_t>(0, names.size())]; };
  const int steps = *rc::gen::inRange(1, 12);
  for (int s = 0; s < steps; ++s) {
    switch (*rc::gen::inRange(0, 7)) {
      case 0: u.floating.push_back({name(), {float(*rc::gen::inRange(0, 500)), 5.0f}}); break;
      case 1: if (!u.floating.empty()) u.floating.pop_back(); break;
      case 2: u.dock_tab = name(); break;
      case 3: u.open_panel = *rc::gen::arbitrary<bool>() ? std::optional<std::string>(name()) : std::nullopt; break;
      case 4: u.dock_expanded = !u.dock_expanded; break;
      case 5: u.icon_groups = *rc::gen::arbitrary<bool>() ? std::optional<state::IconGroups>({{name(), name()}}) : std::nullopt; break;
      case 6:
        u.docking = *rc::gen::arbitrary<bool>() ? std::optional<state::Layout>(stored(default_layout(u))) : std::nullopt;
        break;
    }
    const dk::Layout fresh = u.docking ? *typed(*u.docking) : default_layout(u);
    const auto cached = layout_of(u);
    RC_ASSERT(*cached == fresh);
    for (std::size_t k = 0; k < fresh.floating.size(); ++k) RC_ASSERT(cached->floating[k].id == fresh.floating[k].id);
  }
}

dk::Layout read(std::string_view text) { return dk::read_layout(text).value(); }

TEST(Valid, RejectionTable) {
  const std::string canvas_main = R"({"root": {"Tabs": {"panels": ["canvas", "layers"], "active": 0}}, "floating": []})";
  const std::pair<const char*, std::string> rejected[] = {
      {"canvas only in a floating window",
       R"({"root": {"Tabs": {"panels": ["layers"], "active": 0}}, "floating": [{"id": 7, "root": {"Tabs": {"panels": ["canvas"], "active": 0}}, "rect": [0, 0, 100, 100]}]})"},
      {"a title instead of an id", R"({"root": {"Tabs": {"panels": ["canvas", "Layers"], "active": 0}}, "floating": []})"},
      {"the float-only Tabs ruler", R"({"root": {"Tabs": {"panels": ["canvas", "tabs"], "active": 0}}, "floating": []})"},
      {"a panel of a newer version", R"({"root": {"Tabs": {"panels": ["canvas", "timeline"], "active": 0}}, "floating": []})"},
      {"no main tree", R"({"root": null, "floating": []})"},
      {"no canvas", R"({"root": {"Tabs": {"panels": ["layers"], "active": 0}}, "floating": []})"},
      {"a panel twice", R"({"root": {"Tabs": {"panels": ["canvas", "layers", "layers"], "active": 0}}, "floating": []})"},
      {"active tab out of range", R"({"root": {"Tabs": {"panels": ["canvas"], "active": 3}}, "floating": []})"},
  };
  for (const auto& [name, text] : rejected) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(valid(read(text)));
  }
  EXPECT_TRUE(valid(read(canvas_main)));
  EXPECT_TRUE(valid(default_layout(english())));
}

TEST(DockOnly, ColumnsOfSplits) {
  Placed placed;
  const dk::Layout vertical = read(R"({"root": {"Split": {"axis": "Vertical", "size": {"Ratio": 0.5},
      "first": {"Tabs": {"panels": ["pages", "Layers"], "active": 1}},
      "second": {"Tabs": {"panels": ["swatches"], "active": 0}}}}, "floating": []})");
  const auto v = dock_only_columns(*vertical.root, 0, placed);
  ASSERT_EQ(v.size(), 1u);
  ASSERT_EQ(v[0].size(), 2u);
  EXPECT_EQ(v[0][0].panels, (std::vector<std::string>{"pages", "layers"}));
  EXPECT_EQ(v[0][0].active, 1u);
  EXPECT_EQ(v[0][1].panels, std::vector<std::string>{"swatches"});

  Placed other;
  dk::Layout horizontal = vertical;
  std::get<dk::Split>(horizontal.root->kind).axis = dk::SplitAxis::horizontal;
  const auto h = dock_only_columns(*horizontal.root, 0, other);
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0].size(), 1u);
  EXPECT_EQ(h[1][0].panels, std::vector<std::string>{"swatches"});
  // Everything is placed now: nothing comes back a second time.
  EXPECT_TRUE(dock_only_columns(*horizontal.root, 0, other).empty());
  // Past the depth limit, nothing.
  Placed deep;
  EXPECT_TRUE(dock_only_columns(*vertical.root, 65, deep).empty());
  EXPECT_EQ(deep.ids().size(), 0u);

  // A stack keeps each entry's height, closed entries minimised; a dock keeps its groups' panels.
  Placed stacked;
  const dk::Layout stack = read(R"({"root": {"Split": {"axis": "Horizontal", "size": {"Ratio": 0.5},
      "first": {"Stack": {"entries": [{"panel": "info", "open": false, "height": 90}, {"panel": "bogus", "open": true}]}},
      "second": {"Dock": {"side": "End", "columns": [{"groups": [{"panels": ["links", "info"], "active": 1, "minimized": true, "height": 50}], "width": 200, "iconic": false}]}}}}, "floating": []})");
  const auto s = dock_only_columns(*stack.root, 0, stacked);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0][0].panels, std::vector<std::string>{"info"});
  EXPECT_TRUE(s[0][0].minimized);
  EXPECT_EQ(s[0][0].height, 90.0f);
  EXPECT_EQ(s[1][0].panels, std::vector<std::string>{"links"});
  EXPECT_FALSE(s[1][0].minimized);
  EXPECT_FALSE(s[1][0].height);
}

TEST(DockOnly, UnplacedTrees) {
  const dk::Layout l = read(R"({"root": {"Split": {"axis": "Vertical", "size": {"Ratio": 0.3},
      "first": {"Tabs": {"panels": ["pages"], "active": 0}},
      "second": {"Split": {"axis": "Horizontal", "size": {"Ratio": 0.5},
         "first": {"Tabs": {"panels": ["info", "links"], "active": 1}},
         "second": {"Stack": {"entries": [{"panel": "Layers", "open": false, "height": 40}]}}}}}}, "floating": []})");
  Placed placed;
  (void)placed.take("pages");
  const auto tree = unplaced_tree(*l.root, 0, placed);
  ASSERT_TRUE(tree);
  // The first side is gone, so the inner split stands alone, with its axis and size.
  const auto& split = std::get<dk::Split>(tree->kind);
  EXPECT_EQ(split.axis, dk::SplitAxis::horizontal);
  EXPECT_EQ(std::get<dk::Tabs>(split.first->kind), (dk::Tabs{{"info", "links"}, 1}));
  EXPECT_EQ(std::get<dk::Stack>(split.second->kind).entries,
            (std::vector<dk::StackEntry>{{"layers", false, 40.0f}}));
  EXPECT_FALSE(unplaced_tree(*l.root, 0, placed));
  EXPECT_FALSE(unplaced_tree(*l.root, 65, placed));
}

TEST(DockOnly, ConversionThroughTheStateReader) {
  // The older form: a dock tree of two columns, a window, a hidden panel and no canvas.
  const std::string file = R"({"dockExpanded": false, "floating": [["layers", [1, 2]], ["tabs", [3, 4]]],
      "dockingHidden": [["swatches", {"placement": {"Split": "Left"}}]],
      "docking": {"root": {"Split": {"axis": "Horizontal", "size": {"Ratio": 0.5},
          "first": {"Tabs": {"panels": ["pages"], "active": 0}},
          "second": {"Tabs": {"panels": ["links", "Info"], "active": 1}}}},
        "floating": [{"id": 9, "root": {"Tabs": {"panels": ["Pages", "story"], "active": 0}}, "rect": [5, 6, 200, 300]}]}})";
  auto r = state::read_preferences(file, docking_seams());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(r->clean);
  ASSERT_TRUE(r->state.docking);
  const dk::Layout l = *typed(*r->state.docking);
  EXPECT_TRUE(valid(l));
  const auto columns = dock_columns(l);
  ASSERT_EQ(columns.size(), 3u);
  // Reversed, 260 wide and collapsed as the flag says, then the icon column.
  EXPECT_EQ(columns[0]->groups[0].panels, (std::vector<std::string>{"links", "info"}));
  EXPECT_EQ(columns[0]->groups[0].active, 1u);
  EXPECT_EQ(columns[1]->groups[0].panels, std::vector<std::string>{"pages"});
  for (int k : {0, 1}) {
    EXPECT_EQ(columns[k]->width, 260.0f);
    EXPECT_TRUE(columns[k]->iconic);
    EXPECT_EQ(columns[k]->iconic_width, 37.0f);
  }
  // The window keeps its rectangle and only its unplaced panels; the hidden panel is claimed.
  ASSERT_EQ(l.floating.size(), 1u);
  EXPECT_EQ(l.floating[0].panels(), std::vector<std::string_view>{"story"});
  EXPECT_EQ(l.floating[0].rect, (dk::Bounds{5, 6, 200, 300}));
  EXPECT_FALSE(l.contains("swatches"));
  EXPECT_TRUE(l.contains("properties"));
  EXPECT_EQ(r->state.floating, (std::vector<state::FloatingPanel>{{"tabs", {3.0f, 4.0f}}}));

  // One that fails validation is dropped whole and the file is not clean.
  const std::string broken = R"({"floating": [["layers", [1, 2]]], "docking": {"root": {"Tabs": {"panels": ["pages", "pages"], "active": 0}}, "floating": []}})";
  auto b = state::read_preferences(broken, docking_seams());
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->clean);
  EXPECT_FALSE(b->state.docking);
  EXPECT_EQ(b->state.floating.size(), 1u);
  // A current layout is left as it was, valid or not: the frame's repair judges it.
  const std::string newer = R"({"docking": {"root": {"Tabs": {"panels": ["canvas", "timeline"], "active": 0}}, "floating": []}})";
  auto n = state::read_preferences(newer, docking_seams());
  ASSERT_TRUE(n);
  EXPECT_TRUE(n->clean);
  EXPECT_TRUE(n->state.docking);
  EXPECT_FALSE(stored_layout_valid(n->state));
}

}  // namespace
}  // namespace vt::app_ui::panel_docking
