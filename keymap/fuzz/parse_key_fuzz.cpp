// Binding keys on arbitrary bytes. A key that reads is written back in canonical form, which reads
// back to the same reference (empty-object parameters read back as none: both give the id alone),
// and the bounded writer agrees with the whole one.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fault.h"
#include "base/json.h"
#include "keymap/command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::keymap;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto r = CommandRef::parse_key(input);
  if (!r) return 0;
  const std::string key = r->key();
  const auto bounded = r->key_within(256);
  VT_CHECK(bounded ? *bounded == key : key.size() > 256, "the bounded key is the key within the limit");
  if (key.size() > 256) {
    VT_CHECK(!CommandRef::parse_key(key), "a key over the limit does not read");
    return 0;
  }
  const auto again = CommandRef::parse_key(key);
  VT_CHECK(again.has_value(), "a canonical key reads");
  VT_CHECK(again->key() == key, "a canonical key reads back to itself");
  const auto& p = r->params();
  const bool empty_object = p.is_object() && p.empty();
  VT_CHECK(empty_object ? *again == CommandRef(r->id()) : *again == *r, "a canonical key reads back to its reference");
  return 0;
}
