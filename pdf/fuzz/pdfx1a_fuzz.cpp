// PDF/X-1a's text readers on arbitrary bytes: a layout that reads is written back with the
// information object replaced and one object removed, and the result reads again with the same
// trailer, the other objects' bodies unchanged and a table of twenty bytes a number; the XMP
// identification and the header test answer without faults.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdfx1a_bytes.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "pdfx1a fuzz check failed: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace x = vt::pdf::pdfx1a;
  const std::span<const std::uint8_t> in(data, size);
  const auto version = x::version_warning(in);
  check(!version || *version == "the PDF version must be 1.4 or lower", "the one version warning");
  if (auto xmp = x::xmp_with_conformance(std::string_view(reinterpret_cast<const char*>(data), size)))
    check(xmp->find("<pdfx:GTS_PDFXConformance>PDF/X-1a:2003<") != std::string::npos, "conformance added");
  const auto layout = x::Layout::read(in);
  if (!layout) return 0;
  check(layout->size <= size, "the table written back is bounded by the input");
  for (std::size_t i = 0; i < layout->objects.size(); ++i) {
    const auto& o = layout->objects[i];
    check(o.start <= o.end && o.end <= size && o.number < layout->size, "ranges within the file");
    check(i == 0 || layout->objects[i - 1].end == o.start, "ranges follow each other");
  }
  std::map<std::uint64_t, std::string> replaced;
  std::vector<std::uint64_t> deleted;
  if (!layout->objects.empty()) replaced[layout->objects.front().number] = "\n<< /Replaced true >>\n";
  // Not the highest number: /Size stays plausible for what is left.
  std::uint64_t highest = 0;
  for (const auto& o : layout->objects) highest = std::max(highest, o.number);
  for (const auto& o : layout->objects)
    if (layout->objects.size() > 1 && o.number != highest && !replaced.contains(o.number) && deleted.empty())
      deleted.push_back(o.number);
  const auto out = layout->write(in, replaced, deleted);
  check(out.has_value(), "a layout that reads is written");
  check(out->size() <= size + 64 + 20 * layout->size + layout->trailer.size() + 64, "output bounded");
  const auto again = x::Layout::read(*out);
  check(again.has_value(), "the rewritten file reads");
  check(again->trailer == layout->trailer && again->size == layout->size, "trailer kept");
  check(again->objects.size() == layout->objects.size() - deleted.size(), "one object removed");
  for (const auto& o : again->objects) {
    // A range without "endobj" has no body before or after.
    const auto body = again->body(*out, o.number);
    if (replaced.contains(o.number)) {
      check(body == std::optional<std::string_view>(replaced[o.number]), "replaced body");
    } else {
      check(body == layout->body(in, o.number), "other bodies unchanged");
    }
  }
  return 0;
}
