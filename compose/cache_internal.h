#pragma once
// What the composition cache's files share, for this folder's sources only: the signature a story
// is stored under, read by lookups, and the comparisons that find where a story value changed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compose/cache.h"
#include "compose/frame_thread.h"
#include "doc/document.h"

namespace vt::compose::cache {

inline const base::Shared<doc::Story>* find_story(const doc::Document& doc, doc::StoryId id) {
  auto it = doc.stories->find(id);
  return it == doc.stories->end() ? nullptr : &it->second;
}

// What a stored signature read of the frames of its story (the words from the first frame's on,
// and the items they hold), to be taken over by a story with the same frame list in a document with
// the same spreads, parents and layers: every word of it is read from those alone, when each frame
// stood on a spread (an anchored frame's word reads its host's text).
struct FrameWords {
  std::vector<std::uint64_t> words;
  std::vector<base::Shared<doc::Item>> items;
};

// The words of a signature before its frames'.
constexpr std::size_t k_frames_at = 10;

// The story's own signature, appended to `sig`; `frames` taken over as the frames' words when
// given. Whether every frame stood on a spread.
bool own_signature(const doc::Document& doc, const doc::Story& story, Signature& sig, wrap::WrappingItems& wrapping_items,
                   const FrameWords* frames = nullptr);

bool names_running_header(const doc::Document& doc, std::span<const std::size_t> variables);
bool has_xrefs(const doc::Story& story);

// Where `now` differs from `old` by whole paragraphs: whole pieces they share, then paragraph by
// paragraph (text, format and the runs over it with its line feed); a changed footnote or table
// changes the paragraph holding its reference or mark. None when anything beside text, runs,
// paragraph formats, footnotes and tables differs.
std::optional<Resume> story_change(const doc::Story& old, const doc::Story& now);

// The names shown in one signature and hidden in the other when the two differ in nothing else:
// the same words before `at` and after each one's block of hidden names. None otherwise.
std::optional<std::vector<std::string>> toggled_only(std::span<const std::uint64_t> was,
                                                     std::span<const std::uint64_t> now, std::size_t at);

// Where the story composed when the conditions `changed` (sorted) were shown or hidden otherwise
// differs from its earlier composition: the paragraphs from the first to the last whose runs, line
// feed included, carry one of them; every other paragraph composes as it did. None when a style,
// a table cell or a note carries one (their layouts are kept by identity, which a toggle leaves as
// it was), or when no run does.
std::optional<Resume> conditions_change(const doc::Document& doc, const doc::Story& story,
                                        std::span<const std::string> changed);

// The same story but for its frame list.
bool same_but_frames(const doc::Story& a, const doc::Story& b);

}  // namespace vt::compose::cache
