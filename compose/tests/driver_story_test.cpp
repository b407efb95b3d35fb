#include "compose/tests/driver_fixture.h"
#include "compose/tests/random_stories.h"

#include <numeric>

#include "compose/prepare.h"

namespace vt::compose {
namespace {

// [SECTION] Whole stories

// A long paragraph is made a part at a time and placed from ever larger parts; a GREP style that
// finds nothing makes the same paragraph whole. Both place the same lines: overset in the first
// part, in a later part, and placed to its end, left to right and right to left, with widows kept.
TEST(DriverLongParagraph, PlacedFromPartsAsFromTheWhole) {
  std::string latin;
  std::string hebrew;
  for (std::size_t k = 0; latin.size() < 120'000; ++k) latin += (k ? " " : "") + std::string(k % 7 == 0 ? "hyphenation" : "word");
  for (std::size_t k = 0; hebrew.size() < 120'000; ++k) hebrew += (k ? " " : "") + std::string(k % 5 == 0 ? "שלום" : "עולם");
  doc::ParaAttrs rtl;
  rtl.set_direction(doc::TextDirection::right_to_left);
  doc::ParaAttrs widows;
  widows.set_keep_lines_together(true);
  widows.set_keep_last(3);
  struct Case {
    std::string_view name;
    std::string text;
    doc::ParaAttrs attrs;
    std::size_t frames;
  };
  const Case cases[] = {
      {"overset within the first part", latin, {}, 2},
      {"overset in a later part", latin, {}, 24},
      {"placed whole", latin.substr(0, 40'000), {}, 24},
      {"right to left", hebrew, rtl, 24},
      {"keeping its last lines", latin, widows, 24},
  };
  const doc::Document d = document();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::ParaAttrs whole = c.attrs;
    whole.set_grep_styles({doc::GrepStyle{"[None]", "qqqq"}});
    const std::vector<FrameSpec> frames = specs(std::vector<Frame>(c.frames, Frame{400, 600}));
    const ComposedStory parts = run(d, story_of({{c.text, c.attrs}, {"after"}}), frames);
    const ComposedStory all = run(d, story_of({{c.text, whole}, {"after"}}), frames);
    EXPECT_TRUE(same(parts, all));
    std::size_t glyphs = 0;
    for (const FrameText& f : parts.frames)
      for (const Line& l : f.lines) glyphs += l.glyphs.size();
    // Past the first part the driver made the paragraph again from more of its text.
    if (c.frames > 2) {
      EXPECT_GT(glyphs, prep::k_part_bytes) << glyphs;
    }
    EXPECT_EQ(parts.overset.has_value(), c.text.size() > 40'000);
  }
}

using kit::Random;
using kit::random_story;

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

}  // namespace
}  // namespace vt::compose
