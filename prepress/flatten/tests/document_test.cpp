// The flattening driver over small files: what it writes passes the field's checks and prints like
// the transparent page, ranges and unreadable pages fail naming the page.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/tests/tool_run.h"
#include "pdf/export/warnings.h"
#include "pdf/pdfx1a.h"
#include "pdf/pdfx1a_bytes.h"
#include "prepress/flatten/document.h"
#include "prepress/flatten/setup.h"
#include "prepress/flatten/pdf/tests/reader_kit.h"
#include "prepress/flatten/pdf/tests/written_page.h"
#include "prepress/plates.h"
#include "prepress/tests/blend_fixture.h"

namespace vt::prepress::flatten {
namespace {

using pdf::test_kit::bytes_of;

/// A tool's output for the PDF, written to a file of this process and test for the run.
std::string tool(const std::string& command, const std::string& pdf) {
  const auto path = pdf::test_kit::write_temp("tool.pdf", pdf);
  auto out = test_tools::run_command(fmt::format("{} '{}' 2>&1", command, path)).out;
  std::filesystem::remove(path);
  return out;
}

/// mutool's CMYK render of a page (from 1) at 72 dpi, four bytes a pixel, antialiased as mutool does.
std::vector<std::uint8_t> page_cmyk(const std::string& pdf, int& w, int& h, int page) {
  return pdf::test_kit::mutool_cmyk(pdf, w, h, 8, page);
}

std::vector<std::uint8_t> first_page_cmyk(const std::string& pdf, int& w, int& h) { return page_cmyk(pdf, w, h, 1); }

/// Pages of 200 × 100 points with the given contents and one resource dictionary for all.
std::string pages(const std::vector<std::string>& contents, const std::string& resources,
                  const std::vector<std::string>& extra = {}, const std::string& info = "",
                  const std::string& boxes = "/TrimBox [10 10 190 90]") {
  test_pdf::Builder b;
  const std::size_t n = contents.size();
  b.add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (std::size_t i = 0; i < n; ++i) kids += fmt::format("{} 0 R ", 3 + 2 * i);
  b.add(fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, n));
  for (std::size_t i = 0; i < n; ++i) {
    b.add(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] {} /Contents {} 0 R /Resources {} >>",
                      boxes, 4 + 2 * i, resources));
    b.add_stream("", contents[i]);
  }
  for (const auto& o : extra) b.add(o);
  if (info.empty()) return b.build(1);
  const int info_num = b.add(info);
  return b.build(1, fmt::format("/Info {} 0 R", info_num));
}

const std::string k_half = "<< /ExtGState << /H << /ca 0.5 /BM /Multiply >> >> >>";
// Cyan under a half-opaque magenta multiplied over it, and an opaque black bar.
const std::string k_transparent = "0.8 0 0 0 k 20 20 100 60 re f /H gs 0 0.7 0 0 k 60 30 120 50 re f";
const std::string k_plain = "0 0 0 1 k 30 30 40 40 re f";

std::string string_of(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

FlattenDocumentOptions x1a() {
  FlattenDocumentOptions o;
  o.producer = "Pellam Layout";
  o.pdfx_version = "PDF/X-1:2003";
  o.version = 0;
  return o;
}

/// Over the pixels whose 3 × 3 neighbourhood `want` paints within `flat` levels alike (off edges):
/// how many were compared, and how many are more than `tolerance` levels off in some ink.
/// `reach`: the neighbourhood's reach, 1 for 3 × 3.
std::pair<std::size_t, std::size_t> compare_off_edges(const std::vector<std::uint8_t>& want,
                                                      const std::vector<std::uint8_t>& got, int w, int h, int flat,
                                                      int tolerance = 2, int reach = 1) {
  std::size_t compared = 0, off = 0;
  const auto at = [&](const std::vector<std::uint8_t>& v, int x, int y, int c) {
    return int(v[std::size_t((y * w + x) * 4 + c)]);
  };
  for (int y = reach; y + reach < h; ++y)
    for (int x = reach; x + reach < w; ++x) {
      bool alike = true;
      for (int dy = -reach; dy <= reach && alike; ++dy)
        for (int dx = -reach; dx <= reach && alike; ++dx)
          for (int c = 0; c < 4; ++c)
            if (std::abs(at(want, x + dx, y + dy, c) - at(want, x, y, c)) > flat) alike = false;
      if (!alike) continue;
      ++compared;
      for (int c = 0; c < 4; ++c)
        if (std::abs(at(want, x, y, c) - at(got, x, y, c)) > tolerance) ++off;
    }
  return {compared, off};
}

TEST(FlattenDocument, WritesEveryPageWithoutTransparencyPrintingLikeTheSource) {
  const std::string source = pages({k_transparent, k_plain}, k_half);
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  const auto out = flatten_document_with_progress(bytes_of(source), x1a(),
                                                  [&](std::size_t done, std::size_t total) { calls.emplace_back(done, total); });
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_EQ(calls, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}, {2, 2}}));
  ASSERT_EQ(out->report.pages.size(), 2u);
  EXPECT_EQ(out->report.pages[0].first, 0u);
  EXPECT_EQ(out->report.pages[1].first, 1u);
  EXPECT_GT(out->report.flattened_items, 0u);
  EXPECT_TRUE(out->report.intent_mismatch.empty());
  const std::string pdf = string_of(out->pdf);
  EXPECT_TRUE(test_pdf::qpdf_check(pdf));
  EXPECT_EQ(pdf.find("/ca"), std::string::npos);
  EXPECT_EQ(pdf.find("/BM"), std::string::npos);
  EXPECT_EQ(pdf.find("/SMask"), std::string::npos);
  EXPECT_NE(pdf.find("/GTS_PDFXVersion(PDF/X-1:2003)"), std::string::npos);
  EXPECT_NE(pdf.find("/OutputIntents"), std::string::npos);
  EXPECT_TRUE(pdf.starts_with("%PDF-1.4"));
  // The trim box stays where the source had it.
  const auto boxes = tool("pdfinfo -box", pdf);
  EXPECT_NE(boxes.find("TrimBox:            10.00    10.00   190.00    90.00"), std::string::npos) << boxes;
  // The first page's inks, off the shapes' edges, as mutool prints the transparent source.
  int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
  const auto want = first_page_cmyk(source, w0, h0);
  const auto got = first_page_cmyk(pdf, w1, h1);
  ASSERT_EQ(w0, w1);
  ASSERT_EQ(h0, h1);
  ASSERT_FALSE(want.empty());
  ASSERT_EQ(want.size(), got.size());
  const auto [compared, off] = compare_off_edges(want, got, w0, h0, 0);
  EXPECT_GT(compared, std::size_t(w0 * h0 / 2));
  EXPECT_EQ(off, 0u);
}

