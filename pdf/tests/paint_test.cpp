// Paint: swatches to writer colours, stops to inks, gradients in inks and in device colour,
// checked on the values handed to the writer.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "color/swatch.h"
#include "pdf/export/common.h"
#include "pdf/export/paint.h"
#include "pdf/write/write.h"
#include "pdf/tests/export_fixtures.h"
#include "pdf/tests/paint_fixtures.h"
#include "prepress/inks.h"

namespace vt::pdf {
namespace {

using namespace test_export;
using namespace test_paint;
using surface::DeviceColor;
/// An exporter over a writer of its own, for calling the paint members directly.
struct PaintFixture : ::testing::Test {
  doc::Document d = paint_document();
  PdfOptions options;
  compose::cache::Cache cache{compose::cache_seams()};
  write::Writer writer = write::Writer::create({}, {});
  surface::Output output{writer};
  // Built from the members above. Being declared last, it is destroyed first, while the writer,
  // output and cache still exist, so keep it below them.
  std::unique_ptr<Exporter> ex;

  // Replaces the exporter at each call, so a change to d or options made before the call takes
  // effect, and warnings left in the previous exporter are dropped. The PDF/A flag and the ink set
  // are filled in by hand because the paint members are called directly, without a whole export.
  // The ink set is computed from d as it stands here, so aliases and process settings must be in
  // place first.
  Exporter& exporter() {
    ex = std::make_unique<Exporter>(d, cache, options, output, drawing());
    ex->pdfa = options.standard.kind() == Standard::pdf_a2b;
    ex->inks = prepress::inks::ink_set(d);
    return *ex;
  }
  // Goes through exporter(), so each call starts with no warnings and a later warnings() reports
  // this fill alone. The default box is 100 wide and 50 high.
  std::optional<surface::Paint> gradient_paint(doc::Fill fill, geom::Rect box = {0, 0, 100, 50}) {
    return exporter().fill_paint_in(fill, box, geom::Affine::identity());
  }
  // Moves the warnings out of the latest exporter. Call it after exporter() or gradient_paint(),
  // since ex is null until then, and once per exporter, since the list is moved from.
  std::vector<std::string> warnings() { return std::move(ex->warnings).finish(); }
};

// Returns a reference into p, so the paint must outlive it. A paint that is neither a radial nor a
// linear gradient makes std::get throw, which fails the test.
const std::vector<surface::Stop>& stops_of(const surface::Paint& p) {
  if (const auto* r = std::get_if<surface::RadialGradient>(&p)) return r->stops;
  return std::get<surface::LinearGradient>(p).stops;
}

// Bytes are rounded to nearest: 0.5 × 255 = 127.5 gives 128. Out-of-range values are clamped, and
// NaN has a fixed result that differs by function: 0 from q, 1 from norm.
TEST(PaintCommon, BytesAndDeviceColours) {
  EXPECT_EQ(common::q(0.5), 128);
  EXPECT_EQ(common::q(-1), 0);
  EXPECT_EQ(common::q(2), 255);
  EXPECT_EQ(common::q(std::nan("")), 0);
  EXPECT_EQ(common::norm(std::nan("")), 1);
  EXPECT_EQ(common::norm(-0.5), 0);
  // A grey swatch counts ink and device grey counts light, so the value is turned round: (1 −
  // 0.25) × 255 = 191.25 gives 191.
  EXPECT_EQ(common::regular(color::Color::gray(0.25f), false), DeviceColor::gray(191));
  EXPECT_EQ(common::regular(color::Color::cmyk(1, 0, 0, 0), false), DeviceColor::cmyk(255, 0, 0, 0));
  // PDF/A holds no CMYK.
  EXPECT_EQ(common::regular(color::Color::cmyk(0, 0, 0, 0), true), DeviceColor::rgb(255, 255, 255));
  // The coefficients pass through float, so 0.1 comes back as the double nearest to 0.1f and not
  // as 0.1 itself.
  EXPECT_EQ(common::tf({0.1, 0, 0, 1, 0, 0}).a, double(0.1f));
  // An empty path gives no value, so callers have to test the result before using it.
  EXPECT_FALSE(common::to_path(geom::BezPath()));
}

// Process colours have the tint multiplied into their values, while a spot keeps its full-strength
// alternate and carries the tint beside it. Gold at 0.5 therefore stays at 0, 51, 204, 26 with
// tint 128, but Proc at a running tint of 0.2 becomes 0.5 × 0.2 × 255 = 25.5, so 26 for cyan.
// Paper depends on both standard and intent: PDF/X keeps it in CMYK even for the web, and PDF/A
// puts it in RGB even for print.
TEST_F(PaintFixture, SwatchColours) {
  struct Case {
    const char* label;
    std::string swatch;
    float tint;
    Standard standard;
    doc::Intent intent;
    std::optional<surface::Color> want;
  };
  const Case cases[] = {
      // 0.5 × 0.4: the running tint 0.2.
      {"tint of a tint", "T40", 1, Standard::none, doc::Intent::print, DeviceColor::cmyk(26, 20, 15, 10)},
      {"grey", "G25", 1, Standard::none, doc::Intent::print, DeviceColor::gray(191)},
      {"paper for print", "[Paper]", 0.3f, Standard::none, doc::Intent::print, DeviceColor::cmyk(0, 0, 0, 0)},
      {"paper under PDF/X", "[Paper]", 1, Standard::pdf_x4, doc::Intent::web, DeviceColor::cmyk(0, 0, 0, 0)},
      {"paper in PDF/A", "[Paper]", 1, Standard::pdf_a2b, doc::Intent::print, DeviceColor::rgb(255, 255, 255)},
      {"paper for the web", "[Paper]", 1, Standard::none, doc::Intent::web, DeviceColor::rgb(255, 255, 255)},
      {"registration", "[Registration]", 0.5f, Standard::none, doc::Intent::print,
       surface::Separation::registration(DeviceColor::cmyk(255, 255, 255, 255), 128)},
      {"spot", "Gold", 0.5f, Standard::none, doc::Intent::print,
       surface::Separation{"Gold", DeviceColor::cmyk(0, 51, 204, 26), 128}},
      {"spot through a tint", "Gold50", 1, Standard::none, doc::Intent::print,
       surface::Separation{"Gold", DeviceColor::cmyk(0, 51, 204, 26), 128}},
      {"CMYK in PDF/A", "Proc", 1, Standard::pdf_a2b, doc::Intent::print,
       common::device(color::Color::cmyk(0.5f, 0.4f, 0.3f, 0.2f), true)},
      {"unknown", "Nothing", 1, Standard::none, doc::Intent::print, std::nullopt},
      {"none", "[None]", 1, Standard::none, doc::Intent::print, std::nullopt},
      // A tint cycle paints nothing instead of looping.
      {"tint cycle", "Loop1", 1, Standard::none, doc::Intent::print, std::nullopt},
      // A spot named after PDF's no-ink colorant would print nothing.
      {"spot named None", "None", 0.5f, Standard::none, doc::Intent::print, DeviceColor::cmyk(0, 128, 0, 0)},
      {"seven tints", "C7", 1, Standard::none, doc::Intent::print, DeviceColor::cmyk(128, 102, 77, 51)},
      {"eight tints", "C8", 1, Standard::none, doc::Intent::print, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Both settings are written before exporter() runs, because the PDF/A flag is taken from the
    // options there.
    options.standard = c.standard;
    d.settings.intent = c.intent;
    EXPECT_EQ(exporter().swatch_color(c.swatch, c.tint), c.want);
  }
}

// An alias replaces both the name and the alternate colour of the spot. Brass's 0.3f lies just
// above 0.3, so 76.5 rounds up to 77, while 0.9f lies just below 0.9, so its product stays under
// 229.5 and gives 229.
TEST_F(PaintFixture, SpotsAliasedOrPrintedAsProcess) {
  d.inks.aliases = {{"Gold", "Brass"}};
  EXPECT_EQ(exporter().swatch_color("Gold", 1),
            surface::Color(surface::Separation{"Brass", DeviceColor::cmyk(26, 77, 229, 51), 255}));
  // The alias is still set, so Gold is first taken to Brass and then found among the inks printed
  // as process. The tint is multiplied in before rounding: yellow is 0.9 × 0.5 × 255 = 114.75, so
  // 115.
  d.inks.to_process = {"Brass"};
  // Both print as process now; Gold is written in Brass's colour, tinted.
  EXPECT_EQ(exporter().swatch_color("Gold", 0.5f), surface::Color(DeviceColor::cmyk(13, 38, 115, 26)));
  // Clearing the inks also removes the alias, so Gold prints in its own colour again once every
  // spot goes to process.
  d.inks = {};
  d.inks.all_to_process = true;
  EXPECT_EQ(exporter().swatch_color("Gold", 1), surface::Color(DeviceColor::cmyk(0, 51, 204, 26)));
}

// A stop's ink comes from its swatch when that can be resolved, and the stop's own colour is then
// ignored: C7 gives Proc's inks although the stop is RGB black. Only a name that isn't in the
// document falls back to the stop's colour. No value means the stop can't be expressed in inks, as
// with RGB and registration. That differs from Process with four zeros, which is paper.
TEST_F(PaintFixture, StopInks) {
  using gradient_inks::Process;
  using gradient_inks::Spot;
  struct Case {
    const char* label;
    color::GradientStop stop;
    std::optional<gradient_inks::Ink> want;
  };
  const Case cases[] = {
      {"spot tint", stop(0, kGold, "Gold50"), Spot{"Gold", kGold, 0.5f}},
      {"paper", stop(1, color::Color::rgb(1, 1, 1), "[Paper]"), Process{}},
      {"RGB without swatch", stop(0, color::Color::rgb(1, 0, 0)), std::nullopt},
      {"grey", stop(0, color::Color::gray(0.4f)), Process{{0, 0, 0, 0.4f}}},
      {"registration", stop(0, color::Color::rgb(0, 0, 0), "[Registration]"), std::nullopt},
      {"missing base keeps its own colour", stop(0, color::Color::cmyk(0, 1, 0, 0), "Missing"), Process{{0, 1, 0, 0}}},
      {"seven tints", stop(0, color::Color::rgb(0, 0, 0), "C7"), Process{{0.5f, 0.4f, 0.3f, 0.2f}}},
      {"eight tints", stop(0, color::Color::rgb(0, 0, 0), "C8"), std::nullopt},
      {"spot named None", stop(0, color::Color::rgb(0, 0, 0), "None"), Process{{0, 1, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(exporter().stop_ink(c.stop), c.want);
  }
  d.inks.all_to_process = true;
  // With spots printed as process the tint goes into the inks: Gold's 0.2, 0.8 and 0.1 at half
  // tint are 0.1, 0.4 and 0.05.
  EXPECT_EQ(exporter().stop_ink(stop(0, kGold, "Gold50")), gradient_inks::Ink(Process{{0, 0.1f, 0.4f, 0.05f}}));
  // Values are clamped to 0..1 and NaN counts as no ink.
  EXPECT_EQ(gradient_inks::process_inks(color::Color::cmyk(std::nanf(""), 2, -1, 0.5f)),
            (Process{{0, 1, 0, 0.5f}}));
}

// A gradient is written in inks when its stops name swatches or it overprints, and every stop can
// be expressed in inks that fit one colour space. Otherwise it falls back to device colour, with a
// warning if spots are lost. Each block below takes one of these outcomes; every gradient_paint
// call has an exporter of its own, so warnings don't carry over between blocks.
TEST_F(PaintFixture, GradientColourSpaceChoices) {
  auto& list = d.swatches.make_mut();
  list.push_back(gradient("SpotToPaper", {stop(0, kGold, "Gold50"), stop(1, color::Color::rgb(1, 1, 1), "[Paper]")}));
  list.push_back(gradient("TwoSpots", {stop(0, kGold, "Gold"), stop(1, kBrass, "Brass")}));
  list.push_back(gradient("Magenta", {stop(0, color::Color::cmyk(0, 0, 0, 0)), stop(1, color::Color::cmyk(0, 1, 0, 0))}));
  list.push_back(gradient("SpotAndRgb", {stop(0, kGold, "Gold"), stop(1, color::Color::rgb(1, 0, 0))}));
  // The middle stop's own colour is CMYK, but its swatch Teal is an RGB spot. The swatch decides,
  // so this gradient can't be written in inks.
  list.push_back(gradient("RgbSpot", {stop(0, kGold, "Gold"), stop(0.5f, kGold, "Teal"), stop(1, kBrass, "Brass")}));
  list.push_back(gradient("Processes", {stop(0, color::Color::cmyk(1, 0, 0, 0), "Proc"), stop(1, color::Color::cmyk(0, 0, 0, 0), "[Paper]")}));
  auto fill = [](std::string name, bool overprint = false) {
    auto f = doc::Fill::of_swatch(std::move(name));
    f.overprint = overprint;
    return f;
  };
  {
    SCOPED_TRACE("one spot to paper: a Separation of the spot");
    auto p = gradient_paint(fill("SpotToPaper"));
    ASSERT_TRUE(p);
    const auto& s = stops_of(*p);
    ASSERT_EQ(s.size(), 2U);
    EXPECT_EQ(s[0].color, surface::Color(surface::Separation{"Gold", DeviceColor::cmyk(0, 51, 204, 26), 128}));
    // Paper is written as the same Separation at tint 0, so both ends share one colour space and
    // the gradient can run between them.
    EXPECT_EQ(std::get<surface::Separation>(s[1].color).tint, 0);
  }
  {
    SCOPED_TRACE("two spots: one DeviceN of both");
    auto p = gradient_paint(fill("TwoSpots"));
    ASSERT_TRUE(p);
    const auto& s = stops_of(*p);
    const auto& dn = std::get<surface::DeviceN>(s[0].color);
    ASSERT_EQ(dn.space->colorants.size(), 2U);
    EXPECT_EQ(dn.space->colorants[0].name, "Gold");
    EXPECT_EQ(dn.space->colorants[1].name, "Brass");
    // Values stand in the order of the colorants. Each stop gives a value for both inks, with 0
    // for the one it doesn't use.
    EXPECT_EQ(dn.values, (std::vector<std::uint8_t>{255, 0}));
    EXPECT_EQ(std::get<surface::DeviceN>(s[1].color).values, (std::vector<std::uint8_t>{0, 255}));
    EXPECT_TRUE(warnings().empty());
  }
  {
    SCOPED_TRACE("overprinted magenta: a DeviceN of the magenta plate alone");
    // Under overprint, a colour space that names only the inks in use leaves the other plates
    // untouched. The cyan, yellow and black of this gradient are 0 at both stops, so they are left
    // out.
    auto p = gradient_paint(fill("Magenta", true));
    ASSERT_TRUE(p);
    const auto& dn = std::get<surface::DeviceN>(stops_of(*p)[1].color);
    ASSERT_EQ(dn.space->colorants.size(), 1U);
    EXPECT_EQ(dn.space->colorants[0].name, "Magenta");
    EXPECT_EQ(dn.values, (std::vector<std::uint8_t>{255}));
    // Process inks count from above 1e-6.
    for (float k : {2e-6f, 5e-7f}) {
      d.swatches.make_mut().push_back(
          gradient("Faint", {stop(0, color::Color::cmyk(0, 0, 0, 0)), stop(1, color::Color::cmyk(0, 1, 0, k))}));
      auto faint = gradient_paint(fill("Faint", true));
      ASSERT_TRUE(faint);
      EXPECT_EQ(std::get<surface::DeviceN>(stops_of(*faint)[1].color).space->colorants.size(), k > 1e-6f ? 2U : 1U);
      // Removed again so that the next pass's Faint is the only swatch of that name.
      d.swatches.make_mut().pop_back();
    }
    // Without overprint nothing names a swatch: device CMYK.
    auto plain = gradient_paint(fill("Magenta"));
    EXPECT_EQ(stops_of(*plain)[1].color, surface::Color(DeviceColor::cmyk(0, 255, 0, 0)));
  }
  {
    SCOPED_TRACE("PDF/A: no DeviceN, a device gradient in RGB");
    // Stays set for both gradients in this block and is put back at its end, because the blocks
    // after it expect DeviceN or its other refusals.
    options.standard = Standard::pdf_a2b;
    auto p = gradient_paint(fill("TwoSpots"));
    ASSERT_TRUE(p);
    EXPECT_TRUE(std::holds_alternative<DeviceColor>(stops_of(*p)[0].color));
    EXPECT_EQ(std::get<DeviceColor>(stops_of(*p)[0].color).space, DeviceColor::Space::rgb);
    // The whole list is compared, so turning CMYK stops into RGB for PDF/A must not also be
    // reported as a mix of colour spaces.
    EXPECT_EQ(warnings(), (std::vector<std::string>{
                              "gradient 'TwoSpots': spot inks printed as process color (DeviceN isn't allowed in PDF/A)"}));
    // Process swatches as stops would choose device CMYK, which PDF/A may not hold.
    auto processes = gradient_paint(fill("Processes"));
    ASSERT_TRUE(processes);
    for (const auto& s : stops_of(*processes)) EXPECT_EQ(std::get<DeviceColor>(s.color).space, DeviceColor::Space::rgb);
    options.standard = Standard::none;
  }
  {
    SCOPED_TRACE("a stop without inks");
    auto p = gradient_paint(fill("SpotAndRgb"));
    ASSERT_TRUE(p);
    EXPECT_TRUE(std::holds_alternative<DeviceColor>(stops_of(*p)[0].color));
    // Two steps warn in turn: first the inks are given up because the second stop is RGB, then the
    // device gradient finds Gold's CMYK beside that RGB and converts both.
    EXPECT_EQ(warnings(), (std::vector<std::string>{"gradient 'SpotAndRgb': spot inks printed as process color (a "
                                                    "stop has no inks (RGB or [Registration]))",
                                                    "gradient 'SpotAndRgb': mixed color spaces converted to RGB "
                                                    "(color appearance and separations may change)"}));
  }
  {
    SCOPED_TRACE("a spot without CMYK values");
    auto p = gradient_paint(fill("RgbSpot"));
    ASSERT_TRUE(p);
    EXPECT_TRUE(std::holds_alternative<DeviceColor>(stops_of(*p)[0].color));
    EXPECT_EQ(warnings().front(), "gradient 'RgbSpot': spot inks printed as process color ('Teal' has no CMYK values)");
  }
}

// For print or PDF/X, a stop on [Paper] makes the gradient try inks, which fails on the RGB stop
// and gives the warning. For the web paper is plain white, and PDF/A doesn't warn here either. The
// resulting paint is in device colour in all four cases.
TEST_F(PaintFixture, PaperIsAnInkOnlyForPrint) {
  d.swatches.make_mut().push_back(
      gradient("PaperToRgb", {stop(0, color::Color::rgb(1, 1, 1), "[Paper]"), stop(1, color::Color::rgb(0, 0, 1))}));
  struct Case {
    doc::Intent intent;
    Standard standard;
    bool warned;
  };
  for (const auto& c : {Case{doc::Intent::print, Standard::none, true}, Case{doc::Intent::web, Standard::none, false},
                        Case{doc::Intent::web, Standard::pdf_x4, true}, Case{doc::Intent::print, Standard::pdf_a2b, false}}) {
    SCOPED_TRACE(testing::Message() << int(c.intent) << " " << int(c.standard.kind()));
    d.settings.intent = c.intent;
    options.standard = c.standard;
    auto p = gradient_paint(doc::Fill::of_swatch("PaperToRgb"));
    ASSERT_TRUE(p);
    EXPECT_TRUE(std::holds_alternative<DeviceColor>(stops_of(*p)[1].color));
    const auto w = warnings();
    // Counts this one message and leaves other warnings unchecked.
    EXPECT_EQ(std::count(w.begin(), w.end(),
                         "gradient 'PaperToRgb': spot inks printed as process color (a stop has no inks (RGB or "
                         "[Registration]))"),
              c.warned ? 1 : 0);
  }
}

TEST_F(PaintFixture, DeviceNTakesThirtyTwoColorantsAndNoMore) {
  for (int n : {32, 33}) {
    SCOPED_TRACE(n);
    // Starts from a new document in each pass; otherwise the second would add Spot0 to Spot31 and
    // Many a second time under the same names.
    d = paint_document();
    auto& list = d.swatches.make_mut();
    std::vector<color::GradientStop> stops;
    // Dividing by n − 1 puts the last stop at offset 1. Dividing by 40 keeps yellow below 1 for
    // every spot: the 33rd has 32 / 40 = 0.8.
    for (int i = 0; i < n; ++i) {
      const std::string name = "Spot" + std::to_string(i);
      list.push_back(spot(name, color::Color::cmyk(0, 0, float(i) / 40, 0)));
      stops.push_back(stop(float(i) / float(n - 1), color::Color::cmyk(0, 0, float(i) / 40, 0), name));
    }
    list.push_back(gradient("Many", stops));
    auto p = gradient_paint(doc::Fill::of_swatch("Many"));
    ASSERT_TRUE(p);
    const auto& first = stops_of(*p).front().color;
    if (n == 32) {
      ASSERT_TRUE(std::holds_alternative<surface::DeviceN>(first));
      EXPECT_EQ(std::get<surface::DeviceN>(first).space->colorants.size(), 32U);
      EXPECT_TRUE(warnings().empty());
    } else {
      // All the alternates are CMYK, so the fallback stays in CMYK and there is no second warning
      // about mixed spaces.
      EXPECT_EQ(std::get<DeviceColor>(first).space, DeviceColor::Space::cmyk);
      EXPECT_EQ(warnings(), (std::vector<std::string>{
                                "gradient 'Many': spot inks printed as process color (its inks don't fit one DeviceN space)"}));
    }
  }
  // A DeviceN space needs distinct colorant names, and PDF keeps All for a Separation, so both
  // requests give no space.
  EXPECT_FALSE(surface::device_n({{"A", {}}, {"A", {}}}));
  EXPECT_FALSE(surface::device_n({{"All", {}}}));
}

TEST_F(PaintFixture, MixedModelsAndMidpoints) {
  auto& list = d.swatches.make_mut();
  list.push_back(gradient("RedToCyan", {stop(0, color::Color::rgb(1, 0, 0)), stop(1, color::Color::cmyk(1, 0, 0, 0))}));
  // Grey beside CMYK isn't a mix: it becomes black ink alone, 0.5 × 255 = 127.5 giving 128, and
  // the gradient stays in CMYK without a warning.
  list.push_back(gradient("GreyToBlack", {stop(0, color::Color::gray(0.5f)), stop(1, color::Color::cmyk(0, 0, 0, 1))}));
  {
    auto p = gradient_paint(doc::Fill::of_swatch("RedToCyan"));
    ASSERT_TRUE(p);
    for (const auto& s : stops_of(*p)) EXPECT_EQ(std::get<DeviceColor>(s.color).space, DeviceColor::Space::rgb);
    EXPECT_EQ(warnings(), (std::vector<std::string>{"gradient 'RedToCyan': mixed color spaces converted to RGB (color "
                                                    "appearance and separations may change)"}));
  }
  {
    auto p = gradient_paint(doc::Fill::of_swatch("GreyToBlack"));
    ASSERT_TRUE(p);
    EXPECT_EQ(stops_of(*p)[0].color, surface::Color(DeviceColor::cmyk(0, 0, 0, 128)));
    EXPECT_EQ(stops_of(*p)[1].color, surface::Color(DeviceColor::cmyk(0, 0, 0, 255)));
    EXPECT_TRUE(warnings().empty());
  }
  // Both roads add a stop at a midpoint more than 0.001 from 0.5, and only there.
  struct Case {
    float midpoint;
    std::size_t stops;
  };
  // 0.5005 is 0.0005 from the middle and adds nothing; 0.502 is 0.002 away and gets a third stop.
  for (const auto& c : {Case{0.5f, 2}, Case{0.5005f, 2}, Case{0.502f, 3}}) {
    for (bool inks : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.midpoint << (inks ? " in inks" : " in device colour"));
      // The stop has no ink either way, so only the swatch name decides which road is taken.
      auto first = stop(0, color::Color::cmyk(0, 0, 0, 0), inks ? std::optional<std::string>("[Paper]") : std::nullopt);
      first.midpoint = c.midpoint;
      d = paint_document();
      d.swatches.make_mut().push_back(gradient("Mid", {first, stop(1, color::Color::cmyk(0, 0, 0, 1))}));
      auto p = gradient_paint(doc::Fill::of_swatch("Mid"));
      ASSERT_TRUE(p);
      EXPECT_EQ(stops_of(*p).size(), c.stops);
      if (c.stops == 3) {
        // The midpoint is a fraction of the way from this stop to the next. With stops at 0 and 1
        // it equals the offset: 0 + 0.502 × 1.
        EXPECT_NEAR(stops_of(*p)[1].offset, 0.502, 1e-6);
      }
    }
  }
}

// The circle takes its radius from the box's width, 100 / 2 = 50, and is squeezed vertically by 50
// / 100 = 0.5. The shift of 25 − 0.5 × 25 = 12.5 keeps the centre at y 25. The circle's lowest and
// highest points, −25 and 75, then land on the box's edges at 0 and 50.
TEST_F(PaintFixture, RadialEllipseIsAScaledCircle) {
  d.swatches.make_mut().push_back(gradient(
      "Round", {stop(0, color::Color::rgb(1, 1, 1)), stop(1, color::Color::rgb(0, 0, 0))}, color::GradientKind::radial));
  auto p = gradient_paint(doc::Fill::of_swatch("Round"), {0, 0, 100, 50});
  ASSERT_TRUE(p);
  const auto& r = std::get<surface::RadialGradient>(*p);
  EXPECT_DOUBLE_EQ(r.radius, 50);
  EXPECT_EQ(r.center, (geom::Point{50, 25}));
  EXPECT_DOUBLE_EQ(r.transform.d, 0.5);
  EXPECT_DOUBLE_EQ(r.transform.f, 12.5);
}

}  // namespace
}  // namespace vt::pdf
