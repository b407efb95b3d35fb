// The content conveyor's tools in the program's session: the Content Collector's click collects
// the object under it through "conveyor.collect", the Content Placer's click places the collected
// object there through "conveyor.place", and Alt keeps it on the conveyor.

#include "base/json.h"

#include <gtest/gtest.h>

#include "engine/families.h"
#include "tools/snap/tests/snap_kit.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools::nav {
namespace {

using base::json::Value;

TEST(ConveyorTools, CollectThenPlaceWhereClickedAndAltKeeps) {
  kit::ToolSession ts{engine::command_registry(), engine::program_seams()};
  ts.snap = snap::kit::nothing_on();
  snap::kit::Board b;
  ts.open(b.d);
  const engine::CmdResult made = ts.session.execute("frame.create", Value{{"rect", {100, 100, 200, 150}}, {"shape", "ellipse"}});
  ASSERT_TRUE(made) << made.error().text();
  const doc::ItemId original{made->at("id").get<std::uint64_t>()};
  const auto items = [&] { return ts.document()->spread(doc::SpreadRef::doc_spread(0))->items.size(); };
  const std::size_t before = items();

  ts.session.set_tool("contentCollector");
  kit::Gesture collect = ts.gesture();
  collect.down(150.0, 125.0).up(150.0, 125.0);
  for (const std::string& outcome : ts.run(collect)) EXPECT_EQ(outcome, "");
  EXPECT_EQ(ts.session.execute("conveyor.list", Value::object()).value(), Value::array({"ellipse"}));
  EXPECT_EQ(items(), before) << "collecting changes no document";

  ts.session.set_tool("contentPlacer");
  kit::Gesture kept = ts.gesture();
  kept.with(engine::Mods{.alt = true}).down(300.0, 400.0).up(300.0, 400.0);
  for (const std::string& outcome : ts.run(kept)) EXPECT_EQ(outcome, "");
  EXPECT_EQ(items(), before + 1);
  EXPECT_EQ(ts.session.conveyor.size(), 1u) << "Alt keeps the object on the conveyor";
  kit::Gesture place = ts.gesture();
  place.down(50.0, 60.0).up(50.0, 60.0);
  for (const std::string& outcome : ts.run(place)) EXPECT_EQ(outcome, "");
  EXPECT_EQ(items(), before + 2);
  EXPECT_TRUE(ts.session.conveyor.empty());
  const auto& placed = ts.document()->spread(doc::SpreadRef::doc_spread(0))->items;
  const geom::Rect last = placed.back()->bounds();
  EXPECT_NE(placed.back()->id, original);
  EXPECT_NEAR(last.x0, 50.0, 1e-6);
  EXPECT_NEAR(last.y0, 60.0, 1e-6);
  EXPECT_NEAR(last.x1 - last.x0, 100.0, 1e-6);
  // Nothing left to place: the click answers the row's refusal.
  kit::Gesture empty = ts.gesture();
  empty.down(10.0, 10.0);
  EXPECT_EQ(ts.run(empty), std::vector<std::string>{"invalid parameters for `conveyor.place`: the conveyor is empty"});
}

}  // namespace
}  // namespace vt::tools::nav
