// The docking as the control channel sees it: the inspection's object, the regions of the last
// frame, and closing the current panel, directly and through "ui.docking" and "ui.set".

#include "base/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app-ui/panels/docking/docking_report.h"
#include "app-ui/panels/docking/show.h"
#include "app-ui/panels/docking/tests/docking_kit.h"
#include "app-ui/panels/docking/transaction.h"
#include "ui/docking/hits.h"
#include "ui/docking/surface.h"
#include "ui/ids.h"

namespace vt::app_ui::panel_docking {
namespace {

using testing::Docking;
using testing::Json;
namespace dk = ui::docking;

// Reads the same object twice, first while no layout is stored and then after a close, a language
// change and a settings change, so each reported value is checked against the state behind it.
TEST(DockingInspect, KeysAndCustomizedOverTheControlChannel) {
  Docking d;
  d.st().focused_panel = "layers";
  d.st().docking_hidden = state::HiddenPanels{};
  Json seen = d.f.control("ui.docking").get()["result"];
  std::vector<std::string> keys;
  for (const auto& [k, v] : seen.items()) keys.push_back(k);
  // The whole key list is compared, in the order the object yields it, so adding, renaming or
  // dropping a key of the report fails here.
  EXPECT_EQ(keys, (std::vector<std::string>{"autoCollapse", "customized", "flyout", "focused", "hidden", "hitRects",
                                            "layout", "rightToLeft"}));
  // With no stored layout the report counts as not customized, yet it still carries a full layout,
  // the default built from the same state.
  EXPECT_EQ(seen["customized"], false);
  EXPECT_EQ(seen["layout"], base::json::to_value(default_layout(d.st())));
  EXPECT_EQ(seen["focused"], "layers");
  EXPECT_EQ(seen["flyout"], nullptr);
  EXPECT_EQ(seen["hitRects"], Json::array()) << "no frame drew the dock yet";
  EXPECT_EQ(seen["rightToLeft"], false);

  // Closing a panel stores a layout, which turns "customized" true, and the closed panel's id
  // moves into "hidden".
  d.ok("window.panel.close", R"({"panel": "swatches"})");
  d.st().language = "ar";
  d.st().auto_collapse_iconic_panels = true;
  seen = d.f.control("ui.docking").get()["result"];
  EXPECT_EQ(seen["customized"], true);
  EXPECT_EQ(seen["layout"], base::json::to_value(d.layout()));
  EXPECT_EQ(seen["hidden"], Json::array({"swatches"}));
  EXPECT_EQ(seen["rightToLeft"], true);
  EXPECT_EQ(seen["autoCollapse"], true);
  // Nothing changes the state between the two requests, so the "docking" member of the wider
  // inspection has to equal the object just read.
  EXPECT_EQ(d.f.control("ui.inspect").get()["result"]["docking"], seen);
}

TEST(DockingInspect, RegionsFromTheLastRecordAsLeftTopWidthHeight) {
  Docking d;
  const dk::Layout layout = d.layout();
  const dk::hits::Hit tab = dk::hits::Hit::on(dk::hits::Hit::Kind::tab, "pages");
  ui::Memory& memory = d.f.tk.memory();
  // No frame is drawn here, so the record is planted by hand under the dock area's key, where the
  // inspection looks for it.
  memory.set_temporary<dk::hits::Record>(
      ui::dock_key(area_id(), dk::keys::hit_rects),
      dk::hits::Record{layout, {{dk::hits::hit_id(area_id(), tab), ui::Rect{{10, 20}, {110, 70}}}}});
  // Kept to show at the end that inspecting leaves the focused panel alone.
  const Json before = base::json::to_value(d.st().focused_panel);
  const Json seen = inspect(d.app(), d.f.tk);
  ASSERT_EQ(seen["hitRects"].size(), 1u);
  EXPECT_EQ(seen["hitRects"][0]["hit"], base::json::to_value(tab));
  // The record holds two corners, the report a corner and a size: from (10, 20) to (110, 70) gives
  // 110 - 10 = 100 wide and 70 - 20 = 50 high.
  EXPECT_EQ(seen["hitRects"][0]["rect"], Json::array({10, 20, 100, 50}));
  // A refused frame leaves an empty record: nothing is listed.
  dk::hits::record_nothing(d.f.tk, area_id());
  EXPECT_EQ(inspect(d.app(), d.f.tk)["hitRects"], Json::array());
  EXPECT_EQ(base::json::to_value(d.st().focused_panel), before);
}

TEST(DockingInspect, CloseVisible) {
  Docking d;
  // No current panel: only "openPanel" is cleared, and "ui.set" counts the member whatever its value.
  d.st().open_panel = "layers";
  const dk::Layout before = d.layout();
  EXPECT_EQ(d.f.control("ui.set", Json{{"closePanel", nullptr}}).get()["ok"], true);
  EXPECT_EQ(d.st().open_panel, std::nullopt);
  EXPECT_EQ(d.layout(), before);
  // With no panel to close, no layout is stored either, so the default one stays in force.
  EXPECT_FALSE(d.st().docking);

  d.st().current_panel = "swatches";
  d.st().open_panel = "swatches";
  ASSERT_TRUE(close_visible(d.app()));
  // Checks only that the panel no longer shows, so a panel kept hidden in the layout passes as
  // well as one removed from it.
  EXPECT_NE(d.layout().panel_state("swatches"), dk::PanelState::showing);
  EXPECT_EQ(d.st().docking_hidden.keys(), std::vector<std::string>{"swatches"});
  EXPECT_EQ(d.st().open_panel, std::nullopt);

  // A failed close answers its failure and leaves "openPanel" as it was.
  d.store(R"({"root": {"Tabs": {"panels": ["pages"], "active": 0}}, "floating": []})");
  // The stored tree parses but has no canvas, which makes it invalid as an application layout, so
  // the close is refused.
  d.st().current_panel = "pages";
  d.st().open_panel = "pages";
  const Json answer = d.f.control("ui.set", Json{{"closePanel", false}}).get();
  EXPECT_EQ(answer["ok"], false);
  EXPECT_EQ(answer["error"], k_invalid_saved_layout);
  EXPECT_EQ(d.st().open_panel, "pages");
}

TEST(DockingInspect, DockExpandedThroughUiSet) {
  Docking d;
  // Reads the layout afresh at each call, so every check sees the columns as the last command left
  // them.
  const auto iconic = [&] { return iconic_columns(d); };
  ASSERT_EQ(iconic(), (std::vector<bool>{false, true}));
  EXPECT_EQ(d.f.control("ui.set", Json{{"dockExpanded", false}}).get()["ok"], true);
  EXPECT_FALSE(d.st().dock_expanded);
  EXPECT_EQ(iconic(), (std::vector<bool>{true, true}));
  EXPECT_EQ(d.f.control("ui.set", Json{{"dockExpanded", true}}).get()["ok"], true);
  EXPECT_TRUE(d.st().dock_expanded);
  // Expanding reopens just the first column; the second is an icon column by default and stays
  // collapsed, so the pair returns to its starting values.
  EXPECT_EQ(iconic(), (std::vector<bool>{false, true}));

  // The tree without a canvas is refused here too: "dockExpanded" answers with the same error as a
  // failed close.
  d.store(R"({"root": {"Tabs": {"panels": ["pages"], "active": 0}}, "floating": []})");
  const Json refused = d.f.control("ui.set", Json{{"dockExpanded", false}}).get();
  EXPECT_EQ(refused["error"], k_invalid_saved_layout);
}

}  // namespace
}  // namespace vt::app_ui::panel_docking
