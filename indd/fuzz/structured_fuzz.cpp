// Documents whose objects and chunks the fuzzer chooses, wrapped by the kit in a valid container,
// so that every input reaches the document assembly. Input: the first byte picks the byte order
// and version; then objects, each a u16 uid, a class index, a chunk count and the chunks (a tag
// index — a byte, or 255 and a second byte for the entries from 255 on —, a u16 length, the data). Uid 1 is the root. Classes and tags come from the tables below:
// those the assembly, the frame and the page-item reader read, and a few others. Every object is
// then also read as a page item, with its bounds: no more items than objects, each decoded once
// (form states' items included), and no more behaviours than objects; the motion presets once;
// as a spread, the spreads read then resolved as their own masters; and as a graphic, whose
// embedded bytes stay within their cap; and as a story, whose runs of each owner ascend without
// overlapping and hold no more text than the story's; and as a table marker, whose table holds no
// more rows, widths and slots than the file has bytes, and whose spans stay inside the grid, then
// again with the table and cell styles of the class objects, whose chains hold each style once. Every
// chunk is also decoded as footnote, endnote and index options, index sort groups, a label, a print
// record and the four export records. The stories' XML elements then have paths within the depth
// bound, each built once, and the index's
// topics lie within the level bound. The preferences are read twice, by two readers, and must
// agree. The class objects are read once more: each composite-font entry's characters stay
// within one of each code point.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "indd/convert.h"
#include "indd/model/index.h"
#include "indd/model/prefs.h"
#include "indd/prefs/export_prefs.h"
#include "indd/prefs/print.h"
#include "indd/document.h"
#include "indd/reader.h"
#include "indd/resources/note_index_options.h"
#include "indd/fuzz/structured_tables.h"
#include "indd/tests/kit/document.h"

