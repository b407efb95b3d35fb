/*
 * Tests how loose ruby settings on a character record become a RubySpec, and how a ruby reading is
 * cut into one piece per base character. The spec tests fill a CharProps, convert it with
 * RubySpec::of and look at the result: defaults, plain copies, clamped numbers and dropped
 * optional ones. The reading tests compare mono_readings with a table in which an unset result
 * means the reading was refused.
 */
#include "doc/ruby.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "doc/char_attrs.h"

namespace vt::doc {
namespace {

constexpr double k_inf = std::numeric_limits<double>::infinity();
constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();

TEST(RubySpecTest, DefaultRecordGivesTheDefaultSpec) {
  const RubySpec s = RubySpec::of(CharProps{});
  EXPECT_EQ(s.type, RubyType::group);
  EXPECT_EQ(s.alignment, RubyAlignment::jis);
  EXPECT_EQ(s.position, RubyPosition::above_right);
  EXPECT_EQ(s.offset, (std::pair{0.0, 0.0}));
  EXPECT_EQ(s.scale, (std::pair{1.0, 1.0}));
  EXPECT_EQ(s.font_size, std::nullopt);
  EXPECT_EQ(s.auto_tcy_digits, 0u);
  EXPECT_EQ(s.overhang_amount, RubyOverhang::one_ruby);
  EXPECT_EQ(s.parent_spacing, RubyParentSpacing::aki_121);
  EXPECT_EQ(s.scaling_min, 0.66);
  EXPECT_EQ(s.fill_tint, std::nullopt);
  EXPECT_EQ(s.stroke_tint, std::nullopt);
  EXPECT_EQ(s.stroke_weight, std::nullopt);
  EXPECT_EQ(s.overprint_fill, AdornmentOverprint::automatic);
  EXPECT_EQ(s.overprint_stroke, AdornmentOverprint::automatic);
  EXPECT_TRUE(s.open_type_pro && s.auto_tcy_auto_scale && s.auto_align);
  EXPECT_FALSE(s.auto_tcy_include_roman || s.auto_scaling);
  EXPECT_EQ(s, RubySpec{});
  // With no ruby font size set, the size is half the base size: 12 gives 6.
  EXPECT_EQ(s.size_for(12.0), 6.0);
}

TEST(RubySpecTest, CopiesTheSettingsThatNeedNoRange) {
  CharProps p;
  p.ruby = "ignored";
  p.ruby_overhang = true;
  p.ruby_type = RubyType::per_character;
  p.ruby_alignment = RubyAlignment::one_aki;
  p.ruby_position = RubyPosition::below_left;
  p.ruby_font = "Serif";
  p.ruby_font_style = "Bold";
  p.ruby_open_type_pro = false;
  p.ruby_auto_tcy_include_roman = true;
  p.ruby_auto_tcy_auto_scale = false;
  p.ruby_overhang_amount = RubyOverhang::no_limit;
  p.ruby_parent_spacing = RubyParentSpacing::full_justify;
  p.ruby_auto_align = false;
  p.ruby_auto_scaling = true;
  p.ruby_fill = "Red";
  p.ruby_stroke = "[None]";
  p.ruby_overprint_fill = AdornmentOverprint::on;
  p.ruby_overprint_stroke = AdornmentOverprint::off;
  const RubySpec s = RubySpec::of(p);
  EXPECT_EQ(s.type, RubyType::per_character);
  EXPECT_EQ(s.alignment, RubyAlignment::one_aki);
  EXPECT_EQ(s.position, RubyPosition::below_left);
  EXPECT_EQ(s.font, "Serif");
  EXPECT_EQ(s.font_style, "Bold");
  EXPECT_FALSE(s.open_type_pro || s.auto_tcy_auto_scale || s.auto_align);
  EXPECT_TRUE(s.auto_tcy_include_roman && s.auto_scaling);
  EXPECT_EQ(s.overhang_amount, RubyOverhang::no_limit);
  EXPECT_EQ(s.parent_spacing, RubyParentSpacing::full_justify);
  EXPECT_EQ(s.fill, "Red");
  EXPECT_EQ(s.stroke, "[None]");
  EXPECT_EQ(s.overprint_fill, AdornmentOverprint::on);
  EXPECT_EQ(s.overprint_stroke, AdornmentOverprint::off);

  // The ruby text and the overhang switch are not part of a RubySpec.
  CharProps q = p;
  q.ruby = "other";
  q.ruby_overhang = false;
  EXPECT_EQ(RubySpec::of(q), s);
  // A field that does belong to the spec must break equality, so the match just above is not due
  // to a comparison that ignores everything.
  q.ruby_font_style = "Regular";
  EXPECT_NE(RubySpec::of(q), s);
}

TEST(RubySpecTest, NumbersAreReplacedOrClampedIntoRange) {
  struct Case {
    const char* what;
    double in;
    double out;
  };
  // Each case starts from a fresh CharProps, writes one number through the setter and reads one
  // back through the getter, so one table can serve both the x and the y field.
  const auto run = [](std::span<const Case> cases, auto setter, auto getter) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.in));
      CharProps p;
      setter(p, c.in);
      const double got = getter(RubySpec::of(p));
      EXPECT_EQ(got, c.out);
      // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign is compared separately.
      EXPECT_EQ(std::signbit(got), std::signbit(c.out));
    }
  };
  // Finite offsets are clamped to -1000 through 1000, while NaN and both infinities fall back to
  // 0. Infinity is therefore not treated as a very large offset: 2500 gives 1000, but infinity
  // gives 0.
  const Case offsets[] = {{"offset", 2500, 1000},  {"offset", -2500, -1000}, {"offset", k_nan, 0},
                          {"offset", k_inf, 0},    {"offset", -k_inf, 0},    {"offset", -3.5, -3.5}};
  run(offsets, [](CharProps& p, double v) { p.ruby_x_offset = v; }, [](const RubySpec& s) { return s.offset.first; });
  run(offsets, [](CharProps& p, double v) { p.ruby_y_offset = v; }, [](const RubySpec& s) { return s.offset.second; });

  // Scales are kept within 0.01 and 10, so zero and negative values end at 0.01 rather than
  // collapsing or mirroring the ruby. Non-finite values return to 1.
  const Case scales[] = {{"scale", 0, 0.01}, {"scale", -2, 0.01}, {"scale", 50, 10},
                         {"scale", k_inf, 1}, {"scale", k_nan, 1}, {"scale", 0.5, 0.5}};
  run(scales, [](CharProps& p, double v) { p.ruby_x_scale = v; }, [](const RubySpec& s) { return s.scale.first; });
  run(scales, [](CharProps& p, double v) { p.ruby_y_scale = v; }, [](const RubySpec& s) { return s.scale.second; });

  // The range here is 0.1 to 1, and the fallback for non-finite values is the default 0.66, not
  // the nearer end of the range.
  const Case minimum[] = {{"scaling min", 0, 0.1}, {"scaling min", 2, 1}, {"scaling min", k_nan, 0.66},
                          {"scaling min", -k_inf, 0.66}, {"scaling min", 0.8, 0.8}};
  run(minimum, [](CharProps& p, double v) { p.ruby_scaling_min = v; }, [](const RubySpec& s) { return s.scaling_min; });

  // Digits are unsigned, so only the upper limit of 9 matters; the largest 32-bit value must also
  // come out as 9.
  for (const auto& [in, out] : {std::pair{12u, 9u}, {3u, 3u}, {9u, 9u}, {0xFFFFFFFFu, 9u}}) {
    CharProps p;
    p.ruby_auto_tcy_digits = in;
    EXPECT_EQ(RubySpec::of(p).auto_tcy_digits, out) << in;
  }
}

