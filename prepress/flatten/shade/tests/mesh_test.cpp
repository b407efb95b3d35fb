/*
 * Checks the rasterizer for function-based and mesh shadings: which pixels are painted, how
 * colours are interpolated and converted to inks, how the pixel count is capped, and what happens
 * when memory is refused. A paint description supplies triangles or a function through callbacks,
 * and the result carries ink values and a paint mask per pixel. The cap tests rely on replaced
 * global allocation functions, which measure requests while a guard object is alive. The last
 * tests render the same shading as a PDF with Ghostscript and mutool and compare average
 * differences.
 */
#include "prepress/flatten/shade/mesh.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>

#include "prepress/flatten/shade/canvas.h"
#include "prepress/flatten/shade/tests/shading_fixtures.h"
#include "prepress/tests/tiffsep.h"

// A test allocator: while `counting` is on it records the largest request and refuses those above
// `refuse_above`, so that a raster's buffers are measured without being obtained.
namespace {
// These three are shared by the replaced operators below, which serve the whole test program. They
// are atomic because an allocation may come from any thread.
std::atomic<bool> counting{false};
std::atomic<std::size_t> largest{0};
// The largest size_t stands for no limit.
std::atomic<std::size_t> refuse_above{~std::size_t{0}};

void* counted(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) {
    // Raises the maximum without a lock. When another thread gets in first, the exchange fails and
    // reloads prev, and the loop ends as soon as the stored value is at least n.
    std::size_t prev = largest.load();
    while (n > prev && !largest.compare_exchange_weak(prev, n)) {
    }
    // The refusal comes after the recording, so a test can read the size of a buffer that was
    // never handed out.
    if (n > refuse_above.load()) throw std::bad_alloc();
  }
  // A request for zero bytes must still yield a non-null pointer, which malloc(0) does not
  // promise.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
// The non-throwing forms report a refusal as null, as their contract demands. An exception leaving
// a noexcept function would end the program.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return counted(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return counted(n);
  } catch (...) {
    return nullptr;
  }
}
// The replaced operator new takes its memory from malloc, so each matching delete has to give it
// back with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace vt::prepress::flatten::shade {
namespace {

using ::vt::geom::Affine;
using ::vt::geom::Point;
using ::vt::geom::Rect;

// Switches measuring on for one scope. The maximum and the limit are set before counting starts,
// and counting stops before the limit is lifted. The maximum is left standing, so tests read it
// after the scope, when their own messages no longer count.
struct Counting {
  explicit Counting(std::size_t refuse) {
    largest = 0;
    refuse_above = refuse;
    counting = true;
  }
  ~Counting() {
    counting = false;
    refuse_above = ~std::size_t{0};
  }
  // A copy would switch counting off when it is destroyed, while the first guard is still in use.
  Counting(const Counting&) = delete;
  Counting& operator=(const Counting&) = delete;
};

// Passes the components through as ink tints, so the expected values in these tests are simply the
// vertex colours.
InkConversion identity() {
  return [](std::span<const float> c, std::size_t, const CmykConversion*) { return std::vector<float>(c.begin(), c.end()); };
}

ShadingPaint mesh_of(std::vector<MeshTriangle> tris, std::size_t comps) {
  ShadingPaint s;
  s.type = ShadingType::free_form;
  s.components = s.ink_channels = comps;
  // Shared ownership lets the paint be copied cheaply, and the callback can feed the same
  // triangles again each time the shading is rasterized.
  auto data = std::make_shared<std::vector<MeshTriangle>>(std::move(tris));
  s.triangles = [data](const TriangleSink& sink) {
    for (const auto& t : *data) sink(t);
  };
  s.to_inks = identity();
  return s;
}

MeshTriangle tri(Point a, Point b, Point c, std::vector<float> ca, std::vector<float> cb, std::vector<float> cc) {
  return {{MeshVertex{a, std::move(ca)}, MeshVertex{b, std::move(cb)}, MeshVertex{c, std::move(cc)}}};
}

TEST(Shading, AreaAndTypes) {
  const auto one = mesh_of({tri({0, 0}, {1, 0}, {0, 1}, {1}, {1}, {1})}, 1);
  const auto narrow = rasterize_shading(one, {0, 0, 0.4, 1}, nullptr, 1);
  ASSERT_TRUE(narrow);
  EXPECT_EQ(narrow->width, 1u);
  EXPECT_EQ(narrow->height, 1u);
  EXPECT_DOUBLE_EQ(narrow->scale, 1);
  EXPECT_FALSE(rasterize_shading(one, {0, 0, 0, 1}, nullptr, 1));
  EXPECT_FALSE(rasterize_shading(one, {0, 0, 1, 1}, nullptr, std::nan("")));
  // Axial and radial shadings are not rasterized here, and 9 is a value outside the named types.
  // All three must give no result rather than an empty raster.
  for (const auto type : {ShadingType::axial, ShadingType::radial, ShadingType(9)}) {
    ShadingPaint s = one;
    s.type = type;
    EXPECT_FALSE(rasterize_shading(s, {0, 0, 4, 4}, nullptr, 1));
  }
  // The raster's size in units is 16 / 2 by 8 / 2, so the unit square maps to 8 by 4 with its
  // corner at (2, 3).
  EXPECT_EQ(area_transform({2, 3, 10, 7}, 16, 8, 2), (Affine{8, 0, 0, 4, 2, 3}));
}

TEST(Shading, FunctionBasedIncludesTheDomainsEdge) {
  ShadingPaint s;
  s.type = ShadingType::function_based;
  s.components = s.ink_channels = 1;
  s.function = [](std::span<const float> in) -> std::optional<std::vector<float>> {
    if (in.size() != 2) return std::nullopt;
    // Also keeps the second area below unpainted: its one centre is at 0.5, under the limit. The
    // raster still exists, only its mask is 0.
    if (in[0] < 0.9f) return std::nullopt;  // a failed evaluation leaves the pixel
    return std::vector<float>{in[0]};
  };
  s.to_inks = identity();
  // Centres at x = 1 (painted: the bound is included) and x = 2 (outside).
  const auto a = rasterize_shading(s, {0.5, 0, 2.5, 1}, nullptr, 1);
  ASSERT_TRUE(a);
  ASSERT_EQ(a->width, 2u);
  EXPECT_EQ(a->mask, (std::vector<std::uint8_t>{255, 0}));
  EXPECT_EQ(a->values, (std::vector<float>{1, 0}));
  const auto failed = rasterize_shading(s, {0, 0, 1, 1}, nullptr, 1);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->mask, std::vector<std::uint8_t>{0});
}

