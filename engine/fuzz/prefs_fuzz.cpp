// The preferences reader on arbitrary text. Preferences it reads are written, and the text written
// reads back as the same preferences.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fault.h"
#include "engine/prefs_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace engine = vt::engine;
  auto prefs = engine::read_prefs_text(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!prefs) return 0;
  auto text = engine::prefs_text(*prefs);
  VT_CHECK(text.has_value(), "preferences that were read are written");
  auto again = engine::read_prefs_text(*text);
  VT_CHECK(again.has_value() && *again == *prefs, "the written text reads back as the same preferences");
  return 0;
}
