// The document reader on arbitrary text. A document it reads must save, and the save must reopen.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fault.h"
#include "base/json_fwd.h"
#include "doc/document_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace doc = vt::doc;
  auto d = doc::read_document_text(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!d) return 0;
  auto text = doc::write_document(*d, vt::base::json::Style::compact);
  VT_CHECK(text.has_value(), "a document that was read saves");
  VT_CHECK(doc::read_document_text(*text).has_value(), "a saved document reopens");
  return 0;
}