TEST(Shading, TrianglesPaintCentresOnTheirEdgesAndLaterWins) {
  // The third triangle has no area and the colour 1, so if it were drawn the value would show up
  // on the main diagonal.
  auto s = mesh_of({tri({0, 0}, {4, 0}, {0, 4}, {0.2f}, {0.2f}, {0.2f}), tri({4, 0}, {4, 4}, {0, 4}, {0.8f}, {0.8f}, {0.8f}),
                    tri({0, 0}, {2, 2}, {4, 4}, {1}, {1}, {1})},
                   1);
  const auto a = rasterize_shading(s, {0, 0, 4, 4}, nullptr, 2);
  ASSERT_TRUE(a);
  ASSERT_EQ(a->width, 8u);
  // The shared diagonal x + y = 4 holds pixel centres (col + 0.5 + row + 0.5 = 8): the later
  // triangle's colour stays; the collinear third paints nothing.
  for (std::size_t r = 0; r < 8; ++r)
    for (std::size_t c = 0; c < 8; ++c) {
      EXPECT_EQ(a->mask[r * 8 + c], 255);
      EXPECT_FLOAT_EQ(a->values[r * 8 + c], r + c >= 7 ? 0.8f : 0.2f) << c << "," << r;
    }
}

TEST(Shading, TrianglesPaintExactlyThePixelsTheirWeightsAdmit) {
  // Every pixel centre of the raster tested with the weights as written, against the row spans the
  // drawing visits.
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> at(-6, 38);
  std::vector<MeshTriangle> tris;
  for (int i = 0; i < 300; ++i) {
    const float v = float(i) / 300;
    // Coordinates reach 6 units past the 32-pixel raster on each side, so spans clipped at the
    // borders are covered as well.
    Point a{at(rng), at(rng)}, b{at(rng), at(rng)}, c{at(rng), at(rng)};
    // The third corner sits 0.001 units from the midpoint of the opposite edge, giving a triangle
    // thin enough to slip between pixel centres for most of its length.
    if (i % 7 == 0) c = {a.x + (b.x - a.x) * 0.5, a.y + (b.y - a.y) * 0.5 + 1e-3};  // slivers
    if (i % 11 == 0) {
      // Corners are put on pixel centres and the legs are 6 long, so rows and columns of centres
      // fall exactly on the edges, where rounding decides.
      a = {std::round(a.x) + 0.5, std::round(a.y) + 0.5};  // vertices and edges through centres
      b = {a.x + 6, a.y};
      c = {a.x, a.y + 6};
    }
    tris.push_back(tri(a, b, c, {v}, {v}, {v}));
  }
  const auto s = mesh_of(tris, 1);
  const auto got = rasterize_shading(s, {0, 0, 32, 32}, nullptr, 1);
  ASSERT_TRUE(got);
  std::vector<float> want(32 * 32, 0.0f);
  std::vector<std::uint8_t> painted(32 * 32, 0);
  for (const auto& t : tris) {
    const Point p0 = t.v[0].p, p1 = t.v[1].p, p2 = t.v[2].p;
    // Twice the signed area. Dividing the weights by it cancels the sign, so triangles of either
    // winding give positive weights inside.
    const double area2 = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
    if (std::abs(area2) < 1e-12) continue;
    for (int r = 0; r < 32; ++r)
      for (int c = 0; c < 32; ++c) {
        const double x = c + 0.5, y = r + 0.5;
        const double l0 = ((p1.x - x) * (p2.y - y) - (p1.y - y) * (p2.x - x)) / area2;
        const double l1 = ((p0.y - y) * (p2.x - x) - (p0.x - x) * (p2.y - y)) / area2;
        // The small negative margin admits centres that lie on an edge but come out just below 0
        // through rounding. The rasterizer has to use the same margin for the masks to agree
        // exactly.
        if (l0 < -1e-9 || l1 < -1e-9 || 1 - l0 - l1 < -1e-9) continue;
        // Overwriting in list order gives the expected rule that the later triangle wins.
        want[std::size_t(r * 32 + c)] = t.v[0].values[0];
        painted[std::size_t(r * 32 + c)] = 255;
      }
  }
  EXPECT_EQ(got->mask, painted);
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got->values[i], want[i], 1e-6) << i;
}

