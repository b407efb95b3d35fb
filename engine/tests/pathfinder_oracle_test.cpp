// The pathfinder's five operations and the hole orientation checked against GEOS (python3-shapely)
// and Cairo's rasteriser (python3-cairo), both under Debian's python3.

#include "base/json.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "base/tests/tool_run.h"
#include "engine/cmd/paths/paths.h"
#include "engine/tests/path_kit.h"
#include "geom/bezpath.h"
#include "geom/shapes.h"

namespace vt::engine {
namespace {

using base::json::Value;
using namespace path_kit;

// Operands and results are flattened with this same value. A larger one makes the polygons
// coarser, while the tolerances in the tests remain fixed fractions of the area.
constexpr double k_flatness = 0.01;

/// The path's rings flattened at 0.01 pt, each with its signed area.
struct Ring {
  std::vector<geom::Point> points;
  // Positive for a ring that runs clockwise with y pointing down, negative for the opposite
  // direction.
  double area = 0.0;
};

// Closing elements are ignored, since the area sum wraps around by itself and the Python programs
// close the rings themselves.
std::vector<Ring> rings_of(const geom::PathData& path) {
  std::vector<Ring> out;
  geom::flatten(path.to_bezpath(), k_flatness, [&](const geom::PathEl& el) {
    // A move starts a new ring with its own point; a line that comes before any move is dropped.
    if (el.kind == geom::PathElKind::move_to) out.push_back({{el.p[0]}, 0.0});
    else if (el.kind == geom::PathElKind::line_to && !out.empty()) out.back().points.push_back(el.p[0]);
  });
  // Fewer than three points enclose nothing, and Shapely raises an error for a polygon built from
  // them.
  std::erase_if(out, [](const Ring& r) { return r.points.size() < 3; });
  for (Ring& r : out) {
    for (std::size_t k = 0; k < r.points.size(); ++k) {
      // The modulo joins the last point to the first. For (0, 0), (10, 0), (10, 10), (0, 10) the
      // four edges add 0, 50, 50 and 0, giving +100; the reverse order gives -100. A repeated
      // closing point adds nothing.
      const geom::Point a = r.points[k], b = r.points[(k + 1) % r.points.size()];
      r.area += (a.x * b.y - b.x * a.y) / 2.0;
    }
  }
  return out;
}

// Gives an array of rings, each an array of [x, y] pairs. The signed area is not passed on, but
// the point order is kept, and Cairo's winding rule depends on it.
Value rings_json(const geom::PathData& path) {
  Value rings = Value::array();
  for (const Ring& r : rings_of(path)) {
    Value ring = Value::array();
    for (const geom::Point p : r.points) ring.push_back(Value::array({p.x, p.y}));
    rings.push_back(std::move(ring));
  }
  return rings;
}

/// Runs the program with the JSON data in a file it reads as DATA.
std::vector<std::string> python_on(const Value& data, const std::string& program) {
  // The process id keeps test programs running at the same time from overwriting each other's
  // data. Calls within one process share the name, so they must not overlap.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("vt_pathfinder_oracle_" + std::to_string(::getpid()) + ".json");
  // The stream is a temporary that is flushed and closed at the end of this statement, before
  // Python opens the file.
  std::ofstream(file) << data.dump();
  // Dumping the path as JSON adds the quotes and escapes, and the result also reads as a Python
  // string literal.
  auto lines = test_tools::python_lines("import json\nDATA = json.load(open(" + Value(file.string()).dump() + "))\n" + program);
  std::filesystem::remove(file);
  return lines;
}

// Each operand's rings fold by symmetric difference: nested rings alternate between filled and
// empty, which is what both the non-zero rule (holes reversed) and the even-odd rule draw.
constexpr const char* k_shapely = R"(
from functools import reduce
from shapely.geometry import Polygon
from shapely.ops import unary_union
def shape(rings):
    g = Polygon()
    for r in rings:
        g = g.symmetric_difference(Polygon(r).buffer(0))
    return g
for c in DATA:
    ops = [shape(o) for o in c["operands"]]
    op = c["op"]
    if op == "add": e = unary_union(ops)
    elif op == "subtract": e = ops[0].difference(unary_union(ops[1:]))
    elif op == "intersect": e = reduce(lambda a, b: a.intersection(b), ops)
    elif op == "exclude": e = reduce(lambda a, b: a.symmetric_difference(b), ops)
    else: e = ops[-1].difference(unary_union(ops[:-1]))
    o = shape(c["ours"])
    def counts(g):
        polys = [p for p in (getattr(g, "geoms", None) or [g]) if p.geom_type == "Polygon" and not p.is_empty]
        return len(polys), sum(len(p.interiors) for p in polys)
    print(repr(e.area), repr(o.area), repr(e.symmetric_difference(o).area), *counts(e), *counts(o))
)";

// The inset must stay below half the size, or the hole's corners cross over. With size 100 and
// inset 25 the hole spans 25 to 75, leaving 10000 - 2500 = 7500.
geom::PathData holed_square(double x0, double y0, double size, double inset) {
  geom::SubPath outer = geom::shapes::rectangle({x0, y0, x0 + size, y0 + size}).subpaths[0];
  geom::SubPath hole = geom::shapes::rectangle({x0 + inset, y0 + inset, x0 + size - inset, y0 + size - inset}).subpaths[0];
  // Opposite directions make the winding number inside the hole 1 - 1 = 0, so it is empty under
  // the non-zero rule as well as the even-odd one.
  if (outer.area() < 0) outer.reverse();
  if (hole.area() > 0) hole.reverse();
  return geom::PathData{{outer, hole}};
}

// Operand order matters: "subtract" keeps the first operand less the others, and "minusBack" keeps
// the last less the others.
struct Case {
  const char* name;
  std::vector<geom::PathData> operands;
};

std::vector<Case> cases() {
  namespace shapes = geom::shapes;
  // A U with a notch from x 20 to 40, open at y 60. The ellipse paired with it starts at y 30,
  // below the joining bar, so their intersection is two separate pieces.
  const std::vector<geom::Point> u = {{0, 0}, {60, 0}, {60, 60}, {40, 60}, {40, 20}, {20, 20}, {20, 60}, {0, 60}};
  return {
      {"rectangles", {shapes::rectangle({0, 0, 50, 40}), shapes::rectangle({30, 20, 90, 70}), shapes::rectangle({10, 30, 40, 80})}},
      {"ellipses", {shapes::ellipse({0, 0, 80, 50}), shapes::ellipse({40, 10, 110, 90})}},
      {"stars", {shapes::star(5, {50, 50}, 45, 18, 0), shapes::rectangle({30, 30, 120, 60})}},
      {"concave", {geom::PathData{{geom::SubPath::polyline(u, true)}}, shapes::ellipse({10, 30, 50, 90})}},
      {"holed", {holed_square(0, 0, 100, 25), shapes::ellipse({40, 40, 140, 90})}},
  };
}

// Collects the results of all cases and operations first, then sends them to Python in a single
// run. `data`, `labels` and `counts` grow in step, so one index finds the same case in each of
// them and in the printed lines.
TEST(PathfinderOracle, FiveOperationsAgreeWithGeos) {
  Value data = Value::array();
  std::vector<std::pair<int, int>> counts;  // outer rings and holes of each result
  std::vector<std::string> labels;
  for (const Case& c : cases())
    for (const char* op : {"add", "subtract", "intersect", "exclude", "minusBack"}) {
      // A fresh sheet for each operation, so that none works on what an earlier one left in the
      // document.
      Sheet s([&](Build& b) {
        for (std::size_t k = 0; k < c.operands.size(); ++k) b.put("s" + std::to_string(k), path_item(b.d, c.operands[k].subpaths));
      });
      std::string ids;
      // Builds a list such as "$s0, $s1, $s2", in the same order as the operands given to Python.
      for (std::size_t k = 0; k < c.operands.size(); ++k) ids += (k ? ", $s" : "$s") + std::to_string(k);
      const CmdResult r = s.session.execute(
          "object.pathfinder", Value::parse(s.expand(R"({"op": ")" + std::string(op) + R"(", "ids": [)" + ids + "]}")));
      ASSERT_TRUE(r) << c.name << " " << op << ": " << r.error().text();
      const geom::PathData& result = s.doc().item(doc::ItemId{r->at("id").get<std::uint64_t>()})->path;
      Value operands = Value::array();
      for (const geom::PathData& p : c.operands) operands.push_back(rings_json(p));
      data.push_back(Value{{"op", op}, {"operands", std::move(operands)}, {"ours", rings_json(result)}});
      int outer = 0, holes = 0;
      // Counts by direction alone: a positive ring is an outer one, any other a hole. This relies
      // on the pathfinder orienting its result.
      for (const Ring& ring : rings_of(result)) (ring.area > 0 ? outer : holes) += 1;
      counts.emplace_back(outer, holes);
      labels.push_back(std::string(c.name) + " " + op);
    }
  const std::vector<std::string> lines = python_on(data, k_shapely);
  // Must hold before the loop, which uses the line number as an index into `labels` and `counts`.
  ASSERT_EQ(lines.size(), labels.size()) << "the GEOS oracle did not answer every case";
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::istringstream in(lines[k]);
    double expected = 0, ours = 0, difference = 0;
    int polygons = 0, interiors = 0, our_polygons = 0, our_interiors = 0;
    in >> expected >> ours >> difference >> polygons >> interiors >> our_polygons >> our_interiors;
    ASSERT_FALSE(in.fail()) << labels[k] << ": " << lines[k];
    // Keeps a case from passing by comparing one empty result with another.
    ASSERT_GT(expected, 1.0) << labels[k];
    // Equal areas alone could belong to shapes in different places, so the area where the two
    // shapes differ is limited as well.
    EXPECT_NEAR(ours, expected, 1e-3 * expected) << labels[k];
    EXPECT_LE(difference, 1e-3 * expected) << labels[k];
    // Not for "exclude": its pieces touch where edges cross, and whether pieces touching at a
    // point are one ring with a hole or separate rings is a matter of form on both sides.
    if (labels[k].ends_with(" exclude")) continue;
    EXPECT_EQ((std::pair{our_polygons, our_interiors}), (std::pair{polygons, interiors})) << labels[k];
    // The previous check folds rings by nesting and does not see their direction. A hole running
    // the wrong way would still give one polygon with one interior there, but counts here as two
    // outer rings and no hole.
    EXPECT_EQ(counts[k], (std::pair{polygons, interiors})) << labels[k];
  }
}

