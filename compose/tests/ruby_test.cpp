// Ruby on Noto Sans CJK (full-width kanji and kana, 1000 units to the em): room reserved through
// paragraph shaping, readings set over placed lines, the overhang allowances and the style checks.

#include "compose/ruby.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "compose/composed.h"
#include "compose/para_shape.h"
#include "compose/styles.h"
#include "compose/tests/story_runs.h"
#include "compose/tests/test_fonts.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "base/enum_names.h"
#include "fonts/db.h"

namespace vt::compose::ruby {
namespace {

const std::string k_cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

struct Env {
  std::unique_ptr<fonts::FontDb> db = fonts::FontDb::with_font_dirs({});
  std::optional<fonts::ScopedFonts> fonts;
  doc::Styles styles = doc::Styles::builtin();
  Env() {
    auto list = std::make_shared<fonts::FaceList>(fonts::FaceList{testing::load_shared_face(k_cjk, "Ruby JP")});
    fonts.emplace(*db, list);
  }
};
Env& env() {
  static Env e;
  return e;
}

const char* const k_kanji2 = "\xE6\xBC\xA2\xE5\xAD\x97";  // 漢字
const char* const k_kan = "\xE6\xBC\xA2";                 // 漢
const char* const k_ji = "\xE5\xAD\x97";                  // 字
const char* const k_ka = "\xE3\x81\x8B";                  // か
const char* const k_ideo_space = "\xE3\x80\x80";

std::string kana(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += k_ka;
  return s;
}

// Ruby settings over a base, and plain text.
doc::CharAttrs ruby_attrs(const std::string& reading) {
  doc::CharAttrs a;
  a.set_ruby(reading);
  return a;
}

struct Para {
  std::vector<shape::Glyph> glyphs;
  std::unique_ptr<StyleTable> table;
};

// One paragraph of (text, attributes) runs in the CJK face at 10 pt, shaped (and so reserved).
Para shaped(const std::vector<std::pair<std::string, doc::CharAttrs>>& runs, bool vertical = false) {
  const doc::Story story = testing::story_of(runs);
  doc::CharProps base;
  base.font_family = "Ruby JP";
  base.font_style = "Regular";
  base.size = 10;
  base.language = "Japanese";
  shape::SubstCtx ctx;
  ctx.vertical = vertical;
  Para p;
  p.table = std::make_unique<StyleTable>([](std::string_view f) { return env().fonts->has_family(f); });
  shape::ParaInput in{.story = story, .fonts = *env().fonts, .styles = env().styles, .base = base, .ctx = ctx};
  p.glyphs = shape::shape_para(in, *p.table).glyphs;
  return p;
}

// The glyphs laid out from x = 0 one after another, as line layout would leave them.
std::vector<PlacedGlyph> placed(const std::vector<shape::Glyph>& glyphs) {
  std::vector<PlacedGlyph> out;
  double pen = 0;
  for (const shape::Glyph& g : glyphs) {
    PlacedGlyph p;
    p.face = g.face;
    p.x = pen + g.x_offset;
    p.advance = g.advance;
    p.scale_x = g.font_scale;
    p.scale_y = g.font_scale_v;
    p.line_offset = g.text_start;
    p.text_len = g.text_len;
    p.ch = g.ch;
    p.glyph = g.glyph;
    p.style = g.style;
    p.inked = true;
    pen += g.advance;
    out.push_back(p);
  }
  return out;
}

// Each glyph's offset from its pen position, as line layout hands them to the annotators.
std::vector<double> offsets(const std::vector<shape::Glyph>& glyphs) {
  std::vector<double> out;
  for (const shape::Glyph& g : glyphs) out.push_back(g.x_offset);
  return out;
}

std::string text_of(const std::vector<std::pair<std::string, doc::CharAttrs>>& runs) {
  std::string t;
  for (const auto& r : runs) t += r.first;
  return t;
}

// The ruby glyphs annotate appended, after the line's own.
std::vector<PlacedGlyph> annotated(Para& p, const std::string& text, bool fallback = false) {
  std::vector<PlacedGlyph> line = placed(p.glyphs);
  const std::size_t own = line.size();
  annotate(*env().fonts, *p.table, text, line, offsets(p.glyphs), fallback, false);
  return {line.begin() + std::ptrdiff_t(own), line.end()};
}

double reading_width(const std::string& reading, double base_size = 10) {
  doc::RubySpec spec;
  return shape_ruby(*env().fonts, reading, spec, base_size, fonts::FaceRef::of(env().fonts->face("Ruby JP", "Regular")),
                    false, false)
      .width;
}

TEST(Ruby, FaceMetricsTheTestsRelyOn) {
  // Kanji 10 pt wide at 10 pt; readings at half size, a kana 5 pt wide.
  const Para p = shaped({{k_kanji2, {}}});
  ASSERT_EQ(p.glyphs.size(), 2u);
  EXPECT_DOUBLE_EQ(p.glyphs[0].advance, 10);
  EXPECT_DOUBLE_EQ(reading_width(kana(4)), 20);
}

TEST(Ruby, ParentSpacingOfAWideReading) {
  // A reading twice as wide as its two-kanji base, overhang "none": the whole excess of 20 goes
  // into the base, shared out by the parent spacing (before, between, after).
  struct Case {
    doc::RubyParentSpacing spacing;
    double lead, between, trail;
  } cases[] = {
      {doc::RubyParentSpacing::aki_121, 5, 10, 5},
      {doc::RubyParentSpacing::equal_aki, 20.0 / 3, 20.0 / 3, 20.0 / 3},
      {doc::RubyParentSpacing::both_sides, 10, 0, 10},
      {doc::RubyParentSpacing::full_justify, 0, 20, 0},
      {doc::RubyParentSpacing::no_adjustment, 0, 0, 0},
  };
  for (const Case& c : cases) {
    doc::CharAttrs a = ruby_attrs(kana(8));
    a.set_ruby_overhang_amount(doc::RubyOverhang::none);
    a.set_ruby_parent_spacing(c.spacing);
    const Para p = shaped({{k_kanji2, a}, {k_ka, {}}});
    const auto name = base::name_of(c.spacing);
    ASSERT_EQ(p.glyphs.size(), 3u) << name;
    EXPECT_DOUBLE_EQ(p.glyphs[0].x_offset, c.lead) << name;
    EXPECT_DOUBLE_EQ(p.glyphs[0].advance, 10 + c.lead + c.between) << name;
    EXPECT_DOUBLE_EQ(p.glyphs[1].advance, 10 + c.trail) << name;
    EXPECT_EQ(p.glyphs[0].break_class, 0) << name << ": a group base never breaks";
    // Only where the base was not spaced does the reading still overhang the text after it.
    EXPECT_EQ(p.glyphs[1].break_class == 0, c.trail == 0 && c.between == 0) << name;
  }
  // 1:2:1: the reading spans the spaced base exactly and is laid out from its start.
  doc::CharAttrs a = ruby_attrs(kana(8));
  a.set_ruby_overhang_amount(doc::RubyOverhang::none);
  Para p = shaped({{k_kanji2, a}});
  const std::vector<PlacedGlyph> r = annotated(p, k_kanji2);
  ASSERT_EQ(r.size(), 8u);
  EXPECT_NEAR(r.front().x, 0, 1e-9);
  EXPECT_NEAR(r.back().x + r.back().advance, 40, 1e-9);
}

TEST(Ruby, OverhangOfOneRubyCharacter) {
  // A three-kana reading (15) over one kanji (10) at the paragraph start, parent spacing aki121.
  struct Case {
    const char* name;
    std::string after;
    int kana_in_reading;
    bool auto_align;
    double advance, lead;
    bool kept_with_next;
  } cases[] = {
      {"overhangs a following hiragana by one ruby character", k_ka, 3, true, 10, 0, true},
      {"a following kanji not at all", k_ji, 3, true, 15, 2.5, false},
      {"a longer reading overhangs the hiragana by no more", k_ka, 5, true, 20, 5, true},
      {"without auto align the paragraph start is overhung instead", k_ji, 3, false, 10, 0, false},
  };
  for (const Case& c : cases) {
    doc::CharAttrs a = ruby_attrs(kana(c.kana_in_reading));
    a.set_ruby_auto_align(c.auto_align);
    const Para p = shaped({{k_kan, a}, {c.after, {}}});
    ASSERT_EQ(p.glyphs.size(), 2u) << c.name;
    EXPECT_DOUBLE_EQ(p.glyphs[0].advance, c.advance) << c.name;
    EXPECT_DOUBLE_EQ(p.glyphs[0].x_offset, c.lead) << c.name;
    EXPECT_EQ(p.glyphs[0].break_class == 0, c.kept_with_next) << c.name;
  }
}

TEST(Ruby, AutoAlignKeepsTheReadingOffTheLineStart) {
  // Overhang without limit, no parent spacing, a kana after: with auto align the reading may only
  // reach over the kana; without it, it is centred and reaches over the start by half its excess.
  for (const auto& [auto_align, first_x] : {std::pair{true, 0.0}, {false, -2.5}}) {
    doc::CharAttrs a = ruby_attrs(kana(3));
    a.set_ruby_auto_align(auto_align);
    a.set_ruby_overhang_amount(doc::RubyOverhang::no_limit);
    a.set_ruby_parent_spacing(doc::RubyParentSpacing::no_adjustment);
    const std::vector<std::pair<std::string, doc::CharAttrs>> runs{{k_kan, a}, {k_ka, {}}};
    Para p = shaped(runs);
    EXPECT_DOUBLE_EQ(p.glyphs[0].advance, 10) << auto_align;
    const std::vector<PlacedGlyph> r = annotated(p, text_of(runs));
    ASSERT_EQ(r.size(), 3u);
    EXPECT_NEAR(r[0].x, first_x, 1e-9) << auto_align;
  }
}

TEST(Ruby, ReadingsInsideTheirBase) {
  // Two kana (10) over two kanji (20): 10 to spare, two units of 5.
  struct Case {
    doc::RubyAlignment alignment;
    double first, second;
  } cases[] = {
      {doc::RubyAlignment::left, 0, 5},         {doc::RubyAlignment::center, 5, 10},
      {doc::RubyAlignment::right, 10, 15},      {doc::RubyAlignment::jis, 2.5, 12.5},
      {doc::RubyAlignment::full_justify, 0, 15}, {doc::RubyAlignment::equal_aki, 10.0 / 3, 5 + 20.0 / 3},
      {doc::RubyAlignment::one_aki, 2.5, 12.5},
  };
  for (const Case& c : cases) {
    doc::CharAttrs a = ruby_attrs(kana(2));
    a.set_ruby_alignment(c.alignment);
    const std::vector<std::pair<std::string, doc::CharAttrs>> runs{{k_kanji2, a}};
    Para p = shaped(runs);
    const auto name = base::name_of(c.alignment);
    EXPECT_DOUBLE_EQ(p.glyphs[0].advance, 10) << name << ": no room added";
    EXPECT_DOUBLE_EQ(p.glyphs[1].advance, 10) << name;
    const std::vector<PlacedGlyph> r = annotated(p, k_kanji2);
    ASSERT_EQ(r.size(), 2u) << name;
    EXPECT_NEAR(r[0].x, c.first, 1e-9) << name;
    EXPECT_NEAR(r[1].x, c.second, 1e-9) << name;
    // Above, at 0.88 of the base size plus 0.2 of the ruby size.
    EXPECT_DOUBLE_EQ(r[0].y, -(0.88 * 10 + 0.2 * 5)) << name;
    EXPECT_EQ(r[0].line_offset, 0u);
    EXPECT_EQ(r[0].text_len, 0u);
  }
  // One unit: "oneAki" and "fullJustify" centre it.
  for (doc::RubyAlignment al : {doc::RubyAlignment::one_aki, doc::RubyAlignment::full_justify}) {
    doc::CharAttrs a = ruby_attrs(kana(1));
    a.set_ruby_alignment(al);
    Para p = shaped({{k_kanji2, a}});
    const std::vector<PlacedGlyph> r = annotated(p, k_kanji2);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0].x, 7.5, 1e-9) << base::name_of(al);
  }
  // Below the base: 0.96 of the ruby size plus 0.12 of the base size, plus the y offset.
  doc::CharAttrs below = ruby_attrs(kana(2));
  below.set_ruby_position(doc::RubyPosition::below_left);
  below.set_ruby_y_offset(1);
  Para p = shaped({{k_kanji2, below}});
  EXPECT_DOUBLE_EQ(annotated(p, k_kanji2)[0].y, 1 + 0.96 * 5 + 0.12 * 10);
}