TEST(Shading, MeshFunctionAndClipping) {
  auto s = mesh_of({tri({-10, -10}, {30, 0}, {0, 30}, {0}, {1}, {0.5f})}, 1);
  s.function = [](std::span<const float> in) -> std::optional<std::vector<float>> {
    return std::vector<float>{in.empty() ? -1 : in[0] * in[0]};
  };
  s.components = 1;
  const auto a = rasterize_shading(s, {0, 0, 10, 10}, nullptr, 1);
  ASSERT_TRUE(a);
  // Barycentric t at a centre, then the function.
  const Point c{3.5, 2.5};
  // The edge vectors from the first vertex are (40, 10) and (10, 40), so twice the area is 1600 -
  // 100 = 1500. At (3.5, 2.5) the weights are l1 = 0.277 and l2 = 0.243, and t is 0.398.
  const double area2 = (30 + 10) * (30 + 10) - (0 + 10) * (0 + 10);
  const double l1 = ((c.x + 10) * (30 + 10) - (c.y + 10) * (0 + 10)) / area2;
  const double l2 = ((30 + 10) * (c.y + 10) - (0 + 10) * (c.x + 10)) / area2;
  const double t = l1 * 1 + l2 * 0.5;
  // The function is applied to the interpolated parameter: 0.398 squared is 0.159. Squaring at the
  // vertices and interpolating afterwards would give 0.338.
  EXPECT_NEAR(a->values[2 * 10 + 3], t * t, 1e-5);
  EXPECT_EQ(a->mask[9 * 10 + 9], 255);
}

