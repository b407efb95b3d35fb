// Other rasterisers as oracles: the same scene drawn through Cairo's PDF surface and rasterised by
// mutool and pdftoppm, blurs against ImageMagick, and our PNGs through pngcheck. Each tool comes
// from scripts/deps.d/render.list; a missing tool fails the test that needs it.

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "images/codec.h"
#include "render/raster.h"
#include "render/tests/cairo_path.h"

namespace vt::render {
namespace {

namespace fs = std::filesystem;
using geom::BezPath;
using geom::FillRule;

// Draws the same scene twice, with RasterContext and with Cairo into a PDF, lets mutool and
// pdftoppm rasterise that PDF and compares the pixels away from edges. Twin sends each call to
// both sides and records the outlines; draw_both() turns them into our pixels, an edge mask and
// the PDF, and compare_off_edges() sets these against a tool's picture read by read_pnm(). Two
// further tests check blurs against ImageMagick and our PNGs with pngcheck. Files pass between the
// steps through one scratch directory, so a tool runs after its input is fully written.
const fs::path& scratch() {
  static const fs::path dir = [] {
    // The process id keeps simultaneous runs from writing over each other's files.
    auto d = fs::temp_directory_path() / ("vt-render-oracle-" + std::to_string(::getpid()));
    fs::create_directories(d);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(scratch(), ec);
    });
    return d;
  }();
  return dir;
}

// The tool's path on PATH, or a failure naming the package list that brings it.
testing::AssertionResult have_tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  // The <= lets the last entry, or an empty PATH, go through the loop once. For "/bin:/usr/bin"
  // (13 characters) start takes the values 0 and 5, and 14 ends the search.
  for (std::size_t start = 0; start <= dirs.size();) {
    auto end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return testing::AssertionSuccess();
    start = end + 1;
  }
  return testing::AssertionFailure() << name << " is not installed: run scripts/install-deps (scripts/deps.d/render.list)";
}

// Single quotes keep a path with spaces one word for the shell; the path itself must not contain a
// single quote.
std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Takes one simple command, as the redirection is appended to its end. Each run overwrites
// tool.log, so the log is read back at once on failure. The number in the message is what
// std::system returns, which on POSIX is a wait status: exit code 1 shows as 256.
testing::AssertionResult run(const std::string& command) {
  int rc = std::system((command + " >" + quote(scratch() / "tool.log") + " 2>&1").c_str());
  if (rc == 0) return testing::AssertionSuccess();
  std::ifstream log(scratch() / "tool.log");
  return testing::AssertionFailure() << command << " failed (" << rc << "): "
                                     << std::string(std::istreambuf_iterator<char>(log), {});
}

// A file that cannot be opened gives an empty vector; callers notice it by the size or the missing
// header.
std::vector<std::uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A binary PNM (P5 grey or P6 RGB) as RGB bytes.
std::optional<std::vector<std::uint8_t>> read_pnm(const fs::path& p, std::uint32_t w, std::uint32_t h) {
  auto bytes = read_file(p);
  std::size_t at = 0;
  // Skips white space and # comments, then collects up to the next white space and stops on that
  // byte without consuming it. At the end of the data it returns an empty string, which matches
  // none of the expected values.
  auto token = [&]() -> std::string {
    while (at < bytes.size()) {
      if (bytes[at] == '#') while (at < bytes.size() && bytes[at] != '\n') ++at;
      else if (std::isspace(bytes[at])) ++at;
      else break;
    }
    std::string t;
    while (at < bytes.size() && !std::isspace(bytes[at])) t += char(bytes[at++]);
    return t;
  };
  auto magic = token();
  if (magic != "P5" && magic != "P6") return std::nullopt;
  // The || runs its operands from left to right, so the three calls read width, height and maximum
  // value in the order the header has them.
  if (token() != std::to_string(w) || token() != std::to_string(h) || token() != "255") return std::nullopt;
  // Exactly one white-space byte ends the header. Skipping more would swallow leading pixels whose
  // value happens to be 10 or 32.
  ++at;
  std::size_t channels = magic == "P6" ? 3 : 1;
  // If the data ends with the header, the subtraction wraps to a huge number, which is unequal as
  // well, and the file is refused.
  if (bytes.size() - at != std::size_t{w} * h * channels) return std::nullopt;
  std::vector<std::uint8_t> rgb;
  // A grey byte is written three times and an RGB byte once, so callers get three bytes a pixel in
  // both cases.
  for (std::size_t i = at; i < bytes.size(); ++i)
    for (std::size_t k = 0; k < 4 - channels; ++k) rgb.push_back(bytes[i]);
  return rgb;
}

