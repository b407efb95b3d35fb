// Colour themes: the sampling grid, the weighted median cut (against a numpy reference), the
// extraction's refusals and the swatch group it adds, on the scenario runner.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "color/settings.h"
#include "engine/cmd/color_theme/color_theme.h"
#include "engine/tests/color/color_stage.h"
#include "images/png_write.h"

namespace vt::engine::cmd::color_theme {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// Checks the extraction of a colour theme from its parts up to the commands. The palette and grid
// tests call the functions directly on hand-made samples and pixels. The extraction tests go
// through image_of, png and ThemeStage, which paint an image, encode it, frame it in a document
// and select it, so that the command meets real encoded bytes. The last tests run the command that
// adds swatches and compare the document before and after, undo included. The stage holds the
// session, so later script lines in a test see what earlier ones changed.
images::RgbaImage image_of(std::uint32_t w, std::uint32_t h, const std::function<Pixel(std::uint32_t, std::uint32_t)>& at) {
  // Four bytes a pixel. The width is widened to size_t first, so the product isn't computed in 32
  // bits.
  images::RgbaImage img{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const Pixel p = at(x, y);
      // Rows are stored one after another without padding: in an image 4 wide, the pixel at x 1, y
      // 2 starts at byte (2·4 + 1)·4 = 36.
      std::copy(p.begin(), p.end(), img.pixels.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * w + x) * 4));
    }
  return img;
}

// A failed encoding is reported, but empty bytes are still returned, because an ASSERT can't be
// used in a function that returns a value.
doc::Bytes png(const images::RgbaImage& img) {
  auto bytes = images::codec::encode_png(img, images::codec::PngEffort::fast);
  EXPECT_TRUE(bytes);
  return bytes.value_or(doc::Bytes{});
}

/// A GIF holding only its header and trailer: measured as `w` × `h`, never decodable.
doc::Bytes gif_header(std::uint16_t w, std::uint16_t h) {
  // GIF stores its sizes low byte first: 641 becomes 129, 2 (2·256 + 129) and 24,961 becomes 129,
  // 97. The zero flags byte announces no colour table, so the trailer may follow at once.
  return {'G', 'I', 'F', '8', '9', 'a', std::uint8_t(w & 255), std::uint8_t(w >> 8), std::uint8_t(h & 255),
          std::uint8_t(h >> 8), 0, 0, 0, ';'};
}

/// A stage with one framed image, selected.
struct ThemeStage : ColorStage {
  // Set in the constructor body, since frame needs the active document that the base class adds.
  doc::ItemId image{};
  explicit ThemeStage(doc::Bytes bytes, std::string mime = "image/png") {
    image = frame({0, 0, 100, 100}, std::pair{std::move(bytes), std::move(mime)});
    select_items({image});
  }
  // Runs the extraction without parameters, so the selection decides which image is read. A
  // refusal fails the test and gives an empty list, which keeps the result from being read when
  // there is none.
  std::vector<std::string> colors() {
    auto r = session.execute("color.extractTheme", base::json::Value::object());
    EXPECT_TRUE(r) << r.error().text();
    if (!r) return {};
    EXPECT_EQ((*r)["from"], image.value);
    return (*r)["colors"].get<std::vector<std::string>>();
  }
};

/// Blue-only samples of the given values and weights.
std::vector<Sample> blues(std::initializer_list<std::pair<int, int>> values) {
  // Weights are narrowed to a byte, so values and weights must stay within 0 to 255.
  std::vector<Sample> out;
  for (auto [v, w] : values) out.push_back({0, 0, static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(w)});
  return out;
}

