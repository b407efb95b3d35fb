#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <string>
#include <unistd.h>

#include "fonts/builtin.h"
#include "images/images.h"
#include "render/glyphs.h"
#include "render/tests/render_fixtures.h"
#include "render/tests/text_fixtures.h"

namespace vt::render {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000;

std::vector<double> alpha_columns(const std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t h) {
  std::vector<double> c(w, 0);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) c[x] += rgba[(std::size_t{y} * w + x) * 4 + 3];
  return c;
}

/// The inked column ranges [start, end) (more than a fifth of a pixel of coverage a column).
std::vector<std::pair<int, int>> inked_runs(const std::vector<double>& columns) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < int(columns.size()); ++x) {
    const bool on = columns[x] > 51;
    if (on && (runs.empty() || runs.back().second != x)) runs.push_back({x, x + 1});
    else if (on) runs.back().second = x + 1;
  }
  return runs;
}

/// What hb-view draws of the text: HarfBuzz shaping and Cairo drawing, unhinted, no margin.
std::vector<double> hb_view_columns(const std::string& font, int size, const std::string& text) {
  const auto out = std::filesystem::temp_directory_path() / fmt::format("vt_hb_view_{}.png", ::getpid());
  const std::string cmd = fmt::format("hb-view --font-file='{}' --font-size={} --margin=0 --background=#00000000 "
                                      "-O png -o '{}' '{}'",
                                      font, size, out.string(), text);
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd << ": hb-view missing (libharfbuzz-bin)";
  const auto bytes = test::file_bytes(out.string());
  std::filesystem::remove(out);
  const std::vector<std::uint8_t> png(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                      reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size());
  const auto image = images::decode_rgba(png);
  if (!image) {
    ADD_FAILURE() << "hb-view wrote no PNG";
    return {};
  }
  return alpha_columns(image->pixels, image->width, image->height);
}

/// Glyph positions within a pixel: after moving ours by `shift` columns, each column's coverage lies
/// within what the other drawing has in that column or a neighbour, give or take a sixth of the
/// fullest column, both ways round; total coverage within 6 %.
void expect_same_columns(const std::vector<double>& ours, int shift, const std::vector<double>& theirs) {
  ASSERT_GE(inked_runs(theirs).size(), 3u);
  const double peak = *std::max_element(theirs.begin(), theirs.end());
  const auto value = [](const std::vector<double>& v, int x) { return x >= 0 && x < int(v.size()) ? v[x] : 0.0; };
  const auto within = [&](const std::vector<double>& a, int da, const std::vector<double>& b, int db) {
    for (int x = 0; x < int(std::max(a.size(), b.size())) + 1; ++x) {
      const double got = value(a, x + da);
      const double lo = std::min({value(b, x + db - 1), value(b, x + db), value(b, x + db + 1)});
      const double hi = std::max({value(b, x + db - 1), value(b, x + db), value(b, x + db + 1)});
      EXPECT_GE(got, lo - peak / 6) << "column " << x;
      EXPECT_LE(got, hi + peak / 6) << "column " << x;
    }
  };
  within(ours, shift, theirs, 0);
  within(theirs, 0, ours, shift);
  double sa = 0, sb = 0;
  for (double v : ours) sa += v;
  for (double v : theirs) sb += v;
  EXPECT_NEAR(sa, sb, 0.06 * sb);
}

struct Face {
  const char* name;
  std::string file;
  std::string family, style;
};

std::string built_in_file() {
  const auto path = std::filesystem::temp_directory_path() / fmt::format("vt_builtin_{}.ttf", ::getpid());
  const auto bytes = fonts::built_in_fonts()[0];
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path.string();
}

struct AgainstHbView : ::testing::Test {
  std::unique_ptr<fonts::FontDb> db = fonts::FontDb::with_font_dirs({"/usr/share/fonts/truetype/dejavu"});
  std::string built_in = built_in_file();
  std::vector<Face> faces{{"built-in", built_in, std::string(fonts::k_built_in_fonts[0].family),
                           std::string(fonts::k_built_in_fonts[0].style)},
                          {"DejaVu", std::string(test::kDejaVu), "DejaVu Sans", "Book"}};
  ~AgainstHbView() override { std::filesystem::remove(built_in); }
};