TEST(Ruby, PerCharacterReadings) {
  const std::string split = std::string("\xE3\x81\x8B\xE3\x82\x93") + k_ideo_space + "\xE3\x81\x98";  // かん　じ
  const std::string three = std::string(k_ka) + k_ideo_space + k_ka + k_ideo_space + k_ka;
  struct Case {
    const char* name;
    std::string reading;
    bool own_readings;
  } cases[] = {
      {"one reading per base character", split, true},
      {"three readings for two characters stay one group", three, false},
  };
  for (const Case& c : cases) {
    doc::CharAttrs a = ruby_attrs(c.reading);
    a.set_ruby_type(doc::RubyType::per_character);
    const std::vector<std::pair<std::string, doc::CharAttrs>> runs{{k_kanji2, a}};
    Para p = shaped(runs);
    ASSERT_EQ(p.glyphs.size(), 2u) << c.name;
    const RunStyle first = p.table->styles()[p.glyphs[0].style];
    const RunStyle second = p.table->styles()[p.glyphs[1].style];
    EXPECT_EQ(first.ruby_mono.has_value(), c.own_readings) << c.name;
    EXPECT_EQ(p.glyphs[0].break_class != 0, c.own_readings) << c.name << ": a break between the characters";
    const std::vector<PlacedGlyph> r = annotated(p, k_kanji2);
    if (c.own_readings) {
      // "かん" fills 漢 (0 … 10), "じ" sits in the middle of 字 (10 … 20), jis-aligned.
      EXPECT_EQ(*first.ruby_text, "\xE3\x81\x8B\xE3\x82\x93");
      EXPECT_EQ(*second.ruby_text, "\xE3\x81\x98");
      ASSERT_EQ(r.size(), 3u);
      EXPECT_NEAR(r[0].x, 0, 1e-9);
      EXPECT_NEAR(r[2].x, 12.5, 1e-9);
      EXPECT_EQ(r[2].line_offset, 3u);
    } else {
      EXPECT_EQ(r.size(), 5u) << "the whole reading, ideographic spaces included";
    }
  }
  // A reading of three kana over 漢 may reach over 字 as far as 字's own reading leaves free:
  // (10 − 5) / 2 = 2.5. The rest of the excess (2.5) spaces 漢 out.
  doc::CharAttrs a = ruby_attrs(kana(3) + k_ideo_space + "\xE3\x81\x98");
  a.set_ruby_type(doc::RubyType::per_character);
  const Para p = shaped({{k_kanji2, a}});
  EXPECT_DOUBLE_EQ(p.glyphs[0].advance, 12.5);
  EXPECT_DOUBLE_EQ(p.glyphs[0].x_offset, 1.25);
  EXPECT_EQ(p.glyphs[0].break_class, 0) << "the overhang keeps 字 on the line";
}

