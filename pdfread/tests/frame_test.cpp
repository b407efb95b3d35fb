/*
 * Tests opening PDFs, reading page geometry and rendering through the public read and raster
 * calls. Most tests build a small PDF in memory with the fixtures, open it with open_slice, render
 * page 0 and then check pixels, warning flags or error texts. Many are tables of cases run by one
 * loop, with the case named in the failure message. Objects passed as extras to one_page are
 * numbered from 5, which the resource strings rely on when they say "5 0 R". Error texts are
 * compared word for word, so a change of wording has to be made here too.
 */
#include <sys/mman.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "pdfread/raster.h"
#include "pdfread/read.h"
#include "pdfread/tests/pdf_fixtures.h"

namespace vt::pdf {
namespace {

using test_pdf::one_page;
using test_pdf::to_bytes;

// The length alone must decide, and the limit itself is still allowed: a file of exactly `limit`
// bytes opens, one byte more is refused.
TEST(OpenTest, InputLimitIsCheckedOnTheLengthBeforeReading) {
  // Beyond the limit nothing is read: the pages are mapped without access, so a read would fault.
  const std::size_t size = read::kMaxInput + 1;
  // Reserves address space only. With MAP_NORESERVE and no access, half a gibibyte costs no real
  // memory.
  void* map = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  const auto refused = read::open_slice({static_cast<const std::uint8_t*>(map), size});
  ::munmap(map, size);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, read::OpenErrorKind::too_large);
  EXPECT_EQ(refused.error().text(), "PDF exceeds the 536870912-byte input limit");

  // Both sides of the rule, on a limit the size of a real file.
  const auto pdf = to_bytes(one_page("0 0 10 10 re f"));
  // The limit is varied and the file stays the same: at its exact size it opens, one below it is
  // refused, and the message must show the limit in force instead of the built-in one.
  for (const auto& [limit, opens] : std::vector<std::pair<std::uint64_t, bool>>{{pdf.size(), true}, {pdf.size() - 1, false}}) {
    const auto doc = read::open_slice_with_options(pdf, {}, {limit, read::kResourceLimit});
    EXPECT_EQ(doc.has_value(), opens) << limit;
    if (!opens) {
      EXPECT_EQ(doc.error().text(), fmt::format("PDF exceeds the {}-byte input limit", limit));
    }
  }
}

// A rejected document must carry the reader's own message after the fixed prefix, so the text has
// to be longer than the prefix alone.
TEST(OpenTest, RefusalsCarryTheReadersText) {
  const auto doc = read::open_slice(to_bytes("this is not a PDF file at all"));
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().kind, read::OpenErrorKind::rejected);
  EXPECT_TRUE(doc.error().text().starts_with("PDF parser rejected the document: ")) << doc.error().text();
  EXPECT_GT(doc.error().text().size(), std::string("PDF parser rejected the document: ").size());
  // These two kinds are built by hand, as no input here brings them about.
  EXPECT_EQ((read::OpenError{read::OpenErrorKind::alloc, 0, {}}).text(), "PDF input could not be allocated");
  EXPECT_EQ((read::OpenError{read::OpenErrorKind::internal, 0, {}}).text(), "PDF parser failed internally");
}