// A failed ASSERT leaves just this function; the caller carries on with whatever part of the path
// was added.
void append_path(cairo_t* cr, const BezPath& path) {
  ASSERT_TRUE(test::append_cairo_path(cr, path)) << "scenes here use cubics only";
}

// The three cutting composites have a Cairo operator of their own and ignore the mix, which
// matters for source-over alone.
cairo_operator_t cairo_op(Composite c, Mix m) {
  switch (c) {
    case Composite::destination_in: return CAIRO_OPERATOR_DEST_IN;
    case Composite::destination_out: return CAIRO_OPERATOR_DEST_OUT;
    case Composite::xor_: return CAIRO_OPERATOR_XOR;
    case Composite::source_over: break;
  }
  // Cairo lists the mixes in our order, multiply to luminosity.
  return m == Mix::normal ? CAIRO_OPERATOR_OVER : cairo_operator_t(int(CAIRO_OPERATOR_MULTIPLY) + int(m) - 1);
}

// Every call goes both to our context and, as the equivalent Cairo calls, to a PDF page; the
// paths are kept to mask the edges, where rasterisers may rightly differ.
class Twin {
 public:
  // Both targets are borrowed and have to outlive the Twin.
  Twin(RasterContext& cx, cairo_t* pdf) : cx_(cx), pdf_(pdf) {}

