/*
 * Checks which parts of a spread must be repainted when one document value replaces another. The
 * first tests cover the table of document fields that decides whether two revisions can be
 * compared piece by piece, the next ones the rectangles that items and text frames may paint into.
 * The rest give damage_with two revisions, usually with a cache that already holds the
 * compositions of the older one. Three answers must be told apart: no value means repaint
 * everything, an empty list means nothing changed on any spread, and otherwise each area names a
 * spread and a rectangle on it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "doc/mark_records.h"
#include "render/damage.h"
#include "render/tests/line_composer.h"
#include "render/tests/render_fixtures.h"
#include "render/tests/stored_keys.h"

namespace vt::render {
namespace {

using namespace test;
using damage::FieldUse;

// The fill is "[None]", so only text would be painted. The frame merely names its story; the story
// needs the frame in its own list as well, which the scene below takes care of.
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
    // insert reports false for a name already in the set, so a field listed twice fails here.
    EXPECT_TRUE(names.insert(std::string(f.name)).second) << f.name;
    // Only these two uses compare the field between revisions, so they need a comparison function;
    // a field with another use must have none.
    const bool compared = f.use == FieldUse::identity || f.use == FieldUse::value;
    EXPECT_EQ(f.same != nullptr, compared) << f.name;
  }
  // Every key the document is stored under (optional parts set so that they are written) is
  // classified: a field added to the record later fails here until it is.
  const auto keys = stored_keys(document({spread(1, {page(0, 40, 20)}, {})}));
  for (const auto& key : keys) EXPECT_TRUE(names.contains(key)) << key;
  // Guards the loop above, which would pass without checking anything if the list of keys came
  // back empty.
  EXPECT_GE(keys.size(), 20u);
}

TEST(DamageFields, PartsThatRecomposeOrRedrawWithoutASpreadOrStoryDiffer) {
  const doc::Document before = document({spread(1, {page(0, 40, 20)}, {})});
  // Without this, a comparison that always reports a difference would pass every edit below.
  EXPECT_TRUE(damage::same_drawn_fields(before, before));
  struct Edit {
    const char* what;
    void (*apply)(doc::Document&);
  };
  const Edit edits[] = {
      {"stroke style", [](doc::Document& d) { d.stroke_styles.emplace_back(); }},
      {"hyphenation exception", [](doc::Document& d) { d.hyphenation_exceptions = {"ex-am-ple"}; }},
      {"user word", [](doc::Document& d) { d.user_words = {"word"}; }},
      {"setting", [](doc::Document& d) { d.settings.grid.vertical = 10; }},
      {"font scope (not stored, but fonts are found through it)", [](doc::Document& d) { d.font_scope = 3; }},
  };
  for (const Edit& e : edits) {
    // Each edit starts from a new copy, so a difference can only come from that one field.
    doc::Document after = before;
    e.apply(after);
    EXPECT_FALSE(damage::same_drawn_fields(before, after)) << e.what;
  }
  doc::Document linked = before;
  linked.hyperlinks.emplace_back();
  EXPECT_TRUE(damage::same_drawn_fields(before, linked)) << "hyperlinks are not drawn";
  doc::Document conditioned = before;
  conditioned.conditions.emplace_back();
  EXPECT_TRUE(damage::same_drawn_fields(before, conditioned)) << "conditions reach the stories carrying them";
}

TEST(DamageAreas, ItemsGrowByStrokeTextMarginsAndEffectReachAndWrapsAreUnbounded) {
  const doc::Document d = document({});
  doc::Item stroked = rect_item(1, {10, 10, 30, 20}, "Red");
  doc::Stroke& stroke = stroked.stroke.make_mut();
  stroke.swatch = "Blue";
  stroke.weight = 4;
  // Half the weight times the mitre limit (4), plus 2.
  EXPECT_EQ(damage::item_area(d, stroked), (geom::Rect{0, 0, 40, 30}));
  // Without a stroke: 2, and 24 more for a text frame.
  EXPECT_EQ(damage::item_area(d, text_frame(2, {0, 0, 10, 10}, 5)), (geom::Rect{-26, -26, 36, 36}));

  // A member's stroke through its group's transform: 20 × 4 / 2 in the member's units, scaled by 2.
  doc::Item member = rect_item(9, {0, 0, 20, 10}, "Red");
  doc::Stroke& member_stroke = member.stroke.make_mut();
  member_stroke.swatch = "Blue";
  member_stroke.weight = 20;
  doc::Item scaled = group_item(10, {member});
  // The scale applies first and the move after it: the corner (20, 10) goes to (40, 20) and then
  // to (140, 20).
  scaled.xf = geom::Affine::translate({100, 0}) * geom::Affine::scale(2);
  // 40 in the member's units becomes 80 on the spread. The further 2 is added in spread units and
  // is not scaled.
  EXPECT_EQ(damage::item_area(d, scaled), (geom::Rect{100 - 80 - 2, -80 - 2, 140 + 80 + 2, 20 + 80 + 2}));

  // A group moved by its transform, holding a text frame: its painted bounds follow the members.
  doc::Item group = group_item(3, {text_frame(4, {0, 0, 10, 10}, 8), text_frame(5, {20, 0, 30, 10}, 6)});
  group.xf = geom::Affine::translate({100, 0});
  EXPECT_EQ(damage::painted_bounds(group), (geom::Rect{100, 0, 130, 10}));
  // Stories come in the order of the members, not sorted by id.
  EXPECT_EQ(damage::text_stories(group), (std::vector<doc::StoryId>{doc::StoryId{8}, doc::StoryId{6}}));

  // Effects grow the area by their reach in spread units: a shadow 7 away of size 5 by 7 + 1.6 × 5 + 1,
  // through a group that halves its members too; an outer glow of 20 by 33; effects inside the
  // outline by nothing more. A wrap cannot be bounded.
  doc::Item shadowed = rect_item(6, {0, 0, 10, 10}, "Red");
  shadowed.effects.make_mut().drop_shadow.on = true;
  // The reach of 16 plus the 2 that every item gets makes 18.
  EXPECT_EQ(damage::item_area(d, shadowed), (geom::Rect{-18, -18, 28, 28}));
  doc::Item halved = group_item(7, {shadowed});
  halved.xf = geom::Affine::scale(0.5);
  // The outline shrinks to 5 × 5 but the reach stays 16, so the far edges lie at 5 + 18 = 23.
  // Scaling the reach with the group would make the area too small.
  EXPECT_EQ(damage::item_area(d, halved), (geom::Rect{-18, -18, 23, 23}));
  doc::Item glowing = shadowed;
  glowing.effects.make_mut().outer_glow = {.on = true, .size = 20.0};
  // The glow's 33 replaces the shadow's 16 instead of adding to it: 33 + 2 = 35.
  EXPECT_EQ(damage::item_area(d, glowing), (geom::Rect{-35, -35, 45, 45}));
  doc::Item inner = rect_item(6, {0, 0, 10, 10}, "Red");
  doc::Effects& inside = inner.effects.make_mut();
  // All of these paint within the outline, so only the usual 2 is left.
  inside.inner_shadow.on = inside.bevel.on = inside.satin.on = inside.gradient_feather.on = true;
  inside.feather = 6;
  EXPECT_EQ(damage::item_area(d, inner), (geom::Rect{-2, -2, 12, 12}));
  doc::Item far = shadowed;
  far.effects.make_mut().drop_shadow.distance = std::numeric_limits<double>::infinity();
  // An infinite distance gives no finite rectangle, so there is no area at all; the infinite
  // stroke weight at the end is answered the same way.
  EXPECT_FALSE(damage::item_area(d, far));
  doc::Item wrapped = rect_item(6, {0, 0, 10, 10}, "Red");
  wrapped.wrap.make_mut().mode = doc::WrapMode::bounding_box;
  EXPECT_FALSE(damage::item_area(d, group_item(7, {wrapped})));  // nested
  doc::Item wild = rect_item(8, {0, 0, 10, 10}, "Red");
  doc::Stroke& wild_stroke = wild.stroke.make_mut();
  wild_stroke.swatch = "Blue";
  wild_stroke.weight = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(damage::item_area(d, wild));
}

TEST(DamageAreas, FrameAreaThroughItsGroupsOnItsSpread) {
  doc::Item group = group_item(3, {text_frame(4, {0, 0, 100, 50}, 8)});
  group.xf = geom::Affine::translate({10, 0});
  // The frame sits on the second spread, which is index 1, inside a group, so both the search and
  // the transform have to go through the group.
  const doc::Document d = document({spread(1, {page(0, 40, 20)}, {}), spread(2, {page(0, 200, 200)}, {group})});
  const auto area = damage::frame_area(d, doc::ItemId{4});
  ASSERT_TRUE(area);
  EXPECT_EQ(area->first, doc::SpreadRef::doc_spread(1));
  // 10 % of the larger side (100) plus 24 across, 24 up and down.
  EXPECT_EQ(area->second, (geom::Rect{10 - 34, -24, 110 + 34, 74}));
  // An id that no spread holds gives no area.
  EXPECT_FALSE(damage::frame_area(d, doc::ItemId{99}));
}

// Two spreads and a parent spread: rectangles 1 and 2, story 100 threaded through frames 11 to 13
// (40 bytes fit each; a shift of the text changes every byte after it), story 200 in frame 14 on the second spread, story 300 in frame 31 on the
// parent spread, a condition and a stroke style.
doc::Document damage_scene() {
  doc::Item styled = rect_item(2, {50, 10, 70, 30}, "Blue");
  // Refers by name to the stroke style "Rule" defined at the end, so an edit to that style touches
  // something that is really in use.
  styled.stroke.make_mut().kind.kind = doc::StrokeType::Style{"Rule"};
  doc::Document d = document(
      {spread(1, {page(0, 200, 100), page(200, 200, 100)},
              {rect_item(1, {10, 10, 30, 20}, "Red"), styled, text_frame(11, {10, 40, 90, 60}, 100),
               text_frame(12, {110, 40, 190, 60}, 100), text_frame(13, {210, 40, 290, 60}, 100)}),
       spread(3, {page(0, 200, 100)}, {text_frame(14, {10, 10, 90, 30}, 200)})},
      {spread(4, {page(0, 200, 100)}, {rect_item(30, {0, 0, 20, 20}, "Half"), text_frame(31, {100, 0, 180, 20}, 300)})});
  // Stores a story together with its frames, whose order is the order in which the text runs
  // through them.
  auto add_story = [&](std::uint64_t id, std::string_view text, std::vector<doc::ItemId> frames) {
    doc::Story s = doc::Story::with_text(doc::StoryId{id}, text, doc::ParaFormat{});
    s.frames = std::move(frames);
    d.stories.make_mut().insert_or_assign(doc::StoryId{id}, base::Shared<doc::Story>(std::move(s)));
  };
  std::string text;
  // Neighbouring letters always differ, also where g is followed by a, so moving the text on by
  // one byte changes every place after the insertion. At 40 bytes to a frame, the 100 bytes fill
  // two frames and leave 20 for the third.
  for (int i = 0; i < 100; ++i) text += static_cast<char>('a' + i % 7);
  add_story(100, text, {doc::ItemId{11}, doc::ItemId{12}, doc::ItemId{13}});
  add_story(200, "second", {doc::ItemId{14}});
  add_story(300, "parent", {doc::ItemId{31}});
  d.conditions = {doc::Condition{"Draft", {255, 0, 0}, true}};
  d.stroke_styles = {doc::StrokeStyleDef{"Rule", {}}};
  return d;
}

// Adds a single byte. At offset 90 it falls into the third frame, which starts at byte 80, so the
// first two keep their text; at offset 0 all three change.
void type_into(doc::Document& d, std::uint64_t story, std::size_t offset) {
  d.story_mut(doc::StoryId{story})->insert(offset, "x");
}

// The condition "Draft" on the story's first three bytes.
void draft(doc::Document& d, std::uint64_t story) {
  d.story_mut(doc::StoryId{story})->format_chars(0, 3, [](doc::CharFormat& f) { f.over.set_conditions({"Draft"}); });
}

using damage::Area;
using Areas = std::vector<Area>;

// Spreads are counted from 0 here, so the spread built with the number 3 is index 1.
Area on(std::size_t spread, geom::Rect r) { return {doc::SpreadRef::doc_spread(spread), r}; }

TEST(DamageWith, Cases) {
  // Frame 11, {10, 40, 90, 60}, shows where the numbers for frames come from: 32 more on the left
  // and right and 24 above and below give {-22, 16, 122, 84}. A changed frame appears once for
  // each revision, even where both rectangles are equal.
  struct Case {
    const char* name;
    void (*prepare)(doc::Document&);  // applied to both revisions
    void (*edit)(doc::Document&);
    bool cache;
    // No value stands for repainting everything, an empty list for repainting nothing.
    std::optional<Areas> expected;
  };
  const auto none = [](doc::Document&) {};
  // An unstroked rectangle grows by 2, an unstroked text frame by 2 + 24 as an item; as a frame
  // of a story, 80 × 20, by 8 + 24 horizontally and 24 vertically.
  const Case cases[] = {
      {"an equal copy", none, none, true, Areas{}},
      {"a rectangle moved", none,
       [](doc::Document& d) { d.update_item(doc::ItemId{1}, [](doc::Item& i) { i.xf = geom::Affine::translate({100, 0}); }); },
       true, Areas{on(0, {8, 8, 32, 22}), on(0, {108, 8, 132, 22})}},
      {"an item on the second spread removed", none,
       [](doc::Document& d) { d.spread_mut(1).items.clear(); d.forget_item_index(); }, true,
       // Its item area, and the frame area of the frame its story lost.
       Areas{on(1, {-16, -16, 116, 56}), on(1, {-22, -14, 122, 54})}},
      {"an item added", none,
       [](doc::Document& d) { ASSERT_TRUE(d.insert_item(doc::SpreadRef::doc_spread(0), rect_item(5, {0, 70, 10, 80}, "Red"))); },
       true, Areas{on(0, {-2, 68, 12, 82})}},
      {"the fill of an item with a drop shadow: old and new areas grown by its reach, 16",
       [](doc::Document& d) {
         // Given to both revisions, so only the fill differs. The reach of 16 and the usual 2 turn
         // {10, 10, 30, 20} into {-8, -8, 48, 38}.
         d.update_item(doc::ItemId{1}, [](doc::Item& i) { i.effects.make_mut().drop_shadow.on = true; });
       },
       [](doc::Document& d) { d.update_item(doc::ItemId{1}, [](doc::Item& i) { i.fill.make_mut().swatch = "Green"; }); }, true,
       Areas{on(0, {-8, -8, 48, 38}), on(0, {-8, -8, 48, 38})}},
      {"the spread's first transparency: all of it blends in another space", none,
       [](doc::Document& d) { d.update_item(doc::ItemId{1}, [](doc::Item& i) { i.opacity = 0.5f; }); }, true,
       std::nullopt},
      {"its last taken away", [](doc::Document& d) {
         // This feather is the only transparency on the spread, so setting it to 0 changes how the
         // whole spread is blended.
         d.update_item(doc::ItemId{1}, [](doc::Item& i) { i.effects.make_mut().feather = 3; });
       },
       [](doc::Document& d) { d.update_item(doc::ItemId{1}, [](doc::Item& i) { i.effects.make_mut().feather = 0; }); },
       true, std::nullopt},
      {"transparency beside another: only the item", [](doc::Document& d) {
         // The spread has transparency in both revisions, so its blending stays as it was and item
         // 1 alone needs repainting.
         d.update_item(doc::ItemId{2}, [](doc::Item& i) { i.opacity = 0.5f; });
       },
       [](doc::Document& d) { d.update_item(doc::ItemId{1}, [](doc::Item& i) { i.opacity = 0.5f; }); }, true,
       Areas{on(0, {8, 8, 32, 22}), on(0, {8, 8, 32, 22})}},
      {"transparency blended in RGB: only the item", [](doc::Document& d) {
         // With blending in RGB, a first transparency does not move the rest of the spread into
         // another space.
         d.settings.blend_space = doc::BlendSpace::rgb;
       },
       [](doc::Document& d) { d.update_item(doc::ItemId{1}, [](doc::Item& i) { i.opacity = 0.5f; }); }, true,
       Areas{on(0, {8, 8, 32, 22}), on(0, {8, 8, 32, 22})}},
      {"typing into the last frame: only it changed", none, [](doc::Document& d) { type_into(d, 100, 90); }, true,
       Areas{on(0, {178, 16, 322, 84}), on(0, {178, 16, 322, 84})}},
      {"typing without a cache: every frame of the story", none, [](doc::Document& d) { type_into(d, 100, 90); },
       false,
       Areas{on(0, {-22, 16, 122, 84}), on(0, {78, 16, 222, 84}), on(0, {178, 16, 322, 84}), on(0, {-22, 16, 122, 84}),
             on(0, {78, 16, 222, 84}), on(0, {178, 16, 322, 84})}},
      {"typing while another story holds a cross-reference",
       [](doc::Document& d) { d.story_mut(doc::StoryId{200})->insert_xref(0, base::Shared<doc::CrossRef>(doc::CrossRef{})); },
       [](doc::Document& d) { type_into(d, 100, 90); }, true, std::nullopt},
      {"typing while another story shows a text variable",
       [](doc::Document& d) {
         // Replaces the whole story, so its frame has to be listed again. Typing in story 100 can
         // change what the variable shows, and that cannot be narrowed down to a few frames.
         doc::Story s = doc::Story::with_text(doc::StoryId{200}, doc::MarkedText{"v \xEE\x84\x81"}, doc::ParaFormat{});
         s.frames = {doc::ItemId{14}};
         d.stories.make_mut().insert_or_assign(doc::StoryId{200}, base::Shared<doc::Story>(std::move(s)));
       },
       [](doc::Document& d) { type_into(d, 100, 90); }, true, std::nullopt},
      {"typing while another story holds the table of contents",
       [](doc::Document& d) {
         // Only the id ties the contents to story 200; its text remains ordinary.
         d.toc = doc::Toc{};
         d.toc->story = doc::StoryId{200};
       },
       [](doc::Document& d) { type_into(d, 100, 90); }, true, std::nullopt},
      {"typing into a story whose anchored object wraps the text of another frame on its spread",
       [](doc::Document& d) {
         // The wrapping object is part of the text of story 100, so typing there may move it and
         // push the text of frame 15, which belongs to another story.
         doc::Item wrapping = rect_item(0, {0, 0, 10, 10}, "Red");
         wrapping.wrap.make_mut().mode = doc::WrapMode::bounding_box;
         d.story_mut(doc::StoryId{100})->insert_object(
             0, base::Shared<doc::AnchoredObject>(doc::AnchoredObject::make(std::move(wrapping), {})));
         ASSERT_TRUE(d.insert_item(doc::SpreadRef::doc_spread(0), text_frame(15, {300, 0, 380, 20}, 500)));
         doc::Story pushed = doc::Story::with_text(doc::StoryId{500}, "pushed", doc::ParaFormat{});
         // The frame was inserted first and already names story 500; this closes the link from the
         // other side. Its 80 × 20 frame at x = 300 gives 300 - 32 = 268 to 380 + 32 = 412.
         pushed.frames = {doc::ItemId{15}};
         d.stories.make_mut().insert_or_assign(doc::StoryId{500}, base::Shared<doc::Story>(std::move(pushed)));
       },
       [](doc::Document& d) { type_into(d, 100, 90); }, true,
       // The pushed frame in either revision, then the frame whose text changed.
       Areas{on(0, {268, -24, 412, 44}), on(0, {268, -24, 412, 44}), on(0, {178, 16, 322, 84}),
             on(0, {178, 16, 322, 84})}},
      {"a footnote added", none,
       [](doc::Document& d) { ASSERT_TRUE(d.story_mut(doc::StoryId{100})->insert_note(10, "note", doc::ParaFormat{})); },
       true, std::nullopt},
      {"an item of the parent spread edited", none,
       [](doc::Document& d) { d.parent_mut(0).items[0] = base::Shared<doc::Item>(rect_item(30, {0, 0, 30, 20}, "Half")); },
       true, std::nullopt},
      {"typing into a frame on the parent spread", none, [](doc::Document& d) { type_into(d, 300, 0); }, true,
       std::nullopt},
      {"a setting that changes no pixel", none, [](doc::Document& d) { d.settings.grid.vertical += 1; }, true,
       std::nullopt},
      {"a swatch", none, [](doc::Document& d) { d.swatches_mut()[0].name = "Renamed"; }, true, std::nullopt},
      {"pages of a spread", none, [](doc::Document& d) { d.spread_mut(1).pages[0].height = 120; }, true, std::nullopt},
      {"a spread added", none, [](doc::Document& d) { d.spreads.make_mut().push_back(d.spreads->back()); }, true,
       std::nullopt},
      // Parts no spread or story holds, yet composition or drawing reads them.
      // Conditions reach only the frames of the stories that carry them.
      {"a condition no text carries, hidden", none, [](doc::Document& d) { d.conditions[0].visible = false; }, true,
       Areas{}},
      {"a condition hidden over the second story's text", [](doc::Document& d) { draft(d, 200); },
       [](doc::Document& d) { d.conditions[0].visible = false; }, true,
       Areas{on(1, {-22, -14, 122, 54}), on(1, {-22, -14, 122, 54})}},
      {"a condition hidden over the second story's text, without a cache", [](doc::Document& d) { draft(d, 200); },
       [](doc::Document& d) { d.conditions[0].visible = false; }, false,
       Areas{on(1, {-22, -14, 122, 54}), on(1, {-22, -14, 122, 54})}},
      {"a second condition of the name hidden: text carrying it is hidden already", [](doc::Document& d) {
         // The text is hidden in both revisions already, so a second hidden condition of the same
         // name leaves nothing to repaint.
         draft(d, 200);
         d.conditions[0].visible = false;
       },
       [](doc::Document& d) { d.conditions.push_back(doc::Condition{"Draft", {0, 0, 0}, false}); }, true, Areas{}},
      {"its indicator's colour changed: the frames whose text carries it", [](doc::Document& d) { draft(d, 200); },
       [](doc::Document& d) { d.conditions[0].color = {0, 0, 255}; }, true,
       Areas{on(1, {-22, -14, 122, 54}), on(1, {-22, -14, 122, 54})}},
      {"a condition created that text already names", [](doc::Document& d) {
         // The text keeps the name while the document has no such condition, so creating it is the
         // only difference.
         draft(d, 200);
         d.conditions.clear();
       },
       [](doc::Document& d) { d.conditions.push_back(doc::Condition{"Draft", {1, 2, 3}, true}); }, true,
       Areas{on(1, {-22, -14, 122, 54}), on(1, {-22, -14, 122, 54})}},
      {"a condition hidden over text on the parent spread", [](doc::Document& d) { draft(d, 300); },
       [](doc::Document& d) { d.conditions[0].visible = false; }, true, std::nullopt},
      {"a condition a character style sets, hidden",
       [](doc::Document& d) {
         // The condition comes through a style and not from a story's own characters, so the
         // stories carrying it directly no longer bound the damage. Everything is repainted,
         // although no text in the scene is given this style.
         doc::CharacterStyle style{.name = "Marked", .based_on = {}, .chars = {}, .shortcut = {}};
         style.chars.set_conditions({"Draft"});
         d.styles.make_mut().character = {style};
       },
       [](doc::Document& d) { d.conditions[0].visible = false; }, true, std::nullopt},
      {"a stroke style edited", none,
       [](doc::Document& d) { d.stroke_styles[0].kind.kind = doc::StrokeType::Dashed{{4, 2}}; }, true, std::nullopt},
      {"a hyphenation exception", none, [](doc::Document& d) { d.hyphenation_exceptions = {"aa~aa"}; }, true,
       std::nullopt},
      {"a hyperlink, which is not drawn", none, [](doc::Document& d) { d.hyperlinks.emplace_back(); }, true, Areas{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new cache for each case, so that no composition left by an earlier one can change the
    // result.
    compose::cache::Cache cache(line_seams());
    doc::Document before = damage_scene();
    c.prepare(before);
    // Copied after the preparation, so that the edit is the only difference between the two.
    doc::Document after = before;
    c.edit(after);
    // Composes the older revision first, as a render would have done. The new compositions are
    // compared with these to find the frames that changed; without the cache, every frame of an
    // edited story is reported.
    for (const auto& [id, story] : *before.stories) (void)cache.get(before, id, ShownOn::none());
    const auto got = damage::damage_with(before, after, c.cache ? &cache : nullptr);
    // Has to stop here on a mismatch, because the next step reads both values.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      // Compares the lists element by element, so the order of the areas is checked too.
      EXPECT_EQ(*got, *c.expected);
    }
  }
}

TEST(DamageWith, BringingAnItemToTheFrontRepaintsEveryItemOfItsSpread) {
  const doc::Document before = damage_scene();
  doc::Document after = before;
  auto& items = after.spread_mut(0).items;
  // Moves the first item behind the last: 1, 2, 11, 12, 13 becomes 2, 11, 12, 13, 1. Nothing about
  // the items themselves changes, only which of them covers which.
  std::rotate(items.begin_mut(), items.begin_mut() + 1, items.end_mut());
  // The list was rearranged directly and not through a method of the document, so the index of
  // items has to be dropped by hand.
  after.forget_item_index();
  const auto got = damage::damage_with(before, after, nullptr);
  ASSERT_TRUE(got);
  Areas expected;
  for (const auto& it : after.spread(doc::SpreadRef::doc_spread(0))->items)
    expected.push_back(on(0, *damage::item_area(after, *it)));
  // One area for each item, in the new order, and not one for each revision, as no item moved.
  EXPECT_EQ(*got, expected);
  EXPECT_EQ(got->size(), 5u);
}

TEST(DamageWith, StoriesThatReachEverywhereAreFollowedFromRevisionToRevision) {
  // What each story holds is remembered for the next revision, which shares most stories with it:
  // a story added in front, one taken out, and the ones shared must each answer for themselves.
  compose::cache::Cache cache(line_seams());
  const doc::Document d0 = damage_scene();
  for (const auto& [id, story] : *d0.stories) (void)cache.get(d0, id, ShownOn::none());
  // These stories get no frames, so adding or removing one has no area of its own to repaint. Any
  // effect must come from what they hold.
  auto add_story = [](doc::Document& d, std::uint64_t id) {
    d.stories.make_mut().insert_or_assign(
        doc::StoryId{id}, base::Shared<doc::Story>(doc::Story::with_text(doc::StoryId{id}, "plain", doc::ParaFormat{})));
  };
  doc::Document d1 = d0;
  add_story(d1, 400);  // the last story, holding a cross-reference
  d1.story_mut(doc::StoryId{400})->insert_xref(0, base::Shared<doc::CrossRef>(doc::CrossRef{}));
  EXPECT_FALSE(damage::damage_with(d0, d1, &cache));
  doc::Document d2 = d1;
  // Id 50 comes before all the others and shifts their positions, so anything remembered by
  // position would be credited to the wrong story.
  add_story(d2, 50);
  type_into(d2, 100, 90);
  EXPECT_FALSE(damage::damage_with(d1, d2, &cache)) << "story 400 still holds its cross-reference";
  doc::Document d3 = d2;
  d3.stories.make_mut().erase(doc::StoryId{400});
  // An empty list and not a missing value: with the cross-reference gone, the damage can be
  // bounded again.
  EXPECT_EQ(damage::damage_with(d2, d3, &cache), Areas{});  // it had no frame
  doc::Document d4 = d3;
  type_into(d4, 100, 90);
  // The same kind of typing as from the second to the third revision, but now it has an answer,
  // because no cross-reference is left.
  EXPECT_TRUE(damage::damage_with(d3, d4, &cache));
  doc::Document d5 = d4;
  // Story 50 was plain in the revision before, so what was remembered about it must not be reused
  // once its value has changed.
  d5.story_mut(doc::StoryId{50})->insert_xref(0, base::Shared<doc::CrossRef>(doc::CrossRef{}));
  EXPECT_FALSE(damage::damage_with(d4, d5, &cache));
}

TEST(DamageWith, TheSameDocumentValueAndTheNewCompositionsComeThroughTheCache) {
  const doc::Document d = damage_scene();
  // Equal revisions need no cache to be found equal.
  EXPECT_EQ(damage::damage_with(d, d, nullptr), Areas{});
  // The new revision's composition is made while finding the damage and is what the next request
  // for it gets.
  compose::cache::Cache cache(line_seams());
  (void)cache.get(d, doc::StoryId{100}, ShownOn::none());
  // Only story 100 is in the cache, in its old form, so any composition of the typed text must
  // have been made by the call below.
  doc::Document typed = d;
  type_into(typed, 100, 0);
  ASSERT_TRUE(damage::damage_with(d, typed, &cache));
  // Asked before any get for the new revision, which could otherwise compose the story itself and
  // hide that nothing had been kept.
  const auto made = cache.composed_for(typed, doc::StoryId{100});
  ASSERT_TRUE(made);
  EXPECT_EQ(made, cache.get(typed, doc::StoryId{100}, ShownOn::none()));
  // Typing at the start moves the text of every frame: each frame's area in both revisions.
  EXPECT_EQ(damage::damage_with(d, typed, &cache)->size(), 6u);
}

}  // namespace
}  // namespace vt::render
