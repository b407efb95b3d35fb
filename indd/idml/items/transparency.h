#pragma once
// The transparency and effect settings of a page item or object style: "TransparencySetting",
// "StrokeTransparencySetting" and "FillTransparencySetting" with their effect elements, from one
// fixed table of rows, each value written only where it differs from what it is compared with and
// left out, reported, where IDML's range refuses it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "indd/attrs.h"
#include "indd/idml/attrs/kind.h"
#include "indd/idml/defaults.h"

namespace vt::idml::xml {
class Xml;
}

namespace vt::indd::model::style {
struct ObjectStyle;
}

namespace vt::indd::idml {
struct Writer;
}

namespace vt::indd::idml::transparency {

struct Row {
  std::uint8_t outer, inner;
  std::string_view name;
  std::uint32_t code;
  kind::Kind kind;
  bool styles_only = false;
};
/// The 84 rows in the order their attributes are written.
[[nodiscard]] std::span<const Row> rows();
[[nodiscard]] std::span<const std::string_view> outer_names();
[[nodiscard]] std::span<const std::string_view> inner_names();

/// A ranged value left out.
struct OutOfRange {
  std::string inner, name;
  double value = 0;
  friend bool operator==(const OutOfRange&, const OutOfRange&) = default;
};

struct Settings {
  std::vector<values::Node> nodes;
  std::vector<OutOfRange> out_of_range;
};

/// `compare` is the applied style's list in item mode (none without a style) and the base style's
/// in style mode.
[[nodiscard]] Settings settings(const Writer& w, const model::attrs::Attrs& attrs, bool style_mode,
                                const model::attrs::Attrs* compare, std::string_view self);

/// For a page item: writes the elements at the current position and gives what was left out.
std::vector<OutOfRange> write(const Writer& w, vt::idml::xml::Xml& x, const model::attrs::Attrs& attrs,
                              const model::attrs::Attrs* style, std::string_view self);

/// For an object style against its base style; nothing for documents before version 5.
[[nodiscard]] Settings style_settings(const Writer& w, const model::style::ObjectStyle& style,
                                      const model::style::ObjectStyle& base);

struct Stop {
  std::optional<double> midpoint;
  double opacity = 0, location = 0;
  friend bool operator==(const Stop&, const Stop&) = default;
};
/// Stops of (location, midpoint location, opacity) as fractions: locations in percent rounded to 9
/// decimals, each midpoint but the first's relative to its neighbours.
[[nodiscard]] std::vector<Stop> stops(std::span<const std::array<double, 3>> list);

/// "{what} {uid}: {inner} {name} {value} is outside the IDML range; left out".
[[nodiscard]] std::string out_of_range_warning(std::string_view what, std::uint32_t uid, const OutOfRange& o);

}  // namespace vt::indd::idml::transparency