TEST(Shading, ShortConversionLeavesZerosUnderThePaintedMask) {
  auto s = mesh_of({tri({0, 0}, {4, 0}, {0, 4}, {0.5f}, {0.5f}, {0.5f}), tri({4, 0}, {4, 4}, {0, 4}, {1}, {1}, {1})}, 1);
  std::size_t asked = 0;
  s.to_inks = [&](std::span<const float> c, std::size_t count, const CmykConversion*) {
    asked = count;
    // Returns 3 values where 16 are wanted. The fourth pixel lies on the shared diagonal and would
    // be 1, but no value reaches it, so it stays 0 while its mask keeps saying painted.
    return std::vector<float>(c.begin(), c.begin() + 3);
  };
  const auto a = rasterize_shading(s, {0, 0, 4, 4}, nullptr, 1);
  ASSERT_TRUE(a);
  EXPECT_EQ(asked, 16u);  // one call for every painted pixel
  EXPECT_EQ(std::vector<float>(a->values.begin(), a->values.begin() + 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 0}));
  EXPECT_EQ(a->mask[3], 255);
}

TEST(ShadingCap, ScalesWithTheChannelCount) {
  EXPECT_EQ(shading_pixel_cap(1), k_max_shading_pixels);
  EXPECT_EQ(shading_pixel_cap(4), k_max_shading_pixels);
  // Up to four channels the pixel cap is constant; beyond that it shrinks by 4 / n, so the total
  // number of floats stays the same.
  EXPECT_EQ(shading_pixel_cap(5), k_max_shading_pixels * 4 / 5);
  EXPECT_EQ(shading_pixel_cap(32), k_max_shading_pixels / 8);
  // 4096² units at scale 1 is exactly the cap for four channels; one more row passes it.
  EXPECT_EQ(capped_scale({0, 0, 4096, 4096}, 1, 4), 1);
  EXPECT_LT(capped_scale({0, 0, 4096, 4097}, 1, 4), 1);
  // With 32 channels an eighth of the pixels is allowed. Pixels grow with the square of the scale,
  // so the scale drops to sqrt(1 / 8) = 0.354.
  EXPECT_DOUBLE_EQ(capped_scale({0, 0, 4096, 4096}, 1, 32), std::sqrt(1.0 / 8));
  // 1448 squared is 2,096,704, just under the 2,097,152 pixels allowed for 32 channels, so the
  // scale is left alone.
  EXPECT_EQ(capped_scale({0, 0, 1448, 1448}, 1, 32), 1);
}

