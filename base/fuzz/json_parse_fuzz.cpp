// The JSON kit's text reader on arbitrary bytes: it must refuse or accept without a fault, within
// its bounds, and whatever it accepts must write back as text that reads as the same tree.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fault.h"
#include "base/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace json = vt::base::json;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)json::parse(text, {.strict_keys = true});
  auto v = json::parse(text);
  if (!v) return 0;
  json::TextOut out(json::Style::compact);
  out.value(*v);
  auto again = json::parse(out.text());
  VT_CHECK(again.has_value(), "written JSON reads back");
  VT_CHECK(*again == *v, "written JSON reads back as the same tree");
  return 0;
}
