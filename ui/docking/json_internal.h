#pragma once
// What the docking JSON's translation units share: the kit's calls in short, and the text writer
// that refuses what `unwritable` names. Include after base/json.h, in .cpp files only.

#include <expected>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "base/json_storable.h"
#include "ui/docking/json.h"

namespace vt::ui::docking::json_internal {

namespace json = base::json;

inline std::unexpected<json::Error> fail(json::Error e) { return std::unexpected(std::move(e)); }

template <class T>
json::Status read_into(const json::Value& v, T& out) {
  return json::Codec<T>::read(v, out);
}

template <class T>
void put(json::Out& o, const T& v) {
  json::Codec<T>::write(o, v);
}

/// A kind with fields, externally tagged ({"Name": {fields}}): which of `names` it is and the
/// value of its fields. Only its name is refused as a kind without data.
struct Tagged {
  std::size_t kind = 0;
  const json::Value* fields = nullptr;
};
json::Result<Tagged> tagged(const json::Value& v, std::span<const std::string_view> names);

template <class T>
std::optional<std::string> unstorable(const T& v) {
  return json::first_unstorable([&](json::Out& o) { put(o, v); });
}

template <class T>
std::expected<std::string, std::string> text_of(const T& v, bool pretty) {
  if (auto problem = unwritable(v)) return std::unexpected(std::move(*problem));
  return json::to_text(v, pretty ? json::Style::pretty : json::Style::compact);
}

}  // namespace vt::ui::docking::json_internal
