#pragma once
// The rendering intent, numbered as ICC numbers them. No operation of the engine accepts a value
// outside 0 to 3.

#include <cstdint>

namespace vt::cms {

enum class Intent : std::uint8_t {
  perceptual = 0,
  relative_colorimetric = 1,
  saturation = 2,
  absolute_colorimetric = 3,
};

}  // namespace vt::cms