// A square in each mode over a picture (a rasterised region) and over a spot band (flat regions):
// the flattened page's plates against the fixture's own composition of each cell.
TEST(FlattenDocument, BlendModesFlattenAsTheirFormulasOnEveryPlate) {
  namespace blend = prepress::testing::blend;
  for (const std::string& mode : blend::k_modes) {
    const auto out = flatten_document(bytes_of(blend::page(mode)), x1a());
    ASSERT_TRUE(out) << mode << ": " << out.error().text();
    const auto p = plates(out->pdf, 0, 72, {});
    ASSERT_TRUE(p) << p.error().text();
    blend::expect_plates(*p, mode, 5);
  }
}

// Full cyan under a luminosity soft mask of a grey ramp from black at the left edge to white at the
// right: the cyan follows the ramp, or runs the other way under an inverting /TR. The flattened
// plate against the ramp itself along the middle row (the ramp alone comes out up to 4.6 levels
// light); a /TR that is no function, or one on an alpha mask, refuses the page naming it.
TEST(FlattenDocument, ASoftMasksTransferFunctionShapesItsRamp) {
  const auto source = [](const std::string& tr, const std::string& kind = "Luminosity",
                         const std::string& content = "/M gs 1 0 0 0 k 0 0 200 100 re f") {
    const std::string form =
        "<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency /CS /DeviceGray >> "
        "/Resources << /Shading << /R << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 200 0] /Extend [true true] "
        "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >> >> /Length 5 >>\nstream\n/R sh\nendstream";
    const std::string resources = "<< /ExtGState << /M << /SMask << /S /" + kind + " /G 5 0 R" + tr +
                                  " >> >> /I << /SMask << /S /Luminosity /G 5 0 R /TR 6 0 R >> >> >> "
                                  "/XObject << /F 8 0 R >> >>";
    return pages({content}, resources,
                 {form, "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>", "<< /FunctionType 9 >>",
                  "<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Length 6 >>\nstream\n/I gs \nendstream"});
  };
  const auto ramp = [](double x) { return 255 * (x + 0.5) / 200; };
  // The inverting mask set inside q … Q, or inside a form, holds there only: the mask restored
  // after it has none.
  const std::string scoped = "/M gs q /I gs 1 0 0 0 k 0 0 100 100 re f Q 1 0 0 0 k 100 0 100 100 re f";
  const std::string in_form = "q /M gs /F Do 1 0 0 0 k 0 0 200 100 re f Q";
  struct Case {
    const char* name;
    std::string source;
    int inverted_below;  // columns left of it run the other way
  };
  for (const Case& c : {Case{"no transfer", source(""), 0}, Case{"Identity", source(" /TR /Identity"), 0},
                        Case{"inverting", source(" /TR 6 0 R"), 200},
                        Case{"inverting inside q", source("", "Luminosity", scoped), 100},
                        Case{"inverting inside a form", source("", "Luminosity", in_form), 0}}) {
    const auto out = flatten_document(bytes_of(c.source), x1a());
    ASSERT_TRUE(out) << c.name << ": " << out.error().text();
    const auto p = plates(out->pdf, 0, 72, {});
    ASSERT_TRUE(p) << p.error().text();
    ASSERT_EQ(p->width, 200u);
    for (int x = 2; x < 198; ++x) {
      if (std::abs(x - c.inverted_below) <= 1) continue;  // where the two fills meet
      const double want = x < c.inverted_below ? 255 - ramp(x) : ramp(x);
      EXPECT_NEAR(p->planes[0][std::size_t(50 * 200 + x)], want, 5) << c.name << " at " << x;
    }
  }
  const auto unreadable = flatten_document(bytes_of(source(" /TR 7 0 R")), x1a());
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().text(), "page 0 (from 0): a soft mask's transfer function (/TR) can't be read");
  EXPECT_EQ(unreadable.error().kind(), FlattenDocumentError::Kind::read);
  const auto alpha = flatten_document(bytes_of(source(" /TR 6 0 R", "Alpha")), x1a());
  ASSERT_FALSE(alpha);
  EXPECT_EQ(alpha.error().text(), "page 0 (from 0): an alpha soft mask's transfer function (/TR) is not applied");
  ASSERT_TRUE(flatten_document(bytes_of(source(" /TR /Identity", "Alpha")), x1a())) << "Identity is no transfer";
}

