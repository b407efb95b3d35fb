#pragma once
// Values as the IDML writer prints them, so that equal values read alike in every part. Nothing here
// keeps state or fails.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vt::indd::model::xmp {
struct XmpDate;
}

namespace vt::indd::idml::format {

/// The shortest digits that read back as `v`: plain decimal for decimal exponents of -4 and up
/// ("1000000000000000000000", "0.0001", "12.5"), otherwise "1.5e-05". NaN, infinities and +0
/// give "0", -0 gives "-0". Never fails.
[[nodiscard]] std::string num(double v);
/// `num` of each value, joined by one blank.
[[nodiscard]] std::string nums(std::span<const double> values);
/// A transformation matrix in the order a, b, c, d, tx, ty.
[[nodiscard]] std::string matrix(double a, double b, double c, double d, double tx, double ty);
/// "u" and the uid in lower-case hexadecimal ("u1f", "u0"), or "n" without one.
[[nodiscard]] std::string uref(std::optional<std::uint32_t> uid);

/// Standard padded Base64 in lines of 76 characters, the last one shorter, without a final LF.
[[nodiscard]] std::string base64_lines(std::span<const std::uint8_t> bytes);

/// Link times count 100 ns ticks since 1601-01-01 UTC.
inline constexpr std::int64_t k_ticks_per_second = 10'000'000;
inline constexpr std::int64_t k_seconds_1601_to_1970 = 11'644'473'600;
/// The local "YYYY-MM-DDThh:mm:ss" of a link time, at the UTC offset of the dated offset whose day of
/// the year is nearest the link's (the later one on a tie; 0 without any). Nothing when the local
/// time falls outside the years 0 to 9999, which the four-digit year cannot carry.
[[nodiscard]] std::optional<std::string> link_time(std::int64_t ticks, std::span<const model::xmp::XmpDate> offsets);

struct Rgb {
  double red = 0, green = 0, blue = 0;
};
struct UiColor {
  std::string_view name;
  Rgb rgb;
};
/// The named colours of pages, layers, tags and grids, in the order they are tried.
extern const std::array<UiColor, 29> k_ui_colors;
/// Components closer than this to an entry's match it.
inline constexpr double k_ui_color_tolerance = 0.0001;
/// The first named colour that `rgb` matches, or nothing.
[[nodiscard]] std::optional<std::string_view> xml_tag_color(Rgb rgb);

/// Control characters (below U+0020) as "<?AID 0009?>" instructions, the rest unchanged.
[[nodiscard]] std::string variable_name(std::string_view text);
/// The segments joined by ":", each ":" within a segment written "\:".
[[nodiscard]] std::string style_path(std::span<const std::string_view> segments);
[[nodiscard]] std::string style_path(std::string_view name);
/// A built-in style's name carries "$ID/" in front.
[[nodiscard]] std::string style_name(std::string_view name, bool built_in);

}  // namespace vt::indd::idml::format
