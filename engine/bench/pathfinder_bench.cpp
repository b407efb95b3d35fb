// "object.pathfinder" "add" over 20, 200 and 400 overlapping random circles, beside GEOS's unary
// union of the same circles flattened at 0.01 pt (only the union is timed for GEOS; the command's
// figure holds everything it does: flattening, the union, recovering curves and orienting holes);
// and "object.makeCompoundPath" of 2,000 glyph-like outlines (a ring with a counter each).

#include "base/json.h"

#include <random>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "geom/bezpath.h"
#include "geom/shapes.h"

namespace vt::engine {
namespace {

using base::json::Value;

/// `n` circles of radius 20 with centres drawn uniformly over a 300 × 300 square (seeded).
std::vector<geom::PathData> circles(std::size_t n) {
  std::mt19937_64 rng(20261219);
  std::uniform_real_distribution<double> at(0.0, 300.0);
  std::vector<geom::PathData> out;
  for (std::size_t k = 0; k < n; ++k) {
    const double x = at(rng), y = at(rng);
    out.push_back(geom::shapes::ellipse({x - 20, y - 20, x + 20, y + 20}));
  }
  return out;
}

/// A session whose document holds one item per path on spread 0, all selected.
struct Desk {
  Session session;
  base::Shared<doc::Document> pristine;
  doc::Selection selection;
  explicit Desk(const std::vector<geom::PathData>& paths) {
    doc::Document d = kit::document("Pathfinder");
    std::vector<doc::ItemId> ids;
    for (const geom::PathData& p : paths) {
      doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::path, p);
      ids.push_back(item.id);
      d.spread_mut(0).items.emplace_back(std::move(item));
    }
    d.forget_item_index();
    session.add_document(DocState(std::move(d)));
    pristine = session.active()->doc;
    selection = doc::Selection::of_items(ids);
  }
  CmdResult run(std::string_view id, const Value& params) {
    session.active()->doc = pristine;
    session.active()->selection = selection;
    return session.execute(id, params);
  }
};

void BM_PathfinderAdd(benchmark::State& state) {
  Desk desk(circles(static_cast<std::size_t>(state.range(0))));
  const Value params{{"op", "add"}};
  for (auto _ : state) {
    const CmdResult r = desk.run("object.pathfinder", params);
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
}

void BM_GeosUnaryUnion(benchmark::State& state) {
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> polygons;
  for (const geom::PathData& c : circles(static_cast<std::size_t>(state.range(0)))) {
    std::vector<geom::Point> ring;
    geom::flatten(c.to_bezpath(), 0.01, [&](const geom::PathEl& el) {
      if (el.kind == geom::PathElKind::move_to || el.kind == geom::PathElKind::line_to) ring.push_back(el.p[0]);
    });
    if (ring.front() != ring.back()) ring.push_back(ring.front());
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, static_cast<unsigned>(ring.size()), 2);
    for (unsigned k = 0; k < ring.size(); ++k) GEOSCoordSeq_setXY_r(ctx, seq, k, ring[k].x, ring[k].y);
    polygons.push_back(GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq), nullptr, 0));
  }
  GEOSGeometry* all = GEOSGeom_createCollection_r(ctx, GEOS_GEOMETRYCOLLECTION, polygons.data(),
                                                  static_cast<unsigned>(polygons.size()));
  for (auto _ : state) {
    GEOSGeometry* u = GEOSUnaryUnion_r(ctx, all);
    benchmark::DoNotOptimize(u);
    GEOSGeom_destroy_r(ctx, u);
  }
  GEOSGeom_destroy_r(ctx, all);
  GEOS_finish_r(ctx);
}

void BM_MakeCompoundGlyphs(benchmark::State& state) {
  std::vector<geom::PathData> glyphs;
  for (int k = 0; k < 2000; ++k) {
    const double x = (k % 100) * 12.0, y = (k / 100) * 16.0;
    geom::PathData o = geom::shapes::ellipse({x, y, x + 10, y + 14});
    o.subpaths.push_back(geom::shapes::ellipse({x + 3, y + 3, x + 7, y + 11}).subpaths[0]);
    glyphs.push_back(std::move(o));
  }
  Desk desk(glyphs);
  for (auto _ : state) {
    const CmdResult r = desk.run("object.makeCompoundPath", Value::object());
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
}

BENCHMARK(BM_PathfinderAdd)->Arg(20)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosUnaryUnion)->Arg(20)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeCompoundGlyphs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
