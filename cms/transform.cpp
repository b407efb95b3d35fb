/*
 * Turns a colour pipeline into tables that convert pixels quickly and runs them over byte or float
 * buffers. from_pipeline peels output curves and a closing XYZ-to-Lab step off the end, then fits
 * what is left to a shaper (curves and matrix), a sampled table or, failing both, the exact
 * pipeline. The core's result passes through the same tail and output curves in reverse order of
 * peeling, so finish_tail, emit and emit_vec must agree. The byte tables are derived from the core
 * and the recorded white, so prepare_bytes has to run again after either changes. The convert
 * methods check the buffers, split the pixels into chunks and only read this state.
 */
#include "cms/transform.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <fmt/format.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "base/numeric.h"

namespace vt::cms {

namespace {

using Slots = std::array<float, 16>;

// Without branches, which noise would mispredict; NaN gives 0 (the SSE maximum returns its second
// operand when either is NaN).
inline float clamp01(float x) {
#if defined(__SSE2__)
  // x has to stay the first operand of the maximum. Swapped, a NaN would survive it, and the
  // minimum would then return its own second operand, turning NaN into 1 instead of 0.
  return _mm_cvtss_f32(_mm_min_ss(_mm_max_ss(_mm_set_ss(x), _mm_setzero_ps()), _mm_set_ss(1.0f)));
#else
  return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
#endif
}

// Adding 0.5 before truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives
// 255.5, cut to 255. The clamp comes first because converting an out-of-range float or NaN to int
// is undefined.
inline std::uint8_t to_byte(float x) { return static_cast<std::uint8_t>(static_cast<int>(clamp01(x) * 255.0f + 0.5f)); }

// x clamped to lo..hi, NaN giving lo.
inline float clamp_to(float x, float lo, float hi) {
#if defined(__SSE2__)
  return _mm_cvtss_f32(_mm_min_ss(_mm_max_ss(_mm_set_ss(x), _mm_set_ss(lo)), _mm_set_ss(hi)));
#else
  return x > lo ? (x < hi ? x : hi) : lo;
#endif
}

#if defined(__SSE2__)
// XYZ to encoded Lab for 8-bit results, lab_f_bytes on three lanes at once.
inline __m128 lab_bytes_vec(__m128 xyz, bool v2) {
  // Ratios to the white point. The fourth lane is divided by 1 and carries no colour.
  const __m128 r = _mm_mul_ps(xyz, _mm_setr_ps(1.0f / 0.9642f, 1.0f, 1.0f / 0.8249f, 1.0f));
  // Raising the lanes to lab_epsilon keeps zero, negative numbers and NaN out of the bit trick and
  // the division below. Lanes raised this way are replaced by the straight segment later.
  const __m128 pos = _mm_max_ps(r, _mm_set1_ps(lab_epsilon));
  // The first guess: the float's bits divided by three, plus the bits of the exponent's bias.
  const __m128 third = _mm_mul_ps(_mm_cvtepi32_ps(_mm_castps_si128(pos)), _mm_set1_ps(1.0f / 3.0f));
  __m128 y = _mm_castsi128_ps(_mm_add_epi32(_mm_cvttps_epi32(third), _mm_set1_epi32(709921077)));
  for (int step = 0; step < 2; ++step)
    y = _mm_mul_ps(_mm_add_ps(_mm_add_ps(y, y), _mm_div_ps(pos, _mm_mul_ps(y, y))), _mm_set1_ps(1.0f / 3.0f));
  // The straight segment near black. Negative ratios and NaN count as 0 and give 16/116, which the
  // L* formula turns into 0.
  const __m128 lin = _mm_div_ps(_mm_add_ps(_mm_mul_ps(_mm_max_ps(r, _mm_setzero_ps()), _mm_set1_ps(lab_kappa)),
                                           _mm_set1_ps(16.0f)),
                                _mm_set1_ps(116.0f));
  // A lane-by-lane choice without branches: the mask is all ones where the cube root holds and
  // zero elsewhere. NaN compares false and so takes the straight segment.
  const __m128 cube = _mm_cmpgt_ps(r, _mm_set1_ps(lab_epsilon));
  const __m128 f = _mm_or_ps(_mm_and_ps(cube, y), _mm_andnot_ps(cube, lin));
  // (fx, fy, fz) to (116 fy - 16, 500 (fx - fy), 200 (fy - fz)), then the encoding.
  const __m128 fy = _mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 1, 1, 1));
  const __m128 first = _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 1, 1, 0));   // fx, fy, fy
  const __m128 second = _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 2, 1, 1));  // fy, fy, fz
  const __m128 diff = _mm_sub_ps(first, second);                         // fx - fy, 0, fy - fz
  // Lane 1 of diff is 0, so 116 fy can be added there without disturbing the a and b lanes.
  const __m128 lab = _mm_add_ps(_mm_mul_ps(diff, _mm_setr_ps(500.0f, 0.0f, 200.0f, 0.0f)),
                                _mm_mul_ps(fy, _mm_setr_ps(0.0f, 116.0f, 0.0f, 0.0f)));
  // lab = (a, L + 16, b): shuffle to (L + 16, a, b) and encode.
  const __m128 ordered = _mm_shuffle_ps(lab, lab, _MM_SHUFFLE(3, 2, 0, 1));
  // The two decodings differ just in scale. L* of 100 encodes as 1.0 in v4, but as 100 /
  // 100.390625 = 0.99611 in v2, which is byte 254.
  const float l_scale = v2 ? 100.390625f : 100.0f, ab_scale = v2 ? 255.99609375f : 255.0f;
  return _mm_div_ps(_mm_add_ps(ordered, _mm_setr_ps(-16.0f, 128.0f, 128.0f, 0.0f)),
                    _mm_setr_ps(l_scale, ab_scale, ab_scale, 1.0f));
}
#endif

// The Lab companding function for 8-bit results: a cube root from a bit-level first guess and two
// Newton steps (relative error about 1e-5, a hundredth of an 8-bit step of L*).
inline float lab_f_bytes(float ratio) {
  // Written as a negated test so that NaN comes here too instead of reaching the bit trick. Zero
  // and negative ratios give 16/116, which means L* of 0.
  if (!(ratio > lab_epsilon)) return (std::max(ratio, 0.0f) * lab_kappa + 16.0f) / 116.0f;
  // For a ratio of 1 the bits 1065353216 become 355117738 + 709921077 = 1065038815, which reads
  // back as about 0.9813. The first Newton step brings that to about 1.00036, the second to within
  // about 1e-7 of 1. Each step roughly squares the relative error, so dropping one would be
  // visible.
  float y = std::bit_cast<float>(std::bit_cast<std::uint32_t>(ratio) / 3u + 709921077u);
  y = (2.0f * y + ratio / (y * y)) * (1.0f / 3.0f);
  y = (2.0f * y + ratio / (y * y)) * (1.0f / 3.0f);
  return y;
}

