#pragma once
// One match of a change replaced by its replacement, the records of the marks it moves kept: a
// group's text arrives as a slice of the story with its formats and records, literal text as text
// in the format of the first character replaced.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "compose/grep.h"
#include "doc/story.h"

namespace vt::engine::cmd::find {

/// The character runs of a story, for telling the format of a range without walking the runs.
class RunIndex {
 public:
  explicit RunIndex(const doc::Story& story);
  /// The format of every character of [start, end) when one run holds them all.
  [[nodiscard]] const doc::CharFormat* uniform(std::size_t start, std::size_t end) const;

 private:
  std::vector<std::size_t> starts_;
  std::vector<doc::CharRun> runs_;
};

/// Replaces the match's range of `story` by the parts. Group ranges (and the match's) index
/// `source`, the story as it was before this round of changes, which from the match's start on is
/// still `story`'s text. A record mark of the literal text takes the next unused mark of its kind
/// in the match, with its record; one without becomes U+FFFD, so plain characters never make an
/// empty record. Moved records that have ids keep them. Answers the end of the new text.
[[nodiscard]] std::expected<std::size_t, std::string> splice(doc::Story& story, const doc::Story& source,
                                                             const RunIndex& runs,
                                                             const compose::grep::GroupMatch& match,
                                                             std::span<const compose::grep::ReplacementPart> parts);

/// Every match of the target at once, when that is the same as one by one: the text from the first
/// match to the end of the last lies in one run and paragraphs of one format, holds no table and
/// no private-use character, and each replacement is plain text (literal, or groups of that text).
/// Then the span is replaced by its new text in one edit. False, changing nothing, otherwise.
[[nodiscard]] bool replace_span(doc::Story& story, const RunIndex& runs,
                                std::span<const compose::grep::GroupMatch> matches,
                                std::span<const compose::grep::ReplacementPart> parts);

}  // namespace vt::engine::cmd::find
