/*
 * Builds small PDFs as strings and checks the box that page_content_bounds reports for their
 * painted content. One group of cases uses hand-worked boxes; another draws a page with Cairo and
 * compares the box with Ghostscript's, unrotated and turned by 90 degrees. A last test runs the
 * same Cairo page through a counting device and compares the tallies with mutool's trace, so a
 * mismatch there points at the page interpreter rather than at the box arithmetic. Expected boxes
 * are left, top, right, bottom in points with y downwards, while the PDF content itself has y
 * upwards.
 */
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <map>

#include "pdfread/read.h"
#include "render/pdf_bounds.h"
#include "render/tests/pdf_oracles.h"

namespace vt::render {
namespace {

using test_pdf::one_page;
using test_pdf::to_bytes;

// The bounds in points of the rendered page (w × h).
std::optional<std::array<double, 4>> bounds_pt(const std::string& pdf, double w, double h) {
  // The result comes as fractions of the page, so x values scale by w and y values by h: 0.7 on a
  // page 200 high is 140. A page with no painted content stays nullopt, which differs from an
  // empty box.
  const auto b = page_content_bounds(to_bytes(pdf), 0);
  if (!b) return std::nullopt;
  return std::array<double, 4>{(*b)[0] * w, (*b)[1] * h, (*b)[2] * w, (*b)[3] * h};
}

// 5 0 R and 6 0 R are the first and second extra objects handed to one_page, so the order of
// kObjects must match these references.
const std::string kStates =
    "<< /ExtGState << /Tiny << /ca 0.001 >> /Low << /ca 0.002 >> /Zero << /ca 0 >> >> "
    "/Font << /F << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
    "/XObject << /Gr 5 0 R /Im 6 0 R >> >>";
// The spaces after "re f" pad the content to the 20 bytes its /Length declares; change both
// together.
const std::vector<std::string> kObjects = {
    // A transparency group drawing a rectangle.
    "<< /Type /XObject /Subtype /Form /BBox [0 0 300 200] /Group << /S /Transparency >> /Length 20 >>\nstream\n"
    "10 10 50 50 re f    \nendstream",
    "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Length 4 >>\n"
    "stream\n\x10\x20\x30\x40\nendstream",
};

TEST(PdfBoundsTest, WhatCountsAsPainted) {
  // A 300 × 200 page: rendered y is 200 − user y.
  struct Case {
    std::string name, content;
    std::optional<std::array<double, 4>> bounds;
  };
  // In the first case, user y 20 to 60 becomes 200 − 60 = 140 to 200 − 20 = 180. The alpha cases
  // sit either side of half a level: 0.001 × 255 = 0.255 gives 0, 0.002 × 255 = 0.51 gives 1. A
  // width of 10 adds 5 on each side of the line, and lengthens its ends only with square caps.
  const std::vector<Case> cases = {
      {"white still shows", "1 g 10 20 30 40 re f", std::array<double, 4>{10, 140, 40, 180}},
      {"alpha 0.001 rounds to nothing", "/Tiny gs 10 20 30 40 re f", std::nullopt},
      {"alpha 0.002 rounds to 1 of 255", "/Low gs 10 20 30 40 re f", std::array<double, 4>{10, 140, 40, 180}},
      {"stroke of width 10", "10 w 100 100 m 200 100 l S", std::array<double, 4>{100, 95, 200, 105}},
      {"dashed like solid", "10 w [5 20] 0 d 100 100 m 200 100 l S", std::array<double, 4>{100, 95, 200, 105}},
      {"square caps", "10 w 2 J 100 100 m 200 100 l S", std::array<double, 4>{95, 95, 205, 105}},
      {"cut by the page", "-50 -50 100 100 re f", std::array<double, 4>{0, 150, 50, 200}},
      {"clip by its box", "100 100 20 20 re W n 0 0 300 200 re f", std::array<double, 4>{100, 80, 120, 100}},
      {"empty clip hides", "100 100 0 20 re W n 0 0 300 200 re f", std::nullopt},
      {"group at opacity 0", "/Zero gs /Gr Do", std::nullopt},
      {"after the group", "q /Zero gs /Gr Do Q 200 20 10 10 re f", std::array<double, 4>{200, 170, 210, 180}},
      {"invisible text", "BT /F 20 Tf 3 Tr 50 50 Td (Hello) Tj ET", std::nullopt},
      {"clip-only text", "BT /F 20 Tf 7 Tr 50 50 Td (Hello) Tj ET", std::nullopt},
      {"image partly off", "q 100 0 0 100 250 -50 cm /Im Do Q", std::array<double, 4>{250, 150, 300, 200}},
  };
  for (const auto& c : cases) {
    const auto b = bounds_pt(one_page(c.content, 300, 200, "", kStates, kObjects), 300, 200);
    // Once this holds, both boxes are present or both are absent, so checking b alone is enough
    // before dereferencing the two.
    ASSERT_EQ(b.has_value(), c.bounds.has_value()) << c.name;
    if (!b) continue;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR((*b)[i], (*c.bounds)[i], 0.01) << c.name << " " << i;
  }
  // Filled text (also when it clips too) counts its glyph outlines.
  for (const char* mode : {"0", "4"}) {
    const auto b = bounds_pt(one_page(fmt::format("BT /F 20 Tf {} Tr 50 50 Td (Hello) Tj ET", mode), 300, 200, "", kStates), 300, 200);
    ASSERT_TRUE(b) << mode;
    EXPECT_GT((*b)[0], 50);
    // The left edge is that of the H's ink, slightly right of the text origin at 50 because of the
    // glyph's side bearing.
    EXPECT_LT((*b)[0], 53);
    EXPECT_NEAR((*b)[3], 150, 0.5);  // the baseline, letters without descenders
    EXPECT_GT((*b)[2], 93);  // "Hello" is 45.6 pt wide in Helvetica at 20 pt
  }
}

TEST(PdfBoundsTest, MasksAndClipStack) {
  // A soft mask's own drawing (a page-sized rectangle) makes no mark; what it masks counts.
  const std::string mask_form =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 300 200] /Group << /S /Transparency /CS /DeviceGray >> /Length 17 >>\n"
      "stream\n1 g 0 0 300 200 re f\nendstream";
  const std::string states = "<< /ExtGState << /M << /SMask << /S /Luminosity /G 5 0 R >> >> >> >>";
  const auto b = bounds_pt(one_page("/M gs 20 20 10 10 re f", 300, 200, "", states, {mask_form}), 300, 200);
  ASSERT_TRUE(b);
  EXPECT_NEAR((*b)[0], 20, 0.01);
  EXPECT_NEAR((*b)[2], 30, 0.01);
  // The rectangle's top edge is at user y 30, hence 200 − 30 = 170.
  EXPECT_NEAR((*b)[1], 170, 0.01);

