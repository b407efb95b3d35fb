// A spread of shapes, groups and blends drawn by our renderer and exported, the exported page
// rendered by pdftoppm and by mutool: the three agree within a few levels away from edges.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pdf/tests/export_fixtures.h"
#include "render/renderer.h"
#include "render/tests/render_fixtures.h"

namespace vt::pdf {
namespace {

struct Image {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  [[nodiscard]] std::array<int, 3> at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t{y} * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

/// A binary PPM (P6, maxval 255), as both tools write it.
Image read_ppm(const std::string& bytes) {
  Image img;
  std::istringstream in(bytes);
  std::string magic;
  int maxval = 0;
  in >> magic >> img.width >> img.height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255) return {};
  img.rgb.resize(std::size_t{img.width} * img.height * 3);
  in.read(reinterpret_cast<char*>(img.rgb.data()), std::streamsize(img.rgb.size()));
  if (!in) return {};
  return img;
}

Image from_renderer(const render::Rendered& r) {
  Image img{r.width, r.height, {}};
  for (std::size_t i = 0; i < std::size_t{r.width} * r.height; ++i) {
    // Premultiplied over white.
    const int a = r.pixels[i * 4 + 3];
    for (int c = 0; c < 3; ++c) img.rgb.push_back(std::uint8_t(r.pixels[i * 4 + c] + (255 - a)));
  }
  return img;
}

/// Pixels whose 3 × 3 neighbourhood in `ref` is not flat are edges, left out.
std::size_t differing_off_edges(const Image& ref, const Image& other, int levels) {
  std::size_t bad = 0;
  for (std::uint32_t y = 1; y + 1 < ref.height; ++y) {
    for (std::uint32_t x = 1; x + 1 < ref.width; ++x) {
      bool flat = true;
      for (int dy = -1; dy <= 1 && flat; ++dy)
        for (int dx = -1; dx <= 1 && flat; ++dx) flat = ref.at(x + dx, y + dy) == ref.at(x, y);
      if (!flat) continue;
      const auto a = ref.at(x, y), b = other.at(x, y);
      for (int c = 0; c < 3; ++c) {
        if (std::abs(a[std::size_t(c)] - b[std::size_t(c)]) > levels) {
          ++bad;
          break;
        }
      }
    }
  }
  return bad;
}

TEST(Pixels, ShapesGroupsAndBlendsMatchOurRenderer) {
  using namespace render::test;
  auto red = rect_item(1, {10, 10, 110, 90}, "Red");
  auto multiply = rect_item(2, {60, 30, 160, 80}, "Blue");
  multiply.blend = color::BlendMode::multiply;
  auto group = group_item(3, {rect_item(4, {120, 5, 180, 60}, "Green"), rect_item(5, {150, 40, 195, 95}, "Half")});
  group.opacity = 0.5f;
  auto screen = rect_item(6, {20, 60, 50, 95}, "Green");
  screen.blend = color::BlendMode::screen;
  screen.opacity = 0.75f;
  auto d = document({spread(1, {page(0, 200, 100)}, {red, multiply, group, screen})});
  d.settings.blend_space = doc::BlendSpace::rgb;

  compose::cache::Cache cache(compose::cache_seams());
  render::Renderer renderer;
  auto ours = renderer.render_page(d, cache, 0, false, {}, 1);
  ASSERT_TRUE(ours);
  const Image reference = from_renderer(*ours);

  test_export::Recording modules;
  auto e = test_export::run(d, {}, modules);
  ASSERT_TRUE(e.report) << e.report.error().text();
  test_pdf::TempFile pdf(e.pdf()), poppler, mupdf;
  ASSERT_EQ(test_tools::run_command(fmt::format("pdftoppm -r 72 -singlefile {} {}", pdf.path(), poppler.path())).status, 0);
  ASSERT_EQ(test_tools::run_command(fmt::format("mutool draw -q -r 72 -F ppm -o {} {} 1", mupdf.path(), pdf.path())).status, 0);
  std::ifstream poppler_file(poppler.path() + ".ppm", std::ios::binary);
  std::stringstream poppler_bytes;
  poppler_bytes << poppler_file.rdbuf();
  std::remove((poppler.path() + ".ppm").c_str());
  for (const auto& [tool, bytes] : {std::pair<std::string, std::string>{"pdftoppm", poppler_bytes.str()},
                                    {"mutool", mupdf.read()}}) {
    SCOPED_TRACE(tool);
    const Image img = read_ppm(bytes);
    ASSERT_EQ(img.width, reference.width);
    ASSERT_EQ(img.height, reference.height);
    EXPECT_EQ(differing_off_edges(reference, img, 3), 0U);
  }
  // The scene is not blank: the blends drew something of their own.
  EXPECT_NE(reference.at(80, 50), reference.at(30, 30));
}

}  // namespace
}  // namespace vt::pdf
