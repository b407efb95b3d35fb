// The hit-region name reader on arbitrary bytes, as a control client sends a name to press: never
// a crash; whatever reads writes a text that reads back to the same name and writes the same text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fault.h"
#include "ui/docking/hits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace hits = vt::ui::docking::hits;
  const auto hit = hits::read_hit(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!hit) return 0;
  const std::string text = hits::hit_text(*hit);
  const auto again = hits::read_hit(text);
  VT_CHECK(again.has_value(), "a written name reads back");
  VT_CHECK(*again == *hit, "a name reads back equal");
  VT_CHECK(hits::hit_text(*again) == text, "a name read back writes the same text");
  return 0;
}
