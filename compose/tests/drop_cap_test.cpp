/*
 * Checks that split_drop_cap takes the opening glyphs off the front of a paragraph and returns
 * them as one cap, enlarged to span the asked number of lines. The glyphs are built by hand with
 * round metrics, so expected sizes and offsets can be worked out on paper. The glyph vector is
 * both input and output: after a successful call it holds only the text left to set, so a test
 * that needs the old cap glyph copies it first.
 */
#include "compose/drop_cap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compose/tests/test_fonts.h"

namespace vt::compose::dropcap {
namespace {

using shape::Glyph;

// One glyph a character of `text` at story offset i, 12 points, leading 14, cap height 8.4.
std::vector<Glyph> para(const std::u32string& text, double size = 12) {
  std::vector<Glyph> out;
  // The offset equals the index, so Settings::end can be read here as a number of leading
  // characters.
  for (std::size_t i = 0; i < text.size(); ++i) {
    Glyph g;
    g.ch = text[i];
    g.size = size;
    g.advance = text[i] == U' ' ? 3 : 6;
    g.space_width = 3;
    g.cap_height = 8.4;
    g.ascent = 9;
    g.leading = 14;
    g.font_scale = g.font_scale_v = size / 1000;
    g.text_start = i;
    g.text_len = 1;
    out.push_back(g);
  }
  return out;
}

Settings settings(std::uint64_t end, std::uint32_t lines) {
  Settings s;
  s.end = end;
  s.lines = lines;
  return s;
}

TEST(DropCap, ScaledToSpanItsLines) {
  struct Case {
    const char* what;
    std::uint32_t lines;
    std::optional<double> grid;
    double cap_size;
    // Factor over the cap's own size. The height wanted is the cap height of the text after it
    // plus one leading for each further line: 8.4 + 14 = 22.4 for two lines.
    double scale;
    double baseline_offset;
    std::uint32_t kept_lines;
  };
  const Case cases[] = {
      {"two lines: cap height 8.4 + 14", 2, std::nullopt, 12, 22.4 / 8.4, 14, 2},
      {"three lines", 3, std::nullopt, 12, 36.4 / 8.4, 28, 3},
      {"one line is never enlarged", 1, std::nullopt, 12, 1, 0, 1},
      {"0 lines count as 1", 0, std::nullopt, 12, 1, 0, 1},
      {"40 lines count as 25", 40, std::nullopt, 12, (8.4 + 14 * 24) / 8.4, 14 * 24, 25},
      {"on a 12-point grid the leading is 24", 2, 12.0, 12, 32.4 / 8.4, 24, 2},
      {"a cap already twice the size still fills the two lines", 2, std::nullopt, 24, 22.4 / 16.8, 14, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Glyph> gs = para(U"Drop");
    // Only the cap changes size; the text behind it still sets the target. At 24 points the cap is
    // 16.8 high, so it grows by 22.4 / 16.8, about 1.33.
    gs[0].size = c.cap_size;
    gs[0].cap_height = 8.4 * c.cap_size / 12;
    gs[0].advance = 6 * c.cap_size / 12;
    const Glyph before = gs[0];
    Settings s;
    s.end = 1;
    s.lines = c.lines;
    s.grid = c.grid;
    const auto cap = split_drop_cap(gs, s);
    ASSERT_TRUE(cap);
    EXPECT_EQ(cap->lines, c.kept_lines);
    ASSERT_EQ(cap->glyphs.size(), 1u);
    EXPECT_NEAR(cap->glyphs[0].size, before.size * c.scale, 1e-9);
    EXPECT_NEAR(cap->glyphs[0].ascent, before.ascent * c.scale, 1e-9);
    EXPECT_NEAR(cap->glyphs[0].font_scale, before.font_scale * c.scale, 1e-12);
    EXPECT_NEAR(cap->cap_height, before.cap_height * c.scale, 1e-9);
    EXPECT_NEAR(cap->width, before.advance * c.scale, 1e-9);
    EXPECT_NEAR(cap->baseline_offset, c.baseline_offset, 1e-9);
    EXPECT_EQ(cap->end, 1u);
    EXPECT_EQ(gs.size(), 3u);
    EXPECT_EQ(gs[0].ch, U'r');
  }
}

TEST(DropCap, SpacesAfterItAreItsGap) {
  std::vector<Glyph> gs = para(U"A  word");
  const auto cap = split_drop_cap(gs, settings(1, 1));
  ASSERT_TRUE(cap);
  EXPECT_EQ(cap->glyphs.size(), 3u);
  // The end moves from the asked 1 to 3, past both spaces.
  EXPECT_EQ(cap->end, 3u);
  EXPECT_EQ(cap->width, 6);  // without the spaces
  EXPECT_EQ(gs.front().ch, U'w');
}

TEST(DropCap, DefaultsWithoutTextAfterIt) {
  std::vector<Glyph> gs = para(U"AB");
  Settings s = settings(2, 2);
  // With both glyphs in the cap no text is left to measure, so these values are used: 7 + 10 = 17
  // for two lines.
  s.leading = 10;
  s.cap_height = 7;
  const auto cap = split_drop_cap(gs, s);
  ASSERT_TRUE(cap);
  EXPECT_TRUE(gs.empty());
  EXPECT_NEAR(cap->cap_height, 17, 1e-9);
  EXPECT_NEAR(cap->baseline_offset, 10, 1e-9);
  // Nothing starts before the end: no drop cap, and the glyphs stay.
  std::vector<Glyph> none = para(U"AB");
  s.end = 0;
  EXPECT_FALSE(split_drop_cap(none, s));
  EXPECT_EQ(none.size(), 2u);
}

TEST(DropCap, TabsInsideAndTheLeftBearing) {
  std::vector<Glyph> gs = para(U"A\tBC");
  Settings s = settings(2, 1);
  const auto cap = split_drop_cap(gs, s);
  ASSERT_TRUE(cap);
  // The tab after "A" (6 wide) reaches the first default stop at 36.
  EXPECT_NEAR(cap->glyphs[1].advance, 30, 1e-9);
  EXPECT_NEAR(cap->width, 36, 1e-9);

  // DejaVu Sans's "D" starts 201 units right of its origin.
  auto bearing = [&](bool align_left) {
    std::vector<Glyph> d = para(U"Dx");
    d[0].face = testing::dejavu_sans();
    d[0].glyph = d[0].face->glyph_for(U'D');
    // Turns font units into points: 201 units are about 1.18 points, and with x_offset the bearing
    // is about 1.68.
    d[0].font_scale = 12.0 / 2048;
    d[0].x_offset = 0.5;
    s.end = 1;
    s.align_left = align_left;
    return split_drop_cap(d, s)->bearing;
  };
  EXPECT_EQ(bearing(false), 0);
  EXPECT_NEAR(bearing(true), 0.5 + 201 * 12.0 / 2048, 1e-9);
}

}  // namespace
}  // namespace vt::compose::dropcap
