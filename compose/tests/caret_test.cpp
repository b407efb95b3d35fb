#include "compose/caret.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "base/utf8.h"
#include "compose/breaker.h"
#include "compose/justify.h"
#include "compose/layout_line.h"
#include "compose/shaping.h"
#include "compose/tests/lines.h"
#include "compose/tests/test_fonts.h"
#include "compose/tests/unicode_data.h"
#include "doc/para_attrs.h"

namespace vt::compose {
namespace {

using testing::line;

constexpr double k_scale = 10.0 / 2048.0;  // DejaVu Sans at 10 pt

PlacedGlyph glyph(double x, double advance, std::uint64_t start, std::uint64_t len = 1, bool rtl = false,
                  double y = 0) {
  PlacedGlyph g;
  g.face = testing::dejavu_sans();
  g.scale_x = g.scale_y = k_scale;
  g.x = x;
  g.y = y;
  g.advance = advance;
  g.line_offset = start;
  g.text_len = len;
  g.inked = true;
  g.rtl = rtl;
  return g;
}

// A line of 5-point glyphs of one byte each from x0, holding [start, end).
Line text_line(double baseline, double x0, std::uint64_t start, std::uint64_t end, bool para_last) {
  Line l = line(0, 0, baseline, x0, x0 + 100);
  l.start = start;
  l.end = end;
  l.para_last = para_last;
  double x = x0;
  for (std::uint64_t i = start; i < end; ++i, x += 5) l.glyphs.push_back(glyph(x, 5, i - start));
  l.end_x = x;
  return l;
}

ComposedStory story_of(std::vector<std::vector<Line>> frames, std::size_t columns = 1) {
  ComposedStory c;
  for (auto& lines : frames) {
    FrameText f;
    f.lines = std::move(lines);
    f.columns.resize(columns);
    if (!f.lines.empty()) {
      f.start = f.lines.front().start;
      f.end = f.lines.back().end;
    }
    c.frames.push_back(std::move(f));
  }
  return c;
}

// "abcd" soft-wrapped after "abc", then "de" ends the paragraph; a second paragraph "g".
ComposedStory two_paragraphs() {
  return story_of({{text_line(10, 0, 0, 4, false), text_line(22, 0, 4, 6, true), text_line(34, 0, 7, 8, true)}});
}

TEST(Hit, PointsOnAndBesideTheLines) {
  const ComposedStory c = two_paragraphs();
  struct Case {
    const char* name;
    double x, y;
    std::uint64_t want;
  };
  for (const Case& k : {
           Case{"left of the first glyph", -10, 10, 0},
           Case{"left half of b", 7.4, 10, 1},
           Case{"right half of b", 7.6, 10, 2},
           Case{"right of a soft-wrapped line: its last glyph's end", 90, 10, 4},
           Case{"right of a paragraph's last line: the line end", 90, 22, 6},
           Case{"between lines, nearer the second", 1, 19, 4},
           Case{"below everything", 1, 200, 7},
       }) {
    EXPECT_EQ(hit(c, 0, k.x, k.y), k.want) << k.name;
  }
  EXPECT_FALSE(hit(c, 1, 0, 0));
  EXPECT_FALSE(hit_char(c, 1, 0, 0));
  // A frame without lines answers its text start.
  ComposedStory empty = story_of({{}});
  empty.frames.mut(0).start = 9;
  EXPECT_EQ(hit(empty, 0, 5, 5), 9u);
  EXPECT_EQ(hit_char(empty, 0, 5, 5), 9u);
}

TEST(Hit, CharacterUnderThePoint) {
  const ComposedStory c = two_paragraphs();
  EXPECT_EQ(hit_char(c, 0, 7.6, 10), 1u);  // inside b, past its middle
  EXPECT_EQ(hit_char(c, 0, 90, 10), 3u);
  EXPECT_EQ(hit_char(c, 0, -3, 22), 4u);
}

// Two columns: lines of the first at 0…50, of the second at 80…130. A line keeps a point within
// 20 points of its extent.
TEST(Hit, ColumnsReachTwentyPoints) {
  Line first = text_line(10, 0, 0, 10, true);
  first.x1 = 50;
  Line second = text_line(40, 80, 11, 21, true);
  second.x1 = 130;
  for (std::size_t columns : {1u, 2u}) {
    const ComposedStory c = story_of({{first, second}}, columns);
    EXPECT_EQ(hit(c, 0, 69, 10), 10u) << columns;  // 19 right of the first column
    EXPECT_EQ(hit(c, 0, 71, 10), columns == 1 ? 10u : 11u) << columns;  // 21 right of it
    EXPECT_EQ(hit_char(c, 0, 71, 10), columns == 1 ? 9u : 11u) << columns;
  }
}

TEST(Hit, DropCapBlock) {
  // A two-byte drop cap "W" 20 wide over two lines, then text from byte 2.
  Line l = text_line(10, 20, 2, 6, false);
  // The line now starts with the cap: its glyphs' positions count from 0.
  for (PlacedGlyph& g : l.glyphs.mut()) g.line_offset += 2;
  l.start = 0;
  l.glyphs.mut().insert(l.glyphs.mut().begin(), glyph(0, 20, 0, 2));
  l.drop_cap = DropCap{{0, -10, 20, 24}, 2, 22};
  const ComposedStory c = story_of({{l, text_line(22, 20, 6, 8, true)}});
  EXPECT_EQ(hit(c, 0, 4, 20), 0u);
  EXPECT_EQ(hit(c, 0, 16, 20), 2u);
  EXPECT_EQ(hit_char(c, 0, 16, 20), 0u);
  // Past the block's right edge the lines answer.
  EXPECT_EQ(hit(c, 0, 20.1, 22), 6u);
  const auto cap = caret(c, 1);
  ASSERT_TRUE(cap);
  EXPECT_DOUBLE_EQ(cap->baseline, 22);
  EXPECT_DOUBLE_EQ(cap->ascent, 32);
  EXPECT_DOUBLE_EQ(cap->descent, 2);
  EXPECT_DOUBLE_EQ(caret(c, 2)->baseline, 10);
}

TEST(Caret, LineOfAPosition) {
  // Frame 0 ends in a soft wrap at 4; frame 1 goes on.
  const ComposedStory c = story_of({{text_line(10, 0, 0, 4, false)}, {text_line(10, 0, 4, 6, true)}});
  struct Case {
    std::uint64_t position;
    std::size_t frame;
    double x;
  };
  for (const Case& k : {Case{0, 0, 0}, Case{3, 0, 15}, Case{4, 1, 0}, Case{6, 1, 10}}) {
    const auto got = caret(c, k.position);
    ASSERT_TRUE(got) << k.position;
    EXPECT_EQ(got->frame, k.frame) << k.position;
    EXPECT_DOUBLE_EQ(got->x, k.x) << k.position;
    EXPECT_DOUBLE_EQ(got->baseline, 10);
    EXPECT_DOUBLE_EQ(got->ascent, 8);
    EXPECT_DOUBLE_EQ(got->descent, 2);
  }
  EXPECT_FALSE(caret(c, 7));
  // A soft wrap with nothing after it keeps the caret at the line's end.
  const ComposedStory alone = story_of({{text_line(10, 0, 0, 4, false)}});
  EXPECT_DOUBLE_EQ(caret(alone, 4)->x, 20);
  // The end of a paragraph stays on its last line even when the next paragraph's line starts there.
  Line empty_next = text_line(22, 0, 6, 6, false);
  const ComposedStory para_end = story_of({{text_line(10, 0, 0, 6, true), empty_next}});
  EXPECT_EQ(caret(para_end, 6)->line, 0u);
  // The shapes the index and cells take.
  EXPECT_DOUBLE_EQ(index_caret(c, 4)->frame, 1);
  EXPECT_EQ(cell_caret(c, 3), (table::CellCaret{0, 15, 10, 8, 2}));
}

TEST(CaretX, InterpolatesInsideLigaturesAndFollowsDirection) {
  // Noto Serif sets "ffi" as one glyph; DejaVu Sans sets lam-alef as one right-to-left glyph.
  const fonts::FaceRef serif = testing::load_face("/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf");
  const auto ffi = shape::shape(*serif, "ffi", {});
  ASSERT_EQ(ffi.size(), 1u);
  const auto lam_alef = shape::shape(*testing::dejavu_sans(), "\u0644\u0627", {});
  ASSERT_EQ(lam_alef.size(), 1u);
  ASSERT_TRUE(lam_alef[0].rtl);
  const double ffi_advance = ffi[0].x_advance * 10.0 / serif->units_per_em();
  const double la_advance = lam_alef[0].x_advance * k_scale;

  Line latin = line(0, 0, 10, 0, 100);
  latin.glyphs = {glyph(10, ffi_advance, 0, 3)};
  latin.glyphs.mut()[0].face = serif;
  latin.start = 0;
  latin.end = 3;
  latin.end_x = 10 + ffi_advance;
  Line arabic = line(0, 0, 10, 0, 100);
  arabic.glyphs = {glyph(10, la_advance, 0, 4, true)};
  arabic.start = 0;
  arabic.end = 4;
  arabic.end_x = 10 + la_advance;
  struct Case {
    const Line* l;
    std::uint64_t position;
    double want;
  };
  for (const Case& k : {Case{&latin, 0, 10}, Case{&latin, 1, 10 + ffi_advance / 3},
                        Case{&latin, 2, 10 + 2 * ffi_advance / 3}, Case{&latin, 3, 10 + ffi_advance},
                        Case{&arabic, 0, 10 + la_advance}, Case{&arabic, 1, 10 + 0.75 * la_advance},
                        Case{&arabic, 4, 10}}) {
    EXPECT_NEAR(caret_x(*k.l, k.position), k.want, 1e-12) << k.position;
  }
}

TEST(CaretX, PastTheGlyphs) {
  // The last glyph (at 10…15) counts its width when it stands at or past the content end, drawn
  // or not; otherwise the caret stands at the content end.
  for (const auto& [inked, end_x, want] : {std::tuple{false, 10.0, 15.0}, std::tuple{true, 10.0, 15.0},
                                           std::tuple{true, 10.0 + 1e-10, 15.0}, std::tuple{false, 12.0, 12.0},
                                           std::tuple{true, 10.01, 10.01}}) {
    Line l = text_line(10, 0, 0, 3, false);
    l.glyphs.mut().back().inked = inked;
    l.end_x = end_x;
    EXPECT_DOUBLE_EQ(caret_x(l, 3), want) << inked << " " << end_x;
  }
  // Before the line's first glyph: that glyph's edge.
  EXPECT_DOUBLE_EQ(caret_x(text_line(10, 30, 5, 7, true), 2), 30);
  Line bare = line(0, 0, 10, 0, 100);
  bare.end_x = 42;
  EXPECT_DOUBLE_EQ(caret_x(bare, 0), 42);
}

// "ab" then Hebrew alef, bet (two bytes each), shown ab|בא with bet left of alef.
Line mixed_line() {
  Line l = line(0, 0, 10, 0, 100);
  l.glyphs = {glyph(0, 5, 0), glyph(5, 5, 1), glyph(10, 5, 4, 2, true), glyph(15, 5, 2, 2, true)};
  l.start = 0;
  l.end = 6;
  l.end_x = 20;
  l.para_last = true;
  return l;
}

TEST(VisualStep, OnlyInMixedLines) {
  EXPECT_FALSE(visual_step(two_paragraphs(), 1, true));
  EXPECT_FALSE(visual_step(two_paragraphs(), 1, false));
  const ComposedStory c = story_of({{mixed_line()}});
  // Stops: 0 at 0, 1 at 5, 6 at 10, 4 at 15, 2 at 20.
  struct Case {
    std::uint64_t from;
    bool left;
    std::optional<std::uint64_t> want;
  };
  for (const Case& k : {Case{0, false, 1}, Case{1, false, 6}, Case{6, false, 4}, Case{4, false, 2},
                        Case{2, false, std::nullopt}, Case{2, true, 4}, Case{6, true, 1},
                        Case{0, true, std::nullopt}}) {
    EXPECT_EQ(visual_step(c, k.from, k.left), k.want) << k.from << (k.left ? " left" : " right");
  }
  EXPECT_EQ(hit(c, 0, 14, 10), 4u);
  EXPECT_EQ(hit(c, 0, 11, 10), 6u);
  // A stop closer than 0.01 is passed over: b's start 0.005 left of bet's edge, then 0.015.
  for (const auto& [b_x, want] : {std::pair{9.995, 0u}, std::pair{9.985, 1u}}) {
    Line close = mixed_line();
    close.glyphs.mut()[1].x = b_x;
    EXPECT_EQ(visual_step(story_of({{close}}), 6, true), want) << b_x;
  }
}

// Main text 0…3 at y 0; a warichu run of two rows over 20…40: upper row (y −4) bytes 3…7,
// lower row (y +3) bytes 7…11, each glyph 5 wide at half size.
Line warichu_line() {
  Line l = line(0, 0, 20, 0, 100);
  for (std::uint64_t i = 0; i < 3; ++i) l.glyphs.push_back(glyph(5.0 * i, 5, i));
  for (std::uint64_t i = 0; i < 4; ++i) {
    l.glyphs.push_back(glyph(20 + 5.0 * i, 5, 3 + i, 1, false, -4));
    l.glyphs.mut().back().scale_y = k_scale / 2;
  }
  for (std::uint64_t i = 0; i < 4; ++i) {
    l.glyphs.push_back(glyph(20 + 5.0 * i, 5, 7 + i, 1, false, 3));
    l.glyphs.mut().back().scale_y = k_scale / 2;
  }
  l.start = 0;
  l.end = 11;
  l.end_x = 40;
  l.para_last = true;
  return l;
}

TEST(Stacked, RowsOfAWarichuLine) {
  const Line l = warichu_line();
  EXPECT_FALSE(on_stacked_row(l.glyphs, l.glyphs[0]));
  EXPECT_TRUE(on_stacked_row(l.glyphs, l.glyphs[3]));
  EXPECT_TRUE(on_stacked_row(l.glyphs, l.glyphs[7]));
  const ComposedStory c = story_of({{l}});
  // A click on the upper row resolves among its glyphs only; on the lower row among its own.
  EXPECT_EQ(hit(c, 0, 26, 15.5), 4u);
  EXPECT_EQ(hit(c, 0, 26, 23), 8u);
  EXPECT_EQ(hit(c, 0, 4, 20), 1u);
  // Off every glyph box, within a row's reach: the nearest row.
  EXPECT_EQ(hit(c, 0, 40.5, 12), 7u);
  // Beyond a row's reach of 1, the main text's glyphs answer.
  EXPECT_EQ(hit(c, 0, 41.5, 12), 3u);
  // Carets on a row stand on that row's baseline with its glyphs' extents.
  const auto upper = caret(c, 4);
  ASSERT_TRUE(upper);
  EXPECT_DOUBLE_EQ(upper->baseline, 16);
  const auto [ascent, descent] = testing::dejavu_sans()->vertical_metrics();
  EXPECT_NEAR(upper->ascent, ascent * k_scale / 2, 1e-12);
  EXPECT_NEAR(upper->descent, descent * k_scale / 2, 1e-12);
  EXPECT_DOUBLE_EQ(caret(c, 1)->baseline, 20);
  // Up and down between the rows.
  EXPECT_EQ(adjacent_row(l, false, 25, 16), 23.0);
  EXPECT_EQ(adjacent_row(l, true, 25, 23), 16.0);
  EXPECT_FALSE(adjacent_row(l, true, 25, 16));
  EXPECT_FALSE(adjacent_row(l, false, 10, 16));
}

TEST(Stacked, OverlapAndRowTolerances) {
  // Two glyphs overlapping by 0.3 stack; by 0.1 they do not. Rows 0.2 apart are one row.
  struct Case {
    double second_x;
    double second_y;
    bool stacked;
  };
  for (const Case& k : {Case{4.7, 3, true}, Case{4.9, 3, false}, Case{0, 0.2, false}, Case{0, 0.3, true}}) {
    const std::vector<PlacedGlyph> gs{glyph(0, 5, 0), glyph(k.second_x, 5, 1, 1, false, k.second_y)};
    EXPECT_EQ(on_stacked_row(gs, gs[0]), k.stacked) << k.second_x << " " << k.second_y;
  }
  Line l = line(0, 0, 20, 0, 100);
  const PlacedGlyph g = glyph(10, 5, 0);
  const auto [ascent, descent] = g.face->vertical_metrics();
  EXPECT_TRUE(glyph_contains(l, g, 9.995, 20));
  EXPECT_FALSE(glyph_contains(l, g, 9.985, 20));
  EXPECT_TRUE(glyph_contains(l, g, 15.005, 20 - ascent * k_scale));
  EXPECT_FALSE(glyph_contains(l, g, 12, 20 - ascent * k_scale - 0.01));
  EXPECT_FALSE(glyph_contains(l, g, 12, 20 + descent * k_scale + 0.01));
}

std::vector<std::pair<double, double>> spans_of(const std::vector<Quad>& quads) {
  std::vector<std::pair<double, double>> out;
  for (const Quad& q : quads) out.emplace_back(q[0].x, q[1].x);
  return out;
}

TEST(Highlight, PlainMixedAndStackedLines) {
  const Line plain = text_line(10, 0, 0, 4, false);
  const auto box = highlight_quads(plain, 1, 3, false);
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0], (Quad{geom::Point{5, 2}, {15, 2}, {15, 12}, {5, 12}}));
  // Going on past the line: to the content end, and never less than 3 past the start.
  EXPECT_EQ(spans_of(highlight_quads(plain, 1, 9, true)), (std::vector<std::pair<double, double>>{{5, 20}}));
  EXPECT_EQ(spans_of(highlight_quads(plain, 4, 9, true)), (std::vector<std::pair<double, double>>{{20, 23}}));
  EXPECT_TRUE(highlight_quads(plain, 5, 9, true).empty());

