// A whole package through the Word importer. A refusal says why; an import holds a consistent story
// whose only marks are the breaks, tables and footnotes the importer made, within what its parts
// can give.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/fault.h"
#include "textimport/fuzz/check.h"
#include "textimport/word/import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto imported = vt::textimport::word::import(std::span<const std::uint8_t>(data, size));
  if (!imported) {
    VT_CHECK(!imported.error().text().empty(), "a refusal says why");
    return 0;
  }
  vt::textimport::fuzz::check_imported(*imported, vt::textimport::fuzz::k_package_text, true, true);
  return 0;
}
