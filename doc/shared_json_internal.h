#pragma once
// Stored forms of shared values: a shared record is stored as the record itself. Include from .cpp
// files only (it pulls in the JSON kit); argument-dependent lookup finds these for `Shared<doc::T>`
// and for containers of them.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "doc/block.h"
#include "doc/chunk_list.h"
#include "doc/id_map.h"
#include "doc/named_list.h"
#include "doc/shared_list.h"
#include "doc/styles.h"

namespace vt::doc::stored {

/// While one lives on this thread, the item parts read (`Block`s) share one block per distinct
/// stored form: a document read from its text holds one fill for the items painted alike, one
/// effects record for the items without effects, as copies of one item would, so that its items
/// are small and one change of a shared part (a swatch renamed) makes one block, not one per
/// item. Values that differ in any stored digit (−0 against 0) or are unequal to themselves (NaN)
/// are not shared, so sharing never shows in a comparison or a save. Scopes nest: the outermost
/// serves.
class BlockPool {
 public:
  BlockPool();
  ~BlockPool();
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  /// The open pool's block for the value, or false when none is open or the value is not shared.
  template <class B, class T>
  [[nodiscard]] static bool intern(T& value, B& out);

 private:
  struct Table {
    void* blocks;
    void (*drop)(void*);
  };
  static thread_local std::vector<Table>* t_tables;
  static thread_local std::uint64_t t_generation;
  // The stored text, written compact.
  static std::string key_of(const std::function<void(base::json::Out&)>& write);
  bool outermost_ = false;
};

template <class B, class T>
bool BlockPool::intern(T& value, B& out) {
  using Map = std::unordered_map<std::string, B>;
  if (!t_tables || !(value == value)) return false;
  // One table for each kind of part in each read: the generation tells this read's from a
  // table of an earlier one, already dropped.
  static thread_local Map* table = nullptr;
  static thread_local std::uint64_t made_in = 0;
  if (made_in != t_generation) {
    table = new Map;
    t_tables->push_back({table, [](void* p) { delete static_cast<Map*>(p); }});
    made_in = t_generation;
  }
  auto [at, fresh] = table->try_emplace(key_of([&](base::json::Out& o) { base::json::Codec<T>::write(o, value); }));
  if (fresh) at->second = B(std::move(value));
  out = at->second;
  return true;
}

}  // namespace vt::doc::stored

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

/// Chunked lists are stored as the array of their elements.
template <Codable T>
struct Codec<doc::ChunkList<T>> {
  static void write(Out& o, const doc::ChunkList<T>& list) {
    o.begin_array();
    for (const auto& e : list) Codec<T>::write(o, e);
    o.end_array();
  }
  static Status read(const Value& v, doc::ChunkList<T>& out) {
    std::vector<T> items;
    if (auto s = Codec<std::vector<T>>::read(v, items); !s) return s;
    out = doc::ChunkList<T>(std::move(items));
    return {};
  }
};

template <Codable T>
struct Codec<doc::SharedList<T>> : WrappedListCodec<doc::SharedList<T>, T> {};
template <Codable T>
struct Codec<doc::NamedList<T>> {
  static void write(Out& o, const doc::NamedList<T>& list) { Codec<doc::ChunkList<T>>::write(o, list.items()); }
  static Status read(const Value& v, doc::NamedList<T>& out) {
    std::vector<T> items;
    if (auto s = Codec<std::vector<T>>::read(v, items); !s) return s;
    out = doc::NamedList<T>(std::move(items));
    return {};
  }
};

/// Parts whose equality tells every stored difference from the default (no field defaults to 0, so
/// no −0 compares equal to it): read equal to the default, they keep the shared default.
template <class T>
inline constexpr bool exact_default = false;
template <>
inline constexpr bool exact_default<doc::Fill> = true;
template <>
inline constexpr bool exact_default<doc::Stroke> = true;

