#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "prepress/flatten/pdf/tests/reader_kit.h"
#include "prepress/flatten/shade/tests/shading_fixtures.h"

namespace vt::prepress::flatten::pdf {
namespace {

using namespace test_kit;
namespace fx = ::vt::prepress::flatten::shade::testing;

void images_of(const std::vector<Item>& items, std::vector<const ImageItem*>& out) {
  for (const auto& it : items) {
    if (const auto* im = std::get_if<ImageItem>(&it))
      out.push_back(im);
    else if (const auto* g = std::get_if<GroupItem>(&it))
      images_of(g->items, out);
  }
}

// The page's one rasterised shading, read at 72 dpi unless asked otherwise.
const ImageItem* one_image(const Result& r) {
  EXPECT_TRUE(r) << r.error().text();
  if (!r) return nullptr;
  EXPECT_EQ(r->second.rasterised_shadings, 1u);
  std::vector<const ImageItem*> images;
  images_of(r->first.items, images);
  EXPECT_EQ(images.size(), 1u);
  return images.size() == 1 ? images[0] : nullptr;
}

ReadOptions at_72() {
  ReadOptions o;
  o.resolution = 72;
  return o;
}

std::vector<float> cmyk(float c, float m, float y, float k) {
  return {c, m, y, k};
}

// Function-based shadings and the four meshes: each one image of the shading's inks, drawn like
// mutool's render of the page.
TEST(Shadings, FunctionBasedAndMeshShadingsRasteriseLikeMutool) {
  constexpr double w = 120, h = 90;
  struct Case {
    std::string name;
    std::string pdf;
  };
  std::vector<Case> cases;
  {
    test_pdf::Builder b;
    const int fn = b.add_stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]",
                                "{ 2 copy add 0.5 mul 0.2 }");
    const int sh = b.add(
        fmt::format("<< /ShadingType 1 /ColorSpace /DeviceCMYK /Domain [0 1 0 1] /Matrix [{} 0 0 {} 0 0] "
                    "/Function {} 0 R >>",
                    w, h, fn));
    cases.push_back({"type 1", fx::page_with(b, sh, w, h)});
  }
  const fx::Space space{true};
  cases.push_back({"type 4", fx::free_form({{fx::Vertex{{5, 5}, cmyk(1, 0, 0, 0)},
                                             {{115, 10}, cmyk(0, 1, 0, 0.2f)},
                                             {{20, 85}, cmyk(0, 0, 1, 0)}},
                                            {fx::Vertex{{115, 10}, cmyk(0, 1, 0, 0.2f)},
                                             {{110, 88}, cmyk(0.3f, 0.3f, 0.3f, 0.5f)},
                                             {{20, 85}, cmyk(0, 0, 1, 0)}}},
                                           space, w, h)
                                 .pdf});
  {
    // In RGB, through the page's CMYK conversion: a free-form mesh of three components.
    test_pdf::Builder b;
    fx::Bits bits;
    const std::array<std::array<int, 5>, 3> v{
        {{0, 0, 255, 0, 0}, {65535, 0, 0, 255, 0}, {0, 65535, 0, 0, 255}}};
    for (const auto& p : v) {
      bits.put(0, 8);
      for (int k = 0; k < 2; ++k) bits.put(std::uint64_t(p[std::size_t(k)]), 16);
      for (int k = 2; k < 5; ++k) bits.put(std::uint64_t(p[std::size_t(k)]), 8);
    }
    const int sh =
        b.add_stream(fmt::format("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 "
                                 "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 {} 0 {} 0 1 0 1 0 1]",
                                 w, h),
                     bits.take());
    cases.push_back({"type 4 RGB", fx::page_with(b, sh, w, h)});
  }
  std::vector<fx::Vertex> grid;
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 5; ++col)
      grid.push_back({{4 + col * 28.0 + r * 2, 4 + r * 27.0 + col * 1.5},
                      cmyk(float(col) / 4, float(r) / 3, float((col + r) % 3) / 2, 0.1f * float(r))});
  cases.push_back({"type 5", fx::lattice(grid, 5, space, w, h).pdf});
  for (const bool tensor : {false, true}) {
    fx::Patch pa;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        pa.p[std::size_t(i)][std::size_t(j)] = {8 + i * 34.0 + (j == 1 || j == 2 ? 6 : 0),
                                                6 + j * 26.0 + (i == 1 ? 5 : 0)};
    pa.p[1][1].x += 9;
    pa.p[2][2].y -= 7;
    pa.c = {cmyk(1, 0, 0, 0), cmyk(0, 1, 0, 0), cmyk(0, 0, 1, 0.3f), cmyk(0.5f, 0.5f, 0, 0.1f)};
    cases.push_back({tensor ? "type 7" : "type 6", fx::patches({pa}, tensor, space, w, h).pdf});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Steep ramps leave about a sixth of the page flat enough to compare.
    expect_drawn_like_mutool(c.pdf, 3, 0, at_72(), 0.15);
    const auto r = read_pdf(c.pdf, at_72());
    const auto* im = one_image(r);
    ASSERT_TRUE(im);
    EXPECT_TRUE(std::holds_alternative<CmykSpace>(im->space));
    // At the page's resolution, over the part of the page the shading covers.
    EXPECT_LE(im->width, 120u);
    EXPECT_LE(im->height, 90u);
    EXPECT_GT(im->width, 100u);
    const auto at_300 = read_pdf(c.pdf);
    const auto* fine = one_image(at_300);
    ASSERT_TRUE(fine);
    EXPECT_NEAR(double(fine->width), im->width * 300.0 / 72, 2);
  }
}

