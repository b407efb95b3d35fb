/*
 * Defines the out-of-line parts of both character records and the lookup of an attribute by its
 * stored key. Setting, clearing and merging act directly on the slots, while the operations that
 * weigh overrides against resolved values go through Traits to the shared attr_algebra templates.
 * Enumerators, keys and members come from one table, so a CharAttr value is also an index into the
 * key arrays.
 */
#include "doc/char_attrs.h"

#include <algorithm>
#include <type_traits>

#include "doc/attr_algebra_internal.h"

namespace vt::doc {

CharProps::CharProps() = default;
CharProps::~CharProps() = default;
CharProps::CharProps(const CharProps&) = default;
CharProps::CharProps(CharProps&&) noexcept = default;
CharProps& CharProps::operator=(const CharProps&) = default;
CharProps& CharProps::operator=(CharProps&&) noexcept = default;
bool operator==(const CharProps&, const CharProps&) = default;
// Holds the noexcept declared in the header: std::vector moves such elements when it grows, where
// it would otherwise copy them.
static_assert(std::is_nothrow_move_constructible_v<CharProps> &&
              std::is_nothrow_move_assignable_v<CharProps>);

CharAttrs::~CharAttrs() = default;
CharAttrs::CharAttrs(const CharAttrs&) = default;
CharAttrs::CharAttrs(CharAttrs&&) noexcept = default;
CharAttrs& CharAttrs::operator=(const CharAttrs&) = default;
CharAttrs& CharAttrs::operator=(CharAttrs&&) noexcept = default;
bool operator==(const CharAttrs&, const CharAttrs&) = default;
static_assert(std::is_nothrow_move_constructible_v<CharAttrs> &&
              std::is_nothrow_move_assignable_v<CharAttrs>);

template <CharAttr A>
CharAttrs& CharAttrs::set(CharAttrType<A> value) {
  // The alternative is picked by exact type, with no conversion, so get finds the value when it
  // asks for that same type.
  slots_.put(A, Slot(std::in_place_type<CharAttrType<A>>, std::move(value)));
  return *this;
}
// The body of set is only in this file, so each attribute is instantiated here; without that,
// callers elsewhere would not link.
#define VT_X(key, stored, Type, def) template CharAttrs& CharAttrs::set<CharAttr::key>(Type);
VT_CHAR_ATTRS(VT_X)
#undef VT_X

void CharAttrs::clear(CharAttr a) { slots_.clear(a); }

std::optional<CharAttr> char_attr_from_stored_key(std::string_view key) {
  // Sorted once for a binary search: every stored run of a document passes through here.
  static const auto sorted = [] {
    std::array<std::pair<std::string_view, CharAttr>, k_char_attr_count> s{};
    // The position is taken before sorting, while it still equals the enumerator: "size", the
    // third row, is paired with 2.
    for (std::size_t i = 0; i < k_char_attr_count; ++i) s[i] = {k_char_attr_stored_keys[i], static_cast<CharAttr>(i)};
    std::sort(s.begin(), s.end());
    return s;
  }();
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), key,
                                   [](const auto& entry, std::string_view k) { return entry.first < k; });
  // lower_bound gives the first key not less than the one sought, so "siz" lands on "size" and
  // must be refused here.
  if (it == sorted.end() || it->first != key) return std::nullopt;
  return it->second;
}

namespace {

struct Traits {
  using Attr = CharAttr;
  using Overrides = CharAttrs;
  using Props = CharProps;
  static constexpr std::size_t count = k_char_attr_count;
  template <CharAttr A>
  static constexpr auto member() {
    return CharAttrInfo<A>::member;
  }
};

}  // namespace

void CharAttrs::merge(const CharAttrs& other) { slots_.merge(other.slots_); }

void CharAttrs::retain_differences(const CharProps& resolved) { attr_algebra::retain_differences<Traits>(*this, resolved); }

std::vector<std::string_view> CharAttrs::keys() const { return slots_.keys(k_char_attr_keys); }

void CharProps::apply(const CharAttrs& overrides) { attr_algebra::apply<Traits>(*this, overrides); }

CharAttrs CharProps::delta(const CharProps& base, const CharProps& other) {
  // A resolved none is carried over as set to none: the types are the same optional.
  return attr_algebra::delta<Traits>(base, other);
}

CharAttrs CharProps::common(std::span<const CharProps> records) { return attr_algebra::common<Traits>(records); }

}  // namespace vt::doc