// The output cell of a value: its clamped float's exponent and top nine mantissa bits, counted
// from 2^-24 (cell 0 holds everything below); 1.0 is the last cell.
constexpr std::uint32_t first_cell_bits = 103u << 9;
// 103 is the exponent field of 2^-24, so that value lands in cell 0. Each halving of x spans 512
// cells: 0.5 gives (126 - 103) * 512 = 11776 and 1.0 gives 24 * 512 = 12288. Cells therefore stay
// fine in proportion to the value, which keeps dark tones accurate. NaN takes the lower bound and
// cell 0.
inline std::size_t out_cell(float x) {
  return (std::bit_cast<std::uint32_t>(clamp_to(x, 0x1p-24f, 1.0f)) >> 14) - first_cell_bits;
}
// The reverse of out_cell: puts the bits back and sets the highest of the 14 dropped ones, which
// is half a cell. For the last cell, 12288, this gives about 1.00098, so callers must limit the
// result to 1.
float cell_middle(std::size_t cell) {
  return std::bit_cast<float>(((static_cast<std::uint32_t>(cell) + first_cell_bits) << 14) | (1u << 13));
}

// The grid a pipeline with lookup tables is sampled on, by input count; none past 4 inputs.
std::optional<std::vector<std::uint32_t>> sampling_grid(std::size_t inputs) {
  // Nodes multiply with the inputs: three inputs at 33 make 35937 nodes, and four at 17 make
  // 83521. With no grid the caller stays with the exact pipeline.
  switch (inputs) {
    case 1: return std::vector<std::uint32_t>{4096};
    case 2: return std::vector<std::uint32_t>(2, 33);
    case 3: return std::vector<std::uint32_t>(3, 33);
    case 4: return std::vector<std::uint32_t>(4, 17);
    default: return std::nullopt;
  }
}

// A Lab decoding followed by the step to XYZ: the start of every Lab-input pipeline without tables.
bool lab_input(const std::vector<Stage>& stages) {
  // The size test comes first so that the two stage reads are in range.
  return stages.size() >= 2 &&
         (stages[0].kind == StageKind::lab_v4_decode || stages[0].kind == StageKind::lab_v2_decode) &&
         stages[1].kind == StageKind::lab_to_xyz;
}

}  // namespace