// The same page is rendered under a tight budget and under the normal limit. The second run shows
// that the image really needs the memory the first one was denied.
TEST(OpenTest, TheReaderStaysWithinItsMemoryBudget) {
  // A page whose image needs 4 MiB decoded: within a 1 MiB budget the reader never holds more.
  // Run-length data: each pair stands for 128 zero bytes.
  std::string image_data;
  // A length byte of 0x81 (129) repeats the next byte 257 - 129 = 128 times. The loop writes 24576
  // pairs, which decode to 3145728 bytes, the 1024 × 1024 × 3 samples of the image. The explicit
  // length 2 keeps the zero byte, which would otherwise end the literal.
  for (int i = 0; i < 1024 * 1024 * 3 / 128; ++i) image_data += std::string("\x81\x00", 2);
  // 0x80 is the end-of-data mark of run-length coding.
  image_data += "\x80";
  test_pdf::Builder b;
  b.add("<< /Type /Catalog /Pages 2 0 R >>");
  b.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /XObject << /Im 5 0 R >> >> >>");
  b.add_stream("", "q 100 0 0 100 0 0 cm /Im Do Q");
  b.add_stream("/Type /XObject /Subtype /Image /Width 1024 /Height 1024 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /RunLengthDecode",
               image_data);
  const auto bytes = to_bytes(b.build(1));
  for (const std::uint64_t budget : {std::uint64_t{1} << 20, read::kResourceLimit}) {
    auto doc = read::open_slice_with_options(bytes, {}, {read::kMaxInput, budget});
    ASSERT_TRUE(doc) << doc.error().text();
    raster::RasterSettings s;
    // Ten pixels to the point make the page 1000 × 1000 pixels, close to the image's 1024, so the
    // image is wanted at nearly full size.
    s.x_scale = s.y_scale = 10;
    const auto r = raster::render(*doc, 0, {}, s);
    ASSERT_TRUE(r);
    EXPECT_LE(doc->memory().second, budget);
    // Out of budget, the page is drawn as far as it got and says so.
    EXPECT_EQ(r->content, budget != read::kResourceLimit);
    if (budget == read::kResourceLimit) {
      // The decoded samples alone fill exactly 3 MiB, so anything at or below that would mean the
      // image was never decoded whole and the small budget proved nothing.
      EXPECT_GT(doc->memory().second, std::size_t{3} << 20);
    }
  }
}

// Fixes how a page size and the settings become pixel dimensions, and which error each bad input
// gives. The error kinds are told apart because callers see a different text for each.
TEST(RasterTest, DimensionRules) {
  using raster::ErrorKind;
  // `ew` and `eh` are the size asked for when `explicit_size` is set. `width` and `height` are the
  // expected result and count only where `error` is empty.
  struct Case {
    float w, h, scale;
    bool explicit_size;
    std::uint32_t ew, eh;
    float offset;
    std::optional<ErrorKind> error;
    std::uint32_t width, height;
  };
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // Two limits show here. A side may reach 8192 but not 8193: at scale 11 a height of 792 gives
  // 8712 and is refused, at 10 it gives 7920 and passes. The area is limited as well, since 8000 ×
  // 8000 passes and 8000 × 8001 does not, though both sides are below 8192. Tiny results are
  // raised to one pixel: 612 × 0.001 is 0.612 and gives 1. An explicit side of 0 is reported as
  // too_large.
  const std::vector<Case> cases = {
      {612, 792, 11, false, 0, 0, 0, ErrorKind::too_large, 0, 0},
      {612, 792, 10, false, 0, 0, 0, {}, 6120, 7920},
      {612, 792, 0.001f, false, 0, 0, 0, {}, 1, 1},
      {8192, 1, 1, false, 0, 0, 0, {}, 8192, 1},
      {8193, 1, 1, false, 0, 0, 0, ErrorKind::too_large, 0, 0},
      {10, 10, 1, true, 8000, 8000, 0, {}, 8000, 8000},
      {10, 10, 1, true, 8000, 8001, 0, ErrorKind::too_large, 0, 0},
      {10, 10, 1, true, 0, 10, 0, ErrorKind::too_large, 0, 0},
      {10, 10, 1, true, 8193, 1, 0, ErrorKind::too_large, 0, 0},
      {10, 10, 0, false, 0, 0, 0, ErrorKind::bad_scale, 0, 0},
      {10, 10, -1, false, 0, 0, 0, ErrorKind::bad_scale, 0, 0},
      {10, 10, inf, false, 0, 0, 0, ErrorKind::bad_scale, 0, 0},
      {10, 10, nan, false, 0, 0, 0, ErrorKind::bad_scale, 0, 0},
      {10, 10, 1, false, 0, 0, nan, ErrorKind::bad_scale, 0, 0},
      {0, 10, 1, false, 0, 0, 0, ErrorKind::empty_crop_box, 0, 0},
      {10, nan, 1, false, 0, 0, 0, ErrorKind::empty_crop_box, 0, 0},
  };
  for (const auto& c : cases) {
    raster::RasterSettings s;
    s.x_scale = s.y_scale = c.scale;
    s.explicit_size = c.explicit_size;
    s.width = c.ew;
    s.height = c.eh;
    s.x_offset = c.offset;
    const auto d = raster::dimensions_for(c.w, c.h, s);
    // ASSERT leaves the whole test at the first wrong case, because reading the error or the value
    // of the wrong outcome would be invalid.
    if (c.error) {
      ASSERT_FALSE(d) << c.w << "x" << c.h << " @" << c.scale;
      EXPECT_EQ(d.error().kind, *c.error);
    } else {
      ASSERT_TRUE(d) << c.w << "x" << c.h << " @" << c.scale;
      EXPECT_EQ(*d, (raster::Dimensions{c.width, c.height}));
    }
  }
  EXPECT_EQ((raster::Error{ErrorKind::bad_scale}).text(), "PDF raster scale or viewport offset is invalid");
  EXPECT_EQ((raster::Error{ErrorKind::too_large}).text(), "PDF raster exceeds the output size limit");
}

