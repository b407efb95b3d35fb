// The separations preview up to the plate renderer: the spread's print PDF, the sheet area, the
// resolution clamp, positions and pixels of a sheet, and "ink.separations" with its refusals.
// Plates come from a renderer made here, which hands back fixed rasters and keeps the PDF it got.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/document.h"
#include "engine/cmd/prepress/prepress.h"
#include "engine/separations/separations.h"
#include "color/swatch.h"
#include "engine/tests/export/export_kit.h"
#include "prepress/tests/tiffsep.h"

namespace vt::engine {
namespace {

using base::json::Value;
using export_kit::Stage;
using export_kit::TempFile;
namespace sep = separations;

/// A renderer answering two-by-one plates (cyan 255 and 0, magenta 51 and 0, the rest empty) and
/// keeping the PDF it was given.
struct Fake {
  // Held by pointer and filled when the plates callback runs, so it stays an empty vector until a
  // separation has been asked for.
  std::shared_ptr<std::vector<std::uint8_t>> pdf = std::make_shared<std::vector<std::uint8_t>>();
  float ppi = 0;

  [[nodiscard]] std::shared_ptr<const sep::PlateSeams> seams() {
    auto s = std::make_shared<sep::PlateSeams>();
    // The callback captures this and writes both pdf and ppi through it, so the Fake has to
    // outlive every use of the seams it hands out.
    s->plates = [this](std::span<const std::uint8_t> bytes, float resolution,
                       const std::optional<color::OutputIntent>&) -> std::expected<sep::Plates, std::string> {
      // The span is only a view of the caller's bytes, so they are copied here for the test to
      // compare after the separation has returned.
      pdf->assign(bytes.begin(), bytes.end());
      ppi = resolution;
      return plates(resolution);
    };
    return s;
  }

