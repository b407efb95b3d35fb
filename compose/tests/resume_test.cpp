// Edited stories composed through the cache, starting inside the previous composition, against a
// fresh composition of the edited document.

#include "compose/tests/driver_fixture.h"

#include "compose/cache.h"
#include "compose/resume.h"
#include "doc/story_marks.h"

namespace vt::compose {
namespace {

constexpr doc::StoryId k_story{1};
constexpr doc::LayerId k_layer{1};
constexpr double k_page_w = 220, k_page_h = 160;

// Story 1 threaded through `frames` two-column frames, one on each page, two pages a spread.
doc::Document threaded(doc::Story story, std::size_t frames, bool balance,
                       doc::VerticalJustification vj = doc::VerticalJustification::top) {
  doc::Document d;
  d.styles = doc::Styles::builtin();
  doc::Layer layer;
  layer.id = k_layer;
  d.layers = {layer};
  story.id = k_story;
  story.frames.clear();
  auto& spreads = d.spreads.make_mut();
  for (std::size_t first = 0; first < frames; first += 2) {
    doc::Spread spread;
    for (std::size_t p = first; p < std::min(first + 2, frames); ++p) {
      doc::Page page;
      page.width = k_page_w;
      page.height = k_page_h;
      spread.pages.push_back(page);
    }
    spread.relayout();
    for (std::size_t i = 0; i < spread.pages.size(); ++i) {
      const double x = spread.pages[i].x;
      const doc::ItemId id{500 + first + i};
      doc::Item it = doc::Item::make(id, k_layer, doc::Shape::rectangle,
                                     geom::shapes::rectangle({x + 10, 10, x + k_page_w - 10, k_page_h - 10}));
      doc::TextFrame tf{k_story, {}};
      tf.options.columns = 2;
      tf.options.gutter = 8;
      tf.options.balance_columns = balance;
      // Every third frame keeps the given justification, the others the top.
      if ((first + i) % 3 == 1) tf.options.vertical_justification = vj;
      it.content.kind = tf;
      spread.items.emplace_back(std::move(it));
      story.frames.push_back(id);
    }
    spreads.emplace_back(std::move(spread));
  }
  d.stories.make_mut().emplace(k_story, std::move(story));
  return d;
}

doc::Document edited(const doc::Document& d, const std::function<void(doc::Story&)>& edit) {
  doc::Document out = d;
  edit(out.stories.make_mut().at(k_story).make_mut());
  return out;
}

const resume::States& states_of(const ComposedStory& c) {
  VT_CHECK(c.resume != nullptr, "a composition without kept states");
  return *c.resume;
}

std::size_t para_start(const doc::Document& d, std::size_t para) { return d.story(k_story)->para_ranges().at(para).start; }

// Thirty paragraphs of 8 to 20 words over twelve frames, the last ones empty; paragraph 22 ends
// in a frame break, where lines added before it stop moving text on.
doc::Document long_story(bool balance) {
  std::vector<Para> ps;
  for (std::size_t i = 0; i < 30; ++i) ps.push_back(Para{words(8 + (i * 7) % 13) + (i == 22 ? ch(0xE003) : "")});
  return threaded(story_of(ps), 12, balance);
}

TEST(Resume, EditInsideStartsLateAndTakesTheRestOver) {
  // Table: what is typed into paragraph 20 and whether the old composition is taken over again.
  struct Case {
    std::string typed;
    bool balance;
  };
  for (const Case& k : {Case{"x", false}, Case{" word word word word word word word word", false}, Case{"x", true}}) {
    SCOPED_TRACE(k.typed + (k.balance ? " balanced" : ""));
    const doc::Document d = long_story(k.balance);
    cache::Cache cache(cache_seams());
    const SharedComposition before = cache.get(d, k_story, cache::ShownOn::none());
    ASSERT_FALSE(before->is_overset());
    ASSERT_TRUE(before->frames.back().lines.empty());
    EXPECT_EQ(states_of(*before).started_at, 0u);
    const doc::Document e = edited(d, [&](doc::Story& s) { s.insert_raw(para_start(d, 20) + 4, k.typed); });
    const SharedComposition after = cache.get(e, k_story, cache::ShownOn::none());
    EXPECT_TRUE(same(*after, compose_story(e, k_story, {})));
    EXPECT_NE(*after, *before);
    const resume::States& st = states_of(*after);
    EXPECT_GT(st.started_at, 10u);
    EXPECT_LE(st.started_at, 20u);
    ASSERT_TRUE(st.taken_from.has_value());
    EXPECT_GT(*st.taken_from, 20u);
    // What the edit left alone is shared, not copied: the first frame whole, and the glyphs of the
    // lines taken over, whose text moved.
    EXPECT_EQ(&after->frames[0], &before->frames[0]);
    const std::optional<std::size_t> taken = resume::frame_of(*before, *st.taken_from);
    ASSERT_TRUE(taken);
    const Line& moved = after->frames[*taken].lines.back();
    const Line& old_line = before->frames[*taken].lines.back();
    EXPECT_TRUE(moved.glyphs.same_block(old_line.glyphs));
    EXPECT_EQ(moved.start, old_line.start + k.typed.size());
    // The states kept by the resumed composition serve the next edit as well.
    const doc::Document f = edited(e, [&](doc::Story& s) { s.insert_raw(para_start(e, 25) + 4, "y"); });
    const SharedComposition again = cache.get(f, k_story, cache::ShownOn::none());
    EXPECT_TRUE(same(*again, compose_story(f, k_story, {})));
    EXPECT_GT(states_of(*again).started_at, 20u);
  }
}

TEST(Resume, StoriesFinishedAcrossFramesComposeWhole) {
  // Footnotes and paragraph boxes are finished across frames: such stories keep no states.
  const doc::Document plain = long_story(false);
  EXPECT_NE(cache::Cache(cache_seams()).get(plain, k_story, cache::ShownOn::none())->resume, nullptr);
  const doc::Document noted = edited(plain, [&](doc::Story& s) { (void)s.insert_note(para_start(plain, 3), "note", doc::ParaFormat{}); });
  EXPECT_EQ(cache::Cache(cache_seams()).get(noted, k_story, cache::ShownOn::none())->resume, nullptr);
  const doc::Document boxed = edited(plain, [](doc::Story& s) {
    s.format_paras(0, 0, [](doc::ParaFormat& f) { f.para.set_shading_on(true); });
  });
  EXPECT_EQ(cache::Cache(cache_seams()).get(boxed, k_story, cache::ShownOn::none())->resume, nullptr);
}

// [SECTION] Random edits

struct Threaded {
  doc::Document document;
  std::string shown;
};

rc::Gen<Threaded> random_threaded() {
  return rc::gen::exec([] {
    const auto n = *rc::gen::inRange<std::size_t>(6, 24);
    // Footnotes keep a story from starting inside its composition: only some stories have them.
    const bool with_notes = *rc::gen::inRange(0, 4) == 0;
    std::vector<Para> ps;
    std::vector<bool> note;
    std::string shown;
    for (std::size_t i = 0; i < n; ++i) {
      Para p{words(*rc::gen::inRange<std::size_t>(0, 45))};
      const int kind = *rc::gen::inRange(0, 14);
      shown += "p" + std::to_string(kind) + ":" + std::to_string(p.text.size()) + " ";
      note.push_back(with_notes && kind == 9);
      switch (kind) {
        case 1: p.attrs.set_span_columns(doc::SpanColumns::span(2)); break;
        case 2: p.attrs.set_keep_with_next(*rc::gen::inRange<std::uint32_t>(1, 3)); break;
        case 3: p.attrs.set_keep_lines_together(true); break;
        case 4: p.attrs.set_space_before(*rc::gen::inRange(0, 20)); break;
        case 5: p.attrs = start(doc::StartParagraph::next_column); break;
        case 6: p.text += ch(0xE003); break;
        case 7: p.attrs = split(2, 6.0); break;
        case 8: p.deleted = true; break;
        case 10: p.attrs = numbered("L"); break;
        default: break;
      }
      ps.push_back(std::move(p));
    }
    doc::Story s = story_of(ps);
    for (std::size_t i = n; i-- > 0;)
      if (note[i]) (void)s.insert_note(s.para_ranges()[i].start, "note", doc::ParaFormat{});
    const auto frames = *rc::gen::inRange<std::size_t>(2, 8);
    const bool balance = *rc::gen::arbitrary<bool>();
    const auto vj = *rc::gen::element(doc::VerticalJustification::top, doc::VerticalJustification::center,
                                      doc::VerticalJustification::bottom, doc::VerticalJustification::justify);
    shown += std::to_string(frames) + (balance ? " balanced frames" : " frames") + " vj " +
             std::to_string(static_cast<int>(vj));
    return Threaded{threaded(std::move(s), frames, balance, vj), std::move(shown)};
  });
}

// One edit of the story, described for a failure's report: characters typed or deleted inside a
// paragraph, a paragraph split or joined to the next, a paragraph attribute changed.
std::string random_edit(doc::Story& s) {
  const std::vector<doc::ByteRange> ranges = s.para_ranges();
  const auto p = *rc::gen::inRange<std::size_t>(0, ranges.size());
  const doc::ByteRange r = ranges[p];
  const std::size_t len = r.end - r.start;
  const std::size_t at = r.start + (len ? *rc::gen::inRange<std::size_t>(0, len + 1) : 0);
  const std::string where = " para " + std::to_string(p) + " at " + std::to_string(at);
  switch (*rc::gen::inRange(0, 6)) {
    case 0: {
      const std::string typed = *rc::gen::element<std::string>("m", " word", "mmmmmmmm word word word");
      s.insert_raw(at, typed);
      return "type '" + typed + "'" + where;
    }
    case 1: {
      const std::size_t end = std::min<std::size_t>(r.end, at + *rc::gen::inRange<std::size_t>(1, 12));
      s.delete_range(at, end);
      return "delete to " + std::to_string(end) + where;
    }
    case 2: s.insert_raw(at, "\n"); return "split" + where;
    case 3:
      if (p + 1 >= ranges.size()) return "nothing";
      s.delete_range(r.end, r.end + 1);
      return "join" + where;
    default: {
      const int attr = *rc::gen::inRange(0, 4);
      s.format_paras(r.start, r.start, [&](doc::ParaFormat& f) {
        if (attr == 0) f.para.set_keep_with_next(2);
        if (attr == 1) f.para.set_space_before(13);
        if (attr == 2) f.para.set_span_columns(doc::SpanColumns::span(2));
        if (attr == 3) f.para.set_keep_lines_together(true);
      });
      return "attribute " + std::to_string(attr) + where;
    }
  }
}

RC_GTEST_PROP(ResumeProperty, EditedCompositionEqualsAFreshOne, ()) {
  Threaded r = *random_threaded();
  RC_LOG() << r.shown << "\n";
  cache::Cache cache(cache_seams());
  (void)cache.get(r.document, k_story, cache::ShownOn::none());
  const auto edits = *rc::gen::inRange(1, 4);
  for (int k = 0; k < edits; ++k) {
    std::string what;
    r.document = edited(r.document, [&](doc::Story& s) { what = random_edit(s); });
    RC_LOG() << what << "\n";
    const SharedComposition after = cache.get(r.document, k_story, cache::ShownOn::none());
    RC_ASSERT(same(*after, compose_story(r.document, k_story, {})));
    RC_CLASSIFY(after->resume && after->resume->started_at > 0, "started inside");
    RC_CLASSIFY(after->resume && after->resume->taken_from, "taken over");
  }
}

}  // namespace
}  // namespace vt::compose
