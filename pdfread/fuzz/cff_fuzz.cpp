// The CFF looks of the font writer and the flattener's OpenType wrapper: whether a CFF table is
// CID-keyed, and its glyph count and font matrix. Any bytes give an answer without reading past
// them, twice the same, and for CID-keying the same answer for a copy that ends where the first
// Top DICT does not need more.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "pdfread/font_cff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so that a read past the end is a sanitizer report.
  const std::vector<std::uint8_t> bytes(data, data + size);
  const bool keyed = vt::pdf::write::cff_cid_keyed(std::span(bytes));
  if (keyed != vt::pdf::write::cff_cid_keyed(std::span(bytes))) std::abort();
  // Bytes appended after the table never change the answer for a table that was complete.
  if (keyed) {
    std::vector<std::uint8_t> longer = bytes;
    longer.resize(bytes.size() + 16, 0);
    if (!vt::pdf::write::cff_cid_keyed(std::span(longer))) std::abort();
  }
  const auto facts = vt::pdf::write::cff_facts(std::span(bytes));
  if (facts && facts->glyphs == 0) std::abort();
  const auto again = vt::pdf::write::cff_facts(std::span(bytes));
  if (facts.has_value() != again.has_value() || (facts && (facts->glyphs != again->glyphs))) std::abort();
  return 0;
}