// Works from the back of the stage list to the front: output curves, then the Lab tail, then the
// core. A stage list that Pipeline::create rejects is returned as an error, while a table that
// cannot be sampled merely leaves the exact form in use.
CmsResult<Transform> Transform::from_pipeline(Pipeline pipeline, TransformOptions options) {
  // 1. The optimised pipeline is the exact form.
  pipeline.optimize();
  Transform t;
  t.inputs_ = pipeline.inputs();
  t.outputs_ = pipeline.outputs();
  t.options_ = options;
  // A separate copy of the stages, cut down below for the fast form, while pipeline_ keeps the
  // full list for exact(). The copy and the channel counts must be taken before the pipeline is
  // moved from.
  std::vector<Stage> stages = pipeline.stages();
  t.pipeline_ = std::move(pipeline);

  // 2-3. Final inverse curves become output tables on a fourth-power grid.
  if (!stages.empty() && stages.back().kind == StageKind::inverse_curves &&
      stages.back().curves.size() == t.outputs_) {
    for (const Curve& c : stages.back().curves) {
      // Built once per curve and then evaluated for every entry of both tables.
      const CurveInverter inv = c.inverse64_many();
      std::array<float, 4096> table{};
      for (std::size_t k = 0; k < table.size(); ++k) {
        // Entry k holds the inverse at (k / 4095)^4, which crowds the entries towards black, where
        // inverse curves tend to be steep. Entry 2048 stands for about 0.0626, so half the table
        // serves the lowest sixteenth of the range. finish has to undo this with two square roots.
        const double x = std::pow(static_cast<double>(k) / 4095.0, 4.0);
        table[k] = static_cast<float>(base::clamp_num(inv.eval(x), 0.0, 1.0));
      }
      // post_ and out_bytes_ grow together, one entry per output in channel order, since both are
      // later indexed by output.
      t.post_.push_back(table);
      // The 8-bit results of each output cell, from the exact inverse at the cell's middle.
      auto& bytes = t.out_bytes_.emplace_back();
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Cell 0 takes the inverse at exactly 0, so that black is not lifted by a cell middle. The
        // minimum brings the last cell's middle back to 1.
        const double x = i == 0 ? 0.0 : std::min(1.0, static_cast<double>(cell_middle(i)));
        bytes[i] = to_byte(static_cast<float>(base::clamp_num(inv.eval(x), 0.0, 1.0)));
      }
    }
    // The curves now live in the tables, so leaving the stage would apply them twice. A clamp
    // right before them goes too, as finish and out_cell limit their own input.
    stages.pop_back();
    if (!stages.empty() && stages.back().kind == StageKind::clamp) stages.pop_back();
  }

  // A final step from XYZ to Lab (with what follows it, when that holds no table) runs per colour
  // after the fast form: sampled through the cube root, deep shadows would come out far too dark.
  const auto to_lab = std::ranges::find_if(stages.rbegin(), stages.rend(),
                                           [](const Stage& s) { return s.kind == StageKind::xyz_to_lab; });
  // The search runs backwards and finds the last such step. The second test looks at the stages
  // after it and leaves the list whole if one of them is a table.
  if (to_lab != stages.rend() &&
      std::none_of(stages.rbegin(), to_lab, [](const Stage& s) { return s.kind == StageKind::clut; })) {
    // The base of a reverse iterator points one past its element, hence the minus one. The tail is
    // copied before the erase, which invalidates first.
    const auto first = to_lab.base() - 1;
    std::vector<Stage> tail(first, stages.end());
    stages.erase(first, stages.end());
    // Built for its output count, which the tail needs as its input count, and to catch a bad
    // split before anything is sampled.
    auto pre = Pipeline::create(t.inputs_, stages);
    if (!pre) return std::unexpected(std::move(pre.error()));
    auto tail_pipe = Pipeline::create(pre->outputs(), std::move(tail));
    if (!tail_pipe) return std::unexpected(std::move(tail_pipe.error()));
    t.tail_ = std::move(*tail_pipe);
    const auto& ts = t.tail_->stages();
    // Exactly two stages, the Lab step and an encoding, can use the arithmetic in emit and
    // lab_bytes_vec. A longer or different tail leaves lab_tail_ alone and runs as a pipeline.
    if (ts.size() == 2 && (ts[1].kind == StageKind::lab_v4_encode || ts[1].kind == StageKind::lab_v2_encode))
      t.lab_tail_ = ts[1].kind == StageKind::lab_v4_encode ? 4 : 2;
  }

  // 4. What remains, as a pipeline of its own.
  auto rest = Pipeline::create(t.inputs_, stages);
  if (!rest) return std::unexpected(std::move(rest.error()));

  // 5. The fast form.
  auto curves_per_input = [&](const Stage& s) { return s.kind == StageKind::curves && s.curves.size() == t.inputs_; };
  // Both point into stages, so the list must not change until their contents have been copied into
  // the shaper below.
  const Stage* curves = nullptr;
  const Stage* matrix = nullptr;
  // Nothing left means a shaper with neither curves nor matrix, which hands its input straight to
  // the tail and the output curves.
  if (stages.empty()) {
    t.core_ = CoreKind::shaper;
  } else if (stages.size() == 1 && curves_per_input(stages[0])) {
    t.core_ = CoreKind::shaper, curves = &stages[0];
  } else if (stages.size() == 1 && stages[0].kind == StageKind::matrix) {
    t.core_ = CoreKind::shaper, matrix = &stages[0];
  } else if (stages.size() == 2 && curves_per_input(stages[0]) && stages[1].kind == StageKind::matrix) {
    t.core_ = CoreKind::shaper, curves = &stages[0], matrix = &stages[1];
  } else if (lab_input(stages) && (stages.size() == 2 || (stages.size() == 3 && stages[2].kind == StageKind::matrix))) {
    t.core_ = CoreKind::shaper, matrix = stages.size() == 3 ? &stages[2] : nullptr;
    // The two-stage head serves float input in fast(). Byte input uses the tables filled below and
    // does not run it.
    auto head = Pipeline::create(3, {stages[0], stages[1]});
    if (!head) return std::unexpected(std::move(head.error()));
    Shaper& s = t.shaper_;
    s.lab_head = std::move(*head);
    // The decoding stage's arithmetic, on each byte.
    const bool v2 = stages[0].kind == StageKind::lab_v2_decode;
    const float l_scale = v2 ? 100.390625f : 100.0f, ab_scale = v2 ? 255.99609375f : 255.0f;
    for (std::size_t v = 0; v < 256; ++v) {
      const float x = static_cast<float>(v) / 255.0f;
      // Stores the terms of the Lab formulas so that fx = fy + a/500 and fz = fy - b/200 cost one
      // addition each; the third table is negated for that. In v4, byte 255 of L gives (100 + 16)
      // / 116 = 1, and byte 128 of a or b gives 0.
      s.lab_bytes[0][v] = (x * l_scale + 16.0f) / 116.0f;
      s.lab_bytes[1][v] = (x * ab_scale - 128.0f) / 500.0f;
      s.lab_bytes[2][v] = -((x * ab_scale - 128.0f) / 200.0f);
    }
  } else {
    // Every other pipeline is sampled too, tables or not: Lab input through the exact pipeline
    // per pixel would cost more than the table's interpolation error is worth.
    t.core_ = CoreKind::exact;
    // CoreKind::exact stands until the sampling succeeds, so a missing grid or a failed table
    // needs no handling of its own.
    if (auto grid = sampling_grid(t.inputs_)) {
      const Pipeline& p = *rest;
      // Samples what is left after peeling, not the whole pipeline: the steep output curves and
      // the Lab step stay outside the table and its interpolation.
      auto table = Clut::sample(std::move(*grid), p.outputs(), [&](std::span<const float> in, std::span<float> out) {
        Slots o{};
        p.run(in.data(), o.data());
        std::copy_n(o.begin(), out.size(), out.begin());
      });
      if (table) {
        t.core_ = CoreKind::sampled;
        t.sampled_ = std::make_shared<Clut>(std::move(*table));
      }
    }
  }
  // exact() runs the full pipeline_, which still contains the Lab step, so a separate tail has no
  // place beside it.
  if (t.core_ == CoreKind::exact) t.tail_.reset(), t.lab_tail_ = 0;

  if (t.core_ == CoreKind::shaper) {
    Shaper& s = t.shaper_;
    if (curves) {
      for (const Curve& c : curves->curves) {
        std::array<float, 256> bytes{};
        // Bytes index this table directly, so they get the curve without interpolation. Floats use
        // the finer one.
        for (std::size_t j = 0; j < 256; ++j) bytes[j] = static_cast<float>(c.eval64(static_cast<double>(j) / 255.0));
        s.byte_tables.push_back(bytes);
        // 4096 segments need 4097 points: an input of 1.0 falls in segment 4095 and reads entry
        // 4096.
        std::vector<float> fine(4097);
        for (std::size_t i = 0; i < fine.size(); ++i) fine[i] = static_cast<float>(c.eval64(static_cast<double>(i) / 4096.0));
        s.fine_tables.push_back(std::move(fine));
      }
    }
    if (matrix) {
      const MatrixStage& m = matrix->matrix;
      s.has_matrix = true;
      s.rows = m.rows, s.cols = m.cols;
      for (double v : m.coefficients) s.coefficients.push_back(static_cast<float>(v));
      for (double v : m.offsets) s.offsets.push_back(static_cast<float>(v));
    }
  }

  // The 8-bit shaper of three curves and a 3x3 matrix: each input's byte times its matrix column,
  // four floats an entry, then the offsets.
  if (t.core_ == CoreKind::shaper && t.shaper_.has_matrix && t.shaper_.rows == 3 && t.shaper_.cols == 3 &&
      t.inputs_ == 3 && !t.shaper_.lab_head) {
    // Entry 256 * i + v is input i at byte v, so byte 10 of the second input is entry 266, and the
    // offsets sit last at entry 768. A pixel is then the sum of four entries. Lab input is left
    // out because its X and Z depend on two bytes together, not on a sum of one term per byte.
    const Shaper& s = t.shaper_;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t v = 0; v < 256; ++v) {
        // No byte tables means the pipeline had no curve stage, and the byte is just scaled to
        // 0..1.
        const float x = s.byte_tables.empty() ? static_cast<float>(v) / 255.0f : s.byte_tables[i][v];
        t.shaper_cols_.push_back({s.coefficients[i] * x, s.coefficients[3 + i] * x, s.coefficients[6 + i] * x, 0.0f});
      }
    t.shaper_cols_.push_back({s.offsets[0], s.offsets[1], s.offsets[2], 0.0f});
  }

  // 6. Byte index tables of a sampled table with two or more inputs.
  if (t.core_ == CoreKind::sampled && t.inputs_ >= 2) {
    // Saves the per-pixel work of finding a cell. A single input is left out, since prepare_bytes
    // tabulates its 256 results outright.
    const Clut& c = *t.sampled_;
    for (std::size_t d = 0; d < c.inputs(); ++d) {
      const std::uint32_t g = c.grid()[d];
      std::array<ByteIndex, 256> index{};
      for (std::size_t v = 0; v < 256; ++v) {
        const float x = static_cast<float>(v) / 255.0f * static_cast<float>(g - 1);
        // The limit g - 2 leaves a next node to interpolate towards. On a grid of 33, byte 128
        // gives x = 16.063, cell 16 and fraction 0.063; byte 255 gives x = 32, which becomes cell
        // 31 with fraction 1. Offsets are already multiplied by the stride, so a pixel's node is
        // their plain sum.
        const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(x), g - 2);
        index[v] = {static_cast<std::uint32_t>(i * c.strides()[d]), x - static_cast<float>(i)};
      }
      t.byte_index_.push_back(index);
    }
  }
  // Has to come last, as it reads the core, the sampled table and the pipeline.
  t.prepare_bytes();
  return t;
}

