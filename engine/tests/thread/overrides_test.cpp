// "layout.overrideParentItems", "layout.removeOverrides" and "layout.detachAll" on facing pages
// with a two-page parent "A" and a parent "B" based on it, through the scenario runner.

#include "engine/cmd/overrides/overrides.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "doc/parents.h"
#include "doc/threading.h"
#include "engine/tests/thread/thread_kit.h"
#include "geom/shapes.h"

namespace vt::engine::cmd::overrides {
namespace {

using thread_kit::Stage;

constexpr doc::PageRules k_facing{
    .facing_pages = true, .right_to_left_binding = false, .page_width = 300.0, .page_height = 400.0};

doc::Item box(doc::Document& d, geom::Rect r) {
  return doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                         geom::shapes::rectangle(r));
}

/// Five facing pages (a right page, two spreads, a left page alone); parent "A" has, on its left
/// page, "left"; on its right page (x 300 to 600), "right", "straddle" (centre on the right
/// page), the group "outer" holding "inner" (a group of one box) and a box, the text frame "text"
/// and two threaded frames "t1", "t2". Parent "B", based on "A", has one page item "b" on its
/// right page. Pages 0 and 2 show "A", page 1 "A" (left), page 3 "B" (left), page 4 no parent.
struct Board {
  Stage stage{document()};
  Board() {
    doc::Document d = stage.doc();
    const doc::SpreadId a = doc::add_parent(d, k_facing, "A", "Parent", 1, doc::Margins::uniform(20.0), 12.0);
    const doc::SpreadId b = doc::add_parent(d, k_facing, "B", "Based", 1, doc::Margins::uniform(20.0), 12.0);
    const std::size_t ai = *doc::parent_index(d, a);
    const std::size_t bi = *doc::parent_index(d, b);
    d.parent_mut(bi).parent->based_on = a;
    const doc::SpreadRef ar = doc::SpreadRef::parent_spread(ai);
    const auto put = [&](std::string name, doc::SpreadRef ref, doc::Item item) {
      names[std::move(name)] = item.id.value;
      (void)*d.insert_item(ref, std::move(item));
    };
    put("left", ar, box(d, {30, 30, 130, 80}));
    put("right", ar, box(d, {330, 30, 430, 80}));
    put("straddle", ar, box(d, {250, 100, 400, 140}));
    doc::Item inner = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::group, {});
    names["innerBox"] = 0;
    {
      doc::Item member = box(d, {340, 160, 360, 180});
      names["innerBox"] = member.id.value;
      doc::ItemList list;
      list.emplace_back(std::move(member));
      inner.content.kind = doc::Content::Group{std::move(list)};
      names["inner"] = inner.id.value;
    }
    doc::Item outer = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::group, {});
    {
      doc::ItemList list;
      list.emplace_back(std::move(inner));
      list.emplace_back(box(d, {380, 160, 420, 200}));
      outer.content.kind = doc::Content::Group{std::move(list)};
    }
    put("outer", ar, std::move(outer));
    const auto text = [&](std::string name, geom::Rect r, std::string_view t) {
      const auto [frame, story] = *d.add_text_frame(ar, {r.x0, r.y0}, {r.x1, r.y1}, d.default_layer(), t, {});
      names["s" + name] = story.value;
      names[std::move(name)] = frame.value;
      return frame;
    };
    text("text", {320, 220, 580, 250}, "Running head");
    const doc::ItemId t1 = text("t1", {320, 260, 580, 280}, "First");
    const doc::ItemId t2 = text("t2", {320, 290, 580, 310}, "Second");
    (void)*doc::thread(d, t1, t2);
    put("b", doc::SpreadRef::parent_spread(bi), box(d, {350, 330, 450, 360}));
    for (const auto& [pages, parent] :
         {std::pair{std::vector<std::size_t>{0, 1, 2}, a}, {std::vector<std::size_t>{3}, b}})
      (void)*doc::apply_parent(d, pages, parent);
    stage.state().doc = base::Shared<doc::Document>(std::move(d));
    for (const auto& [name, id] : names) stage.names.emplace(name, id);
  }
  static doc::Document document() {
    doc::Document d = thread_kit::pages(5);
    d.settings.facing_pages = true;
    doc::repaginate(d, k_facing);
    return d;
  }
  std::map<std::string, std::uint64_t> names;
  [[nodiscard]] doc::ItemId id(const std::string& name) const { return doc::ItemId{names.at(name)}; }
  [[nodiscard]] const doc::Page& page(std::size_t index) { return *stage.doc().page(index); }
  /// The parent items a page's copies came from, in the spread's order.
  [[nodiscard]] std::vector<doc::ItemId> sources(std::size_t page) {
    std::vector<doc::ItemId> out;
    for (const doc::ItemId copy : overriding(stage.doc(), page))
      out.push_back(*stage.doc().item(copy)->extras->overrides);
    return out;
  }
};

