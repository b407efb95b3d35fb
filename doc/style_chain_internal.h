#pragma once
// The lookup and based-on chain shared by every kind of style sheet list.

#include <algorithm>
#include <string_view>
#include <vector>

#include "doc/styles.h"

namespace vt::doc::detail {

/// The first style of the name in `list`, or nullptr. A list with an index of its names answers
/// through it, so that following a chain does not walk the whole list at every step.
template <class List>
auto first_named(const List& list, std::string_view name) -> decltype(&*std::begin(list)) {
  if constexpr (requires { list.find(name); }) {
    const auto at = list.find(name);
    return at ? &list[*at] : nullptr;
  } else {
    const auto it = std::find_if(std::begin(list), std::end(list), [&](const auto& s) { return s.name == name; });
    return it == std::end(list) ? nullptr : &*it;
  }
}

/// The style and its ancestors, root first: at most `k_max_style_chain`, ending before a name
/// already in the chain or at a based-on name that names no style; empty when no style has the name.
template <class List>
auto chain_in(const List& list, std::string_view name) {
  using Ptr = decltype(first_named(list, name));
  std::vector<Ptr> chain;
  Ptr current = first_named(list, name);
  while (current) {
    const bool seen = std::any_of(chain.begin(), chain.end(), [&](Ptr s) { return s->name == current->name; });
    if (seen) break;
    chain.push_back(current);
    if (!current->based_on || chain.size() == k_max_style_chain) break;
    current = first_named(list, *current->based_on);
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

}  // namespace vt::doc::detail