// Falls back to the full pipeline. The tail goes along with the table, and core_ is set before
// prepare_bytes so that the padded copy is emptied and not rebuilt.
void Transform::drop_sampled() {
  core_ = CoreKind::exact;
  sampled_.reset(), tail_.reset(), lab_tail_ = 0;
  byte_index_.clear();
  prepare_bytes();
}

// Clears and rebuilds what depends on core_, sampled_ and white_, so it can be called repeatedly.
void Transform::prepare_bytes() {
  // Three-output tables once more with a fourth, unused sample a node, so that a node is one load.
  padded_.clear();
  if (core_ == CoreKind::sampled && inputs_ == 3 && outputs_ == 3) {
    const auto& from = sampled_->samples();
    // The node at offset 3n moves to 4n. Without the padding, a four-float load at the last node
    // would also read past the end of the samples.
    padded_.resize(from.size() / 3 * 4);
    for (std::size_t n = 0; n < from.size() / 3; ++n) std::copy_n(&from[n * 3], 3, &padded_[n * 4]);
  }
  byte_lut_.clear();
  // One input byte has 256 possible values, so the exact form runs once for each here and run_u8
  // becomes a lookup. Going through exact() also brings the recorded white into the table.
  if (inputs_ != 1) return;
  byte_lut_.resize(256 * outputs_);
  for (std::size_t v = 0; v < 256; ++v) {
    Slots in{}, out{};
    in[0] = static_cast<float>(v) / 255.0f;
    exact(in.data(), out.data());
    for (std::size_t o = 0; o < outputs_; ++o) byte_lut_[v * outputs_ + o] = to_byte(out[o]);
  }
}

// Compares floats for equality on purpose: just the recorded white is replaced, and neighbouring
// colours keep their converted values.
bool Transform::white_hit(const float* in) const {
  if (!white_ || white_->source.size() != inputs_) return false;
  for (std::size_t i = 0; i < inputs_; ++i)
    if (in[i] != white_->source[i]) return false;
  return true;
}

// The reference result, used for eval, for floats when exact_float is set, and for the
// single-input byte table. The white is looked up first, so it overrides the pipeline.
void Transform::exact(const float* in, float* out) const {
  if (white_hit(in)) {
    std::copy_n(white_->destination.begin(), outputs_, out);
    return;
  }
  pipeline_.run(in, out);
}

// in and out must be different arrays, because later rows still read the inputs after earlier rows
// have been written. Coefficients are stored row by row.
void Transform::apply_matrix(const float* in, float* out) const {
  const Shaper& s = shaper_;
  if (!s.has_matrix) {
    std::copy_n(in, inputs_, out);
    return;
  }
  for (std::size_t r = 0; r < s.rows; ++r) {
    float sum = s.offsets[r];
    for (std::size_t c = 0; c < s.cols; ++c) sum += s.coefficients[r * s.cols + c] * in[c];
    out[r] = sum;
  }
}

// Looks up the output curves on their fourth-power grid. An input of 0.0625 has fourth root 0.5,
// so t = 2047.5 and the result is halfway between entries 2047 and 2048. An input of 1 gives t =
// 4095, which the limit turns into segment 4094 with fraction 1. Without curves the values pass
// unclamped.
void Transform::finish(const float* in, float* out) const {
  if (post_.empty()) {
    std::copy_n(in, outputs_, out);
    return;
  }
  for (std::size_t k = 0; k < outputs_; ++k) {
    const float t = std::sqrt(std::sqrt(clamp01(in[k]))) * 4095.0f;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(t), 4094);
    const auto& table = post_[k];
    out[k] = table[n] + (t - static_cast<float>(n)) * (table[n + 1] - table[n]);
  }
}

// The Lab step comes before the output curves, as it did in the stage list.
void Transform::finish_tail(const float* in, float* out) const {
  if (!tail_) return finish(in, out);
  Slots t{};
  tail_->run(in, t.data());
  finish(t.data(), out);
}

// Runs the chosen core on one pixel of floats and leaves a finished result, with tail and output
// curves applied.
void Transform::fast(const float* in, float* out) const {
  switch (core_) {
    case CoreKind::exact: exact(in, out); return;
    case CoreKind::sampled: {
      if (white_hit(in)) {
        std::copy_n(white_->destination.begin(), outputs_, out);
        return;
      }
      // The table covers 0..1, so inputs are clamped first and NaN becomes 0.
      Slots clamped{}, mid{};
      for (std::size_t i = 0; i < inputs_; ++i) clamped[i] = clamp01(in[i]);
      sampled_->interp(std::span<const float>(clamped.data(), inputs_), mid);
      finish_tail(mid.data(), out);
      return;
    }
    case CoreKind::shaper: {
      Slots shaped{}, mid{};
      // The Lab head fills shaped by itself; the loop condition then skips the curve lookup.
      if (shaper_.lab_head) shaper_.lab_head->run(in, shaped.data());
      for (std::size_t i = 0; i < inputs_ && !shaper_.lab_head; ++i) {
        if (i >= shaper_.fine_tables.size()) {
          shaped[i] = in[i];
          continue;
        }
        const auto& table = shaper_.fine_tables[i];
        const float c = in[i] * 4096.0f;
        // Outside 0..1 the first or last segment extrapolates; NaN reads the first.
        const std::size_t n = static_cast<std::size_t>(std::clamp(base::sat_cast<int>(std::floor(c)), 0, 4095));
        // An input of 1.25 gives c = 5120 with n held at 4095, so the last segment's slope is
        // continued over 1025 steps. At exactly 1.0 the fraction is 1 and the last entry is
        // returned.
        shaped[i] = table[n] + (c - static_cast<float>(n)) * (table[n + 1] - table[n]);
      }
      apply_matrix(shaped.data(), mid.data());
      finish_tail(mid.data(), out);
      return;
    }
  }
}

