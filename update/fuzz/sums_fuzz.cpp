// The checksum-list reader on arbitrary text. Every entry it returns has a digest of 64 lower-case
// hexadecimal characters and a name that passes the file-name rule and stands in the text; there
// are no more entries than lines and they hold no more bytes than the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fault.h"
#include "update/release.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace update = vt::update;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto entries = update::parse_sha256sums(text);
  VT_CHECK(entries.size() <= static_cast<std::size_t>(std::ranges::count(text, '\n')) + 1, "one entry per line at most");
  std::size_t held = 0;
  for (const auto& e : entries) {
    VT_CHECK(e.digest.size() == 64 && std::ranges::all_of(e.digest, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
             }),
             "a digest is 64 lower-case hexadecimal characters");
    VT_CHECK(update::valid_file_name(e.name), "every name passes the file-name rule");
    VT_CHECK(text.find(e.name) != std::string_view::npos, "a name is taken from the text as written");
    held += e.digest.size() + e.name.size();
  }
  VT_CHECK(held <= size, "the entries hold no more than the text");
  return 0;
}
