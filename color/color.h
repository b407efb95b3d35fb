#pragma once
// The colour value of the whole system: one colour in the RGB, CMYK or grey model with 32-bit float
// components, nominally 0 to 1 and never clamped here. RGB components are in the working RGB space,
// CMYK components are ink coverages in the working CMYK space, and a grey component is an amount of
// black ink (0 paper white, 1 full black).
//
// Stored form: {"model": "rgb", "r": .., "g": .., "b": ..}, {"model": "cmyk", "c", "m", "y", "k"}
// or {"model": "gray", "k": ..}; on reading "model" may stand anywhere, every component is
// required, other keys are ignored, and ["cmyk", c, m, y, k] reads as the same colour.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "base/json_fwd.h"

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

  friend bool operator==(const Color&, const Color&) = default;
};

void write_json(base::json::Out&, const Color&);
base::json::Status read_json(const base::json::Value&, Color&);

}  // namespace vt::color
