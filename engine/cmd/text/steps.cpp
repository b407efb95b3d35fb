/*
 * Finds the places in a story where a caret can stop or a selection can begin and end, by
 * character, word, sentence and paragraph. Story offsets are bytes: a function finds the paragraph
 * around an offset, works in that paragraph's own text, and adds the paragraph's start back to the
 * result. The line end between two paragraphs lies in neither text, so it is handled apart as a
 * single byte. Word steps are built on character steps, and both word selection and cluster lists
 * use the same forward boundary rule. Nothing here changes the story or keeps state between calls.
 */
#include "engine/cmd/text/steps.h"

#include <algorithm>

#include "base/utf8.h"
#include "doc/story_marks.h"

namespace vt::engine::cmd::text {

namespace {

using unicode::CharClass;

// The text is a view that owns nothing, so a Para is for use only while the story stays unchanged.
struct Para {
  doc::ParaSpan span;
  std::string_view text;
};

Para para_of(const doc::Story& story, std::size_t offset) {
  const doc::ParaSpan span = para_span(story, offset);
  return {span, story.para_text(span.index)};
}

char32_t decode_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  return base::utf8::decode(text, at).code_point;
}

// At least 1, so the loops that advance by this amount always move on, even if decoding reports a
// length of zero.
std::size_t char_len(std::string_view text, std::size_t at) {
  return std::max<std::size_t>(base::utf8::decode(text, at).length, 1);
}

bool special_at(std::string_view text, std::size_t at) { return doc::is_story_special(decode_at(text, at)); }

/// The next boundary after `o` inside a paragraph's text, marks standing alone.
std::size_t next_in(std::string_view text, std::size_t o) {
  if (special_at(text, o)) return o + char_len(text, o);
  const std::size_t icu = unicode::next_cluster(text, o);
  // A cluster may take in a story mark that follows its first character. With a letter at 0, a
  // mark at 1 and a cluster ending at 4, the step stops at 1, and the next one starts on the mark
  // and passes it alone.
  for (std::size_t q = o + char_len(text, o); q < icu; q += char_len(text, q))
    if (special_at(text, q)) return q;
  return icu;
}

/// The last boundary before `o` inside a paragraph's text, marks standing alone.
std::size_t prev_in(std::string_view text, std::size_t o) {
  const std::size_t icu = unicode::prev_cluster(text, o);
  std::size_t best = icu;
  // Walks the cluster forward and keeps the latest boundary below `o`, which is either the start
  // of a mark or the end of one. With a letter at 0, a mark in bytes 1 to 3 and a combining
  // character from 4 to 6, stepping back from 6 gives 4, then 1. These must be the boundaries
  // next_in gives, or moving back would stop at other places than moving forward.
  for (std::size_t q = icu; q < o; q += char_len(text, q)) {
    if (!special_at(text, q)) continue;
    if (q > best) best = q;
    const std::size_t end = q + char_len(text, q);
    if (end < o && end > best) best = end;
  }
  return best;
}

CharClass class_at(const doc::Story& story, std::size_t offset) { return unicode::class_of(char_at(story, offset)); }

bool is_space(char32_t c) { return unicode::is_white_space(c); }
bool is_latin_terminator(char32_t c) { return c == U'.' || c == U'!' || c == U'?' || c == 0x2026; }
bool is_asian_terminator(char32_t c) { return c == 0x3002 || c == 0xFF01 || c == 0xFF1F; }
// Contains the sentence terminators as well as quotes and brackets, so an ending such as "?!" or
// ".)" is passed over as one run.
bool is_closer(char32_t c) {
  switch (c) {
    case U'!': case U'"': case U'\'': case U')': case U'.': case U'?': case U']': case 0x00BB: case 0x2019:
    case 0x201D: case 0x2026: case 0x203A: case 0x3002: case 0x300D: case 0x300F: case 0xFF01: case 0xFF09:
    case 0xFF1F:
      return true;
    default:
      return false;
  }
}

}  // namespace

// An offset beyond the story is clamped to its end and so yields the last paragraph.
doc::ParaSpan para_span(const doc::Story& story, std::size_t offset) {
  const std::size_t p = std::min(offset, story.len());
  return story.paras_touching(p, p).front();
}

char32_t char_at(const doc::Story& story, std::size_t offset) {
  if (offset >= story.len()) return 0;
  const Para para = para_of(story, offset);
  // The line end isn't part of the paragraph's text, so it is supplied here. The end of the last
  // paragraph never gets this far: it equals the story's length and has already returned 0.
  if (offset == para.span.end) return U'\n';
  return decode_at(para.text, offset - para.span.start);
}

char32_t char_before(const doc::Story& story, std::size_t offset) {
  if (offset == 0) return 0;
  // Steps by scalar and not by cluster, so after "e" with a combining accent this reports the
  // accent and not the "e".
  return char_at(story, prev_scalar(story, offset));
}

std::size_t next_char(const doc::Story& story, std::size_t offset) {
  const std::size_t n = story.len();
  if (offset >= n) return n;
  const Para para = para_of(story, offset);
  if (offset >= para.span.end) return para.span.end + 1;
  return para.span.start + next_in(para.text, offset - para.span.start);
}

std::size_t prev_char(const doc::Story& story, std::size_t offset) {
  offset = std::min(offset, story.len());
  if (offset == 0) return 0;
  const Para para = para_of(story, offset);
  if (offset == para.span.start) return offset - 1;
  return para.span.start + prev_in(para.text, offset - para.span.start);
}

