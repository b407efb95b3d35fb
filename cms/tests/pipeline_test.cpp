/*
 * Tests that colour pipelines are built, evaluated and optimised correctly, then checks the
 * arithmetic they rest on. Most tests list stages, pass them to `make`, and compare numbers from
 * `run` or the stage order from `kinds`. Optimising is checked in two ways: by which stages are
 * left, and by comparing results with an unoptimised copy on random colours. Expected error texts
 * are matched word for word, so rewording a message in the pipeline code breaks tests here.
 */
#include "cms/pipeline.h"

#include <cmath>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "cms/math.h"

namespace vt::cms {
namespace {

// The result is always 16 wide, the largest channel count a pipeline accepts, and starts at zero,
// so callers index only the channels they expect. A failed evaluation is recorded without stopping
// the test, and the array is still returned.
std::array<float, 16> run(const Pipeline& p, std::vector<float> in) {
  std::array<float, 16> out{};
  auto r = p.eval(in, out);
  EXPECT_TRUE(r) << (r ? "" : r.error().display());
  return out;
}

// A build failure is recorded with its message, and an empty pipeline is returned so that the
// caller can go on; later failures in the same test may then be mere consequences.
Pipeline make(std::size_t inputs, std::vector<Stage> stages) {
  auto p = Pipeline::create(inputs, std::move(stages));
  EXPECT_TRUE(p) << (p ? "" : p.error().display());
  return p ? std::move(*p) : Pipeline{};
}

std::vector<StageKind> kinds(const Pipeline& p) {
  std::vector<StageKind> k;
  for (const auto& s : p.stages()) k.push_back(s.kind);
  return k;
}

TEST(Pipeline, BuildErrors) {
  // Success becomes the text "ok", so a pipeline that builds when it should not shows up as a
  // plain string mismatch.
  auto msg = [](std::size_t inputs, std::vector<Stage> stages) {
    auto p = Pipeline::create(inputs, std::move(stages));
    return p ? std::string("ok") : p.error().display();
  };
  // The stage list is empty, so only the input count can be rejected; 17 and 0 lie just outside
  // the two ends of the range.
  EXPECT_EQ(msg(17, {}), "invalid argument: pipeline with 17 inputs (1 to 16)");
  EXPECT_EQ(msg(0, {}), "invalid argument: pipeline with 0 inputs (1 to 16)");
  // Rows come before columns: 3×2 needs 6 coefficients and gets 5, while the 3 offsets match the
  // rows.
  EXPECT_EQ(msg(3, {Stage::make_matrix({std::vector<double>(5), std::vector<double>(3), 3, 2})}),
            "invalid argument: 3×2 matrix stage with 5 coefficients and 3 offsets (1 to 16 rows and columns)");
  // Here 51 coefficients and 17 offsets do fit a 17×3 matrix, so the row limit alone causes the
  // error.
  EXPECT_EQ(msg(3, {Stage::make_matrix({std::vector<double>(17 * 3), std::vector<double>(17), 17, 3})}),
            "invalid argument: 17×3 matrix stage with 51 coefficients and 17 offsets (1 to 16 rows and columns)");
  // The first error wins.
  EXPECT_EQ(msg(3, {Stage::make_matrix({std::vector<double>(2), std::vector<double>(1), 1, 1}),
                    Stage::make_matrix({{}, {}, 0, 0})}),
            "invalid argument: 1×1 matrix stage with 2 coefficients and 1 offsets (1 to 16 rows and columns)");
}

TEST(Pipeline, TracksChannelCounts) {
  // Two grid points on each of four inputs make 16 nodes, and three outputs per node give the 48
  // values.
  auto clut = Clut::create({2, 2, 2, 2}, 3, std::vector<float>(48, 0.5f));
  ASSERT_TRUE(clut);
  const Pipeline p = make(4, {Stage::make_clut(std::move(*clut)),
                              Stage::make_curves({Curve::identity(), Curve::identity(), Curve::identity()})});
  // The table turns four channels into three and the curves keep them, so the count comes from the
  // stages, not from the 4 inputs.
  EXPECT_EQ(p.outputs(), 3u);
  // Lab and XYZ stages leave the count as it was, although they write three channels.
  EXPECT_EQ(make(1, {Stage::of(StageKind::lab_to_xyz)}).outputs(), 1u);
}

TEST(Pipeline, EvalChecksLengthsAndWritesOnlyItsOutputs) {
  const Pipeline p = make(3, {Stage::of(StageKind::clamp)});
  // The buffer is two longer than the pipeline needs, and its 9s reveal any write that should not
  // happen.
  std::vector<float> out(5, 9.0f);
  auto r = p.eval(std::vector<float>{0.1f, 0.2f}, out);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "invalid argument: pipeline input has 2 values, 3 needed");
  // A rejected call must leave the caller's buffer untouched.
  EXPECT_EQ(out[0], 9.0f);
  auto r2 = p.eval(std::vector<float>{0.1f, 0.2f, 0.3f}, std::span<float>(out.data(), 2));
  ASSERT_FALSE(r2);
  EXPECT_EQ(r2.error().message, "pipeline output has 2 values, 3 needed");
  // An output span longer than needed is accepted: -0.1 and 1.3 are clamped to 0 and 1, and the
  // last two 9s survive.
  ASSERT_TRUE(p.eval(std::vector<float>{-0.1f, 0.2f, 1.3f}, out));
  EXPECT_EQ(out, (std::vector<float>{0.0f, 0.2f, 1.0f, 9.0f, 9.0f}));
}

TEST(Pipeline, ConnectionSpaceStages) {
  struct Case {
    const char* name;
    StageKind kind;
    std::array<float, 3> in;
    std::array<float, 3> out;
    float tolerance;
  };
  // Expected values follow from the encodings. Version 4 decodes a* as 0.5 × 255 - 128 = -0.5.
  // Full scale in version 2 is 65535 / 256 - 128 = 127.99609375 for a* and b*, so 200 clamps to 1
  // on encoding. Full scale for XYZ is 65535 / 32768, just under 2.
  const Case cases[] = {
      {"Lab white to XYZ", StageKind::lab_to_xyz, {100, 0, 0}, {0.9642f, 1.0f, 0.8249f}, 1e-6f},
      {"XYZ white to Lab", StageKind::xyz_to_lab, {0.9642f, 1.0f, 0.8249f}, {100, 0, 0}, 1e-4f},
      {"negative X counts as 0", StageKind::xyz_to_lab, {-0.5f, 0.0f, 0.0f}, {0, 0, 0}, 1e-4f},
      {"v4 encode clamps", StageKind::lab_v4_encode, {100, 127, -128}, {1, 1, 0}, 1e-6f},
      {"v4 decode", StageKind::lab_v4_decode, {0.5f, 0.5f, 1.0f}, {50, -0.5f, 127}, 1e-5f},
      {"v2 decode", StageKind::lab_v2_decode, {1, 1, 1}, {100.390625f, 127.99609375f, 127.99609375f}, 1e-4f},
      {"v2 encode", StageKind::lab_v2_encode, {100.390625f, -128, 200}, {1, 0, 1}, 1e-6f},
      {"XYZ encode clamps", StageKind::xyz_encode, {2.5f, 1.0f, -1.0f}, {1, 1.0f / 1.999969482421875f, 0}, 1e-6f},
      {"XYZ decode", StageKind::xyz_decode, {1, 0.5f, 0}, {1.999969482421875f, 0.9999847412109375f, 0}, 1e-6f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = run(make(3, {Stage::of(c.kind)}), {c.in[0], c.in[1], c.in[2]});
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.out[i], c.tolerance) << i;
  }
  // The mid grey of L* 50 has Y of about 0.18419.
  EXPECT_NEAR(run(make(3, {Stage::of(StageKind::lab_to_xyz)}), {50, 0, 0})[1], 0.18419f, 1e-5f);
  // Clamping keeps NaN.
  EXPECT_TRUE(std::isnan(run(make(1, {Stage::of(StageKind::clamp)}), {std::nanf("")})[0]));
}

TEST(Pipeline, MatrixAndCurveStages) {
  // Two rows by three columns, coefficients stored row by row. An input of 1, 1, 1 gives 1 + 2 + 3
  // + 0.5 = 6.5 and 4 + 5 + 6 - 1 = 14; the gamma then squares only the first.
  MatrixStage m{{1, 2, 3, 4, 5, 6}, {0.5, -1}, 2, 3};
  const auto out = run(make(3, {Stage::make_matrix(m), Stage::make_curves({Curve::gamma(2.0), Curve::identity()})}),
                       {1, 1, 1});
  EXPECT_FLOAT_EQ(out[0], 6.5f * 6.5f);
  EXPECT_FLOAT_EQ(out[1], 14.0f);
  // Inverse curves through a table and a gamma.
  const auto inv = run(make(2, {Stage::make_inverse_curves({Curve::table({0.0f, 0.25f, 1.0f}), Curve::gamma(2.0)})}),
                       {0.25f, 0.25f});
  // The table's middle entry, at position 0.5, is 0.25, so its inverse takes 0.25 back to 0.5. The
  // gamma's inverse is the square root, also 0.5.
  EXPECT_FLOAT_EQ(inv[0], 0.5f);
  EXPECT_FLOAT_EQ(inv[1], 0.5f);
}

TEST(PipelineOptimize, CancelsInversePairsAndDropsIdentities) {
  struct Case {
    const char* name;
    std::vector<Stage> stages;
    std::vector<StageKind> left;
  };
  // These two matrices bracket the tolerance for an identity: offsets of 1e-13 count as zero, one
  // of 1e-9 must be kept.
  MatrixStage tiny_offsets{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1e-13, 0, -1e-13}, 3, 3};
  MatrixStage real_offset{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1e-9, 0, 0}, 3, 3};
  std::vector<Case> cases;
  cases.push_back({"Lab-XYZ pair", {Stage::of(StageKind::lab_to_xyz), Stage::of(StageKind::xyz_to_lab)}, {}});
  cases.push_back({"v2 pair clamps between, still cancels",
                   {Stage::of(StageKind::lab_v2_encode), Stage::of(StageKind::lab_v2_decode)}, {}});
  cases.push_back({"empty curves", {Stage::make_curves({})}, {}});
  cases.push_back({"near-unit gammas", {Stage::make_curves({Curve::gamma(1.0000000001), Curve::identity()})}, {}});
  // One curve that matters keeps the whole stage, identity neighbour included.
  cases.push_back({"one real gamma",
                   {Stage::make_curves({Curve::identity(), Curve::gamma(1.001)})},
                   {StageKind::curves}});
  cases.push_back({"identity with 1e-13 offsets", {Stage::make_matrix(tiny_offsets)}, {}});
  cases.push_back({"identity with 1e-9 offset", {Stage::make_matrix(real_offset)}, {StageKind::matrix}});
  cases.push_back({"clamp stays", {Stage::of(StageKind::clamp), Stage::of(StageKind::clamp)},
                   {StageKind::clamp, StageKind::clamp}});
  // The matrices become neighbours only once the pair between them is gone, so folding has to work
  // on what cancelling leaves.
  cases.push_back({"cancelled pair lets matrices meet",
                   {Stage::matrix3({{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}), Stage::of(StageKind::lab_to_xyz),
                    Stage::of(StageKind::xyz_to_lab), Stage::matrix3({{{1, 0, 0}, {0, 3, 0}, {0, 0, 1}}})},
                   {StageKind::matrix}});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pipeline p = make(3, std::move(c.stages));
    // Taken before optimising, because a pipeline left with no stages must still report its three
    // outputs.
    const std::size_t outputs = p.outputs();
    p.optimize();
    EXPECT_EQ(kinds(p), c.left);
    EXPECT_EQ(p.outputs(), outputs);
  }
}