  // Static, so that fake_sheet can build the same plates without a renderer.
  [[nodiscard]] static sep::Plates plates(float resolution) {
    sep::Plates p;
    p.width = 2;
    p.height = 1;
    p.ppi = resolution;
    // One raster per ink in the order cyan, magenta, yellow, black, one byte per pixel with 255 as
    // full ink. The first pixel totals 255 + 51 = 306, which is 306 * 100 / 255 = 120 %; the
    // second totals 0.
    p.rasters = {{255, 0}, {51, 0}, {0, 0}, {0, 0}};
    p.conversion = "device formulas";
    return p;
  }
};

/// A sheet of the fake plates whose measurements are fixed: the composite light blue, over the
/// limit only the first pixel.
sep::Sheet fake_sheet(float ppi, std::array<double, 2> origin) {
  auto s = std::make_shared<sep::PlateSeams>();
  // Three bytes per pixel, red first. Sheet::image returns four per pixel, so the expected images
  // below carry an added 255 after each triple.
  s->composite = [](const sep::Plates&) { return std::vector<std::uint8_t>{0, 200, 255, 255, 255, 255}; };
  // The flags hold one entry per pixel. The comparison is strict, in line with the first pixel's
  // 120 %: a limit of 119 flags it, a limit of 120 does not.
  s->above = [](const sep::Plates&, float limit) {
    return sep::Above{.flags = {limit < 120, false}, .count = limit < 120 ? 1u : 0u};
  };
  s->paint = [](const sep::Above& a, std::span<std::uint8_t> rgb, std::uint32_t bgr) {
    for (std::size_t i = 0; i < a.flags.size(); ++i)
      if (a.flags[i]) {
        // The colour's lowest byte goes to red and its third byte to blue, so 0x0000FF would paint
        // pure red.
        rgb[3 * i] = bgr & 0xFF;
        rgb[3 * i + 1] = (bgr >> 8) & 0xFF;
        rgb[3 * i + 2] = (bgr >> 16) & 0xFF;
      }
  };
  s->stats = [](const sep::Plates&) {
    // Each ink's numbers are its maximum, mean and area in percent, as the report test reads them
    // back: magenta's 20, 10 and 50 come from the values 51 and 0. The empty max_total_at is what
    // makes the report's "maxTotalAt" null.
    return sep::Stats{.inks = {{100, 50, 50}, {20, 10, 50}, {}, {}}, .max_total = 120, .max_total_at = {}};
  };
  s->regions = [](const sep::Plates&, const sep::Above& a) {
    // The region is in pixels. The report turns it into points, so one pixel at 144 ppi becomes
    // 0.5 wide.
    return a.count ? std::vector<sep::Region>{{.x = 0, .y = 0, .width = 1, .height = 1, .pixels = 1}}
                   : std::vector<sep::Region>{};
  };
  return sep::Sheet{.plates = Fake::plates(ppi), .spread = 1, .origin = origin, .warnings = {"w"}, .seams = s};
}

/// The program's renderer, keeping in `pdf` the print PDF it separates.
std::shared_ptr<const sep::PlateSeams> keeping_the_pdf(std::shared_ptr<std::string> pdf) {
  // Starts from a copy of the program's seams and replaces plates alone, so composite, coverage
  // and the other callbacks remain the real ones.
  auto seams = std::make_shared<sep::PlateSeams>(*sep::plate_seams());
  seams->plates = [pdf = std::move(pdf)](std::span<const std::uint8_t> bytes, float ppi,
                                         const std::optional<color::OutputIntent>& intent) {
    // Copies the bytes before passing the same span on, so the caller's string holds the PDF even
    // if the renderer then returns an error. The string is shared, which lets the test read it
    // through its own pointer after the separation.
    pdf->assign(bytes.begin(), bytes.end());
    return sep::plate_seams()->plates(bytes, ppi, intent);
  };
  return seams;
}

// Numbers below 9 rise to 9 and numbers above 300 fall to 300. Anything not finite gives 9, so
// positive infinity ends at the lower bound, not at 300 as a plain min and max would have it.
TEST(Separations, TheResolutionIsClampedNeverRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::vector<std::pair<float, float>> table{{5, 9}, {8.99f, 9}, {9, 9}, {72, 72}, {300, 300}, {400, 300},
                                                   {1000, 300}, {nan, 9}, {inf, 9}, {-inf, 9}};
  for (const auto& [in, out] : table) EXPECT_EQ(sep::clamp_ppi(in), out) << in;
}

// The two PDFs are compared byte for byte, so SOURCE_DATE_EPOCH is fixed before either is written;
// otherwise a date taken from the clock could differ between them. It is unset at the end so that
// later tests in the process do not inherit it.
TEST(Separations, TheSpreadsPrintPdfIsTheExportOfItsPagesWithBleed) {
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  Stage s(3);
  s.change([](doc::Document& d) { d.settings.bleed = {9, 9, 9, 9}; });
  // Starts at -5, inside the 9 point bleed but off the page, so the comparison includes artwork
  // that an export without bleed would cut.
  s.rect(1, {-5, -5, 100, 100});
  Fake fake;
  // Asks for 1000 ppi on purpose: the renderer must be handed the clamped 300.
  const auto sheet = sep::separate(s.doc(), s.cache(), 1, {}, 1000, fake.seams());
  ASSERT_TRUE(sheet) << sheet.error().text();
  EXPECT_EQ(fake.ppi, 300);
  // The export counts pages from 1 while separate() takes a spread index from 0, so page "2" is
  // the same spread as index 1 above.
  const std::string exported = s.export_pdf(Value{{"pages", "2"}, {"spreads", true}, {"bleed", true}});
  ASSERT_FALSE(exported.empty());
  EXPECT_EQ(std::string(fake.pdf->begin(), fake.pdf->end()), exported);
  EXPECT_EQ(sheet->spread, 1u);
  // The sheet begins at the corner of the bleed, 9 points left of and above the spread's own
  // origin.
  EXPECT_EQ(sheet->origin, (std::array<double, 2>{-9, -9}));
  ::unsetenv("SOURCE_DATE_EPOCH");
}

TEST(Separations, TheProgramsRendererSeparatesTheSpreadIntoPlates) {
  Stage s;
  // With no seams argument the program's own renderer is used, which the comparison of
  // sheet->seams with plate_seams() confirms further down.
  const auto sheet = sep::separate(s.doc(), s.cache(), 0, {}, 72);
  ASSERT_TRUE(sheet) << sheet.error().text();
  EXPECT_EQ(sheet->plates.ppi, 72);
  // Spot inks may add plates, so four is the least. The next check ties the number of rasters to
  // the ink list, because an ink's position in that list is used as the index of its raster.
  ASSERT_GE(sheet->plates.rasters.size(), 4u);
  EXPECT_EQ(sheet->plates.rasters.size(), sheet->plates.inks.inks().size());
  for (const auto& r : sheet->plates.rasters)
    EXPECT_EQ(r.size(), std::size_t{sheet->plates.width} * sheet->plates.height);
  EXPECT_GT(sheet->plates.width, 0u);
  // Without colour settings the built-in condition simulates the print.
  EXPECT_EQ(sheet->plates.conversion, "Coated FOGRA39 (fitted, plait-cms)");
  EXPECT_EQ(sheet->seams, sep::plate_seams());
  const auto image = sheet->image(std::nullopt, false, 0);
  EXPECT_EQ(image.size(), std::size_t{sheet->plates.width} * sheet->plates.height * 4);
  // The index is out of range here, and the message repeats it as given, counted from 0.
  const auto far = sep::separate(s.doc(), s.cache(), 2, {}, 72);
  ASSERT_FALSE(far);
  EXPECT_EQ(far.error().text(), "spread 2 does not exist");
}

// The spread's real plates end to end: a 40 % cyan, a 100 % black and a 140 % rich black area read
// those totals where the pointer would be, and every plate of the print PDF is Ghostscript's.
TEST(Separations, CoverageOfTheRealPlatesAndTheirReferenceSeparation) {
  Stage s(1);
  s.change([](doc::Document& d) {
    d.swatches_mut().push_back(color::Swatch::color("Cyan 40", color::Color::cmyk(0.4, 0, 0, 0)));
    d.swatches_mut().push_back(color::Swatch::color("Rich Black", color::Color::cmyk(0.4, 0, 0, 1)));
  });
  s.rect(0, {20, 20, 100, 100}, [](doc::Item& i) { i.fill.make_mut().swatch = "Cyan 40"; });
  // No callback, so the rectangle keeps the fill Stage::rect gives it; this is the area expected
  // to read 100 %.
  s.rect(0, {120, 20, 200, 100});
  s.rect(0, {20, 150, 100, 230}, [](doc::Item& i) { i.fill.make_mut().swatch = "Rich Black"; });
  auto pdf = std::make_shared<std::string>();
  const auto seams = keeping_the_pdf(pdf);
  const auto sheet = sep::separate(s.doc(), s.cache(), 0, {}, 72, seams);
  ASSERT_TRUE(sheet) << sheet.error().text();
  // Goes from spread points to a pixel: subtract the sheet's origin, then scale by ppi / 72, which
  // is 1 here. The cast drops the fraction, so a point falls in the pixel that contains it. A
  // position without coverage gives -1, which no expected total comes near.
  const auto total_at = [&](double x, double y) {
    const double k = sheet->plates.ppi / 72.0;
    const auto c = sheet->seams->coverage_at(sheet->plates, std::uint32_t((x - sheet->origin[0]) * k),
                                             std::uint32_t((y - sheet->origin[1]) * k), {});
    return c ? c->total : -1.0f;
  };
  EXPECT_NEAR(total_at(60, 60), 40, 0.5);
  EXPECT_NEAR(total_at(160, 60), 100, 0.5);
  EXPECT_NEAR(total_at(60, 190), 140, 0.5);
  EXPECT_NEAR(total_at(250, 300), 0, 0.5);

  const prepress::testing::Dir dir;
  // Separates the very PDF our renderer was given, at the same 72 ppi, so the planes have equal
  // pixel counts and can be compared directly.
  const auto theirs = prepress::testing::tiffsep(*pdf, dir, 72);
  ASSERT_EQ(theirs.size(), sheet->plates.rasters.size());
  for (const auto& [name, spot] : sheet->inks()) {
    SCOPED_TRACE(name);
    const auto it = theirs.find(name);
    ASSERT_NE(it, theirs.end());
    const auto& plane = sheet->plates.rasters[*sheet->ink(name)];
    ASSERT_EQ(it->second.ink.size(), plane.size());
    double ours = 0, reference = 0;
    for (std::size_t i = 0; i < plane.size(); ++i) ours += plane[i], reference += it->second.ink[i];
    // Dividing a sum of bytes by this gives the plate's mean in percent: a plate with half its
    // pixels at 255 comes to 50. The means are compared, not single pixels, so small differences
    // along edges stay within the tolerance of 1.
    const double n = double(plane.size()) * 255 / 100;
    EXPECT_NEAR(ours / n, reference / n, 1.0);
  }
  // Ghostscript's ink coverage is the share of the pixels each process ink touches: the report's
  // area.
  const TempFile file("print.pdf", *pdf);
  const auto inkcov = test_tools::run_command(fmt::format("gs -q -o - -sDEVICE=inkcov -r72 '{}'", file.path().string()));
  std::istringstream row(inkcov.out);
  std::array<double, 4> coverage{};
  // inkcov prints the shares in the order C, M, Y, K, the order in which the loop below numbers
  // the process inks. They run from 0 to 1, hence the factor of 100 against the report's
  // percentages.
  ASSERT_TRUE(row >> coverage[0] >> coverage[1] >> coverage[2] >> coverage[3]) << inkcov.out;
  const Value report = cmd::prepress::report(*sheet, std::nullopt);
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(report["inks"][k]["name"], std::string(prepress::process_name(prepress::Process(k))));
    EXPECT_NEAR(report["inks"][k]["area"].get<double>(), coverage[k] * 100, 0.5);
  }
}

// Two spots, a tint of one over the other, and a rich black of 220 %: "ink.separations"'s report
// on the real plates, each ink's mean and most against Ghostscript's plates of the same print PDF,
// and the pixels over a 200 % limit against those Ghostscript's plates total above it.
TEST(Separations, TheReportOnRealPlatesIsGhostscriptsWithAndWithoutALimit) {
  Stage s(1);
  s.change([](doc::Document& d) {
    for (const auto& [name, c] : {std::pair{"Gold", color::Color::cmyk(0, 0.3f, 0.9f, 0.1f)},
                                  std::pair{"Teal", color::Color::cmyk(0.9f, 0, 0.4f, 0)}}) {
      auto swatch = color::Swatch::color(name, c);
      // The swatch is built as an ordinary colour and turned into a spot afterwards. This must
      // happen before the push_back, which moves the swatch away.
      std::get<color::SwatchColor>(swatch.value).color_type = color::ColorType::spot;
      d.swatches_mut().push_back(std::move(swatch));
    }
    d.swatches_mut().push_back(color::Swatch::color("Rich Black", color::Color::cmyk(0.4f, 0.4f, 0.4f, 1)));
  });
  s.rect(0, {20, 20, 100, 100}, [](doc::Item& i) { i.fill.make_mut().swatch = "Gold"; });
  s.rect(0, {60, 60, 140, 140}, [](doc::Item& i) {
    i.fill.make_mut().swatch = "Teal";
    i.fill.make_mut().tint = 0.6f;
  });
  s.rect(0, {160, 200, 240, 280}, [](doc::Item& i) { i.fill.make_mut().swatch = "Rich Black"; });
  auto pdf = std::make_shared<std::string>();
  const auto seams = keeping_the_pdf(pdf);
  const auto sheet = sep::separate(s.doc(), s.cache(), 0, {}, 72, seams);
  ASSERT_TRUE(sheet) << sheet.error().text();
  const prepress::testing::Dir dir;
  const auto theirs = prepress::testing::tiffsep(*pdf, dir, 72);
  ASSERT_TRUE(theirs.contains("Gold") && theirs.contains("Teal"));
  const Value plain = cmd::prepress::report(*sheet, std::nullopt);
  // Without a limit the key is left out altogether, not written as null or zero.
  EXPECT_FALSE(plain.contains("overLimit"));
  std::size_t inks = 0;
  for (const auto& ink : plain["inks"]) {
    const std::string name = ink["name"].get<std::string>();
    SCOPED_TRACE(name);
    const auto it = theirs.find(name);
    ASSERT_NE(it, theirs.end());
    const auto& plane = it->second.ink;
    double sum = 0, most = 0;
    for (const std::uint8_t v : plane) sum += v, most = std::max(most, double(v));
    // A byte mean times 100 / 255 is a percentage. The mean has to agree within 0.2, while the
    // maximum, which depends on a single pixel, is allowed 1.0.
    EXPECT_NEAR(ink["mean"].get<double>(), sum / double(plane.size()) * 100 / 255, 0.2);
    EXPECT_NEAR(ink["max"].get<double>(), most * 100 / 255, 1.0);
    EXPECT_EQ(ink["spot"].get<bool>(), name == "Gold" || name == "Teal");
    ++inks;
  }
  // Each reported ink was found among the reference plates above, so equal counts also rule out a
  // reference plate that the report leaves out.
  EXPECT_EQ(inks, theirs.size());
  // Over 200 %: the rich black alone (the spots overlap at 160 %).
  const Value limited = cmd::prepress::report(*sheet, 200.0f);
  std::size_t above = 0;
  const std::size_t n = theirs.begin()->second.ink.size();
  for (std::size_t px = 0; px < n; ++px) {
    double total = 0;
    for (const auto& [name, t] : theirs) total += t.ink[px];
    // Strictly over, as in the report. The rich black has bytes near 102 + 102 + 102 + 255 = 561,
    // which is 220 %.
    above += total * 100 / 255 > 200 ? 1 : 0;
  }
  // The rectangle is 80 by 80 points and one point is one pixel at 72 ppi, so 6400 pixels are
  // expected. The report may differ from that by one in a hundred, here 64.
  EXPECT_EQ(above, 80u * 80u);
  EXPECT_NEAR(limited["overLimit"]["pixels"].get<double>(), double(above), double(above) / 100);
  ASSERT_EQ(limited["overLimit"]["regions"].size(), 1u);
  const Value& region = limited["overLimit"]["regions"][0];
  EXPECT_NEAR(region["width"].get<double>(), 80, 1);
  EXPECT_NEAR(region["height"].get<double>(), 80, 1);
}

// The over-limit regions of real plates beside scipy's labelling of the pixels Ghostscript's plates
// of the same print PDF total over the limit: two squares meeting only at a corner are two areas,
// an L of two overlapping rectangles is one, a paper bar across a bar cuts it in two, and a 60 %
// tint of the rich black stays under the limit.
TEST(Separations, TheOverLimitRegionsAreScipysLabelsOfGhostscriptsPlates) {
  Stage s(1);
  s.change([](doc::Document& d) {
    d.swatches_mut().push_back(color::Swatch::color("Rich Black", color::Color::cmyk(0.6f, 0.5f, 0.5f, 1)));
  });
  // The swatch totals 60 + 50 + 50 + 100 = 260 %. Full strength is over the 200 % limit, while the
  // 60 % tint used at the end comes to 156 %.
  const auto rich = [](doc::Item& i) { i.fill.make_mut().swatch = "Rich Black"; };
  s.rect(0, {20, 20, 60, 60}, rich);
  // Shares only the point (60, 60) with the square before it. Scipy's default labelling joins
  // pixels along edges and not across corners, so the two stay apart, and the report has to follow
  // the same rule.
  s.rect(0, {60, 60, 100, 100}, rich);
  s.rect(0, {150, 20, 170, 120}, rich);
  s.rect(0, {150, 100, 260, 120}, rich);
  s.rect(0, {20, 200, 260, 230}, rich);
  // Drawn after the bar and taller than it, so it clears the ink across the full height and leaves
  // pieces 110 and 120 points wide.
  s.rect(0, {130, 190, 140, 240}, [](doc::Item& i) { i.fill.make_mut().swatch = std::string(color::k_paper_swatch); });
  s.rect(0, {20, 300, 100, 380}, [](doc::Item& i) {
    i.fill.make_mut().swatch = "Rich Black";
    i.fill.make_mut().tint = 0.6f;
  });
  auto pdf = std::make_shared<std::string>();
  const auto seams = keeping_the_pdf(pdf);
  const auto sheet = sep::separate(s.doc(), s.cache(), 0, {}, 72, seams);
  ASSERT_TRUE(sheet) << sheet.error().text();
  const prepress::testing::Dir dir;
  const auto theirs = prepress::testing::tiffsep(*pdf, dir, 72);
  ASSERT_FALSE(theirs.empty());
  const std::uint32_t width = theirs.begin()->second.width, height = theirs.begin()->second.height;
  // Both sizes must match before positions are compared, since the labels' pixel coordinates are
  // later converted with our own sheet's origin and resolution.
  ASSERT_EQ(width, sheet->plates.width);
  ASSERT_EQ(height, sheet->plates.height);
  // One byte per pixel, row after row, which is the layout the script reads back as (height,
  // width). Scipy treats zero as background.
  std::string over(std::size_t{width} * height, '\0');
  for (std::size_t px = 0; px < over.size(); ++px) {
    double total = 0;
    for (const auto& [name, t] : theirs) total += t.ink[px];
    over[px] = total * 100 / 255 > 200 ? 1 : 0;
  }
  const TempFile mask("over.raw", over);
  // Each label's size and bounds (x, y, width, height), in scipy's order: by its first pixel in
  // row-scan order, as the report orders areas of equal size.
  const std::string program = fmt::format(R"PY(
import numpy, scipy.ndimage
over = numpy.fromfile('{}', dtype=numpy.uint8).reshape({}, {})
labels, n = scipy.ndimage.label(over)
sizes = numpy.bincount(labels.ravel())
for k, box in enumerate(scipy.ndimage.find_objects(labels), start=1):
    print(sizes[k], box[1].start, box[0].start, box[1].stop - box[1].start, box[0].stop - box[0].start)
)PY",
                                          mask.path().string(), height, width);
  // find_objects gives the row slice first and the column slice second, so the script prints
  // box[1] as x and width, and box[0] as y and height.
  const auto lines = test_tools::python_lines(program);
  struct Label {
    std::uint64_t pixels;
    double x, y, width, height;
  };
  std::vector<Label> labels;
  for (const std::string& line : lines) {
    std::istringstream row(line);
    Label l{};
    ASSERT_TRUE(row >> l.pixels >> l.x >> l.y >> l.width >> l.height) << line;
    labels.push_back(l);
  }
  // Two squares, the L and the two halves of the bar. Asserting the number first keeps a Python
  // failure from looking like a wrong report.
  ASSERT_EQ(labels.size(), 5u) << "scipy did not run, or the fixture is not what it says";
  // Largest first. The sort has to be stable because the two squares tie at 40 * 40 = 1600 pixels,
  // and their scan order must survive to match the report's.
  std::stable_sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.pixels > b.pixels; });
  const Value report = cmd::prepress::report(*sheet, 200.0f);
  const Value& regions = report["overLimit"]["regions"];
  ASSERT_EQ(regions.size(), labels.size()) << regions.dump();
  for (std::size_t k = 0; k < labels.size(); ++k) {
    SCOPED_TRACE(k);
    // The report gives positions in spread points, so the label's pixel corner is converted.
    // Widths and heights need no conversion because a pixel is one point at 72 ppi.
    const auto at = sheet->to_spread(labels[k].x, labels[k].y);
    EXPECT_NEAR(regions[k]["x"].get<double>(), at[0], 1);
    EXPECT_NEAR(regions[k]["y"].get<double>(), at[1], 1);
    EXPECT_NEAR(regions[k]["width"].get<double>(), labels[k].width, 1);
    EXPECT_NEAR(regions[k]["height"].get<double>(), labels[k].height, 1);
  }
}