  void paint(const Paint& p) {
    cx_.set_paint(p);
    // Stays null for a paint without a branch below, and the ASSERT then reports it instead of
    // drawing with the previous source.
    cairo_pattern_t* pat = nullptr;
    if (const auto* s = std::get_if<SolidPaint>(&p)) {
      pat = cairo_pattern_create_rgba(s->color.r, s->color.g, s->color.b, s->color.a);
    } else if (const auto* l = std::get_if<LinearPaint>(&p)) {
      pat = cairo_pattern_create_linear(l->start.x, l->start.y, l->end.x, l->end.y);
      cairo_pattern_add_color_stop_rgba(pat, 0, l->from.r, l->from.g, l->from.b, l->from.a);
      cairo_pattern_add_color_stop_rgba(pat, 1, l->to.r, l->to.g, l->to.b, l->to.a);
    } else if (const auto* r = std::get_if<RadialPaint>(&p)) {
      pat = cairo_pattern_create_radial(r->c0.x, r->c0.y, r->r0, r->c1.x, r->c1.y, r->r1);
      cairo_pattern_add_color_stop_rgba(pat, 0, r->from.r, r->from.g, r->from.b, r->from.a);
      cairo_pattern_add_color_stop_rgba(pat, 1, r->to.r, r->to.g, r->to.b, r->to.a);
    }
    ASSERT_NE(pat, nullptr) << "image paints are not drawn here";
    cairo_set_source(pdf_, pat);
    // cairo_set_source holds its own reference, so ours is released here.
    cairo_pattern_destroy(pat);
  }
  void fill(const BezPath& path, FillRule rule = FillRule::non_zero) {
    cx_.fill_path(path, rule);
    append_path(pdf_, path);
    // The fill rule stays in Cairo's state from one call to the next, so it is set each time and
    // an even-odd fill does not affect the following one.
    cairo_set_fill_rule(pdf_, rule == FillRule::even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(pdf_);
    // Width 0 marks a bare outline; the mask later adds its own margin.
    edges_.push_back({path, 0});
  }
  void stroke(const BezPath& path, const Stroke& s) {
    cx_.stroke_path(path, s);
    append_path(pdf_, path);
    cairo_set_line_width(pdf_, s.width);
    cairo_set_line_join(pdf_, s.join == Join::round   ? CAIRO_LINE_JOIN_ROUND
                              : s.join == Join::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                      : CAIRO_LINE_JOIN_MITER);
    cairo_set_line_cap(pdf_, s.cap == Cap::round    ? CAIRO_LINE_CAP_ROUND
                             : s.cap == Cap::square ? CAIRO_LINE_CAP_SQUARE
                                                    : CAIRO_LINE_CAP_BUTT);
    cairo_set_miter_limit(pdf_, s.miter_limit);
    // An empty list passes a count of 0, which turns dashing off again after a dashed stroke.
    cairo_set_dash(pdf_, s.dashes.data(), int(s.dashes.size()), s.dash_offset);
    cairo_stroke(pdf_);
    // A dashed stroke has edges all along its path.
    edges_.push_back({path, s.width});
  }
  void clip(const BezPath& path) {
    cx_.push_clip(path, FillRule::non_zero);
    // Cairo can narrow a clip but not widen it, so the state is saved first and pop() restores it.
    cairo_save(pdf_);
    append_path(pdf_, path);
    cairo_clip(pdf_);
    open_.push_back(false);
    edges_.push_back({path, 0});
  }
  // Cairo takes the operator and opacity when the group is painted back, so they wait in ops_
  // until pop(), while our context receives them now.
  void layer(Composite c, Mix m, double opacity) {
    cx_.push_layer(c, m, opacity);
    cairo_push_group(pdf_);
    open_.push_back(true);
    ops_.push_back({c, m, opacity});
  }
  // Closes whatever was opened last, clip or layer, so calls must be balanced. Afterwards Cairo's
  // source is either the one from before the clip or the group just painted, so a scene sets its
  // paint again before drawing on.
  void pop() {
    cx_.pop();
    bool is_layer = open_.back();
    open_.pop_back();
    if (!is_layer) {
      cairo_restore(pdf_);
      return;
    }
    auto [c, m, opacity] = ops_.back();
    ops_.pop_back();
    cairo_pop_group_to_source(pdf_);
    cairo_set_operator(pdf_, cairo_op(c, m));
    cairo_paint_with_alpha(pdf_, opacity);
    // Without this reset, the fills after the layer would be drawn with its mix or cutting
    // operator.
    cairo_set_operator(pdf_, CAIRO_OPERATOR_OVER);
  }

  struct Edge {
    BezPath path;
    // The line width of a stroke, or 0 for the outline of a fill or clip.
    double width;
  };
  [[nodiscard]] const std::vector<Edge>& edges() const { return edges_; }

 private:
  struct LayerOp {
    Composite c;
    Mix m;
    double opacity;
  };
  RasterContext& cx_;
  cairo_t* pdf_;
  // One entry for each open clip or layer, true for a layer. ops_ has entries for the layers
  // alone, so the two stacks differ in depth when clips are open.
  std::vector<bool> open_;
  std::vector<LayerOp> ops_;
  std::vector<Edge> edges_;
};

BezPath rect(double x0, double y0, double x1, double y1) { return geom::rect_path({x0, y0, x1, y1}); }

// Four cubics, one a quadrant, starting at the rightmost point. Control points lie k × r along the
// tangents, 5.52 for a radius of 10. Cubics are used because append_path() refuses other curves.
BezPath disc(double cx, double cy, double r) {
  constexpr double k = 0.5522847498;
  BezPath p;
  p.move_to({cx + r, cy});
  p.curve_to({cx + r, cy + k * r}, {cx + k * r, cy + r}, {cx, cy + r});
  p.curve_to({cx - k * r, cy + r}, {cx - r, cy + k * r}, {cx - r, cy});
  p.curve_to({cx - r, cy - k * r}, {cx - k * r, cy - r}, {cx, cy - r});
  p.curve_to({cx + k * r, cy - r}, {cx + r, cy - k * r}, {cx + r, cy});
  p.close_path();
  return p;
}

SolidPaint solid(double r, double g, double b, double a = 1) { return {{r, g, b, a}}; }

// Each mix over a two-colour backdrop, one 40-pixel cell each.
void blending(Twin& t) {
  // Normal and the fifteen mixes fill a 4 × 4 grid, row by row: number 13 lands at x = 40, y =
  // 120.
  for (int i = 0; i < 16; ++i) {
    double x = (i % 4) * 40.0, y = (i / 4) * 40.0;
    t.paint(solid(0.9, 0.3, 0.1));
    t.fill(rect(x, y, x + 40, y + 20));
    t.paint(solid(0.2, 0.5, 0.8, 0.7));
    t.fill(rect(x, y + 20, x + 40, y + 40));
    // The rectangle and disc first combine normally inside the layer, and their result is then
    // mixed with the backdrop as one picture. The shapes straddle the opaque and translucent
    // halves, so each mix meets both.
    t.layer(Composite::source_over, static_cast<Mix>(i), 1);
    t.paint(solid(0.3, 0.8, 0.4, 0.85));
    t.fill(rect(x + 6, y + 6, x + 34, y + 34));
    t.paint(solid(0.95, 0.9, 0.2));
    t.fill(disc(x + 28, y + 28, 8));
    t.pop();
  }
}

// Translucent paints, gradients, nested layers at opacity, a clip and a dashed stroke.
void opacity(Twin& t) {
  t.paint(LinearPaint{{0, 0}, {160, 0}, {1, 0.8, 0.2, 1}, {0.1, 0.3, 0.9, 1}});
  t.fill(rect(0, 0, 160, 60));
  t.paint(RadialPaint{{80, 110}, 2, {80, 110}, 45, {1, 1, 1, 1}, {0.6, 0.1, 0.2, 0.6}});
  t.fill(rect(20, 65, 140, 155));
  t.layer(Composite::source_over, Mix::normal, 0.6);
  t.paint(solid(0.1, 0.6, 0.2, 0.8));
  t.fill(disc(50, 50, 35));
  // Nested opacities multiply: this layer's opaque disc ends at 0.5 × 0.6 = 0.3, while the first
  // disc, painted at 0.8, ends at 0.48.
  t.layer(Composite::source_over, Mix::normal, 0.5);
  t.paint(solid(0.8, 0.1, 0.6));
  t.fill(disc(95, 60, 35));
  t.pop();
  t.pop();
  BezPath wave;
  wave.move_to({10, 150});
  wave.curve_to({60, 90}, {100, 200}, {150, 120});
  wave.line_to({150, 160});
  wave.line_to({10, 160});
  wave.close_path();
  t.clip(wave);
  t.paint(solid(0.1, 0.1, 0.1, 0.5));
  t.fill(rect(0, 100, 160, 160));
  t.pop();
  BezPath zig;
  zig.move_to({10, 20});
  zig.line_to({60, 45});
  zig.line_to({110, 15});
  zig.line_to({150, 40});
  // The paint has to be set anew here, since closing the clip brought back Cairo's earlier source.
  t.paint(solid(0, 0, 0, 0.7));
  t.stroke(zig, {.width = 4, .join = Join::round, .cap = Cap::butt, .miter_limit = 4, .dashes = {12, 6}, .dash_offset = 0});
}

// Shapes cut out of groups: destination-out, xor and destination-in over a striped backdrop.
void knockout(Twin& t) {
  for (int i = 0; i < 8; ++i) {
    t.paint(i % 2 ? solid(0.2, 0.3, 0.7) : solid(0.9, 0.85, 0.3));
    t.fill(rect(i * 20.0, 0, i * 20.0 + 20, 160));
  }
  // A group of one rectangle, with discs composited into it by `c` at an opacity.
  struct Cut {
    Composite c;
    double opacity;
    double x, y, r;
    SolidPaint paint;
  };
  // The outer layer isolates the group: the cuts act on its shape alone, and the stripes beneath
  // show through the holes. Each cut needs a layer of its own because the composite is applied
  // when a layer is closed.
  auto group = [&](SolidPaint paint, const BezPath& shape, std::initializer_list<Cut> cuts) {
    t.layer(Composite::source_over, Mix::normal, 1);
    t.paint(paint);
    t.fill(shape);
    for (const auto& cut : cuts) {
      t.layer(cut.c, Mix::normal, cut.opacity);
      t.paint(cut.paint);
      t.fill(disc(cut.x, cut.y, cut.r));
      t.pop();
    }
    t.pop();
  };
  // The first disc removes the rectangle completely; the second, at half opacity, lowers its alpha
  // from 0.9 to 0.45.
  group(solid(0.8, 0.1, 0.1, 0.9), rect(10, 10, 150, 70),
        {{Composite::destination_out, 1, 50, 40, 22, solid(0, 0, 0)},
         {Composite::destination_out, 0.5, 110, 40, 22, solid(0, 0, 0)}});
  // The disc crosses the rectangle's right edge at 80. Where the two opaque shapes overlap both
  // vanish, and beyond the edge the disc's own colour stays.
  group(solid(0.1, 0.7, 0.3), rect(10, 85, 80, 150), {{Composite::xor_, 1, 75, 118, 26, solid(0.1, 0.1, 0.6)}});
  // Destination-in keeps the group where the disc is, at 0.6 of its alpha, and clears it
  // everywhere else, outside the disc included.
  group(solid(0.6, 0.2, 0.7), rect(95, 85, 155, 150),
        {{Composite::destination_in, 1, 125, 118, 24, solid(0, 0, 0, 0.6)}});
}

// Side of page and picture alike, in points and in pixels, as the tools rasterise at 72 dpi. Scene
// coordinates, the 4 × 4 grid of 40-pixel cells among them, are laid out for it.
constexpr std::uint32_t kSide = 160;

// Both byte vectors run row by row, ours with three bytes a pixel and edge with one, so pixel p is
// found at 3p and at p.
struct Drawn {
  std::vector<std::uint8_t> ours;    // RGB over white
  std::vector<std::uint8_t> edge;    // nonzero near an edge of the scene
  fs::path pdf;
};

Drawn draw_both(const std::string& name, void (*scene)(Twin&)) {
  Drawn d;
  d.pdf = scratch() / (name + ".pdf");
  auto* surface = cairo_pdf_surface_create(d.pdf.c_str(), kSide, kSide);
  // What the PDF cannot say (the composites) Cairo rasterises, here on the page's own pixel grid.
  cairo_surface_set_fallback_resolution(surface, 72, 72);
  cairo_t* cr = cairo_create(surface);
  auto cx = RasterContext::make(kSide, kSide, 4);
  EXPECT_TRUE(cx);
  Twin twin(*cx, cr);
  scene(twin);
  cairo_destroy(cr);
  // Finishing the surface writes out the rest of the PDF. It has to happen before the tools open
  // the file, and before the status is read so that write errors show up in it.
  cairo_surface_finish(surface);
  EXPECT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);