// Checks the blend of a half-transparent fill over an opaque and over a clear background, and the
// layout of the output: four bytes a pixel, rows without padding.
TEST(RasterTest, DrawsPremultipliedPixelsOverTheBackground) {
  // Left half opaque red, right half red at 50 % over a background of opaque blue.
  const auto doc = read::open_slice(to_bytes(one_page("/G gs 1 0 0 rg 0 0 100 100 re f /H gs 100 0 100 100 re f", 200, 100,
                                                      "", "<< /ExtGState << /G << /ca 1 >> /H << /ca 0.5 >> >> >>")));
  ASSERT_TRUE(doc);
  raster::RasterSettings s;
  s.background = {0, 0, 255, 255};
  const auto r = raster::render(*doc, 0, {}, s);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->width, 200u);
  ASSERT_EQ(r->height, 100u);
  // Both sample points lie at mid-height and in the middle of their half, away from edges that
  // antialiasing could blend.
  const auto px = [&](int x, int y) { return r->bytes().subspan((y * 200 + x) * 4, 4); };
  EXPECT_EQ(std::vector<int>(px(50, 50).begin(), px(50, 50).end()), (std::vector<int>{255, 0, 0, 255}));
  const auto half = px(150, 50);
  // Half of red over blue is 0.5 × 255 = 127.5 in both channels; the tolerance of 2 leaves room
  // for the renderer's rounding.
  EXPECT_NEAR(half[0], 128, 2);
  EXPECT_EQ(half[1], 0);
  EXPECT_NEAR(half[2], 127, 2);
  EXPECT_EQ(half[3], 255);
  // A page without faults must raise no warning flag.
  EXPECT_FALSE(r->image || r->font || r->content);

  // A transparent background stays premultiplied: no colour where there is no alpha.
  raster::RasterSettings clear;
  const auto t = raster::render(*doc, 0, {}, clear);
  ASSERT_TRUE(t);
  const auto q = t->bytes().subspan((50 * 200 + 150) * 4, 4);
  EXPECT_NEAR(q[3], 128, 3);
  // Red at half alpha is stored as about 128. Unmultiplied colour would hold 255 here and exceed
  // the alpha.
  EXPECT_LE(q[0], q[3]);
  // One pixel short: 80000 - 4 = 79996 bytes. The size has to match exactly, and a wrong one is an
  // error instead of a partly drawn page.
  std::vector<std::uint8_t> wrong(200 * 100 * 4 - 4);
  const auto mismatch = raster::render_into(*doc, 0, {}, clear, wrong);
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().kind, raster::ErrorKind::buffer_mismatch);
}

// Each fault must set its own flag and leave the other two clear, and the page must still render,
// since warnings are not errors.
TEST(RasterTest, WarningsSetTheirFlags) {
  struct Case {
    std::string name, content, resources;
    bool image, font, content_flag;
  };
  // The faults are kept apart on purpose. The image's stream is well formed and only its JPEG data
  // is broken, the font points to an object 99 that does not exist, and the last page has an
  // unknown operator after a valid fill.
  const std::vector<Case> cases = {
      {"clean", "0 0 10 10 re f", "<< >>", false, false, false},
      {"broken image", "q 10 0 0 10 0 0 cm /Im Do Q",
       "<< /XObject << /Im 5 0 R >> >>", true, false, false},
      {"missing font", "BT /F1 12 Tf 10 10 Td (Hi) Tj ET",
       "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /NoSuchFont /FontDescriptor << /Type /FontDescriptor "
       "/FontName /NoSuchFont /FontFile 99 0 R >> >> >> >>",
       false, true, false},
      {"content syntax", "0 0 10 10 re f 1 2 3 4 5 6 7 8 9 unknownop", "<< >>", false, false, true},
  };
  for (const auto& c : cases) {
    // The broken image is in every file, but only the second case names it in its resources, so
    // the other cases also show that an unused broken object raises nothing.
    const std::vector<std::string> image = {
        "<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Filter /DCTDecode /Length 4 >>\nstream\nJUNK\nendstream"};
    const auto doc = read::open_slice(to_bytes(one_page(c.content, 200, 100, "", c.resources, image)));
    ASSERT_TRUE(doc) << c.name;
    std::vector<std::string> heard;
    raster::Interpret in;
    // The message arrives as a view, so it is copied into `heard` to be printed after the render
    // if a check fails.
    in.on_warning = [&](raster::WarningKind, std::string_view m) { heard.emplace_back(m); };
    const auto r = raster::render(*doc, 0, in, raster::RasterSettings{});
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->image, c.image) << c.name << ": " << fmt::format("{}", fmt::join(heard, " | "));
    EXPECT_EQ(r->font, c.font) << c.name << ": " << fmt::format("{}", fmt::join(heard, " | "));
    EXPECT_EQ(r->content, c.content_flag) << c.name << ": " << fmt::format("{}", fmt::join(heard, " | "));
  }
}

