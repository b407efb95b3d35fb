// Edits that move the paragraphs after them down or up their columns. A paragraph that stays in
// its column below other text takes its old lines at the new height; one that now reaches another
// column, starts a column, or stands in a column whose wrap reads its height is placed again.
// Either way the result is the fresh composition's.

#include "compose/tests/threaded_kit.h"

#include <set>

#include "compose/cache.h"
#include "compose/resume.h"

namespace vt::compose {
namespace {

std::vector<const Line*> lines_of(const ComposedStory& c, std::size_t para) {
  std::vector<const Line*> out;
  for (const FrameText& f : c.frames)
    for (const Line& l : f.lines)
      if (l.para == para) out.push_back(&l);
  return out;
}

// The frame and column holding every line of the paragraph when an earlier paragraph's line stands
// above them there; none otherwise (across columns, at a column top, not placed).
std::optional<std::pair<std::size_t, std::uint32_t>> column_below_text(const ComposedStory& c, std::size_t para) {
  std::optional<std::pair<std::size_t, std::uint32_t>> at;
  for (std::size_t f = 0; f < c.frames.size(); ++f) {
    const std::vector<Line>& lines = c.frames[f].lines;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (lines[k].para != para) continue;
      const std::pair<std::size_t, std::uint32_t> here{f, lines[k].column};
      if (at && *at != here) return std::nullopt;
      if (!at) {
        const bool below = std::any_of(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(k),
                                       [&](const Line& l) { return l.column == here.second && l.para < para; });
        if (!below) return std::nullopt;
        at = here;
      }
    }
  }
  return at;
}

// What became of a paragraph's lines: laid out again, the old ones at another height, or the old
// ones where they were.
enum class Fate { placed, moved, kept };

// `para` of `after` was paragraph `was_para` of `before`.
Fate fate_of(const ComposedStory& before, const ComposedStory& after, std::size_t para, std::size_t was_para) {
  const std::vector<const Line*> was = lines_of(before, was_para);
  const std::vector<const Line*> now = lines_of(after, para);
  if (was.size() != now.size() || was.empty()) return Fate::placed;
  bool height = true;
  for (std::size_t k = 0; k < was.size(); ++k) {
    if (!now[k]->glyphs.same_block(was[k]->glyphs)) return Fate::placed;
    height = height && now[k]->baseline == was[k]->baseline;
  }
  return height ? Fate::kept : Fate::moved;
}

// `count` paragraphs of 6 to 18 words; every fifth keeps its lines together and every seventh
// keeps with the next when `keeps`, and paragraph `frame_break` ends in a frame break.
std::vector<Para> paragraphs(std::size_t count, bool keeps, std::optional<std::size_t> frame_break) {
  std::vector<Para> ps;
  for (std::size_t i = 0; i < count; ++i) {
    Para p{words(6 + (i * 5) % 13) + (frame_break == i ? ch(0xE003) : "")};
    if (keeps && i % 5 == 3) p.attrs.set_keep_lines_together(true);
    if (keeps && i % 7 == 4) p.attrs.set_keep_with_next(2);
    ps.push_back(std::move(p));
  }
  return ps;
}

// A box on the page of frame `frame` that text wraps around, over the foot of its second column.
void add_wrap(doc::Document& d, std::size_t frame) {
  doc::Spread& spread = d.spreads.make_mut().at(frame / 2).make_mut();
  const double x = spread.pages.at(frame % 2).x;
  doc::Item it = doc::Item::make(doc::ItemId{900}, k_layer, doc::Shape::rectangle,
                                 geom::shapes::rectangle({x + 150, 90, x + 200, 120}));
  it.wrap.make_mut().mode = doc::WrapMode::bounding_box;
  spread.items.emplace_back(std::move(it));
}

TEST(Shift, ParagraphsStayingInTheirColumnTakeTheirOldLines) {
  struct Case {
    std::string name;
    doc::Document document;
    // Typed into (or, when empty, cut from) paragraph 2; with `split`, typed into its middle.
    std::string typed;
    // Frames where nothing may take its old lines.
    std::set<std::size_t> fixed;
    // The old composition is taken over again before the story's end.
    bool taken_over;
    // Keeps rewind over paragraphs, which then move or are placed again (the counters count each
    // time), and a paragraph begun twice in the old composition kept no state to move.
    bool rewinds = false;
    bool split = false;
  };
  const doc::Story plain = story_of(paragraphs(30, false, std::nullopt));
  doc::Document wrapped = threaded(plain, 12, false);
  add_wrap(wrapped, 1);
  ASSERT_NE(compose_story(wrapped, k_story, {}).frames[1].lines, compose_story(threaded(plain, 12, false), k_story, {}).frames[1].lines);
  const std::vector<Case> cases = {
      // Lines move on over every column and frame end to the story's end.
      {"a line added", threaded(plain, 12, false), " word word word", {}, false},
      {"a line removed", threaded(plain, 12, false), "", {}, false},
      // Frame 1's wrap reads the height of every line in it.
      {"a wrapped frame", wrapped, " word word word", {1}, false},
      // Keeps push and cut paragraphs at column ends; the paragraphs after them still move.
      {"keeps", threaded(story_of(paragraphs(30, true, std::nullopt)), 12, false), " word word word", {}, false, true},
      // After the frame break the paragraphs begin as before, and the rest is taken over.
      {"a frame break", threaded(story_of(paragraphs(30, false, 12)), 12, false), " word word word", {}, true},
      // Paragraphs split or joined number the ones after them anew; those still move.
      {"a paragraph split", threaded(plain, 12, false), " word word word\n", {}, false, false, true},
      {"two paragraphs joined", threaded(plain, 12, false), "\n", {}, false, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    cache::Cache cache(cache_seams());
    const SharedComposition before = cache.get(k.document, k_story, cache::ShownOn::none());
    ASSERT_FALSE(before->is_overset());
    const doc::ByteRange r = k.document.story(k_story)->para_ranges().at(2);
    const bool join = k.typed == "\n" && !k.split;
    const doc::Document e = edited(k.document, [&](doc::Story& s) {
      if (k.typed.empty()) s.delete_range(r.start, r.start + 30);
      else if (k.split) s.insert_raw(r.start + (r.end - r.start) / 2, k.typed);
      else if (join) s.delete_range(r.end, r.end + 1);
      else s.insert_raw(r.end, k.typed);
    });
    // Paragraph `p` after the edit was paragraph `p - delta`.
    const std::size_t delta_up = k.split ? 1 : 0, delta_down = join ? 1 : 0;
    const auto was_of = [&](std::size_t p) { return p + delta_down - delta_up; };
    const SharedComposition after = cache.get(e, k_story, cache::ShownOn::none());
    ASSERT_TRUE(same(*after, compose_story(e, k_story, {})));
    ASSERT_NE(lines_of(*after, 2).size(), lines_of(*before, 2).size());
    ASSERT_NE(after->resume, nullptr);
    const resume::States& st = *after->resume;
    ASSERT_EQ(st.taken_from.has_value(), k.taken_over);
    const std::size_t end = st.taken_from.value_or(st.points.size());
    std::size_t movable = 0, moved = 0, crossing = 0, fixed = 0;
    std::size_t first_crossing = 0, last_moved = 0;
    // The paragraph after the edited ones reads them (the break it ends in, its style).
    const std::size_t after_edit = 3 + delta_up;
    EXPECT_EQ(fate_of(*before, *after, after_edit, was_of(after_edit)), Fate::placed);
    // The last paragraph has no old state after it to take.
    for (std::size_t p = after_edit + 1; p + 1 < st.points.size(); ++p) {
      SCOPED_TRACE("paragraph " + std::to_string(p));
      const Fate fate = fate_of(*before, *after, p, was_of(p));
      if (p >= end) {
        EXPECT_EQ(fate, Fate::kept);
        continue;
      }
      const auto was = column_below_text(*before, was_of(p));
      const auto now = column_below_text(*after, p);
      const bool same_column = was && now && *was == *now;
      if (same_column && k.fixed.contains(now->first)) {
        ++fixed;
        EXPECT_EQ(fate, Fate::placed);
      } else if (same_column) {
        // Kept where it stands when the lines before it came to the same height.
        ++movable;
        moved += fate == Fate::moved;
        if (fate == Fate::moved) last_moved = p;
        if (!k.rewinds) {
          EXPECT_NE(fate, Fate::placed);
        }
      } else {
        if (crossing++ == 0) first_crossing = p;
        EXPECT_EQ(fate, Fate::placed);
      }
    }
    // Both sides are met, and the counters say what happened.
    EXPECT_GT(moved, 0u);
    EXPECT_GT(crossing, 0u);
    EXPECT_EQ(fixed > 0, !k.fixed.empty());
    EXPECT_GE(st.placed, crossing + fixed);
    // Paragraphs move on after the first column end the text now crosses.
    EXPECT_GT(last_moved, first_crossing);
    if (k.rewinds) {
      EXPECT_GE(st.shifted, moved);
    } else {
      EXPECT_EQ(st.shifted, movable);
      EXPECT_LT(st.placed, end - st.started_at);
    }
  }
}


// A story in chapters: `chapters` of five paragraphs, each but the last ending in a frame break,
// one chapter to a frame and a frame to spare.
doc::Document chapters(std::size_t chapters) {
  std::vector<Para> ps;
  for (std::size_t c = 0; c < chapters; ++c) {
    for (std::size_t k = 0; k < 5; ++k) {
      const bool ends = k == 4 && c + 1 < chapters;
      ps.push_back(Para{words(3 + (k * 5) % 7) + (ends ? ch(0xE003) : "")});
    }
  }
  return threaded(story_of(ps), chapters + 1, false);
}

TEST(Shift, AnEditTheNextChaptersAbsorbComposesTheSameWhateverFollows) {
  // Typed into paragraph 2 of the first chapter: a line feed (one more paragraph and line), the
  // line feed taken out again (paragraphs joined), a letter after the undo of the line feed. Each
  // places as many paragraphs at either length and takes the old composition over in the next
  // chapters, the paragraphs after the edit numbered anew.
  struct Edit {
    std::string name;
    // Paragraphs more than the book holds.
    std::size_t more;
  };
  for (const Edit& e : {Edit{"line feed", 1}, Edit{"line feed deleted", 0}, Edit{"letter after an undo", 0}}) {
    SCOPED_TRACE(e.name);
    std::vector<std::size_t> placed, shifted, taken;
    for (const std::size_t n : {6u, 24u}) {
      SCOPED_TRACE(std::to_string(n) + " chapters");
      cache::Cache cache(cache_seams());
      const doc::Document book = chapters(n);
      const SharedComposition before = cache.get(book, k_story, cache::ShownOn::none());
      ASSERT_FALSE(before->is_overset());
      const std::size_t at = book.story(k_story)->para_ranges().at(2).start + 4;
      const doc::Document fed = edited(book, [&](doc::Story& s) { s.insert_raw(at, "\n"); });
      doc::Document now = fed;
      SharedComposition after = cache.get(fed, k_story, cache::ShownOn::none());
      if (e.name == "line feed deleted") {
        now = edited(fed, [&](doc::Story& s) { s.delete_range(at, at + 1); });
        after = cache.get(now, k_story, cache::ShownOn::none());
      } else if (e.name == "letter after an undo") {
        // The undo hands back the value composed first, which the cache answers whole.
        ASSERT_EQ(cache.get(book, k_story, cache::ShownOn::none()), before);
        now = edited(book, [&](doc::Story& s) { s.insert_raw(at, "e"); });
        after = cache.get(now, k_story, cache::ShownOn::none());
      }
      ASSERT_TRUE(same(*after, compose_story(now, k_story, {})));
      ASSERT_EQ(now.story(k_story)->para_count(), 5 * n + e.more);
      ASSERT_NE(after->resume, nullptr);
      ASSERT_TRUE(after->resume->taken_from.has_value());
      // The frames taken over read their paragraphs as numbered now.
      EXPECT_EQ(after->frames[3].lines.front().para, 15 + e.more);
      EXPECT_EQ(after->frames.layout(3).para(0), 15 + e.more);
      placed.push_back(after->resume->placed);
      shifted.push_back(after->resume->shifted);
      taken.push_back(*after->resume->taken_from);
    }
    EXPECT_EQ(placed[0], placed[1]);
    EXPECT_EQ(shifted[0], shifted[1]);
    EXPECT_EQ(taken[0], taken[1]);
    // Within the two chapters after the edited one: a chapter's first paragraph begins before its
    // frame break is applied, in the frame whose lines the edit changed.
    EXPECT_LE(taken[0], 15 + e.more);
    EXPECT_LE(placed[0] + shifted[0], 15u);
  }
}

}  // namespace
}  // namespace vt::compose
