#pragma once
// The two small colour tables of the active colour settings (sRGB → CMYK on a 17³ grid, CMYK →
// sRGB on a 9⁴ grid), the soft proof of finished pixels, and single-plate versions of pixmaps.
//
// Every table and the plate cache is tagged with the colour-management state it was made from and
// is used only while that very state is the active one. The state is immutable, and the tag holds a
// strong reference to it, so equal identity means equal settings and equal profiles; comparing the
// settings by value alone would miss a profile registered again under the active name.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "color/settings.h"
#include "geom/rect.h"
#include "render/raster.h"

namespace vt::render {

/// The colour-management state something was made from.
struct MadeUnder {
  std::shared_ptr<const color::Cms> state;
  color::ColorSettings settings;

  [[nodiscard]] static MadeUnder active();
  /// Made from the state that is active now.
  [[nodiscard]] bool current() const;
  [[nodiscard]] bool same(const MadeUnder& other) const { return state == other.state; }
};

/// Entry r × 289 + g × 17 + b: the CMYK of the sRGB colour (r/16, g/16, b/16).
struct CmykTable {
  static constexpr std::size_t points = 17;
  std::vector<std::array<float, 4>> entries;
  MadeUnder made_under;
};

/// Entry c × 729 + m × 81 + y × 9 + k: the sRGB of the CMYK colour (c/8, m/8, y/8, k/8).
struct SrgbTable {
  static constexpr std::size_t points = 9;
  std::vector<color::Float3> entries;
  MadeUnder made_under;
};

/// The table of the active settings, built (relative colorimetric, the settings' black-point
/// compensation) on first use and again after the settings change.
[[nodiscard]] std::shared_ptr<const CmykTable> cmyk_table();
[[nodiscard]] std::shared_ptr<const SrgbTable> srgb_table();
/// Trilinear in the table; each channel clamped to 0..1 first.
[[nodiscard]] std::array<float, 4> cmyk_in(const CmykTable& table, const color::Float3& srgb);
/// Quadrilinear in the table; each channel clamped to 0..1 first.
[[nodiscard]] color::Float3 srgb_in(const SrgbTable& table, const std::array<float, 4>& cmyk);

/// Soft-proofs premultiplied RGBA pixels in place under the active settings; pixels of alpha 0 and
/// a trailing incomplete pixel are left as they are.
void proof_view(std::span<std::uint8_t> pixels, const color::ProofSetup& setup);

/// The RGB proof (working CMYK, relative, paper not simulated) of the device rectangle `area` of a
/// premultiplied pixmap, in place: columns ⌊x0⌋ … ⌈x1⌉ − 1 and rows ⌊y0⌋ … ⌈y1⌉ − 1, clamped.
void blend_space_view(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                      const geom::Rect& area);

/// The pixmap as one plate shows it (0 cyan … 3 black, above 3 black; 4 the CMY composite),
/// premultiplied; cached per source and plate.
[[nodiscard]] std::shared_ptr<const PremulImage> plate_pixmap(const std::shared_ptr<const PremulImage>& source,
                                                              std::uint8_t plate);

namespace plate_cache {
inline constexpr std::uint64_t kMaxPixels = 8'388'608;
inline constexpr std::uint64_t kMaxBytes = 67'108'864;
struct Stats {
  std::size_t entries = 0;
  std::uint64_t bytes = 0;
};
[[nodiscard]] Stats stats();
void clear();
}  // namespace plate_cache

}  // namespace vt::render