// Whole lists are compared, so the order counts as well: the wanted colours stand in ascending hex
// order, whatever the order of the samples. Red before blue, for example, comes back as "#0000ff",
// "#ff0000".
TEST(ColorThemePalette, CutsAndMeans) {
  struct Case {
    const char* what;
    std::vector<Sample> samples;
    std::vector<std::string> want;
  };
  // In the flat case the three weights differ but the colour doesn't, so there is nothing to cut
  // and one entry is left: 10, 20, 30 is 0a, 14, 1e.
  const Case cases[] = {
      {"no samples", {}, {}},
      {"weightless samples only", {{1, 2, 3, 0}, {200, 2, 3, 0}}, {}},
      {"weightless samples left out", {{1, 2, 3, 0}, {9, 9, 9, 255}}, {"#090909"}},
      {"one flat colour", {{10, 20, 30, 255}, {10, 20, 30, 7}, {10, 20, 30, 1}}, {"#0a141e"}},
      {"red and blue, opaque", {{255, 0, 0, 255}, {0, 0, 255, 255}}, {"#0000ff", "#ff0000"}},
      // Six values, five boxes: [0, 10] and [30, 40] score alike at the last cut, and the later box
      // ([30, 40]) is the one cut, leaving 0 and 10 to share a mean of 5.
      {"equal scores cut the later box",
       blues({{0, 255}, {10, 255}, {20, 255}, {30, 255}, {40, 255}, {50, 128}}),
       {"#000005", "#000014", "#00001e", "#000028", "#000032"}},
      // Alpha 128 on 10: the first cut falls after 30 rather than after 20, and the shared
      // box's mean is (0·255 + 10·128) ÷ 383 = 3, truncated.
      {"alpha weighs median and mean",
       blues({{0, 255}, {10, 128}, {20, 255}, {30, 255}, {40, 255}, {50, 255}}),
       {"#000003", "#000014", "#00001e", "#000028", "#000032"}},
      // Every box spans 100 in each channel it varies in: the highest of the tied channels is cut
      // (the lowest would give #006432 and #646400 in place of #006464 and #326400).
      {"equal ranges cut the highest channel",
       {{100, 0, 100, 255}, {0, 0, 0, 255}, {0, 100, 100, 255}, {0, 100, 0, 255}, {0, 0, 0, 255}, {100, 100, 0, 255},
        {100, 0, 0, 255}},
       {"#000000", "#006464", "#326400", "#640000", "#640064"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(palette(c.samples), c.want);
  }
}

/// Runs the numpy reference on the samples.
std::vector<std::string> reference(const std::vector<Sample>& samples) {
  // The process id in the name keeps test processes running side by side from overwriting one
  // another's samples.
  const std::filesystem::path in =
      std::filesystem::path(::testing::TempDir()) / fmt::format("median-cut-{}.txt", ::getpid());
  {
    // The inner block closes the stream, and so flushes it, before the script reads the file.
    std::ofstream f(in);
    // Without the casts to int the bytes would be written as characters, not as numbers.
    for (const Sample& s : samples) f << int(s.r) << ' ' << int(s.g) << ' ' << int(s.b) << ' ' << int(s.weight) << '\n';
  }
  const auto run = test_tools::run_command(fmt::format("/usr/bin/python3 {}/median_cut.py < {}", VT_TESTDATA_DIR,
                                                       test_tools::shell_quote(in.string())));
  // Removed before the status is checked, so a failing script leaves no file behind either.
  std::filesystem::remove(in);
  EXPECT_EQ(run.status, 0) << "python3-numpy is in scripts/deps.d/engine.list";
  std::vector<std::string> out;
  // Blank lines are dropped, so output without colours gives an empty list rather than one empty
  // string.
  for (const std::string& line : test_tools::lines_of(run.out))
    if (!line.empty()) out.push_back(line);
  return out;
}

TEST(ColorThemePalette, MatchesTheNumpyReference) {
  // Few levels a channel make ties of ranges, scores and values, where the orders matter.
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    // Seeded by the loop's number, so a failure named by the trace can be run again. Both sides
    // get the same samples, so the exact random sequence doesn't matter to the comparison.
    std::mt19937 rng(seed);
    // Seeds divisible by 3 use the full 256 levels, the others 2 to 6: seed 5 gives 2 and seed 4
    // gives 6. There are at least 2, which the division by levels - 1 below needs.
    const int levels = seed % 3 == 0 ? 256 : static_cast<int>(2 + seed % 5);
    std::uniform_int_distribution<int> level(0, levels - 1), weight(1, 255), count(1, 3000);
    std::vector<Sample> samples(static_cast<std::size_t>(count(rng)));
    for (Sample& s : samples) {
      // Spreads the levels over the whole byte range: 4 levels give 0, 85, 170 and 255.
      const auto v = [&] { return static_cast<std::uint8_t>(level(rng) * 255 / (levels - 1)); };
      const std::uint8_t r = v(), g = v(), b = v();
      // Odd seeds draw weights from 1 to 255, even seeds make every sample opaque, so both
      // weighted and plain medians are compared.
      s = {r, g, b, static_cast<std::uint8_t>(seed % 2 ? weight(rng) : 255)};
    }
    EXPECT_EQ(palette(samples), reference(samples));
  }
}

TEST(ColorThemeGrid, CellCentresByIntegerDivision) {
  // Each pixel carries its own x and y, so the samples name the pixels they came from.
  const auto coded = [](std::uint32_t x, std::uint32_t y) {
    // x needs two bytes, as it runs up to 19,999, while the tallest image here has 200 rows, so y
    // fits in one.
    return Pixel{std::uint8_t(x & 255), std::uint8_t(x >> 8), std::uint8_t(y & 255), 255};
  };
  // The last two numbers are the expected grid: one cell a pixel up to 128, and 128 cells beyond
  // that, counted separately for width and height.
  struct Case {
    std::uint32_t w, h, cols, rows;
  };
  for (const Case c : {Case{20000, 1, 128, 1}, Case{1, 1, 1, 1}, Case{3, 200, 3, 128}, Case{129, 2, 128, 2}}) {
    SCOPED_TRACE(fmt::format("{}x{}", c.w, c.h));
    const std::vector<Sample> got = grid_samples(image_of(c.w, c.h, coded), c.w, c.h);
    // The count must hold before the loops index into the samples.
    ASSERT_EQ(got.size(), std::size_t{c.cols} * c.rows);
    for (std::uint32_t r = 0; r < c.rows; ++r)
      for (std::uint32_t col = 0; col < c.cols; ++col) {
        // Multiplying before dividing keeps the centre exact until the final truncation. With 129
        // pixels in 128 columns, column 63 reads pixel 63 (16383 ÷ 256) and column 64 reads pixel
        // 65 (16641 ÷ 256), so pixel 64 is passed over.
        const std::uint32_t x = (2 * col + 1) * c.w / (2 * c.cols), y = (2 * r + 1) * c.h / (2 * c.rows);
        const Sample& s = got[r * c.cols + col];
        // Puts the two halves of x together again: the last column of the wide image reads x =
        // 19921, stored as 209 and 77.
        ASSERT_EQ(s.r | (s.g << 8), x);
        ASSERT_EQ(s.b, y & 255);
      }
  }
  // Transparent pixels are no samples, and centres outside a smaller decoded image are skipped.
  const auto half_clear = [](std::uint32_t x, std::uint32_t) { return Pixel{9, 9, 9, std::uint8_t(x % 2 ? 0 : 200)}; };
  // The pixels at x 0 and 2 remain, and their alpha of 200 becomes the sample's weight.
  EXPECT_EQ(grid_samples(image_of(4, 1, half_clear), 4, 1), (std::vector<Sample>{{9, 9, 9, 200}, {9, 9, 9, 200}}));
  // A grid for 4 pixels over 2 decoded ones: centres 2 and 3 lie outside, pixel 1 is transparent,
  // and pixel 0 is the one sample left.
  EXPECT_EQ(grid_samples(image_of(2, 1, half_clear), 4, 1).size(), 1U);
}

TEST(ColorThemeExtract, FourColourImageGivesItsFourColours) {
  // Indexed by quarter: the right half adds 1 and the lower half 2, so the pixel at 200, 50 takes
  // entry 1, the green.
  const Pixel quads[4] = {{255, 0, 0, 255}, {0, 128, 0, 255}, {0, 0, 255, 255}, {250, 250, 20, 255}};
  // Samples are single pixels, not averages, so no mixed colour arises at the borders: columns 63
  // and 64 read x = 148 and 151, on either side of 150.
  ThemeStage s(png(image_of(300, 200, [&](std::uint32_t x, std::uint32_t y) { return quads[(x >= 150) + 2 * (y >= 100)]; })));
  EXPECT_EQ(s.colors(), (std::vector<std::string>{"#0000ff", "#008000", "#fafa14", "#ff0000"}));
}

TEST(ColorThemeExtract, SmallAndLongImages) {
  ThemeStage one(png(image_of(1, 1, [](auto, auto) { return Pixel{1, 2, 3, 255}; })));
  EXPECT_EQ(one.colors(), std::vector<std::string>{"#010203"});
  // 20,000 × 1: 128 columns, a quarter of them red.
  ThemeStage wide(png(image_of(20000, 1, [](std::uint32_t x, auto) {
    return x < 5000 ? Pixel{255, 0, 0, 255} : Pixel{0, 0, 0, 255};
  })));
  // Column 31 reads x = 4921 and column 32 reads x = 5078, so 32 of the 128 samples are red.
  EXPECT_EQ(wide.colors(), (std::vector<std::string>{"#000000", "#ff0000"}));
}

TEST(ColorThemeExtract, HexIsThePixelsWhateverTheWorkingSpace) {
  // Written through the working space's display conversion, these would come out shifted.
  const color::ColorSettings before = color::active_settings();
  color::ColorSettings adobe = before;
  adobe.rgb = std::string(color::k_adobe_rgb_space);
  // The active settings are shared beyond this stage, so they must be put back before the test
  // ends.
  ASSERT_TRUE(color::set_active(adobe));
  ThemeStage s(png(image_of(2, 1, [](std::uint32_t x, auto) { return x ? Pixel{200, 40, 90, 255} : Pixel{30, 160, 70, 255}; })));
  const std::vector<std::string> got = s.colors();
  // Restored before the colours are compared, so a mismatch doesn't leave the other working space
  // active for later tests.
  ASSERT_TRUE(color::set_active(before));
  EXPECT_EQ(got, (std::vector<std::string>{"#1ea046", "#c8285a"}));
}

TEST(ColorThemeExtract, Refusals) {
  // This image can be decoded, but its alpha is 0 throughout, so the refusal comes from the
  // sampling step.
  ThemeStage s(png(image_of(8, 8, [](auto, auto) { return Pixel{255, 255, 255, 0}; })));
  // A frame without an image: its id names an existing item, yet it must be refused with the same
  // text as an id that names none.
  const doc::ItemId box = s.frame({200, 200, 300, 300});
  const auto framed = [&](doc::Bytes bytes, std::string mime) {
    return s.frame({0, 0, 10, 10}, std::pair{std::move(bytes), std::move(mime)});
  };
  const doc::ItemId vector = framed({'%', 'P', 'D', 'F', '-', '1', '.', '4'}, "application/pdf");
  const doc::ItemId junk = framed({1, 2, 3, 4, 5}, "image/png");
  // Measured only: 641 × 24,961 is one pixel past the cap, 4000 × 4000 reaches the decoder (and
  // fails there).
  const doc::ItemId over = framed(gif_header(641, 24961), "image/gif");
  const doc::ItemId at_cap = framed(gif_header(4000, 4000), "image/gif");
  // The first line gives no id and so uses the selection, which is still the clear image, as
  // adding frames doesn't change it. The other lines name their item through the $ names, which
  // the stage replaces by numbers before the script runs.
  const auto ran = s.run(R"~(color.extractTheme {"$expect": {"error": "invalid parameters for `color.extractTheme`: the image has no visible sampled pixels"}}
color.extractTheme {"id": "x", "$expect": {"error": "invalid parameters for `color.extractTheme`: id must be an image frame id"}}
color.extractTheme {"id": -1, "$expect": {"error": "invalid parameters for `color.extractTheme`: id must be an image frame id"}}
color.extractTheme {"id": 999999, "$expect": {"error": "invalid parameters for `color.extractTheme`: select one placed raster image"}}
color.extractTheme {"id": $box, "$expect": {"error": "invalid parameters for `color.extractTheme`: select one placed raster image"}}
color.extractTheme {"id": $vector, "$expect": {"error": "invalid parameters for `color.extractTheme`: a raster image is required"}}
color.extractTheme {"id": $junk, "$expect": {"error": "invalid parameters for `color.extractTheme`: cannot read image dimensions"}}
color.extractTheme {"id": $over, "$expect": {"error": "invalid parameters for `color.extractTheme`: the image must contain between 1 and 16 million pixels"}}
color.extractTheme {"id": $at_cap, "$expect": {"error": "invalid parameters for `color.extractTheme`: cannot decode this image"}})~",
                         {{"box", box}, {"vector", vector}, {"junk", junk}, {"over", over}, {"at_cap", at_cap}});
  ASSERT_TRUE(ran) << ran.error();
  // Both items exist and one holds an image, but two selected items are refused instead of the
  // image being picked out.
  s.select_items({s.image, box});
  const auto two = s.run(R"~(color.extractTheme {"$expect": {"error": "invalid parameters for `color.extractTheme`: select one placed raster image"}})~");
  ASSERT_TRUE(two) << two.error();
}

