/*
 * Checks lengths as users meet them: typed text read into points, points written in each unit,
 * ruler tick spacing, and unit names stored as JSON. Points are the common currency, so parsing
 * and formatting are tested against points and then against each other. Most tests walk a table
 * and name the failing row through SCOPED_TRACE, so a new case is usually just a new row.
 * Conversion factors are compared exactly, while parsed and read-back lengths get a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "base/json.h"
#include "geom/units.h"

namespace vt::geom {
namespace {

// One typed text and its expected length. The unit applies to numbers typed without one, and base
// is the length, in points, that percentages refer to.
struct ParseCase {
  std::string_view text;
  Unit unit;
  std::optional<double> base;
  std::optional<double> points;  // none: the text must fail, carried back unchanged
};

// One inch is 72 points and 25.4 millimetres.
constexpr double k_mm = 72.0 / 25.4;
constexpr std::nullopt_t fails = std::nullopt;

// Twelve points make a pica, so 3p6 is 3 * 12 + 6 = 42; in 1c6 the 6 means twelfths of a cicero.
// Blanks vanish before reading, which makes "1 2" twelve. A bare first factor takes the default
// unit: 12/2 in millimetres is 6 mm. In 3p-6 the minus starts a new term, so the 6 is in the
// default unit, not in points. An exponent is refused in a plain first number (1e3), but accepted
// before p and in a divisor.
const ParseCase k_parse[] = {
    // Pica and cicero forms, in any default unit, any letter case.
    {"3p6", Unit::points, {}, 42.0},
    {"3p6", Unit::millimeters, {}, 42.0},
    {"p6", Unit::inches, {}, 6.0},
    {"3p", Unit::points, {}, 36.0},
    {"3P6", Unit::points, {}, 42.0},
    {"1.5p3.2", Unit::points, {}, 21.2},
    {"1e3p", Unit::points, {}, 12000.0},
    {"1c6", Unit::points, {}, 19.188198425196852},
    {"1c", Unit::points, {}, 12.792132283464568},
    // Suffixes.
    {"2cm", Unit::points, {}, 56.69291338582677},
    {"10 mm", Unit::points, {}, 28.34645669291339},
    {"12PT", Unit::inches, {}, 12.0},
    {"12px", Unit::inches, {}, 12.0},
    {"1\"", Unit::points, {}, 72.0},
    {"1inch", Unit::points, {}, 72.0},
    {"4q", Unit::points, {}, 2.834645669291339},
    {"4h", Unit::points, {}, 2.834645669291339},
    {"4ha", Unit::points, {}, 2.834645669291339},
    {"2ag", Unit::points, {}, 144.0 / 14.0},
    {".5in", Unit::points, {}, 36.0},
    {"5.", Unit::points, {}, 5.0},
    // Products: units only on the first factor.
    {"1in/2", Unit::points, {}, 36.0},
    {"1/2in", Unit::points, {}, fails},
    {"10mm*2", Unit::points, {}, 20.0 * k_mm},
    {"2*10mm", Unit::points, {}, fails},
    {"12/2", Unit::millimeters, {}, 6.0 * k_mm},
    // Sums and signs.
    {"-5", Unit::points, {}, -5.0},
    {"--5", Unit::points, {}, 5.0},
    {"5--3", Unit::points, {}, 8.0},
    {"1-2*3", Unit::points, {}, -5.0},
    {"2*-3", Unit::points, {}, -6.0},
    {"6/4*2", Unit::points, {}, 3.0},
    {"0/1", Unit::points, {}, 0.0},
    {"3p-6", Unit::millimeters, {}, 36.0 - 6.0 * k_mm},
    {"1 2", Unit::points, {}, 12.0},
    {"\t1\xC2\xA0" "2\xE3\x80\x80pt\xE2\x80\x89", Unit::points, {}, 12.0},  // Unicode blanks
    // Percentages need a base.
    {"50%", Unit::points, {}, fails},
    {"50%", Unit::points, 200.0, 100.0},
    {"25%*2", Unit::points, 200.0, 100.0},
    // Failures, each carrying its own text back.
    {"5+", Unit::points, {}, fails},
    {"", Unit::points, {}, fails},
    {"   ", Unit::points, {}, fails},
    {"-", Unit::points, {}, fails},
    {"2**3", Unit::points, {}, fails},
    {"*5", Unit::points, {}, fails},
    {"5*", Unit::points, {}, fails},
    {"1/0", Unit::points, {}, fails},
    {"1/-0", Unit::points, {}, fails},
    {"1,5", Unit::points, {}, fails},
    {"1e3", Unit::points, {}, fails},
    {"1.2.3", Unit::points, {}, fails},
    {".", Unit::points, {}, fails},
    {"3pc", Unit::points, {}, fails},
    {"3picas", Unit::points, {}, fails},
    {"inch", Unit::points, {}, fails},
    {"p", Unit::points, {}, fails},
    {"infp", Unit::points, {}, fails},
    {"nanp", Unit::points, {}, fails},
    {"1*1e999", Unit::points, {}, fails},
    {"1/1e999", Unit::points, {}, 0.0},  // the divisor reads as infinity, not as an error
};

TEST(ParseMeasure, ReadsTypedLengthsAndCarriesFailedText) {
  for (const auto& c : k_parse) {
    SCOPED_TRACE(testing::Message() << "'" << c.text << "' in " << stored_name(c.unit));
    auto r = parse_measure_rel(c.text, c.unit, c.base);
    if (!c.points) {
      // The streamed value is evaluated only when the assertion fails, which is exactly when r
      // holds one to print.
      ASSERT_FALSE(r) << *r;
      EXPECT_EQ(r.error().text, c.text);
      continue;
    }
    ASSERT_TRUE(r) << r.error().text;
    // The tolerance is absolute up to one point and relative above it: 12000 points may be off by
    // 1.2e-8.
    EXPECT_NEAR(*r, *c.points, 1e-12 * std::max(1.0, std::abs(*c.points)));
    // Without a base, the plain parser must agree exactly with the one that accepts percentages.
    if (!c.base) {
      EXPECT_EQ(parse_measure(c.text, c.unit), r);
    }
  }
  // The failure keeps the text before blanks were removed and letters lower-cased.
  EXPECT_EQ(parse_measure(" 12 PT+", Unit::points).error().text, " 12 PT+");
}

struct FormatCase {
  double points;
  Unit unit;
  std::string_view text;
};

// Values round to three decimals, centimetres to four, and trailing zeros go. Rounding comes
// before the split into picas, so 11.9999 points carries to 1p0 instead of showing 0p12. A
// negative value that rounds to zero loses its sign, and a negative pica value has one sign in
// front of the whole.
const FormatCase k_format[] = {
    {12.0, Unit::points, "12 pt"},
    {42.0, Unit::picas, "3p6"},
    {-42.0, Unit::picas, "-3p6"},
    {0.0, Unit::picas, "0p0"},
    {11.9999, Unit::picas, "1p0"},
    {-0.0001, Unit::picas, "0p0"},
    {36.0, Unit::inches, "0.5 in"},
    {36.0, Unit::inches_decimal, "0.5 in"},
    {100.0, Unit::millimeters, "35.278 mm"},
    {1.0 / 3.0, Unit::points, "0.333 pt"},
    {-0.0001, Unit::points, "0 pt"},
    {12.792132283464568, Unit::ciceros, "1c0"},
    {0.7086614173228347, Unit::q, "1 Q"},
    {0.7086614173228347, Unit::ha, "1 H"},
    {10.0, Unit::pixels, "10 px"},
    {28.346456692913385, Unit::centimeters, "1 cm"},
    {100.0, Unit::centimeters, "3.5278 cm"},
    {10.0, Unit::agates, "1.944 ag"},
    {std::numeric_limits<double>::quiet_NaN(), Unit::points, "nan pt"},
};

TEST(FormatMeasure, WritesEachUnit) {
  for (const auto& c : k_format) {
    SCOPED_TRACE(testing::Message() << c.points << " in " << stored_name(c.unit));
    EXPECT_EQ(format_measure(c.points, c.unit), c.text);
  }
  EXPECT_EQ(format_measure_prec(12.345, Unit::points, 2), "12.35 pt");
  // The 6.5 points left after 3 picas round up to 7, unlike the tie in the next check, which goes
  // to the even 12.
  EXPECT_EQ(format_measure_prec(42.5, Unit::picas, 0), "3p7");
  EXPECT_EQ(format_measure_prec(12.5, Unit::points, 0), "12 pt");  // fixed formatting rounds to even
  // Non-finite lengths have no whole number of picas to cast; they still format.
  EXPECT_EQ(format_measure(std::numeric_limits<double>::infinity(), Unit::picas).substr(0, 3), "inf");
}

TEST(FormatMeasure, ReadsBackWhatItWrites) {
  for (Unit u : k_all_units)
    for (double v : {0.0, 1.0, -17.25, 123.456, 1000.0}) {
      SCOPED_TRACE(stored_name(u));
      auto back = parse_measure(format_measure(v, u), u);
      ASSERT_TRUE(back);
      // Three decimals lose at most 0.0005 of a unit, so the margin is scaled by the unit's size
      // in points.
      EXPECT_NEAR(*back, v, points_per_unit(u) * 0.002);
    }
}

TEST(Units, ConvertWithTheirExactFactors) {
  EXPECT_EQ(points_per_unit(Unit::centimeters), 28.346456692913385);
  EXPECT_EQ(points_per_unit(Unit::millimeters), 2.834645669291339);
  // Ten times the millimetre factor differs from the centimetre factor in the last digits, so
  // deriving one from the other would change converted values.
  EXPECT_NE(points_per_unit(Unit::centimeters), 10.0 * points_per_unit(Unit::millimeters));
  EXPECT_EQ(to_pt(Unit::inches, 2.0), 144.0);
  // Conversion gives decimal picas, 42 / 12 = 3.5, not the 3p6 notation.
  EXPECT_EQ(from_pt(Unit::picas, 42.0), 3.5);
  EXPECT_EQ(from_pt(Unit::ciceros, k_cicero_pt), 1.0);
  EXPECT_EQ(label(Unit::inches_decimal), "Inches Decimal");
  EXPECT_EQ(suffix(Unit::picas), "p");
  // The suffix carries its own leading space where the unit is written with one; picas have none.
  EXPECT_EQ(suffix(Unit::ha), " H");
}

// Scale is in pixels per point. The expected ticks hold the major step in points and the number of
// subdivisions per step.
struct TickCase {
  Unit unit;
  double scale;
  RulerTicks ticks;
};

// A step too narrow on screen grows: at scale 0.5, 72 points span 36 pixels, so the step becomes
// 144. A wide one is halved: at scale 4, 72 points span 288 pixels, so it becomes 36. Millimetres
// and agates switch to finer subdivisions when a step has room, 5 to 10 and 7 to 14. Zero,
// negative and non-finite scales give the same ticks as scale 1.
const TickCase k_ticks[] = {
    {Unit::points, 1.0, {72.0, 8}},
    {Unit::points, 0.5, {144.0, 8}},
    {Unit::points, 4.0, {36.0, 8}},
    {Unit::points, 16.0, {9.0, 8}},
    {Unit::points, 0.1, {720.0, 8}},
    {Unit::millimeters, 1.0, {56.69291338582678, 5}},
    {Unit::millimeters, 2.0, {28.34645669291339, 5}},
    {Unit::millimeters, 4.0, {28.34645669291339, 10}},
    {Unit::agates, 1.0, {72.0, 7}},
    {Unit::agates, 2.0, {72.0, 14}},
    {Unit::points, 0.0, {72.0, 8}},
    {Unit::points, -1.0, {72.0, 8}},
    {Unit::points, std::numeric_limits<double>::quiet_NaN(), {72.0, 8}},
    {Unit::points, std::numeric_limits<double>::infinity(), {72.0, 8}},
    {Unit::points, 1e9, {72.0 / 64.0, 8}},  // clamped, and no finer than a 64th of the base
    {Unit::q, 1.0, {56.69291338582678, 4}},
};

TEST(RulerTicks, PicksStepAndSubdivisions) {
  for (const auto& c : k_ticks) {
    SCOPED_TRACE(testing::Message() << stored_name(c.unit) << " at " << c.scale);
    EXPECT_EQ(ruler_ticks(c.unit, c.scale), c.ticks);
  }
  // Tiny scales grow through 1, 2, 5 × 10^k times the base.
  EXPECT_EQ(ruler_ticks(Unit::picas, 0.001).step, 12.0 * 5000.0);
  // The base step of 72 points stays while it spans 50 pixels or more, and doubles below.
  EXPECT_EQ(ruler_ticks(Unit::points, 50.0 / 72.0 * (1 + 1e-9)).step, 72.0);
  // Here 72 points span just under 50 pixels. The factors on both sides of the limit keep rounding
  // from deciding the result.
  EXPECT_EQ(ruler_ticks(Unit::points, 50.0 / 72.0 * (1 - 1e-9)).step, 144.0);
}

TEST(UnitJson, StoresNamesAndReadsTheUnitVariantForm) {
  namespace json = base::json;
  // Covers each listed unit, so a stored name that reads back as another unit or not at all fails
  // here.
  for (Unit u : k_all_units) {
    auto back = json::read_text<Unit>(json::to_text(u));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, u);
  }
  EXPECT_EQ(json::to_text(Unit::inches_decimal), "\"inchesDecimal\"");
  // A unit is also accepted as a map with its name as the single key and null as the value.
  EXPECT_EQ(*json::read_text<Unit>(R"({"ha": null})"), Unit::ha);
  struct Bad {
    std::string_view text, message;
  };
  // Names are case-sensitive, and the map form allows neither a value other than null nor a second
  // key.
  const Bad bad[] = {
      {R"("Points")", "unknown variant `Points`, expected one of `points`, `picas`, `inches`, `inchesDecimal`, "
                      "`millimeters`, `centimeters`, `ciceros`, `agates`, `pixels`, `q`, `ha`"},
      {"3", "invalid type: integer `3`, expected string or map"},
      {R"({"q": 1})", "invalid type: integer `1`, expected unit"},
      {R"({"q": null, "ha": null})", "invalid value: map, expected map with a single key"},
  };
  for (const auto& b : bad) {
    auto r = json::read_text<Unit>(b.text);
    ASSERT_FALSE(r) << b.text;
    // The whole message is compared, so rewording an error or adding a unit to the list of
    // expected names means updating this table.
    EXPECT_EQ(r.error().message, b.message);
  }
}

}  // namespace
}  // namespace vt::geom
