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
#include "indd/tests/kit/document.h"

namespace {

namespace kit = vt::indd::kit;

constexpr std::uint32_t k_classes[] = {0x101,   0x201,   0x2801,  0x401,   0x1BE01, 0x1F11, 0x1F05, 0x900,
                                       0x129,   0x1708,  0x6201,  0x660B,  0x1450C, 0x1450F, 0x145D8, 0x14510,
                                       0x263,   0x227,   0x3702,  0x1401,  0x301,   0x302,  0x50F,  0x3301, 0xB320, 0xB318,
                                       // graphics, links and their resources
                                       0x1702,  0x2501,  0x6601,  0x6639,  0x6607,  0x8C01,  0x8C02,
                                       // strands and the objects at story markers
                                       0x2B0,   0x24F,   0x262,   0x2805,  0xA40A,  0xA429,  0xB651,  0xCA64,
                                       0x13006, 0x1353C, 0x13504,
                                       // styles, style groups, object, TOC and stroke styles, the None swatch
                                       0x205,   0xCA8B,  0xCA8C,  0x1044F, 0x1B972, 0x20241, 0x1B901, 0x11605,
                                       0x5A43,  0xB016,  0x6E0B,
                                       // tables, their cell strands and graphic cells
                                       0xB608,  0xB606,  0x1046B,
                                       // inks, colour groups, gradients, XML tags, articles, the group order
                                       0x1F07,  0x1F39,  0x5503,  0xBF19,  0x21B01, 0x2202,
                                       // pasted smooth shades, text variables, cross-reference formats
                                       0x5533,  0xCAB4,  0x1355E,
                                       // hyperlinks, sources, destinations, bookmarks, hyperlink strands
                                       0x13501, 0x13502, 0x13503, 0x13505, 0x13506, 0x13552, 0x1354C, 0xCA1C,
                                       0xCA1D,
                                       // named grids and the page items of the remaining label chunks
                                       0xCD12,  0x14801, 0x14F01,
                                       // form fields, media, motion presets and the behaviour classes
                                       0x1450D, 0x1450E, 0x14511, 0x14512, 0x20517,
                                       0x15613, 0x15615, 0x15616, 0x156DD, 0x15625, 0x156D3, 0x1561B, 0x15678,
                                       0x1566E, 0x15664, 0x156F9, 0x15636, 0x1563F, 0x15643, 0x15660, 0x1562C,
                                       0x156F4,
                                       // XML strands and tagged page items, import options, the index and its sections
                                       0x2B8,   0x2C65,  0x12210, 0x12213, 0x13004, 0x13005,
                                       // working colour profiles
                                       0x7D03,
                                       // font families, composite fonts and entries, mojikumi, kinsoku and plain
                                       // mojikumi tables, languages, numbering lists
                                       0x3E03,  0xCB02,  0xCB03,  0x4203,  0x4204,  0x4206,  0x2D07,  0x1A483,
                                       // owners of the page-item defaults and their attribute base
                                       0x6E07,  0x6E02,
                                       // table and cell styles
                                       0xB63F,  0x2021A};
constexpr std::uint32_t k_tags[] = {0x301,   0x313,   0x501,   0x1401,  0x222,   0xBF14,  0x4C01,  0x13501,
                                    0x1BE1B, 0x1F01,  0x21B05, 0x170D,  0x119,   0x1,     0x6E03,  0x151,
                                    0x15B,   0x162B,  0x3703,  0x3709,  0x6204,  0x40D,   0x14527, 0x2C10,
                                    0x418,   0x21D4E, 0x1424,  0x324,   0x302,   0x1E22B, 0x1B916, 0x142D,
                                    0x1E261, 0x14526, 0x2C32,  0x21D53,
                                    // spreads, pages, guides, layers and sections
                                    0x503,   0x303,   0x5CC,   0x154,   0x5DD,   0x140F,  0x51A,   0x528,
                                    0xCD02,  0xCD04,  0x1404,  0x563,   0x5FF,   0x3308,  0x2C2D,  0x304,
                                    0x4C02,  0x56E,   0x1B8,   0x1402,  0x14580, 0x10833, 0x2050C, 0x1A8,
                                    0x140D,  0x140A,
                                    // text frames, threads and text on a path
                                    0x220,   0x205,   0x2D1,   0x2CE,   0x2DE,   0x2834,  0x22646, 0x22608,
                                    0x3723,  0x3730,  0xCD41,  0xB30A,  0xB334,
                                    // graphics, links and previews
                                    0x1633,  0x8CBC,  0x8C9B,  0x8C92,  0x8C23,  0x2521,  0x8C1B,  0x2C1A,
                                    0x1708,  0x177A,  0x177C,  0x1714,  0x7C0F,  0x7C42,  0x251B,  0x9209,
                                    0x2505,  0x373D,  0x1B6,
                                    // stories, strands, blocks and the marker objects' chunks
                                    0x223,   0x261,   0x262,   0x2C8,   0x22616, 0xA412,  0x13009, 0x1352B,
                                    0x1351E, 0x2EE,   0xA44C,  0x50F96, 0x8C40,  0x11613,
                                    // styles, groups, export settings, object, TOC and stroke styles
                                    0x230,   0x23F,   0x28F0,  0x28D2,  0x28D3,  0x28C2,  0x28DC,  0x1B95A,
                                    0x2024E, 0x104E5, 0x1B907, 0x1B956, 0x1B92B, 0x1B92C, 0x1B924, 0x285B,
                                    0x50F28, 0x3776,  0x1E244, 0x3777,  0x1B92E, 0x1B946, 0x1B94D, 0x2800,
                                    0x1E234, 0x11605, 0x5A48,  0x5A4F,  0xB023,  0xB002,
                                    // tables: marker, header, groups, cell strands, style, attributes, direction, cells
                                    0xB67D,  0xB608,  0xB617,  0xB616,  0xB6FB,  0xB6FC,  0xB668,  0x50F65, 0x10466,
                                    // swatches, inks, colour groups, XML tags and articles
                                    0x1F10,  0x1F0A,  0x1F09,  0x1F24,  0x117,   0x102D,  0x5503,  0x5505,
                                    0x1F0D,  0x13C,   0x1F60,  0x1F61,  0xBF2F,  0x21B03, 0x21B02,
                                    // pasted smooth shades: the shade and its name; text variables, instances
                                    0x5532,  0x5531,  0x28BD,  0x100B,
                                    // cross-reference formats
                                    0x13593,
                                    // hyperlinks: records, appearance, sources, destinations, bookmarks, range trees
                                    0x13502, 0x13553, 0x1359F, 0x13504, 0x1352E, 0x135B7, 0x135A0, 0x13505,
                                    0x13525, 0x13508, 0x13507, 0x13580, 0x13509, 0x13526, 0x13527, 0x13547,
                                    0x16126, 0x16127,
                                    // document settings: page setup, save records, users, labels, named grids,
                                    // the applied grid; index sort groups, footnote, index and endnote options
                                    0x533,   0x1D8,   0xA443,  0x1630B, 0x2C0B,  0x14582, 0x1480C, 0x14F03,
                                    0xCD28,  0xCD32,  0x1307E, 0x2820,  0x13010, 0x2261E,
                                    // form states, export options, EPS text, playback settings, animation,
                                    // timing, motion presets, behaviour lists and labels, behaviour data
                                    0x14521, 0x1E206, 0x6611,  0x6612,  0x14004, 0x2055F, 0x2056E, 0x2056D,
                                    0x2053E, 0x20532, 0x15601, 0x156E1, 0x15614, 0x1561A, 0x1561B, 0x15703,
                                    0x156DE, 0x156F0, 0x15622, 0x15664, 0x1565A, 0x15650, 0x15721, 0x15634,
                                    0x1566D, 0x1567D, 0x15680, 0x1562C, 0x1571C,
                                    // XML marker trees, linked-story settings, the link-source table, index sections
                                    0xCA57,  0x12202, 0x12210, 0x12213, 0x12216, 0x21D12, 0x21D30, 0x21D06,
                                    0x13005, 0x13007,
                                    // preferences: colour settings, units, switches, structure order, XML import,
                                    // wrap, text, bleed, reflow, margins, columns, pasteboard, wrap switches, XML tags
                                    // (the page setup, 0x533, is listed with the document settings)
                                    0x7C44,  0x7C04,  0x7C08,  0x1202,  0x593,   0x803,   0x56A,   0xCD14,
                                    0x42DB,  0x11C69, 0x1BC0B, 0x3720,  0x280,   0x28BE,  0x550,   0x555,
                                    0x5D2,   0x3768,  0xBF4F,
                                    // font records and identifiers, composite entries and fonts, kinsoku lists,
                                    // mojikumi settings, language records and quotes, numbering lists, bullets
                                    0x3E05,  0x3EEB,  0xCB03,  0xCB02,  0x4214,  0x420A,  0x2D0F,  0x2D26,
                                    0x1A49B, 0x1A49A, 0x1A488,
                                    // later preferences: default styles, object styles, ruler origin, contour,
                                    // page-item defaults and references, guide and grid switches and geometry,
                                    // zero point, layout adjustment, text threads, index header, chapter
                                    // numbering, composition, adjust layout, watermark
                                    0x28D4,  0x28D5,  0x1B959, 0x808,   0x373F,  0x6E07,  0x6E06,  0x568,
                                    0x55A,   0x53F,   0x55F,   0x545,   0x54A,   0x7006,  0xCA0B,  0x1300E,
                                    0x1A4C4, 0x2806,  0x7020,  0x16344,
                                    // print and booklet print records, booklet margins, layout and story grids,
                                    // master text frame, blending space, page shuffle, EPUB, HTML, fixed-layout
                                    // and publish export records
                                    0xA4C,   0xAF2,   0xAF0,   0xCD2F,  0xCD2E,  0x59C,   0x1081F, 0x5A6,
                                    0x21A1A, 0x21A19, 0x21A25, 0x21A20,
                                    // table and cell style attributes
                                    0xB667,  0x20253};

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
