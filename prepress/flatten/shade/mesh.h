#pragma once
// Smooth shadings that cannot stay vector (function-based, triangle meshes, Coons and
// tensor-product patch meshes) rasterised into ink values with a coverage mask, for one rectangle
// of user space at a given scale.
//
// The shading's data, the evaluation of its function, the conversion of its colour components into
// ink values and the tessellation of patches into triangles are the PDF interpreter's; here they
// arrive as closures. The buffers hold several floats a pixel, so the pixel cap is scaled by the
// channel count, and a raster whose memory cannot be had is no result rather than a crash.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "geom/affine.h"
#include "geom/point.h"
#include "geom/rect.h"
#include "prepress/ink.h"

namespace vt::prepress::flatten::shade {

/// The most pixels of a shading raster of at most four values a pixel.
inline constexpr std::size_t k_max_shading_pixels = std::size_t{1} << 24;

/// The pixel cap of a raster holding `channels` values a pixel: 2^24 × min(4 / channels, 1).
[[nodiscard]] std::size_t shading_pixel_cap(std::size_t channels);
/// `scale`, lowered where the area would measure more than the cap before rounding up.
[[nodiscard]] double capped_scale(const ::vt::geom::Rect& area, double scale, std::size_t channels);

/// The PDF shading types.
enum class ShadingType : std::uint8_t {
  function_based = 1,
  axial = 2,
  radial = 3,
  free_form = 4,
  lattice_form = 5,
  coons = 6,
  tensor = 7,
};

/// A shading function: its outputs for the inputs, or none when it cannot be evaluated.
using ShadingFunction = std::function<std::optional<std::vector<float>>(std::span<const float>)>;

struct MeshVertex {
  ::vt::geom::Point p;  ///< shading space
  /// The colour components, or the one parametric value when the shading has a function.
  std::vector<float> values;
};
struct MeshTriangle {
  std::array<MeshVertex, 3> v;
};
using TriangleSink = std::function<void(const MeshTriangle&)>;

/// The colour components of `count` colours (`components` each, one after the other) as ink
/// values, `ink_channels` each, through the document's CMYK conversion when there is one; fewer
/// values than asked leave the rest of the pixels at 0.
using InkConversion =
    std::function<std::vector<float>(std::span<const float> components, std::size_t count, const CmykConversion*)>;

struct ShadingPaint {
  ShadingType type = ShadingType::function_based;
  ::vt::geom::Affine matrix;  ///< shading space to user space
  std::size_t components = 1;  ///< of the shading's colour space
  std::size_t ink_channels = 1;  ///< of the colour space's ink form: 1 grey, 4 CMYK, else the inks
  std::optional<ShadingFunction> function;
  /// Function-based: the Domain (x0, x1, y0, y1) and the matrix from domain to shading space.
  std::array<double, 4> domain{0, 1, 0, 1};
  ::vt::geom::Affine function_matrix;
  /// Meshes: each triangle in the shading's order, patches already tessellated.
  std::function<void(const TriangleSink&)> triangles;
  InkConversion to_inks;
};

struct ShadedArea {
  std::vector<float> values;  ///< `ink_channels` a pixel, row by row; 0 where unpainted
  std::vector<std::uint8_t> mask;  ///< 255 painted, 0 not
  std::uint32_t width = 0, height = 0;
  double scale = 0;  ///< the scale used, lowered from the asked one by the pixel cap
};

/// The function's outputs, or none when it cannot be evaluated.
[[nodiscard]] std::optional<std::vector<float>> eval(const ShadingFunction& function, std::span<const float> inputs);

/// The drawing context of the triangles of one shading.
struct Triangles {
  std::span<float> components;  ///< `u` a pixel
  std::span<std::uint8_t> painted;
  std::size_t width = 0, height = 0, u = 1;
  const ShadingFunction* function = nullptr;

  /// Paints the pixels whose centres lie in the triangle (edges included), later over earlier.
  void draw(const MeshTriangle& t, const ::vt::geom::Affine& to_pixels);
};

/// The shading over `area` at `scale` (lowered by the pixel cap); none for a degenerate area, an
/// axial, radial or unknown type, or buffers that cannot be allocated.
[[nodiscard]] std::optional<ShadedArea> rasterize_shading(const ShadingPaint& shading, const ::vt::geom::Rect& area,
                                                          const CmykConversion* conversion, double scale);

/// The affine mapping the unit square onto the rasterised area.
[[nodiscard]] ::vt::geom::Affine area_transform(const ::vt::geom::Rect& area, std::uint32_t width, std::uint32_t height,
                                                double scale);

}  // namespace vt::prepress::flatten::shade
