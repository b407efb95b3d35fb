// The composition's entry points (a story alone, placements given, anchoring depth, the cache's
// caret lookups) and faults reaching the caller.
#include "compose/tests/driver_fixture.h"

#include "compose/xref.h"
#include "doc/mark_records.h"

namespace vt::compose {
namespace {

// [SECTION] Entry points

constexpr doc::LayerId k_layer{1};

doc::Item text_frame(doc::ItemId id, doc::StoryId story) {
  doc::Item it = doc::Item::make(id, k_layer, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 80, 60}));
  it.content.kind = doc::TextFrame{story, {}};
  return it;
}

// Story 1 has a frame on spread 0; story k + 1 lives in a frame anchored in story k's text, `depth`
// levels down.
doc::Document anchored_chain(std::uint32_t depth) {
  doc::Document d = document();
  doc::Layer layer;
  layer.id = k_layer;
  d.layers = {layer};
  d.spreads.make_mut()[0].make_mut().items.emplace_back(text_frame(doc::ItemId{1}, doc::StoryId{1}));
  for (std::uint32_t k = 1; k <= depth + 1; ++k) {
    // The page number shows where the frame stands: "#" off the pages.
    doc::Story s = story_of({{"word " + ch(0xE000)}});
    s.id = doc::StoryId{k};
    s.frames = {doc::ItemId{k}};
    if (k <= depth) {
      doc::AnchoredObject o;
      o.item = text_frame(doc::ItemId{k + 1}, doc::StoryId{k + 1});
      s.insert_object(0, base::Shared<doc::AnchoredObject>(std::move(o)));
    }
    d.stories.make_mut().emplace(doc::StoryId{k}, std::move(s));
  }
  return d;
}

TEST(Entry, UnknownStoryIsEmpty) {
  const doc::Document d = document();
  EXPECT_EQ(compose_story(d, doc::StoryId{999}, {}), ComposedStory::empty(doc::StoryId{999}));
}

TEST(Entry, StoryAloneIsItsComposition) {
  const doc::Document d = anchored_chain(0);
  const doc::Story& s = *d.story(doc::StoryId{1});
  const ComposedStory c = compose_story(d, s.id, {});
  EXPECT_EQ(c, compose(d, s, frame_specs(d, s.id), {}));
  EXPECT_GT(c.line_count(), 0u);
}

TEST(Entry, PlacementsGivenArePassedThrough) {
  const doc::Document d = anchored_chain(1);
  cache::ComposeOptions o;
  o.placements = {cache::Placement{doc::ItemId{2}, doc::SpreadRef{}, geom::Affine::translate({30, 40})}};
  const doc::Story& s = *d.story(doc::StoryId{2});
  const ComposedStory given = compose_story(d, s.id, o);
  EXPECT_EQ(given, compose(d, s, frame_specs_placed(d, s.id, o.placements), o));
}

TEST(Entry, HostsArePlacedBelowTheDepthLimitOnly) {
  const doc::Document d = anchored_chain(1);
  const doc::Story& s = *d.story(doc::StoryId{2});
  const ComposedStory alone = compose(d, s, frame_specs(d, s.id), {});
  // At the limit the host is not asked: the frame keeps its own transform and has no page.
  EXPECT_EQ(compose_story_at(d, s.id, {}, cache::k_max_placement_depth), alone);
  const ComposedStory placed = compose_story_at(d, s.id, {}, cache::k_max_placement_depth - 1);
  EXPECT_EQ(placed.frames.at(0).lines.at(0).glyphs.back().ch, U'1') << "placed on page 1";
  EXPECT_EQ(alone.frames.at(0).lines.at(0).glyphs.back().ch, U'#');
}

TEST(Entry, AnchoringDeeperThanTheLimitComposes) {
  for (const std::uint32_t depth : {cache::k_max_placement_depth - 1, cache::k_max_placement_depth + 3}) {
    const doc::Document d = anchored_chain(depth);
    const ComposedStory c = compose_story(d, doc::StoryId{depth + 1}, {});
    ASSERT_EQ(c.frames.size(), 1u) << depth;
    EXPECT_EQ(c.line_count(), 1u) << depth;
    EXPECT_FALSE(c.is_overset()) << depth;
  }
}

