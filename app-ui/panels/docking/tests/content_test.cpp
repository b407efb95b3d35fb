// The host's answers to the docking surface, the panel bodies and the float-only windows, on a
// real main-window object: headless, on the Null toolkit and on a headless ImGui context.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "base/json.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/panels/docking/content.h"
#include "app-ui/panels/docking/layouts.h"
#include "app-ui/kit/panel_registry.h"
#include "app-ui/panels/docking/show.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/state/read.h"
#include "app-ui/tests/app_kit.h"
#include "format/atomic.h"
#include "shell/tests/temp_env.h"
#include "ui/access.h"
#include "ui/docking/json.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::panel_docking {
namespace {

namespace dk = ui::docking;
using ui::testing::Harness;

// Two toolkits live here: `f.tk`, which takes drawing outside any frame, and `h.tk`, which runs
// real ImGui frames. A test must look up rects and access nodes on the toolkit it drew with.
struct Host {
  kit::AppFixture f;
  dock::BodyTable bodies;
  Harness h;
  Host() { f.app->state.language = ""; }
  VellumtroveApp& app() { return *f.app; }
  template <class Draw>
  void frame(std::vector<ui::InputEvent> events, Draw draw) {
    // The area is built inside the callback, so `draw` gets a fresh 800 by 600 region on each
    // frame and nothing it used up in the last frame carries over.
    h.frame(std::move(events), [&] {
      ui::Area area{h.tk, {{0, 0}, {800, 600}}};
      draw(area);
    });
  }
};

TEST(PanelContent, AnswersByExactId) {
  Host host;
  PanelContent content(host.app(), host.bodies);
  // Labels are looked up by exact, case-sensitive id. An id without a row, such as "canvas" or the
  // title "Layers", comes back unchanged instead of failing.
  EXPECT_EQ(content.logical_label("textWrap"), "Text Wrap");
  EXPECT_EQ(content.logical_label("canvas"), "canvas");
  EXPECT_EQ(content.logical_label("Layers"), "Layers");
  // Only the canvas has its own minimum; an id nobody registered gets the same 220 by 80 as
  // "layers".
  const std::pair<std::string_view, dk::Extent> mins[] = {
      {"canvas", {200, 120}}, {"layers", {220, 80}}, {"no such panel", {220, 80}}};
  for (const auto& [id, min] : mins) {
    const dk::Limits l = content.limits(id);
    EXPECT_EQ(l.min, min) << id;
    EXPECT_EQ(l.max, (dk::Extent{1'000'000, 1'000'000})) << id;
  }
  // The canvas refuses all five operations, which keeps it in place, while an unknown id is
  // allowed every one of them.
  EXPECT_EQ(content.permissions("canvas"), (dk::Permissions{false, false, false, false, false}));
  const dk::Permissions all = content.permissions("no such panel");
  EXPECT_TRUE(all.movable && all.floatable && all.closable && all.tab_target && all.split_target);
  // "Pages" differs from "pages" only in case, yet it misses the 300 by 420 row and falls to 280
  // by 360, the size "stroke" gets too.
  const std::pair<std::string_view, dk::Extent> sizes[] = {
      {"pages", {300, 420}}, {"properties", {300, 420}}, {"dataMerge", {320, 400}},
      {"glyphs", {320, 400}}, {"paragraphStyles", {290, 340}}, {"stroke", {280, 360}}, {"Pages", {280, 360}}};
  for (const auto& [id, size] : sizes) EXPECT_EQ(content.floating_size(id), size) << id;
  EXPECT_EQ(content.group_header_width({}, 0, false, 100.0f), 24.0f);
}

// A title in right-to-left script is drawn in display order with its letters shaped; the logical
// form stays what scripts and the panel's identity read.
TEST(PanelContent, TitlesAreDrawnInTheirShownForm) {
  Host host;
  host.app().toolkit = &host.h.tk;  // shaping lays the text out through the toolkit's cache
  PanelContent content(host.app(), host.bodies);
  const dk::DockStyle style;
  EXPECT_EQ(content.label("book", style), "Book");
  host.app().state.language = "ar";
  const std::string logical = content.logical_label("book");
  // Stops here if the name came back in English, since the comparisons below would then say
  // nothing about right-to-left text.
  ASSERT_NE(logical, "Book") << "the Arabic catalogue names the Book panel";
  // Both checks are needed: equality with `rtl::shown` alone would also hold if shaping returned
  // its input untouched.
  EXPECT_NE(content.label("book", style), logical);
  EXPECT_EQ(content.label("book", style), rtl::shown(host.app().toolkit, logical));
}

TEST(PanelContent, StyleTextsAreTheHostsTranslated) {
  // `tr` maps a text key to an optional translation; an empty answer means the host has no text
  // for that key.
  const auto tr = dock_style("");
  std::size_t answered = 0;
  for (const auto& [field, key] : dk::dock_text_keys()) {
    if (tr(key)) ++answered;
  }
  // Exactly one key may go unanswered, the "dock.floatHint" checked next. A key added to the
  // docking texts without a host translation raises the size but not the count, and fails here.
  EXPECT_EQ(answered, dk::dock_text_keys().size() - 1);
  EXPECT_EQ(tr("dock.floatHint"), std::nullopt);
  EXPECT_EQ(tr("dock.movePanelTo"), "Group with");
  EXPECT_EQ(tr("dock.collapseColumn"), "Collapse to Icons");
  const dk::DockStyle s = dk::DockStyle{}.localized(tr);
  EXPECT_EQ(s.texts.close_panel, "Close");
  // Localizing must leave this hint at the style's built-in text while the close label above takes
  // the host's.
  EXPECT_EQ(s.texts.undock_hint, dk::DockStyle{}.texts.undock_hint);
}

/// Vertices the toolkit's current window holds.
int vertices() { return ImGui::GetCurrentWindow()->DrawList->VtxBuffer.Size; }

TEST(PanelContent, IconsOnlyForExactRegistryIds) {
  Host host;
  PanelContent content(host.app(), host.bodies);
  std::vector<std::pair<std::string, int>> painted;
  host.frame({}, [&](ui::Area&) {
    for (std::string_view id : {"layers", "Layers", "canvas", "tabs"}) {
      // The buffer belongs to the whole window and keeps growing during the frame, so an icon's
      // own output is the difference around its call. With 40 vertices before and 52 after, the
      // icon painted 12.
      const int before = vertices();
      ui::Area where{host.h.tk, {{10, 10}, {30, 30}}};
      content.paint_icon(id, where);
      painted.emplace_back(id, vertices() - before);
    }
  });
  EXPECT_GT(painted[0].second, 0);
  // Starts at 1 because entry 0 is "layers", the one id expected to paint. The wrong case, the
  // canvas and the float-only "tabs" must add no vertices.
  for (std::size_t k = 1; k < painted.size(); ++k) EXPECT_EQ(painted[k].second, 0) << painted[k].first;
}

TEST(PanelContent, GroupHeaderButtonOnlyForKnownPanels) {
  Host host;
  PanelContent content(host.app(), host.bodies);
  const std::vector<dk::PanelId> known_panels{"layers"}, unknown{"timeline"};
  const ui::Rect header{{100, 100}, {124, 127}};
  // `rects::previous` answers from an earlier frame, so the headers are drawn twice before it is
  // asked.
  for (int pass = 0; pass < 2; ++pass)
    host.frame({}, [&](ui::Area& a) {
      // Both headers share one rectangle; only the panel name inside the dock id tells their
      // buttons apart in the lookups below.
      content.group_header(a, unknown, 0, false, header);
      content.group_header(a, known_panels, 0, false, header);
    });
  EXPECT_TRUE(ui::rects::previous(host.h.tk, ui::dock_id(area_id(), "panel-menu", "layers")));
  EXPECT_FALSE(ui::rects::previous(host.h.tk, ui::dock_id(area_id(), "panel-menu", "timeline")));
}

/// Every registry panel and the Tabs ruler draw something: their title, for assistive technology
/// too. An id in no row draws the Info row.
TEST(PanelBodies, EveryRowDrawsItsTitle) {
  Host host;
  std::vector<std::string> ids;
  for (const Panel& p : registry()) ids.emplace_back(p.id);
  ids.emplace_back("tabs");
  // Ties the table to the registry: a panel registered without a matching row count stops the test
  // here.
  ASSERT_EQ(ids.size(), dock::BodyTable::k_rows);
  for (const std::string& id : ids) {
    ui::Area area{host.f.tk, {{0, 0}, {200, 200}}};
    dock::panel_body(host.bodies, host.app(), area, id);
    const auto node = ui::access::node(host.f.tk, ui::dock_id(area_id(), "panel-body", id));
    ASSERT_TRUE(node) << id;
    const Panel* row = find(id);
    // `find` gives null for "tabs", which is not in the registry, so its title is spelled out.
    EXPECT_EQ(node->label, row ? row->title : "Tabs") << id;
    // Drawing a row does not mark it built; only `set` with a known id does, as "info" shows
    // below.
    EXPECT_FALSE(host.bodies.built(id));
  }
  // Other ids, "info" among them, draw the Info row.
  std::vector<std::string> drawn;
  ASSERT_TRUE(host.bodies.set("info", [&](AppCore&, ui::Area&) { drawn.emplace_back("info"); }));
  EXPECT_FALSE(host.bodies.set("Info", [](AppCore&, ui::Area&) {}));
  EXPECT_TRUE(host.bodies.built("info"));
  for (std::string_view id : {"info", "timeline", "canvas"}) {
    ui::Area area{host.f.tk, {{0, 0}, {200, 200}}};
    dock::panel_body(host.bodies, host.app(), area, id);
  }
  // One call for each of the three ids: "timeline" and "canvas" both end in the body set for
  // "info".
  EXPECT_EQ(drawn.size(), 3u);
  EXPECT_TRUE(dock::float_only("tabs"));
  EXPECT_FALSE(dock::float_only("Tabs"));
  EXPECT_TRUE(dock::scrolls_itself("pages"));
  EXPECT_FALSE(dock::scrolls_itself("layers"));
}

TEST(PanelBodies, PagesRegionIsClamped) {
  Host host;
  float height = 0.0f;
  host.bodies.set("pages", [&](AppCore&, ui::Area& a) { height = a.remaining.height(); });
  // Pairs of the height asked for and the height the body receives, held between 160 and 560: 100
  // is raised to 160, 300 passes, 900 is cut to 560, although the area itself is 2000 high.
  const std::pair<float, float> rows[] = {{100.0f, 160.0f}, {300.0f, 300.0f}, {900.0f, 560.0f}};
  for (const auto& [greatest, want] : rows) {
    ui::Area area{host.f.tk, {{0, 0}, {300, 2000}}};
    dock::scrolled_body(host.bodies, host.app(), area, "pages", greatest);
    EXPECT_EQ(height, want) << greatest;
  }
}

/// The ImGui window of the float-only panel, when the last frame drew one.
ImGuiWindow* tabs_window() {
  // ImGui takes a window's identity from the "###" part, so the visible title before it is ignored
  // here. The list also keeps windows from earlier frames, and without the `Active` test a closed
  // window would still be found.
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (std::string_view(w->Name).ends_with("###floating_panel/tabs") && w->Active) return w;
  return nullptr;
}

TEST(FloatOnlyWindows, TabsWindowOpensFollowsAndCloses) {
  Host host;
  auto& floating = host.app().state.floating;
  // Three records, of which only the exact id "tabs" may open a window: "Tabs" is a title, and
  // "layers" is not float-only.
  floating = {{"Tabs", {10, 10}}, {"tabs", {100, 120}}, {"layers", {5, 5}}};
  const auto frame = [&](std::vector<ui::InputEvent> events = {}) {
    host.frame(std::move(events), [&](ui::Area& a) { dock::float_only_windows(host.bodies, host.app(), a); });
  };
  frame();
  frame();
  ImGuiWindow* w = tabs_window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Pos.x, 100.0f);
  EXPECT_EQ(w->Size.x, dock::k_float_window_width);
  // The title alone names no window; the other records stay as they were.
  EXPECT_EQ(floating.size(), 3u);
  const auto close = ui::rects::previous(host.h.tk, ui::dock_id(area_id(), "fclose", "tabs"));
  ASSERT_TRUE(close);
  // Aims at the centre of the close button as it was last drawn.
  const ui::Vec2 at{(close->min.x + close->max.x) / 2, (close->min.y + close->max.y) / 2};
  // Move, press and release each get their own frame, so the button is hovered before it is
  // pressed and pressed before it is released.
  frame({ui::testing::move_to(at)});
  frame({ui::testing::press(at)});
  frame({ui::testing::release(at)});
  EXPECT_EQ(floating, (std::vector<state::FloatingPanel>{{"Tabs", {10, 10}}, {"layers", {5, 5}}}));
  // The window may still have been drawn in the frame that handled the release; one more frame
  // without its record shows it gone.
  frame();
  EXPECT_EQ(tabs_window(), nullptr);
}

