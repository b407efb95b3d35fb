#pragma once
// The open modal dialog as a plain record: its identifier, its fields and the unit a bare typed
// number is read in. Bodies read and write the fields every frame, the frame draws and closes the
// dialog, the confirm handlers read the same fields; the control channel reads the JSON form.
//
// Field keys starting with "_" are bookkeeping ("_shown", "_previewed", "_seeded", "_seed",
// "_fonts"); "status" is an error or note shown in the open dialog; "c.", "p." and "rule." prefix
// one attribute or rule member each.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app-ui/kit/dialog/numbers.h"
#include "base/json.h"
#include "geom/units.h"

namespace vt::app_ui {
class VellumtroveApp;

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

/// One row of the table-of-contents dialog's list of styles.
struct TocRow {
  std::string style;
  std::uint8_t level = 0;
  std::string entry_style{};
  std::string page_number{};
  std::string separator;
  std::string page_number_style{};
  std::string separator_style{};
  bool sort = false;
  friend bool operator==(const TocRow&, const TocRow&) = default;

  /// All eight members, in declared order.
  [[nodiscard]] base::json::Value to_json() const;
  /// Missing members take their defaults and unknown ones are ignored; a member of the wrong type,
  /// a level past 255 or a value that is not an object is an error.
  [[nodiscard]] static std::expected<TocRow, std::string> read(const base::json::Value& v);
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

/// The fields of dialog kind `id` before its given fields; an empty object for most kinds.
[[nodiscard]] base::json::Value defaults(std::string_view id);

/// A lowerCamelCase key as a label: the first character upper-cased, every later upper-case
/// letter (any script) as a blank and its full lower-case mapping. "wholeWord" gives "Whole word".
[[nodiscard]] std::string humanize(std::string_view key);

/// Whether the user changed `key` since the dialog was seeded: against its entry in "_shown"
/// (both as trimmed texts), or, without one, whether it is present at all.
[[nodiscard]] bool edited(const Dialog& dialog, std::string_view key);

/// Closes the open dialog without confirming it, undoing what it changed on the way (see
/// frame.h); nothing to close still ends the New Document preview and a pending PDF import.
void cancel(VellumtroveApp& app);
/// Confirms the open dialog: the engine commands its kind runs.
[[nodiscard]] std::expected<base::json::Value, std::string> confirm(VellumtroveApp& app);
}  // namespace dialogs

}  // namespace vt::app_ui