// Runs of an embedded font that the composer keeps whole (over a transparent shape or away from
// one) stay text in the PDF/X-1a page, which pdftotext searches; a run under a transparent shape is
// cut by it, and the page prints like the source.
TEST(FlattenDocument, TextOverTransparencyStaysSearchableText) {
  using pdf::test_kit::shown;
  const std::string source = pdf::test_kit::written(
      "q /T gs 0 0.8 0 0 k 20 20 100 60 re f Q\n"
      "BT 0 0 0 1 k /F 24 Tf 10 50 Td " + shown("Wavelength") + " Tj ET\n"
      "BT 0.9 0 0 0 k /F 20 Tf 125 5 Td " + shown("Inkwell") + " Tj ET\n"
      "BT 0 0.5 0 0 k /F 16 Tf 20 5 Td " + shown("Under") + " Tj ET\n"
      "q /T gs 0 0 0.6 0 k 15 0 40 15 re f Q\n",
      pdf::test_kit::kTtf, "<< /ExtGState << /T << /ca 0.5 >> >> >>");
  const auto out = flatten_document(bytes_of(source), x1a());
  ASSERT_TRUE(out) << out.error().text();
  const std::string pdf = string_of(out->pdf);
  EXPECT_TRUE(test_pdf::qpdf_check(pdf));
  EXPECT_EQ(pdf.find("/ca"), std::string::npos);
  const auto path = pdf::test_kit::write_temp("searched.pdf", pdf);
  const auto words = test_tools::run_command(fmt::format("pdftotext '{}' - 2>&1", path)).out;
  std::filesystem::remove(path);
  EXPECT_NE(words.find("Wavelength"), std::string::npos) << words;
  EXPECT_NE(words.find("Inkwell"), std::string::npos) << words;
  int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
  const auto want = first_page_cmyk(source, w0, h0);
  const auto got = first_page_cmyk(pdf, w1, h1);
  ASSERT_FALSE(want.empty());
  ASSERT_EQ(want.size(), got.size());
  const auto [compared, off] = compare_off_edges(want, got, w0, h0, 0);
  EXPECT_GT(compared, std::size_t(w0 * h0 / 2));
  EXPECT_EQ(off, 0u);
}

// The report says where text became pixels: nowhere while transparency over text composes into
// flat colours; under a half-opaque picture (a complex region), the part of the one run it covers,
// in the reader's page space (y down), and nothing of the runs away from it.
TEST(FlattenDocument, ReportsWhereTextBecamePixels) {
  using pdf::test_kit::shown;
  const auto source = [](const std::string& over) {
    return pdf::test_kit::written(
        "BT 0 0 0 1 k /F 24 Tf 10 50 Td " + shown("Wavelength") + " Tj ET\n"
        "BT 0.9 0 0 0 k /F 20 Tf 125 5 Td " + shown("Inkwell") + " Tj ET\n"
        "BT 0 0.5 0 0 k /F 16 Tf 20 5 Td " + shown("Under") + " Tj ET\n" + over,
        pdf::test_kit::kTtf, "<< /ExtGState << /T << /ca 0.5 >> >> >>");
  };
  const auto flat = flatten_document(bytes_of(source("q /T gs 0 0 0.6 0 k 15 0 40 15 re f Q\n")), x1a());
  ASSERT_TRUE(flat) << flat.error().text();
  ASSERT_EQ(flat->report.pages.size(), 1u);
  EXPECT_EQ(flat->report.pages[0].second.regions_rasterised, 0u);
  EXPECT_TRUE(flat->report.pages[0].second.rasterised_text.empty());
  // The picture spans 15..55 × 0..15 in PDF space: 85..100 down from the top of the 100 pt page.
  const auto pictured = flatten_document(
      bytes_of(source("q /T gs 40 0 0 15 15 0 cm BI /W 2 /H 1 /CS /CMYK /BPC 8 /F /AHx ID 00FF0000FF000000> EI Q\n")),
      x1a());
  ASSERT_TRUE(pictured) << pictured.error().text();
  const auto& page = pictured->report.pages[0].second;
  EXPECT_GT(page.regions_rasterised, 0u);
  ASSERT_FALSE(page.rasterised_text.empty());
  for (const auto& box : page.rasterised_text) {
    EXPECT_GE(box.x0, 15 - 0.01);
    EXPECT_LE(box.x1, 55 + 0.01);
    EXPECT_GE(box.y0, 85 - 0.01);
    EXPECT_LE(box.y1, 100 + 0.01);
    EXPECT_FALSE(box.is_empty());
  }
}