TEST(PipelineOptimize, FoldsMatricesAsSecondTimesFirst) {
  const Matrix3 a{{{1, 2, 0}, {0, 1, 3}, {4, 0, 1}}};
  const Matrix3 b{{{0, 1, 0}, {2, 0, 1}, {1, 1, 1}}};
  // `ma` and `mb` hold the same numbers as `a` and `b`, flattened by row, with offsets added.
  MatrixStage ma{{1, 2, 0, 0, 1, 3, 4, 0, 1}, {0.1, 0.2, 0.3}, 3, 3};
  MatrixStage mb{{0, 1, 0, 2, 0, 1, 1, 1, 1}, {1, 2, 3}, 3, 3};
  Pipeline p = make(3, {Stage::make_matrix(ma), Stage::make_matrix(mb)});
  p.optimize();
  ASSERT_EQ(p.stages().size(), 1u);
  const MatrixStage& m = p.stages()[0].matrix;
  const Matrix3 ba = math::mul(b, a);
  // Small whole numbers multiply exactly in doubles, so equality is fair. The order shows: the
  // first row of b times a is 0, 1, 3, that of a times b is 4, 1, 2.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m.coefficients[r * 3 + c], ba[r][c]);
  // b times a's offsets plus b's offsets.
  EXPECT_DOUBLE_EQ(m.offsets[0], 0.2 + 1);
  // The second row of b is 2, 0, 1, so a's offsets contribute 2 × 0.1 + 0.3 before b's own 2.
  EXPECT_DOUBLE_EQ(m.offsets[1], 0.2 + 0.3 + 2);
  EXPECT_DOUBLE_EQ(m.offsets[2], 0.1 + 0.2 + 0.3 + 3);
}

