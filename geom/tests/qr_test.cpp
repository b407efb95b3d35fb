#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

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