TEST(Ruby, AutoScalingStopsAtItsMinimum) {
  // Overhang "none": the reading must fit its base of one kanji (10). A four-kana reading (20)
  // needs 0.5 and gets the minimum; a reading of 12.5 needs 0.8, above a minimum of 0.66.
  struct Case {
    const char* name;
    std::string reading;
    std::optional<double> minimum;
    double factor;
  } cases[] = {
      {"the default minimum, 66 %", kana(4), std::nullopt, 0.66},
      {"a minimum of 0.4 lets it fit", kana(4), 0.4, 0.5},
      {"no more shrinking than needed", kana(2) + "\xEF\xBD\xB1", std::nullopt, 0.8},  // two kana and a half-width ｱ
  };
  for (const Case& c : cases) {
    doc::CharAttrs a = ruby_attrs(c.reading);
    a.set_ruby_auto_scaling(true);
    a.set_ruby_overhang_amount(doc::RubyOverhang::none);
    if (c.minimum) a.set_ruby_scaling_min(*c.minimum);
    Para p = shaped({{k_kan, a}});
    const double natural = reading_width(c.reading);
    EXPECT_NEAR(p.glyphs[0].advance, std::fmax(10, natural * c.factor), 1e-9) << c.name;
    const std::vector<PlacedGlyph> r = annotated(p, k_kan);
    ASSERT_FALSE(r.empty()) << c.name;
    const double unit = 5.0 / 1000;  // the ruby size over units per em
    EXPECT_NEAR(r[0].scale_x, unit * c.factor, 1e-12) << c.name;
    EXPECT_NEAR(r[0].scale_y, unit, 1e-12) << c.name << ": vertical scale unchanged";
    double width = 0;
    for (const PlacedGlyph& g : r) width += g.advance;
    EXPECT_NEAR(width, natural * c.factor, 1e-9) << c.name;
    EXPECT_GE(r.front().x, -1e-9) << c.name << ": inside the base";
    EXPECT_LE(r.back().x + r.back().advance, p.glyphs[0].advance + 1e-9) << c.name;
  }
}

