#pragma once
// The JSON kit: parsing outside text with limits, the value-tree builder, reading with the stored
// forms' exact error texts, codecs for the standard types, and `Record`/`Variant` schemas that drive
// a record's text writer, its value tree and its reader from one table.
//
// Heavy (it includes nlohmann/json.hpp): include it from .cpp files only; headers use base/json_fwd.h.
//
// Conventions the schemas carry out:
//  - writers emit keys in declared order; value trees keep keys sorted by their bytes;
//  - readers accept keys in any order, ignore unknown keys, fill absent keys with the value a
//    default-constructed record holds, and fail on a missing required key;
//  - a record may also be read from an array of its fields in declared order;
//  - every failure is one message without position.

#include "base/fault.h"

// A broken invariant inside nlohmann is a contained Fault, not an abort.
#ifdef INCLUDE_NLOHMANN_JSON_HPP_
#error "include base/json.h before any other include of nlohmann/json.hpp"
#endif
#define JSON_ASSERT(x) VT_CHECK((x), "JSON value-tree invariant")
#include <nlohmann/json.hpp>

// The value tree's class templates are instantiated once, in base/json_instances.cpp, not again in
// every unit that includes the kit: their inline code is still there to inline, but what is not
// inlined is neither instantiated, optimised nor instrumented per unit.
extern template class nlohmann::basic_json<>;
extern template class std::vector<nlohmann::json>;
extern template class std::map<std::string, nlohmann::json, nlohmann::json::default_object_comparator_t>;
extern template class nlohmann::detail::iter_impl<const nlohmann::json>;
extern template class nlohmann::detail::serializer<nlohmann::json>;
extern template class nlohmann::json_pointer<std::string>;

#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "base/json_number.h"

namespace vt::base::json {

// [SECTION] Parsing

struct ParseOptions {
  /// Refuse a key repeated within one object with "duplicate field `{}`" (records read straight from
  /// text); otherwise the last occurrence counts.
  bool strict_keys = false;
  /// With `strict_keys`, the message also gives the repeated member's JSON Pointer, as in
  /// "duplicate field `text` at /stories/14/text" (whole files, where the key alone locates nothing).
  bool key_paths = false;
  /// Deeper nesting is refused: deep trees would overflow the stack when written or destroyed.
  std::size_t max_depth = 128;
};

/// Parses one JSON text into a value tree. Never throws on bad input.
[[nodiscard]] Result<Value> parse(std::string_view text, ParseOptions options = {});

/// What `parse_pieces` hands over, in the order of the text.
class Pieces {
 public:
  enum class Split { none, array, object };
  virtual ~Pieces() = default;
  /// Whether the root member `key`, when it is a container of the kind returned, comes element by
  /// element (between `begin_split` and `end_split`) rather than whole (`member`).
  virtual Split split(std::string_view key) = 0;
  virtual void member(std::string_view key, Value&& value) = 0;
  virtual void begin_split(std::string_view key) = 0;
  /// An element of the split member `key`: an object's member `name`, or an array's element `index`.
  virtual void element(std::string_view key, std::string_view name, std::size_t index, Value&& value) = 0;
  virtual void end_split(std::string_view key) = 0;
  /// A root that is not an object, after the text was parsed whole.
  virtual void whole(Value&& root) = 0;
};

/// Parses as `parse` does with `strict_keys` (which it requires), failing with the same texts, but
/// holds one piece of the tree at a time: a root object's members, or the elements of the members
/// split. Pieces come as they are complete, before the rest of the text is parsed, so a failure
/// may follow them; what the receiver throws is thrown again once the text parsed.
[[nodiscard]] Status parse_pieces(std::string_view text, const ParseOptions& options, Pieces& pieces);

// [SECTION] Value-tree builder

/// Builds a value tree from what a record writer writes; objects end up sorted by key.
class TreeOut final : public Out {
 public:
  void begin_object() override;
  void key(std::string_view key) override;
  void end_object() override;
  void begin_array() override;
  void end_array() override;
  void null() override;
  void boolean(bool v) override;
  void integer(std::int64_t v) override;
  void unsigned_integer(std::uint64_t v) override;
  void number(double v) override;
  void number_f32(float v) override;
  void string(std::string_view v) override;
  void value(const Value& v) override;

