// Edited stories composed through the cache, starting inside the previous composition, against a
// fresh composition of the edited document.

#include "compose/tests/threaded_kit.h"

#include <numeric>

#include "compose/break_memo.h"
#include "compose/cache.h"
#include "compose/placed.h"
#include "compose/resume.h"
#include "compose/wrap_among.h"
#include "doc/mark_records.h"
#include "doc/selection.h"
#include "doc/story_marks.h"

namespace vt::compose {
namespace {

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
  // Paragraph boxes are finished across frames: such stories keep no states. Footnotes are
  // finished frame by frame.
  const doc::Document plain = long_story(false);
  EXPECT_NE(cache::Cache(cache_seams()).get(plain, k_story, cache::ShownOn::none())->resume, nullptr);
  const doc::Document noted = edited(plain, [&](doc::Story& s) { (void)s.insert_note(para_start(plain, 3), "note", doc::ParaFormat{}); });
  EXPECT_NE(cache::Cache(cache_seams()).get(noted, k_story, cache::ShownOn::none())->resume, nullptr);
  const doc::Document boxed = edited(plain, [](doc::Story& s) {
    s.format_paras(0, 0, [](doc::ParaFormat& f) { f.para.set_shading_on(true); });
  });
  EXPECT_EQ(cache::Cache(cache_seams()).get(boxed, k_story, cache::ShownOn::none())->resume, nullptr);
}

// Forty paragraphs over thirty frames, each paragraph with a footnote, or every fourth followed
// by a table of two rows.
doc::Document nested_story(bool tables) {
  std::vector<Para> ps;
  for (std::size_t i = 0; i < 40; ++i) ps.push_back(Para{words(8 + (i * 7) % 13)});
  doc::Story s = story_of(ps);
  for (std::size_t i = s.para_count(); i-- > 0;) {
    const std::size_t end = s.para_ranges()[i].end;
    if (!tables) {
      (void)s.insert_note(end, "a note of six words here", doc::ParaFormat{});
    } else if (i % 4 == 0) {
      VT_CHECK(s.insert_table(end, doc::Table::from_strings(i + 1, {{"a", "b"}, {"c", "d"}}, {}, {}, 80)).has_value(),
               "table refused");
    }
  }
  return threaded(std::move(s), 30, false);
}

TEST(Resume, EditsInFootnotesAndCellsStartAtTheirFrame) {
  for (const bool tables : {false, true}) {
    SCOPED_TRACE(tables ? "cell" : "footnote");
    const doc::Document d = nested_story(tables);
    cache::Cache cache(cache_seams());
    const SharedComposition before = cache.get(d, k_story, cache::ShownOn::none());
    ASSERT_FALSE(before->is_overset());
    ASSERT_TRUE(before->frames.back().lines.empty());
    ASSERT_NE(before->resume, nullptr);
    // A letter typed into the note of paragraph 30, or into the table after paragraph 28.
    std::size_t para = 0;
    const doc::Document e = edited(d, [&](doc::Story& s) {
      doc::Story* text = nullptr;
      if (tables) {
        text = s.nested_text_mut(doc::CellAddr{29, 1, 0});
        for (std::size_t i = 0; i < s.para_count(); ++i)
          if (s.para_format(i).table == 29u) para = i;
      } else {
        text = s.note_mut(s.notes[30]->id);
        para = s.para_at(*s.mark_offset(doc::MarkKind::footnote, 30));
      }
      ASSERT_NE(text, nullptr);
      text->insert_raw(1, "x");
    });
    const SharedComposition after = cache.get(e, k_story, cache::ShownOn::none());
    EXPECT_TRUE(same(*after, compose_story(e, k_story, {})));
    EXPECT_NE(*after, *before);
    const resume::States& st = states_of(*after);
    // It started in the frame of the edited paragraph and took the old composition over a few
    // paragraphs on: what it placed is those paragraphs, not the story's.
    const std::optional<std::size_t> frame = resume::frame_of(*before, para);
    ASSERT_TRUE(frame);
    EXPECT_EQ(st.started_at, resume::first_para(*before, *frame));
    ASSERT_TRUE(st.taken_from.has_value());
    EXPECT_GT(*st.taken_from, para);
    EXPECT_LT(st.placed, e.story(k_story)->para_count() / 4);
    EXPECT_EQ(&after->frames[0], &before->frames[0]);
  }
}

// [SECTION] Frames told complete

std::vector<std::size_t> every_frame(std::size_t n) {
  std::vector<std::size_t> all(n);
  std::iota(all.begin(), all.end(), std::size_t{0});
  return all;
}

// The frames a composition told complete, in order, each with the paragraphs broken by then (the
// entries of a memo the composition fills): a frame told before later text was broken was told
// while composition went on.
struct Told {
  std::vector<std::size_t> frames;
  std::vector<std::size_t> broken;
  std::shared_ptr<BreakMemo> memo = std::make_shared<BreakMemo>();

