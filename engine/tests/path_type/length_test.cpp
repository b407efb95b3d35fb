#include "base/json.h"

// The brackets of type on a path clamp to the path's arc length, checked against lib2geom's own
// measure of the same Bézier path on a line, an arc, a closed shape and a compound path.

#include <cmath>
#include <numbers>
#include <string>

#include <2geom/bezier-curve.h>
#include <2geom/path.h>
#include <2geom/pathvector.h>
#include <gtest/gtest.h>

#include "doc/document.h"
#include "doc/item.h"
#include "engine/cmd/path_type/path_type.h"
#include "engine/families.h"
#include "engine/tests/engine_kit.h"
#include "geom/bezpath.h"
#include "geom/path.h"

namespace vt::engine {
namespace {

using base::json::Value;

Geom::Point g(geom::Point p) { return {p.x, p.y}; }

/// lib2geom's length of the path, every sub-path with its closing segment when closed (an open one has a closing segment too,
/// back to its start, which is left out).
double oracle_length(const geom::BezPath& path) {
  Geom::PathVector out;
  std::optional<Geom::Path> open;
  geom::Point at{};
  const auto finish = [&](bool closed) {
    if (!open) return;
    open->close(closed);
    out.push_back(*open);
    open.reset();
  };
  for (const geom::PathEl& el : path.elements()) {
    switch (el.kind) {
      case geom::PathElKind::move_to:
        finish(false);
        open.emplace(g(el.p[0]));
        at = el.p[0];
        break;
      case geom::PathElKind::line_to: open->appendNew<Geom::LineSegment>(g(el.p[0])), at = el.p[0]; break;
      case geom::PathElKind::quad_to:
        open->appendNew<Geom::QuadraticBezier>(g(el.p[0]), g(el.p[1]));
        at = el.p[1];
        break;
      case geom::PathElKind::curve_to:
        open->appendNew<Geom::CubicBezier>(g(el.p[0]), g(el.p[1]), g(el.p[2]));
        at = el.p[2];
        break;
      case geom::PathElKind::close_path: finish(true); break;
    }
  }
  finish(false);
  double total = 0;
  for (const Geom::Path& p : out)
    for (auto c = p.begin(); c != p.end_default(); ++c) total += c->length(1e-9);
  return total;
}

geom::BezPath arc_path() {
  // A quarter circle of radius 100 by its usual cubic, then a second curve bending back.
  constexpr double k = 0.5522847498 * 100;
  geom::BezPath p;
  p.move_to({100, 0});
  p.curve_to({100, k}, {k, 100}, {0, 100});
  p.curve_to({-40, 100}, {-80, 160}, {-20, 220});
  return p;
}

geom::BezPath closed_shape() {
  geom::BezPath p;
  p.move_to({0, 0});
  p.line_to({120, 0});
  p.curve_to({160, 20}, {160, 80}, {120, 100});
  p.line_to({0, 100});
  p.close_path();
  return p;
}

geom::BezPath compound() {
  geom::BezPath p = closed_shape();
  p.move_to({200, 0});
  p.quad_to({260, 80}, {320, 0});
  p.move_to({400, 0});
  p.line_to({450, 30});
  p.line_to({400, 60});
  p.close_path();
  return p;
}

geom::BezPath line() {
  geom::BezPath p;
  p.move_to({0, 0});
  p.line_to({300, 40});
  return p;
}

TEST(PathTypeLength, BracketsClampToTheArcLengthLib2geomMeasures) {
  struct Case {
    const char* name;
    geom::BezPath path;
  };
  const Case cases[] = {{"line", line()}, {"arc", arc_path()}, {"closed shape", closed_shape()}, {"compound", compound()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session(command_registry(), program_seams());
    doc::Document d = kit::document("L", 1);
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::path,
                                     geom::PathData::from_bezpath(c.path));
    const doc::ItemId id = item.id;
    d.spread_mut(0).items.emplace_back(std::move(item));
    d.forget_item_index();
    session.add_document(DocState(std::move(d)));
    const double want = oracle_length(c.path);
    const double got = cmd::path_type::path_length(*session.active()->doc->item(id));
    EXPECT_NEAR(got, want, want * 1e-6);
    ASSERT_TRUE(session.execute("type.onPath", Value{{"id", id.value}}));
    const auto options = [&](Value params) {
      params["id"] = id.value;
      const CmdResult r = session.execute("type.pathOptions", params);
      EXPECT_TRUE(r) << r.error().text();
      return r ? *r : Value();
    };
    // The start: kept just inside the length, clamped to it past the end.
    EXPECT_NEAR(options(Value{{"start", want * 0.999}})["start"].get<double>(), want * 0.999, 1e-9);
    EXPECT_NEAR(options(Value{{"start", want + 5}})["start"].get<double>(), want, want * 1e-6);
    // The end: a distance up to 0.01 pt short of the length, the path's end from there on.
    options(Value{{"start", 0}});
    EXPECT_NEAR(options(Value{{"end", want - 0.02}})["end"].get<double>(), want - 0.02, 1e-9);
    EXPECT_TRUE(options(Value{{"end", want - 0.005}})["end"].is_null());
  }
}

}  // namespace
}  // namespace vt::engine