// A realistic profile chain: device curves, matrix to XYZ, to Lab, back, another matrix, curves.
RC_GTEST_PROP(PipelineOptimize, KeepsResultsWithinToleranceOfTheUnoptimised, ()) {
  const Matrix3 to_xyz{{{0.4361, 0.3851, 0.1431}, {0.2225, 0.7169, 0.0606}, {0.0139, 0.0971, 0.7141}}};
  const Matrix3 adapt = math::bradford({0.9642, 1.0, 0.8249}, {0.9505, 1.0, 1.089});
  const Matrix3 back{{{3.1339, -1.6169, -0.4906}, {-0.9788, 1.9161, 0.0335}, {0.0719, -0.229, 1.4052}}};
  // Each output mixes two inputs, so a swapped channel would change the result; values stay within
  // 0 to 0.75.
  auto clut = Clut::sample({9, 9, 9}, 3, [](std::span<const float> in, std::span<float> out) {
    for (int k = 0; k < 3; ++k) out[k] = std::sqrt(std::max(0.0f, in[k])) * 0.5f + in[(k + 1) % 3] * 0.25f;
  });
  RC_ASSERT(clut.has_value());
  // Both conversion pairs can cancel, which brings three matrices together to fold, and the
  // identity curves can go. The clamp, table and inverse curves have to stay.
  std::vector<Stage> stages = {
      Stage::make_curves({Curve::gamma(2.2), Curve::parametric(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}),
                          Curve::identity()}),
      Stage::matrix3(to_xyz),
      Stage::of(StageKind::xyz_encode),
      Stage::of(StageKind::xyz_decode),
      Stage::of(StageKind::xyz_to_lab),
      Stage::of(StageKind::lab_to_xyz),
      Stage::matrix3(adapt),
      Stage::matrix3(back),
      Stage::make_curves({Curve::identity(), Curve::identity(), Curve::identity()}),
      Stage::of(StageKind::clamp),
      Stage::make_clut(std::move(*clut)),
      Stage::make_inverse_curves({Curve::gamma(1.8), Curve::table({0.0f, 0.2f, 0.7f, 1.0f}), Curve::gamma(1.0)}),
  };
  auto built = Pipeline::create(3, stages);
  RC_ASSERT(built.has_value());
  // Optimising works in place, so it is done on a copy and `built` remains the yardstick.
  Pipeline opt = *built;
  opt.optimize();
  RC_ASSERT(opt.stages().size() < built->stages().size());
  for (int n = 0; n < 20; ++n) {
    std::array<float, 3> in;
    // The upper bound of `inRange` is exclusive, so inputs run from 0 to 1 inclusive in steps of
    // 0.001.
    for (auto& v : in) v = static_cast<float>(*rc::gen::inRange(0, 1001)) / 1000.0f;
    std::array<float, 16> a{}, b{};
    built->run(in.data(), a.data());
    opt.run(in.data(), b.data());
    // The XYZ encode/decode pair clamps to the encodable range, which only the unoptimised
    // pipeline applies; inputs here stay inside it, so the two agree to float rounding.
    for (int k = 0; k < 3; ++k) RC_ASSERT(std::fabs(a[k] - b[k]) < 2e-4f);
  }
}

