#pragma once
// For the attribute-record sources only: the combining operations shared by the character and
// paragraph records, written once over the attribute table.

#include <cstddef>
#include <span>
#include <type_traits>
#include <utility>

#include "doc/attr_slots.h"

namespace vt::doc {

// The algebra between an override record and its resolved record. `Traits` names the attribute
// enumeration (`Attr`), the table's size (`count`), the override and resolved records
// (`Overrides`, `Props`) and the resolved record's member of each attribute (`member<A>()`).
namespace attr_algebra {

template <class Traits, class F>
constexpr void each(F&& f) {
  for_each_attr<typename Traits::Attr, Traits::count>(std::forward<F>(f));
}

/// Each set attribute of `overrides` replaces the value in `props`.
template <class Traits>
void apply(typename Traits::Props& props, const typename Traits::Overrides& overrides) {
  if (overrides.is_empty()) return;
  each<Traits>([&]<typename Traits::Attr A>(std::integral_constant<typename Traits::Attr, A>) {
    if (const auto* v = overrides.template get<A>()) props.*Traits::template member<A>() = *v;
  });
}

/// Unsets every attribute whose setting equals the value `resolved` already has.
template <class Traits>
void retain_differences(typename Traits::Overrides& overrides, const typename Traits::Props& resolved) {
  // Most records set a few attributes or none: the bit test spares the lookup of every other one.
  if (overrides.is_empty()) return;
  each<Traits>([&]<typename Traits::Attr A>(std::integral_constant<typename Traits::Attr, A>) {
    if (!overrides.has(A)) return;
    if (const auto* v = overrides.template get<A>(); v && *v == resolved.*Traits::template member<A>())
      overrides.clear(A);
  });
}

/// The attributes in which `other` differs from `base`, with `other`'s values.
template <class Traits>
typename Traits::Overrides delta(const typename Traits::Props& base, const typename Traits::Props& other) {
  typename Traits::Overrides r;
  each<Traits>([&]<typename Traits::Attr A>(std::integral_constant<typename Traits::Attr, A>) {
    constexpr auto m = Traits::template member<A>();
    if (!(base.*m == other.*m)) r.template set<A>(other.*m);
  });
  return r;
}

/// The attributes all `records` hold with equal values.
template <class Traits>
typename Traits::Overrides common(std::span<const typename Traits::Props> records) {
  typename Traits::Overrides r;
  if (records.empty()) return r;
  each<Traits>([&]<typename Traits::Attr A>(std::integral_constant<typename Traits::Attr, A>) {
    constexpr auto m = Traits::template member<A>();
    const auto& first = records.front().*m;
    // The first record is not compared with itself: a lone record gives all its values, NaN included.
    bool all = true;
    for (std::size_t i = 1; i < records.size() && all; ++i) all = records[i].*m == first;
    if (all) r.template set<A>(first);
  });
  return r;
}

}  // namespace attr_algebra

}  // namespace vt::doc