  Value& result() { return root_; }

 private:
  Value& slot();
  Value root_;
  std::vector<Value*> stack_;
  std::string pending_key_;
  bool has_key_ = false;
};

// [SECTION] Error texts

/// What was found, as the errors name it: "null", "boolean `true`", "integer `5`",
/// "floating point `1.5`", "string \"a\"", "sequence", "map".
[[nodiscard]] std::string describe(const Value& v);
[[nodiscard]] Error invalid_type(const Value& found, std::string_view expected);
[[nodiscard]] Error invalid_value(std::string_view found, std::string_view expected);
[[nodiscard]] Error invalid_length(std::size_t length, std::string_view expected);
[[nodiscard]] Error missing_field(std::string_view key);
[[nodiscard]] Error duplicate_field(std::string_view key);
[[nodiscard]] Error unknown_variant(std::string_view name, std::span<const std::string_view> accepted);
/// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
[[nodiscard]] std::string one_of(std::span<const std::string_view> names);

// [SECTION] Codecs

template <class T>
struct Codec;

template <class T>
concept Codable = requires(Out& out, const T& t, const Value& v, T& m) {
  Codec<T>::write(out, t);
  { Codec<T>::read(v, m) } -> std::same_as<Status>;
};

/// A type with its own stored form, declared beside it (see base/json_fwd.h).
template <class T>
concept JsonRecord = requires(Out& out, const T& t, const Value& v, T& m) {
  write_json(out, t);
  { read_json(v, m) } -> std::same_as<Status>;
};

template <>
struct Codec<bool> {
  static void write(Out& o, bool v) { o.boolean(v); }
  static Status read(const Value& v, bool& out) {
    if (!v.is_boolean()) return std::unexpected(invalid_type(v, "a boolean"));
    out = v.get<bool>();
    return {};
  }
};

template <class I>
constexpr std::string_view integer_name() {
  constexpr bool s = std::is_signed_v<I>;
  switch (sizeof(I)) {
    case 1: return s ? "i8" : "u8";
    case 2: return s ? "i16" : "u16";
    case 4: return s ? "i32" : "u32";
    default: return s ? "i64" : "u64";
  }
}

template <class I>
  requires(std::integral<I> && !std::same_as<I, bool> && !std::same_as<I, char>)
struct Codec<I> {
  static void write(Out& o, I v) {
    if constexpr (std::is_signed_v<I>)
      o.integer(v);
    else
      o.unsigned_integer(v);
  }
  /// Only a number written without fraction or exponent, in the type's range.
  static Status read(const Value& v, I& out) {
    if (v.is_number_unsigned()) {
      const auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
        return std::unexpected(invalid_value(fmt::format("integer `{}`", u), integer_name<I>()));
      out = static_cast<I>(u);
      return {};
    }
    if (v.is_number_integer()) {
      const auto s = v.get<std::int64_t>();
      if constexpr (std::is_unsigned_v<I>) {
        if (s < 0) return std::unexpected(invalid_value(fmt::format("integer `{}`", s), integer_name<I>()));
        if (static_cast<std::uint64_t>(s) > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
          return std::unexpected(invalid_value(fmt::format("integer `{}`", s), integer_name<I>()));
      } else {
        if (s < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
            s > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
          return std::unexpected(invalid_value(fmt::format("integer `{}`", s), integer_name<I>()));
      }
      out = static_cast<I>(s);
      return {};
    }
    return std::unexpected(invalid_type(v, integer_name<I>()));
  }
};

template <>
struct Codec<double> {
  static void write(Out& o, double v) { o.number(v); }
  /// Any JSON number, integers included; null is refused (a non-finite value does not round-trip).
  static Status read(const Value& v, double& out) {
    if (!v.is_number()) return std::unexpected(invalid_type(v, "f64"));
    out = v.get<double>();
    return {};
  }
};

template <>
struct Codec<float> {
  static void write(Out& o, float v) { o.number_f32(v); }
  static Status read(const Value& v, float& out) {
    if (!v.is_number()) return std::unexpected(invalid_type(v, "f32"));
    // A value that rounds to infinity would be written as null, which never reads back: refuse it.
    // Up to halfway to the next power of two it rounds to the largest float ("3.4028235e+38").
    const double d = v.get<double>();
    if (std::fabs(d) >= 0x1.ffffffp127) return std::unexpected(invalid_value(describe(v), "f32"));
    out = static_cast<float>(d);
    return {};
  }
};

template <>
struct Codec<std::string> {
  static void write(Out& o, const std::string& v) { o.string(v); }
  static Status read(const Value& v, std::string& out) {
    if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
    out = v.get_ref<const std::string&>();
    return {};
  }
};

/// An absent optional is written as null (records that leave it out say so in their schema);
/// null reads as absent.
template <Codable T>
struct Codec<std::optional<T>> {
  static void write(Out& o, const std::optional<T>& v) {
    if (v)
      Codec<T>::write(o, *v);
    else
      o.null();
  }
  static Status read(const Value& v, std::optional<T>& out) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    T t{};
    if (auto s = Codec<T>::read(v, t); !s) return s;
    out = std::move(t);
    return {};
  }
};

template <Codable T>
struct Codec<std::vector<T>> {
  static void write(Out& o, const std::vector<T>& v) {
    o.begin_array();
    for (const auto& e : v) Codec<T>::write(o, e);
    o.end_array();
  }
  static Status read(const Value& v, std::vector<T>& out) {
    if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
    std::vector<T> r;
    r.reserve(v.size());
    for (const auto& e : v) {
      T t{};
      if (auto s = Codec<T>::read(e, t); !s) return s;
      r.push_back(std::move(t));
    }
    out = std::move(r);
    return {};
  }
};

template <Codable T, std::size_t N>
struct Codec<std::array<T, N>> {
  static void write(Out& o, const std::array<T, N>& v) {
    o.begin_array();
    for (const auto& e : v) Codec<T>::write(o, e);
    o.end_array();
  }
  static Status read(const Value& v, std::array<T, N>& out) {
    const std::string expected = fmt::format("an array of length {}", N);
    if (!v.is_array()) return std::unexpected(invalid_type(v, expected));
    if (v.size() != N) return std::unexpected(invalid_length(v.size(), expected));
    std::array<T, N> r{};
    for (std::size_t i = 0; i < N; ++i)
      if (auto s = Codec<T>::read(v[i], r[i]); !s) return s;
    out = std::move(r);
    return {};
  }
};

/// Map keys: unsigned integers and id types (a struct with an unsigned `value`, built as K{n}) are
/// written as decimal strings; the map's own order is the numeric order.
template <class K>
concept IdKey = std::unsigned_integral<K> || requires(K k) {
  requires std::unsigned_integral<decltype(k.value)>;
  K{decltype(k.value){}};
};

template <class K>
struct IdKeyRaw {
  using type = K;
};
template <class K>
  requires(!std::unsigned_integral<K>)
struct IdKeyRaw<K> {
  using type = decltype(std::declval<K>().value);
};

template <IdKey K>
std::uint64_t id_key_raw(const K& k) {
  if constexpr (std::unsigned_integral<K>)
    return k;
  else
    return k.value;
}

[[nodiscard]] Result<std::uint64_t> parse_numeric_key(std::string_view key);

template <IdKey K, Codable V>
struct Codec<std::map<K, V>> {
  static void write(Out& o, const std::map<K, V>& m) {
    o.begin_object();
    for (const auto& [k, v] : m) {
      o.key(std::to_string(id_key_raw(k)));
      Codec<V>::write(o, v);
    }
    o.end_object();
  }
  static Status read(const Value& v, std::map<K, V>& out) {
    if (!v.is_object()) return std::unexpected(invalid_type(v, "a map"));
    std::map<K, V> r;
    for (const auto& [key, val] : v.items()) {
      auto raw = parse_numeric_key(key);
      if (!raw) return std::unexpected(raw.error());
      using Raw = typename IdKeyRaw<K>::type;
      if (*raw > std::numeric_limits<Raw>::max())
        return std::unexpected(invalid_value(fmt::format("integer `{}`", *raw), integer_name<Raw>()));
      V e{};
      if (auto s = Codec<V>::read(val, e); !s) return s;
      // "1" and "01" name one entry: the second is a repeated key, not a replacement.
      if (!r.try_emplace(K{static_cast<Raw>(*raw)}, std::move(e)).second) return std::unexpected(duplicate_field(key));
    }
    out = std::move(r);
    return {};
  }
};

template <Codable V>
struct Codec<std::map<std::string, V, std::less<>>> {
  static void write(Out& o, const std::map<std::string, V, std::less<>>& m) {
    o.begin_object();
    for (const auto& [k, v] : m) {
      o.key(k);
      Codec<V>::write(o, v);
    }
    o.end_object();
  }
  static Status read(const Value& v, std::map<std::string, V, std::less<>>& out) {
    if (!v.is_object()) return std::unexpected(invalid_type(v, "a map"));
    std::map<std::string, V, std::less<>> r;
    for (const auto& [key, val] : v.items()) {
      V e{};
      if (auto s = Codec<V>::read(val, e); !s) return s;
      r.emplace(key, std::move(e));
    }
    out = std::move(r);
    return {};
  }
};

/// The position in `names` of the member `v` names: the name as a string, or an object whose single
/// key is the name and whose value is null (the form a tagged writer gives a member without data).
[[nodiscard]] Result<std::size_t> read_enum_name(const Value& v, std::span<const std::string_view> names);

/// The stored names of `E` in declared order, as the error texts list them.
template <NamedEnum E>
[[nodiscard]] const std::vector<std::string_view>& enum_name_list() {
  static const auto names = [] {
    std::vector<std::string_view> r;
    for (const auto& n : enum_names(E{})) r.push_back(n.name);
    return r;
  }();
  return names;
}

/// Plain enumerations: written as the member's stored name, read by `read_enum_name`.
template <NamedEnum E>
struct Codec<E> {
  static void write(Out& o, E v) { o.string(name_of(v)); }
  static Status read(const Value& v, E& out) {
    auto i = read_enum_name(v, enum_name_list<E>());
    if (!i) return std::unexpected(i.error());
    out = enum_names(E{})[*i].value;
    return {};
  }
};

template <JsonRecord T>
  requires(!NamedEnum<T>)
struct Codec<T> {
  static void write(Out& o, const T& v) { write_json(o, v); }
  static Status read(const Value& v, T& out) { return read_json(v, out); }
};

/// A value tree stored as it is.
template <>
struct Codec<Value> {
  static void write(Out& o, const Value& v) { o.value(v); }
  static Status read(const Value& v, Value& out) {
    out = v;
    return {};
  }
};

// [SECTION] Record schemas

/// Marks a field whose key must be present when reading ("missing field `{}`"); it is always written.
struct Required {};
inline constexpr Required required{};
/// Marks a field left out when it equals the value a default-constructed record holds.
struct OmitDefault {};
inline constexpr OmitDefault omit_default{};

template <class R>
class Record {
 public:
  explicit Record(std::string_view name) : expected_(fmt::format("struct {}", name)) {}

