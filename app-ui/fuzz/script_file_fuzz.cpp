// The Scripts panel's script-file reader on arbitrary bytes: what it takes is the bytes unchanged,
// valid UTF-8 without a NUL and at most 1 MiB; what it refuses it refuses with one of its two texts.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "app-ui/panels/script_file.h"
#include "base/fault.h"
#include "base/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace library = vt::app_ui::panels::library;
  const auto bytes = std::as_bytes(std::span(data, size));
  const auto text = library::script_text(bytes);
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  if (!text) {
    const bool large = size > library::k_max_script_bytes;
    VT_CHECK(text.error() == (large ? "the file is larger than 1 MiB" : "the file is not UTF-8 text"),
             "a refusal names its reason");
    VT_CHECK(large || !vt::base::utf8::is_valid(raw) || raw.find('\0') != std::string_view::npos,
             "only a large, broken or binary file is refused");
    return 0;
  }
  VT_CHECK(*text == raw, "a script is the file unchanged");
  VT_CHECK(size <= library::k_max_script_bytes, "a script is at most 1 MiB");
  VT_CHECK(vt::base::utf8::sanitize(*text) == *text, "a script is valid UTF-8");
  return 0;
}