// Story 1 runs from a frame on page 1 into one on page 2, where its heading "Target" holds an
// anchor that a cross-reference on page 1 names; story 2, on page 2, shows the page's first
// heading through a running-header variable.
TEST(Entry, TheCacheResolvesIndexesThroughComposedCarets) {
  doc::Document d = anchored_chain(0);
  doc::Item on_second = doc::Item::make(doc::ItemId{2}, k_layer, doc::Shape::rectangle,
                                        geom::shapes::rectangle({110, 0, 190, 60}));
  on_second.content.kind = doc::TextFrame{doc::StoryId{1}, {}};
  doc::Item header = doc::Item::make(doc::ItemId{3}, k_layer, doc::Shape::rectangle,
                                     geom::shapes::rectangle({110, 100, 190, 160}));
  header.content.kind = doc::TextFrame{doc::StoryId{2}, {}};
  auto& items = d.spreads.make_mut()[0].make_mut().items;
  items.emplace_back(std::move(on_second));
  items.emplace_back(std::move(header));
  d.xref_formats.make_mut().push_back(doc::XrefFormat{"Page", "page <pageNum />"});
  d.text_variables = doc::TextVariableList{
      doc::TextVariable::make("Head", doc::var_kind::RunningHeader{"Heading", doc::Use::first_on_page, false})};

  doc::Story body = story_of({{"see " + ch(0xE003)}, {"Target", {}, false, "Heading"}});
  body.id = doc::StoryId{1};
  body.frames = {doc::ItemId{1}, doc::ItemId{2}};
  const std::uint64_t anchor = *body.insert_anchor(body.para_ranges()[1].start, "T");
  body.insert_xref(4, base::Shared<doc::CrossRef>(doc::CrossRef{anchor, "Page"}));
  doc::Story shows = story_of({{ch(0xE100)}});
  shows.id = doc::StoryId{2};
  shows.frames = {doc::ItemId{3}};
  auto& stories = d.stories.make_mut();
  stories.insert_or_assign(doc::StoryId{1}, std::move(body));
  stories.emplace(doc::StoryId{2}, std::move(shows));

  const auto text_of = [](const FrameText& f) {
    std::string t;
    for (const Line& l : f.lines)
      for (const PlacedGlyph& g : l.glyphs) t += ch(g.ch);
    return t;
  };
  cache::Cache cache(cache_seams());
  const SharedComposition c = cache.get(d, doc::StoryId{1}, cache::ShownOn::none());
  ASSERT_EQ(c->frames.size(), 2u);
  EXPECT_NE(text_of(c->frames[0]).find("see page 2"), std::string::npos) << text_of(c->frames[0]);
  EXPECT_NE(text_of(c->frames[1]).find("Target"), std::string::npos) << "the anchor stands in the second frame";
  ASSERT_NE(cache.xref_index(d), nullptr);
  EXPECT_EQ(cache.xref_index(d)->page_index(anchor), 1u);
  // Composed without the cache, the page is unknown.
  EXPECT_NE(text_of(compose_story(d, doc::StoryId{1}, {}).frames[0]).find("see page ?"), std::string::npos);

  const SharedComposition head = cache.get(d, doc::StoryId{2}, cache::ShownOn::none());
  ASSERT_EQ(head->frames.size(), 1u);
  EXPECT_NE(text_of(head->frames[0]).find("Target"), std::string::npos) << text_of(head->frames[0]);
  EXPECT_EQ(text_of(compose_story(d, doc::StoryId{2}, {}).frames[0]).find("Target"), std::string::npos);
}

// [SECTION] Faults

TEST(Driver, FaultsReachTheCallerAndTheWrapperContainsThem) {
  // A font database whose font list breaks an invariant when the catalogue is first read.
  const auto db = fonts::FontDb::with_font_dirs({"/nonexistent"}, [] () -> std::vector<std::filesystem::path> {
    VT_CHECK(false, "font list broken");
    return {};
  });
  doc::Document d = document();
  doc::Story s = story_of({{"word"}});
  s.edit_formats([](doc::ParaFormat& f) { f.chars.set_font_family("No Such Family"); },
                 [](doc::CharFormat&) {});
  const std::vector<FrameSpec> f = specs({{100, 100}});
  EXPECT_THROW((void)compose_with_db(d, s, f, {}, *db), base::Fault);
  base::ScopedLogCapture log;
  const ComposedStory c = compose_contained(s.id, [&] { return compose_with_db(d, s, f, {}, *db); });
  EXPECT_EQ(c, ComposedStory::empty(s.id));
  const auto records = log.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message.rfind("panic: ", 0), 0u) << records[0].message;
  EXPECT_NE(records[0].message.find("font list broken"), std::string::npos);
}

}  // namespace
}  // namespace vt::compose