  /// Always written; the default record's value when absent.
  template <Codable F>
  Record& field(std::string_view key, F R::*m) {
    return add<F>(key, m, false, nullptr);
  }
  /// Always written; required when reading.
  template <Codable F>
  Record& field(std::string_view key, F R::*m, Required) {
    return add<F>(key, m, true, nullptr);
  }
  /// Left out when equal to the default record's value, which an absent key reads back as.
  template <Codable F>
  Record& field(std::string_view key, F R::*m, OmitDefault)
    requires std::equality_comparable<F>
  {
    return add<F>(key, m, false, [m](const R& r) { return r.*m == prototype().*m; });
  }
  /// Left out when `omit_when(value)` holds; the default record's value when absent.
  template <Codable F, std::predicate<const F&> P>
  Record& field(std::string_view key, F R::*m, P omit_when) {
    return add<F>(key, m, false, [m, omit_when](const R& r) { return omit_when(r.*m); });
  }
  /// A computed field: written from `get` unless `omit_when` holds, read through `set`.
  Record& custom(std::string_view key, std::function<void(Out&, const R&)> write,
                 std::function<Status(const Value&, R&)> read, std::function<bool(const R&)> omit_when = {},
                 bool is_required = false) {
    index_.emplace(std::string(key), entries_.size());
    entries_.push_back({std::string(key), is_required, std::move(omit_when), std::move(write), std::move(read)});
    return *this;
  }

