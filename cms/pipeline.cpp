/*
 * Checks, runs and simplifies chains of colour stages. Pipeline::create follows the channel count
 * through the chain and rejects stages with bad shapes, so that run can work without checks. Each
 * evaluation copies the input into a fixed array of slots, lets apply_stage rewrite it stage by
 * stage and copies the final channels out. optimize shortens the chain by dropping, cancelling and
 * merging neighbours.
 */
#include "cms/pipeline.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace vt::cms {

Stage Stage::matrix3(const Matrix3& m) {
  MatrixStage s{{}, {0.0, 0.0, 0.0}, 3, 3};
  for (const auto& row : m) s.coefficients.insert(s.coefficients.end(), row.begin(), row.end());
  return make_matrix(std::move(s));
}

// Lookup tables are held by pointer, so a shared table matches at once and separate ones are
// compared by content. If only one side has a table the stages differ.
bool operator==(const Stage& a, const Stage& b) {
  if (a.kind != b.kind || a.curves != b.curves || a.matrix != b.matrix) return false;
  if (a.clut == b.clut) return true;
  return a.clut && b.clut && *a.clut == *b.clut;
}

CmsStatus Stage::check(const Stage& stage, std::size_t arriving) {
  constexpr std::size_t limit = Pipeline::max_channels;
  // Stages other than matrix and clut keep this count, so they pass when the arriving count is
  // valid.
  std::size_t outputs = arriving;
  if (stage.kind == StageKind::matrix) {
    const MatrixStage& m = stage.matrix;
    // Rows and columns are bounded before they are multiplied, so the product cannot overflow.
    if (m.rows < 1 || m.rows > limit || m.cols < 1 || m.cols > limit ||
        m.coefficients.size() != m.rows * m.cols || m.offsets.size() != m.rows)
      return std::unexpected(CmsError::invalid_argument(
          fmt::format("{}×{} matrix stage with {} coefficients and {} offsets (1 to {} rows and columns)", m.rows,
                      m.cols, m.coefficients.size(), m.offsets.size(), limit)));
    outputs = m.rows;
  } else if (stage.kind == StageKind::clut) {
    // A missing table counts as 0 outputs and fails the range test below, which is what lets
    // create dereference clut afterwards.
    outputs = stage.clut ? stage.clut->outputs() : 0;
  }
  if (outputs < 1 || outputs > limit)
    return std::unexpected(
        CmsError::invalid_argument(fmt::format("pipeline stage with {} outputs (1 to {})", outputs, limit)));
  return {};
}

CmsResult<Pipeline> Pipeline::create(std::size_t inputs, std::vector<Stage> stages) {
  if (inputs < 1 || inputs > max_channels)
    return std::unexpected(
        CmsError::invalid_argument(fmt::format("pipeline with {} inputs (1 to {})", inputs, max_channels)));
  std::size_t channels = inputs;
  for (const Stage& s : stages) {
    VT_CMS_TRY(Stage::check(s, channels));
    if (s.kind == StageKind::matrix) channels = s.matrix.rows;
    if (s.kind == StageKind::clut) channels = s.clut->outputs();
  }
  Pipeline p;
  p.stages_ = std::move(stages);
  p.inputs_ = inputs;
  p.outputs_ = channels;
  return p;
}

namespace {

using Slots = std::array<float, Pipeline::max_channels>;

constexpr float d50_x = 0.9642f;
constexpr float d50_z = 0.8249f;
constexpr float lab_v2_l = 100.390625f;      // 100 * 65535/65280
constexpr float lab_v2_ab = 255.99609375f;   // 65535/256
constexpr float xyz_scale = 1.999969482421875f;  // 65535/32768

// Below 0 gives 0, above 1 gives 1, NaN stays NaN.
float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

float lab_f(float ratio) { return ratio > lab_epsilon ? std::cbrt(ratio) : (ratio * lab_kappa + 16.0f) / 116.0f; }

void apply_curves(const std::vector<Curve>& curves, Slots& s, bool inverse) {
  // Slots beyond the last curve pass through unchanged.
  const std::size_t n = std::min(curves.size(), s.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Curve& c = curves[i];
    if (c.kind() == CurveKind::identity) continue;
    if (const auto* t = c.table_entries()) {
      s[i] = inverse ? curve::table_inverse(*t, s[i]) : curve::table_eval(*t, s[i]);
      continue;
    }
    // Curves without a table are computed in 64 bits and narrowed once at the end.
    const double v = static_cast<double>(s[i]);
    s[i] = static_cast<float>(inverse ? c.eval_inverse64(v) : c.eval64(v));
  }
}

}  // namespace

