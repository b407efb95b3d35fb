#pragma once
// Story objects for kit documents: strand lists, strand blocks and their run records (text,
// formatting, markers, ownership), in one byte order. Header only, from the byte layout alone.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "indd/tests/kit/kit.h"

namespace vt::indd::kit {

// Writes in one byte order, as a story's objects all are.
struct StoryWriter {
  Order o;
  Bytes u32s(std::initializer_list<std::uint32_t> v) const {
    Bytes b;
    for (const std::uint32_t x : v) append32(b, x, o);
    return b;
  }
  static Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  Bytes u16(std::uint16_t v) const {
    Bytes b;
    kit::append16(b, v, o);
    return b;
  }
  // A run record: its length, then the run length in characters and the kind's fields.
  Bytes record(std::uint32_t chars, const Bytes& body) const {
    const Bytes inner = cat({u32s({chars}), body});
    return cat({u32s({static_cast<std::uint32_t>(inner.size())}), inner});
  }
  Bytes text(std::u16string_view units, std::uint32_t chars) const {
    kit::Segment s{.latin1 = false, .units = {units.begin(), units.end()}};
    return record(chars, kit::segments({s}, o));
  }
  Bytes format(std::uint32_t chars, std::uint32_t style, const std::vector<kit::AttrRecord>& attrs) const {
    const Bytes list = kit::attr_list(attrs, o);
    return record(chars, cat({u32s({style}), u16(static_cast<std::uint16_t>(attrs.size())), Bytes(list.begin() + 4, list.end())}));
  }
  Bytes markers(std::uint32_t chars, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& list) const {
    Bytes b = u16(static_cast<std::uint16_t>(list.size()));
    for (const auto& [kind, uid] : list) b = cat({b, u32s({kind, uid})});
    return record(chars, b);
  }
  Bytes owner(std::uint32_t chars, std::uint32_t uid, std::uint32_t sub = 0) const { return record(chars, u32s({uid, sub})); }
  // Chunk 0x262 of a block.
  Bytes block(std::uint32_t kind, const std::vector<Bytes>& records) const {
    Bytes b = cat({u32s({kind, 0}), u16(static_cast<std::uint16_t>(records.size()))});
    for (const Bytes& r : records) b = cat({b, r});
    return b;
  }
  // Chunk 0x261 of a strand: (length in characters, block uid) per block.
  Bytes blocks(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& list) const {
    Bytes b = u16(static_cast<std::uint16_t>(list.size()));
    for (const auto& [length, uid] : list) b = cat({b, u32s({length, uid})});
    return b;
  }
  // Chunk 0x223 of a story.
  Bytes strands(std::uint32_t first, std::vector<std::uint32_t> rest) const {
    Bytes b = cat({Bytes(6, 0), u32s({first}), u32s({static_cast<std::uint32_t>(rest.size())})});
    for (const std::uint32_t u : rest) b = cat({b, u32s({u})});
    return b;
  }
};

}  // namespace vt::indd::kit
