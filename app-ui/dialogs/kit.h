#pragma once
// The readers the document, layout and output dialogs share for what a person typed or a script
// set: lengths under an explicit rule, counts through the dialog's one saturating integer reader,
// and the unit field (the codes that make tabs and wide spaces visible in a one-line text field are
// the record's).
// None of them fails: a field that does not read is an answer of its own (none), which the caller
// turns into its message.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app-ui/dialogs/dialog.h"
#include "geom/units.h"

namespace vt::app_ui::dialogs {

/// What a bare number in a length text is measured in.
enum class Bare : std::uint8_t { dialog_unit, points };

struct LengthRule {
  Bare bare = Bare::dialog_unit;
  /// Whether a length below 0 reads; off, it reads as none.
  bool negative = true;
};

/// A length in points: a JSON number as points, a text through the measurement parser with bare
/// numbers in the rule's unit; only finite lengths read. A missing field or a blank text is none.
[[nodiscard]] std::optional<double> field_length(const Dialog& d, std::string_view key, LengthRule rule = {});
/// As `field_length`, but a missing field or a blank text gives `fallback`; a text that does not read is
/// still none.
[[nodiscard]] std::optional<double> field_length_or(const Dialog& d, std::string_view key, LengthRule rule,
                                                    double fallback);

/// A count: `Dialog::n` when finite and at least `least`, truncated and saturated into `T`
/// (`trunc_sat`), so a huge text stays huge and never wraps into a small count; "inf" and "nan"
/// are none.
template <std::integral T>
[[nodiscard]] std::optional<T> field_count(const Dialog& d, std::string_view key, double least) {
  const std::optional<double> v = d.n(key);
  if (!v || !std::isfinite(*v) || *v < least) return std::nullopt;
  return trunc_sat<T>(*v);
}

/// The field "units" as a unit: picas when absent or no unit name.
[[nodiscard]] geom::Unit unit_field(const Dialog& d);

}  // namespace vt::app_ui::dialogs
