/*
 * Pins down how display list values compare, copy and start out, which code that edits a cloned
 * page relies on. Paints and items compare by content, down to tint order and the bytes of their
 * buffers. Copying an item duplicates its tree of groups and masks but keeps pointing at the same
 * font and sample storage, so a clone can be edited without touching its source. The last tests
 * fix the defaults: a fresh group is trivial, and a fresh list has inks but no items.
 */
#include "prepress/flatten/display.h"

#include <gtest/gtest.h>

namespace vt::prepress::flatten {
namespace {

Paint tints(std::vector<std::pair<InkId, float>> pairs) { return Solid{Tints{std::move(pairs)}}; }

TEST(Paint, EqualsFieldByFieldWithTintsInOrder) {
  EXPECT_EQ(tints({{0, 0.5f}, {4, 1.0f}}), tints({{0, 0.5f}, {4, 1.0f}}));
  EXPECT_NE(tints({{0, 0.5f}, {4, 1.0f}}), tints({{4, 1.0f}, {0, 0.5f}}));
  EXPECT_NE(Paint{Solid{All{0.5f}}}, Paint{Solid{All{0.25f}}});
  // Neither paint puts down any tint, yet they are different alternatives of Solid and so unequal.
  EXPECT_NE(Paint{Solid{NoInk{}}}, Paint{Solid{All{0.0f}}});
  Gradient g{{{0.0f, Tints{{{0, 1.0f}}}}, {1.0f, NoInk{}}}, LinearShape{0, 0, 10, 0, {}}, {true, true}};
  Gradient moved = g;
  // Only the shape's transform changes, so equality has to look inside the shape.
  std::get<LinearShape>(moved.shape).transform.e = 1;
  Gradient radial = g;
  radial.shape = RadialShape{0, 0, 0, 10, 0, 0, {}};
  EXPECT_EQ(Paint{g}, Paint{Gradient{g}});
  EXPECT_NE(Paint{g}, Paint{moved});
  EXPECT_NE(Paint{g}, Paint{radial});
  EXPECT_NE(Paint{g}, tints({{0, 1.0f}}));
}

TEST(Item, ClonesDeeplyAndSharesBuffersAndFonts) {
  TextItem text;
  text.font = Shared<TextFont>(TextFont{Bytes(std::vector<std::uint8_t>{1, 2, 3}), 42, 0});
  text.paint = tints({{3, 1.0f}});
  ImageItem image;
  // 3 × 1 pixels of four CMYK bytes make 12; the alpha has one byte a pixel, so 3.
  image.samples = Bytes(std::vector<std::uint8_t>(12, 7));
  image.alpha = Bytes(std::vector<std::uint8_t>(3, 255));
  image.width = 3;
  image.height = 1;
  image.space = CmykSpace{};
  GroupItem mask_drawing;
  mask_drawing.isolated = true;
  mask_drawing.items.emplace_back(FillItem{::vt::geom::rect_path({0, 0, 1, 1}), tints({{0, 1.0f}}), FillRule::non_zero, {}});
  GroupItem group;
  group.items = {Item{text}, Item{image}};
  group.mask = Boxed<Mask>(Mask{mask_drawing, std::nullopt, std::nullopt, false});
  group.opacity = 0.5f;
  const Item original{group};

  Item clone = original;
  EXPECT_EQ(clone, original);
  const auto& g = std::get<GroupItem>(clone);
  const auto& g0 = std::get<GroupItem>(original);
  EXPECT_TRUE(std::get<TextItem>(g.items[0]).font->shares(*std::get<TextItem>(g0.items[0]).font));
  EXPECT_TRUE(std::get<ImageItem>(g.items[1]).samples.shares(std::get<ImageItem>(g0.items[1]).samples));
  EXPECT_TRUE(std::get<ImageItem>(g.items[1]).alpha->shares(*std::get<ImageItem>(g0.items[1]).alpha));
  // The mask and the item lists are the clone's own.
  EXPECT_NE(&*g.mask, &*g0.mask);
  auto& edited = std::get<GroupItem>(clone);
  // Were the mask's box shared between copies, this write would show up in the original, which is
  // read again below through g0.
  std::get<FillItem>(edited.mask->group.items[0]).paint = tints({{1, 1.0f}});
  EXPECT_NE(clone, original);
  EXPECT_EQ(std::get<FillItem>(g0.mask->group.items[0]).paint, tints({{0, 1.0f}}));
  // Buffers compare by their bytes, not their storage.
  ImageItem other = image;
  other.samples = Bytes(std::vector<std::uint8_t>(12, 7));
  EXPECT_EQ(Item{other}, Item{image});
  other.samples = Bytes(std::vector<std::uint8_t>(12, 8));
  EXPECT_NE(Item{other}, Item{image});
}

TEST(GroupItem, TrivialOnlyWithoutEveryEffect) {
  EXPECT_TRUE(GroupItem{}.trivial());
  // One effect per group, so a field that trivial() overlooks fails on its own. An element left at
  // its defaults would be trivial and fail the loop, so the size must match the assignments.
  std::vector<GroupItem> effects(7);
  effects[0].clip = ::vt::geom::rect_path({0, 0, 1, 1});
  effects[1].text = "a";
  // A mask without items still counts, by its presence alone.
  effects[2].mask = Boxed<Mask>(Mask{});
  effects[3].opacity = 0.99f;
  effects[4].blend = 1;
  effects[5].isolated = true;
  effects[6].knockout = true;
  for (const auto& g : effects) EXPECT_FALSE(g.trivial());
}

TEST(DisplayList, StartsWithTheProcessInksAndNoItems) {
  DisplayList list;
  EXPECT_EQ(list.inks.inks().size(), 4u);
  EXPECT_TRUE(list.items.empty());
}

}  // namespace
}  // namespace vt::prepress::flatten