/// An item's shared part is stored as its value (an absent one as null). A value read is kept as
/// read, even one equal to the default (a −0 would otherwise be written back as 0), except for
/// the parts above, nearly always at their defaults and then held as no object.
template <Codable T, class D>
struct Codec<doc::Block<T, D>> {
  static void write(Out& o, const doc::Block<T, D>& v) { Codec<T>::write(o, *v); }
  static Status read(const Value& v, doc::Block<T, D>& out) {
    T t{};
    if (auto s = Codec<T>::read(v, t); !s) return s;
    if constexpr (exact_default<T>) {
      if (t == D::get()) {
        out = doc::Block<T, D>();
        return {};
      }
    }
    if (doc::stored::BlockPool::intern(t, out)) return {};
    out = std::move(t);
    return {};
  }
};
/// Stored as the string it holds. Not pooled: names and labels seldom repeat.
template <>
struct Codec<doc::TextBlock> {
  static void write(Out& o, const doc::TextBlock& v) { Codec<std::string>::write(o, v.str()); }
  static Status read(const Value& v, doc::TextBlock& out) {
    std::string text;
    if (auto s = Codec<std::string>::read(v, text); !s) return s;
    out = std::move(text);
    return {};
  }
};
template <Codable T>
struct Codec<doc::OptionalBlock<T>> {
  static void write(Out& o, const doc::OptionalBlock<T>& v) {
    if (v)
      Codec<T>::write(o, *v);
    else
      o.null();
  }
  static Status read(const Value& v, doc::OptionalBlock<T>& out) {
    std::optional<T> t;
    if (auto s = Codec<std::optional<T>>::read(v, t); !s) return s;
    out = std::move(t);
    return {};
  }
};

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

/// Reads an id map one member at a time, in any order, failing as a reading of the whole object
/// does (`read_json` below): first the failure of the smallest key, then a key repeated in number.
template <base::json::IdKey K, base::json::Codable V>
class IdMapReader {
 public:
  void add(std::string_view key, const base::json::Value& val) {
    namespace json = base::json;
    // Value trees order keys by their text ("10" before "2"): a failure already met at a smaller
    // key stands whatever follows.
    if (error_ && key > error_->first) return;
    const auto fail = [&](json::Error e) { error_.emplace(std::string(key), std::move(e)); };
    auto raw = json::parse_numeric_key(key);
    if (!raw) return fail(raw.error());
    using Raw = typename json::IdKeyRaw<K>::type;
    if (*raw > std::numeric_limits<Raw>::max())
      return fail(json::invalid_value(fmt::format("integer `{}`", *raw), json::integer_name<Raw>()));
    V e{};
    if (auto s = json::Codec<V>::read(val, e); !s) return fail(s.error());
    entries_.emplace_back(K{static_cast<Raw>(*raw)}, std::move(e));
    // The key text of each entry, so that "14" met after "014" is refused as the repeat it is.
    keys_.emplace_back(K{static_cast<Raw>(*raw)}, std::string(key));
  }
  void reserve(std::size_t n) {
    entries_.reserve(n);
    keys_.reserve(n);
  }
  [[nodiscard]] bool failed() const { return error_.has_value(); }
  base::json::Status finish(IdMap<K, V>& out) {
    if (error_) return std::unexpected(error_->second);
    std::sort(keys_.begin(), keys_.end());
    for (std::size_t i = 1; i < keys_.size(); ++i)
      if (keys_[i].first == keys_[i - 1].first) return std::unexpected(base::json::duplicate_field(keys_[i].second));
    out = IdMap<K, V>::from_unsorted(std::move(entries_));
    return {};
  }

 private:
  std::vector<std::pair<K, V>> entries_;
  std::vector<std::pair<K, std::string>> keys_;
  std::optional<std::pair<std::string, base::json::Error>> error_;
};

template <base::json::IdKey K, base::json::Codable V>
base::json::Status read_json(const base::json::Value& v, IdMap<K, V>& out) {
  if (!v.is_object()) return std::unexpected(base::json::invalid_type(v, "a map"));
  IdMapReader<K, V> reader;
  reader.reserve(v.size());
  for (const auto& [key, val] : v.items()) {
    reader.add(key, val);
    if (reader.failed()) break;
  }
  return reader.finish(out);
}

}  // namespace vt::doc
