#include "base/json.h"
#include "engine/cmd/style/color.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <numbers>
#include <random>

#include <fmt/format.h>

#include "color/settings.h"
#include "doc/graphic.h"
#include "engine/tests/families/color_kit.h"

namespace vt::engine::cmd::style {
namespace {
using base::json::Value;

// Writes the test images: "grid" W H out fmt (each pixel its own colour: red 6x, green 8y, blue
// xy, as PNG or TIFF), "cmyk" W H out icc (16-pixel blocks of one ink mix, a JPEG carrying the
// profile), "alpha" W H out fmt (bright colours under every level of alpha from clear up, the
// faintest in the first row and column), "solid" W H out r g b (opaque; the left half clear with a
// fifth argument).
constexpr std::string_view k_maker = R"(import sys
from PIL import Image
kind, w, h, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
if kind == 'cmyk':
    im = Image.new('CMYK', (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            bx, by = x // 16, y // 16
            px[x, y] = ((bx * 70) % 256, (by * 90) % 256, ((bx + by) * 50) % 256, (bx * by * 40) % 256)
    im.save(out, 'JPEG', quality=100, icc_profile=open(sys.argv[5], 'rb').read())
elif kind == 'grid':
    im = Image.new('RGBA', (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = ((x * 6) % 256, (y * 8) % 256, (x * y) % 256, 255)
    im.save(out, sys.argv[5])
elif kind == 'alpha':
    im = Image.new('RGBA', (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = ((x * 37 + 200) % 256, (y * 53 + 100) % 256, ((x + y) * 29 + 50) % 256, (x * y * 13 + x + y) % 256)
    im.save(out, sys.argv[5])
else:
    im = Image.new('RGBA', (w, h), (int(sys.argv[5]), int(sys.argv[6]), int(sys.argv[7]), 255))
    if len(sys.argv) > 8:
        im.paste((0, 0, 0, 0), (0, 0, w // 2, h))
    im.save(out, 'PNG')
)";

/// An image file made by `k_maker` in the temporary folder, removed with the fixture.
/// A file of this process in the temporary folder: tests run as parallel processes, and two of
/// them sharing a name would read each other's half-written or removed pictures.
std::filesystem::path temp_file(const std::string& name) {
  return std::filesystem::temp_directory_path() / fmt::format("{}_{}", ::getpid(), name);
}

struct Picture {
  std::filesystem::path path;
  doc::Bytes bytes;
  Picture(const std::string& name, const std::string& args) {
    path = temp_file(name);
    (void)test_tools::run_command("/usr/bin/python3 -c " + test_tools::shell_quote(k_maker) + " " +
                                  fmt::format(fmt::runtime(args), test_tools::shell_quote(path.string())));
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ~Picture() { std::filesystem::remove(path); }
};

/// ImageMagick's reading of the pixel at column `x`, row `y`, as 0..255 channels.
std::optional<std::array<int, 3>> magick_pixel(const std::filesystem::path& file, int x, int y) {
  const std::string p = fmt::format("p{{{},{}}}", x, y);
  const std::string out = test_tools::command_output(fmt::format(
      "/usr/bin/convert {} -format '%[fx:round(255*{}.r)] %[fx:round(255*{}.g)] %[fx:round(255*{}.b)]' info: 2>/dev/null",
      test_tools::shell_quote(file.string()), p, p, p));
  std::array<int, 3> rgb{};
  if (std::sscanf(out.c_str(), "%d %d %d", &rgb[0], &rgb[1], &rgb[2]) != 3) return std::nullopt;
  return rgb;
}

std::array<int, 3> channels(const std::string& hex) {
  unsigned r = 0, g = 0, b = 0;
  EXPECT_EQ(std::sscanf(hex.c_str(), "#%02x%02x%02x", &r, &g, &b), 3) << hex;
  return {static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)};
}

/// The spread point over the centre of pixel (c, r) of an image of 2 pt a pixel whose frame stands
/// at (100, 100) and whose graphic sits 10 pt left and 6 pt above the frame's corner.
geom::Point over(int c, int r) { return {100 - 10 + 2.0 * c + 1, 100 - 6 + 2.0 * r + 1}; }

/// A stage holding `picture` (w × h pixels) in a frame at (100, 100) as described for `over`, the
/// frame just holding it, and a selected box to colour.
struct Sampling : ColorStage {
  doc::ItemId image, box;
  Sampling(doc::Bytes bytes, std::string mime, int w, int h) {
    doc::Item frame = image_item(std::move(bytes), std::move(mime), {-10, -6, 2.0 * w - 10, 2.0 * h - 6},
                                 {2.0 * w, 2.0 * h}, geom::Affine::translate({-10, -6}));
    frame.xf = geom::Affine::translate({100, 100});
    image = put(std::move(frame));
    box = rect({0, 0, 10, 10});
    select_items({box});
  }
  CmdResult sample(geom::Point at, Value extra = Value::object()) {
    extra["at"] = Value::array({at.x, at.y});
    return session.execute("color.sample", extra);
  }
};

// The colour of each format at pixels across the image (corners included) is the pixel as the
// reference tools read it; a CMYK JPEG is converted through its own profile first.
TEST(ColorSample, PngJpegAndTiffPixelsMatchTheReferenceTools) {
  const color::Cms cms = color::Cms::default_state();
  const auto intent = cms.output_intent();
  ASSERT_TRUE(intent);
  const std::filesystem::path icc = temp_file("vt_sample_cmyk.icc");
  {
    std::ofstream out(icc, std::ios::binary);
    out.write(reinterpret_cast<const char*>(intent->icc->data()), static_cast<std::streamsize>(intent->icc->size()));
  }
  struct Format {
    const char* file;
    const char* args;
    const char* mime;
    int w, h;
  };
  const std::string icc_arg = test_tools::shell_quote(icc.string());
  const Format formats[] = {
      {"vt_sample_grid.png", "grid 40 30 {} PNG", "image/png", 40, 30},
      {"vt_sample_grid.tif", "grid 40 30 {} TIFF", "image/tiff", 40, 30},
      {"vt_sample_cmyk.jpg", nullptr, "image/jpeg", 64, 48},
  };
  const std::string cmyk_args = "cmyk 64 48 {} " + icc_arg;
  for (const Format& f : formats) {
    SCOPED_TRACE(f.file);
    Picture picture(f.file, f.args ? f.args : cmyk_args);
    ASSERT_FALSE(picture.bytes.empty()) << "/usr/bin/python3 with PIL wrote no image";
    std::filesystem::path reference = picture.path;
    const std::filesystem::path converted = temp_file("vt_sample_srgb.jpg");
    if (!f.args) {
      // LittleCMS through the embedded profile, with the colour settings' intent and compensation.
      (void)test_tools::run_command(fmt::format("jpgicc -c0 -t1 {} -q100 {} {} 2>/dev/null", cms.settings().bpc ? "-b" : "",
                                                test_tools::shell_quote(picture.path.string()),
                                                test_tools::shell_quote(converted.string())));
      reference = converted;
    }
    Sampling s(picture.bytes, f.mime, f.w, f.h);
    const int step = f.args ? 1 : 16;
    const std::vector<std::pair<int, int>> pixels = {
        {0, 0}, {f.w - 1, 0}, {0, f.h - 1}, {f.w - 1, f.h - 1}, {f.w / 2 + step / 2, f.h / 3}, {f.w / 3, f.h / 2 + step / 2}};
    for (auto [c, r] : pixels) {
      if (step > 1) c = c / step * step + step / 2, r = r / step * step + step / 2;  // a block's middle
      c = std::min(c, f.w - 1), r = std::min(r, f.h - 1);
      SCOPED_TRACE(fmt::format("pixel {}, {}", c, r));
      const auto want = magick_pixel(reference, c, r);
      ASSERT_TRUE(want) << "ImageMagick (/usr/bin/convert) or jpgicc (liblcms2-utils) read nothing";
      const CmdResult got = s.sample(over(c, r));
      ASSERT_TRUE(got) << got.error().text();
      EXPECT_EQ((*got)["from"], s.image.value);
      const auto rgb = channels((*got)["color"].get<std::string>());
      // The CMYK reference passed through a second JPEG encoding, and the engines' black points
      // differ a little in the darkest ink mixes (up to 3 levels seen there); the rest within 1.
      const int within = f.args ? 1 : std::max({(*want)[0], (*want)[1], (*want)[2]}) < 32 ? 3 : 1;
      for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], (*want)[i], within) << "channel " << i;
      EXPECT_EQ(s.item(s.box).fill->swatch, (*got)["swatch"].get<std::string>());
    }
    std::filesystem::remove(converted);
  }
  std::filesystem::remove(icc);
}

/// Every pixel of `file` as ImageMagick reads it: straight 8-bit R, G, B, A, rows from the top.
std::string magick_rgba(const std::filesystem::path& file) {
  return test_tools::command_output(
      fmt::format("/usr/bin/convert {} -depth 8 rgba:- 2>/dev/null", test_tools::shell_quote(file.string())));
}

// A partly transparent pixel gives its own colour, however faint: never one rounded through
// premultiplied alpha (at alpha 1 that would leave only 0 or 255 per channel). A clear one lets
// the point through.
TEST(ColorSample, PartlyTransparentPixelsGiveTheirStoredColour) {
  constexpr int w = 16, h = 12;
  for (const char* format : {"PNG", "TIFF"}) {
    SCOPED_TRACE(format);
    Picture picture(fmt::format("vt_sample_alpha.{}", format), fmt::format("alpha {} {} {{}} {}", w, h, format));
    ASSERT_FALSE(picture.bytes.empty()) << "/usr/bin/python3 with PIL wrote no image";
    const std::string want = magick_rgba(picture.path);
    ASSERT_EQ(want.size(), std::size_t{w * h * 4}) << "ImageMagick (/usr/bin/convert) read nothing";
    Sampling s(picture.bytes, std::string("image/") + (format == std::string("PNG") ? "png" : "tiff"), w, h);
    int faint = 0;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        SCOPED_TRACE(fmt::format("pixel {}, {}", c, r));
        const auto* p = reinterpret_cast<const std::uint8_t*>(want.data()) + (r * w + c) * 4;
        const CmdResult got = s.sample(over(c, r));
        if (p[3] == 0) {
          EXPECT_FALSE(got);
          continue;
        }
        ASSERT_TRUE(got) << got.error().text();
        EXPECT_EQ((*got)["color"], fmt::format("#{:02x}{:02x}{:02x}", p[0], p[1], p[2]));
        faint += p[3] < 8;
      }
    // The faintest levels were among those read.
    EXPECT_GE(faint, 5);
  }
}

// Unbounded, the image seam gives a page whole and straight, a rendered one too; bounded, as the
// tracer asks, premultiplied as before.
TEST(ColorSample, TheUnboundedDecodeIsStraight) {
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">)"
                          R"(<rect width="4" height="4" fill="#ff0000" fill-opacity="0.5"/></svg>)";
  const std::vector<std::uint8_t> bytes(svg.begin(), svg.end());
  ColorStage s;
  const auto whole = s.session.seams().decode_pixmap(bytes, 0, 0);
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->pixels.size(), std::size_t{whole->width} * whole->height * 4);
  EXPECT_FALSE(whole->bgra);
  EXPECT_NEAR(whole->pixels[3], 128, 1);
  EXPECT_GE(whole->pixels[0], 250) << "straight red";
  const auto traced = s.session.seams().decode_pixmap(bytes, 0, 64);
  ASSERT_TRUE(traced);
  ASSERT_FALSE(traced->pixels.empty());
  EXPECT_NEAR(traced->pixels[traced->bgra ? 2 : 0], 128, 2) << "premultiplied red";
}

TEST(ColorSample, AppliesThroughTheColourBodyAsOneStep) {
  Picture picture("vt_sample_grid.png", "grid 40 30 {} PNG");
  ASSERT_FALSE(picture.bytes.empty());
  Sampling s(picture.bytes, "image/png", 40, 30);
  // Pixel (5, 7) is (30, 56, 35).
  const auto ran = s.run(R"(color.sample {"at": [101, 109], "$expect": {"result": {"swatch": "R=30 G=56 B=35", "color": "#1e3823", "from": $image}}}
color.sample {"at": [101, 109], "target": "stroke", "$expect": {"result": {"swatch": "R=30 G=56 B=35", "color": "#1e3823", "from": $image}}}
color.sample {"at": [101, 109], "text": true, "$expect": {"error": "invalid parameters for `object.color`: select the text to colour"}}
color.sample {"at": [100], "$expect": {"error": "invalid parameters for `color.sample`: missing at"}}
color.sample {"at": [101, 109], "spread": -1, "$expect": {"error": "invalid parameters for `color.sample`: `spread` must be a non-negative integer"}}
color.sample {"at": [101, 109], "spread": "one", "$expect": {"error": "invalid parameters for `color.sample`: `spread` must be a non-negative integer or {kind: doc|parent, index}"}}
color.sample {"at": [101, 109], "spread": 4, "$expect": {"error": "invalid parameters for `color.sample`: no placed image under the point"}}
color.sample {"at": [50, 50], "$expect": {"error": "invalid parameters for `color.sample`: no placed image under the point"}})",
                         {{"image", s.image}});
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(s.item(s.box).fill->swatch, "R=30 G=56 B=35");
  EXPECT_EQ(s.item(s.box).stroke->swatch, "R=30 G=56 B=35");
  EXPECT_EQ(s.state().history.undo.size(), 2u);
  EXPECT_EQ(s.state().history.undo.back().label, "Sample Color (Eyedropper)");
  // The same pixel twice made one unnamed colour.
  EXPECT_EQ(std::ranges::count(*s.current().swatches, std::string("R=30 G=56 B=35"), &color::Swatch::name), 1);
  EXPECT_TRUE(s.swatch("R=30 G=56 B=35")->hidden);
  // With text selected the text takes it.
  s.select(0, 6);
  ASSERT_TRUE(s.run(R"(color.sample {"at": [101, 109]})"));
  EXPECT_EQ(*s.text().format_after(0).over.fill(), "R=30 G=56 B=35");
}

// The search: layers listed first, then later items, groups topmost member first; transparent
// pixels, hidden layers and items, clipped parts and the image's own edges let the point through.
TEST(ColorSample, TheTopmostVisibleOpaquePixelUnderThePoint) {
  Picture red("vt_sample_red.png", "solid 20 10 {} 255 0 0"), green("vt_sample_green.png", "solid 20 10 {} 0 255 0"),
      half_blue("vt_sample_blue.png", "solid 20 10 {} 0 0 255 clear");
  ASSERT_FALSE(red.bytes.empty() || green.bytes.empty() || half_blue.bytes.empty());
  ColorStage s;
  const doc::LayerId back = s.current().default_layer();
  doc::LayerId front;
  s.change([&](doc::Document& d) {
    doc::Layer layer = d.layers.front();
    layer.id = doc::LayerId{d.alloc()};
    layer.name = "Front";
    front = layer.id;
    d.layers.insert(d.layers.begin(), layer);
  });
  // Each image covers (0, 0)–(40, 20) on the spread at 2 pt a pixel.
  const auto place = [&](const Picture& p, doc::LayerId layer) {
    return s.image_item(p.bytes, "image/png", {0, 0, 40, 20}, {40, 20}, {}, layer);
  };
  // Spread order: green (front layer), red, then blue with its clear left half.
  const doc::ItemId green_id = s.put(place(green, front));
  const doc::ItemId red_id = s.put(place(red, back));
  const doc::ItemId blue_id = s.put(place(half_blue, back));
  const doc::ItemId box = s.rect({100, 100, 110, 110});
  s.select_items({box});
  const auto from = [&](double x, double y) -> std::optional<std::uint64_t> {
    const CmdResult r = s.session.execute("color.sample", Value{{"at", {x, y}}});
    if (!r) return std::nullopt;
    return (*r)["from"].get<std::uint64_t>();
  };
  EXPECT_EQ(from(30, 10), green_id.value) << "the layer listed first";
  s.change([&](doc::Document& d) { d.layer_mut(front)->visible = false; });
  EXPECT_EQ(from(30, 10), blue_id.value) << "later in the spread";
  EXPECT_EQ(from(10, 10), red_id.value) << "through a clear pixel";
  EXPECT_EQ(from(40, 10), std::nullopt) << "the right edge is outside";
  EXPECT_EQ(from(39.99, 19.99), blue_id.value);
  // Clipped to its right quarter, the blue image lets the middle through.
  s.change([&](doc::Document& d) {
    d.item_mut(blue_id)->content.kind = [&] {
      doc::Graphic g = *d.item(blue_id)->graphic();
      g.clip = base::Shared<doc::ClippingPath>(
          doc::ClippingPath::make(doc::ClippingKind::user_modified_path, geom::shapes::rectangle({30, 0, 40, 20})));
      return doc::Content::Kind{g};
    }();
  });
  EXPECT_EQ(from(25, 10), red_id.value);
  EXPECT_EQ(from(35, 10), blue_id.value);
  s.change([&](doc::Document& d) { d.item_mut(blue_id)->hidden = true; });
  EXPECT_EQ(from(35, 10), red_id.value) << "a hidden item";
  // Inside a turned group, above the rest: the group's topmost member holding the point.
  doc::Item low = place(green, back), high = place(half_blue, back);
  const doc::ItemId low_id = low.id, high_id = high.id;
  std::vector<doc::Item> members;
  members.push_back(std::move(low));
  members.push_back(std::move(high));
  s.put(s.group_item(std::move(members), geom::Affine::translate({40, 20}) * geom::Affine::rotate(std::numbers::pi)));
  EXPECT_EQ(from(10, 10), high_id.value) << "the turn brings the blue half over the point";
  EXPECT_EQ(from(30, 10), low_id.value);
  // A PDF samples nothing; "matchFrom" then copies that object's paint instead.
  s.change([&](doc::Document& d) {
    std::vector<doc::AssetId> ids;
    for (const auto& [id, asset] : *d.assets) ids.push_back(id);
    for (const doc::AssetId id : ids) {
      doc::Asset pdf = *d.assets->at(id);
      pdf.mime = "application/pdf";
      d.assets.make_mut().insert_or_assign(id, base::Shared<doc::Asset>(std::move(pdf)));
    }
    d.item_mut(red_id)->fill.make_mut().swatch = "[Paper]";
  });
  EXPECT_EQ(from(10, 10), std::nullopt);
  const auto ran = s.run(R"(color.sample {"at": [10, 10], "$expect": {"error": "invalid parameters for `color.sample`: no placed image under the point"}}
color.sample {"at": [10, 10], "matchFrom": $red})",
                         {{"red", red_id}});
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(s.item(box).fill->swatch, "[Paper]");
}

// Groups are searched 64 levels below the top-level item and no deeper.
TEST(ColorSample, GroupsNestedDeeperThanTheLimitAreNotSearched) {
  Picture red("vt_sample_deep.png", "solid 20 10 {} 255 0 0");
  ASSERT_FALSE(red.bytes.empty());
  for (const std::size_t depth : {k_max_sample_depth, k_max_sample_depth + 1}) {
    SCOPED_TRACE(depth);
    ColorStage s;
    doc::Item item = s.image_item(red.bytes, "image/png", {0, 0, 40, 20}, {40, 20});
    const doc::ItemId image = item.id;
    for (std::size_t level = 0; level < depth; ++level) {
      std::vector<doc::Item> members;
      members.push_back(std::move(item));
      item = s.group_item(std::move(members));
    }
    s.put(std::move(item));
    s.select_items({s.frame});
    const CmdResult got = s.session.execute("color.sample", Value{{"at", {10, 10}}});
    if (depth == k_max_sample_depth) {
      ASSERT_TRUE(got) << got.error().text();
      EXPECT_EQ((*got)["from"], image.value);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().text(), "invalid parameters for `color.sample`: no placed image under the point");
    }
  }
}

// One decode serves every sample of the same bytes under the same colour settings; other bytes
// under the same asset id, or other settings, are decoded afresh, and what the cache answers is
// what a fresh decode answers.
TEST(ColorSample, TheLastDecodedImageIsKeptForItsBytesOnly) {
  Picture grid("vt_sample_cache.png", "grid 40 30 {} PNG"), red("vt_sample_cache_red.png", "solid 40 30 {} 255 0 0");
  ASSERT_FALSE(grid.bytes.empty() || red.bytes.empty());
  Sampling s(grid.bytes, "image/png", 40, 30);
  int decodes = 0;
  auto real = s.session.seams().decode_pixmap;
  s.session.seams().decode_pixmap = [&](std::span<const std::uint8_t> bytes, std::uint32_t page, std::uint32_t side) {
    ++decodes;
    return real(bytes, page, side);
  };
  std::mt19937 random(20261228);
  std::uniform_int_distribution<int> col(0, 39), row(0, 29);
  for (int i = 0; i < 20; ++i) {
    const geom::Point at = over(col(random), row(random));
    const CmdResult cached = s.sample(at);
    ASSERT_TRUE(cached) << cached.error().text();
    s.state().sampled_image.reset();
    const CmdResult fresh = s.sample(at);
    ASSERT_TRUE(fresh);
    EXPECT_EQ((*cached)["color"], (*fresh)["color"]);
  }
  // The first sample and every one after a reset decoded; the others were answered from the cache.
  EXPECT_EQ(decodes, 21);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(s.sample(over(i, i)));
  EXPECT_EQ(decodes, 21);
  // New bytes for the same asset: decoded again, never the old pixels.
  s.change([&](doc::Document& d) {
    const doc::AssetId id = d.item(s.image)->graphic()->asset;
    doc::Asset asset = *d.assets->at(id);
    asset.bytes = base::Shared<doc::Bytes>(red.bytes);
    d.assets.make_mut().insert_or_assign(id, base::Shared<doc::Asset>(std::move(asset)));
  });
  const CmdResult after = s.sample(over(5, 7));
  ASSERT_TRUE(after);
  EXPECT_EQ((*after)["color"], "#ff0000");
  EXPECT_EQ(decodes, 22);
  // Other colour settings turn the same bytes into other display colours: decoded again.
  const color::ColorSettings settings = color::active_settings();
  color::ColorSettings other = settings;
  other.bpc = !other.bpc;
  ASSERT_TRUE(color::set_active(other));
  ASSERT_TRUE(s.sample(over(5, 7)));
  EXPECT_EQ(decodes, 23);
  ASSERT_TRUE(color::set_active(settings));
  // Closing the document frees its pixels with it.
  std::weak_ptr<const SampledImage> kept = s.state().sampled_image;
  ASSERT_FALSE(kept.expired());
  s.session.close_document(0);
  EXPECT_TRUE(kept.expired());
}

}  // namespace
}  // namespace vt::engine::cmd::style
