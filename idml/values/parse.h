#pragma once
// The one set of rules for reading IDML's text values as numbers, points, transforms, tints,
// colours and dates. Nothing here fails: a missing, malformed or non-finite value answers each
// function's fallback, and only `span` passes a non-finite number on (its caller clamps it).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "color/color.h"
#include "geom/affine.h"
#include "geom/point.h"
#include "idml/xml/tree.h"

namespace vt::idml::values {

/// The runs of text between ASCII white space, in order.
[[nodiscard]] std::vector<std::string_view> words(std::string_view text);
/// The numbers between runs of Unicode white space, unparsable tokens skipped; empty when any
/// number is infinite or NaN.
[[nodiscard]] std::vector<double> nums(std::string_view text);
/// The first two numbers; none with fewer, or when any number is not finite.
[[nodiscard]] std::optional<geom::Point> parse_point(std::optional<std::string_view> text);
/// Exactly six finite numbers as (a, b, c, d, e, f); otherwise the identity.
[[nodiscard]] geom::Affine parse_affine(std::optional<std::string_view> text);
/// A table cell's row or column span: the property as a number, 1 when absent or unparsable.
[[nodiscard]] double span(const xml::El& element, std::string_view property);
/// A percentage as 0..1: v/100 capped at 1; negative or NaN gives full strength.
[[nodiscard]] std::optional<float> tint(std::optional<double> percent);
[[nodiscard]] std::optional<double> finite(std::optional<double> value);
/// CIE Lab (D50) as sRGB, without any profile.
[[nodiscard]] color::Color lab_to_color(float l, float a, float b);
/// The date of `key` in an XMP packet (`<key>value<` or `key="value"`), in seconds since the epoch.
[[nodiscard]] std::optional<std::int64_t> xmp_date(std::string_view packet, std::string_view key);

}  // namespace vt::idml::values
