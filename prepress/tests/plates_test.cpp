#include "prepress/plates.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "pdfread/separations.h"
#include "prepress/tests/blend_fixture.h"
#include "prepress/tests/pdf_fixture.h"

namespace vt::prepress {
namespace {

using testing::PdfFixture;
using testing::separation;

std::span<const std::uint8_t> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string two_inks() {
  const std::string res = "<< /ColorSpace << /CS0 " + separation("Spot#20A", "0 0.5 1 0") +
                          " /CS1 " + separation("All", "1 1 1 1") +
                          " >> /ExtGState << /OP << /OP true /op true /OPM 1 >> >> >>";
  const std::string content =
      "1 0 0 0 k 10 10 80 60 re f\n"            // cyan block
      "/OP gs /CS0 cs 0.5 scn 50 30 80 60 re f\n"  // spot A overprinting half of it
      "/CS1 CS 1 SCN 2 w 150 10 m 150 140 l S\n"   // registration
      "/CS0 cs 1 scn 0 0 0 0 k 160 100 20 20 re f\n";
  return PdfFixture::page_pdf(200, 150, res, content);
}

TEST(Plates, SeparatesProcessAndSpotInksWithOverprint) {
  const std::string pdf = two_inks();
  auto p = plates(as_bytes(pdf), 0, 72, {});
  ASSERT_TRUE(p) << p.error().text();
  ASSERT_EQ(p->inks.inks().size(), 5u);
  EXPECT_EQ(std::get<Spot>(p->inks.inks()[4]).name, "Spot A");
  EXPECT_EQ(p->width, 200u);
  EXPECT_EQ(p->height, 150u);
  const auto at = [&](std::size_t ink, int x, int y) { return p->planes[ink][static_cast<std::size_t>(y) * 200 + x]; };
  // PDF y up: the cyan block covers rows 80..140 from the top.
  EXPECT_EQ(at(0, 20, 120), 255);
  EXPECT_EQ(at(4, 20, 120), 0);
  // Under the overprinted spot the cyan stays; the spot is at half tint.
  EXPECT_EQ(at(0, 70, 90), 255);
  EXPECT_NEAR(at(4, 70, 90), 128, 1);
  // Registration on every plate.
  for (std::size_t ink = 0; ink < 5; ++ink) EXPECT_EQ(at(ink, 150, 75), 255) << ink;
  // A knockout: the DeviceCMYK white box over the spot leaves nothing, without overprint.
  EXPECT_EQ(at(4, 170, 40), 0);
  EXPECT_EQ(p->conversion.kind, Conversion::Kind::fallback);
}

}  // namespace
}  // namespace vt::prepress

