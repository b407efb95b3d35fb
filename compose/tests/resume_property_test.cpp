// Random stories edited, undone and redone, composed through the cache, starting inside the previous
// composition, against a fresh composition of the document; trial sizes of the last frame.

#include "compose/tests/threaded_kit.h"

#include "compose/cache.h"
#include "compose/entry.h"
#include "compose/frame_thread.h"
#include "compose/placed.h"
#include "compose/resume.h"
#include "compose/wrap_among.h"

namespace vt::compose {
namespace {

// [SECTION] Random edits

using kit::random_edit;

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
    const cache::Cache::Counts was = observed.counts();
    RC_ASSERT(same(*observed.get(r.document, k_story, cache::ShownOn::none()), *plain));
    // A value found as composed before (an undo, a redo) composes nothing, so tells nothing.
    const cache::Cache::Counts now = observed.counts();
    const bool composed = now.fresh != was.fresh || now.resumed != was.resumed;
    RC_ASSERT(told == (composed ? every_frame(plain->frames.size()) : std::vector<std::size_t>{}));
    return plain;
  };
  (void)both();
  // Undo and redo hand the cache a value it composed before, the very one, as the history keeps it.
  std::vector<doc::Document> values{r.document};
  std::size_t at = 0;
  const auto edits = *rc::gen::inRange(1, 7);
  for (int k = 0; k < edits; ++k) {
    std::string what;
    const int step = *rc::gen::inRange(0, 4);
    if (step == 2 && at > 0) {
      r.document = values[--at];
      what = "undo";
    } else if (step == 3 && at + 1 < values.size()) {
      r.document = values[++at];
      what = "redo";
    } else {
      r.document = edited(r.document, [&](doc::Story& s) { what = random_edit(s); });
      values.resize(at + 1);
      values.push_back(r.document);
      ++at;
    }
    RC_LOG() << what << "\n";
    const SharedComposition after = both();
    RC_ASSERT(same(*after, wrap::compose_among(among_with_budget(budget), r.document, k_story, {}, {})));
    RC_CLASSIFY(after->resume && after->resume->started_at > 0, "started inside");
    RC_CLASSIFY(what == "undo" || what == "redo", "undo or redo");
    RC_CLASSIFY(after->resume && after->resume->taken_from, "taken over");
    RC_CLASSIFY(after->resume && after->resume->shifted > 0, "paragraphs moved in their column");
    RC_CLASSIFY(after->resume && after->resume->shifted > 0 && (what.starts_with("split") || what.starts_with("join")),
                "paragraphs numbered anew moved in their column");
    RC_CLASSIFY(after->resume && after->resume->runs && after->resume->runs->served() > 0,
                "runs served from an earlier composition");
    RC_CLASSIFY(after->resume && after->resume->started_at > 0 && what.starts_with("characters"),
                "character formatting started inside");
    RC_CLASSIFY(after->resume && after->resume->started_at > 0 && what.starts_with("note"), "note edit started inside");
    RC_CLASSIFY(after->resume && after->resume->started_at > 0 && what.starts_with("table"), "cell edit started inside");
    RC_CLASSIFY(after->resume && after->resume->started_at > 0 && what.starts_with("span") &&
                    r.shown.starts_with("spans"),
                "span edit after spans started inside");
  }
}

