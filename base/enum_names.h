#pragma once
// Stored names of plain enumerations. An enumeration declares, in its own namespace,
//   constexpr std::span<const base::EnumName<Kind>> enum_names(Kind);
// listing every member with its stored name, first member first; the JSON kit, messages and command
// parameters all use that one table.

#include <optional>
#include <span>
#include <string_view>

namespace vt::base {

template <class E>
struct EnumName {
  E value;
  std::string_view name;
};

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
  { enum_names(e) } -> std::convertible_to<std::span<const EnumName<E>>>;
};

/// The stored name of `value`; empty when the table lacks it (a fault in the table).
template <NamedEnum E>
[[nodiscard]] constexpr std::string_view name_of(E value) {
  for (const auto& n : enum_names(E{}))
    if (n.value == value) return n.name;
  return {};
}

/// The member stored as `name` (exact, case-sensitive), or nothing.
template <NamedEnum E>
[[nodiscard]] constexpr std::optional<E> enum_from_name(std::string_view name) {
  for (const auto& n : enum_names(E{}))
    if (n.name == name) return n.value;
  return std::nullopt;
}

}  // namespace vt::base