// Rewrites the slots in place and returns how many channels the next stage receives. Slots past
// that count may still hold older values.
std::size_t apply_stage(const Stage& st, Slots& s, std::size_t channels) {
  switch (st.kind) {
    case StageKind::curves: apply_curves(st.curves, s, false); return channels;
    case StageKind::inverse_curves: apply_curves(st.curves, s, true); return channels;
    case StageKind::matrix: {
      const MatrixStage& m = st.matrix;
      // Every row reads all the input channels, so the results are gathered apart and copied back
      // only when the last row is done.
      Slots out{};
      for (std::size_t r = 0; r < m.rows; ++r) {
        double sum = m.offsets[r];
        for (std::size_t c = 0; c < m.cols; ++c)
          sum += m.coefficients[r * m.cols + c] * static_cast<double>(s[c]);
        out[r] = static_cast<float>(sum);
      }
      std::copy_n(out.begin(), m.rows, s.begin());
      return m.rows;
    }
    case StageKind::clut: {
      // The lookup reads from a copy and writes to a separate array, so its output cannot disturb
      // inputs still in use.
      Slots in{};
      Slots out{};
      std::copy_n(s.begin(), channels, in.begin());
      st.clut->interp(std::span<const float>(in.data(), st.clut->inputs()), out);
      std::copy_n(out.begin(), st.clut->outputs(), s.begin());
      return st.clut->outputs();
    }
    case StageKind::lab_to_xyz: {
      const float fy = (s[0] + 16.0f) / 116.0f;
      const float fx = fy + s[1] / 500.0f;
      const float fz = fy - s[2] / 200.0f;
      s[0] = lab_ratio(fx) * d50_x;
      s[1] = lab_ratio(fy);
      s[2] = lab_ratio(fz) * d50_z;
      return 3;
    }
    case StageKind::xyz_to_lab: {
      // Negative values become 0, and so does NaN, because its comparison with 0 is false.
      auto non_negative = [](float v) { return v > 0.0f ? v : 0.0f; };
      // The D50 white gives ratios of 1 on all three axes, hence L* 100 with a* and b* 0.
      const float fx = lab_f(non_negative(s[0]) / d50_x);
      const float fy = lab_f(non_negative(s[1]));
      const float fz = lab_f(non_negative(s[2]) / d50_z);
      s[0] = 116.0f * fy - 16.0f;
      s[1] = 500.0f * (fx - fy);
      s[2] = 200.0f * (fy - fz);
      return 3;
    }
    case StageKind::lab_v4_decode:
      // Maps 0 to 1 onto L* 0 to 100 and a*, b* -128 to 127. A stored a* of 128/255 is neutral.
      s[0] = s[0] * 100.0f, s[1] = s[1] * 255.0f - 128.0f, s[2] = s[2] * 255.0f - 128.0f;
      return 3;
    case StageKind::lab_v4_encode:
      s[0] = clamp01(s[0] / 100.0f), s[1] = clamp01((s[1] + 128.0f) / 255.0f),
      s[2] = clamp01((s[2] + 128.0f) / 255.0f);
      return 3;
    case StageKind::lab_v2_decode:
      // The version 2 16-bit scale puts L* 100 at 65280, not 65535, and a neutral a* or b* at
      // 32768: 32768/65535 times 65535/256 is 128, less 128 is 0.
      s[0] = s[0] * lab_v2_l, s[1] = s[1] * lab_v2_ab - 128.0f, s[2] = s[2] * lab_v2_ab - 128.0f;
      return 3;
    case StageKind::lab_v2_encode:
      s[0] = clamp01(s[0] / lab_v2_l), s[1] = clamp01((s[1] + 128.0f) / lab_v2_ab),
      s[2] = clamp01((s[2] + 128.0f) / lab_v2_ab);
      return 3;
    case StageKind::xyz_decode:
      // A stored 32768/65535 becomes exactly 1.0 in this scale, which leaves room for values just
      // under 2.
      for (int i = 0; i < 3; ++i) s[i] *= xyz_scale;
      return 3;
    case StageKind::xyz_encode:
      for (int i = 0; i < 3; ++i) s[i] = clamp01(s[i] / xyz_scale);
      return 3;
    case StageKind::clamp:
      for (std::size_t i = 0; i < channels; ++i) s[i] = clamp01(s[i]);
      return channels;
  }
  return channels;
}

