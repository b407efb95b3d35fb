// The panel menu over a recording stand-in of the toolkit's menu: which entries it offers and
// greys out for the layout at hand, what each chosen entry runs, "Group with" and its two steps,
// failures on the status line and the menu closing in every case.

#include "app-ui/panels/docking/tests/docking_kit.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/panels/docking/menus.h"
#include "app-ui/kit/panel_registry.h"
#include "app-ui/panels/docking/show.h"
#include "app-ui/panels/docking/transaction.h"

namespace vt::app_ui::panel_docking {
namespace {

using namespace testing;

/// What the menu drew, one line per call ("(label)" for a disabled entry, "---" a separator,
/// "> label" a sub-menu), choosing the entry labelled `choose` and the list row `pick`.
struct RecordingMenu final : MenuBody {
  std::vector<std::string> lines;
  std::vector<std::string> listed;
  float list_height = 0.0f;
  std::string choose;
  std::optional<std::string> pick;
  bool open_sub_menus = false;
  int closed = 0;

  void separator() override { lines.emplace_back("---"); }
  bool entry(std::string_view label, bool enabled) override {
    lines.push_back(enabled ? std::string(label) : fmt::format("({})", label));
    return enabled && label == choose;
  }
  void sub_menu(std::string_view, std::string_view label, const std::function<void()>& contents) override {
    lines.push_back(fmt::format("> {}", label));
    if (open_sub_menus) contents();
  }
  std::optional<std::size_t> list(std::span<const std::string> labels, float max_height) override {
    listed.assign(labels.begin(), labels.end());
    list_height = max_height;
    if (!pick) return std::nullopt;
    const auto it = std::ranges::find(labels, *pick);
    return it == labels.end() ? std::nullopt : std::optional<std::size_t>(std::size_t(it - labels.begin()));
  }
  void close() override { ++closed; }
};

/// The canvas, a stack of an open "info" over a closed "links", and an end dock of an expanded
/// column [pages, layers] over [properties] beside a collapsed one [swatches, color].
constexpr std::string_view k_fixture = R"({"root": {"Split": {"axis": "Horizontal", "size": {"FixedSecond": 560},
    "first": {"Split": {"axis": "Horizontal", "size": {"FixedSecond": 200},
      "first": {"Tabs": {"panels": ["canvas"], "active": 0}},
      "second": {"Stack": {"entries": [{"panel": "info", "open": true}, {"panel": "links", "open": false}]}}}},
    "second": {"Dock": {"side": "End", "columns": [
      {"groups": [{"panels": ["pages", "layers"], "active": 0}, {"panels": ["properties"], "active": 0}], "width": 260},
      {"groups": [{"panels": ["swatches", "color"], "active": 0}], "width": 260, "iconic": true}]}}}},
    "floating": []})";

struct Menus : Connected {
  explicit Menus(std::string_view layout = k_fixture) : Connected(layout) {}
  RecordingMenu menu(std::string_view panel, std::string choose = {}) {
    RecordingMenu m;
    m.choose = std::move(choose);
    three_line_menu(app(), m, panel);
    return m;
  }
};

using Lines = std::vector<std::string>;
const Lines k_common{"Close", "Close Tab Group", "(Minimize)", "---", "Collapse to Icons", "---", "Float Panel",
                     "> Group with"};

Lines with(Lines lines, std::string_view from, std::string_view to) {
  std::ranges::replace(lines, std::string(from), std::string(to));
  return lines;
}

