#pragma once
// pixman's float compositing as the reference of the blend arithmetic: tints become additive
// values 1 − t, three inks to a 1×1 premultiplied `PIXMAN_rgba_float` pixel, the backdrop the
// destination and the source composited onto it with the mode's operator, the result mapped back.

#include <pixman.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vt::prepress::flatten::testing {

/// pixman's operator for each blend code in the interpreter's order (0 Normal … 15 Luminosity).
inline constexpr std::array<pixman_op_t, 16> k_pixman_ops{
    PIXMAN_OP_OVER,       PIXMAN_OP_MULTIPLY,    PIXMAN_OP_SCREEN,      PIXMAN_OP_OVERLAY,
    PIXMAN_OP_DARKEN,     PIXMAN_OP_LIGHTEN,     PIXMAN_OP_COLOR_DODGE, PIXMAN_OP_COLOR_BURN,
    PIXMAN_OP_HARD_LIGHT, PIXMAN_OP_SOFT_LIGHT,  PIXMAN_OP_DIFFERENCE,  PIXMAN_OP_EXCLUSION,
    PIXMAN_OP_HSL_HUE,    PIXMAN_OP_HSL_SATURATION, PIXMAN_OP_HSL_COLOR, PIXMAN_OP_HSL_LUMINOSITY};

struct Composited {
  std::array<float, 3> tints{};
  float alpha = 0;
};

/// Three tints `cs` with alpha `as` over `cb` with alpha `ab` under `op`.
inline Composited pixman_composite(pixman_op_t op, std::array<float, 3> cb, float ab, std::array<float, 3> cs,
                                   float as) {
  alignas(16) float dst[4] = {(1 - cb[0]) * ab, (1 - cb[1]) * ab, (1 - cb[2]) * ab, ab};
  alignas(16) float src[4] = {(1 - cs[0]) * as, (1 - cs[1]) * as, (1 - cs[2]) * as, as};
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_rgba_float, 1, 1, reinterpret_cast<std::uint32_t*>(dst), 16);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_rgba_float, 1, 1, reinterpret_cast<std::uint32_t*>(src), 16);
  pixman_image_composite32(op, s, nullptr, d, 0, 0, 0, 0, 0, 0, 1, 1);
  pixman_image_unref(s);
  pixman_image_unref(d);
  Composited out;
  out.alpha = dst[3];
  for (int i = 0; i < 3; ++i) out.tints[std::size_t(i)] = dst[3] > 0 ? 1 - dst[i] / dst[3] : cb[std::size_t(i)];
  return out;
}

}  // namespace vt::prepress::flatten::testing
