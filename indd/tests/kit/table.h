#pragma once
// Table objects for kit documents: the table's header, row and column groups, the cell strand and
// its grid records (cell formats, slot values, slot records), in one byte order. Header only, from
// the byte layout alone.

#include <cstdint>
#include <optional>
#include <vector>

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

}  // namespace vt::indd::kit
