#pragma once
// How one INDD attribute value becomes one IDML property: 43 kinds of conversion, each giving an
// IDML type name and a value (a text, records, lists or attributes of the property element), or
// nothing when the value has no IDML form. The mapping tables pair attribute codes with a kind.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "indd/idml/properties.h"

namespace vt::indd::model::attrs {
struct Attrs;
struct Value;
}  // namespace vt::indd::model::attrs
namespace vt::indd::model::style {
struct StrokeStyle;
}

namespace vt::indd::idml {
struct Writer;
}

namespace vt::indd::idml::kind {

struct EnumEntry {
  std::uint32_t value = 0;
  std::string_view name;
};
using EnumTable = std::span<const EnumEntry>;

/// The cases in the order the mapping tables number them.
enum class Case : std::uint8_t {
  number, number_in_range, percent, scaled, thousandths, long_value, non_zero_long, hundred_for_minus_one,
  minus_one_for_hundred, number_or_enumeration, number_or_auto, flag_equals, boolean, enumeration, stroke_type_ref,
  stroke_class_ref, point, swatch, swatch_or_text_color, swatch_or_none, font_or_composite_font, font_family,
  font_family_or_empty, numbering_list_ref, enumeration_text, text_value, builtin_text, open_type_features, numbers,
  dashes_and_gaps, text_or_nothing, nothing_if_empty, non_empty_text, language_ref, character_style_ref,
  cell_style_ref, cjk_table_ref, tab_list, nested_styles, grep_styles, line_styles, bullet_char, restart_policies,
};
inline constexpr std::size_t k_cases = 43;

/// One case with the parameters some cases carry: a range (`low`, `high`), a factor (`low`), a
/// whole number (`n`), an enumeration table, a text prefix, and for `number_or_enumeration` the
/// sentinel (`low`), the enumeration name and the type of other numbers.
struct Kind {
  Case which = Case::number;
  double low = 0, high = 0;
  std::uint32_t n = 0;
  EnumTable table{};
  std::string_view prefix, name, type;

  [[nodiscard]] static constexpr Kind of(Case c) {
    Kind k;
    k.which = c;
    return k;
  }
  [[nodiscard]] static constexpr Kind in_range(double low, double high) {
    Kind k = of(Case::number_in_range);
    k.low = low;
    k.high = high;
    return k;
  }
  [[nodiscard]] static constexpr Kind scaled(double factor) {
    Kind k = of(Case::scaled);
    k.low = factor;
    return k;
  }
  [[nodiscard]] static constexpr Kind number_or(double sentinel, std::string_view name, std::string_view type) {
    Kind k = of(Case::number_or_enumeration);
    k.low = sentinel;
    k.name = name;
    k.type = type;
    return k;
  }
  [[nodiscard]] static constexpr Kind flag_equals(std::uint32_t n) {
    Kind k = of(Case::flag_equals);
    k.n = n;
    return k;
  }
  [[nodiscard]] static constexpr Kind enumeration(EnumTable t) {
    Kind k = of(Case::enumeration);
    k.table = t;
    return k;
  }
  [[nodiscard]] static constexpr Kind enumeration_text(EnumTable t) {
    Kind k = of(Case::enumeration_text);
    k.table = t;
    return k;
  }
  [[nodiscard]] static constexpr Kind stroke_type(std::string_view prefix, EnumTable t) {
    Kind k = of(Case::stroke_type_ref);
    k.table = t;
    k.prefix = prefix;
    return k;
  }
  /// The kinds whose unconvertible values the read audit records as unknown codes.
  [[nodiscard]] constexpr bool enumeration_like() const {
    return which == Case::boolean || which == Case::enumeration || which == Case::stroke_type_ref ||
           which == Case::stroke_class_ref || which == Case::enumeration_text || which == Case::restart_policies;
  }
};

/// The built-in stroke styles by class id.
extern const std::array<EnumEntry, 16> k_stroke_styles;
/// The class of a custom stroke style.
inline constexpr std::uint32_t k_custom_stroke_class = 23106;

using Result = std::pair<std::string, attrs::PropValue>;

/// The IDML type name and value of `v` converted as `k`; nothing when it has no IDML form.
[[nodiscard]] std::optional<Result> value(const Writer& w, const Kind& k, const model::attrs::Value& v);
/// The text when `value` gives one.
[[nodiscard]] std::optional<std::string> value_text(const Writer& w, const Kind& k, const model::attrs::Value& v);

struct Row {
  std::string_view name;
  std::uint32_t code = 0;
  Kind kind;
};
/// The texts of the rows whose codes `list` holds, in row order; an enumeration-like value without
/// an IDML form is noted as an unknown code.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> attr_values(const Writer& w, const model::attrs::Attrs& list,
                                                                           std::span<const Row> rows);

/// The IDML enumeration of a built-in kinsoku or mojikumi table name.
[[nodiscard]] std::optional<std::string_view> builtin_cjk_table(std::string_view name);
/// "DashedStrokeStyle/…" or "StripedStrokeStyle/…".
[[nodiscard]] std::string custom_stroke_ref(const model::style::StrokeStyle& s);
/// The two attributes of a bullet of type 0 to 2; nothing for another type.
[[nodiscard]] std::optional<attrs::Pairs> bullet_char(std::uint32_t type, std::uint32_t code);
/// The restart policy of equal levels 0 (policy 0) or 1 (policy 1); nothing otherwise.
[[nodiscard]] std::optional<attrs::Pairs> restart_policies(std::uint32_t a, std::uint32_t b, std::uint32_t c);

}  // namespace vt::indd::idml::kind
