// Edited stories composed through the cache, starting inside the previous composition, against a
// fresh composition of the edited document.

#include "compose/tests/threaded_kit.h"

#include <array>

#include "compose/break_memo.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "compose/frame_thread.h"
#include "compose/placed.h"
#include "compose/resume.h"
#include "compose/word_cache.h"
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

// A line feed typed into paragraph `para` of `d`, which then stands in two.
doc::Document split_at(const doc::Document& d, std::size_t para) {
  return edited(d, [&](doc::Story& s) { s.insert_raw(para_start(d, para) + 4, "\n"); });
}

// The composition of `e`, a paragraph split at `para` of the one `from` composed, started inside
// it, keeping runs while they hold fewer than `bound` bytes; `given` read when `from` keeps none.
ComposedStory split_inside(const doc::Document& e, const SharedComposition& from, std::size_t para,
                           std::size_t bound, std::shared_ptr<shape::RunTable> given = nullptr) {
  cache::ComposeOptions o;
  o.prepare_threads = 1;
  o.kept_run_bytes = bound;
  o.runs = std::move(given);
  o.resume = std::make_shared<const cache::Resume>(cache::Resume{.from = from,
                                                                 .first = para,
                                                                 .old_end = para + 1,
                                                                 .new_end = para + 2,
                                                                 .text_delta = 1,
                                                                 .frames_from = std::nullopt,
                                                                 .changed_only = false});
  return compose(e, *e.story(k_story), frame_specs(e, k_story), o);
}

TEST(Resume, CompositionsStartedInsideShareTheRunsTheyShapedWhileUnderTheirBound) {
  const doc::Document d = long_story(false);
  cache::Cache cache(cache_seams());
  const SharedComposition base = cache.get(d, k_story, cache::ShownOn::none());
  // A composition from the start keeps none: it would hold every run of the story.
  EXPECT_EQ(states_of(*base).runs, nullptr);
  const doc::Document e = split_at(d, 5);
  const SharedComposition one =
      std::make_shared<const ComposedStory>(split_inside(e, base, 5, std::size_t{64} << 20));
  EXPECT_TRUE(same(*one, compose_story(e, k_story, {})));
  const std::shared_ptr<shape::RunTable> table = states_of(*one).runs;
  ASSERT_NE(table, nullptr);
  ASSERT_GT(table->size(), 0u);
  ASSERT_GT(table->bytes(), 0u);
  // A second line feed moves the text on by another line: the paragraphs placed again are mostly
  // those placed again before, served from the table now. At its bound a table is not handed on.
  const doc::Document f = split_at(e, 5);
  const ComposedStory fresh = compose_story(f, k_story, {});
  struct Case {
    std::size_t bound;
    bool shared;
  };
  for (const Case k : {Case{table->bytes() + 1, true}, Case{table->bytes(), false}}) {
    SCOPED_TRACE(k.bound);
    const std::uint64_t served = table->served();
    const ComposedStory two = split_inside(f, one, 5, k.bound);
    EXPECT_TRUE(same(two, fresh));
    ASSERT_NE(states_of(two).runs, nullptr);
    EXPECT_EQ(states_of(two).runs == table, k.shared);
    EXPECT_EQ(table->served() > served, k.shared);
    if (!k.shared) {
      EXPECT_GT(states_of(two).runs->size(), 0u);
    }
  }
  // After an undo the edit starts again inside the base, which keeps none: the table it is given
  // serves it while under the bound, as its own would.
  for (const Case k : {Case{table->bytes() + 1, true}, Case{table->bytes(), false}}) {
    SCOPED_TRACE(k.bound);
    const std::uint64_t served = table->served();
    const ComposedStory again = split_inside(e, base, 5, k.bound, table);
    EXPECT_TRUE(same(again, compose_story(e, k_story, {})));
    ASSERT_NE(states_of(again).runs, nullptr);
    EXPECT_EQ(states_of(again).runs == table, k.shared);
    EXPECT_EQ(table->served() > served, k.shared);
  }
}

// A story of `paras` paragraphs of 12 to 20 words threaded through as many frames of two columns:
// about two paragraphs a column, so that one goes on from each column into the next.
doc::Document running_story(std::size_t paras) {
  // Paragraphs of other words each, so that none breaks as another does.
  static constexpr std::array<std::string_view, 11> k_words{"a",     "bell", "cargo", "do",   "elephant", "fig",
                                                            "going", "hat",  "ink",   "jolly", "kilometre"};
  std::vector<Para> ps;
  for (std::size_t i = 0; i < paras; ++i) {
    std::string text;
    for (std::size_t w = 0; w < 30 + (i * 7) % 15; ++w) (text += w ? " " : "") += k_words[(i * i + w * 3 + i) % 11];
    ps.push_back(Para{text});
  }
  return threaded(story_of(ps), paras, false);
}

// A line feed moves the text after it on by a line in every later column, so the paragraph crossing
// each column end is placed again at another line. Typed again after an undo, whose value was
// composed from the start and keeps no runs, the keystroke is handed the runs the first line feed
// shaped: the runs it shapes afresh stay the same as the story doubles, where the first line
// feed's grow with it.
TEST(Resume, ALineFeedAgainAfterItsUndoShapesOnlyTheEditedParagraphs) {
  struct Counted {
    std::uint64_t first_missed = 0, again_missed = 0, again_served = 0;
  };
  const auto counted = [](std::size_t paras) {
    const doc::Document d = running_story(paras);
    cache::Cache cache(cache_seams());
    const SharedComposition base = cache.get(d, k_story, cache::ShownOn::none());
    EXPECT_FALSE(base->is_overset());
    EXPECT_EQ(states_of(*base).runs, nullptr);
    Counted out;
    const doc::Document e = split_at(d, 2);
    const SharedComposition first = cache.get(e, k_story, cache::ShownOn::none());
    EXPECT_TRUE(same(*first, compose_story(e, k_story, {})));
    const std::shared_ptr<shape::RunTable> table = states_of(*first).runs;
    if (!table) {
      ADD_FAILURE() << "the line feed kept no runs";
      return out;
    }
    out.first_missed = table->missed();
    // The undo hands back the value composed before: nothing is composed.
    const cache::Cache::Counts c1 = cache.counts();
    EXPECT_TRUE(same(*cache.get(d, k_story, cache::ShownOn::none()), *base));
    EXPECT_EQ(cache.counts().fresh + cache.counts().resumed, c1.fresh + c1.resumed);
    const std::uint64_t missed = table->missed(), served = table->served();
    const doc::Document again = split_at(d, 2);
    const SharedComposition typed = cache.get(again, k_story, cache::ShownOn::none());
    EXPECT_TRUE(same(*typed, compose_story(again, k_story, {})));
    EXPECT_EQ(cache.counts().resumed, c1.resumed + 1);
    EXPECT_EQ(states_of(*typed).runs, table);
    out.again_missed = table->missed() - missed;
    out.again_served = table->served() - served;
    return out;
  };
  const Counted small = counted(24);
  const Counted large = counted(48);
  SCOPED_TRACE(::testing::Message() << "first " << small.first_missed << "/" << large.first_missed << ", again "
                                    << small.again_missed << "/" << large.again_missed << ", served "
                                    << small.again_served << "/" << large.again_served);
  EXPECT_GT(large.first_missed, small.first_missed + 10);
  EXPECT_EQ(large.again_missed, small.again_missed);
  EXPECT_GT(large.again_served, small.again_served + 10);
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

}  // namespace
}  // namespace vt::compose
