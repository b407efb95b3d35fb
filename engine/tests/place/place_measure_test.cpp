// Measuring placed files against the field's tools (identify, pdfinfo, qpdf, Ghostscript,
// rsvg-convert), and what measuring costs: the bytes it may touch and the memory placing takes.

#include <gtest/gtest.h>

#include "base/tests/alloc_counts.h"
#include "engine/cmd/file/place.h"
#include "engine/tests/place/place_kit.h"

namespace vt::engine::place_kit {
namespace {

namespace place = cmd::file::place;

// Builds parameters from a file path. `more` has to be a parseable JSON object, since the result
// is dereferenced unchecked; "path" is written last, so it replaces a "path" that `more` may
// carry.
json::Value path_params(const fs::path& p, std::string_view more = "{}") {
  json::Value v = *json::parse(more);
  v["path"] = p.string();
  return v;
}

TEST(PlaceMeasure, BitmapsAgreeWithIdentify) {
  struct Case {
    const char* name;
    const char* args;
    const char* format;
  };
  // The name's extension picks the format ImageMagick writes, except for the last case, where the
  // prefix states it outright.
  for (const Case& c : {Case{"a.png", "-size 123x45 xc:'#102030'", ""}, Case{"a.jpg", "-size 321x54 gradient:red-blue", ""},
                        Case{"a.gif", "-size 77x66 xc:green", ""}, Case{"a.tif", "-size 64x200 xc:'#808080' -compress lzw", ""},
                        Case{"a.webp", "-size 90x31 xc:orange", ""}, Case{"a.tiff", "-size 40x30 xc:white -colorspace cmyk", "tiff"}}) {
    SCOPED_TRACE(c.name);
    const fs::path at = magick(c.args, c.name, c.format);
    const auto [w, h] = identify(at);
    Stage s;
    // The width of 1000 scales the frame, not the graphic: the graphic's `size` is still expected
    // to equal the pixel counts below, because scaling belongs in its transform.
    const CmdResult r = s.run("file.place", path_params(at, R"({"x": 0, "y": 0, "width": 1000})"));
    ASSERT_TRUE(r) << r.error().text();
    const doc::Asset& a = s.asset(r->at("asset").get<std::uint64_t>());
    EXPECT_EQ(a.pixels, (std::array<std::uint32_t, 2>{w, h}));
    // Bitmaps come in at 72 pixels an inch.
    EXPECT_EQ(s.graphic(r->at("id").get<std::uint64_t>()).size, (std::array<double, 2>{double(w), double(h)}));
  }
}

TEST(PlaceMeasure, SvgIsItsRenderedSizeAtThreeQuartersOfAPoint) {
  const fs::path svg = write_text("a.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="120"><rect width="200" height="120" fill="red"/></svg>)");
  // No size option is passed, so the PNG has the size the renderer itself reads from the SVG. For
  // 200 × 120 pixels the placed graphic must be 150 × 90 points.
  ASSERT_TRUE(run_tool("rsvg-convert -o " + quote(scratch() / "svg.png") + " " + quote(svg)));
  const auto [w, h] = identify(scratch() / "svg.png");
  Stage s;
  const CmdResult r = s.run("file.place", path_params(svg, R"({"x": 0})"));
  ASSERT_TRUE(r) << r.error().text();
  const auto size = s.graphic(r->at("id").get<std::uint64_t>()).size;
  EXPECT_DOUBLE_EQ(size[0], w * 0.75);
  EXPECT_DOUBLE_EQ(size[1], h * 0.75);
}

TEST(PlaceMeasure, EpsIsItsBoundingBox) {
  // The drawn rectangle fills the declared box exactly (10 + 120 = 130, 20 + 80 = 100), so
  // Ghostscript's box of the ink can stand for the declared one. Both give 120 × 80 points.
  const fs::path eps = write_text("a.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 130 100\n%%EndComments\n"
                                           "0 0 1 setrgbcolor 10 20 120 80 rectfill\nshowpage\n%%EOF\n");
  const auto box = gs_bbox(eps);
  Stage s;
  const CmdResult r = s.run("file.place", path_params(eps, R"({"x": 0})"));
  ASSERT_TRUE(r) << r.error().text();
  const auto size = s.graphic(r->at("id").get<std::uint64_t>()).size;
  EXPECT_NEAR(size[0], box[2] - box[0], 0.05);
  EXPECT_NEAR(size[1], box[3] - box[1], 0.05);
  EXPECT_EQ(s.asset(r->at("asset").get<std::uint64_t>()).mime, "application/postscript");
}

/// Two pages with five distinct boxes each, and a third that draws one rectangle.
const fs::path& boxed_pdf() {
  // Written and checked once per process. On each page the five boxes differ in both width and
  // height (page one: media 400 × 300, crop 380 × 280, bleed 360 × 270, trim 340 × 260, art 300 ×
  // 220), so measuring the wrong box can't give the right size.
  static const fs::path at = [] {
    PdfPage one = page_of({0, 0, 400, 300});
    one.crop = {10, 10, 390, 290};
    one.trim = {30, 20, 370, 280};
    one.bleed = {20, 15, 380, 285};
    one.art = {50, 40, 350, 260};
    PdfPage two = page_of({0, 0, 500, 200});
    two.crop = {0, 0, 480, 190};
    two.trim = {5, 5, 455, 175};
    two.bleed = {2, 2, 470, 185};
    two.art = {100, 50, 300, 150};
    const PdfPage drawn = page_of({0, 0, 400, 300}, "0 0 1 rg 100 50 80 40 re f");
    const fs::path p = write_file("boxes.pdf", pdf({one, two, drawn}).bytes);
    // An independent reader accepts the file first, so a malformed fixture ends in this exception
    // and isn't mistaken for a measuring error.
    if (!run_tool("qpdf --check " + quote(p) + " >/dev/null")) throw std::runtime_error("qpdf refused the fixture");
    return p;
  }();
  return at;
}

TEST(PlaceMeasure, PdfBoxesAgreeWithPdfinfo) {
  struct Box {
    const char* crop;
    const char* pdfinfo;
  };
  for (const std::uint32_t page : {1u, 2u}) {
    for (const Box& b : {Box{"crop", "CropBox"}, Box{"media", "MediaBox"}, Box{"trim", "TrimBox"}, Box{"bleed", "BleedBox"},
                         Box{"art", "ArtBox"}}) {
      SCOPED_TRACE(fmt::format("page {} {}", page, b.crop));
      const auto want = pdfinfo_box(boxed_pdf(), page, b.pdfinfo);
      Stage s;
      // The doubled braces are fmt's escapes for the literal braces of the JSON object.
      const CmdResult r = s.run("file.place", path_params(boxed_pdf(), fmt::format(R"({{"x": 0, "pdfPage": {}, "pdfCrop": "{}"}})", page, b.crop)));
      ASSERT_TRUE(r) << r.error().text();
      const auto size = s.graphic(r->at("id").get<std::uint64_t>()).size;
      EXPECT_NEAR(size[0], want[2] - want[0], 1e-6);
      EXPECT_NEAR(size[1], want[3] - want[1], 1e-6);
      const doc::Asset& a = s.asset(r->at("asset").get<std::uint64_t>());
      // "pdfPage" counts from 1, while the asset stores the page counted from 0.
      EXPECT_EQ(a.page, page - 1);
      EXPECT_EQ(a.pdf_box.has_value(), std::string_view(b.crop) != "crop") << "only a crop other than the crop box is measured";
      // A new frame without a width takes the whole (crop box) page at its own width, then shows the box.
      const auto crop = pdfinfo_box(boxed_pdf(), page, "CropBox");
      // The scale comes from the crop box whichever box is shown: the page is shrunk to at most
      // 0.6 of the 612-point page, 367.2 points, and isn't enlarged. Page one's crop box is 380
      // wide, so its trim box of 340 shows at 340 × 367.2 / 380 ≈ 328.5. On page two the art box
      // of 200 shows at 200 × 367.2 / 480 = 153.
      EXPECT_NEAR(s.item(r->at("id").get<std::uint64_t>()).inner_bounds().x1 - s.item(r->at("id").get<std::uint64_t>()).inner_bounds().x0,
                  (want[2] - want[0]) * std::fmin(1.0, 0.6 * 612 / (crop[2] - crop[0])), 1e-6);
    }
  }
}

TEST(PlaceMeasure, PageCountAgreesWithQpdf) {
  const auto npages = run_tool("qpdf --show-npages " + quote(boxed_pdf()));
  ASSERT_TRUE(npages);
  const int count = std::stoi(*npages);
  Stage s;
  // Asks for one page past the end, then for the last page itself, so both sides of the limit are
  // held: with three pages, 4 is refused and 3 places.
  const CmdResult r = s.run("file.place", path_params(boxed_pdf(), fmt::format(R"({{"pdfPage": {}}})", count + 1)));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), fmt::format("invalid parameters for `file.place`: the PDF has {} page(s)", count));
  EXPECT_TRUE(s.run("file.place", path_params(boxed_pdf(), fmt::format(R"({{"pdfPage": {}}})", count))));
}

