// Plates: the exported page separated by Ghostscript's tiffsep device against our renderer's
// plates of the document, ink by ink, and a spot ink arriving on a plate of its own.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "color/swatch.h"
#include "pdf/tests/export_fixtures.h"
#include "render/renderer.h"
#include "render/tests/render_fixtures.h"

namespace vt::pdf {
namespace {

// The common form of both sides: read_separation and rendered_plate each convert their levels to
// coverage, so compare can subtract them directly. Pixels run row by row from the top, width ×
// height of them. A plate that couldn't be read or rendered is left at 0 × 0.
struct Plate {
  std::uint32_t width = 0, height = 0;
  /// Coverage 0 (no ink) … 255 (full ink) per pixel.
  std::vector<std::uint8_t> ink;
};

// A file that can't be opened gives an empty string, which read_separation turns into an empty
// plate; the size checks in the tests then catch it.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// An uncompressed 8-bit one-channel little-endian TIFF as tiffsep writes a separation, its
/// levels turned into coverage.
Plate read_separation(const std::string& bytes) {
  // Low byte first. Going through uint8_t keeps a byte of 0x80 or more from being sign-extended,
  // and a read past the end gives 0, so a truncated file runs into the checks below.
  auto u16 = [&](std::size_t at) -> std::uint32_t {
    return at + 2 <= bytes.size() ? std::uint32_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8) : 0;
  };
  auto u32 = [&](std::size_t at) -> std::uint32_t { return u16(at) | u16(at + 2) << 16; };
  // The length is given explicitly because the signature itself ends in a zero byte.
  if (bytes.size() < 8 || bytes.compare(0, 4, "II*\0", 4) != 0) return {};
  const std::size_t ifd = u32(4);
  const std::uint32_t entries = u16(ifd);
  std::uint32_t width = 0, height = 0, bits = 0, compression = 1, photometric = 0;
  std::vector<std::uint32_t> offsets, counts;
  for (std::uint32_t i = 0; i < entries; ++i) {
    // Entries follow the 2-byte entry count and take 12 bytes each: tag, type, number of values,
    // then the value field at offset 8. With the directory at 8, entry 1 starts at 8 + 2 + 12 =
    // 22.
    const std::size_t e = ifd + 2 + 12 * std::size_t(i);
    const std::uint32_t tag = u16(e), type = u16(e + 2), n = u32(e + 4);
    // Type 3 is a 16-bit value; the rest are read as 32-bit. Values that fit in 4 bytes sit in the
    // entry itself, otherwise the field holds their offset. One 32-bit strip offset is read in
    // place, three take 12 bytes and are followed through the offset.
    auto value = [&](std::uint32_t k) {
      const std::size_t size = type == 3 ? 2 : 4;
      const std::size_t at = n * size <= 4 ? e + 8 + k * size : u32(e + 8) + k * size;
      return type == 3 ? u16(at) : u32(at);
    };
    switch (tag) {
      case 256: width = value(0); break;
      case 257: height = value(0); break;
      case 258: bits = value(0); break;
      case 259: compression = value(0); break;
      case 262: photometric = value(0); break;
      case 273: for (std::uint32_t k = 0; k < n; ++k) offsets.push_back(value(k)); break;
      case 279: for (std::uint32_t k = 0; k < n; ++k) counts.push_back(value(k)); break;
      default: break;
    }
  }
  // bits starts at 0, so a directory without that tag is rejected too, while a missing compression
  // tag counts as 1, uncompressed. Each strip offset needs its byte count.
  if (bits != 8 || compression != 1 || offsets.size() != counts.size()) return {};
  Plate p{width, height, {}};
  for (std::size_t k = 0; k < offsets.size(); ++k) {
    // The sum is widened to size_t before the test, which keeps the iterators of the copy below
    // inside the string.
    if (offsets[k] + std::size_t{counts[k]} > bytes.size()) return {};
    p.ink.insert(p.ink.end(), bytes.begin() + offsets[k], bytes.begin() + offsets[k] + counts[k]);
  }
  // The strips together must fill the page exactly; later code indexes ink by y * width + x
  // without checking.
  if (p.ink.size() != std::size_t{width} * height) return {};
  // White is zero: the levels are ink already; black is zero: they are light.
  if (photometric == 1) {
    for (auto& v : p.ink) v = std::uint8_t(255 - v);
  }
  return p;
}

/// Our renderer's plate `index` (0 cyan … 3 black) of page 0.
Plate rendered_plate(const doc::Document& d, std::uint8_t index) {
  compose::cache::Cache cache(compose::cache_seams());
  render::Renderer renderer;
  render::RenderOptions options;
  options.plate = index;
  auto r = renderer.render_page(d, cache, 0, false, options, 1);
  if (!r) return {};
  Plate p{r->width, r->height, {}};
  for (std::size_t i = 0; i < std::size_t{r->width} * r->height; ++i) {
    // Premultiplied over white paper: the level of the plate, darker for more ink.
    const int a = r->pixels[i * 4 + 3];
    // One channel is enough, as a plate has a single level. An untouched pixel has alpha 0 and
    // level 0, so it becomes 255 - (0 + 255) = 0; solid ink has level 0 at alpha 255 and becomes
    // 255.
    p.ink.push_back(std::uint8_t(255 - (r->pixels[i * 4] + (255 - a))));
  }
  return p;
}

// The units differ: mean_diff is in levels of 0 to 255, share_off is a fraction of the pixels, and
// both coverages are percentages of full ink.
struct Comparison {
  double mean_diff = 0, share_off = 0, coverage_a = 0, coverage_b = 0;
};
// Both plates must have the same size, since b is read at a's indices; the caller asserts this
// first. An empty pair makes the divisions 0 / 0, and the resulting NaN fails the caller's limits.
Comparison compare(const Plate& a, const Plate& b) {
  Comparison c;
  const std::size_t n = a.ink.size();
  std::size_t off = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int d = std::abs(int(a.ink[i]) - int(b.ink[i]));
    c.mean_diff += d;
    if (d > 16) ++off;
    c.coverage_a += a.ink[i];
    c.coverage_b += b.ink[i];
  }
  c.mean_diff /= double(n);
  c.share_off = double(off) / double(n);
  c.coverage_a = 100 * c.coverage_a / (255.0 * double(n));
  c.coverage_b = 100 * c.coverage_b / (255.0 * double(n));
  return c;
}

