#pragma once
// Number and measurement fields: a field 21 points high showing a value in its kind, where the
// user types a number, a length with a unit or a small sum, steps the value with the spinner or
// the arrow keys, picks a preset or clears the value. The caller hands in the value every frame
// and applies what comes back; between frames the field keeps only the text being edited, in the
// toolkit's per-widget memory under the field id (the layout's id combined with the id text).
//
// A number text holding a comma does not read, as a length does not: typed in a language that
// writes decimal commas, "1,5" would otherwise commit 15.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "geom/units.h"
#include "ui/focus.h"
#include "ui/painter.h"
#include "ui/toolkit.h"

namespace vt::app_ui::widgets {

/// How a field's value reads and shows.
struct NumKind {
  /// A plain number: `decimals` digits at most, then the suffix ("%", "°"), without a space.
  struct Number {
    std::string suffix;
    std::uint16_t decimals = 0;
    friend bool operator==(const Number&, const Number&) = default;
  };
  /// A length in points, shown in `unit`.
  struct Measure {
    geom::Unit unit = geom::Unit::points;
    friend bool operator==(const Measure&, const Measure&) = default;
  };
  std::variant<Number, Measure> kind;

  [[nodiscard]] static NumKind number(std::string suffix, std::uint16_t decimals) {
    return {Number{std::move(suffix), decimals}};
  }
  [[nodiscard]] static NumKind measure(geom::Unit unit) { return {Measure{unit}}; }

  /// A measure: the typed length in points (a unit suffix, + - * / sums). A number: every character
  /// but digits, blanks, "(", ")", "*", "+", "-", "." and "/" dropped (so "50%" reads 50 and
  /// "2*3" 6), then read as a sum; a text holding "," reads nothing. None when it does not read.
  [[nodiscard]] std::optional<double> parse(std::string_view text) const;
  /// A measure in its unit's default precision; a number correctly rounded to its decimals,
  /// trailing zeros and point dropped, "-0" as "0", then the suffix.
  [[nodiscard]] std::string format(double value) const;
  /// The step without one set: 1 for numbers and for points, picas, ciceros, agates and pixels; a
  /// millimetre for millimetres, centimetres, Q and Ha; 4.5 points for the inch units.
  [[nodiscard]] double default_step() const noexcept;

  friend bool operator==(const NumKind&, const NumKind&) = default;
};

/// What showing a field gave in this frame.
struct NumOutcome {
  enum class Kind : std::uint8_t { nothing, new_value, cleared };
  Kind kind = Kind::nothing;
  /// The new value, for `new_value`.
  double value = 0.0;
  friend bool operator==(const NumOutcome&, const NumOutcome&) = default;
};

/// Values within this of each other count as the same when a text is committed or a preset marked.
inline constexpr double k_same_value = 1e-9;
inline constexpr float k_field_height = 21.0f;
/// The spinner column and the presets button, each at one end of the field.
inline constexpr float k_field_button = 18.0f;
/// The outline while the text is being edited.
inline constexpr ui::Premul k_editing_outline{0x45, 0xa0, 0xf5, 0xff};
inline constexpr ui::Premul k_editing_bg{0xff, 0xff, 0xff, 0xff};
inline constexpr ui::Premul k_editing_text{0x14, 0x14, 0x14, 0xff};

/// A number or measurement field, built by `number` or `measure` and the setting operations, then
/// shown once a frame. The minimum must not exceed the maximum.
class NumField {
 public:
  [[nodiscard]] static NumField number(std::string id, std::optional<double> value, std::string suffix,
                                       std::uint16_t decimals);
  [[nodiscard]] static NumField measure(std::string id, std::optional<double> value, geom::Unit unit);

  NumField& step(double s) { step_ = s; return *this; }
  NumField& presets(std::vector<double> p) { presets_ = std::move(p); return *this; }
  NumField& name(std::string n) { name_ = std::move(n); return *this; }
  NumField& range(double lo, double hi) { min_ = lo; max_ = hi; return *this; }
  NumField& labelled_by(ui::WidgetId label) { labelled_by_ = label; return *this; }
  NumField& empty_text(std::string t) { empty_text_ = std::move(t); return *this; }
  NumField& width(float w) { width_ = w; return *this; }
  NumField& spinner() { spinner_ = true; return *this; }
  NumField& enabled(bool on) { enabled_ = on; return *this; }
  NumField& parens(bool on) { parens_ = on; return *this; }

  [[nodiscard]] const NumKind& kind() const noexcept { return kind_; }
  [[nodiscard]] const std::string& id() const noexcept { return id_; }
  /// The step set, else the kind's default.
  [[nodiscard]] double step_or_default() const noexcept { return step_ ? *step_ : kind_.default_step(); }
  /// The value as the field shows it unedited: formatted, in parentheses with that setting on.
  [[nodiscard]] std::string shown_value(double value) const;
  /// `text` read as an edited text: blanks trimmed, leading "(" and trailing ")" stripped.
  [[nodiscard]] std::optional<double> parse_edited(std::string_view text) const;
  /// What committing `edited` gives (the field losing the focus without Escape).
  [[nodiscard]] NumOutcome commit(std::string_view edited) const;
  /// The value a step of `direction` (+1 or -1), times 10 with Shift, gives from `base`, clamped.
  [[nodiscard]] double stepped(double base, int direction, bool shift) const noexcept;

  /// Shows the field in the toolkit's current window at its cursor (exactly width × 21 points).
  /// Outside a toolkit pass it draws nothing and answers nothing.
  NumOutcome show_or_clear(ui::Context& ctx) const;
  /// As `show_or_clear`, "cleared" read as nothing.
  std::optional<double> show(ui::Context& ctx) const;

 private:
  NumField(std::string id, std::optional<double> value, NumKind kind)
      : id_(std::move(id)), value_(value), kind_(std::move(kind)) {}
  [[nodiscard]] double clamp(double v) const noexcept;

  std::string id_;
  std::optional<double> value_;
  NumKind kind_;
  std::optional<double> step_;
  std::vector<double> presets_;
  std::optional<std::string> name_;
  double min_ = std::numeric_limits<double>::lowest();
  double max_ = std::numeric_limits<double>::max();
  std::optional<ui::WidgetId> labelled_by_;
  std::optional<std::string> empty_text_;
  float width_ = 72.0f;
  bool spinner_ = false;
  bool enabled_ = true;
  bool parens_ = false;
};

/// A number field of `width` shown at once, without and with the spinner: the new value, if any.
std::optional<double> number(ui::Context& ctx, std::string id, std::optional<double> value, std::string suffix,
                             std::uint16_t decimals, float width);
std::optional<double> spin_number(ui::Context& ctx, std::string id, std::optional<double> value, std::string suffix,
                                  std::uint16_t decimals, float width);
/// The same for a measure field in `unit`.
std::optional<double> measure(ui::Context& ctx, std::string id, std::optional<double> value, geom::Unit unit,
                              float width);
std::optional<double> spin_measure(ui::Context& ctx, std::string id, std::optional<double> value, geom::Unit unit,
                                   float width);

}  // namespace vt::app_ui::widgets
