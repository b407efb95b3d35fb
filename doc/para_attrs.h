#pragma once
// Paragraph formatting: the 119 paragraph attributes (doc/para_attr_table.h) as an override record,
// `ParaAttrs`, in which every attribute may be unset, and as a resolved record, `ParaProps`, in
// which every attribute has a value.
//
// Contracts:
//  - Every operation visits the attributes in the table's order.
//  - Overrides combine by replacement only: lists and records are replaced whole, merging never
//    unsets.
//  - Comparisons are exact: numbers without tolerance (NaN equals nothing), texts byte for byte,
//    lists element by element, records field by field. Unset never equals set; for the five
//    three-state attributes explicitly none is a set value, equal to none in the resolved record.
//  - Values are stored as given: nothing is clamped except tab lists, which setting by key checks
//    and reading repairs. Numbers that are not finite are refused wherever a
//    value enters from JSON.
//
// `ParaProps{}` is the default resolved record; `ParaAttrs{}` is the empty override record.
// Overrides are stored compactly (a bit per attribute and the set values only), since every
// paragraph of a story holds one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/json_fwd.h"
#include "doc/attr_enums.h"
#include "doc/attr_slots.h"
#include "doc/cjk_settings.h"
#include "doc/kinsoku.h"
#include "doc/nested_styles.h"
#include "doc/number_style.h"
#include "doc/paint.h"
#include "doc/para_attr_table.h"
#include "doc/rules_lists.h"
#include "doc/tab_stops.h"
#include "geom/corners.h"

namespace vt::doc {

using OptNumber = std::optional<double>;
using OptCount = std::optional<std::uint32_t>;
using OptKinsoku = std::optional<Kinsoku>;
using Sides = std::array<double, 4>;
using Corners = std::array<geom::Corner, 4>;
using NestedStyles = std::vector<NestedStyle>;
using GrepStyles = std::vector<GrepStyle>;
using NestedLineStyles = std::vector<NestedLineStyle>;

// [SECTION] Attribute identities and keys

enum class ParaAttr : std::uint8_t {
#define VT_X(key, stored, Type, def) key,
  VT_PARA_ATTRS(VT_X)
#undef VT_X
};

#define VT_X(key, stored, Type, def) +1
inline constexpr std::size_t k_para_attr_count = 0 VT_PARA_ATTRS(VT_X);
#undef VT_X

/// The snake_case keys in declaration order: the candidates of the unknown-key message.
inline constexpr std::array<std::string_view, k_para_attr_count> k_para_attr_keys{
#define VT_X(key, stored, Type, def) #key,
    VT_PARA_ATTRS(VT_X)
#undef VT_X
};

/// The lowerCamelCase keys of every JSON form, in declaration order.
inline constexpr std::array<std::string_view, k_para_attr_count> k_para_attr_stored_keys{
#define VT_X(key, stored, Type, def) stored,
    VT_PARA_ATTRS(VT_X)
#undef VT_X
};

[[nodiscard]] constexpr std::string_view key_of(ParaAttr a) { return k_para_attr_keys[static_cast<std::size_t>(a)]; }
[[nodiscard]] constexpr std::string_view stored_key_of(ParaAttr a) {
  return k_para_attr_stored_keys[static_cast<std::size_t>(a)];
}

/// The attribute whose stored key is exactly `key` (byte for byte, case counting), or nothing.
[[nodiscard]] std::optional<ParaAttr> para_attr_from_stored_key(std::string_view key);

class ParaAttrs;

// [SECTION] The resolved record

struct ParaProps {
  // Out of line: emitted once in the library rather than in every unit that makes, copies,
  // drops or compares one.
  ParaProps();
  ~ParaProps();
  ParaProps(const ParaProps&);
  ParaProps(ParaProps&&) noexcept;
  ParaProps& operator=(const ParaProps&);
  ParaProps& operator=(ParaProps&&) noexcept;
#define VT_X(key, stored, Type, def) Type key = def;
  VT_PARA_ATTRS(VT_X)
#undef VT_X

  /// Lays `overrides` over this record: each set attribute replaces the value here (explicitly none
  /// makes it none); unset attributes leave it.
  void apply(const ParaAttrs& overrides);

  /// The attributes in which `other` differs from `base`, holding `other`'s values (none as
  /// explicitly none): applying the result to `base` gives `other` (but for NaN).
  [[nodiscard]] static ParaAttrs delta(const ParaProps& base, const ParaProps& other);

  /// The attributes that all `records` hold with equal values; with one record, the complete
  /// override record of it; with none, the empty record.
  [[nodiscard]] static ParaAttrs common(std::span<const ParaProps> records);

  /// The value form: an object with all 119 stored keys; none as null, tints widened exactly.
  [[nodiscard]] base::json::Value serialize() const;

  /// Reads an object by stored key, or an array by position, filling what is not given from the
  /// default record. Unknown keys are skipped; null is none for the three-state attributes and
  /// refused elsewhere; tab lists are repaired. Errors name "struct ParaProps".
  [[nodiscard]] static base::json::Result<ParaProps> deserialize(const base::json::Value& value);

  /// The bullet without line breaks, then the separator expanded with an empty number.
  [[nodiscard]] std::string bullet_label() const;
  /// The number expression with `n` in the number style; level codes give nothing.
  [[nodiscard]] std::string number_label(std::uint32_t n) const;
  /// The number expression with the label of this paragraph's level and all nine level labels of
  /// a list counter.
  [[nodiscard]] std::string number_label_in(std::span<const std::string, 9> labels) const;