TEST(ColorThemeAdd, GroupOfProcessSwatchesAsOneUndoStep) {
  ColorStage s;
  // Takes the name "Sea 2" beforehand, so that the third group below runs into it.
  s.change([](doc::Document& d) { d.swatches_mut().push_back(color::Swatch::color("Sea 2", color::Color::rgb8(1, 1, 1))); });
  // Leaves out the swatch just added, so the counts below include it: 1 + 2 + 1 + 3 = 7 after the
  // three commands.
  const std::size_t before = s.swatch_count() - 1;
  // The second name is trimmed to "Color Theme", which the first group holds, so the group becomes
  // "Color Theme 2". In the third, the group name "Sea" is free and only the swatch "Sea 2" is
  // taken, so that one swatch becomes "Sea 2 2".
  const auto ran = s.run(R"~(swatch.addColorTheme {"colors": ["#FF0000", "#00ff00"], "$expect": {"result": {"name": "Color Theme", "swatches": ["Color Theme 1", "Color Theme 2"]}}}
swatch.addColorTheme {"colors": ["#0000ff"], "name": "  Color Theme ", "$expect": {"result": {"name": "Color Theme 2", "swatches": ["Color Theme 2 1"]}}}
swatch.addColorTheme {"colors": ["#010101", "#020202", "#030303"], "name": "Sea", "$expect": {"result": {"name": "Sea", "swatches": ["Sea 1", "Sea 2 2", "Sea 3"]}}})~");
  ASSERT_TRUE(ran) << ran.error();
  ASSERT_EQ(s.swatch_count(), before + 7);
  const color::Swatch* first = s.swatch("Color Theme 1");
  ASSERT_NE(first, nullptr);
  // Hex FF is stored as the component 1, not as 255.
  EXPECT_EQ(*first, color::Swatch::color("Color Theme 1", color::Color::rgb(1, 0, 0)));
  const auto& groups = s.current().color_groups;
  ASSERT_EQ(groups.size(), 3U);
  EXPECT_EQ(groups[2], (doc::ColorGroup{"Sea", {"Sea 1", "Sea 2 2", "Sea 3"}}));
  // One undo takes the last group and all its swatches away.
  const auto undone = s.run("edit.undo {}");
  ASSERT_TRUE(undone) << undone.error();
  // The three swatches of the last group are gone: 7 - 3 = 4.
  EXPECT_EQ(s.swatch_count(), before + 4);
  EXPECT_EQ(s.current().color_groups.size(), 2U);
  EXPECT_EQ(s.swatch("Sea 1"), nullptr);
  // The swatch that was there before the command isn't part of the group, so undo must leave it.
  EXPECT_NE(s.swatch("Sea 2"), nullptr);
}

