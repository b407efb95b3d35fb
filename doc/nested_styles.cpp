/*
 * Turns the nested, line and GREP style entries and the column span into JSON and back, and makes
 * and recognises drop-cap entries. The three plain records each go through one schema that serves
 * both directions, so written and read keys agree. NestedUntil and SpanColumns carry a value for
 * some kinds only, so they are written by hand as a kind with optional content and read back
 * through read_adjacent.
 */
#include "doc/nested_styles.h"

#include "base/json.h"
#include "doc/adjacent_tag_internal.h"
#include "doc/enum_codec.h"

namespace vt::doc {

namespace json = base::json;

namespace {

// Built on the first call and shared by later ones. The strings are the stored keys: a member can
// be renamed freely, but a changed string no longer matches records already written.
const json::Record<NestedStyle>& nested_style_schema() {
  static const auto schema = [] {
    json::Record<NestedStyle> r("NestedStyle");
    r.field("style", &NestedStyle::style)
        .field("through", &NestedStyle::through)
        .field("count", &NestedStyle::count)
        .field("until", &NestedStyle::until);
    return r;
  }();
  return schema;
}

const json::Record<NestedLineStyle>& nested_line_style_schema() {
  static const auto schema = [] {
    json::Record<NestedLineStyle> r("NestedLineStyle");
    r.field("style", &NestedLineStyle::style).field("lines", &NestedLineStyle::lines);
    return r;
  }();
  return schema;
}

const json::Record<GrepStyle>& grep_style_schema() {
  static const auto schema = [] {
    json::Record<GrepStyle> r("GrepStyle");
    r.field("style", &GrepStyle::style).field("pattern", &GrepStyle::pattern);
    return r;
  }();
  return schema;
}

}  // namespace

NestedStyle NestedStyle::drop_cap(std::string style_name) {
  return {std::move(style_name), true, 1, NestedUntil::of(NestedUntilKind::dropcap)};
}

// The style name plays no part, so drop_cap("") is recognised too, while the same entry with a
// count of 2 is an ordinary nested style.
bool NestedStyle::is_drop_cap() const { return until.kind == NestedUntilKind::dropcap && count == 1 && through; }

// Characters left over on another kind are not written. Equality ignores them as well, so such a
// value still equals what is read back.
void write_json(json::Out& o, const NestedUntil& v) {
  detail::begin_adjacent(o, base::name_of(v.kind));
  if (v.kind == NestedUntilKind::chars) {
    o.key("chars");
    o.string(v.chars);
  }
  o.end_object();
}

json::Status read_json(const json::Value& v, NestedUntil& out) {
  // The mask places one bit per kind at its enumerator value; chars is 10, so its bit is 1024.
  const detail::AdjacentForm form{"NestedUntil", "chars", stored_names<NestedUntilKind>(),
                                  std::uint64_t{1} << static_cast<unsigned>(NestedUntilKind::chars)};
  auto parts = detail::read_adjacent(v, form);
  if (!parts) return std::unexpected(parts.error());
  // The member found is a position in the name table, so that table must keep the order of the
  // names handed over in the form.
  NestedUntil r{k_nested_until_kind_names[parts->member].value, {}};
  if (parts->content != nullptr)
    if (auto s = json::Codec<std::string>::read(*parts->content, r.chars); !s) return s;
  // Assigned only after every step has succeeded, so a failed read leaves the caller's value as it
  // was.
  out = std::move(r);
  return {};
}

void write_json(json::Out& o, const SpanColumns& v) {
  detail::begin_adjacent(o, base::name_of(v.kind));
  if (v.kind != SpanColumnsKind::single) {
    o.key("columns");
    o.unsigned_integer(v.columns);
  }
  o.end_object();
}

json::Status read_json(const json::Value& v, SpanColumns& out) {
  // Span is 1 and split is 2, so the mask is 2 + 4 = 6; single, at 0, stays out of it.
  const detail::AdjacentForm form{"SpanColumns", "columns", stored_names<SpanColumnsKind>(),
                                  (std::uint64_t{1} << static_cast<unsigned>(SpanColumnsKind::span)) |
                                      (std::uint64_t{1} << static_cast<unsigned>(SpanColumnsKind::split))};
  auto parts = detail::read_adjacent(v, form);
  if (!parts) return std::unexpected(parts.error());
  SpanColumns r{k_span_columns_kind_names[parts->member].value, 0};
  if (parts->content != nullptr)
    if (auto s = json::Codec<std::uint32_t>::read(*parts->content, r.columns); !s) return s;
  out = r;
  return {};
}

void write_json(json::Out& o, const NestedStyle& v) { nested_style_schema().write(o, v); }
json::Status read_json(const json::Value& v, NestedStyle& out) { return nested_style_schema().read(v, out); }
void write_json(json::Out& o, const NestedLineStyle& v) { nested_line_style_schema().write(o, v); }
json::Status read_json(const json::Value& v, NestedLineStyle& out) { return nested_line_style_schema().read(v, out); }
void write_json(json::Out& o, const GrepStyle& v) { grep_style_schema().write(o, v); }
json::Status read_json(const json::Value& v, GrepStyle& out) { return grep_style_schema().read(v, out); }

}  // namespace vt::doc
