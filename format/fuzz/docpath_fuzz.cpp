// Stored link paths on arbitrary text: every way a link is resolved or taken apart must refuse or
// succeed without a fault, with and without the document's path.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "format/docpath.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace docpath = vt::format::docpath;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const std::optional<std::filesystem::path> posix_doc = "/Users/me/Book/doc.vellumtrove";
  static const std::optional<std::filesystem::path> windows_doc = "C:\\Users\\me\\Book\\doc.vellumtrove";
  for (const auto* doc : {&posix_doc, &windows_doc}) {
    (void)docpath::resolve(text, *doc);
    (void)docpath::resolve_absolute(text, *doc);
  }
  (void)docpath::resolve(text, std::nullopt);
  for (const bool check : {false, true}) {
    (void)docpath::parse(text, check);
    (void)docpath::verbatim_comps(text, check);
  }
  return 0;
}
