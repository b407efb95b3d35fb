// Paint end to end through `mutool trace` of the exported page: overprint, ink colour spaces,
// stroke kinds, the gap colour, arrowheads, PDF/A without CMYK, DefaultRGB under PDF/X-4 and
// shared objects.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

#include "color/swatch.h"
#include "pdf/tests/export_fixtures.h"
#include "pdf/tests/paint_fixtures.h"

namespace vt::pdf {
namespace {

using namespace test_export;
using namespace test_paint;

// Names layer 1 outright, which suits the documents made by document(). Items put into
// paint_document take the id of that document's first layer instead.
doc::Item line_item(std::uint64_t id, geom::Point a, geom::Point b) {
  auto it = doc::Item::make(doc::ItemId{id}, doc::LayerId{1}, doc::Shape::graphic_line, geom::shapes::line(a, b));
  it.stroke.make_mut().swatch = "[Black]";
  return it;
}

// EXPECT is used because ASSERT can't return from a function with a result. After a failed export
// the trace still runs, so read the error text first when several checks fail together.
std::string traced(const doc::Document& d, PdfOptions o = {}) {
  auto e = run(d, o, drawing());
  EXPECT_TRUE(e.report) << (e.report ? "" : e.report.error().text());
  return trace(e.pdf());
}

// Black overprints by itself only at full tint; at 0.99 it knocks out like other colours. The
// count of fills shows that the item was painted in both passes, so a missing overprint isn't just
// a missing item.
TEST(PaintTrace, BlackOverprintFromFullTint) {
  for (float t : {1.0f, 0.99f}) {
    SCOPED_TRACE(t);
    auto item = rect(1, {10, 10, 60, 60});
    item.fill.make_mut().tint = t;
    const std::string out = traced(document(1, {item}));
    EXPECT_EQ(count(out, "op=\"1\" opm=\"1\""), t == 1.0f ? 1U : 0U) << out;
    EXPECT_EQ(count(out, "<fill_path"), 1U);
  }
  // Asked for under PDF/A: left out, with the warning.
  auto item = rect(1, {10, 10, 60, 60}, "Red");
  item.fill.make_mut().overprint = true;
  auto d = document(1, {item});
  // The item refers to Red by name, so the swatch can be added after the document is built, as
  // long as it is there before the export.
  d.swatches.make_mut().push_back(color::Swatch::color("Red", color::Color::rgb(1, 0, 0)));
  PdfOptions a;
  a.standard = Standard::pdf_a2b;
  auto e = run(d, a, drawing());
  ASSERT_TRUE(e.report);
  EXPECT_EQ(count(trace(e.pdf()), "op=\"1\""), 0U);
  EXPECT_NE(std::find(e.report->warnings.begin(), e.report->warnings.end(), "PDF/A: overprint was left out"),
            e.report->warnings.end());
}

// Covers process black, a CMYK swatch, a spot, registration and a gradient in one page, each with
// a stroke in Proc, so that fills and strokes are both converted.
TEST(PaintTrace, PdfAHoldsNoCmyk) {
  auto d = paint_document();
  d.swatches.make_mut().push_back(
      gradient("Inks", {stop(0, color::Color::cmyk(1, 0, 0, 0), "Proc"), stop(1, kGold, "Gold")}));
  auto& items = d.spreads.make_mut()[0].make_mut().items;
  for (auto [id, swatch] : {std::pair<std::uint64_t, const char*>{1, "[Black]"}, {2, "Proc"}, {3, "Gold"},
                            {4, "[Registration]"}, {5, "Inks"}}) {
    // Boxes are 8 wide and start 10 apart, so they don't overlap: item 1 spans 10 to 18, item 2
    // spans 20 to 28.
    auto it = rect(id, {10.0 * double(id), 10, 10.0 * double(id) + 8, 60}, swatch);
    it.stroke = doc::Stroke{};
    it.stroke.make_mut().swatch = "Proc";
    it.layer = d.layers.front().id;
    items.emplace_back(std::move(it));
  }
  PdfOptions a;
  a.standard = Standard::pdf_a2b;
  const std::string out = traced(d, a);
  // Only the reader's own default spaces name CMYK.
  EXPECT_EQ(count(out, "CMYK"), 1U) << out;
  EXPECT_NE(out.find("cmyk=\"DeviceCMYK\""), std::string::npos);
  // Spots and registration keep their Separation under PDF/A, and only the alternate space changes
  // to RGB.
  EXPECT_NE(out.find("Separation(DeviceRGB,Gold)"), std::string::npos);
  EXPECT_NE(out.find("Separation(DeviceRGB,All)"), std::string::npos);
  EXPECT_EQ(count(out, "<fill_shade"), 1U);
}

TEST(PaintTrace, InkColourSpaces) {
  auto d = paint_document();
  d.swatches.make_mut().push_back(gradient("TwoSpots", {stop(0, kGold, "Gold"), stop(1, kBrass, "Brass")}));
  auto gold = rect(1, {10, 10, 60, 60}, "Gold50");
  auto reg = rect(2, {70, 10, 120, 60}, "[Registration]");
  auto two = rect(3, {130, 10, 180, 60}, "TwoSpots");
  for (auto* it : {&gold, &reg, &two}) it->layer = d.layers.front().id;
  auto& items = d.spreads.make_mut()[0].make_mut().items;
  // Copies the items, so their layers have to be set before this loop.
  for (auto* it : {&gold, &reg, &two}) items.emplace_back(*it);
  const std::string out = traced(d);
  // The tint is written from its byte: 0.5 becomes 128, and 128 / 255 is .502 and not .5.
  EXPECT_NE(out.find("colorspace=\"Separation(DeviceCMYK,Gold)\" color=\".502\""), std::string::npos) << out;
  EXPECT_NE(out.find("colorspace=\"Separation(DeviceCMYK,All)\" color=\"1\""), std::string::npos);
  EXPECT_NE(out.find("<fill_shade alpha=\"1\" transform=\"1 0 0 1 0 0\" pattern_matrix=\"1 0 0 1 0 0\" "
                     "colorspace=\"DeviceN(2,DeviceCMYK,Gold,Brass)\""),
            std::string::npos);
  auto e = run(d, {}, drawing());
  // Rewritten with streams unpacked and no object streams, so the names can be searched for as
  // plain text.
  const std::string qdf = test_pdf::qpdf(e.pdf(), "--qdf --object-streams=disable");
  EXPECT_NE(qdf.find("/DeviceN"), std::string::npos);
  EXPECT_EQ(qdf.find("/NChannel"), std::string::npos);
  EXPECT_EQ(qdf.find("/Process"), std::string::npos);
  // qpdf exits with a status other than 0 for warnings as well as errors. The temporary file
  // object lives until the whole expression ends, so it outlasts the command.
  EXPECT_EQ(test_tools::run_command("qpdf --check " + test_pdf::TempFile(e.pdf()).path() + " >/dev/null").status, 0);
}

// The trace gives PDF's own numbers: caps 0 butt, 1 round, 2 projecting; joins 0 miter, 1 round, 2
// bevel. An aligned stroke on a closed path is drawn at twice its weight, 4 becoming 8, and
// clipped so that one half remains. An open path has no inside, so it keeps weight 4 and gets no
// clip.
TEST(PaintTrace, StrokeKinds) {
  struct Case {
    const char* label;
    doc::StrokeType::Kind kind;
    doc::StrokeAlign align;
    bool closed;
    double weight, miter;
    std::vector<std::string> want;
    // Kept last with defaults so that rows which don't test joins or caps can leave them out.
    doc::Join join = doc::Join::miter;
    doc::Cap cap = doc::Cap::butt;
  };
  // PDF repeats an odd dash array with dashes and gaps swapped, and writing 3 2 1 twice spells out
  // the same pattern. The dotted row uses dashes of length 0, which round caps turn into dots as
  // wide as the stroke, 2, with centres 4 apart.
  const Case cases[] = {
      {"dashed, odd pattern written twice", doc::StrokeType::Dashed{{3, 2, 1}}, doc::StrokeAlign::center, false, 1, 4,
       {"dash=\"3 2 1 3 2 1\"", "linecap=\"2,2,2\"", "linejoin=\"2\""}, doc::Join::bevel, doc::Cap::projecting},
      {"dotted: round caps whatever the stroke's", doc::StrokeType::Dotted{}, doc::StrokeAlign::center, false, 2, 4,
       {"dash=\"0 4\"", "linecap=\"1,1,1\"", "linewidth=\"2\"", "linejoin=\"1\""}, doc::Join::round,
       doc::Cap::projecting},
      {"solid, defaults", doc::StrokeType::Solid{}, doc::StrokeAlign::center, false, 1, 4,
       {"linecap=\"0,0,0\"", "linejoin=\"0\"", "miterlimit=\"4\""}},
      {"inside on a closed path", doc::StrokeType::Solid{}, doc::StrokeAlign::inside, true, 4, 4,
       {"linewidth=\"8\""}},
      {"inside on an open path", doc::StrokeType::Solid{}, doc::StrokeAlign::inside, false, 4, 4,
       {"linewidth=\"4\""}},
      {"outside on a closed path", doc::StrokeType::Solid{}, doc::StrokeAlign::outside, true, 4, 4,
       {"linewidth=\"8\"", "<clip_path winding=\"eofill\""}},
      {"miter limit held to 1", doc::StrokeType::Solid{}, doc::StrokeAlign::center, true, 1, 0.5, {"miterlimit=\"1\""}},
      {"miter limit NaN", doc::StrokeType::Solid{}, doc::StrokeAlign::center, true, 1, std::nan(""),
       {"miterlimit=\"1\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto it = c.closed ? rect(1, {10, 10, 110, 60}, "[None]") : line_item(1, {10, 10}, {150, 80});
    // Resets everything, including the swatch that line_item set, so both shapes start from the
    // same default stroke and differ only in the fields below.
    it.stroke = doc::Stroke{};
    doc::Stroke& stroke = it.stroke.make_mut();
    stroke.kind.kind = c.kind;
    stroke.align = c.align;
    stroke.weight = c.weight;
    stroke.miter_limit = c.miter;
    stroke.join = c.join;
    stroke.cap = c.cap;
    const std::string out = traced(document(1, {it}));
    EXPECT_EQ(count(out, "<stroke_path"), 1U) << out;
    for (const auto& w : c.want) EXPECT_NE(out.find(w), std::string::npos) << w << "\n" << out;
    // The sheet's bleed clip, and the alignment clip on a closed path.
    EXPECT_EQ(count(out, "<clip_path"), c.align != doc::StrokeAlign::center && c.closed ? 2U : 1U);
  }
}

// The gap colour is a solid stroke laid under the dashes, so it must come first or it would cover
// them. With an inside alignment only the dashed stroke is written.
TEST(PaintTrace, GapColourStrokedFirstUnlessAligned) {
  for (auto align : {doc::StrokeAlign::center, doc::StrokeAlign::inside}) {
    SCOPED_TRACE(int(align));
    auto d = paint_document();
    auto it = rect(1, {10, 10, 110, 60}, "[None]");
    it.stroke = doc::Stroke{};
    doc::Stroke& stroke = it.stroke.make_mut();
    stroke.kind.kind = doc::StrokeType::Dashed{{6, 3}};
    stroke.gap_swatch = "Red";
    stroke.align = align;
    stroke.weight = 2;
    it.layer = d.layers.front().id;
    d.spreads.make_mut()[0].make_mut().items.emplace_back(it);
    const std::string out = traced(d);
    if (align == doc::StrokeAlign::center) {
      // Must be an ASSERT: the searches below assume two strokes, and with fewer their positions
      // would be npos.
      ASSERT_EQ(count(out, "<stroke_path"), 2U) << out;
      const auto gap = out.find("<stroke_path"), main = out.find("<stroke_path", gap + 1);
      // Cuts out a single element up to its closing bracket, so the dash of the main stroke isn't
      // taken for one on the gap stroke.
      EXPECT_EQ(out.substr(gap, out.find('>', gap) - gap).find("dash="), std::string::npos);
      EXPECT_NE(out.substr(gap, out.find('>', gap) - gap).find("DeviceRGB\" color=\"1 0 0\""), std::string::npos);
      EXPECT_NE(out.substr(main, out.find('>', main) - main).find("dash=\"6 3\""), std::string::npos);
    } else {
      EXPECT_EQ(count(out, "<stroke_path"), 1U) << out;
    }
  }
}

TEST(PaintTrace, ArrowheadsAndStripes) {
  auto arrowed = line_item(1, {20, 50}, {180, 50});
  doc::Stroke& stroke = arrowed.stroke.make_mut();
  stroke.weight = 2;
  stroke.end = doc::Arrowhead::triangle;
  stroke.start = doc::Arrowhead::simple;
  const std::string out = traced(document(1, {arrowed}));
  // The shortened line, the stroked simple head, the filled triangle.
  EXPECT_EQ(count(out, "<stroke_path"), 2U) << out;
  EXPECT_EQ(count(out, "<fill_path"), 1U);
  auto striped = line_item(2, {20, 50}, {180, 50});
  doc::Stroke& striped_stroke = striped.stroke.make_mut();
  striped_stroke.weight = 6;
  striped_stroke.kind.kind = doc::StrokeType::ThickThin{};
  const std::string bands = traced(document(1, {striped}));
  // The stripes are written as filled outlines in one path, so no stroke operator appears at all.
  EXPECT_EQ(count(bands, "<stroke_path"), 0U) << bands;
  EXPECT_EQ(count(bands, "<fill_path"), 1U);
}

TEST(PaintTrace, DefaultRgbUnderPdfX4) {
  auto d = paint_document();
  auto red = rect(1, {10, 10, 60, 60}, "Red");
  red.layer = d.layers.front().id;
  // Opacity below 1 puts the item in a form, and a form finds colour spaces in its own resources,
  // so the page's DefaultRGB alone wouldn't reach it.
  red.opacity = 0.5f;  // a form of its own
  d.spreads.make_mut()[0].make_mut().items.emplace_back(red);
  PdfOptions x4;
  x4.standard = Standard::pdf_x4;
  auto e = run(d, x4, drawing());
  ASSERT_TRUE(e.report);
  const std::string qdf = test_pdf::qpdf(e.pdf(), "--qdf --object-streams=disable");
  // The page and the group's form, both to one ICC-based space of three components.
  EXPECT_EQ(count(qdf, "/DefaultRGB"), 2U);
  // One space shared by both entries: two DefaultRGB names but a single profile object. The same
  // document without PDF/X-4 has neither name.
  EXPECT_EQ(count(qdf, "/ICCBased"), 1U);
  EXPECT_EQ(count(test_pdf::qpdf(run(d, {}, drawing()).pdf(), "--qdf --object-streams=disable"), "/DefaultRGB"), 0U);
}

/// Page 1 drawn by mutool into CMYK at 72 dpi: width, height and four bytes a pixel.
struct CmykImage {
  // Both stay 0 when the image couldn't be read.
  int width = 0, height = 0;
  std::string bytes;
  // Rows follow each other without padding, so in an image 300 wide the pixel 1, 20 starts at byte
  // (20 × 300 + 1) × 4 = 24004. The cast to an unsigned byte keeps 255 from becoming −1 where char
  // is signed. Nothing checks x and y, so callers must stay inside the image.
  [[nodiscard]] std::array<int, 4> at(int x, int y) const {
    const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    return {std::uint8_t(bytes[i]), std::uint8_t(bytes[i + 1]), std::uint8_t(bytes[i + 2]), std::uint8_t(bytes[i + 3])};
  }
};
// Draws into a file with the .pam ending, which tells mutool the format, and removes that file by
// hand because its name isn't the temporary file's own. Returns an empty image when the header is
// missing or the size doesn't fit.
CmykImage cmyk_drawing(const std::string& pdf) {
  test_pdf::TempFile file(pdf), out;
  EXPECT_EQ(test_tools::run_command(fmt::format("mutool draw -q -r 72 -c cmyk -o {}.pam {} 1", out.path(), file.path())).status, 0);
  std::ifstream in(out.path() + ".pam", std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::remove((out.path() + ".pam").c_str());
  const std::string text = all.str();
  CmykImage img;
  const auto end = text.find("ENDHDR\n");
  if (end == std::string::npos) return img;
  std::istringstream header(text.substr(0, end));
  // Reads the header word by word and picks out the two sizes; the other keys and their values
  // pass by unused.
  for (std::string key; header >> key;) {
    if (key == "WIDTH") header >> img.width;
    if (key == "HEIGHT") header >> img.height;
  }
  // 7 is the length of the end marker with its newline; the pixels start right after it.
  img.bytes = text.substr(end + 7);
  // Also catches an image with another number of channels, since four bytes a pixel are expected.
  if (img.bytes.size() != std::size_t(img.width) * std::size_t(img.height) * 4) img = {};
  return img;
}

TEST(PaintTrace, DeviceNTintTransformGivesTheSpotsAlternates) {
  auto d = paint_document();
  d.swatches.make_mut().push_back(gradient("TwoSpots", {stop(0, kGold, "Gold"), stop(1, kBrass, "Brass")}));
  auto it = rect(1, {0, 0, 200, 40}, "TwoSpots");
  it.layer = d.layers.front().id;
  d.spreads.make_mut()[0].make_mut().items.emplace_back(it);
  auto e = run(d, {}, drawing());
  ASSERT_TRUE(e.report);
  const CmykImage img = cmyk_drawing(e.pdf());
  // Stops here on an empty image, before at() would index into no bytes, and makes sure that x 198
  // exists.
  ASSERT_GT(img.width, 200);
  // Allows 4 steps of 255, because the samples lie slightly inside the ends and the values are
  // rounded on the way.
  auto near = [](std::array<int, 4> got, std::array<double, 4> want) {
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k] * 255, 4) << k;
  };
  // Gold alone at the start, Brass alone at the end, half of each (summed) in the middle.
  near(img.at(1, 20), {0, 0.2, 0.8, 0.1});
  near(img.at(198, 20), {0.1, 0.3, 0.9, 0.2});
  // Yellow here is 0.5 × 0.8 + 0.5 × 0.9 = 0.85, and cyan comes from Brass alone, 0.5 × 0.1 =
  // 0.05.
  near(img.at(100, 20), {0.05, 0.25, 0.85, 0.15});
}

// Gradients, spot spaces and the like have to be shared between items: the page's content may grow
// with the number of items, but the number of objects may not.
TEST(PaintTrace, RepeatedPaintsAddNoObjects) {
  auto objects = [](int n) {
    auto d = paint_document();
    d.swatches.make_mut().push_back(
        gradient("Fade", {stop(0, kGold, "Gold"), stop(1, color::Color::cmyk(0, 0, 0, 0), "[Paper]")}));
    auto& items = d.spreads.make_mut()[0].make_mut().items;
    for (int i = 0; i < n; ++i) {
      auto it = rect(std::uint64_t(i + 1), {0, 0, 40, 20}, "Fade");
      // Each item has the same box and differs only in its transform, shifted by 5 each time up to
      // 10 + 5 × 59 = 305, so sharing must work across positions.
      it.xf = geom::Affine::translate({10.0 + 5 * i, 10.0 + 5 * i});
      doc::Stroke& stroke = it.stroke.make_mut();
      stroke.swatch = "Gold";
      stroke.kind.kind = doc::StrokeType::Dashed{{4, 2}};
      it.layer = d.layers.front().id;
      items.emplace_back(std::move(it));
    }
    auto e = run(d, {}, drawing());
    // Counts the object headers in the file as written.
    return count(e.pdf(), " 0 obj");
  };
  EXPECT_EQ(objects(3), objects(60));
}

}  // namespace
}  // namespace vt::pdf
