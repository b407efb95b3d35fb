/*
 * Encodes, cleans and counts the story's special characters and finds where its text may be
 * divided. The functions keep no state between calls and work on byte offsets, mostly stepping by
 * the length of each decoded character. Counting relies on the kinds' marks differing only in
 * their third byte. Cluster boundaries come from ICU, or from code points when it gives none, and
 * the special characters then add their own.
 */
#include "doc/story_marks.h"

#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include "base/utf8.h"

namespace vt::doc {

namespace utf8 = base::utf8;

// The table is static, so the returned view stays valid. For example, xref is kind 3, so its bytes
// are EE 80 8C, which is U+E00C.
std::string_view mark_bytes(MarkKind k) {
  static constexpr std::array<char, 3 * k_mark_kinds> bytes = [] {
    std::array<char, 3 * k_mark_kinds> b{};
    for (std::size_t i = 0; i < k_mark_kinds; ++i) {
      b[3 * i] = static_cast<char>(0xEE);
      b[3 * i + 1] = static_cast<char>(0x80);
      b[3 * i + 2] = static_cast<char>(0x89 + i);
    }
    return b;
  }();
  return {bytes.data() + 3 * static_cast<std::size_t>(k), 3};
}

std::string clean_outside_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // ASCII needs no decoding and is most of any text.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      out.push_back(text[i++]);
      continue;
    }
    const auto d = utf8::decode(text, i);
    // A U+FFFD already in the text also passes through here and comes out unchanged.
    if (d.code_point == 0xFFFD || is_story_special(d.code_point)) {
      utf8::encode(0xFFFD, out);
    } else {
      out.append(text.substr(i, d.length));
    }
    i += d.length;
  }
  return out;
}

std::size_t count_marks(std::string_view text, MarkKind k) {
  // Search for the distinguishing last byte, then compare the two before it.
  const char last = mark_bytes(k)[2];
  std::size_t n = 0;
  // Starting at 2 keeps `i - 2` in range. The last byte alone proves nothing: É is C3 89 and ends
  // like the table mark.
  for (std::size_t i = text.find(last, 2); i != std::string_view::npos; i = text.find(last, i + 1)) {
    if (text[i - 2] == '\xEE' && text[i - 1] == '\x80') ++n;
  }
  return n;
}

std::string end_paragraphs_at_breaks(std::string_view text, std::optional<char32_t> following) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto d = utf8::decode(text, i);
    out.append(text.substr(i, d.length));
    i += d.length;
    if (!is_break_char(d.code_point)) continue;
    // With no `following`, the comparison is false, so a final break gets its line feed.
    const bool lf_follows = i < text.size() ? text[i] == '\n' : following == k_line_feed;
    if (!lf_follows) out.push_back('\n');
  }
  return out;
}

namespace {

struct BreakIteratorDeleter {
  void operator()(icu::BreakIterator* b) const { delete b; }
};

// ICU's cluster boundaries over UTF-8 directly, offsets in bytes. Empty when ICU is unavailable,
// in which case every code point is its own cluster.
std::vector<std::size_t> icu_boundaries(std::string_view text) {
  std::vector<std::size_t> out;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator, BreakIteratorDeleter> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) return out;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
  if (U_FAILURE(status)) return out;
  it->setText(ut, status);
  if (U_SUCCESS(status)) {
    for (std::int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) {
      out.push_back(static_cast<std::size_t>(b));
    }
  }
  utext_close(ut);
  return out;
}

}  // namespace

std::vector<std::size_t> grapheme_boundaries(std::string_view text) {
  std::vector<std::size_t> out = icu_boundaries(text);
  if (out.empty()) {
    for (std::size_t i = 0; i < text.size(); i = utf8::next_boundary(text, i)) out.push_back(i);
  }
  // For "a", U+E009 and U+0301 (1, 3 and 2 bytes) ICU gives 0, 1, 6; this adds 1 and 4, and the
  // result is 0, 1, 4, 6.
  for (std::size_t i = 0; i < text.size();) {
    const auto d = utf8::decode(text, i);
    if (is_story_special(d.code_point)) {
      out.push_back(i);
      out.push_back(i + d.length);
    }
    i += d.length;
  }
  out.push_back(0);
  out.push_back(text.size());
  // The offsets were added out of order and with repeats, and `unique` drops only adjacent equals,
  // so sorting comes first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace vt::doc
