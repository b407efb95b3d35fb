/*
 * Checks the measures taken from composed lines: the line, glyph or caret nearest to a point,
 * caret steps by row and by stop, highlight boxes, column and footnote edges, word-space shares,
 * foreign-language ranges and deleted paragraphs. Lines, glyphs and runs are built by hand, so the
 * numbers can be followed without a layout pass. y grows downwards, and a line's band runs from
 * baseline less ascent to baseline plus descent. Many cases settle which of several equal
 * candidates wins and where NaN and infinity rank, since callers get back a single index.
 */
#include "compose/measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "compose/composed.h"
#include "compose/shape.h"
#include "doc/story.h"

namespace vt::compose::measure {
namespace {

// Some tests pass it negated. That flips the sign bit, and total order places the two NaNs at
// opposite ends.
constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
constexpr double k_inf = std::numeric_limits<double>::infinity();

// With the default ascent and descent, a baseline of 20 gives the band 10–24, which many cases
// below count on.
Line line_at(double x0, double x1, double baseline, double ascent = 10, double descent = 4) {
  Line l;
  l.x0 = x0;
  l.x1 = x1;
  l.baseline = baseline;
  l.ascent = ascent;
  l.descent = descent;
  return l;
}

PlacedGlyph glyph_at(double x, double advance, std::uint64_t start = 0, std::uint64_t len = 1, double y = 0) {
  PlacedGlyph g;
  g.x = x;
  g.advance = advance;
  // The start is an offset within the line. A length of 0 makes a glyph that stands for no text.
  g.line_offset = start;
  g.text_len = len;
  g.y = y;
  return g;
}

TEST(LineDist, MeasuresToTheBandAndPutsNaNLast) {
  const Line l = line_at(0, 100, 100);
  struct Case {
    double y, want;
  };
  // The band here is 90–104: 85 lies 5 above it, 110 lies 6 below it, and both edges count as
  // inside.
  for (const Case& c : {Case{85, 5}, Case{90, 0}, Case{97, 0}, Case{104, 0}, Case{110, 6}, Case{-k_inf, k_inf},
                        Case{k_inf, k_inf}}) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(line_dist(l, c.y), c.want);
  }
  // NaN in the point or in the line gives the NaN that sorts after every distance.
  for (double d : {line_dist(l, k_nan), line_dist(line_at(0, 100, k_nan), 50), line_dist(line_at(0, 100, -k_nan), 50)}) {
    EXPECT_TRUE(std::isnan(d));
    EXPECT_TRUE(total_less(k_inf, d));
  }
  // The arguments are left, right, top and bottom; the corners run from top left by way of top
  // right and bottom right to bottom left.
  const auto q = band_quad(1, 5, 2, 8);
  EXPECT_EQ(q[0], (geom::Point{1, 2}));
  EXPECT_EQ(q[1], (geom::Point{5, 2}));
  EXPECT_EQ(q[2], (geom::Point{5, 8}));
  EXPECT_EQ(q[3], (geom::Point{1, 8}));
}

TEST(NearestLine, WidensExtentsBy20InMultiColumnFrames) {
  FrameText f;
  f.columns.resize(2);
  // Both lines share one band, so only the x extents can decide. The wanted line is second, which
  // tells a real match from the fallback to index 0.
  f.lines = {line_at(300, 400, 20), line_at(0, 100, 20)};
  struct Case {
    double x;
    std::size_t want;
  };
  // 15 and exactly 20 beside the second line keep it a candidate; past 20 no line is, and the first
  // line stands in.
  for (const Case& c : {Case{115, 1}, Case{120, 1}, Case{120.001, 0}, Case{125, 0}, Case{-15, 1}, Case{-25, 0},
                        Case{k_nan, 0}}) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(nearest_line(f, c.x, 20), c.want);
  }
  // In a one-column frame every line is a candidate.
  f.columns.resize(1);
  // 125 is 25 beyond the second line, which the widened extent would refuse, but 175 short of the
  // first, so the second is nearer. A frame without columns behaves like one with a single column.
  EXPECT_EQ(nearest_line(f, 125, 20), 1u);
  f.columns.clear();
  EXPECT_EQ(nearest_line(f, 125, 20), 1u);
  EXPECT_FALSE(nearest_line(FrameText{}, 0, 0));
}

