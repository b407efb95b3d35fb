/*
 * Implements the operations on the override and resolved paragraph records, largely by generating
 * or delegating per-attribute work. Merging, clearing and key listing go straight to the slots of
 * the override record, while applying, comparing and reducing records run through generic
 * algorithms that learn the attribute set from one traits type. Stored keys are looked up in a
 * sorted index built on first use, and a recursive check refuses non-finite numbers in JSON input.
 */
#include "doc/para_attrs.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "doc/attr_algebra_internal.h"
#include "doc/para_attrs_internal.h"

namespace vt::doc {

ParaProps::ParaProps() = default;
ParaProps::~ParaProps() = default;
ParaProps::ParaProps(const ParaProps&) = default;
ParaProps::ParaProps(ParaProps&&) noexcept = default;
ParaProps& ParaProps::operator=(const ParaProps&) = default;
ParaProps& ParaProps::operator=(ParaProps&&) noexcept = default;
bool operator==(const ParaProps&, const ParaProps&) = default;
// A growing std::vector moves its elements only when the move constructor cannot throw; otherwise
// it copies these large records.
static_assert(std::is_nothrow_move_constructible_v<ParaProps> &&
              std::is_nothrow_move_assignable_v<ParaProps>);

ParaAttrs::~ParaAttrs() = default;
ParaAttrs::ParaAttrs(const ParaAttrs&) = default;
ParaAttrs::ParaAttrs(ParaAttrs&&) noexcept = default;
ParaAttrs& ParaAttrs::operator=(const ParaAttrs&) = default;
ParaAttrs& ParaAttrs::operator=(ParaAttrs&&) noexcept = default;
bool operator==(const ParaAttrs&, const ParaAttrs&) = default;
static_assert(std::is_nothrow_move_constructible_v<ParaAttrs> &&
              std::is_nothrow_move_assignable_v<ParaAttrs>);

template <ParaAttr A>
ParaAttrs& ParaAttrs::set(ParaAttrType<A> value) {
  // The alternative is named explicitly, so the slot holds exactly the type that `get<A>` asks
  // for. An empty OptNumber is still put in, which makes the attribute set to none rather than
  // unset.
  slots_.put(A, Slot(std::in_place_type<ParaAttrType<A>>, std::move(value)));
  return *this;
}
// The body of `set` is visible only in this unit, so other units link against these
// instantiations, one per table row.
#define VT_X(key, stored, Type, def) template ParaAttrs& ParaAttrs::set<ParaAttr::key>(Type);
VT_PARA_ATTRS(VT_X)
#undef VT_X

void ParaAttrs::clear(ParaAttr a) { slots_.clear(a); }

namespace json = base::json;

std::optional<ParaAttr> para_attr_from_stored_key(std::string_view key) {
  // Sorted once for a binary search: every paragraph of a stored story passes through here.
  static const auto sorted = [] {
    std::array<std::pair<std::string_view, ParaAttr>, k_para_attr_count> s{};
    // The index doubles as the enum value because keys and enumerators come from the same table
    // rows.
    for (std::size_t i = 0; i < k_para_attr_count; ++i) s[i] = {k_para_attr_stored_keys[i], static_cast<ParaAttr>(i)};
    std::sort(s.begin(), s.end());
    return s;
  }();
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), key,
                                   [](const auto& entry, std::string_view k) { return entry.first < k; });
  // The search gives the first key not less than `key`, so a near miss must be ruled out: "tab"
  // lands on "tabs" and yields nothing.
  if (it == sorted.end() || it->first != key) return std::nullopt;
  return it->second;
}

json::Status para_attrs_internal::refuse_non_finite(const json::Value& v) {
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::unexpected(json::invalid_value(fmt::format("floating point `{}`", d), "a finite number"));
    return {};
  }
  // Arrays and objects are searched depth first, stopping at the first failure; integers, strings,
  // booleans and null pass.
  if (v.is_structured())
    for (const auto& e : v)
      if (auto s = refuse_non_finite(e); !s) return s;
  return {};
}

namespace {

// Tells the shared algorithms which enum, record types and count to use, and maps each attribute
// to its ParaProps member at compile time.
struct Traits {
  using Attr = ParaAttr;
  using Overrides = ParaAttrs;
  using Props = ParaProps;
  static constexpr std::size_t count = k_para_attr_count;
  template <ParaAttr A>
  static constexpr auto member() {
    return ParaAttrInfo<A>::member;
  }
};

}  // namespace

void ParaAttrs::merge(const ParaAttrs& other) { slots_.merge(other.slots_); }

void ParaAttrs::retain_differences(const ParaProps& resolved) { attr_algebra::retain_differences<Traits>(*this, resolved); }

std::vector<std::string_view> ParaAttrs::keys() const { return slots_.keys(k_para_attr_keys); }

void ParaProps::apply(const ParaAttrs& overrides) { attr_algebra::apply<Traits>(*this, overrides); }

// With a left indent of 0 in `base` and 12 in `other`, and all else equal, the result sets only
// left_indent, to 12.
ParaAttrs ParaProps::delta(const ParaProps& base, const ParaProps& other) {
  // A resolved none is carried over as set to none: the types are the same optional.
  return attr_algebra::delta<Traits>(base, other);
}

ParaAttrs ParaProps::common(std::span<const ParaProps> records) { return attr_algebra::common<Traits>(records); }

}  // namespace vt::doc
