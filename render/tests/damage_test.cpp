#include <gtest/gtest.h>

#include <set>
#include <string>

#include "render/damage.h"
#include "render/tests/render_fixtures.h"
#include "render/tests/stored_keys.h"

namespace vt::render {
namespace {

using namespace test;
using damage::FieldUse;

doc::Item text_frame(std::uint64_t id, geom::Rect r, std::uint64_t story) {
  doc::Item it = rect_item(id, r, "[None]");
  doc::TextFrame tf;
  tf.story = doc::StoryId{story};
  it.content.kind = std::move(tf);
  return it;
}

TEST(DamageFields, EachNamedOnceEveryStoredKeyClassifiedAndComparedWhenDrawn) {
  std::set<std::string> names;
  for (const auto& f : damage::document_fields()) {
    EXPECT_TRUE(names.insert(std::string(f.name)).second) << f.name;
    const bool compared = f.use == FieldUse::identity || f.use == FieldUse::value;
    EXPECT_EQ(f.same != nullptr, compared) << f.name;
  }
  // Every key the document is stored under (optional parts set so that they are written) is
  // classified: a field added to the record later fails here until it is.
  const auto keys = stored_keys(document({spread(1, {page(0, 40, 20)}, {})}));
  for (const auto& key : keys) EXPECT_TRUE(names.contains(key)) << key;
  EXPECT_GE(keys.size(), 20u);
}

TEST(DamageFields, PartsThatRecomposeOrRedrawWithoutASpreadOrStoryDiffer) {
  const doc::Document before = document({spread(1, {page(0, 40, 20)}, {})});
  EXPECT_TRUE(damage::same_drawn_fields(before, before));
  struct Edit {
    const char* what;
    void (*apply)(doc::Document&);
  };
  const Edit edits[] = {
      {"condition", [](doc::Document& d) { d.conditions.emplace_back(); }},
      {"stroke style", [](doc::Document& d) { d.stroke_styles.emplace_back(); }},
      {"hyphenation exception", [](doc::Document& d) { d.hyphenation_exceptions = {"ex-am-ple"}; }},
      {"user word", [](doc::Document& d) { d.user_words = {"word"}; }},
      {"setting", [](doc::Document& d) { d.settings.grid.vertical = 10; }},
  };
  for (const Edit& e : edits) {
    doc::Document after = before;
    e.apply(after);
    EXPECT_FALSE(damage::same_drawn_fields(before, after)) << e.what;
  }
  doc::Document linked = before;
  linked.hyperlinks.emplace_back();
  EXPECT_TRUE(damage::same_drawn_fields(before, linked)) << "hyperlinks are not drawn";
}

TEST(DamageAreas, ItemsGrowByStrokeAndTextMarginsAndEffectsOrWrapsAreUnbounded) {
  doc::Item stroked = rect_item(1, {10, 10, 30, 20}, "Red");
  stroked.stroke.swatch = "Blue";
  stroked.stroke.weight = 4;
  EXPECT_EQ(damage::item_area(stroked), (geom::Rect{4, 4, 36, 26}));
  // An unstroked item keeps its stroke's weight of 1: 1 + 2 + 24 for a text frame.
  EXPECT_EQ(damage::item_area(text_frame(2, {0, 0, 10, 10}, 5)), (geom::Rect{-27, -27, 37, 37}));

  // A group moved by its transform, holding a text frame: its painted bounds follow the members.
  doc::Item group = group_item(3, {text_frame(4, {0, 0, 10, 10}, 8), text_frame(5, {20, 0, 30, 10}, 6)});
  group.xf = geom::Affine::translate({100, 0});
  EXPECT_EQ(damage::painted_bounds(group), (geom::Rect{100, 0, 130, 10}));
  EXPECT_EQ(damage::text_stories(group), (std::vector<doc::StoryId>{doc::StoryId{8}, doc::StoryId{6}}));

  doc::Item shadowed = rect_item(6, {0, 0, 10, 10}, "Red");
  shadowed.effects.drop_shadow.on = true;
  EXPECT_FALSE(damage::item_area(shadowed));
  EXPECT_FALSE(damage::item_area(group_item(7, {shadowed})));  // nested
  doc::Item wild = rect_item(8, {0, 0, 10, 10}, "Red");
  wild.stroke.swatch = "Blue";
  wild.stroke.weight = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(damage::item_area(wild));
}

TEST(DamageAreas, FrameAreaThroughItsGroupsOnItsSpread) {
  doc::Item group = group_item(3, {text_frame(4, {0, 0, 100, 50}, 8)});
  group.xf = geom::Affine::translate({10, 0});
  const doc::Document d = document({spread(1, {page(0, 40, 20)}, {}), spread(2, {page(0, 200, 200)}, {group})});
  const auto area = damage::frame_area(d, doc::ItemId{4});
  ASSERT_TRUE(area);
  EXPECT_EQ(area->first, doc::SpreadRef::doc_spread(1));
  // 10 % of the larger side (100) plus 24 across, 24 up and down.
  EXPECT_EQ(area->second, (geom::Rect{10 - 34, -24, 110 + 34, 74}));
  EXPECT_FALSE(damage::frame_area(d, doc::ItemId{99}));
}

}  // namespace
}  // namespace vt::render
