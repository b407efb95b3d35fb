// The transform commands on random nested targets, checked by an independent computation in numpy
// (Debian's python3-numpy): rotated, mirrored, sheared and scaled parent groups beside a top-level
// box, every change measured on the spread.

#include "base/json.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "engine/cmd/object/transform.h"
#include "engine/tests/transform_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using transform_kit::Desk;

// Each case is recomputed from matrices and corner points alone. An item's own transform is
// multiplied by its parent's to reach the spread: P for the grouped member "m", nothing for the
// top-level "t". P is read once, so the check relies on the command leaving the group's transform
// alone. Rotate, shear and flip are rebuilt as a map about a point of the targets' joint box,
// numbered by rows: 5 is column 2, row 1, the middle of the right edge, and 9 is clamped to 8.
// Tolerances grow with the largest spread coordinate.
constexpr const char* k_oracle = R"PY(
import json, sys, math
import numpy as np

def mat(c):
    a, b, cc, d, e, f = c
    return np.array([[a, cc, e], [b, d, f], [0.0, 0.0, 1.0]])

def pts(m, path):
    p = np.array([[x, y, 1.0] for x, y in path]).T
    return (m @ p)[:2].T

def box(points):
    return points[:, 0].min(), points[:, 1].min(), points[:, 0].max(), points[:, 1].max()

