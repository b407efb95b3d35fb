// The PDF/X-4 completion and header check on arbitrary bytes: the update keeps the input as its
// first bytes and ends with a trailer pointing back to the input's last cross-reference, its
// object holds the metadata date and version id, and the header check answers without faults.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace x = vt::pdf::pdfx;
  const std::span<const std::uint8_t> in(data, size);
  const auto version = x::version_finding(in);
  check(!version || *version == "the PDF version must be 1.6 or lower", "the one version finding");
  const auto out = x::make_pdfx4(in, std::int64_t(size) * 977);
  if (!out) return 0;
  check(out->size() > size && std::equal(in.begin(), in.end(), out->begin()), "input kept in front");
  const std::string_view text(reinterpret_cast<const char*>(out->data()), out->size());
  check(text.ends_with("%%EOF\n") && text.find("/Prev ", size) != std::string_view::npos, "trailer appended");
  const std::string_view added = text.substr(size);
  check(added.find("<xmp:MetadataDate>") != std::string_view::npos, "date added");
  check(added.find("<xmpMM:VersionID>1</xmpMM:VersionID>") != std::string_view::npos, "version id added");
  check(x::version_finding(*out) == version, "the header kept");
  return 0;
}
