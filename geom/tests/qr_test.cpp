#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "base/tests/tool_run.h"
#include "geom/qr.h"
#include "geom/tests/cairo_oracle.h"

namespace vt::geom {
namespace {

TEST(QrPath, LayoutInTheFrame) {
  // "1" is a version-1 symbol: 21 modules, so 100 / 25 = 4 per module.
  ASSERT_EQ(qr::qr_size("1"), 21u);
  auto p = qr::qr_path("1", {0, 0, 100, 100});
  ASSERT_TRUE(p);
  const auto& first = p->subpaths[0].anchors;
  EXPECT_EQ(first[0].point, (Point{8, 8}));
  EXPECT_EQ(first[1].point, (Point{36, 8}));  // the finder's top row is one run of 7
  EXPECT_EQ(first[2].point, (Point{36, 12}));
  auto wide = qr::qr_path("1", {0, 0, 200, 100});
  auto box = wide->bounds();
  EXPECT_DOUBLE_EQ(box->x0, 50.0 + 8.0);
  EXPECT_DOUBLE_EQ(box->x1, 150.0 - 8.0);
  // Runs never touch within a row; every rectangle is closed and clockwise.
  for (std::size_t i = 0; i < p->subpaths.size(); ++i) {
    const auto& s = p->subpaths[i];
    EXPECT_TRUE(s.closed);
    EXPECT_GT(s.area(), 0.0);
    if (i > 0 && p->subpaths[i - 1].anchors[0].point.y == s.anchors[0].point.y) {
      EXPECT_LT(p->subpaths[i - 1].anchors[1].point.x, s.anchors[0].point.x);
    }
  }
}

TEST(QrPath, EmptyAndOverlongTexts) {
  EXPECT_EQ(qr::qr_size(""), 21u);
  EXPECT_TRUE(qr::qr_path("", {0, 0, 10, 10}));
  std::string huge(3000, 'x');  // more bytes than version 40 holds at level M
  EXPECT_FALSE(qr::qr_size(huge));
  EXPECT_FALSE(qr::qr_path(huge, {0, 0, 10, 10}));
  EXPECT_TRUE(qr::qr_size(std::string(2000, 'x')));
}

// The error-correction level the symbol's format information names (0 M, 1 L, 2 H, 3 Q) and its
// version, read from the path as drawn in a frame one unit per module with the quiet zone.
std::pair<int, int> level_and_version(std::string_view text) {
  const int n = static_cast<int>(*qr::qr_size(text));
  const double side = n + 4;
  const auto p = qr::qr_path(text, {0, 0, side, side});
  std::vector<bool> dark(static_cast<std::size_t>(n * n), false);
  for (const auto& run : p->subpaths) {
    const int row = static_cast<int>(std::lround(run.anchors[0].point.y - 2));
    for (int c = static_cast<int>(std::lround(run.anchors[0].point.x - 2));
         c < static_cast<int>(std::lround(run.anchors[1].point.x - 2)); ++c)
      dark[static_cast<std::size_t>(row * n + c)] = true;
  }
  const auto at = [&](int x, int y) { return dark[static_cast<std::size_t>(y * n + x)] ? 1 : 0; };
  // The copy beside the top-left finder: bits 0 to 7 down column 8 (past the timing row), bits 8
  // to 14 leftwards along row 8.
  int format = 0;
  for (int i = 0; i < 8; ++i) format |= at(8, i < 6 ? i : i + 1) << i;
  for (int i = 0; i < 7; ++i) format |= at(i == 0 ? 7 : 6 - i, 8) << (8 + i);
  return {((format ^ 0x5412) >> 13) & 3, (n - 17) / 4};
}

// Renders the path and reads it back with zbarimg, as bytes or as the reader's text; none when it
// finds no code.
std::optional<std::string> decode(const PathData& path, int size, bool binary = true) {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size), cairo_surface_destroy);
  cairo_t* cr = cairo_create(s.get());
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  testing_oracle::feed_path(cr, path.to_bezpath());
  cairo_fill(cr);
  cairo_destroy(cr);
  auto file = std::filesystem::temp_directory_path() / ("geom_qr_" + std::to_string(::getpid()) + ".png");
  cairo_surface_write_to_png(s.get(), file.c_str());
  std::string cmd = std::string("zbarimg --raw -q ") + (binary ? "-Sbinary " : "") + file.string() + " 2>/dev/null";
  auto [out, status] = test_tools::run_command(cmd);
  std::filesystem::remove(file);
  if (status != 0) return std::nullopt;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(QrPath, DecodesBack) {
  const std::string texts[] = {"", "https://example.org/vellum?page=12", "0123456789012345", "Grüße, 世界",
                               std::string(400, 'Q') + "end"};
  for (const auto& t : texts) {
    auto p = qr::qr_path(t, {0, 0, 400, 400});
    ASSERT_TRUE(p);
    EXPECT_EQ(decode(*p, 400), std::optional<std::string>(t));
  }
}

// The smallest version that holds the text at level M, the level raised as far as that version
// still holds it, by the capacities of the standard's table (digits: version 1 holds 34 at M, 27 at
// Q, 17 at H; version 2 holds 48 at Q, 34 at H).
TEST(QrPath, TheLevelIsRaisedAsFarAsTheSmallestVersionHolds) {
  constexpr int M = 0, Q = 3, H = 2;
  const std::vector<std::tuple<std::string, int, int>> cases{
      {std::string(1, '7'), H, 1},  {std::string(17, '7'), H, 1}, {std::string(18, '7'), Q, 1},
      {std::string(27, '7'), Q, 1}, {std::string(28, '7'), M, 1}, {std::string(34, '7'), M, 1},
      {std::string(35, '7'), Q, 2}, {std::string(48, '7'), Q, 2},
  };
  for (const auto& [text, level, version] : cases) {
    EXPECT_EQ(level_and_version(text), std::pair(level, version)) << text.size() << " digits";
    auto p = qr::qr_path(text, {0, 0, 400, 400});
    ASSERT_TRUE(p);
    EXPECT_EQ(decode(*p, 400), std::optional<std::string>(text));
  }
}

// Without a designator a reader guesses the 8-bit data's encoding and may take UTF-8 for another.
TEST(QrPath, TextBeyondAsciiReadsAsUtf8) {
  for (const std::string t : {"Grüße, 世界", "日本語テキスト", "naïve café", "Ωμέγα"}) {
    auto p = qr::qr_path(t, {0, 0, 400, 400});
    ASSERT_TRUE(p);
    EXPECT_EQ(decode(*p, 400, false), std::optional<std::string>(t));
  }
}

}  // namespace
}  // namespace vt::geom
