#pragma once
// The characters a story's text gives a meaning of their own: the paragraph end (line feed), the
// forced line break U+2028, and private-use marks for page numbers, breaks, the records bound to
// the text (tables, notes, anchors, references, anchored objects) and text variables. Every mark is
// one three-byte UTF-8 character.
//
// Outside text (typing, pasting, import) may hold the same private-use characters by accident;
// `clean_outside_text` turns them into U+FFFD so they never become breaks, notes or variables.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::doc {

inline constexpr char32_t k_line_feed = 0x0A;
inline constexpr char32_t k_forced_line_break = 0x2028;
inline constexpr char32_t k_page_number = 0xE000;
inline constexpr char32_t k_section_marker = 0xE001;
inline constexpr char32_t k_column_break = 0xE002;
inline constexpr char32_t k_frame_break = 0xE003;
inline constexpr char32_t k_page_break = 0xE004;
inline constexpr char32_t k_indent_to_here = 0xE005;
inline constexpr char32_t k_right_indent_tab = 0xE006;
inline constexpr char32_t k_next_page_number = 0xE007;
inline constexpr char32_t k_previous_page_number = 0xE008;
inline constexpr char32_t k_odd_page_break = 0xE011;
inline constexpr char32_t k_even_page_break = 0xE012;
/// Text variable n (0 to 255) is U+E100 + n.
inline constexpr char32_t k_first_variable = 0xE100;
inline constexpr char32_t k_last_variable = 0xE1FF;

/// The marks that tie a record to a place in the text, in the order of their characters
/// (U+E009 to U+E010).
enum class MarkKind : std::uint8_t { table, footnote, anchor, xref, index_ref, object, endnote, editorial };
inline constexpr std::size_t k_mark_kinds = 8;
inline constexpr std::array<MarkKind, k_mark_kinds> k_all_mark_kinds = {
    MarkKind::table,     MarkKind::footnote, MarkKind::anchor,  MarkKind::xref,
    MarkKind::index_ref, MarkKind::object,   MarkKind::endnote, MarkKind::editorial};

[[nodiscard]] constexpr char32_t mark_char(MarkKind k) { return 0xE009 + static_cast<char32_t>(k); }
[[nodiscard]] constexpr std::optional<MarkKind> mark_kind_of(char32_t c) {
  if (c < 0xE009 || c > 0xE010) return std::nullopt;
  return static_cast<MarkKind>(c - 0xE009);
}
/// The three UTF-8 bytes of the kind's mark.
[[nodiscard]] std::string_view mark_bytes(MarkKind k);

/// Column, frame, page, odd-page and even-page breaks.
[[nodiscard]] constexpr bool is_break_char(char32_t c) {
  return (c >= k_column_break && c <= k_page_break) || c == k_odd_page_break || c == k_even_page_break;
}

/// Every private-use character the story gives a meaning: U+E000 to U+E012 and the variables.
[[nodiscard]] constexpr bool is_story_special(char32_t c) {
  return (c >= 0xE000 && c <= 0xE012) || (c >= k_first_variable && c <= k_last_variable);
}

/// Valid UTF-8 with each ill-formed sequence and each story special character replaced by U+FFFD.
[[nodiscard]] std::string clean_outside_text(std::string_view text);

/// The number of times the kind's mark occurs in `text`.
[[nodiscard]] std::size_t count_marks(std::string_view text, MarkKind k);

/// A line feed after every break character that no line feed follows; at the end of the text a
/// final break gets one unless `following` (the character after the text, if any) is a line feed.
[[nodiscard]] std::string end_paragraphs_at_breaks(std::string_view text, std::optional<char32_t> following);

/// The grapheme-cluster boundaries of one paragraph's text as byte offsets, 0 and the length
/// included, with a boundary forced before and after every story special character: a mark
/// followed by a combining accent is two clusters here, never one. Composition and selection step
/// through these. Ill-formed bytes are one cluster each.
[[nodiscard]] std::vector<std::size_t> grapheme_boundaries(std::string_view text);

}  // namespace vt::doc
