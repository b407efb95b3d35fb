// Writes the seeds of the INDD corpora from the kit: small files in both byte orders with objects
// on data pages and in record chains, a sparse and shuffled page map, XMP, a fan-out bomb and a
// cycle of tree pages; style resources; cursor inputs of strings, names, chunks and lists; and the
// kit's whole documents for every corpus (document_seeds.h). Run by hand (ninja
// vt_indd_fuzz_seeds, then vt_indd_fuzz_seeds <corpus folder>); the corpora are committed.
#include <array>
#include <fstream>
#include <map>
#include <string>

#include "indd/fuzz/document_seeds.h"
#include "indd/tests/kit/document.h"
#include "indd/tests/kit/fonts.h"
#include "indd/tests/kit/hyperlinks.h"
#include "indd/tests/kit/interactive.h"
#include "indd/tests/kit/kit.h"
#include "indd/tests/kit/settings.h"
#include "indd/tests/kit/styles.h"
#include "indd/tests/kit/swatches.h"
#include "indd/tests/kit/text_story.h"
#include "indd/tests/kit/xml.h"

namespace {

namespace kit = vt::indd::kit;
using kit::Bytes;

void put(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes objects_file(kit::Options o) {
  const kit::Order order = o.order;
  kit::FileBuilder b(std::move(o));
  const Bytes name = kit::string(u"Seed \u00e9\u65e5", order, 2, 3);
  const Bytes attrs = kit::attr_list({{6914, {{28260, {1, 0, 0, 0}}}}, {7006, {{1, {0, 1, 'x', 0, 0, 0, 0}}}}}, order);
  const Bytes data = kit::chunks({{0x0C, attrs}, {0x0D, name}}, order);
  b.add({.uid = 1, .class_id = 0x201, .data = data, .placement = {}});
  b.add({.uid = 2, .class_id = 0x301, .data = data, .placement = {true, 0, {{10, 10, data.size() - 20}}}});
  b.add({.uid = 3, .class_id = {}, .data = Bytes(5000, 7), .placement = {false, 3952, {}}});
  b.contig(1, 0, kit::xmp_stream("<?xpacket begin=\"\"?><x/><?xpacket end=\"w\"?>", order, true));
  return b.build().bytes;
}

/// A document with every root list, a backing story, an assignment, a bookmark chunk and XMP.
Bytes model_file(kit::Order o) {
  kit::Description d;
  d.order = o;
  d.layers = {30};
  d.active_layer = 30;
  d.spreads = {20, 20, 21};
  d.masters = {22};
  d.stories = {10, 11, 12};
  d.sections = {40};
  d.backing_story = 13;
  d.root_chunks = {{0x13501, kit::u32_list({1}, o)}};
  auto plain = [o](std::uint32_t uid, std::uint32_t cls) {
    return kit::DocObject{uid, cls, {{1, {0, 0, 0, 0}}, kit::no_containers(o), kit::blank_layer()}, {}};
  };
  d.objects = {plain(30, 0x900), plain(20, 0x900), plain(22, 0x900), plain(10, 0x201), plain(11, 0x2801),
               plain(12, 0x401), plain(13, 0x201), plain(40, 0x900)};
  Bytes flagged{0};
  const Bytes s = kit::string(u"Assigned", o, 2);
  flagged.insert(flagged.end(), s.begin(), s.end());
  d.objects.push_back({50, 0x1BE01, {{0x1BE1B, flagged}}, {}});
  d.xmp = "<?xpacket begin=\"\"?><x xmp:CreateDate=\"2021-03-04T05:06:07+01:00\"><xmpTPg:Colorants><rdf:li>"
          "<xmpG:swatchName>Black</xmpG:swatchName><xmpG:mode>CMYK</xmpG:mode></rdf:li></xmpTPg:Colorants></x>"
          "<?xpacket end=\"w\"?>";
  return kit::document(d).bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string dir = argv[1];
  kit::Options little, big, sparse;
  big.order = kit::Order::big;
  big.major = 2;
  big.sequence[1] = 2;
  sparse.logical_first = 988;
  sparse.logical_stride = 330;
  sparse.shuffle = kit::Options::Shuffle::reverse;
  sparse.leaf_fanout = 1;
  sparse.interior_fanout = 2;
  put(dir + "/container/little.indd", objects_file(little));
  put(dir + "/container/big.indd", objects_file(big));
  put(dir + "/container/sparse.indd", objects_file(sparse));
  put(dir + "/container/fanout.indd", kit::fanout_bomb(6, 2));
  put(dir + "/container/cycle.indd", kit::page_cycle(3));

  put(dir + "/read_model/little.indd", model_file(kit::Order::little));
  put(dir + "/read_model/big.indd", model_file(kit::Order::big));
  // Stories of plain paragraphs, marks without their objects among them, for the conversion
  // through the writer.
  put(dir + "/convert/stories-little.indd", kit::text_document({u"One", u"Two \U0001F600\x16\x04\x17"}));
  put(dir + "/convert/stories-big.indd", kit::text_document({u"\r", u""}, kit::Order::big));
  // A story in a text frame on a page, through the page-item writer.
  put(dir + "/convert/framed-little.indd", kit::framed_text_document({u"One", u"Two"}));
  put(dir + "/convert/framed-big.indd", kit::framed_text_document({u"\x16\x04"}, kit::Order::big));
  // A framed story holding a table with a header row and a spanning cell, through the table writer.
  put(dir + "/convert/table-little.indd", kit::framed_table_document());
  put(dir + "/convert/table-big.indd", kit::framed_table_document(kit::Order::big));
  // The frame applying an object style based on the root "[None]", through the object-style writer.
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    kit::Description d = kit::framed_description(kit::text_story(o, 0x1a0, 0x300, {u"Styled frame"}), o);
    Bytes style_uid, weight;
    kit::append32(style_uid, 0x91, o);
    kit::append_f64(weight, 3, o);
    for (kit::DocObject& ob : d.objects)
      if (ob.uid == 80) ob.chunks.push_back({0x1B916, style_uid});
    d.objects.push_back({0x90, 0x1B901, {{0x1B907, kit::object_style_name(0, u"[None]", true, std::nullopt, o)}}, {}});
    d.objects.push_back({0x91, 0x1B901,
                         {{0x1B907, kit::object_style_name(0x90, u"Framed", false, std::nullopt, o)},
                          {0x1B92B, kit::attr_list({{0x6E65, {{28264, weight}}}}, o, true)},
                          {0x1B92E, kit::u32_list({0x1B933, 0x1B934}, o)}},
                         {}});
    put(dir + (o == kit::Order::big ? "/convert/object-style-big.indd" : "/convert/object-style-little.indd"),
        kit::document(d).bytes);
  }
  // A story whose paragraph applies a style in a group, beside a TOC and a dashed stroke style.
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    const kit::StoryWriter w{o};
    kit::Description d;
    d.order = o;
    d.spreads = {20};
    d.stories = {0x1a0};
    d.objects = kit::text_story(o, 0x1a0, 0x300, {u"Styled text"});
    for (kit::DocObject& ob : d.objects)
      if (ob.uid == 0x306) ob.chunks = {{0x262, w.block(0x204, {w.format(12, 0x50, {})})}};
    d.objects.push_back({0x50, 0x205, {{0x230, kit::style_record({.name = u"Body", .paragraph = 1}, o)}}, {}});
    d.objects.push_back({0x80, 0xCA8B, {{0x28D2, kit::flagged(u"Group", 0, o)}, {0x28D3, kit::u32_list({0x50}, o)}}, {}});
    Bytes kind;
    kit::append32(kind, 0xCA0C, o);
    d.objects.push_back({0x81, 0xCA8C, {{0x28C2, kind}, {0x28DC, kit::u32_list({0x80}, o)}}, {}});
    d.objects.push_back({0xA1, 0x11605, {{0x11605, kit::toc_record({.name = u"Contents", .options = {0, 2}}, o)}}, {}});
    d.objects.push_back({0xB1, 0x5A43, {{0x5A48, kit::flagged(u"Dashes", 0, o)}, {0x5A4F, kit::dashed_data({4, 2}, 3, 1, o)}}, {}});
    d.objects.push_back({20, 0x900, {kit::no_containers(o)}, {}});
    put(dir + (o == kit::Order::big ? "/convert/styles-big.indd" : "/convert/styles-little.indd"), kit::document(d).bytes);
  }
  // Kit documents of swatches: colours, tints (one of an unnamed base), a gradient, an ink, a
  // colour group with its order, an XML tag and an article.
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    kit::Description d;
    d.order = o;
    d.root_chunks.push_back({0x21B03, kit::u32_list({0x90}, o)});
    d.objects = {kit::color_object(0x10, {.name = u"Red", .values = {1, 0, 0}, .model = 0}, o),
                 kit::color_object(0x11, {.name = u"", .space = 6, .values = {0, 0, 0, 1}}, o),
                 kit::tint_object(0x20, 0x10, 50, 0, o),
                 kit::tint_object(0x21, 0x11, 25, 0, o),
                 kit::gradient_object(0x40, u"Fade", {{0x10, 0, 0.5}, {0x11, 1, 0}}, 0, o),
                 kit::ink_object(0x50, {.name = u"Process Cyan", .builtin = true}, o),
                 kit::color_group_object(0x60, u"Brand", {0x10, 0x20}, o),
                 kit::color_group_order(0x61, {0x60}, o),
                 kit::xml_tag_object(0x70, u"Root", std::nullopt, o),
                 kit::article_object(0x90, u"Lead", std::vector<std::uint32_t>{0x10}, o)};
    put(dir + (o == kit::Order::big ? "/convert/swatches-big.indd" : "/convert/swatches-little.indd"), kit::document(d).bytes);
  }
  // Structured inputs: the order byte, then objects (u16 uid, class index, chunk count, chunks of
  // a tag index, a u16 length and the data).
  put(dir + "/structured/root_lists", {0, 0, 1, 0, 3, 2, 0, 8, 2, 0, 0, 0, 20, 0, 0, 0, 21, 4, 0, 8, 1, 0, 0, 0, 10, 0, 0, 0,
                                       0, 20, 7, 1, 13, 0, 4, 0, 0, 0, 0, 0, 10, 1, 1, 13, 0, 4, 1, 2, 3, 4});
  put(dir + "/structured/big_colours", {1, 0, 1, 0, 1, 1, 0, 4, 0, 0, 0, 5, 0, 5, 5, 1, 9, 0, 30, 0, 0, 0, 5, 0, 3, 63, 208,
                                        0, 0, 0, 0, 0, 0, 63, 224, 0, 0, 0, 0, 0, 0, 63, 240, 0, 0, 0, 0, 0, 0, 0, 0});
  // Page items: a group (class index 3) of a spline item (10) with a transform (tag index 15), a
  // path (17), a wrap (18), an attribute list (14) and settings (23, 25), and a text frame's text
  // object (16) with its column (17).
  {
    const kit::Order o = kit::Order::little;
    struct In {
      std::uint16_t uid;
      std::uint8_t cls;
      std::vector<std::pair<std::uint16_t, Bytes>> chunks;
    };
    auto structured = [&](const char* name, const std::vector<In>& objects) {
      Bytes b = {0};
      for (const In& ob : objects) {
        b.insert(b.end(), {static_cast<std::uint8_t>(ob.uid >> 8), static_cast<std::uint8_t>(ob.uid), ob.cls,
                           static_cast<std::uint8_t>(ob.chunks.size())});
        for (const auto& [tag, data] : ob.chunks) {
          // Tag indices from 255 on take the byte 255 and a second byte.
          if (tag >= 255) b.insert(b.end(), {std::uint8_t{255}, static_cast<std::uint8_t>(tag - 255)});
          else b.push_back(static_cast<std::uint8_t>(tag));
          b.insert(b.end(), {static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size())});
          b.insert(b.end(), data.begin(), data.end());
        }
      }
      put(dir + "/structured/" + name, b);
    };
    auto kids = [&](std::vector<std::uint32_t> uids) {
      Bytes b(8, 0);
      const Bytes l = kit::u32_list(uids, o);
      b.insert(b.end(), l.begin(), l.end());
      return b;
    };
    auto f64s = [&](std::initializer_list<double> vs) {
      Bytes b;
      for (double v : vs) kit::append_f64(b, v, o);
      return b;
    };
    Bytes path;
    kit::append32(path, 1, o);
    kit::append32(path, 2, o);
    kit::append32(path, 0, o);
    for (double v : {0.0, -5.0, 0.0, 0.0, 10.0, 5.0}) kit::append_f64(path, v, o);
    kit::append32(path, 2, o);
    for (double v : {20.0, 0.0}) kit::append_f64(path, v, o);
    kit::append16(path, 1, o);
    Bytes wrap;
    kit::append32(wrap, 3, o);
    kit::append32(wrap, 0, o);
    for (double v : {1.0, 2.0, 3.0, 4.0}) kit::append_f64(wrap, v, o);
    kit::append32(wrap, 0, o);
    Bytes counts;
    kit::append32(counts, 1, o);
    kit::append32(counts, 7, o);
    kit::append32(counts, 8, o);
    Bytes name = {1};
    const Bytes n = kit::string(u"Frame", o, 2);
    name.insert(name.end(), n.begin(), n.end());
    Bytes one;
    kit::append32(one, 1, o);
    structured("items", {{10, 3, {{16, kids({11, 12})}, {21, f64s({1, 0, 0, 1, 5, 5})}}},
                         {11, 10, {{15, f64s({2, 0, 0, 2, 0, 0})}, {17, path}, {18, wrap},
                                   {14, kit::attr_list({{0x100, {{28264, f64s({1.5})}}}}, o)}, {23, name}, {25, counts}}},
                         {12, 10, {{16, kids({13})}}},
                         {13, 16, {{16, kids({14})}}},
                         {14, 17, {}}});
    // A text frame (class index 10) whose text object (16) carries preferences (tag index 64) and
    // an orientation (66), its column (17) linked (62) into a thread (63) of story 300.
    Bytes text_kids = kids({13});
    kit::put32(text_kids, 0, 11, o);
    Bytes thread;
    kit::append32(thread, 300, o);
    const Bytes columns = kit::u32_list({13}, o);
    thread.insert(thread.end(), columns.begin(), columns.end());
    Bytes parent_12, thread_50;
    kit::append32(parent_12, 12, o);
    kit::append32(thread_50, 50, o);
    structured("threads", {{11, 10, {{16, kids({12})}}},
                           {12, 16, {{16, text_kids}, {64, Bytes(22, 1)}, {66, f64s({0, 1, -1, 0, 0, 0})}}},
                           {13, 17, {{16, parent_12}, {62, thread_50}}},
                           {50, 7, {{63, thread}}}});
    // A frame holding an image (class index 26) linked (tag index 76) through link 20 (31) and
    // resource 21 (32) to raw data 22 (8), with a preview (11) object 30 (9) naming raw data 31,
    // a clipping record (82), image properties (83) and layers (84).
    auto words = [&](std::initializer_list<std::uint32_t> vs) {
      Bytes b;
      for (const std::uint32_t v : vs) kit::append32(b, v, o);
      return b;
    };
    auto cat = [](std::initializer_list<Bytes> parts) {
      Bytes b;
      for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
      return b;
    };
    Bytes link = words({0, 0, 21, 0, 0});
    kit::append16(link, 1, o);
    link.resize(32, 0);
    link = cat({link, words({0, 1, 2, 3, 4})});
    const std::string uri = "file:a.png";
    Bytes resource = cat({{0}, words({static_cast<std::uint32_t>(uri.size())}), Bytes(uri.begin(), uri.end()), Bytes(8, 0),
                          words({3, 22, 0}), Bytes(8, 0), words({0, 9}), name});
    Bytes clip = cat({words({3}), Bytes(22, 0)});
    Bytes image = cat({words({2, 0x67, 4}), {0}, words({2, 0x6C, 4}), {0}, words({72 << 16})});
    Bytes layers = cat({Bytes(10, 0), words({1}), name, words({1, 1, 1, 0xFFFFFFFF, 0})});
    structured("graphics", {{10, 10, {{16, kids({11})}}},
                            {11, 26, {{76, words({0, 0, 20})}, {11, words({30})}, {82, clip}, {83, image}, {84, layers}, {17, path}}},
                            {20, 31, {{77, link}}},
                            {21, 32, {{78, resource}}},
                            {22, 8, {{13, Bytes(64, 0x89)}}},
                            {30, 9, {{12, words({31})}}},
                            {31, 8, {{13, Bytes(16, 0x50)}}}});
    // Story 10 (class index 1) with its strand list (tag index 94) and settings (103): strands
    // (33) of blocks (95) whose runs (96) hold text, markers of a footnote (34) and a note (38) with
    // its record (99), and the ownership that gives the footnote its character.
    auto u16 = [&](std::uint16_t v) {
      Bytes b;
      kit::append16(b, v, o);
      return b;
    };
    auto record = [&](std::uint32_t chars, const Bytes& body) {
      const Bytes inner = cat({words({chars}), body});
      return cat({words({static_cast<std::uint32_t>(inner.size())}), inner});
    };
    auto block = [&](std::uint32_t kind, std::initializer_list<Bytes> records) {
      Bytes b = cat({words({kind, 0}), u16(static_cast<std::uint16_t>(records.size()))});
      for (const Bytes& r : records) b = cat({b, r});
      return b;
    };
    auto blocks = [&](std::uint32_t length, std::uint32_t uid) { return cat({u16(1), words({length, uid})}); };
    const Bytes text = record(3, kit::segments({{true, {'a', 'b', 'c'}}}, o));
    const Bytes marks = cat({u16(2), words({0x24F, 700, 0xA429, 42})});
    structured("stories", {{10, 1, {{94, cat({Bytes(6, 0), words({20, 2, 21, 22})})}, {103, Bytes(16, 0)}}},
                           {20, 33, {{95, blocks(3, 100)}}},
                           {100, 33, {{96, block(0x202, {text})}}},
                           {21, 33, {{95, blocks(3, 101)}}},
                           {101, 33, {{96, block(0x209, {record(1, u16(0)), record(2, marks)})}}},
                           {22, 33, {{95, blocks(3, 102)}}},
                           {102, 33, {{96, block(0x2A4, {record(2, words({10, 0})), record(1, words({700, 0}))})}}},
                           {700, 34, {}},
                           {42, 38, {{99, words({0, 0, 0, 0, 0})}}}});
    // Styles: a paragraph style (class index 44) with its record (tag index 108), attributes (109)
    // and export settings (110), a preview colour (5, tag 9), a group (45; 111, 112) and a root
    // (46; 113, 114) that lists the group twice, an object style (50; 118, 120, 122, 128, 131,
    // 132), a TOC style (51; 133), a dashed (52; 134, 135) and a striped (53; 136, 137) stroke style.
    const Bytes style_attrs = kit::attr_list({{0x5A4, {{1, words({7})}}}}, o, true);
    const Bytes tag_maps = kit::export_settings({{u"p", u"h1", u"c", {{u"k", u"v"}}}}, {1, 0, 1}, o);
    const kit::TocRecord toc{.name = u"Contents", .title = u"Contents", .title_style = 60, .options = {0, 2},
                             .entries = std::vector<kit::TocEntryRecord>{{.name = u"Body", .format_style = 60, .separator = u"\t"}}};
    structured("styles", {{60, 44, {{108, kit::style_record({.next = 61, .name = u"Body", .paragraph = 1, .preview = 70,
                                                            .guid = u"0a1b2c3d-0000-4000-8000-00000000abcd"}, o)},
                                    {109, style_attrs}, {110, tag_maps}}},
                          {61, 44, {{108, kit::style_record({.based_on = 60, .name = u"Next", .name_at = 12}, o)}}},
                          {70, 5, {{9, cat({words({5}), u16(3), f64s({0.5, 0.25, 1})})}}},
                          {80, 45, {{111, kit::flagged(u"Group", 0, o)}, {112, kit::u32_list({61, 80}, o)}}},
                          {81, 46, {{113, words({0xCA0C})}, {114, kit::u32_list({60, 80, 80}, o)}}},
                          {90, 50, {{118, kit::object_style_name(0, u"Frame", false, 7, o)}, {120, kit::attr_list({}, o, true)},
                                    {122, Bytes(162, 0)}, {128, kit::u32_list({112947}, o)}, {131, Bytes(58, 0)}, {132, Bytes(48, 1)}}},
                          {91, 51, {{133, kit::toc_record(toc, o)}}},
                          {92, 52, {{134, kit::flagged(u"Dashes", 0, o)}, {135, kit::dashed_data({4, 2}, 3, 1, o)}}},
                          {93, 53, {{136, kit::flagged(u"Stripes", 0, o)}, {137, kit::striped_data({0, 0.5}, o)}}}});
    // A table (class index 55) at a table marker (39; its chunk, tag index 138, names the table):
    // a header of 2 × 2 (139) with one header row, column and row groups (140, 141), the cell
    // strand list (142) naming the strand (56) whose block holds the grid: a format repeated
    // 2^32 − 1 times, a merged cell over the first row and a second row of two cells.
    auto slot = [&](std::uint32_t code, const Bytes& width) {
      Bytes body = width.empty() ? u16(0) : cat({u16(2), words({0}), u16(0), words({0}), u16(static_cast<std::uint16_t>(width.size())), width});
      return cat({words({code}), u16(static_cast<std::uint16_t>(body.size())), body});
    };
    Bytes width = cat({words({0, 1, 0}), Bytes(16, 0)});
    kit::append_f64(width, 100, o);
    Bytes fifty;
    kit::append_f64(fifty, 50, o);
    const Bytes grid = cat({words({1, 0xFFFFFFFF}), u16(0), words({0, 0}), words({2, 2, 1000, 0, 2, 1001, 1002}), words({2}),
                            u16(2), slot(0xB666, width), slot(0xB667, {}), u16(2), slot(0xB666, {}), slot(0xB666, {})});
    const Bytes cells = cat({Bytes(8, 0), u16(1), words({static_cast<std::uint32_t>(grid.size())}), grid});
    const Bytes width_record = kit::attr_list({{.code = 0xB60D, .parts = {{.id = 1, .data = fifty}}}}, o);
    const Bytes group = cat({words({1, 5}), u16(0), u16(1), Bytes(width_record.begin() + 4, width_record.end()), Bytes(8, 0)});
    const Bytes tmarks = cat({u16(1), words({0xB651, 40})});
    // The story and its marker, the table (index 8 below) and its cell strand and block (index 10).
    std::vector<In> table_objects = {{10, 1, {{94, cat({Bytes(6, 0), words({20, 2, 21, 22})})}}},
                                     {20, 33, {{95, blocks(2, 100)}}},
                                     {100, 33, {{96, block(0x202, {record(2, kit::segments({{true, {'a', 'b'}}}, o))})}}},
                                     {21, 33, {{95, blocks(2, 101)}}},
                                     {101, 33, {{96, block(0x209, {record(1, tmarks), record(1, u16(0))})}}},
                                     {22, 33, {{95, blocks(2, 102)}}},
                                     {102, 33, {{96, block(0x2A4, {record(1, words({10, 0})), record(1, words({50, 1000}))})}}},
                                     {40, 39, {{138, words({50})}}},
                                     {50, 55, {{139, words({2, 2, 1, 0})}, {140, group}, {141, group}, {142, words({1, 60, 0xB606})}}},
                                     {60, 56, {{95, blocks(0, 61)}}},
                                     {61, 33, {{96, cells}}}};
    structured("tables", table_objects);
    // The same table applying table style 77 (chunk 0xB6FC, tag index 143) and its format cell
    // style 90: table styles (class index 118, style record 108, attributes 300) 77 and 78 based
    // on each other, the header region of 77 naming cell style 90, the root "[No table style]";
    // cell styles (119, attributes 301) 90 and 91 based on each other, 90 giving a left inset.
    {
      auto counted = [&](const std::vector<kit::AttrRecord>& records) {
        const Bytes list = kit::attr_list(records, o);
        return cat({u16(static_cast<std::uint16_t>(records.size())), Bytes(list.begin() + 4, list.end())});
      };
      Bytes ninety, four;
      kit::append32(ninety, 90, o);
      kit::append_f64(four, 4, o);
      const Bytes styled_grid = cat({words({1, 0xFFFFFFFF}), u16(0), words({0, 90}), words({2, 2, 1000, 0, 2, 1001, 1002}), words({2}),
                                     u16(2), slot(0xB666, width), slot(0xB667, {}), u16(2), slot(0xB666, {}), slot(0xB666, {})});
      table_objects[8].chunks.emplace_back(143, words({77}));
      table_objects[10].chunks = {{96, cat({Bytes(8, 0), u16(1), words({static_cast<std::uint32_t>(styled_grid.size())}), styled_grid})}};
      table_objects.insert(table_objects.end(),
                           {{77, 118, {{108, kit::style_record({.based_on = 78, .name = u"Grid"}, o)},
                                       {300, counted({{.code = 0x10450, .parts = {{.id = 1, .data = ninety}}}})}}},
                            {78, 118, {{108, kit::style_record({.based_on = 77, .name = u"Loop"}, o)}}},
                            {79, 118, {{108, kit::style_record({.name = u"[No table style]", .builtin = true}, o)}}},
                            {90, 119, {{108, kit::style_record({.based_on = 91, .name = u"Head"}, o)},
                                       {301, counted({{.code = 0xB62B, .parts = {{.id = 1, .data = four}}}})}}},
                            {91, 119, {{108, kit::style_record({.based_on = 90, .name = u"Back"}, o)}}}});
      structured("table_styles", table_objects);
    }
    // Swatches: colours (class index 6) of every space with an alternate, a tint, a mixed-ink
    // group and its member, a gradient (60), an ink (58), a colour group (59) and their order (63),
    // an XML tag (61) with its interface colour (5), articles (62) listed by the root and an
    // assignment (4). The kit's chunks are written with their tags' indexes.
    const std::map<std::uint32_t, std::uint8_t> tag_index = {
        {0x1F01, 9},    {0x1F10, 147}, {0x1F0A, 148}, {0x1F09, 149}, {0x1F24, 150}, {0x117, 151},
        {0x102D, 152},  {0x5503, 153}, {0x5505, 154}, {0x1F0D, 155}, {0x13C, 156},  {0x1F60, 157},
        {0x1F61, 158},  {0xBF2F, 159}, {0x21B03, 160}, {0x21B02, 161}};
    auto indexed = [&](std::uint16_t uid, std::uint8_t cls, const std::vector<kit::Chunk>& chunks) {
      In in{uid, cls, {}};
      for (const kit::Chunk& c : chunks) in.chunks.emplace_back(tag_index.at(c.tag), c.data);
      return in;
    };
    const Bytes inks = kit::u32_list({80}, o);
    structured("swatches",
               {indexed(1, 0, {{0x21B03, kit::u32_list({90, 91, 90}, o)}}),
                indexed(10, 6, kit::color_chunks({.name = u"Red", .creator = 3, .values = {1, 0, 0},
                                                  .alternate = std::pair{6u, std::vector<double>{0, 1, 1, 0}}, .model = 1}, o)),
                indexed(11, 6, kit::color_chunks({.name = u"Hue", .space = 14, .values = {0.5, 1, 1}}, o)),
                indexed(12, 6, kit::color_chunks({.name = u"", .space = 7, .values = {50, 1, 2}, .tint = std::pair{100.0, 2u}}, o)),
                indexed(20, 6, kit::color_chunks({.tint = std::pair{50.0, 0u}, .base = 10}, o, false)),
                indexed(30, 6, kit::color_chunks({.name = u"Mix", .space = 9, .values = {0.5}, .model = 3, .tint = std::pair{0.0, 0u},
                                                  .model_tail = inks, .spots = std::vector<std::uint32_t>{10}}, o)),
                indexed(31, 6, kit::color_chunks({.name = u"Mix 1", .space = 9, .values = {0.25}, .base = 30}, o)),
                indexed(40, 60, kit::gradient_object(40, u"Fade", {{10, 0, 0.5}, {11, 1, 0}}, 0, o).chunks),
                indexed(80, 58, kit::ink_object(80, {.name = u"Process Cyan", .builtin = true, .process = 1}, o).chunks),
                indexed(50, 59, kit::color_group_object(50, u"Brand", {10, 20}, o).chunks),
                indexed(51, 63, kit::color_group_order(51, {50}, o).chunks),
                indexed(60, 61, kit::xml_tag_object(60, u"Root", 61, o).chunks),
                indexed(61, 5, kit::ui_color_object(61, 0.25, 0.5, 1, o).chunks),
                indexed(90, 62, kit::article_object(90, u"Lead", std::vector<std::uint32_t>{10}, o).chunks),
                indexed(91, 62, kit::article_object(91, u"Bare", std::nullopt, o).chunks),
                {95, 4, {}}});
    // Pasted smooth shades (class index 64): an axial shade of two functions with its name, and a
    // constant shade (tags 162, 163).
    kit::ShadingFunction second;
    second.samples = Bytes(40, 0x33);
    structured("shades", {{70, 64, {{162, kit::shade_chunk(5, kit::shading_data({.functions = {{}, second}}, o), o)},
                                    {163, kit::flagged(u"Sunset", 0, o)}}},
                          {71, 64, {{162, kit::shade_chunk(9, kit::constant_shade_data(1, 0.5, 0.5, 0.5, o), o)}}}});
    // Text variables (class index 65, record tag 164): a match-paragraph-style variable of the
    // 20-byte form naming style 60, a custom text one with its texts; an instance (class index
    // 40, name tag 165).
    auto variable = [&](std::u16string_view name, std::uint32_t type, std::array<std::uint32_t, 3> w, std::u16string_view before) {
      Bytes b = cat({kit::counted_units(name, o), kit::counted_units(u"", o), words({type, w[0], w[1], w[2]}),
                     kit::counted_units(before, o), kit::counted_units(u"", o)});
      return b;
    };
    structured("variables", {{80, 65, {{164, variable(u"Running head", 0xCAAA, {0, 60, 0}, u"")}}},
                             {81, 65, {{164, variable(u"Custom", 0xCAA3, {0, 0, 0}, u"Chapter ")}}},
                             {82, 40, {{165, kit::flagged(u"Custom", 0, o)}}}});
    // A cross-reference format (class index 66, record tag 166) of a custom string and a page
    // number.
    Bytes xref = cat({Bytes{0}, kit::string(u"Page", o, 2), words({0}), Bytes{0, 0}, words({2, 0}), Bytes(10, 0),
                      kit::flagged(u"See page ", 0, o), words({3}), Bytes(10, 0), kit::flagged(u"", 1, o)});
    structured("xrefs", {{90, 66, {{166, xref}}}});
    // A hyperlink (class index 67) from a text source (68) to a text destination (43) by its key,
    // a page-item source (69), page, URL and external page destinations (70-72), a bookmark (73)
    // listed by the root's bookmark chunk (tag 7), and a story whose hyperlink strand (74) names a
    // range-tree page (75) of a root and two children.
    Bytes invisible(18, 0);
    invisible[2] = 1;
    invisible[10] = 1;
    structured("hyperlinks",
               {{1, 0, {{7, kit::bookmark_chunk({124}, true, o)}}},
                {100, 67, {{167, kit::hyperlink_record(110, 0x77, 0, u"Link", true, o)}, {168, invisible}}},
                {110, 68, {{170, kit::source_record(u"Source", o)}, {172, kit::alternative_record(2, u"TOC", 3, u"iv", 1, o)}}},
                {111, 69, {{174, kit::source_record(u"Item", o)}, {175, words({120})}}},
                {120, 43, {{176, kit::destination_name(u"a:b%", o, 0x77)}, {180, Bytes(6, 0)}}},
                {121, 70, {{177, kit::destination_name(u"Page", o)}, {181, kit::view_record(5, 0.5, 1, o, std::array{0.0, 0.0, 9.0, 9.0})}}},
                {122, 71, {{179, kit::destination_name(u"Site", o)}, {165, kit::flagged(u"https://x.org", 0, o)}}},
                {123, 72, {{178, kit::destination_name(u"Other", o)}, {181, kit::view_record(0, 1, 0, o)}, {54, words({2})},
                           {169, words({0, 0, 100})}}},
                {124, 73, {{182, kit::bookmark_record(u"Mark", 0, {}, 121, o)}}},
                {10, 1, {{94, cat({Bytes(6, 0), words({25, 0})})}}},
                {25, 74, {{183, words({140})}}},
                {140, 75, {{184, kit::tree_page(0, {{.id = 1, .left = 2, .right = 3, .offset = 4, .length = 2, .source = 110},
                                                    {.id = 2, .parent = 1, .offset = 3, .length = 1, .source = 110},
                                                    {.id = 3, .parent = 1, .offset = 2, .length = 1, .source = 110}}, o)}}}});
    // Document settings: the root's save records, users and label; the preference object (class
    // index 63) with its page setup, sort groups and footnote, index and endnote options; a named
    // grid with its name and grid (44), and a story (1) applying it. The settings' class and tags
    // are the entries appended at `classes` and `tags` of the target's tables.
    {
      constexpr std::uint8_t classes = 76, tags = 185;
      const Bytes footnote = kit::footnote({.words = {1, 2, 3, 1}, .prefix = u"[", .suffix = u"]"},
                                           kit::rule_block(174, 1, 12, 1, {.width = 72}, {.width = 144}, o), o);
      const Bytes endnote = cat({kit::counted_units(u"Notes", o), words({0, 0, 1, 0, 0, 0, 0}), kit::counted_units(u"", o),
                                 words({0, 0}), kit::counted_units(u"", o), kit::counted_units(u"", o), words({0})});
      Bytes index = cat({kit::counted_units(u"Index", o), kit::flagged(u"Title", 1, o), Bytes{1, 0}, kit::flagged(u"", 0, o), Bytes(14, 0)});
      for (int i = 0; i < 6; ++i) index = cat({index, kit::counted_units(u", ", o)});
      for (int i = 0; i < 8; ++i) index = cat({index, kit::flagged(u"Level", 1, o)});
      structured("settings",
                 {{1, 0, {{tags + 1, kit::save_records({{1, 257, u"7.5.3.401"}}, o)},
                          {tags + 2, kit::users({{.flag = 1, .name = u"Ann", .script = 2}}, o)},
                          {tags + 3, kit::label({{{u"key"}, {u"value"}}}, o)}}},
                  {50, 63, {{tags, kit::page_setup({.width = 612, .height = 792, .facing = 2}, 146, o)},
                            {tags + 10, kit::sort_groups({{.name = u"Latin", .include = 1, .selected = 0, .items = {{u"A", 1}}}}, o)},
                            {tags + 11, footnote}, {tags + 12, index}, {tags + 13, endnote}}},
                  {60, classes, {{tags + 8, kit::grid_name(u"Grid", 0, o)}, {44, kit::grid_data(9, u"Regular", 12, o)}}},
                  {10, 1, {{94, kit::textless_strands(10, o).data}, {tags + 9, cat({Bytes{1, 0}, words({60})})}}}});
    }
    // A button (class index 12) with two states (tag index 199) showing a rectangle and a group
    // through their lists (33), behaviours (209) of two classes (84, 95) with their data (211,
    // 222), timing (205) and a name; the rectangle's animation (204); a text box's export options
    // (200); an EPS text item (11) with its record (201) and rectangles (39, 202); a video (77)
    // with playback settings (203) and a PDF poster (27) whose preview (11, 12) names raw data (8);
    // the motion-preset list (63, 207) naming a preset (83, 208) whose contents hold U+0001.
    kit::EpsRecord eps;
    eps.first.segments = {{true, {'a', 'b'}}, {false, {0x263A}}};
    kit::PlaybackSettings playback;
    playback.flags = {{0x1400E, 1}};
    playback.strings = {{0x14000, u"Clip"}};
    kit::AnimationRecord motion;
    motion.key_frames = {{0, 1, 2}};
    motion.tracks = {{u"Opacity", u"", {{0, 1}}}};
    structured("interactive",
               {{10, 12, {{199, kit::form_states(0, {{0, 1, 1}, {1, 1, 2}}, o)}, {33, kit::state_lists({{1, {11}}, {2, {12}}}, o)},
                          {209, kit::behaviour_list({{1, {20, 21}}}, o)}, {205, kit::timing({{1, {{{{11, 0, 0, 0.5}}, 1}}}}, o)},
                          {14, kit::attr_list({{0x14534, {{6914, kit::flagged(u"Go", 0, o)}}}}, o)}}},
                {11, 10, {{17, path}, {204, kit::animation(motion, o)}}},
                {12, 3, {}},
                {20, 84, {{211, kit::behaviour_data(u"First", 1, words({0, 1}), o)}}},
                {21, 95, {{222, kit::behaviour_data(u"Show", 1, words({1, 11, 1}), o)}}},
                {13, 13, {{200, kit::export_options({0, u"Alt", {}, {}, 5, {}, {}, {}, 1}, o)}}},
                {14, 11, {{201, kit::eps_record(eps, o)}, {39, f64s({0, 0, 10, 10})}, {202, f64s({1, 1, 9, 9})}}},
                {15, 10, {{16, kids({30})}}},
                {30, 77, {{203, kit::playback_settings(playback, o)}, {16, kids({31})}}},
                {31, 27, {{11, words({32})}}},
                {32, 9, {{12, words({33})}}},
                {33, 8, {{13, Bytes{1, 2, 3}}}},
                {40, 63, {{207, kit::u32_list({60}, o)}}},
                {60, 83, {{208, kit::motion_preset(u"<x>\u0001</x>", u"Fly", true, o)}}}});
    // Tagged text: story 10 whose node page (tag index 183 on the story, 184 on page 30) holds a
    // special root and an element marked at both ends by the XML strand's tree (class index 101,
    // tag 228), linked-story settings (76, 234, 229) naming Word options of nineteen values (class
    // 103, tag 230), the root's link-source table (235), and an index (105; 236) whose section (106;
    // 237) holds topics at levels 1, 2, 2.
    {
      using N = kit::XmlNodeRecord;
      N root;
      root.key = {1, 1};
      root.tag = 5;
      root.special = true;
      N el;
      el.key = {1, 0x1f};
      el.parent = {1, 1};
      el.tag = 5;
      el.content = 10;
      el.attributes = {{u"id", u"7"}};
      el.start = 501;
      el.end = 502;
      Bytes word_options;
      for (std::uint32_t i = 0; i < 19; ++i) kit::append32(word_options, i % 3, o);
      Bytes sections = u16(0);
      sections = cat({sections, u16(1), words({6})});
      kit::TopicRecord top;
      top.name = u"Animals";
      top.page_references = {11};
      kit::TopicRecord sub;
      sub.level = 2;
      sub.name = u"Cats";
      sub.sort_order = u"cats";
      sub.cross_references = 1;
      structured("xml_links_index",
                 {{1, 0, {{235, words({0, 2, 7, 10, 8, 11})}}},
                  {10, 1, {{94, cat({Bytes(6, 0), words({20, 1, 21})})}, {183, words({30})}, {76, words({0, 1, 0})},
                           {234, kit::style_mappings({{{u"H1", u"Head", 0}}, {}, {{u"T", u"T", 1}}}, o)}, {229, words({70})}}},
                  {20, 33, {{95, blocks(3, 100)}}},
                  {100, 33, {{96, block(0x202, {text})}}},
                  {21, 101, {{228, kit::xml_marker_tree({{0, 501, 2}, {3, 502, 0}}, o)}}},
                  {30, 33, {{184, kit::xml_node_page(0, {kit::xml_node(root, o), kit::xml_node(el, o)}, o)}}},
                  {70, 103, {{230, word_options}}},
                  {5, 105, {{236, sections}}},
                  {6, 106, {{237, kit::topic_records(1, {top, sub, sub}, o)}}}});
    }
    // Preferences: the preference object (class index 63) with its text chunk (tag index 250),
    // text wrap (249), units (241), working profiles (239) naming a profile object (107, its name
    // 156), columns (253) and default XML tags (256) whose colour is an interface colour (5, 9).
    {
      Bytes text_prefs(214, 0);
      text_prefs[116] = 1;
      text_prefs[168] = text_prefs[170] = 1;
      const Bytes rgb = cat({words({5}), u16(3), f64s({1, 0.5, 0})});
      auto unit_text = [&](std::u16string_view t) {
        return cat({words({static_cast<std::uint32_t>(t.size())}),
                    kit::segments({{true, std::vector<std::uint16_t>(t.begin(), t.end())}}, o)});
      };
      Bytes tags;
      for (const std::u16string_view t : {u"Story", u"Table", u"x", u"Cell", u"Image"}) tags = cat({tags, unit_text(t), words({51})});
      Bytes profile = {0};
      const Bytes name = kit::string(u"Working RGB", o, 2);
      profile.insert(profile.end(), name.begin(), name.end());
      structured("prefs", {{50, 63, {{250, text_prefs},
                                     {249, cat({words({3}), f64s({1, 2, 3, 4}), words({0})})},
                                     {241, cat({words({0x1201, 0x1202, 0x1203, 0x510F, 0x1205, 0x1206}), f64s({72, 72, 1, 72})})},
                                     {239, cat({u16(0), words({0, 2, 52, 0})})},
                                     {253, cat({words({2}), f64s({12}), u16(1)})},
                                     {256, tags}}},
                           {51, 5, {{9, rgb}}},
                           {52, 107, {{156, profile}}}});
    }
    // Fonts: a family of two fonts with identifiers, a family of missing fonts and one referring
    // to the first; a composite font of one entry; mojikumi and kinsoku tables (name tag 165); a
    // language with its quotes; the preference object (class index 63) listing a numbering list
    // and holding two bullets. Their classes and tags are the entries appended at `classes` and
    // `tags` of the target's tables, in the order they are listed there.
    {
      constexpr std::uint8_t classes = 108;
      constexpr std::uint16_t tags = 257;
      constexpr std::uint8_t family = classes, composite = classes + 1, entry = classes + 2, mojikumi = classes + 3,
                             kinsoku = classes + 4, language = classes + 6, numbering = classes + 7;
      const std::vector<kit::KitFont> fonts{{u"Regular", u"Serif-Regular", u"Serif", u"Regular", u"Serif", true, 6, u"2.1"},
                                            {u"Bold", u"Serif-Bold", u"Serif Bold", u"Bold", u"", false, 1, u""}};
      structured("fonts",
                 {{200, family, {{tags, kit::family_record(u"Serif<00e9>", false, u"", fonts, 1, 0, o)},
                                 {tags + 1, kit::identifier_list({u"tk-1", u"tk-2"}, o)}}},
                  {201, family, {{tags, kit::missing_record(u"Gone", {{u"Roman", false, u"Roman", true}}, o)}}},
                  {202, family, {{tags, kit::reference_record(200, 0, o)}}},
                  {210, composite, {{tags + 3, kit::composite_font(u"Mixed", {211}, o)}}},
                  {211, entry, {{tags + 2, kit::composite_entry(u"Kana", 200, u"Regular", {100, 100, 100, 0}, 0,
                                                                {{0x3041, 0x3096}, {0x20000, 0x2000B}}, {1, 1, 0, 0}, o)}}},
                  {220, mojikumi, {{165, kit::flagged(u"Aki", 0, o)},
                                   {tags + 5, kit::mojikumi_settings({{1, 2, 0, 50, 100, 1, 0, 1}}, 3, o)}}},
                  {221, kinsoku, {{165, kit::flagged(u"Hard", 0, o)},
                                  {tags + 4, kit::kinsoku_lists({u"\u3001", u"\uff08", u"", u"", u""}, o)}}},
                  {230, language, {{tags + 6, kit::language_record(u"English: USA", u"English", u"USA", 1, {1, u"Hunspell"},
                                                                   {2, u"Duden"}, o)},
                                   {tags + 7, kit::quote_record({0x2018, 0x2019, 0x201C, 0x201D}, o)}}},
                  {240, 63, {{tags + 8, kit::numbering_list_uids({241}, o)},
                             {tags + 10, kit::bullets({{0, 0x2022, 0, u"", 0}, {1, 0x25A0, 200, u"Bold", 1}}, o)}}},
                  {241, numbering, {{tags + 9, kit::numbering_list(u"Steps", false, {1, 0, 1}, o)}}}});
    }
    // Later preferences: the preference object (class index 63) with its baseline grid, document
    // grid, zero point, index header, chapter numbering, watermark and ruler origin, their colours
    // an interface colour (5, 9); the page-item defaults' owner and the attribute base's (the
    // classes and tags appended at `classes` and `tags` of the target's tables).
    {
      constexpr std::uint8_t classes = 116;
      constexpr std::uint16_t tags = 268;
      constexpr std::uint16_t origin = tags + 3, item_defaults = tags + 5, item_refs = tags + 6, baseline = tags + 10,
                              grid = tags + 11, zero = tags + 12, header = tags + 15, chapter = tags + 16,
                              watermark = tags + 19;
      const Bytes rgb = cat({words({5}), u16(3), f64s({1, 0.5, 0})});
      Bytes baseline_chunk = cat({u16(0), f64s({12, 0, 0.75}), Bytes(4, 0), words({51}), Bytes{1}});
      Bytes grid_chunk = cat({Bytes(8, 0), f64s({18}), words({4}), f64s({24}), words({6, 51})});
      const Bytes header_chunk =
          cat({kit::flagged(u"Latin", 0, o), u16(5), words({1, 2, 3}), u16(0), words({1}), kit::flagged(u"Letters", 1, o),
               kit::flagged(u"Letters", 0, o), kit::counted_units(u"Abc", o), u16(1), words({1}), kit::counted_units(u"A", o),
               kit::counted_units(u"a", o), kit::flagged(u"A", 1, o), u16(9)});
      const Bytes watermark_chunk = cat({Bytes(10, 0), kit::counted_units(u"Serif", o), kit::counted_units(u"Bold", o), words({0, 51})});
      Bytes refs(34, 0);
      const Bytes ref = words({51});
      std::copy(ref.begin(), ref.end(), refs.begin() + 18);
      structured("later_prefs",
                 {{50, 63, {{baseline, baseline_chunk}, {grid, grid_chunk}, {zero, f64s({12.5, -3})}, {header, header_chunk},
                            {chapter, words({0x1A479, 1, 7})}, {watermark, watermark_chunk}, {origin, u16(1)}}},
                  {51, 5, {{9, rgb}}},
                  {60, classes, {{item_defaults, cat({Bytes(8, 0), words({1, 1, 2, 3}), words({0}), Bytes(8, 0), words({1, 4, 5, 6})})},
                                 {item_refs, refs}}},
                  {61, classes + 1, {{14, words({0})}}}});
    }
    // Print and export preferences: the preference object (class index 63) with a print and a
    // booklet print record, booklet margins, the layout and story grids and the EPUB and HTML
    // records; a second object holds the fixed-layout and publish records, the master text frame,
    // blending space and page shuffle (the tags appended at `tags` of the target's table).
    {
      constexpr std::uint16_t tags = 288;
      auto name = [&](std::u16string_view t, std::uint8_t kind = 0) { return kit::flagged(t, kind, o); };
      auto zeros_with = [](std::size_t n, std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
        Bytes b(n, 0);
        for (const auto& [at, v] : bytes) b[at] = v;
        return b;
      };
      const Bytes print =
          cat({Bytes{1, 0}, words({2}), Bytes{7, 7}, u16(0), words({5}), name(u"", 1), words({2}), name(u"kPrepress File", 1), name(u""),
               name(u"kDevice Independent", 1), name(u"f.ppd", 1), words({3}), f64s({2400, 0, 0, 612, 792, 0.00001, 18, 594, 774}),
               words({0xFFFFFFFD}), name(u"Letter", 1), zeros_with(126, {{84, 1}, {118, 1}}), name(u""),
               zeros_with(30, {{4, 1}, {6, 2}}), name(u"S", 1), name(u"T"), zeros_with(25, {{0, 1}, {22, 3}}), name(u""),
               zeros_with(48, {{0, 1}, {16, 4}, {42, 2}}), name(u"kJMarksWithCircle", 1),
               zeros_with(72, {{12, 1}, {14, 1}, {16, 1}, {18, 1}, {20, 1}, {68, 1}}), name(u""), Bytes(4, 0), name(u""), Bytes(98, 0),
               name(u"[High Resolution]", 3), Bytes(6, 0), words({1}), Bytes{9}});
      const Bytes booklet = cat({words({0}), name(u"Booklet"), Bytes(4, 0), f64s({1, 2, 3, 4})});
      const Bytes grid = cat({words({0}), name(u"Regular"), f64s({12, 1, 2, 1, 1}), words({1, 0, 1, 0})});
      const Bytes epub = cat({words({1, 1, 1}), name(u"c.png"), u16(0), name(u"TOC"), u16(1), name(u"Body", 1), Bytes(46, 0), name(u"Pub"),
                              name(u"urn:uuid:1"), zeros_with(50, {{0, 1}, {2, 150}}), name(u""), zeros_with(20, {{10, 1}}), name(u"T"),
                              name(u"C"), name(u"D"), name(u"E"), name(u"R"), name(u"S")});
      const Bytes html = cat({zeros_with(98, {{4, 1}, {48, 1}}), name(u"a"), Bytes(6, 0), name(u"b"), name(u"c"), u16(1)});
      const Bytes fixed = cat({words({1}), name(u"c.png"), u16(0), name(u"TOC", 1), u16(0), name(u"Pub"), name(u"urn:uuid:2"), Bytes(16, 0),
                               name(u""), Bytes(12, 0), name(u"T"), name(u"C"), name(u"D"), name(u"E"), name(u"R"), name(u"S"), name(u""),
                               zeros_with(12, {{8, 2}})});
      const Bytes publish = cat({Bytes(8, 0), name(u"book"), name(u"About"), name(u"1-4"), Bytes(16, 0), name(u""), Bytes(7, 0), name(u""),
                                 Bytes(5, 0), name(u"Cover", 1)});
      structured("print_export_prefs",
                 {{50, 63, {{tags, print}, {tags + 1, print}, {tags + 2, booklet}, {tags + 3, grid},
                            {tags + 4, cat({grid, words({0}), f64s({14})})}, {tags + 8, epub}, {tags + 9, html}}},
                  {52, 5, {{tags + 10, fixed}, {tags + 11, publish}, {tags + 5, Bytes{}}, {tags + 6, words({2})}, {tags + 7, Bytes{1}}}}});
    }
  }
  // Spreads: a spread and a master, each with a layer container of pages (class index 22) and a
  // guide (23), margins and columns, a layer (21) and a section.
  {
    const kit::Order o = kit::Order::little;
    auto structured = [&](const char* name, const std::vector<std::pair<std::array<std::uint8_t, 3>, std::vector<std::pair<std::uint8_t, Bytes>>>>& objects) {
      Bytes b = {0};
      for (const auto& [head, chunks] : objects) {
        b.insert(b.end(), {head[0], head[1], head[2], static_cast<std::uint8_t>(chunks.size())});
        for (const auto& [tag, data] : chunks) {
          b.insert(b.end(), {tag, static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size())});
          b.insert(b.end(), data.begin(), data.end());
        }
      }
      put(dir + "/structured/" + name, b);
    };
    auto list = [&](std::vector<std::uint32_t> uids, std::size_t skip) {
      Bytes b(skip, 0);
      const Bytes l = kit::u32_list(uids, o);
      b.insert(b.end(), l.begin(), l.end());
      return b;
    };
    auto f64s = [&](std::initializer_list<double> vs) {
      Bytes b;
      for (double v : vs) kit::append_f64(b, v, o);
      return b;
    };
    auto with = [](Bytes a, std::initializer_list<std::uint8_t> tail) {
      a.insert(a.end(), tail);
      return a;
    };
    Bytes columns = {2, 0, 0, 0};
    const Bytes positions = f64s({0, 300, 12});
    columns.insert(columns.end(), positions.begin(), positions.end());
    columns = with(columns, {1, 0});
    Bytes guide = f64s({100});
    guide.resize(52, 0);
    Bytes section = {0};
    for (const char16_t* s : {u"A", u"B"}) {
      const Bytes t = kit::string(s, o, 2);
      section.insert(section.end(), t.begin(), t.end());
      section.push_back(0);
    }
    section.pop_back();
    section.insert(section.end(), 16, 1);
    structured("spreads", {{{0, 1, 0}, {{2, list({20}, 0)}, {3, list({22}, 0)}, {0, list({30}, 0)}, {6, list({40}, 0)}}},
                           {{0, 20, 7}, {{36, list({50}, 8)}}},
                           {{0, 22, 7}, {{36, list({51}, 8)}}},
                           {{0, 50, 20}, {{28, Bytes{30, 0, 0, 0}}, {37, list({60, 61, 80}, 8)}}},
                           {{0, 51, 20}, {{37, list({62}, 8)}}},
                           {{0, 60, 22}, {{15, f64s({1, 0, 0, 1, 600, 0})}, {39, f64s({0, 0, 600, 800})},
                                          {41, Bytes{22, 0, 0, 0, 0, 0}}, {42, with(f64s({1, 2, 3, 4}), {0, 0})},
                                          {43, columns}}},
                           {{0, 61, 22}, {{38, f64s({1, 0, 0, 1, 0, 0})}, {40, f64s({0, 0, 600, 800})}}},
                           {{0, 62, 22}, {{15, f64s({1, 0, 0, 1, 0, 0})}, {39, f64s({0, 0, 600, 800})},
                                          {42, with(f64s({9, 9, 9, 9}), {1, 0})},
                                          {43, columns}}},
                           {{0, 80, 23}, {{49, guide}}},
                           {{0, 30, 21}, {{51, Bytes(18, 0)}}},
                           {{0, 40, 7}, {{52, section}}}});
  }
  // Attribute lists: the form byte (order, marker, form), then the list.
  {
    const kit::Order o = kit::Order::little;
    Bytes u32s;
    kit::append32(u32s, 4, o);
    Bytes general = {0};
    const Bytes g = kit::attr_list({{5, {{28263, u32s}}}, {23093, {{1, Bytes(14, 0)}}}, {7, {{1, u32s}, {28260, u32s}}}}, o);
    general.insert(general.end(), g.begin(), g.end());
    put(dir + "/attrs/general", general);
    Bytes text = {8};
    const Bytes t = kit::attr_list({{7099, {{1, Bytes{1, 0, 0, 0, 9, 0, 0, 0, 2, 0, 0, 0}}}}, {6914, {{1, Bytes{0, 2, 0, 0, 0}}}}}, o);
    text.insert(text.end(), t.begin(), t.end());
    put(dir + "/attrs/text", text);
  }
  // Cursor inputs: the encoding byte, eight read codes (op % 11), then the data.
  auto cursor = [&](const char* name, std::uint8_t encoding, Bytes ops, const Bytes& data) {
    Bytes b = {encoding};
    b.insert(b.end(), ops.begin(), ops.end());
    b.insert(b.end(), data.begin(), data.end());
    put(dir + "/cursor/" + name, b);
  };
  Bytes named = {1};
  std::u16string lone = u"Black \U0001F600 ";
  lone.push_back(char16_t{0xD800});  // an unpaired surrogate
  const Bytes s = kit::string(lone, kit::Order::big, 2, 4);
  named.insert(named.end(), s.begin(), s.end());
  cursor("name_big", 3, {9, 9, 7, 7, 4, 7, 10, 2}, named);
  cursor("string_little", 2, {7, 7, 7, 7, 7, 7, 7, 7}, kit::string(u"abc \u00e9", kit::Order::little, 2));
  Bytes list;
  kit::append32(list, 3, kit::Order::little);
  for (std::uint32_t v : {1u, 2u, 3u}) kit::append32(list, v, kit::Order::little);
  cursor("list", 2, {10, 10, 0, 1, 2, 3, 5, 6}, list);
  cursor("chunks", 1, {2, 2, 3, 8, 8, 4, 4, 0},
         kit::chunks({{1, {1, 2, 3}}, {2, kit::segments({{false, {0xD83D, 0xDE00}}, {true, {'a'}}}, kit::Order::big)}},
                     kit::Order::big));
  return vt::indd::fuzz::write_document_seeds(dir) ? 0 : 1;
}
