// Placed images: decoding against ImageMagick, mip selection, halving, the decoded-image cache
// (bad list, trimming through the size hook, colour-settings generations), placeholders, placement
// tiles past Cairo's side limit, and placed PDF pages with their layers hidden.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/tests/tool_run.h"
#include "color/settings.h"
#include "color/swatch.h"
#include "images/codec.h"
#include "images/images.h"
#include "render/decode.h"
#include "render/images.h"
#include "render/renderer.h"
#include "render/tests/pdf_oracles.h"
#include "render/tests/render_fixtures.h"

namespace vt::render {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Builds synthetic pictures in memory, places each as the single graphic of a one-page document,
// draws that document at one pixel per point and checks the pixels against arithmetic, the
// decoder's output or ImageMagick. The fixture's placed() makes the document and draw() renders
// it, while the tests of mip selection, halving and the cache call those functions directly. The
// decoded-image cache, its size hook and the active colour settings outlive a test, so the fixture
// resets them around its tests. The last two tests use no fixture and call the decoder and the
// painter themselves.
std::vector<std::uint8_t> png_of(std::uint32_t w, std::uint32_t h, bool alpha) {
  images::RgbaImage img{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &img.pixels[(std::size_t{y} * w + x) * 4];
      // Red runs from 0 at the left to 255 at the right, and green does the same downwards, so a
      // shifted or flipped picture changes values. The max keeps a side of one pixel from dividing
      // by zero.
      p[0] = static_cast<std::uint8_t>(x * 255 / std::max(w - 1, 1u));
      p[1] = static_cast<std::uint8_t>(y * 255 / std::max(h - 1, 1u));
      p[2] = static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF);
      // Translucent pictures cycle through alphas 40 to 255 along the diagonals. Alpha 0 does not
      // occur, so each pixel still carries colour after premultiplying.
      p[3] = alpha ? static_cast<std::uint8_t>(40 + (x + y) % 216) : 255;
    }
  return *images::codec::encode_png(img);
}

// The cache tests use the address of the contents, &*b, as the key, so a Buffer has to stay alive
// while its key is being asked for.
Buffer buffer(std::vector<std::uint8_t> bytes) { return Buffer(std::move(bytes)); }

struct ImagesTest : ::testing::Test {
  FakeComposer composer;
  compose::cache::Cache cache{composer.seams()};
  Renderer renderer;
  void SetUp() override {
    renderer.set_threads(0);
    // Tests below expect exact entry counts, which hold only if nothing decoded by an earlier test
    // is left.
    image_cache::clear();
  }
  void TearDown() override {
    // The hook goes too: left in place, the fixed 100 MiB of the trimming test would be charged
    // for pixmaps of later tests.
    image_cache::set_size_hook({});
    image_cache::clear();
    // One test switches the CMYK space for the whole process; the default settings come back here.
    ASSERT_TRUE(color::set_active(color::ColorSettings{}).has_value());
  }

  /// A frame over `frame` showing the asset at `size` placed by `xf`.
  static doc::Document placed(Buffer bytes, std::string mime, geom::Rect frame, std::array<double, 2> size,
                              geom::Affine xf = {}) {
    // With the "[None]" swatch and no stroke the frame paints nothing itself, so a pixel the image
    // does not reach reads kClear.
    doc::Item it = rect_item(1, frame, "[None]");
    it.stroke = doc::Stroke::none();
    doc::Graphic g;
    // The graphic refers to its asset by id alone; this must be the id the asset is stored under
    // below.
    g.asset = doc::AssetId{5};
    g.size = size;
    g.xf = xf;
    it.content.kind = g;
    doc::Document d = document({spread(1, {page(0, 200, 200)}, {it})});
    doc::Asset a;
    a.id = doc::AssetId{5};
    a.mime = std::move(mime);
    a.bytes = std::move(bytes);
    d.assets.make_mut().emplace(a.id, base::Shared<doc::Asset>(a));
    return d;
  }
  /// The spread at 1 px/pt into 200 × 200, without paper.
  Rendered draw(const doc::Document& d, RenderOptions o = {}) {
    // Overrides whatever the caller passed. Without paper, untouched pixels stay transparent and
    // can be told from white ones.
    o.paper = false;
    // The empty transform keeps spread coordinates equal to pixel coordinates, which lets tests
    // use frame positions as pixel positions.
    const Placed p{doc::SpreadRef::doc_spread(0), {}};
    auto out = renderer.render(d, cache, std::span(&p, 1), 200, 200, {}, o);
    EXPECT_TRUE(out);
    // A failed render is recorded by EXPECT and gives an empty Rendered, since ASSERT cannot be
    // used in a function that returns a value.
    return out ? std::move(*out) : Rendered{};
  }
};

