#pragma once
// Synthetic CMYK: a printing model that predicts the colour of ink amounts on coated paper, its
// numerical inversion, and whole CMYK output profiles computed from a few press parameters (a
// device-to-PCS table sampled from the model, a gamut boundary, and PCS-to-device tables found by
// inverting the model under an ink limit with black generation). All model arithmetic is in 64-bit
// floats; profile tables are built in parallel and do not depend on the scheduling.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cms/clut.h"
#include "cms/error.h"
#include "cms/math.h"
#include "cms/profile.h"
#include "cms/profile_elements.h"

namespace vt::cms::synth {

/// The parameters of one synthetic profile; a default-constructed value holds the defaults.
struct CmykParams {
  std::string description = "Lumenwicks Coated CMYK (synthetic, 300% TAC, medium GCR)";
  std::string copyright = "Computed by Vellumtrove from a printing model; free to use and redistribute.";
  double total_ink = 3.0;   ///< sum of the four inks, 1.0 = 100 %
  double gcr_start = 0.2;   ///< grey component below which no black is generated
  double black_max = 0.95;  ///< black at full grey component
  double gcr_power = 1.1;
  std::array<double, 4> dot_gain = {0.14, 0.14, 0.14, 0.17};  ///< at 50 %, C M Y K
  std::size_t a2b_grid = 11;
  std::size_t b2a_grid = 21;
  bool white_on_node = false;
};

using Cmyk = std::array<double, 4>;

/// A forward printing model: CMYK to media-relative Lab.
class Forward {
 public:
  virtual ~Forward() = default;
  [[nodiscard]] virtual math::Vec3 lab(const Cmyk& cmyk) const = 0;
};

/// A Yule-Nielsen modified Neugebauer model (n = 2) with per-ink dot gain.
class CmykModel final : public Forward {
 public:
  /// The built-in coated-paper primaries with the given dot gains.
  [[nodiscard]] static CmykModel coated(const std::array<double, 4>& dot_gain);

  /// XYZ relative to a perfect diffuser (Y = 1); inputs are clamped to 0..1.
  [[nodiscard]] math::Vec3 xyz(const Cmyk& cmyk) const;
  /// Lab with paper scaled to the D50 white.
  [[nodiscard]] math::Vec3 lab(const Cmyk& cmyk) const override;

  std::array<math::Vec3, 16> primaries{};  ///< square roots of XYZ; bit 0 C, 1 M, 2 Y, 3 K
  std::array<double, 4> dot_gain{};
  math::Vec3 white{};                      ///< paper XYZ
};

/// The version 2 (legacy 16-bit) Lab encoding on the 0..1 scale, clamped.
[[nodiscard]] std::array<float, 3> encode_v2(const math::Vec3& lab);

struct Solution {
  double c = 0, m = 0, y = 0;
  double distance = 0;  ///< ΔE*ab reached
};

/// The CMY closest to `target` with black fixed at `k` and c + m + y within `limit`: a multi-start
/// damped least-squares search. An empty start list gives (0, 0, 0) at an infinite distance.
[[nodiscard]] Solution solve_cmy(const Forward& model, const math::Vec3& target, std::span<const math::Vec3> starts,
                                 double k, double limit);

/// The model's gamut boundary in media-relative LCh: 41 lightness rows by 72 hue bins of chroma.
struct Gbd {
  static constexpr std::size_t l_rows = 41;
  static constexpr std::size_t hue_bins = 72;
  std::vector<double> chroma = std::vector<double>(l_rows * hue_bins, 0.0);
  double l_min = 100.0;

  /// Builds the boundary of the model under the ink limit.
  [[nodiscard]] static Gbd of(const Forward& model, double total_ink);
  /// Maps lightness onto the model's range and compresses chroma smoothly into the boundary.
  [[nodiscard]] math::Vec3 compress(const math::Vec3& lab) const;
};

/// invalid_argument unless both grids have at least 2 nodes and fit a table, and a white on a node
/// has an odd PCS-to-device grid.
[[nodiscard]] CmsStatus check_grids(const CmykParams& params);
/// The device-to-PCS node value: the encoded Lab of the model at `cmyk`.
void sample_a2b(const CmykModel& model, const CmykParams& params, std::span<const float> cmyk, std::span<float> out);
/// The PCS-to-device table (Lab in, CMYK out), compressing with `gbd` when given.
[[nodiscard]] CmsResult<Clut> b2a_table(const Forward& model, const CmykParams& params, const Gbd* gbd);
/// A table wrapped as a lut16 lookup table with its input and output curves.
[[nodiscard]] Lut lut16(Clut table, bool white_on_node);
/// A complete CMYK output profile with its encoded bytes.
[[nodiscard]] CmsResult<Profile> cmyk_profile(const CmykParams& params);
/// A CMYK output profile around a given device-to-PCS table (encoded Lab out) of `model`, whose paper
/// has the XYZ `white`: the PCS-to-device tables are the inversions of `model` under the parameters.
[[nodiscard]] CmsResult<Profile> output_profile(const Forward& model, const math::Vec3& white, Clut a2b,
                                                const CmykParams& params);
/// cmyk_profile of the default parameters.
[[nodiscard]] CmsResult<Profile> coated_cmyk();

}  // namespace vt::cms::synth
