#pragma once
// Character formatting: the 110 character attributes (doc/char_attr_table.h) as an override record,
// `CharAttrs`, in which every attribute may be unset, and as a resolved record, `CharProps`, in which
// every attribute has a value.
//
// Contracts:
//  - Every operation visits the attributes in the table's order.
//  - Overrides combine by replacement only: nothing is added or scaled, lists are replaced whole,
//    merging never unsets.
//  - Comparisons are exact: numbers without tolerance (NaN equals nothing), texts byte for byte,
//    lists element by element. Unset never equals set, and an optional number set to none (explicitly
//    automatic) is a set value.
//  - No range is enforced here; the users of a value clamp where they must.
//
// `CharProps{}` is the default resolved record, where every resolution starts. `CharAttrs{}` is the
// empty override record. Overrides are stored compactly (a bit per attribute and the set values
// only), since stories hold many runs.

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
#include "doc/arabic.h"
#include "doc/attr_enums.h"
#include "doc/attr_slots.h"
#include "doc/char_attr_table.h"
#include "doc/cjk_settings.h"
#include "doc/emphasis_marks.h"
#include "doc/ruby.h"

namespace vt::doc {

/// A number or none; none means automatic (the user of the value derives it).
using OptNumber = std::optional<double>;
using OptSingle = std::optional<float>;
using Texts = std::vector<std::string>;

// [SECTION] Attribute identities and keys

enum class CharAttr : std::uint8_t {
#define VT_X(key, stored, Type, def) key,
  VT_CHAR_ATTRS(VT_X)
#undef VT_X
};

#define VT_X(key, stored, Type, def) +1
inline constexpr std::size_t k_char_attr_count = 0 VT_CHAR_ATTRS(VT_X);
#undef VT_X

/// The snake_case keys in declaration order: the one list that setting by key and the message for
/// an unknown key draw on.
inline constexpr std::array<std::string_view, k_char_attr_count> k_char_attr_keys{
#define VT_X(key, stored, Type, def) #key,
    VT_CHAR_ATTRS(VT_X)
#undef VT_X
};

/// The lowerCamelCase keys of every JSON form, in declaration order.
inline constexpr std::array<std::string_view, k_char_attr_count> k_char_attr_stored_keys{
#define VT_X(key, stored, Type, def) stored,
    VT_CHAR_ATTRS(VT_X)
#undef VT_X
};

[[nodiscard]] constexpr std::string_view key_of(CharAttr a) { return k_char_attr_keys[static_cast<std::size_t>(a)]; }
[[nodiscard]] constexpr std::string_view stored_key_of(CharAttr a) {
  return k_char_attr_stored_keys[static_cast<std::size_t>(a)];
}

/// The attribute whose stored key is exactly `key` (byte for byte, case counting), or nothing.
[[nodiscard]] std::optional<CharAttr> char_attr_from_stored_key(std::string_view key);

class CharAttrs;

// [SECTION] The resolved record

struct CharProps {
  // Out of line: emitted once in the library rather than in every unit that makes, copies,
  // drops or compares one.
  CharProps();
  ~CharProps();
  CharProps(const CharProps&);
  CharProps(CharProps&&) noexcept;
  CharProps& operator=(const CharProps&);
  CharProps& operator=(CharProps&&) noexcept;
#define VT_X(key, stored, Type, def) Type key = def;
  VT_CHAR_ATTRS(VT_X)
#undef VT_X

  /// Lays `overrides` over this record: each set attribute replaces the value here (an optional
  /// number set to none makes it none); unset attributes leave it.
  void apply(const CharAttrs& overrides);

  /// The attributes in which `other` differs from `base`, holding `other`'s values: applying the
  /// result to `base` gives `other` (but for NaN, which differs from itself).
  [[nodiscard]] static CharAttrs delta(const CharProps& base, const CharProps& other);

  /// The attributes that all `records` hold with equal values; with one record, the complete
  /// override record of it; with none, the empty record.
  [[nodiscard]] static CharAttrs common(std::span<const CharProps> records);

  /// The value form: an object with all 110 stored keys (objects keep their keys in byte order).
  [[nodiscard]] base::json::Value serialize() const;

  /// Reads an object by stored key, or an array by position, filling what is not given from the
  /// default record. Unknown keys are skipped; null is none for the optional numbers and refused
  /// elsewhere. Errors name "struct CharProps".
  [[nodiscard]] static base::json::Result<CharProps> deserialize(const base::json::Value& value);