TEST_F(ImagesTest, PlacedPngJpegAndTiffAtIdentityEqualImageMagicksPixelsPremultiplied) {
  // The process id keeps the files of two simultaneous runs apart.
  const fs::path dir = fs::temp_directory_path() / ("vt-images-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto source = png_of(64, 48, true);
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // convert opens it.
  std::ofstream(dir / "f.png", std::ios::binary).write(reinterpret_cast<const char*>(source.data()),
                                                       static_cast<std::streamsize>(source.size()));
  // The JPEG is written without alpha; its reference pixels come back with alpha 255, and
  // premultiplying leaves them as they are.
  const auto made = test_tools::run_command("cd " + dir.string() + " && convert f.png f.tif && convert f.png -alpha off "
                                            "-quality 92 f.jpg 2>&1");
  ASSERT_EQ(made.status, 0) << "convert (scripts/deps.d/render.list): " << made.out;
  for (const char* name : {"f.png", "f.tif", "f.jpg"}) {
    std::ifstream in(dir / name, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto theirs = test_tools::run_command("convert " + (dir / name).string() + " -depth 8 rgba:-");
    ASSERT_EQ(theirs.status, 0) << name;
    // The pixel loop indexes this output without further checks, so it must hold exactly 64 × 48 ×
    // 4 = 12,288 bytes.
    ASSERT_EQ(theirs.out.size(), 64u * 48 * 4) << name;
    const std::string mime(image_mime(bytes));
    // The frame is exactly the image's 64 × 48 at offset (10, 20), and one image pixel falls on
    // one device pixel, so no resampling blurs the comparison.
    const Rendered r = draw(placed(buffer(bytes), mime, {10, 20, 74, 68}, {64, 48}, geom::Affine::translate({10, 20})));
    int worst = 0;
    for (std::uint32_t y = 0; y < 48; ++y)
      for (std::uint32_t x = 0; x < 64; ++x) {
        const auto* t = reinterpret_cast<const std::uint8_t*>(theirs.out.data()) + (std::size_t{y} * 64 + x) * 4;
        const Pixel mine = at(r, x + 10, y + 20);
        // ImageMagick's raw RGBA is straight while ours is premultiplied, so theirs is multiplied
        // first: a channel of 200 at alpha 100 becomes 78. One level of difference is allowed for
        // rounding.
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(mine[c] - int(std::lround(t[c] * t[3] / 255.0))));
        worst = std::max(worst, std::abs(mine[3] - t[3]));
      }
    EXPECT_LE(worst, 1) << name;
    // Columns 9 and 74 are the first ones outside the frame, which covers 10 to 73.
    EXPECT_EQ(at(r, 9, 30), kClear) << name;
    EXPECT_EQ(at(r, 74, 30), kClear) << name;
  }
  fs::remove_all(dir);
}

TEST_F(ImagesTest, MipLevelsFollowTheNeededDensity) {
  const Buffer wide = buffer(png_of(4000, 600, false));
  // The placed width in points, the scale in pixels per point, and the pixel width of the level
  // expected.
  struct Case {
    double width, scale;
    std::uint32_t want;
  };
  // 4000 px over 200 pt is 20 px/pt: at 1 px/pt halved four times (1.25 px/pt), at 2 px/pt three.
  for (const Case& c : {Case{200, 1, 250}, Case{200, 2, 500}, Case{200, 8.3, 2000}, Case{200, 8.4, 4000},
                        Case{4000, 1, 4000}}) {
    // The scales 8.3 and 8.4 enclose the switch between two levels. The 2000 px level offers 10
    // px/pt, which is 1.205 times 8.3 and accepted, but 1.19 times 8.4 and refused, so a level
    // needs some reserve over the bare density.
    const auto p = mip(wide, 0, c.width, c.scale);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, c.want) << c.width << " pt at " << c.scale;
  }
  // At 0.001 px/pt the density would allow halving again and again, so what stops it here is the
  // lower limit on the size: 65 px gives 32, and 32 is not halved further.
  const Buffer small = buffer(png_of(64, 64, false));
  EXPECT_EQ(mip(small, 0, 1000, 0.001)->width, 64u) << "64 px is never halved";
  const Buffer edge = buffer(png_of(65, 65, false));
  EXPECT_EQ(mip(edge, 0, 1000, 0.001)->width, 32u) << "65 px is halved once";
}