// A mesh whose vertices carry t through a function, in a Separation: the image holds the spot's
// tints, and the drawn page follows the function, not the straight line between the corners.
TEST(Shadings, AParametricMeshFollowsItsFunctionInItsSpot) {
  const std::string data = [] {
    fx::Bits bits;
    // Two triangles over the page, t 0 on the left and 2 on the right (over the Decode range 0 to 2).
    const std::array<std::array<int, 3>, 6> v{
        {{0, 0, 0}, {65535, 0, 255}, {0, 65535, 0}, {65535, 0, 255}, {65535, 65535, 255}, {0, 65535, 0}}};
    for (const auto& p : v) {
      bits.put(0, 8);
      bits.put(std::uint64_t(p[0]), 16);
      bits.put(std::uint64_t(p[1]), 16);
      bits.put(std::uint64_t(p[2]), 8);
    }
    return bits.take();
  }();
  for (const bool spot : {false, true}) {
    SCOPED_TRACE(spot ? "a Separation" : "DeviceCMYK");
    const std::string space =
        spot ? "[/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
               "/C1 [0 0.6 1 0] /N 1 >>]"
             : "/DeviceCMYK";
    // t² / 4: a quarter in the middle, where the straight line between the corners is a half and
    // t read as a share of 0 to 1 would reach the end of the domain.
    const std::string fn = spot ? "<< /FunctionType 2 /Domain [0 2] /C0 [0] /C1 [0.25] /N 2 >>"
                                : "<< /FunctionType 2 /Domain [0 2] /C0 [0 0 0 0] /C1 [0.25 0 0 0] /N 2 >>";
    test_pdf::Builder b;
    const int sh =
        b.add_stream(fmt::format("/ShadingType 4 /ColorSpace {} /BitsPerCoordinate 16 /BitsPerComponent 8 "
                                 "/BitsPerFlag 8 /Decode [0 100 0 50 0 2] /Function {}",
                                 space, fn),
                     data);
    const std::string pdf = fx::page_with(b, sh, 100, 50);
    const auto r = read_pdf(pdf, at_72());
    const auto* im = one_image(r);
    ASSERT_TRUE(im);
    ASSERT_EQ(im->width, 100u);
    ASSERT_EQ(im->height, 50u);
    const std::size_t n = spot ? 1 : 4;
    if (spot) {
      const auto* list = std::get_if<InkList>(&im->space);
      ASSERT_TRUE(list);
      ASSERT_EQ(list->inks.size(), 1u);
      EXPECT_EQ(r->first.inks.lookup_decoded("Spot"), list->inks[0]);
    }
    const std::size_t x = 50, y = 25;
    EXPECT_NEAR((*im->samples)[(y * 100 + x) * n], 255 * 0.255, 3);
    if (!spot) expect_drawn_like_mutool(pdf, 3, 0, at_72());
  }
}