namespace vt::prepress {
namespace {

using testing::PdfFixture;
using testing::separation;

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Plates, RefusalsInTheirOrder) {
  const std::string pdf = PdfFixture::page_pdf(100, 100, "<< >>", "0 0 0 1 k 0 0 10 10 re f");
  for (float bad : {0.0f, -72.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    EXPECT_EQ(plates(bytes_of("not a pdf"), 0, bad, {}).error().text(), "the resolution must be positive and finite");
  EXPECT_EQ(plates(bytes_of(pdf), 3, 72, {}).error().text(), "page 3 does not exist");
  // Without an output intent an unreadable fallback is reported before the missing page.
  PlateOptions broken;
  broken.fallback = {FallbackProfile::Kind::icc, std::make_shared<const std::vector<std::uint8_t>>(20, 0)};
  EXPECT_EQ(plates(bytes_of(pdf), 3, 72, broken).error().text(),
            "the fallback profile can't be a printing condition: the profile could not be read: Truncated");
  EXPECT_EQ(plates(bytes_of("%PDF-1.4 nothing"), 0, 72, {}).error().kind, PlatesError::Kind::open);
}

TEST(Plates, TheScaleKeepsWithinThePixelBudget) {
  EXPECT_FLOAT_EQ(plate_scale(10000, 10000, 300), 0.2f);
  EXPECT_FLOAT_EQ(plate_scale(612, 792, 72), 1.0f);
  // Under the budget the resolution asked for holds; past it, the budget.
  EXPECT_FLOAT_EQ(plate_scale(1000, 1000, 144), 2.0f);
  EXPECT_NEAR(plate_scale(1000, 1000, 145), 2.0f, 1e-6);
  EXPECT_FLOAT_EQ(plate_scale(20000, 10, 300), 8192.0f / 20000.0f);
  EXPECT_FLOAT_EQ(plate_scale(0.1f, 0.1f, 72), 1.0f);  // sides below a point count as one
  const std::string pdf = PdfFixture::page_pdf(10000, 10000, "<< >>", "0 0 0 1 k 0 0 10 10 re f");
  const auto big = plates(bytes_of(pdf), 0, 300, {});
  ASSERT_TRUE(big) << big.error().text();
  EXPECT_EQ(big->width, 2000u);
  EXPECT_NEAR(big->dpi, 14.4f, 1e-4);
}

TEST(Plates, AtMostThirtyTwoSpotsTheRestUnseparated) {
  std::string spaces, content;
  for (int i = 0; i < 40; ++i) {
    spaces += " /C" + std::to_string(i) + " " + separation("Ink" + std::to_string(i), "0 0 0 0.5");
    content += "/C" + std::to_string(i) + " cs 1 scn " + std::to_string(i * 2) + " 0 2 10 re f\n";
  }
  // A repeated name and the special colorants take no plate either.
  spaces += " /D " + separation("Ink3", "1 0 0 0") + " /N " + separation("None", "0 0 0 0");
  content += "/D cs 1 scn 0 20 5 5 re f /N cs 1 scn 0 30 5 5 re f\n";
  const std::string pdf = PdfFixture::page_pdf(100, 50, "<< /ColorSpace <<" + spaces + " >> >>", content);
  const auto p = plates(bytes_of(pdf), 0, 72, {});
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(p->planes.size(), k_max_plates);
  EXPECT_EQ(p->inks.inks().size(), k_max_plates);
  ASSERT_EQ(p->unseparated.size(), 8u);
  EXPECT_EQ(p->unseparated.front(), "Ink32");
  EXPECT_EQ(p->unseparated.back(), "Ink39");
  // An unseparated spot prints through its alternate: 50 % black.
  EXPECT_NEAR(p->planes[3][std::size_t{49} * 100 + 79], 128, 1);
}

std::string icc_stream(const std::vector<std::uint8_t>& icc, int n) {
  return PdfFixture::stream("/N " + std::to_string(n), std::string(icc.begin(), icc.end()));
}

std::vector<std::uint8_t> file(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(Plates, TheOutputIntentGtsPdfxFirstAndUnusableOnesSkipped) {
  const auto swop = file("/usr/share/color/icc/ghostscript/default_cmyk.icc");
  const auto rgb = file("/usr/share/color/icc/ghostscript/default_rgb.icc");
  ASSERT_FALSE(swop.empty());
  ASSERT_FALSE(rgb.empty());
  // Objects 5 (an RGB profile), 6 (a CMYK one); the first intent is not GTS_PDFX.
  const std::string intents =
      "/OutputIntents [<< /S /GTS_PDFA1 /DestOutputProfile 6 0 R /OutputConditionIdentifier (A) >> "
      "<< /S /GTS_PDFX /DestOutputProfile 5 0 R /OutputConditionIdentifier (RGB) >> "
      "<< /S /GTS_PDFX /DestOutputProfile 6 0 R /OutputConditionIdentifier <FEFF0046006f00670072006100200001> "
      "/OutputCondition (" + std::string(200, 'c') + ") >>]";
  const std::string pdf = PdfFixture::page_pdf(50, 50, "<< >>", "0 0 0 1 k 0 0 10 10 re f", intents,
                                               {icc_stream(rgb, 3), icc_stream(swop, 4)});
  const auto p = plates(bytes_of(pdf), 0, 72, {});
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(p->conversion.kind, Conversion::Kind::output_intent);
  EXPECT_EQ(p->conversion.identifier, "Fogra");
  EXPECT_EQ(p->conversion.name, CmsConversion::from_bytes(swop)->description());
  auto doc = pdf::read::open_slice(bytes_of(pdf));
  ASSERT_TRUE(doc);
  const auto profile = output_intent_profile(*doc, 0);
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->icc, swop);
  EXPECT_EQ(profile->condition->size(), k_max_intent_text);

  // Only the RGB intent: skipped; with no fallback, the renderer's formulas.
  const std::string rgb_only = PdfFixture::page_pdf(
      50, 50, "<< >>", "0 0 0 1 k 0 0 10 10 re f", "/OutputIntents [<< /S /GTS_PDFX /DestOutputProfile 5 0 R >>]",
      {icc_stream(rgb, 3)});
  PlateOptions none;
  none.fallback.kind = FallbackProfile::Kind::none;
  const auto formulas = plates(bytes_of(rgb_only), 0, 72, none);
  ASSERT_TRUE(formulas) << formulas.error().text();
  EXPECT_EQ(formulas->conversion.kind, Conversion::Kind::device_formulas);
  EXPECT_EQ(formulas->cms, nullptr);
}

TEST(Plates, OutputIntentBoundsOnProfileSizeAndIntentCount) {
  const auto swop = file("/usr/share/color/icc/ghostscript/default_cmyk.icc");
  ASSERT_FALSE(swop.empty());
  const auto with_profile = [&](std::size_t size) {
    std::vector<std::uint8_t> padded = swop;
    padded.resize(size, 0);  // bytes past the profile's declared size are kept, not read
    return PdfFixture::page_pdf(20, 20, "<< >>", "0 0 0 1 k 0 0 10 10 re f",
                                "/OutputIntents [<< /S /GTS_PDFX /DestOutputProfile 5 0 R >>]", {icc_stream(padded, 4)});
  };
  const auto kind_of = [](const std::string& pdf) { return plates(bytes_of(pdf), 0, 9, {})->conversion.kind; };
  EXPECT_EQ(kind_of(with_profile(k_max_profile_bytes)), Conversion::Kind::output_intent);
  EXPECT_EQ(kind_of(with_profile(k_max_profile_bytes + 1)), Conversion::Kind::fallback);
  // The usable intent as the 16th dictionary counts, as the 17th it is not looked at.
  const auto nth = [&](std::size_t n) {
    std::string list;
    for (std::size_t i = 1; i < n; ++i) list += "<< /S /GTS_PDFX >> ";
    return PdfFixture::page_pdf(20, 20, "<< >>", "0 0 0 1 k 0 0 10 10 re f",
                                "/OutputIntents [" + list + "<< /S /GTS_PDFX /DestOutputProfile 5 0 R >>]",
                                {icc_stream(swop, 4)});
  };
  EXPECT_EQ(kind_of(nth(k_max_output_intents)), Conversion::Kind::output_intent);
  EXPECT_EQ(kind_of(nth(k_max_output_intents + 1)), Conversion::Kind::fallback);
}

TEST(Plates, WithoutOverprintEveryObjectKnocksOut) {
  const std::string res = "<< /ColorSpace << /S " + separation("Spot", "0 1 0 0") +
                          " >> /ExtGState << /OP << /OP true /op true /OPM 1 >> >> >>";
  const std::string content = "1 0 0 0 k 0 0 50 50 re f /OP gs /S cs 1 scn 10 10 20 20 re f 0 1 0 0 k 30 30 10 10 re f";
  const std::string pdf = PdfFixture::page_pdf(50, 50, res, content);
  PlateOptions knock;
  knock.overprint = false;
  const auto on = plates(bytes_of(pdf), 0, 72, {}), off = plates(bytes_of(pdf), 0, 72, knock);
  ASSERT_TRUE(on && off);
  const std::size_t under_spot = std::size_t{30} * 50 + 20, under_magenta = std::size_t{15} * 50 + 35;
  EXPECT_EQ(on->planes[0][under_spot], 255);
  EXPECT_EQ(off->planes[0][under_spot], 0);
  // OPM 1: the zero cyan of the magenta box leaves cyan alone; knocked out without overprint.
  EXPECT_EQ(on->planes[0][under_magenta], 255);
  EXPECT_EQ(off->planes[0][under_magenta], 0);
  EXPECT_EQ(on->planes[4][under_spot], 255);
}

TEST(Plates, SpotImagesAndShadingsReachTheirPlates) {
  // A 2 × 1 image in the spot (full, none) and an axial shading of it.
  const std::string res = "<< /ColorSpace << /S " + separation("Spot", "0 1 0 0") + " >> /XObject << /I 5 0 R >> "
                          "/Shading << /Sh << /ShadingType 2 /ColorSpace " + separation("Spot", "0 1 0 0") +
                          " /Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >> >>";
  const std::string image = PdfFixture::stream(
      "/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace " + separation("Spot", "0 1 0 0"),
      std::string("\xFF\x00", 2));
  const std::string content = "q 100 0 0 50 0 50 cm /I Do Q q 0 0 100 50 re W n /Sh sh Q";
  const std::string pdf = PdfFixture::page_pdf(100, 100, res, content, "", {image});
  const auto p = plates(bytes_of(pdf), 0, 72, {});
  ASSERT_TRUE(p) << p.error().text();
  ASSERT_EQ(p->inks.inks().size(), 5u);
  const auto& spot = p->planes[4];
  EXPECT_GE(spot[std::size_t{25} * 100 + 25], 250);  // the image's full half, resampled
  EXPECT_EQ(spot[std::size_t{25} * 100 + 75], 0);
  EXPECT_LT(spot[std::size_t{75} * 100 + 5], 30);     // the shading from none …
  EXPECT_GT(spot[std::size_t{75} * 100 + 95], 225);   // … to full
  EXPECT_EQ(p->planes[1][std::size_t{25} * 100 + 25], 0) << "a separated spot stays off the process plates";
}

// A colour filter that answers white for every colour and refuses pixels.
struct White final : pdf::raster::ColorFilter {
  std::optional<int> space(const pdf::raster::ColorSpaceSeen&) override { return 0; }
  bool color(int, std::span<const float>, std::span<float, 3> rgb) override {
    rgb[0] = rgb[1] = rgb[2] = 1;
    return true;
  }
  bool pixels(int, const std::uint8_t*, std::size_t, std::uint8_t*, std::size_t, std::size_t) override { return false; }
};

TEST(Plates, APlateOfASpotWithoutOneIsRefused) {
  const std::string pdf = PdfFixture::page_pdf(20, 20, "<< >>", "0 0 0 1 k 0 0 10 10 re f");
  auto doc = pdf::read::open_slice(bytes_of(pdf));
  ASSERT_TRUE(doc);
  White white;
  pdf::raster::RasterSettings settings;
  pdf::separations::PlateRequest request;
  EXPECT_FALSE(pdf::separations::plate(*doc, 0, white, request, settings)) << "no ink";
  request.inks = {{std::nullopt, "Elsewhere"}};
  EXPECT_FALSE(pdf::separations::plate(*doc, 0, white, request, settings));
  request.separated = {"Elsewhere"};
  const auto plane = pdf::separations::plate(*doc, 0, white, request, settings);
  ASSERT_TRUE(plane);
  ASSERT_EQ(plane->values.size(), 1u);
  EXPECT_EQ(plane->values[0].size(), 400u);
  request.inks = {{std::uint8_t{0}, {}}, {std::uint8_t{1}, {}}, {std::uint8_t{2}, {}}};
  EXPECT_EQ(pdf::separations::plate(*doc, 0, white, request, settings)->values.size(), 3u);
  request.inks.push_back({std::uint8_t{3}, {}});
  EXPECT_FALSE(pdf::separations::plate(*doc, 0, white, request, settings)) << "more inks than channels";
  request.inks = {{std::uint8_t{4}, {}}};
  EXPECT_FALSE(pdf::separations::plate(*doc, 0, white, request, settings));
}

// A luminosity soft mask of 50 % grey over a cyan fill: half the cyan on its plate, whatever the
// plate's film would make of the mask's own grey.
TEST(Plates, SoftMasksAreLuminositiesNotInk) {
  const std::string form = PdfFixture::stream(
      "/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Group << /S /Transparency /CS /DeviceGray >>",
      "0.5 g 0 0 50 50 re f");
  const std::string res = "<< /ExtGState << /M << /SMask << /S /Luminosity /G 5 0 R >> >> >> >>";
  const std::string pdf = PdfFixture::page_pdf(50, 50, res, "/M gs 1 0 0 0 k 0 0 50 50 re f", "", {form});
  const auto p = plates(bytes_of(pdf), 0, 72, {});
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_NEAR(p->planes[0][std::size_t{25} * 50 + 25], 128, 3);
  EXPECT_EQ(p->planes[3][std::size_t{25} * 50 + 25], 0) << "the mask's grey prints no black";
}

// A spot under a ramp of soft mask in Multiply, as a shadow or a feather is written: the renderer's
// 8-bit compositing of the mask leaves a level of ink on the process plates, which nothing paints
// and which stay empty. A white box in Difference over cyan makes magenta, yellow and black from
// empty tints: those plates keep what is rendered.
TEST(Plates, APlateNothingPaintsStaysEmptyUnlessABlendMakesInk) {
  const std::string ramp = PdfFixture::stream(
      "/Type /XObject /Subtype /Form /BBox [0 0 100 40] /Group << /S /Transparency /CS /DeviceGray >> "
      "/Resources << /Shading << /R << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >> >>",
      "/R sh");
  const std::string states =
      " /ExtGState << /M << /SMask << /S /Luminosity /G 5 0 R >> /BM /Multiply >>"
      " /D << /BM /Difference >> >> >>";
  const std::string res = "<< /ColorSpace << /S " + separation("Gold", "0 0.25 0.9 0.1") + " >>" + states;
  const auto max_of = [](const std::vector<std::uint8_t>& plane) { return *std::ranges::max_element(plane); };
  {
    const std::string pdf = PdfFixture::page_pdf(100, 40, res, "q /M gs /S cs 1 scn 0 0 100 40 re f Q", "", {ramp});
    const auto p = plates(bytes_of(pdf), 0, 72, {});
    ASSERT_TRUE(p) << p.error().text();
    ASSERT_EQ(p->planes.size(), 5u);
    EXPECT_GT(max_of(p->planes[4]), 200);
    for (std::size_t ink = 0; ink < 4; ++ink) EXPECT_EQ(max_of(p->planes[ink]), 0) << ink;
  }
  for (const bool difference : {false, true}) {
    SCOPED_TRACE(difference);
    const std::string box = difference ? "q /D gs 0 0 0 0 k 0 0 50 40 re f Q" : "q 0 0 0 0 k 0 0 50 40 re f Q";
    const std::string pdf = PdfFixture::page_pdf(100, 40, res, "1 0 0 0 k 0 0 100 40 re f " + box, "", {ramp});
    const auto p = plates(bytes_of(pdf), 0, 72, {});
    ASSERT_TRUE(p) << p.error().text();
    for (const std::size_t ink : {1, 2, 3}) EXPECT_EQ(max_of(p->planes[ink]), difference ? 255 : 0) << ink;
  }
}

// What discovery takes each space's colours to ink: tints of 0 ink nothing, Gray only Black, RGB
// any process ink, All everything; a mask's colours and Normal groups make no ink.
TEST(Discover, TheInksEachObjectMayPaint) {
  White filter;
  using Inked = std::array<bool, 4>;
  struct Row {
    const char* content;
    Inked process;
    bool all;
    std::vector<std::string> spots;
    bool blend;
  };
  const Row rows[] = {
      {"0 0.5 0 0 k 0 0 9 9 re f", {false, true, false, false}, false, {}, false},
      {"0.3 g 0 0 9 9 re f 1 g 0 0 9 9 re f", {false, false, false, true}, false, {}, false},
      {"1 0 0 rg 0 0 9 9 re f", {true, true, true, true}, false, {}, false},
      {"/S cs 0 scn 0 0 9 9 re f /T cs 0.5 scn 0 0 9 9 re f", {}, false, {"Two"}, false},
      {"/A cs 1 scn 0 0 9 9 re f", {true, true, true, true}, true, {}, false},
      {"/M gs 1 0 0 0 k 0 0 9 9 re f", {true, false, false, false}, false, {}, false},
      {"/D gs 1 0 0 0 k 0 0 9 9 re f", {true, false, false, false}, false, {}, true},
  };
  const std::string mask = PdfFixture::stream(
      "/Type /XObject /Subtype /Form /BBox [0 0 9 9] /Group << /S /Transparency /CS /DeviceGray >>",
      "0 0 1 0 k 0 0 9 9 re f");
  const std::string res = "<< /ColorSpace << /S " + separation("One", "1 0 0 0") + " /T " +
                          separation("Two", "0 1 0 0") + " /A " + separation("All", "1 1 1 1") +
                          " >> /ExtGState << /M << /SMask << /S /Luminosity /G 5 0 R >> >> /D << /BM /Exclusion >> >> >>";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.content);
    const std::string pdf = PdfFixture::page_pdf(10, 10, res, r.content, "", {mask});
    auto doc = pdf::read::open_slice(bytes_of(pdf));
    ASSERT_TRUE(doc);
    const auto found = pdf::separations::discover(*doc, 0, filter, [](const pdf::separations::SpotSeen&) {});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->process_inked, r.process);
    EXPECT_EQ(found->all_inked, r.all);
    EXPECT_EQ(std::vector<std::string>(found->spots_inked.begin(), found->spots_inked.end()), r.spots);
    EXPECT_EQ(found->ink_from_blend, r.blend);
  }
}

