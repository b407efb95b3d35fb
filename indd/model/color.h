#pragma once
// Swatches: colours, tints, gradients, mixed inks, inks and colour groups. The fields here are what
// the XMP reader needs to find the black colour and rename its tints; the swatch decoders add the
// rest.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt::indd::model::color {

enum class Space : std::uint8_t { rgb, cmyk, lab, hsb, other };

/// `space_code` as a space: 5 RGB, 6 CMYK, 7 LAB, 14 HSB, anything else other.
[[nodiscard]] Space space_of(std::uint32_t space_code);

/// A name escaped for a reference text: "%" first, then ":" and carriage return.
[[nodiscard]] std::string escape_name(std::string_view name);

struct Color {
  std::uint32_t uid = 0;
  std::string name;
  std::uint32_t space_code = 0;
  std::vector<double> values;
  /// 0 normal, 1 paper, 2 black, 3 registration, 4 hidden reserved.
  std::uint32_t override_code = 0;

  [[nodiscard]] Space space() const { return space_of(space_code); }
  /// "Color/" and the escaped name; "Color/u" and the uid in hexadecimal for an empty name.
  [[nodiscard]] std::string reference() const;
  /// RGB times 255, CMYK times 100, HSB of three values as RGB times 255, others as stored.
  [[nodiscard]] std::vector<double> idml_values() const;
};

struct Tint {
  std::uint32_t uid = 0;
  std::uint32_t base = 0;
  double value = 0;
  std::uint32_t override_code = 0;

  /// The name, a blank, the value as IDML writes numbers and "%".
  [[nodiscard]] static std::string named(double value, std::string_view name);
  /// "Tint/" and the escaped name.
  [[nodiscard]] static std::string reference_of(std::string_view name);
};

struct Gradient {
  std::uint32_t uid = 0;
};

struct MixedInk {
  std::uint32_t uid = 0;
};

struct Ink {
  std::uint32_t uid = 0;
};

struct ColorGroup {
  std::uint32_t uid = 0;
};

}  // namespace vt::indd::model::color