// Gradients that no clip cuts out of their extended form: a radial one stopping at an end with
// its circles apart, and an axial one without an axis (which paints nothing).
TEST(Shadings, GradientsNoClipCanBoundDrawOnACanvasLikeMutool) {
  const std::string fn =
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.1 0.6 0 0] /C1 [0.9 0 0 0.5] /N 1 >>";
  struct Case {
    const char* name;
    const char* shading;
    std::uint32_t images;
  };
  const Case cases[] = {
      {"circles apart, both ends stopping",
       "/ShadingType 3 /Coords [50 50 20 150 50 30] /Extend [false false]", 1},
      {"circles apart, the start extended",
       "/ShadingType 3 /Coords [50 50 20 150 40 30] /Extend [true false]", 1},
      {"circles apart, the end extended", "/ShadingType 3 /Coords [40 50 10 130 50 35] /Extend [false true]",
       1},
      {"an axis without length", "/ShadingType 2 /Coords [40 0 40 0] /Extend [false true]", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shading = fmt::format("<< {} /ColorSpace /DeviceCMYK {} >>", c.shading, fn);
    const std::string pdf =
        page("0 0 0 0.1 k 0 0 200 100 re f /Pattern cs /P scn 5 5 190 90 re f",
             fmt::format("<< /Pattern << /P << /PatternType 2 /Shading {} >> >> >>", shading));
    expect_drawn_like_mutool(pdf, 3, 0, at_72());
    const auto r = read_pdf(pdf);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->second.rasterised_shadings, c.images);
    EXPECT_EQ(r->second.gradients, 0u);
    // The sh operator paints the page within its clips.
    const std::string sh = page("0 0 0 0.1 k 0 0 200 100 re f q 20 10 160 80 re W n /Sh sh Q",
                                fmt::format("<< /Shading << /Sh {} >> >>", shading));
    expect_drawn_like_mutool(sh, 3, 0, at_72());
  }
}

// A rasterised shading's BBox and Background: the background fills the pattern's area, the
// shading is clipped to the box.
TEST(Shadings, ARasterisedShadingKeepsToItsBoundingBoxOverItsBackground) {
  const std::string pdf = page(
      "0 0 0 0.1 k 0 0 200 100 re f /Pattern cs /P scn 10 10 180 80 re f",
      "<< /Pattern << /P << /PatternType 2 /Matrix [1 0 0 1 5 5] /Shading << /ShadingType 3 /ColorSpace "
      "/DeviceCMYK /Background [0 0 0.4 0] /BBox [30 0 150 60] /Coords [50 50 20 150 50 30] /Extend [false "
      "false] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.1 0.6 0 0] /C1 [0.9 0 0 0.5] /N 1 >> >> >> >> >>");
  const auto r = read_pdf(pdf, at_72());
  const auto* im = one_image(r);
  ASSERT_TRUE(im);
  // Within the BBox moved by the pattern matrix (35..155 × 5..65, y down from the page's top).
  const auto box = im->transform.transform_rect_bbox({0, 0, 1, 1});
  EXPECT_GE(box.x0, 35 - 1e-9);
  EXPECT_LE(box.x1, 155 + 1);
  std::vector<const FillItem*> fills;
  fills_of(r->first.items, fills);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<Solid>(fills[1]->paint));
}

