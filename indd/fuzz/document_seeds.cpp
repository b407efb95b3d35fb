// Whole kit documents for the INDD corpora. Each is checked on the way: it reads, and its
// structured form keeps every object and chunk, so that a change of the kit or of the structured
// target's tables shows when the seeds are made again.
#include "indd/fuzz/document_seeds.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "indd/container.h"
#include "indd/convert.h"
#include "indd/database.h"
#include "indd/fuzz/structured_tables.h"
#include "indd/tests/kit/document.h"
#include "indd/tests/kit/story.h"
#include "indd/tests/kit/styles.h"
#include "indd/tests/kit/swatches.h"
#include "indd/tests/kit/table.h"
#include "indd/tests/kit/text_story.h"

namespace vt::indd::fuzz {
namespace {

namespace kit = vt::indd::kit;
using kit::Bytes;
using kit::Order;

void put(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// The byte shapes the documents share, in one byte order.
struct Shapes {
  Order o;
  kit::StoryWriter w{o};

  Bytes f64s(std::initializer_list<double> vs) const {
    Bytes b;
    for (const double v : vs) kit::append_f64(b, v, o);
    return b;
  }
  /// A child list as page items store it: 8 bytes, then the counted uids.
  Bytes listed(const std::vector<std::uint32_t>& uids) const {
    return kit::StoryWriter::cat({Bytes(8, 0), kit::u32_list(uids, o)});
  }
  kit::Chunk hierarchy(std::uint32_t parent, const std::vector<std::uint32_t>& children) const {
    return {0x15B, kit::StoryWriter::cat({w.u32s({parent, 0}), kit::u32_list(children, o)})};
  }
  /// A closed four-point path of `width` by `height`.
  kit::Chunk rectangle(double width, double height) const {
    Bytes path = w.u32s({1, 4});
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {0.0, height}, {width, height}, {width, 0.0}})
      path = kit::StoryWriter::cat({path, w.u32s({2}), f64s({x, y})});
    path.insert(path.end(), {0, 0});
    return {0x162B, path};
  }
  kit::AttrRecord number(std::uint32_t code, double v) const {
    return {.code = code, .parts = {{.id = 1, .data = f64s({v})}}};
  }
  kit::AttrRecord word(std::uint32_t code, std::uint32_t v) const {
    return {.code = code, .parts = {{.id = 1, .data = w.u32s({v})}}};
  }
  /// A page of 600 × 800 at `x`, `y`.
  kit::DocObject page(std::uint32_t uid, double x, double y, std::vector<kit::Chunk> more = {}) const {
    std::vector<kit::Chunk> c{{0x151, f64s({1, 0, 0, 1, x, y})}, {0x154, f64s({0, 0, 600, 800})}};
    c.insert(c.end(), more.begin(), more.end());
    return {.uid = uid, .class_id = 0x50F, .chunks = std::move(c), .placement = {}};
  }
  /// A name: a flag byte, then the string.
  Bytes name(std::u16string_view text) const { return kit::StoryWriter::cat({{0}, kit::string(text, o, 2)}); }
  Bytes units(std::u16string_view text) const {
    return kit::StoryWriter::cat(
        {w.u32s({static_cast<std::uint32_t>(text.size())}),
         kit::segments({{.latin1 = false, .units = {text.begin(), text.end()}}}, o)});
  }
};

kit::DocObject ob(std::uint32_t uid, std::uint32_t cls, std::vector<kit::Chunk> chunks) {
  return {.uid = uid, .class_id = cls, .chunks = std::move(chunks), .placement = {}};
}

kit::DocObject& object(kit::Description& d, std::uint32_t uid) {
  return *std::ranges::find(d.objects, uid, &kit::DocObject::uid);
}

std::uint32_t text_length(const std::vector<std::u16string>& paragraphs) {
  std::size_t n = 0;
  for (const auto& p : paragraphs) n += p.size() + 1;
  return static_cast<std::uint32_t>(n);
}

// The framed story's paragraphs in two character runs, one coloured and sized, one with a
// leading; beside it a story with a footnote and an anchored rectangle, and the colour.
kit::Description stories(Order o) {
  const Shapes s{o};
  const std::vector<std::u16string> paragraphs = {u"First paragraph", u"Zwei \u00fc \u65e5\u672c",
                                                  u"Third \U0001F600"};
  kit::Description d = kit::framed_description(kit::text_story(o, 0x1a0, 0x300, paragraphs), o);
  const std::uint32_t n = text_length(paragraphs);
  object(d, 0x307).chunks = {
      {0x262, s.w.block(0x203, {s.w.format(10, 0, {s.word(6913, 0x10), s.number(6915, 14)}),
                                s.w.format(n - 10, 0, {s.number(6939, 18)})})}};
  const auto noted = kit::noted_story(o, 0x1b0, 0x400);
  d.objects.insert(d.objects.end(), noted.begin(), noted.end());
  d.stories.push_back(0x1b0);
  d.objects.push_back(kit::color_object(0x10, {.name = u"Ink Red", .values = {1, 0, 0}, .model = 0}, o));
  return d;
}

// Two spreads of three pages on two layers (one locked), a master spread applied to the first
// page, margins, columns, a guide and a section, the framed story on the first page.
kit::Description pages(Order o) {
  const Shapes s{o};
  kit::Description d = kit::framed_description(kit::text_story(o, 0x1a0, 0x300, {u"On the first page"}), o);
  d.spreads = {20, 21};
  d.masters = {22};
  d.layers = {30, 31};
  d.active_layer = 30;
  d.sections = {40};
  object(d, 20).chunks = {{0x503, s.listed({50, 51})}};
  object(d, 50).chunks = {{0x302, s.w.u32s({30})}, {0x303, s.listed({60, 61, 80, 85})}};
  const kit::Chunk margins{0x51A, kit::StoryWriter::cat({s.f64s({36, 36, 48, 36}), s.w.u16(1)})};
  const kit::Chunk columns{0x528, kit::StoryWriter::cat({s.w.u32s({2}), s.f64s({0, 528, 12}), s.w.u16(1)})};
  auto& first = object(d, 60).chunks;
  first.insert(first.end(),
               {margins,
                columns,
                {0x140F, kit::StoryWriter::cat({s.w.u32s({22}), s.w.u16(0), s.f64s({1, 0, 0, 1, 0, 0})})}});
  Bytes guide = kit::StoryWriter::cat(
      {s.f64s({100}), s.w.u32s({60}), s.w.u16(1), s.f64s({5}), s.w.u32s({6}), s.w.u16(1)});
  guide.resize(52, 0);
  const std::vector<kit::DocObject> more = {
      ob(51, 0x301, {{0x302, s.w.u32s({31})}, {0x303, s.listed({})}}),
      s.page(61, 300, -400, {margins}),
      ob(85, 0x3301, {{0x3308, guide}}),
      ob(21, 0x900, {{0x503, s.listed({52})}}),
      ob(52, 0x301, {{0x302, s.w.u32s({30})}, {0x303, s.listed({63})}}),
      s.page(63, -300, -400, {columns}),
      ob(22, 0x900, {{0x503, s.listed({53})}}),
      ob(53, 0x301, {{0x302, s.w.u32s({30})}, {0x303, s.listed({64})}}),
      s.page(64, -300, -400, {margins, columns}),
      ob(30, 0x302, {kit::layer_record(u"Text", false, true, o)}),
      ob(31, 0x302, {kit::layer_record(u"Locked", true, true, o)}),
      ob(40, 0x900, {kit::section_record(u"Sec", u"", 60, 1, 0x4C15, o)}),
  };
  d.objects.insert(d.objects.end(), more.begin(), more.end());
  return d;
}

// The framed table with cell insets and a table style whose regions take cell styles based on
// each other.
kit::Description tables(Order o) {
  const Shapes s{o};
  const kit::TableWriter tw{o};
  kit::Description d = kit::framed_description(
      kit::table_story(o, 0x1a0, 0x300,
                       {.table = {}, .cells = {s.number(46635, 4), s.number(46636, 3)}, .rows = {}}),
      o);
  d.major = 11;
  object(d, 0x30B).chunks.push_back({0xB6FC, s.w.u32s({0x400})});
  auto style = [&](std::uint32_t uid, std::uint32_t cls, std::uint32_t based_on, std::u16string name,
                   bool builtin, const std::vector<kit::AttrRecord>& records) {
    const Bytes attrs =
        kit::StoryWriter::cat({s.w.u16(static_cast<std::uint16_t>(records.size())), tw.records(records)});
    return ob(
        uid, cls,
        {{0x230, kit::style_record({.based_on = based_on, .name = std::move(name), .builtin = builtin}, o)},
         {cls == 0xB63F ? 0xB667u : 0x20253u, attrs}});
  };
  d.objects.push_back(
      style(0x400, 0xB63F, 0, u"Grid", false, {s.word(0x10450, 0x410), s.word(0x10452, 0x411)}));
  d.objects.push_back(style(0x401, 0xB63F, 0, u"[No table style]", true, {s.word(0x10459, 1)}));
  d.objects.push_back(style(0x410, 0x2021A, 0x412, u"Head", false, {}));
  d.objects.push_back(style(0x411, 0x2021A, 0, u"Body", false, {s.number(46637, 5)}));
  d.objects.push_back(style(0x412, 0x2021A, 0, u"Parent", false, {s.number(46635, 9), s.number(46636, 7)}));
  return d;
}

// Beside the framed story, a frame holding an image linked to embedded data with a preview, and
// one holding a PDF graphic of its own data.
kit::Description graphics(Order o) {
  const Shapes s{o};
  kit::Description d = kit::framed_description(kit::text_story(o, 0x1a0, 0x300, {u"Beside the pictures"}), o);
  object(d, 50).chunks = {{0x302, s.w.u32s({30})}, {0x303, s.listed({60, 80, 90, 95})}};
  Bytes link = kit::StoryWriter::cat({s.w.u32s({0, 0, 101, 7, 0}), s.w.u16(1)});
  link.resize(32, 0);
  link = kit::StoryWriter::cat({link, s.units(u"stamp"), s.w.u32s({1, 2, 3, 4})});
  const std::string uri = "file:picture.png";
  const Bytes resource = kit::StoryWriter::cat({{0},
                                                s.w.u32s({static_cast<std::uint32_t>(uri.size())}),
                                                Bytes(uri.begin(), uri.end()),
                                                Bytes(8, 0),
                                                s.w.u32s({0, 102}),
                                                s.units(u"x"),
                                                Bytes(8, 0),
                                                s.w.u32s({0, 24}),
                                                s.name(u"PNG")});
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D',
                     'R',  0,   0,   0,   1,    0,    0,    0,    1, 8, 2, 0,  0,   0};
  const std::string pdf = "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n";
  const std::vector<kit::DocObject> more = {
      ob(90, 0x6201, {{0x151, s.f64s({1, 0, 0, 1, -250, 100})}, s.hierarchy(50, {91}), s.rectangle(120, 90)}),
      ob(91, 0x1702,
         {{0x151, s.f64s({1, 0, 0, 1, 0, 0})},
          s.hierarchy(90, {}),
          {0x1633, s.f64s({0, 0, 120, 90})},
          {0x8CBC, s.w.u32s({0, 0, 100})},
          {0x170D, s.w.u32s({103})}}),
      ob(100, 0x8C01, {{0x8C9B, link}}),
      ob(101, 0x8C02, {{0x8C92, resource}}),
      ob(102, 0x129, {{1, png}}),
      ob(103, 0x1708, {{0x119, s.w.u32s({104})}}),
      ob(104, 0x129, {{1, Bytes(48, 0x7F)}}),
      ob(95, 0x6201, {{0x151, s.f64s({1, 0, 0, 1, 50, 250})}, s.hierarchy(50, {96}), s.rectangle(100, 100)}),
      ob(96, 0x2501,
         {{0x151, s.f64s({0.5, 0, 0, 0.5, 0, 0})},
          s.hierarchy(95, {}),
          {0x1633, s.f64s({0, 0, 200, 200})},
          {0x2521, s.w.u32s({105})}}),
      ob(105, 0x129, {{1, Bytes(pdf.begin(), pdf.end())}}),
  };
  d.objects.insert(d.objects.end(), more.begin(), more.end());
  return d;
}

