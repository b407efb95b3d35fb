/*
 * Tests `object.clippingPath`, which traces the visible part of a placed image and makes that
 * outline the frame's path. Each case builds a small raw image from a pixel function, puts it in a
 * frame with `place`, opens the board with a decoder plugged in, runs the command and reads the
 * frame's path back. Since the graphic measures one unit a pixel, path coordinates can be compared
 * with pixel positions directly. Expected outcomes come from hand-worked bounds, from exact error
 * texts, or from a Python script that measures the same image independently. The decoder is a seam
 * of the session and has to be set after the board is opened and before the command runs.
 */
#include "base/json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "base/tests/tool_run.h"
#include "doc/asset.h"
#include "engine/cmd/object/clipping.h"
#include "engine/tests/board_kit.h"
#include "engine/tests/step_kit.h"

namespace vt::engine {
namespace {

using board_kit::Board;
using Rgba = std::array<std::uint8_t, 4>;

// A placed file here is a tiny raw form the test's decoder reads: width and height (4 bytes each,
// little-endian), then premultiplied R, G, B, A rows.
doc::Bytes raw_image(std::uint32_t w, std::uint32_t h, const std::function<Rgba(std::uint32_t, std::uint32_t)>& at) {
  // The vector starts with the 8 header bytes, and the pixels are appended behind them.
  doc::Bytes out(8);
  std::memcpy(out.data(), &w, 4);
  std::memcpy(out.data() + 4, &h, 4);
  // Rows are the outer loop, so pixel (x, y) starts at byte 8 + (y · w + x) · 4. The sampled
  // decoder and the Python script both index by this layout.
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const Rgba p = at(x, y);
      out.insert(out.end(), p.begin(), p.end());
    }
  return out;
}

// Ignores the page and the side asked for and returns every pixel. Input too short for the header
// gives no pixmap.
std::optional<Pixmap> decode_raw(std::span<const std::uint8_t> bytes, std::uint32_t, std::uint32_t) {
  if (bytes.size() < 8) return std::nullopt;
  Pixmap px;
  std::memcpy(&px.width, bytes.data(), 4);
  std::memcpy(&px.height, bytes.data() + 4, 4);
  px.pixels.assign(bytes.begin() + 8, bytes.end());
  return px;
}

/// A decoder that samples as the image decoder's reduced road does, recording the size asked for.
std::uint32_t g_asked_side = 0;
std::optional<Pixmap> decode_raw_sampled(std::span<const std::uint8_t> bytes, std::uint32_t page, std::uint32_t max_side) {
  // Recorded before anything can fail, so a test sees what was asked for even when decoding gives
  // nothing.
  g_asked_side = max_side;
  auto whole = decode_raw(bytes, page, 0);
  if (!whole) return whole;
  Pixmap px;
  // The full size and the step travel with the reduced grid, whose own width and height no longer
  // tell how large the image was. `decode_raw` leaves these three fields at their defaults.
  px.source_width = whole->width;
  px.source_height = whole->height;
  // The longer side decides the step: 1000 × 640 with a side of 400 gives 2.5 and a grid of 400 ×
  // 256. The floor of 1 keeps a small image from being enlarged.
  px.step = std::max(std::max(whole->width, whole->height) / double(max_side), 1.0);
  // Rounding up keeps a last, partly covered cell when the step does not divide the size.
  px.width = static_cast<std::uint32_t>(std::ceil(whole->width / px.step));
  px.height = static_cast<std::uint32_t>(std::ceil(whole->height / px.step));
  for (std::uint32_t r = 0; r < px.height; ++r)
    for (std::uint32_t c = 0; c < px.width; ++c) {
      // Each cell takes the one pixel at its top left corner, without averaging: at step 2.5,
      // columns 0, 1 and 2 read x = 0, 2 and 5. The clamp keeps the last cell within the image.
      const auto x = std::min(static_cast<std::uint32_t>(px.step * c), whole->width - 1);
      const auto y = std::min(static_cast<std::uint32_t>(px.step * r), whole->height - 1);
      const auto* p = &whole->pixels[(std::size_t{y} * whole->width + x) * 4];
      px.pixels.insert(px.pixels.end(), p, p + 4);
    }
  return px;
}

// Clear and black differ in alpha alone. Laid over white, clear becomes as bright as white, which
// is why the two modes disagree about it.
constexpr Rgba k_clear{0, 0, 0, 0};
constexpr Rgba k_black{0, 0, 0, 255};
constexpr Rgba k_white{255, 255, 255, 255};

/// A frame `name` holding a graphic of the image, its size the image's pixel size; the frame is
/// rounded, stroked and auto-fitted so that the trace's resets show.
void place(Board& b, const std::string& name, doc::Bytes bytes) {
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  // The size is read from the header here because `bytes` is moved into the asset below.
  std::memcpy(&w, bytes.data(), 4);
  std::memcpy(&h, bytes.data() + 4, 4);
  doc::Asset asset;
  asset.id = doc::AssetId{b.d.alloc()};
  asset.name = name + ".raw";
  asset.mime = "image/x-raw";
  asset.bytes = base::Shared<doc::Bytes>(std::move(bytes));
  // The frame is 100 × 100 whatever the image's size, so bounds that match the image's opaque part
  // show that the path was replaced.
  doc::Item it = b.make(name, {0, 0, 100, 100});
  doc::Graphic g;
  g.asset = asset.id;
  // One unit a pixel; the bounds and areas expected in the tests depend on it.
  g.size = {double(w), double(h)};
  g.auto_fit = doc::Fitting::fit_proportionally;
  it.content.kind = g;
  it.corners = geom::CornerOptions::uniform(geom::CornerShape::rounded, 5);
  it.stroke = doc::Stroke{};
  b.d.assets.make_mut().insert_or_assign(asset.id, base::Shared<doc::Asset>(std::move(asset)));
  b.put(std::move(it));
}

// Opens the board with the named items selected and then plugs in the whole-image decoder. A test
// that needs another decoder, or none, calls `b.open` itself.
Board& open(Board& b, std::vector<std::string> selected) {
  b.open(selected);
  b.session.seams().decode_pixmap = decode_raw;
  return b;
}

geom::Rect path_bounds(const Board& b, const char* name) { return b.item(name).inner_bounds(); }

// The full error text is compared, prefix included. An expected refusal is part of the script, so
// `ran` is true when the command fails in just this way.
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
    // With 300 pixels across, the step stays 1 and columns 0 to 2 are in, so the outline ends at
    // 3.
    EXPECT_DOUBLE_EQ(r.y0, 0);
    // The columns run the full height: at 1000 × 500 that is 200 rows of 2.5 pixels, which must
    // scale back to exactly 500.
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
    // Tolerance 0 asks for no simplifying, so the small block must come out with its exact
    // corners. The 1 × 3 block is the only thing in its image, so dropping it leaves nothing to
    // trace.
    auto ran = b(traced ? std::string(R"(object.clippingPath {"tolerance": 0, "$expect": {"result": {"changed": 1}}})")
                        : "object.clippingPath {\"$expect\": {\"error\": \"" + bad("nothing to trace (the image is empty at this threshold)") + "\"}}");
    ASSERT_TRUE(ran) << ran.error();
    if (traced) {
      EXPECT_EQ(path_bounds(b, "p"), (geom::Rect{4, 4, 6, 6}));
    }
  }
}