// The unknown operator stands between two fills, so its warning comes while the page is being
// drawn and gives the test a fixed moment to cancel.
TEST(RasterTest, CancelBeforeAndDuringTheRender) {
  const auto doc = read::open_slice(to_bytes(one_page("0 0 10 10 re f 1 2 3 unknownop 20 20 10 10 re f")));
  ASSERT_TRUE(doc);
  auto cancel = std::make_shared<read::Cancel>();
  raster::Interpret in;
  in.cancel = cancel;
  // Set while drawing (by the first warning): cancelled even though the renderer finishes.
  in.on_warning = [&](raster::WarningKind, std::string_view) { cancel->cancel(); };
  const auto during = raster::render(*doc, 0, in, raster::RasterSettings{});
  ASSERT_FALSE(during);
  EXPECT_EQ(during.error().text(), "PDF rendering was cancelled");
  // The flag stays set from the render above, so this one starts out cancelled. The two checks
  // must keep this order.
  const auto before = raster::render(*doc, 0, in, raster::RasterSettings{});
  ASSERT_FALSE(before);
  EXPECT_EQ(before.error().kind, raster::ErrorKind::cancelled);
  // Without the flag the same page renders.
  EXPECT_TRUE(raster::render(*doc, 0, {}, raster::RasterSettings{}));
}

// A colour filter that paints the CMYK pixels it is handed blue, or refuses them, and keeps the
// magenta bytes it saw.
class SpotImageFilter final : public raster::ColorFilter {
 public:
  explicit SpotImageFilter(bool refuse) : refuse_(refuse) {}
  // Claims only CMYK, under handle 0; the empty answer for any other space leaves it to the
  // reader.
  std::optional<int> space(const raster::ColorSpaceSeen& s) override {
    if (s.kind != raster::ColorSpaceSeen::Kind::cmyk) return std::nullopt;
    return 0;
  }
  bool color(int, std::span<const float>, std::span<float, 3> rgb) override {
    rgb[0] = rgb[1] = 0;
    rgb[2] = 1;
    return true;
  }
  // Strides are in bytes. Byte 1 of a CMYK pixel is its magenta, and only the three colour bytes
  // of each output pixel are written.
  bool pixels(int, const std::uint8_t* in, std::size_t in_stride, std::uint8_t* out, std::size_t out_stride,
              std::size_t count) override {
    // Counted before the refusal, so a refused call shows up in `calls` too.
    ++calls;
    if (refuse_) return false;
    for (std::size_t i = 0; i < count; ++i) {
      magenta.push_back(in[i * in_stride + 1]);
      out[i * out_stride] = out[i * out_stride + 1] = 0;
      out[i * out_stride + 2] = 255;
    }
    return true;
  }
  int calls = 0;
  std::vector<int> magenta;

 private:
  bool refuse_;
};