namespace {

// Clut::tetra with the output count known at compile time, summed in the same order, so that the
// 8-bit loop's common shapes unroll.
// The tetrahedron of a cell holding the point: its second and third corners and their weights.
struct Tetrahedron {
  // Offsets from the cell's first corner. The path starts there and ends at the opposite corner,
  // so neither end needs storing.
  std::size_t v1, v2;
  // The three fractions in falling order, matching the axes along which the path steps.
  float c1, c2, c3;
};
// Sorts the fractions with at most three comparisons and steps along the axis of the largest
// first. For 0.2, 0.7, 0.5 the path goes along y, then z, then x: corners sy and sy + sz, weights
// 0.7, 0.5, 0.2. On a tie either order gives the same result, as the point lies on a shared face.
[[gnu::always_inline]] inline Tetrahedron tetrahedron(std::size_t sx, std::size_t sy, std::size_t sz, float rx,
                                                      float ry, float rz) {
  if (rx >= ry) {
    if (ry >= rz) return {sx, sx + sy, rx, ry, rz};
    if (rx >= rz) return {sx, sx + sz, rx, rz, ry};
    return {sz, sx + sz, rz, rx, ry};
  }
  if (rx >= rz) return {sy, sx + sy, ry, rx, rz};
  if (ry >= rz) return {sy, sy + sz, ry, rz, rx};
  return {sz, sy + sz, rz, ry, rx};
}

template <std::size_t N>
[[gnu::always_inline]] inline void tetra_n(std::size_t n, const float* p, std::size_t sx, std::size_t sy,
                                           std::size_t sz, float rx, float ry, float rz, float* out) {
  const auto [v1, v2, c1, c2, c3] = tetrahedron(sx, sy, sz, rx, ry, rz);
  const std::size_t v3 = sx + sy + sz;
  // With weights 0.7, 0.5 and 0.2 the four corners contribute 0.3, 0.2, 0.3 and 0.2, which add up
  // to 1. N of 0 means the count is taken from n at run time.
  for (std::size_t k = 0; k < (N ? N : n); ++k) {
    const float p0 = p[k], p1 = p[v1 + k], p2 = p[v2 + k], p3 = p[v3 + k];
    out[k] = p0 + c1 * (p1 - p0) + c2 * (p2 - p1) + c3 * (p3 - p2);
  }
}

}  // namespace

// The pixel loop for I inputs and O outputs (0: the transform's own counts). A pixel equal to the
// one before it takes its result, so runs of one colour cost one conversion.
template <std::size_t I, std::size_t O>
void Transform::run_u8_n(const std::uint8_t* src, std::size_t src_stride, std::uint8_t* dst, std::size_t dst_stride,
                         std::size_t pixels, std::size_t extra) const {
  const std::size_t ni = I ? I : inputs_, no = O ? O : outputs_;
  const float* samples = sampled_ ? sampled_->samples().data() : nullptr;
  const std::size_t* st = sampled_ ? sampled_->strides().data() : nullptr;
  // source_bytes exists when keep_white could not put the white into a table node. The pixel is
  // then recognised by its bytes, and its result is worked out once before the loop.
  const bool white_bytes = core_ == CoreKind::sampled && inputs_ == 3 && white_ && white_->source_bytes &&
                           white_->source_bytes->size() == 3;
  const std::uint8_t* wb = white_bytes ? white_->source_bytes->data() : nullptr;
  std::uint8_t white_out[16] = {};
  if (wb)
    for (std::size_t o = 0; o < no; ++o) white_out[o] = to_byte(white_->destination[o]);
  const Shaper& sh = shaper_;
  const bool m33 = core_ == CoreKind::shaper && sh.has_matrix && sh.rows == 3 && sh.cols == 3 && ni == 3;
  std::array<float, 12> m{};
  // Local copy for the scalar 3x3 path: nine coefficients by rows, then the three offsets.
  if (m33) std::copy_n(sh.coefficients.begin(), 9, m.begin()), std::copy_n(sh.offsets.begin(), 3, m.begin() + 9);
  std::array<const std::uint8_t*, 16> post{};
  for (std::size_t o = 0; o < out_bytes_.size(); ++o) post[o] = out_bytes_[o].data();
  const bool has_post = !out_bytes_.empty();
  const int lab_tail = lab_tail_;
  const Pipeline* tail = tail_ ? &*tail_ : nullptr;
  // Takes a core result to bytes: first the Lab step, by formula or by pipeline, then the output
  // cells or plain rounding. mid is redirected to t when a tail has run. emit_vec has to follow
  // the same order.
  auto emit = [&](const float* mid, std::uint8_t* out) {
    Slots t;
    if (lab_tail) {
      const float fx = lab_f_bytes(mid[0] / 0.9642f), fy = lab_f_bytes(mid[1]), fz = lab_f_bytes(mid[2] / 0.8249f);
      const bool v2 = lab_tail == 2;
      const float l_scale = v2 ? 100.390625f : 100.0f, ab_scale = v2 ? 255.99609375f : 255.0f;
      t[0] = (116.0f * fy - 16.0f) / l_scale;
      t[1] = (500.0f * (fx - fy) + 128.0f) / ab_scale;
      t[2] = (200.0f * (fy - fz) + 128.0f) / ab_scale;
      mid = t.data();
    } else if (tail) {
      t.fill(0.0f);
      tail->run(mid, t.data());
      mid = t.data();
    }
    if (has_post) {
      for (std::size_t o = 0; o < no; ++o) out[o] = post[o][out_cell(mid[o])];
    } else {
      for (std::size_t o = 0; o < no; ++o) out[o] = to_byte(mid[o]);
    }
  };
#if defined(__SSE2__)
  // Four channels at once: the shaper as three column tables summed, tetrahedral cells of four
  // outputs, and the output cells or bytes of all channels.
  const bool vec_out = (lab_tail || !tail) && no <= 4;
  const bool vec_shaper = vec_out && !shaper_cols_.empty();
  // Three outputs need the padded samples, which exist for three inputs alone, so four inputs with
  // three outputs take the scalar path.
  const bool vec_tetra =
      vec_out && core_ == CoreKind::sampled && (O == 4 || (O == 3 && !padded_.empty()));
  // Offsets and strides in the table read: the padded one has four samples a node where three are.
  const float* vsamples = O == 3 ? padded_.data() : samples;
  // Maps an offset in three-sample nodes to four-sample ones: node 5 goes from 15 to 20. Offsets
  // and strides must both be mapped before they meet padded_.
  auto node = [](std::size_t offset) { return O == 3 ? offset / 3 * 4 : offset; };
  const std::size_t vs0 = st ? node(st[0]) : 0, vs1 = st ? node(st[1]) : 0, vs2 = st ? node(st[2]) : 0;
  const __m128 shaper_offset = vec_shaper ? _mm_loadu_ps(shaper_cols_.back().data()) : _mm_setzero_ps();
  // Works on four lanes but stores no more than the pixel's output count, so the bytes after a
  // three-channel pixel are untouched.
  auto emit_vec = [&](__m128 v, std::uint8_t* out) {
    if (lab_tail) v = lab_bytes_vec(v, lab_tail == 2);
    alignas(16) std::int32_t idx[4];
    if (has_post) {
      // The same clamp as in out_cell. The lower bound is the second operand, so NaN ends in cell
      // 0 and the index cannot go negative.
      const __m128 c = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(0x1p-24f)), _mm_set1_ps(1.0f));
      _mm_store_si128(reinterpret_cast<__m128i*>(idx),
                      _mm_sub_epi32(_mm_srli_epi32(_mm_castps_si128(c), 14),
                                    _mm_set1_epi32(static_cast<std::int32_t>(first_cell_bits))));
      for (std::size_t o = 0; o < no; ++o) out[o] = post[o][idx[o]];
    } else {
      const __m128 c = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
      _mm_store_si128(reinterpret_cast<__m128i*>(idx),
                      _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f))));
      for (std::size_t o = 0; o < no; ++o) out[o] = static_cast<std::uint8_t>(idx[o]);
    }
  };
  // The sum of tetra_n with the channels side by side in one register. The loads are unaligned, as
  // nodes start at arbitrary offsets.
  auto tetra_vec = [&](const float* p, std::size_t sx, std::size_t sy, std::size_t sz, float rx, float ry, float rz) {
    const auto [v1, v2, c1, c2, c3] = tetrahedron(sx, sy, sz, rx, ry, rz);
    const __m128 p0 = _mm_loadu_ps(p), p1 = _mm_loadu_ps(p + v1), p2 = _mm_loadu_ps(p + v2),
                 p3 = _mm_loadu_ps(p + sx + sy + sz);
    __m128 r = _mm_add_ps(p0, _mm_mul_ps(_mm_set1_ps(c1), _mm_sub_ps(p1, p0)));
    r = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(c2), _mm_sub_ps(p2, p1)));
    return _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(c3), _mm_sub_ps(p3, p2)));
  };
