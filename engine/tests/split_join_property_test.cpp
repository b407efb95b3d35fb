#include "base/json.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "engine/tests/path_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using namespace path_kit;

geom::Point any_point() {
  return {*rc::gen::inRange(-1000, 1000) / 10.0, *rc::gen::inRange(-1000, 1000) / 10.0};
}

/// The largest distance from points along `from` to the nearest point of `to`.
double gap(const geom::PathData& from, const geom::PathData& to) {
  double worst = 0.0;
  for (const geom::SubPath& sub : from.subpaths)
    for (std::size_t s = 0; s < sub.segment_count(); ++s)
      for (int k = 0; k <= 20; ++k) worst = std::max(worst, to.nearest(sub.segment(s)->eval(k / 20.0))->distance);
  return worst;
}

// Cutting an open path at a point inside it and joining the two pieces again gives back the same
// outline, with one more anchor at the cut.
RC_GTEST_PROP(SplitJoin, CuttingAndJoiningKeepsTheOutline, ()) {
  const int n = *rc::gen::inRange(2, 7);
  geom::SubPath sub;
  for (int k = 0; k < n; ++k) {
    const geom::Point p = any_point();
    const bool curved = *rc::gen::arbitrary<bool>();
    sub.anchors.push_back(curved ? geom::Anchor::with_handles(p, any_point(), any_point()) : geom::Anchor::corner(p));
  }
  const geom::Affine xf{*rc::gen::inRange(1, 40) / 10.0, 0, *rc::gen::inRange(-10, 10) / 10.0, *rc::gen::inRange(1, 40) / 10.0,
                        *rc::gen::inRange(-50, 50) * 1.0, 0};
  Sheet s([&](Build& b) { b.put("p", path_item(b.d, {sub}, doc::Shape::path, xf)); });
  const geom::PathData before = s.item("p").path;
  const auto segment = static_cast<std::size_t>(*rc::gen::inRange(0, n - 1));
  const double t = *rc::gen::inRange(50, 950) / 1000.0;
  const geom::Point at = xf * sub.segment(segment)->eval(t);
  const CmdResult cut = s.session.execute("path.split", Value{{"id", s.id("p").value}, {"at", Value::array({at.x, at.y})}});
  // The nearest point may be an end where the curve passes near one; those are refused.
  if (!cut) {
    RC_ASSERT(cut.error().text() == "invalid parameters for `path.split`: that's an end point");
    return;
  }
  RC_ASSERT(cut->at("ids").size() == 2u);
  const CmdResult joined = s.session.execute("path.join", Value{{"ids", cut->at("ids")}});
  RC_ASSERT(joined.has_value());
  const geom::PathData& after = s.item("p").path;
  RC_ASSERT(after.subpaths.size() == 1u);
  RC_ASSERT(after.subpaths[0].anchors.size() <= before.subpaths[0].anchors.size() + 1);
  RC_ASSERT(gap(before, after) <= 1e-6);
  RC_ASSERT(gap(after, before) <= 1e-6);
}

}  // namespace
}  // namespace vt::engine
