// Alignment and distribution of nested targets, checked by an independent computation in numpy
// (Debian's python3-numpy): members of rotated, mirrored and scaled groups beside a top-level box
// must meet the reference on the spread and move there without turning or changing size.

#include "base/json.h"

#include <random>

#include <gtest/gtest.h>

#include "engine/cmd/object/transform.h"
#include "engine/tests/transform_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using transform_kit::Desk;

// Run as a script with the path of a JSON case file. Each target's path is carried to the spread
// as P times T, and its box is the minimum and maximum of the carried anchor points. The tolerance
// is 1e-7 of the largest starting coordinate, but at least 1e-7. Output is one "checked" line with
// the case count, then one "fail" line for each broken rule, led by the index of the case.
// Distribution is checked in order of the starting near edges: the first target stays and each
// following gap equals the spacing.
constexpr const char* k_oracle = R"PY(
import json, sys
import numpy as np

def mat(c):
    a, b, cc, d, e, f = c
    return np.array([[a, cc, e], [b, d, f], [0.0, 0.0, 1.0]])

def spread_points(item):
    m = mat(item["P"]) @ mat(item["T"])
    p = np.array([[x, y, 1.0] for x, y in item["path"]]).T
    return (m @ p)[:2].T

def box(points):
    return np.array([points[:, 0].min(), points[:, 1].min(), points[:, 0].max(), points[:, 1].max()])

cases = json.load(open(sys.argv[1]))
fails = []
for n, c in enumerate(cases):
    before = {k: spread_points(v) for k, v in c["before"].items()}
    after = {k: spread_points(v) for k, v in c["after"].items()}
    scale = max(1.0, max(np.abs(p).max() for p in before.values()))
    tol = 1e-7 * scale
    boxes = {k: box(v) for k, v in before.items()}
    # Every target moves by a translation on the spread: same shape, same turn.
    for k in c["targets"]:
        d = after[k] - before[k]
        if not np.allclose(d, d[0], atol=tol):
            fails.append((n, k, "not a translation on the spread"))
    if c["cmd"] == "object.align":
        union = np.array([min(boxes[k][0] for k in c["targets"]), min(boxes[k][1] for k in c["targets"]),
                          max(boxes[k][2] for k in c["targets"]), max(boxes[k][3] for k in c["targets"])])
        ref = union if c["to"] == "selection" else np.array(c["ref"])
        edge = c["edge"]
        for k in c["targets"]:
            b = box(after[k])
            want = {"left": (b[0], ref[0]), "right": (b[2], ref[2]), "top": (b[1], ref[1]), "bottom": (b[3], ref[3]),
                    "hcenter": ((b[0] + b[2]) / 2, (ref[0] + ref[2]) / 2),
                    "vcenter": ((b[1] + b[3]) / 2, (ref[1] + ref[3]) / 2)}[edge]
            if abs(want[0] - want[1]) > tol:
                fails.append((n, k, edge, "edge off the reference by", want[0] - want[1]))
            d = after[k][0] - before[k][0]
            across = d[1] if edge in ("left", "right", "hcenter") else d[0]
            if abs(across) > tol:
                fails.append((n, k, "moved across the axis", across))
    else:
        axis = 1 if c["vertical"] else 0
        order = sorted(c["targets"], key=lambda k: boxes[k][axis])
        first = box(after[order[0]])
        if abs(first[axis] - boxes[order[0]][axis]) > tol:
            fails.append((n, order[0], "the first entry moved"))
        for prev, k in zip(order, order[1:]):
            gap = box(after[k])[axis] - box(after[prev])[axis + 2]
            if abs(gap - c["spacing"]) > tol:
                fails.append((n, k, "gap", gap, c["spacing"]))
print("checked", len(cases))
for f in fails:
    print("fail", f)
)PY";

// The order a to f is a contract with the script's mat(), which unpacks six numbers by position
// and builds x = a·x + c·y + e.
Value coeffs(const geom::Affine& m) { return Value::array({m.a, m.b, m.c, m.d, m.e, m.f}); }

// Reads the document afresh, so it has to be called once before the command and once after it.
// Only the anchor points of the first subpath are recorded, without handles.
Value state(const Desk& desk, doc::ItemId id) {
  const doc::Item& item = desk.item(id);
  Value path = Value::array();
  for (const auto& anchor : item.path.subpaths.at(0).anchors) path.push_back(Value::array({anchor.point.x, anchor.point.y}));
  return Value{{"P", coeffs(desk.doc().parent_xf(*desk.doc().find(id)))}, {"T", coeffs(item.xf)}, {"path", path}};
}