// Checks that a Separation image reaches the filter as pixels of its alternate space, and what is
// drawn when the filter or the reader refuses.
TEST(RasterTest, SpotImagesReachTheFilterThroughTheirTintTransform) {
  // A 2 × 2 image at full tint of a spot whose alternate is CMYK, filling the page; under the leak
  // checker a failure inside the conversion must free what the conversion held.
  struct Case {
    std::string name, tint;
    bool refuse;
    std::vector<int> centre;
    std::string heard;
    int calls;
  };
  // An exponential function with N 1 is a straight line from C0 to C1: tint 0 gives no ink, tint 1
  // full magenta.
  const std::string magenta = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>";
  // With the filter working, the centre is its blue, after one call for each of the two rows. A
  // refusal stops at the first call, and the reader's own conversion of CMYK 0 1 0 0 gives 255, 0,
  // 255. In the last case the centre keeps the clear background, and the filter is never called.
  const std::vector<Case> cases = {
      {"converted by the filter", magenta, false, {0, 0, 255, 255}, "", 2},
      // The refusal unwinds from inside the conversion; the reader then draws the image itself.
      {"refused by the filter", magenta, true, {255, 0, 255, 255}, "pixel conversion failed", 1},
      // Refused by the reader when it loads the space: nothing drawn, and said in words.
      {"broken tint transform",
       "<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] /Length 13 >>\nstream\n{ 0 0 0 foo }\nendstream",
       false, {0, 0, 0, 0}, "unknown operator: 'foo'", 0},
  };
  for (const auto& c : cases) {
    // The image becomes object 5 and the tint transform object 6, the number its colour space
    // refers to, so their order matters. Four bytes of 0xff are the 2 × 2 samples at full tint.
    const std::vector<std::string> extra = {
        "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace [/Separation /Spot /DeviceCMYK 6 0 R] "
        "/BitsPerComponent 8 /Length 4 >>\nstream\n\xff\xff\xff\xff\nendstream",
        c.tint};
    const auto doc = read::open_slice(
        to_bytes(one_page("q 10 0 0 10 0 0 cm /Im Do Q", 10, 10, "", "<< /XObject << /Im 5 0 R >> >>", extra)));
    ASSERT_TRUE(doc) << c.name;
    SpotImageFilter filter(c.refuse);
    std::vector<std::string> heard;
    raster::Interpret in;
    in.on_warning = [&](raster::WarningKind, std::string_view m) { heard.emplace_back(m); };
    in.colors = &filter;
    const auto r = raster::render(*doc, 0, in, raster::RasterSettings{});
    ASSERT_TRUE(r) << c.name;
    const auto px = r->bytes().subspan((5 * 10 + 5) * 4, 4);
    EXPECT_EQ(std::vector<int>(px.begin(), px.end()), c.centre) << c.name;
    // Compared as a whole, so an extra warning fails the case as surely as a missing one.
    EXPECT_EQ(fmt::format("{}", fmt::join(heard, " | ")), c.heard) << c.name;
    // A row at a time, each pixel's magenta from the tint transform.
    EXPECT_EQ(filter.calls, c.calls) << c.name;
    if (c.calls == 2) {
      // Two rows of two pixels. Each sample of 0xff is tint 1, which the function turns into full
      // magenta, 255.
      EXPECT_EQ(filter.magenta, (std::vector<int>{255, 255, 255, 255}));
    }
  }
}

// The boxes stay in the page's own unrotated coordinates, while width, height and the matrix
// describe the page as shown.
TEST(ReadTest, PagesBoxesAndRotation) {
  const auto doc = read::open_slice(
      to_bytes(one_page("", 200, 100, "/Rotate 90 /CropBox [10 10 190 90] /TrimBox [20 20 180 80]")));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->page_count(), 1u);
  // Page numbers start at 0, so 1 is already past the end of a one-page document.
  EXPECT_FALSE(doc->page(1));
  const auto p = doc->page(0);
  ASSERT_TRUE(p);
  // Rotated a quarter turn, the crop box's 180 × 80 shows as 80 × 180.
  EXPECT_FLOAT_EQ(p->width, 80);
  EXPECT_FLOAT_EQ(p->height, 180);
  EXPECT_EQ(p->crop.x0, 10);
  EXPECT_EQ(p->media.x1, 200);
  ASSERT_TRUE(p->trim);
  EXPECT_EQ(p->trim->y1, 80);
  // A box the page does not give stays empty and is not filled in from another box.
  EXPECT_FALSE(p->art);
  // The crop box's top-left corner (10, 90) lands on the rendered origin's right side.
  const auto corner = p->ctm.apply({10, 90});
  EXPECT_NEAR(corner.x, 80, 1e-3);
  EXPECT_NEAR(corner.y, 0, 1e-3);
}

}  // namespace
}  // namespace vt::pdf