// Reads inputs_ floats and writes outputs_ floats without checking either buffer; eval does that
// for spans. The working slots are local and the input is copied before anything is written, so in
// and out may be the same buffer.
void Pipeline::run(const float* in, float* out) const {
  Slots s{};
  std::copy_n(in, inputs_, s.begin());
  std::size_t channels = inputs_;
  for (const Stage& st : stages_) channels = apply_stage(st, s, channels);
  std::copy_n(s.begin(), outputs_, out);
}

CmsStatus Pipeline::eval(std::span<const float> in, std::span<float> out) const {
  VT_CMS_TRY(check_len("pipeline input", in.size(), inputs_));
  VT_CMS_TRY(check_len("pipeline output", out.size(), outputs_));
  run(in.data(), out.data());
  return {};
}

namespace {

bool is_square3(const MatrixStage& m) {
  return m.rows == 3 && m.cols == 3 && m.coefficients.size() == 9 && m.offsets.size() == 3;
}

bool is_identity3(const MatrixStage& m) {
  if (!is_square3(m)) return false;
  // The tests are written as a negated less-than so that a NaN counts as a difference and the
  // matrix is kept.
  for (double o : m.offsets)
    if (!(std::fabs(o) < 1e-12)) return false;
  for (std::size_t i = 0; i < 9; ++i) {
    const double want = (i == 0 || i == 4 || i == 8) ? 1.0 : 0.0;
    if (!(std::fabs(m.coefficients[i] - want) < 1e-12)) return false;
  }
  return true;
}

// Either order of a pair matches, so encode then decode cancels as well as decode then encode.
bool cancels(StageKind a, StageKind b) {
  auto pair = [&](StageKind x, StageKind y) { return (a == x && b == y) || (a == y && b == x); };
  return pair(StageKind::lab_to_xyz, StageKind::xyz_to_lab) ||
         pair(StageKind::lab_v4_decode, StageKind::lab_v4_encode) ||
         pair(StageKind::lab_v2_decode, StageKind::lab_v2_encode) ||
         pair(StageKind::xyz_decode, StageKind::xyz_encode);
}

// C applied after L: coefficients C·L, offsets C·L.offsets + C.offsets.
MatrixStage merge3(const MatrixStage& l, const MatrixStage& c) {
  // On one channel, 2x + 1 followed by 3x + 4 gives 6x + 7: the second matrix scales the first
  // one's offset before adding its own.
  MatrixStage m{std::vector<double>(9), std::vector<double>(3), 3, 3};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t col = 0; col < 3; ++col) {
      double sum = 0.0;
      for (std::size_t k = 0; k < 3; ++k) sum += c.coefficients[r * 3 + k] * l.coefficients[k * 3 + col];
      m.coefficients[r * 3 + col] = sum;
    }
    double off = 0.0;
    for (std::size_t k = 0; k < 3; ++k) off += c.coefficients[r * 3 + k] * l.offsets[k];
    m.offsets[r] = off + c.offsets[r];
  }
  return m;
}

}  // namespace

// Goes through the stages once, using out as a stack. Since each stage meets the last one kept, a
// cancelled pair brings its outer neighbours together: matrix, xyz_to_lab, lab_to_xyz, matrix ends
// as one matrix. The stages removed here leave the channel count as it was, so outputs_ stays
// valid.
void Pipeline::optimize() {
  std::vector<Stage> out;
  out.reserve(stages_.size());
  for (Stage& st : stages_) {
    // 1. Curve stages that change nothing.
    if ((st.kind == StageKind::curves || st.kind == StageKind::inverse_curves) &&
        std::ranges::all_of(st.curves, [](const Curve& c) { return c.is_identity(); }))
      continue;
    // 2. A 3x3 identity matrix.
    if (st.kind == StageKind::matrix && is_identity3(st.matrix)) continue;
    // 3. Meeting the previous stage: inverse conversions cancel, 3x3 matrices fold.
    if (!out.empty()) {
      Stage& last = out.back();
      if (cancels(last.kind, st.kind)) {
        out.pop_back();
        continue;
      }
      if (last.kind == StageKind::matrix && st.kind == StageKind::matrix && is_square3(last.matrix) &&
          is_square3(st.matrix)) {
        // The earlier matrix goes first, since merge3 applies its second argument after its first.
        last.matrix = merge3(last.matrix, st.matrix);
        continue;
      }
    }
    // 4. Everything else stays.
    out.push_back(std::move(st));
  }
  // The loop has moved stages out of the old vector, so it must be replaced as a whole.
  stages_ = std::move(out);
}

}  // namespace vt::cms