  friend bool operator==(const CharProps&, const CharProps&);
};

template <CharAttr A>
struct CharAttrInfo;

#define VT_X(key_, stored, Type, def)                    \
  template <>                                            \
  struct CharAttrInfo<CharAttr::key_> {                  \
    using type = Type;                                   \
    static constexpr auto member = &CharProps::key_;     \
  };
VT_CHAR_ATTRS(VT_X)
#undef VT_X

template <CharAttr A>
using CharAttrType = typename CharAttrInfo<A>::type;

template <CharAttr A>
using CharAttrTag = std::integral_constant<CharAttr, A>;

/// Calls `f(CharAttrTag<A>{})` for every attribute, in declaration order.
template <class F>
constexpr void for_each_char_attr(F&& f) {
  for_each_attr<CharAttr, k_char_attr_count>(std::forward<F>(f));
}

// [SECTION] The override record

/// Where a stored override record is read from; only the message for a too-long array differs.
enum class CharAttrsSource { value_tree, run_content };

class CharAttrs {
 public:
  /// The attribute's setting, or nullptr when unset. An optional number set to none holds an
  /// empty optional.
  template <CharAttr A>
  [[nodiscard]] const CharAttrType<A>* get() const {
    return slots_.template get_if<CharAttrType<A>>(A);
  }

  // Defined in the library for every attribute, as are the copies and the comparison: the
  // variant of the slots is costly to instantiate, and each unit did it again.
  template <CharAttr A>
  CharAttrs& set(CharAttrType<A> value);

  CharAttrs() = default;
  ~CharAttrs();
  CharAttrs(const CharAttrs&);
  CharAttrs(CharAttrs&&) noexcept;
  CharAttrs& operator=(const CharAttrs&);
  CharAttrs& operator=(CharAttrs&&) noexcept;

  [[nodiscard]] bool has(CharAttr a) const { return slots_.has(a); }

  /// Unsets the attribute.
  void clear(CharAttr a);

#define VT_X(key, stored, Type, def)                                         \
  [[nodiscard]] const Type* key() const { return get<CharAttr::key>(); }     \
  CharAttrs& set_##key(Type value) { return set<CharAttr::key>(std::move(value)); }
  VT_CHAR_ATTRS(VT_X)
#undef VT_X

  /// Sets or clears one attribute named by its key, matched with underscores removed and ASCII
  /// letter case folded ("FONT_FAMILY", "fontFamily"). Null clears the attribute; any other value
  /// must have the JSON type of the attribute's kind and is stored unchanged. Fails, leaving the
  /// record as it was, with the unknown-attribute message or "<key>: <reader's message>".
  [[nodiscard]] base::json::Status set_json(std::string_view key, const base::json::Value& value);

  /// Lays `other` over this record: each attribute set there (set to none included) replaces the
  /// setting here; unset attributes leave it.
  void merge(const CharAttrs& other);

  /// Unsets every attribute whose setting equals the value `resolved` already has.
  void retain_differences(const CharProps& resolved);

  /// The snake_case keys of the set attributes, in declaration order.
  [[nodiscard]] std::vector<std::string_view> keys() const;
  [[nodiscard]] std::size_t count() const { return slots_.count(); }
  [[nodiscard]] bool is_empty() const { return slots_.is_empty(); }

  /// The value form: an object of the set attributes by stored key; none as null. Single-precision
  /// numbers hold the exactly equal double.
  [[nodiscard]] base::json::Value to_value() const;

  /// Reads the stored object (by stored key) or array (by position). Unknown keys are skipped; null
  /// sets an optional number to none and leaves any other attribute unset. Errors name
  /// "struct CharAttrs".
  [[nodiscard]] static base::json::Result<CharAttrs> deserialize(const base::json::Value& value,
                                                                 CharAttrsSource source = CharAttrsSource::value_tree);

  friend bool operator==(const CharAttrs&, const CharAttrs&);

 private:
  // One alternative per value type of the table; `get` fails to compile for a type missing here.
  using Slot = std::variant<std::string, double, float, OptNumber, OptSingle, std::uint32_t, bool, Texts, Leading,
                            Kerning, CharacterAlignment, LeadingModel, Capitalization, Position, WarichuAlignment,
                            KentenKind, KentenPosition, KentenAlignment, AdornmentOverprint, RubyType,
                            RubyAlignment, RubyPosition, RubyOverhang, RubyParentSpacing, Digits,
                            CharacterDirection, DiacriticPosition, ChangeMark>;
  AttrSlots<CharAttr, k_char_attr_count, Slot> slots_;
};

static_assert(k_char_attr_count == 110 && k_char_attr_count <= 128);

// [SECTION] Stored forms

/// The stored object of the set attributes in declaration order ({} when none is set); none as
/// null. Non-finite numbers go to `Out` as they are, so the document writers' guard refuses them.
void write_json(base::json::Out&, const CharAttrs&);
base::json::Status read_json(const base::json::Value&, CharAttrs&);
/// All 110 attributes in declaration order.
void write_json(base::json::Out&, const CharProps&);
base::json::Status read_json(const base::json::Value&, CharProps&);

}  // namespace vt::doc
