// Every icon drawn by the desktop toolkit and the GL renderer on Xvfb (Mesa's software renderer),
// white on black, against Cairo's drawing of the same recording over black: the colour of each
// cell may differ by at most 15 % of its ink, summed over the channels. Letters are left out of both (they need the interface fonts).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "app-ui/kit/icons/icons.h"
#include "app-ui/kit/icons/record.h"
#include "app-ui/kit/icons/tests/cairo_replay.h"
#include "app-ui/tests/display/gl_replay.h"

namespace vt::app_ui::icons {
namespace {

constexpr int k_side = 48;
constexpr int k_pitch = 56;
constexpr int k_columns = 16;
constexpr double k_tolerance = 0.15;

ui::Rect cell(std::size_t i) {
  const float x = float(int(i) % k_columns * k_pitch + 4), y = float(int(i) / k_columns * k_pitch + 4);
  return {{x, y}, {x + k_side, y + k_side}};
}

std::vector<Op> recording(std::string_view name, ui::Rect r) {
  Recording rec;
  ui::Painter painter(rec, 1.0f, {{0, 0}, {4000, 4000}});
  paint(painter, r, name, {255, 255, 255, 255});
  std::erase_if(rec.ops, [](const Op& op) { return op.kind == Op::Kind::text; });
  return std::move(rec.ops);
}

TEST(IconsOnScreen, TheRendererDrawsWhatCairoDrawsFromTheSameRecording) {
  const std::span<const std::string_view> names = icons::names();
  const int rows = int((names.size() + k_columns - 1) / k_columns);
  const ui::Vec2 size{float(k_columns * k_pitch), float(rows * k_pitch)};
  shell::testing::GlWindow w("icons", size);
  ASSERT_TRUE(w.ok());
  // The recording replayed, so both sides draw the same operations.
  std::vector<Op> all;
  for (std::size_t i = 0; i < names.size(); ++i) std::ranges::move(recording(names[i], cell(i)), std::back_inserter(all));
  const ui::Image shot = app_ui::testing::draw_on_screen(w, size, all);
  ASSERT_EQ(shot.width, std::uint32_t(size.x));
  ASSERT_EQ(shot.height, std::uint32_t(size.y));
  double worst = 0;
  std::string_view worst_name;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const ui::Rect r = cell(i);
    const double d = app_ui::testing::ink_difference(shot, cairo_raster(recording(names[i], r), k_side, k_side, r.min), r.min);
    if (d > worst) worst = d, worst_name = names[i];
    EXPECT_LT(d, k_tolerance) << names[i];
  }
  std::printf("worst colour difference %.3f (%.*s)\n", worst, int(worst_name.size()), worst_name.data());
}

}  // namespace
}  // namespace vt::app_ui::icons