TEST(OverrideParentItems, CopiesTheItemsOfThePagesParentPageWhereThePageShowsThem) {
  Board board;
  const auto ran = board.stage(R"(layout.overrideParentItems {"page": 2})");
  ASSERT_TRUE(ran) << ran.error();
  const std::vector<doc::ItemId> expected{board.id("right"), board.id("straddle"), board.id("outer"),
                                          board.id("text"),  board.id("t1"),       board.id("t2")};
  EXPECT_EQ(board.sources(2), expected);
  EXPECT_EQ(board.page(2).overridden, expected);
  EXPECT_EQ(board.stage.state().selection.items, overriding(board.stage.doc(), 2));
  const doc::Document& d = board.stage.doc();
  const doc::Spread& parent = *d.spread(doc::SpreadRef::parent_spread(0));
  const doc::Page& page = board.page(2);
  for (const doc::ItemId copy : overriding(d, 2)) {
    const doc::Item& made = *d.item(copy);
    const doc::Item& from = *d.item(*made.extras->overrides);
    SCOPED_TRACE(doc::id_text(*made.extras->overrides));
    // Where the parent item stands on its right page, the copy stands on page 2.
    EXPECT_NEAR(made.bounds().x0 - page.x, from.bounds().x0 - parent.pages[1].x, 1e-9);
    EXPECT_EQ(made.bounds().y0, from.bounds().y0);
    EXPECT_NE(made.id, from.id);
  }
  // Nested groups come with fresh ids all the way down; the parent's members keep theirs.
  const doc::Item& outer = *d.item(overriding(d, 2)[2]);
  ASSERT_TRUE(outer.is_group());
  const doc::Item& inner = *outer.content.group()->items[0];
  ASSERT_TRUE(inner.is_group());
  const doc::ItemId inner_box = inner.content.group()->items[0]->id;
  EXPECT_NE(inner.id, board.id("inner"));
  EXPECT_NE(inner_box, board.id("innerBox"));
  EXPECT_TRUE(d.find(board.id("innerBox"))->spread.is_parent());
  // The text frame's copy has its own story of the same text; the threaded pair shares one copy.
  const doc::TextFrame& text = *d.item(overriding(d, 2)[3])->text_frame();
  EXPECT_NE(text.story.value, board.names.at("stext"));
  EXPECT_EQ(d.story(text.story)->text(), "Running head");
  const doc::StoryId t1 = d.item(overriding(d, 2)[4])->text_frame()->story;
  const doc::StoryId t2 = d.item(overriding(d, 2)[5])->text_frame()->story;
  EXPECT_EQ(t1, t2);
  EXPECT_EQ(d.story(t1)->frames, (std::vector{overriding(d, 2)[4], overriding(d, 2)[5]}));
  EXPECT_EQ(d.story(t1)->text(), "First\nSecond");
}

TEST(OverrideParentItems, ChosenIdsLeftPagesAndRepeats) {
  Board board;
  // The copy takes the next id drawn.
  board.stage.names.emplace("newLeft", board.stage.doc().next_id + 1);
  // Page 1 is a left page: of the ids named, only "left" is among its parent items.
  const auto ran = board.stage(
      R"(layout.overrideParentItems {"page": 1, "ids": [@right, @left, 99999, "x", -1], "$expect": {"result": {"ids": [@newLeft]}}}
layout.overrideParentItems {"page": 1, "$expect": {"result": {"ids": []}, "inspect": {"/selection/items/0": @newLeft}}}
layout.overrideParentItems {"page": 1, "ids": [@left], "$expect": {"result": {"ids": []}}})");
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(board.sources(1), std::vector{board.id("left")});
  EXPECT_EQ(board.page(1).overridden, std::vector{board.id("left")});
  // The repeats changed nothing: one undo step in all.
  EXPECT_EQ(board.stage.state().history.undo.size(), 1u);
}

TEST(OverrideParentItems, AParentBasedOnAnotherGivesTheBaseItemsFirst) {
  Board board;
  const auto ran = board.stage(R"(layout.overrideParentItems {"page": 3})");
  ASSERT_TRUE(ran) << ran.error();
  // Page 3 is a left page: "left" of the base parent "A", then what "B" has there (nothing: "b"
  // lies on its right page).
  EXPECT_EQ(board.sources(3), std::vector{board.id("left")});
  Board right;
  ASSERT_TRUE(right.stage.change([&](doc::Document& d) {
    return doc::apply_parent(d, std::vector<std::size_t>{2}, d.parents->at(1)->id).has_value();
  }));
  ASSERT_TRUE(right.stage(R"(layout.overrideParentItems {"page": 2})"));
  EXPECT_EQ(right.sources(2), (std::vector{right.id("right"), right.id("straddle"), right.id("outer"),
                                           right.id("text"), right.id("t1"), right.id("t2"), right.id("b")}));
}

