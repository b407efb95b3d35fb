// Stroke outlines checked by filling them with cairo and comparing with cairo's own stroke of the
// same path, pixel by pixel within antialiasing tolerance.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "geom/stroke.h"
#include "geom/tests/cairo_oracle.h"

namespace vt::geom {
namespace {

constexpr int k_size = 160;

class Raster {
 public:
  Raster() : surface_(cairo_image_surface_create(CAIRO_FORMAT_A8, k_size, k_size), cairo_surface_destroy) {}
  cairo_surface_t* surface() const { return surface_.get(); }
  std::vector<int> pixels() const {
    cairo_surface_flush(surface_.get());
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    int stride = cairo_image_surface_get_stride(surface_.get());
    std::vector<int> out;
    for (int y = 0; y < k_size; ++y)
      for (int x = 0; x < k_size; ++x) out.push_back(data[y * stride + x]);
    return out;
  }

 private:
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_;
};

std::vector<int> cairo_stroked(const BezPath& path, const StrokeStyle& st) {
  Raster r;
  cairo_t* cr = cairo_create(r.surface());
  cairo_set_tolerance(cr, 0.01);
  testing_oracle::feed_path(cr, path);
  cairo_set_line_width(cr, st.width);
  cairo_set_line_join(cr, st.join == Join::round ? CAIRO_LINE_JOIN_ROUND
                          : st.join == Join::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                   : CAIRO_LINE_JOIN_MITER);
  cairo_set_line_cap(cr, st.start_cap == Cap::round ? CAIRO_LINE_CAP_ROUND
                         : st.start_cap == Cap::square ? CAIRO_LINE_CAP_SQUARE
                                                       : CAIRO_LINE_CAP_BUTT);
  cairo_set_miter_limit(cr, st.miter_limit);
  if (!st.dash_pattern.empty())
    cairo_set_dash(cr, st.dash_pattern.data(), static_cast<int>(st.dash_pattern.size()), st.dash_offset);
  cairo_stroke(cr);
  cairo_destroy(cr);
  return r.pixels();
}

std::vector<int> filled(const BezPath& outline) {
  Raster r;
  cairo_t* cr = cairo_create(r.surface());
  cairo_set_tolerance(cr, 0.01);
  testing_oracle::feed_path(cr, outline);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);
  cairo_destroy(cr);
  return r.pixels();
}

struct Diff {
  int worst = 0;         // largest alpha difference of one pixel
  double relative = 0;   // summed difference over summed coverage
};

Diff compare(const BezPath& path, const StrokeStyle& st) {
  auto ref = cairo_stroked(path, st);
  auto ours = filled(stroke(path, st, 0.01));
  Diff d;
  double sum = 0, total = 0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    int e = std::abs(ref[i] - ours[i]);
    d.worst = std::max(d.worst, e);
    sum += e;
    total += ref[i];
  }
  d.relative = total > 0 ? sum / total : sum;
  return d;
}

BezPath zigzag() {
  BezPath p;
  p.move_to({20, 120});
  p.line_to({50, 40});
  p.line_to({80, 120});
  p.line_to({110, 40});
  p.line_to({140, 60});
  return p;
}

BezPath curvy() {
  BezPath p;
  p.move_to({20, 80});
  p.curve_to({40, 10}, {90, 150}, {140, 80});
  p.quad_to({150, 20}, {90, 20});
  return p;
}

BezPath closed_shape() {
  BezPath p;
  p.move_to({30, 30});
  p.line_to({130, 40});
  p.curve_to({140, 100}, {100, 140}, {40, 130});
  p.close_path();
  return p;
}

BezPath tight_loop() {
  // A loop tighter than the pen: its inner offset folds over.
  BezPath p;
  p.move_to({30, 100});
  p.curve_to({160, 20}, {0, 20}, {130, 100});
  return p;
}