  // Mixed: the selected glyphs' spans, joined across gaps up to 0.5.
  Line mixed = mixed_line();
  EXPECT_EQ(spans_of(highlight_quads(mixed, 1, 4, true)), (std::vector<std::pair<double, double>>{{5, 10}, {15, 20}}));
  mixed.glyphs.mut()[3].x = 10.45;  // alef 0.45 from b's end
  mixed.glyphs.mut()[2].x = 30;
  EXPECT_EQ(spans_of(highlight_quads(mixed, 1, 4, false)), (std::vector<std::pair<double, double>>{{5, 15.45}}));
  mixed.glyphs.mut()[3].x = 10.55;
  EXPECT_EQ(spans_of(highlight_quads(mixed, 1, 4, false)),
            (std::vector<std::pair<double, double>>{{5, 10}, {10.55, 15.55}}));

  // Across both warichu rows: one box per row, around each row's glyphs, then the extension.
  const Line w = warichu_line();
  const auto rows = highlight_quads(w, 4, 9, true);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(spans_of(rows), (std::vector<std::pair<double, double>>{{25, 40}, {20, 30}, {40, 43}}));
  const auto [ascent, descent] = testing::dejavu_sans()->vertical_metrics();
  EXPECT_NEAR(rows[0][0].y, 16 - ascent * k_scale / 2, 1e-12);
  EXPECT_NEAR(rows[1][2].y, 23 + descent * k_scale / 2, 1e-12);
  EXPECT_EQ(rows[2][0].y, 12);
}

