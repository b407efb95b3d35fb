/*
 * Checks how tools are made from their ids and how a session carries what they answer into the
 * document. The middle tests hold the layout that the session keeps against one computed afresh,
 * over edits, document switches and the parents view. The later ones put a small dragging tool
 * behind the `create_tool` seam, feed it pointer and key events written in spread units, and look
 * at the document, its revision and the undo labels. A preview changes the shown document at once;
 * Commit leaves an undo step, while Cancel or a tool switch brings the starting document back.
 */
#include "base/json.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "doc/pagination.h"
#include "doc/parents.h"
#include "doc/tests/page_kit.h"
#include "engine/tool_catalog.h"
#include "geom/shapes.h"
#include "tools/create.h"
#include "tools/layout.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools {
namespace {

using kit::single_pages;
using base::json::Value;
using doc::SpreadRef;

TEST(Create, IdsWithoutAToolYetGetANoopToolHoldingTheIdAskedFor) {
  engine::ToolContext ctx;
  for (const char* id : {"freeTransform", "measure", "nope", "Type", ""}) {
    SCOPED_TRACE(id);
    const std::unique_ptr<engine::Tool> tool = create(id);
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->id(), id);
    EXPECT_TRUE(tool->pointer(ctx, engine::PointerEvent{}).empty());
    EXPECT_FALSE(tool->busy());
  }
}

TEST(Create, EveryCatalogueIdWithCanvasBehaviourHasItsTool) {
  const std::set<std::string_view> canvas_less = {"freeTransform", "verticalTypeOnPath", "note", "measure"};
  for (const auto& group : engine::catalog::groups())
    for (const engine::ToolInfo& info : group) {
      SCOPED_TRACE(info.id);
      const std::unique_ptr<engine::Tool> tool = create(info.id);
      EXPECT_EQ(tool->id(), info.id);
      // Compares two truths, so it fails both when an id outside the set yields a `NoopTool` and
      // when an id in the set gets a real tool; giving one of them a tool means removing it from
      // the set.
      EXPECT_EQ(dynamic_cast<const engine::NoopTool*>(tool.get()) != nullptr, canvas_less.contains(info.id));
    }
}

TEST(Create, RectanglesAndSpreadsInCommandParameters) {
  // The four numbers are two corners, not a corner and a size: the third stays 30.0 and does not
  // become the width 28.5.
  EXPECT_EQ(rect_json({1.5, -2.0, 30.0, 40.25}), Value::array({1.5, -2.0, 30.0, 40.25}));
  for (const SpreadRef ref : {SpreadRef::doc_spread(0), SpreadRef::doc_spread(7), SpreadRef::parent_spread(2)}) {
    const Value json = spread_json(ref);
    EXPECT_EQ(json, (Value{{"kind", ref.is_parent() ? "parent" : "doc"}, {"index", ref.index}}));
    SpreadRef back;
    ASSERT_TRUE(read_json(json, back));
    EXPECT_EQ(back, ref);
  }
}

// [SECTION] The seams

TEST(ToolSeams, TheLayoutIsBuiltOncePerDocumentValueAndParentsFlag) {
  engine::Seams seams;
  fill_tool_seams(seams);
  ASSERT_TRUE(seams.create_tool && seams.canvas_layout);
  EXPECT_TRUE(seams.content_grabbers) << "the selection tool's grabbers";
  EXPECT_EQ(seams.create_tool("placeGun")->id(), "placeGun");

  doc::Document d = single_pages(2);
  (void)doc::add_parent(d, doc::page_kit::k_single, "B", "Second", 1, doc::Margins::uniform(10), 12);
  base::Shared<doc::Document> value(d);
  const auto first = seams.canvas_layout(value, false);
  ASSERT_TRUE(first);
  EXPECT_EQ(seams.canvas_layout(value, false), first) << "the same value is laid out once";
  EXPECT_EQ(*first, CanvasLayout::make(d, false));
  const auto parents = seams.canvas_layout(value, true);
  EXPECT_EQ(*parents, CanvasLayout::make(d, true));
  // An equal document in another value, and the value changed in place once nothing else holds it.
  const base::Shared<doc::Document> copy(d);
  // Equal contents are not enough to share a layout; the kept one belongs to a document value, so
  // this copy gets its own.
  EXPECT_NE(seams.canvas_layout(copy, true), parents);
  base::Shared<doc::Document> edited(d);
  const auto before = seams.canvas_layout(edited, false);
  // `make_mut` may write in place, so a keeper that compared only addresses could miss this change
  // and go on handing out the old rotation.
  edited.make_mut().spread_mut(0).pages.front().view_rotation = 1;
  const auto after = seams.canvas_layout(edited, false);
  EXPECT_NE(after, before);
  EXPECT_EQ(after->slots[0].rotation, 1);
}