/// The flattened `pdf`'s first page prints like the `source`'s under mutool off edges (as
/// `compare_off_edges`), over more than 1 / `share` of the page.
void expect_prints_like(const std::string& source, const std::string& pdf, int flat, int tolerance, int reach,
                        std::size_t share) {
  int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
  const auto want = first_page_cmyk(source, w0, h0);
  const auto got = first_page_cmyk(pdf, w1, h1);
  ASSERT_FALSE(want.empty());
  ASSERT_EQ(want.size(), got.size());
  const auto [compared, off] = compare_off_edges(want, got, w0, h0, flat, tolerance, reach);
  EXPECT_GT(compared, std::size_t(w0 * h0) / share);
  EXPECT_EQ(off, 0u);
}

TEST(FlattenDocument, ShadingsThatStopAtAnEndPrintLikeTheSource) {
  const auto ramp = [](const char* c1) {
    return fmt::format("/Function << /FunctionType 2 /Domain [0 1] /C0 [0.1 0.7 0 0] /C1 [{}] /N 1 >>", c1);
  };
  struct Case {
    const char* name;
    std::string content, shading;
  };
  const Case cases[] = {
      // Half-opaque black only where the ramp paints nothing: its band keeps the black over paper.
      {"an axial ramp stopping at its far end, under transparency",
       "/Pattern cs /P scn 10 10 180 80 re f /H gs 0 0 0 0.5 k 150 20 30 60 re f",
       "/ShadingType 2 /Coords [40 0 140 0] /Extend [true false] " + ramp("0.9 0 0 0.3")},
      // Clipped to the page with a hole where the small circle it shrinks to stops.
      {"a radial ramp shrinking to a circle it stops at", "/Pattern cs /P scn 10 10 180 80 re f",
       "/ShadingType 3 /Coords [100 50 80 90 50 15] /Extend [true false] " + ramp("0.4 0.4 0 0.2")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = pages(
        {c.content}, fmt::format("<< /ExtGState << /H << /ca 0.5 >> >> /Pattern << /P << /PatternType 2 /Shading << "
                                 "{} /ColorSpace /DeviceCMYK >> >> >> >>",
                                 c.shading));
    const auto out = flatten_document(bytes_of(source), x1a());
    ASSERT_TRUE(out) << out.error().text();
    const std::string pdf = string_of(out->pdf);
    EXPECT_TRUE(test_pdf::qpdf_check(pdf));
    EXPECT_EQ(pdf.find("/ca"), std::string::npos);
    // The ramps change by about 2 levels a pixel; mutool paints the source's from its function's
    // 256 samples, the written ones from their stops.
    expect_prints_like(source, pdf, 3, 3, 1, 2);
  }
}

// A triangle mesh filling a pattern under half-opaque black is written as one image of its inks in
// the pattern's clip (the mesh reaches past the clip, so that every edge compared is the clip's).
TEST(FlattenDocument, ARasterisedMeshUnderTransparencyPrintsLikeTheSource) {
  // Two triangles over 10..190 × 10..90, their corners in four CMYK colours.
  const std::array<std::array<int, 6>, 6> v{{{0, 0, 200, 0, 0, 0},
                                             {65535, 0, 0, 200, 0, 0},
                                             {0, 65535, 0, 0, 200, 0},
                                             {65535, 0, 0, 200, 0, 0},
                                             {65535, 65535, 60, 60, 0, 80},
                                             {0, 65535, 0, 0, 200, 0}}};
  std::string data;
  for (const auto& p : v) {
    data += char(0);
    for (int k = 0; k < 2; ++k) {
      data += char(p[std::size_t(k)] >> 8);
      data += char(p[std::size_t(k)] & 255);
    }
    for (int k = 2; k < 6; ++k) data += char(p[std::size_t(k)]);
  }
  const std::string mesh = fmt::format(
      "<< /ShadingType 4 /ColorSpace /DeviceCMYK /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 "
      "/Decode [10 190 10 90 0 1 0 1 0 1 0 1] /Length {} >>\nstream\n{}\nendstream",
      data.size(), data);
  const std::string source =
      pages({"/Pattern cs /P scn 20 20 160 60 re f /H gs 0 0 0 0.5 k 120 15 50 70 re f"},
            "<< /ExtGState << /H << /ca 0.5 >> >> /Pattern << /P << /PatternType 2 /Shading "
            "5 0 R >> >> >>",
            {mesh});
  const auto out = flatten_document(bytes_of(source), x1a());
  ASSERT_TRUE(out) << out.error().text();
  const std::string pdf = string_of(out->pdf);
  EXPECT_TRUE(test_pdf::qpdf_check(pdf));
  EXPECT_EQ(pdf.find("/ca"), std::string::npos);
  // mutool draws the source's mesh at the render's 72 dpi and scales the written image down from
  // 300 dpi: along the ramps they part by up to 4 levels.
  expect_prints_like(source, pdf, 3, 4, 1, 3);
}

// A clipping Type 3 glyph that paints partial coverage (through a soft mask, or a tiling cell of an
// image or a clip) clips by an alpha mask, which the flattened page prints as the source does,
// beside a glyph that clips by its shape.
TEST(FlattenDocument, Type3ClipsOfPartialCoveragePrintLikeTheSource) {
  const auto stream = pdf::test_kit::stream_object;
  const auto cell = pdf::test_kit::tiling_cell;
  struct Case {
    const char* name;
    std::string proc, resources, object;
    const char* text = "ab";
  };
  const Case cases[] = {
      {"a soft mask", "0 0 500 1000 re f /G gs 0 0 1000 1000 re f",
       "/ExtGState << /G << /SMask << /S /Luminosity /G 8 0 R >> >> >>",
       stream("/Type /XObject /Subtype /Form /BBox [0 0 1000 1000] /Group << /S /Transparency >>",
              "0.5 g 0 0 1000 1000 re f 1 g 0 0 500 500 re f")},
      {"a tiling cell of an image", "/Pattern cs /T scn 0 0 1000 1000 re f", "/Pattern << /T 8 0 R >>",
       cell("q 50 0 0 50 0 0 cm BI /W 2 /H 2 /CS /G /BPC 8 /F /AHx ID 00FF8040> EI Q")},
      // Cells of 40 points, each painting the middle of its left half, under a clip of the glyph's.
      {"a tiling cell of a clip", "0 0 700 1000 re W n /Pattern cs /T2 scn 0 0 1000 1000 re f",
       "/Pattern << /T2 8 0 R >>",
       stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 500 500] /XStep 500 /YStep 500 "
              "/Resources << >>",
              "0 125 250 250 re W n 0 0 500 500 re f")},
      // Text that clips in the mask stays apart from the text whose glyph the mask is in.
      {"a soft mask holding clipping text, after b", "/G gs 0 0 1000 1000 re f",
       "/ExtGState << /G << /SMask << /S /Luminosity /G 8 0 R >> >> >>",
       stream("/Type /XObject /Subtype /Form /BBox [0 0 1000 1000] /Group << /S /Transparency >> /Resources << "
              "/Font << /H << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>",
              "BT 7 Tr /H 900 Tf 100 100 Td (I) Tj ET 1 g 0 0 1000 1000 re f"),
       "ba"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string a = "1000 0 0 0 1000 1000 d1 " + c.proc, b = "1000 0 0 0 1000 1000 d1 100 100 300 800 re f";
    const std::string source = pages(
        {fmt::format("0 0 0 0.2 k 0 0 200 100 re f BT 7 Tr /F3 80 Tf 10 10 Td ({}) Tj ET 0.7 0 0.3 0 k 0 0 200 100 re f",
                     c.text)},
        "<< /Font << /F3 5 0 R >> >>",
        {fmt::format("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                     "/CharProcs << /a 6 0 R /b 7 0 R >> /Encoding << /Type /Encoding /Differences [97 /a /b] >> "
                     "/FirstChar 97 /LastChar 98 /Widths [1000 1000] /Resources << {} >> >>",
                     c.resources),
         stream("", a), stream("", b), c.object});
    EXPECT_TRUE(test_pdf::qpdf_check(source));
    const auto out = flatten_document(bytes_of(source), x1a());
    ASSERT_TRUE(out) << out.error().text();
    const std::string pdf = string_of(out->pdf);
    EXPECT_TRUE(test_pdf::qpdf_check(pdf));
    EXPECT_EQ(pdf.find("/SMask"), std::string::npos);
    // The page is rasterised at 300 dpi, which mutool's render scales down smoothing edges over two
    // pixels: compared off them.
    expect_prints_like(source, pdf, 3, 2, 2, 2);
  }
}

