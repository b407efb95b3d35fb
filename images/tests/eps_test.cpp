/*
 * Builds small EPS files in memory and checks what the readers make of them: the bounding box, the
 * sizes in points and pixels, and the proxy picture. Text assembled by the helpers is turned into
 * a Buffer, handed to the functions under test, and any PNG that comes back is decoded so single
 * pixels can be compared. Rectangle drawings are also rendered by Ghostscript, through files in
 * the scratch folder, as an independent reference. Pixel size doubles as a signal throughout: in
 * the 100 × 50 point box used most, a real drawing is 800 × 400 pixels and the placeholder 200 ×
 * 100.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "base/tests/alloc_counts.h"
#include "images/codec.h"
#include "images/eps.h"
#include "images/images.h"
#include "images/tests/fixture.h"

namespace vt::images {
namespace {

using test::Buffer;

Buffer bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Appends v with its lowest byte first, whatever the host's byte order: 30 becomes 1E 00 00 00.
void le(Buffer& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A DOS EPS: the 30-byte header of the table, the PostScript text, then the TIFF preview.
Buffer dos_eps(std::string_view ps, const Buffer& tiff) {
  Buffer b{0xC5, 0xD0, 0xD3, 0xC6};
  le(b, 30);
  le(b, static_cast<std::uint32_t>(ps.size()));
  le(b, 0), le(b, 0);
  // Without a preview both the offset and the length are 0. With one, it starts right after the
  // text, so 100 bytes of PostScript put it at offset 130.
  le(b, tiff.empty() ? 0 : static_cast<std::uint32_t>(30 + ps.size()));
  le(b, static_cast<std::uint32_t>(tiff.size()));
  // These two bytes complete the header: 4 of signature, six 4-byte fields and 2 here make the 30
  // that is written above as the offset of the text.
  b.push_back(0xFF), b.push_back(0xFF);
  b.insert(b.end(), ps.begin(), ps.end());
  b.insert(b.end(), tiff.begin(), tiff.end());
  return b;
}

// The body lands after %%EndComments, so nothing in it can count as a header comment; only `box`
// decides the bounding box.
std::string eps_text(const std::string& box, const std::string& body) {
  return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: " + box + "\n%%EndComments\n" + body + "\nshowpage\n%%EOF\n";
}

RgbaImage decode_png(const Buffer& png) {
  auto img = codec::decode(png, codec::Target::rgba8);
  // EXPECT and not ASSERT, because ASSERT macros return without a value and cannot be used in a
  // function that returns an image. A failed decode is recorded and gives a 0 × 0 image.
  EXPECT_TRUE(img.has_value());
  return img ? RgbaImage{img->width, img->height, std::move(img->data)} : RgbaImage{};
}

// Row 0 is the top of the picture. There is no range check, so x and y must lie inside the image.
// In an 800-wide image, (1, 2) starts at byte (2 × 800 + 1) × 4 = 6404.
std::array<std::uint8_t, 4> at(const RgbaImage& img, std::uint32_t x, std::uint32_t y) {
  const auto* p = img.pixels.data() + (std::size_t{y} * img.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(EpsBox, HeaderAndTrailerScans) {
  const std::optional<eps::Box> none;
  struct Case {
    const char* name;
    std::string text;
    std::optional<eps::Box> box;
  };
  // The pairs of boxes differ on purpose, so the result shows which line won: 100.5 by 50.25 can
  // only come from the HiRes line, 6.5 only from the trailer. An unparsable HiRes line falls back
  // to the plain one. Numbers may carry a sign or an exponent (8e1 is 80), but 1e999 overflows a
  // double and voids the box, as does a box without positive width and height.
  const std::vector<Case> cases{
      {"atend", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n%%EndComments\n0 0 1 1 rectfill\n%%Trailer\n"
                "%%BoundingBox: 0 0 612 792\n%%EOF\n",
       eps::Box{0, 0, 612, 792}},
      {"atend, embedded document last",
       "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n%%EndComments\n%%Trailer\n%%BoundingBox: 1 2 3 4\n"
       "%%BeginDocument: x.eps\n%%BoundingBox: 0 0 9 9\n%%EndDocument\n",
       eps::Box{1, 2, 3, 4}},
      {"atend, only inside an embedded document",
       "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n%%EndComments\n%%BeginDocument: x.eps\n"
       "%%BoundingBox: 0 0 9 9\n%%EndDocument\n",
       none},
      {"hires first", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 101 51\n%%HiResBoundingBox: 0 0 100.5 50.25\n",
       eps::Box{0, 0, 100.5, 50.25}},
      {"hires unparsable", "%!PS-Adobe-3.0 EPSF-3.0\n%%HiResBoundingBox: 0 0 x 1\n%%BoundingBox: 0 0 101 51\n",
       eps::Box{0, 0, 101, 51}},
      {"hires atend, plain in header",
       "%!PS-Adobe-3.0 EPSF-3.0\n%%HiResBoundingBox: (atend)\n%%BoundingBox: 0 0 7 7\n%%Trailer\n"
       "%%HiResBoundingBox: 0 0 6.5 6.5\n",
       eps::Box{0, 0, 6.5, 6.5}},
      {"after code", "%!PS-Adobe-3.0 EPSF-3.0\nnewpath\n%%BoundingBox: 0 0 10 10\n", none},
      {"after EndComments", "%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\n%%BoundingBox: 0 0 10 10\n", none},
      {"blank lines and CR LF", "%!PS-Adobe-3.0 EPSF-3.0\r\n  \r\n%%BoundingBox: -5 -6 +7 8e1\r\n", eps::Box{-5, -6, 7, 80}},
      {"five numbers", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10 10\n", none},
      {"three numbers", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10\n", none},
      {"zero width", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 5 0 5 10\n", none},
      {"inverted", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 10 10 0\n", none},
      {"not finite", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1e999 10\n", none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(eps::bounding_box(bytes(c.text)), c.box);
    // The same text inside a DOS header with no preview must give the same answer, so the header
    // has to be skipped before the scan starts.
    EXPECT_EQ(eps::bounding_box(dos_eps(c.text, {})), c.box);
  }
}

TEST(EpsBox, ScansSixtyFourKibibytesAtEachEnd) {
  // Comment lines push the box past the window; the box line itself must start inside it.
  for (const std::size_t pad : {eps::k_comment_window - 100, eps::k_comment_window}) {
    std::string text = "%!PS-Adobe-3.0 EPSF-3.0\n";
    while (text.size() < pad) text += "%" + std::string(70, 'c') + "\n";
    // Cutting to pad - 1 leaves one byte for the newline, which puts the first % of the box line
    // at offset pad exactly. At a pad of the full window that is the first byte outside it.
    text.resize(pad - 1);
    text += "\n%%BoundingBox: 0 0 10 10\n";
    SCOPED_TRACE(pad);
    EXPECT_EQ(eps::bounding_box(bytes(text)).has_value(), pad < eps::k_comment_window);
  }
  // A 16 MB file reads its two ends only.
  std::string big = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n%%EndComments\n";
  big += std::string(16 << 20, ' ');
  big += "\n%%Trailer\n%%BoundingBox: 0 0 10 10\n";
  const Buffer data = bytes(big);
  // Declared after the file has been built, so the 16 MB string and its copy are not allocated
  // during the measurement.
  test_tools::AllocPeak peak;
  EXPECT_EQ(eps::bounding_box(data), (eps::Box{0, 0, 10, 10}));
  // Three windows, 192 KiB, leave room to copy both ends but not the file.
  EXPECT_LT(peak.peak(), 3 * eps::k_comment_window);
}

TEST(EpsBox, SizesAndNaturalSize) {
  EXPECT_EQ(eps::eps_size(bytes(eps_text("0 0 100 50", ""))), (NaturalSize{100, 50}));
  // The size is the extent of the box and not its upper corner: 110 - 10 by 70 - 20.
  EXPECT_EQ(natural_size(bytes(eps_text("10 20 110 70", ""))), (NaturalSize{100, 50}));
  EXPECT_EQ(natural_size(bytes(eps_text("5 0 5 10", ""))), std::nullopt);
  // 20,000 points is the most a proxy is made for; the natural size has no such bound.
  for (const double side : {20'000.0, 30'000.0}) {
    const Buffer d = bytes(eps_text("0 0 " + std::to_string(side) + " 10", "0 0 1 1 rectfill"));
    SCOPED_TRACE(side);
    EXPECT_EQ(eps::eps_size(d).has_value(), side <= 20'000);
    EXPECT_EQ(eps::eps_proxy(d).has_value(), side <= 20'000);
    EXPECT_EQ(eps::eps_pixel_size(d).has_value(), side <= 20'000);
    EXPECT_EQ(natural_size(d), (NaturalSize{side, 10}));
  }
}

// Random flat rectangles in grey and RGB, drawn by Ghostscript at 8 pixels a point (576 dpi).
struct Art {
  // PostScript that both renderers read. The colours are not kept anywhere else, since the test
  // compares the two renderings with each other.
  std::string body;
  std::vector<std::array<double, 4>> rects;  ///< x, y, w, h in points
};

// The same seed gives the same drawing on every run of a build, so a failure can be repeated from
// the seed in the trace.
Art random_art(double width, double height, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  Art a;
  for (int i = 0; i < 24; ++i) {
    // Positions are rounded to quarter points, which are 2 pixels at 8 pixels a point, so edges
    // fall on pixel boundaries. std::to_string's six decimals also print quarters exactly, so the
    // text and `rects` agree.
    const double x = std::round(u(rng) * width * 4) / 4, y = std::round(u(rng) * height * 4) / 4;
    // Subtracting 0.3 makes about three in ten widths and heights negative, which covers
    // rectangles drawn leftwards or downwards. For a width of 100, w runs from -15 to 35.
    const double w = std::round((u(rng) - 0.3) * width * 2) / 4, h = std::round((u(rng) - 0.3) * height * 2) / 4;
    a.rects.push_back({x, y, w, h});
    if (i % 3 == 0)
      a.body += std::to_string(u(rng)) + " setgray\n";
    else
      a.body += std::to_string(u(rng)) + " " + std::to_string(u(rng)) + " " + std::to_string(u(rng)) + " setrgbcolor\n";
    // The black set here must be undone by grestore; if it leaked, the next rectangle would lose
    // the colour chosen just above.
    if (i % 5 == 0) a.body += "gsave 0 setgray grestore\n";
    a.body += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h) +
              " rectfill\n";
  }
  return a;
}

TEST(EpsProxy, RectangleDrawingsMatchGhostscriptAwayFromEdges) {
  const double width = 100, height = 50;
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const Art art = random_art(width, height, seed);
    const std::string text = eps_text("0 0 100 50", art.body);
    const Buffer data = bytes(text);
    const auto proxy = eps::eps_proxy(data);
    ASSERT_TRUE(proxy.has_value());
    // The proxy reports its size in points, while the PNG inside it has 8 pixels for each of them.
    EXPECT_EQ(proxy->width, 100);
    EXPECT_EQ(proxy->height, 50);
    const RgbaImage ours = decode_png(proxy->bytes);
    ASSERT_EQ(ours.width, 800u);
    ASSERT_EQ(ours.height, 400u);
    EXPECT_EQ(eps::eps_pixel_size(data), (PixelSize{800, 400}));
    EXPECT_EQ(decode_rgba(data), ours);

    const auto in = test::scratch() / ("art" + std::to_string(seed) + ".eps");
    const auto out = test::scratch() / ("art" + std::to_string(seed) + ".png");
    test::write_file(in, data);
    // -r576 is 8 × 72 dots an inch. -dEPSCrop makes the page the bounding box; with a default page
    // the 800 × 400 checks below would fail. png16m has no alpha, so bare paper comes out opaque
    // white.
    ASSERT_TRUE(test::run("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r576 -sDEVICE=png16m -sOutputFile=" +
                          test::quote(out) + " " + test::quote(in)));
    const RgbaImage gs = decode_png(test::read_file(out));
    ASSERT_EQ(gs.width, 800u);
    ASSERT_EQ(gs.height, 400u);
    // Pixel centres within a pixel of any rectangle edge are left out.
    auto near_edge = [&](double px, double py) {
      for (const auto& [x, y, w, h] : art.rects) {
        // PostScript's y grows upwards and image rows grow downwards, hence height - y: y = 10
        // with h = 20 in a height of 50 gives rows 320 and 160. Listing both ends of each side
        // makes the sign of w and h irrelevant.
        const double xs[2] = {8 * x, 8 * (x + w)}, ys[2] = {8 * (height - y), 8 * (height - y - h)};
        // The whole line through an edge is excluded, not just the stretch along the rectangle. An
        // edge at 80 drops the centres 79.5 and 80.5 and keeps 78.5 and 81.5.
        for (double e : xs)
          if (std::abs(px - e) < 1.0) return true;
        for (double e : ys)
          if (std::abs(py - e) < 1.0) return true;
      }
      return false;
    };
    std::size_t compared = 0;
    for (std::uint32_t y = 0; y < 400; ++y)
      for (std::uint32_t x = 0; x < 800; ++x) {
        if (near_edge(x + 0.5, y + 0.5)) continue;
        const auto o = at(ours, x, y), g = at(gs, x, y);
        // Our proxy is transparent where nothing was drawn and Ghostscript's page is white there,
        // so clear pixels are compared as white.
        const std::array<std::uint8_t, 4> want = o[3] == 0 ? std::array<std::uint8_t, 4>{255, 255, 255, 255} : o;
        ASSERT_EQ(want, g) << x << "," << y;
        ++compared;
      }
    // Guards against a test that skips nearly everything. 24 rectangles have 48 vertical and 48
    // horizontal edge lines of 2 pixels each, so at least 704 × 304 = 214,016 pixels remain, above
    // the 160,000 asked for.
    EXPECT_GT(compared, 800u * 400 / 2);
  }
}

TEST(EpsProxy, ScaleAndCanvasSize) {
  struct Case {
    const char* box;
    PixelSize size;
  };
  // 8 pixels a point until the longer side would pass 4,000: 1000 × 500 points drop to 4 pixels a
  // point. At 600 points the scale is about 6.67, so a width of 0.01 rounds to nothing and is
  // raised to 1 pixel.
  for (const auto& c : {Case{"0 0 100 50", {800, 400}}, Case{"0 0 1000 500", {4000, 2000}}, Case{"0 0 1 1", {8, 8}},
                        Case{"0 0 0.01 600", {1, 4000}}}) {
    SCOPED_TRACE(c.box);
    // A tiny rectangle is enough to count as a drawing; with nothing filled the placeholder would
    // come back in its own size.
    const Buffer d = bytes(eps_text(c.box, "0 setgray 0 0 0.001 0.001 rectfill"));
    const auto proxy = eps::eps_proxy(d);
    ASSERT_TRUE(proxy.has_value());
    const RgbaImage img = decode_png(proxy->bytes);
    EXPECT_EQ((PixelSize{img.width, img.height}), c.size);
    EXPECT_EQ(eps::eps_pixel_size(d), c.size);
  }
}

TEST(EpsProxy, AliasesColoursAndMirroredRectangles) {
  // 40 × 40 points at 8 pixels a point.
  const Buffer alias = bytes(eps_text("0 0 40 40", "/rf {rectfill} bind def\n/g { setgray } def\n0.5 g 10 10 20 20 rf"));
  const RgbaImage a = decode_png(eps::eps_proxy(alias)->bytes);
  ASSERT_EQ(a.width, 320u);
  // 0.5 × 255 is 127.5, rounded up to 128.
  const std::array<std::uint8_t, 4> grey{128, 128, 128, 255}, clear{0, 0, 0, 0};
  EXPECT_EQ(at(a, 80, 80), grey);     // (10, 30) points, top left of the square
  EXPECT_EQ(at(a, 239, 239), grey);   // (30, 10) points, its bottom right
  // Edges are half-open: the square covers pixels 80 to 239, and its neighbours to the left, right
  // and below stay untouched.
  EXPECT_EQ(at(a, 79, 80), clear);
  EXPECT_EQ(at(a, 240, 239), clear);
  EXPECT_EQ(at(a, 239, 240), clear);

  // Starts at x = 30 and runs back to 10, so it covers the same square as the plain one. Equal
  // pixels must then encode to equal bytes.
  const Buffer mirrored = bytes(eps_text("0 0 40 40", "30 10 -20 20 rectfill"));
  const Buffer plain = bytes(eps_text("0 0 40 40", "10 10 20 20 rectfill"));
  EXPECT_EQ(eps::eps_proxy(mirrored)->bytes, eps::eps_proxy(plain)->bytes);

  const Buffer cmyk = bytes(eps_text("0 0 1 1", "0.2 0.3 0.6 0.5 setcmykcolor 0 0 1 1 rectfill"));
  EXPECT_EQ(at(decode_png(eps::eps_proxy(cmyk)->bytes), 0, 0),
            (std::array<std::uint8_t, 4>{102, 89, 51, 255}));  // (1 − c)(1 − k) × 255, rounded
  // Components are clamped to 0..1 before scaling: 2 becomes 255 and -1 becomes 0.
  const Buffer rgb = bytes(eps_text("0 0 1 1", "2 -1 0.5 setrgbcolor 0 0 1 1 rectfill"));
  EXPECT_EQ(at(decode_png(eps::eps_proxy(rgb)->bytes), 3, 3), (std::array<std::uint8_t, 4>{255, 0, 128, 255}));
  // Later rectangles replace earlier ones; a rectangle past the canvas is cut to it.
  const Buffer over = bytes(eps_text("0 0 2 1", "0 setgray -5 -5 100 100 rectfill 1 setgray 1 0 1 1 rectfill"));
  // The canvas is 16 × 8 pixels and the white rectangle starts at column 8, so the two corners
  // read below lie in different rectangles.
  const RgbaImage o = decode_png(eps::eps_proxy(over)->bytes);
  EXPECT_EQ(at(o, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(at(o, 15, 7), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
}

bool is_placeholder(const RgbaImage& img) {
  // Must come first: a failed decode is 0 × 0, and h - 1 would wrap around to a huge row number.
  if (img.width < 2 || img.height < 2) return false;
  const std::array<std::uint8_t, 4> fill{228, 228, 228, 255}, ink{150, 150, 150, 255};
  const std::uint32_t w = img.width, h = img.height;
  for (std::uint32_t x = 0; x < w; ++x)
    if (at(img, x, 0) != ink || at(img, x, h - 1) != ink) return false;
  for (std::uint32_t y = 0; y < h; ++y)
    if (at(img, 0, y) != ink || at(img, w - 1, y) != ink) return false;
  // Both diagonals pass through the centre; a pixel off them and off the border is the fill.
  return at(img, w / 2, h / 2) == ink && at(img, w / 2, 1 + h / 8) == fill && at(img, 1 + w / 8, h / 2) == fill;
}

TEST(EpsProxy, AnythingElseGetsThePlaceholder) {
  struct Case {
    const char* name;
    std::string body;
  };
  // Most bodies contain a valid rectfill, so it is the odd token that causes the refusal and not
  // an empty drawing. A refusal still yields a proxy, at 2 pixels a point: 100 × 50 points give
  // 200 × 100.
  const std::vector<Case> fail{
      {"moveto", "0 0 moveto 1 1 lineto fill"},
      {"stray brace", "0 0 1 1 rectfill }"},
      {"def without a slash", "0 0 1 1 rectfill def"},
      {"alias of five tokens", "/x { a b c } def 0 0 1 1 rectfill"},
      {"alias without def", "0 0 1 1 rectfill /x { rectfill }"},
      {"alias of two operators", "/x { gsave rectfill } def 0 0 1 1 x"},
      {"too few operands", "0 0 1 1 rectfill 1 1 1 rectfill"},
      {"not finite", "0 0 1 1 rectfill 1e400 pop"},
      {"nothing filled", "0 setgray newpath"},
      {"65 saves", "0 0 1 1 rectfill " + [] {
         std::string s;
         for (int i = 0; i < 65; ++i) s += "gsave ";
         return s;
       }()},
  };
  for (const auto& c : fail) {
    SCOPED_TRACE(c.name);
    const Buffer d = bytes(eps_text("0 0 100 50", c.body));
    const auto proxy = eps::eps_proxy(d);
    ASSERT_TRUE(proxy.has_value());
    const RgbaImage img = decode_png(proxy->bytes);
    EXPECT_EQ((PixelSize{img.width, img.height}), (PixelSize{200, 100}));
    EXPECT_TRUE(is_placeholder(img));
    // The size reported is the size of the picture made.
    EXPECT_EQ(eps::eps_pixel_size(d), (PixelSize{200, 100}));
  }
  // 64 saves and a restore too many are fine; so is an alias with "bind".
  std::string saves;
  for (int i = 0; i < 64; ++i) saves += "gsave ";
  const Buffer ok = bytes(eps_text("0 0 100 50", saves + "grestore grestore /r { rectfill } bind def 0 0 1 1 r"));
  EXPECT_EQ(eps::eps_pixel_size(ok), (PixelSize{800, 400}));
  // Text that is not UTF-8 is never drawn.
  const Buffer latin = bytes(eps_text("0 0 100 50", "% caf\xE9\n0 0 1 1 rectfill"));
  EXPECT_TRUE(is_placeholder(decode_png(eps::eps_proxy(latin)->bytes)));
  // The placeholder is at most 4,000 pixels a side and at least 2.
  const Buffer long_box = bytes(eps_text("0 0 3000 0.1", "moveto"));
  EXPECT_EQ(eps::eps_pixel_size(long_box), (PixelSize{4000, 2}));
}

TEST(EpsProxy, InterpreterBoundsOnBothSides) {
  const std::string box = "0 0 10 10";  // 80 × 80 pixels: 25,600 of area may be filled
  auto pixel_size_of = [&](const std::string& body) { return eps::eps_pixel_size(bytes(eps_text(box, body))); };
  const std::optional<PixelSize> drawn = PixelSize{80, 80}, placeholder = PixelSize{20, 20};
  std::string four;
  for (int i = 0; i < 4; ++i) four += "0 0 10 10 rectfill ";
  EXPECT_EQ(pixel_size_of(four), drawn);
  // 0.125 points is one pixel wide here, so this goes over the 25,600 by a single pixel.
  EXPECT_EQ(pixel_size_of(four + "0 0 0.125 0.125 rectfill"), placeholder);

  std::string many;
  // Empty rectangles count towards the limit although they paint nothing. The loop adds one fewer
  // than the limit and the real rectangle after it makes the count exact.
  for (std::size_t i = 0; i + 1 < eps::k_max_rectangles; ++i) many += "0 0 0 0 rectfill\n";
  many += "0 0 1 1 rectfill\n";
  EXPECT_EQ(pixel_size_of(many), drawn);
  EXPECT_EQ(pixel_size_of(many + "0 0 0 0 rectfill"), placeholder);

  // Tokens past the 2,000,000th are never read: an unknown operator there does no harm.
  std::string tokens = "0 0 1 1 rectfill";  // 5 tokens
  // Each round adds two tokens from an odd start, so the loop stops at 1,999,999 and leaves room
  // for the single token below. Each pop removes the 1 before it, so the operand stack does not
  // grow.
  for (std::size_t n = 5; n + 2 <= eps::k_max_tokens; n += 2) tokens += " 1 pop";
  tokens += " 1";  // the 2,000,000th
  const Buffer past = bytes(eps_text(box, tokens + " moveto"));
  EXPECT_EQ(eps::eps_pixel_size(past), drawn);
  // Drops the final " 1", which makes moveto the 2,000,000th token: it is now read and refused.
  tokens.resize(tokens.size() - 2);
  EXPECT_EQ(eps::eps_pixel_size(bytes(eps_text(box, tokens + " moveto"))), placeholder);

  // The token stream is read lazily and the check never allocates a canvas.
  const Buffer large = bytes(eps_text("0 0 1000 500", "0 0 1 1 rectfill"));
  test_tools::AllocPeak peak;
  EXPECT_EQ(eps::eps_pixel_size(large), (PixelSize{4000, 2000}));
  // A 4000 × 2000 RGBA canvas would take 32 MB, far above this bound.
  EXPECT_LT(peak.peak(), 3 * eps::k_comment_window);
}

TEST(EpsProxy, TiffPreviewIsTheProxy) {
  const std::string pattern = test::pattern_rgba(30, 20, 7, true);
  const Buffer tiff = test::magick(pattern + " -alpha off", "preview.tif");
  // The text holds an operator that cannot be drawn, so a correct picture can only come from the
  // preview.
  const Buffer d = dos_eps(eps_text("0 0 100 50", "0 0 moveto"), tiff);
  ASSERT_EQ(mime(d), "application/postscript");
  const auto proxy = eps::eps_proxy(d);
  ASSERT_TRUE(proxy.has_value());
  EXPECT_EQ(proxy->bytes, tiff);
  // The width stays that of the bounding box in points, although the preview is 30 pixels wide.
  EXPECT_EQ(proxy->width, 100);
  EXPECT_EQ(eps::eps_pixel_size(d), (PixelSize{30, 20}));
  const auto png = eps::eps_png(d);
  ASSERT_TRUE(png.has_value());
  ASSERT_EQ(codec::guess_format(*png), codec::Format::png);
  EXPECT_EQ(decode_png(*png), decode_rgba(tiff));
  EXPECT_EQ(decode_rgba(d), decode_rgba(tiff));
  // A preview range outside the file is no preview: the text is drawn (here: a placeholder).
  Buffer cut = d;
  // One byte less and the preview's stated range ends just past the file.
  cut.pop_back();
  EXPECT_EQ(eps::sections(cut).preview, std::nullopt);
  EXPECT_EQ(eps::eps_pixel_size(cut), (PixelSize{200, 100}));
  // A PostScript range outside the file leaves no text, so no box.
  Buffer bad = d;
  // Bytes 8 to 11 hold the length of the text, lowest byte first. Setting the low two makes it
  // 65,535, more than this small file has.
  bad[8] = 0xFF, bad[9] = 0xFF;
  EXPECT_TRUE(eps::sections(bad).postscript.empty());
  EXPECT_EQ(eps::bounding_box(bad), std::nullopt);
}

}  // namespace
}  // namespace vt::images
