#pragma once
// Three-state attributes of the override records: unset (the key is absent), explicitly none
// (stored as null) or set to a value. Heavy like base/json.h: include it from .cpp files only.

#include <optional>

#include "base/json.h"

namespace vt::doc {

/// An attribute that may be unset (outer empty), explicitly none (inner empty) or a value.
template <class T>
using Explicit = std::optional<std::optional<T>>;

/// Reads a present member of a three-state attribute: null is explicitly none, anything else is read
/// as `T` and is that value. The inner reader's failure comes back unchanged.
template <base::json::Codable T>
[[nodiscard]] base::json::Result<std::optional<T>> deserialize_explicit_value(const base::json::Value& v) {
  if (v.is_null()) return std::optional<T>{};
  T t{};
  if (auto s = base::json::Codec<T>::read(v, t); !s) return std::unexpected(s.error());
  return std::optional<T>{std::move(t)};
}

/// Declares a three-state member in a record schema: left out when unset, null when explicitly none.
template <class R, base::json::Codable T>
base::json::Record<R>& explicit_field(base::json::Record<R>& schema, std::string_view key, Explicit<T> R::*m) {
  return schema.custom(
      key, [m](base::json::Out& o, const R& r) { base::json::Codec<std::optional<T>>::write(o, *(r.*m)); },
      [m](const base::json::Value& v, R& r) -> base::json::Status {
        auto e = deserialize_explicit_value<T>(v);
        if (!e) return std::unexpected(e.error());
        r.*m = std::move(*e);
        return {};
      },
      [m](const R& r) { return !(r.*m).has_value(); });
}

}  // namespace vt::doc
