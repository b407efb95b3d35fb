// What a composition holds, counted from its own sizes: a book's result stays within 96 bytes a
// glyph, and the count is no constant, since short paragraphs, whose line and paragraph records are
// shared by few glyphs, go past the budget.

#include "compose/tests/driver_fixture.h"

#include "compose/bench/book.h"
#include "compose/footprint.h"
#include "compose/resume.h"

namespace vt::compose {
namespace {

constexpr double k_budget = 96;

TEST(Footprint, BooksStayWithinTheGlyphBudgetAndShortParagraphsDoNot) {
  struct Case {
    const char* name;
    bench::BookShape shape;
    bool within;
  };
  bench::BookShape serif;
  serif.pages = 24;
  serif.bytes = 60'000;
  serif.paragraphs = 180;
  bench::BookShape dejavu = serif;
  dejavu.family = bench::k_dejavu_family;
  // About one word a paragraph, so one short line each.
  bench::BookShape words = serif;
  words.bytes = 6'000;
  words.paragraphs = 1'000;
  const Case cases[] = {{"Source Serif 4", serif, true}, {"DejaVu Serif", dejavu, true}, {"one word a paragraph", words, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const doc::Document d = bench::book(c.shape);
    const std::vector<FrameSpec> frames = frame_specs(d, bench::k_book_story);
    const ComposedStory story = compose_with_db(d, *d.story(bench::k_book_story), frames, {}, font_db());
    ASSERT_FALSE(story.is_overset());
    ASSERT_TRUE(story.resume);
    const Footprint f = footprint(story);
    std::size_t glyphs = 0;
    for (const FrameText& t : story.frames)
      for (const Line& l : t.lines) glyphs += l.glyphs.size();
    EXPECT_EQ(f.glyphs, glyphs);
    ASSERT_GT(f.glyphs, 1000u);
    // Each record counted, in one block per line.
    EXPECT_GE(f.glyph_bytes, f.glyphs * sizeof(PlacedGlyph));
    EXPECT_GT(f.bytes, f.glyph_bytes + story.resume->bytes());
    EXPECT_EQ(f.bytes_per_glyph() <= k_budget, c.within) << f.bytes_per_glyph() << " bytes a glyph";
    // In running text the glyph records are most of the result.
    if (c.within) {
      EXPECT_GT(double(f.glyph_bytes), 0.8 * double(f.bytes));
    }
  }
}

// A block a composition holds twice is counted once: its glyphs and its bytes.
TEST(Footprint, SharedBlocksCountOnceInAComposition) {
  bench::BookShape shape;
  shape.pages = 6;
  shape.bytes = 12'000;
  shape.paragraphs = 40;
  const doc::Document d = bench::book(shape);
  const std::vector<FrameSpec> frames = frame_specs(d, bench::k_book_story);
  const ComposedStory story = compose_with_db(d, *d.story(bench::k_book_story), frames, {}, font_db());
  ComposedStory twice = story;
  // The same frames listed again, their text moved, add their handles and nothing else until read.
  const std::size_t n = story.frames.size();
  twice.frames.resize(2 * n);
  for (std::size_t i = 0; i < n; ++i) twice.frames.share(n + i, story.frames, i, 5);
  const Footprint one = footprint(story);
  const Footprint two = footprint(twice);
  EXPECT_EQ(two.glyphs, one.glyphs);
  EXPECT_EQ(two.glyph_bytes, one.glyph_bytes);
  EXPECT_EQ(two.bytes - one.bytes,
            heap_block(2 * n * FrameList::k_entry_bytes) - heap_block(n * FrameList::k_entry_bytes));
}

}  // namespace
}  // namespace vt::compose