TEST(PlaceMeasure, ContentBoxAgreesWithGhostscript) {
  // Ghostscript's bounding box of the drawn page alone.
  const fs::path drawn = write_file("drawn.pdf", pdf({page_of({0, 0, 400, 300}, "0 0 1 rg 100 50 80 40 re f")}).bytes);
  // `gs_bbox` reads the first box Ghostscript prints, and the first page of `boxed_pdf` is blank,
  // so the drawn page needs a file of its own.
  const auto box = gs_bbox(drawn);
  for (const char* crop : {"contentAll", "contentVisible"}) {
    SCOPED_TRACE(crop);
    Stage s;
    // Page 3 draws one rectangle, 80 × 40 at (100, 50), inside a 400 × 300 page, so all content
    // and visible content have the same bounds.
    const CmdResult r = s.run("file.place", path_params(boxed_pdf(), fmt::format(R"({{"x": 0, "pdfPage": 3, "pdfCrop": "{}"}})", crop)));
    ASSERT_TRUE(r) << r.error().text();
    const auto size = s.graphic(r->at("id").get<std::uint64_t>()).size;
    EXPECT_NEAR(size[0], box[2] - box[0], 0.5);
    EXPECT_NEAR(size[1], box[3] - box[1], 0.5);
    // The stored box is in fractions of the page. The left edge is 100 / 400 = 0.25; the
    // rectangle's lower edge lies 50 points above the bottom, so the fourth value is near 1 - 50 /
    // 300 ≈ 0.833.
    const auto shown = *s.asset(r->at("asset").get<std::uint64_t>()).pdf_box;
    EXPECT_NEAR(shown[0] * 400, box[0], 0.5);
    EXPECT_NEAR((1 - shown[3]) * 300, box[1], 0.5) << "fractions are measured from the top";
  }
}