TEST(SpotLog, KeepsEachInkOnceAndAtMostItsBound) {
  SpotLog log;
  log.report("A", {1, 2, 3});
  log.report("A", {9, 9, 9});
  for (std::size_t i = 0; i < k_max_spot_log + 5; ++i) log.report("S" + std::to_string(i), {0, 0, 0});
  const auto got = log.take();
  ASSERT_EQ(got.size(), k_max_spot_log);
  EXPECT_EQ(got[0].second, (std::array<std::uint8_t, 3>{1, 2, 3}));
  EXPECT_TRUE(log.take().empty());
}

// The non-separable modes mix Cyan, Magenta and Yellow as one colour, take Black by their own
// rule and leave the spot Normal; Multiply is the control. Every plate against the fixture's own
// composition of each cell, within the renderer's 8-bit blending (its Saturation is up to 4.7
// levels off the formula).
TEST(Plates, BlendModesPrintAsTheirFormulasOnEveryPlate) {
  namespace blend = testing::blend;
  for (const std::string& mode : blend::k_modes) {
    const std::string pdf = blend::page(mode);
    const auto p = plates(bytes_of(pdf), 0, 72, {});
    ASSERT_TRUE(p) << p.error().text();
    blend::expect_plates(*p, mode, 5);
  }
}

}  // namespace
}  // namespace vt::prepress