  // The page is a transparency group laid on white paper at the end: blending sees the page's
  // own translucent backdrop, not the paper.
  std::vector<std::uint8_t> px(std::size_t{kSide} * kSide * 4, 0);
  cx->render_into(px);
  // Lays premultiplied colour on white by adding the uncovered part, 255 minus alpha: 100 at alpha
  // 200 becomes 155. The alpha bytes themselves are left out.
  for (std::size_t i = 0; i < px.size(); ++i)
    if (i % 4 != 3) d.ours.push_back(static_cast<std::uint8_t>(px[i] + 255 - px[i / 4 * 4 + 3]));

  auto mask = RasterContext::make(kSide, kSide, 0);
  EXPECT_TRUE(mask);
  mask->set_paint(SolidPaint{{0, 0, 0, 1}});
  // The extra 4 masks 2 pixels on either side of an outline, or 2 pixels beyond both sides of a
  // stroke. The mask is drawn without dashes, so the gaps of a dashed stroke are covered too.
  for (const auto& e : twin.edges())
    mask->stroke_path(e.path, {.width = e.width + 4, .join = Join::round, .cap = Cap::round, .miter_limit = 4, .dashes = {}, .dash_offset = 0});
  std::vector<std::uint8_t> m(px.size(), 0);
  mask->render_into(m);
  for (std::size_t i = 3; i < m.size(); i += 4) d.edge.push_back(m[i]);
  return d;
}

