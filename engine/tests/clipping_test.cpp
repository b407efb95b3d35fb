#include "base/json.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

#include <gtest/gtest.h>

#include "doc/asset.h"
#include "engine/cmd/object/clipping.h"
#include "engine/tests/board_kit.h"
#include "engine/tests/step_kit.h"
#include "geom/trace.h"

namespace vt::engine {
namespace {

using board_kit::Board;
using Rgba = std::array<std::uint8_t, 4>;

// A placed file here is a tiny raw form the test's decoder reads: width and height (4 bytes each,
// little-endian), then premultiplied R, G, B, A rows.
doc::Bytes raw_image(std::uint32_t w, std::uint32_t h, const std::function<Rgba(std::uint32_t, std::uint32_t)>& at) {
  doc::Bytes out(8);
  std::memcpy(out.data(), &w, 4);
  std::memcpy(out.data() + 4, &h, 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const Rgba p = at(x, y);
      out.insert(out.end(), p.begin(), p.end());
    }
  return out;
}

std::optional<Pixmap> decode_raw(std::span<const std::uint8_t> bytes, std::uint32_t) {
  if (bytes.size() < 8) return std::nullopt;
  Pixmap px;
  std::memcpy(&px.width, bytes.data(), 4);
  std::memcpy(&px.height, bytes.data() + 4, 4);
  px.pixels.assign(bytes.begin() + 8, bytes.end());
  return px;
}

constexpr Rgba k_clear{0, 0, 0, 0};
constexpr Rgba k_black{0, 0, 0, 255};
constexpr Rgba k_white{255, 255, 255, 255};

/// A frame `name` holding a graphic of the image, its size the image's pixel size; the frame is
/// rounded, stroked and auto-fitted so that the trace's resets show.
void place(Board& b, const std::string& name, doc::Bytes bytes) {
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  std::memcpy(&w, bytes.data(), 4);
  std::memcpy(&h, bytes.data() + 4, 4);
  doc::Asset asset;
  asset.id = doc::AssetId{b.d.alloc()};
  asset.name = name + ".raw";
  asset.mime = "image/x-raw";
  asset.bytes = base::Shared<doc::Bytes>(std::move(bytes));
  doc::Item it = b.make(name, {0, 0, 100, 100});
  doc::Graphic g;
  g.asset = asset.id;
  g.size = {double(w), double(h)};
  g.auto_fit = doc::Fitting::fit_proportionally;
  it.content.kind = g;
  it.corners = geom::CornerOptions::uniform(geom::CornerShape::rounded, 5);
  it.stroke = doc::Stroke{};
  b.d.assets.make_mut().insert_or_assign(asset.id, base::Shared<doc::Asset>(std::move(asset)));
  b.put(std::move(it));
}

Board& open(Board& b, std::vector<std::string> selected) {
  b.open(selected);
  b.session.seams().decode_pixmap = decode_raw;
  return b;
}

geom::Rect path_bounds(const Board& b, const char* name) { return b.item(name).inner_bounds(); }

std::string bad(const char* reason) { return std::string("invalid parameters for `object.clippingPath`: ") + reason; }

TEST(ObjectClippingPath, OneSampleACellAtMostFourHundredCellsASide) {
  // Opaque in the first 3 pixel columns. With 1000 pixels across, a cell is 2.5 pixels: the cells
  // sampling x = 0 and 2 are in, x = 5 is out, so the outline ends 2 cells = 5 pixels in.
  for (const auto& [w, h, right] : {std::tuple{1000u, 500u, 5.0}, std::tuple{300u, 200u, 3.0}}) {
    SCOPED_TRACE(w);
    Board b;
    place(b, "p", raw_image(w, h, [](std::uint32_t x, std::uint32_t) { return x < 3 ? k_black : k_clear; }));
    open(b, {"p"});
    auto ran = b(R"(object.clippingPath {"$expect": {"result": {"changed": 1}}})");
    ASSERT_TRUE(ran) << ran.error();
    const geom::Rect r = path_bounds(b, "p");
    EXPECT_DOUBLE_EQ(r.x0, 0);
    EXPECT_DOUBLE_EQ(r.x1, right);
    EXPECT_DOUBLE_EQ(r.y0, 0);
    EXPECT_DOUBLE_EQ(r.y1, h);
  }
}

TEST(ObjectClippingPath, OutlinesUnderFourCellsAreDropped) {
  // Cells are pixels here (20 × 20): a 2 × 2 block is kept, a 1 × 3 block is too small.
  for (const auto& [w, h, traced] : {std::tuple{2u, 2u, true}, std::tuple{1u, 3u, false}}) {
    SCOPED_TRACE(w * 10 + h);
    Board b;
    place(b, "p", raw_image(20, 20, [&](std::uint32_t x, std::uint32_t y) { return x >= 4 && x < 4 + w && y >= 4 && y < 4 + h ? k_black : k_clear; }));
    open(b, {"p"});
    auto ran = b(traced ? std::string(R"(object.clippingPath {"tolerance": 0, "$expect": {"result": {"changed": 1}}})")
                        : "object.clippingPath {\"$expect\": {\"error\": \"" + bad("nothing to trace (the image is empty at this threshold)") + "\"}}");
    ASSERT_TRUE(ran) << ran.error();
    if (traced) {
      EXPECT_EQ(path_bounds(b, "p"), (geom::Rect{4, 4, 6, 6}));
    }
  }
}

TEST(ObjectClippingPath, ThresholdsOnBothSides) {
  const auto block = [](Rgba inside, Rgba outside) {
    return raw_image(20, 20, [=](std::uint32_t x, std::uint32_t y) { return x >= 5 && x < 15 && y >= 5 && y < 15 ? inside : outside; });
  };
  const Rgba a26{0, 0, 0, 26};
  const Rgba a25{0, 0, 0, 25};
  const Rgba gray229{229, 229, 229, 255};
  const Rgba gray231{231, 231, 231, 255};
  const Rgba half_black{0, 0, 0, 128};
  struct Row {
    const char* name;
    doc::Bytes image;
    const char* params;
    bool traced;
    bool whole = false;
  };
  const Row rows[] = {
      {"alpha 26 is opaque above 25", block(a26, k_clear), "{}", true},
      {"alpha 25 is not", block(a25, k_clear), "{}", false},
      {"threshold 24 takes alpha 25", block(a25, k_clear), R"({"threshold": 24})", true},
      {"threshold 300 counts as 255", block(k_black, k_black), R"({"threshold": 300})", false},
      {"threshold 254 keeps opaque pixels", block(k_black, k_black), R"({"threshold": 254})", true, true},
      {"edges: black on white", block(k_black, k_white), R"({"type": "edges"})", true},
      {"edges: gray 229 is darker than 230", block(gray229, k_white), R"({"type": "edges"})", true},
      {"edges: gray 231 is not", block(gray231, k_white), R"({"type": "edges"})", false},
      {"edges: transparent black is laid over white", block(k_clear, k_clear), R"({"type": "edges"})", false},
      {"edges: half-transparent black is dark", block(half_black, k_clear), R"({"type": "edges"})", true},
      {"alpha ignores colour: white on transparent", block(k_white, k_clear), R"({"type": 7})", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Board b;
    place(b, "p", row.image);
    open(b, {"p"});
    base::json::Value params = kit::json_of(row.params);
    if (row.traced) params["$expect"] = base::json::Value{{"result", {{"changed", 1}}}};
    else params["$expect"] = base::json::Value{{"error", bad("nothing to trace (the image is empty at this threshold)")}};
    auto ran = b("object.clippingPath " + params.dump());
    ASSERT_TRUE(ran) << ran.error();
    if (row.traced) {
      // The whole image, or the block only.
      const geom::Rect r = row.whole ? geom::Rect{0, 0, 20, 20} : geom::Rect{5, 5, 15, 15};
      EXPECT_EQ(path_bounds(b, "p"), r);
    }
  }
}

/// Shoelace area of the frame's traced subpaths (holes counter-clockwise, so they subtract).
double traced_area(const doc::Item& item) {
  double total = 0;
  for (const geom::SubPath& s : item.path.subpaths) {
    std::vector<geom::Point> points;
    for (const geom::Anchor& a : s.anchors) points.push_back(a.point);
    total += geom::trace::area(points);
  }
  return total;
}

TEST(ObjectClippingPath, AreaAndOutlinesOfShapes) {
  struct Shape {
    const char* name;
    std::uint32_t side;
    std::function<bool(double, double)> inside;
    std::size_t outlines;
    double perimeter;
  };
  const auto disc = [](double cx, double cy, double r) {
    return [=](double x, double y) { return std::hypot(x - cx, y - cy) < r; };
  };
  const auto ring = [](double x, double y) {
    const double d = std::hypot(x - 100, y - 100);
    return d < 80 && d >= 40;
  };
  const auto blobs = [&](double x, double y) { return disc(50, 50, 30)(x, y) || disc(140, 140, 45)(x, y); };
  const double pi = std::numbers::pi;
  const Shape shapes[] = {
      {"a disc", 200, disc(100, 100, 60), 1, 2 * pi * 60},
      {"a ring: an outline and a hole", 200, ring, 2, 2 * pi * 120},
      {"two blobs", 200, blobs, 2, 2 * pi * 75},
      {"a disc sampled at 2.5 pixels a cell", 1000, disc(500, 500, 300), 1, 2 * pi * 300},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    Board b;
    place(b, "p", raw_image(s.side, s.side, [&](std::uint32_t x, std::uint32_t y) {
            return s.inside(x + 0.5, y + 0.5) ? k_black : k_clear;
          }));
    open(b, {"p"});
    auto ran = b(R"(object.clippingPath {"tolerance": 1})");
    ASSERT_TRUE(ran) << ran.error();
    const doc::Item& item = b.item("p");
    EXPECT_EQ(item.path.subpaths.size(), s.outlines);
    // The pixels the cells sample, counted on the same grid, in graphic units (1 per pixel).
    const double step = std::max(s.side / 400.0, 1.0);
    const auto cells = static_cast<std::uint32_t>(std::ceil(s.side / step));
    double count = 0;
    for (std::uint32_t r = 0; r < cells; ++r)
      for (std::uint32_t c = 0; c < cells; ++c)
        count += s.inside(std::floor(step * c) + 0.5, std::floor(step * r) + 0.5) ? 1 : 0;
    const double cell_area = step * step;
    // Unsimplified, the outline runs along cell edges and encloses exactly the counted cells; the
    // simplification within 1 pixel moves it by at most that along the perimeter.
    EXPECT_NEAR(traced_area(item), count * cell_area, s.perimeter * 1.0) << count;
  }
}

TEST(ObjectClippingPath, TargetsTypesAndWhatTheFrameKeeps) {
  const auto square = [] {
    return raw_image(20, 20, [](std::uint32_t x, std::uint32_t y) { return x >= 5 && x < 15 && y >= 5 && y < 15 ? k_black : k_clear; });
  };
  const auto empty = [] { return raw_image(20, 20, [](std::uint32_t, std::uint32_t) { return k_clear; }); };
  {
    SCOPED_TRACE("a frame without a graphic is passed over; the frame keeps its paint");
    Board b;
    place(b, "p", square());
    b.box("b", {0, 0, 10, 10});
    open(b, {"b", "p"});
    auto ran = b(R"(object.clippingPath {"$expect": {"result": {"changed": 1}}})");
    ASSERT_TRUE(ran) << ran.error();
    const doc::Item& p = b.item("p");
    EXPECT_EQ(p.shape, doc::Shape::path);
    EXPECT_TRUE(p.corners.is_none());
    EXPECT_EQ(p.graphic()->auto_fit, doc::Fitting::none);
    EXPECT_EQ(p.stroke, doc::Stroke{});
    EXPECT_EQ(b.item("b").shape, doc::Shape::rectangle);
  }
  {
    SCOPED_TRACE("a second graphic with nothing to trace fails the whole command");
    Board b;
    place(b, "p", square());
    place(b, "e", empty());
    open(b, {"p", "e"});
    auto ran = b("object.clippingPath {\"$expect\": {\"error\": \"" + bad("nothing to trace (the image is empty at this threshold)") + "\"}}");
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(b.item("p").shape, doc::Shape::rectangle);
  }
  {
    SCOPED_TRACE("refusals");
    Board b;
    place(b, "p", square());
    b.box("b", {0, 0, 10, 10});
    open(b, {"p"});
    auto ran = b("object.clippingPath {\"type\": \"Alpha\", \"$expect\": {\"error\": \"" + bad("unknown type `Alpha` (alpha, edges)") + "\"}}\n"
                 "object.clippingPath {\"ids\": [@b], \"$expect\": {\"error\": \"" + bad("select a frame with a placed graphic") + "\"}}");
    ASSERT_TRUE(ran) << ran.error();
  }
  {
    SCOPED_TRACE("without a decoder nothing can be traced");
    Board b;
    place(b, "p", square());
    b.open({"p"});
    auto ran = b("object.clippingPath {\"$expect\": {\"error\": \"" + bad("select a frame with a placed graphic") + "\"}}");
    ASSERT_TRUE(ran) << ran.error();
  }
}

}  // namespace
}  // namespace vt::engine