TEST(ColorThemeAdd, Refusals) {
  ColorStage s;
  // One byte past the longest group name, and the longest name itself.
  const std::string too_long(257, 'n'), longest(256, 'n');
  // Braces are doubled because the script passes through fmt::format. The last line puts a space
  // on each side of the 256-byte name and is accepted, so the length is measured after trimming,
  // and the name of blanks alone counts as empty.
  const auto ran = s.run(fmt::format(R"~(swatch.addColorTheme {{"$expect": {{"error": "invalid parameters for `swatch.addColorTheme`: colors must contain one to five RGB hex colours"}}}}
swatch.addColorTheme {{"colors": [], "$expect": {{"error": "invalid parameters for `swatch.addColorTheme`: colors must contain one to five RGB hex colours"}}}}
swatch.addColorTheme {{"colors": "#ffffff", "$expect": {{"error": "invalid parameters for `swatch.addColorTheme`: colors must contain one to five RGB hex colours"}}}}
swatch.addColorTheme {{"colors": ["#000000", "#000000", "#000000", "#000000", "#000000", "#000000"], "$expect": {{"error": "invalid parameters for `swatch.addColorTheme`: colors must contain one to five RGB hex colours"}}}}
swatch.addColorTheme {{"colors": ["#12345"], "$expect": {{"error": "invalid parameters for `swatch.addColorTheme`: each colour must be #rrggbb"}}}}
swatch.addColorTheme {{"colors": ["#000000", "#12345g"], "$expect": {{"error": "invalid parameters for `swatch.addColorTheme`: each colour must be #rrggbb"}}}}
swatch.addColorTheme {{"colors": ["red"], "$expect": {{"error": "invalid parameters for `swatch.addColorTheme`: each colour must be #rrggbb"}}}}
swatch.addColorTheme {{"colors": [16777215], "$expect": {{"error": "invalid parameters for `swatch.addColorTheme`: each colour must be #rrggbb"}}}}
swatch.addColorTheme {{"colors": ["#000000"], "name": " \t ", "$expect": {{"error": "invalid parameters for `swatch.addColorTheme`: the group name must contain 1 to 256 bytes"}}}}
swatch.addColorTheme {{"colors": ["#000000"], "name": "{}", "$expect": {{"error": "invalid parameters for `swatch.addColorTheme`: the group name must contain 1 to 256 bytes"}}}}
swatch.addColorTheme {{"colors": ["#000000", "#00000A"], "name": " {} ", "$expect": {{"result": {{"name": "{}", "swatches": ["{} 1", "{} 2"]}}}}}})~",
                                     too_long, longest, longest, longest, longest));
  ASSERT_TRUE(ran) << ran.error();
}

}  // namespace
}  // namespace vt::engine::cmd::color_theme