TEST(StrokeAgainstCairo, JoinsCapsAndDashes) {
  struct Case {
    const char* name;
    BezPath path;
    StrokeStyle style;
  };
  auto style = [](double w, Join j, Cap c, std::vector<double> dashes = {}, double offset = 0, double limit = 10) {
    StrokeStyle s;
    s.width = w;
    s.join = j;
    s.start_cap = s.end_cap = c;
    s.dash_pattern = std::move(dashes);
    s.dash_offset = offset;
    s.miter_limit = limit;
    return s;
  };
  const Case cases[] = {
      {"miter joins, butt caps", zigzag(), style(8, Join::miter, Cap::butt)},
      {"miter past the limit bevels", zigzag(), style(8, Join::miter, Cap::butt, {}, 0, 1.5)},
      {"bevel joins, square caps", zigzag(), style(8, Join::bevel, Cap::square)},
      {"round joins, round caps", zigzag(), style(8, Join::round, Cap::round)},
      {"curves, round", curvy(), style(10, Join::round, Cap::round)},
      {"curves, miter, butt", curvy(), style(6, Join::miter, Cap::butt)},
      {"closed, miter", closed_shape(), style(12, Join::miter, Cap::butt)},
      {"closed, round", closed_shape(), style(12, Join::round, Cap::butt)},
      {"tight loop", tight_loop(), style(30, Join::round, Cap::round)},
      {"dashes", zigzag(), style(5, Join::miter, Cap::butt, {12, 6})},
      {"dashes with offset on curves", curvy(), style(5, Join::round, Cap::round, {10, 5, 3, 5}, 7)},
      {"odd dash pattern", zigzag(), style(4, Join::bevel, Cap::square, {9})},
      {"dots", curvy(), style(6, Join::round, Cap::round, {0, 12})},
      {"dashed closed shape", closed_shape(), style(6, Join::miter, Cap::butt, {30, 10}, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Diff d = compare(c.path, c.style);
    // Antialiased edges may differ by a few levels where the two approximate curves differently;
    // a missing or extra piece shows as a full-intensity difference and a large relative error.
    EXPECT_LT(d.relative, 0.02);
    EXPECT_LT(d.worst, 110);
  }
}

// Random paths of lines and curves, open and closed, in every join and cap: nothing cairo covers
// is missing from our outline. Near cusps ours may cover a little more: tight curves are swept
// with round joins where cairo sweeps the pen's cross-section.
TEST(StrokeAgainstCairo, RandomPathsLeaveNoHoles) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> coord(20, 140);
  for (int k = 0; k < 100; ++k) {
    SCOPED_TRACE(k);
    BezPath p;
    p.move_to({coord(rng), coord(rng)});
    for (unsigned i = 0, n = 1 + rng() % 3; i < n; ++i) {
      if (rng() % 3 == 0) p.line_to({coord(rng), coord(rng)});
      else p.curve_to({coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)});
    }
    if (rng() % 3 == 0) p.close_path();
    StrokeStyle st;
    st.width = 2 + rng() % 24;
    st.join = static_cast<Join>(rng() % 3);
    st.start_cap = st.end_cap = static_cast<Cap>(rng() % 3);
    auto ref = cairo_stroked(p, st);
    auto ours = filled(stroke(p, st, 0.01));
    int holes = 0, extra = 0, covered = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) {
      holes += ref[i] >= 200 && ours[i] <= 55;
      extra += ours[i] >= 200 && ref[i] <= 55;
      covered += ref[i] >= 128;
    }
    EXPECT_EQ(holes, 0);
    EXPECT_LE(extra, covered / 20);
  }
}

TEST(Stroke, DegenerateInputs) {
  StrokeStyle round;
  round.width = 10;
  BezPath dot;
  dot.move_to({50, 50});
  dot.line_to({50, 50});
  BezPath out = stroke(dot, round, 0.01);
  ASSERT_FALSE(out.is_empty());
  EXPECT_NEAR(out.area(), std::numbers::pi * 25.0, 0.1);
  StrokeStyle butt = round;
  butt.start_cap = butt.end_cap = Cap::butt;
  EXPECT_TRUE(stroke(dot, butt, 0.01).is_empty());
  BezPath lone;
  lone.move_to({1, 1});
  EXPECT_TRUE(stroke(lone, round, 0.01).is_empty());
  StrokeStyle none = round;
  none.width = 0;
  EXPECT_TRUE(stroke(zigzag(), none, 0.01).is_empty());
  none.width = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(stroke(zigzag(), none, 0.01).is_empty());
  // Unusable patterns draw solid.
  for (std::vector<double> bad : {std::vector<double>{0, 0}, {-1, 2}, {std::numeric_limits<double>::infinity()}}) {
    StrokeStyle s = round;
    s.dash_pattern = bad;
    EXPECT_EQ(stroke(zigzag(), s, 0.01), stroke(zigzag(), round, 0.01));
  }
  // A pattern far too fine for the path draws solid instead of building millions of dashes.
  StrokeStyle fine = round;
  fine.dash_pattern = {1e-9, 1e-9};
  EXPECT_EQ(stroke(zigzag(), fine, 0.01), stroke(zigzag(), round, 0.01));
}

TEST(Dash, SplitsByArcLength) {
  BezPath line;
  line.move_to({0, 0});
  line.line_to({100, 0});
  const double pattern[] = {10, 5};
  BezPath d = dash(line, 0, pattern, 1e-6);
  auto segs = d.segments();
  ASSERT_EQ(segs.size(), 7u);  // 0–10, 15–25, …, 90–100
  EXPECT_EQ(segs[1].start(), (Point{15, 0}));
  EXPECT_EQ(segs.back().end(), (Point{100, 0}));
  // An offset shifts the pattern; a negative one wraps.
  EXPECT_NEAR(dash(line, 12, pattern, 1e-6).segments()[0].start().x, 3.0, 1e-9);
  EXPECT_NEAR(dash(line, -12, pattern, 1e-6).segments()[0].end().x, 7.0, 1e-9);
  // On a closed square the dash through the start is one dash.
  BezPath square = rect_path({0, 0, 40, 40});
  const double long_dash[] = {30, 20};
  BezPath ds = dash(square, 10, long_dash, 1e-6);  // on from 0 to 20, off to 40, on 40–70, off, on 140–160
  int moves = 0;
  for (const auto& el : ds.elements()) moves += el.kind == PathElKind::move_to;
  EXPECT_EQ(moves, 3);
}

}  // namespace
}  // namespace vt::geom