TEST(FlattenDocument, WhatItWritesTheX1aExportIdentifiesAndChecks) {
  const std::string source = pages({k_transparent, k_plain}, k_half);
  ::vt::pdf::pipeline::Warnings warnings;
  const auto out = ::vt::pdf::pdfx1a::flatten_x1a(bytes_of(source), {}, warnings, 300, flatten_document);
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_EQ(tool("gs -q -dNOPAUSE -dBATCH -dSAFER -dPDFSTOPONERROR -dPDFSTOPONWARNING -sDEVICE=nullpage",
                 string_of(*out)),
            "");
  EXPECT_TRUE(test_pdf::qpdf_check(string_of(*out)));
}

TEST(FlattenDocument, AClipHoldingThePageDoesNotMakeOneGroupOfIt) {
  // An opaque bar beside the transparent pair stays a vector item when the clip around everything
  // holds the page; a smaller clip groups everything inside it.
  const std::string bar = " 0 0 0 1 k 150 5 40 10 re f";
  struct Case {
    std::string clip;
    bool kept;
  };
  const Case cases[] = {{"-1 -1 202 102 re W n ", true}, {"0 0 200 100 re W n ", true}, {"1 0 199 100 re W n ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clip);
    const auto out = flatten_document(bytes_of(pages({c.clip + "q " + k_transparent + " Q" + bar}, k_half)), x1a());
    ASSERT_TRUE(out) << out.error().text();
    EXPECT_EQ(out->report.pages.at(0).second.composition.kept > 0, c.kept);
  }
}

TEST(FlattenDocument, KeepsTheSourcesInformation) {
  // "—" and "ﬁ" in PDFDocEncoding are 0x84 and 0x93.
  const std::string info =
      "<< /Title (Plates \x84 \x93nal) /Author (A. Author) /Subject (A subject) /Keywords (ink, paper) "
      "/Creator (Pellam Layout) /Producer (something else) /CreationDate (D:20231114221320+01'30') "
      "/ModDate (D:20241399) >>";
  const auto out = flatten_document(bytes_of(pages({k_plain}, k_half, {}, info)), x1a());
  ASSERT_TRUE(out) << out.error().text();
  const std::string shown = tool("TZ=UTC pdfinfo -isodates", string_of(out->pdf));
  for (const char* want : {"Title:           Plates \u2014 \ufb01nal", "Author:          A. Author",
                           "Subject:         A subject", "Keywords:        ink, paper",
                           "Creator:         Pellam Layout", "Producer:        Pellam Layout",
                           // Moved to UTC, and a month past 12 clamped.
                           "CreationDate:    2023-11-14T20:43:20Z", "ModDate:         2024-12-31T00:00:00Z"})
    EXPECT_NE(shown.find(want), std::string::npos) << want << "\n" << shown;
}

TEST(PageSettings, BoxesAreCutToTheRectangleAndMovedToItsCorner) {
  // A 200 × 100 page read upright: y flips about the page's height.
  ::vt::pdf::read::PageInfo page;
  page.width = 200;
  page.height = 100;
  page.ctm = {1, 0, 0, -1, 0, 100};
  page.media = page.crop = {0, 0, 200, 100};
  const ::vt::geom::Rect whole{0, 0, 200, 100};

  // No boxes: the size alone.
  auto plain = page_settings(page, whole);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->width, 200);
  EXPECT_EQ(plain->height, 100);
  EXPECT_FALSE(plain->trim || plain->bleed || plain->art);

  page.trim = ::vt::geom::Rect{300, 0, 400, 100};  // wholly right of the page
  page.bleed = ::vt::geom::Rect{0, 0, 200, 100};
  page.art = ::vt::geom::Rect{20, -30, 60, 80};  // reaches below the page
  auto boxes = page_settings(page, whole);
  ASSERT_TRUE(boxes);
  EXPECT_FALSE(boxes->trim);
  EXPECT_EQ(boxes->bleed, (::vt::geom::Rect{0, 0, 200, 100}));
  EXPECT_EQ(boxes->art, (::vt::geom::Rect{20, 20, 60, 100}));

  // Over part of the page: each box relative to the part's corner, the art box cut to it.
  auto part = page_settings(page, {10, 30, 110, 90});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->width, 100);
  EXPECT_EQ(part->height, 60);
  EXPECT_EQ(part->bleed, (::vt::geom::Rect{0, 0, 100, 60}));
  EXPECT_EQ(part->art, (::vt::geom::Rect{10, 0, 50, 60}));
  // A part the art box only touches drops it.
  auto touching = page_settings(page, {60, 0, 200, 100});
  ASSERT_TRUE(touching);
  EXPECT_FALSE(touching->art);
  EXPECT_TRUE(touching->bleed);

  const double inf = std::numeric_limits<double>::infinity();
  for (const ::vt::geom::Rect& bad : {::vt::geom::Rect{0, 0, inf, 100}, ::vt::geom::Rect{0, 0, 0, 100}, ::vt::geom::Rect{0, 0, 200, -1}})
    EXPECT_FALSE(page_settings(page, bad)) << bad.x1 << " " << bad.y1;
}