TEST(RubySpecTest, OptionalNumbersAreDroppedWhenUnusable) {
  using Opt = std::optional<double>;
  // One input goes into both the font size and the stroke weight, whose rules differ, hence two
  // expected results.
  struct Case {
    Opt in;
    Opt size, weight;
  };
  // A size must be above zero or it is dropped; after that it is held between 0.1 and 1296. A
  // weight may be zero, so negative input becomes 0 instead of unset, and the top is 800. For
  // example 0.05 gives size 0.1 but weight 0.05, and -3 gives no size but weight 0. Non-finite
  // input unsets both.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {9.0, 9.0, 9.0},
      {0.05, 0.1, 0.05},
      {5000.0, 1296.0, 800.0},
      {0.0, std::nullopt, 0.0},
      {-0.0, std::nullopt, 0.0},
      {-3.0, std::nullopt, 0.0},
      {1000.0, 1000.0, 800.0},
      {k_inf, std::nullopt, std::nullopt},
      {-k_inf, std::nullopt, std::nullopt},
      {k_nan, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in ? std::to_string(*c.in) : "unset");
    CharProps p;
    p.ruby_font_size = c.in;
    p.ruby_stroke_weight = c.in;
    const RubySpec s = RubySpec::of(p);
    EXPECT_EQ(s.font_size, c.size);
    EXPECT_EQ(s.stroke_weight, c.weight);
    if (s.stroke_weight) {
      // For the inputs -0.0 and -3.0 the weight must be positive zero, which the equality check
      // above cannot tell from negative zero.
      EXPECT_FALSE(std::signbit(*s.stroke_weight));
    }
    // A dropped size behaves like one never set: half of the base size 10.
    EXPECT_EQ(s.size_for(10.0), c.size ? *c.size : 5.0);
  }

  using OptF = std::optional<float>;
  // Tints are clamped to 0 through 1, but NaN and infinity leave the tint unset.
  const std::pair<OptF, OptF> tints[] = {
      {std::nullopt, std::nullopt}, {1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f},
      {std::numeric_limits<float>::quiet_NaN(), std::nullopt}, {std::numeric_limits<float>::infinity(), std::nullopt},
  };
  for (const auto& [in, out] : tints) {
    CharProps p;
    p.ruby_fill_tint = in;
    p.ruby_stroke_tint = in;
    const RubySpec s = RubySpec::of(p);
    // The -1 only labels an unset input in the failure message.
    EXPECT_EQ(s.fill_tint, out) << (in ? *in : -1.0f);
    EXPECT_EQ(s.stroke_tint, out) << (in ? *in : -1.0f);
  }
}

