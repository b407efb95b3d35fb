// Hyperlinks, their sources and destinations, bookmarks and the range trees of hyperlink strands.
// Every count is checked against the bytes it covers; a range-tree walk emits at most one range per
// node it read, so a cycle costs no more than the pages that hold it.
#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "base/name_escape.h"
#include "indd/idml/format.h"
#include "indd/reader.h"

// Returns the error of expr from the enclosing function, or declares out with the moved value. It
// expands to several statements, so it needs braces around it and a name not yet used in that
// scope.
#define VT_HL_TRY(out, expr)                                  \
  auto out##_r = (expr);                                      \
  if (!out##_r) return std::unexpected(out##_r.error());      \
  auto out = std::move(*out##_r)
#define VT_HL_SKIP(cur, n)                                    \
  if (auto skipped = (cur).skip(n); !skipped) return std::unexpected(skipped.error())

namespace vt::indd::model::hyperlink {

namespace {

constexpr std::uint32_t k_hyperlink_record = 0x13502;
constexpr std::uint32_t k_appearance = 0x13553;
constexpr std::uint32_t k_extra = 0x1359F;
constexpr std::uint32_t k_text_source_record = 0x13504;
constexpr std::uint32_t k_source_style = 0x1352E;
constexpr std::uint32_t k_alternative = 0x135B7;
constexpr std::uint32_t k_xref_source = 0x135A0;
constexpr std::uint32_t k_item_source_record = 0x13505;
constexpr std::uint32_t k_item_source_item = 0x13525;
constexpr std::uint32_t k_anchor_kind = 0x13526;
constexpr std::uint32_t k_page_record = 0x13527;
constexpr std::uint32_t k_page_index = 0x1B8;
constexpr std::uint32_t k_url = 0x100B;
constexpr std::uint32_t k_bookmark_record = 0x13547;
constexpr std::uint32_t k_tree_page = 0x16127;
constexpr std::uint32_t k_node_class = 0xCA1E;
// read_page takes 12 skipped bytes, four 8-byte references and three words from a body of this
// size, 12 + 32 + 12 = 56, so its unchecked reads need this value to stay at 56 or more.
constexpr std::uint32_t k_node_size = 60;

// Compared with an object's class id, not with chunk tags, although 0x13504 and 0x13505 also serve
// above as tags of the source records.
constexpr std::uint32_t k_class_text = 0x13504;
constexpr std::uint32_t k_class_page = 0x13505;
constexpr std::uint32_t k_class_external = 0x13552;

Result<std::int32_t> i32(object::Cursor& c) {
  auto v = c.u32();
  if (!v) return std::unexpected(v.error());
  return static_cast<std::int32_t>(*v);
}

// A count that feeds a skip or a loop: negative is corrupt, not a huge unsigned number.
Result<std::uint32_t> count(object::Cursor& c, std::string_view what) {
  const std::size_t at = c.pos();
  VT_HL_TRY(v, i32(c));
  if (v < 0) return std::unexpected(Error::corrupt(fmt::format("negative {} {} at {}", what, v, at)));
  return static_cast<std::uint32_t>(v);
}

// The caller has to make sure that four bytes exist at the offset: Destination::read tests for 4
// bytes before it asks for offset 0 and for 12 before offset 8.
std::uint32_t word_at(object::Encoding e, std::span<const std::uint8_t> b, std::size_t at) {
  return header::read_u32(e.byte_order, b, at);
}

// The view record shared by page and external page destinations.
struct View {
  std::uint32_t page = 0, setting = 0;
  double zoom = 1.0;
  std::optional<Bounds> bounds;
};

Result<View> read_view(object::Encoding e, std::span<const std::uint8_t> chunk) {
  object::Cursor c(chunk, e);
  View v;
  VT_HL_TRY(page, c.u32());
  VT_HL_TRY(zoom, c.f64());
  VT_HL_TRY(setting, c.u32());
  v.page = page;
  v.zoom = zoom;
  v.setting = setting;
  // Bounds are taken whole or not at all: after the 16 bytes read so far, a 48-byte chunk yields
  // them and a 47-byte one leaves them unset. The same test covers the four 8-byte reads, which
  // are therefore dereferenced directly.
  if (c.remaining() >= 32) {
    Bounds b{};
    for (double& x : b) x = *c.f64();
    v.bounds = b;
  }
  return v;
}

// A source record's head: the hidden byte, five spare bytes and the name.
struct SourceHead {
  bool hidden = false;
  std::string name;
};

Result<SourceHead> source_head(object::Cursor& c) {
  VT_HL_TRY(hidden, c.u8());
  VT_HL_SKIP(c, 5);
  VT_HL_TRY(name, c.name());
  return SourceHead{hidden != 0, std::move(name.text)};
}

}  // namespace

// Recognises one exact pattern: 18 bytes, byte 2 equal to 1, bytes 6 and 10 free, the rest 0. A
// missing chunk, another length or one differing byte gives a default Appearance, not an error.
Appearance appearance(std::optional<std::span<const std::uint8_t>> chunk) {
  if (!chunk || chunk->size() != 18) return {};
  const auto& b = *chunk;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 6 || i == 10) continue;
    if (b[i] != (i == 2 ? 1 : 0)) return {};
  }
  return {.invisible = true, .highlight = b[10]};
}

Result<std::optional<Hyperlink>> Hyperlink::read(std::uint32_t uid, const object::Object& object, std::uint32_t major) {
  const auto record = object.chunk(k_hyperlink_record);
  if (!record) return std::nullopt;
  object::Cursor c(*record, object.encoding());
  Hyperlink h;
  h.uid = uid;
  VT_HL_TRY(source, i32(c));
  h.source = static_cast<std::uint32_t>(source);
  VT_HL_SKIP(c, 2);
  VT_HL_TRY(hidden, c.u16());
  h.hidden = hidden != 0;
  // Both branches consume 12 bytes in a different order: key, code, 4 skipped against destination,
  // 4 skipped, code. The name therefore starts at offset 4 + 2 + 2 + 12 + 4 = 24 either way.
  if (major > 5) {
    VT_HL_TRY(key, i32(c));
    h.destination_key = static_cast<std::uint32_t>(key);
    VT_HL_TRY(code, i32(c));
    h.link_code = code;
    VT_HL_SKIP(c, 4);
  } else {
    VT_HL_TRY(dest, i32(c));
    if (dest != 0) h.destination_uid = static_cast<std::uint32_t>(dest);
    VT_HL_SKIP(c, 4);
    VT_HL_TRY(code, i32(c));
    h.link_code = code;
  }
  VT_HL_SKIP(c, 4);
  VT_HL_TRY(name, c.name());
  h.name = std::move(name.text);
  const Appearance a = appearance(object.chunk(k_appearance));
  h.invisible = a.invisible;
  h.highlight = a.highlight;
  h.has_extra = object.chunk(k_extra).has_value();
  return h;
}

Result<Alternative> Alternative::read(object::Encoding encoding, std::span<const std::uint8_t> chunk) {
  object::Cursor c(chunk, encoding);
  Alternative a;
  VT_HL_TRY(type, c.u32());
  a.type = type;
  VT_HL_TRY(name, c.name());
  a.name = std::move(name.text);
  VT_HL_TRY(marker, c.u32());
  a.index_marker = marker;
  VT_HL_TRY(n, c.u32());
  // With n at 0, page_number keeps its initial value. Otherwise the segments have to be consumed
  // here, because the level follows them directly.
  if (n > 0) {
    VT_HL_TRY(text, c.segments(n));
    a.page_number = std::move(text);
  }
  VT_HL_TRY(level, c.u32());
  a.level = level;
  return a;
}

Result<std::optional<TextSource>> TextSource::read(std::uint32_t uid, const object::Object& object) {
  const auto record = object.chunk(k_text_source_record);
  if (!record) return std::nullopt;
  const object::Encoding e = object.encoding();
  object::Cursor c(*record, e);
  VT_HL_TRY(head, source_head(c));
  TextSource s;
  s.uid = uid;
  s.name = std::move(head.name);
  s.hidden = head.hidden;
  // The style, alternative and cross-reference chunks are optional: a missing one leaves its field
  // alone, but one that is present and too short fails the whole source.
  if (const auto style = object.chunk(k_source_style)) {
    object::Cursor sc(*style, e);
    VT_HL_SKIP(sc, 8);
    VT_HL_TRY(st, sc.u32());
    if (st != 0) s.character_style = st;
  }
  if (const auto alt = object.chunk(k_alternative)) {
    VT_HL_TRY(a, Alternative::read(e, *alt));
    s.alternative = std::move(a);
  }
  if (const auto xref = object.chunk(k_xref_source)) {
    object::Cursor xc(*xref, e);
    VT_HL_SKIP(xc, 4);
    // Both names vary in length, so they have to be read to find where the format word begins;
    // their text is dropped.
    VT_HL_TRY(first, xc.name());
    VT_HL_TRY(second, xc.name());
    (void)first;
    (void)second;
    VT_HL_TRY(format, xc.u32());
    s.xref_format = format;
  }
  return s;
}

Result<std::optional<PageItemSource>> PageItemSource::read(std::uint32_t uid, const object::Object& object) {
  const auto record = object.chunk(k_item_source_record);
  const auto item = object.chunk(k_item_source_item);
  if (!record || !item) return std::nullopt;
  object::Cursor c(*record, object.encoding());
  VT_HL_TRY(head, source_head(c));
  PageItemSource s{.uid = uid, .name = std::move(head.name), .item = 0, .hidden = head.hidden};
  object::Cursor ic(*item, object.encoding());
  VT_HL_TRY(target, ic.u32());
  s.item = target;
  return s;
}

Result<std::optional<Destination>> Destination::read(const object::Object& object, std::uint32_t class_id) {
  // The class decides which chunk holds the name. A class other than the three known ones takes
  // the last tag here and the URL branch of the switch below, so the two choices have to stay in
  // step.
  const std::uint32_t name_tag = class_id == k_class_text       ? 0x13508
                                 : class_id == k_class_page     ? 0x13507
                                 : class_id == k_class_external ? 0x13580
                                                                : 0x13509;
  const auto name_chunk = object.chunk(name_tag);
  if (!name_chunk) return std::nullopt;
  const object::Encoding e = object.encoding();
  object::Cursor c(*name_chunk, e);
  Destination d;
  d.uid = object.uid();
  VT_HL_TRY(hidden, c.u8());
  d.hidden = hidden != 0;
  VT_HL_SKIP(c, 1);
  VT_HL_TRY(name, c.name());
  d.name = std::move(name.text);
  if (c.remaining() >= 4) d.unique_key = *c.u32();
  switch (class_id) {
    case k_class_text: {
      const auto kind = object.chunk(k_anchor_kind);
      if (!kind) return std::nullopt;
      // A chunk under 6 bytes, or code 0, leaves kind at its default; code 1 makes a paragraph
      // destination and a higher code gives nullopt. Six bytes cover the 4 skipped and the 2 read.
      if (kind->size() >= 6) {
        object::Cursor kc(*kind, e);
        (void)kc.skip(4);
        const std::uint16_t code = *kc.u16();
        if (code > 1) return std::nullopt;
        if (code == 1) d.kind = ParagraphDestination{};
      }
      return d;
    }
    case k_class_page:
    case k_class_external: {
      const auto record = object.chunk(k_page_record);
      if (!record) return std::nullopt;
      VT_HL_TRY(view, read_view(e, *record));
      if (class_id == k_class_page) {
        d.kind = PageDestination{.page = view.page,
                                 .view = view.setting,
                                 .zoom = view.zoom,
                                 .zoom_valid = zoom_valid(view.zoom),
                                 .bounds = view.bounds};
        return d;
      }
      const auto index = object.chunk(k_page_index);
      // Without a page index the external destination is dropped, not given a default. The size
      // test is also what word_at relies on.
      if (!index || index->size() < 4) return std::nullopt;
      ExternalPageDestination x{.zoom_valid = zoom_valid(view.zoom),
                                .zoom = view.zoom,
                                .bounds = view.bounds,
                                .document_name = std::nullopt,
                                .page_index = static_cast<std::int32_t>(word_at(e, *index, 0)),
                                .view = view.setting,
                                .linked = false,
                                .link = 0};
      // The link word sits at bytes 8 to 11, hence the 12. A missing or shorter chunk, or a zero
      // word, leaves the destination unlinked without an error.
      if (const auto extra = object.chunk(k_extra); extra && extra->size() >= 12) {
        x.link = word_at(e, *extra, 8);
        x.linked = x.link != 0;
      }
      d.kind = std::move(x);
      return d;
    }
    default: {
      UrlDestination u;
      // The name stands in for the URL when the chunk is absent; a chunk that is there but cannot
      // be read is an error.
      if (const auto url = object.chunk(k_url)) {
        object::Cursor uc(*url, e);
        VT_HL_TRY(text, uc.name());
        u.url = std::move(text.text);
      } else {
        u.url = d.name;
      }
      d.kind = std::move(u);
      return d;
    }
  }
}

std::string Destination::reference() const {
  // External pages are referred to by uid in lower-case hex, so uid 0x1A2 gives "u1a2"; the other
  // kinds use the element and the escaped name.
  if (std::holds_alternative<ExternalPageDestination>(kind)) return fmt::format("u{:x}", uid);
  const std::string_view element = std::visit(
      [](const auto& k) -> std::string_view {
        using K = std::decay_t<decltype(k)>;
        // The text destination is the fallback after these tests, so a kind added to the variant
        // would get that element name unless it has a test of its own here.
        if constexpr (std::is_same_v<K, PageDestination>) return "HyperlinkPageDestination";
        if constexpr (std::is_same_v<K, UrlDestination>) return "HyperlinkURLDestination";
        if constexpr (std::is_same_v<K, ParagraphDestination>) return "ParagraphDestination";
        return "HyperlinkTextDestination";
      },
      kind);
  return fmt::format("{}/{}", element, base::escape_name(name));
}

Result<std::optional<Bookmark>> Bookmark::read(std::uint32_t uid, const object::Object& object) {
  const auto record = object.chunk(k_bookmark_record);
  if (!record) return std::nullopt;
  object::Cursor c(*record, object.encoding());
  Bookmark b;
  b.uid = uid;
  VT_HL_TRY(name, c.name());
  b.name = std::move(name.text);
  VT_HL_SKIP(c, 4);
  VT_HL_TRY(value, i32(c));
  b.value = value;
  VT_HL_TRY(children, c.u32_list());
  b.children = std::move(children);
  VT_HL_TRY(dest, i32(c));
  b.destination = dest;
  return b;
}

Result<std::vector<std::uint32_t>> document_bookmarks(object::Encoding encoding, std::span<const std::uint8_t> chunk,
                                                      std::uint32_t major) {
  object::Cursor c(chunk, encoding);
  // Up to major 5 three lists stand before the wanted one; later records have a 6-byte head and
  // two such lists. Major 5 thus returns the fourth list and major 6 the third.
  std::size_t dropped = 3;
  if (major > 5) {
    VT_HL_SKIP(c, 6);
    dropped = 2;
  }
  for (std::size_t i = 0; i < dropped; ++i) {
    VT_HL_TRY(list, c.u32_list());
    (void)list;
  }
  return c.u32_list();
}

Result<std::uint32_t> read_page(object::Encoding encoding, std::span<const std::uint8_t> page,
                                std::map<std::uint32_t, Node>& nodes) {
  object::Cursor c(page, encoding);
  VT_HL_TRY(next, c.u32());
  VT_HL_SKIP(c, 12);
  VT_HL_TRY(k, count(c, "range-tree count"));
  // Multiplied as size_t, because in 32 bits a count of 0x40000000 would wrap to 0 and nothing
  // would be skipped.
  VT_HL_SKIP(c, std::size_t{4} * k);
  VT_HL_TRY(n, count(c, "range-tree entry count"));
  for (std::uint32_t i = 0; i < n; ++i) {
    VT_HL_TRY(cls, c.u32());
    VT_HL_TRY(size, count(c, "range-tree entry size"));
    // The body is taken before its class is tested, so entries of other kinds are stepped over and
    // the next one starts in the right place.
    VT_HL_TRY(body, c.bytes(size));
    if (cls != k_node_class || size != k_node_size) continue;
    object::Cursor b(body, encoding);
    (void)b.skip(12);
    // In stored order: parent, the node's own id, left child, right child. Each is a flag word and
    // a value; a zero flag gives 0, which the walk in source_ranges takes as no node.
    std::array<std::uint32_t, 4> refs{};
    for (std::uint32_t& ref : refs) {
      const std::uint32_t flag = *b.u32();
      const std::uint32_t value = *b.u32();
      ref = flag != 0 ? value : 0;
    }
    // Braced initialisers run left to right, so the three reads fill offset, length and source in
    // stored order.
    Node node{.parent = refs[0], .left = refs[2], .right = refs[3], .offset = *b.u32(), .length = *b.u32(),
              .source = static_cast<std::int32_t>(*b.u32())};
    nodes.insert_or_assign(refs[1], node);
  }
  return next;
}

Result<std::vector<SourceRange>> source_ranges(object::Encoding encoding, std::uint32_t first_page,
                                               reader::Reader& reader) {
  // 1.
  std::map<std::uint32_t, Node> nodes;
  std::set<std::uint32_t> visited;
  // Ends at uid 0 or at a page already seen, so a chain that loops back stops without an error.
  for (std::uint32_t uid = first_page; uid != 0 && visited.insert(uid).second;) {
    VT_HL_TRY(page, reader.chunk(uid, k_tree_page));
    // A missing page ends the chain too, and the nodes read so far are still used.
    if (!page) break;
    VT_HL_TRY(next, read_page(encoding, page->data, nodes));
    uid = next;
  }
  // 3. Positions are relative to the parent's; a cycle would emit more ranges than nodes.
  const auto inconsistent = [] { return std::unexpected(Error::corrupt("range tree is inconsistent")); };
  // Filled parent first, so not in order of position; the stable sort at the end orders it by
  // start and keeps walk order for equal starts.
  std::vector<SourceRange> out;
  std::vector<std::pair<std::uint32_t, std::int64_t>> stack;
  for (const auto& [id, root] : nodes) {
    if (root.parent != 0) continue;
    stack.emplace_back(id, std::int64_t{root.offset});
    while (!stack.empty()) {
      // A copy, not a reference, because pop_back destroys the element it came from.
      const auto [at, position] = stack.back();
      stack.pop_back();
      // If a root's child names the root as its own child, the third pop finds two ranges already
      // out for two nodes and fails, unless a negative position fails sooner.
      if (position < 0 || out.size() >= nodes.size()) return inconsistent();
      const Node& node = nodes.at(at);
      out.push_back({.start = static_cast<std::size_t>(position), .length = node.length,
                     .source = static_cast<std::uint32_t>(node.source), .flag = false});
      for (const auto& [child, sign] : {std::pair{node.left, -1}, std::pair{node.right, 1}}) {
        if (child == 0) continue;
        const auto it = nodes.find(child);
        if (it == nodes.end()) return inconsistent();
        // The left child lies before its parent and the right one after: under a parent at 100, a
        // left offset of 30 gives 70 and a right offset of 20 gives 120. Signed 64-bit arithmetic
        // lets a position before 0 show as negative instead of wrapping.
        stack.emplace_back(child, position + sign * std::int64_t{it->second.offset});
      }
    }
  }
  // 5.
  std::ranges::stable_sort(out, {}, &SourceRange::start);
  return out;
}

}  // namespace vt::indd::model::hyperlink
