#pragma once
// Font files built from tables for the catalogue tests: single faces and collections.

#include <cstdint>
#include <vector>

#include "fonts/group.h"
#include "fonts/sfnt.h"
#include "fonts/tests/test_fonts.h"

namespace vt::fonts::testing {

using ByteVector = std::vector<std::byte>;

inline void put_u32(ByteVector& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::byte(v >> (24 - 8 * i));
}
inline void append_u32(ByteVector& b, std::uint32_t v) {
  b.resize(b.size() + 4);
  put_u32(b, b.size() - 4, v);
}

/// The named tables of a font file as they are stored.
inline ByteVector table_of(const std::string& path, const char (&tag)[5]) {
  auto data = FontData::shared(read_file(path));
  auto font = FontTables::open(data, 0);
  EXPECT_TRUE(font) << path;
  auto bytes = font ? font->table(sfnt::make_tag(tag)) : std::span<const std::byte>();
  return ByteVector(bytes.begin(), bytes.end());
}

/// A single-face file of the given tables.
inline ByteVector sfnt_of(const std::vector<std::pair<std::uint32_t, ByteVector>>& tables) {
  std::vector<group::TableBytes> list;
  for (const auto& [tag, bytes] : tables) list.push_back({tag, bytes});
  auto out = group::sfnt(list);
  EXPECT_TRUE(out);
  return out.value_or(ByteVector{});
}

/// A collection whose header claims `claimed` faces, face i being faces[i % faces.size()]; the
/// faces' table offsets are moved to where each face lands in the file.
inline ByteVector collection_of(const std::vector<ByteVector>& faces, std::uint32_t claimed) {
  ByteVector out{std::byte('t'), std::byte('t'), std::byte('c'), std::byte('f')};
  append_u32(out, 0x00010000);
  append_u32(out, claimed);
  out.resize(12 + 4 * std::size_t(claimed));
  std::vector<std::uint32_t> starts;
  for (const auto& face : faces) {
    const std::uint32_t base = std::uint32_t(out.size());
    starts.push_back(base);
    ByteVector moved = face;
    const std::uint16_t n = sfnt::Reader(moved).u16(4).value_or(0);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = 12 + 16 * i + 8;
      put_u32(moved, at, *sfnt::Reader(moved).u32(at) + base);
    }
    out.insert(out.end(), moved.begin(), moved.end());
  }
  for (std::uint32_t i = 0; i < claimed; ++i) put_u32(out, 12 + 4 * std::size_t(i), starts[i % starts.size()]);
  return out;
}

}  // namespace vt::fonts::testing
