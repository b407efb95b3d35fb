// The document reader on arbitrary text. A document it reads must save, the save must reopen, and
// saving the reopened document must write the same text (nothing lost or changed on the way).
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
  auto again = doc::read_document_text(*text);
  VT_CHECK(again.has_value(), "a saved document reopens");
  auto text_again = doc::write_document(*again, vt::base::json::Style::compact);
  VT_CHECK(text_again.has_value() && *text_again == *text, "a reopened document saves as it was saved");
  return 0;
}