TEST(RubySpecTest, SizeForTakesTheBaseSizeUnclamped) {
  // The limits apply when the spec is made from a record, not here: with no size set, 5000 gives
  // 2500, past the 1296 cap, and -2 gives -1. Once a size is set the base no longer matters.
  RubySpec s;
  EXPECT_EQ(s.size_for(5000.0), 2500.0);
  EXPECT_EQ(s.size_for(-2.0), -1.0);
  s.font_size = 9.0;
  EXPECT_EQ(s.size_for(100.0), 9.0);
  EXPECT_EQ(s.size_for(0.0), 9.0);
}

// A reading with n ideographic spaces has n + 1 pieces, and it is accepted only if that equals the
// count asked for. Empty pieces are kept, so two spaces in a row give three pieces and an empty
// reading gives one. ASCII, no-break and em spaces stay inside their piece.
TEST(MonoReadingsTest, SplitsAtIdeographicSpacesOnly) {
  using V = std::vector<std::string_view>;
  struct Case {
    std::string_view reading;
    std::size_t count;
    std::optional<V> pieces;
  };
  const Case cases[] = {
      {"か\u3000な", 2, V{"か", "な"}},
      {"か\u3000な", 3, std::nullopt},
      {"か\u3000な", 1, std::nullopt},
      {"か\u3000な", 0, std::nullopt},
      {"か\u3000\u3000な", 3, V{"か", "", "な"}},
      {"", 1, V{""}},
      {"", 0, std::nullopt},
      {"\u3000", 2, V{"", ""}},
      {"\u3000か\u3000", 3, V{"", "か", ""}},
      {"か な", 2, std::nullopt},
      {"か な", 1, V{"か な"}},
      {"かな", 1, V{"かな"}},
      {"か\u00A0な\u2003に", 1, V{"か\u00A0な\u2003に"}},
      // U+3000 is E3 80 80; U+3001 shares its first two bytes and must not split.
      {"か\u3001な", 1, V{"か\u3001な"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.reading)) + " / " + std::to_string(c.count));
    const auto got = mono_readings(c.reading, c.count);
    ASSERT_EQ(got.has_value(), c.pieces.has_value());
    // Both sides are known to agree by now, so this skips just the refused readings.
    if (!got) continue;
    EXPECT_EQ(*got, *c.pieces);
    for (const auto piece : *got) {
      // Pieces are views into the caller's bytes, empty ones included, so they are valid only as
      // long as the reading's storage.
      EXPECT_GE(piece.data(), c.reading.data()) << "pieces are slices of the reading";
      EXPECT_LE(piece.data() + piece.size(), c.reading.data() + c.reading.size());
    }
  }
}

}  // namespace
}  // namespace vt::doc