#endif
  // The previous pixel's source and result, copied (the buffers may overlap); with four channels
  // or fewer, packed into words.
  constexpr bool packed = I != 0 && I <= 4 && O != 0 && O <= 4;
  // A packed key fills at most the lower 32 bits, so the all-ones start value cannot equal a pixel
  // and no separate flag is needed.
  std::uint64_t last_key = ~std::uint64_t{0};
  std::uint32_t last_word = 0;
  std::array<std::uint8_t, 16> last{}, last_out{};
  bool have_last = false;
  for (std::size_t p = 0; p < pixels; ++p, src += src_stride, dst += dst_stride) {
    std::uint64_t key = 0;
    if constexpr (packed) {
      // Channel i goes to bits 8i and up: the pixel 10, 20, 30 becomes 0x1E140A.
      for (std::size_t i = 0; i < I; ++i) key |= static_cast<std::uint64_t>(src[i]) << (8 * i);
      if (key == last_key) {
        for (std::size_t o = 0; o < O; ++o) dst[o] = static_cast<std::uint8_t>(last_word >> (8 * o));
        // Extra channels are not part of the key, so they are copied even when the colour repeats.
        for (std::size_t e = 0; e < extra; ++e) dst[no + e] = src[ni + e];
        continue;
      }
    } else if (have_last && std::equal(src, src + ni, last.begin())) {
      std::copy_n(last_out.begin(), no, dst);
      for (std::size_t e = 0; e < extra; ++e) dst[no + e] = src[ni + e];
      continue;
    }
#if defined(__SSE2__)
    // The vector cases come first. The final else of this chain continues into the scalar if after
    // the preprocessor block, so a pixel takes exactly one branch.
    if (vec_shaper) {
      const float* cols = shaper_cols_[0].data();
      const __m128 v = _mm_add_ps(
          _mm_add_ps(_mm_loadu_ps(cols + 4 * src[0]), _mm_loadu_ps(cols + 4 * (256 + src[1]))),
          _mm_add_ps(_mm_loadu_ps(cols + 4 * (512 + src[2])), shaper_offset));
      emit_vec(v, dst);
    } else if (vec_tetra && ni == 3 && !(wb && src[0] == wb[0] && src[1] == wb[1] && src[2] == wb[2])) {
      // The recorded white is kept out of this branch and reaches the scalar one, which copies its
      // prepared bytes.
      const ByteIndex a = byte_index_[0][src[0]], b = byte_index_[1][src[1]], c = byte_index_[2][src[2]];
      emit_vec(tetra_vec(vsamples + node(a.offset + b.offset + c.offset), vs0, vs1, vs2, a.fraction, b.fraction,
                         c.fraction),
               dst);
    } else if (vec_tetra && ni == 4 && O == 4) {
      // With four inputs the first picks two neighbouring slices. Each is interpolated over the
      // other three inputs, and the two results are blended by k.fraction.
      const ByteIndex k = byte_index_[0][src[0]], a = byte_index_[1][src[1]], b = byte_index_[2][src[2]],
                      c = byte_index_[3][src[3]];
      const float* base = samples + k.offset + a.offset + b.offset + c.offset;
      __m128 v = tetra_vec(base, st[1], st[2], st[3], a.fraction, b.fraction, c.fraction);
      // On a slice the second result would have no weight, so it is not computed. At byte 255 the
      // fraction is 1 and the index stops one node short of the end, so the next slice exists.
      if (k.fraction > 0.0f) {
        const __m128 w = tetra_vec(base + st[0], st[1], st[2], st[3], a.fraction, b.fraction, c.fraction);
        v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(k.fraction), _mm_sub_ps(w, v)));
      }
      emit_vec(v, dst);
    } else
