#pragma once
// Stored forms of shared values: a shared record is stored as the record itself. Include from .cpp
// files only (it pulls in the JSON kit); argument-dependent lookup finds these for `Shared<doc::T>`
// and for containers of them.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "doc/id_map.h"

#include "doc/shared_list.h"
#include "doc/styles.h"

namespace vt::base::json {

/// Lists that wrap a vector (`items()` out, built from a vector) are stored as the vector.
template <class List, Codable T>
struct WrappedListCodec {
  static void write(Out& o, const List& list) { Codec<std::vector<T>>::write(o, list.items()); }
  static Status read(const Value& v, List& out) {
    std::vector<T> items;
    if (auto s = Codec<std::vector<T>>::read(v, items); !s) return s;
    out = List(std::move(items));
    return {};
  }
};

template <Codable T>
struct Codec<doc::SharedList<T>> : WrappedListCodec<doc::SharedList<T>, T> {};
template <Codable T>
struct Codec<doc::StyleList<T>> : WrappedListCodec<doc::StyleList<T>, T> {};

}  // namespace vt::base::json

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
  // The key text of each entry, so that "14" met after "014" is refused as the repeat it is.
  std::vector<std::pair<K, std::string>> keys;
  keys.reserve(v.size());
  for (const auto& [key, val] : v.items()) {
    auto raw = json::parse_numeric_key(key);
    if (!raw) return std::unexpected(raw.error());
    using Raw = typename json::IdKeyRaw<K>::type;
    if (*raw > std::numeric_limits<Raw>::max())
      return std::unexpected(json::invalid_value(fmt::format("integer `{}`", *raw), json::integer_name<Raw>()));
    V e{};
    if (auto s = json::Codec<V>::read(val, e); !s) return s;
    entries.emplace_back(K{static_cast<Raw>(*raw)}, std::move(e));
    keys.emplace_back(K{static_cast<Raw>(*raw)}, key);
  }
  std::sort(keys.begin(), keys.end());
  for (std::size_t i = 1; i < keys.size(); ++i)
    if (keys[i].first == keys[i - 1].first) return std::unexpected(json::duplicate_field(keys[i].second));
  out = IdMap<K, V>::from_unsorted(std::move(entries));
  return {};
}

}  // namespace vt::doc