  const std::string& expected() const { return expected_; }

  void write(Out& o, const R& r) const {
    o.begin_object();
    write_fields(o, r);
    o.end_object();
  }

  /// Writes the members into an object the caller has opened (tagged variants put a tag first).
  void write_fields(Out& o, const R& r) const {
    for (const auto& e : entries_) {
      if (e.omit && e.omit(r)) continue;
      o.key(e.key);
      e.write(o, r);
    }
  }

  /// Reads from an object, or from an array of the fields in declared order.
  Status read(const Value& v, R& out) const {
    if (v.is_object()) return read_fields(v, out);
    if (v.is_array()) return read_array(v, out);
    return std::unexpected(invalid_type(v, expected_));
  }

  /// Reads the members of an object, ignoring keys the record does not know.
  Status read_fields(const Value& v, R& out) const {
    R r{};
    std::vector<bool> seen(entries_.size(), false);
    for (const auto& [key, val] : v.items()) {
      const auto i = field_index(key);
      if (!i) continue;
      seen[*i] = true;
      if (auto s = read_field(*i, val, r); !s) return s;
    }
    if (auto s = check_required(seen); !s) return s;
    out = std::move(r);
    return {};
  }

  // For readers that meet the members one by one (`read_fields` is their reference): an object's
  // first failure is that of its smallest key, then the first required field in declared order
  // that is missing.

