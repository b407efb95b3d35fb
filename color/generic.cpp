/*
 * Predicts the colour of a CMYK mix from the paper, solid inks and overprints of a press. The
 * constructor turns their Lab values into sixteen XYZ primaries, eight without black and eight
 * with it, and then finds the black point. to_xyz blends those primaries by ink coverage, and the
 * Lab and sRGB conversions build on it. The Gbd value is built on first request and kept.
 */
#include "color/generic.h"

#include <cmath>
#include <utility>

#include "base/numeric.h"
#include "color/generic_internal.h"

namespace vt::color::generic {

PressParams swop_like() {
  PressParams p;
  p.name = "Pellam Layout Generic CMYK (SWOP-like)";
  p.dot_gain = {0.2f, 0.2f, 0.2f, 0.22f};
  p.paper = {93.0f, -0.5f, 2.5f};
  // Entry i becomes primary i + 1, whose bits name the inks: 1 cyan, 2 magenta, 4 yellow. The
  // order is therefore C, M, CM, Y, CY, MY, CMY.
  p.solids = {Lab{55.0f, -37.0f, -50.0f}, Lab{48.0f, 74.0f, -3.0f}, Lab{24.0f, 22.0f, -46.0f},
              Lab{89.0f, -5.0f, 93.0f},   Lab{50.0f, -65.0f, 27.0f}, Lab{47.0f, 68.0f, 48.0f},
              Lab{24.0f, 1.0f, 0.0f}};
  p.black = {19.0f, 0.5f, 0.5f};
  p.total_ink = 3.0f;
  p.gcr_start = 0.1f;
  p.black_max = 0.95f;
  p.gcr_power = 1.25f;
  return p;
}

float unit_clamp(float v) {
  return static_cast<float>(base::clamp_num(v, 0.0, 1.0));
}

GenericCmyk::GenericCmyk(PressParams params) : params_(std::move(params)), gbd_(std::make_unique<GbdCell>()) {
  // 1.
  primaries_[0] = lab_to_xyz(params_.paper);
  for (std::size_t i = 0; i < 7; ++i) primaries_[i + 1] = lab_to_xyz(params_.solids[i]);
  const Float3 solid_black = lab_to_xyz(params_.black);
  // 2. Black over each overprint adds density that saturates, so no black overprint comes out
  // lighter than the same overprint without black.
  const auto density = [](float v, float white) { return -std::log10(std::fmax(v / white, 0.000001f)); };
  for (std::size_t c = 0; c < 3; ++c) {
    const float w = primaries_[0][c];
    const float dk = density(solid_black[c], w);
    // Dividing by s makes black on bare paper keep exactly its own density: with dp = 0 the
    // formula gives back dk. The floor prevents a division by zero when black matches the paper.
    const float s = std::fmax(2.0f * (1.0f - std::exp(-dk / 2.0f)), 0.000001f);
    for (std::size_t i = 0; i < 8; ++i) {
      const float dp = density(primaries_[i][c], w);
      // With dk = 1.6 and dp = 1.0 this gives about 2.11, not the plain sum 2.6. The outer fmax
      // keeps the overprint's own density as the minimum.
      const float d = std::fmax(2.0f * (1.0f - std::exp(-(dk + dp) / 2.0f)) * dk / s, dp);
      primaries_[i + 8][c] = w * std::pow(10.0f, -d);
    }
  }
  // 3-4. The darkest of three rich blacks on the ink limit; a later tie does not replace it.
  black_point_ = {1.0f, 1.0f, 1.0f};
  for (const float k : {0.8f, 0.9f, 1.0f}) {
    // What black leaves of the ink limit is split evenly: at a limit of 3.0, k = 0.8 leaves 2.2,
    // about 0.733 each. to_xyz needs every primary, so this search has to follow the loops above.
    const float v = std::fmin(std::fmax(params_.total_ink - k, 0.0f) / 3.0f, 1.0f);
    const Float3 xyz = to_xyz({v, v, v, k});
    if (xyz[1] / paper_white()[1] < black_point_[1]) black_point_ = relative(xyz);
  }
}

// A std::once_flag cannot move, so it lives behind a pointer. A moved-from object has no cell
// left, and gbd() must not be called on it.
GenericCmyk::GenericCmyk(GenericCmyk&&) noexcept = default;
GenericCmyk& GenericCmyk::operator=(GenericCmyk&&) noexcept = default;
GenericCmyk::~GenericCmyk() = default;

// Scales each channel so that the paper itself comes out as k_d50_white.
Float3 GenericCmyk::relative(const Float3& xyz) const {
  const Float3& paper = paper_white();
  return {xyz[0] * k_d50_white[0] / paper[0], xyz[1] * k_d50_white[1] / paper[1],
          xyz[2] * k_d50_white[2] / paper[2]};
}

Float3 GenericCmyk::to_xyz(const Cmyk& cmyk) const {
  // 1. Effective coverage after dot gain.
  Cmyk v{};
  for (std::size_t i = 0; i < 4; ++i) {
    const float x = unit_clamp(cmyk[i]);
    // The gain peaks at half coverage: 0.5 with a gain of 0.2 prints as 0.7, while 0 and 1 stay
    // put. Gains above 0.25 can overshoot 1, hence the second clamp.
    v[i] = unit_clamp(x + 4.0f * params_.dot_gain[i] * x * (1.0f - x));
  }
  const float k = v[3];
  Float3 sum{0.0f, 0.0f, 0.0f};
  for (std::size_t i = 0; i < 8; ++i) {
    // 2. Demichel weight of the overprint.
    float weight = 1.0f;
    // Effective coverages of cyan 0.5, magenta 0.2 and no yellow weigh cyan alone (i = 1) at 0.5 *
    // 0.8 = 0.4 and both inks (i = 3) at 0.1. The eight weights sum to 1.
    for (std::size_t ink = 0; ink < 3; ++ink) weight *= (i >> ink) & 1u ? v[ink] : 1.0f - v[ink];
    if (weight == 0.0f) continue;
    // 3-4.
    for (std::size_t c = 0; c < 3; ++c)
      sum[c] += weight * ((1.0f - k) * primaries_[i][c] + k * primaries_[i + 8][c]);
  }
  return sum;
}

Lab GenericCmyk::to_lab_rel(const Cmyk& cmyk) const {
  return xyz_to_lab(relative(to_xyz(cmyk)));
}

Float3 GenericCmyk::to_srgb(const Cmyk& cmyk, bool absolute) const {
  const Float3 xyz = to_xyz(cmyk);
  return xyz_to_srgb(absolute ? xyz : relative(xyz));
}

const Gbd& GenericCmyk::gbd() const {
  // Concurrent first callers wait for a single build. build_gbd must not call gbd() on this
  // object, since re-entering the same flag would deadlock.
  std::call_once(gbd_->once, [this] { gbd_->value = build_gbd(*this); });
  return gbd_->value;
}

std::shared_ptr<const GenericCmyk> shared() {
  static const std::shared_ptr<const GenericCmyk> instance = std::make_shared<const GenericCmyk>(swop_like());
  return instance;
}

}  // namespace vt::color::generic