struct Difference {
  struct Area {
    std::uint32_t x0, y0, x1, y1;
  };
  int worst = 0;  // off edges
  // Counts the pixels really looked at, so that a mask hiding nearly the whole picture cannot pass
  // as agreement.
  std::size_t compared = 0;
};

// Expects theirs to hold three bytes for each pixel of the square, which read_pnm() has checked.
Difference compare_off_edges(const Drawn& d, const std::vector<std::uint8_t>& theirs,
                             const std::vector<Difference::Area>& skip) {
  Difference r;
  for (std::size_t p = 0; p < d.edge.size(); ++p) {
    const auto x = std::uint32_t(p % kSide), y = std::uint32_t(p / kSide);
    // Areas include their first row and column and exclude their last bound, so neighbouring cells
    // do not overlap.
    if (d.edge[p] != 0 || std::ranges::any_of(skip, [&](auto a) { return x >= a.x0 && x < a.x1 && y >= a.y0 && y < a.y1; }))
      continue;
    ++r.compared;
    for (int c = 0; c < 3; ++c) r.worst = std::max(r.worst, std::abs(int(d.ours[p * 3 + c]) - int(theirs[p * 3 + c])));
  }
  return r;
}

// Pixels off edges, where anti-aliasing and pixel rules do not enter, agree within a few levels
// with both PDF rasterisers.
struct OracleScene {
  const char* name;
  void (*draw)(Twin&);
  // pdftoppm's hue and saturation mixes disagree with mutool and with us (by up to 62 levels,
  // measured); those cells are left to mutool.
  std::vector<Difference::Area> pdftoppm_differs;
};