TEST(ShadingCap, AThirtyTwoColorantMeshAtTheCapIsReducedNotAllocatedWhole) {
  std::vector<float> colour(32, 0.5f);
  const auto tris = [&](std::size_t n) {
    std::vector<float> c(n, 0.5f);
    return mesh_of({tri({0, 0}, {4096, 0}, {0, 4096}, c, c, c)}, n);
  };
  const std::size_t whole = k_max_shading_pixels * 32 * sizeof(float);  // 2 GiB
  {
    // Refused above 64 MiB: the request is measured, and a refused buffer is no result.
    Counting count(std::size_t{64} << 20);
    EXPECT_FALSE(rasterize_shading(tris(32), {0, 0, 4096, 4096}, nullptr, 1));
  }
  // The reduced raster takes about 256 MiB, an eighth of the whole. Rounding the size up may add
  // pixels, for which one full-width row of slack is allowed. The lower bound that follows catches
  // a raster cut down further than the cap requires.
  EXPECT_LE(largest.load(), whole / 8 + 4096 * 32 * sizeof(float));
  EXPECT_GT(largest.load(), whole / 9);
  {
    // Four channels at the cap keep the whole raster.
    Counting count(std::size_t{64} << 20);
    EXPECT_FALSE(rasterize_shading(tris(4), {0, 0, 4096, 4096}, nullptr, 1));
  }
  // 4096 * 4096 pixels of four floats are exactly 256 MiB, so any reduction would show here.
  EXPECT_EQ(largest.load(), k_max_shading_pixels * 4 * sizeof(float));
  {
    // Below the refusal the same 32-colorant mesh at a reduced area is drawn.
    Counting count(std::size_t{64} << 20);
    // 256 * 256 pixels of 32 floats come to 8 MiB, well below the limit of 64.
    const auto small = rasterize_shading(tris(32), {0, 0, 256, 256}, nullptr, 1);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 256u);
    EXPECT_FLOAT_EQ(small->values[32 * 5], 0.5f);
  }
}

TEST(ShadingCap, ACanvasWhoseMemoryIsRefusedIsNoResult) {
  const InkSet inks;
  Counting count(std::size_t{1} << 20);
  // The channel values alone would need 1024 * 1024 * 4 floats, or 16 MiB, against a limit of 1
  // MiB. The failed allocation must come back as an empty result, not as an exception. The
  // 128-pixel canvas needs 256 KiB and succeeds.
  EXPECT_FALSE(Canvas::create({0, 0, 1024, 1024}, inks, 1));
  EXPECT_TRUE(Canvas::create({0, 0, 128, 128}, inks, 1));
}

/// The plates of the oracles against our values, away from the shading's edges.
struct Diff {
  // Average absolute difference per ink value, in levels of 0 to 255.
  double mean = 0;
  // Counts pixels, not ink values, and is tested separately because the mean is also 0 when
  // nothing was compared.
  std::size_t compared = 0;
};

// Reads two layouts. Several plates hold one ink each and are stepped by the stride; a single
// buffer for several inks is interleaved, with the stride leading to the next pixel and
// channel_step to the next ink.
Diff compare(const ShadedArea& a, std::size_t n, const std::vector<const std::vector<std::uint8_t>*>& plates,
             std::size_t stride, std::size_t channel_step) {
  Diff d;
  double sum = 0;
  const int w = int(a.width), h = int(a.height);
  for (int y = 2; y < h - 2; ++y)
    for (int x = 2; x < w - 2; ++x) {
      bool inner = true;
      // A pixel takes part when the 5 x 5 block around it is fully painted. Renderers round
      // shading edges differently, and this keeps those pixels out of the mean. The outer loops
      // start 2 in so that the block stays inside the raster.
      for (int dy = -2; dy <= 2 && inner; ++dy)
        for (int dx = -2; dx <= 2 && inner; ++dx) inner = a.mask[std::size_t((y + dy) * w + x + dx)] == 255;
      if (!inner) continue;
      const std::size_t p = std::size_t(y * w + x);
      for (std::size_t k = 0; k < n; ++k) {
        const double ours = a.values[p * n + k] * 255.0;
        const double ref = plates.size() == 1 && n > 1 ? (*plates[0])[p * stride + k * channel_step] : (*plates[k])[p * stride];
        sum += std::abs(ours - ref);
      }
      ++d.compared;
    }
  d.mean = d.compared ? sum / double(d.compared * n) : 0;
  return d;
}