  /// The position of the field `key` in declared order; none for a key the record does not know.
  [[nodiscard]] std::optional<std::size_t> field_index(std::string_view key) const {
    const auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    return it->second;
  }
  [[nodiscard]] std::size_t field_count() const { return entries_.size(); }
  Status read_field(std::size_t i, const Value& v, R& r) const { return entries_[i].read(v, r); }
  /// "missing field" for the first required field not `seen` (indexed by position).
  Status check_required(const std::vector<bool>& seen) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (!seen[i] && entries_[i].required) return std::unexpected(missing_field(entries_[i].key));
    return {};
  }

 private:
  struct Entry {
    std::string key;
    bool required;
    std::function<bool(const R&)> omit;
    std::function<void(Out&, const R&)> write;
    std::function<Status(const Value&, R&)> read;
  };

  static const R& prototype() {
    static const R p{};
    return p;
  }

  template <class F>
  Record& add(std::string_view key, F R::*m, bool is_required, std::function<bool(const R&)> omit) {
    VT_CHECK(!index_.contains(key), "key declared twice in a record schema");
    index_.emplace(std::string(key), entries_.size());
    entries_.push_back({std::string(key), is_required, std::move(omit),
                        [m](Out& o, const R& r) { Codec<F>::write(o, r.*m); },
                        [m](const Value& v, R& r) { return Codec<F>::read(v, r.*m); }});
    return *this;
  }

  Status read_array(const Value& v, R& out) const {
    R r{};
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (i < v.size()) {
        if (auto s = entries_[i].read(v[i], r); !s) return s;
      } else if (entries_[i].required) {
        return std::unexpected(
            invalid_length(v.size(), fmt::format("{} with {} elements", expected_, entries_.size())));
      }
    }
    if (v.size() > entries_.size())
      return std::unexpected(invalid_length(v.size(), "fewer elements in array"));
    out = std::move(r);
    return {};
  }

  std::string expected_;
  std::vector<Entry> entries_;
  std::map<std::string, std::size_t, std::less<>> index_;
};

// [SECTION] Tagged enumerations

/// How an enumeration whose members carry fields is stored.
struct Internal {  // {"kind": "item", "id": 12}
  std::string tag = "kind";
};
struct Adjacent {  // {"kind": "page", "value": 2}
  std::string tag = "kind";
  std::string content = "value";
};
struct External {};  // "off" or {"style": "Heading"}
using Tagging = std::variant<Internal, Adjacent, External>;

/// The schema of a std::variant stored in one of the tagged shapes. Members are unit types (empty
/// structs, stored by name alone), records (a Record of their fields) or one-value members (a
/// single field, the content of the adjacent and external shapes).
template <class V>
class Variant {
 public:
  Variant(std::string_view name, Tagging tagging) : name_(name), tagging_(std::move(tagging)) {}

