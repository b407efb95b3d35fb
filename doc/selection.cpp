/*
 * Builds simple selections, writes selections as JSON and hashes ruler guides. The writer for a
 * whole Selection calls those for its text, cells and guides, and each emits one complete object,
 * so a caller only has to write the key first. Absent optional parts get no key at all rather than
 * null.
 */
#include "doc/selection.h"

#include <algorithm>

#include "base/hash_mix.h"
#include "base/json_fwd.h"

namespace vt::doc {

namespace json = base::json;

Selection Selection::of_items(std::vector<ItemId> ids) {
  Selection s;
  s.items = std::move(ids);
  return s;
}

Selection Selection::of_text(TextSel text) {
  Selection s;
  s.text = std::move(text);
  return s;
}

// A linear search, since items keeps selection order and is not sorted.
bool Selection::contains(ItemId id) const { return std::ranges::find(items, id) != items.end(); }

namespace {

void field(json::Out& o, std::string_view key, std::uint64_t v) {
  o.key(key);
  o.unsigned_integer(v);
}

}  // namespace

void write_json(json::Out& o, const CellAddr& a) {
  o.begin_object();
  field(o, "table", a.table);
  field(o, "row", a.row);
  field(o, "col", a.col);
  o.end_object();
}

void write_json(json::Out& o, const TextSel& t) {
  o.begin_object();
  field(o, "story", t.story.value);
  // Written unordered, so a backwards selection from 9 to 4 still shows its direction.
  field(o, "anchor", t.anchor);
  field(o, "focus", t.focus);
  if (t.frame) field(o, "frame", t.frame->value);
  if (t.cell) {
    o.key("cell");
    write_json(o, *t.cell);
  }
  o.end_object();
}

void write_json(json::Out& o, const TableSel& t) {
  o.begin_object();
  field(o, "story", t.story.value);
  field(o, "table", t.table);
  o.key("range");
  write_json(o, t.range);
  o.end_object();
}

void write_json(json::Out& o, const GuideSel& g) {
  o.begin_object();
  o.key("spread");
  write_json(o, g.spread);
  field(o, "page", g.page);
  field(o, "index", g.index);
  o.end_object();
}

void write_json(json::Out& o, const Selection& s) {
  o.begin_object();
  o.key("items");
  o.begin_array();
  for (ItemId id : s.items) o.unsigned_integer(id.value);
  o.end_array();
  o.key("content");
  o.boolean(s.content);
  // Unlike items, which is written even when empty, anchors appear only when there are some.
  if (!s.anchors.empty()) {
    o.key("anchors");
    o.begin_array();
    for (const AnchorSel& a : s.anchors) {
      // Each anchor is a bare array in the order item, sub-path, anchor, such as [7,0,3].
      o.begin_array();
      o.unsigned_integer(a.item.value);
      o.unsigned_integer(a.subpath);
      o.unsigned_integer(a.anchor);
      o.end_array();
    }
    o.end_array();
  }
  if (s.text) {
    o.key("text");
    write_json(o, *s.text);
  }
  if (s.cells) {
    o.key("cells");
    write_json(o, *s.cells);
  }
  if (s.key) field(o, "key", s.key->value);
  if (s.page) field(o, "page", *s.page);
  if (!s.guides.empty()) {
    o.key("guides");
    o.begin_array();
    for (const GuideSel& g : s.guides) write_json(o, g);
    o.end_array();
  }
  o.end_object();
}

}  // namespace vt::doc

// Equal guides must hash alike, so only fields that equality compares may be mixed in here.
std::size_t std::hash<vt::doc::GuideSel>::operator()(const vt::doc::GuideSel& g) const noexcept {
  std::size_t h = std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(g.spread.kind));
  // The braced list needs a single element type, hence the conversions of page and index to 64
  // bits.
  for (std::uint64_t v : {g.spread.index, std::uint64_t{g.page}, std::uint64_t{g.index}}) {
    h = vt::base::hash_mix(h, std::hash<std::uint64_t>{}(v));
  }
  return h;
}
