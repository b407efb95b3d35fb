/*
 * Follows an ink from its name to the colour written into a PDF. An InkSet gives each ink its
 * position as id, process inks first, and decides by aliases and the to-process switches which
 * plate it prints on. resolve turns a list of tints into what is really printed, and to_pdf_color
 * turns tints into a PDF colour. The stub conversions stand in for a profile, so the expected
 * numbers depend on no colour tables.
 */
#include "prepress/ink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vt::prepress {
namespace {

// Declines each colour, which sends Lab spots down the fallback path. Tests that use CMYK spots
// pass it too, since those need no conversion.
struct Refusing : CmykConversion {
  std::optional<std::array<float, 4>> from_pcs_xyz(const std::array<float, 3>&) const override {
    return std::nullopt;
  }
};
// Answers with a constant that cannot be mistaken for a computed colour and records the XYZ it was
// given. The record is mutable because the overridden method is const.
struct Fixed : CmykConversion {
  std::optional<std::array<float, 4>> from_pcs_xyz(const std::array<float, 3>& xyz) const override {
    seen = xyz;
    return std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f};
  }
  mutable std::array<float, 3> seen{};
};

Spot cmyk_spot(std::string name, float c, float m, float y, float k) {
  return Spot{std::move(name), CmykSpot{{c, m, y, k}}};
}