TEST(Notes, FindCaretAndHit) {
  auto note_story = std::make_shared<ComposedStory>(story_of({{text_line(9, 0, 0, 4, true)}}));
  ComposedStory host = story_of({{text_line(10, 0, 0, 4, true)}, {text_line(10, 0, 4, 6, true)}});
  PlacedNote n;
  n.composition = note_story;
  n.footnote = 77;
  n.position = {10, 200};
  n.rect = {10, 200, 110, 214};
  host.frames.mut(1).notes.push_back(n);
  PlacedNote empty = n;
  empty.footnote = 78;
  empty.composition = std::make_shared<ComposedStory>();
  empty.position = {10, 220};
  empty.rect = {10, 220, 110, 234};
  host.frames.mut(1).notes.push_back(empty);

  const auto found = find_note(host, 77);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->frame, 1u);
  EXPECT_EQ(found->note, &host.frames[1].notes[0]);
  EXPECT_FALSE(find_note(host, 5));

  EXPECT_EQ(note_caret(host, 77, 2), (CaretPos{1, 0, 20, 209, 8, 2}));
  EXPECT_EQ(note_caret(host, 78, 2), (CaretPos{1, 0, 10, 230, 9, 3}));
  EXPECT_FALSE(note_caret(host, 5, 0));

  struct Case {
    std::size_t frame;
    double x, y;
    std::optional<NoteHit> want;
  };
  for (const Case& k : {Case{1, 17.6, 205, NoteHit{77, 2}}, Case{1, 10, 200, NoteHit{77, 0}},
                        Case{1, 110, 205, std::nullopt}, Case{1, 50, 214, std::nullopt}, Case{1, 50, 220, NoteHit{78, 0}},
                        Case{0, 17.6, 205, std::nullopt}, Case{2, 17.6, 205, std::nullopt}}) {
    EXPECT_EQ(hit_note_with(host, k.frame, first_frame_hit, k.x, k.y), k.want) << k.x << "," << k.y;
  }
  EXPECT_EQ(hit_note_with(host, 1, {}, 17.6, 205), (NoteHit{77, 0}));
}

