#pragma once
// The attribute fields of the style dialogs and the small widgets every section is written from.
// A paragraph attribute lives in the dialog as "p." and its key, a character attribute as "c." and
// its key, one member of an object-valued paragraph attribute as "p.", the key, "." and the member;
// fields beginning with "_" are bookkeeping. A widget shows the field when present, else the base
// object's member of the same key, and writes only when the user changes the control; a field once
// written stays until the dialog closes, even when set back to the base value.
//
// Widget identities are salted with the key ("ps" + key, ("pschoice", key), ("cs", key)), so two
// instances of one section never share the toolkit's memory.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "app-ui/dialogs/dialog.h"
#include "base/json.h"
#include "doc/char_attrs.h"
#include "doc/para_attrs.h"
#include "geom/units.h"
#include "ui/painter.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
struct Styles;
}  // namespace vt::doc

namespace vt::app_ui::dialogs::style {

inline constexpr std::string_view k_para_prefix = "p.";
inline constexpr std::string_view k_char_prefix = "c.";
inline constexpr std::string_view k_linked_prefix = "_linked.";

inline constexpr float k_count_width = 50.0f;
inline constexpr float k_measure_width = 80.0f;
inline constexpr float k_para_choice_width = 200.0f;
inline constexpr float k_char_number_width = 80.0f;
inline constexpr float k_char_choice_width = 140.0f;
inline constexpr float k_link_width = 22.0f;
inline constexpr float k_link_height = 21.0f;
/// Four sides within this of the first count as linked when no "_linked." field says otherwise.
inline constexpr double k_sides_equal = 1e-9;

// [SECTION] Reading and writing fields
/// A JSON number (unsigned, signed or float) as a double; any other value is none.
[[nodiscard]] std::optional<double> number_of(const base::json::Value* v);
/// A copy of "p." + key, else of `base`'s member `key`, else none.
[[nodiscard]] std::optional<base::json::Value> para_value(const Dialog& d, const base::json::Value& base,
                                                          std::string_view key);
void para_set(Dialog& d, std::string_view key, base::json::Value value);

/// The character attributes of a style dialog over their base; with `tristate` (the character
/// style dialog) every widget can also return an attribute to not set, stored as JSON null.
struct CharFields {
  const base::json::Value& base;
  bool tristate = false;
  /// A copy of "c." + key (a present null included), else of the base's member, else null.
  [[nodiscard]] base::json::Value get(const Dialog& d, std::string_view key) const;
  void set(Dialog& d, std::string_view key, base::json::Value value) const;
};

/// The field `prefix` + key, else `base`'s member, else null: the reading of the sections shared by
/// the style dialog ("p.") and the local dialogs (no prefix).
[[nodiscard]] base::json::Value prefixed_value(const Dialog& d, std::string_view prefix, const base::json::Value& base,
                                               std::string_view key);
void prefixed_set(Dialog& d, std::string_view prefix, std::string_view key, base::json::Value value);

// [SECTION] What the widgets store, apart from drawing
/// `para_count`'s stored value for a typed `v`: a value that is not finite gives `minimum`, else
/// rounded halves away from zero and clamped to [minimum, maximum].
[[nodiscard]] std::uint64_t count_value(double v, std::uint64_t minimum, std::uint64_t maximum);
/// `char_check`'s next value after a click: without the tri-state flag true/false alternate; with
/// it false → null → true → false (anything not a bool counts as null).
[[nodiscard]] base::json::Value char_check_next(const base::json::Value& current, bool tristate);
/// The index of the first entry equal to `current`, none when none is.
template <class Choices, class Value>
[[nodiscard]] std::optional<std::size_t> first_match(const Choices& choices, const Value& current) {
  for (std::size_t i = 0; i < std::size(choices); ++i)
    if (choices[i].first == current) return i;
  return std::nullopt;
}
using Sides = std::array<double, 4>;
/// An array of exactly four numbers [top, left, bottom, right]; anything else reads as zeros.
[[nodiscard]] Sides sides_of(const std::optional<base::json::Value>& v);
/// The field "_linked." + key when it is a bool, else whether all four lie within 1e-9 of the first.
[[nodiscard]] bool sides_linked(const Dialog& d, std::string_view key, const Sides& sides);
/// One edit of a four-sided field: side `side` takes `value` (all four while linked).
[[nodiscard]] Sides edit_side(Sides sides, std::size_t side, double value, bool linked);

/// A combo box over labels that may be user text (never an id or a format): the index picked in
/// this frame, if any.
std::optional<std::size_t> user_combo(ui::Context& ctx, const char* id, const std::string& face,
                                      std::span<const std::string> labels,
                                      const std::function<bool(std::size_t)>& selected, float width);
/// The same with `count` labels made only while the list is open.
std::optional<std::size_t> user_combo(ui::Context& ctx, const char* id, const std::string& face, std::size_t count,
                                      const std::function<std::string(std::size_t)>& label,
                                      const std::function<bool(std::size_t)>& selected, float width);

// [SECTION] Field widgets (labels come translated; each is laid out for the reading direction)
using ParaChoices = std::span<const std::pair<std::string_view, std::string_view>>;
using CharChoices = std::span<const std::pair<base::json::Value, std::string>>;

bool para_check(ui::Context& ctx, Dialog& d, const base::json::Value& base, std::string_view key,
                std::string_view label);
bool para_count(ui::Context& ctx, Dialog& d, const base::json::Value& base, std::string_view key,
                std::uint64_t minimum, std::uint64_t maximum);
bool para_measure(ui::Context& ctx, Dialog& d, const base::json::Value& base, std::string_view key, geom::Unit unit);
/// Choices are (value, English label); labels are translated here.
bool para_choice(std::string_view language, ui::Context& ctx, Dialog& d, const base::json::Value& base,
                 std::string_view key, ParaChoices choices, float width = k_para_choice_width);
/// One side's field: given the identity ("ps" + key + side) and its number, the new number if any.
using SideField = std::function<std::optional<double>(const std::string& id, double value)>;
bool para_sides(std::string_view language, ui::Context& ctx, Dialog& d, const base::json::Value& base,
                std::string_view key, const SideField& field);
bool char_check(ui::Context& ctx, Dialog& d, const CharFields& fields, std::string_view key, std::string_view label);
bool char_number(ui::Context& ctx, Dialog& d, const CharFields& fields, std::string_view key, std::string suffix,
                 double scale, double minimum, double maximum);
/// Choices are (value, English label); labels are translated here.
bool char_choice(std::string_view language, ui::Context& ctx, Dialog& d, const CharFields& fields,
                 std::string_view key, CharChoices choices);
/// A `char_choice` over the document's swatches, after an entry (empty string, `none_label`) when
/// that label is given.
bool char_swatch(std::string_view language, ui::Context& ctx, Dialog& d, const CharFields& fields,
                 std::string_view key, const doc::Document& doc, std::optional<std::string_view> none_label);
/// A check box over a bool read by `prefixed_value` under the identity `id`: the indeterminate
/// mark while the value is null, ticked for true (and, with `unset_ticked`, for anything not a
/// bool); a click stores a bool. `english` is translated here.
bool mixed_check(ui::Context& ctx, std::string_view language, Dialog& d, std::string_view prefix,
                 const base::json::Value& base, std::string_view key, const std::string& id, bool unset_ticked,
                 std::string_view english);
/// A label in `colour` (the text colour by default) at `size` points (the interface's by default).
void text_label(ui::Context& ctx, std::string_view language, std::string text, std::optional<ui::Premul> colour = {},
                std::optional<float> size = {});
/// The link button of a four-sided field; true only when the click switched linking on.
bool link_toggle(std::string_view language, ui::Context& ctx, Dialog& d, std::string_view key, bool linked);

// [SECTION] Resolution
/// The properties of a paragraph in style `based_on` whose own overrides are `para` and `chars`.
[[nodiscard]] std::pair<doc::ParaProps, doc::CharProps> style_over(const doc::Styles& styles, std::string_view based_on,
                                                                   const doc::ParaAttrs& para,
                                                                   const doc::CharAttrs& chars);

}  // namespace vt::app_ui::dialogs::style
