#include "compose/styles.h"

#include <gtest/gtest.h>

#include <string>

namespace vt::compose {
namespace {

TEST(RunRules, DefaultsFollowTheSizeAndTheFill) {
  doc::CharProps p;
  p.size = 10;
  p.fill = "Red";
  p.fill_tint = 0.5f;
  Rule s = strikethrough_rule(p);
  EXPECT_DOUBLE_EQ(s.offset, -3.0);
  EXPECT_DOUBLE_EQ(s.weight, 10.0 / 14);
  EXPECT_EQ(s.color, "Red");
  EXPECT_FLOAT_EQ(s.tint, 0.5f);
  Rule u = underline_rule(p);
  EXPECT_DOUBLE_EQ(u.offset, 1.2);
  EXPECT_DOUBLE_EQ(u.weight, 10.0 / 14);
  EXPECT_EQ(u.color, "Red");

  // A colour of the rule's own brings its own tint; set offsets and weights win.
  p.underline_color = "Blue";
  p.underline_tint = 0.25f;
  p.underline_offset = 4.0;
  p.underline_weight = 0.5;
  p.strikethrough_offset = 2.0;
  u = underline_rule(p);
  EXPECT_EQ(u.color, "Blue");
  EXPECT_FLOAT_EQ(u.tint, 0.25f);
  EXPECT_DOUBLE_EQ(u.offset, 4.0);
  EXPECT_DOUBLE_EQ(u.weight, 0.5);
  EXPECT_DOUBLE_EQ(strikethrough_rule(p).offset, -2.0);
  // The strikethrough keeps the fill's tint while its own colour is unset.
  p.strikethrough_tint = 0.1f;
  EXPECT_FLOAT_EQ(strikethrough_rule(p).tint, 0.5f);
}

TEST(RunStyleOf, CustomSpacingNeedsTrackingAboveTheThreshold) {
  struct Case {
    double tracking;
    doc::Kerning kerning;
    bool custom;
  };
  const Case cases[] = {{0.0, doc::Kerning::metrics(), false},      {1e-9, doc::Kerning::metrics(), false},
                        {-1e-9, doc::Kerning::optical(), false},    {2e-9, doc::Kerning::metrics(), true},
                        {-2e-9, doc::Kerning::metrics(), true},     {0.0, doc::Kerning::manual(0), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tracking);
    doc::CharProps p;
    p.tracking = c.tracking;
    p.kerning = c.kerning;
    EXPECT_EQ(run_style(p, false).custom_spacing, c.custom);
  }
}

TEST(RunStyleOf, CarriesAnnotationsOnlyWhenSet) {
  doc::CharProps p;
  RunStyle plain = run_style(p, false);
  EXPECT_FALSE(plain.condition || plain.xml_tag || plain.ruby_text || plain.ruby || plain.kenten || plain.shatai);
  EXPECT_FALSE(plain.inserted);
  EXPECT_FALSE(plain.ruby_link);

  p.conditions = {"A", "B"};
  p.xml_tag = "Para";
  p.change = doc::ChangeMark::inserted;
  std::string long_ruby;
  for (int i = 0; i < 300; ++i) long_ruby += "\xE3\x81\x82";  // あ, three bytes each
  p.ruby = long_ruby;
  RunStyle s = run_style(p, true);
  EXPECT_EQ(s.condition, "A");
  EXPECT_EQ(s.xml_tag, "Para");
  EXPECT_TRUE(s.inserted);
  EXPECT_TRUE(s.missing_font);
  ASSERT_TRUE(s.ruby_text && s.ruby);
  EXPECT_EQ(s.ruby_text->size(), 256u * 3);
  EXPECT_EQ(*s.ruby, doc::RubySpec::of(p));
}

TEST(StyleTable, SharesEqualStylesAndAsksForEachFamilyOnce) {
  int asked = 0;
  StyleTable table([&](std::string_view family) {
    ++asked;
    return family != "Nowhere Sans";
  });
  doc::CharProps a;
  doc::CharProps b = a;
  b.fill = "Red";
  EXPECT_EQ(table.intern(a), 0u);
  EXPECT_EQ(table.intern(b), 1u);
  EXPECT_EQ(table.intern(a), 0u);
  EXPECT_EQ(asked, 1);

  doc::CharProps missing = a;
  missing.font_family = "Nowhere Sans";
  EXPECT_EQ(table.intern(missing), 2u);
  EXPECT_EQ(table.intern(missing), 2u);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(table.styles()[2].missing_font);
  EXPECT_FALSE(table.styles()[0].missing_font);

  // Properties that differ only where a run style does not look share one entry.
  doc::CharProps other_font = a;
  other_font.font_style = "Bold";
  EXPECT_EQ(table.intern(other_font), 0u);
  // No family asks nothing and is not missing.
  doc::CharProps none = a;
  none.font_family.clear();
  EXPECT_FALSE(table.styles()[table.intern(none)].missing_font);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(std::move(table).take().size(), 3u);
}


TEST(StyleTable, PushUniqueFindsTheFirstEqualStyleAmongMany) {
  StyleTable table([](std::string_view) { return true; });
  // Many distinct styles, then each again: every repeat finds its own first index.
  for (int i = 0; i < 2000; ++i) {
    RunStyle s;
    s.fill = "C" + std::to_string(i % 100);
    s.size = i / 100;
    EXPECT_EQ(table.push_unique(s), std::uint32_t(i));
  }
  for (int i = 1999; i >= 0; --i) {
    RunStyle s;
    s.fill = "C" + std::to_string(i % 100);
    s.size = i / 100;
    ASSERT_EQ(table.push_unique(s), std::uint32_t(i));
  }
  // Equal values that differ in bits (−0 and 0) are one style; a field the hash leaves out still
  // tells styles apart.
  RunStyle zero;
  zero.skew = 0.0;
  const std::uint32_t z = table.push_unique(zero);
  zero.skew = -0.0;
  EXPECT_EQ(table.push_unique(zero), z);
  RunStyle warichu = zero;
  warichu.warichu_lines = 3;
  EXPECT_NE(table.push_unique(warichu), z);
  EXPECT_EQ(table.styles().size(), 2002u);
}

TEST(StyleTable, OverprintingMarksGetACopyOfTheMarkStyle) {
  StyleTable table([](std::string_view) { return true; });
  doc::CharProps p;
  p.kenten = true;
  p.kenten_fill = "Blue";
  const RunStyle& plain_run = table.styles()[table.intern(p)];
  const std::uint32_t plain_marks = plain_run.kenten->style;
  EXPECT_FALSE(table.styles()[plain_marks].overprint_fill);

  struct Case {
    doc::AdornmentOverprint fill, stroke;
  };
  for (const Case c : {Case{doc::AdornmentOverprint::on, doc::AdornmentOverprint::automatic},
                       Case{doc::AdornmentOverprint::off, doc::AdornmentOverprint::on}}) {
    p.kenten_overprint_fill = c.fill;
    p.kenten_overprint_stroke = c.stroke;
    const std::uint32_t run = table.intern(p);
    const RunStyle& marks = table.styles()[table.styles()[run].kenten->style];
    EXPECT_NE(table.styles()[run].kenten->style, plain_marks);
    EXPECT_EQ(marks.overprint_fill, c.fill == doc::AdornmentOverprint::on);
    EXPECT_EQ(marks.overprint_stroke, c.stroke == doc::AdornmentOverprint::on);
    // The copy differs from the plain mark style in the overprint flags only.
    RunStyle back = marks;
    back.overprint_fill = back.overprint_stroke = false;
    EXPECT_EQ(back, table.styles()[plain_marks]);
  }
  // plain run, plain marks, and per case the copy and the run referring to it.
  EXPECT_EQ(table.styles().size(), 6u);
}

}  // namespace
}  // namespace vt::compose