/// The exported page through tiffsep at 72 dpi without antialiasing: the plate files by ink name.
std::map<std::string, Plate> separations(const std::string& pdf, const std::vector<std::string>& inks) {
  // The second temporary file serves for its path: tiffsep derives the plate names from it, such
  // as base(Cyan).tif, next to the composite base.tif. Those extra files are removed one by one
  // below.
  test_pdf::TempFile file(pdf), out;
  const std::string base = out.path();
  const auto run = test_tools::run_command(fmt::format(
      "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffsep -dMaxSpots=40 -r72 -dTextAlphaBits=1 -dGraphicsAlphaBits=1 "
      "-sCompression=none -sOutputFile={}.tif {} 2>&1",
      base, file.path()));
  EXPECT_EQ(run.status, 0) << run.out;
  std::map<std::string, Plate> plates;
  for (const auto& ink : inks) {
    const std::string path = fmt::format("{}({}).tif", base, ink);
    plates[ink] = read_separation(read_file(path));
    std::remove(path.c_str());
  }
  std::remove((base + ".tif").c_str());
  return plates;
}

color::Swatch cmyk_swatch(std::string name, float c, float m, float y, float k) {
  return color::Swatch::color(std::move(name), color::Color::cmyk(c, m, y, k));
}

/// A linear gradient swatch from one colour to another.
color::Swatch fade_swatch(color::Color from, color::Color to) {
  // The name is fixed, and items refer to swatches by name, so a document takes one such gradient.
  return {"Fade",
          color::SwatchGradient{color::Gradient{color::GradientKind::linear,
                                                {color::GradientStop::make(0, from), color::GradientStop::make(1, to)}}},
          false, true, false};
}