void check_against_oracles(const std::string& what, const std::string& pdf, const ShadingPaint& paint, bool cmyk,
                           double w, double h) {
  constexpr int dpi = 144;
  // PDF units are 1/72 inch, so 144 dpi is scale 2, and a page of 120 by 90 becomes 240 by 180
  // pixels.
  const auto ours = rasterize_shading(paint, {0, 0, w, h}, nullptr, dpi / 72.0);
  ASSERT_TRUE(ours) << what;
  const prepress::testing::Dir dir;
  const auto plates = prepress::testing::tiffsep(pdf, dir, dpi);
  std::vector<const std::vector<std::uint8_t>*> gs;
  for (const char* name : cmyk ? std::vector<const char*>{"Cyan", "Magenta", "Yellow", "Black"} : std::vector<const char*>{"Spot"}) {
    // A failed assertion leaves just this helper, so the calling test goes on with its next case.
    const auto it = plates.find(name);
    ASSERT_NE(it, plates.end()) << what << ": Ghostscript gave no " << name << " plate";
    ASSERT_EQ(it->second.width, ours->width) << what;
    ASSERT_EQ(it->second.height, ours->height) << what;
    gs.push_back(&it->second.ink);
  }
  const Diff g = compare(*ours, paint.ink_channels, gs, 1, 0);
  // Without this a shading that painted almost nothing would pass with a mean near 0.
  EXPECT_GT(g.compared, std::size_t(ours->width) * ours->height / 4) << what;
  EXPECT_LE(g.mean, 2.0) << what << " against Ghostscript";
  std::printf("%s: mean %.3f levels from Ghostscript over %zu pixels\n", what.c_str(), g.mean, g.compared);
  // The Separation case ends here, since the mutool render is read as CMYK and has no plane for
  // the spot ink.
  if (!cmyk) return;
  const auto pam = testing::mutool_cmyk(pdf, dir.path, dpi);
  ASSERT_TRUE(pam) << what;
  ASSERT_EQ(std::size_t(pam->width), ours->width);
  ASSERT_EQ(std::size_t(pam->height), ours->height);
  // The PAM samples are interleaved, so the step to the next pixel is the file's own depth, which
  // may be larger than the four inks compared.
  const Diff m = compare(*ours, 4, {&pam->data}, std::size_t(pam->depth), 1);
  EXPECT_LE(m.mean, 2.0) << what << " against mutool";
  std::printf("%s: mean %.3f levels from mutool over %zu pixels\n", what.c_str(), m.mean, m.compared);
}

TEST(ShadingOracle, FunctionBasedMatchesGhostscriptAndMutool) {
  constexpr double w = 120, h = 90;
  for (const bool cmyk : {true, false}) {
    test_pdf::Builder b;
    // The CMYK program leaves x, y, (x + y) / 2 and 0.2 on the stack, and the other one x * y. The
    // lambda assigned to s.function below computes the same formulas and has to be changed
    // together with them.
    const int fn = b.add_stream("/FunctionType 4 /Domain [0 1 0 1] /Range " +
                                    std::string(cmyk ? "[0 1 0 1 0 1 0 1]" : "[0 1]"),
                                cmyk ? "{ 2 copy add 0.5 mul 0.2 }" : "{ mul }");
    const int sh = b.add(fmt::format("<< /ShadingType 1 /ColorSpace {} /Domain [0 1 0 1] /Matrix [{} 0 0 {} 0 0] "
                                     "/Function {} 0 R >>",
                                     testing::Space{cmyk}.pdf(), w, h, fn));
    const std::string pdf = testing::page_with(b, sh, w, h);
    ShadingPaint s;
    s.type = ShadingType::function_based;
    s.components = s.ink_channels = cmyk ? 4 : 1;
    // The domain is the unit square, so this matrix spreads it over the whole page, just as
    // /Matrix does in the PDF.
    s.function_matrix = Affine::scale_non_uniform(w, h);
    s.function = [cmyk](std::span<const float> in) -> std::optional<std::vector<float>> {
      if (cmyk) return std::vector<float>{in[0], in[1], (in[0] + in[1]) * 0.5f, 0.2f};
      return std::vector<float>{in[0] * in[1]};
    };
    s.to_inks = identity();
    check_against_oracles(cmyk ? "type 1 CMYK" : "type 1 Separation", pdf, s, cmyk, w, h);
  }
}