TEST(PanelMenu, EntriesFollowTheLayout) {
  {
    Menus m;
    // A tab group of the dock; the Pages panel has no entries of its own yet.
    EXPECT_EQ(m.menu("pages").lines, k_common);
    EXPECT_EQ(m.menu("Layers").lines, k_common);
    // The open stack entry can be minimised; the closed one cannot.
    EXPECT_EQ(m.menu("info").lines, with(k_common, "(Minimize)", "Minimize"));
    EXPECT_EQ(m.menu("links").lines, k_common);
    // An unknown name draws nothing.
    EXPECT_TRUE(m.menu("nope").lines.empty());
    // After "Float Panel" the same panel's menu offers "Dock Panel".
    RecordingMenu floated = m.menu("layers", "Float Panel");
    EXPECT_EQ(floated.closed, 1);
    ASSERT_TRUE(floating(m.layout(), "layers"));
    Lines docked = k_common;
    docked.insert(docked.end() - 1, "Dock Panel");
    EXPECT_EQ(m.menu("layers").lines, docked);
    // With every dock column collapsed to icons, "Collapse to Icons" is greyed out.
    m.ok("window.panel.iconic", R"({"panel": "pages", "iconic": true})");
    EXPECT_EQ(m.menu("pages").lines, with(k_common, "Collapse to Icons", "(Collapse to Icons)"));
  }
  {  // No dock column at all.
    Menus m(R"({"root": {"Split": {"axis": "Horizontal", "size": {"FixedSecond": 200},
        "first": {"Tabs": {"panels": ["canvas"], "active": 0}}, "second": {"Tabs": {"panels": ["pages"], "active": 0}}}},
        "floating": []})");
    EXPECT_EQ(m.menu("pages").lines, with(k_common, "Collapse to Icons", "(Collapse to Icons)"));
  }
}

