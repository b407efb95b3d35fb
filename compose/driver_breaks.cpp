// Break characters as composition reads them: those of deleted text or hidden conditions break
// nothing, and deleted paragraphs are found from the story's runs.

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "compose/driver.h"
#include "compose/measures.h"
#include "doc/document.h"

namespace vt::compose {

namespace {

// Answers which break, if any, a byte of the story's text makes for composition. Lookups by
// paragraph and index all end in `break_in`, which maps the character here and then drops it if
// its resolved properties are deleted or hidden. `deleted_paras` instead walks the runs, and its
// kind of result is what `previous_visible_break` takes to step over paragraphs.
BreakKind break_of_char(char32_t ch) noexcept {
  switch (ch) {
    case 0xE002: return BreakKind::column;
    case 0xE003: return BreakKind::frame;
    case 0xE004: return BreakKind::page;
    case 0xE011: return BreakKind::odd_page;
    case 0xE012: return BreakKind::even_page;
    default: return BreakKind::none;
  }
}

// `index` counts bytes from the story's start and `r` must be the range of `para`, since the
// offset into its text is `index - r.start`. An index at `r.end` gives none.
BreakKind break_in(const doc::Document& document, const doc::Story& story, std::size_t para, doc::ByteRange r,
                   std::size_t index) {
  if (index < r.start || index >= r.end) return BreakKind::none;
  const std::string_view t = story.para_text(para);
  const std::size_t off = index - r.start;
  // Only a character's first byte answers: a break taking bytes 7 to 9 is found at 7, not at 8 or
  // 9.
  if (!base::utf8::is_boundary(t, off)) return BreakKind::none;
  const BreakKind kind = break_of_char(base::utf8::decode(t, off).code_point);
  // Ordinary characters leave here, before the costlier style lookup.
  if (kind == BreakKind::none) return kind;
  const doc::CharProps props = document.styles->resolve_char(doc::CharProps{}, story.format_after(index));
  if (props.change == doc::ChangeMark::deleted || document.conditions_hide(props.conditions)) return BreakKind::none;
  return kind;
}

}  // namespace

std::vector<bool> deleted_paras(const doc::Document& document, const doc::Story& story,
                                std::span<const doc::ByteRange> ranges) {
  std::vector<doc::ByteRange> gone;
  std::size_t at = 0;
  for (const doc::CharRun& run : story.runs()) {
    const std::size_t end = at + static_cast<std::size_t>(run.len);
    if (document.styles->resolve_char(doc::CharProps{}, run.format).change == doc::ChangeMark::deleted) {
      // Touching deleted runs become one range: lengths 3 and 2 from byte 0 give {0, 5}.
      if (!gone.empty() && gone.back().end == at) gone.back().end = end;
      else gone.push_back({at, end});
    }
    at = end;
  }
  // The measure reads each paragraph with its end mark; the last one's lies past the text, never
  // deleted.
  std::vector<doc::ByteRange> marked(ranges.begin(), ranges.end());
  for (doc::ByteRange& r : marked) ++r.end;
  return measure::deleted_paras(marked, gone);
}

BreakKind visible_break(const doc::Document& document, const doc::Story& story, std::size_t para, std::size_t index) {
  if (para >= story.para_count()) return BreakKind::none;
  return break_in(document, story, para, story.para_ranges()[para], index);
}

// Takes the paragraph ranges once for repeated lookups, where `visible_break` asks the story each
// time.
StoryBreaks::StoryBreaks(const doc::Document& document, const doc::Story& story)
    : document_(document), story_(story), ranges_(story.para_ranges()) {}

BreakKind StoryBreaks::at(std::size_t para, std::size_t index) const {
  if (para >= ranges_.size()) return BreakKind::none;
  return break_in(document_, story_, para, ranges_[para], index);
}

BreakKind previous_visible_break(const doc::Document& document, const doc::Story& story,
                                 std::span<const doc::ByteRange> ranges, const std::vector<bool>& deleted,
                                 std::size_t para) {
  // A `para` past the end is clamped, so the paragraph count asks about the story's last
  // paragraph. With 2 deleted, `para` 3 reads paragraph 1.
  std::size_t k = std::min(para, ranges.size());
  while (k > 0 && k - 1 < deleted.size() && deleted[k - 1]) --k;
  if (k == 0) return BreakKind::none;
  const doc::ByteRange r = ranges[k - 1];
  // An empty paragraph ends the search; earlier ones are not tried.
  if (r.end <= r.start) return BreakKind::none;
  const std::string_view t = story.para_text(k - 1);
  const std::size_t last = base::utf8::prev_boundary(t, t.size());
  return break_in(document, story, k - 1, r, r.start + last);
}

}  // namespace vt::compose