TEST_F(ImagesTest, HalvingAveragesFourPixelsWithTheLastRowAndColumnRepeated) {
  // 5 × 3 → 2 × 1; 3 × 1 → 1 × 1 (sides up to 3 become 1).
  Pixmap p{5, 3, {}, true};
  // Pixel i holds 10i + k in channel k, at most 143, so each average can be worked out by hand and
  // a mixed-up channel shows in the last digit.
  for (std::uint32_t i = 0; i < 15; ++i)
    for (int k = 0; k < 4; ++k) p.rgba.push_back(static_cast<std::uint8_t>(i * 10 + k));
  const Pixmap h = halve(p);
  ASSERT_EQ(h.width, 2u);
  ASSERT_EQ(h.height, 1u);
  // The channel order is a flag of the pixmap; losing it in a smaller level would swap red and
  // blue when that level is drawn.
  EXPECT_TRUE(h.bgra);
  // Pixel 0: (0 + 10 + 50 + 60) / 4 = 30; pixel 1: (20 + 30 + 70 + 80) / 4 = 50, plus k.
  EXPECT_EQ(h.rgba, (std::vector<std::uint8_t>{30, 31, 32, 33, 50, 51, 52, 53}));
  // The third column of 200s has no partner and must stay out of the result; taking it in would
  // lift the average far above 3.
  Pixmap row{3, 1, {1, 2, 3, 4, 6, 7, 8, 9, 200, 200, 200, 200}};
  const Pixmap one = halve(row);
  ASSERT_EQ(one.width, 1u);
  // Columns 0 and 1, row 0 twice: (1 + 6 + 1 + 6) >> 2 = 3 (truncated).
  EXPECT_EQ(one.rgba, (std::vector<std::uint8_t>{3, 4, 5, 6}));
}