// ---- Properties on lines laid out from text ----

constexpr double k_size = 10;

shape::Glyph shaped(char32_t ch, std::uint64_t at, std::uint64_t len) {
  shape::Glyph g;
  g.face = testing::dejavu_sans();
  g.font_scale = g.font_scale_v = k_size / g.face->units_per_em();
  g.ch = g.source_ch = g.display_ch = g.class_ch = ch;
  g.glyph = g.face->glyph_for(ch);
  g.advance = g.face->advance(g.glyph) * g.font_scale;
  g.size = k_size;
  g.space_width = g.spacing_unit = 3;
  g.text_start = at;
  g.text_len = len;
  g.break_class = ch == U' ' ? 1 : 0;
  return g;
}

struct LineSetter {
  doc::ParaProps para;
  breaker::Spacing spacing;
  Line set(std::span<const shape::Glyph> glyphs, std::span<const shape::Glyph> trailing, double width,
           bool last) {
    LineInput in;
    in.glyphs = glyphs;
    in.trailing = trailing;
    in.x1 = width;
    in.para = &para;
    in.spacing = &spacing;
    in.last_line = last;
    spacing = justify::spacing_for(para, doc::OpticalMargin{}, k_size);
    Line l;
    l.ascent = 8;
    l.descent = 2;
    l.start = glyphs.empty() ? 0 : glyphs.front().text_start;
    (void)layout_line(in, {}, l);
    return l;
  }
};

