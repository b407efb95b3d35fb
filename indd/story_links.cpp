// Linked stories: the link, the import options and style mappings of the import, the document's
// own mappings and the table tying stories to their link resources.
#include "indd/story_links.h"

#include <fmt/format.h>

#include "indd/reader.h"

namespace vt::indd::model {

// The value of the call is dropped and r_ lives inside the if, so the macro can be used several
// times in one scope.
#define VT_LINKS_TRY_VOID(expr) \
  if (auto r_ = (expr); !r_) return std::unexpected(r_.error())
// Expands to several statements, so it needs a braced scope and cannot be the lone body of an if
// or a loop. The result is moved out of a helper named after the variable, which keeps two uses in
// one scope apart.
#define VT_LINKS_TRY(out, expr)                          \
  auto out##_r = (expr);                                 \
  if (!out##_r) return std::unexpected(out##_r.error()); \
  auto out = std::move(*out##_r)

namespace story_link {

namespace {
// The least a mapping takes: two flags, two string headers and the rule.
constexpr std::size_t k_mapping_bytes = 14;
}  // namespace

// The groups lie back to back with no offsets, so each must be read through to reach the next.
// Groups 0 and 1 become paragraph and character mappings; groups 2 to 4 are decoded the same way
// but only counted in other.
Result<StyleMappings> style_mappings(object::Cursor& c) {
  StyleMappings out;
  for (int group = 0; group < 5; ++group) {
    VT_LINKS_TRY(n, c.u32());
    // Dividing the bytes left avoids the overflow that multiplying the count could bring, and it
    // bounds the reserve below. With 30 bytes left, 30 / 14 = 2, so a count of 3 is refused.
    if (c.remaining() / k_mapping_bytes < n)
      return std::unexpected(Error::corrupt(fmt::format("{} style mappings", n)));
    std::vector<StyleMapping>* to = group == 0 ? &out.paragraph : group == 1 ? &out.character : nullptr;
    if (to) to->reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      // Both flags are read just to move past them; the strings differ in length, so a mapping
      // cannot be skipped by a fixed size.
      VT_LINKS_TRY_VOID(c.flag());
      VT_LINKS_TRY(source, c.string());
      VT_LINKS_TRY_VOID(c.flag());
      VT_LINKS_TRY(destination, c.string());
      VT_LINKS_TRY(rule, c.u32());
      if (to)
        to->push_back({.source = std::move(source), .destination = std::move(destination), .rule = rule});
      else
        ++out.other;
    }
  }
  return out;
}

}  // namespace story_link

namespace reader {

namespace {

constexpr std::uint32_t k_link_story_link = 0x8CBC;
constexpr std::uint32_t k_link_apply = 0x21D12;
constexpr std::uint32_t k_link_mappings = 0x21D30;
constexpr std::uint32_t k_link_mapping_prefs = 0x12216;
constexpr std::uint32_t k_link_import_options = 0x12202;
constexpr std::uint32_t k_link_word_options = 0x12210, k_link_excel_options = 0x12213;
constexpr std::uint32_t k_link_document_mappings_class = 0x2202;
constexpr std::uint32_t k_link_source_table = 0x21D06;
// The least a pair of mapping preference names takes.
constexpr std::size_t k_link_pref_bytes = 10;

// The caller must have checked that four bytes lie at the offset, because the read is dereferenced
// without a test.
std::uint32_t link_u32_at(std::span<const std::uint8_t> data, object::Encoding e, std::size_t at) {
  return *object::Cursor(data.subspan(at), e).u32();
}

// Nullopt means that the story names no options object, or one of a class not handled here. An
// object of a known class whose bytes run out is an error, which story_link_chunks turns into a
// warning.
Result<std::optional<story_link::ImportOptions>> import_options(Reader& r, std::uint32_t story) {
  const object::Encoding e = r.encoding();
  VT_LINKS_TRY(c, r.chunk(story, k_link_import_options));
  if (!c || c->data.size() < 4) return std::nullopt;
  const std::uint32_t o = link_u32_at(c->data, e, 0);
  if (o == 0) return std::nullopt;
  const auto cls = r.class_of(o);
  if (cls == k_link_excel_options) {
    // The same number serves as the class of the object and as the tag of the chunk read from it.
    VT_LINKS_TRY(data, r.chunk(o, k_link_excel_options));
    if (!data) return std::nullopt;
    object::Cursor cur(data->data, e);
    VT_LINKS_TRY_VOID(cur.skip(16));
    story_link::ExcelOptions x;
    VT_LINKS_TRY(kind, cur.u32());
    x.table_kind = kind;
    VT_LINKS_TRY_VOID(cur.skip(4));
    for (std::string& text : x.texts) {
      VT_LINKS_TRY(name, cur.name());
      text = name.idml();
    }
    return x;
  }
  if (cls == k_link_word_options) {
    VT_LINKS_TRY(data, r.chunk(o, k_link_word_options));
    if (!data) return std::nullopt;
    object::Cursor cur(data->data, e);
    story_link::WordOptions w;
    for (std::size_t i = 0; i < story_link::k_word_values_max; ++i) {
      // The first k_word_values numbers are required and fail the read when missing. Those after
      // them, up to k_word_values_max, are optional, so the list may end early.
      if (i >= story_link::k_word_values && cur.remaining() < 4) break;
      VT_LINKS_TRY(v, cur.u32());
      w.values.push_back(v);
    }
    return w;
  }
  return std::nullopt;
}

// Both counts come before the names. Each result is a flat list with two strings per pair, so pair
// i sits at 2i and 2i + 1.
Result<std::pair<std::vector<std::string>, std::vector<std::string>>> mapping_prefs(object::Cursor c) {
  VT_LINKS_TRY(a, c.u32());
  VT_LINKS_TRY(b, c.u32());
  // The sum is taken in 64 bits, since 0xFFFFFFFF + 1 would wrap to 0 in 32 bits and pass. With 35
  // bytes left, at most three pairs are accepted.
  if (c.remaining() / k_link_pref_bytes < std::uint64_t{a} + b)
    return std::unexpected(Error::corrupt(fmt::format("{} and {} style mappings", a, b)));
  auto names = [&](std::uint32_t pairs) -> Result<std::vector<std::string>> {
    std::vector<std::string> out;
    out.reserve(std::size_t{pairs} * 2);
    for (std::size_t i = 0; i < std::size_t{pairs} * 2; ++i) {
      VT_LINKS_TRY(n, c.name());
      out.push_back(std::move(n.text));
    }
    return out;
  };
  VT_LINKS_TRY(first, names(a));
  VT_LINKS_TRY(second, names(b));
  return std::pair{std::move(first), std::move(second)};
}

}  // namespace

// The five parts are independent: one that cannot be decoded is left out with a warning and the
// others still load. A failure to fetch a chunk ends the whole call, except for the import
// options, where it is a warning too.
Result<story_link::StoryLinkChunks> Reader::story_link_chunks(std::uint32_t story) {
  const object::Encoding e = encoding();
  story_link::StoryLinkChunks out;
  // 1.
  {
    VT_LINKS_TRY(c, chunk(story, k_link_story_link));
    // Twelve bytes cover the two numbers read at offsets 4 and 8. A zero at offset 4 leaves the
    // story without a link, whatever follows it.
    if (c && c->data.size() >= 12 && link_u32_at(c->data, e, 4) != 0) {
      const std::uint32_t uid = link_u32_at(c->data, e, 8);
      VT_LINKS_TRY(read, link(uid));
      if (read)
        out.link = std::move(read->link);
      else
        warn(fmt::format("story {}: link {} cannot be read; left out", story, uid));
    }
  }
  // 2.
  {
    VT_LINKS_TRY(c, chunk(story, k_link_apply));
    // The number at offset 6 ends at byte 10, hence the size test; a shorter chunk leaves the
    // field at its default.
    if (c && c->data.size() >= 10) out.apply_style_mappings = link_u32_at(c->data, e, 6) != 0;
  }
  // 3.
  {
    VT_LINKS_TRY(c, chunk(story, k_link_mappings));
    if (c) {
      object::Cursor cur(c->data, e);
      // Mappings are taken whole or not at all: a failure in the last group also drops the groups
      // read before it.
      if (auto m = story_link::style_mappings(cur))
        out.style_mappings = std::move(*m);
      else
        warn(fmt::format("story {}: style mappings left out: {}", story, m.error().text()));
    }
  }
  // 4.
  if (auto options = import_options(*this, story))
    out.import_options = std::move(*options);
  else
    warn(fmt::format("story {}: import options left out: {}", story, options.error().text()));
  // 5.
  {
    VT_LINKS_TRY(c, chunk(story, k_link_mapping_prefs));
    if (c) {
      if (auto prefs = mapping_prefs(object::Cursor(c->data, e)))
        out.mapping_prefs = std::move(*prefs);
      else
        warn(fmt::format("story {}: style mapping preferences left out: {}", story, prefs.error().text()));
    }
  }
  return out;
}

// The first object of the class decides. If its mappings are absent or cannot be read, later
// objects of that class are not tried.
std::optional<story_link::StyleMappings> Reader::document_style_mappings() {
  for (const database::ClassEntry& entry : db().classes()) {
    if (entry.class_id != k_link_document_mappings_class) continue;
    auto c = chunk(entry.uid, k_link_mappings);
    if (!c || !*c) return std::nullopt;
    object::Cursor cur((*c)->data, encoding());
    auto m = story_link::style_mappings(cur);
    if (m) return std::move(*m);
    warn(fmt::format("document style mappings left out: {}", m.error().text()));
    return std::nullopt;
  }
  return std::nullopt;
}

// The table is read from object 1. Its pairs hold the resource first, while the map is keyed by
// story.
Result<std::map<std::uint32_t, std::uint32_t>> Reader::link_source_ids() {
  std::map<std::uint32_t, std::uint32_t> out;
  VT_LINKS_TRY(c, chunk(1, k_link_source_table));
  if (!c) return out;
  object::Cursor cur(c->data, encoding());
  VT_LINKS_TRY_VOID(cur.skip(4));
  VT_LINKS_TRY(n, cur.u32());
  // The count is capped by the whole pairs present, which is what allows the unchecked reads in
  // the loop. A count of 5 with 20 bytes left reads two pairs.
  const std::size_t pairs = std::min<std::size_t>(n, cur.remaining() / 8);
  for (std::size_t i = 0; i < pairs; ++i) {
    const std::uint32_t resource = *cur.u32(), story = *cur.u32();
    // When a story is listed twice, the later pair wins.
    out.insert_or_assign(story, resource);
  }
  return out;
}

}  // namespace reader

#undef VT_LINKS_TRY
#undef VT_LINKS_TRY_VOID

}  // namespace vt::indd::model
