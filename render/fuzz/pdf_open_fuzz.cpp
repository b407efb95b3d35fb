// Opening arbitrary bytes: only the reader's refusal, and every reader service on what opens.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/utf8.h"
#include "pdfread/read.h"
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
  // The reader repairs a broken file lazily, so two questions may see two states of it: each
  // answer is checked on its own.
  for (const auto& layer : render::ocgs(*doc)) check(base::utf8::is_valid(layer.name), "a layer name that is not UTF-8");
  (void)render::has_optional_content(*doc);
  return 0;
}
