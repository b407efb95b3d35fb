/*
 * Exercises the edges of the renderer's interface: the choice of thread count, stored quality
 * names, size limits, page and bleed geometry, and PNG output. The plain tests call helpers
 * directly, while the fixture's tests share one small document, a cache and a single-configuration
 * renderer. A refusal for size is checked by its missing image, by the largest allocation made
 * meanwhile and by the one warning logged. Log capture and allocation watching work by scope, so
 * each has to be alive around the call it measures.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "base/json.h"
#include "base/log.h"
#include "base/tests/alloc_counts.h"
#include "images/codec.h"
#include "render/renderer.h"
#include "render/tests/render_fixtures.h"

namespace vt::render {
namespace {

using namespace test;
using test_tools::AllocWatch;

TEST(DefaultThreads, EnvironmentAndProcessorRule) {
  struct Case {
    std::optional<std::string_view> env;
    std::optional<unsigned> processors;
    std::uint16_t expect;
    bool logs;
  };
  // A value that parses as a 16-bit number, with at most one leading plus, is used up to 64; 65 is
  // cut to 64 with a warning. 65536 does not fit, so it counts as unset, silently. The fallback is
  // one less than the processors, at most 8: 16 gives 8, 5 gives 4, and 1 or an unknown count
  // gives 0.
  const Case cases[] = {
      {"+4", 16, 4, false},
      {"0", 16, 0, false},
      {"7", std::nullopt, 7, false},
      {"64", 16, 64, false},
      {"65", 16, 64, true},
      {"65535", 16, 64, true},
      {"65536", 16, 8, false},
      {"70000", 16, 8, false},
      {"-1", 16, 8, false},
      {"", 16, 8, false},
      {"+", 4, 3, false},
      {"4 ", 4, 3, false},
      {"++4", 4, 3, false},
      {std::nullopt, 9, 8, false},
      {std::nullopt, 5, 4, false},
      {std::nullopt, 1, 0, false},
      {std::nullopt, std::nullopt, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.env.value_or("<unset>")));
    // Made anew for each case, so that the record count belongs to that case alone.
    base::ScopedLogCapture logs;
    EXPECT_EQ(threads_from(c.env, c.processors), c.expect);
    const auto records = logs.records();
    EXPECT_EQ(records.size(), c.logs ? 1u : 0u);
    if (c.logs && !records.empty()) {
      EXPECT_EQ(records[0].level, base::LogLevel::warn);
      EXPECT_EQ(records[0].target, "vellumtrove_render::driver");
      EXPECT_NE(records[0].message.find(std::string(*c.env)), std::string::npos);
    }
  }
}

TEST(DisplayQuality, StoredAsPlainStrings) {
  EXPECT_EQ(base::json::dump(base::json::to_value(DisplayQuality::typical)), "\"typical\"");
  EXPECT_EQ(base::json::from_value<DisplayQuality>(base::json::Value("fast")).value(), DisplayQuality::fast);
  const auto bad = base::json::from_value<DisplayQuality>(base::json::Value("medium"));
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message.find("unknown variant `medium`"), std::string::npos) << bad.error().message;
}

// The result is an optional message: empty means the size is accepted. The second pair has
// 536,838,144 pixels, just under the limit of 536,870,912, and the third goes over it by a single
// row of 16,384.
TEST(TooLarge, BothSidesOfTwoToTheTwentyNine) {
  EXPECT_FALSE(too_large(16384, 32768));  // exactly 2^29
  EXPECT_FALSE(too_large(65024, 8256));
  const auto over = too_large(16384, 32769);
  ASSERT_TRUE(over);
  EXPECT_NE(over->find("16384×32769"), std::string::npos) << *over;
  EXPECT_TRUE(too_large(65024, 65024));
}

struct RenderTest : ::testing::Test {
  // Has to be declared before the cache, whose initialiser calls seams() on it.
  FakeComposer composer;
  compose::cache::Cache cache{composer.seams()};
  Renderer renderer;
  doc::Document doc = document({spread(1, {page(0, 100, 100)}, {rect_item(10, {10, 10, 40, 40}, "Red")})});
  // A fixed count keeps these tests independent of the machine's processors and environment.
  void SetUp() override { renderer.set_threads(0); }
};

TEST_F(RenderTest, HugeRequestIsRefusedBeforeAnythingIsAllocated) {
  // Both sides are below the 65,024 limit, so it is the area of 3.6 billion pixels that gets this
  // refused; at four bytes each the image would take 14.4 GB.
  const Placed placed{doc::SpreadRef::doc_spread(0), {}};
  base::ScopedLogCapture logs;
  std::expected<Rendered, std::string> out;
  std::size_t largest = 0;
  {
    AllocWatch watch;
    out = renderer.render(doc, cache, std::span(&placed, 1), 60000, 60000, geom::Affine::scale(600), {});
    // Read while the watch is still alive; the scope then ends before the assertions, so that
    // their own allocations are not measured.
    largest = watch.largest();
  }
  ASSERT_FALSE(out);
  EXPECT_NE(out.error().find("60000×60000"), std::string::npos) << out.error();
  EXPECT_LT(largest, std::size_t{1} << 20);
  const auto records = logs.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, base::LogLevel::warn);
  EXPECT_EQ(records[0].target, "vellumtrove_render::driver");
  EXPECT_NE(records[0].message.find("60000×60000"), std::string::npos);
}

TEST_F(RenderTest, SidesAreClampedAndEmptyListsHoldOnlyTheBackground) {
  struct Case {
    std::uint32_t w, h, want_w, want_h;
    std::optional<std::array<std::uint8_t, 4>> background;
  };
  // A zero side becomes 1 and a side above 65,024 is cut to it. With no spreads placed, the pixels
  // are the background, or transparent when none is given.
  const Case cases[] = {
      {0, 3, 1, 3, std::nullopt},
      {5, 0, 5, 1, std::array<std::uint8_t, 4>{10, 20, 30, 255}},
      {70000, 1, 65024, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    RenderOptions o;
    o.background = c.background;
    auto out = renderer.render(doc, cache, {}, c.w, c.h, {}, o);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width, c.want_w);
    EXPECT_EQ(out->height, c.want_h);
    ASSERT_EQ(out->pixels.size(), std::size_t{c.want_w} * c.want_h * 4);
    const Pixel want = c.background ? Pixel{10, 20, 30, 255} : kClear;
    EXPECT_EQ(at(*out, 0, 0), want);
    EXPECT_EQ(at(*out, c.want_w - 1, c.want_h - 1), want);
  }
}

TEST_F(RenderTest, OutOfRangeSpreadIsIgnoredAndContextIsReused) {
  // The document has one spread and no parents, so the first two references name nothing. They
  // come first to show that skipping them does not stop the valid one from being drawn.
  const Placed placed[] = {{doc::SpreadRef::doc_spread(5), {}}, {doc::SpreadRef::parent_spread(0), {}},
                           {doc::SpreadRef::doc_spread(0), {}}};
  auto first = renderer.render(doc, cache, placed, 60, 60, {}, {});
  ASSERT_TRUE(first);
  EXPECT_EQ(at(*first, 20, 20), kRed);
  EXPECT_EQ(at(*first, 50, 50), kWhite);
  EXPECT_EQ(renderer.stats().items, 1u);
  // Same size again: the kept context is reset and gives the same pixels.
  auto second = renderer.render(doc, cache, placed, 60, 60, {}, {});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->pixels, first->pixels);
  auto banded = Renderer();
  banded.set_threads(4);
  auto third = banded.render(doc, cache, placed, 60, 60, {}, {});
  ASSERT_TRUE(third);
  EXPECT_EQ(third->pixels, first->pixels);
}

TEST_F(RenderTest, SpreadsMoreThan2000PointsOutsideTheViewAreNotVisited) {
  // A pasteboard item in view, on a spread whose bounds lie just within or just beyond the margin.
  for (double gap : {1990.0, 2010.0}) {
    // The view shifts the item to cover exactly x 0 to 60 of the image, while the page starts gap
    // points beyond the right edge. At 1990 the spread is visited and the item is drawn; at 2010
    // the whole spread is skipped, although the item itself would be in view.
    doc::Document d = document({spread(1, {page(0, 100, 100)}, {rect_item(10, {-gap - 60, 0, -gap, 60}, "Red")})});
    const Placed placed{doc::SpreadRef::doc_spread(0), {}};
    auto out = renderer.render(d, cache, std::span(&placed, 1), 60, 60, geom::Affine::translate({gap + 60, 0}), {});
    ASSERT_TRUE(out);
    EXPECT_EQ(at(*out, 30, 30), gap < 2000 ? kRed : kClear) << gap;
  }
}

TEST_F(RenderTest, RenderPageSizesBleedAndRefusals) {
  doc::Document d = document({spread(1, {page(0, 100, 50, doc::PageSide::left), page(100, 100, 50, doc::PageSide::right)},
                                     {rect_item(10, {0, 0, 10, 10}, "Red"), rect_item(11, {190, 0, 200, 10}, "Blue")})});
  d.settings.bleed = {0, 0, 0, 9};  // top, bottom, inside, outside
  struct Case {
    std::size_t page;
    bool bleed;
    double scale;
    std::uint32_t w, h;
    Pixel left_top;  // at (0, 0)
  };
  // The outside bleed of 9 points adds 9 * 2 = 18 pixels to the left page at scale 2, giving 218
  // and pushing the red square away from the corner. At scale 0.001 the page would be 0.1 by 0.05
  // pixels, and each side is raised to 1.
  const Case cases[] = {
      {0, false, 1, 100, 50, kRed},
      {0, false, 2, 200, 100, kRed},
      {0, true, 2, 218, 100, kWhite},  // 18 px of bleed on the left only
      {1, true, 1, 109, 50, kWhite},   // a right page grows on its outside, the right
      {1, false, 0.001, 1, 1, kWhite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << " " << c.bleed << " " << c.scale);
    base::ScopedLogCapture logs;
    auto out = renderer.render_page(d, cache, c.page, c.bleed, {}, c.scale);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width, c.w);
    EXPECT_EQ(out->height, c.h);
    EXPECT_EQ(at(*out, 0, 0), c.left_top);
    EXPECT_TRUE(logs.records().empty());
  }
  auto left = renderer.render_page(d, cache, 0, true, {}, 2);
  EXPECT_EQ(at(*left, 18 + 5, 5), kRed);
  auto right = renderer.render_page(d, cache, 1, true, {}, 1);
  // The blue square spans 90 to 100 on its own page, so 95 falls inside it, and 105 lies in the
  // bleed from 100 to 109.
  EXPECT_EQ(at(*right, 95, 5), kBlue);
  EXPECT_EQ(at(*right, 105, 5), kWhite);  // bleed: the background, opaque white

  {
    // A page index past the end gives no image and no log record, unlike a refusal for size.
    base::ScopedLogCapture logs;
    EXPECT_FALSE(renderer.render_page(d, cache, 2, false, {}, 1));
    EXPECT_TRUE(logs.records().empty());
  }
  struct Refusal {
    double scale;
    std::string message;
  };
  // The message reports the size before any clamping: 50 * 650.25 = 32512.5 shows as 32513. In the
  // second case both sides are within the limit, but 800 million pixels are not.
  const Refusal refusals[] = {
      {650.25, "page 0 at 650.25 px/pt would be 65025×32513 pixels: too large to render"},
      {400, "page 0 at 400 px/pt would be 40000×20000 pixels: too large to render"},
  };
  for (const auto& r : refusals) {
    base::ScopedLogCapture logs;
    std::optional<Rendered> out;
    std::size_t largest = 0;
    {
      AllocWatch watch;
      out = renderer.render_page(d, cache, 0, false, {}, r.scale);
      largest = watch.largest();
    }
    EXPECT_FALSE(out);
    EXPECT_LT(largest, std::size_t{1} << 20);
    const auto records = logs.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], (base::LogRecord{base::LogLevel::warn, "vellumtrove_render::driver", r.message}));
  }
  // 65,024 wide is still drawn.
  const doc::Document thin = document({spread(1, {page(0, 100, 0.01)}, {})});
  auto widest = renderer.render_page(thin, cache, 0, false, {}, 650.24);
  ASSERT_TRUE(widest);
  EXPECT_EQ(widest->width, 65024u);
}

TEST(ToPng, UndoesPremultiplicationAndReportsFailures) {
  Rendered r;
  r.width = 3;
  r.height = 1;
  // Colours are stored multiplied by alpha: 64 at alpha 128 becomes 64 * 255 / 128 = 127.5,
  // rounded to 128. Alpha 0 stays all zero and alpha 255 is unchanged.
  r.pixels = {0, 0, 0, 0, 64, 0, 0, 128, 10, 20, 30, 255};
  const auto png = r.to_png();
  ASSERT_FALSE(png.empty());
  auto decoded = images::codec::decode(png, images::codec::Target::rgba8);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->data, (std::vector<std::uint8_t>{0, 0, 0, 0, 128, 0, 0, 128, 10, 20, 30, 255}));

  // A short buffer is zero-filled to the size.
  Rendered shortened{{255, 255, 255, 255}, 2, 1};
  decoded = images::codec::decode(shortened.to_png(), images::codec::Target::rgba8);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->data, (std::vector<std::uint8_t>{255, 255, 255, 255, 0, 0, 0, 0}));

  // Starts after the successful encodes, so the one record expected is from the empty image.
  // Failure shows to the caller as an empty result.
  base::ScopedLogCapture logs;
  Rendered empty;
  EXPECT_TRUE(empty.to_png().empty());
  ASSERT_EQ(logs.records().size(), 1u);
  EXPECT_EQ(logs.records()[0],
            (base::LogRecord{base::LogLevel::error, "vellumtrove_render", "PNG encode: 0×0 image is too large"}));
}

TEST(Now, IsMicrosecondsSinceTheEpoch) {
  const auto t = now();
  // The bounds also pin the unit: the same moment in milliseconds would be a thousand times too
  // small, and in nanoseconds far above the upper bound.
  EXPECT_GT(t, 1'700'000'000'000'000u);  // after November 2023
  EXPECT_LT(t, 4'000'000'000'000'000u);
}

}  // namespace
}  // namespace vt::render
