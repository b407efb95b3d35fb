// Both Base64 decoders on arbitrary text. The lenient one into a buffer of exactly its bound (so
// the sanitizer sees any write past it) gives what the vector form gives; what the strict one
// accepts the lenient one reads the same, and it encodes back to the very text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/base64.h"
#include "base/fault.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace base = vt::base;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t bound = base::base64_decoded_bound(text.size());
  const auto room = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
  const std::size_t n = base::base64_decode_into(text, std::span(room.get(), bound));
  VT_CHECK(n <= bound, "no more bytes than the bound");
  const std::vector<std::uint8_t> lenient = base::base64_decode(text);
  VT_CHECK(std::span<const std::uint8_t>(lenient).size() == n &&
               std::equal(lenient.begin(), lenient.end(), room.get()),
           "both lenient forms decode alike");
  const auto strict = base::base64::decode(text);
  if (!strict) return 0;
  VT_CHECK(*strict == lenient, "strict Base64 reads the same leniently");
  VT_CHECK(base::base64::encode(std::span<const std::uint8_t>(*strict)) == text, "strict Base64 encodes back");
  return 0;
}