// The kit's swatches (colours, a tint, a gradient) with an ink, a colour group and its order, an
// XML tag and an article, the story's text in the spot colour.
kit::Description swatches(Order o) {
  const Shapes s{o};
  kit::Description d = kit::swatch_description(o);
  object(d, 0x307).chunks = {{0x262, s.w.block(0x203, {s.w.format(9, 0, {s.word(6913, 0x11)})})}};
  d.root_chunks.push_back({0x21B03, kit::u32_list({0x90}, o)});
  d.objects.insert(
      d.objects.end(),
      {kit::ink_object(0x50, {.name = u"Process Cyan", .builtin = true}, o),
       kit::ink_object(0x51, {.name = u"Ocean", .density = 0.9, .trap_order = 5}, o),
       kit::color_group_object(0x60, u"Brand", {0x10, 0x20}, o), kit::color_group_order(0x61, {0x60}, o),
       kit::xml_tag_object(0x70, u"Root", std::nullopt, o),
       kit::article_object(0x90, u"Lead", std::vector<std::uint32_t>{0x10}, o)});
  return d;
}

struct Named {
  const char* name;
  kit::Description (*make)(Order);
};
constexpr Named k_documents[] = {{"pages", pages},
                                 {"stories", stories},
                                 {"tables", tables},
                                 {"graphics", graphics},
                                 {"swatches", swatches}};

