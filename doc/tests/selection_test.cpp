/*
 * Checks the selection record: the compact JSON it is written as, its builders and queries, and
 * the hashing of guide selections. The JSON cases run from an empty selection to one with every
 * part set, so they show which keys are left out when unset and the order of those present.
 */
#include "doc/selection.h"

#include <unordered_set>

#include <gtest/gtest.h>

#include "base/json_fwd.h"

namespace vt::doc {
namespace {

// The writer's compact text; selections are written only, never read.
template <class T>
std::string compact(const T& v) {
  base::json::TextOut o(base::json::Style::compact);
  write_json(o, v);
  return std::move(o).text();
}

TEST(Selection, WritesOnlyTheKeysThatAreSet) {
  Selection anchors;
  anchors.anchors.push_back({ItemId{11}, 0, 2});
  TextSel in_note = TextSel::caret(StoryId{4}, 3);
  // A footnote is addressed as a cell: the largest 64-bit value stands in the table field, the
  // note id in the row, and the column is 0.
  in_note.cell = CellAddr::footnote(7);
  Selection full;
  full.items = {ItemId{2}};
  full.content = true;
  full.anchors = {{ItemId{2}, 1, 0}, {ItemId{2}, 1, 3}};
  // The anchor lies after the focus, and the text keeps that direction: 9 and 3 are written as
  // given.
  full.text = TextSel{StoryId{5}, 9, 3, ItemId{2}, CellAddr{8, 1, 2}};
  // The corners are given far one first; make sorts rows and columns separately, so (2,3) and
  // (0,1) become r0 0, c0 1, r1 2, c1 3.
  full.cells = TableSel{StoryId{5}, 8, CellRange::make(2, 3, 0, 1)};
  full.key = ItemId{2};
  // Page 0 is a set value, so its key must appear.
  full.page = 0;
  full.guides = {{SpreadRef::parent_spread(1), 0, 4}};
  const std::pair<Selection, std::string_view> cases[] = {
      {Selection{}, R"({"items":[],"content":false})"},
      {Selection::of_items({ItemId{5}, ItemId{9}}), R"({"items":[5,9],"content":false})"},
      {anchors, R"({"items":[],"content":false,"anchors":[[11,0,2]]})"},
      {Selection::of_text(TextSel::caret(StoryId{4}, 12)),
       R"({"items":[],"content":false,"text":{"story":4,"anchor":12,"focus":12}})"},
      {Selection::of_text(in_note),
       R"({"items":[],"content":false,"text":{"story":4,"anchor":3,"focus":3,)"
       R"("cell":{"table":18446744073709551615,"row":7,"col":0}}})"},
      {full,
       R"({"items":[2],"content":true,"anchors":[[2,1,0],[2,1,3]],)"
       R"("text":{"story":5,"anchor":9,"focus":3,"frame":2,"cell":{"table":8,"row":1,"col":2}},)"
       R"("cells":{"story":5,"table":8,"range":{"r0":0,"c0":1,"r1":2,"c1":3}},)"
       R"("key":2,"page":0,"guides":[{"spread":{"kind":"parent","index":1},"page":0,"index":4}]})"},
  };
  for (const auto& [sel, want] : cases) EXPECT_EQ(compact(sel), want);
}

TEST(Selection, BuildersAndQueries) {
  const Selection items = Selection::of_items({ItemId{5}, ItemId{9}});
  EXPECT_TRUE(items.contains(ItemId{9}));
  EXPECT_FALSE(items.contains(ItemId{7}));
  Selection keyed;
  keyed.key = ItemId{7};
  keyed.anchors.push_back({ItemId{7}, 0, 0});
  // Only the item list counts; being the key item or owning a selected anchor is not enough.
  EXPECT_FALSE(keyed.contains(ItemId{7}));

  const TextSel caret = TextSel::caret(StoryId{4}, 12);
  EXPECT_TRUE(caret.is_caret());
  EXPECT_EQ(caret.range(), std::make_pair(std::size_t{12}, std::size_t{12}));
  const TextSel backwards{StoryId{4}, 9, 3, {}, {}};
  EXPECT_FALSE(backwards.is_caret());
  // range() puts the lower offset first, whichever end the focus is on.
  EXPECT_EQ(backwards.range(), std::make_pair(std::size_t{3}, std::size_t{9}));

  TextSel in_note = caret;
  in_note.cell = CellAddr::footnote(7);
  const Selection only = Selection::of_text(in_note);
  EXPECT_TRUE(only.items.empty());
  EXPECT_FALSE(only.content);
  EXPECT_EQ(only.text, in_note);
  EXPECT_EQ(only, Selection::of_text(in_note));
  EXPECT_NE(only, Selection{});

  EXPECT_EQ(CellAddr::footnote(7).footnote_id(), 7u);
  EXPECT_EQ((CellAddr{3, 1, 2}.footnote_id()), std::nullopt);
}

TEST(Selection, GuidesGatherIntoASet) {
  const GuideSel a{SpreadRef::doc_spread(0), 0, 1};
  const GuideSel b{SpreadRef::doc_spread(0), 1, 0};
  const GuideSel c{SpreadRef::parent_spread(0), 0, 1};
  // The guide a appears three times, once built afresh, so equal values must also hash equally to
  // merge.
  const std::unordered_set<GuideSel> set{a, b, c, a, GuideSel{SpreadRef::doc_spread(0), 0, 1}};
  EXPECT_EQ(set, (std::unordered_set<GuideSel>{a, b, c}));
}

}  // namespace
}  // namespace vt::doc
