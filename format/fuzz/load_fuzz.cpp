// The package reader on arbitrary bytes, the ZIP form and the single-file form. A document it reads
// saves, the save reopens, and saving the reopened document writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/fault.h"
#include "format/package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace format = vt::format;
  const std::span<const std::uint8_t> bytes(data, size);
  (void)format::starts_vellumtrove(bytes);
  (void)format::is_vellumtrove(bytes);
  auto loaded = format::load(bytes);
  if (!loaded) {
    VT_CHECK(!loaded.error().message().empty(), "a refusal says why");
    return 0;
  }
  auto saved = format::save(loaded->document);
  VT_CHECK(saved.has_value(), "a document that was read saves");
  auto again = format::load(*saved);
  VT_CHECK(again.has_value(), "a saved package reopens");
  VT_CHECK(again->unreadable_assets.empty(), "every asset of a save reads back");
  auto saved_again = format::save(again->document);
  VT_CHECK(saved_again.has_value() && *saved_again == *saved, "a reopened package saves as it was saved");
  return 0;
}