// By alpha a pixel is in when its alpha is above the threshold; by edges, when its brightness over
// white is below 255 minus the threshold. The rows without a threshold show a default of 25, which
// puts the brightness line at 230. Values just on either side of each line catch a comparison that
// is off by one or includes the limit.
TEST(ObjectClippingPath, ThresholdsOnBothSides) {
  // A 10 × 10 square from 5 to 15 in a 20 × 20 image, so a trace of the square alone cannot be
  // mistaken for one of the whole image.
  const auto block = [](Rgba inside, Rgba outside) {
    return raw_image(20, 20, [=](std::uint32_t x, std::uint32_t y) { return x >= 5 && x < 15 && y >= 5 && y < 15 ? inside : outside; });
  };
  const Rgba a26{0, 0, 0, 26};
  const Rgba a25{0, 0, 0, 25};
  const Rgba bright229_9{233, 225, 247, 255};  // 0.299 · 233 + 0.587 · 225 + 0.114 · 247 = 229.9
  // The weights add up to 1, so this gray lies exactly on the line and has to stay out. Counted in
  // thousandths, as the Python script does, it is 230000 against 230000, with no rounding to tip
  // it in.
  const Rgba gray230{230, 230, 230, 255};
  const Rgba gray229{229, 229, 229, 255};
  const Rgba gray231{231, 231, 231, 255};
  // Over white its brightness is 255 - 128 = 127, well below 230.
  const Rgba half_black{0, 0, 0, 128};
  struct Row {
    const char* name;
    doc::Bytes image;
    const char* params;
    bool traced;
    // Set where the surroundings pass the threshold too, so the outline is the image's edge.
    bool whole = false;
  };
  // The row with type 7 shows that a type that is not a string is traced by alpha: by edges, white
  // on transparent would be bright everywhere and give nothing.
  const Row rows[] = {
      {"alpha 26 is opaque above 25", block(a26, k_clear), "{}", true},
      {"alpha 25 is not", block(a25, k_clear), "{}", false},
      {"threshold 24 takes alpha 25", block(a25, k_clear), R"({"threshold": 24})", true},
      {"threshold 300 counts as 255", block(k_black, k_black), R"({"threshold": 300})", false},
      {"threshold 254 keeps opaque pixels", block(k_black, k_black), R"({"threshold": 254})", true, true},
      {"edges: black on white", block(k_black, k_white), R"({"type": "edges"})", true},
      {"edges: gray 229 is darker than 230", block(gray229, k_white), R"({"type": "edges"})", true},
      {"edges: gray 231 is not", block(gray231, k_white), R"({"type": "edges"})", false},
      {"edges: brightness 229.9 is darker than 230", block(bright229_9, k_white), R"({"type": "edges"})", true},
      {"edges: brightness 230 is not, though its floating sum falls short", block(gray230, k_white),
       R"({"type": "edges"})", false},
      {"edges: threshold 26 moves the line to 229", block(bright229_9, k_white), R"({"type": "edges", "threshold": 26})",
       false},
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

// PIL reads the fixture and counts the pixels past the threshold on the sampling grid; potrace
// traces that grid's mask, and its polygons give the outlines (outer rings) and holes.
constexpr const char* k_oracle = R"PY(
import json, math, subprocess, sys
from PIL import Image
path, mode, threshold = sys.argv[1], sys.argv[2], float(sys.argv[3])
data = open(path, 'rb').read()
w, h = int.from_bytes(data[0:4], 'little'), int.from_bytes(data[4:8], 'little')
im = Image.frombytes('RGBA', (w, h), data[8:])
step = max(max(w, h) / 400, 1.0)
cols, rows = math.ceil(w / step), math.ceil(h / step)
px = im.load()
def inside(p):
    r, g, b, a = p
    if mode == 'alpha':
        return a > threshold
    return (299 * r + 587 * g + 114 * b + 1000 * (255 - a)) / 1000 < 255 - threshold
mask = Image.new('1', (cols, rows), 1)
count = 0
for y in range(rows):
    for x in range(cols):
        if inside(px[min(math.floor(step * x), w - 1), min(math.floor(step * y), h - 1)]):
            mask.putpixel((x, y), 0)
            count += 1
mask.save(path + '.pbm')
# Specks of up to 3 cells go, as the tracer drops outlines under 4 square cells.
out = subprocess.run(['potrace', '-b', 'geojson', '-t', '3', '-o', '-', path + '.pbm'], capture_output=True, check=True)
outlines = holes = 0
for f in json.loads(out.stdout)['features']:
    g = f['geometry']
    for poly in (g['coordinates'] if g['type'] == 'MultiPolygon' else [g['coordinates']]):
        outlines += 1
        holes += len(poly) - 1
print(count, outlines, holes)
)PY";

// The values of -1 remain when the script prints nothing, which the test tells apart from a true
// count of 0.
struct Oracle {
  double count = -1;
  int outlines = -1;
  int holes = -1;
};

// Writes the image to a temporary file, runs the script on it and reads back the cell count,
// outlines and holes. The process id and the serial number keep the names apart between test
// processes running at once and between calls in one process.
Oracle oracle(const doc::Bytes& image, const char* mode, double threshold) {
  static int serial = 0;
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("vt-clip-oracle-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".raw");
  {
    // The inner scope closes the stream, so all bytes are flushed before Python opens the file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  const auto lines = test_tools::lines_of(test_tools::command_output(
      "/usr/bin/python3 -W ignore -c " + test_tools::shell_quote(k_oracle) + " " + test_tools::shell_quote(path.string()) +
      " " + mode + " " + std::to_string(threshold)));
  // The script saves its mask beside the image under the same name plus `.pbm`, so there are two
  // files to remove.
  std::filesystem::remove(path);
  std::filesystem::remove(path.string() + ".pbm");
  Oracle o;
  if (!lines.empty()) std::istringstream(lines[0]) >> o.count >> o.outlines >> o.holes;
  return o;
}

TEST(ObjectClippingPath, AreaOutlinesAndHolesAgreeWithPilAndPotrace) {
  const auto disc = [](double cx, double cy, double r) {
    // Captured by value, because the returned function outlives the arguments of this call.
    return [=](double x, double y) { return std::hypot(x - cx, y - cy) < r; };
  };
  const auto solid = [](std::function<bool(double, double)> in) {
    // Pixels are judged at their centres, hence the added half.
    return [in](std::uint32_t x, std::uint32_t y) { return in(x + 0.5, y + 0.5) ? k_black : k_clear; };
  };
  const auto ring = [](double x, double y) {
    const double d = std::hypot(x - 100, y - 100);
    // The band includes its inner radius and excludes its outer one. Both circles count towards
    // the perimeter: 2π · (80 + 40) = 2π · 120.
    return d < 80 && d >= 40;
  };
  const auto blobs = [&](double x, double y) { return disc(50, 50, 30)(x, y) || disc(140, 140, 45)(x, y); };
  // A dark blue disc whose alpha falls off over its outer 20 pixels, premultiplied, over white.
  const auto soft = [](std::uint32_t x, std::uint32_t y) {
    const double d = std::hypot(x + 0.5 - 120, y + 0.5 - 100);
    // Alpha is full up to 70 pixels from the centre and reaches 0 at 90. At 80 it is 127.5, stored
    // as 128, and the blue of 160 is premultiplied to 80.
    const double a = std::clamp((90 - d) / 20, 0.0, 1.0) * 255;
    const auto pre = [&](double c) { return static_cast<std::uint8_t>(std::lround(c * a / 255)); };
    const auto alpha = static_cast<std::uint8_t>(std::lround(a));
    const Rgba over{pre(20), pre(40), pre(160), alpha};
    // Laid over opaque white outside the disc's reach, transparent in the right half.
    if (alpha == 0) return x < 120 ? k_white : k_clear;
    return over;
  };
  const double pi = std::numbers::pi;
  struct Shape {
    const char* name;
    std::uint32_t w, h;
    std::function<Rgba(std::uint32_t, std::uint32_t)> at;
    const char* mode;
    // Total length of all boundaries, holes included, in pixels. It sets how far the traced area
    // may differ from the counted one.
    double perimeter;
    int outlines, holes;
  };
  const Shape shapes[] = {
      {"a disc", 200, 200, solid(disc(100, 100, 60)), "alpha", 2 * pi * 60, 1, 0},
      {"a ring", 200, 200, solid(ring), "alpha", 2 * pi * 120, 1, 1},
      {"two blobs", 200, 200, solid(blobs), "alpha", 2 * pi * 75, 2, 0},
      {"a disc sampled at 2.5 pixels a cell", 1000, 700, solid(disc(500, 350, 300)), "alpha", 2 * pi * 300, 1, 0},
      {"premultiplied edges over white, by brightness", 240, 200, soft, "edges", 2 * pi * 90, 1, 0},
      // By alpha the opaque white counts too, apart from the disc by the ring of alpha up to 25:
      // the disc's circle, and the white's half circle and three straight sides.
      {"premultiplied edges, by alpha", 240, 200, soft, "alpha", 3 * pi * 90 + 440, 2, 0},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    const doc::Bytes image = raw_image(s.w, s.h, s.at);
    // The 25 matches the command's default, as the parameters below give no threshold.
    const Oracle o = oracle(image, s.mode, 25);
    ASSERT_GE(o.count, 0) << "/usr/bin/python3 with PIL and potrace did not run";
    // The script's counts are first held against the hand-worked ones, so a wrong reading there is
    // not taken for the truth.
    EXPECT_EQ(o.outlines, s.outlines);
    EXPECT_EQ(o.holes, s.holes);
    Board b;
    place(b, "p", image);
    open(b, {"p"});
    auto ran = b("object.clippingPath " + base::json::Value{{"tolerance", 1}, {"type", s.mode}}.dump());
    ASSERT_TRUE(ran) << ran.error();
    int outlines = 0, holes = 0;
    double area = 0;
    for (const geom::SubPath& sub : b.item("p").path.subpaths) {
      // Shoelace sum over the anchors, with the modulo closing the ring. For the square from 4 to
      // 6 it gives 8, twice the area of 4. Holes run the other way round and come out negative, so
      // the sign sorts the subpaths and the total has the holes already taken off.
      double twice = 0;
      for (std::size_t i = 0; i < sub.anchors.size(); ++i) {
        const geom::Point p = sub.anchors[i].point, q = sub.anchors[(i + 1) % sub.anchors.size()].point;
        twice += p.x * q.y - q.x * p.y;
      }
      (twice > 0 ? outlines : holes) += 1;
      area += twice / 2;
    }
    EXPECT_EQ(outlines, o.outlines);
    EXPECT_EQ(holes, o.holes);
    // The same step as the script's: for 1000 × 700 it is 2.5, so each counted cell stands for
    // 6.25 square pixels.
    const double step = std::max(std::max(s.w, s.h) / 400.0, 1.0);
    // One graphic unit a pixel: each counted cell covers step² of them; simplifying within 1
    // pixel moves the outline by at most that along the perimeter.
    EXPECT_NEAR(area, o.count * step * step, s.perimeter * 1.0) << o.count;
  }
}

TEST(ObjectClippingPath, ASampledDecodeTracesAsTheWholeOne) {
  // The command asks for no more than its 400 cells a side, and a decoder that gives just that
  // grid traces the same outline as one that gives every pixel.
  const doc::Bytes image = raw_image(1000, 640, [](std::uint32_t x, std::uint32_t y) {
    // The disc ends at x = 680 and the corner block begins beyond 800, so there are two separate
    // outlines to compare.
    return std::hypot(x - 430.0, y - 300.0) < 250 || (x > 800 && y > 500) ? k_black : k_clear;
  });
  geom::PathData traced[2];
  for (int sampled = 0; sampled < 2; ++sampled) {
    Board b;
    place(b, "p", image);
    b.open({"p"});
    b.session.seams().decode_pixmap = sampled ? decode_raw_sampled : decode_raw;
    // Cleared on each pass, so the side checked below was asked for by this run.
    g_asked_side = 0;
    auto ran = b(R"(object.clippingPath {"$expect": {"result": {"changed": 1}}})");
    ASSERT_TRUE(ran) << ran.error();
    traced[sampled] = b.item("p").path;
    if (sampled) {
      EXPECT_EQ(g_asked_side, cmd::object::k_trace_cells);
    }
  }
  // Checked first, since two empty paths would also be equal.
  EXPECT_EQ(traced[0].subpaths.size(), 2u);
  EXPECT_EQ(traced[0], traced[1]);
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
    // Both frames are selected, but `changed` counts only the one with a graphic.
    auto ran = b(R"(object.clippingPath {"$expect": {"result": {"changed": 1}}})");
    ASSERT_TRUE(ran) << ran.error();
    const doc::Item& p = b.item("p");
    EXPECT_EQ(p.shape, doc::Shape::path);
    // `place` gave the frame rounded corners and a proportional fit, so these two checks show a
    // reset, while the stroke below must be left as it was.
    EXPECT_TRUE(p.corners->is_none());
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
    // The traceable frame comes first in the selection, yet it must still be a rectangle: no
    // partial result remains when a later one fails.
    EXPECT_EQ(b.item("p").shape, doc::Shape::rectangle);
  }
  {
    SCOPED_TRACE("refusals");
    Board b;
    place(b, "p", square());
    b.box("b", {0, 0, 10, 10});
    open(b, {"p"});
    // Type names are matched by case, so `Alpha` is refused. In the second command the given ids
    // take the place of the selection, which holds a traceable frame.
    auto ran = b("object.clippingPath {\"type\": \"Alpha\", \"$expect\": {\"error\": \"" + bad("unknown type `Alpha` (alpha, edges)") + "\"}}\n"
                 "object.clippingPath {\"ids\": [@b], \"$expect\": {\"error\": \"" + bad("select a frame with a placed graphic") + "\"}}");
    ASSERT_TRUE(ran) << ran.error();
  }
  {
    SCOPED_TRACE("without a decoder nothing can be traced");
    Board b;
    place(b, "p", square());
    // Opened directly on the board, so no decoder is set. The frame has a graphic, yet the refusal
    // is the one given for a frame without.
    b.open({"p"});
    auto ran = b("object.clippingPath {\"$expect\": {\"error\": \"" + bad("select a frame with a placed graphic") + "\"}}");
    ASSERT_TRUE(ran) << ran.error();
  }
}

}  // namespace
}  // namespace vt::engine
