#include "compose/tests/driver_fixture.h"

#include <numeric>

#include "compose/xref.h"
#include "doc/mark_records.h"

namespace vt::compose {
namespace {

// [SECTION] Whole stories

// A random story with every mark kind: breaks, tables, footnotes, spans, splits, lists, deleted
// paragraphs; random frames with and without balanced columns.
struct Random {
  doc::Story story;
  std::vector<FrameSpec> frames;
  /// Kinds of the paragraphs and the frames, for a failure's report.
  std::string shown;
};

rc::Gen<Random> random_story() {
  return rc::gen::exec([] {
    const auto n = *rc::gen::inRange<std::size_t>(1, 9);
    std::vector<Para> ps;
    std::string shown;
    std::vector<bool> table;
    std::vector<bool> note;
    for (std::size_t i = 0; i < n; ++i) {
      Para p{words(*rc::gen::inRange<std::size_t>(0, 30))};
      const int kind = *rc::gen::inRange(0, 12);
      shown += "p" + std::to_string(kind) + ":" + std::to_string(p.text.size()) + " ";
      table.push_back(kind == 11);
      note.push_back(kind == 10);
      switch (kind) {
        case 1: p.text += ch(*rc::gen::element(0xE002, 0xE003, 0xE004, 0xE011, 0xE012)); break;
        case 2: p.attrs = start(*rc::gen::element(doc::StartParagraph::next_column, doc::StartParagraph::next_frame,
                                                 doc::StartParagraph::next_page, doc::StartParagraph::next_odd_page,
                                                 doc::StartParagraph::next_even_page));
          break;
        case 3: p.attrs.set_span_columns(doc::SpanColumns::span(*rc::gen::inRange<std::uint32_t>(0, 3))); break;
        case 4: p.attrs = split(2, *rc::gen::element(6.0, 10.0)); break;
        case 5: p.deleted = true; break;
        case 6: p.attrs = numbered(*rc::gen::element(std::string(), std::string("L"))); break;
        case 7: p.attrs.set_keep_with_next(1); break;
        case 8: p.attrs.set_keep_lines_together(true); break;
        case 9: p.attrs.set_space_before(*rc::gen::inRange(0, 20)); break;
        default: break;
      }
      ps.push_back(std::move(p));
    }
    Random r{story_of(ps), {}, std::move(shown)};
    for (std::size_t i = n; i-- > 0;) {
      const std::size_t at = r.story.para_ranges()[i].start;
      if (note[i]) (void)r.story.insert_note(at, "note", doc::ParaFormat{});
      if (table[i]) (void)r.story.insert_table(at, doc::Table::make(i + 1, 2, 2, 0, 0, 60));
    }
    std::vector<Frame> fs;
    const auto frames = *rc::gen::inRange<std::size_t>(1, 4);
    for (std::size_t f = 0; f < frames; ++f)
      fs.push_back(Frame{double(*rc::gen::inRange(60, 300)), double(*rc::gen::inRange(30, 200)), *rc::gen::inRange<std::uint32_t>(1, 4),
                         *rc::gen::element(std::optional<std::uint64_t>(), std::optional<std::uint64_t>(f % 4)),
                         *rc::gen::arbitrary<bool>()});
    r.frames = specs(fs);
    for (const Frame& f : fs)
      r.shown += "f" + std::to_string(int(f.width)) + "x" + std::to_string(int(f.height)) + "/" +
                 std::to_string(f.columns) + (f.balance ? "b " : " ");
    return r;
  });
}

RC_GTEST_PROP(DriverProperty, FramesInOrderAndBaselinesDownEachColumn, ()) {
  const Random r = *random_story();
  RC_LOG() << r.shown << "\n";
  const doc::Document d = document();
  const ComposedStory c = run(d, r.story, r.frames);
  RC_ASSERT(same(c, run(d, r.story, r.frames)));
  RC_ASSERT(c.frames.size() == r.frames.size());
  const std::uint64_t stop = c.overset.value_or(r.story.len());
  std::uint64_t at = 0;
  // A table going on into the next frame shows its mark there again.
  std::optional<std::uint64_t> table_at;
  for (const FrameText& f : c.frames) {
    RC_ASSERT(f.start <= f.end);
    const bool continued = !f.lines.empty() && f.lines.front().glyphs.empty() && f.lines.front().start == table_at;
    RC_ASSERT(f.start >= at || continued);
    RC_ASSERT(f.end <= stop);
    if (!f.lines.empty()) {
      at = f.end;
      table_at = f.lines.back().glyphs.empty() ? std::optional(f.lines.back().start) : std::nullopt;
    }
    // Per column and sub-column slot: baselines never rise, and lines that draw go down. Deleted
    // text makes lines of no height at the baseline before.
    struct Slot {
      std::pair<std::uint32_t, double> at;
      double any = 0;
      double inked = -1e9;
    };
    std::vector<Slot> slots;
    for (const Line& l : f.lines) {
      if (l.glyphs.empty()) continue;
      RC_ASSERT(l.column < f.columns.size());
      RC_ASSERT(l.baseline <= f.columns[l.column].y1 + 0.01);
      const std::pair<std::uint32_t, double> at{l.column, std::round(l.x0 * 100) / 100};
      auto it = std::ranges::find_if(slots, [&](const Slot& e) { return e.at == at; });
      if (it == slots.end()) it = slots.insert(slots.end(), Slot{at, l.baseline});
      RC_ASSERT(l.baseline >= it->any);
      it->any = l.baseline;
      if (std::ranges::any_of(l.glyphs, [](const PlacedGlyph& g) { return g.inked; })) {
        RC_ASSERT(l.baseline > it->inked);
        it->inked = l.baseline;
      }
    }
  }
}

// Told complete once, in frame order, the last one included, and the result as composed untold.
// A rewind into a frame already told is a fault.
RC_GTEST_PROP(DriverProperty, EachFrameIsToldCompleteOnceInOrder, ()) {
  const Random r = *random_story();
  RC_LOG() << r.shown << "\n";
  const doc::Document d = document();
  std::vector<std::size_t> told;
  cache::ComposeOptions o;
  o.frame_done = [&](std::size_t f) { told.push_back(f); };
  const ComposedStory c = compose_with_db(d, r.story, r.frames, o, font_db());
  RC_ASSERT(same(c, run(d, r.story, r.frames)));
  std::vector<std::size_t> all(r.frames.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  RC_ASSERT(told == all);
}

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
