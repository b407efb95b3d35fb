/*
 * Finds a CFF table's first Top DICT and reads from it the glyph count, the font matrix and
 * whether the font is CID-keyed. Both entry points go through first_top_dict, which steps over the
 * header and the Name INDEX with read_index and returns the dictionary's bounds. cff_facts decodes
 * operands onto a list that the next operator consumes, then follows the CharStrings offset to the
 * count stored there. cff_cid_keyed only measures operands to get from one operator to the next.
 */
#include "pdfread/font_cff.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace vt::pdf::write {

namespace {

/// The INDEX at `at`: where its offsets and data begin and where the next structure begins.
struct Index {
  std::size_t count = 0, table = 0, size = 0, data = 0, end = 0;
  /// Offset `i` (0 … count) as stored; the caller checked that the table lies inside the data.
  [[nodiscard]] std::size_t offset(std::span<const std::uint8_t> d, std::size_t i) const {
    std::size_t v = 0;
    // Big-endian, size bytes each: with size 2 the bytes 01 2C give 300.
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
  // Offsets count from 1, so data is the byte before the first object. With at 4, one object and
  // one-byte offsets 1 and 6, the table is at 7, data is 8, the object fills bytes 9 to 13 and end
  // is 14.
  ix.data = ix.table + (ix.count + 1) * ix.size - 1;
  ix.end = ix.data + ix.offset(d, ix.count);
  if (ix.end > d.size()) return std::nullopt;
  return ix;
}

/// The first Top DICT's bounds; none when the structures before it do not fit the table.
std::optional<std::pair<std::size_t, std::size_t>> first_top_dict(std::span<const std::uint8_t> d) {
  if (d.size() < 4) return std::nullopt;
  auto names = read_index(d, d[2]);
  if (!names) return std::nullopt;
  auto top = read_index(d, names->end);
  if (!top || top->count == 0) return std::nullopt;
  // Only the last offset of an INDEX was checked against the data: the first dictionary's end is
  // held to it here.
  const std::size_t start = top->data + top->offset(d, 0);
  const std::size_t end = std::min(top->data + top->offset(d, 1), d.size());
  if (start > end) return std::nullopt;
  return std::pair{start, end};
}

/// A real operand (nibbles after byte 30) from `i`; moves `i` past it.
double read_real(std::span<const std::uint8_t> d, std::size_t& i, std::size_t end) {
  std::string text;
  for (; i < end; ++i) {
    for (const int nib : {d[i] >> 4, d[i] & 0x0f}) {
      if (nib == 0x0f) {
        // The byte with the end nibble is used up whole, even when that is its high half. Bytes 0A
        // 5F read as 0.5.
        ++i;
        return text.size() > 64 ? 0 : std::strtod(text.c_str(), nullptr);
      }
      // Text past 64 characters is no longer kept and the number reads as 0, but the nibbles are
      // still walked so that parsing resumes behind the operand.
      if (text.size() > 64) continue;
      if (nib <= 9) text += char('0' + nib);
      else if (nib == 0xa) text += '.';
      else if (nib == 0xb) text += 'E';
      else if (nib == 0xc) text += "E-";
      else if (nib == 0xe) text += '-';
    }
  }
  return 0;
}

}  // namespace

std::optional<CffFacts> cff_facts(std::span<const std::uint8_t> d) noexcept {
  try {
    if (d.size() < 4 || d[0] != 1) return std::nullopt;
    const auto dict = first_top_dict(d);
    if (!dict) return std::nullopt;
    CffFacts facts;
    std::optional<std::size_t> charstrings;
    std::vector<double> operands;
    for (std::size_t i = dict->first; i < dict->second;) {
      const std::uint8_t b = d[i];
      if (b <= 21) {
        int op = b;
        if (b == 12) {
          if (i + 1 >= dict->second) break;
          // Two-byte operators become 1200 plus the second byte, so 12 7 is 1207 and cannot meet a
          // one-byte operator.
          op = 1200 + d[i + 1];
          i += 2;
        } else {
          ++i;
        }
        // The range is checked on the double, before the cast, since converting a value that
        // size_t cannot hold is undefined.
        if (op == 17 && !operands.empty() && operands.back() >= 0 && operands.back() < double(d.size()))
          charstrings = std::size_t(operands.back());
        if (op == 1207 && operands.size() >= 6)
          std::copy(operands.end() - 6, operands.end(), facts.matrix.begin());
        operands.clear();
        continue;
      }
      double v = 0;
      if (b == 28) {
        if (i + 3 > dict->second) break;
        v = std::int16_t(d[i + 1] << 8 | d[i + 2]);
        i += 3;
      } else if (b == 29) {
        if (i + 5 > dict->second) break;
        v = std::int32_t(std::uint32_t(d[i + 1]) << 24 | std::uint32_t(d[i + 2]) << 16 | std::uint32_t(d[i + 3]) << 8 |
                         d[i + 4]);
        i += 5;
      } else if (b == 30) {
        ++i;
        v = read_real(d, i, dict->second);
      } else if (b >= 32 && b <= 246) {
        v = int(b) - 139;
        ++i;
      } else if (b >= 247 && b <= 250) {
        if (i + 2 > dict->second) break;
        // 247 0 gives 108, the first value past the one-byte range of −107 to 107, and 250 255
        // gives 1131; the branch below mirrors this for negative numbers.
        v = (int(b) - 247) * 256 + d[i + 1] + 108;
        i += 2;
      } else if (b >= 251 && b <= 254) {
        if (i + 2 > dict->second) break;
        v = -(int(b) - 251) * 256 - d[i + 1] - 108;
        i += 2;
      } else {
        ++i;
        continue;
      }
      // The format allows 48 operands; more is malformed.
      if (operands.size() >= 48) return std::nullopt;
      operands.push_back(v);
    }
    if (!charstrings || *charstrings + 2 > d.size()) return std::nullopt;
    facts.glyphs = std::uint32_t(d[*charstrings]) << 8 | d[*charstrings + 1];
    if (facts.glyphs == 0) return std::nullopt;
    return facts;
  } catch (...) {
    return std::nullopt;
  }
}

bool cff_cid_keyed(std::span<const std::uint8_t> d) noexcept {
  const auto dict = first_top_dict(d);
  if (!dict) return false;
  const auto [start, end] = *dict;
  // Operands are skipped by their full length, so a 12 or 30 inside a number is not taken for an
  // operator.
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
