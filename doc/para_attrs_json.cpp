/*
 * Moves paragraph attributes between typed records and JSON value trees. A `ParaAttrs` writes a
 * key just for the attributes it holds, a `ParaProps` writes its full set. Reading runs through
 * three steps: `read_members` pairs each stored value with an attribute, `visit_para_attr`
 * recovers that attribute's type, and `read_stored` checks and decodes the value. The first
 * failure ends the read and is passed up as the status.
 */
#include "doc/para_attrs_internal.h"

namespace vt::doc {

namespace json = base::json;
using para_attrs_internal::is_three_state;
using para_attrs_internal::refuse_non_finite;
using para_attrs_internal::visit_para_attr;

namespace {

/// Reads a keyed object or a positional array, one member at a time through
/// `read_member(attr, value)`; keys that name no attribute are skipped with their values.
template <class ReadMember>
json::Status read_members(const json::Value& v, ReadMember&& read_member) {
  if (v.is_object()) {
    for (const auto& [key, value] : v.items()) {
      const auto attr = para_attr_from_stored_key(key);
      if (!attr) continue;
      if (auto s = read_member(*attr, value); !s) return s;
    }
    return {};
  }
  // An array shorter than the attribute table is fine: the attributes past its end are not visited
  // and keep what the caller's record started with.
  const std::size_t n = std::min(v.size(), k_para_attr_count);
  for (std::size_t i = 0; i < n; ++i)
    if (auto s = read_member(static_cast<ParaAttr>(i), v[i]); !s) return s;
  // Excess length is reported after the known positions were read, so a bad member among them is
  // the error the caller sees.
  if (v.size() > k_para_attr_count) return std::unexpected(json::invalid_length(v.size(), "fewer elements in array"));
  return {};
}

/// One stored value of kind T: a tab list is repaired on the way in, and numbers that are not
/// finite are refused whatever the type.
template <class T>
json::Status read_stored(const json::Value& v, T& out) {
  // This runs before the type is looked at, so the tab repair below also starts from finite
  // numbers.
  if (auto s = refuse_non_finite(v); !s) return s;
  if constexpr (std::is_same_v<T, TabStops>) {
    auto tabs = sanitized_tabs(v);
    if (!tabs) return std::unexpected(tabs.error());
    out = std::move(*tabs);
    return {};
  } else {
    return json::Codec<T>::read(v, out);
  }
}

}  // namespace

void write_json(json::Out& o, const ParaAttrs& attrs) {
  o.begin_object();
  for_each_para_attr([&]<ParaAttr A>(ParaAttrTag<A>) {
    // An attribute that is not set leaves no key at all, which is how reading back tells unset
    // from a stored value.
    if (const auto* v = attrs.get<A>()) {
      o.key(stored_key_of(A));
      json::Codec<ParaAttrType<A>>::write(o, *v);
    }
  });
  o.end_object();
}

void write_json(json::Out& o, const ParaProps& props) {
  o.begin_object();
  for_each_para_attr([&]<ParaAttr A>(ParaAttrTag<A>) {
    o.key(stored_key_of(A));
    json::Codec<ParaAttrType<A>>::write(o, props.*ParaAttrInfo<A>::member);
  });
  o.end_object();
}

json::Value ParaAttrs::to_value() const { return json::to_value(*this); }
json::Value ParaProps::serialize() const { return json::to_value(*this); }

json::Result<ParaAttrs> ParaAttrs::deserialize(const json::Value& v) {
  // `read_members` treats whatever is not an object as an array, so other kinds have to be turned
  // away here.
  if (!v.is_object() && !v.is_array()) return std::unexpected(json::invalid_type(v, "struct ParaAttrs"));
  ParaAttrs r;
  auto s = read_members(v, [&](ParaAttr attr, const json::Value& value) {
    return visit_para_attr(attr, [&]<ParaAttr A>(ParaAttrTag<A>) -> json::Status {
      using T = ParaAttrType<A>;
      // Null is explicitly none for the three-state attributes and unset for everything else.
      if (value.is_null() && !is_three_state<T>) return {};
      // Decoded into a fresh value first, so the record gains the attribute only when the whole
      // value was read.
      T t{};
      if (auto st = read_stored(value, t); !st) return st;
      r.set<A>(std::move(t));
      return {};
    });
  });
  if (!s) return std::unexpected(s.error());
  return r;
}

json::Result<ParaProps> ParaProps::deserialize(const json::Value& v) {
  if (!v.is_object() && !v.is_array()) return std::unexpected(json::invalid_type(v, "struct ParaProps"));
  ParaProps r;
  auto s = read_members(v, [&](ParaAttr attr, const json::Value& value) {
    return visit_para_attr(attr, [&]<ParaAttr A>(ParaAttrTag<A>) -> json::Status {
      // Null gets no special case here, unlike in `ParaAttrs`: it goes to the attribute's own
      // reader. Attributes missing from the input keep the value a default `ParaProps` gives them.
      return read_stored(value, r.*ParaAttrInfo<A>::member);
    });
  });
  if (!s) return std::unexpected(s.error());
  return r;
}

json::Status read_json(const json::Value& v, ParaAttrs& out) {
  auto r = ParaAttrs::deserialize(v);
  if (!r) return std::unexpected(r.error());
  // Assigned only after a complete read, so `out` keeps its old contents on failure.
  out = std::move(*r);
  return {};
}

json::Status read_json(const json::Value& v, ParaProps& out) {
  auto r = ParaProps::deserialize(v);
  if (!r) return std::unexpected(r.error());
  out = std::move(*r);
  return {};
}

}  // namespace vt::doc
