/*
 * Runs whole pointer and key gestures through a tool session and checks what is left afterwards:
 * item bounds, selection, key object, undo labels and story links. A test builds a board, opens it
 * in a session with snapping off, and plays gestures whose coordinates are points of the first
 * spread. State carries over from one gesture to the next within a test, so later steps rely on
 * the selection and shapes that earlier ones left. Outcome strings are expected to be empty, which
 * makes a refused step fail the test.
 */
#include "base/json.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/threading.h"
#include "tools/select/select.h"
#include "tools/select/tests/select_kit.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools::select {
namespace {

using engine::Mods;
using engine::ToolKey;
using kit::Board;

// Two 100 × 100 squares side by side with a gap of 100 between them, so a gesture can reach one
// without touching the other.
struct Desk {
  Board b;
  doc::ItemId a, bb;
  Desk() {
    a = b.put_rect({100, 100, 200, 200});
    bb = b.put_rect({300, 100, 400, 200});
  }
};

// Guides and other changes to the board must be made before this is constructed, because the
// constructor opens the document.
struct Sessioned {
  tools::kit::ToolSession ts;
  explicit Sessioned(const Desk& k, std::vector<doc::ItemId> selected = {}) {
    ts.snap = kit::nothing_on();
    ts.open(k.b.d, doc::Selection::of_items(std::move(selected)));
  }
  void run(const tools::kit::Gesture& g) {
    for (const std::string& outcome : ts.run(g)) EXPECT_EQ(outcome, "");
  }
  // An id that is no longer in the document gives an empty rectangle, so a comparison fails
  // instead of dereferencing null.
  [[nodiscard]] geom::Rect bounds(doc::ItemId id) const {
    const doc::Item* item = ts.document()->item(id);
    return item ? item->bounds() : geom::Rect{};
  }
  [[nodiscard]] std::size_t items() const { return ts.document()->spread(doc::SpreadRef::doc_spread(0))->items.size(); }
};

// The move is measured from the press, not summed over the drags: (150, 150) to (180, 170) is (30,
// 20), which takes the left edge from 100 to 130 and the top from 100 to 120.
TEST(SelectSession, PressDragReleaseSelectsAndMovesInOneUndoStep) {
  Desk k;
  Sessioned r(k);
  EXPECT_EQ(r.ts.session.tool->id(), "selection");
  r.run(r.ts.gesture().down(150, 150).drag(160, 160).drag(180, 170).up(180, 170));
  EXPECT_EQ(r.ts.state().selection.items, (std::vector<doc::ItemId>{k.a}));
  EXPECT_EQ(r.bounds(k.a), (geom::Rect{130, 120, 230, 220}));
  EXPECT_EQ(r.ts.undo_labels(), (std::vector<std::string>{"Move"}));
  EXPECT_FALSE(r.ts.state().interaction);
  EXPECT_FALSE(r.ts.session.tool->busy());
}

TEST(SelectSession, TheDirectToolMovesTheGroupMemberUnderThePointerAlone) {
  Board b;
  doc::Item moved = b.rect({100, 100, 200, 200});
  // The ids are read before the items are moved into the group, as a moved-from item should not be
  // asked for its id.
  const doc::ItemId member = moved.id;
  doc::Item still = b.rect({300, 100, 400, 200});
  const doc::ItemId sibling = still.id;
  std::vector<doc::Item> members;
  members.push_back(std::move(moved));
  members.push_back(std::move(still));
  const doc::ItemId group = b.put(b.group(std::move(members)));
  tools::kit::ToolSession ts;
  ts.snap = kit::nothing_on();
  ts.open(b.d);
  ts.session.set_tool("directSelection");
  ASSERT_EQ(ts.session.tool->id(), "directSelection");
  const auto bounds = [&](doc::ItemId id) { return ts.document()->item(id)->bounds(); };
  for (const std::string& outcome : ts.run(ts.gesture().down(150, 150).drag(160, 170).drag(170, 190).up(170, 190)))
    EXPECT_EQ(outcome, "");
  EXPECT_EQ(ts.state().selection.items, (std::vector<doc::ItemId>{member}));
  // The pointer went 20 right and 40 down, and only the pressed member follows it.
  EXPECT_EQ(bounds(member), (geom::Rect{120, 140, 220, 240}));
  EXPECT_EQ(bounds(sibling), (geom::Rect{300, 100, 400, 200})) << "the rest of the group stays";
  EXPECT_EQ(ts.document()->top_level_of(member), group) << "still a member";
  EXPECT_EQ(ts.undo_labels(), (std::vector<std::string>{"Move"}));
}

TEST(SelectSession, AltDragDuplicates) {
  Desk k;
  Sessioned r(k, {k.a});
  const std::size_t before = r.items();
  r.run(r.ts.gesture().with({.alt = true}).down(150, 150).drag(150, 250).up(150, 250));
  EXPECT_EQ(r.ts.undo_labels(), (std::vector<std::string>{"Duplicate"}));
  EXPECT_EQ(r.items(), before + 1);
  EXPECT_EQ(r.bounds(k.a), (geom::Rect{100, 100, 200, 200})) << "the original stays";
}

// Escape must end the gesture itself: the drag and release that follow it may neither resume the
// move nor commit it.
TEST(SelectSession, EscapeMidDragLeavesEverythingAsBeforeTheDrag) {
  Desk k;
  Sessioned r(k, {k.a});
  const auto start = r.ts.document();
  const std::uint64_t revision = r.ts.revision();
  r.run(r.ts.gesture().down(150, 150).drag(190, 150));
  // Without a visible preview the identity check after Escape would pass even if the drag had done
  // nothing.
  ASSERT_FALSE(r.ts.document().same_object(start)) << "the preview shows";
  r.run(r.ts.gesture().key(ToolKey::escape).drag(220, 150).up(220, 150));
  EXPECT_TRUE(r.ts.document().same_object(start));
  EXPECT_EQ(r.ts.revision(), revision);
  EXPECT_TRUE(r.ts.undo_labels().empty());
  EXPECT_EQ(r.ts.state().selection.items, (std::vector<doc::ItemId>{k.a})) << "Escape did not deselect";
  EXPECT_FALSE(r.ts.state().interaction);
}

TEST(SelectSession, ResizeAndRotateAreOneStepEach) {
  Desk k;
  Sessioned r(k, {k.a});
  r.run(r.ts.gesture().down(200, 200).up(200, 200));
  EXPECT_TRUE(r.ts.undo_labels().empty()) << "a click on a handle changes nothing";
  EXPECT_FALSE(r.ts.state().interaction);
  // Pulling the bottom-right handle by (50, 50) makes A a square of 150 with its centre at (175,
  // 175).
  r.run(r.ts.gesture().down(200, 200).drag(230, 210).drag(250, 250).up(250, 250));
  EXPECT_EQ(r.bounds(k.a), (geom::Rect{100, 100, 250, 250}));
  // The press lies just outside the top-right corner, at (85, -85) from the centre, and the
  // release is at (85, 85): a turn of exactly 90 degrees.
  r.run(r.ts.gesture().down(260, 90).drag(260, 260).up(260, 260));
  EXPECT_EQ(r.ts.undo_labels(), (std::vector<std::string>{"Resize", "Rotate"}));
  const geom::Rect turned = r.bounds(k.a);
  EXPECT_NEAR(turned.width(), 150.0, 1e-6) << "a quarter turn of a square keeps its box";
}

TEST(SelectSession, MarqueesAndKeys) {
  Desk k;
  Sessioned r(k);
  r.run(r.ts.gesture().down(50, 50).drag(250, 250).up(250, 250));
  EXPECT_EQ(r.ts.state().selection.items, (std::vector<doc::ItemId>{k.a}));
  // This marquee covers 350–450 × 150–250, only a quarter of B, so touching an item is enough to
  // select it.
  r.run(r.ts.gesture().with({.shift = true}).down(450, 250).drag(350, 150).up(350, 150));
  EXPECT_EQ(r.ts.state().selection.items, (std::vector<doc::ItemId>{k.a, k.bb})) << "shift adds";
  r.run(r.ts.gesture().down(350, 150).up(350, 150));
  EXPECT_EQ(r.ts.state().selection.key, k.bb) << "a click on one of two makes the key object";
  // With shift held, one press of the arrow moves both items by 10.
  r.run(r.ts.gesture().with({.shift = true}).key(ToolKey::right));
  EXPECT_EQ(r.bounds(k.a), (geom::Rect{110, 100, 210, 200}));
  EXPECT_EQ(r.bounds(k.bb), (geom::Rect{310, 100, 410, 200}));
  const std::size_t before = r.items();
  r.run(r.ts.gesture().key(ToolKey::delete_key));
  EXPECT_EQ(r.items(), before - 2);
  EXPECT_TRUE(r.ts.state().selection.items.empty());
}

TEST(SelectSession, EscapeDeselectsWhenIdle) {
  Desk k;
  Sessioned r(k, {k.a});
  r.run(r.ts.gesture().key(ToolKey::escape));
  EXPECT_TRUE(r.ts.state().selection.items.empty());
}

TEST(SelectSession, ASnappedMoveCommitsWhereItSnapped) {
  Desk k;
  k.b.guide(doc::Orientation::vertical, 205.0);
  Sessioned r(k, {k.a});
  // Snapping was turned off when the session was built, so it is turned on here, before the
  // gesture.
  r.ts.snap.snap_to_guides = r.ts.snap.guides = true;
  // The last drag is 2 to the right, which puts A's right edge at 202. The guide at 205 is 3 away
  // and pulls the edge onto it, so A moves by 5 in all.
  r.run(r.ts.gesture().down(150, 150).drag(180, 150).drag(152, 150).up(152, 150));
  EXPECT_EQ(r.bounds(k.a), (geom::Rect{105, 100, 205, 200}));
  EXPECT_EQ(r.ts.undo_labels(), (std::vector<std::string>{"Move"}));
  EXPECT_TRUE(r.ts.session.overlays(r.ts.view()).size() <= 1) << "no feedback after the release";
}

TEST(SelectSession, LiveCornersAreOneCornerOptionsStep) {
  Desk k;
  Sessioned r(k, {k.a});
  // The switch sits 11.5 px below A's top-right corner; in corner mode corner 0's diamond is 12 px
  // along the top edge.
  r.run(r.ts.gesture().down(200, 111.5).up(200, 111.5));
  EXPECT_TRUE(r.ts.undo_labels().empty()) << "the switch changes no document";
  // The diamond is dragged from 112 to 120, and those 8 units become the radius of all four
  // corners.
  r.run(r.ts.gesture().down(112, 100).drag(116, 100).drag(120, 100).up(120, 100));
  EXPECT_EQ(r.ts.undo_labels(), (std::vector<std::string>{"Corner Options"}));
  EXPECT_EQ(r.ts.document()->item(k.a)->corners, geom::CornerOptions::uniform(geom::CornerShape::rounded, 8.0));
}

TEST(SelectSession, ThreadingFromAPortThroughTheTool) {
  Board b;
  const doc::ItemId from = b.put_rect({100, 100, 200, 200});
  const doc::ItemId to = b.put_rect({300, 100, 400, 200});
  ASSERT_TRUE(doc::give_empty_story(b.d, from));
  ASSERT_TRUE(doc::give_empty_story(b.d, to));
  tools::kit::ToolSession ts;
  ts.snap = kit::nothing_on();
  ts.open(b.d, doc::Selection::of_items({from}));
  // The first click is on the right edge of the first frame, 12 above its bottom corner, where its
  // port lies. The second, inside the other frame, makes the link.
  for (const std::string& o : ts.run(ts.gesture().down(200, 188).up(200, 188).down(350, 150).up(350, 150)))
    EXPECT_EQ(o, "");
  EXPECT_EQ(doc::next_frame(*ts.document(), from), to);
}

}  // namespace
}  // namespace vt::tools::select
