#pragma once
// The XMP packet read by text search, not as XML: the packet's dates and the colorant list, from
// which the black process colorant's name renames the black swatch's tints. Nothing here fails: a
// value of another form is skipped. Also the proleptic Gregorian calendar helpers the writer uses.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "indd/document.h"

namespace vt::indd::model::xmp {

struct Colorant {
  std::string name;
  std::string mode;
  std::string kind;
  std::vector<double> values;
  bool tint = false;
};

/// The value of `<name>value<` or, failing that, `name="value"`, with its five entities decoded.
[[nodiscard]] std::optional<std::string> property(std::string_view text, std::string_view name);
/// Creation, metadata, modification and history event dates, in that order of names.
[[nodiscard]] std::vector<XmpDate> dates(std::span<const std::uint8_t> packet);
[[nodiscard]] std::vector<Colorant> colorants(std::span<const std::uint8_t> packet);
/// The one process colorant, not a tint and not excluded, whose mode and values match; nothing
/// when none or several match.
[[nodiscard]] std::optional<std::string> black_name(const std::vector<Colorant>& colorants, std::string_view mode,
                                                    std::span<const double> values,
                                                    const std::vector<std::string>& excluded);
/// Two decimal digits at `at`, or nothing.
[[nodiscard]] std::optional<int> parse(std::string_view text, std::size_t at);

/// Days since 1970-01-01 of a proleptic Gregorian date (month 1 to 12).
[[nodiscard]] std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);
/// Year, month and day of a day number.
[[nodiscard]] std::tuple<std::int64_t, unsigned, unsigned> civil_from_days(std::int64_t days);
/// The day within its year (1 January gives 0) of an instant in seconds since 1970.
[[nodiscard]] std::int64_t day_of_year(std::int64_t seconds);

}  // namespace vt::indd::model::xmp