TEST(ShadingOracle, TriangleMeshesMatchGhostscriptAndMutool) {
  constexpr double w = 120, h = 90;
  for (const bool cmyk : {true, false}) {
    const testing::Space space{cmyk};
    // For the single spot ink the colour is reduced to the mean of the first two components, which
    // stays within 0 to 1.
    const auto c = [&](float a, float b, float d, float k) {
      return cmyk ? std::vector<float>{a, b, d, k} : std::vector<float>{(a + b) * 0.5f};
    };
    // The two triangles share the edge from (115, 10) to (20, 85) with the same colours at its
    // ends, so the colour runs on without a step.
    const auto ff = testing::free_form({{testing::Vertex{{5, 5}, c(1, 0, 0, 0)}, {{115, 10}, c(0, 1, 0, 0.2f)}, {{20, 85}, c(0, 0, 1, 0)}},
                                        {testing::Vertex{{115, 10}, c(0, 1, 0, 0.2f)}, {{110, 88}, c(0.3f, 0.3f, 0.3f, 0.5f)}, {{20, 85}, c(0, 0, 1, 0)}}},
                                       space, w, h);
    check_against_oracles(cmyk ? "type 4 CMYK" : "type 4 Separation", ff.pdf, ff.paint, cmyk, w, h);
    std::vector<testing::Vertex> grid;
    // Builds 4 rows of 5 vertices, row by row, which is the order implied by the 5 passed to
    // lattice. The offsets by row and column skew the grid so that its cells are not rectangles,
    // and the third component goes up and down between neighbours.
    for (int r = 0; r < 4; ++r)
      for (int col = 0; col < 5; ++col)
        grid.push_back({{4 + col * 28.0 + r * 2, 4 + r * 27.0 + col * 1.5},
                        c(float(col) / 4, float(r) / 3, float((col + r) % 3) / 2, 0.1f * float(r))});
    const auto lat = testing::lattice(grid, 5, space, w, h);
    check_against_oracles(cmyk ? "type 5 CMYK" : "type 5 Separation", lat.pdf, lat.paint, cmyk, w, h);
  }
}

TEST(ShadingOracle, PatchMeshesMatchGhostscriptAndMutool) {
  constexpr double w = 120, h = 90;
  for (const bool tensor : {false, true})
    for (const bool cmyk : {true, false}) {
      const auto c = [&](float a, float b, float d, float k) {
        // The weights keep the four corner tints used here between 0 and 0.9, namely 0.9, 0, 0.6
        // and 0.55, so nothing is clamped.
        return cmyk ? std::vector<float>{a, b, d, k} : std::vector<float>{a * 0.9f + d * 0.3f + k};
      };
      testing::Patch pa;
      // Lays a 4 x 4 grid of control points and shifts some of them, so that the patch gets curved
      // sides.
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
          pa.p[std::size_t(i)][std::size_t(j)] = {8 + i * 34.0 + (j == 1 || j == 2 ? 6 : 0), 6 + j * 26.0 + (i == 1 ? 5 : 0)};
      // Interior points of their own (a Coons patch computes them from the boundary).
      pa.p[1][1].x += 9;
      // Moving interior points changes the tensor patch alone, so the type 7 run would differ from
      // its oracles if it took its interior from the boundary.
      pa.p[2][2].y -= 7;
      pa.c = {c(1, 0, 0, 0), c(0, 1, 0, 0), c(0, 0, 1, 0.3f), c(0.5f, 0.5f, 0, 0.1f)};
      const auto f = testing::patches({pa}, tensor, testing::Space{cmyk}, w, h);
      check_against_oracles(fmt::format("type {} {}", tensor ? 7 : 6, cmyk ? "CMYK" : "Separation"), f.pdf, f.paint, cmyk,
                            w, h);
    }
}

}  // namespace
}  // namespace vt::prepress::flatten::shade
