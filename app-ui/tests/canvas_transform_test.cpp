// The canvas transform: the worked numbers, round trips and rectangles under every quarter turn,
// and the affine form checked against an independent product of matrices in numpy.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "app-ui/canvas/transform.h"
#include "base/json.h"

namespace vt::app_ui::canvas {
namespace {

using Json = base::json::Value;

state::View view_of(double ox, double oy, double zoom, std::uint8_t turns) {
  state::View v;
  v.origin = {ox, oy};
  v.zoom = zoom;
  v.rotation = turns;
  return v;
}

const ui::Rect k_rect{{100.0f, 50.0f}, {900.0f, 650.0f}};

TEST(CanvasTransform, WorkedNumbersUnderEachTurn) {
  // The canvas point the unturned view shows 10 points right of the centre (500, 350).
  const geom::Point p{10.0 + 200.0 + 10.0 / 2.0, 20.0 + 150.0};
  struct Case {
    std::uint8_t turns;
    ui::Vec2 screen;
  };
  for (const Case c : {Case{0, {510.0f, 350.0f}}, Case{1, {500.0f, 360.0f}}, Case{2, {490.0f, 350.0f}},
                       Case{3, {500.0f, 340.0f}}, Case{5, {500.0f, 360.0f}}}) {
    SCOPED_TRACE(int(c.turns));
    const Xf xf = Xf::make(k_rect, view_of(10.0, 20.0, 2.0, c.turns));
    EXPECT_EQ(xf.turns, c.turns % 4);
    EXPECT_EQ(xf.centre, (ui::Vec2{500.0f, 350.0f}));
    EXPECT_EQ(xf.to_screen(p), c.screen);
    const geom::Point back = xf.to_canvas(c.screen);
    EXPECT_DOUBLE_EQ(back.x, p.x);
    EXPECT_DOUBLE_EQ(back.y, p.y);
  }
  // Unturned, the rotation helpers hand their arguments back.
  const Xf flat = Xf::make(k_rect, view_of(10.0, 20.0, 2.0, 0));
  EXPECT_EQ(flat.unrotate(123.5f, -7.0f), (ui::Vec2{123.5f, -7.0f}));
  EXPECT_EQ(flat.unrotate_delta(3.0f, 4.0f), (ui::Vec2{3.0f, 4.0f}));
  // Dragging down on a view turned a quarter clockwise moves along the document's x axis.
  EXPECT_EQ(Xf::make(k_rect, view_of(0, 0, 1, 1)).unrotate_delta(0.0f, 10.0f), (ui::Vec2{10.0f, 0.0f}));
}

TEST(CanvasTransform, NarrowsTheProductBeforeAddingAndWidensTheDifference) {
  // The product narrowed, then added in 32 bits: here that differs from adding in 64 bits and
  // narrowing the sum.
  const Xf xf = Xf::make({{1000.0f, 0.0f}, {2000.0f, 10.0f}}, view_of(0.0, 0.0, 1.0, 0));
  const double u = 0.2201232961;
  EXPECT_EQ(xf.to_screen(u, 0.0).x, 1000.0f + static_cast<float>(u));
  EXPECT_NE(xf.to_screen(u, 0.0).x, static_cast<float>(1000.0 + u));
  // Back: the 32-bit difference, divided in 64 bits.
  const float s = 1000.3f;
  EXPECT_EQ(Xf::make({{1000.0f, 0.0f}, {2000.0f, 10.0f}}, view_of(0.0, 0.0, 3.0, 0)).to_canvas(s, 0.0f).x,
            static_cast<double>(s - 1000.0f) / 3.0);
  // The origin is added in 64 bits: far out on the canvas the position keeps its fraction.
  EXPECT_EQ(Xf::make(k_rect, view_of(1e6 + 0.1, -3e6 - 0.2, 1.0, 0)).to_canvas(k_rect.min),
            (geom::Point{1e6 + 0.1, -3e6 - 0.2}));
  // The centre is the 32-bit midpoint.
  const ui::Rect odd{{0.1f, 0.2f}, {1000.7f, 3.3f}};
  EXPECT_EQ(Xf::make(odd, view_of(0, 0, 1, 0)).centre, (ui::Vec2{(0.1f + 1000.7f) * 0.5f, (0.2f + 3.3f) * 0.5f}));
}

struct Random {
  ui::Rect rect;
  state::View view;
  geom::Point p;
};

Random random_case() {
  const float x0 = static_cast<float>(*rc::gen::inRange(-2000, 2000));
  const float y0 = static_cast<float>(*rc::gen::inRange(-2000, 2000));
  const float w = static_cast<float>(*rc::gen::inRange(1, 4000)) + 0.5f;
  const float h = static_cast<float>(*rc::gen::inRange(1, 4000)) + 0.25f;
  // Zooms from 0.05 to 40 on a logarithmic scale.
  const double zoom = 0.05 * std::pow(800.0, *rc::gen::inRange(0, 1001) / 1000.0);
  const double ox = *rc::gen::inRange(-100000, 100000) / 7.0;
  const double oy = *rc::gen::inRange(-100000, 100000) / 3.0;
  const auto turns = static_cast<std::uint8_t>(*rc::gen::inRange(0, 8));
  // A point up to 5,000 screen points off the rectangle.
  const double px = ox + *rc::gen::inRange(-5000000, 5000000) / 1000.0 / zoom;
  const double py = oy + *rc::gen::inRange(-5000000, 5000000) / 1000.0 / zoom;
  return {{{x0, y0}, {x0 + w, y0 + h}}, view_of(ox, oy, zoom, turns), {px, py}};
}

RC_GTEST_PROP(CanvasTransform, RoundTripIsWithinTheRoundingOfTheScreenPosition, ()) {
  const Random c = random_case();
  const Xf xf = Xf::make(c.rect, c.view);
  const ui::Vec2 s = xf.to_screen(c.p);
  const geom::Point back = xf.to_canvas(s);
  // A handful of 32-bit roundings of the largest magnitude on the way (the screen position, the
  // rectangle's corner and centre), seen from the canvas: never a pixel.
  const double m = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(xf.centre.x), std::fabs(xf.centre.y),
                             std::fabs(xf.screen_min.x), std::fabs(xf.screen_min.y), 1.0f});
  const double bound = 8.0 * m * std::numeric_limits<float>::epsilon() / c.view.zoom;
  RC_ASSERT(std::fabs(back.x - c.p.x) <= bound);
  RC_ASSERT(std::fabs(back.y - c.p.y) <= bound);
  RC_ASSERT(std::fabs(back.x - c.p.x) * c.view.zoom < 0.05);
  RC_ASSERT(std::fabs(back.y - c.p.y) * c.view.zoom < 0.05);
}