/// The structured target's input for the objects of a kit file, as its database lists them, and
/// what its tables cannot say.
std::pair<Bytes, std::vector<std::string>> structured(const database::Database& db, Order o) {
  Bytes b = {static_cast<std::uint8_t>(o == Order::big ? 1 : 0)};
  std::vector<std::string> lost;
  std::size_t objects = 0;
  auto index_of = [](std::span<const std::uint32_t> table, std::uint32_t v) {
    return static_cast<std::size_t>(std::ranges::find(table, v) - table.begin());
  };
  auto hex = [](std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return std::string(text);
  };
  std::optional<std::uint32_t> last;
  for (const auto& e : db.objects()) {
    if (e.w1 == last) continue;
    last = e.w1;
    auto got = db.get(e.w1);
    if (!got || !*got || e.w1 > 0xFFFF || ++objects > 64) {
      lost.push_back("object " + hex(e.w1));
      continue;
    }
    // An index from 0xF0 on is no class.
    std::size_t cls = 0xF0;
    if (const auto id = db.class_of(e.w1)) {
      if (const std::size_t at = index_of(k_classes, *id); at < std::size(k_classes)) cls = at;
      else lost.push_back("class " + hex(*id) + " of " + hex(e.w1));
    }
    std::vector<std::pair<std::size_t, std::span<const std::uint8_t>>> kept;
    for (const auto& ch : (*got)->chunks()) {
      const std::size_t t = index_of(k_tags, ch.tag);
      if (t == std::size(k_tags) || t > 510 || ch.data.size() >= 4096 || kept.size() == 7)
        lost.push_back("chunk " + hex(ch.tag) + " of " + hex(e.w1));
      else
        kept.emplace_back(t, ch.data);
    }
    b.insert(b.end(), {static_cast<std::uint8_t>(e.w1 >> 8), static_cast<std::uint8_t>(e.w1),
                       static_cast<std::uint8_t>(cls), static_cast<std::uint8_t>(kept.size())});
    for (const auto& [t, data] : kept) {
      if (t >= 255)
        b.insert(b.end(), {std::uint8_t{255}, static_cast<std::uint8_t>(t - 255)});
      else
        b.push_back(static_cast<std::uint8_t>(t));
      b.insert(b.end(),
               {static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size())});
      b.insert(b.end(), data.begin(), data.end());
    }
  }
  return {b, lost};
}

