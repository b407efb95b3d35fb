#pragma once
// Marked text and the cursor an input method reports in it. Both come from outside the program (the
// platform's input method, the control channel): the text may be ill-formed and the cursor may lie
// anywhere, so every walk here stops at the ends of the text, whatever the count.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vt::tools::text {

/// A pair of offsets, start then end.
using OffsetPair = std::optional<std::pair<std::size_t, std::size_t>>;

/// Marked text as the story may show it: ill-formed UTF-8 becomes U+FFFD, then every control
/// character (U+0000 to U+001F, U+007F to U+009F) is dropped.
[[nodiscard]] std::string marked_text(std::string_view text);
/// The byte offset where character `index` of valid `text` starts, the text's length for an index
/// equal to its character count; none past that.
[[nodiscard]] std::optional<std::size_t> char_to_byte(std::string_view text, std::size_t index);
/// A cursor in characters as byte offsets into valid `text`: none when either end lies past the
/// text or the start lies after the end.
[[nodiscard]] OffsetPair char_range_to_bytes(std::string_view text, const OffsetPair& chars);

}  // namespace vt::tools::text