RC_GTEST_PROP(Ruby, ReadingsReachNoFurtherThanTheirAllowances, ()) {
  // Kanji bases with a kana reading, between optional neighbours, under every overhang, alignment
  // and parent spacing that spaces the base: once reserved and set, the reading stays within the
  // base widened by the allowance on each side.
  static const doc::RubyParentSpacing spacings[] = {doc::RubyParentSpacing::both_sides,
                                                    doc::RubyParentSpacing::aki_121, doc::RubyParentSpacing::equal_aki,
                                                    doc::RubyParentSpacing::full_justify};
  const auto bases = *rc::gen::inRange(1, 4);
  const auto reading = *rc::gen::inRange(1, 11);
  const auto overhang = static_cast<doc::RubyOverhang>(*rc::gen::inRange(0, 6));
  const auto alignment = static_cast<doc::RubyAlignment>(*rc::gen::inRange(0, 7));
  const auto spacing = spacings[*rc::gen::inRange(0, 4)];
  const bool auto_align = *rc::gen::arbitrary<bool>();
  const auto before = *rc::gen::inRange(0, 3);  // none, kana, kanji
  const auto after = *rc::gen::inRange(0, 3);
  doc::CharAttrs a = ruby_attrs(kana(reading));
  a.set_ruby_overhang_amount(overhang);
  a.set_ruby_alignment(alignment);
  a.set_ruby_parent_spacing(spacing);
  a.set_ruby_auto_align(auto_align);
  std::string base;
  for (int i = 0; i < bases; ++i) base += k_kan;
  std::vector<std::pair<std::string, doc::CharAttrs>> runs;
  const char* const side[] = {"", k_ka, k_ji};
  if (before > 0) runs.emplace_back(side[before], doc::CharAttrs{});
  runs.emplace_back(base, a);
  if (after > 0) runs.emplace_back(side[after], doc::CharAttrs{});
  Para p = shaped(runs);
  const std::size_t first = before > 0 ? 1 : 0;
  const std::vector<PlacedGlyph> line = placed(p.glyphs);
  const double x0 = line[first].x - p.glyphs[first].x_offset;
  const double x1 =
      line[first + bases - 1].x - p.glyphs[first + bases - 1].x_offset + line[first + bases - 1].advance;
  auto neighbour = [&](int which) {
    if (which == 0) return Neighbour{};
    return Neighbour{Neighbour::Kind::character, 0, which == 1 ? U'\u304B' : U'\u5B57', 10};
  };
  double lead = allowance(auto_align, overhang, neighbour(before), true, 5, 10);
  double trail = allowance(auto_align, overhang, neighbour(after), false, 5, 10);
  if (alignment == doc::RubyAlignment::left) lead = 0;
  if (alignment == doc::RubyAlignment::right) trail = 0;
  const std::vector<PlacedGlyph> r = annotated(p, text_of(runs));
  RC_ASSERT(r.size() == std::size_t(reading));
  RC_ASSERT(r.front().x >= x0 - lead - 1e-9);
  RC_ASSERT(r.back().x + r.back().advance <= x1 + trail + 1e-9);
}

