#pragma once
// The document's named colours. A swatch holds nothing, the paper, the registration colour, a
// process or spot colour, a tint of another swatch (possibly itself a tint: a tint chain), or a
// gradient. Names are the swatches' identity, compared byte for byte; the first swatch of a name is
// the one found. The four special swatches are locked: the swatch commands refuse to rename, edit
// (the paper's colour aside) or delete them.
//
// Stored form of a swatch: {"name", "value", "locked", "named"[, "hidden": true]}, "name" and
// "value" required. A value is {"kind": "none" | "paper" | "registration" | "color" | "tint" |
// "gradient", ...its fields}, every field of its kind required: "color" for paper; "color" and
// "color_type" for a colour; "base" and "tint" for a tint; "gradient" for a gradient.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json_fwd.h"
#include "color/color.h"
#include "color/gradient.h"

namespace vt::color {

inline constexpr std::string_view k_none_swatch = "[None]";
inline constexpr std::string_view k_registration_swatch = "[Registration]";
inline constexpr std::string_view k_paper_swatch = "[Paper]";
inline constexpr std::string_view k_black_swatch = "[Black]";

/// Process colours print through the process inks; a spot colour is an ink of its own.
enum class ColorType : std::uint8_t { process, spot };

struct SwatchNone {
  friend bool operator==(const SwatchNone&, const SwatchNone&) = default;
};
struct SwatchPaper {
  Color color;
  friend bool operator==(const SwatchPaper&, const SwatchPaper&) = default;
};
struct SwatchRegistration {
  friend bool operator==(const SwatchRegistration&, const SwatchRegistration&) = default;
};
struct SwatchColor {
  Color color;
  ColorType color_type = ColorType::process;
  friend bool operator==(const SwatchColor&, const SwatchColor&) = default;
};
/// The base swatch's colour at `tint`; holds no colour of its own.
struct SwatchTint {
  std::string base;
  float tint = 1.0f;
  friend bool operator==(const SwatchTint&, const SwatchTint&) = default;
};
struct SwatchGradient {
  Gradient gradient;
  friend bool operator==(const SwatchGradient&, const SwatchGradient&) = default;
};

using SwatchValue =
    std::variant<SwatchNone, SwatchPaper, SwatchRegistration, SwatchColor, SwatchTint, SwatchGradient>;

struct Swatch {
  std::string name;
  SwatchValue value;
  /// Set on the special swatches.
  bool locked = false;
  /// False when the name follows the colour's value rather than being chosen.
  bool named = false;
  /// Kept in the document but left out of the panels, menus and swatch exchange files.
  bool hidden = false;

  /// A named, unlocked, visible process colour.
  [[nodiscard]] static Swatch color(std::string name, Color color);
  /// True for none, paper and registration values and for the name "[Black]" whatever its value.
  [[nodiscard]] bool is_special() const;

  friend bool operator==(const Swatch&, const Swatch&) = default;
};

/// The swatches every new document starts with: the four locked special swatches ("[None]",
/// "[Registration]", "[Paper]" white, "[Black]" CMYK 0/0/0/100) and six process CMYK colours.
[[nodiscard]] std::vector<Swatch> default_swatches();

/// Tints a colour towards white (RGB) or towards no ink (CMYK, grey); the tint is clamped to 0..1
/// and a full tint returns the colour unchanged.
[[nodiscard]] Color apply_tint(const Color& color, float tint);

/// "C={} M={} Y={} K={}" with each value in whole percent, halves away from zero.
[[nodiscard]] std::string cmyk_name(float c, float m, float y, float k);
/// "C={} M={} Y={} K={}" in whole percent for CMYK; "R={} G={} B={}" of the display RGB × 255,
/// unclamped, for RGB and grey.
[[nodiscard]] std::string value_name(const Color& color);

/// Any list of swatches read by position (a vector, a span, the document's chunked list), so that
/// the lookups below serve each without a copy. It refers to the list, which must outlive it.
class SwatchView {
 public:
  SwatchView() = default;
  template <class List>
    requires requires(const List& l, std::size_t i) {
      { l[i] } -> std::convertible_to<const Swatch&>;
      { l.size() } -> std::convertible_to<std::size_t>;
    }
  SwatchView(const List& list)  // NOLINT: every list of swatches stands for a view of itself
      : list_(&list), size_(list.size()), at_([](const void* l, std::size_t i) -> const Swatch& {
          return (*static_cast<const List*>(l))[i];
        }) {}

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] const Swatch& operator[](std::size_t i) const { return at_(list_, i); }
  /// The first swatch named `name`, or null.
  [[nodiscard]] const Swatch* find(std::string_view name) const;

 private:
  const void* list_ = nullptr;
  std::size_t size_ = 0;
  const Swatch& (*at_)(const void*, std::size_t) = nullptr;
};

/// The colour the swatch `name` paints with at `tint`: tints multiply along a chain of at most eight
/// links, and the product is clamped once at the end. Nothing for an unknown name, "[None]", a
/// gradient without stops, a missing base, or a chain that is too long (tint cycles included).
[[nodiscard]] std::optional<Color> resolve(SwatchView swatches, std::string_view name,
                                           float tint);

/// The gradient of the first swatch named `name`, or null when that swatch holds no gradient. The
/// pointer is into `swatches`.
[[nodiscard]] const Gradient* resolve_gradient(SwatchView swatches, std::string_view name);

void write_json(base::json::Out&, const ColorType&);
base::json::Status read_json(const base::json::Value&, ColorType&);
void write_json(base::json::Out&, const SwatchValue&);
base::json::Status read_json(const base::json::Value&, SwatchValue&);
void write_json(base::json::Out&, const Swatch&);
base::json::Status read_json(const base::json::Value&, Swatch&);

}  // namespace vt::color
