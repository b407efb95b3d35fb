#pragma once
// CMYK output profiles fitted to measured characterisation data: the measurements are read from a
// CGATS-style ".ti3" file, a smooth device-to-Lab grid is fitted through them, and the PCS-to-device
// tables are that grid inverted with the synthetic profiles' black generation (synth.h).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cms/clut.h"
#include "cms/error.h"
#include "cms/math.h"
#include "cms/profile.h"
#include "cms/synth.h"

namespace vt::cms::fit {

/// One measured patch: ink amounts 0..1 and the colour measured, XYZ with Y = 1 for a perfect diffuser
/// and its Lab (D50), both absolute.
struct Measurement {
  synth::Cmyk cmyk{};
  math::Vec3 xyz{};
  math::Vec3 lab{};
};

struct Characterisation {
  std::vector<Measurement> patches;
  math::Vec3 paper{};  ///< XYZ of the unprinted paper (the mean of its patches)
};

/// Reads the CMYK and XYZ columns (and LAB, when present) of a characterisation file. invalid when
/// the columns, the row counts or a value are missing or wrong, or when no patch is unprinted paper.
[[nodiscard]] CmsResult<Characterisation> read_ti3(std::string_view text);

/// The Lab of `xyz` relative to the paper, with the paper scaled to the D50 white.
[[nodiscard]] math::Vec3 media_relative_lab(const math::Vec3& xyz, const math::Vec3& paper);

/// A CMYK-to-media-relative-Lab grid, interpolated as the CLUTs of a profile are (linearly along
/// cyan, tetrahedrally in magenta, yellow and black) but in 64-bit floats.
class GridModel final : public synth::Forward {
 public:
  /// `nodes` holds grid⁴ values, grid at least 2.
  GridModel(std::size_t grid, std::vector<math::Vec3> nodes);

  [[nodiscard]] math::Vec3 lab(const synth::Cmyk& cmyk) const override;
  /// The grid as a device-to-PCS table of version 2 encoded Lab.
  [[nodiscard]] CmsResult<Clut> table() const;
  [[nodiscard]] std::size_t grid() const { return grid_; }
  [[nodiscard]] const std::vector<math::Vec3>& nodes() const { return nodes_; }

 private:
  std::size_t grid_;
  std::vector<math::Vec3> nodes_;  ///< cyan slowest, black fastest
};

/// The grid (grid⁴ nodes) closest to the measurements in media-relative Lab, with departures from
/// `prior` held smooth by `smoothness` times their squared second differences. Measurements fix the
/// grid where they are dense; between and beyond them the grid follows the prior's shape.
[[nodiscard]] GridModel fit_grid(const Characterisation& data, std::size_t grid, double smoothness,
                                 const synth::Forward& prior);

/// The smoothness of the FOGRA39 fit: small, so the grid passes within a few hundredths of a ΔE of
/// the measurements, yet enough to carry the prior's shape into the corners the chart leaves empty.
inline constexpr double fogra39_smoothness = 0.02;

/// The parameters of the fitted FOGRA39 profile: its texts, ink limit, black generation and grids.
[[nodiscard]] synth::CmykParams fogra39_params();
/// The fitted FOGRA39 profile with its encoded bytes, from the FOGRA39 characterisation data.
[[nodiscard]] CmsResult<Profile> fogra39_profile(const Characterisation& data);

}  // namespace vt::cms::fit