TEST(Ruby, AllowanceTable) {
  using K = Neighbour::Kind;
  auto ch = [](char32_t c, double advance = 8) { return Neighbour{K::character, 0, c, advance}; };
  struct Case {
    const char* name;
    bool auto_align;
    doc::RubyOverhang overhang;
    Neighbour n;
    bool before;
    double want;
  } cases[] = {
      {"kana: its advance, under no limit", true, doc::RubyOverhang::no_limit, ch(0x3042), false, 8},
      {"kana under one ruby character", true, doc::RubyOverhang::one_ruby, ch(0x30AB), true, 5},
      {"kana under half a ruby character", true, doc::RubyOverhang::half_ruby, ch(0xFF66), true, 2.5},
      {"kana under one base character", true, doc::RubyOverhang::one_char, ch(0x31F0), true, 8},
      {"kana under half a base character", true, doc::RubyOverhang::half_char, ch(0x30FF), true, 6},
      {"no overhang", true, doc::RubyOverhang::none, ch(0x3042), true, 0},
      {"kanji", true, doc::RubyOverhang::no_limit, ch(0x6F22), true, 0},
      {"the middle dot is no kana", true, doc::RubyOverhang::no_limit, ch(0x30FB), true, 2},
      {"an opening bracket before", true, doc::RubyOverhang::no_limit, ch(0x300C), true, 4},
      {"an opening bracket after", true, doc::RubyOverhang::no_limit, ch(0x300C), false, 0},
      {"a full stop after", true, doc::RubyOverhang::no_limit, ch(0x3002), false, 4},
      {"a full stop before", true, doc::RubyOverhang::no_limit, ch(0x3002), true, 0},
      {"a colon on either side", true, doc::RubyOverhang::no_limit, ch(0xFF1A), false, 2},
      {"nothing there, auto align", true, doc::RubyOverhang::no_limit, Neighbour{}, true, 0},
      {"nothing there, no auto align", false, doc::RubyOverhang::one_ruby, Neighbour{}, true, 5},
      {"a ruby base offers its free space", true, doc::RubyOverhang::no_limit, Neighbour{K::base, 1.5, 0, 0}, true, 1.5},
      {"a NaN advance permits nothing", true, doc::RubyOverhang::no_limit, ch(0x3042, std::nan("")), true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(allowance(c.auto_align, c.overhang, c.n, c.before, 5, 12), c.want) << c.name;
  }
}

TEST(Ruby, LongReadingsAndStyleIndices) {
  std::string long_reading = kana(300);
  EXPECT_EQ(capped(long_reading), kana(256));
  EXPECT_EQ(capped("abc"), "abc");
  doc::RubySpec spec;
  const Shaped s = shape_ruby(*env().fonts, long_reading, spec, 10, fonts::FaceRef::of(env().fonts->face("Ruby JP", "Regular")),
                              false, false);
  EXPECT_EQ(s.glyphs.size(), 256u);

  for (const auto& [index, want] : {std::pair<std::uint64_t, std::uint32_t>{0, 0},
                                    {4294967294u, 4294967294u},
                                    {4294967295u, k_no_style},
                                    {4294967296u, k_no_style}}) {
    EXPECT_EQ(index_or_none(index), want) << index;
  }

  // Glyphs whose style index lies past the table (the index a full table gives) are no ruby bases
  // and no warichu: reserve and annotate leave them alone.
  Para p = shaped({{k_kanji2, ruby_attrs(kana(8))}});
  for (shape::Glyph& g : p.glyphs) g.style = k_no_style;
  const std::vector<shape::Glyph> before = p.glyphs;
  reserve(*env().fonts, *p.table, p.glyphs, false, false);
  EXPECT_EQ(p.glyphs, before);
  EXPECT_TRUE(annotated(p, k_kanji2).empty());
}

TEST(Ruby, TheReadingsOwnStyle) {
  doc::CharAttrs a = ruby_attrs(kana(2));
  a.set_ruby_fill("Red");
  a.set_underline(true);
  a.set_ruby_overprint_fill(doc::AdornmentOverprint::on);
  Para p = shaped({{k_kanji2, a}});
  const std::uint32_t base_style = p.glyphs[0].style;
  const std::vector<PlacedGlyph> r = annotated(p, k_kanji2);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].style, r[1].style);
  const RunStyle& rs = p.table->styles()[r[0].style];
  const RunStyle& bs = p.table->styles()[base_style];
  EXPECT_EQ(rs.fill, "Red");
  EXPECT_EQ(rs.fill_tint, 1.0f);
  EXPECT_TRUE(rs.overprint_fill);
  EXPECT_DOUBLE_EQ(rs.size, 5);
  EXPECT_FALSE(rs.underline_on || rs.ruby_text || rs.ruby || rs.ruby_mono || rs.kenten || rs.warichu);
  EXPECT_EQ(rs.ruby_link, base_style);
  EXPECT_TRUE(bs.underline_on) << "the base keeps its own";
  EXPECT_FALSE(rs.missing_font);
  // Setting the line again finds the same style.
  const std::size_t count = p.table->styles().size();
  (void)annotated(p, k_kanji2);
  EXPECT_EQ(p.table->styles().size(), count);

  // A ruby font no font provides marks the reading's style as missing its font.
  a.set_ruby_font("No Such Family");
  Para missing = shaped({{k_kanji2, a}});
  const std::vector<PlacedGlyph> m = annotated(missing, k_kanji2);
  ASSERT_FALSE(m.empty());
  EXPECT_TRUE(missing.table->styles()[m[0].style].missing_font);
}

