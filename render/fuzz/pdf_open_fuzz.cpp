// Opening arbitrary bytes: only the reader's refusal, and every reader service on what opens.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "pdf/frame/read.h"
#include "render/fuzz/check.h"
#include "render/pdf_layers.h"
#include "render/pdf_raster.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt;
  using render::fuzz::check;
  const std::span<const std::uint8_t> bytes(data, size);
  const auto doc = pdf::read::open_slice(bytes);
  if (!doc) {
    check(doc.error().kind == pdf::read::OpenErrorKind::rejected, "an open failure other than a refusal");
    check(!render::pdf_page_count(bytes), "a page count of what does not open");
    return 0;
  }
  check(doc->memory().second <= pdf::read::kResourceLimit, "the reader went past its budget");
  const auto count = doc->page_count();
  if (count && *count > 0) {
    if (const auto info = doc->page(0)) {
      (void)info->ctm.determinant();
    }
    check(!doc->page(*count), "a page past the last");
  }
  (void)doc->catalog();
  const auto layers = render::ocgs(*doc);
  (void)render::has_optional_content(*doc);
  if (!layers.empty()) check(render::has_optional_content(*doc), "layers without optional content");
  return 0;
}
