// A text file as the entry reads it: the first byte picks the file name (and so, with the content,
// the importer), the rest is the file. A refusal says why; an import holds a story within the
// bounds every importer keeps.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/fault.h"
#include "textimport/fuzz/check.h"
#include "textimport/import.h"

namespace {

constexpr std::array<std::string_view, 9> k_names = {"a.txt", "b.TXT",  "c.md",  "d.rtf", "e.docx",
                                                     "f.doc", "g.XLSX", "h.tag", "i"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  auto imported = vt::textimport::import(k_names[data[0] % k_names.size()], bytes);
  if (!imported) {
    VT_CHECK(!imported.error().text().empty(), "a refusal says why");
    return 0;
  }
  // A package inflates: its parts, not its bytes, bound what it gives.
  const bool package = bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K';
  const std::string_view name = k_names[data[0] % k_names.size()];
  if (package || name.ends_with(".docx"))
    vt::textimport::fuzz::check_imported(*imported, vt::textimport::fuzz::k_package_text, true, true);
  else  // RTF brings footnotes
    vt::textimport::fuzz::check_imported(*imported, 4 * bytes.size(), true, true);
  return 0;
}