TEST(Ruby, ClearsEmphasisMarksOnItsSide) {
  // Marks above the base push a reading above further up, until its em box clears them; marks
  // below leave it where it was.
  for (const auto& [position, moves] : {std::pair{doc::KentenPosition::above_right, true},
                                        {doc::KentenPosition::below_left, false}}) {
    doc::CharAttrs a = ruby_attrs(kana(2));
    a.set_kenten(true);
    a.set_kenten_position(position);
    Para p = shaped({{k_kanji2, a}});
    const std::vector<PlacedGlyph> r = annotated(p, k_kanji2);
    ASSERT_EQ(r.size(), 2u);
    const double plain = -(0.88 * 10 + 0.2 * 5);
    if (!moves) {
      EXPECT_DOUBLE_EQ(r[0].y, plain);
      continue;
    }
    const RunStyle& bs = p.table->styles()[p.glyphs[0].style];
    ASSERT_TRUE(bs.kenten);
    const fonts::FaceRef face = p.glyphs[0].face;
    const fonts::VBox em = face->em_box();
    const double mark_top = -em.top * 0.01 - bs.kenten->distance - bs.kenten->size * bs.kenten->y_scale;
    const double reading_bottom = r[0].y - em.bottom * 5.0 / 1000;
    EXPECT_LT(r[0].y, plain);
    EXPECT_NEAR(reading_bottom, mark_top, 1e-9) << "moved just clear of the marks";
  }
}

