// Marked text and a cursor from an input method: the first two bytes give the cursor's ends in
// characters (255 meaning far past any text), the rest is the marked text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "tools/text/marked.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

std::size_t index_of(std::uint8_t b) { return b == 255 ? ~std::size_t{0} : b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt;
  if (size < 2) return 0;
  const std::size_t first = index_of(data[0]), second = index_of(data[1]);
  const std::string_view raw(reinterpret_cast<const char*>(data + 2), size - 2);
  // 1. The cleaned text is valid, holds no control character and is never longer than three bytes
  // per byte read (a lone ill-formed byte becomes U+FFFD).
  const std::string text = tools::text::marked_text(raw);
  require(base::utf8::is_valid(text));
  require(text.size() <= 3 * raw.size());
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    require(!(d.code_point < 0x20 || (d.code_point >= 0x7F && d.code_point <= 0x9F)));
    at += d.length;
  }
  // 2. The character count maps to the end, one more to nothing.
  const std::size_t chars = base::utf8::count_chars(text);
  require(tools::text::char_to_byte(text, chars) == text.size());
  require(!tools::text::char_to_byte(text, chars + 1));
  // 3. A range kept lies inside the text, on boundaries, start first.
  const tools::text::OffsetPair range = tools::text::char_range_to_bytes(text, std::pair{first, second});
  if (range) {
    require(range->first <= range->second && range->second <= text.size());
    require(base::utf8::is_boundary(text, range->first) && base::utf8::is_boundary(text, range->second));
  } else {
    require(first > chars || second > chars || first > second);
  }
  return 0;
}