#endif
    if (core_ == CoreKind::shaper) {
      Slots in, mid;
      if (shaper_.lab_head) {
        const auto& lb = shaper_.lab_bytes;
        // fy is shared by all three channels: X and Z add their own term to it before going back
        // from the companded value.
        const float fy = lb[0][src[0]];
        in[0] = lab_ratio(fy + lb[1][src[1]]) * 0.9642f;
        in[1] = lab_ratio(fy);
        in[2] = lab_ratio(fy + lb[2][src[2]]) * 0.8249f;
      } else {
        for (std::size_t i = 0; i < ni; ++i)
          in[i] = i < shaper_.byte_tables.size() ? shaper_.byte_tables[i][src[i]] : static_cast<float>(src[i]) / 255.0f;
      }
      if (m33) {
        for (std::size_t r = 0; r < 3; ++r) mid[r] = m[9 + r] + m[r * 3] * in[0] + m[r * 3 + 1] * in[1] + m[r * 3 + 2] * in[2];
      } else {
        apply_matrix(in.data(), mid.data());
      }
      emit(mid.data(), dst);
    } else if (core_ == CoreKind::sampled && ni == 3) {
      if (wb && src[0] == wb[0] && src[1] == wb[1] && src[2] == wb[2]) {
        std::copy_n(white_out, no, dst);
      } else {
        Slots mid;
        const ByteIndex a = byte_index_[0][src[0]], b = byte_index_[1][src[1]], c = byte_index_[2][src[2]];
        tetra_n<O>(no, samples + a.offset + b.offset + c.offset, st[0], st[1], st[2], a.fraction, b.fraction,
                   c.fraction, mid.data());
        emit(mid.data(), dst);
      }
    } else if (core_ == CoreKind::sampled && ni == 4) {
      // The scalar form of the four-input case: two slices, then a blend.
      Slots mid;
      const ByteIndex k = byte_index_[0][src[0]], a = byte_index_[1][src[1]], b = byte_index_[2][src[2]],
                      c = byte_index_[3][src[3]];
      const float* base = samples + k.offset + a.offset + b.offset + c.offset;
      tetra_n<O>(no, base, st[1], st[2], st[3], a.fraction, b.fraction, c.fraction, mid.data());
      if (k.fraction > 0.0f) {
        Slots second;
        tetra_n<O>(no, base + st[0], st[1], st[2], st[3], a.fraction, b.fraction, c.fraction, second.data());
        for (std::size_t o = 0; o < no; ++o) mid[o] = mid[o] + k.fraction * (second[o] - mid[o]);
      }
      emit(mid.data(), dst);
    } else {
      // Takes the exact core and sampled tables with other input counts. fast() has already
      // applied tail and output curves, so the result is rounded directly instead of going through
      // emit.
      Slots in{}, out;
      for (std::size_t i = 0; i < ni; ++i) in[i] = static_cast<float>(src[i]) / 255.0f;
      fast(in.data(), out.data());
      for (std::size_t o = 0; o < no; ++o) dst[o] = to_byte(out[o]);
    }
    if constexpr (packed) {
      // Kept as a copy because a later write may overlap the bytes just read or written.
      last_key = key, last_word = 0;
      for (std::size_t o = 0; o < O; ++o) last_word |= static_cast<std::uint32_t>(dst[o]) << (8 * o);
    } else {
      std::copy_n(src, ni, last.begin());
      std::copy_n(dst, no, last_out.begin());
      have_last = true;
    }
    for (std::size_t e = 0; e < extra; ++e) dst[no + e] = src[ni + e];
  }
}

// Picks the loop for one run of pixels. byte_lut_ is filled for single-input transforms alone, so
// the source has one colour channel in that branch.
void Transform::run_u8(const std::uint8_t* src, std::size_t src_stride, std::uint8_t* dst, std::size_t dst_stride,
                       std::size_t pixels, std::size_t extra) const {
  if (!byte_lut_.empty()) {
    for (std::size_t p = 0; p < pixels; ++p, src += src_stride, dst += dst_stride) {
      std::copy_n(byte_lut_.data() + src[0] * outputs_, outputs_, dst);
      for (std::size_t e = 0; e < extra; ++e) dst[outputs_ + e] = src[1 + e];
    }
    return;
  }
  // The common channel counts get loops with fixed bounds; other counts use 0 and read them at run
  // time.
  if (inputs_ == 3 && outputs_ == 3) return run_u8_n<3, 3>(src, src_stride, dst, dst_stride, pixels, extra);
  if (inputs_ == 3 && outputs_ == 4) return run_u8_n<3, 4>(src, src_stride, dst, dst_stride, pixels, extra);
  if (inputs_ == 4 && outputs_ == 3) return run_u8_n<4, 3>(src, src_stride, dst, dst_stride, pixels, extra);
  if (inputs_ == 4 && outputs_ == 4) return run_u8_n<4, 4>(src, src_stride, dst, dst_stride, pixels, extra);
  run_u8_n<0, 0>(src, src_stride, dst, dst_stride, pixels, extra);
}

// Converts floats one pixel at a time, without remembering the previous one. exact_float selects
// the full pipeline even when a fast core is available.
void Transform::run_f32(const float* src, std::size_t src_stride, float* dst, std::size_t dst_stride,
                        std::size_t pixels, std::size_t extra) const {
  const bool use_exact = core_ == CoreKind::exact || options_.exact_float;
  for (std::size_t p = 0; p < pixels; ++p, src += src_stride, dst += dst_stride) {
    Slots in{}, out{};
    std::copy_n(src, inputs_, in.begin());
    use_exact ? exact(in.data(), out.data()) : fast(in.data(), out.data());
    std::copy_n(out.begin(), outputs_, dst);
    for (std::size_t e = 0; e < extra; ++e) dst[outputs_ + e] = src[inputs_ + e];
  }
}

// Strides and lengths are counted in samples, not bytes. With at least one channel on each side,
// the first test also rules out a zero stride before the divisions. A destination with more pixels
// than the source is accepted, and its remainder is left unwritten.
CmsStatus Transform::check_buffers(std::size_t src_len, std::size_t src_stride, std::size_t dst_len,
                                   std::size_t dst_stride) const {
  auto fail = [](std::string m) { return std::unexpected(CmsError::invalid_argument(std::move(m))); };
  if (src_stride < inputs_ || dst_stride < outputs_)
    return fail(fmt::format("pixel strides {}/{} are below the channel counts {}/{}", src_stride, dst_stride, inputs_,
                            outputs_));
  if (src_len % src_stride != 0 || dst_len % dst_stride != 0)
    return fail(fmt::format("buffers of {}/{} samples are not whole pixels of {}/{} samples", src_len, dst_len,
                            src_stride, dst_stride));
  if (dst_len / dst_stride < src_len / src_stride)
    return fail(fmt::format("destination holds {} pixels, source {}", dst_len / dst_stride, src_len / src_stride));
  return {};
}

namespace {

// Runs `loop(first pixel, count)` over `pixels`: on the calling thread below the threshold,
// otherwise in chunks on the data-parallel pool. Isolated, so that a caller holding a lock or
// running a once-only initialisation cannot have its own thread steal unrelated work.
template <class Loop>
void par_rows(std::size_t pixels, const Loop& loop) {
  if (pixels < Transform::parallel_threshold) {
    loop(std::size_t{0}, pixels);
    return;
  }
  // Rounds up so that a remainder gets its own chunk: 10 pixels in chunks of 4 would make 3 chunks
  // of 4, 4 and 2. The chunks cover separate pixels, and the loop's memory of the last pixel is
  // local to each call.
  const std::size_t chunks = (pixels + Transform::chunk_pixels - 1) / Transform::chunk_pixels;
  tbb::this_task_arena::isolate([&] {
    tbb::parallel_for(std::size_t{0}, chunks, [&](std::size_t c) {
      const std::size_t first = c * Transform::chunk_pixels;
      loop(first, std::min(Transform::chunk_pixels, pixels - first));
    });
  });
}

}  // namespace