class PdfOracle : public testing::TestWithParam<OracleScene> {};

TEST_P(PdfOracle, OffEdgesTheRasterisersAgreeWithinAFewLevels) {
  ASSERT_TRUE(have_tool("mutool"));
  ASSERT_TRUE(have_tool("pdftoppm"));
  const auto& [name, scene, pdftoppm_differs] = GetParam();
  auto drawn = draw_both(name, scene);
  // pdftoppm takes a name without extension and adds ".ppm" itself, hence the different path in
  // the loop below; -singlefile keeps it from adding a page number.
  const fs::path mu = scratch() / (std::string(name) + "-mutool.pnm"), pop = scratch() / (std::string(name) + "-poppler");
  ASSERT_TRUE(run("mutool draw -q -c rgb -r 72 -o " + quote(mu) + " " + quote(drawn.pdf) + " 1"));
  ASSERT_TRUE(run("pdftoppm -r 72 -singlefile " + quote(drawn.pdf) + " " + quote(pop)));
  for (const auto& [tool, file] : {std::pair{"mutool", mu}, std::pair{"pdftoppm", fs::path(pop.string() + ".ppm")}}) {
    auto theirs = read_pnm(file, kSide, kSide);
    ASSERT_TRUE(theirs) << tool << " wrote no " << kSide << "² PNM at " << file;
    auto diff = compare_off_edges(drawn, *theirs, std::string(tool) == "pdftoppm" ? pdftoppm_differs
                                                                                   : std::vector<Difference::Area>{});
    // More than 4266 of the 25,600 pixels must remain after masking and skipping.
    EXPECT_GT(diff.compared, std::size_t{kSide} * kSide / 6) << tool;
    // Measured: at most 5 levels, in gradients and the translucent mixes.
    EXPECT_LE(diff.worst, 6) << name << " against " << tool;
  }
}