// The third bleed value is the inside edge and the fourth the outside. With facing pages the outer
// edges are the far left and far right, so two 300 point pages with 9 outside span -9 to 609, and
// the inside value does not show.
TEST(Separations, TheSheetAreaTakesInsideAndOutsideBleedByPageSide) {
  Stage s(1);
  s.change([](doc::Document& d) {
    d.settings.bleed = {9, 9, 0, 9};
    doc::Spread& spread = d.spreads.make_mut().at(0).make_mut();
    spread.pages.push_back(spread.pages[0]);
    spread.pages[0].side = doc::PageSide::left;
    spread.pages[1].side = doc::PageSide::right;
    // Runs once the pages and their sides are set: the copied page has to be placed beside the
    // first for the 600 point width expected below.
    spread.relayout();
  });
  EXPECT_EQ(sep::sheet_area(s.doc(), 0), (geom::Rect{-9, -9, 609, 409}));
  s.change([](doc::Document& d) {
    // A negative bleed and a NaN both count as 0, so the area keeps the page's 0 to 400 in height.
    // A lone right page has its inside edge on the left: 4 there and 9 on the right give -4 to
    // 309.
    d.settings.bleed = {-3, std::nan(""), 4, 9};
    doc::Spread& spread = d.spreads.make_mut().at(0).make_mut();
    spread.pages.pop_back();
    spread.pages[0].side = doc::PageSide::right;
    spread.relayout();
  });
  EXPECT_EQ(sep::sheet_area(s.doc(), 0), (geom::Rect{-4, 0, 309, 400}));
}

