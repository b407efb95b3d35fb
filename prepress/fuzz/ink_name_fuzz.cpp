// Ink names read from placed PDF files: the escapes undone and the text made UTF-8. No fault; the
// result is UTF-8, at most three bytes for every byte read (U+FFFD for one bad byte); the viewing
// and the copying forms agree; and the same bytes spelt as "#xx" escapes name the same ink.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/fault.h"
#include "base/utf8.h"
#include "prepress/ink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vt::prepress::normalize_name;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::string storage;
  const std::string_view viewed = normalize_name(text, storage);
  const std::string copied = normalize_name(text);
  VT_CHECK(viewed == copied, "the viewing and copying forms agree");
  VT_CHECK(vt::base::utf8::is_valid(copied), "a normalised name is UTF-8");
  VT_CHECK(copied.size() <= 3 * size, "at most three bytes for every byte read");

  if (text.find('#') == std::string_view::npos) {
    std::string_view bare = text;
    if (bare.starts_with('/')) bare.remove_prefix(1);
    std::string escaped;
    for (const char c : bare) escaped += fmt::format("#{:02X}", static_cast<unsigned char>(c));
    VT_CHECK(normalize_name(escaped) == copied, "raw bytes and their escapes name one ink");
  }
  return 0;
}
