// parse_page_range and Standard::parse on arbitrary text. The first two bytes are the page count.
// A list holds each page once and below the count; a refusal keeps the caller's text whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "pdf/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint32_t count = std::uint32_t(data[0]) | (std::uint32_t(data[1]) << 8);
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  auto pages = vt::pdf::parse_page_range(text, count);
  if (pages) {
    std::vector<bool> seen(count, false);
    for (auto p : *pages) {
      if (p >= count || seen[p]) std::abort();
      seen[p] = true;
    }
  } else {
    const auto& e = pages.error();
    if (e.kind == vt::pdf::PdfErrorKind::bad_page_range && e.detail != text) std::abort();
    if (e.kind == vt::pdf::PdfErrorKind::page_does_not_exist && e.page <= count) std::abort();
    if (e.kind != vt::pdf::PdfErrorKind::bad_page_range &&
        e.kind != vt::pdf::PdfErrorKind::page_does_not_exist) {
      std::abort();
    }
  }
  if (auto s = vt::pdf::Standard::parse(text)) {
    if (s->kind() > vt::pdf::Standard::pdf_a2b) std::abort();
  }
  return 0;
}
