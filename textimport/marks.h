#pragma once
// A story keeps its marks (tables, notes, anchors, references, breaks, text variables) as
// characters U+E000 to U+E1FF. A file may not bring any: one would stand for a record nobody made,
// or shift which note a mark finds. Every importer drops them from the text it reads; only the
// breaks an importer inserts itself stay.

#include <string>
#include <string_view>

namespace vt::textimport {

[[nodiscard]] constexpr bool is_story_mark(char32_t c) { return c >= 0xE000 && c <= 0xE1FF; }

/// `text` (valid UTF-8) without its U+E000 to U+E1FF characters.
[[nodiscard]] std::string strip_story_marks(std::string_view text);

}  // namespace vt::textimport