TEST(Separations, InksPositionsAndPixelsOfASheet) {
  const sep::Sheet sheet = fake_sheet(144, {-9, -4});
  // Ink names match whatever their case and give the raster's index; a name the sheet lacks gives
  // nullopt, not an error.
  EXPECT_EQ(sheet.ink("MAGENTA"), 1u);
  EXPECT_EQ(sheet.ink("bLaCk"), 3u);
  EXPECT_EQ(sheet.ink("Pantone 185 C"), std::nullopt);
  EXPECT_EQ(sheet.inks(), (std::vector<std::pair<std::string, bool>>{
                              {"Cyan", false}, {"Magenta", false}, {"Yellow", false}, {"Black", false}}));
  // At 144 ppi a pixel is half a point: -9 + 10 / 2 = -4 and -4 + 3 / 2 = -2.5.
  EXPECT_EQ(sheet.to_spread(10, 3), (std::array<double, 2>{-4, -2.5}));
  // A plate as grey, ink dark; past the last plate the composite.
  EXPECT_EQ(sheet.image(1, false, 0), (std::vector<std::uint8_t>{204, 204, 204, 255, 255, 255, 255, 255}));
  const std::vector<std::uint8_t> composite{0, 200, 255, 255, 255, 255, 255, 255};
  EXPECT_EQ(sheet.image(9, false, 0), composite);
  // A NaN limit turns the highlight off and leaves the composite in colour, not in grey.
  EXPECT_EQ(sheet.image(std::nullopt, true, std::numeric_limits<float>::quiet_NaN()), composite);
  // The limit shown: grey (77 r + 150 g + 29 b) / 256, the pixels over it red.
  EXPECT_EQ(sheet.image(std::nullopt, true, 200), (std::vector<std::uint8_t>{146, 146, 146, 255, 255, 255, 255, 255}));
  EXPECT_EQ(sheet.image(std::nullopt, true, 100), (std::vector<std::uint8_t>{230, 40, 40, 255, 255, 255, 255, 255}));
  // The first pixel's total, 306, is 120 %: over a limit just below it, not over 120 itself.
  EXPECT_EQ(sheet.image(std::nullopt, true, 119.99f), sheet.image(std::nullopt, true, 100));
  EXPECT_EQ(sheet.image(std::nullopt, true, 120), sheet.image(std::nullopt, true, 200));
  EXPECT_EQ(sheet.grey_image(std::nullopt), sheet.image(std::nullopt, true, 200));
  // The highlight is the sheet's own rule on its plates, whatever renderer made them.
  sep::Sheet bare = sheet;
  // Works on a copy with no callbacks at all, so the red pixel cannot come from the fixture's own
  // above or paint.
  bare.seams = nullptr;
  EXPECT_EQ(bare.image(std::nullopt, true, 100), (std::vector<std::uint8_t>{230, 40, 40, 255, 255, 255, 255, 255}));
}

