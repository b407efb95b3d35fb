#pragma once
// Measurement units. Every length inside the system is a double in points (1/72 inch); units
// exist only where a person reads or types a length. All functions here are pure and never throw.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json_fwd.h"

namespace vt::geom {

enum class Unit : std::uint8_t {
  points,
  picas,
  inches,
  inches_decimal,
  millimeters,
  centimeters,
  ciceros,
  agates,
  pixels,
  q,
  ha,
};

inline constexpr Unit k_all_units[] = {Unit::points,      Unit::picas,   Unit::inches, Unit::inches_decimal,
                                       Unit::millimeters, Unit::centimeters, Unit::ciceros, Unit::agates,
                                       Unit::pixels,      Unit::q,       Unit::ha};

/// Points in one cicero, and in one Didot point (a twelfth of a cicero).
inline constexpr double k_cicero_pt = 12.792132283464568;
inline constexpr double k_didot_pt = 1.0660110236220472;

[[nodiscard]] double points_per_unit(Unit u) noexcept;
/// The length in the unit, as points.
[[nodiscard]] inline double to_pt(Unit u, double length) noexcept { return length * points_per_unit(u); }
/// The length in points, in the unit.
[[nodiscard]] inline double from_pt(Unit u, double points) noexcept { return points / points_per_unit(u); }
/// The display label ("Points", "Inches Decimal").
[[nodiscard]] std::string_view label(Unit u) noexcept;
/// The suffix written after a formatted length (" pt", "p", " in").
[[nodiscard]] std::string_view suffix(Unit u) noexcept;
/// The stored name ("points", "inchesDecimal").
[[nodiscard]] std::string_view stored_name(Unit u) noexcept;
/// The unit stored as `name` (exact, case-sensitive), or none.
[[nodiscard]] std::optional<Unit> unit_from_stored_name(std::string_view name) noexcept;

struct RulerTicks {
  double step = 0.0;               ///< the major tick step in points
  std::uint32_t subdivisions = 1;  ///< minor divisions of one step
  friend bool operator==(const RulerTicks&, const RulerTicks&) = default;
};

/// The major step and subdivision count for a ruler drawn at `scale` screen pixels per point. A
/// zero, negative or non-finite scale is read as 1.
[[nodiscard]] RulerTicks ruler_ticks(Unit u, double scale) noexcept;

/// A typed length that did not read; carries the text exactly as typed.
struct MeasureError {
  std::string text;
  friend bool operator==(const MeasureError&, const MeasureError&) = default;
};

/// Reads a typed length such as "3p6", "12 mm" or "1in/2" into points: sums and differences of
/// products, the first factor of each product a length with an optional unit (none means
/// `default_unit`), later factors plain numbers. Percentages fail. Never throws.
[[nodiscard]] std::expected<double, MeasureError> parse_measure(std::string_view text, Unit default_unit);
/// As `parse_measure`; a percentage is of `base` points, and fails without one.
[[nodiscard]] std::expected<double, MeasureError> parse_measure_rel(std::string_view text, Unit default_unit,
                                                                    std::optional<double> base);
/// One product of already normalised text (no blanks, lower case): "1in/2", "2*-3". None when it
/// does not read.
[[nodiscard]] std::optional<double> parse_product(std::string_view term, Unit default_unit,
                                                  std::optional<double> base);

/// The length in the unit with the unit's default decimals (4 for inches and centimetres, 3 for
/// the rest): "12 pt", "3p6", "0.5 in".
[[nodiscard]] std::string format_measure(double points, Unit u);
/// As `format_measure` with `decimals` digits at most after the point.
[[nodiscard]] std::string format_measure_prec(double points, Unit u, std::uint16_t decimals);

/// Stored form: the stored name as a string; reading also takes a one-key object whose key is a
/// stored name and whose value is null.
void write_json(base::json::Out& out, const Unit& u);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, Unit& u);

}  // namespace vt::geom