// Pixels are converted independently, so chunks may finish in any order. The buffer check must
// pass before the strides are used as divisors below.
CmsStatus Transform::convert_u8(std::span<const std::uint8_t> src, std::size_t src_stride,
                                std::span<std::uint8_t> dst, std::size_t dst_stride, bool copy_extra) const {
  VT_CMS_TRY(check_buffers(src.size(), src_stride, dst.size(), dst_stride));
  const std::size_t pixels = std::min(dst.size() / dst_stride, src.size() / src_stride);
  // Copies as many extra channels as both sides have room for. Three colour channels with stride 4
  // on both sides carry one extra; a destination stride of 3 carries none.
  const std::size_t extra = copy_extra ? std::min(dst_stride - outputs_, src_stride - inputs_) : 0;
  par_rows(pixels, [&](std::size_t first, std::size_t count) {
    run_u8(src.data() + first * src_stride, src_stride, dst.data() + first * dst_stride, dst_stride, count, extra);
  });
  return {};
}

// The float counterpart of convert_u8, with the same rules for buffers and extra channels.
CmsStatus Transform::convert_f32(std::span<const float> src, std::size_t src_stride, std::span<float> dst,
                                 std::size_t dst_stride, bool copy_extra) const {
  VT_CMS_TRY(check_buffers(src.size(), src_stride, dst.size(), dst_stride));
  const std::size_t pixels = std::min(dst.size() / dst_stride, src.size() / src_stride);
  const std::size_t extra = copy_extra ? std::min(dst_stride - outputs_, src_stride - inputs_) : 0;
  par_rows(pixels, [&](std::size_t first, std::size_t count) {
    run_f32(src.data() + first * src_stride, src_stride, dst.data() + first * dst_stride, dst_stride, count, extra);
  });
  return {};
}

// Converts a single colour through the exact form, whatever core was chosen, and honours a
// recorded white. Both lengths must equal the channel counts.
CmsStatus Transform::eval(std::span<const float> in, std::span<float> out) const {
  VT_CMS_TRY(check_len("transform input", in.size(), inputs_));
  VT_CMS_TRY(check_len("transform output", out.size(), outputs_));
  Slots i{}, o{};
  std::copy_n(in.begin(), inputs_, i.begin());
  exact(i.data(), o.data());
  std::copy_n(o.begin(), outputs_, out.begin());
  return {};
}

// Makes the source white come out as exactly the destination white. A sampled table gets it
// written into a node where possible; otherwise the white's bytes are recorded for the pixel loop.
// If either white is unknown or has the wrong channel count, nothing changes.
void Transform::keep_white(const Profile& src, const Profile& dst, Intent intent) {
  // 1. Both sides need a white of the transform's channel counts.
  auto ws = device_white(src, intent), wd = device_white(dst, intent);
  if (!ws || !wd || ws->size() != inputs_ || wd->size() != outputs_) return;
  // 2. Write the destination white into the sampled table when the source white sits on a node.
  bool make_bytes = false;
  // Output curves are applied after the table is read, so with them a destination white other than
  // all ones is not written into the table and is matched by its bytes.
  const bool non_unit = std::ranges::any_of(*wd, [](float v) { return v != 1.0f; });
  if (!post_.empty() && non_unit) {
    make_bytes = core_ == CoreKind::sampled;
  } else if (core_ != CoreKind::sampled) {
    make_bytes = false;
  } else if (sampled_->inputs() != ws->size() || sampled_->outputs() != wd->size()) {
    make_bytes = true;
  } else {
    std::size_t offset = 0;
    // Each coordinate must fall on a node. On a grid of 33, 1.0 gives 32 and fits, while 128/255
    // gives 16.063 and switches to the byte form, which also ends the loop.
    for (std::size_t d = 0; d < ws->size() && !make_bytes; ++d) {
      const float x = (*ws)[d] * static_cast<float>(sampled_->grid()[d] - 1);
      const float r = std::round(x);
      if (std::fabs(x - r) > 1e-6f) make_bytes = true;
      offset += static_cast<std::size_t>(r) * sampled_->strides()[d];
    }
    if (!make_bytes) {
      // Replaces one node in a copy and rebuilds the table with the same grid, so the offsets in
      // byte_index_ still apply.
      std::vector<float> samples = sampled_->samples();
      std::copy(wd->begin(), wd->end(), samples.begin() + static_cast<std::ptrdiff_t>(offset));
      *sampled_ = Clut::from_checked(sampled_->grid(), sampled_->outputs(), std::move(samples));
    }
  }
  // 3-4. The byte form of the source white, and the record.
  WhitePoint w{*ws, *wd, std::nullopt};
  if (make_bytes) {
    std::vector<std::uint8_t> bytes;
    // Rounds to the byte a source pixel of this colour would hold: 128/255 becomes 128.
    for (float v : *ws) bytes.push_back(static_cast<std::uint8_t>(std::min(255.0f, std::round(v * 255.0f))));
    w.source_bytes = std::move(bytes);
  }
  // The white is stored before prepare_bytes, because the single-input table is filled through
  // exact(), which consults it. The padded copy also has to pick up the changed node.
  white_ = std::move(w);
  prepare_bytes();
}

// White in encoded channel values: full for RGB and grey, no ink for CMY and CMYK, and L* of 100
// with neutral a and b at byte 128 for Lab. Other spaces have none, which makes keep_white do
// nothing.
std::optional<std::vector<float>> device_white(const ColorSpace& space) {
  switch (space.kind) {
    case ColorSpaceKind::lab: return std::vector<float>{1.0f, 128.0f / 255.0f, 128.0f / 255.0f};
    case ColorSpaceKind::rgb: return std::vector<float>{1.0f, 1.0f, 1.0f};
    case ColorSpaceKind::gray: return std::vector<float>{1.0f};
    case ColorSpaceKind::cmyk: return std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f};
    case ColorSpaceKind::cmy: return std::vector<float>{0.0f, 0.0f, 0.0f};
    default: return std::nullopt;
  }
}

// For a Lab device space, asks the profile's own conversion where white lands. If there is no such
// conversion, or it cannot be built, lacks three outputs or fails to evaluate, the fixed Lab white
// is used.
std::optional<std::vector<float>> device_white(const Profile& profile, Intent intent) {
  if (profile.color_space.kind != ColorSpaceKind::lab) return device_white(profile.color_space);
  auto to_device = profile.pcs_to_device(intent);
  if (!to_device) return device_white(profile.color_space);
  auto pipe = Pipeline::create(3, std::move(to_device->stages));
  if (!pipe || pipe->outputs() != 3) return device_white(profile.color_space);
  // The white in the units of the connection space the stages expect: L*, a, b as plain numbers,
  // or the XYZ of D50.
  const std::array<float, 3> white =
      to_device->pcs == Pcs::lab ? std::array<float, 3>{100.0f, 0.0f, 0.0f}
                                 : std::array<float, 3>{static_cast<float>(d50_white[0]), static_cast<float>(d50_white[1]),
                                                        static_cast<float>(d50_white[2])};
  std::array<float, 16> out{};
  if (!pipe->eval(white, out)) return device_white(profile.color_space);
  return std::vector<float>(out.begin(), out.begin() + 3);
}

}  // namespace vt::cms