TEST(FlattenDocument, TheSourcesBoxesAreWrittenOnTheFlattenedPage) {
  struct Case {
    std::string boxes;
    std::vector<std::string> shown, absent;
  };
  const Case cases[] = {
      {"", {"MediaBox:            0.00     0.00   200.00   100.00"}, {"/TrimBox", "/BleedBox", "/ArtBox"}},
      {"/TrimBox [10 10 190 90] /BleedBox [300 0 400 100] /ArtBox [20 -30 60 80]",
       {"TrimBox:            10.00    10.00   190.00    90.00", "ArtBox:             20.00     0.00    60.00    80.00"},
       {"/BleedBox"}},
      // Turned a quarter clockwise, the page is 100 wide and its user y runs left to right.
      {"/Rotate 90 /TrimBox [300 300 400 400] /ArtBox [20 30 60 80]",
       {"MediaBox:            0.00     0.00   100.00   200.00", "ArtBox:             30.00   140.00    80.00   180.00"},
       {"/TrimBox", "/BleedBox"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.boxes);
    const auto out = flatten_document(bytes_of(pages({k_transparent}, k_half, {}, "", c.boxes)), x1a());
    ASSERT_TRUE(out) << out.error().text();
    const std::string pdf = string_of(out->pdf);
    EXPECT_TRUE(test_pdf::qpdf_check(pdf));
    const auto shown = tool("pdfinfo -box", pdf);
    for (const auto& line : c.shown) EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    for (const auto& key : c.absent) EXPECT_EQ(pdf.find(key), std::string::npos) << key;
  }
}

TEST(FlattenDocument, AConformanceTextGoesIntoTheInformationTheX1aExportExtends) {
  auto o = x1a();
  o.pdfx_conformance = "PDF/X-1a:2003";
  const auto out = flatten_document(bytes_of(pages({k_transparent}, k_half)), o);
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_TRUE(test_pdf::qpdf_check(string_of(out->pdf)));
  // One classic cross-reference table, and an information dictionary ending in ">>".
  const auto layout = ::vt::pdf::pdfx1a::Layout::read(out->pdf);
  ASSERT_TRUE(layout);
  const auto at = layout->trailer.find("/Info ");
  ASSERT_NE(at, std::string::npos) << layout->trailer;
  const auto info = layout->body(out->pdf, std::stoull(layout->trailer.substr(at + 6)));
  ASSERT_TRUE(info);
  EXPECT_NE(info->find("/GTS_PDFXVersion(PDF/X-1:2003)"), std::string::npos) << *info;
  EXPECT_NE(info->find("/GTS_PDFXConformance(PDF/X-1a:2003)"), std::string::npos) << *info;
  EXPECT_TRUE(std::string_view(*info).substr(0, info->find_last_not_of(" \r\n") + 1).ends_with(">>")) << *info;
  // Without the option the flattener writes none (the PDF/X-1a export adds its own).
  const auto plain = flatten_document(bytes_of(pages({k_transparent}, k_half)), x1a());
  ASSERT_TRUE(plain);
  EXPECT_EQ(string_of(plain->pdf).find("GTS_PDFXConformance"), std::string::npos);
}

/// Ghostscript's own CMYK profile, a printing condition other than FOGRA39.
std::string other_cmyk_profile() {
  for (const auto& dir : std::filesystem::directory_iterator("/usr/share/ghostscript")) {
    const auto path = dir.path() / "iccprofiles" / "default_cmyk.icc";
    if (std::filesystem::exists(path)) {
      std::ifstream in(path, std::ios::binary);
      return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
  }
  return {};
}

TEST(FlattenDocument, APageWithAnotherOutputIntentIsNamedAndTheX1aExportWarns) {
  const std::string icc = other_cmyk_profile();
  ASSERT_FALSE(icc.empty());
  // Pages 0 and 2 have no intent of their own (the built-in FOGRA39); page 1 declares the other
  // profile.
  test_pdf::Builder b;
  b.add("<< /Type /Catalog /Pages 2 0 R >>");
  b.add("<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>");
  for (int i = 0; i < 3; ++i) {
    const std::string intents =
        i == 1 ? "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (Custom) "
                 "/DestOutputProfile 9 0 R >>] "
               : "";
    b.add(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] {}/Contents {} 0 R /Resources {} >>",
                      intents, 4 + 2 * i, k_half));
    b.add_stream("", k_transparent);
  }
  b.add_stream("/N 4", icc);
  const std::string source = b.build(1);
  const auto out = flatten_document(bytes_of(source), x1a());
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_EQ(out->report.intent_mismatch, (std::vector<std::size_t>{1}));
  ::vt::pdf::pipeline::Warnings warnings;
  const auto x1a_file = ::vt::pdf::pdfx1a::flatten_x1a(bytes_of(source), {}, warnings, 300, flatten_document);
  ASSERT_TRUE(x1a_file) << x1a_file.error().text();
  const auto texts = std::move(warnings).finish();
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "PDF/X-1a: page 2 has another output intent than the first page; the file declares the first "
                      "page's"),
            texts.end());
  // Pages that share the first page's intent are not named.
  auto o = x1a();
  o.pages = std::pair<std::size_t, std::size_t>{1, 3};
  const auto from_second = flatten_document(bytes_of(source), o);
  ASSERT_TRUE(from_second) << from_second.error().text();
  EXPECT_EQ(from_second->report.intent_mismatch, (std::vector<std::size_t>{2}));
}

