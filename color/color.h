#pragma once
// The colour value of the whole system: one colour in the RGB, CMYK or grey model with 32-bit float
// components, nominally 0 to 1 and never clamped here. RGB components are in the working RGB space,
// CMYK components are ink coverages in the working CMYK space, and a grey component is an amount of
// black ink (0 paper white, 1 full black).
//
// Stored form: {"model": "rgb", "r": .., "g": .., "b": ..}, {"model": "cmyk", "c", "m", "y", "k"}
// or {"model": "gray", "k": ..}; on reading "model" may stand anywhere, every component is
// required, other keys are ignored, and ["cmyk", c, m, y, k] reads as the same colour.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/json_fwd.h"
#include "cms/intent.h"
#include "color/lab.h"

namespace vt::color {

struct Color {
  struct Rgb {
    float r = 0.0f, g = 0.0f, b = 0.0f;
    friend bool operator==(const Rgb&, const Rgb&) = default;
  };
  struct Cmyk {
    float c = 0.0f, m = 0.0f, y = 0.0f, k = 0.0f;
    friend bool operator==(const Cmyk&, const Cmyk&) = default;
  };
  struct Gray {
    float k = 0.0f;
    friend bool operator==(const Gray&, const Gray&) = default;
  };

  // Black RGB. Spelt out: the nested types are incomplete until Color is, so the variant could not
  // default-construct on its own.
  std::variant<Rgb, Cmyk, Gray> value = Rgb{};

  [[nodiscard]] static constexpr Color rgb(float r, float g, float b) noexcept { return {Rgb{r, g, b}}; }
  [[nodiscard]] static constexpr Color cmyk(float c, float m, float y, float k) noexcept {
    return {Cmyk{c, m, y, k}};
  }
  [[nodiscard]] static constexpr Color gray(float k) noexcept { return {Gray{k}}; }
  /// Each value ÷ 255.
  [[nodiscard]] static constexpr Color rgb8(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
    return rgb(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
               static_cast<float>(b) / 255.0f);
  }

  /// Reads "#rgb", "#rrggbb" or "#rrggbbaa" (the "#" optional, the alpha pair ignored) or one of the
  /// names red, green, blue, black and white in any case, after trimming white space. Gives nothing
  /// for any other text. The result is always RGB.
  [[nodiscard]] static std::optional<Color> from_hex(std::string_view text);

  // Conversions through the active colour settings (settings.h). Grey never touches them, nor do RGB
  // while the working RGB space is plain sRGB and CMYK while the working CMYK is device CMYK.

  /// Display RGB (sRGB), unclamped on the plain paths.
  [[nodiscard]] Float3 to_rgb() const;
  /// RGB by the plain formulas, without colour management.
  [[nodiscard]] Float3 to_rgb_uncalibrated() const;
  /// CMYK by the plain formula from display RGB; CMYK components unchanged; no clamping.
  [[nodiscard]] std::array<float, 4> to_cmyk() const;
  /// CMYK in the working CMYK space with the active black-point compensation.
  [[nodiscard]] std::array<float, 4> to_cmyk_managed(cms::Intent intent) const;
  [[nodiscard]] Lab to_lab() const;
  /// Display RGB and `alpha`, each clamped (NaN as 0) and rounded to 0..255.
  [[nodiscard]] std::array<std::uint8_t, 4> to_rgba8(float alpha) const;
  /// "#rrggbb" of the display RGB, lower case.
  [[nodiscard]] std::string to_hex() const;
  /// The colour `t` of the way to `other` (t unclamped): in CMYK when both are CMYK or CMYK and grey,
  /// in grey when both are grey, otherwise in display RGB.
  [[nodiscard]] Color lerp(const Color& other, float t) const;

  friend bool operator==(const Color&, const Color&) = default;
};

void write_json(base::json::Out&, const Color&);
base::json::Status read_json(const base::json::Value&, Color&);

}  // namespace vt::color