// Random plain Latin paragraphs set line by line, greedily, in a random width and alignment:
// every caret stop, hit at its x on its baseline, gives itself back.
RC_GTEST_PROP(CaretProperty, HitFindsEveryCaretStop, ()) {
  const auto words = *rc::gen::container<std::vector<std::string>>(
      *rc::gen::inRange(1, 30), rc::gen::container<std::string>(*rc::gen::inRange(1, 9), rc::gen::inRange('a', 'z')));
  const double width = *rc::gen::inRange(40, 200);
  LineSetter s;
  s.para.align = *rc::gen::element(doc::Align::left, doc::Align::center, doc::Align::right,
                                   doc::Align::left_justified);
  std::vector<shape::Glyph> para;
  std::string text;
  for (const std::string& w : words) {
    if (!text.empty()) {
      para.push_back(shaped(U' ', text.size(), 1));
      text += ' ';
    }
    for (char ch : w) {
      para.push_back(shaped(char32_t(ch), text.size(), 1));
      text += ch;
    }
  }
  FrameText frame;
  std::size_t i = 0;
  while (i < para.size()) {
    // Whole words while they fit, at least one a line.
    std::size_t end = i, at = i;
    double used = 0;
    while (at < para.size()) {
      std::size_t word_end = at;
      double w = 0;
      for (; word_end < para.size() && para[word_end].ch != U' '; ++word_end) w += para[word_end].advance;
      if (end > i && used + w > width) break;
      used += w;
      end = word_end;
      if (word_end >= para.size()) break;
      used += para[word_end].advance;
      at = word_end + 1;
    }
    std::size_t trail = end;
    while (trail < para.size() && para[trail].ch == U' ') ++trail;
    const bool last = trail >= para.size();
    Line l = s.set(std::span(para).subspan(i, end - i), std::span(para).subspan(end, trail - end), width, last);
    l.baseline = 12.0 * double(frame.lines.size() + 1);
    l.start = para[i].text_start;
    l.end = last ? text.size() : para[trail].text_start;
    l.para_last = last;
    frame.lines.push_back(std::move(l));
    i = trail;
  }
  ComposedStory c;
  c.frames.push_back(std::move(frame));
  for (const Line& l : c.frames[0].lines) {
    for (const measure::CaretStop& stop : caret_stops(l)) {
      RC_ASSERT(hit(c, 0, stop.x, l.baseline) == std::optional<std::uint64_t>(stop.index));
    }
  }
}