TEST(InkNames, Normalise) {
  struct Case {
    std::string_view in, out;
  };
  // An escape is # with two hex digits; "#4" and "#4G" are not escapes and stay as written. One
  // leading slash is dropped, not two. Bytes that are not valid UTF-8 after decoding, such as FF,
  // become the replacement character EF BF BD.
  const Case cases[] = {
      {"/Gold#20Foil#2012", "Gold Foil 12"},
      {"A#4", "A#4"},
      {"A#4G", "A#4G"},
      {"A#41", "AA"},
      {"#E2#82#AC", "\xE2\x82\xAC"},
      {"#FF", "\xEF\xBF\xBD"},
      {"//Two", "/Two"},
      {"Plain", "Plain"},
      {"#", "#"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_name(c.in), c.out) << c.in;
  // This overload writes to storage when the name has to change and otherwise returns a view of
  // its input, so both must outlive the view.
  std::string storage;
  auto view = normalize_name("/NoEscape", storage);
  EXPECT_EQ(view, "NoEscape");
  EXPECT_TRUE(storage.empty());  // viewed in place, nothing copied
  // Raw bytes and their escapes are one name, so one ink.
  EXPECT_EQ(normalize_name("Caf\xE9"), normalize_name("Caf#E9"));
  EXPECT_EQ(normalize_name("/Caf\xE9", storage), "Caf\xEF\xBF\xBD");
}

TEST(InkSet, ProcessInksAndLookups) {
  InkSet set;
  ASSERT_EQ(set.inks().size(), 4U);
  EXPECT_EQ(set.lookup("Cyan"), 0);
  EXPECT_EQ(set.lookup("Black"), 3);
  EXPECT_EQ(set.lookup("/Magenta"), 1);
  // Lookup is case-sensitive: "cyan" is not the process ink.
  EXPECT_FALSE(set.lookup("cyan"));
  EXPECT_EQ(set.add(Process::yellow), 2);
  // A spot with the name of a process ink is that ink, and the colour it came with is ignored.
  EXPECT_EQ(set.add(cmyk_spot("Yellow", 1, 0, 0, 0)), 2);
  // None and All have special meanings in PDF and never become inks of the set.
  EXPECT_FALSE(set.add(cmyk_spot("None", 0, 0, 0, 0)));
  EXPECT_FALSE(set.add(cmyk_spot("All", 0, 0, 0, 0)));
  EXPECT_EQ(set.inks().size(), 4U);

  auto gold = set.add(cmyk_spot("/Gold#20Foil#2012", 0, 0.2f, 0.8f, 0));
  ASSERT_EQ(gold, 4);
  EXPECT_EQ(std::get<Spot>(set.inks()[4]).name, "Gold Foil 12");
  // Adding a known name returns the existing id, and the first colour stays, as the next check
  // shows.
  EXPECT_EQ(set.add(cmyk_spot("Gold Foil 12", 1, 1, 1, 1)), 4);
  EXPECT_EQ(std::get<Spot>(set.inks()[4]).color, (SpotColor{CmykSpot{{0, 0.2f, 0.8f, 0}}}));
  EXPECT_EQ(set.lookup("Gold#20Foil 12"), 4);
  // add_decoded does not decode escapes, so the # remains part of the name and this is a new ink.
  EXPECT_EQ(set.add_decoded(cmyk_spot("Gold#20", 0, 0, 0, 0)), 5);  // taken as it is
}

TEST(InkSet, FullSetRefusesMore) {
  InkSet set;
  // Spots start at id 4, so each name carries its own id: "s70" is ink 70. The checks after the
  // loop rely on this.
  for (std::size_t i = 4; i < kMaxInks; ++i)
    ASSERT_TRUE(set.add_decoded(cmyk_spot("s" + std::to_string(i), 0, 0, 0, 0)));
  EXPECT_EQ(set.inks().size(), kMaxInks);
  EXPECT_EQ(set.lookup("s65535"), 65535);
  EXPECT_FALSE(set.add_decoded(cmyk_spot("one more", 0, 0, 0, 0)));
  // The name is looked up before the size is checked, so a full set still finds the inks it has.
  EXPECT_EQ(set.add_decoded(cmyk_spot("s70", 0, 0, 0, 0)), 70);  // a known name still answers
  EXPECT_EQ(set.inks().size(), kMaxInks);
}

TEST(InkSet, AliasesAndPlates) {
  InkSet set;
  InkId a = *set.add(cmyk_spot("A", 1, 0, 0, 0)), b = *set.add(cmyk_spot("B", 0, 1, 0, 0)),
        c = *set.add(cmyk_spot("C", 0, 0, 1, 0));
  EXPECT_FALSE(set.alias(0, a));  // a process ink has no alias
  EXPECT_FALSE(set.alias(a, 99));
  EXPECT_FALSE(set.alias(99, a));
  EXPECT_TRUE(set.alias(a, b));
  // Since a already points to b, this would close a circle that plate_of could never leave. The
  // refused call leaves b without an alias.
  EXPECT_FALSE(set.alias(b, a));  // a loop
  EXPECT_FALSE(set.alias_of(b));
  EXPECT_TRUE(set.alias(a, c));  // replaces the alias to b
  EXPECT_EQ(set.alias_of(a), c);
  EXPECT_TRUE(set.alias(b, a));  // b → a → c: no loop
  EXPECT_FALSE(set.alias(c, b));
  // Chains are followed to their end: b leads to a and a to c, so b prints on the plate of c.
  EXPECT_EQ(set.plate_of(b), c);
  // An alias to the ink itself removes the alias, and b, which still points to a, now ends there.
  EXPECT_TRUE(set.alias(a, a));
  EXPECT_FALSE(set.alias_of(a));
  EXPECT_EQ(set.plate_of(b), a);

  EXPECT_TRUE(set.alias(a, 3));
  EXPECT_EQ(set.plate_of(a), 3);
  EXPECT_EQ(set.plate_of(b), 3);
  EXPECT_TRUE(set.set_to_process(c, true));
  EXPECT_FALSE(set.set_to_process(2, true));
  EXPECT_FALSE(set.set_to_process(99, true));
  EXPECT_TRUE(set.alias(b, c));
  EXPECT_FALSE(set.plate_of(b));  // aliased to a spot printing as process
  EXPECT_FALSE(set.plate_of(99));
  EXPECT_TRUE(set.set_to_process(c, false));
  EXPECT_EQ(set.plate_of(b), c);
  // The switch takes the plates from spots only: c loses its plate, but a ends at process ink 3
  // and keeps it.
  set.all_to_process = true;
  EXPECT_FALSE(set.plate_of(c));
  EXPECT_EQ(set.plate_of(a), 3);
  EXPECT_EQ(set.plate_of(1), 1);
}

TEST(InkSet, SpotCmyk) {
  InkSet set;
  // Components are clamped to 0..1 and a NaN counts as 0, so 1.5, -1, NaN and 0.25 become 1, 0, 0
  // and 0.25.
  InkId cmyk = *set.add(cmyk_spot("K", 1.5f, -1, std::numeric_limits<float>::quiet_NaN(), 0.25f));
  InkId white = *set.add(Spot{"White", LabSpot{100, 0, 0}});
  InkId red = *set.add(Spot{"Red", LabSpot{50, 80, 60}});
  EXPECT_EQ(*set.spot_cmyk(cmyk, Refusing{}), (std::array<float, 4>{1, 0, 0, 0.25f}));
  EXPECT_FALSE(set.spot_cmyk(0, Refusing{}));
  EXPECT_FALSE(set.spot_cmyk(99, Refusing{}));
  // Refused by the conversion: from the sRGB appearance, white gives no ink.
  EXPECT_EQ(*set.spot_cmyk(white, Refusing{}), (std::array<float, 4>{0, 0, 0, 0}));
  auto r = *set.spot_cmyk(red, Refusing{});
  EXPECT_GT(r[1], 0.5f);  // a red needs magenta and yellow, no cyan
  EXPECT_GT(r[2], 0.5f);
  EXPECT_EQ(r[0], 0);
  Fixed fixed;
  // An answer from the conversion is returned as it is, even for white; the fallback runs when
  // there is none.
  EXPECT_EQ(*set.spot_cmyk(white, fixed), (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_NEAR(fixed.seen[0], 0.9642f, 1e-5);  // L* 100 is the D50 white
  EXPECT_NEAR(fixed.seen[1], 1.0f, 1e-5);
  EXPECT_NEAR(fixed.seen[2], 0.8249f, 1e-5);
  (void)set.spot_cmyk(*set.add(Spot{"Dark", LabSpot{5, 0, 0}}), fixed);
  // Below L* 8 the curve is a straight line: 5 / 903.2963 = 0.00554. The cube formula would give
  // 0.00593, far outside the tolerance.
  EXPECT_NEAR(fixed.seen[1], 5 / 903.2963f, 1e-6);  // the linear part below κε
}

// Compares ids and their order exactly and tints within 1e-6. A failed assertion ends just this
// helper, before a null pointer or a missing element is read.
void expect_tints(const InkColor& got, const std::vector<std::pair<InkId, float>>& want) {
  const auto* tints = std::get_if<Tints>(&got);
  ASSERT_NE(tints, nullptr);
  ASSERT_EQ(tints->tints.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(tints->tints[i].first, want[i].first) << i;
    EXPECT_NEAR(tints->tints[i].second, want[i].second, 1e-6) << i;
  }
}

TEST(InkSet, Resolve) {
  InkSet set;
  InkId s = *set.add(cmyk_spot("S", 0, 1, 0, 0)), p = *set.add(cmyk_spot("P", 1, 0, 0, 0.2f)),
        alias = *set.add(cmyk_spot("Alias", 0, 0, 0, 1));
  ASSERT_TRUE(set.set_to_process(p, true));
  ASSERT_TRUE(set.alias(alias, s));
  Refusing conv;
  // Two tints of one ink combine as 1 - (1 - a)(1 - b), so 0.5 and 0.5 give 0.75, not 1. The same
  // rule turns black 0.5 and 0.1 into 0.55 in the last list below.
  EXPECT_EQ(set.resolve(Tints{{{s, 0.5f}, {s, 0.5f}}}, conv), InkColor(Tints{{{s, 0.75f}}}));
  // A spot printed as process is its CMYK times the tint: 0.2 black at 0.5 gives 0.1. All four
  // process inks are listed, even those at 0.
  expect_tints(set.resolve(Tints{{{p, 0.5f}}}, conv), {{0, 0.5f}, {1, 0}, {2, 0}, {3, 0.1f}});
  // Aliases followed and merged; an unknown id passes through.
  EXPECT_EQ(set.resolve(Tints{{{alias, 0.5f}, {99, 0.3f}, {s, 0.5f}}}, conv),
            InkColor(Tints{{{s, 0.75f}, {99, 0.3f}}}));
  // Process tints of the list fold into the converted spot's; other spots follow.
  expect_tints(set.resolve(Tints{{{s, 1}, {0, 0.5f}, {p, 0.5f}, {3, 0.5f}}}, conv),
               {{0, 0.75f}, {1, 0}, {2, 0}, {3, 0.55f}, {s, 1}});
  EXPECT_EQ(set.resolve(All{0.3f}, conv), InkColor(All{0.3f}));
  EXPECT_EQ(set.resolve(NoInk{}, conv), InkColor(NoInk{}));
}

// The inks present choose the kind of colour: process inks alone give PdfCmyk, one spot a
// PdfSeparation, a mixture a PdfDeviceN. Tints of one ink are merged before they become bytes:
// magenta twice at 0.5 is 0.75, and 0.75 × 255 = 191.25 gives 191.
TEST(InkSet, PdfColours) {
  InkSet set;
  InkId s = *set.add(cmyk_spot("S", 0, 1, 0.5f, 0)), unnamed = *set.add_decoded(cmyk_spot("", 0, 0, 0, 1));
  Refusing conv;
  EXPECT_EQ(to_pdf_color(Tints{{{0, 1}, {3, 0.5f}}}, set, conv), PdfColor(PdfCmyk{{255, 0, 0, 128}}));
  // The four bytes are the spot's CMYK at full strength; the tint stays separate as 0.3 × 255 =
  // 76.5, rounded to 77.
  EXPECT_EQ(to_pdf_color(Tints{{{s, 0.3f}}}, set, conv), PdfColor(PdfSeparation{"S", {0, 255, 128, 0}, 77}));
  EXPECT_EQ(to_pdf_color(Tints{{{0, 0.2f}, {s, 1}}}, set, conv),
            PdfColor(PdfDeviceN{{Process::cyan, SpotColorant{"S", {0, 255, 128, 0}}}, {51, 255}}));
  // Process colorants come first whatever the order of the list, and cyan keeps its place even at
  // tint 0.
  EXPECT_EQ(to_pdf_color(Tints{{{s, 1}, {0, 0}}}, set, conv),
            PdfColor(PdfDeviceN{{Process::cyan, SpotColorant{"S", {0, 255, 128, 0}}}, {0, 255}}));
  EXPECT_EQ(to_pdf_color(All{0.5f}, set, conv),
            PdfColor(PdfSeparation{SpecialColorant::all, {255, 255, 255, 255}, 128}));
  EXPECT_EQ(to_pdf_color(NoInk{}, set, conv),
            PdfColor(PdfSeparation{SpecialColorant::none, {0, 0, 0, 0}, 0}));
  // There is no PDF colour for an empty list, an unknown id or a spot without a name, even when
  // the other tints are usable.
  EXPECT_FALSE(to_pdf_color(Tints{}, set, conv));
  EXPECT_FALSE(to_pdf_color(Tints{{{0, 1}, {77, 1}}}, set, conv));
  EXPECT_FALSE(to_pdf_color(Tints{{{unnamed, 1}}}, set, conv));
  EXPECT_FALSE(to_pdf_color(Tints{{{0, 1}, {unnamed, 1}}}, set, conv));
  // Repeated and out-of-range tints merge after clamping.
  EXPECT_EQ(to_pdf_color(Tints{{{1, 0.5f}, {1, 0.5f}, {2, 7}, {3, std::nanf("")}}}, set, conv),
            PdfColor(PdfCmyk{{0, 191, 255, 0}}));

  // The writer takes DeviceN colours of up to 32 colorants.
  InkSet many;
  Tints at_limit, past_limit;
  for (int i = 0; i < 32; ++i) {
    InkId id = *many.add(cmyk_spot("n" + std::to_string(i), 0, 0, 0, 1));
    past_limit.tints.emplace_back(id, 1);
    // at_limit gets 31 spots and past_limit 32. The cyan added to both afterwards makes 32 and 33
    // colorants, one on either side of the limit.
    if (i < 31) at_limit.tints.emplace_back(id, 1);
  }
  at_limit.tints.emplace_back(0, 1);
  ASSERT_TRUE(to_pdf_color(at_limit, many, conv));
  EXPECT_EQ(std::get<PdfDeviceN>(*to_pdf_color(at_limit, many, conv)).colorants.size(), 32U);
  past_limit.tints.emplace_back(0, 1);
  EXPECT_FALSE(to_pdf_color(past_limit, many, conv));
}

// Rounds to the nearest step with halves going up: 0.5 × 255 = 127.5 gives 128, and 0.002 × 255 =
// 0.51 gives 1. Finite values are clamped, so 1.7 gives 255, but infinity gives 0 like NaN.
TEST(InkBytes, Rounding) {
  struct Case {
    float in;
    std::uint8_t out;
  };
  const Case cases[] = {
      {std::nanf(""), 0}, {-0.1f, 0}, {1.7f, 255}, {0.002f, 1},
      {0.5f, 128},        {1, 255},   {0, 0},      {std::numeric_limits<float>::infinity(), 0}};
  for (const auto& c : cases) EXPECT_EQ(byte(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vt::prepress
