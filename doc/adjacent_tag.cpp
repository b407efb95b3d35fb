/*
 * Reads the two stored shapes of a tagged value and writes the start of one, leaving the content
 * itself to the caller's codec. Object and array both turn the name into a member index through
 * the form's name list, then meet in one check of the content against that member's bit. The first
 * failure found is returned as an error value.
 */
#include "doc/adjacent_tag_internal.h"

#include "base/ascii.h"
#include "base/json.h"
#include "doc/enum_codec.h"

namespace vt::doc::detail {

namespace json = base::json;

namespace {

// With `with_content` at 0b10, member 1 carries data and member 0 does not. The index must stay
// below 64, the width of the mask.
bool carries(const AdjacentForm& form, std::size_t member) { return (form.with_content >> member) & 1U; }

/// A member without data takes no content: absent or null.
json::Status check_unit(const json::Value* content, const AdjacentForm& form, std::size_t member) {
  if (content == nullptr || content->is_null()) return {};
  std::string variant(form.names[member]);
  if (!variant.empty()) variant[0] = base::ascii_upper(variant[0]);
  return std::unexpected(json::invalid_type(*content, fmt::format("unit variant {}::{}", form.type_name, variant)));
}

// The content pointer refers into the value being read, so the parts must not outlive it.
json::Result<AdjacentParts> finish(std::size_t member, const json::Value* content, const AdjacentForm& form) {
  if (carries(form, member)) return AdjacentParts{member, content};
  if (auto s = check_unit(content, form, member); !s) return std::unexpected(s.error());
  return AdjacentParts{member, nullptr};
}

}  // namespace

json::Result<AdjacentParts> read_adjacent(const json::Value& v, const AdjacentForm& form) {
  const std::string expected = fmt::format("adjacently tagged enum {}", form.type_name);
  if (v.is_object()) {
    const auto kind = v.find("kind");
    if (kind == v.end()) return std::unexpected(json::missing_field("kind"));
    if (!kind->is_string() && !kind->is_object())
      return std::unexpected(json::invalid_type(*kind, "variant identifier"));
    auto member = read_enum_name(*kind, form.names);
    if (!member) return std::unexpected(member.error());
    const auto c = v.find(form.content_key);
    const json::Value* content = c == v.end() ? nullptr : &*c;
    // Only absence is refused here; a null content goes on to the caller, whose codec decides
    // about it.
    if (carries(form, *member) && content == nullptr)
      return std::unexpected(json::missing_field(form.content_key));
    return finish(*member, content, form);
  }
  if (v.is_array()) {
    if (v.empty()) return std::unexpected(json::invalid_length(0, expected));
    if (!v[0].is_string()) return std::unexpected(json::invalid_type(v[0], "variant identifier"));
    auto member = read_enum_name(v[0], form.names);
    if (!member) return std::unexpected(member.error());
    // The array shape needs its second element even for a member without data, where it must be
    // null.
    if (v.size() < 2) return std::unexpected(json::invalid_length(1, expected));
    auto parts = finish(*member, &v[1], form);
    // Surplus elements are reported last, so an error in the content wins over the length.
    if (parts && v.size() > 2) return std::unexpected(json::invalid_length(v.size(), "fewer elements in array"));
    return parts;
  }
  return std::unexpected(json::invalid_type(v, expected));
}

void begin_adjacent(json::Out& o, std::string_view name) {
  o.begin_object();
  o.key("kind");
  o.string(name);
}

}  // namespace vt::doc::detail