TEST(Separations, TheFirstTotalOverALimitIsStrictlyAboveItInPercent) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // One more than the largest 32-bit total, so comparing a total with it can never succeed. This
  // is why the result is 64 bits wide.
  constexpr std::uint64_t none = std::uint64_t{1} << 32;
  // Totals 306, 765 and 1020 are 120, 300 and 400 % exactly; 1 is 0.39 %.
  const std::vector<std::pair<float, std::uint64_t>> table{
      {0, 1},      {-5, 1},       {0.39f, 1},   {0.4f, 2},    {119.99f, 306},    {120, 307},
      {299.9f, 765}, {300, 766},  {300.2f, 766}, {300.5f, 767}, {400, 1021},   {nan, none},
      {inf, none}, {-inf, none},  {std::numeric_limits<float>::max(), none}};
  // The result is the smallest whole total above limit * 255 / 100: 300.5 gives 766.275 and so
  // 767, while 120 gives exactly 306 and so 307. A negative limit still starts at 1, so bare paper
  // is never over; a limit that is not finite matches nothing.
  for (const auto& [limit, first] : table) EXPECT_EQ(sep::first_over(limit), first) << limit;
}

TEST(Separations, InkTotalsAddThePlatesAndBoundEachTotal) {
  sep::Plates p;
  p.width = 3;
  p.height = 2;
  // Totals 0 10 20 / 20 10 200; the second plate is one value short.
  p.rasters = {{0, 10, 0, 20, 0, 200}, {0, 0, 20, 0, 10}};
  const sep::InkTotals t = sep::InkTotals::of(p);
  // A value missing from a short plate counts as 0, so the last pixel keeps the first plate's 200.
  EXPECT_EQ(t.totals, (std::vector<std::uint32_t>{0, 10, 20, 20, 10, 200}));
  // The table is indexed by total, from 0 to the largest present, which takes 201 entries. It is
  // asserted because the lines below index up to 200.
  ASSERT_EQ(t.where.size(), 201u);
  using B = sep::InkTotals::Bounds;
  // Bounds are x0, y0, x1, y1 with the far edges exclusive. Total 10 occurs at (1, 0) and (1, 1),
  // giving columns 1 to 2 and rows 0 to 2.
  EXPECT_EQ(t.where[10], (B{1, 0, 2, 2}));
  EXPECT_EQ(t.where[20], (B{0, 0, 3, 2}));
  EXPECT_EQ(t.where[200], (B{2, 1, 3, 2}));
  EXPECT_GE(t.where[5].x0, t.where[5].x1) << "no pixel totals 5";
  // The range leaves out its upper end, so this covers total 0 alone, and 11 to 20 below finds
  // nothing although 20 occurs.
  EXPECT_EQ(t.between(0, 1), (B{0, 0, 1, 1}));
  EXPECT_EQ(t.between(1, 11), (B{1, 0, 2, 2}));
  // An upper end past the table is cut to it, while a range that lies wholly beyond it gives
  // nullopt, as do plates without pixels.
  EXPECT_EQ(t.between(150, 1u << 20), (B{2, 1, 3, 2}));
  EXPECT_EQ(t.between(11, 20), std::nullopt);
  EXPECT_EQ(t.between(300, 400), std::nullopt);
  EXPECT_EQ(sep::InkTotals::of(sep::Plates{}).between(0, 10), std::nullopt);
}