TEST_F(ImagesTest, FailuresAreRememberedUntilPushedOutOrTheColourSettingsChange) {
  // A valid PNG signature followed by rubbish: the type is recognised and the decoding itself
  // fails.
  const Buffer broken = buffer({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3});
  // Asks the shared cache whether page 0 of this buffer is on the bad list; with() lends the cache
  // for the length of the callback.
  auto is_bad = [](const Buffer& b) {
    bool bad = false;
    image_cache::with([&](image_cache::Cache& c) { bad = c.is_bad(&*b, 0); });
    return bad;
  };
  EXPECT_FALSE(decoded(broken, 0));
  EXPECT_TRUE(is_bad(broken));
  // Holding on to the buffers keeps their addresses distinct. A freed buffer's address could be
  // handed to the next one, and two failures would then look like one.
  std::vector<Buffer> others;
  for (int i = 0; i < 63; ++i) {
    others.push_back(buffer({1, 2, std::uint8_t(i)}));
    EXPECT_FALSE(decoded(others.back(), 0));
  }
  // This question does not renew the entry: the next failure still pushes out the oldest one,
  // though it was asked for just before.
  EXPECT_TRUE(is_bad(broken)) << "64 failures in all";
  others.push_back(buffer({9, 9}));
  EXPECT_FALSE(decoded(others.back(), 0));
  EXPECT_FALSE(is_bad(broken)) << "pushed out by the 65th";
  EXPECT_TRUE(is_bad(others.front()));

  const Buffer good = buffer(png_of(8, 8, false));
  ASSERT_TRUE(decoded(good, 0));
  // One entry after 65 failures and one success shows that failures take no place among the
  // decoded images.
  std::size_t entries = 0;
  image_cache::with([&](image_cache::Cache& c) { entries = c.entries.size(); });
  EXPECT_EQ(entries, 1u);
  color::ColorSettings s;
  s.cmyk = std::string(color::k_device_cmyk_space);
  ASSERT_TRUE(color::set_active(s).has_value());
  image_cache::with([&](image_cache::Cache& c) { entries = c.entries.size(); });
  EXPECT_EQ(entries, 0u) << "new colour settings drop every decoded image";
  EXPECT_FALSE(is_bad(others.front())) << "and the bad list";
}

// The eighth store reaches 800 MiB. Dropping two entries would leave 600, still over 576, so a
// third goes and 500 MiB remain. The victims are levels 1, 2 and 3, because the lookup made level
// 0 recent again.
TEST_F(ImagesTest, TrimmingKeepsTheRecentlyUsedUnder576MiB) {
  // Every pixmap counts 100 MiB: seven fit under 768 MiB, the eighth trims down to 576.
  image_cache::set_size_hook([](const Pixmap&) { return std::uint64_t{100} << 20; });
  const Buffer data = buffer({1});
  const auto pixmap = std::make_shared<const Pixmap>(Pixmap{1, 1, {0, 0, 0, 0}});
  // A cache of its own, so entries and bytes count just what this test stores; the size hook
  // applies to it all the same.
  image_cache::Cache c;
  for (std::uint8_t level = 0; level < 7; ++level) c.store({&*data, 0, level}, data, pixmap);
  EXPECT_EQ(c.entries.size(), 7u);
  EXPECT_EQ(c.bytes, std::uint64_t{700} << 20);
  EXPECT_TRUE(c.lookup({&*data, 0, 0}));  // level 0 is now the most recent but one
  c.store({&*data, 0, 7}, data, pixmap);
  EXPECT_EQ(c.bytes, std::uint64_t{500} << 20);
  std::vector<std::uint8_t> kept;
  for (const auto& [k, e] : c.entries) kept.push_back(k.level);
  EXPECT_EQ(kept, (std::vector<std::uint8_t>{0, 4, 5, 6, 7}));
  // Storing again under a key replaces its size instead of adding to it.
  c.store({&*data, 0, 7}, data, pixmap);
  // Counted twice, level 7 would bring the total to 600 MiB.
  EXPECT_EQ(c.bytes, std::uint64_t{500} << 20);
}

TEST_F(ImagesTest, PlaceholdersForMediaAndFastQuality) {
  const Buffer bytes = buffer(png_of(8, 8, false));
  // The bytes are a valid PNG, but the asset's declared type decides: a video type gets the dark
  // placeholder with its triangle.
  const Rendered video = draw(placed(bytes, "video/mp4", {0, 0, 100, 100}, {100, 100}));
  EXPECT_EQ(at(video, 5, 5), (Pixel{0x30, 0x30, 0x34, 255}));
  EXPECT_EQ(at(video, 50, 50), (Pixel{0xEB, 0xEB, 0xEB, 255})) << "the play triangle";
  EXPECT_EQ(at(video, 37, 50), (Pixel{0x30, 0x30, 0x34, 255})) << "left of the triangle";
  RenderOptions fast;
  fast.quality = DisplayQuality::fast;
  const Rendered grey = draw(placed(bytes, "image/png", {0, 0, 100, 100}, {100, 100}), fast);
  EXPECT_EQ(at(grey, 50, 50), (Pixel{0xB2, 0xB2, 0xB2, 255}));
  // Starting at 1 makes the check fail if the callback never runs. The video drawn earlier counts
  // too: neither placeholder left a decoded image behind.
  std::size_t entries = 1;
  image_cache::with([&](image_cache::Cache& c) { entries = c.entries.size(); });
  EXPECT_EQ(entries, 0u) << "nothing decoded at fast quality";
}