TEST(FlattenDocument, RangesOutsideTheDocumentFail) {
  const std::string source = pages({k_transparent, k_plain}, k_half);
  struct Case {
    std::pair<std::size_t, std::size_t> range;
    std::string error;
  };
  const Case cases[] = {
      {{0, 3}, "pages 0..3 are not pages of the document's 2"},
      {{1, 1}, "pages 1..1 are not pages of the document's 2"},
      {{2, 1}, "pages 2..1 are not pages of the document's 2"},
      {{1, 2}, ""},
      {{0, 2}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{}..{}", c.range.first, c.range.second));
    auto o = x1a();
    o.pages = c.range;
    const auto out = flatten_document(bytes_of(source), o);
    if (c.error.empty()) {
      ASSERT_TRUE(out) << out.error().text();
      ASSERT_EQ(out->report.pages.size(), c.range.second - c.range.first);
      EXPECT_EQ(out->report.pages.front().first, c.range.first);
    } else {
      ASSERT_FALSE(out);
      EXPECT_EQ(out.error().text(), c.error);
      EXPECT_EQ(out.error().kind(), FlattenDocumentError::Kind::pages);
      EXPECT_EQ(out.error().range(), (std::array<std::size_t, 3>{c.range.first, c.range.second, 2}));
      EXPECT_FALSE(out.error().page());
    }
  }
}

TEST(FlattenDocument, AnUnreadablePageFailsTheRunNamingItOrIsCopiedUnchanged) {
  // A transparency group inside clips that fill the reader's deepest stack of frames (clips past
  // it intersect, a group cannot).
  const std::string resources = "<< /ExtGState << /H << /ca 0.5 /BM /Multiply >> >> /XObject << /G 9 0 R >> >>";
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "0 0 200 100 re W n\n";
  deep += "/G Do\n";
  const std::string form =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency >> /Length 25 >>\n"
      "stream\n0 0 0 1 k 0 0 10 10 re f\nendstream";
  const std::string source = pages({k_plain, deep, k_transparent}, resources, {form});
  // The run's error names the page; the report lists the reader's own text by its page.
  const std::string read = "the PDF interpreter failed on the page";
  auto o = x1a();
  const auto failed = flatten_document(bytes_of(source), o);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "page 1 (from 0): " + read);
  EXPECT_EQ(failed.error().kind(), FlattenDocumentError::Kind::read);
  EXPECT_EQ(failed.error().page(), 1u);
  // Kept: the page is copied as it is, listed with the reader's text, and the pages around it are
  // flattened.
  o.keep_unreadable = true;
  std::vector<std::pair<std::size_t, std::size_t>> progress;
  const auto kept = flatten_document_with_progress(bytes_of(source), o,
                                                   [&](std::size_t done, std::size_t total) { progress.emplace_back(done, total); });
  ASSERT_TRUE(kept) << kept.error().text();
  EXPECT_EQ(kept->report.unflattened, (std::vector<std::pair<std::size_t, std::string>>{{1, read}}));
  ASSERT_EQ(kept->report.pages.size(), 2u);
  EXPECT_EQ(kept->report.pages[0].first, 0u);
  EXPECT_EQ(kept->report.pages[1].first, 2u);
  EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}, {2, 3}, {3, 3}}));
  const std::string out = string_of(kept->pdf);
  EXPECT_TRUE(test_pdf::qpdf_check(out));
  for (const int page : {2, 3}) {
    SCOPED_TRACE(page);
    int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
    const auto want = page_cmyk(source, w0, h0, page), got = page_cmyk(out, w1, h1, page);
    ASSERT_FALSE(want.empty());
    ASSERT_EQ(w0, w1);
    ASSERT_EQ(h0, h1);
    std::size_t off = 0;
    for (std::size_t i = 0; i < want.size(); ++i) off += std::abs(int(want[i]) - int(got[i])) > 2 ? 1 : 0;
    EXPECT_LT(off, want.size() / 100);
  }
  // Without the unreadable page the same file flattens.
  o.keep_unreadable = false;
  o.pages = std::pair<std::size_t, std::size_t>{0, 1};
  EXPECT_TRUE(flatten_document(bytes_of(source), o));
}

