#pragma once
// Swatches: colours, tints, gradients, mixed inks, inks and colour groups, their record readers
// (resources/swatches.cpp) and the names, references and values IDML gives them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "indd/record.h"

namespace vt::indd::model::color {

enum class Space : std::uint8_t { rgb, cmyk, lab, hsb, other };

/// `space_code` as a space: 5 RGB, 6 CMYK, 7 LAB, 14 HSB, anything else other.
[[nodiscard]] Space space_of(std::uint32_t space_code);
/// The space's IDML name: HSB writes "RGB" (its values converted), other spaces "CMYK".
[[nodiscard]] std::string_view space_name(Space space);
/// 0 "Process", 1 "Spot", 2 "Registration"; none for any other model.
[[nodiscard]] std::optional<std::string_view> model_name(std::uint32_t model);
/// 1 "Specialpaper", 2 "Specialblack", 3 "Specialregistration", 4 "Hiddenreserved", else "Normal".
[[nodiscard]] std::string_view override_name(std::uint32_t override_code);


/// The removable, visible and editable bits of a swatch's flags word.
struct SwatchFlags {
  bool removable = false;
  bool visible = false;
  bool editable = false;
  friend bool operator==(const SwatchFlags&, const SwatchFlags&) = default;
};

struct Alternate {
  std::uint32_t code = 0;  ///< 3 none, 6 CMYK, 7 LAB
  std::vector<double> values;
  friend bool operator==(const Alternate&, const Alternate&) = default;
};

struct Color {
  std::uint32_t uid = 0;
  std::string name;
  bool builtin = false;
  std::uint32_t space_code = 0;
  std::vector<double> values;
  std::optional<Alternate> alternate;
  /// 0 process, 1 spot, 2 registration, 3 mixed-ink model.
  std::uint32_t model = 0;
  /// 0 normal, 1 paper, 2 black, 3 registration, 4 hidden reserved.
  std::uint32_t override_code = 0;
  std::optional<std::uint32_t> creator_id;
  SwatchFlags flags;

  /// None unless the object has both the name record (0x1F10) and the values (0x1F01).
  [[nodiscard]] static Result<std::optional<Color>> read(std::uint32_t uid, const object::Object& object);
  [[nodiscard]] Space space() const { return space_of(space_code); }
  /// False when a stored component is NaN or infinite; IDML then gets zeros.
  [[nodiscard]] bool finite() const;
  /// "$ID/" and the name for a built-in name, else the name.
  [[nodiscard]] std::string idml_name() const;
  /// "Color/" and the escaped name; "Color/u" and the uid in hexadecimal for an empty name.
  [[nodiscard]] std::string reference() const;
  /// RGB times 255, CMYK times 100, HSB of three values as RGB times 255, others as stored; all
  /// zeros when a component is not finite.
  [[nodiscard]] std::vector<double> idml_values() const;
  /// LAB as stored, CMYK times 100, none (code 3, or no alternate) "NoAlternateColor" without values;
  /// nothing for another code.
  [[nodiscard]] std::optional<std::pair<std::string, std::vector<double>>> idml_alternate() const;
};

/// Red, green and blue in 0–1 of hue, saturation and brightness in 0–1 (hue a fraction of a turn,
/// its whole turns dropped); a non-finite input gives black.
[[nodiscard]] std::vector<double> hsb_to_rgb(double h, double s, double v);

struct Tint {
  std::uint32_t uid = 0;
  std::uint32_t base = 0;
  double value = 0;
  std::uint32_t override_code = 0;

  /// None with a name record, without the base or tint chunk, for base 0 or a negative value.
  [[nodiscard]] static Result<std::optional<Tint>> read(std::uint32_t uid, const object::Object& object);
  /// The name, a blank, the value as IDML writes numbers and "%".
  [[nodiscard]] static std::string named(double value, std::string_view name);
  /// "Tint/" and the escaped name.
  [[nodiscard]] static std::string reference_of(std::string_view name);
  /// `named` of the value and the base's name, bracketed when the base is the black.
  [[nodiscard]] static std::string idml_name(const Tint& tint, const Color& base);
  [[nodiscard]] static std::string reference(const Tint& tint, const Color& base);
};

struct GradientStop {
  double location = 0;
  double midpoint = 0;  ///< absolute, between this stop and the next
  std::uint32_t color = 0;
  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

struct Gradient {
  std::uint32_t uid = 0;
  std::string name;
  bool builtin = false;
  std::vector<GradientStop> stops;
  std::uint32_t gradient_type = 0;  ///< 2 radial, any other linear
  SwatchFlags flags;

  /// None unless the object has both the stops (0x5503) and the name record (0x5505).
  [[nodiscard]] static Result<std::optional<Gradient>> read(std::uint32_t uid, const object::Object& object);
  [[nodiscard]] std::string idml_name() const;
  [[nodiscard]] std::string reference() const;
  /// The midpoint before stop `index` as a percentage of the gap, rounded to 9 places; none for
  /// index 0, past the stops, or outside 13–87.
  [[nodiscard]] std::optional<double> idml_midpoint(std::size_t index) const;
  [[nodiscard]] std::string_view type_name() const { return gradient_type == 2 ? "Radial" : "Linear"; }
};

struct MixedInk {
  std::uint32_t uid = 0;
  std::string name;
  std::vector<std::uint32_t> inks;
  std::vector<double> values;
  std::vector<std::uint32_t> spot_colors;
  bool member = false;
  std::uint32_t group = 0;
  bool is_group = false;
  std::optional<std::uint32_t> creator_id;
  SwatchFlags flags;

  /// The colour as a mixed ink, with its group's object for a member of a mixed-ink group; none
  /// when the model record does not give the mixed-ink model.
  [[nodiscard]] static Result<std::optional<MixedInk>> read(const Color& color, const object::Object& object,
                                                            const object::Object* group_object);
  /// True for a colour whose base chunk names its mixed-ink group (space code 9).
  [[nodiscard]] static bool names_group(const Color& color, const object::Object& object);
  /// "MixedInkGroup/" or "MixedInk/" and the escaped name.
  [[nodiscard]] std::string reference() const;
};

struct Ink {
  std::uint32_t uid = 0;
  object::Name name;
  /// None when the stored density lies outside 0.001–10.
  std::optional<double> neutral_density;
  std::uint32_t trap_order = 0;  ///< counted from 1
  double frequency = 0;
  double angle = 0;
  std::optional<bool> convert_to_process;

  /// None without the ink record (0x1F0D) or when it ends less than 48 bytes after the name.
  [[nodiscard]] static Result<std::optional<Ink>> read(std::uint32_t uid, const object::Object& object);
};

struct ColorGroup {
  std::uint32_t uid = 0;
  std::string name;
  std::vector<std::uint32_t> members;

  /// None without the name chunk (0x13C).
  [[nodiscard]] static Result<std::optional<ColorGroup>> read(std::uint32_t uid, const object::Object& object);
};

}  // namespace vt::indd::model::color