TEST_F(ImagesTest, AGraphicPlacedAtANegativeOffsetShowsItsPartInsideTheFrame) {
  const auto bytes = png_of(64, 48, false);
  const auto level0 = decode_pixmap_page(bytes, 0);
  ASSERT_TRUE(level0);
  // With the image moved by (-20, -10), device pixel (0, 0) shows image pixel (20, 10), and (29,
  // 29) shows (49, 39).
  const Rendered r = draw(placed(buffer(bytes), "image/png", {0, 0, 30, 30}, {64, 48}, geom::Affine::translate({-20, -10})));
  for (auto [x, y] : {std::pair{0u, 0u}, {29u, 29u}, {15u, 3u}}) {
    const std::uint8_t* want = &level0->rgba[(std::size_t{y + 10} * 64 + x + 20) * 4];
    // The decoder stores B, G, R, A and at() gives R, G, B, A, so the outer two colours are
    // swapped.
    EXPECT_EQ(at(r, x, y), (Pixel{want[2], want[1], want[0], want[3]})) << x << "," << y;
  }
  // The moved image still reaches column 43, so at column 31 nothing but the frame, which ends at
  // 30, can have removed it.
  EXPECT_EQ(at(r, 31, 5), kClear) << "clipped by the frame";
}

// The page's "Red" layer is on and "Blue" off by default; a black bar lies outside both. Hiding
// a layer redraws the page without it, and a file with no layers at all still draws when a
// placement hides some (a relinked file keeps its override).
TEST_F(ImagesTest, PlacedPdfPagesDrawWithTheirHiddenLayers) {
  auto bytes = [](const std::string& text) { return buffer(std::vector<std::uint8_t>(text.begin(), text.end())); };
  const doc::Document layered = placed(bytes(test_pdf::layered_pdf()), "application/pdf", {0, 0, 200, 100}, {200, 100});
  const Pixel red{255, 0, 0, 255}, black{0, 0, 0, 255};
  {
    const Rendered r = draw(layered);
    EXPECT_EQ(at(r, 50, 40), red);
    EXPECT_NE(at(r, 150, 40)[2], 255) << "Blue is off by default";
    EXPECT_EQ(at(r, 100, 95), black);
  }
  // Takes the document by value, so the hidden layers are set on a copy and the layered document
  // keeps its own state for the next check.
  const auto hiding = [](doc::Document d, std::vector<std::string> hidden) {
    d.spread_mut(0).items[0].make_mut().extras.make_mut().pdf_hidden_layers = std::move(hidden);
    return d;
  };
  {
    const Rendered r = draw(hiding(layered, {"Red"}));
    EXPECT_NE(at(r, 50, 40), red);
    EXPECT_EQ(at(r, 100, 95), black);
  }
  // References such as "2 0 R" rely on the objects being numbered from 1 in the order they are
  // added.
  test_pdf::Builder b;
  b.add("<< /Type /Catalog /Pages 2 0 R >>");
  b.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>");
  b.add_stream("", "1 0 0 rg 0 0 200 100 re f");
  const doc::Document plain = placed(bytes(b.build(1)), "application/pdf", {0, 0, 200, 100}, {200, 100});
  EXPECT_EQ(at(draw(hiding(plain, {"Red"})), 150, 40), red);
}