// Single-line paragraphs of Debian's BidiCharacterTest.txt with a right-to-left character, one
// 1-point glyph per character placed in the file's visual order with its levels' directions. The
// caret of every stop lies on the edge the file's order gives it (a glyph's start on its left
// edge, or its right edge on an odd level), and stepping right from the leftmost stop, or left
// from the rightmost, visits every distinct caret x once, in order.
TEST(VisualStep, WalksTheReferenceOrder) {
  std::size_t checked = 0, failed = 0;
  for (const testdata::BidiCase& bc : testdata::bidi_character_tests()) {
    const std::vector<std::size_t>& order = bc.order;
    ASSERT_EQ(bc.levels.size(), bc.cps.size()) << bc.row;
    std::string text;
    std::vector<std::uint64_t> offset;
    for (const char32_t cp : bc.cps) {
      offset.push_back(text.size());
      base::utf8::encode(cp, text);
    }
    offset.push_back(text.size());
    Line l;
    l.baseline = 10;
    l.ascent = 8;
    l.descent = 2;
    l.start = 0;
    l.end = text.size();
    l.para_last = true;
    bool rtl = false;
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::size_t i = order[k];
      PlacedGlyph g = glyph(double(k), 1, offset[i], offset[i + 1] - offset[i], std::stoi(bc.levels[i]) % 2 == 1);
      rtl = rtl || g.rtl;
      l.glyphs.push_back(g);
    }
    if (!rtl) continue;
    l.end_x = double(order.size());
    // The file's edge for a text position: the glyph starting there, else the next one in text
    // order; the end: the logically last glyph's far edge in its direction.
    auto expected_x = [&](std::uint64_t p) {
      const PlacedGlyph* next = nullptr;
      const PlacedGlyph* last = nullptr;
      for (const PlacedGlyph& g : l.glyphs) {
        if (l.text_start(g) >= p && (!next || l.text_start(g) < l.text_start(*next))) next = &g;
        if (!last || l.text_start(g) > l.text_start(*last)) last = &g;
      }
      if (next) return next->rtl ? next->x + 1 : next->x;
      return last->rtl ? last->x : last->x + 1;
    };
    const ComposedStory c = story_of({{l}});
    const std::vector<measure::CaretStop> stops = caret_stops(c.frames[0].lines[0]);
    std::vector<double> xs;
    bool ok = true;
    for (const measure::CaretStop& s : stops) {
      ok = ok && s.x == expected_x(s.index);
      xs.push_back(s.x);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    for (bool left : {false, true}) {
      const double from = left ? xs.back() : xs.front();
      std::optional<std::uint64_t> at = std::find_if(stops.begin(), stops.end(), [&](const auto& s) {
                                          return s.x == from;
                                        })->index;
      std::vector<double> walked{from};
      while ((at = visual_step(c, *at, left)) && walked.size() <= xs.size()) walked.push_back(caret_x(l, *at));
      if (left) std::reverse(walked.begin(), walked.end());
      ok = ok && walked == xs;
    }
    ++checked;
    if (!ok && ++failed <= 10) ADD_FAILURE() << bc.row;
  }
  EXPECT_EQ(failed, 0u);
  EXPECT_GT(checked, 40000u);
  std::printf("%zu mixed paragraphs walked\n", checked);
}

}  // namespace
}  // namespace vt::compose
