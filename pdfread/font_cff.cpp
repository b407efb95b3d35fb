#include "pdfread/font_cff.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace vt::pdf::write {

namespace {

/// The INDEX at `at`: where its offsets and data begin and where the next structure begins.
struct Index {
  std::size_t count = 0, table = 0, size = 0, data = 0, end = 0;
  /// Offset `i` (0 … count) as stored; the caller checked that the table lies inside the data.
  [[nodiscard]] std::size_t offset(std::span<const std::uint8_t> d, std::size_t i) const {
    std::size_t v = 0;
    for (std::size_t k = 0; k < size; ++k) v = v << 8 | d[table + i * size + k];
    return v;
  }
};
std::optional<Index> read_index(std::span<const std::uint8_t> d, std::size_t at) {
  if (at + 2 > d.size()) return std::nullopt;
  Index ix;
  ix.count = std::size_t(d[at]) << 8 | d[at + 1];
  if (ix.count == 0) {
    ix.end = at + 2;
    return ix;
  }
  if (at + 3 > d.size()) return std::nullopt;
  ix.size = d[at + 2];
  if (ix.size < 1 || ix.size > 4) return std::nullopt;
  ix.table = at + 3;
  if (ix.table + (ix.count + 1) * ix.size > d.size()) return std::nullopt;
  ix.data = ix.table + (ix.count + 1) * ix.size - 1;
  ix.end = ix.data + ix.offset(d, ix.count);
  if (ix.end > d.size()) return std::nullopt;
  return ix;
}

}  // namespace

bool cff_cid_keyed(std::span<const std::uint8_t> d) noexcept {
  if (d.size() < 4) return false;
  auto names = read_index(d, d[2]);
  if (!names) return false;
  auto top = read_index(d, names->end);
  if (!top || top->count == 0) return false;
  // Only the last offset of an INDEX was checked against the data: the first dictionary's end is
  // held to it here.
  const std::size_t start = top->data + top->offset(d, 0);
  const std::size_t end = std::min(top->data + top->offset(d, 1), d.size());
  for (std::size_t i = start; i < end;) {
    const std::uint8_t b = d[i];
    if (b == 12) {
      if (i + 1 < end && d[i + 1] == 30) return true;
      i += 2;
    } else if (b <= 21) {
      ++i;
    } else if (b == 28) {
      i += 3;
    } else if (b == 29) {
      i += 5;
    } else if (b == 30) {
      for (++i; i < end; ++i)
        if ((d[i] & 0x0f) == 0x0f || (d[i] >> 4) == 0x0f) break;
      ++i;
    } else if (b >= 247 && b <= 254) {
      i += 2;
    } else {
      ++i;
    }
  }
  return false;
}

}  // namespace vt::pdf::write