// Cairo fills the oriented path under both rules at 8 px per point; the covered area must match
// GEOS's area of the rings folded as nested contours.
constexpr const char* k_cairo = R"(
import cairo
from shapely.geometry import Polygon
S = 8
for c in DATA:
    g = Polygon()
    for r in c["rings"]:
        g = g.symmetric_difference(Polygon(r).buffer(0))
    x0, y0, x1, y1 = g.bounds
    w, h = int((x1 - x0 + 2) * S), int((y1 - y0 + 2) * S)
    areas = []
    for rule in (cairo.FILL_RULE_WINDING, cairo.FILL_RULE_EVEN_ODD):
        img = cairo.ImageSurface(cairo.FORMAT_A8, w, h)
        cr = cairo.Context(img)
        cr.scale(S, S)
        cr.translate(1 - x0, 1 - y0)
        for r in c["rings"]:
            cr.move_to(*r[0])
            for p in r[1:]:
                cr.line_to(*p)
            cr.close_path()
        cr.set_fill_rule(rule)
        cr.fill()
        img.flush()
        areas.append(sum(bytes(img.get_data())) / 255.0 / (S * S))
    print(repr(g.area), repr(areas[0]), repr(areas[1]))
)";

// DejaVu Sans's glyph outlines as fontTools draws them, y turned down and scaled to 100 pt.
constexpr const char* k_glyphs = R"(
from fontTools.ttLib import TTFont
from fontTools.pens.basePen import BasePen
font = TTFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
k = 100.0 / font["head"].unitsPerEm
class Pen(BasePen):
    def out(self, tag, *pts):
        print(tag, *(f"{x * k!r} {-y * k!r}" for x, y in pts))
    def _moveTo(self, p): self.out("M", p)
    def _lineTo(self, p): self.out("L", p)
    def _qCurveToOne(self, c, p): self.out("Q", c, p)
    def _curveToOne(self, a, b, p): self.out("C", a, b, p)
    def _closePath(self): print("Z")