TEST_F(AgainstHbView, TextLinePlacesGlyphsAsHbView) {
  const std::string text = "Hill office, AVAW 1970";
  for (const auto& f : faces) {
    SCOPED_TRACE(f.name);
    const fonts::ScopedFonts fonts = db->scoped(0);
    ASSERT_EQ(fonts.face(f.family, f.style)->family(), f.family);
    const Rendered r = text_line(fonts, f.family, f.style, text, 50, kBlack);  // 36 px an em
    ASSERT_EQ(r.height, 50u);
    // One pixel of margin on the left: ours lies one column to the right.
    expect_same_columns(alpha_columns(r.pixels, r.width, r.height), 1, hb_view_columns(f.file, 36, text));
  }
}

TEST_F(AgainstHbView, ComposedLinesDrawAsHbView) {
  const std::string text = "Type, kerning: AV To.";
  const doc::Document d = test::document({});
  RenderOptions options;
  for (const auto& f : faces) {
    SCOPED_TRACE(f.name);
    const fonts::FaceRef face = fonts::FaceRef::of(db->scoped(0).face(f.family, f.style));
    const compose::Line line = test::shaped_line(face, text, 36, 0, 40);
    Renderer r;
    const auto comp = test::composition({test::frame_of({line})}, {test::run_style()});
    const auto px = test::draw_frame(r, d, options, comp, comp->frames[0], std::uint32_t(std::ceil(line.end_x)) + 4, 60);
    expect_same_columns(px.columns(), 0, hb_view_columns(f.file, 36, text));
  }
}

/// The coverage-weighted centre of each inked run of columns, with the faint column either side.
std::vector<double> run_centres(const std::vector<double>& columns) {
  std::vector<double> out;
  for (const auto& [a, b] : inked_runs(columns)) {
    double sum = 0, moment = 0;
    for (int x = std::max(a - 1, 0); x < std::min(b + 1, int(columns.size())); ++x)
      sum += columns[x], moment += columns[x] * (x + 0.5);
    out.push_back(moment / sum);
  }
  return out;
}

/// HarfBuzz's pen position, in pixels at `size` pixels an em, of each glyph of `text` but spaces,
/// as `hb-shape` gives them in font units.
std::vector<double> hb_shape_pens(const std::string& font, double size, double upem, const std::string& text) {
  const auto out = std::filesystem::temp_directory_path() / fmt::format("vt_hb_shape_{}.json", ::getpid());
  const std::string cmd = fmt::format("hb-shape --font-file='{}' --font-size=upem -O json -o '{}' '{}'", font,
                                      out.string(), text);
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd << ": hb-shape missing (libharfbuzz-bin)";
  const auto bytes = test::file_bytes(out.string());
  std::filesystem::remove(out);
  const std::string json(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto field = [&](std::size_t from, const char* name) {
    const std::size_t at = json.find(fmt::format("\"{}\":", name), from);
    return at == std::string::npos ? 0L : std::strtol(json.c_str() + at + std::strlen(name) + 3, nullptr, 10);
  };
  std::vector<double> pens;
  long pen = 0;
  for (std::size_t at = json.find('{'); at != std::string::npos; at = json.find('{', at + 1)) {
    if (text[std::size_t(field(at, "cl"))] != ' ') pens.push_back((pen + field(at, "dx")) * size / upem);
    pen += field(at, "ax");
  }
  return pens;
}

/// The largest distance between matching runs' centres, `theirs` drawn by hb-view, whose Cairo lays
/// each glyph at its pen rounded to a whole pixel: its centres are moved back by that rounding.
/// Infinite when the runs do not pair up with each other and the pens.
double worst_offset(const std::vector<double>& ours, const std::vector<double>& theirs, const std::vector<double>& pens) {
  const auto a = run_centres(ours), b = run_centres(theirs);
  if (a.size() != b.size() || a.size() != pens.size() || a.empty()) return INFINITY;
  double worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    worst = std::max(worst, std::abs(a[i] - (b[i] - std::round(pens[i]) + pens[i])));
  return worst;
}

TEST_F(AgainstHbView, EachGlyphsInkLiesWhereHarfBuzzPlacesItAtTwoSizes) {
  // Glyphs apart, so that each is one run of columns in both drawings.
  const std::string text = "H l T o 1 W";
  const doc::Document d = test::document({});
  const RenderOptions options;
  for (const auto& f : faces)
    for (const int size : {12, 36})
      for (const bool masks : {true, false}) {
        SCOPED_TRACE(testing::Message() << f.name << " at " << size << (masks ? " from masks" : " as paths"));
        const fonts::FaceRef face = fonts::FaceRef::of(db->scoped(0).face(f.family, f.style));
        const compose::Line line = test::shaped_line(face, text, size, 0, size * 1.2);
        const auto comp = test::composition({test::frame_of({line})}, {test::run_style()});
        const auto theirs = hb_view_columns(f.file, size, text);
        const auto pens = hb_shape_pens(f.file, size, face->units_per_em(), text);
        const auto ours = [&](double dx) {
          Renderer r;
          r.glyph_cache().set_masks(masks);
          return test::draw_frame(r, d, options, comp, comp->frames[0], std::uint32_t(std::ceil(line.end_x)) + 4,
                                  std::uint32_t(size * 2), 1, geom::Affine::translate({dx, 0}))
              .columns();
        };
        ASSERT_EQ(run_centres(theirs).size(), 6u);
        EXPECT_LE(worst_offset(ours(0), theirs, pens), 0.25);
        // The check sees a whole pixel either way.
        EXPECT_GT(worst_offset(ours(1), theirs, pens), 0.75);
        EXPECT_GT(worst_offset(ours(-1), theirs, pens), 0.75);
      }
}

TEST(GlyphGrid, SizesFollowColumnsAndCells) {
  const std::unique_ptr<fonts::FontDb> db = fonts::FontDb::with_font_dirs({});
  const std::u32string ten = U"ABCDEFGHIJ";
  struct Case {
    std::u32string chars;
    std::uint32_t columns, cell, width, height;
  };
  const Case cases[] = {
      {ten, 0, 32, 32, 320}, {ten, 3, 32, 96, 128}, {ten, 10, 32, 320, 32}, {U"", 4, 32, 128, 32},
      {ten, 3, 0, 1, 1},
      // One column of one-pixel cells: at most 65,535 rows. Private-use characters map to no glyph.
      {std::u32string(65534, U'\uE000'), 1, 1, 1, 65534}, {std::u32string(70000, U'\uE000'), 1, 1, 1, 65535},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chars.size() << " in " << c.columns << " columns of " << c.cell);
    const Rendered r = glyph_grid(db->scoped(0), "Source Sans 3", "Regular", c.chars, c.columns, c.cell, kBlack);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
    EXPECT_EQ(r.pixels.size(), std::size_t{c.width} * c.height * 4);
  }
  // A grid past 2^29 pixels is refused before anything is allocated.
  const Rendered huge = glyph_grid(db->scoped(0), "Source Sans 3", "Regular", ten, 10, 70000, kBlack);
  EXPECT_EQ(huge.width, 0u);
  EXPECT_TRUE(huge.pixels.empty());
}