// A page without an output intent is read under the fallback: FOGRA39, an ICC profile's bytes
// (FOGRA39's own here, named by its description), or the renderer's formulas, which separate an
// RGB grey into black alone; bytes that are no CMYK profile fail reading the page.
// The page's report carries the reader's counters and the conversion it read with.
TEST(FlattenDocument, TheFallbackProfileReadsAPageWithoutAnIntent) {
  const std::string source = pages({"/H gs 0.5 0.5 0.5 rg 20 20 100 60 re f"}, k_half);
  const auto fogra = CmsConversion::fogra39_bytes();
  const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(fogra.begin(), fogra.end());
  struct Case {
    const char* name;
    Fallback fallback;
    ReadConversion::Kind kind;
    bool formulas;
  };
  for (const Case& c : {Case{"FOGRA39", {}, ReadConversion::Kind::fallback, false},
                        Case{"its ICC bytes", {Fallback::Kind::icc, bytes}, ReadConversion::Kind::fallback, false},
                        Case{"none", {Fallback::Kind::none, nullptr}, ReadConversion::Kind::device_formulas, true}}) {
    auto o = x1a();
    o.read.fallback = c.fallback;
    const auto out = flatten_document(bytes_of(source), o);
    ASSERT_TRUE(out) << c.name << ": " << out.error().text();
    ASSERT_EQ(out->report.pages.size(), 1u);
    const auto& reading = out->report.pages[0].second.reading;
    EXPECT_EQ(reading.conversion.kind, c.kind) << c.name;
    if (c.kind == ReadConversion::Kind::fallback) {
      EXPECT_NE(reading.conversion.name.find("FOGRA39"), std::string::npos) << reading.conversion.name;
    }
    EXPECT_EQ(reading.images_read, 0u);
    const auto p = plates(out->pdf, 0, 72, {});
    ASSERT_TRUE(p) << p.error().text();
    // Half-opaque grey multiplied over white: half of what the grey separates to.
    const std::size_t at = std::size_t(50 * 200 + 60);
    if (c.formulas) {
      EXPECT_EQ(int(p->planes[0][at]), 0) << c.name;
      EXPECT_NEAR(int(p->planes[3][at]), 64, 1) << c.name;
    } else {
      // FOGRA39 separates the grey with 43 % cyan.
      EXPECT_NEAR(int(p->planes[0][at]), 55, 3) << c.name;
    }
  }
  auto o = x1a();
  const std::vector<std::uint8_t> junk(64, 7);
  o.read.fallback = {Fallback::Kind::icc, std::make_shared<const std::vector<std::uint8_t>>(junk)};
  const auto bad = flatten_document(bytes_of(source), o);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), FlattenDocumentError::Kind::read);
  EXPECT_TRUE(bad.error().text().starts_with("page 0 (from 0): the fallback profile can't be a printing condition:"))
      << bad.error().text();
}

TEST(FlattenDocument, BytesThatAreNoPdfFailToOpen) {
  const auto out = flatten_document(bytes_of("not a PDF at all"), x1a());
  ASSERT_FALSE(out);
  EXPECT_FALSE(out.error().text().empty());
  EXPECT_EQ(out.error().text().find("page "), std::string::npos);
  EXPECT_EQ(out.error().kind(), FlattenDocumentError::Kind::open);
  EXPECT_FALSE(out.error().page());
}

}  // namespace
}  // namespace vt::prepress::flatten
