// The place gun in the program's session, where "place.load" fills the place cursor and
// "place.drop" empties it.

#include "base/json.h"

#include <gtest/gtest.h>

#include "engine/families.h"
#include "tools/snap/tests/snap_kit.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools::nav {
namespace {

using base::json::Value;

/// A PNG of one pixel.
constexpr const char* k_pixel_png =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

// GoogleTest builds a fresh fixture for each TEST_F, so neither test sees what the other dropped
// or emptied.
struct Loaded : ::testing::Test {
  kit::ToolSession ts{engine::command_registry(), engine::program_seams()};
  snap::kit::Board b;

  void SetUp() override {
    ts.snap = snap::kit::nothing_on();
    ts.open(b.d);
    const engine::CmdResult r = ts.session.execute("place.load", Value{{"base64", k_pixel_png}, {"name", "dot.png"}});
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can take the
    // loaded cursor for granted.
    ASSERT_TRUE(r) << r.error().text();
    // Loading also switches the tool. The tests never call set_tool and rely on this for their
    // gestures to reach the place gun.
    ASSERT_EQ(ts.session.tool->id(), "placeGun");
    ASSERT_TRUE(ts.session.place_load);
  }
  std::size_t items() const { return ts.document()->spread(doc::SpreadRef::doc_spread(0))->items.size(); }
};

TEST_F(Loaded, ADropPlacesOneFrameAndEmptiesThePlaceCursor) {
  // Counted after loading, so the difference of one comes from the drop alone.
  const std::size_t before = items();
  kit::Gesture g = ts.gesture();
  g.down(300.0, 300.0).up(300.0, 300.0);
  for (const std::string& outcome : ts.run(g)) EXPECT_EQ(outcome, "");
  EXPECT_EQ(items(), before + 1);
  EXPECT_FALSE(ts.session.place_load);
}

TEST_F(Loaded, EscapeLeavesForTheSelectionToolWhichEmptiesTheCursor) {
  kit::Gesture g = ts.gesture();
  // No press precedes the key, so the place cursor is still loaded when Escape arrives.
  g.key(engine::ToolKey::escape);
  for (const std::string& outcome : ts.run(g)) EXPECT_EQ(outcome, "");
  EXPECT_EQ(ts.session.tool->id(), "selection");
  EXPECT_FALSE(ts.session.place_load) << "a switch away from the place gun empties it";
}

}  // namespace
}  // namespace vt::tools::nav