TEST(Repair, AnUnusableStoredLayoutGivesWayToTheDefault) {
  Host host;
  VellumtroveApp& app = host.app();
  // This text reads as a layout, so `value()` succeeds; it is the unregistered "timeline" panel
  // that makes it unusable.
  app.state.docking = stored(dk::read_layout(R"({"root": {"Tabs": {"panels": ["canvas", "timeline"], "active": 0}}, "floating": []})").value());
  app.state.docking_hidden.insert("layers", state::Location{state::StoredJson(base::json::Value{{"placement", {{"Split", "Left"}}}})});
  EXPECT_TRUE(repair(app));
  EXPECT_FALSE(app.state.docking);
  EXPECT_EQ(app.state.status, "Invalid panel layout; restored the default dock");
  // The hidden-panel memory stays.
  EXPECT_TRUE(app.state.docking_hidden.contains_key("layers"));
  // With the stored layout cleared there is nothing left to repair, so a second call reports no
  // change.
  EXPECT_FALSE(repair(app));
  // A value that does not read as a layout at all goes the same way; a valid one stays.
  app.state.docking = state::Layout{state::StoredJson(base::json::Value{{"tree", 1}})};
  EXPECT_TRUE(repair(app));
  app.state.docking = stored(default_layout(app.state));
  EXPECT_FALSE(repair(app));
  EXPECT_TRUE(app.state.docking);
}

