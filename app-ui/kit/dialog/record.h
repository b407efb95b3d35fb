#pragma once
// The open modal dialog as a plain record: its identifier, its fields and the unit a bare typed
// number is read in. Bodies read and write the fields every frame, the frame draws and closes the
// dialog, the confirm handlers read the same fields; the control channel reads the JSON form.
//
// Field keys starting with "_" are bookkeeping ("_shown", "_previewed", "_seeded", "_seed",
// "_fonts"); "status" is an error or note shown in the open dialog; "c.", "p." and "rule." prefix
// one attribute or rule member each.

#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app-ui/kit/dialog/numbers.h"
#include "base/json.h"
#include "geom/units.h"

namespace vt::app_ui {

/// A field's refused value: the sentence the dialog says (by the field's label), the key of the
/// field, and the one-shot wish that the field take the keyboard again.
inline constexpr std::string_view k_refused = "_refused";
inline constexpr std::string_view k_refused_field = "_refusedField";
inline constexpr std::string_view k_refocus = "_refocus";

/// The fields a dialog kind starts with when they are not given (`dialogs::defaults`).
using DialogDefaults = std::function<base::json::Value(std::string_view id)>;

struct Dialog {
  std::string id;
  /// Always an object.
  base::json::Value fields = base::json::Value::object();
  /// The unit of a bare number typed into a measure field; every dialog carries picas.
  geom::Unit unit = geom::Unit::picas;

  /// A dialog with the given fields over its kind's defaults (each default only where its key is
  /// not given, a given null included), then the per-kind adjustments; `given` that is not an
  /// object gives the defaults alone.
  [[nodiscard]] static Dialog make(std::string id, base::json::Value given, const DialogDefaults& defaults);

  // [SECTION] Readers: none of them fails, a missing field is an ordinary answer.
  /// True only for the JSON value true.
  [[nodiscard]] bool b(std::string_view key) const;
  /// A JSON number, or a text that is a decimal number once trimmed; none otherwise.
  [[nodiscard]] std::optional<double> n(std::string_view key) const;
  /// `n` truncated and saturated into `T`: the one reader of every count field.
  template <std::integral T>
  [[nodiscard]] std::optional<T> n_as(std::string_view key) const {
    const std::optional<double> v = n(key);
    if (!v) return std::nullopt;
    return dialogs::trunc_sat<T>(*v);
  }
  /// A text as it stands; any other present value as its compact JSON; empty when missing.
  [[nodiscard]] std::string s(std::string_view key) const;
  /// A length in points: a number as points, a text typed in the dialog's unit.
  [[nodiscard]] std::optional<double> m(std::string_view key) const;
  /// As `m`, but a bare number in a text is points.
  [[nodiscard]] std::optional<double> pt(std::string_view key) const;
  /// As `m`, with a bare number in a text read in `bare` (a dialog with a unit field of its own).
  [[nodiscard]] std::optional<double> m_in(std::string_view key, geom::Unit bare) const;
  /// A copy of the field (a present null stays null), else of `fallback`.
  [[nodiscard]] base::json::Value field_or(std::string_view key, base::json::Value fallback) const;
  /// An array of exactly N finite numbers.
  template <std::size_t N>
  [[nodiscard]] std::optional<std::array<double, N>> nums(std::string_view key) const {
    const base::json::Value* v = field(key);
    if (!v || !v->is_array() || v->size() != N) return std::nullopt;
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
      const base::json::Value& e = (*v)[i];
      if (!e.is_number() || !std::isfinite(e.get<double>())) return std::nullopt;
      out[i] = e.get<double>();
    }
    return out;
  }
  /// The field's value, or null when missing.
  [[nodiscard]] const base::json::Value* field(std::string_view key) const;

  /// Stores `value` under `key`; true when, in the find/change dialog, the change of "scope",
  /// "story" or "objectMode" moved the search into another domain (the caller then clears the
  /// engine's find context).
  bool set_field(std::string_view key, base::json::Value value);

  /// {"id", "fields"}; the unit is not written.
  [[nodiscard]] base::json::Value to_json() const;
};

namespace dialogs {
/// What the frame does after drawing: nothing (the dialog stays open), confirm or cancel. Set by
/// its buttons and keys and by some bodies.
enum class Action : std::uint8_t { none, ok, cancel };
/// The room a body is drawn in, in points.
struct BodyArea {
  float width = 0.0f;
  float height = 0.0f;
};
/// Stored text as a one-line field shows it: tabs, then em spaces, then en spaces as "^t", "^m",
/// "^>".
[[nodiscard]] std::string to_codes(std::string text);
/// The field's text as it is sent: "^t", then "^m", then "^>" back into the characters.
[[nodiscard]] std::string from_codes(std::string text);
}  // namespace dialogs

}  // namespace vt::app_ui