  // More pops than pushes never remove the page clip.
  Bounds bounds({0, 0, 100, 100});
  bounds.push_clip({10, 10, 20, 20});
  for (int i = 0; i < 5; ++i) bounds.pop_clip();
  EXPECT_EQ(bounds.clip_depth(), 1u);
  // The image reaches past the page on purpose: a result ending at 100 shows the page clip still
  // applies, and any result at all shows the 10 to 20 clip is gone.
  bounds.fill_image({90, 90, 150, 150}, 1);
  ASSERT_TRUE(bounds.area());
  EXPECT_EQ(*bounds.area(), (geom::Rect{90, 90, 100, 100}));
}

// A Cairo page of text, strokes and curves; `rotate` sets the page's /Rotate afterwards by qpdf.
std::string cairo_pdf(int rotate) {
  std::string data;
  // Cairo hands over the PDF in pieces through a C callback, and the lambda captures nothing so
  // that it converts to a function pointer. The string travels as the closure and must outlive the
  // surface.
  auto* surface = cairo_pdf_surface_create_for_stream(
      [](void* closure, const unsigned char* d, unsigned int n) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(d), n);
        return CAIRO_STATUS_SUCCESS;
      },
      &data, 400, 300);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.2, 0.3, 0.8);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 40);
  cairo_move_to(cr, 60, 120);
  cairo_show_text(cr, "Vellum gy");
  cairo_set_line_width(cr, 12);
  // The mitred corner sets the lower edge of the drawing: its tip lies 6 / 0.8 = 7.5 below the
  // vertex at y 260, at 267.5, past the circle's 250. Bounds taken from the path points alone
  // would miss it.
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_move_to(cr, 80, 200);
  cairo_line_to(cr, 160, 260);
  cairo_line_to(cr, 240, 200);
  cairo_stroke(cr);
  // 6.3 is just over 2π, so the arc closes into a full circle.
  cairo_arc(cr, 320, 220, 30, 0, 6.3);
  cairo_fill(cr);
  cairo_destroy(cr);
  // Finishing writes out the rest of the document, so data is complete only after this call.
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  if (rotate == 0) return data;
  return test_pdf::qpdf(data, fmt::format("--rotate=+{}", rotate));
}

