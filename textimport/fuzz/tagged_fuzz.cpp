// Tagged text on any bytes: never refused; a story within the reader's bounds whatever the tags,
// escapes and code tags say. What the writer makes of that story reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/fault.h"
#include "doc/document.h"
#include "textimport/fuzz/check.h"
#include "textimport/tagged/tagged.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const vt::textimport::Imported imported = vt::textimport::tagged::import(bytes);
  vt::textimport::fuzz::check_imported(imported, 4 * bytes.size(), false);
  static const vt::doc::Document document;
  const std::string written = vt::textimport::tagged::tagged_text(document, imported.story);
  for (char c : written) VT_CHECK(static_cast<unsigned char>(c) < 0x80, "the writer writes ASCII only");
  const std::span<const std::uint8_t> again(reinterpret_cast<const std::uint8_t*>(written.data()), written.size());
  VT_CHECK(vt::textimport::tagged::import(again).story.text() == imported.story.text(), "a written story reads back");
  return 0;
}