// The kept layout against one made afresh, over sessions whose documents are replaced, edited in
// place, switched between and shown as parents.
RC_GTEST_PROP(ToolSeams, TheKeptLayoutIsAlwaysTheOneMadeAfresh, ()) {
  kit::ToolSession ts;
  ts.open(single_pages(1));
  ts.open(single_pages(2));
  // `inRange` leaves out its upper bound: operations run from 0 to 5, with 5 taken by `default`,
  // and arguments from 0 to 3, which are the four quarter turns.
  const auto steps = *rc::gen::container<std::vector<std::pair<int, int>>>(
      rc::gen::pair(rc::gen::inRange(0, 6), rc::gen::inRange(0, 4)));
  for (const auto& [op, arg] : steps) {
    engine::DocState& s = *ts.session.active();
    switch (op) {
      case 0: {  // a new value, as an edit installs
        doc::Document next = *s.doc;
        next.spread_mut(0).pages.front().view_rotation = static_cast<std::uint8_t>(arg);
        s.doc = std::move(next);
        break;
      }
      case 1: {  // changed in place when nothing else holds it
        doc::Document& d = s.doc.make_mut();
        d.settings.pasteboard[0] = 600.0 + 10.0 * arg;
        // `3 - arg` differs from `arg` for each value, 0 giving 3 and 1 giving 2, so case 0
        // followed by this one with the same argument still changes the rotation.
        d.spread_mut(0).pages.front().view_rotation = static_cast<std::uint8_t>(3 - arg);
        break;
      }
      case 2:
        s.show_parents = !s.show_parents;
        break;
      case 3:
        (void)ts.session.set_active(static_cast<std::size_t>(arg % 2));
        break;
      case 4: {
        doc::Document next = *s.doc;
        (void)doc::insert_pages(next, doc::page_kit::k_single, std::nullopt, 1, std::nullopt);
        s.doc = std::move(next);
        break;
      }
      default: {
        doc::Document next = *s.doc;
        (void)doc::add_parent(next, doc::page_kit::k_single, "C", "More", 1, doc::Margins::uniform(5), 12);
        s.doc = std::move(next);
        break;
      }
    }
    // Fetched again, because a switch in this step leaves `s` on the document that was active
    // before.
    const engine::DocState& now = *ts.session.active();
    const auto kept = ts.session.layout();
    RC_ASSERT(kept != nullptr);
    RC_ASSERT(*kept == CanvasLayout::make(*now.doc, now.show_parents));
    RC_ASSERT(ts.context().layout == kept);
  }
}

// [SECTION] Gestures through a session

/// Drags the selection: Begin on press, a move preview per drag (the canvas motion in spread
/// units), Commit on release; Escape cancels and asks the view to fit the page.
class DragTool final : public engine::Tool {
 public:
  std::string_view id() const override { return "rectangleFrame"; }
  engine::Actions pointer(const engine::ToolContext& ctx, const engine::PointerEvent& e) override {
    switch (e.phase) {
      case engine::PointerPhase::down: {
        start_ = e.pos;
        busy_ = true;
        return {engine::action::Begin{"Move"}};
      }
      case engine::PointerPhase::drag: {
        // The spread comes from where the press landed, not from the pointer's present place, so
        // the units stay the same when a drag runs onto another spread.
        const SpreadRef spread = layout_of(ctx).spread_at(start_)->spread;
        const geom::Vec2 d = layout_of(ctx).delta_to_spread(spread, e.pos.x - start_.x, e.pos.y - start_.y);
        // Measured from the press, not from the last event: each preview gives the whole motion so
        // far and takes the place of the one before.
        return {engine::action::Preview{"transform.move", Value{{"dx", d.x}, {"dy", d.y}}}};
      }
      case engine::PointerPhase::up:
        busy_ = false;
        return {engine::action::Commit{}};
      default:
        return {};
    }
  }
  engine::Actions key(const engine::ToolContext&, engine::ToolKey key, engine::Mods) override {
    if (key != engine::ToolKey::escape) return {};
    busy_ = false;
    return {engine::action::Cancel{}, engine::action::View{Value{{"fit", "page"}}}};
  }
  bool busy() const override { return busy_; }

 private:
  geom::Point start_;
  bool busy_ = false;
};

std::unique_ptr<kit::ToolSession> drag_session() {
  engine::Seams seams = kit::tool_seams();
  // One id is swapped for the test tool; the others still come from `create`, which lets tests
  // switch to a real tool in mid-drag.
  seams.create_tool = [](std::string_view id) -> std::unique_ptr<engine::Tool> {
    if (id == "rectangleFrame") return std::make_unique<DragTool>();
    return create(id);
  };
  auto owned = std::make_unique<kit::ToolSession>(engine::core_registry(), std::move(seams));
  kit::ToolSession& ts = *owned;
  doc::Document d = single_pages(2);
  // The second spread turned a quarter: canvas motion down is motion along its x.
  d.spread_mut(1).pages.front().view_rotation = 1;
  doc::Item box = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                  geom::shapes::rectangle({100, 100, 200, 200}));
  const doc::ItemId id = box.id;
  d.spread_mut(1).items.emplace_back(std::move(box));
  d.forget_item_index();
  // The box is opened as the selection, since that is what `transform.move` acts on.
  ts.open(std::move(d), doc::Selection::of_items({id}));
  ts.session.set_tool("rectangleFrame");
  return owned;
}

