#pragma once
// Table objects for kit documents: the table's header, row and column groups, the cell strand and
// its grid records (cell formats, slot values, slot records), in one byte order. Header only, from
// the byte layout alone.

#include <cstdint>
#include <optional>
#include <vector>

#include "indd/tests/kit/document.h"
#include "indd/tests/kit/story.h"

namespace vt::indd::kit {

struct TableWriter {
  Order o;
  StoryWriter w{o};

  // Records only, without the list's count.
  Bytes records(const std::vector<AttrRecord>& attrs) const {
    const Bytes list = attr_list(attrs, o);
    return Bytes(list.begin() + 4, list.end());
  }
  // Chunk 0xB608.
  Bytes header(std::uint32_t rows, std::uint32_t columns, std::uint32_t header_rows = 0, std::uint32_t footer_rows = 0) const {
    return w.u32s({rows, columns, header_rows, footer_rows});
  }
  // Row or column groups: (count, attributes) per group.
  Bytes groups(const std::vector<std::pair<std::uint32_t, std::vector<AttrRecord>>>& list) const {
    Bytes b = w.u32s({static_cast<std::uint32_t>(list.size())});
    for (const auto& [n, attrs] : list)
      b = StoryWriter::cat({b, w.u32s({n}), w.u16(0), w.u16(static_cast<std::uint16_t>(attrs.size())), records(attrs),
                            Bytes(8, 0)});
    return b;
  }
  // Chunk 0xB6FB: (uid, class) pairs.
  Bytes strands(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& list) const {
    Bytes b = w.u32s({static_cast<std::uint32_t>(list.size())});
    for (const auto& [uid, cls] : list) b = StoryWriter::cat({b, w.u32s({uid, cls})});
    return b;
  }
  struct Format {
    std::uint32_t repeat = 1;
    std::vector<AttrRecord> attrs;
    std::uint32_t priority = 0, style = 0;
  };
  // One slot's record: an anchor with a layout width, a graphic anchor, or anything else.
  struct Slot {
    enum class Kind : std::uint8_t { text, graphic, covered } kind = Kind::covered;
    std::optional<double> width;
    std::uint32_t graphic_item = 0;
  };
  Bytes layout(double width) const {
    Bytes b = StoryWriter::cat({w.u32s({0, 1, 0}), Bytes(16, 0)});
    append_f64(b, width, o);
    return b;
  }
  Bytes item(const Bytes& data) const { return StoryWriter::cat({w.u32s({0}), w.u16(static_cast<std::uint16_t>(data.size())), data}); }
  Bytes slot(const Slot& s) const {
    Bytes body;
    std::uint32_t code = 0xB667;
    if (s.kind == Slot::Kind::text) {
      code = 0xB666;
      body = s.width ? StoryWriter::cat({w.u16(2), item({}), item(layout(*s.width))}) : w.u16(0);
    } else if (s.kind == Slot::Kind::graphic) {
      code = 0x10469;
      Bytes first(70, 0);
      first = StoryWriter::cat({first, w.u32s({s.graphic_item})});
      body = StoryWriter::cat({w.u16(1), item(first)});
    }
    return StoryWriter::cat({w.u32s({code}), w.u16(static_cast<std::uint16_t>(body.size())), body});
  }
  // One grid record: the formats, the rows' slot values, and each row's slot records.
  Bytes grid(const std::vector<Format>& formats, const std::vector<std::vector<std::uint32_t>>& values,
             const std::vector<std::vector<Slot>>& slots) const {
    Bytes b = w.u32s({static_cast<std::uint32_t>(formats.size())});
    for (const Format& f : formats) {
      b = StoryWriter::cat({b, w.u32s({f.repeat}), w.u16(f.attrs.empty() ? 0 : 1)});
      if (!f.attrs.empty()) b = StoryWriter::cat({b, w.u16(static_cast<std::uint16_t>(f.attrs.size())), records(f.attrs)});
      b = StoryWriter::cat({b, w.u32s({f.priority, f.style})});
    }
    b = StoryWriter::cat({b, w.u32s({static_cast<std::uint32_t>(values.size())})});
    for (const auto& row : values) {
      b = StoryWriter::cat({b, w.u32s({static_cast<std::uint32_t>(row.size())})});
      for (const std::uint32_t v : row) b = StoryWriter::cat({b, w.u32s({v})});
    }
    b = StoryWriter::cat({b, w.u32s({static_cast<std::uint32_t>(slots.size())})});
    for (const auto& row : slots) {
      b = StoryWriter::cat({b, w.u16(static_cast<std::uint16_t>(row.size()))});
      for (const Slot& s : row) b = StoryWriter::cat({b, slot(s)});
    }
    return b;
  }
  // Chunk 0x262 of a cell block: 8 bytes, then the counted, length-prefixed grid records.
  Bytes block(const std::vector<Bytes>& grids) const {
    Bytes b = StoryWriter::cat({Bytes(8, 0), w.u16(static_cast<std::uint16_t>(grids.size()))});
    for (const Bytes& g : grids) b = StoryWriter::cat({b, w.u32s({static_cast<std::uint32_t>(g.size())}), g});
    return b;
  }
};

/// Attribute lists of `table_story`'s table (chunk 0xB668), of its one cell format (every
/// cell's), and of its one row group (both rows', after the row height).
struct TableAttrs {
  std::vector<AttrRecord> table, cells, rows;
};

/// The story `uid` "Table:", the table's mark (U+0016), a return, then the texts of its 2 × 3
/// cells: the header row "H1", "H2", "H3" and the body row "Wide" (spanning two columns of 50 by
/// its layout width) and "End". Its strands, blocks, marker, table and cell strand take the uids
/// from `first` on (fourteen of them).
inline std::vector<DocObject> table_story(Order o, std::uint32_t uid, std::uint32_t first, const TableAttrs& attrs = {}) {
  const StoryWriter w{o};
  const TableWriter tw{o};
  const std::uint32_t marker = first + 10, table = first + 11, strand = first + 12, block = first + 13;
  const std::u16string text = u"Table:\x16\rH1H2H3WideEnd";
  const auto n = static_cast<std::uint32_t>(text.size());
  auto ob = [](std::uint32_t id, std::uint32_t cls, std::vector<Chunk> chunks) {
    return DocObject{.uid = id, .class_id = cls, .chunks = std::move(chunks), .placement = {}};
  };
  auto f64_record = [o](std::uint32_t code, double v) {
    Bytes b;
    append_f64(b, v, o);
    return AttrRecord{.code = code, .parts = {{.id = 1, .data = b}}};
  };
  using Slot = TableWriter::Slot;
  const Slot anchor{.kind = Slot::Kind::text, .width = std::nullopt, .graphic_item = 0};
  const Slot wide{.kind = Slot::Kind::text, .width = 96.0, .graphic_item = 0};
  const Slot covered{};
  const Bytes grid = tw.grid({{.repeat = 3, .attrs = attrs.cells, .priority = 0, .style = 0}}, {{1000, 1001, 1002}, {1003, 0, 1004}},
                             {{anchor, anchor, anchor}, {wide, covered, anchor}});
  // Paragraphs: the main text's, then one per cell.
  std::vector<Bytes> paragraphs = {w.format(8, 0, {})};
  for (const std::uint32_t length : {2u, 2u, 2u, 4u, 3u}) paragraphs.push_back(w.format(length, 0, {}));
  std::vector<AttrRecord> rows = {f64_record(0xB60C, 20)};
  rows.insert(rows.end(), attrs.rows.begin(), attrs.rows.end());
  std::vector<Chunk> table_chunks = {{0xB608, tw.header(2, 3, 1, 0)},
                                     {0xB6FB, tw.strands({{strand, 0xB606}})},
                                     {0xB617, tw.groups({{3, {f64_record(0xB60D, 50)}}})},
                                     {0xB616, tw.groups({{2, rows}})}};
  if (!attrs.table.empty())
    table_chunks.push_back({0xB668, StoryWriter::cat({w.u16(static_cast<std::uint16_t>(attrs.table.size())), tw.records(attrs.table)})});
  return {
      ob(uid, k_story_class, {{0x223, w.strands(first, {first + 1, first + 2, first + 3, first + 4})}}),
      ob(first, 0x2B0, {{0x261, w.blocks({{n, first + 5}})}}),
      ob(first + 5, 0x2B1, {{0x262, w.block(0x202, {w.text(text, n)})}}),
      ob(first + 1, 0x2B0, {{0x261, w.blocks({{n, first + 6}})}}),
      ob(first + 6, 0x2B1, {{0x262, w.block(0x204, paragraphs)}}),
      ob(first + 2, 0x2B0, {{0x261, w.blocks({{n, first + 7}})}}),
      ob(first + 7, 0x2B1, {{0x262, w.block(0x203, {w.format(n, 0, {})})}}),
      ob(first + 3, 0x2B0, {{0x261, w.blocks({{n, first + 8}})}}),
      ob(first + 8, 0x2B1, {{0x262, w.block(0x209, {w.markers(6, {}), w.markers(1, {{0xB651, marker}}), w.markers(n - 7, {})})}}),
      ob(first + 4, 0x2B0, {{0x261, w.blocks({{n, first + 9}})}}),
      ob(first + 9, 0x2B1,
         {{0x262, w.block(0x2A4, {w.owner(8, uid), w.owner(2, table, 1000), w.owner(2, table, 1001), w.owner(2, table, 1002),
                                  w.owner(4, table, 1003), w.owner(3, table, 1004)})}}),
      ob(marker, 0xB651, {{0xB67D, w.u32s({table})}}),
      ob(table, 0xB608, std::move(table_chunks)),
      ob(strand, 0xB606, {{0x261, w.blocks({{0, block}})}}),
      ob(block, 0x2B1, {{0x262, tw.block({grid})}}),
  };
}

}  // namespace vt::indd::kit