// [SECTION] What measuring costs

/// Measures in a child process, which ends by the fault if measuring touches a guarded byte.
void expect_measured_within(const GuardedBytes& bytes, std::string_view params, std::uint32_t w, std::uint32_t h) {
  // `GuardedBytes` guards nothing when the range holds no whole memory page or the protection call
  // fails. Without this check the test would then pass while proving nothing.
  ASSERT_GT(bytes.guarded(), 0U);
  // Exit code 0 needs both a successful measurement and the expected pixels. A wrong size exits
  // with 1, and a touched guard ends the child by a signal, which is no exit code at all.
  EXPECT_EXIT(
      {
        const auto m = place::measure(bytes.bytes(), *json::parse(params), std::nullopt);
        // Without the process's exit handlers, which would remove the scratch folder the parent still uses.
        std::_Exit(m && m->pixels == std::array<std::uint32_t, 2>{w, h} ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

/// The offset just past the JPEG's first start-of-scan header.
std::size_t jpeg_scan_start(const Bytes& b) {
  // Starts after the two-byte start-of-image marker and hops from segment to segment. The
  // big-endian length counts its own two bytes but not the marker's two, hence the extra 2: a
  // segment at 2 with length 16 leads to 20. The loop bound keeps the length bytes inside the
  // buffer.
  for (std::size_t k = 2; k + 4 < b.size();) {
    if (b[k] != 0xFF) throw std::runtime_error("not a marker");
    const std::size_t length = std::size_t{b[k + 2]} << 8 | b[k + 3];
    if (b[k + 1] == 0xDA) return k + 2 + length;
    k += 2 + length;
  }
  throw std::runtime_error("no scan");
}

/// Telling the kinds apart reads up to the first 4 KiB of any file (an SVG's opening markup).
constexpr std::size_t k_sniffed = 4096;

TEST(PlaceMeasureCost, BitmapsAreSizedFromTheirHeaders) {
  // Everything past the headers and the sniffed start is unreadable: measuring touches at most the
  // pages holding them.
  const Bytes jpeg = read_all(magick("-size 1600x1200 xc: +noise Random -quality 90", "noise.jpg"));
  // The guard starts after whichever ends later, the sniffed bytes or the scan header, and leaves
  // the last two bytes, the end-of-image marker, readable.
  expect_measured_within(GuardedBytes(jpeg, std::max(k_sniffed, jpeg_scan_start(jpeg)), jpeg.size() - 2), "{}", 1600, 1200);
  const Bytes png_file = read_all(magick("-size 1600x1200 xc: +noise Random", "noise.png"));
  // Finds the type name of the first image data chunk; the guard begins four bytes later, past
  // that name. The 12 bytes left open at the end are the closing IEND chunk.
  const std::size_t idat = std::string_view(reinterpret_cast<const char*>(png_file.data()), png_file.size()).find("IDAT");
  expect_measured_within(GuardedBytes(png_file, std::max(k_sniffed, idat + 4), png_file.size() - 12), "{}", 1600, 1200);
  // The header takes 140 bytes (134 up to the sample sizes, then 6), so it lies well inside the
  // sniffed start. The 18,000,000 pixel bytes begin at 4096, exactly where the guard does.
  Bytes tiff = tiff_header(3000, 2000, 4096);
  tiff.resize(4096 + 3000 * 2000 * 3, 0x7f);
  expect_measured_within(GuardedBytes(tiff, k_sniffed, tiff.size()), "{}", 3000, 2000);
}

/// 1,000 pages of 200 × 100, but page 900 of 321 × 123, each content stream padded to 4,000 bytes.
const PdfLayout& thousand_pages() {
  static const PdfLayout layout = [] {
    std::vector<PdfPage> pages(1000, page_of({0, 0, 200, 100}, "0 0 1 rg 10 10 50 50 re f", 4000));
    // Index 899 is page 900. Its size differs from that of its neighbours, so landing on the wrong
    // page shows in the result.
    pages[899].media = {0, 0, 321, 123};
    return pdf(pages);
  }();
  return layout;
}

TEST(PlaceMeasureCost, APdfPageIsSizedWithoutReadingAnyContent) {
  const PdfLayout& p = thousand_pages();
  const fs::path at = write_file("thousand.pdf", p.bytes);
  // qpdf and pdfinfo confirm the page count and the odd page's size first, so the expected numbers
  // below don't rest on the fixture writer alone. The expected text includes the tool's line end.
  ASSERT_EQ(run_tool("qpdf --show-npages " + quote(at)), "1000\n");
  const auto box = pdfinfo_box(at, 900, "MediaBox");
  ASSERT_EQ(box, (std::array<double, 4>{0, 0, 321, 123}));
  // Every content stream is unreadable.
  expect_measured_within(GuardedBytes(p.bytes, p.streams_begin, p.streams_end), R"({"pdfPage": 900})", 321, 123);
  // The first page is measured under the same guard, so both the start and a place deep in the
  // page tree are covered.
  expect_measured_within(GuardedBytes(p.bytes, p.streams_begin, p.streams_end), R"({"pdfPage": 1})", 200, 100);
}

TEST(PlaceMeasureCost, PlacingTakesTheFileOnceAndNothingMore) {
  if (!test_tools::HeapPeak::available()) GTEST_SKIP() << "needs the sanitizer's allocation hooks to count the C libraries' memory";
  struct Case {
    const char* name;
    fs::path file;
    std::string params;
    std::array<std::uint32_t, 2> pixels;
  };
  // A 500 MB TIFF whose pixels are a hole in a sparse file, and page 900 of 1,000.
  const std::uint32_t w = 20000, h = 8333;
  const fs::path tiff = write_file("sparse.tif", tiff_header(w, h, 4096));
  // Extends the file without writing pixels: 20,000 × 8,333 × 3 = 499,980,000 bytes after the
  // header's 4096. The product is widened to 64 bits before it is multiplied.
  fs::resize_file(tiff, 4096 + std::uint64_t{w} * h * 3);
  ASSERT_EQ(identify(tiff), std::make_pair(w, h));
  const fs::path pdf_file = write_file("thousand.pdf", thousand_pages().bytes);
  for (const Case& c : {Case{"500 MB TIFF", tiff, "{}", {w, h}}, Case{"page 900 of 1,000", pdf_file, R"({"pdfPage": 900})", {321, 123}}}) {
    SCOPED_TRACE(c.name);
    Stage s;
    const std::uint64_t size = fs::file_size(c.file);
    // Created after the stage exists and read straight after the command, before the checks below
    // can allocate memory of their own.
    const test_tools::HeapPeak peak;
    const CmdResult r = s.run("file.place", path_params(c.file, c.params));
    const std::size_t took = peak.peak();
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(s.asset(r->at("asset").get<std::uint64_t>()).pixels, c.pixels);
    EXPECT_EQ(s.asset(r->at("asset").get<std::uint64_t>()).bytes->size(), size);
    // Allows 64 KiB of slack, so a buffer that grew by doubling and kept its spare room would fail
    // here.
    EXPECT_LT(s.asset(r->at("asset").get<std::uint64_t>()).bytes->capacity(), size + (64u << 10)) << "the buffer kept is the file's size";
    // The file's bytes once (no copy, no decoded pixels) and a little besides.
    EXPECT_GE(took, size);
    // The allowance is 2 MiB over the file's size. A second copy of the TIFF would add about 500
    // MB, and its decoded pixels as much again.
    EXPECT_LT(took, size + (2u << 20)) << "peak " << took << " for a file of " << size;
  }
}

}  // namespace
}  // namespace vt::engine::place_kit
