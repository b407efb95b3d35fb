#pragma once
// The stored form of the document model's plain enumerations: the member's stored name as a JSON
// string. Reading also takes an object whose single key is the name and whose value is null, the
// form a tagged writer gives a member without data. An enumeration opts in by declaring, beside its
// `enum_names`,
//   constexpr bool unit_map_form(E) { return true; }
// and including this header; the JSON kit then reads it this way wherever it appears in a record.

#include <concepts>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "base/enum_names.h"
#include "base/json_fwd.h"

namespace vt::doc {

template <class E>
concept UnitMapEnum = base::NamedEnum<E> && requires(E e) {
  { unit_map_form(e) } -> std::same_as<bool>;
};

/// The position in `names` of the name that `v` holds, as a string or as a one-key object with a
/// null value. Fails with "invalid type: {}, expected string or map", "invalid value: map, expected
/// map with a single key", "invalid type: {}, expected unit" or "unknown variant `{}`, expected {}".
[[nodiscard]] base::json::Result<std::size_t> read_unit_name(const base::json::Value& v,
                                                             std::span<const std::string_view> names);

/// The stored names of `E` in declared order, as the error texts list them.
template <base::NamedEnum E>
[[nodiscard]] const std::vector<std::string_view>& stored_names() {
  static const auto names = [] {
    std::vector<std::string_view> r;
    for (const auto& n : enum_names(E{})) r.push_back(n.name);
    return r;
  }();
  return names;
}

}  // namespace vt::doc

namespace vt::base::json {

template <class T>
struct Codec;

template <vt::doc::UnitMapEnum E>
struct Codec<E> {
  static void write(Out& o, E v) { o.string(name_of(v)); }
  static Status read(const Value& v, E& out) {
    auto i = vt::doc::read_unit_name(v, vt::doc::stored_names<E>());
    if (!i) return std::unexpected(i.error());
    out = enum_names(E{})[*i].value;
    return {};
  }
};

}  // namespace vt::base::json