// The image covers x 20 to 60 of a frame that reaches 120. Moved left by 6, its shape leaves the
// band from 54 to 60 uncovered, and that band is the shadow: black at 57, plain image at 50.
TEST_F(ImagesTest, AnInnerShadowOfAGraphicFrameFollowsTheDrawnImage) {
  // An opaque image over the left half of a frame only: the shadow's shape is the image.
  doc::Document d = placed(buffer(png_of(40, 80, false)), "image/png", {20, 20, 120, 100}, {40, 80},
                           geom::Affine::translate({20, 20}));
  // Effects name their colour by swatch, so "Ink" has to exist in the document before the shadow
  // uses it.
  d.swatches_mut().push_back(color::Swatch::color("Ink", color::Color::rgb(0, 0, 0)));
  auto& frame = d.spread_mut(0).items[0].make_mut();
  auto& s = frame.effects.make_mut().inner_shadow;
  s.on = true;
  s.color = "Ink";
  s.opacity = 1;
  s.angle = 0;  // falls left: inside the image's right edge
  s.distance = 6;
  // Without blur the band has a hard edge, and the pixels can be compared exactly.
  s.size = 0;
  const Rendered r = draw(d);
  const auto level0 = decode_pixmap_page(png_of(40, 80, false), 0);
  ASSERT_TRUE(level0);
  auto image_px = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &level0->rgba[(std::size_t{y} * 40 + x) * 4];
    return Pixel{p[2], p[1], p[0], p[3]};
  };
  EXPECT_EQ(at(r, 57, 60), (Pixel{0, 0, 0, 255})) << "3 pt inside the image's right edge";
  EXPECT_EQ(at(r, 50, 60), image_px(30, 40)) << "9 pt inside: the image";
  EXPECT_EQ(at(r, 80, 60), kClear) << "the frame beyond the image stays empty";
}

