#pragma once
// Steps and units through a story's text (or a cell's or a footnote's, which are stories too):
// characters, words, runs of spaces, sentences and paragraphs. Offsets are UTF-8 byte offsets on
// character boundaries; results are too.
//
// Caret steps, forward deletion and the word steps go by extended grapheme cluster, so they never
// stop inside a decomposed accent, an emoji sequence or a flag; a boundary stands before and after
// every story mark, which is a cluster of its own. A cluster is of the class of its first
// character, so the marks and joiners that follow a word character belong to its word. Backspace
// steps one scalar value (`prev_scalar`). A cluster never crosses a line feed, so each step reads
// only the paragraph it stands in.

#include <cstddef>
#include <string_view>

#include "doc/story.h"
#include "engine/cmd/text/unicode.h"

namespace vt::engine::cmd::text {

/// The paragraph holding the offset (clamped): its index, start and the offset of its line feed
/// (or the text's length); an offset on a line feed belongs to the paragraph that line feed ends.
[[nodiscard]] doc::ParaSpan para_span(const doc::Story& story, std::size_t offset);

/// The character starting at the offset; U+0000 at or past the end.
[[nodiscard]] char32_t char_at(const doc::Story& story, std::size_t offset);
/// The character ending at the offset; U+0000 at the start.
[[nodiscard]] char32_t char_before(const doc::Story& story, std::size_t offset);

/// The end of the cluster at the offset; the length at or past the end.
[[nodiscard]] std::size_t next_char(const doc::Story& story, std::size_t offset);
/// The start of the cluster ending at the offset; 0 at the start.
[[nodiscard]] std::size_t prev_char(const doc::Story& story, std::size_t offset);
/// The start of the scalar value ending at the offset; 0 at the start.
[[nodiscard]] std::size_t prev_scalar(const doc::Story& story, std::size_t offset);
/// Forward over clusters to the first non-word cluster after a word cluster: past any non-word
/// text, then a word, to its end. The length at the end.
[[nodiscard]] std::size_t next_word(const doc::Story& story, std::size_t offset);
/// Backward to the start of a word cluster run before the offset; 0 at the start.
[[nodiscard]] std::size_t prev_word(const doc::Story& story, std::size_t offset);

/// The cluster boundaries of one paragraph's text (no line feed), with the story's marks as
/// clusters of their own.
[[nodiscard]] std::vector<std::size_t> story_clusters(std::string_view para);

struct TextRange {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

/// The paragraph around min(offset, length), without its line feed.
[[nodiscard]] TextRange para_bounds(const doc::Story& story, std::size_t offset);
/// The sentence around the offset inside its paragraph: with its terminator, the closers after it
/// and the spaces after those; an offset on a boundary belongs to the sentence starting there.
[[nodiscard]] TextRange sentence_bounds(const doc::Story& story, std::size_t offset);
/// The word or run of spaces holding the last cluster that starts at or before the offset in its
/// paragraph; that cluster alone when it is of neither class; empty at the offset in an empty
/// paragraph.
[[nodiscard]] TextRange word_or_spaces_at(const doc::Story& story, std::size_t offset);

}  // namespace vt::engine::cmd::text