RC_GTEST_PROP(CanvasTransform, RectIsWellFormedAndSwapsSidesUnderOddTurns, ()) {
  const Random c = random_case();
  const Xf xf = Xf::make(c.rect, c.view);
  const double w = *rc::gen::inRange(0, 2000) / 4.0, h = *rc::gen::inRange(0, 2000) / 4.0;
  const ui::Rect r = xf.rect({c.p.x, c.p.y, c.p.x + w, c.p.y + h});
  RC_ASSERT(r.min.x <= r.max.x);
  RC_ASSERT(r.min.y <= r.max.y);
  const bool odd = xf.turns % 2 == 1;
  const double tol = 16.0 * std::numeric_limits<float>::epsilon() * 20000.0;
  RC_ASSERT(std::fabs(r.width() - (odd ? h : w) * c.view.zoom) <= tol);
  RC_ASSERT(std::fabs(r.height() - (odd ? w : h) * c.view.zoom) <= tol);
}

RC_GTEST_PROP(CanvasTransform, AffineAgreesWithToScreen, ()) {
  const Random c = random_case();
  const Xf xf = Xf::make(c.rect, c.view);
  const geom::Point a = xf.affine(1.0, 0.0, 0.0).apply(c.p);
  const ui::Vec2 s = xf.to_screen(c.p);
  const double tol = 8.0 * std::numeric_limits<float>::epsilon() * std::max({std::fabs(a.x), std::fabs(a.y), 2000.0});
  RC_ASSERT(std::fabs(a.x - s.x) <= tol);
  RC_ASSERT(std::fabs(a.y - s.y) <= tol);
}