  cache::ComposeOptions options() {
    cache::ComposeOptions o;
    o.breaks = memo;
    o.frame_done = [this](std::size_t f) {
      frames.push_back(f);
      broken.push_back(memo->size());
    };
    return o;
  }
};

TEST(FramesDone, AreToldOnceInOrderAsCompositionGoesOnAlsoInsideAndTakenOver) {
  const doc::Document d = long_story(false);
  const std::vector<FrameSpec> specs = frame_specs(d, k_story);
  Told fresh;
  const auto base = std::make_shared<const ComposedStory>(compose(d, *d.story(k_story), specs, fresh.options()));
  EXPECT_TRUE(same(*base, compose(d, *d.story(k_story), specs, {})));
  EXPECT_EQ(fresh.frames, every_frame(specs.size()));
  EXPECT_TRUE(std::ranges::is_sorted(fresh.broken));
  EXPECT_LT(fresh.broken.front(), fresh.broken.back());

  // Typing into paragraph 20 starts inside `base` and takes its rest over.
  const doc::Document e = edited(d, [&](doc::Story& s) { s.insert_raw(para_start(d, 20) + 4, "x"); });
  Told inside;
  cache::ComposeOptions o = inside.options();
  o.resume = std::make_shared<const cache::Resume>(
      cache::Resume{.from = base, .first = 20, .old_end = 21, .new_end = 21, .text_delta = 1, .frames_from = {}});
  const ComposedStory after = compose(e, *e.story(k_story), specs, o);
  o.frame_done = nullptr;
  EXPECT_TRUE(same(after, compose(e, *e.story(k_story), specs, o)));
  EXPECT_TRUE(same(after, compose_story(e, k_story, {})));
  EXPECT_EQ(inside.frames, every_frame(specs.size()));
  const resume::States& st = states_of(after);
  ASSERT_GT(st.started_at, 0u);
  ASSERT_TRUE(st.taken_from.has_value());
  const std::size_t start_frame = st.points.at(st.started_at)->snapshot.frame;
  const std::size_t taken_frame = st.points.at(*st.taken_from)->snapshot.frame;
  ASSERT_GT(start_frame, 0u);
  ASSERT_LT(taken_frame + 1, specs.size());
  // Frames kept from before the start are told before anything is broken, but for the one before
  // the start's: the paragraph running from it into the start's frame could be composed again
  // until the cursor leaves that frame. Frames taken over are told once they are, with nothing
  // broken after.
  EXPECT_GT(inside.broken.at(start_frame - 1), 0u);
  for (std::size_t f = 0; f < specs.size(); ++f) {
    SCOPED_TRACE(f);
    if (f + 1 < start_frame) {
      EXPECT_EQ(inside.broken[f], 0u);
    }
    if (f > taken_frame) {
      EXPECT_EQ(inside.broken[f], inside.memo->size());
    }
  }
  EXPECT_GT(inside.memo->size(), 0u);
}

// [SECTION] Random edits

// Words typed at a random place of the text.
std::string type_into(doc::Story& s) {
  const std::string typed = *rc::gen::element<std::string>("m", " word", "mmmmmmmm word word word");
  const std::size_t at = *rc::gen::inRange<std::size_t>(0, s.len() + 1);
  s.insert_raw(s.floor_char_boundary(at), typed);
  return "'" + typed + "' at " + std::to_string(at);
}

// One edit of the story, described for a failure's report: characters typed or deleted inside a
// paragraph, a paragraph split or joined to the next, a paragraph attribute changed (spanning
// columns more often), words typed into a footnote or a table cell.
std::string random_edit(doc::Story& s) {
  const std::vector<doc::ByteRange> ranges = s.para_ranges();
  const auto p = *rc::gen::inRange<std::size_t>(0, ranges.size());
  const doc::ByteRange r = ranges[p];
  const std::size_t len = r.end - r.start;
  const std::size_t at = r.start + (len ? *rc::gen::inRange<std::size_t>(0, len + 1) : 0);
  const std::string where = " para " + std::to_string(p) + " at " + std::to_string(at);
  // Stories with footnotes or tables have them edited more often.
  const int kind = !s.notes.empty() && *rc::gen::inRange(0, 3) == 0   ? 6
                   : !s.tables.empty() && *rc::gen::inRange(0, 3) == 0 ? 7
                                                                       : *rc::gen::inRange(0, 9);
  switch (kind) {
    case 6:
      if (s.notes.empty()) return "nothing";
      else {
        const auto k = *rc::gen::inRange<std::size_t>(0, s.notes.size());
        return "note " + std::to_string(k) + ": " + type_into(*s.note_mut(s.notes[k]->id));
      }
    case 7:
      if (s.tables.empty()) return "nothing";
      else {
        auto it = s.tables.begin();
        std::advance(it, *rc::gen::inRange<std::size_t>(0, s.tables.size()));
        const doc::CellAddr cell{it->first, *rc::gen::inRange<std::uint64_t>(0, 2), *rc::gen::inRange<std::uint64_t>(0, 2)};
        doc::Story* text = s.nested_text_mut(cell);
        if (!text) return "nothing";
        return "table " + std::to_string(cell.table) + " cell " + std::to_string(cell.row) + "," +
               std::to_string(cell.col) + ": " + type_into(*text);
      }
    case 8:
      s.format_paras(r.start, r.start, [&](doc::ParaFormat& f) { f.para.set_span_columns(doc::SpanColumns::span(2)); });
      return "span" + where;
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

// The real composer with `budget_each` balancing retries per spanning paragraph: a small budget is
// spent by a story's first spans, so that a span added later changes what was left of it.
wrap::AmongSeams among_with_budget(std::uint64_t budget_each) {
  wrap::AmongSeams s;
  s.compose = [budget_each](const doc::Document& d, const doc::Story& story, std::span<const FrameSpec> frames,
                            const cache::ComposeOptions& o) {
    return compose_with_budget(d, story, frames, o, fonts::FontDb::global(), budget_each);
  };
  return s;
}

cache::Seams seams_with_budget(std::uint64_t budget_each) {
  cache::Seams s;
  wrap::fill_seams(s, among_with_budget(budget_each));
  placed::fill_seams(s);
  return s;
}

TEST(Resume, ASpanAddedAfterSpansThatSpentTheirBudgetStartsBeforeThem) {
  // Three spanning paragraphs open the story and spend their balancing budget of 2 retries each;
  // a span added at paragraph 24 raises the budget, so every state kept after the first trial
  // would have been reached differently under it.
  std::vector<Para> ps;
  for (std::size_t i = 0; i < 30; ++i) {
    ps.push_back(Para{words(8 + (i * 7) % 13)});
    if (i == 0 || i == 3 || i == 6) ps.back().attrs.set_span_columns(doc::SpanColumns::span(2));
  }
  const doc::Document d = threaded(story_of(ps), 12, false);
  const std::vector<FrameSpec> specs = frame_specs(d, k_story);
  const auto compose_under = [&](const doc::Document& doc, const cache::ComposeOptions& o, TrialCounts* counts) {
    return compose_with_budget(doc, *doc.story(k_story), specs, o, font_db(), 2, counts);
  };
  TrialCounts spent;
  const auto base = std::make_shared<const ComposedStory>(compose_under(d, {}, &spent));
  ASSERT_EQ(spent.span_budget, 6u);
  ASSERT_GE(spent.span_retries, spent.span_budget);
  const doc::Document e = edited(d, [&](doc::Story& s) {
    const std::size_t at = para_start(d, 24);
    s.format_paras(at, at, [](doc::ParaFormat& f) { f.para.set_span_columns(doc::SpanColumns::span(2)); });
  });
  cache::ComposeOptions o;
  o.resume = std::make_shared<const cache::Resume>(
      cache::Resume{.from = base, .first = 24, .old_end = 25, .new_end = 25, .text_delta = 0, .frames_from = {}});
  TrialCounts fresh_counts, inside_counts;
  const ComposedStory fresh = compose_under(e, {}, &fresh_counts);
  const ComposedStory inside = compose_under(e, o, &inside_counts);
  EXPECT_GT(fresh_counts.span_retries, spent.span_retries);
  EXPECT_TRUE(same(inside, fresh));
  EXPECT_EQ(inside_counts.span_retries, fresh_counts.span_retries);
  // The states kept before the budget was spent still serve: the start is not later than the
  // last spanning paragraph of the three.
  ASSERT_NE(inside.resume, nullptr);
  EXPECT_LE(inside.resume->started_at, 6u);
}

RC_GTEST_PROP(ResumeProperty, EditedCompositionEqualsAFreshOne, ()) {
  Threaded r = *random_threaded();
  const auto budget = *rc::gen::element(std::uint64_t{k_trial_budget_each}, std::uint64_t{2});
  RC_LOG() << r.shown << ", budget " << budget << "\n";
  cache::Cache cache(seams_with_budget(budget));
  // A second cache told of every frame composes the same, telling each frame once, in order.
  cache::Cache observed(seams_with_budget(budget));
  std::vector<std::size_t> told;
  observed.observe_frames([&](doc::StoryId id, std::size_t f) {
    if (id == k_story) told.push_back(f);
  });
  const auto both = [&] {
    told.clear();
    const SharedComposition plain = cache.get(r.document, k_story, cache::ShownOn::none());
    RC_ASSERT(same(*observed.get(r.document, k_story, cache::ShownOn::none()), *plain));
    RC_ASSERT(told == every_frame(plain->frames.size()));
    return plain;
  };
  (void)both();
  const auto edits = *rc::gen::inRange(1, 4);
  for (int k = 0; k < edits; ++k) {
    std::string what;
    r.document = edited(r.document, [&](doc::Story& s) { what = random_edit(s); });
    RC_LOG() << what << "\n";
    const SharedComposition after = both();
    RC_ASSERT(same(*after, wrap::compose_among(among_with_budget(budget), r.document, k_story, {}, {})));
    RC_CLASSIFY(after->resume && after->resume->started_at > 0, "started inside");
    RC_CLASSIFY(after->resume && after->resume->taken_from, "taken over");
    RC_CLASSIFY(after->resume && after->resume->shifted > 0, "paragraphs moved in their column");
    RC_CLASSIFY(after->resume && after->resume->started_at > 0 && what.starts_with("note"), "note edit started inside");
    RC_CLASSIFY(after->resume && after->resume->started_at > 0 && what.starts_with("table"), "cell edit started inside");
    RC_CLASSIFY(after->resume && after->resume->started_at > 0 && what.starts_with("span") &&
                    r.shown.starts_with("spans"),
                "span edit after spans started inside");
  }
}

// [SECTION] Trial sizes of the last frame

// The story composed again with its last frame `w` × `h` from its top left, starting inside `base`
// when one is given.
ComposedStory trial(const doc::Document& d, const SharedComposition& base, double w, double h,
                    bool changed_only) {
  std::vector<FrameSpec> specs = frame_specs(d, k_story);
  geom::Rect& r = specs.back().rect;
  r.x1 = r.x0 + w;
  r.y1 = r.y0 + h;
  cache::ComposeOptions options;
  if (base) {
    const std::size_t n = d.story(k_story)->para_count();
    options.resume = std::make_shared<const cache::Resume>(cache::Resume{.from = base,
                                                                         .first = n,
                                                                         .old_end = n,
                                                                         .new_end = n,
                                                                         .frames_from = specs.size() - 1,
                                                                         .changed_only = changed_only});
  }
  return compose(d, *d.story(k_story), specs, options);
}

// What fitting a frame reads of a trial: the last frame's lines and depth, and the overset.
bool same_last_frame(const ComposedStory& a, const ComposedStory& b) {
  return a.frames.size() == b.frames.size() && !a.frames.empty() && a.overset == b.overset &&
         a.frames.back().lines == b.frames.back().lines && a.frames.back().depth == b.frames.back().depth;
}

TEST(Resume, TrialSizesOfTheLastFrameStartInside) {
  // Thirty paragraphs in five frames: the last frame is full and the story overset.
  std::vector<Para> ps;
  for (std::size_t i = 0; i < 30; ++i) ps.push_back(Para{words(8 + (i * 7) % 13)});
  const doc::Document d = threaded(story_of(ps), 5, false);
  const SharedComposition base = std::make_shared<const ComposedStory>(compose_story(d, k_story, {}));
  ASSERT_TRUE(base->is_overset());
  ASSERT_FALSE(base->frames.back().lines.empty());
  struct Size {
    double w, h;
    bool overset;
  };
  // Taller takes the rest; shorter, narrower and nothing at all leave text over.
  for (const Size s : {Size{180, 10000, false}, Size{180, 40, true}, Size{60, 140, true}, Size{0, 0, true}}) {
    SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
    const ComposedStory fresh = trial(d, nullptr, s.w, s.h, false);
    EXPECT_EQ(fresh.is_overset(), s.overset);
    const ComposedStory inside = trial(d, base, s.w, s.h, true);
    EXPECT_TRUE(same_last_frame(inside, fresh));
    // It started in the frame before the last: the frames before that were left empty.
    EXPECT_TRUE(inside.frames[2].lines.empty());
    EXPECT_FALSE(fresh.frames[2].lines.empty());
    EXPECT_EQ(inside.resume, nullptr);
    // Keeping the earlier frames gives the fresh trial whole.
    EXPECT_TRUE(same(trial(d, base, s.w, s.h, false), fresh));
  }
}

RC_GTEST_PROP(ResumeProperty, TrialOfTheLastFrameEqualsAFreshOne, ()) {
  Threaded r = *random_threaded();
  const bool cut = *rc::gen::inRange(0, 4) != 0;
  if (cut) cut_to_text(r.document);
  RC_LOG() << r.shown << (cut ? ", top-justified and cut to its text" : "") << "\n";
  const SharedComposition base =
      std::make_shared<const ComposedStory>(compose_story(r.document, k_story, {}));
  const auto w = *rc::gen::element(0.0, 40.0, 120.0, 200.0, 10000.0);
  const auto h = *rc::gen::element(0.0, 30.0, 90.0, 140.0, 300.0, 10000.0);
  RC_LOG() << "last frame " << w << " x " << h << "\n";
  const ComposedStory fresh = trial(r.document, nullptr, w, h, false);
  const ComposedStory inside = trial(r.document, base, w, h, true);
  RC_ASSERT(same_last_frame(inside, fresh));
  const ComposedStory kept = trial(r.document, base, w, h, false);
  RC_ASSERT(same(kept, fresh));
  RC_CLASSIFY(kept.resume && kept.resume->started_at > 0, "started inside");
}

}  // namespace
}  // namespace vt::compose