TEST(PdfBoundsTest, AgreesWithGhostscriptWithinAPoint) {
  for (const int rotate : {0, 90}) {
    const std::string pdf = cairo_pdf(rotate);
    ASSERT_FALSE(pdf.empty());
    ASSERT_TRUE(test_pdf::qpdf_check(pdf));
    const test_pdf::TempFile file(pdf);
    // The bbox device prints its result on stderr, hence the redirection into the captured output.
    const auto out = test_tools::command_output(
        fmt::format("gs -q -dNOPAUSE -dBATCH -sDEVICE=bbox {} 2>&1", file.path()));
    const auto g = test_pdf::four_after(out, "%%HiResBoundingBox:");
    ASSERT_TRUE(g) << out;
    // gs reports in the rotated page's own space, y upwards, from its lower-left corner.
    const double gx0 = (*g)[0], gy0 = (*g)[1], gx1 = (*g)[2], gy1 = (*g)[3];
    // A quarter turn swaps the sides of the 400 × 300 page.
    const double w = rotate ? 300 : 400, h = rotate ? 400 : 300;
    const auto b = bounds_pt(pdf, w, h);
    ASSERT_TRUE(b);
    EXPECT_NEAR((*b)[0], gx0, 1) << rotate;
    EXPECT_NEAR((*b)[2], gx1, 1) << rotate;
    // The flip also swaps the edges: the top comes from Ghostscript's upper y, the bottom from its
    // lower one.
    EXPECT_NEAR((*b)[1], h - gy1, 1) << rotate;
    EXPECT_NEAR((*b)[3], h - gy0, 1) << rotate;
  }
}

// Counts the calls a page makes into a device.
class Recorder final : public pdf::read::Device {
 public:
  // Reading a missing key with [] gives 0, so a call that never happened compares correctly with a
  // count of 0.
  std::map<std::string, int> calls;
  void fill_path(const geom::BezPath&, const geom::Affine&, bool, float, bool glyph) override {
    // Filled and stroked glyphs share one key, kept apart from ordinary paths, because the trace
    // lists glyphs as their own elements.
    ++calls[glyph ? "glyph" : "fill_path"];
  }
  void stroke_path(const geom::BezPath&, const pdf::read::StrokeInfo&, const geom::Affine&, float, bool glyph) override {
    ++calls[glyph ? "glyph" : "stroke_path"];
  }
  void push_clip(const geom::Rect&) override { ++calls["clip"]; }
  void pop_clip() override { ++calls["pop_clip"]; }
  void begin_mask(const geom::Rect&) override { ++calls["begin_mask"]; }
  void end_mask() override { ++calls["end_mask"]; }
  void begin_group(float) override { ++calls["begin_group"]; }
  void end_group() override { ++calls["end_group"]; }
  void fill_image(const geom::Rect&, float) override { ++calls["fill_image"]; }
  void fill_shade(const geom::Rect&, float) override { ++calls["fill_shade"]; }
  void begin_tile(const geom::Rect&) override { ++calls["begin_tile"]; }
  void end_tile() override { ++calls["end_tile"]; }
};

// Words passed in start with "<", so closing tags, which start with "</", are not counted.
int count(const std::string& text, const std::string& word) {
  int n = 0;
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

TEST(PdfBoundsTest, DeviceCallsMatchTheReferenceTrace) {
  const std::string pdf = cairo_pdf(0);
  auto doc = pdf::read::open_slice(to_bytes(pdf));
  ASSERT_TRUE(doc);
  Recorder rec;
  ASSERT_TRUE(doc->run(0, rec));
  const test_pdf::TempFile file(pdf);
  // mutool numbers pages from 1, so its page 1 is index 0 in the run above.
  const auto trace = test_tools::command_output(fmt::format("mutool trace {} 1 2>/dev/null", file.path()));
  ASSERT_NE(trace.find("<page"), std::string::npos) << trace;
  EXPECT_EQ(rec.calls["fill_path"], count(trace, "<fill_path"));
  EXPECT_EQ(rec.calls["stroke_path"], count(trace, "<stroke_path"));
  // The prefix takes in every kind of clip element, as the device has a single push_clip for them.
  EXPECT_EQ(rec.calls["clip"], count(trace, "<clip_"));
  EXPECT_EQ(rec.calls["pop_clip"], count(trace, "<pop_clip"));
  EXPECT_EQ(rec.calls["begin_group"], count(trace, "<group"));
  EXPECT_EQ(rec.calls["glyph"], count(trace, "<g unicode"));
  // Keeps the glyph comparison from passing with zero on both sides.
  EXPECT_GT(rec.calls["glyph"], 5);
}

}  // namespace
}  // namespace vt::render
