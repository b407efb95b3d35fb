#pragma once
// Colour management of placed PDF pages: the colour filter the reader's page renderer draws
// through. DeviceCMYK goes through the working CMYK profile, ICC-based spaces through their
// embedded profile (an unusable one is ignored with a warning, and the colours are shown by their
// count of components), spot colours through their alternate space, and DeviceRGB through the
// working RGB space, all to sRGB under the active intent and black-point compensation; Lab (D50)
// as the document's own Lab colours are shown. Grey is left as it is, as it is for placed images.
//
// One filter serves one render: it holds the transforms it was made with, and its colour cache
// lives and dies with it, so nothing it caches can outlive a change of colour settings.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "cms/transform.h"
#include "images/colour.h"
#include "pdfread/raster.h"

namespace vt::render {

class PdfColors final : public pdf::raster::ColorFilter {
 public:
  /// Colours converted one at a time are kept up to this many; the cache is emptied when full.
  static constexpr std::size_t kCacheEntries = 4096;

  /// `working_rgb` null: the working RGB space is sRGB itself.
  PdfColors(images::colour::DisplayColour display, std::shared_ptr<const cms::Profile> working_rgb);
  /// The active colour settings, read once.
  [[nodiscard]] static PdfColors active();

  std::optional<int> space(const pdf::raster::ColorSpaceSeen& space) override;
  bool color(int handle, std::span<const float> in, std::span<float, 3> rgb) override;
  /// `in` holds count × in_stride bytes and `out` count × out_stride.
  bool pixels(int handle, const std::uint8_t* in, std::size_t in_stride, std::uint8_t* out, std::size_t out_stride,
              std::size_t count) override;

  /// Colours the engine converted one at a time (cache misses), and pixels it converted.
  [[nodiscard]] std::size_t colors_converted() const { return colors_converted_; }
  [[nodiscard]] std::size_t pixels_converted() const { return pixels_converted_; }

 private:
  struct Space {
    std::shared_ptr<const cms::Transform> transform;  ///< null: the plain CMYK formulas, or Lab
    int components = 0;
    bool lab = false;  ///< D50 Lab, as the document's Lab colours are shown
  };
  struct Key {
    const cms::Transform* transform;  ///< held by `spaces_` for the filter's life
    std::array<float, 4> values;
    bool lab;  ///< Lab spaces have no transform of their own
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept;
  };

  std::optional<int> add(std::shared_ptr<const cms::Transform> transform, int components, bool lab = false);
  std::optional<int> device(pdf::raster::ColorSpaceSeen::Kind kind);

  images::colour::DisplayColour display_;
  std::shared_ptr<const cms::Transform> rgb_, cmyk_;
  std::vector<Space> spaces_;
  std::unordered_map<Key, std::array<float, 3>, KeyHash> cache_;
  std::size_t colors_converted_ = 0, pixels_converted_ = 0;
};

}  // namespace vt::render