// The skipped area of the blending scene is cells 12 and 13, the hue and saturation mixes, at x 0
// to 80 and y 120 to 160. The scene names become parts of test names, so they must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Scenes, PdfOracle,
                         testing::Values(OracleScene{"blending", &blending, {{0, 120, 80, 160}}},
                                         OracleScene{"opacity", &opacity, {}}, OracleScene{"knockout", &knockout, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<std::uint8_t> straight(const std::vector<std::uint8_t>& premul) {
  std::vector<std::uint8_t> out(premul.size());
  for (std::size_t i = 0; i < premul.size(); i += 4) {
    unsigned a = premul[i + 3];
    // Divides by alpha with rounding: 50 at alpha 100 gives (12,750 + 50) / 100 = 128. The min
    // keeps a channel above its alpha from overflowing the byte, and alpha 0 gives black instead
    // of a division by zero.
    for (int c = 0; c < 3; ++c) out[i + c] = a ? std::uint8_t(std::min(255u, (premul[i + c] * 255u + a / 2) / a)) : 0;
    out[i + 3] = std::uint8_t(a);
  }
  return out;
}

fs::path write_png(const std::string& name, std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& premul) {
  // PNG stores straight alpha, so the premultiplied pixels are converted first.
  auto png = images::codec::encode_png({w, h, straight(premul)});
  EXPECT_TRUE(png);
  fs::path p = scratch() / name;
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
  return p;
}

// A black rectangle and disc on white, blurred by us and by ImageMagick's Gaussian from the PNG
// of the unblurred picture. The box sizes round the deviation, so edges differ by a few percent.
TEST(BlurOracle, BoxPassesFollowImageMagicksGaussian) {
  ASSERT_TRUE(have_tool("convert"));
  const std::uint32_t w = 140, h = 110;
  // Measured: worst 11, 8, 6 levels and mean 0.62, 0.87, 0.82. Boxes one pixel narrower fail every
  // case; one pixel wider, the first two.
  struct Case {
    double sigma;
    int worst;
    double mean;
  };
  for (const auto [sigma, worst_bound, mean_bound] : {Case{2.0, 12, 0.68}, Case{4.0, 9, 0.95}, Case{7.5, 7, 0.9}}) {
    // Renders the same picture with and without the blur, so the filter is the single difference
    // between the two results.
    auto draw = [&](Filter f) {
      auto cx = RasterContext::make(w, h, 3);
      EXPECT_TRUE(cx);
      cx->push_layer(Composite::source_over, Mix::normal, 1, f);
      cx->set_paint(SolidPaint{{0, 0, 0, 1}});
      cx->fill_rect({35, 30, 75, 70});
      cx->fill_path(disc(100, 60, 16), FillRule::non_zero);
      cx->pop();
      // The buffer starts as opaque white and the picture is laid over it, so the result is an
      // opaque grey and one channel is enough to compare.
      std::vector<std::uint8_t> px(std::size_t{w} * h * 4, 255);
      cx->render_into(px);
      return px;
    };
    auto sharp = draw({}), ours = draw(Blur{sigma});
    auto in = write_png("sharp.png", w, h, sharp);
    auto out = scratch() / "blurred.gray";
    // In "0x2.000000" the 0 is the radius, which leaves its choice to ImageMagick, and the 2 is
    // the deviation. The output is headerless, one byte a pixel.
    ASSERT_TRUE(run("convert " + quote(in) + " -colorspace Gray -gaussian-blur 0x" + std::to_string(sigma) +
                    " -depth 8 gray:" + quote(out)));
    auto theirs = read_file(out);
    ASSERT_EQ(theirs.size(), std::size_t{w} * h) << sigma;
    int worst = 0, changed = 0;
    long total = 0;
    for (std::size_t p = 0; p < theirs.size(); ++p) {
      // Our four bytes a pixel are read at the first channel, theirs at their single grey byte.
      int d = std::abs(int(ours[p * 4]) - int(theirs[p]));
      worst = std::max(worst, d);
      total += d;
      // Compares with the unblurred picture: a filter that did nothing would leave this count at
      // 0.
      changed += ours[p * 4] != sharp[p * 4];
    }
    EXPECT_GT(changed, 1500) << "the blur spread the picture";
    EXPECT_LE(worst, worst_bound) << sigma;
    EXPECT_LE(double(total) / double(theirs.size()), mean_bound) << sigma;
  }
}

// Our PNGs of rendered scenes, translucent ones included, pass pngcheck and decode to what we wrote.
TEST(PngOracle, RenderedPixelsEncodeToValidPngs) {
  ASSERT_TRUE(have_tool("pngcheck"));
  auto cx = RasterContext::make(90, 70, 2);
  ASSERT_TRUE(cx);
  // Fades from opaque to an alpha of 0.1, so the file carries many different alphas as well as
  // colours.
  cx->set_paint(RadialPaint{{45, 35}, 1, {45, 35}, 40, {1, 0.5, 0, 1}, {0, 0.2, 1, 0.1}});
  cx->fill_rect({0, 0, 90, 70});
  cx->push_layer(Composite::source_over, Mix::normal, 1, DropShadow{{0, 0, 0, 0.8}, 3});
  cx->set_paint(SolidPaint{{1, 1, 1, 1}});
  cx->fill_path(disc(45, 35, 18), FillRule::non_zero);
  cx->pop();
  // A transparent start, unlike the white one of the blur test, keeps the scene's translucency in
  // the PNG.
  std::vector<std::uint8_t> px(90 * 70 * 4, 0);
  cx->render_into(px);
  auto path = write_png("scene.png", 90, 70, px);
  EXPECT_TRUE(run("pngcheck -q " + quote(path)));
  auto back = images::codec::decode(read_file(path), images::codec::Target::rgba8);
  ASSERT_TRUE(back);
  // PNG is lossless, so the bytes must match exactly. They are compared with the straight pixels,
  // which are what was encoded.
  EXPECT_EQ(back->data, straight(px));
}

}  // namespace
}  // namespace vt::render
