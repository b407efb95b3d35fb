// Placed graphics as pictures: which files are kept and which converted, the SVG beside its PNG,
// the crop to the frame, what fails with a warning; the PNG encoder, the return to straight alpha
// and the test for what only a picture can show.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

#include "images/images.h"
#include "images/tests/fixture.h"
#include "pptx/picture.h"
#include "pptx/tests/pptx_kit.h"

namespace vt::pptx {
namespace {

namespace fixture = images::test;

bool has(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }
// The search moves on one character after each hit, so overlapping occurrences would count
// separately. The tags searched for here cannot overlap themselves, which makes the result the
// number of elements.
std::size_t count(std::string_view text, std::string_view piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Stores an embedded asset under a fresh id from the document. The type is sniffed from the bytes,
// so `name` needs no extension, and it has to be read before the bytes are moved into the asset.
doc::AssetId add(doc::Document& d, std::string name, doc::Bytes bytes) {
  doc::Asset a;
  a.id = doc::AssetId{d.alloc()};
  a.name = std::move(name);
  a.mime = std::string(images::mime(bytes));
  a.bytes = base::Shared<doc::Bytes>(std::move(bytes));
  return d.add_asset(std::move(a));
}

/// A frame over `frame` holding the asset's image of `size` points placed by `xf`.
doc::ItemId place(doc::Document& d, doc::AssetId asset, geom::Rect frame, std::array<double, 2> size, geom::Affine xf) {
  // Writes to page 0 only. The item starts with no fill, and its stroke is replaced by a default
  // one, so the graphic is what the frame has to show unless a test adds a fill later.
  return deck::put(d, 0, doc::Shape::rectangle, geom::shapes::rectangle(frame), "[None]", [&](doc::Item& i) {
    i.stroke.make_mut() = doc::Stroke{};
    doc::Graphic g;
    g.asset = asset;
    g.size = size;
    g.xf = xf;
    i.content.kind = g;
  });
}

/// A frame showing the whole image, its top-left corner at (50, 50).
doc::ItemId place_whole(doc::Document& d, doc::AssetId asset, double w, double h) {
  // Frame and image cover the same rectangle: the size equals the frame's, and the translation
  // moves the image's origin to the frame's corner. Nothing is cut off.
  return place(d, asset, {50, 50, 50 + w, 50 + h}, {w, h}, geom::Affine::translate({50, 50}));
}

// A part that is not in the package comes back as an empty string, which the tests below use to
// prove that a file was not written.
std::string media(const doc::Bytes& package, std::string_view name) { return kit::part(package, "ppt/media/" + std::string(name)); }

doc::Bytes bytes_of(const std::string& s) { return doc::Bytes(s.begin(), s.end()); }

// The asset is placed twice on the first slide and once on the second. That separates two kinds of
// sharing: one media file for the whole package, and one relationship for each slide that uses it.
TEST(Picture, PngGifAndJpegAreKeptByteForByteAndOneFileServesEveryUse) {
  struct Case {
    std::string_view format, ext;
  };
  for (const Case c : {Case{"PNG24", "png"}, Case{"GIF", "gif"}, Case{"JPEG", "jpeg"}}) {
    const doc::Bytes file = fixture::magick("-size 40x30 gradient:red-blue", std::string(c.format) + ":kept." + std::string(c.ext));
    doc::Document d = deck::pages(2);
    const doc::AssetId a = add(d, "kept", file);
    place_whole(d, a, 40, 30);
    place(d, a, {200, 200, 240, 230}, {40, 30}, geom::Affine::translate({200, 200}));
    // This frame is built by hand because `place` can only write to the first page.
    deck::put(d, 1, doc::Shape::rectangle, geom::shapes::rectangle({50, 50, 90, 80}), "[None]", [&](doc::Item& i) {
      doc::Graphic g;
      g.asset = a;
      g.size = {40, 30};
      g.xf = geom::Affine::translate({50, 50});
      i.content.kind = g;
    });
    const auto out = kit::run(d);
    ASSERT_TRUE(out) << out.error().text();
    const std::string name = "image1." + std::string(c.ext);
    EXPECT_EQ(bytes_of(media(out->bytes, name)), file) << c.format;
    // If each use wrote its own copy, the second would be numbered image2, so its absence shows
    // that all three uses share image1.
    EXPECT_TRUE(media(out->bytes, "image2." + std::string(c.ext)).empty()) << "one file per asset";
    const std::string s1 = kit::shapes(out->bytes), s2 = kit::shapes(out->bytes, 2);
    EXPECT_EQ(count(s1, "<p:pic>"), 2u) << s1;
    EXPECT_EQ(count(s1, R"(<a:blip r:embed="rId2">)"), 2u) << "one relationship on the slide for both";
    EXPECT_TRUE(has(s2, R"(<a:blip r:embed="rId2">)")) << "the next slide starts its ids again";
    EXPECT_TRUE(has(kit::part(out->bytes, "ppt/slides/_rels/slide1.xml.rels"), "../media/" + name));
    // The message after `<<` is evaluated only when the check fails, so `front()` is never called
    // on an empty list.
    EXPECT_TRUE(out->warnings.empty()) << out->warnings.front();
    // The verdict is null when the checker could not run. Asserting an object first keeps such a
    // run from being mistaken for a package without problems, and makes the lookup by key below
    // valid.
    const kit::Json verdict = kit::checked(out->bytes);
    ASSERT_TRUE(verdict.is_object());
    EXPECT_EQ(verdict["problems"], kit::Json::array()) << c.format << verdict["problems"].dump();
  }
}

// Formats that are not kept are converted. The source and the written PNG are both decoded by
// ImageMagick and compared byte by byte, so the exporter's own decoder is not the judge of its own
// output.
TEST(Picture, OtherRastersBecomePngsOfTheSamePixels) {
  const std::string pattern = fixture::pattern_rgba(37, 23, 7, true);
  for (const std::string target : {"TIFF:conv.tif", "PSD:conv.psd", "WEBP:conv.webp"}) {
    // WebP is otherwise lossy, and the comparison below allows a difference of only one step per
    // channel.
    const std::string args = pattern + (target.starts_with("WEBP") ? " -define webp:lossless=true" : "");
    const doc::Bytes file = fixture::magick(args, target);
    doc::Document d = deck::pages(1);
    place_whole(d, add(d, "conv", file), 37, 23);
    const auto out = kit::run(d);
    ASSERT_TRUE(out) << out.error().text();
    const std::string png = media(out->bytes, "image1.png");
    // This also fails when no image1.png was written, since the empty bytes are not a PNG.
    ASSERT_EQ(images::mime(bytes_of(png)), "image/png") << target;
    fixture::write_file(fixture::scratch() / "written.png", bytes_of(png));
    // The copy has no extension, so ImageMagick has to tell the format from the content.
    fixture::write_file(fixture::scratch() / "source", file);
    const fixture::Buffer got = fixture::magick_rgba(fixture::scratch() / "written.png");
    const fixture::Buffer want = fixture::magick_rgba(fixture::scratch() / "source");
    // The loop below indexes `want` by the length of `got`, so the sizes must agree before it
    // runs.
    ASSERT_EQ(got.size(), want.size()) << target;
    int worst = 0;
    for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(int(got[i]) - int(want[i])));
    EXPECT_LE(worst, 1) << target;
  }
}

// The drawing is placed twice but must give one PNG and one SVG. Media files share a single
// numbering whatever their type: the rendering is image1.png, the source image2.svg, and a second
// rendering would show up as image3.png.
TEST(Picture, SvgIsRenderedOnceAt2048PixelsWithTheSvgBeside) {
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100"><rect width="200" height="100" fill="#08f" opacity="0.5"/></svg>)";
  doc::Document d = deck::pages(1);
  const doc::AssetId a = add(d, "drawing.svg", bytes_of(svg));
  place_whole(d, a, 150, 75);
  place(d, a, {300, 300, 450, 375}, {150, 75}, geom::Affine::translate({300, 300}));
  const auto out = kit::run(d);
  ASSERT_TRUE(out) << out.error().text();
  const doc::Bytes png = bytes_of(media(out->bytes, "image1.png"));
  EXPECT_EQ(bytes_of(media(out->bytes, "image2.svg")), bytes_of(svg));
  EXPECT_TRUE(media(out->bytes, "image3.png").empty());
  const std::optional<images::PixelSize> size = images::pixel_size(png);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 2048u);
  // The longer side gets the 2048 pixels and the shorter follows the proportions: 2048 × 100 ÷ 200
  // = 1024. The 150 × 75 pt frame plays no part in the size.
  EXPECT_EQ(size->height, 1024u);
  // Half-covered colour comes back straight: #0088ff at alpha 128, each channel within one.
  const std::optional<images::RgbaImage> px = images::decode_rgba(png);
  ASSERT_TRUE(px);
  // Indexes 1 to 3 are the green, blue and alpha of the first pixel. Were the colour left
  // premultiplied, green would read about 68 (136 × 128 ÷ 255) instead of 136.
  EXPECT_NEAR(px->pixels[1], 0x88, 1);
  EXPECT_NEAR(px->pixels[2], 0xff, 1);
  EXPECT_NEAR(px->pixels[3], 128, 1);
  const std::string s = kit::shapes(out->bytes);
  // Both pictures carry the extension and both name rId3, so the SVG's relationship is shared on
  // the slide just as the PNG's is.
  EXPECT_EQ(count(s, R"(<a:ext uri="{96DAC541-7B7A-43D3-8B79-37D633B846F1}"><asvg:svgBlip xmlns:asvg="http://schemas.microsoft.com/office/drawing/2016/SVG/main" r:embed="rId3"/>)"), 2u) << s;
  const kit::Json verdict = kit::checked(out->bytes);
  ASSERT_TRUE(verdict.is_object());
  EXPECT_EQ(verdict["problems"], kit::Json::array()) << verdict["problems"].dump();
}

// The crop is the distance from each frame edge to the matching image edge, as a share of the
// image's size. It can express only upright rectangles, so an image rotated inside its frame is
// written whole, with its own rotation and a warning.
TEST(Picture, CropsFollowTheFrameEitherWayAndImagesTurnedInsideAreNotCropped) {
  const doc::Bytes file = fixture::magick("-size 100x50 xc:red", "PNG24:crop.png");
  struct Case {
    std::string_view name;
    geom::Rect frame;
    geom::Affine xf;
    std::vector<std::string_view> want;
    // Also stands for "not cropped": the loop expects a source rectangle exactly in the cases that
    // do not warn.
    bool warns;
  };
  // Crops count in thousandths of a percent, so 100000 is the whole side. In the oversized case
  // the frame passes the image by 10 pt all round: 10 of 100 pt gives -10000 across, but 10 of 50
  // pt gives -20000 down. Offsets are in EMU, 12700 to the point: the narrower frame's left edge
  // at 60 pt is 762000.
  const std::vector<Case> cases{
      // A frame 10 pt narrower on each side: 10 of the image's 100 points cut off left and right.
      {"narrower", {60, 50, 140, 100}, geom::Affine::translate({50, 50}), {R"(<a:srcRect l="10000" t="0" r="10000" b="0"/>)", R"(<a:off x="762000" y="635000"/>)"}, false},
      // A frame larger than the image: negative crops that grow it.
      {"oversized", {40, 40, 160, 110}, geom::Affine::translate({50, 50}), {R"(<a:srcRect l="-10000" t="-20000" r="-10000" b="-20000"/>)"}, false},
      {"turned", {50, 50, 150, 100}, geom::Affine::rotate_about(0.5, {100, 75}) * geom::Affine::translate({50, 50}),
       {"<p:sp>", R"(<a:xfrm rot=")", R"(<a:ln><a:noFill/></a:ln></p:spPr></p:pic>)"}, true},
  };
  for (const Case& c : cases) {
    doc::Document d = deck::pages(1);
    const doc::ItemId frame = place(d, add(d, "crop.png", file), c.frame, {100, 50}, c.xf);
    // The fill gives the frame something of its own to draw. In the turned case it has to appear
    // as a separate `<p:sp>`, while the picture gets no outline.
    d.update_item(frame, [](doc::Item& i) { i.fill.make_mut().swatch = "Blue"; });
    const auto out = kit::run(d);
    ASSERT_TRUE(out) << out.error().text();
    const std::string s = kit::shapes(out->bytes);
    for (const std::string_view w : c.want) EXPECT_TRUE(has(s, w)) << c.name << ": " << w << "\n" << s;
    EXPECT_EQ(has(s, "<a:srcRect"), !c.warns) << c.name;
    // The whole list is compared, so an additional warning fails the case as surely as a missing
    // one.
    EXPECT_EQ(out->warnings, c.warns ? std::vector<std::string>{"images rotated, skewed or flipped inside their frames are not cropped to the frame"}
                                     : std::vector<std::string>{})
        << c.name;
  }
}

// Each bad file is used by two filled frames. Both frames must survive as plain shapes, the file
// must be named in one warning rather than one per use, and no relationship to a media file may
// remain on the slide.
TEST(Picture, FilesThatCannotBePicturesLeaveTheirFrameWithOneWarning) {
  doc::Asset gone;
  gone.name = "gone.png";
  gone.mime = "image/png";
  gone.link = "/photos/gone.png";
  struct Case {
    std::string_view name;
    std::optional<doc::Bytes> bytes;  // none: linked, not found
    std::string warning;
  };
  // Two kinds of failure are told apart. The PDF and the unrecognised bytes are refused by type,
  // while the TIFF and the SVG start like their formats and then break off, so they fail on
  // reading. The TIFF's bytes contain zeros, so its length of 10 is given explicitly; without it
  // the string would end after three characters.
  const std::vector<Case> cases{
      {"gone.png", std::nullopt, "`gone.png` is missing (linked file not found); left out"},
      {"page.pdf", bytes_of("%PDF-1.4\n%\xe2\xe3\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n"),
       "`page.pdf` (PDF, EPS or an unknown format) can't be placed in PowerPoint; rasterise it (Object Export Options) to include it"},
      {"noise.bin", bytes_of("just some bytes"),
       "`noise.bin` (PDF, EPS or an unknown format) can't be placed in PowerPoint; rasterise it (Object Export Options) to include it"},
      {"broken.tif", bytes_of(std::string("II*\0\x08\0\0\0\0\0", 10)), "`broken.tif` could not be read; left out"},
      {"broken.svg", bytes_of("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect"),
       "`broken.svg` could not be read; left out"},
  };
  for (const Case& c : cases) {
    doc::Document d = deck::pages(1);
    doc::Asset a;
    a.id = doc::AssetId{d.alloc()};
    a.name = std::string(c.name);
    if (c.bytes) {
      // The type comes from the content, so noise.bin gets whatever the sniffer makes of plain
      // text and not something derived from its name.
      a.mime = std::string(images::mime(*c.bytes));
      a.bytes = base::Shared<doc::Bytes>(*c.bytes);
    } else {
      a.mime = "image/png";
      a.link = "/photos/gone.png";
    }
    const doc::AssetId id = d.add_asset(std::move(a));
    // Two uses of one asset, at x = 50 and x = 200, to show that the warning is given per file.
    for (const double x : {50.0, 200.0}) {
      const doc::ItemId f = place(d, id, {x, 50, x + 40, 80}, {40, 30}, geom::Affine::translate({x, 50}));
      d.update_item(f, [](doc::Item& i) { i.fill.make_mut().swatch = "Blue"; });
    }
    const auto out = kit::run(d);
    ASSERT_TRUE(out) << out.error().text();
    const std::string s = kit::shapes(out->bytes);
    EXPECT_EQ(count(s, "<p:sp>"), 2u) << c.name << ": both frames keep their fill\n" << s;
    EXPECT_FALSE(has(s, "<p:pic>")) << c.name;
    std::vector<std::string> warned = out->warnings;
    // A placed PDF also counts as something only a picture can show, which raises the general
    // warning tested at the end of this file. It is dropped here so that the warning about the
    // file itself can be compared exactly.
    std::erase_if(warned, [](const std::string& w) { return w.starts_with("some effects"); });
    EXPECT_EQ(warned, std::vector<std::string>{c.warning}) << c.name;
    EXPECT_FALSE(has(kit::part(out->bytes, "ppt/slides/_rels/slide1.xml.rels"), "../media/")) << c.name;
  }
}

// The graphic's asset is the movie, but the picture written is the poster named in the item's
// media options. The 40 × 30 poster is stretched over the 80 × 60 pt frame with no crop: 80 ×
// 12700 = 1016000 and 60 × 12700 = 762000.
TEST(Picture, PlacedMediaShowsItsPosterStretchedOverTheFrame) {
  doc::Document d = deck::pages(1);
  // The literal is split because `f` is a hexadecimal digit: written together, the escape `\x18`
  // would swallow the first letter of `ftyp`. The length 12 keeps the leading zero bytes, 4 + 8.
  const doc::AssetId movie = add(d, "clip.mp4", bytes_of(std::string("\0\0\0\x18" "ftypmp42", 12)));
  const doc::Bytes still = fixture::magick("-size 40x30 xc:blue", "PNG24:poster.png");
  doc::Asset poster;
  poster.id = doc::AssetId{d.alloc()};
  poster.name = "poster.png";
  poster.mime = "image/png";
  // The poster records its pixel size, which `add` does not set.
  poster.pixels = std::array<std::uint32_t, 2>{40, 30};
  poster.bytes = base::Shared<doc::Bytes>(still);
  const doc::AssetId shown = d.add_asset(std::move(poster));
  const doc::ItemId frame = place(d, movie, {50, 50, 130, 110}, {80, 60}, geom::Affine::translate({50, 50}));
  d.update_item(frame, [&](doc::Item& i) { i.extras.make_mut().media = doc::MediaOptions{.poster = shown}; });
  const auto out = kit::run(d);
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_EQ(bytes_of(media(out->bytes, "image1.png")), still);
  const std::string s = kit::shapes(out->bytes);
  EXPECT_TRUE(has(s, R"(<a:srcRect l="0" t="0" r="0" b="0"/>)")) << s;
  EXPECT_TRUE(has(s, R"(<a:off x="635000" y="635000"/><a:ext cx="1016000" cy="762000"/>)")) << s;
  EXPECT_TRUE(out->warnings.empty()) << out->warnings.front();
}

// Six pixels of four bytes make 24, which fits 3 × 2 only. An empty buffer does match a size of 0
// × 0, so an empty image has to be refused for its size and not for a mismatch.
TEST(Picture, PngEncodingRefusesABufferOfTheWrongSize) {
  const std::vector<std::uint8_t> px{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40, 1, 2, 3, 4, 5, 6, 7, 8};
  const std::optional<doc::Bytes> png = encode_png(px, 3, 2);
  ASSERT_TRUE(png);
  const std::optional<images::RgbaImage> back = images::decode_rgba(*png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 3u);
  EXPECT_EQ(back->height, 2u);
  // The third pixel is fully transparent but blue. Its colour must survive the round trip, so the
  // encoder may not clear or premultiply hidden pixels.
  EXPECT_EQ(back->pixels, px);
  EXPECT_FALSE(encode_png(px, 2, 2)) << "more pixels than the size";
  EXPECT_FALSE(encode_png(std::span(px).first(20), 3, 2)) << "fewer";
  EXPECT_FALSE(encode_png(px, 0, 2));
  EXPECT_FALSE(encode_png({}, 0, 0));
}

// Each channel becomes (alpha ÷ 2 + channel × 255) ÷ alpha in whole numbers, capped at 255; the
// added half rounds to nearest. For 200 at alpha 254 that is (127 + 51000) ÷ 254 = 201.
TEST(Picture, StraightAlphaLeavesOpaqueAndClearPixelsAlone) {
  struct Case {
    std::array<std::uint8_t, 4> premultiplied, straight;
  };
  const std::vector<Case> cases{
      {{10, 20, 30, 0}, {10, 20, 30, 0}},          // clear: untouched, whatever it holds
      {{10, 20, 30, 255}, {10, 20, 30, 255}},      // opaque: untouched
      {{64, 128, 0, 128}, {128, 255, 0, 128}},     // (64 + 64·255) ÷ 128 = 128; 255 exactly
      {{1, 0, 1, 1}, {255, 0, 255, 1}},            // the least alpha
      {{200, 254, 0, 254}, {201, 255, 0, 254}},    // the most alpha it changes
      {{250, 0, 0, 100}, {255, 0, 0, 100}},        // a channel over its alpha is held at 255
  };
  for (const Case& c : cases) {
    // The conversion works in place, so it gets a copy and the case keeps its input for the
    // failure message.
    std::array<std::uint8_t, 4> px = c.premultiplied;
    unpremultiply(px);
    // The cast prints the alpha as a number; a `uint8_t` would be streamed as a character.
    EXPECT_EQ(px, c.straight) << int(c.premultiplied[3]);
  }
}

// Checks the decision itself, item by item, without exporting. The effects that have a PowerPoint
// counterpart must not ask for a picture, even all at once, while a single one of the others is
// enough.
TEST(Picture, NeedsRasterForEffectsWithoutAnEquivalentPathTypeAndPlacedPdf) {
  doc::Document d = deck::pages(1);
  const doc::AssetId pdf = add(d, "page.pdf", bytes_of("%PDF-1.4\n%%EOF\n"));
  doc::Asset eps;
  eps.id = doc::AssetId{d.alloc()};
  eps.name = "art.eps";
  eps.mime = "application/postscript";
  eps.bytes = base::Shared<doc::Bytes>(bytes_of("%!PS-Adobe-3.0 EPSF-3.0\n"));
  const doc::AssetId ps = d.add_asset(std::move(eps));
  // A copy of the EPS asset; its id, name, type and bytes are all replaced below, so the stored
  // asset is unaffected.
  doc::Asset ai = *d.assets->at(ps);
  ai.id = doc::AssetId{d.alloc()};
  ai.name = "art.ai";
  ai.mime = "application/illustrator";
  ai.bytes = base::Shared<doc::Bytes>(bytes_of("%PDF-1.5 illustrator"));
  const doc::AssetId illustrator = d.add_asset(std::move(ai));
  const doc::AssetId png = add(d, "ok.png", fixture::magick("-size 2x2 xc:red", "PNG24:ok.png"));
  // Returns a setter that holds the asset id by value, so it stays valid inside the case table
  // after this call has ended.
  const auto placed = [](doc::AssetId a) {
    return [a](doc::Item& i) {
      doc::Graphic g;
      g.asset = a;
      i.content.kind = g;
    };
  };
  struct Case {
    std::string_view name;
    std::function<void(doc::Item&)> set;
    bool raster;
  };
  // An id with no asset behind it does not ask for a picture, and a text frame does so only once
  // its path option is set. The last two cases show that a group is judged by its children: the
  // same child counts with a bevel and does not without.
  const std::vector<Case> cases{
      {"plain", [](doc::Item&) {}, false},
      {"drop shadow, glow, inner shadow and feather map", [](doc::Item& i) {
         auto& fx = i.effects.make_mut();
         fx.drop_shadow.on = fx.outer_glow.on = fx.inner_shadow.on = true;
         fx.feather = 4;
       }, false},
      {"inner glow", [](doc::Item& i) { i.effects.make_mut().inner_glow.on = true; }, true},
      {"bevel", [](doc::Item& i) { i.effects.make_mut().bevel.on = true; }, true},
      {"satin", [](doc::Item& i) { i.effects.make_mut().satin.on = true; }, true},
      {"directional feather", [](doc::Item& i) { i.effects.make_mut().directional_feather.on = true; }, true},
      {"gradient feather", [](doc::Item& i) { i.effects.make_mut().gradient_feather.on = true; }, true},
      {"text frame", [](doc::Item& i) { i.content.kind = doc::TextFrame{}; }, false},
      {"type on a path", [](doc::Item& i) {
         doc::TextFrame t;
         t.options.path = doc::PathType{};
         i.content.kind = t;
       }, true},
      {"placed png", placed(png), false},
      {"placed pdf", placed(pdf), true},
      {"placed eps", placed(ps), true},
      {"placed illustrator", placed(illustrator), true},
      {"missing asset", placed(doc::AssetId{d.alloc()}), false},
      {"child with a bevel", [](doc::Item& i) {
         doc::Item child = doc::Item::make(doc::ItemId{999}, i.layer, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 5, 5}));
         child.effects.make_mut().bevel.on = true;
         doc::Content::Group g;
         g.items.push_back(base::Shared<doc::Item>(std::move(child)));
         i.content.kind = g;
       }, true},
      {"child without", [](doc::Item& i) {
         doc::Content::Group g;
         g.items.push_back(base::Shared<doc::Item>(doc::Item::make(doc::ItemId{998}, i.layer, doc::Shape::rectangle,
                                                                  geom::shapes::rectangle({0, 0, 5, 5}))));
         i.content.kind = g;
       }, false},
  };
  for (const Case& c : cases) {
    // The item is never added to the document, which is passed along with it and holds the assets
    // that a graphic's id refers to.
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                     geom::shapes::rectangle({0, 0, 10, 10}));
    c.set(item);
    EXPECT_EQ(needs_raster(d, item), c.raster) << c.name;
  }
}

// Two items with satin must give one warning between them and still be written as ordinary shapes.
// The plain document afterwards is the control: without such an item the warning stays away.
TEST(Picture, ItemsOnlyAPictureCanShowWarnOnceAndAreApproximated) {
  const std::string warning =
      "some effects (inner glow, bevel and emboss, satin, gradient and directional feather), type on a path and placed "
      "PDF/EPS graphics can't be exported as PowerPoint objects; rasterise them (Object Export Options) or they are approximated";
  doc::Document d = deck::pages(1);
  for (const double x : {10.0, 100.0})
    deck::put(d, 0, doc::Shape::rectangle, geom::shapes::rectangle({x, 10, x + 50, 60}), "Red",
              [](doc::Item& i) { i.effects.make_mut().satin.on = true; });
  auto out = kit::run(d);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->warnings, std::vector<std::string>{warning});
  EXPECT_EQ(count(kit::shapes(out->bytes), "<p:sp>"), 2u) << "approximated, not left out";
  doc::Document plain = deck::pages(1);
  deck::rect(plain, 0, {10, 10, 60, 60});
  out = kit::run(plain);
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->warnings.empty());
}

}  // namespace
}  // namespace vt::pptx