// The oracle: scale · T(−o) · T(c) · R(θ) · T(−c) · T(screen_min) · S(zoom) · T(−origin) as 3 × 3
// matrices, θ from numpy's own cosine and sine.
constexpr std::string_view k_oracle = R"(
import json, sys
import numpy as np
def T(x, y): return np.array([[1, 0, x], [0, 1, y], [0, 0, 1]], dtype=float)
def S(s): return np.array([[s, 0, 0], [0, s, 0], [0, 0, 1]], dtype=float)
out = []
for c in json.load(open(sys.argv[1])):
    th = c["turns"] * np.pi / 2
    R = np.array([[np.cos(th), -np.sin(th), 0], [np.sin(th), np.cos(th), 0], [0, 0, 1]])
    cx, cy = c["centre"]
    m = S(c["scale"]) @ T(-c["o"][0], -c["o"][1]) @ T(cx, cy) @ R @ T(-cx, -cy) @ T(*c["min"]) @ S(c["zoom"]) @ T(-c["origin"][0], -c["origin"][1])
    out.append([m[0, 0], m[1, 0], m[0, 1], m[1, 1], m[0, 2], m[1, 2]])
print(json.dumps(out))
)";

std::string run_oracle(const Json& cases) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string stem = "vt_canvas_xf_" + std::to_string(::getpid());
  const std::filesystem::path data = dir / (stem + ".json"), program = dir / (stem + ".py");
  std::ofstream(data) << cases.dump();
  std::ofstream(program) << k_oracle;
  std::string out;
  if (std::unique_ptr<FILE, int (*)(FILE*)> p(
          ::popen(("/usr/bin/python3 " + program.string() + " " + data.string() + " 2>&1").c_str(), "r"), ::pclose);
      p) {
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p.get())) out.append(buf, n);
  }
  std::filesystem::remove(data);
  std::filesystem::remove(program);
  return out;
}

TEST(CanvasTransform, AffineMatchesNumpysProductOfMatrices) {
  struct Case {
    ui::Rect rect;
    state::View view;
    double scale, ox, oy;
  };
  std::vector<Case> cases;
  for (std::uint8_t t = 0; t < 4; ++t) {
    cases.push_back({k_rect, view_of(-100.0, -100.0, 0.5, t), 1.0, 0.0, 0.0});
    cases.push_back({{{13.5f, 7.25f}, {1213.5f, 907.25f}}, view_of(371.25, -52.5, 2.75, t), 2.0, 40.0, -12.5});
    cases.push_back({{{0.0f, 0.0f}, {333.0f, 777.0f}}, view_of(1e5, 3e4, 0.05, t), 1.5, -3.0, 9.0});
  }
  Json in = Json::array();
  for (const Case& c : cases) {
    const Xf xf = Xf::make(c.rect, c.view);
    in.push_back({{"turns", xf.turns}, {"centre", {xf.centre.x, xf.centre.y}}, {"min", {xf.screen_min.x, xf.screen_min.y}},
                  {"zoom", xf.zoom}, {"origin", {xf.origin[0], xf.origin[1]}}, {"scale", c.scale}, {"o", {c.ox, c.oy}}});
  }
  const std::string text = run_oracle(in);
  const Json want = Json::parse(text, nullptr, false);
  ASSERT_TRUE(want.is_array() && want.size() == cases.size()) << text;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const auto got = Xf::make(cases[i].rect, cases[i].view).affine(cases[i].scale, cases[i].ox, cases[i].oy).as_coeffs();
    for (std::size_t k = 0; k < 6; ++k) {
      const double w = want[i][k].get<double>();
      EXPECT_NEAR(got[k], w, 1e-9 * std::max(1.0, std::fabs(w))) << "coefficient " << k;
    }
  }
}

}  // namespace
}  // namespace vt::app_ui::canvas