  template <class A>
  Variant& unit(std::string_view name) {
    return add<A>(name, Kind::unit, nullptr, nullptr, nullptr);
  }
  template <class A>
  Variant& record(std::string_view name, const Record<A>& fields) {
    const Record<A>* f = &fields;
    return add<A>(
        name, Kind::record, [f](Out& o, const V& v) { f->write(o, std::get<A>(v)); },
        [f](Out& o, const V& v) { f->write_fields(o, std::get<A>(v)); },
        [f](const Value& val, V& out) {
          A a{};
          auto s = f->read(val, a);
          if (s) out = std::move(a);
          return s;
        });
  }
  template <class A, Codable F>
  Variant& value(std::string_view name, F A::*m) {
    return add<A>(
        name, Kind::value, [m](Out& o, const V& v) { Codec<F>::write(o, std::get<A>(v).*m); }, nullptr,
        [m](const Value& val, V& out) {
          A a{};
          auto s = Codec<F>::read(val, a.*m);
          if (s) out = std::move(a);
          return s;
        });
  }

  void write(Out& o, const V& v) const {
    const Member& m = members_.at(v.index());
    if (const auto* t = std::get_if<Internal>(&tagging_)) {
      o.begin_object();
      o.key(t->tag);
      o.string(m.name);
      if (m.kind == Kind::record) m.write_fields(o, v);
      o.end_object();
    } else if (const auto* t = std::get_if<Adjacent>(&tagging_)) {
      o.begin_object();
      o.key(t->tag);
      o.string(m.name);
      if (m.kind != Kind::unit) {
        o.key(t->content);
        m.write_content(o, v);
      }
      o.end_object();
    } else if (m.kind == Kind::unit) {
      o.string(m.name);
    } else {
      o.begin_object();
      o.key(m.name);
      m.write_content(o, v);
      o.end_object();
    }
  }

  Status read(const Value& v, V& out) const {
    if (const auto* t = std::get_if<Internal>(&tagging_)) {
      if (!v.is_object()) return std::unexpected(invalid_type(v, fmt::format("internally tagged enum {}", name_)));
      auto m = member_for_tag(v, t->tag);
      if (!m) return std::unexpected(m.error());
      if ((*m)->kind == Kind::unit) return (*m)->make_unit(out);
      if ((*m)->kind == Kind::record) return (*m)->read(v, out);
      return std::unexpected(invalid_type(v, "a one-value member in an internally tagged enum"));
    }
    if (const auto* t = std::get_if<Adjacent>(&tagging_)) {
      if (!v.is_object()) return std::unexpected(invalid_type(v, fmt::format("adjacently tagged enum {}", name_)));
      auto m = member_for_tag(v, t->tag);
      if (!m) return std::unexpected(m.error());
      if ((*m)->kind == Kind::unit) return (*m)->make_unit(out);
      const auto c = v.find(t->content);
      if (c == v.end()) return std::unexpected(missing_field(t->content));
      return (*m)->read_content(*c, out);
    }
    if (v.is_string()) {
      auto m = member_named(v.get_ref<const std::string&>());
      if (!m) return std::unexpected(m.error());
      if ((*m)->kind != Kind::unit) return std::unexpected(invalid_type(v, "a map with a single key"));
      return (*m)->make_unit(out);
    }
    if (v.is_object()) {
      if (v.size() != 1) return std::unexpected(invalid_value("map", "map with a single key"));
      const auto it = v.begin();
      auto m = member_named(it.key());
      if (!m) return std::unexpected(m.error());
      if ((*m)->kind == Kind::unit) return (*m)->make_unit(out);
      return (*m)->read_content(it.value(), out);
    }
    return std::unexpected(invalid_type(v, "string or map"));
  }

 private:
  enum class Kind { unit, record, value };
  struct Member {
    std::string name;
    Kind kind;
    std::function<void(Out&, const V&)> write_content;
    std::function<void(Out&, const V&)> write_fields;
    std::function<Status(const Value&, V&)> read_content;
    std::function<Status(V&)> make_unit_fn;
    Status make_unit(V& out) const { return make_unit_fn(out); }
    Status read(const Value& v, V& out) const { return read_content(v, out); }
  };