TEST(NearestLine, OrdersByBandDistanceThenExtentFirstAmongEquals) {
  FrameText f;
  f.lines = {line_at(0, 100, 20), line_at(0, 140, 40), line_at(0, 140, 40), line_at(0, 140, k_nan)};
  EXPECT_EQ(nearest_line(f, 50, 31), 1u);   // band 10–24 is 7 away, 30–44 holds it
  EXPECT_EQ(nearest_line(f, 50, 27.5), 1u); // 3.5 from the first band, 2.5 from the second
  EXPECT_EQ(nearest_line(f, 50, 27), 0u);   // 3 and 3: the first
  f.lines[1] = line_at(0, 140, 20);
  EXPECT_EQ(nearest_line(f, 150, 20), 1u);  // both hold y; 10 beside the second, 50 beside the first
  EXPECT_EQ(nearest_line(f, 120, 20), 1u);
  EXPECT_EQ(nearest_line(f, 90, 20), 0u);   // inside both: the first
  // A line without a measurable band never wins; NaN or infinite points keep the first of equals.
  f.lines = {line_at(0, 100, k_nan), line_at(0, 100, 500)};
  EXPECT_EQ(nearest_line(f, 50, 20), 1u);
  // The distance to the second line is infinite, yet infinity still ranks before the NaN of the
  // first line.
  EXPECT_EQ(nearest_line(f, 50, k_inf), 1u);
  f.lines = {line_at(0, 100, 20), line_at(0, 100, 40)};
  // With y NaN both distances are NaN and equal, and x lies within both lines, so the first stays.
  // With x infinite, the band alone picks the line at 40.
  EXPECT_EQ(nearest_line(f, 50, k_nan), 0u);
  EXPECT_EQ(nearest_line(f, k_inf, 40), 1u);
}

TEST(NearestGlyph, NearestSpanFirstAmongEquals) {
  // The spans are: none measurable, 0–10, 10–20, 25–30 and 40–50; the last has a negative advance
  // and runs left from its x.
  const std::vector<PlacedGlyph> g{glyph_at(k_nan, 10), glyph_at(0, 10), glyph_at(10, 10), glyph_at(25, 5),
                                   glyph_at(50, -10)};
  struct Case {
    double x;
    std::optional<std::size_t> want;
  };
  // 10 touches two spans, and 22.5 lies 2.5 from two; each time the earlier glyph wins. At either
  // infinity the measurable spans are equally far and rank before the NaN glyph, so 1 is the
  // first. With x itself NaN no span can be measured, and glyph 0 stays.
  for (const Case& c : {Case{10, 1}, Case{5, 1}, Case{22, 2}, Case{22.5, 2}, Case{23, 3}, Case{45, 4},
                        Case{38, 4}, Case{-k_inf, 1}, Case{k_inf, 1}, Case{k_nan, 0}}) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(nearest_glyph(g, c.x), c.want);
  }
  EXPECT_FALSE(nearest_glyph({}, 3));
}