TEST(PanelMenu, EachEntryRunsItsCommandAndCloses) {
  using Check = bool (*)(const dk::Layout&);
  struct Case {
    const char* panel;
    const char* entry;
    Check check;
  };
  const Case cases[] = {
      {"layers", "Close", [](const dk::Layout& l) { return !l.contains("layers") && l.contains("pages"); }},
      {"layers", "Close Tab Group", [](const dk::Layout& l) { return !l.contains("layers") && !l.contains("pages"); }},
      {"info", "Minimize", [](const dk::Layout& l) { return l.panel_state("info") == dk::PanelState::hidden; }},
      {"pages", "Collapse to Icons",
       [](const dk::Layout& l) { return std::ranges::all_of(dock_columns(l), [](const dk::Column* c) { return c->iconic; }); }},
      {"properties", "Float Panel", [](const dk::Layout& l) { return floating(l, "properties"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}: {}", c.panel, c.entry));
    Menus m;
    m.st().status = "before";
    const RecordingMenu r = m.menu(c.panel, c.entry);
    EXPECT_TRUE(c.check(m.layout())) << base::json::to_value(m.layout()).dump();
    EXPECT_EQ(r.closed, 1);
    EXPECT_EQ(m.st().status, "before");
  }
  // "Dock Panel" returns a floated panel to its place.
  Menus m;
  const dk::Layout before = m.layout();
  (void)m.menu("properties", "Float Panel");
  const RecordingMenu docked = m.menu("properties", "Dock Panel");
  EXPECT_EQ(docked.closed, 1);
  EXPECT_EQ(m.layout(), before);
  // A failure goes to the status line, changes nothing and closes the menu too.
  Menus broken(R"({"root": {"Tabs": {"panels": ["pages"], "active": 0}}, "floating": []})");
  const std::string saved = broken.ui_json();
  const RecordingMenu failed = broken.menu("pages", "Close");
  EXPECT_EQ(failed.closed, 1);
  EXPECT_EQ(broken.st().status, k_invalid_saved_layout);
  EXPECT_EQ(broken.ui_json(), saved);
}

TEST(PanelMenu, GroupWithListsTheOtherPanelsTranslated) {
  Menus m;
  m.app().seams.tr = [](std::string_view, std::string_view english) { return fmt::format("‹{}›", english); };
  RecordingMenu r;
  r.open_sub_menus = true;
  three_line_menu(m.app(), r, "layers");
  EXPECT_EQ(r.lines.back(), "> ‹Group with›");
  EXPECT_EQ(r.lines.front(), "‹Close›");
  Lines want;
  for (const Panel& p : registry())
    if (p.id != "layers") want.push_back(fmt::format("‹{}›", p.title));
  EXPECT_EQ(r.listed, want);
  EXPECT_EQ(r.listed.size(), 40u);
  EXPECT_EQ(r.list_height, 360.0f);
  EXPECT_EQ(r.closed, 0);
}

TEST(PanelMenu, GroupWithShowsThePanelThenMovesIntoItsGroup) {
  {  // A closed panel is shown first, then the menu's panel leaves its own group to join it.
    Menus m;
    ASSERT_FALSE(m.layout().contains("textWrap"));
    RecordingMenu r;
    r.pick = "Text Wrap";
    panel_menu(m.app(), r, "Properties");
    EXPECT_TRUE(grouped(m.layout(), "properties", "textWrap")) << base::json::to_value(m.layout()).dump();
    EXPECT_EQ(r.closed, 1);
  }
  // The two steps with either refused: the runner's docking answers are wrapped.
  struct Case {
    const char* refused;
    std::vector<std::string> ran;
    bool shown;
  };
  const Case cases[] = {
      {"window.panel.activate", {"window.panel.activate"}, false},
      {"window.panel.move", {"window.panel.activate", "window.panel.move"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    Menus m;
    std::vector<std::string> ran;
    auto real = m.app().seams.panel_docking;
    m.app().seams.panel_docking = [&, real](VellumtroveApp& app, std::string_view id, Json& params)
        -> std::optional<std::expected<Json, std::string>> {
      ran.emplace_back(id);
      if (id == c.refused) return std::unexpected(std::string("refused here"));
      return real(app, id, params);
    };
    RecordingMenu r;
    r.pick = "Text Wrap";
    panel_menu(m.app(), r, "properties");
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(m.st().status, "refused here");
    EXPECT_EQ(r.closed, 1);
    // A failed move keeps the panel the first step showed.
    EXPECT_EQ(m.layout().panel_state("textWrap") == dk::PanelState::showing, c.shown);
    EXPECT_FALSE(grouped(m.layout(), "properties", "textWrap"));
  }
}

/// A tree of `n` (odd) nodes of splits over empty tab groups, balanced so it stays shallow.
dk::Node filler(std::size_t n) {
  if (n <= 1) return dk::Node(dk::Tabs{});
  const std::size_t left = ((n - 1) / 2) | 1;
  return dk::Node(dk::Split(dk::SplitAxis::horizontal, dk::SplitSize::ratio(0.5f), filler(left), filler(n - 1 - left)));
}

// The "Minimize" check gives up after 8,192 nodes of the walk.
TEST(PanelMenu, MinimizeWalkStopsAtItsBound) {
  const dk::Node stack(dk::Stack{{{"info", true, std::nullopt}}});
  // The stack is the walk's 8,192nd node: root, 8,189 filler nodes, the inner split, the stack.
  dk::Layout at_bound;
  at_bound.root = dk::Node(dk::Split(dk::SplitAxis::horizontal, dk::SplitSize::ratio(0.5f), filler(8189),
                                     dk::Node(dk::Split(dk::SplitAxis::horizontal, dk::SplitSize::ratio(0.5f), stack,
                                                        dk::Node(dk::Tabs{})))));
  EXPECT_TRUE(open_stack_entry(at_bound, "info"));
  // One node later it counts as not found.
  dk::Layout past;
  past.root = dk::Node(dk::Split(dk::SplitAxis::horizontal, dk::SplitSize::ratio(0.5f), filler(8191), stack));
  EXPECT_FALSE(open_stack_entry(past, "info"));
  // Docks and tab groups are not entered: a dock's panel is no stack entry.
  dk::Layout docked;
  dk::Column column;
  column.groups.push_back(dk::Group{{"info"}, 0, false, std::nullopt});
  column.width = 260;
  docked.root = dk::Node(dk::Dock{dk::Side::end, {column}});
  EXPECT_FALSE(open_stack_entry(docked, "info"));
}

}  // namespace
}  // namespace vt::app_ui::panel_docking
