// The gradient tools in the program's session: one drag, one undo step, the vector on the item.

#include "base/json.h"

#include <gtest/gtest.h>

#include "engine/families.h"
#include "tools/snap/tests/snap_kit.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools::gradient {
namespace {

// Runs a click and then a drag through one session, so the undo list checked after the drag would
// also show a step left by the click.
TEST(GradientSession, ADragPlacesTheVectorAndAClickLeavesNoUndoStep) {
  kit::ToolSession ts{engine::command_registry(), engine::program_seams()};
  snap::kit::Board b;
  const doc::ItemId id = b.put_rect({100.0, 100.0, 200.0, 200.0});
  ts.snap = snap::kit::nothing_on();
  ts.open(b.d, doc::Selection::of_items({id}));
  ts.session.set_tool("gradientSwatch");
  kit::Gesture click = ts.gesture();
  click.down(120.0, 150.0).up(120.0, 150.0);
  for (const std::string& outcome : ts.run(click)) EXPECT_EQ(outcome, "");
  // The click opened an interaction and cancelled it, which must leave no label.
  EXPECT_TRUE(ts.undo_labels().empty());
  kit::Gesture drag = ts.gesture();
  // Two drag steps give two previews of one interaction, so a single label is expected after the
  // release.
  drag.down(120.0, 150.0).drag(150.0, 150.0).drag(180.0, 150.0).up(180.0, 150.0);
  for (const std::string& outcome : ts.run(drag)) EXPECT_EQ(outcome, "");
  EXPECT_EQ(ts.undo_labels(), std::vector<std::string>{"Gradient"});
  const doc::Item& item = *ts.document()->item(id);
  ASSERT_TRUE(item.fill->gradient_vector);
  EXPECT_NE(item.fill->swatch, "[None]");
}

}  // namespace
}  // namespace vt::tools::gradient