TEST(GlyphGrid, EachGlyphIsCentredInItsCell) {
  const std::unique_ptr<fonts::FontDb> db = fonts::FontDb::with_font_dirs({});
  const Rendered r = glyph_grid(db->scoped(0), "Source Sans 3", "Regular", std::u32string(U"OOO"), 3, 64, 0xFF0000FF);
  for (std::uint32_t cell = 0; cell < 3; ++cell) {
    double sum = 0, sx = 0, sy = 0, red = 0, blue = 0;
    for (std::uint32_t y = 0; y < 64; ++y)
      for (std::uint32_t x = cell * 64; x < cell * 64 + 64; ++x) {
        const std::uint8_t* p = &r.pixels[(std::size_t{y} * r.width + x) * 4];
        const double a = p[3];
        sum += a, sx += a * x, sy += a * y, red += p[0], blue += p[2];
      }
    EXPECT_EQ(red, sum);  // opaque red, premultiplied
    EXPECT_EQ(blue, 0);
    ASSERT_GT(sum, 0);
    EXPECT_NEAR(sx / sum, cell * 64 + 32, 1.0);
    // "O" stands on the baseline, a little below the em box's centre line.
    EXPECT_NEAR(sy / sum, 32, 6.0);
  }
}

TEST(TextLine, SizesAndCaps) {
  const std::unique_ptr<fonts::FontDb> db = fonts::FontDb::with_font_dirs({});
  const auto fonts = db->scoped(0);
  struct Case {
    std::string text;
    std::uint32_t height, width, want_height;
  };
  const Case cases[] = {
      {"", 40, 2, 40},
      {std::string(2000, 'W'), 40, 2048, 40},
      {"a", 0, 2, 1},
      {"aaaa", 2000, 2048, 512},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    const Rendered r = text_line(fonts, "Source Sans 3", "Regular", c.text, c.height, kBlack);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.want_height);
  }
}

}  // namespace
}  // namespace vt::render