TEST(NearestCaret, LaterPositionsNeedToBeStrictlyNearer) {
  // The glyphs give caret positions 0, 3, 6 and 9, which the function below places at x 0, 6, 12
  // and 18.
  const std::vector<PlacedGlyph> g{glyph_at(0, 6, 0, 3), glyph_at(6, 6, 3, 3), glyph_at(0, 0, 6, 0),
                                   glyph_at(12, 6, 6, 3)};
  Line l;
  l.glyphs = g;
  auto caret_x = [](std::uint64_t i) { return 2.0 * static_cast<double>(i); };
  struct Case {
    std::uint64_t limit;
    double x;
    std::optional<std::uint64_t> want;
  };
  // 9 lies halfway between 6 and 12, so the earlier position 3 stays; 9.01 tips over to 6. A limit
  // of 6 rules out position 9, so 17 falls back to 6 though 18 is nearer. A limit of 0 leaves no
  // position, not even 0.
  for (const Case& c : {Case{100, 7, 3}, Case{100, 9, 3}, Case{100, 9.01, 6}, Case{100, 17, 9}, Case{6, 17, 6},
                        Case{0, 5, std::nullopt}, Case{100, k_nan, 0}, Case{100, k_inf, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.limit << " " << c.x);
    EXPECT_EQ(nearest_caret(l, c.limit, c.x, caret_x), c.want);
  }
  // A position without a measurable caret x never wins.
  auto broken = [](std::uint64_t i) { return i == 3 ? -k_nan : 2.0 * static_cast<double>(i); };
  // Positions 0 and 6 are both 6 away from x, so the earlier wins. Position 3 has a NaN with the
  // sign bit set, which must not rank as nearest.
  EXPECT_EQ(nearest_caret(l, 100, 6, broken), 0u);
}

TEST(Rows, GlyphsWithinAQuarterPointShareARow) {
  EXPECT_TRUE(same_row(0, 0.2));
  EXPECT_TRUE(same_row(0, 0.25));
  EXPECT_FALSE(same_row(0, 0.3));
  EXPECT_FALSE(same_row(0, k_nan));
  const std::vector<PlacedGlyph> g{glyph_at(0, 10, 0, 1, 0), glyph_at(10, 10, 1, 1, 0.2), glyph_at(2, 16, 2, 1, -10),
                                   glyph_at(30, -5, 3, 1, 0.5)};
  // A row keeps the y of its first glyph: the one at 0.2 joins the row at 100 and widens it to 20
  // without moving it. The glyph at 0.5 is too far off and opens its own row, its negative advance
  // giving the extent 25–30.
  EXPECT_EQ(rows_of(g, 100), (std::vector<Row>{{100, 0, 20}, {90, 2, 18}, {100.5, 25, 30}}));
}

TEST(AdjacentRow, NearestRowBeyondTheToleranceHoldingTheCaret) {
  // Moving up from 100 at x 10, the row at 99.8 is within the quarter point and counts as the
  // caret's own, the row at 95 does not reach x 10, and the two at 90 tie.
  const std::vector<Row> rows{{100, 0, 50}, {90, 0, 50},     {80, 0, 50},     {90, 0, 50},   {110, 0, 50},
                              {110, 0, 50}, {99.8, 0, 50},   {100.25, 0, 50}, {k_nan, 0, 50}, {95, 60, 90}};
  EXPECT_EQ(adjacent_row(rows, true, 10, 100), 3u) << "the later of the equal rows moving up";
  EXPECT_EQ(adjacent_row(rows, false, 10, 100), 4u) << "the earlier moving down; 100.25 is on the caret's row";
  EXPECT_EQ(adjacent_row(rows, false, 10, 99.99), 7u) << "100.25 is 0.26 below";
  EXPECT_EQ(adjacent_row(rows, true, 70, 100), 9u);
  // Rows ending within 0.01 of the caret x are passed over; a start 0.01 before it still holds it.
  EXPECT_EQ(adjacent_row(rows, true, 49.98, 100), 3u);
  EXPECT_FALSE(adjacent_row(rows, true, 49.99, 100));
  EXPECT_EQ(adjacent_row(rows, true, -0.01, 100), 3u);
  EXPECT_FALSE(adjacent_row(rows, true, -0.02, 100));
  EXPECT_FALSE(adjacent_row(rows, true, k_nan, 100));
  EXPECT_FALSE(adjacent_row(rows, true, 10, k_nan));
  // Every finite row is infinitely far from this y, so distances could not tell them apart; the y
  // values themselves have to be compared.
  EXPECT_EQ(adjacent_row(rows, false, 10, -k_inf), 2u) << "every row lies below: the smallest y";
}

TEST(VisualStep, NearestStopBeyondTheMargin) {
  const std::vector<CaretStop> stops{{0, 0}, {1, 10}, {2, 20}, {3, 10}, {4, 20.005}, {5, 30}, {6, k_nan}};
  EXPECT_EQ(visual_step(stops, 20, true), 3u) << "the later of equals moving left";
  EXPECT_EQ(visual_step(stops, 20, false), 5u) << "20.005 lies within the margin";
  EXPECT_EQ(visual_step(stops, 0, false), 1u) << "the earlier of equals moving right";
  // From 10.02 the stops at 10 are 0.02 away and count as a step. From 10.005 they lie within the
  // margin and are passed over, so the step goes on to 0.
  EXPECT_EQ(visual_step(stops, 10.02, true), 3u);
  EXPECT_EQ(visual_step(stops, 10.005, true), 0u);
  EXPECT_FALSE(visual_step(stops, 0, true));
  EXPECT_FALSE(visual_step(stops, 30, false));
  EXPECT_FALSE(visual_step(stops, k_nan, true));
  // Moving left from infinity lands on the largest measurable x, 30; the stop with a NaN x is
  // never picked.
  EXPECT_EQ(visual_step(stops, k_inf, true), 5u);
}

TEST(CaretStops, IndicesOfTheLineWithTheirX) {
  Line l = line_at(0, 100, 20);
  l.start = 10;
  l.end = 20;
  // Both ends belong to the line, as a caret can stand after its last character.
  for (auto [index, on] : {std::pair<std::uint64_t, bool>{9, false}, {10, true}, {19, true}, {20, true}, {21, false}}) {
    EXPECT_EQ(on_line(l, index), on) << index;
  }
  // Glyph positions count from the line's start.
  l.glyphs = {glyph_at(0, 0, 2, 0), glyph_at(0, 5, 0, 2), glyph_at(5, 5, 2, 3), glyph_at(10, 5, 5, 5),
              glyph_at(15, 5, 15, 1)};
  const std::vector<CaretStop> stops = caret_stops(l, [](std::uint64_t i) { return 3.0 * static_cast<double>(i); });
  EXPECT_EQ(stops, (std::vector<CaretStop>{{10, 30}, {12, 36}, {15, 45}, {20, 60}}));
  // The anchor is the first glyph that stands for text, so glyph 0 is passed over; a line with no
  // such glyph has no anchor.
  EXPECT_EQ(caret_anchor(l), 1u);
  l.glyphs = {l.glyphs[0]};
  EXPECT_FALSE(caret_anchor(l));
}

TEST(Highlight, EntriesOfSelectedTextGlyphs) {
  Line l = line_at(0, 100, 50);
  // The selection 1–3 takes offsets 1 and 2. The fourth glyph starts at 1 but has no text, and the
  // last starts at 3, where the selection ends.
  l.glyphs = {glyph_at(0, 10, 0, 1), glyph_at(10, 10, 1, 1, -12), glyph_at(20, -5, 2, 1), glyph_at(20, 3, 1, 0),
              glyph_at(30, 5, 3, 1)};
  auto extents = [](const PlacedGlyph& g) { return std::pair<double, double>{8 + g.x / 10, 2}; };
  EXPECT_TRUE(highlighted(l, l.glyphs[1], 1, 3));
  EXPECT_FALSE(highlighted(l, l.glyphs[3], 1, 3));
  EXPECT_FALSE(highlighted(l, l.glyphs[4], 1, 3));
  // The glyph raised by 12 gets its own baseline, 50 − 12 = 38, and its ascent of 8 + 1 = 9 puts
  // the top at 29. The negative advance is turned round, so x runs from 15 to 20.
  EXPECT_EQ(highlight_entries(l, 1, 3, extents),
            (std::vector<HighlightEntry>{{38, 10, 20, 38 - 9, 40}, {50, 15, 20, 50 - 10, 52}}));
  EXPECT_TRUE(highlight_entries(l, 2, 2, extents).empty());
}

TEST(LowestLine, LargestBottomLastAmongEquals) {
  std::vector<Line> lines{line_at(0, 1, 6), line_at(0, 1, 26), line_at(0, 1, 26), line_at(0, 1, 16)};
  // The bottoms are 10, 30, 30 and 20, and the later of the two equal ones is taken. NaN is not
  // left out here as it is in column_bottom: it ranks by total order.
  EXPECT_EQ(lowest_line(lines), 2u);
  lines.push_back(line_at(0, 1, k_inf));
  lines.push_back(line_at(0, 1, 0));
  EXPECT_EQ(lowest_line(lines), 4u);
  // By total order a NaN with the sign bit set lies below everything, the other above.
  lines.push_back(line_at(0, 1, -k_nan));
  EXPECT_EQ(lowest_line(lines), 4u);
  lines.push_back(line_at(0, 1, k_nan));
  EXPECT_EQ(lowest_line(lines), 7u);
  EXPECT_FALSE(lowest_line({}));
}

TEST(ColumnBottom, LargestBottomOfTheColumnFromTheGivenStart) {
  std::vector<Line> lines{line_at(0, 1, 10), line_at(0, 1, 50), line_at(0, 1, 30), line_at(0, 1, k_nan)};
  lines[1].column = 1;
  lines[3].column = 0;
  // Column 0 holds bottoms of 14, 34 and NaN, and the NaN is passed over. The last argument is the
  // value to start from: it wins when larger, as 100 does, and comes back unchanged for a column
  // without lines.
  EXPECT_DOUBLE_EQ(column_bottom(lines, 0, -k_inf), 34);
  EXPECT_DOUBLE_EQ(column_bottom(lines, 1, -k_inf), 54);
  EXPECT_DOUBLE_EQ(column_bottom(lines, std::nullopt, -k_inf), 54);
  EXPECT_DOUBLE_EQ(column_bottom(lines, 0, 100), 100);
  EXPECT_EQ(column_bottom(lines, 2, -k_inf), -k_inf);
}

TEST(FootnoteTop, SmallestTopLessSeparationFromTheFrameBottom) {
  FrameText f;
  for (auto [top, column] : {std::pair<double, std::uint32_t>{400, 0}, {350, 1}, {k_nan, 0}, {450, 0}}) {
    PlacedNote n;
    n.top = top;
    n.column = column;
    f.notes.push_back(n);
  }
  // Column 0 has notes at 400 and 450 plus a NaN, which is ignored; 400 − 6 = 394. Without notes
  // the frame bottom comes back with no separation taken off, and a bottom of 300 caps a result
  // that would lie below it.
  EXPECT_DOUBLE_EQ(footnote_top(f, 0, 6, 500), 394);
  EXPECT_DOUBLE_EQ(footnote_top(f, 1, 6, 500), 344);
  EXPECT_DOUBLE_EQ(footnote_top(f, std::nullopt, 6, 500), 344);
  EXPECT_DOUBLE_EQ(footnote_top(f, 2, 6, 500), 500);
  EXPECT_DOUBLE_EQ(footnote_top(f, 0, 6, 300), 300);
  // What vertical justification distributes: the notes' top less the content bottom.
  EXPECT_DOUBLE_EQ(footnote_top(f, 0, 6, 500) - column_bottom(std::vector<Line>{line_at(0, 1, 300)}, 0, -k_inf), 90);
}

TEST(WordSpaceShare, WordSpacesShareByTheirRoom) {
  auto glyph = [](char32_t ch, double unit, bool ideographic = false) {
    shape::Glyph g;
    g.ch = ch;
    g.spacing_unit = unit;
    g.ideographic_space = ideographic;
    return g;
  };
  const std::vector<shape::Glyph> g{glyph(U' ', 3), glyph(U'\u00A0', 2), glyph(U'\u3000', 10, true),
                                    glyph(U'\u3000', 10), glyph(U'a', 4), glyph(U'\u2002', 5)};
  // These are the least, desired and greatest word space as factors of the spacing unit. Room to
  // grow is unit × (1.5 − 1) and room to shrink is unit × (1 − 0.75), so a unit of 3 gives 1.5 or
  // 0.75.
  const std::array<double, 3> s{0.75, 1.0, 1.5};
  // Only the sign of the amount matters: 5, 0 and infinity give the same shares, and 0 counts as
  // growing. U+2002 gets none here, although justifiable accepts it, and U+3000 needs its flag.
  EXPECT_EQ(word_space_share(g, s, 5), (std::vector<double>{1.5, 1, 5, 0, 0, 0}));
  EXPECT_EQ(word_space_share(g, s, 0), (std::vector<double>{1.5, 1, 5, 0, 0, 0}));
  EXPECT_EQ(word_space_share(g, s, -1), (std::vector<double>{0.75, 0.5, 2.5, 0, 0, 0}));
  EXPECT_EQ(word_space_share(g, s, k_inf), (std::vector<double>{1.5, 1, 5, 0, 0, 0}));
  EXPECT_EQ(word_space_share(g, s, -k_inf), (std::vector<double>{0.75, 0.5, 2.5, 0, 0, 0}));
  EXPECT_EQ(word_space_share(g, s, k_nan), (std::vector<double>(6, 0.0)));
  // Limits the wrong way round give no room rather than a negative share.
  const std::array<double, 3> inverted{1.2, 1.0, 0.9};
  EXPECT_EQ(word_space_share(g, inverted, 1), (std::vector<double>(6, 0.0)));
  EXPECT_EQ(word_space_share(g, inverted, -1), (std::vector<double>(6, 0.0)));
}

doc::CharRun run(std::uint64_t len, std::string style = "[None]", std::optional<std::string> language = {}) {
  doc::CharRun r;
  r.len = len;
  r.format.style = std::move(style);
  // Without an argument the run has no language of its own, which is not the same as naming the
  // paragraph's language: the tests below depend on that difference.
  if (language) r.format.over.set_language(*language);
  return r;
}

TEST(ForeignRanges, ReportsNonEnglishRunsOverlappingTheRange) {
  EXPECT_TRUE(is_english("English: USA"));
  EXPECT_TRUE(is_english("English: UK"));
  EXPECT_TRUE(is_english("en_GB"));
  EXPECT_TRUE(is_english("English"));
  // The "$ID/" prefix is passed over before the name is judged. "Engl" shows that a mere beginning
  // of the word is not enough.
  EXPECT_TRUE(is_english("$ID/English: USA"));
  EXPECT_FALSE(is_english("Engl"));
  EXPECT_FALSE(is_english("German: 2006 Reform"));
  EXPECT_FALSE(is_english(""));

  // The runs cover 0–5, 5–9, 9–12 and 12–18.
  const std::vector<doc::CharRun> runs{run(5), run(4, "[None]", "German: 2006 Reform"), run(3, "Emphasis"),
                                       run(6, "[None]", "English: UK")};
  int asked = 0;
  auto resolve = [&](const doc::CharRun& r) -> std::string {
    ++asked;
    if (r.format.style == "Emphasis") return "French";
    return r.format.over.language() ? *r.format.over.language() : "English: USA";
  };
  EXPECT_EQ(foreign_ranges(runs, "English: USA", 0, 100, resolve),
            (std::vector<LanguageRange>{{5, 9, "German: 2006 Reform"}, {9, 12, "French"}}));
  EXPECT_EQ(asked, 4);
  asked = 0;
  // The run is reported with its full extent 5–9, not cut to the range, which starts at 6. The
  // range's end is exclusive, so the run starting at 9 is not asked about.
  EXPECT_EQ(foreign_ranges(runs, "English: USA", 6, 9, resolve),
            (std::vector<LanguageRange>{{5, 9, "German: 2006 Reform"}}));
  EXPECT_EQ(asked, 1) << "runs outside the range are not resolved";
  EXPECT_TRUE(foreign_ranges(runs, "English: USA", 9, 9, resolve).empty());
}

TEST(ForeignRanges, AllEnglishStoryAnswersWithoutResolving) {
  const std::vector<doc::CharRun> runs{run(5), run(4, "[None]", "English: UK"), run(3)};
  int asked = 0;
  auto resolve = [&](const doc::CharRun&) -> std::string {
    ++asked;
    // The resolver calls every run German, so an empty answer can only come from not asking it.
    return "German: 2006 Reform";
  };
  EXPECT_TRUE(foreign_ranges(runs, "English: USA", 0, 100, resolve).empty());
  EXPECT_EQ(asked, 0);
  // A paragraph in another language, a run's own language or a character style: runs are resolved.
  EXPECT_EQ(foreign_ranges(runs, "German: 2006 Reform", 0, 100, resolve).size(), 3u);
  EXPECT_EQ(asked, 3);
  // One run with a character style or a foreign language ends the shortcut for the whole story,
  // and the three plain runs are resolved too.
  for (const doc::CharRun& extra : {run(2, "Strong"), run(2, "[None]", "French")}) {
    std::vector<doc::CharRun> more = runs;
    more.push_back(extra);
    asked = 0;
    EXPECT_EQ(foreign_ranges(more, "English: USA", 0, 100, resolve).size(), 4u);
    EXPECT_EQ(asked, 4);
  }
}

TEST(DeletedParas, WhollyDeletedTextWithADeletedEndMark) {
  // "ab\n", "\n", "cd\n", "ef\n", "\n"
  const std::vector<doc::ByteRange> paras{{0, 3}, {3, 4}, {4, 7}, {7, 10}, {10, 11}};
  struct Case {
    const char* what;
    std::vector<doc::ByteRange> deleted;
    std::vector<bool> want;
  };
  // A paragraph counts as deleted when one single range covers its text and either its own end
  // mark or the one before it is deleted. With {3, 6}, the text "cd" is covered and its own mark
  // at 6 survives, but the mark at 3 is gone, so it counts. With {4, 5} and {5, 7} the text is
  // split over two ranges, so it does not count even though its own mark is deleted.
  const Case cases[] = {
      {"nothing deleted", {}, {false, false, false, false, false}},
      {"an empty paragraph's end mark", {{3, 4}}, {false, true, false, false, false}},
      {"text and own end mark; the empty paragraph after it", {{0, 3}}, {true, true, false, false, false}},
      {"text only, both end marks survive", {{4, 6}}, {false, false, false, false, false}},
      {"text after a deleted end mark", {{3, 6}}, {false, true, true, false, false}},
      {"an empty paragraph after a deleted end mark", {{9, 10}}, {false, false, false, false, true}},
      {"text over two ranges", {{4, 5}, {5, 7}}, {false, false, false, false, false}},
      {"unsorted and overlapping", {{7, 8}, {2, 4}, {0, 10}}, {true, true, true, true, true}},
      {"a long range starting early", {{0, 9}, {2, 4}}, {true, true, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(deleted_paras(paras, c.deleted), c.want);
  }
  EXPECT_TRUE(deleted_paras({}, std::vector<doc::ByteRange>{{0, 4}}).empty());
}

}  // namespace
}  // namespace vt::compose::measure