glyphs = font.getGlyphSet()
for ch in DATA:
    glyphs[font.getBestCmap()[ord(ch)]].draw(Pen(glyphs))
    print("G")
)";

// Returns one path per character, each ended by a "G" line. The JSON value is a string, which the
// Python loop walks character by character.
std::vector<geom::PathData> glyph_outlines(const std::string& chars) {
  std::vector<geom::PathData> out;
  geom::BezPath path;
  for (const std::string& line : python_on(Value(chars), k_glyphs)) {
    std::istringstream in(line);
    std::string tag;
    in >> tag;
    std::vector<geom::Point> pts;
    // Reads pairs until the line runs out. A line whose number of points does not suit its tag
    // matches no branch below and is skipped.
    for (double x = 0, y = 0; in >> x >> y;) pts.push_back({x, y});
    if (tag == "M" && pts.size() == 1) path.move_to(pts[0]);
    else if (tag == "L" && pts.size() == 1) path.line_to(pts[0]);
    else if (tag == "Q" && pts.size() == 2) path.quad_to(pts[0], pts[1]);
    else if (tag == "C" && pts.size() == 3) path.curve_to(pts[0], pts[1], pts[2]);
    else if (tag == "Z") path.close_path();
    else if (tag == "G") {
      out.push_back(geom::PathData::from_bezpath(path));
      // Without this reset the next glyph would also contain the contours of the ones before it.
      path = {};
    }
  }
  return out;
}