// A span made of the third paragraph balances the columns above it from the story's first
// paragraph, before the point the composition started at: it starts again from the story's start,
// with the balancing budget it was given (rapidcheck seeds 42 and 6 found it at a budget of 2).
TEST(Resume, StartingAgainFromTheStoryStartKeepsTheBalancingBudget) {
  std::vector<Para> ps{Para{"", {}, true}, Para{words(10)}, Para{words(1)}};
  for (std::size_t k = 3; k < 11; ++k) ps.push_back(Para{""});
  ps[7].attrs.set_keep_with_next(2);
  ps.push_back(Para{words(16)});
  for (const std::uint64_t budget : {std::uint64_t{2}, std::uint64_t{k_trial_budget_each}}) {
    SCOPED_TRACE(budget);
    doc::Document d = threaded(story_of(ps), 2, false);
    cache::Cache cache(seams_with_budget(budget));
    (void)cache.get(d, k_story, cache::ShownOn::none());
    d = edited(d, [](doc::Story& s) {
      const std::size_t at = s.para_ranges()[2].start;
      s.format_paras(at, at, [](doc::ParaFormat& f) { f.para.set_span_columns(doc::SpanColumns::span(2)); });
    });
    const SharedComposition after = cache.get(d, k_story, cache::ShownOn::none());
    EXPECT_TRUE(same(*after, wrap::compose_among(among_with_budget(budget), d, k_story, {}, {})));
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


// Chapters ending in frame breaks stop what an edit moves, so that compositions after line feeds
// and joins take the old one over with the paragraphs after them numbered anew; in running text
// every later frame moves, paragraphs crossing frame ends are placed again (from runs an earlier
// composition shaped, also one made before an undo) and those inside a column moved in it. Later
// edits, undos and redos start inside what those kept; an indent or a gutter changed under a
// crossing paragraph changes the measure its lines are broken for.
RC_GTEST_PROP(ResumeProperty, LineFeedsAndJoinsOverChaptersEqualAFreshComposition, ()) {
  const bool running = *rc::gen::arbitrary<bool>();
  const auto chapters = *rc::gen::inRange<std::size_t>(2, running ? 10 : 7);
  const auto per = *rc::gen::inRange<std::size_t>(1, 5);
  std::vector<Para> ps;
  for (std::size_t c = 0; c < chapters; ++c) {
    for (std::size_t k = 0; k < per; ++k) {
      const bool ends = !running && k + 1 == per && c + 1 < chapters;
      // Some paragraphs of other words, so that each is shaped and broken as itself.
      const bool varied = *rc::gen::arbitrary<bool>();
      std::string text = words(*rc::gen::inRange<std::size_t>(0, 40));
      if (varied) {
        for (std::size_t w = 0, n = *rc::gen::inRange<std::size_t>(1, 30); w < n; ++w)
          text += std::string(" ") + std::string(1 + (c * 7 + k * 3 + w) % 9, char('a' + (w + c) % 26));
      }
      ps.push_back(Para{text + (ends ? ch(0xE003) : "")});
    }
  }
  doc::Document d = threaded(story_of(ps), running ? chapters : chapters + 1, false);
  RC_LOG() << chapters << (running ? " frames of running text, " : " chapters of ") << per << "\n";
  cache::Cache cache(cache_seams());
  (void)cache.get(d, k_story, cache::ShownOn::none());
  std::vector<doc::Document> values{d};
  std::size_t at = 0;
  const auto steps = *rc::gen::inRange(1, 12);
  for (int k = 0; k < steps; ++k) {
    const int step = *rc::gen::inRange(0, 8);
    std::string what;
    if (step == 4 && at > 0) {
      d = values[--at];
      what = "undo";
    } else if (step == 5 && at + 1 < values.size()) {
      d = values[++at];
      what = "redo";
    } else if (step == 6) {
      const std::vector<doc::ItemId>& frames = d.story(k_story)->frames;
      const doc::ItemId frame = frames[*rc::gen::inRange<std::size_t>(0, frames.size())];
      const double gutter = *rc::gen::element(4.0, 8.0, 20.0);
      d.update_item(frame, [&](doc::Item& it) { it.content.text_frame_mut()->options.gutter = gutter; });
      what = "gutter " + std::to_string(gutter) + " in frame " + std::to_string(frame.value);
      values.resize(at + 1);
      values.push_back(d);
      ++at;
    } else if (step == 7) {
      const auto para = *rc::gen::inRange<std::size_t>(0, d.story(k_story)->para_count());
      const double indent = *rc::gen::element(0.0, 6.0, 15.0);
      d = edited(d, [&](doc::Story& s) {
        const std::size_t at_para = s.para_ranges()[para].start;
        s.format_paras(at_para, at_para, [&](doc::ParaFormat& f) { f.para.set_first_line_indent(indent); });
      });
      what = "indent " + std::to_string(indent) + " of paragraph " + std::to_string(para);
      values.resize(at + 1);
      values.push_back(d);
      ++at;
    } else {
      d = edited(d, [&](doc::Story& s) {
        const std::string text = s.text();
        // Never inside a frame break's bytes.
        const auto boundary = [&](std::size_t p) {
          while (p > 0 && p < text.size() && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80) --p;
          return p;
        };
        const std::size_t pos = boundary(*rc::gen::inRange<std::size_t>(0, text.size() + 1));
        const std::size_t feed = text.find('\n', pos);
        if (step == 1 && feed != std::string::npos) {
          s.delete_range(feed, feed + 1);
          what = "join at " + std::to_string(feed);
        } else if (step == 2 && pos < text.size() && boundary(std::min(text.size(), pos + 1)) > pos) {
          const std::size_t end = boundary(std::min(text.size(), pos + *rc::gen::inRange<std::size_t>(1, 30)));
          s.delete_range(pos, end);
          what = "delete " + std::to_string(pos) + " to " + std::to_string(end);
        } else {
          const std::string typed = step == 3 ? "word word" : step == 0 ? "\n" : "e";
          s.insert_raw(pos, typed);
          what = "'" + typed + "' at " + std::to_string(pos);
        }
      });
      values.resize(at + 1);
      values.push_back(d);
      ++at;
    }
    RC_LOG() << what << "\n";
    const SharedComposition after = cache.get(d, k_story, cache::ShownOn::none());
    RC_ASSERT(same(*after, compose_story(d, k_story, {})));
    RC_CLASSIFY(after->resume && after->resume->runs && after->resume->runs->served() > 0, "runs served");
    const bool numbered_anew = what.starts_with("join") || what.starts_with("'\n'");
    RC_CLASSIFY(after->resume && after->resume->taken_from && numbered_anew, "taken over, paragraphs numbered anew");
    RC_CLASSIFY(after->resume && after->resume->taken_from && !numbered_anew, "taken over");
    RC_CLASSIFY(what == "undo" || what == "redo", "undo or redo");
    RC_CLASSIFY(running && after->resume && after->resume->shifted > 0, "running text moved in its columns");
    RC_CLASSIFY(running && after->resume && after->resume->started_at > 0 && numbered_anew,
                "running text numbered anew started inside");
  }
}

}  // namespace
}  // namespace vt::compose