namespace {

namespace kit = vt::indd::kit;

using vt::indd::fuzz::k_classes;
using vt::indd::fuzz::k_tags;

struct Input {
  std::span<const std::uint8_t> data;
  std::size_t at = 0;
  bool more() const { return at < data.size(); }
  std::uint8_t u8() { return at < data.size() ? data[at++] : 0; }
  std::uint16_t u16() {
    const std::uint16_t hi = u8();
    return static_cast<std::uint16_t>((hi << 8) | u8());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{{data, size}};
  const std::uint8_t head = in.u8();
  kit::Options o;
  o.order = (head & 1) ? kit::Order::big : kit::Order::little;
  o.major = (head & 2) ? 2 : 8;
  std::map<std::uint32_t, kit::Object> objects;
  while (in.more() && objects.size() < 64) {
    const std::uint32_t uid = std::max<std::uint16_t>(1, in.u16());
    const std::uint8_t cls = in.u8();
    const std::uint8_t chunk_count = in.u8() % 8;
    std::vector<kit::Chunk> chunks;
    for (std::uint8_t i = 0; i < chunk_count && in.more(); ++i) {
      std::size_t t = in.u8();
      if (t == 255) t += in.u8();
      const std::uint32_t tag = k_tags[t % std::size(k_tags)];
      const std::size_t length = std::min<std::size_t>(in.u16() % 4096, size - in.at);
      chunks.push_back({tag, kit::Bytes(data + in.at, data + in.at + length)});
      in.at += length;
    }
    kit::Object ob;
    ob.uid = uid;
    if (cls < 0xF0) ob.class_id = k_classes[cls % std::size(k_classes)];
    ob.data = kit::chunks(chunks, o.order);
    objects.insert_or_assign(uid, std::move(ob));
  }
  if (!objects.contains(1)) objects[1] = {1, 0x101, {}, {}};
  kit::FileBuilder b(o);
  for (auto& [uid, ob] : objects) b.add(std::move(ob));
  const kit::Built built = b.build();
  auto c = vt::indd::convert(built.bytes, "fuzz.indd",
                             [](const vt::indd::model::document::Document&, std::string_view, std::vector<std::uint8_t>& out)
                                 -> std::expected<std::vector<std::string>, std::string> {
                               out.push_back(1);
                               return std::vector<std::string>{};
                             });
  if (c && c->idml.size() != 1) __builtin_trap();

  auto container = vt::indd::container::Container::parse(built.bytes);
  if (!container) return 0;
  auto db = container->database();
  if (!db) return 0;
  vt::indd::model::reader::Reader r(*db);
  std::size_t items = 0, behaviours = 0;
  for (const auto& [uid, ob] : objects) {
    auto it = r.page_item(uid, std::nullopt);
    if (!r.item_stack.empty()) __builtin_trap();
    if (!it) continue;
    std::vector<const vt::indd::model::item::PageItem*> stack{&*it};
    while (!stack.empty()) {
      const auto* at = stack.back();
      stack.pop_back();
      ++items;
      for (const auto& ch : at->children) stack.push_back(&ch);
      if (const auto* form = std::get_if<vt::indd::model::item::Form>(&at->kind)) {
        behaviours += form->behaviors.size();
        for (const auto& st : form->states)
          for (const auto& ch : st.items) stack.push_back(&ch);
      }
      // The canonical EPS text is never longer than its record.
      if (const auto* eps = std::get_if<vt::indd::model::item::EpsText>(&at->kind); eps && eps->data.size() > db->file_size())
        __builtin_trap();
    }
    (void)vt::indd::model::item::item_bounds(*it);
  }
  // Each object is decoded as an item at most once, however often it is listed, state items
  // included; each behaviour once however many lists name it.
  if (items > objects.size() || behaviours > objects.size()) __builtin_trap();
  if (r.motion_presets().size() > objects.size()) __builtin_trap();

  vt::indd::model::reader::Reader sr(*db);
  std::vector<vt::indd::model::spread::Spread> spreads;
  for (const auto& [uid, ob] : objects)
    if (auto s = sr.spread(uid)) spreads.push_back(std::move(*s));
  auto masters = spreads;
  if (!vt::indd::model::spread::resolve_page_layout(spreads, masters)) __builtin_trap();

  vt::indd::model::reader::Reader gr(*db);
  for (const auto& [uid, ob] : objects) {
    auto g = gr.graphic(uid);
    // Embedded bytes are held with their owner, never as a span into a freed object.
    if (g && *g && (*g)->contents && (*g)->contents->owner == nullptr) __builtin_trap();
  }
  if (gr.embedded_bytes() > vt::indd::model::reader::k_embedded_factor * db->file_size()) __builtin_trap();

  vt::indd::model::reader::Reader tr(*db);
  namespace story = vt::indd::model::story;
  for (const auto& [uid, ob] : objects) {
    auto s = tr.story(uid);
    if (!s) continue;
    std::size_t units = 0;
    auto check = [&](const std::vector<story::TextRun>& runs) {
      std::size_t end = 0;
      for (const story::TextRun& run : runs) {
        if (run.start < end || !run.para_attrs || !run.char_attrs) __builtin_trap();
        end = run.start + run.units();
        units += run.units();
      }
    };
    check(s->runs);
    for (const auto& [at, f] : s->footnotes) check(f.runs);
    for (const auto& [at, n] : s->notes) check(n.runs);
    for (const auto& [at, list] : s->deletions)
      for (const auto& d : list) check(d.runs);
    for (const auto& [at, t] : s->tables)
      for (const auto& c : t.cells) check(c.runs);
    // Each block is decoded once, so all runs together never outgrow the file.
    if (units > db->file_size()) __builtin_trap();
    if (const auto& o = s->chunks.link.import_options)
      if (const auto* w = std::get_if<vt::indd::model::story_link::WordOptions>(&*o);
          w && (w->values.size() < vt::indd::model::story_link::k_word_values ||
                w->values.size() > vt::indd::model::story_link::k_word_values_max))
        __builtin_trap();
  }
  // Every tag named, so that each node reaching the root within the bound is an element: paths
  // are built for those only, each once, and never deeper than the bound.
  {
    std::map<std::uint32_t, std::string> tags;
    for (const auto& [key, node] : tr.xml_places) tags.emplace(node.tag, "t");
    if (auto elements = tr.xml_elements(tags)) {
      std::size_t bytes = 0;
      for (const auto& [key, el] : *elements) {
        if (el.path.size() > 1 + 9 * vt::indd::model::reader::k_max_xml_depth) __builtin_trap();
        bytes += el.path.size();
      }
      if (tr.xml_path_bytes != bytes) __builtin_trap();
    }
  }
  // The index's topics lie at most the bound deep.
  if (auto ix = tr.index(); ix && *ix) {
    std::vector<std::pair<const vt::indd::model::index::Topic*, std::size_t>> open;
    for (const auto& t : (*ix)->topics) open.emplace_back(&t, 1);
    while (!open.empty()) {
      const auto [t, depth] = open.back();
      open.pop_back();
      if (depth > vt::indd::model::index::k_max_topic_level) __builtin_trap();
      for (const auto& sub : t->subtopics) open.emplace_back(&sub, depth + 1);
    }
  }

  vt::indd::model::reader::Reader ta(*db);
  namespace table = vt::indd::model::table;
  const table::TableStyles::Styles none;
  const table::TableStyles::Values no_values;
  const table::TableStyles no_styles(none, no_values, none, no_values);
  auto check_spans = [&](table::Table& tb, const table::TableStyles& styles) {
    table::resolve_spans(tb, styles);
    for (const table::Cell& c : tb.cells) {
      if (c.row_span == 0 || c.column_span == 0 || c.row + c.row_span > tb.grid.size()) __builtin_trap();
      for (std::size_t r = c.row; r < c.row + c.row_span; ++r)
        if (c.column + c.column_span > tb.grid[r].size()) __builtin_trap();
      const table::EdgeFormats e = table::edge_formats(tb, c);
      if (e.left.size() != c.row_span || e.top.size() != c.column_span) __builtin_trap();
    }
  };
  std::vector<table::Table> tables;
  for (const auto& [uid, ob] : objects) {
    auto t = ta.table_of_anchor(uid);
    if (!t || !*t) continue;
    table::Table& tb = **t;
    std::size_t slots = 0;
    for (const auto& row : tb.grid) slots += row.size();
    // The header's counts are checked against the grid, whose slots each took four bytes.
    if (tb.rows.size() > tb.grid.size() || slots > db->file_size() / 4) __builtin_trap();
    for (const auto& row : tb.grid)
      for (const auto& f : row)
        if (f && *f >= tb.cell_formats.size()) __builtin_trap();
    check_spans(tb, no_styles);
    tables.push_back(std::move(tb));
  }

  // The option, sort-group and index-header decoders and the label reader over every chunk: a decoded list
  // never holds more entries than its bytes could.
  namespace prefs = vt::indd::model::prefs;
  const vt::indd::object::Encoding enc{db->byte_order(), db->marker()};
  for (const auto& [uid, ob] : objects) {
    for (const vt::indd::object::Chunk& ch : enc.chunks(ob.data)) {
      (void)prefs::FootnoteOptions::read(enc, ch.data);
      (void)prefs::EndnoteOptions::read(enc, ch.data);
      (void)prefs::IndexOptions::read(enc, ch.data);
      vt::indd::object::Cursor cur(ch.data, enc);
      // A group takes at least 15 bytes, a label pair 8.
      if (auto g = prefs::index_groups(cur); g && g->size() * 15 > ch.data.size()) __builtin_trap();
      // A header group takes at least 12 bytes.
      if (auto h = prefs::index_header(enc, ch.data); h && h->groups.size() * 12 > ch.data.size()) __builtin_trap();
      if (auto l = vt::indd::model::reader::Reader::label_at(enc, ch.data, 0); l && l->size() * 8 > ch.data.size()) __builtin_trap();
      // A print record files each of its names at most once; an export record no more pairs than
      // its layout has, whatever the bytes.
      prefs::PrintLists print;
      (void)prefs::print_prefs(enc, ch.data, "PrintPreference", print);
      if (print.values.size() > 60 || print.properties.size() > 9 || print.raw.size() > 2) __builtin_trap();
      if (auto e = prefs::epub_export(enc, ch.data); e && e->size() > 23) __builtin_trap();
      if (prefs::html_export(enc, ch.data).size() > 4) __builtin_trap();
      if (auto f = prefs::fixed_layout_export(enc, ch.data); f && f->size() > 12) __builtin_trap();
      if (auto p = prefs::publish_export(enc, ch.data); p && p->size() != 4) __builtin_trap();
    }
  }
  // The preferences: two readers agree, the default tags carry at most one colour each and every
  // guide, grid, pasteboard and watermark colour is stored at most once.
  vt::indd::model::reader::Reader pa(*db), pb(*db);
  const auto first = pa.prefs(o.major, 0), second = pb.prefs(o.major, 0);
  if (first.has_value() != second.has_value()) __builtin_trap();
  if (first) {
    // Colours compared by their bits, so that a stored NaN agrees with itself.
    const auto bits = [](const vt::indd::model::prefs::UiColorValue& c) {
      return std::tuple{c.element, c.name, std::bit_cast<std::uint64_t>(c.color[0]), std::bit_cast<std::uint64_t>(c.color[1]),
                        std::bit_cast<std::uint64_t>(c.color[2])};
    };
    if (first->values != second->values || first->properties != second->properties ||
        !std::ranges::equal(first->ui_colors, second->ui_colors, {}, bits, bits))
      __builtin_trap();
  }
  if (first && first->ui_colors.size() > 4 + 9) __builtin_trap();

  vt::indd::model::reader::Reader cr(*db);
  if (auto co = cr.class_objects()) {
    for (const auto& [uid, entry] : co->composite_font_entries)
      if (entry.characters().text.size() > 4 * vt::indd::model::cjk::k_max_entry_characters) __builtin_trap();
    // Chains hold each style once, however the parents loop; spans stay inside the grid with the
    // insets the styles give.
    const table::TableStyles styles(co->table_styles, co->table_style_values, co->cell_styles, co->cell_style_values);
    for (const auto& [uid, st] : co->table_styles)
      if (styles.table_chain(uid).size() > co->table_styles.size()) __builtin_trap();
    for (table::Table& tb : tables) check_spans(tb, styles);
  }
  return 0;
}
