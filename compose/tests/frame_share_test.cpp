// Keystrokes composed through the cache share the frames after the edit with the composition
// before, their text moved on read: every reader sees what a fresh composition gives, over several
// keystrokes in a row and back.

#include <algorithm>

#include "compose/tests/threaded_kit.h"

#include "compose/cache.h"
#include "compose/entry.h"
#include "compose/resume.h"

namespace vt::compose {
namespace {

// Every way of reading a frame answers the same: indexing, iteration, the id lookup and what a
// move leaves alone, the moved range and the line count.
bool readers_agree(const ComposedStory& c) {
  std::uint64_t lines = 0;
  auto it = c.frames.begin();
  for (std::size_t i = 0; i < c.frames.size(); ++i, ++it) {
    const FrameText& f = c.frames[i];
    const FrameList::Layout l = c.frames.layout(i);
    if (&*it != &f || &c.frames.at(i) != &f || c.frames.start(i) != f.start || c.frames.end(i) != f.end ||
        l.frame() != f.frame || l.depth() != f.depth || l.line_count() != f.lines.size() ||
        l.plain() != (f.tables.empty() && f.notes.empty() && f.objects.empty())) {
      return false;
    }
    for (std::size_t k = 0; k < f.lines.size(); ++k) {
      const Line& line = f.lines[k];
      if (l.para(k) != line.para || l.column(k) != line.column || l.keep_violation(k) != line.keep_violation) return false;
    }
    if (c.frame(f.frame) == nullptr || c.frame(f.frame)->frame != f.frame) return false;
    lines += f.lines.size();
  }
  return it == c.frames.end() && lines == c.line_count();
}

// The composition with every frame its own, written out: nothing shared, nothing moved on read.
ComposedStory unshared(const ComposedStory& c) {
  ComposedStory out = c;
  for (std::size_t i = 0; i < out.frames.size(); ++i) (void)out.frames.mut(i);
  return out;
}

// One keystroke: a letter typed or a character deleted anywhere, a paragraph split (a line more)
// or joined to the next (a line less); or the document taken back to an earlier one (undo).
std::string keystroke(std::vector<doc::Document>& history) {
  const doc::Document& now = history.back();
  const doc::Story& s = *now.story(k_story);
  const auto kind = *rc::gen::inRange(0, history.size() > 1 ? 6 : 5);
  if (kind == 5) {
    const auto back = *rc::gen::inRange<std::size_t>(0, history.size() - 1);
    history.push_back(history[back]);
    return "back to " + std::to_string(back);
  }
  const std::size_t at = s.floor_char_boundary(*rc::gen::inRange<std::size_t>(0, s.len() + 1));
  std::string what;
  history.push_back(edited(now, [&](doc::Story& t) {
    switch (kind) {
      case 0:
      case 1:
        t.insert_raw(at, "e");
        what = "type at " + std::to_string(at);
        break;
      case 2:
        t.insert_raw(at, "\n");
        what = "split at " + std::to_string(at);
        break;
      case 3:
      case 4: {
        // Backspace: the character before, a paragraph end joining two paragraphs among them.
        if (at == 0) {
          what = "nothing";
          break;
        }
        const std::size_t from = t.floor_char_boundary(at - 1);
        t.delete_range(from, at);
        what = "delete " + std::to_string(from) + " to " + std::to_string(at);
        break;
      }
    }
  }));
  return what;
}

RC_GTEST_PROP(FrameShare, KeystrokesReadAsAFreshComposition, ()) {
  // Many frames, so that most of a composition is taken over after the edit.
  const bool plain = *rc::gen::arbitrary<bool>();
  Threaded r = plain ? *random_threaded(20, 60, 24) : *random_threaded(6, 30, 16);
  if (plain) cut_to_text(r.document);
  RC_LOG() << r.shown << (plain ? ", cut to its text" : "") << "\n";
  cache::Cache cache(cache_seams());
  std::vector<doc::Document> history{r.document};
  SharedComposition before = cache.get(history.back(), k_story, cache::ShownOn::none());
  std::vector<SharedComposition> answered{before};
  const auto strokes = *rc::gen::inRange(1, 7);
  for (int k = 0; k < strokes; ++k) {
    RC_LOG() << keystroke(history) << "\n";
    const doc::Document& d = history.back();
    const SharedComposition after = cache.get(d, k_story, cache::ShownOn::none());
    // Taken back to an earlier document, the cache may answer that document's own composition,
    // whose frames were taken over from the one before it, not from the last answer.
    const bool earlier = std::find(answered.begin(), answered.end(), after) != answered.end();
    answered.push_back(after);
    const ComposedStory fresh = compose_story(d, k_story, {});
    RC_ASSERT(readers_agree(*after));
    RC_ASSERT(same(*after, fresh));
    for (std::size_t f = 0; f < fresh.frames.size(); ++f) RC_ASSERT(after->frames[f].lines == fresh.frames[f].lines);
    // Sharing changes no answer: the changed frames are those of the composition written out.
    RC_ASSERT(cache::Cache::changed_frames(*before, *after) == cache::Cache::changed_frames(*before, unshared(*after)));
    RC_ASSERT(*after == unshared(*after));
    // Taken over from a paragraph on: every frame after the one holding its first line is the old
    // frame object.
    const std::optional<std::size_t> taken = after->resume ? after->resume->taken_from : std::nullopt;
    if (!earlier && taken && *taken < d.story(k_story)->para_count()) {
      const std::optional<std::size_t> t = resume::frame_of(*after, *taken);
      RC_ASSERT(t.has_value());
      for (std::size_t f = *t + 1; f < after->frames.size(); ++f) RC_ASSERT(after->frames.shares(f, before->frames, f));
    }
    RC_CLASSIFY(taken.has_value(), "taken over");
    RC_CLASSIFY(taken && k > 0, "taken over again");
    RC_CLASSIFY(earlier, "an earlier answer");
    before = after;
  }
}

// Three letters typed into paragraph 20, one by one, before a frame break at the end of paragraph
// 22: the last frame with text is the first composition's frame object all along, read with its
// text moved by three. Composing a keystroke makes at most one moved copy (the frame it joins the
// old composition in may be one whose text moved before), never one of the frames after.
TEST(FrameShare, StackedMovesReadMovedAndAreMadeOnlyWhenRead) {
  std::vector<Para> ps;
  for (std::size_t i = 0; i < 60; ++i) ps.push_back(Para{words(8 + (i * 7) % 13) + (i == 22 ? ch(0xE003) : "")});
  doc::Document d = threaded(story_of(ps), 24, false);
  cache::Cache cache(cache_seams());
  const SharedComposition first = cache.get(d, k_story, cache::ShownOn::none());
  std::size_t last = 0;
  for (std::size_t f = 0; f < first->frames.size(); ++f) last = first->frames[f].lines.empty() ? last : f;
  const std::optional<std::size_t> after_break = resume::frame_of(*first, 23);
  ASSERT_TRUE(after_break);
  ASSERT_GT(last, *after_break);
  const std::uint64_t made = FrameList::shifted_made();
  SharedComposition now = first;
  for (int k = 0; k < 3; ++k) {
    d = edited(d, [](doc::Story& s) { s.insert_raw(s.para_ranges().at(20).start + 4, "x"); });
    now = cache.get(d, k_story, cache::ShownOn::none());
    ASSERT_TRUE(now->resume && now->resume->taken_from);
  }
  const std::uint64_t composed = FrameList::shifted_made();
  EXPECT_LE(composed - made, 3u);
  EXPECT_TRUE(now->frames.shares(last, first->frames, last));
  EXPECT_EQ(now->frames.start(last), first->frames.start(last) + 3);
  EXPECT_EQ(FrameList::shifted_made(), composed);
  // The first read makes the moved frame once; later reads see the same object.
  const FrameText& read = now->frames[last];
  EXPECT_EQ(FrameList::shifted_made(), composed + 1);
  EXPECT_EQ(&now->frames[last], &read);
  EXPECT_EQ(read.start, first->frames[last].start + 3);
  ASSERT_EQ(read.lines.size(), first->frames[last].lines.size());
  for (std::size_t k = 0; k < read.lines.size(); ++k) {
    EXPECT_EQ(read.lines[k].start, first->frames[last].lines[k].start + 3);
    EXPECT_TRUE(read.lines[k].glyphs.same_block(first->frames[last].lines[k].glyphs));
  }
  EXPECT_TRUE(same(*now, compose_story(d, k_story, {})));
  // Written, the frame is its own and no longer the first composition's.
  ComposedStory copy = *now;
  copy.frames.mut(last).depth += 1;
  EXPECT_FALSE(copy.frames.shares(last, first->frames, last));
  EXPECT_TRUE(now->frames.shares(last, first->frames, last));
  EXPECT_EQ(copy.frames[last].lines, read.lines);
}

}  // namespace
}  // namespace vt::compose