TEST(Ruby, FallbackFaceSetsTheWholeReading) {
  // A Latin base face lacks kana: with fallback the first character it lacks (past the leading
  // space) picks a face that has it, for every glyph of the reading; without, the base face stays.
  doc::RubySpec spec;
  const fonts::FaceRef latin = testing::dejavu_sans();
  const std::string reading = std::string(" ") + kana(2) + "a";
  const Shaped with = shape_ruby(*env().fonts, reading, spec, 10, latin, true, false);
  EXPECT_EQ(with.face, fonts::FaceRef::of(env().fonts->face("Ruby JP", "Regular")));
  ASSERT_EQ(with.glyphs.size(), 4u);
  for (const RubyGlyph& g : with.glyphs) EXPECT_NE(g.glyph, 0u) << std::uint32_t(g.ch);
  const Shaped without = shape_ruby(*env().fonts, reading, spec, 10, latin, false, false);
  EXPECT_EQ(without.face, latin);
  EXPECT_EQ(without.glyphs[1].glyph, 0u);
  // A named ruby font takes the place of the base face.
  spec.font = "Ruby JP";
  EXPECT_EQ(shape_ruby(*env().fonts, reading, spec, 10, latin, false, false).face, with.face);
}

TEST(Ruby, DigitsAcrossVerticalReadings) {
  doc::RubySpec spec;
  spec.auto_tcy_digits = 2;
  const fonts::FaceRef face = fonts::FaceRef::of(env().fonts->face("Ruby JP", "Regular"));
  const Shaped two = shape_ruby(*env().fonts, "12", spec, 10, face, false, true);
  ASSERT_EQ(two.glyphs.size(), 2u);
  EXPECT_DOUBLE_EQ(two.width, 5) << "one ruby em for the group";
  ASSERT_TRUE(two.glyphs[0].tcy && two.glyphs[1].tcy);
  EXPECT_FALSE(two.glyphs[0].tcy_continues);
  EXPECT_TRUE(two.glyphs[1].tcy_continues);
  EXPECT_DOUBLE_EQ(two.glyphs[1].advance, 0);
  EXPECT_DOUBLE_EQ(two.glyphs[0].tcy->em, 5);
  EXPECT_DOUBLE_EQ(two.glyphs[0].tcy->dy, 2.5);
  // Three digits are more than the setting allows; horizontal lines never group.
  EXPECT_FALSE(shape_ruby(*env().fonts, "123", spec, 10, face, false, true).glyphs[0].tcy);
  EXPECT_FALSE(shape_ruby(*env().fonts, "12", spec, 10, face, false, false).glyphs[0].tcy);
}

}  // namespace
}  // namespace vt::compose::ruby