TEST(DecodeFrontEnd, TypesSizesAndPixmapsOfEachKindOfPlacedFile) {
  auto bytes = [](std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
  const auto svg = bytes(R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
                         R"(<rect width="40" height="20" fill="#ff0000"/></svg>)");
  const auto eps = bytes("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n%%EndComments\n"
                         "0 0 1 setrgbcolor 0 0 100 50 rectfill\n%%EOF\n");
  // A catalog without a page tree: enough to be recognised as a PDF, with no page to measure or
  // draw.
  const auto pdf = bytes("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n");
  const auto png = png_of(64, 48, true);

  EXPECT_EQ(image_mime(svg), "image/svg+xml");
  EXPECT_EQ(image_mime(eps), "application/postscript");
  EXPECT_EQ(image_mime(pdf), "application/pdf");
  EXPECT_EQ(image_mime(png), "image/png");

  // SVG: 40 × 20 CSS pixels are 30 × 15 points; drawn 3000 pixels on the longer side.
  EXPECT_EQ(image_size(svg), (std::pair<std::uint32_t, std::uint32_t>{30, 15}));
  EXPECT_EQ(natural_size(svg, 0), (std::pair<double, double>{30, 15}));
  const auto s = decode_pixmap_page(svg, 0);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 3000u);
  EXPECT_EQ(s->height, 1500u);
  EXPECT_TRUE(s->bgra);
  // The byte offset of row 750, column 1500, the centre of the picture; red reads 0, 0, 255, 255
  // in B, G, R, A order.
  const std::size_t mid = (std::size_t{750} * 3000 + 1500) * 4;
  EXPECT_EQ((std::vector<std::uint8_t>(s->rgba.begin() + mid, s->rgba.begin() + mid + 4)),
            (std::vector<std::uint8_t>{0, 0, 255, 255}));

  // EPS: the pixel size of its proxy, which decodes to the blue drawing.
  const auto e = decode_pixmap_page(eps, 0);
  ASSERT_TRUE(e);
  EXPECT_EQ(image_size(eps), (std::pair<std::uint32_t, std::uint32_t>{e->width, e->height}));
  // The proxy's exact size is left open; the 100 × 50 bounding box just has to come out wider than
  // tall.
  EXPECT_GT(e->width, e->height);
  const std::size_t centre = (std::size_t{e->height / 2} * e->width + e->width / 2) * 4;
  EXPECT_EQ((std::vector<std::uint8_t>(e->rgba.begin() + centre, e->rgba.begin() + centre + 4)),
            (std::vector<std::uint8_t>{255, 0, 0, 255}));

  // Bitmaps: their pixel size; premultiplied B, G, R, A.
  EXPECT_EQ(image_size(png), (std::pair<std::uint32_t, std::uint32_t>{64, 48}));
  const auto b = decode_pixmap_page(png, 0);
  ASSERT_TRUE(b);
  const auto straight = images::decode_rgba(png);
  ASSERT_TRUE(straight);
  for (std::size_t i = 0; i < straight->pixels.size(); i += 4) {
    const unsigned a = straight->pixels[i + 3];
    // Straight channel c (R, G, B) is found at 2 - c in the pixmap. A full channel of 255 at alpha
    // 40 must be stored as 40.
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ(b->rgba[i + 2 - c], std::lround(straight->pixels[i + c] * a / 255.0)) << i;
    ASSERT_EQ(b->rgba[i + 3], a);
  }

  // PDF: the page's size in points, drawn at most 3000 pixels on the longer side; one without pages has
  // neither, and nothing unrecognised is decoded.
  const auto layered = bytes(test_pdf::layered_pdf());
  EXPECT_EQ(image_size(layered), (std::pair<std::uint32_t, std::uint32_t>{200, 100}));
  EXPECT_EQ(natural_size(layered, 0), (std::pair<double, double>{200, 100}));
  const auto p = decode_pixmap_page(layered, 0);
  ASSERT_TRUE(p);
  // 3000 pixels over 200 points would be 15 pixels a point, so the limit of 8 takes effect first:
  // 200 × 8 = 1600.
  EXPECT_EQ(p->width, 1600u) << "at most 8 pixels a point";
  EXPECT_EQ(p->height, 800u);
  EXPECT_FALSE(image_size(pdf));
  EXPECT_FALSE(natural_size(pdf, 0));
  EXPECT_FALSE(decode_pixmap_page(pdf, 0));
  EXPECT_FALSE(decode_pixmap_page(bytes("not an image"), 0));
}

TEST(PaintPixmap, PixmapsWiderThanCairosLimitArePaintedInTiles) {
  Pixmap wide{33000, 2, std::vector<std::uint8_t>(33000u * 2 * 4), true};
  for (std::uint32_t x = 0; x < 33000; ++x)
    for (std::uint32_t y = 0; y < 2; ++y) {
      std::uint8_t* p = &wide.rgba[(std::size_t{y} * 33000 + x) * 4];
      // The column number is split over blue (low byte) and green (high byte), and red holds the
      // row, so a pixel tells where it came from. Column 32,700 is stored as 188 and 127.
      p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(x >> 8), p[2] = static_cast<std::uint8_t>(y);
      p[3] = 255;
    }
  auto shared = std::make_shared<const Pixmap>(wide);
  auto rc = RasterContext::make(200, 2, 0);
  ASSERT_TRUE(rc);
  // Columns 32,700 … 32,899 cross the seam at 32,768 (two tiles of 16,384).
  paint_pixmap(*rc, shared, geom::Affine::translate({-32700, 0}), {0, 0, 33000, 2});
  std::vector<std::uint8_t> out(200 * 2 * 4, 0);
  rc->flush();
  rc->render_into(out);
  for (std::uint32_t x = 0; x < 200; ++x)
    for (std::uint32_t y = 0; y < 2; ++y) {
      const std::uint8_t* o = &out[(std::size_t{y} * 200 + x) * 4];
      // The seam lies at output column 68, where the pair goes from (255, 127) to (0, 128); a tile
      // off by one pixel breaks the sequence there.
      const std::uint32_t col = x + 32700;
      ASSERT_EQ(o[2], col & 0xFF) << x;  // stored B, G, R; read back R, G, B
      ASSERT_EQ(o[1], (col >> 8) & 0xFF) << x;
      ASSERT_EQ(o[0], y) << x;
    }
}

}  // namespace
}  // namespace vt::render