// The pixel cap is scaled by the values a pixel holds: 100 × 100 points at 72 dpi are 10,000
// pixels, within a cap of 10,000 for CMYK and over the 8,000 that five colorants leave.
TEST(Shadings, ThePixelCapIsScaledByTheValuesAPixelHolds) {
  struct Case {
    const char* name;
    std::size_t cap;
    std::size_t values;
    bool lowered;
  };
  const Case cases[] = {
      {"CMYK at the cap", 10'000, 4, false},
      {"CMYK over the cap", 9'999, 4, true},
      {"five colorants under the cap of four values", 10'000, 5, true},
      {"five colorants within a cap raised by 5 / 4", 12'500, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_pdf::Builder b;
    std::string space = "/DeviceCMYK";
    if (c.values == 5) {
      const int fn =
          b.add_stream("/FunctionType 4 /Domain [0 1 0 1 0 1 0 1 0 1] /Range [0 1 0 1 0 1 0 1]", "{ pop }");
      space = fmt::format("[/DeviceN [/Cyan /Magenta /Yellow /Black /Spot] /DeviceCMYK {} 0 R]", fn);
    }
    std::string decode = "/Decode [0 100 0 100";
    for (std::size_t k = 0; k < c.values; ++k) decode += " 0 1";
    decode += "]";
    fx::Bits bits;
    const std::array<std::array<int, 2>, 6> v{
        {{0, 0}, {65535, 0}, {0, 65535}, {65535, 0}, {65535, 65535}, {0, 65535}}};
    for (const auto& p : v) {
      bits.put(0, 8);
      bits.put(std::uint64_t(p[0]), 16);
      bits.put(std::uint64_t(p[1]), 16);
      for (std::size_t k = 0; k < c.values; ++k) bits.put(std::uint64_t(40 * k + p[0] / 1024), 8);
    }
    const int sh =
        b.add_stream(fmt::format("/ShadingType 4 /ColorSpace {} /BitsPerCoordinate 16 /BitsPerComponent 8 "
                                 "/BitsPerFlag 8 {}",
                                 space, decode),
                     bits.take());
    ReadOptions o = at_72();
    o.max_shading_pixels = c.cap;
    const auto r = read_pdf(fx::page_with(b, sh, 100, 100), o);
    const auto* im = one_image(r);
    ASSERT_TRUE(im);
    EXPECT_LE(std::size_t(im->width) * im->height, c.cap * 4 / std::max<std::size_t>(c.values, 4));
    if (c.lowered)
      EXPECT_LT(im->width, 100u);
    else
      EXPECT_EQ(im->width, 100u);
  }
}

// The triangles' work is bounded by what they cost on the raster: a page of many full-page
// triangles fails with the interpreter's error past the budget, and reads within it.
TEST(Shadings, TrianglesCountAgainstTheShadingWork) {
  const auto mesh = [](int copies) {
    std::vector<std::array<fx::Vertex, 3>> tris;
    for (int i = 0; i < copies; ++i)
      tris.push_back({fx::Vertex{{0, 0}, cmyk(0.2f, 0, 0, 0)},
                      {{100, 0}, cmyk(0, 0.5f, 0, 0)},
                      {{0, 50}, cmyk(0, 0, 1, 0)}});
    return fx::free_form(tris, fx::Space{true}, 100, 50).pdf;
  };
  // Each costs about 1 + 50 rows + 100 × 50 / 2 pixels at 72 dpi.
  ReadOptions o = at_72();
  o.max_shading_work = 10 * 2'600;
  const auto within = read_pdf(mesh(8), o);
  ASSERT_TRUE(within) << within.error().text();
  EXPECT_EQ(within->second.rasterised_shadings, 1u);
  const auto past = read_pdf(mesh(12), o);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().kind, ReadError::Kind::interpreter);
}

}  // namespace
}  // namespace vt::prepress::flatten::pdf