TEST(Math, ColourArithmetic) {
  const math::Vec3 d50{0.9642, 1.0, 0.8249};
  // A colour equal to the reference white must give L* 100 with no a* or b*.
  const auto lab = math::xyz_to_lab(d50, d50);
  EXPECT_NEAR(lab[0], 100.0, 1e-12);
  EXPECT_NEAR(lab[1], 0.0, 1e-12);
  EXPECT_NEAR(lab[2], 0.0, 1e-12);
  const Matrix3 same = math::bradford(d50, d50);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(same[r][c], r == c ? 1.0 : 0.0, 1e-12);
  // D65 to D50 as published for the Bradford transform.
  const Matrix3 d65_d50 = math::bradford({0.95047, 1.0, 1.08883}, {0.96422, 1.0, 0.82521});
  EXPECT_NEAR(d65_d50[0][0], 1.0478112, 1e-6);
  EXPECT_NEAR(d65_d50[0][1], 0.0228866, 1e-6);
  EXPECT_NEAR(d65_d50[2][2], 0.7521316, 1e-6);
  // Exact halves of a 1/65536 step round away from zero on both sides. For 0.3, 0.3 × 65536 =
  // 19660.8 rounds to 19661.
  EXPECT_EQ(math::s15f16_round(0.5 / 65536), 1.0 / 65536);
  EXPECT_EQ(math::s15f16_round(-0.5 / 65536), -1.0 / 65536);
  EXPECT_EQ(math::s15f16_round(0.3), 19661.0 / 65536);
}

}  // namespace
}  // namespace vt::cms