// Gives `orient_holes` contours that all run the same way, so it has to find the holes from their
// nesting, then compares Cairo's fill under both rules with the GEOS area.
TEST(PathfinderOracle, OrientedHolesFillAsGeosUnderBothRules) {
  namespace shapes = geom::shapes;
  // Every contour drawn clockwise: a ring in a ring in a ring, beside a holed ellipse and a
  // glyph-like "B" (a stem with two counters).
  const auto clockwise = [](geom::PathData p) {
    for (geom::SubPath& s : p.subpaths)
      if (s.area() < 0) s.reverse();
    return p.subpaths;
  };
  std::vector<geom::PathData> paths;
  {
    geom::PathData nested;
    // Four nested squares alternate between filled and empty: 10000 - 6400 + 3600 - 1600 = 5600.
    // Left all in one direction, they would fill the full 10000 under the winding rule.
    for (const double inset : {0.0, 10.0, 20.0, 30.0})
      for (geom::SubPath& s : clockwise(shapes::rectangle({inset, inset, 100 - inset, 100 - inset}))) nested.subpaths.push_back(s);
    paths.push_back(nested);
  }
  {
    geom::PathData e;
    // The third ellipse lies outside the first, so it must stay filled and not be taken for a
    // second hole.
    for (const auto& r : {geom::Rect{0, 0, 80, 50}, geom::Rect{20, 10, 60, 40}, geom::Rect{100, 0, 120, 20}})
      for (geom::SubPath& s : clockwise(shapes::ellipse(r))) e.subpaths.push_back(s);
    paths.push_back(e);
  }
  {
    geom::PathData b;
    // The stem is the one rectangle, picked out by its left edge at 0; the two counters start at x
    // 10 and become ellipses.
    for (const auto& r : {geom::Rect{0, 0, 40, 70}, geom::Rect{10, 8, 28, 30}, geom::Rect{10, 40, 30, 62}})
      for (geom::SubPath& s : clockwise(r.x0 == 0 ? shapes::rectangle(r) : shapes::ellipse(r))) b.subpaths.push_back(s);
    paths.push_back(b);
  }
  for (geom::PathData& glyph : glyph_outlines("B8@ga%")) {
    // Wipes out the directions drawn in the font, which would otherwise already mark the counters
    // as holes.
    for (geom::SubPath& sub : glyph.subpaths)
      if (sub.area() < 0) sub.reverse();
    paths.push_back(std::move(glyph));
  }
  // Three shapes built above plus six glyphs. If Python or the font is not available, the glyphs
  // are missing and the test stops here.
  ASSERT_EQ(paths.size(), 9u) << "DejaVu Sans's outlines could not be read";
  Value data = Value::array();
  for (geom::PathData& p : paths) {
    // Changes the path in place, so it has to run before the rings are written out.
    cmd::paths::orient_holes(p);
    data.push_back(Value{{"rings", rings_json(p)}});
  }
  const std::vector<std::string> lines = python_on(data, k_cairo);
  ASSERT_EQ(lines.size(), paths.size());
  for (const std::string& line : lines) {
    std::istringstream in(line);
    double geos = 0, winding = 0, even_odd = 0;
    in >> geos >> winding >> even_odd;
    ASSERT_FALSE(in.fail()) << line;
    // Antialiased edges: a few thousandths of the area at this resolution.
    EXPECT_NEAR(winding, geos, 5e-3 * geos) << line;
    // Even-odd filling ignores direction. If the winding area is off while this one agrees, the
    // fault lies in the orientation and not in the flattening or the raster.
    EXPECT_NEAR(even_odd, geos, 5e-3 * geos) << line;
  }
}

}  // namespace
}  // namespace vt::engine
