#pragma once
// Laying optional settings over others, shared by the style records and their application.

#include <optional>

namespace vt::doc::detail {

/// A set `from` replaces `into`.
template <class T>
void overlay(std::optional<T>& into, const std::optional<T>& from) {
  if (from) into = from;
}

/// A set `from` replaces the plain value `into`.
template <class T>
void put(T& into, const std::optional<T>& from) {
  if (from) into = *from;
}

}  // namespace vt::doc::detail