TEST(Plates, ProcessPlatesMatchOurRenderer) {
  using namespace render::test;
  // The items name their swatches before these are added to the document; the list has to be
  // complete by the time the page is exported or rendered.
  auto fill = rect_item(1, {10, 10, 90, 70}, "Teal");
  auto fade = rect_item(2, {100, 10, 190, 90}, "Fade");
  auto dashed = rect_item(3, {20, 80, 80, 95}, "[None]");
  dashed.stroke = stroke_of("Plum", 3);
  dashed.stroke.make_mut().kind.kind = doc::StrokeType::Dashed{{6, 3}};
  auto d = render::test::document({spread(1, {page(0, 200, 100)}, {fill, fade, dashed})});
  auto& list = d.swatches.make_mut();
  list.push_back(cmyk_swatch("Teal", 0.8f, 0.1f, 0.4f, 0));
  list.push_back(cmyk_swatch("Plum", 0.3f, 0.9f, 0.1f, 0.2f));
  list.push_back(fade_swatch(color::Color::cmyk(0, 0.2f, 1, 0), color::Color::cmyk(0.6f, 0, 0, 0.5f)));
  auto e = test_export::run(d, {}, drawing());
  ASSERT_TRUE(e.report) << e.report.error().text();
  // The order matters: position i is also the plate index given to our renderer, 0 cyan to 3
  // black.
  const std::vector<std::string> inks{"Cyan", "Magenta", "Yellow", "Black"};
  auto plates = separations(e.pdf(), inks);
  for (std::uint8_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(inks[i]);
    const Plate ours = rendered_plate(d, i);
    const Plate& theirs = plates[inks[i]];
    ASSERT_EQ(theirs.width, ours.width);
    ASSERT_EQ(theirs.height, ours.height);
    const auto c = compare(ours, theirs);
    EXPECT_LT(c.mean_diff, 2.0);
    // Two per cent of the 200 × 100 page is 400 pixels that may be more than 16 levels off, which
    // leaves room for edges that the two rasterisers place differently.
    EXPECT_LT(c.share_off, 0.02);
    EXPECT_NEAR(c.coverage_a, c.coverage_b, 0.5);
    // Every plate carries ink here.
    EXPECT_GT(c.coverage_b, 1.0);
  }
}

TEST(Plates, SpotAndOverprintedGradientLandOnTheirPlates) {
  using namespace render::test;
  auto gold = rect_item(1, {10, 10, 90, 90}, "Gold");
  auto fade = rect_item(2, {100, 10, 190, 90}, "Fade");
  // With overprint on, the gradient leaves the inks it doesn't use untouched.
  fade.fill.make_mut().overprint = true;
  auto d = render::test::document({spread(1, {page(0, 200, 100)}, {gold, fade})});
  auto& list = d.swatches.make_mut();
  auto spot = cmyk_swatch("Gold", 0, 0.2f, 0.8f, 0.1f);
  // The CMYK values stay as the spot's equivalent. If Gold were converted to process inks, its 0.2
  // magenta and 0.8 yellow would show on those plates, which are checked for 0 below.
  std::get<color::SwatchColor>(spot.value).color_type = color::ColorType::spot;
  list.push_back(spot);
  list.push_back(fade_swatch(color::Color::cmyk(0, 0, 0, 0), color::Color::cmyk(0, 1, 0, 0)));
  auto e = test_export::run(d, {}, drawing());
  ASSERT_TRUE(e.report);
  auto plates = separations(e.pdf(), {"Cyan", "Magenta", "Yellow", "Black", "Gold"});
  const Plate& g = plates["Gold"];
  ASSERT_EQ(g.width, 200U);
  auto at = [](const Plate& p, std::uint32_t x, std::uint32_t y) { return int(p.ink[std::size_t{y} * p.width + x]); };
  // The spot is on its own plate only.
  EXPECT_EQ(at(g, 50, 50), 255);
  EXPECT_EQ(at(plates["Magenta"], 50, 50), 0);
  EXPECT_EQ(at(plates["Yellow"], 50, 50), 0);
  // The overprinted gradient is on the magenta plate alone, rising from left to right.
  EXPECT_LT(at(plates["Magenta"], 105, 50), 40);
  // The gradient runs from x = 100 to 190. At 185 it is about 94% along, near level 241, and at
  // 105 about 6%, near 15, so both limits leave some 25 levels of slack.
  EXPECT_GT(at(plates["Magenta"], 185, 50), 215);
  EXPECT_EQ(at(g, 150, 50), 0);
  EXPECT_EQ(at(plates["Cyan"], 150, 50), 0);
}

}  // namespace
}  // namespace vt::pdf