/// The frame draws the default workspace around the canvas: the canvas body and the panels of
/// the expanded column.
TEST(Show, DefaultWorkspaceAroundTheCanvas) {
  Host host;
  std::vector<std::string> drawn;
  // The id is copied into each body because the loop variable is gone by the time the frames run.
  for (const Panel& p : registry())
    host.bodies.set(p.id, [&drawn, id = std::string(p.id)](AppCore&, ui::Area&) { drawn.push_back(id); });
  for (int k = 0; k < 3; ++k)
    host.frame({}, [&](ui::Area& a) { show(host.app(), host.bodies, a); });
  EXPECT_NE(std::ranges::find(drawn, "properties"), drawn.end());
  // `drawn` is never cleared between frames, so this holds for all three of them.
  EXPECT_EQ(std::ranges::find(drawn, "pages"), drawn.end());
  // Drawing the default must not store it; the field stays empty until a layout is committed.
  EXPECT_FALSE(host.app().state.docking);
}

/// ui.json keeps a committed layout and the hidden map byte for byte through the atomic writer.
TEST(UiJson, CommittedLayoutRoundTrip) {
  shell::testing::TempDir dir;
  state::UiState u;
  dk::Layout l = default_layout(u);
  ASSERT_TRUE(l.apply(dk::Action{dk::Action::Float{"layers", {30, 40, 300, 200}}}));
  u.docking = stored(l);
  u.docking_hidden.insert("swatches", state::Location{state::StoredJson(base::json::to_value(l.location("pages").value()))});
  const auto text = state::ui_json_text(u);
  ASSERT_TRUE(text) << text.error();
  const auto path = dir.path() / "ui.json";
  ASSERT_TRUE(format::atomic_write(path, std::string_view(*text)));
  // Binary mode keeps line endings untranslated, which the byte comparison below depends on.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  auto back = state::read_preferences(bytes, docking_seams());
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_TRUE(back->clean);
  const auto again = state::ui_json_text(back->state);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, bytes);
  // Cuts one top-level entry out of the text, from its key to the next key indented by exactly two
  // spaces; nested keys sit deeper and do not match. For the last entry the second search finds
  // nothing and the cut runs to the end. A missing key gives an empty string.
  const auto section = [](const std::string& t, std::string_view key) {
    const std::size_t at = t.find(fmt::format("\n  \"{}\": ", key));
    return at == std::string::npos ? std::string() : t.substr(at, t.find("\n  \"", at + 1) - at);
  };
  // Checked before the comparisons, because two missing sections would compare equal.
  EXPECT_FALSE(section(bytes, "docking").empty());
  EXPECT_FALSE(section(bytes, "dockingHidden").empty());
  EXPECT_EQ(section(*again, "docking"), section(bytes, "docking"));
  EXPECT_EQ(section(*again, "dockingHidden"), section(bytes, "dockingHidden"));
  // The stored layout comes back as the one committed, window ids included.
  const dk::Layout read_back = *typed(*back->state.docking);
  EXPECT_EQ(read_back, l);
  // Layout equality leaves out floating window ids, so the id needs its own check.
  EXPECT_EQ(read_back.floating.at(0).id, l.floating.at(0).id);
}

}  // namespace
}  // namespace vt::app_ui::panel_docking
