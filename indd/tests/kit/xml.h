#pragma once
// XML structure, linked-story settings and index topics for kit documents, from their byte layout
// alone: node records and node pages, marker position trees, style mappings, import options and
// topic records. Header only.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "indd/tests/kit/document.h"
#include "indd/tests/kit/kit.h"
#include "indd/tests/kit/story.h"
#include "indd/tests/kit/styles.h"

namespace vt::indd::kit {

/// UTF-16 text in one segment.
inline Bytes units_text(std::u16string_view text, Order o) {
  if (text.empty()) return {};
  return segments({Segment{.latin1 = false, .units = {text.begin(), text.end()}}}, o);
}

struct XmlNodeRecord {
  std::pair<std::uint32_t, std::uint32_t> key{}, parent{};
  std::uint32_t tag = 0, content = 0;
  std::vector<std::pair<std::u16string, std::u16string>> attributes{};
  std::optional<std::uint32_t> start{}, end{};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> children{};
  bool special = false;
  /// Without attributes, the length of the block of zeros written in place of a counted one.
  std::size_t fixed_block = 4;
  /// Drops the main chunk.
  bool no_main = false;
};

/// Class, length and the node record: its chunk count, the marker chunk and the main chunk.
inline Bytes xml_node(const XmlNodeRecord& n, Order o) {
  Bytes main;
  append32(main, n.tag, o);
  append32(main, n.content, o);
  if (!n.attributes.empty()) {
    main.resize(main.size() + 18, 0);
    append32(main, static_cast<std::uint32_t>(n.attributes.size()), o);
    for (const auto& [name, value] : n.attributes) {
      append32(main, static_cast<std::uint32_t>(name.size()), o);
      const Bytes nb = units_text(name, o);
      main.insert(main.end(), nb.begin(), nb.end());
      append16(main, 0, o);
      append32(main, static_cast<std::uint32_t>(value.size()), o);
      const Bytes vb = units_text(value, o);
      main.insert(main.end(), vb.begin(), vb.end());
    }
  } else {
    main.resize(main.size() + n.fixed_block, 0);
  }
  for (const std::uint32_t v : {n.parent.first, n.parent.second, n.key.first, n.key.second})
    append32(main, v, o);
  append32(main, static_cast<std::uint32_t>(n.children.size()), o);
  for (const auto& [a, b] : n.children) {
    append32(main, a, o);
    append32(main, b, o);
  }
  std::vector<Chunk> list;
  if (n.start || n.end) {
    Bytes m;
    append32(m, n.start.value_or(0xFFFFFFFF), o);
    append32(m, n.end.value_or(0xFFFFFFFF), o);
    list.push_back({0x1032, m});
  }
  if (!n.no_main) list.push_back({0xBF0D, main});
  Bytes body;
  append16(body, static_cast<std::uint16_t>(list.size()), o);
  const Bytes cs = chunks(list, o);
  body.insert(body.end(), cs.begin(), cs.end());
  Bytes out;
  append32(out, n.special ? 0xBF2F : 0xBF34, o);
  append32(out, static_cast<std::uint32_t>(body.size()), o);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

/// Chunk 0x16127 of a node page: the next page, the unused fields and the records.
inline Bytes xml_node_page(std::uint32_t next, const std::vector<Bytes>& records, Order o) {
  Bytes out;
  append32(out, next, o);
  out.resize(out.size() + 12, 0);
  append32(out, 1, o);
  append32(out, 0, o);
  append32(out, static_cast<std::uint32_t>(records.size()), o);
  for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

struct XmlMarkerEntry {
  std::int32_t offset = 0;
  std::uint32_t uid = 0;
  std::uint16_t flags = 0;
};

/// Chunk 0xCA57: the count, then the entries in depth-first order.
inline Bytes xml_marker_tree(const std::vector<XmlMarkerEntry>& entries, Order o) {
  Bytes out;
  append16(out, static_cast<std::uint16_t>(entries.size()), o);
  for (const XmlMarkerEntry& e : entries) {
    append16(out, 0, o);
    append32(out, static_cast<std::uint32_t>(e.offset), o);
    append32(out, e.uid, o);
    append32(out, 0, o);
    append16(out, e.flags, o);
  }
  return out;
}

/// The story `uid` U+FEFF, "Tagged text", U+FEFF and a return, the two marks the start and the
/// end of element (1, 2) tagged `tag` (content: the story) below the special root (1, 1) tagged
/// `root_tag`. Its strands, blocks, marker uids and node page take the uids from `first` on
/// (thirteen of them).
inline std::vector<DocObject> tagged_text_story(Order o, std::uint32_t uid, std::uint32_t first, std::uint32_t root_tag,
                                                std::uint32_t tag) {
  const StoryWriter w{o};
  const std::u16string text = u"\xFEFFTagged text\xFEFF\r";
  const auto n = static_cast<std::uint32_t>(text.size());
  const std::uint32_t start = first + 10, end = first + 11, page = first + 12;
  auto ob = [](std::uint32_t id, std::uint32_t cls, std::vector<Chunk> chunks) {
    return DocObject{.uid = id, .class_id = cls, .chunks = std::move(chunks), .placement = {}};
  };
  const std::vector<Bytes> nodes = {
      xml_node(XmlNodeRecord{.key = {1, 1}, .parent = {0, 0}, .tag = root_tag, .special = true}, o),
      xml_node(XmlNodeRecord{.key = {1, 2}, .parent = {1, 1}, .tag = tag, .content = uid, .start = start, .end = end}, o),
  };
  return {
      ob(uid, k_story_class, {{0x223, w.strands(first, {first + 1, first + 2, first + 3, first + 4})}, {0x16126, w.u32s({page})}}),
      ob(first, 0x2B0, {{0x261, w.blocks({{n, first + 5}})}}),
      ob(first + 5, 0x2B1, {{0x262, w.block(0x202, {w.text(text, n)})}}),
      ob(first + 1, 0x2B0, {{0x261, w.blocks({{n, first + 6}})}}),
      ob(first + 6, 0x2B1, {{0x262, w.block(0x204, {w.format(n, 0, {})})}}),
      ob(first + 2, 0x2B0, {{0x261, w.blocks({{n, first + 7}})}}),
      ob(first + 7, 0x2B1, {{0x262, w.block(0x203, {w.format(n, 0, {})})}}),
      ob(first + 3, 0x2B0, {{0x261, w.blocks({{n, first + 8}})}}),
      ob(first + 8, 0x2B1, {{0x262, w.block(0x2A4, {w.owner(n, uid)})}}),
      // The tree's root is the start mark; its one child, after it, the end mark.
      ob(first + 4, 0x2B8, {{0xCA57, xml_marker_tree({{0, start, 2}, {12, end, 0}}, o)}}),
      ob(page, 0x2B9, {{0x16127, xml_node_page(page, nodes, o)}}),
  };
}

struct StyleMappingEntry {
  std::u16string source{}, destination{};
  std::uint32_t rule = 0;
};

/// Chunk 0x21D30: five counted groups of mappings.
inline Bytes style_mappings(const std::vector<std::vector<StyleMappingEntry>>& groups, Order o) {
  Bytes out;
  for (std::size_t g = 0; g < 5; ++g) {
    const auto& list = g < groups.size() ? groups[g] : std::vector<StyleMappingEntry>{};
    append32(out, static_cast<std::uint32_t>(list.size()), o);
    for (const StyleMappingEntry& m : list) {
      for (const Bytes& b : {flagged(m.source, 0, o), flagged(m.destination, 0, o)})
        out.insert(out.end(), b.begin(), b.end());
      append32(out, m.rule, o);
    }
  }
  return out;
}

/// Chunk 0x12213 of a spreadsheet options object: 16 unused bytes, the table kind, 4 unused
/// bytes and three names.
inline Bytes excel_options(std::uint32_t kind, const std::vector<std::u16string>& texts, Order o) {
  Bytes out(16, 0);
  append32(out, kind, o);
  out.resize(out.size() + 4, 0);
  for (const std::u16string& t : texts) {
    const Bytes n = flagged(t, 0, o);
    out.insert(out.end(), n.begin(), n.end());
  }
  return out;
}

struct TopicRecord {
  std::uint16_t level = 1;
  std::u16string name{}, sort_order{};
  std::vector<std::uint32_t> page_references{};
  std::uint32_t cross_references = 0;
};

/// One topic record.
inline Bytes topic_record(const TopicRecord& t, Order o) {
  Bytes out;
  append16(out, 0, o);
  append16(out, t.level, o);
  for (const std::u16string* s : {&t.name, &t.sort_order}) {
    append32(out, static_cast<std::uint32_t>(s->size()), o);
    const Bytes b = units_text(*s, o);
    out.insert(out.end(), b.begin(), b.end());
  }
  append32(out, static_cast<std::uint32_t>(t.page_references.size()), o);
  for (const std::uint32_t p : t.page_references) append32(out, p, o);
  append32(out, t.cross_references, o);
  out.resize(out.size() + 4 * std::size_t{t.cross_references} + 4, 0);
  return out;
}

/// Chunk 0x13007 of a section: the header, then the records.
inline Bytes topic_records(std::uint32_t top_expected, const std::vector<TopicRecord>& records, Order o) {
  Bytes out;
  append32(out, top_expected, o);
  append16(out, 0, o);
  append32(out, static_cast<std::uint32_t>(records.size()), o);
  for (const TopicRecord& t : records) {
    const Bytes b = topic_record(t, o);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

}  // namespace vt::indd::kit
