#pragma once
// Stored forms of shared values: a shared record is stored as the record itself. Include from .cpp
// files only (it pulls in the JSON kit); argument-dependent lookup finds these for `Shared<doc::T>`
// and for containers of them.

#include "base/json.h"
#include "base/shared.h"
#include "doc/id_map.h"

namespace vt::doc {

template <base::json::Codable T>
void write_json(base::json::Out& o, const base::Shared<T>& v) {
  base::json::Codec<T>::write(o, *v);
}

template <base::json::Codable T>
base::json::Status read_json(const base::json::Value& v, base::Shared<T>& out) {
  T t{};
  if (auto s = base::json::Codec<T>::read(v, t); !s) return s;
  out = base::Shared<T>(std::move(t));
  return {};
}

template <base::json::IdKey K, base::json::Codable V>
void write_json(base::json::Out& o, const IdMap<K, V>& m) {
  o.begin_object();
  for (const auto& [k, v] : m) {
    o.key(std::to_string(base::json::id_key_raw(k)));
    base::json::Codec<V>::write(o, v);
  }
  o.end_object();
}

template <base::json::IdKey K, base::json::Codable V>
base::json::Status read_json(const base::json::Value& v, IdMap<K, V>& out) {
  namespace json = base::json;
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, "a map"));
  // Value trees order keys by their text ("10" before "2"): gather, then sort by number.
  std::vector<std::pair<K, V>> entries;
  entries.reserve(v.size());
  for (const auto& [key, val] : v.items()) {
    auto raw = json::parse_numeric_key(key);
    if (!raw) return std::unexpected(raw.error());
    using Raw = typename json::IdKeyRaw<K>::type;
    if (*raw > std::numeric_limits<Raw>::max())
      return std::unexpected(json::invalid_value(fmt::format("integer `{}`", *raw), json::integer_name<Raw>()));
    V e{};
    if (auto s = json::Codec<V>::read(val, e); !s) return s;
    entries.emplace_back(K{static_cast<Raw>(*raw)}, std::move(e));
  }
  out = IdMap<K, V>::from_unsorted(std::move(entries));
  return {};
}

}  // namespace vt::doc