std::size_t prev_scalar(const doc::Story& story, std::size_t offset) {
  offset = std::min(offset, story.len());
  if (offset == 0) return 0;
  const Para para = para_of(story, offset);
  if (offset == para.span.start) return offset - 1;
  return para.span.start + base::utf8::prev_boundary(para.text, offset - para.span.start);
}

// Stops at the end of a word, not at the start of the next. In "ab cd", 0 leads to 2, and 2 leads
// to 5, the story's end. Line ends are stepped over like other characters, so the search runs on
// into later paragraphs.
std::size_t next_word(const doc::Story& story, std::size_t offset) {
  const std::size_t n = story.len();
  bool after_word = false;
  for (std::size_t q = std::min(offset, n); q < n; q = next_char(story, q)) {
    const bool word = class_at(story, q) == CharClass::word;
    if (!word && after_word) return q;
    after_word = word;
  }
  return n;
}

// Finds the nearest word start before the offset. In "ab cd", both 5 and 4 lead to 3, and 3 leads
// to 0. Stepping back before the first test is what keeps a caret already at a word's start from
// staying there.
std::size_t prev_word(const doc::Story& story, std::size_t offset) {
  std::size_t q = std::min(offset, story.len());
  while (q > 0) {
    q = prev_char(story, q);
    if (class_at(story, q) != CharClass::word) continue;
    if (q == 0 || class_at(story, prev_char(story, q)) != CharClass::word) return q;
  }
  return 0;
}

// The list starts with 0, rises strictly and ends with the text's length, so neighbouring entries
// enclose one cluster. Empty text gives just the single 0.
std::vector<std::size_t> story_clusters(std::string_view para) {
  std::vector<std::size_t> out{0};
  for (std::size_t q = 0; q < para.size();) {
    q = next_in(para, q);
    out.push_back(q);
  }
  return out;
}

TextRange para_bounds(const doc::Story& story, std::size_t offset) {
  const doc::ParaSpan span = para_span(story, offset);
  return {span.start, span.end};
}

// The range includes the white space after the sentence. In "Hi. Yo.", offset 1 gives 0 to 4, and
// offset 4 gives 4 to 7. Text without a terminator is one sentence up to the paragraph's end, and
// the line end is never included.
TextRange sentence_bounds(const doc::Story& story, std::size_t offset) {
  const Para para = para_of(story, offset);
  const std::string_view t = para.text;
  const std::size_t base = para.span.start;
  const std::size_t o = std::min(offset, para.span.end) - base;
  const std::size_t n = t.size();
  const auto whole_rest = [&](std::size_t s) { return TextRange{base + s, base + n}; };
  const auto skip_spaces = [&](std::size_t j) {
    while (j < n && is_space(decode_at(t, j))) j += char_len(t, j);
    return j;
  };
  // `s` is where the current sentence starts and `i` where the search for a terminator resumes.
  // They part when a stop turns out to end nothing: in "3.14" the search goes on from 2 while the
  // sentence still starts at 0.
  std::size_t s = 0;
  std::size_t i = 0;
  for (;;) {
    // 1.
    std::size_t term = i;
    while (term < n && !is_latin_terminator(decode_at(t, term)) && !is_asian_terminator(decode_at(t, term)))
      term += char_len(t, term);
    if (term >= n) return whole_rest(s);
    const bool latin = is_latin_terminator(decode_at(t, term));
    // 2.
    std::size_t j = term + char_len(t, term);
    while (j < n && is_closer(decode_at(t, j))) j += char_len(t, j);
    if (j >= n) return whole_rest(s);
    // 3. «3.14» and «e.g.x» end no sentence.
    const char32_t c = decode_at(t, j);
    // Only Latin terminators need white space after them. An Asian full stop ends its sentence
    // directly, with the next one starting right behind it and its closers.
    if (latin && !is_space(c)) {
      i = j;
      continue;
    }
    std::size_t b = j;
    if (is_space(c)) {
      b = skip_spaces(j);
      if (b >= n) return whole_rest(s);
    }
    // 4.
    if (b > o) return {base + s, base + b};
    s = b;
    i = b;
  }
}

TextRange word_or_spaces_at(const doc::Story& story, std::size_t offset) {
  const std::size_t p = story.floor_char_boundary(offset);
  const Para para = para_of(story, p);
  // Needed before the search below: an empty paragraph has only one boundary and no cluster, so
  // the index would wrap below zero.
  if (para.text.empty()) return {p, p};
  const std::vector<std::size_t> bounds = story_clusters(para.text);
  const std::size_t o = std::min(p, para.span.end) - para.span.start;
  // The last cluster starting at or before the offset; `bounds` ends with the text's length.
  std::size_t k = static_cast<std::size_t>(std::upper_bound(bounds.begin(), bounds.end() - 1, o) - bounds.begin()) - 1;
  const auto cls = [&](std::size_t i) { return unicode::class_of(decode_at(para.text, bounds[i])); };
  const CharClass c = cls(k);
  std::size_t first = k;
  std::size_t last = k;
  // Clusters of class `other` are taken singly, while those of a different class grow into a run
  // of that class. In "ab  cd", offset 6 is the paragraph's end and falls to the last cluster,
  // which grows to the range 4 to 6. The run can't leave the paragraph.
  if (c != CharClass::other) {
    while (first > 0 && cls(first - 1) == c) --first;
    while (last + 2 < bounds.size() && cls(last + 1) == c) ++last;
  }
  return {para.span.start + bounds[first], para.span.start + bounds[last + 1]};
}

}  // namespace vt::engine::cmd::text