def ref_point(r, k):
    k = min(k, 8)
    xs = [r[0], (r[0] + r[2]) / 2, r[2]]
    ys = [r[1], (r[1] + r[3]) / 2, r[3]]
    return xs[k % 3], ys[min(k // 3, 2)]

def tr(x, y):
    return np.array([[1.0, 0, x], [0, 1.0, y], [0, 0, 1.0]])

def close(a, b, scale=1.0):
    return np.allclose(a, b, rtol=1e-7, atol=1e-7 * max(1.0, scale))

def decomposition(l):
    q, r = np.linalg.qr(l)
    if r[0, 0] < 0:
        q[:, 0] *= -1; r[0, :] *= -1
    if np.linalg.det(q) < 0:
        q[:, 1] *= -1; r[1, :] *= -1
    sx, sy = r[0, 0], r[1, 1]
    return {"scaleX": sx * 100, "scaleY": sy * 100,
            "rotation": math.degrees(math.atan2(-q[1, 0], q[0, 0])),
            "shear": math.degrees(math.atan(r[0, 1] / sy))}

cases = json.load(open(sys.argv[1]))
fails = []
for n, c in enumerate(cases):
    P = mat(c["P"])
    before = {"m": P @ mat(c["Tm0"]), "t": mat(c["Tt0"])}
    after = {"m": P @ mat(c["Tm1"]), "t": mat(c["Tt1"])}
    paths0 = {"m": c["pm0"], "t": c["pt0"]}
    paths1 = {"m": c["pm1"], "t": c["pt1"]}
    cmd, params = c["cmd"], c["params"]
    spread0 = {k: pts(before[k], paths0[k]) for k in before}
    spread1 = {k: pts(after[k], paths1[k]) for k in after}
    size = max(np.abs(np.vstack(list(spread0.values()))).max(), 1.0)
    union = box(np.vstack([spread0[k] for k in c["targets"]]))
    if cmd in ("transform.rotate", "transform.shear", "transform.flip"):
        R = ref_point(union, params.get("ref", 4))
        if cmd == "transform.rotate":
            t = -math.radians(params["angle"])
            M = np.array([[math.cos(t), -math.sin(t), 0], [math.sin(t), math.cos(t), 0], [0, 0, 1.0]])
        elif cmd == "transform.shear":
            M = np.array([[1.0, math.tan(math.radians(params["angle"])), 0], [0, 1.0, 0], [0, 0, 1.0]])
        else:
            M = np.diag([1.0, -1.0, 1.0]) if params["axis"] == "vertical" else np.diag([-1.0, 1.0, 1.0])
        E = tr(*R) @ M @ tr(-R[0], -R[1])
        for k in c["targets"]:
            if not close(after[k], E @ before[k], size):
                fails.append((n, cmd, k, "spread transform"))
            # the reference point stays on the spread
            p = np.array([R[0], R[1], 1.0])
            if not close(after[k] @ np.linalg.solve(before[k], p), p, size):
                fails.append((n, cmd, k, "reference point moved"))
    elif cmd == "transform.clear":
        for k in c["targets"]:
            l = np.array(c["Tm1" if k == "m" else "Tt1"][:4])
            if not np.array_equal(l, [1.0, 0.0, 0.0, 1.0]):
                fails.append((n, cmd, k, "linear part not cleared"))
            c0, c1 = box(spread0[k]), box(spread1[k])
            if not close(np.array([(c0[0] + c0[2]) / 2, (c0[1] + c0[3]) / 2]),
                         np.array([(c1[0] + c1[2]) / 2, (c1[1] + c1[3]) / 2]), size):
                fails.append((n, cmd, k, "bounds centre moved"))
    elif cmd == "transform.resize":
        f, t = params["from"], params["to"]
        sx, sy = (t[2] - t[0]) / (f[2] - f[0]), (t[3] - t[1]) / (f[3] - f[1])
        M = np.array([[sx, 0, t[0] - sx * f[0]], [0, sy, t[1] - sy * f[1]], [0, 0, 1.0]])
        for k in c["targets"]:
            if not close(spread1[k], pts(M, spread0[k]), size * max(abs(sx), abs(sy))):
                fails.append((n, cmd, k, "points not mapped from onto to"))
            corner = pts(M, np.array([[f[0], f[1]]]))[0]
            if not close(corner, np.array([t[0], t[1]]), size):
                fails.append((n, cmd, k, "from corner not on to corner"))
    elif cmd == "transform.info":
        want = decomposition(before["m"][:2, :2])
        got = c["info"]
        for key in ("scaleX", "scaleY", "rotation", "shear"):
            if abs(got[key] - want[key]) > 2e-4 and abs(abs(got[key] - want[key]) - 360) > 2e-4:
                fails.append((n, cmd, key, got[key], want[key]))
print("checked", len(cases))
for f in fails:
    print("fail", f)
)PY";

// The order must match the unpacking in the program's `mat`, which puts a and b in the first
// column, c and d in the second, and e and f in the translation.
Value coeffs(const geom::Affine& m) { return Value::array({m.a, m.b, m.c, m.d, m.e, m.f}); }

// Takes the anchors of the first subpath in the item's own coordinates and ignores curve handles,
// which is enough for straight-sided boxes. Corners are recorded before and after a command
// because the program compares transform times path for a resize, whichever of the two took the
// change.
Value corners(const doc::Item& item) {
  Value out = Value::array();
  for (const auto& anchor : item.path.subpaths.at(0).anchors) out.push_back(Value::array({anchor.point.x, anchor.point.y}));
  return out;
}

// A point goes through the factors from right to left: scale, skew, rotation, then translation.
// Scale factors stay between 0.4 and 2.5 in size, so neither axis collapses and the program can
// solve against the matrix. `mirror` negates the y factor alone, for instance 1.5 to -1.5, which
// flips the handedness.
geom::Affine random_xf(std::mt19937_64& rng, bool mirror) {
  std::uniform_real_distribution<double> angle(-3.1, 3.1), scale(0.4, 2.5), shear(-0.6, 0.6), move(-200, 200);
  const double sy = mirror ? -scale(rng) : scale(rng);
  return geom::Affine::translate({move(rng), move(rng)}) * geom::Affine::rotate(angle(rng)) *
         geom::Affine::skew(shear(rng), 0) * geom::Affine::scale_non_uniform(scale(rng), sy);
}

// The engine runs every command first and the states before and after are recorded; numpy then
// judges them in one batch, so a single Python start serves all the cases.
TEST(TransformOracle, NestedTargetsAgainstNumpy) {
  // With a fixed seed one build draws the same cases on each run, so a case number in a failure
  // can be looked up again.
  std::mt19937_64 rng(20261219);
  const char* commands[] = {"transform.rotate", "transform.shear", "transform.flip", "transform.clear",
                            "transform.resize", "transform.info"};
  std::uniform_real_distribution<double> angle(-170, 170), move(-300, 300), size(20, 400);
  std::uniform_int_distribution<int> ref(0, 9), coin(0, 1);
  Value cases = Value::array();
  for (int n = 0; n < 240; ++n) {
    // Cycling by 6 gives each command 40 of the 240 cases; the divisor has to follow the length of
    // `commands`.
    const std::string cmd = commands[n % 6];
    // A new desk per case keeps a command from working on the result of an earlier one. Group and
    // member may each be mirrored, and with both mirrored the total has its handedness back.
    Desk desk(random_xf(rng, coin(rng) == 1), random_xf(rng, coin(rng) == 1), random_xf(rng, false));
    // The program compares the answer of transform.info with the member's values, so that command
    // gets the member as its single target.
    const bool mixed = cmd != "transform.info" && coin(rng) == 1;
    Value ids = mixed ? Value::array({desk.top.value, desk.member.value}) : Value::array({desk.member.value});
    // Names the same items as `ids` under the program's keys. The two must agree, since the joint
    // box and the checks per target are taken from this list.
    Value targets = mixed ? Value::array({"t", "m"}) : Value::array({"m"});
    Value params{{"ids", ids}};
    // A third of the range keeps a shear within about 57 degrees either way, clear of 90, where
    // the tangent grows without bound.
    if (cmd == "transform.rotate" || cmd == "transform.shear") params["angle"] = cmd == "transform.shear" ? angle(rng) / 3 : angle(rng);
    if (cmd == "transform.flip") params["axis"] = coin(rng) ? "vertical" : "horizontal";
    if (cmd == "transform.rotate" || cmd == "transform.shear" || cmd == "transform.flip") params["ref"] = ref(rng);
    if (cmd == "transform.resize") {
      std::vector<doc::ItemId> list{desk.member};
      if (mixed) list.push_back(desk.top);
      // Measured before the command runs, because `from` describes the box as it stands.
      const geom::Rect from = engine::cmd::object::union_bounds(desk.doc(), list);
      const double x = move(rng), y = move(rng);
      params["from"] = Value::array({from.x0, from.y0, from.x1, from.y1});
      // The right edge may fall to the left of x, which asks for a mirrored result: a box 100 wide
      // sent to 50 through -150 has a factor of -2. Sizes of at least 20 keep the target box from
      // collapsing.
      params["to"] = Value::array({x, y, x + size(rng) * (coin(rng) ? 1 : -1), y + size(rng)});
    }
    // The items are read from the live document, so this half of the record has to be filled
    // before `execute`.
    Value c{{"cmd", cmd}, {"params", params}, {"targets", targets}, {"P", coeffs(desk.item(desk.group).xf)},
            {"Tm0", coeffs(desk.item(desk.member).xf)}, {"Tt0", coeffs(desk.item(desk.top).xf)},
            {"pm0", corners(desk.item(desk.member))}, {"pt0", corners(desk.item(desk.top))}};
    auto result = desk.session.execute(cmd, params);
    ASSERT_TRUE(result) << cmd << ": " << result.error().text();
    // Stored for every command, though the program reads it just for transform.info.
    c["info"] = *result;
    c["Tm1"] = coeffs(desk.item(desk.member).xf);
    c["Tt1"] = coeffs(desk.item(desk.top).xf);
    c["pm1"] = corners(desk.item(desk.member));
    c["pt1"] = corners(desk.item(desk.top));
    cases.push_back(std::move(c));
  }
  const std::string out = transform_kit::numpy_oracle("vt_transform_oracle", k_oracle, cases);
  // Standard error is part of the output, so a missing numpy or a Python traceback fails here by
  // not beginning with the count. The number must equal the loop's bound.
  EXPECT_EQ(out.rfind("checked 240\n", 0), 0u) << out;
  EXPECT_EQ(out.find("fail"), std::string::npos) << out;
}

}  // namespace
}  // namespace vt::engine
