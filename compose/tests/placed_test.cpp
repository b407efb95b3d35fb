// Placed objects: the anchored frames of a story found in their host's composition (through a fake
// composer and through the cache's seam), and the depth bounds of the frame and item searches.

#include "compose/placed.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "doc/anchored.h"
#include "doc/anchored_items.h"
#include "doc/story.h"
#include "geom/shapes.h"

namespace vt::compose::placed {
namespace {

using doc::ItemId;
using doc::StoryId;
using geom::Affine;
using geom::Point;

constexpr doc::LayerId k_layer{1};
constexpr StoryId k_host{1}, k_anchored{2}, k_inner{3};
constexpr ItemId k_host_frame{10}, k_group{60}, k_frame{61}, k_inner_frame{70}, k_deep{80};

doc::Item box(ItemId id) {
  return doc::Item::make(id, k_layer, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 20, 20}));
}

doc::Item text_frame(ItemId id, StoryId story) {
  doc::Item it = box(id);
  it.content.kind = doc::TextFrame{story, {}};
  return it;
}

doc::Item group(ItemId id, std::vector<doc::Item> members) {
  doc::Item g = box(id);
  doc::Content::Group content;
  for (doc::Item& m : members) content.items.emplace_back(std::move(m));
  g.content.kind = std::move(content);
  return g;
}

// The host story's frame sits at (10, 20) on the only spread. Anchored in the host's text: a group
// at (5, 0) holding the anchored story's frame at (0, 7), and a text frame of a third story.
doc::Document fixture() {
  doc::Document d;
  doc::Layer layer;
  layer.id = k_layer;
  d.layers = {layer};
  doc::Spread spread;
  spread.pages.push_back(doc::Page{});
  doc::Item host = text_frame(k_host_frame, k_host);
  host.xf = Affine::translate({10, 20});
  spread.items.emplace_back(std::move(host));
  d.spreads.make_mut().emplace_back(std::move(spread));

  doc::Item member = text_frame(k_frame, k_anchored);
  member.xf = Affine::translate({0, 7});
  doc::Item g = group(k_group, {std::move(member)});
  g.xf = Affine::translate({5, 0});
  doc::Story host_story = doc::Story::with_text(k_host, "Host text.", doc::ParaFormat{});
  host_story.frames = {k_host_frame};
  for (doc::Item* it : {&g}) {
    doc::AnchoredObject o;
    o.item = std::move(*it);
    host_story.insert_object(0, base::Shared<doc::AnchoredObject>(std::move(o)));
  }
  doc::AnchoredObject inner;
  inner.item = text_frame(k_inner_frame, k_inner);
  host_story.insert_object(0, base::Shared<doc::AnchoredObject>(std::move(inner)));
  d.stories.make_mut().emplace(k_host, std::move(host_story));

  doc::Story anchored = doc::Story::with_text(k_anchored, "Anchored text.", doc::ParaFormat{});
  anchored.frames = {k_frame};
  d.stories.make_mut().emplace(k_anchored, std::move(anchored));
  doc::Story inner_story = doc::Story::with_text(k_inner, "Inner text.", doc::ParaFormat{});
  inner_story.frames = {k_inner_frame};
  d.stories.make_mut().emplace(k_inner, std::move(inner_story));
  return d;
}

PlacedObject placed(const doc::Item& item, Point at) {
  PlacedObject o;
  o.item = base::Shared<doc::Item>(item);
  o.position = at;
  return o;
}

const doc::Item& anchored_item(const doc::Document& d, std::size_t index) {
  return d.story(k_host)->objects[index]->item;
}

// The host composed with its group placed at (40, 100) in its frame, or with nothing placed.
SharedComposition host_composition(const doc::Document& d, bool with_objects) {
  auto c = std::make_shared<ComposedStory>();
  c->story = k_host;
  FrameText ft;
  ft.frame = k_host_frame;
  if (with_objects) {
    for (std::size_t i = 0; i < d.story(k_host)->objects.size(); ++i) {
      const doc::Item& item = anchored_item(d, i);
      if (item.id == k_group) ft.objects.push_back(placed(item, {40, 100}));
    }
  }
  c->frames.push_back(std::move(ft));
  return c;
}

Point where(const Placement& p, const doc::Item& item) { return (p.xf * item.xf) * Point{0, 0}; }

TEST(Placed, AnchoredFrameFoundInItsHost) {
  const doc::Document d = fixture();
  std::vector<StoryId> asked;
  const Composer compose = [&](StoryId id) {
    asked.push_back(id);
    return host_composition(d, true);
  };
  const std::vector<cache::Placement> got = placements(d, k_anchored, compose);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].frame, k_frame);
  EXPECT_EQ(got[0].spread, d.find(k_host_frame)->spread);
  // Frame (10, 20), object place (40, 100), group (5, 0), member (0, 7).
  EXPECT_EQ(where(Placement{true, got[0].xf}, *doc::anchored_item(d, k_frame)), (Point{55, 127}));
  EXPECT_EQ(asked, std::vector<StoryId>{k_host});

  // The host's frames on a spread are not placed; a host placing nothing places nothing.
  EXPECT_TRUE(placements(d, k_host, compose).empty());
  EXPECT_TRUE(placements(d, k_anchored, [&](StoryId) { return host_composition(d, false); }).empty());
  EXPECT_TRUE(placements(d, StoryId{99}, compose).empty());
}