geom::Rect box_of(const kit::ToolSession& ts) {
  const doc::Document& d = *ts.document();
  return d.item((*d.spreads)[1]->items[0]->id)->bounds();
}

TEST(GestureKit, ADragCommitsOneStepMovingByTheMotionInSpreadUnits) {
  for (const double zoom : {0.25, 1.0, 8.0}) {
    SCOPED_TRACE(zoom);
    const auto owned = drag_session();
    kit::ToolSession& ts = *owned;
    ts.zoom = zoom;
    // Points are in the units of the turned spread. From (150, 150) to (170, 155) is a motion of
    // (20, 5), so the box goes from (100, 100) to (120, 105) at each zoom.
    const kit::Gesture g = ts.gesture(SpreadRef::doc_spread(1)).down(150, 150).drag(160, 150).drag(170, 155).up(170, 155);
    ASSERT_EQ(g.steps().size(), 4u);
    // The tool itself, with no session in between.
    DragTool alone;
    // Fed to a separate tool, which leaves the session's document alone for the run below. The
    // text comparison demands exactly 10.0 after the way to the canvas and back, where the final
    // position is allowed 1e-9.
    EXPECT_EQ(kit::actions_json(g.feed(alone, ts.context())).dump(),
              R"([["begin","Move"],["preview","transform.move",{"dx":10.0,"dy":0.0}],)"
              R"(["preview","transform.move",{"dx":20.0,"dy":5.0}],["commit"]])");
    EXPECT_EQ(ts.run(g), (std::vector<std::string>(4, "")));
    // Two previews and a commit leave a single step, named by Begin.
    EXPECT_EQ(ts.undo_labels(), (std::vector<std::string>{"Move"}));
    const geom::Rect moved = box_of(ts);
    EXPECT_NEAR(moved.x0, 120.0, 1e-9);
    EXPECT_NEAR(moved.y0, 105.0, 1e-9);
    EXPECT_TRUE(ts.take_ui_requests().empty());
  }
}

TEST(GestureKit, EscapeCancelsBackToTheStartAndAsksTheViewToFit) {
  const auto owned = drag_session();
  kit::ToolSession& ts = *owned;
  const auto start = ts.document();
  const std::uint64_t revision = ts.revision();
  EXPECT_EQ(ts.run(ts.gesture(SpreadRef::doc_spread(1)).down(150, 150).drag(190, 150).key(engine::ToolKey::escape)),
            (std::vector<std::string>(3, "")));
  // Checks for the same object, not an equal one: Cancel puts the starting value back instead of
  // undoing the motion by arithmetic.
  EXPECT_TRUE(ts.document().same_object(start));
  EXPECT_EQ(ts.revision(), revision);
  EXPECT_TRUE(ts.undo_labels().empty());
  EXPECT_EQ(ts.take_ui_requests(), (std::vector<engine::UiRequest>{engine::ui_request::View{Value{{"fit", "page"}}}}));
}

// [SECTION] The two tool-switch faults, through the commands

TEST(ToolSwitch, ChoosingSelectionAfterPlaceGunMakesTheSelectionTool) {
  kit::ToolSession ts;
  ts.open(single_pages(1));
  const auto select = [&](std::string_view id) {
    const engine::CmdResult r = ts.session.execute("tool.select", Value{{"tool", id}});
    return r ? r->value("tool", std::string()) : r.error().text();
  };
  EXPECT_EQ(select("placeGun"), "placeGun");
  // Kept for comparing addresses; it must not be dereferenced after the switch, as the session
  // owns the tool and may have freed it.
  const engine::Tool* gun = ts.session.tool.get();
  EXPECT_EQ(select("selection"), "selection");
  EXPECT_NE(ts.session.tool.get(), gun) << "no new tool was made: the switch was taken for no change";
  EXPECT_EQ(ts.session.last_selection_tool, "selection");
}

TEST(ToolSwitch, SwitchingMidDragLeavesTheDocumentAsBeforeTheDrag) {
  for (const char* to : {"hand", "selection"}) {
    SCOPED_TRACE(to);
    const auto owned = drag_session();
    kit::ToolSession& ts = *owned;
    const auto start = ts.document();
    const std::uint64_t revision = ts.revision();
    // No release follows, so the interaction is still open when the tool is changed.
    EXPECT_EQ(ts.run(ts.gesture(SpreadRef::doc_spread(1)).down(150, 150).drag(190, 150)),
              (std::vector<std::string>(2, "")));
    // Without this check the test would also pass if the drag had changed nothing.
    ASSERT_FALSE(ts.document().same_object(start)) << "the drag shows its preview";
    ASSERT_TRUE(ts.session.execute("tool.select", Value{{"tool", to}}));
    EXPECT_TRUE(ts.document().same_object(start));
    EXPECT_EQ(ts.revision(), revision);
    EXPECT_TRUE(ts.undo_labels().empty());
    EXPECT_FALSE(ts.state().interaction);
  }
}

}  // namespace
}  // namespace vt::tools
