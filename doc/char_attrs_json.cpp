/*
 * Writes both character records as JSON objects and reads them back from a keyed object or a
 * positional array. Reading finds the attribute at run time, then visit_char_attr turns it into a
 * compile-time tag so that the value is read as its own type. The first error ends a read, and the
 * partly filled record is dropped.
 */
#include <fmt/format.h>

#include "doc/char_attrs_internal.h"

namespace vt::doc {

namespace json = base::json;
using char_attrs_internal::is_optional_number;
using char_attrs_internal::read_kind;
using char_attrs_internal::visit_char_attr;

namespace {

/// Reads a keyed object or a positional array into `record`, one member at a time through
/// `read_member(attr, value)`; keys that name no attribute are skipped with their values.
template <class ReadMember>
json::Status read_members(const json::Value& v, std::string_view too_long, ReadMember&& read_member) {
  if (v.is_object()) {
    for (const auto& [key, value] : v.items()) {
      const auto attr = char_attr_from_stored_key(key);
      if (!attr) continue;
      if (auto s = read_member(*attr, value); !s) return s;
    }
    return {};
  }
  // Anything that is not an object is taken for an array here, so callers check the type first.
  const std::size_t n = std::min(v.size(), k_char_attr_count);
  // The index is the attribute: ["A", "Bold", 9.5] gives font_family, font_style and size, and the
  // attributes after them are not touched.
  for (std::size_t i = 0; i < n; ++i)
    if (auto s = read_member(static_cast<CharAttr>(i), v[i]); !s) return s;
  // The first 110 elements are read before a longer array is refused, so their errors come first.
  if (v.size() > k_char_attr_count) return std::unexpected(json::invalid_length(v.size(), too_long));
  return {};
}

std::string too_long_text(CharAttrsSource source) {
  if (source == CharAttrsSource::run_content) return fmt::format("{} elements in sequence", k_char_attr_count);
  return "fewer elements in array";
}

}  // namespace

void write_json(json::Out& o, const CharAttrs& attrs) {
  o.begin_object();
  for_each_char_attr([&]<CharAttr A>(CharAttrTag<A>) {
    // The pointer tells unset from none: an optional number set to none still has a slot, so its
    // key is written.
    if (const auto* v = attrs.get<A>()) {
      o.key(stored_key_of(A));
      json::Codec<CharAttrType<A>>::write(o, *v);
    }
  });
  o.end_object();
}

void write_json(json::Out& o, const CharProps& props) {
  o.begin_object();
  for_each_char_attr([&]<CharAttr A>(CharAttrTag<A>) {
    o.key(stored_key_of(A));
    json::Codec<CharAttrType<A>>::write(o, props.*CharAttrInfo<A>::member);
  });
  o.end_object();
}

json::Value CharAttrs::to_value() const { return json::to_value(*this); }
json::Value CharProps::serialize() const { return json::to_value(*this); }

json::Result<CharAttrs> CharAttrs::deserialize(const json::Value& v, CharAttrsSource source) {
  if (!v.is_object() && !v.is_array()) return std::unexpected(json::invalid_type(v, "struct CharAttrs"));
  CharAttrs r;
  auto s = read_members(v, too_long_text(source), [&](CharAttr attr, const json::Value& value) {
    return visit_char_attr(attr, [&]<CharAttr A>(CharAttrTag<A>) -> json::Status {
      using T = CharAttrType<A>;
      // Null is "set to none" for the optional numbers and "not set" for everything else.
      if (value.is_null() && !is_optional_number<T>) return {};
      // A fresh value is read first and stored only on success; for an optional number, null
      // leaves it empty and set then records that as an explicit none.
      T t{};
      if (auto st = read_kind(value, t); !st) return st;
      r.set<A>(std::move(t));
      return {};
    });
  });
  if (!s) return std::unexpected(s.error());
  return r;
}

json::Result<CharProps> CharProps::deserialize(const json::Value& v) {
  if (!v.is_object() && !v.is_array()) return std::unexpected(json::invalid_type(v, "struct CharProps"));
  // Starts from the defaults, so a short array or an object with few keys still gives a complete
  // record.
  CharProps r;
  auto s = read_members(v, "fewer elements in array", [&](CharAttr attr, const json::Value& value) {
    return visit_char_attr(attr, [&]<CharAttr A>(CharAttrTag<A>) -> json::Status {
      // Null is not skipped as it is for the overrides: it reaches the reader, which takes it only
      // for the optional numbers.
      return read_kind(value, r.*CharAttrInfo<A>::member);
    });
  });
  if (!s) return std::unexpected(s.error());
  return r;
}

json::Status read_json(const json::Value& v, CharAttrs& out) {
  auto r = CharAttrs::deserialize(v);
  if (!r) return std::unexpected(r.error());
  // Assigned only after the whole read succeeded, so on an error the caller's record keeps its old
  // contents.
  out = std::move(*r);
  return {};
}

json::Status read_json(const json::Value& v, CharProps& out) {
  auto r = CharProps::deserialize(v);
  if (!r) return std::unexpected(r.error());
  out = std::move(*r);
  return {};
}

}  // namespace vt::doc
