// The RTF reader on any bytes: refused only without the signature; otherwise a story within the
// reader's bounds, whatever the braces, escapes, "\bin" counts and "\u" fallbacks say.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/fault.h"
#include "textimport/fuzz/check.h"
#include "textimport/rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto imported = vt::textimport::rtf::import(bytes);
  if (!imported) {
    VT_CHECK(imported.error().text() == "can't read the file: not an RTF file", "the one refusal");
    return 0;
  }
  vt::textimport::fuzz::check_imported(*imported, 4 * bytes.size(), true);
  return 0;
}