TEST(Placed, FramesInsideFramesAndCells) {
  const doc::Document d = fixture();
  const doc::Item& inner_frame = anchored_item(d, 0);
  ASSERT_EQ(inner_frame.id, k_inner_frame);
  const doc::Item deep = box(k_deep);
  // The inner story's frame holds an object at (3, 4); the host frame holds the inner frame at (40, 0).
  auto inner = std::make_shared<ComposedStory>();
  FrameText inner_text;
  inner_text.frame = k_inner_frame;
  inner_text.objects.push_back(placed(deep, {3, 4}));
  inner->frames.push_back(inner_text);
  std::vector<StoryId> asked;
  const Composer compose = [&](StoryId id) -> SharedComposition {
    asked.push_back(id);
    return id == k_inner ? inner : nullptr;
  };
  const Nested nested{d, compose};
  FrameText host;
  host.objects.push_back(placed(inner_frame, {40, 0}));
  const Affine xf = Affine::translate({10, 20});

  const Placement through_frame = in_frame(host, xf, k_deep, 0, &nested);
  ASSERT_TRUE(through_frame.found);
  EXPECT_EQ(where(through_frame, deep), (Point{53, 24}));
  EXPECT_EQ(asked, std::vector<StoryId>{k_inner});
  EXPECT_FALSE(in_frame(host, xf, k_deep, 0).found) << "without compositions the inner frame is not searched";

  // A table cell whose composition is placed at (7, 8) and holds the object at (3, 4).
  table::PlacedCell cell;
  cell.composition = inner;
  cell.origin = {7, 8};
  TableFrag frag;
  frag.cells.push_back(cell);
  FrameText with_table;
  with_table.tables.push_back(frag);
  const Placement in_cell = in_frame(with_table, xf, k_deep, 0);
  ASSERT_TRUE(in_cell.found);
  EXPECT_EQ(where(in_cell, deep), (Point{20, 32}));
}

TEST(Placed, DepthBounds) {
  const doc::Item target = box(k_deep);
  // Frames nested in table cells: the object is found from depth 8, not from depth 9.
  FrameText leaf;
  leaf.objects.push_back(placed(target, {0, 0}));
  for (const auto& [depth, found] : {std::pair{0u, true}, {8u, true}, {9u, false}, {12u, false}}) {
    EXPECT_EQ(in_frame(leaf, {}, k_deep, depth).found, found) << depth;
  }
  auto nest = [](const FrameText& f) {
    auto c = std::make_shared<ComposedStory>();
    c->frames.push_back(f);
    table::PlacedCell cell;
    cell.composition = c;
    TableFrag frag;
    frag.cells.push_back(cell);
    FrameText out;
    out.tables.push_back(frag);
    return out;
  };
  FrameText eight = leaf, nine = leaf;
  for (int i = 0; i < 8; ++i) eight = nest(eight);
  nine = nest(eight);
  EXPECT_TRUE(in_frame(eight, {}, k_deep, 0).found);
  EXPECT_FALSE(in_frame(nine, {}, k_deep, 0).found);

  // Groups: an item 64 levels below the one searched is found, 65 levels below is not. Every
  // group moves its members by (1, 0).
  auto wrap = [](doc::Item inside, int levels) {
    for (int i = 0; i < levels; ++i) {
      doc::Item g = group(ItemId{std::uint64_t(1000 + i)}, {std::move(inside)});
      g.xf = Affine::translate({1, 0});
      inside = std::move(g);
    }
    return inside;
  };
  const Placement at_64 = in_item(wrap(target, 64), {}, k_deep, 0);
  ASSERT_TRUE(at_64.found);
  EXPECT_EQ(at_64.xf * Point(0, 0), (Point{64, 0}));
  EXPECT_FALSE(in_item(wrap(target, 65), {}, k_deep, 0).found);
  EXPECT_FALSE(in_item(wrap(target, 2), {}, ItemId{5}, 0).found);
}

TEST(Placed, SeamComposesHostsThroughTheCache) {
  const doc::Document d = fixture();
  std::map<StoryId, std::vector<cache::Placement>> given;
  cache::Seams seams;
  seams.compose_among = [&](const doc::Document&, StoryId id, const cache::ComposeOptions& options,
                            std::span<const SharedComposition>) {
    given[id] = options.placements;
    return id == k_host ? *host_composition(d, true) : ComposedStory::empty(id);
  };
  fill_seams(seams);
  cache::Cache c(seams);
  (void)c.get(d, k_anchored, cache::ShownOn::none());
  ASSERT_EQ(given[k_anchored].size(), 1u);
  EXPECT_EQ(given[k_anchored][0].frame, k_frame);
  EXPECT_EQ(where(Placement{true, given[k_anchored][0].xf}, *doc::anchored_item(d, k_frame)), (Point{55, 127}));
  EXPECT_TRUE(given.contains(k_host)) << "the host was composed through the cache";
}

}  // namespace
}  // namespace vt::compose::placed
