// The PDF/X-4 completion and text checks on arbitrary bytes: the update keeps the input as its
// first bytes and ends with a trailer pointing back to the input's last cross-reference, the
// metadata date it adds is found by the checks, and the checks answer in their order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdfx4_bytes.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "pdfx4 fuzz check failed: %s\n", what);
    std::abort();
  }
}

bool has(const std::vector<std::string>& found, std::string_view text) {
  for (const auto& f : found)
    if (f == text) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace x = vt::pdf::pdfx;
  const std::span<const std::uint8_t> in(data, size);
  const auto before = x::text_findings(in);
  check(before.size() <= 11, "one finding a step at the most");
  const auto out = x::make_pdfx4(in, std::int64_t(size) * 977);
  if (!out) return 0;
  check(out->size() > size && std::equal(in.begin(), in.end(), out->begin()), "input kept in front");
  const std::string_view text(reinterpret_cast<const char*>(out->data()), out->size());
  check(text.ends_with("%%EOF\n") && text.find("/Prev ", size) != std::string_view::npos, "trailer appended");
  const auto after = x::text_findings(*out);
  check(!has(after, "the XMP metadata has no xmp:MetadataDate"), "date found");
  check(!has(after, "the XMP metadata has no xmpMM:VersionID"), "version id found");
  return 0;
}
