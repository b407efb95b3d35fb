// The XML structure of stories: node pages, node records and the marker position tree, the
// markers each story's text holds, and the document's elements with their paths.
#include "indd/xml_structure.h"

#include <unordered_map>

#include <fmt/format.h>

#include "indd/model/story.h"

namespace vt::indd::model {

namespace xml {

namespace {

// Decodes the stored XML structure of stories and joins it to text positions and element paths.
// The xml functions turn bytes into nodes and marker positions; story_xml combines them for one
// story, returns its markers and files the nodes in xml_places. xml_elements then works on that
// shared table, so the stories have to be read first: a parent not yet filed leaves its
// descendants without a path. Damaged node pages cost a warning and that story's nodes, while a
// damaged marker tree is returned as an error.
#define VT_XML_TRY_VOID(expr) \
  if (auto r_ = (expr); !r_) return std::unexpected(r_.error())
// Expands to several statements and declares both out and its _r partner in the enclosing scope,
// so it needs a braced block and a name not yet used there.
#define VT_XML_TRY(out, expr)                            \
  auto out##_r = (expr);                                 \
  if (!out##_r) return std::unexpected(out##_r.error()); \
  auto out = std::move(*out##_r)

constexpr std::uint32_t k_xml_page_data = 0x16127;
constexpr std::uint32_t k_xml_element_class = 0xBF34, k_xml_special_class = 0xBF2F;
constexpr std::uint32_t k_xml_main_chunk = 0xBF0D, k_xml_marker_chunk = 0x1032;
constexpr std::uint32_t k_xml_no_marker = 0xFFFFFFFF;

Error xml_fail(std::string_view text) {
  return Error::corrupt(std::string(text));
}

// The 16 bytes of the two keys can be skipped at the cursor and the child count read there names
// exactly the bytes left after it.
bool xml_keys_fit(object::Cursor c) {
  // The cursor is a copy, so the caller's position does not move.
  if (!c.skip(16)) return false;
  const auto n = c.u32();
  // Widened to 64 bits because a 32-bit product could wrap: a count of 0x20000000 would give 0 and
  // match an empty rest.
  return n && std::uint64_t{*n} * 8 == c.remaining();
}

Result<Key> xml_key(object::Cursor& c) {
  VT_XML_TRY(a, c.u32());
  VT_XML_TRY(b, c.u32());
  return Key{a, b};
}

// A record is a u16 count followed by chunks of tag, length and bytes. The main chunk is required,
// and when a tag occurs twice the later chunk is used.
Result<Node> xml_node(object::Encoding e, std::span<const std::uint8_t> record, bool special) {
  object::Cursor c(record, e);
  VT_XML_TRY(count, c.u16());
  if (count == 0) return std::unexpected(xml_fail("XML node without chunk 0xBF0D"));
  std::optional<std::span<const std::uint8_t>> main, markers;
  for (std::uint16_t i = 0; i < count; ++i) {
    VT_XML_TRY(tag, c.u32());
    VT_XML_TRY(length, c.u32());
    VT_XML_TRY(bytes, c.bytes(length));
    if (tag == k_xml_main_chunk) main = bytes;
    if (tag == k_xml_marker_chunk) markers = bytes;
  }
  if (!main) return std::unexpected(xml_fail("XML node without chunk 0xBF0D"));
  Node n;
  n.special = special;
  // The size test is what allows both reads below to be dereferenced unchecked. A shorter chunk
  // counts as having no markers.
  if (markers && markers->size() >= 8) {
    object::Cursor m(*markers, e);
    const std::uint32_t start = *m.u32(), end = *m.u32();
    if (start != k_xml_no_marker) n.start_marker = start;
    if (end != k_xml_no_marker) n.end_marker = end;
  }
  object::Cursor mc(*main, e);
  VT_XML_TRY(tag, mc.u32());
  VT_XML_TRY(content, mc.u32());
  n.tag = tag;
  n.content = content;
  std::size_t block = 0;
  // The cursor stands at byte 8 and is passed by value, so the block's length counts from there.
  if (auto a = attributes(mc)) {
    n.attributes = std::move(a->attributes);
    block = a->length;
  } else {
    bool fits = false;
    // Without readable attributes the block length is found by trial: a length is accepted when
    // the keys, child count and children fill the rest exactly. A 32-byte chunk leaves 2 bytes
    // after 22 and 4 after 20, too few for the keys; after 4 it leaves 20, which fits 16 bytes of
    // keys and a count of 0.
    for (const std::size_t length : {22u, 20u, 4u}) {
      if (main->size() < 8 + length) continue;
      if (xml_keys_fit(object::Cursor(main->subspan(8 + length), e))) {
        block = length;
        fits = true;
        break;
      }
    }
    if (!fits) return std::unexpected(xml_fail("XML node of unknown layout"));
  }
  object::Cursor rest(main->subspan(8 + block), e);
  VT_XML_TRY(parent, xml_key(rest));
  VT_XML_TRY(own, xml_key(rest));
  VT_XML_TRY(children, rest.u32());
  // Checked before reserve, so that a corrupt count cannot ask for a huge allocation.
  if (rest.remaining() / 8 < children) return std::unexpected(xml_fail("XML node child list is too long"));
  n.parent = parent;
  n.key = own;
  n.children.reserve(children);
  for (std::uint32_t i = 0; i < children; ++i) {
    VT_XML_TRY(child, xml_key(rest));
    n.children.push_back(child);
  }
  return n;
}

}  // namespace

// Expects 18 bytes, a count, then for each attribute a name, 2 bytes and a value. A mismatch gives
// none rather than an error, which lets xml_node go on to its fixed lengths.
std::optional<AttributeBlock> attributes(object::Cursor c) {
  const std::size_t start = c.pos();
  if (!c.skip(18)) return std::nullopt;
  const auto k = c.u32();
  // An attribute takes at least 10 bytes, two u32 lengths and the 2 between them, so 25 bytes left
  // allow no more than two. A count of zero also gives none; such a block is 18 + 4 = 22 bytes,
  // the first length xml_node tries.
  if (!k || *k == 0 || c.remaining() / 10 < *k) return std::nullopt;
  AttributeBlock out;
  out.attributes.reserve(*k);
  auto text = [&]() -> std::optional<std::string> {
    const auto units = c.u32();
    if (!units || *units > c.remaining()) return std::nullopt;
    auto s = c.segments(*units);
    if (!s) return std::nullopt;
    return std::move(*s);
  };
  for (std::uint32_t i = 0; i < *k; ++i) {
    auto name = text();
    if (!name || !c.skip(2)) return std::nullopt;
    auto value = text();
    if (!value) return std::nullopt;
    out.attributes.emplace_back(std::move(*name), std::move(*value));
  }
  // Text that happens to decode is not proof of the layout; the keys and child list must also end
  // exactly where the chunk does.
  if (!xml_keys_fit(c)) return std::nullopt;
  out.length = c.pos() - start;
  return out;
}

// On an error, nodes from earlier records of the page have already been appended to out.
Result<std::uint32_t> read_page(object::Encoding e, std::span<const std::uint8_t> page,
                                std::vector<Node>& out) {
  object::Cursor c(page, e);
  VT_XML_TRY(next, c.u32());
  VT_XML_TRY_VOID(c.skip(12));
  VT_XML_TRY(n, c.u32());
  VT_XML_TRY_VOID(c.skip(std::size_t{n} * 4));
  VT_XML_TRY(m, c.u32());
  for (std::uint32_t i = 0; i < m; ++i) {
    VT_XML_TRY(cls, c.u32());
    VT_XML_TRY(length, c.u32());
    VT_XML_TRY(record, c.bytes(length));
    // The record's bytes were consumed above, so skipping a class leaves the cursor at the next
    // record.
    if (cls != k_xml_element_class && cls != k_xml_special_class) continue;
    VT_XML_TRY(nd, xml_node(e, record, cls == k_xml_special_class));
    out.push_back(std::move(nd));
  }
  return next;
}

Result<std::vector<Node>> read_store(object::Encoding e, std::uint32_t first, reader::Reader& r) {
  std::vector<Node> out;
  for (std::uint32_t p = first; p != 0 && r.first_time(reader::Once::xml_page, p);) {
    VT_XML_TRY(page, r.chunk(p, k_xml_page_data));
    // A missing page ends the chain and keeps the nodes so far, whereas a page that fails to parse
    // discards them all.
    if (!page) break;
    VT_XML_TRY(next, read_page(e, page->data, out));
    p = next;
  }
  return out;
}

// The tree is stored parent first, in entries of 16 bytes. Each entry's flags tell which children
// follow, and a child's position is a distance from its parent's.
Result<std::map<std::uint32_t, std::uint64_t>> marker_positions(object::Encoding e,
                                                                std::span<const std::uint8_t> tree) {
  object::Cursor c(tree, e);
  std::map<std::uint32_t, std::uint64_t> out;
  // Tells just whether the tree is empty; the number of entries read follows from their flags.
  VT_XML_TRY(count, c.u16());
  if (count == 0) return out;
  enum class Mode : std::uint8_t { absolute, minus, plus };
  // Every entry read takes 16 bytes, so the stack never outgrows the tree.
  std::vector<std::pair<std::int64_t, Mode>> stack{{0, Mode::absolute}};
  while (!stack.empty()) {
    const auto [base, mode] = stack.back();
    stack.pop_back();
    VT_XML_TRY_VOID(c.skip(2));
    VT_XML_TRY(raw, c.u32());
    VT_XML_TRY(uid, c.u32());
    VT_XML_TRY_VOID(c.skip(4));
    VT_XML_TRY(flags, c.u16());
    const std::int64_t d = static_cast<std::int32_t>(raw);
    // With a root at 10, a minus child of 4 lies at 6, that child's own plus child of 1 at 7, and
    // the root's plus child of 5 at 15.
    const std::int64_t at = mode == Mode::absolute ? d : mode == Mode::minus ? base - d : base + d;
    // Rejecting negative positions here is what makes the unsigned cast below valid.
    if (flags > 3 || at < 0) return std::unexpected(xml_fail("XML marker tree is inconsistent"));
    out.insert_or_assign(uid, static_cast<std::uint64_t>(at));
    // Plus is pushed before minus, so minus is popped first. The whole minus subtree comes before
    // the plus child in the stream, and swapping the pushes would pair entries with the wrong
    // parent.
    if (flags == 2 || flags == 3) stack.emplace_back(at, Mode::plus);
    if (flags & 1) stack.emplace_back(at, Mode::minus);
  }
  return out;
}

}  // namespace xml

namespace reader {

namespace {

constexpr std::uint32_t k_xml_first_page = 0x16126;
constexpr std::uint32_t k_xml_marker_tree = 0xCA57;
constexpr std::uint32_t k_xml_story_class = 0x201, k_xml_tagged_item_class = 0x2C65;
constexpr std::uint32_t k_xml_tagged_item = 0x15B;

std::string xml_key_text(const xml::Key& k) {
  return fmt::format("({}, {})", k.first, k.second);
}

}  // namespace

// Returns the story's markers keyed by text position and, as a side effect, adds its nodes to
// xml_places for xml_elements.
Result<std::map<story::Position, story::XmlMarker>> Reader::story_xml(
    std::uint32_t story, bool has_strand, std::uint32_t strand, const std::vector<std::size_t>& offsets) {
  using Marker = story::XmlMarker;
  const object::Encoding e = encoding();
  std::map<story::Position, Marker> out;
  // 1.
  VT_XML_TRY(first_chunk, chunk(story, k_xml_first_page));
  if (!first_chunk || first_chunk->data.size() < 4) return out;
  const std::uint32_t first = *object::Cursor(first_chunk->data, e).u32();
  // 2.
  std::map<std::uint32_t, std::uint64_t> positions;
  // Without a strand the positions stay empty, so nodes that name a marker are warned about below
  // but still filed.
  if (has_strand) {
    VT_XML_TRY(tree, chunk(strand, k_xml_marker_tree));
    if (tree) {
      VT_XML_TRY(read, xml::marker_positions(e, tree->data));
      positions = std::move(read);
    }
  }
  auto unit = [&](std::uint64_t p) { return story::to_units(offsets, p); };
  // 3.
  auto nodes = xml::read_store(e, first, *this);
  if (!nodes) {
    warn(fmt::format("story {}: XML structure left out: {}", story, nodes.error().text()));
    // Every known marker position still gets an entry, a default one tied to no element.
    for (const auto& [uid, at] : positions) out.insert_or_assign(unit(at), Marker{});
    return out;
  }
  // 4.–5.
  for (xml::Node& n : *nodes) {
    const auto start = n.start_marker ? positions.find(*n.start_marker) : positions.end();
    const auto end = n.end_marker ? positions.find(*n.end_marker) : positions.end();
    // The end iterator stands both for no marker and for one not found, so the optionals are
    // tested again. One marker not found drops both, so that no start is entered without its end.
    if ((n.start_marker && start == positions.end()) || (n.end_marker && end == positions.end())) {
      warn(fmt::format("story {}: XML node {} left out: marker not found", story, xml_key_text(n.key)));
    } else if (n.start_marker) {
      if (n.special) {
        // A special node gets a default marker at its start; its end marker is not entered.
        out.insert_or_assign(unit(start->second), Marker{});
      } else if (n.end_marker) {
        out.insert_or_assign(unit(start->second), Marker{Marker::Kind::start, n.key});
        out.insert_or_assign(unit(end->second), Marker{Marker::Kind::end, n.key});
      } else {
        out.insert_or_assign(unit(start->second), Marker{Marker::Kind::lone, n.key});
      }
    }
    // Copied so that the key passed on does not refer into the node being moved.
    const xml::Key k = n.key;
    // Nodes whose markers were left out are filed too, since their children's paths run through
    // them. A key met again replaces the earlier node.
    xml_places.insert_or_assign(k, std::move(n));
  }
  return out;
}

// The first pass gives each non-special node a path and depth; the second builds the elements. One
// dropped for an unknown tag does not drop its children, whose paths are already made.
Result<std::map<xml::Key, story::XmlElement>> Reader::xml_elements(
    const std::map<std::uint32_t, std::string>& tag_names) {
  // Each node's way to the root, found once: walks go up until a node already resolved, so that a
  // chain of n nodes costs n steps, and each path is its parent's with one entry added.
  struct Resolved {
    // Walking marks nodes on the current walk alone, because the loop that unwinds it settles all
    // of them.
    enum class Kind : std::uint8_t { walking, rooted, unrooted } kind = Kind::walking;
    std::size_t depth = 0;
    std::string path;  // empty past the depth bound
  };
  struct KeyHash {
    std::size_t operator()(const xml::Key& k) const noexcept {
      // The two 32-bit halves fill separate parts of the 64-bit value, so different keys never
      // share the hash's input.
      return std::hash<std::uint64_t>{}((std::uint64_t{k.first} << 32) | k.second);
    }
  };
  // Elements stay where they are when the table grows, so the walk keeps pointers to them.
  std::unordered_map<xml::Key, Resolved, KeyHash> resolved;
  resolved.reserve(xml_places.size());
  // Stands for any special parent. Depth 0 here makes its direct children depth 1.
  const Resolved root{Resolved::Kind::rooted, 0, "d"};
  const Resolved unrooted{Resolved::Kind::unrooted, 0, {}};
  std::vector<std::pair<const xml::Key*, Resolved*>> walk;
  for (const auto& [key, node] : xml_places) {
    if (node.special || resolved.contains(key)) continue;
    walk.clear();
    walk.emplace_back(&key, &resolved[key]);
    const Resolved* base = nullptr;
    for (const xml::Node* at = &node; !base;) {
      const auto parent = xml_places.find(at->parent);
      if (parent == xml_places.end()) {
        base = &unrooted;
      } else if (parent->second.special) {
        base = &root;
      } else if (const auto seen = resolved.find(parent->first); seen != resolved.end()) {
        // A node on this walk met again is a cycle, which reaches no root.
        base = seen->second.kind == Resolved::Kind::walking ? &unrooted : &seen->second;
      } else {
        walk.emplace_back(&parent->first, &resolved[parent->first]);
        at = &parent->second;
      }
    }
    // Runs from the topmost node down, because each node builds on its parent's finished path and
    // depth.
    for (auto w = walk.rbegin(); w != walk.rend(); ++w) {
      Resolved& r = *w->second;
      if (base->kind == Resolved::Kind::unrooted) {
        r.kind = Resolved::Kind::unrooted;
      } else {
        r.kind = Resolved::Kind::rooted;
        r.depth = base->depth + 1;
        if (r.depth <= k_max_xml_depth) {
          // Own key part 0x1a directly under the root gives "di1a", and a child with 3 gives
          // "di1ai3". Past the bound the path stays empty, as it does for all descendants, which
          // are deeper still.
          r.path = fmt::format("{}i{:x}", base->path, w->first->second);
          xml_path_bytes += r.path.size();
        }
      }
      base = &r;
    }
  }
  std::map<xml::Key, story::XmlElement> out;
  for (const auto& [key, node] : xml_places) {
    if (node.special) continue;
    // Cannot throw: the first pass entered every node that is not special.
    Resolved& r = resolved.at(key);
    const auto tag = tag_names.find(node.tag);
    if (tag == tag_names.end()) {
      warn(fmt::format("XML element {} left out: tag {} unknown", xml_key_text(key), node.tag));
      continue;
    }
    if (r.kind != Resolved::Kind::rooted) {
      warn(fmt::format("XML element {} left out: no path to the root", xml_key_text(key)));
      continue;
    }
    if (r.depth > k_max_xml_depth) {
      warn(fmt::format("XML element {} left out: nested more than {} deep", xml_key_text(key),
                       k_max_xml_depth));
      continue;
    }
    story::XmlElement el;
    el.tag = tag->second;
    el.attributes = node.attributes;
    if (node.content != 0) {
      const auto cls = class_of(node.content);
      if (cls == k_xml_story_class) {
        el.content = node.content;
        el.story = true;
      } else if (cls == k_xml_tagged_item_class) {
        VT_XML_TRY(c, chunk(node.content, k_xml_tagged_item));
        // The item's uid is the u32 at offset 4, hence 8 bytes. A missing or short chunk, or a
        // zero uid, leaves the element without content and gives no warning.
        if (c && c->data.size() >= 8)
          if (const std::uint32_t item = *object::Cursor(c->data.subspan(4), encoding()).u32(); item != 0)
            el.content = item;
      } else {
        warn(fmt::format("XML element {}: content {} of class {} left out", xml_key_text(key), node.content,
                         cls ? fmt::format("Some({:x})", *cls) : std::string("None")));
      }
    }
    // Moving is fine because each key is visited once here and paths are no longer built from one
    // another.
    el.path = std::move(r.path);
    out.emplace(key, std::move(el));
  }
  return out;
}

}  // namespace reader

#undef VT_XML_TRY
#undef VT_XML_TRY_VOID

}  // namespace vt::indd::model