/// A group transform that rotates, mirrors or scales (or all three) and moves.
geom::Affine group_xf(std::mt19937_64& rng, int kind) {
  // The scale range stays clear of zero, which would flatten the group and leave no way back from
  // spread to member coordinates.
  std::uniform_real_distribution<double> angle(-3.1, 3.1), scale(0.3, 3.0), move(-200, 200);
  geom::Affine m = geom::Affine::translate({move(rng), move(rng)});
  // The low three bits of kind choose the parts: 1 rotates, 2 mirrors, 4 scales, so 5 rotates and
  // scales and 7 does all three. Kind 0 scales too, otherwise it would be a plain move.
  if (kind & 1) m = m * geom::Affine::rotate(angle(rng));
  if (kind & 2) m = m * geom::Affine::scale_non_uniform(-1, 1);
  if (kind & 4 || kind == 0) m = m * geom::Affine::scale_non_uniform(scale(rng), scale(rng));
  return m;
}

TEST(AlignOracle, NestedTargetsMeetTheReferenceOnTheSpread) {
  // A fixed seed repeats the same cases from run to run, so a case index in the script's output
  // can be traced back to its inputs.
  std::mt19937_64 rng(20261219);
  const char* edges[] = {"left", "hcenter", "right", "top", "vcenter", "bottom"};
  const char* tos[] = {"selection", "page", "margins", "spread"};
  std::uniform_real_distribution<double> angle(-3.1, 3.1), move(-100, 100), spacing(-20, 40);
  std::uniform_int_distribution<int> pick(0, 1000), coin(0, 1);
  Value cases = Value::array();
  constexpr int k_cases = 320;
  for (int n = 0; n < k_cases; ++n) {
    // Over 320 cases each of the eight kinds comes up 40 times. Every fourth case distributes, 80
    // in all, and those have n % 8 equal to 3 or 7: rotated and mirrored groups, without and with
    // scaling.
    const int kind = n % 8;
    Desk desk(group_xf(rng, kind), geom::Affine::translate({move(rng), move(rng)}) * geom::Affine::rotate(angle(rng)),
              geom::Affine::translate({move(rng), move(rng)}));
    const bool align = n % 4 != 3;
    // Distribution needs two entries to have a gap, so it takes both targets. The coin is drawn
    // for alignment cases only.
    const bool mixed = !align || coin(rng) == 1;
    Value ids = mixed ? Value::array({desk.top.value, desk.member.value}) : Value::array({desk.member.value});
    Value targets = mixed ? Value::array({"t", "m"}) : Value::array({"m"});
    Value c{{"targets", targets}};
    Value params{{"ids", ids}};
    if (align) {
      const std::string edge = edges[pick(rng) % 6];
      // A lone target skips "selection", index 0, because the union would be its own box and it
      // would have nowhere to move. 1 + pick % 3 gives page, margins or spread.
      const std::string to = mixed ? tos[pick(rng) % 4] : tos[1 + pick(rng) % 3];
      params["edge"] = edge;
      params["to"] = to;
      const doc::Page& page = desk.doc().spreads->at(0)->pages.at(0);
      const geom::Rect ref = to == "margins" ? page.margin_rect() : to == "spread" ? desk.doc().spreads->at(0)->bounds()
                                                                                   : page.bounds();
      c["cmd"] = "object.align";
      c["edge"] = edge;
      c["to"] = to;
      // For "selection" this holds the page bounds, which the script ignores in favour of the
      // union of the starting boxes.
      c["ref"] = Value::array({ref.x0, ref.y0, ref.x1, ref.y1});
    } else {
      const bool vertical = coin(rng) == 1;
      // A negative gap asks for an overlap: with -20 the second box starts 20 before the first one
      // ends.
      const double gap = spacing(rng);
      params["axis"] = vertical ? "vertical" : "horizontal";
      params["spacing"] = gap;
      c["cmd"] = "object.distribute";
      c["vertical"] = vertical;
      c["spacing"] = gap;
    }
    c["before"] = Value{{"t", state(desk, desk.top)}, {"m", state(desk, desk.member)}};
    auto result = desk.session.execute(c["cmd"].get<std::string>(), params);
    // A refused command ends the test here, before the script is run.
    ASSERT_TRUE(result) << result.error().text();
    c["after"] = Value{{"t", state(desk, desk.top)}, {"m", state(desk, desk.member)}};
    cases.push_back(std::move(c));
  }
  const std::string out = transform_kit::numpy_oracle("vt_align_oracle", k_oracle, cases);
  // Searching backwards from position 0 makes this a prefix test. It also catches a script that
  // stopped early, whose output would hold no "fail" either.
  EXPECT_EQ(out.rfind("checked " + std::to_string(k_cases) + "\n", 0), 0u) << out;
  EXPECT_EQ(out.find("fail"), std::string::npos) << out;
}

}  // namespace
}  // namespace vt::engine