  template <class A>
  Variant& add(std::string_view name, Kind kind, std::function<void(Out&, const V&)> write_content,
               std::function<void(Out&, const V&)> write_fields, std::function<Status(const Value&, V&)> read) {
    constexpr std::size_t index = variant_index<A>();
    if (members_.size() <= index) members_.resize(index + 1);
    members_[index] = Member{std::string(name), kind, std::move(write_content), std::move(write_fields),
                             std::move(read), [](V& out) {
                               out = A{};
                               return Status{};
                             }};
    return *this;
  }

  template <class A, std::size_t I = 0>
  static constexpr std::size_t variant_index() {
    static_assert(I < std::variant_size_v<V>, "type is not a member of the variant");
    if constexpr (std::is_same_v<std::variant_alternative_t<I, V>, A>)
      return I;
    else
      return variant_index<A, I + 1>();
  }

  std::vector<std::string_view> names() const {
    std::vector<std::string_view> r;
    for (const auto& m : members_) r.push_back(m.name);
    return r;
  }

  Result<const Member*> member_named(std::string_view name) const {
    for (const auto& m : members_)
      if (m.name == name) return &m;
    const auto n = names();
    return std::unexpected(unknown_variant(name, n));
  }

  Result<const Member*> member_for_tag(const Value& obj, const std::string& tag) const {
    const auto t = obj.find(tag);
    if (t == obj.end()) return std::unexpected(missing_field(tag));
    if (!t->is_string()) return std::unexpected(invalid_type(*t, "variant identifier"));
    return member_named(t->get_ref<const std::string&>());
  }

  std::string name_;
  Tagging tagging_;
  std::vector<Member> members_;
};

// [SECTION] Entry points

template <Codable T>
void write(Out& o, const T& v) {
  Codec<T>::write(o, v);
}

/// The stored text of `v`, in declared key order.
template <Codable T>
[[nodiscard]] std::string to_text(const T& v, Style style = Style::pretty) {
  TextOut o(style);
  Codec<T>::write(o, v);
  return std::move(o).text();
}

/// The value tree of `v`: the same keys and omissions as its text, objects in key order.
template <Codable T>
[[nodiscard]] Value to_value(const T& v) {
  TreeOut o;
  Codec<T>::write(o, v);
  return std::move(o.result());
}

/// Text of a value tree (its objects in key order).
[[nodiscard]] std::string dump(const Value& v, Style style = Style::pretty);

template <Codable T>
[[nodiscard]] Result<T> from_value(const Value& v) {
  T t{};
  if (auto s = Codec<T>::read(v, t); !s) return std::unexpected(s.error());
  return t;
}

/// Inside `read_text`: the object's repeated keys take their last value instead of being refused,
/// for stored forms whose own rule is that (a point's "x" and "y"). No effect elsewhere.
void allow_repeated_keys(const Value& object) noexcept;

namespace detail {

/// The keys repeated in a strictly read text, each refused unless its object's reader allowed it.
class RepeatedKeys {
 public:
  RepeatedKeys() noexcept;
  ~RepeatedKeys();
  RepeatedKeys(const RepeatedKeys&) = delete;
  RepeatedKeys& operator=(const RepeatedKeys&) = delete;
  /// `parse` into `tree` that, when keys are strict, keeps the last value of a repeated key and
  /// records it.
  [[nodiscard]] Status parse(std::string_view text, const ParseOptions& options);
  /// "duplicate field" for the first repeat no reader allowed.
  [[nodiscard]] Status check() const;

  struct Repeat {
    const Value* object = nullptr;
    std::string key;
    bool allowed = false;
  };
  Value tree;
  std::vector<Repeat> repeats;

 private:
  RepeatedKeys* outer_;
};

}  // namespace detail

/// Reads a record straight from outside text: repeated keys are refused (but where the record's
/// reader allows them), nesting is limited.
template <Codable T>
[[nodiscard]] Result<T> read_text(std::string_view text, ParseOptions options = {.strict_keys = true}) {
  detail::RepeatedKeys repeated;
  if (auto s = repeated.parse(text, options); !s) return std::unexpected(s.error());
  auto t = from_value<T>(repeated.tree);
  if (auto s = repeated.check(); !s) return std::unexpected(s.error());
  return t;
}

}  // namespace vt::base::json