  friend bool operator==(const ParaProps&, const ParaProps&);
};

template <ParaAttr A>
struct ParaAttrInfo;

#define VT_X(key_, stored, Type, def)                \
  template <>                                        \
  struct ParaAttrInfo<ParaAttr::key_> {              \
    using type = Type;                               \
    static constexpr auto member = &ParaProps::key_; \
  };
VT_PARA_ATTRS(VT_X)
#undef VT_X

template <ParaAttr A>
using ParaAttrType = typename ParaAttrInfo<A>::type;

template <ParaAttr A>
using ParaAttrTag = std::integral_constant<ParaAttr, A>;

/// Calls `f(ParaAttrTag<A>{})` for every attribute, in declaration order.
template <class F>
constexpr void for_each_para_attr(F&& f) {
  for_each_attr<ParaAttr, k_para_attr_count>(std::forward<F>(f));
}

// [SECTION] The override record

class ParaAttrs {
 public:
  /// The attribute's setting, or nullptr when unset. A three-state attribute set to explicitly
  /// none holds an empty optional.
  template <ParaAttr A>
  [[nodiscard]] const ParaAttrType<A>* get() const {
    return slots_.template get_if<ParaAttrType<A>>(A);
  }

  // Defined in the library for every attribute, as are the copies and the comparison: the
  // variant of the slots is costly to instantiate, and each unit did it again.
  template <ParaAttr A>
  ParaAttrs& set(ParaAttrType<A> value);

  ParaAttrs() = default;
  ~ParaAttrs();
  ParaAttrs(const ParaAttrs&);
  ParaAttrs(ParaAttrs&&) noexcept;
  ParaAttrs& operator=(const ParaAttrs&);
  ParaAttrs& operator=(ParaAttrs&&) noexcept;

  [[nodiscard]] bool has(ParaAttr a) const { return slots_.has(a); }

  /// Unsets the attribute.
  void clear(ParaAttr a);

#define VT_X(key, stored, Type, def)                                     \
  [[nodiscard]] const Type* key() const { return get<ParaAttr::key>(); } \
  ParaAttrs& set_##key(Type value) { return set<ParaAttr::key>(std::move(value)); }
  VT_PARA_ATTRS(VT_X)
#undef VT_X

  /// Sets or clears one attribute named by its key, matched with underscores removed and ASCII
  /// letter case folded ("SPACE_BEFORE", "spaceBefore"). Null clears the attribute (it never makes
  /// a three-state attribute explicitly none); any other value is read by the attribute's type and
  /// stored unchanged, but for a tab list, which is refused past 100 entries and stored as
  /// `TabStop::checked_list` gives it. Fails, leaving the record as it was, with the
  /// unknown-attribute message or "<key>: <reader's or check's message>".
  [[nodiscard]] base::json::Status set_json(std::string_view key, const base::json::Value& value);

  /// As `set_json`, but an object given for a rule is completed from `base`'s rule ("<key>: unknown
  /// rule field `<name>`" for a member that is not a rule field).
  [[nodiscard]] base::json::Status set_json_over(std::string_view key, const base::json::Value& value,
                                                 const ParaProps& base);

  /// Lays `other` over this record: each attribute set there (explicitly none included) replaces
  /// the setting here; unset attributes leave it.
  void merge(const ParaAttrs& other);

  /// Unsets every attribute whose setting equals the value `resolved` already has.
  void retain_differences(const ParaProps& resolved);

  /// The snake_case keys of the set attributes, in declaration order.
  [[nodiscard]] std::vector<std::string_view> keys() const;
  [[nodiscard]] std::size_t count() const { return slots_.count(); }
  [[nodiscard]] bool is_empty() const { return slots_.is_empty(); }

  /// The value form: an object of the set attributes by stored key; explicitly none as null.
  [[nodiscard]] base::json::Value to_value() const;

  /// Reads the stored object (by stored key) or array (by position). Unknown keys are skipped; null
  /// is explicitly none for the three-state attributes and unset for any other; tab lists are
  /// repaired. Errors name "struct ParaAttrs".
  [[nodiscard]] static base::json::Result<ParaAttrs> deserialize(const base::json::Value& value);

  friend bool operator==(const ParaAttrs&, const ParaAttrs&);

 private:
  // One alternative per value type of the table; `get` fails to compile for a type missing here.
  using Slot = std::variant<std::string, double, float, OptNumber, OptCount, OptKinsoku, std::uint32_t, bool, Align,
                            TextDirection, GridAlign, Composer, StartParagraph, SpanColumns, NestedStyles,
                            GrepStyles, NestedLineStyles, Rule, TabStops, ListType, NumberStyle, KinsokuHang,
                            CharacterAlignment, Sides, Corners, StrokeType, Cap, Join, BoxWidth, BoxTop, BoxBottom,
                            ListAlign>;
  AttrSlots<ParaAttr, k_para_attr_count, Slot> slots_;
};

static_assert(k_para_attr_count == 119 && k_para_attr_count <= 128);

// [SECTION] Stored forms

/// The stored object of the set attributes in declaration order ({} when none is set); explicitly
/// none and non-finite numbers as null.
void write_json(base::json::Out&, const ParaAttrs&);
base::json::Status read_json(const base::json::Value&, ParaAttrs&);
/// All 119 attributes in declaration order.
void write_json(base::json::Out&, const ParaProps&);
base::json::Status read_json(const base::json::Value&, ParaProps&);

}  // namespace vt::doc