TEST(OverrideParentItems, PagesWithoutParentAndThePageParameter) {
  Board board;
  const auto ran = board.stage(
      R"(layout.overrideParentItems {"page": 4, "$expect": {"error": "invalid parameters for `layout.overrideParentItems`: the page has no parent"}}
layout.removeOverrides {"page": 4, "$expect": {"result": {"removed": 0}}}
layout.detachAll {"page": 4, "$expect": {"result": {"detached": 0}}}
layout.overrideParentItems {"page": 5, "$expect": {"error": "invalid parameters for `layout.overrideParentItems`: no page 5"}}
layout.removeOverrides {"page": 5, "$expect": {"error": "invalid parameters for `layout.removeOverrides`: no page 5"}}
layout.detachAll {"page": 99, "$expect": {"error": "invalid parameters for `layout.detachAll`: no page 99"}}
layout.overrideParentItems {})");
  ASSERT_TRUE(ran) << ran.error();
  // Without a page and a selection, page 0 (a right page of "A").
  EXPECT_EQ(board.sources(0).size(), 6u);
  // With a copy on page 2 selected, page 2.
  const auto selected = board.stage(R"(layout.overrideParentItems {"page": 2}
layout.detachAll {"$expect": {"result": {"detached": 6}}})");
  ASSERT_TRUE(selected) << selected.error();
  EXPECT_EQ(board.sources(0).size(), 6u);
}

TEST(RemoveOverrides, DeletesThePagesCopiesAndCountsOnlyThoseStillOnIt) {
  Board board;
  const std::size_t stories = board.stage.doc().stories->size();
  ASSERT_TRUE(board.stage(R"(layout.overrideParentItems {"page": 2})"));
  const std::vector<doc::ItemId> copies = overriding(board.stage.doc(), 2);
  ASSERT_EQ(copies.size(), 6u);
  EXPECT_EQ(board.stage.doc().stories->size(), stories + 2);
  // One copy moved onto page 1 (the left page of the same spread) is that page's now.
  board.stage.state().selection = doc::Selection::of_items({copies[0]});
  ASSERT_TRUE(board.stage(R"(transform.move {"dx": -300, "dy": 0})"));
  EXPECT_EQ(overriding(board.stage.doc(), 2).size(), 5u);
  EXPECT_EQ(overriding(board.stage.doc(), 1), std::vector{copies[0]});
  board.stage.state().selection = doc::Selection::of_items({copies[1], copies[0]});
  const auto ran =
      board.stage(R"(layout.removeOverrides {"page": 2, "$expect": {"result": {"removed": 5}}})");
  ASSERT_TRUE(ran) << ran.error();
  const doc::Document& d = board.stage.doc();
  EXPECT_TRUE(board.page(2).overridden.empty());
  for (std::size_t k = 1; k < copies.size(); ++k) EXPECT_EQ(d.item(copies[k]), nullptr);
  EXPECT_NE(d.item(copies[0]), nullptr);
  EXPECT_EQ(board.stage.state().selection.items, std::vector{copies[0]});
  // The copies' stories went with them; the parent's stay.
  EXPECT_NE(d.story(doc::StoryId{board.names.at("stext")}), nullptr);
  EXPECT_EQ(d.stories->size(), stories);
}

TEST(DetachAll, CopiesStayAsOrdinaryItemsAndTheParentItemsStayHidden) {
  Board board;
  ASSERT_TRUE(board.stage(R"(layout.overrideParentItems {"page": 0, "ids": [@right, @straddle]})"));
  const std::vector<doc::ItemId> copies = overriding(board.stage.doc(), 0);
  ASSERT_EQ(copies.size(), 2u);
  const auto ran = board.stage(R"(layout.detachAll {"page": 0, "$expect": {"result": {"detached": 2}}}
layout.detachAll {"page": 0, "$expect": {"result": {"detached": 0}}})");
  ASSERT_TRUE(ran) << ran.error();
  for (const doc::ItemId c : copies) {
    ASSERT_NE(board.stage.doc().item(c), nullptr);
    EXPECT_FALSE(board.stage.doc().item(c)->extras->overrides);
  }
  EXPECT_EQ(board.page(0).overridden, (std::vector{board.id("right"), board.id("straddle")}));
  // Removing deletes nothing now, but shows the parent items again beside the detached copies.
  const auto removed =
      board.stage(R"(layout.removeOverrides {"page": 0, "$expect": {"result": {"removed": 0}}})");
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_TRUE(board.page(0).overridden.empty());
  for (const doc::ItemId c : copies) EXPECT_NE(board.stage.doc().item(c), nullptr);
  // And they can be overridden afresh.
  const auto again = board.stage(R"(layout.overrideParentItems {"page": 0, "ids": [@right]})");
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(board.sources(0), std::vector{board.id("right")});
}

}  // namespace
}  // namespace vt::engine::cmd::overrides