TEST(Separations, TheReportInPercentAndSpreadPoints) {
  const sep::Sheet sheet = fake_sheet(144, {-9, -4});
  const Value plain = cmd::prepress::report(sheet, std::nullopt);
  EXPECT_FALSE(plain.contains("overLimit"));
  EXPECT_TRUE(plain["maxTotalAt"].is_null());
  EXPECT_EQ(plain["inks"][1], (Value{{"area", 50.0}, {"max", 20.0}, {"mean", 10.0}, {"name", "Magenta"}, {"spot", false}}));
  EXPECT_EQ(plain["dpi"], 144.0);
  EXPECT_EQ(plain["width"], 2);
  EXPECT_EQ(plain["spread"], 1);
  EXPECT_EQ(plain["warnings"], Value::array({"w"}));
  const Value limited = cmd::prepress::report(sheet, 100.0f);
  // One pixel over the limit becomes a region half a point wide and high, placed at the sheet's
  // origin of (-9, -4).
  EXPECT_EQ(limited["overLimit"],
            (Value{{"limit", 100.0},
                   {"pixels", 1},
                   {"regions", Value::array({Value{{"height", 0.5}, {"width", 0.5}, {"x", -9.0}, {"y", -4.0}}})}}));
}

TEST(Separations, TheCommandRefusesItsParametersInOrder) {
  Stage s(4);
  const auto refused = [&](const Value& params) {
    // Folds both outcomes into one string, so a row can expect either the full error text or
    // "answered".
    const auto r = s.session.execute("ink.separations", params);
    return r ? std::string("answered") : r.error().text();
  };
  const std::string pre = "invalid parameters for `ink.separations`: ";
  // Pages count from 1 to the stage's 4. The row with both a bad page and a bad dpi must name the
  // page, which fixes the order of the checks. Resolutions that clamp_ppi would pull into range
  // are refused here, and null counts as a parameter left out.
  const std::vector<std::pair<Value, std::string>> table{
      {Value{{"page", 0}}, pre + "bad page 0"},
      {Value{{"page", 2.5}}, pre + "bad page 2.5"},
      {Value{{"page", "2"}}, pre + R"(bad page "2")"},
      {Value{{"page", 5}}, pre + "bad page 5"},
      {Value{{"page", 5}, {"dpi", 1}}, pre + "bad page 5"},
      {Value{{"dpi", 8.99}}, pre + "`dpi`: 9–300"},
      {Value{{"dpi", 300.5}}, pre + "`dpi`: 9–300"},
      {Value{{"dpi", "72"}}, pre + "`dpi`: 9–300"},
      {Value{{"inkLimit", -1}}, pre + "`inkLimit`: a percentage"},
      {Value{{"inkLimit", "300"}}, pre + "`inkLimit`: a percentage"},
      {Value{{"standard", "x9"}}, pre + "unknown standard `x9` (none, x4, a2b)"},
      {Value{{"flatten", "extreme"}}, ""},
      // Accepted and separated.
      {Value{{"page", 4}, {"dpi", 9}}, "answered"},
      // PDF/X-1a separates its flattened print PDF.
      {Value{{"dpi", 300}, {"inkLimit", 0}, {"standard", "x1a"}}, "answered"},
      {Value{{"page", nullptr}, {"dpi", nullptr}, {"inkLimit", nullptr}}, "answered"},
  };
  for (const auto& [params, text] : table) {
    const std::string got = refused(params);
    // An empty expectation asks only for a parameter refusal, leaving the wording after the prefix
    // open.
    if (text.empty())
      EXPECT_TRUE(got.starts_with(pre)) << params.dump() << ": " << got;
    else
      EXPECT_EQ(got, text) << params.dump();
  }
}

}  // namespace
}  // namespace vt::engine