// The cursor target's input: the encoding byte (order, marker 2), eight read codes, the data.
Bytes cursor_input(Order o, std::initializer_list<std::uint8_t> ops, std::span<const std::uint8_t> data) {
  Bytes b = {static_cast<std::uint8_t>((o == Order::big ? 1 : 0) | 2)};
  b.insert(b.end(), ops);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

}  // namespace

bool write_document_seeds(const std::string& dir) {
  bool ok = true;
  for (const Named& doc : k_documents) {
    for (const Order o : {Order::little, Order::big}) {
      const std::string name = std::string("document-") + doc.name + (o == Order::big ? "-big" : "-little");
      kit::Description d = doc.make(o);
      // On record pages, many objects to a page, the file stays small enough to mutate quickly.
      for (kit::DocObject& ob : d.objects) {
        const std::size_t size = kit::chunks(ob.chunks, o).size();
        ob.placement = {.records = true, .segment = kit::k_max_data_segment, .chains = {}};
        for (std::size_t at = 0; at < size || at == 0; at += 2048)
          ob.placement.chains.push_back({std::min<std::size_t>(2048, size - at)});
      }
      const Bytes file = kit::document(d).bytes;
      for (const char* corpus : {"container", "read_model", "convert"})
        put(dir + "/" + corpus + "/" + name + ".indd", file);
      auto c = container::Container::parse(file);
      auto db = c ? c->database() : Result<database::Database>(std::unexpected(c.error()));
      auto model = read_model(file);
      if (!db || !model) {
        std::fprintf(stderr, "%s: does not read: %s\n", name.c_str(),
                     (!db ? db.error() : model.error()).text().c_str());
        ok = false;
        continue;
      }
      std::size_t items = 0;
      for (const auto& s : model->spreads) items += s.items.size();
      std::printf(
          "%s: %zu bytes, %zu objects; %zu spreads, %zu masters, %zu items, %zu stories, %zu colours, %zu "
          "warnings\n",
          name.c_str(), file.size(), db->objects().size(), model->spreads.size(),
          model->master_spreads.size(), items, model->stories.size(), model->colors.size(),
          model->warnings.size());
      for (const std::string& w : model->warnings) std::printf("  %s\n", w.c_str());
      const auto [input, lost] = structured(*db, o);
      for (const std::string& what : lost) {
        std::fprintf(stderr, "%s: %s has no structured form\n", name.c_str(), what.c_str());
        ok = false;
      }
      put(dir + "/structured/" + name, input);
      // The root's lists, and the largest object, whose chunks hold the names, strings and runs.
      const database::Entry* largest = nullptr;
      std::size_t largest_size = 0;
      for (const auto& e : db->objects())
        if (auto got = db->get(e.w1); got && *got && (*got)->data().size() > largest_size) {
          largest = &e;
          largest_size = (*got)->data().size();
        }
      if (auto root = db->get(1); root && *root)
        put(dir + "/cursor/" + name + "-root", cursor_input(o, {2, 2, 10, 2, 2, 10, 2, 2}, (*root)->data()));
      if (largest != nullptr)
        if (auto got = db->get(largest->w1); got && *got)
          put(dir + "/cursor/" + name + "-largest",
              cursor_input(o, {2, 2, 8, 7, 9, 10, 3, 1}, (*got)->data()));
    }
  }
  // The attribute lists the documents hold: a run's colour, size and leading, cell insets, row and
  // column sizes, in the three forms (the form byte: order, marker 2, form) in both orders.
  for (const Order o : {Order::little, Order::big}) {
    const Shapes s{o};
    const std::pair<const char*, std::vector<kit::AttrRecord>> lists[] = {
        {"run", {s.word(6913, 0x10), s.number(6915, 14), s.number(6939, 18)}},
        {"cell", {s.number(46635, 4), s.number(46636, 3), s.number(46637, 5)}},
        {"rows", {s.number(0xB60C, 20), s.number(0xB60D, 50)}},
    };
    for (const auto& [what, records] : lists) {
      for (std::uint8_t form = 0; form < 3; ++form) {
        Bytes b = {static_cast<std::uint8_t>((o == Order::big ? 1 : 0) | 2 | form << 2)};
        const Bytes list = kit::attr_list(records, o, form == 1);
        b.insert(b.end(), list.begin(), list.end());
        put(dir + "/attrs/" + what + "-" + std::to_string(form) + (o == Order::big ? "-big" : "-little"), b);
      }
    }
  }
  return ok;
}

}  // namespace vt::indd::fuzz
