// Marked text cleaned and input-method cursors turned from characters into bytes.

#include "tools/text/marked.h"

#include <algorithm>

#include "base/utf8.h"

namespace vt::tools::text {
namespace {

bool is_control(char32_t c) noexcept { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string marked_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    // The step is at least one byte, so the walk ends even if the decoder reports a length of
    // zero.
    at += std::max<std::size_t>(d.length, 1);
    // The test is on the decoded character, not its bytes: C2 85 goes as U+0085, while C2 A0
    // stays.
    if (!is_control(d.code_point)) base::utf8::encode(d.code_point, out);
  }
  return out;
}

std::optional<std::size_t> char_to_byte(std::string_view text, std::size_t index) {
  std::size_t at = 0;
  // With "aé漢" (1, 2 and 3 bytes) index 2 gives 3 and index 3 gives 6; index 4 starts its last
  // step at the end and gives none.
  for (std::size_t n = 0; n < index; ++n) {
    if (at >= text.size()) return std::nullopt;
    at = base::utf8::next_boundary(text, at);
  }
  return at;
}

OffsetPair char_range_to_bytes(std::string_view text, const OffsetPair& chars) {
  if (!chars) return std::nullopt;
  const std::optional<std::size_t> start = char_to_byte(text, chars->first);
  const std::optional<std::size_t> end = char_to_byte(text, chars->second);
  if (!start || !end || *start > *end) return std::nullopt;
  return std::pair{*start, *end};
}

}  // namespace vt::tools::text
