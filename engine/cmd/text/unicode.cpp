/*
 * Answers character property, case mapping and grapheme cluster queries through ICU, with UTF-8 in
 * and UTF-8 byte offsets or strings out. The property tests are stateless lookups, while case
 * mapping of whole texts and cluster scans use ICU objects held per thread, so no locking is
 * needed. A cluster query points the thread's break iterator at the caller's bytes for the length
 * of one call. When ICU cannot supply an object, the queries still answer, by mapping characters
 * singly or by stepping over UTF-8 boundaries.
 */
#include "engine/cmd/text/unicode.h"

#include <memory>

#include <unicode/ubrk.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include "base/utf8.h"

namespace vt::engine::cmd::text::unicode {

namespace {

UChar32 cp(char32_t c) { return static_cast<UChar32>(c); }

struct BreakCloser {
  void operator()(UBreakIterator* it) const { ubrk_close(it); }
};
using BreakPtr = std::unique_ptr<UBreakIterator, BreakCloser>;

/// The process's character break iterator, made once; threads clone it rather than load the rules.
const UBreakIterator* prototype() {
  // A static local is initialised once even when threads arrive together. A failed open is stored
  // as null, so it isn't tried again and every thread then gets a null iterator.
  static const BreakPtr made = [] {
    UErrorCode status = U_ZERO_ERROR;
    BreakPtr it(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
    if (U_FAILURE(status)) it.reset();
    return it;
  }();
  return made.get();
}

/// This thread's clone, or null when ICU could not make one.
UBreakIterator* iterator() {
  // A break iterator carries its text and position, so threads can't share one. A failed clone
  // stays null for the rest of the thread's life.
  thread_local const BreakPtr clone = []() -> BreakPtr {
    const UBreakIterator* p = prototype();
    if (!p) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    BreakPtr it(ubrk_clone(p, &status));
    if (U_FAILURE(status)) it.reset();
    return it;
  }();
  return clone.get();
}

/// The iterator set on the text; closes the UText when done. Null `it` when ICU failed.
class ClusterScan {
 public:
  explicit ClusterScan(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = iterator();
    if (!it) return;
    utext_openUTF8(&ut_, text.data(), static_cast<std::int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return;
    // Set before the iterator is pointed at the text, so that the destructor closes the UText even
    // if that next step fails and `it_` stays null.
    opened_ = true;
    // The iterator belongs to the thread, not to this scan: a second scan on the same thread would
    // retarget it, so finish one before starting another. The text's bytes must outlive the scan.
    ubrk_setUText(it, &ut_, &status);
    if (U_SUCCESS(status)) it_ = it;
  }
  ~ClusterScan() {
    if (opened_) utext_close(&ut_);
  }
  // A copy would close the same UText twice.
  ClusterScan(const ClusterScan&) = delete;
  ClusterScan& operator=(const ClusterScan&) = delete;
  [[nodiscard]] UBreakIterator* get() const { return it_; }

 private:
  UText ut_ = UTEXT_INITIALIZER;
  bool opened_ = false;
  UBreakIterator* it_ = nullptr;
};

std::string mapped(char32_t c, bool upper) {
  // Two units hold any code point, since those above U+FFFF take a surrogate pair.
  UChar src[2];
  std::int32_t n = 0;
  U16_APPEND_UNSAFE(src, n, cp(c));
  UChar dst[16];
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t len = upper ? u_strToUpper(dst, 16, src, n, "", &status) : u_strToLower(dst, 16, src, n, "", &status);
  // Any failure, a result too long for `dst` included, gives the character back unmapped.
  if (U_FAILURE(status) || len > 16) return base::utf8::encode(c);
  std::string out;
  // U16_NEXT moves `i` past one or two units, so the loop has no step of its own. For ß in upper
  // case it runs twice, once for each S.
  for (std::int32_t i = 0; i < len;) {
    UChar32 u = 0;
    U16_NEXT(dst, i, len, u);
    out += base::utf8::encode(static_cast<char32_t>(u));
  }
  return out;
}

}  // namespace

bool is_white_space(char32_t c) noexcept { return u_hasBinaryProperty(cp(c), UCHAR_WHITE_SPACE); }
bool is_alphabetic(char32_t c) noexcept { return u_hasBinaryProperty(cp(c), UCHAR_ALPHABETIC); }
bool is_numeric(char32_t c) noexcept { return (U_GET_GC_MASK(cp(c)) & U_GC_N_MASK) != 0; }
bool is_uppercase(char32_t c) noexcept { return u_hasBinaryProperty(cp(c), UCHAR_UPPERCASE); }
bool is_mark(char32_t c) noexcept { return (U_GET_GC_MASK(cp(c)) & U_GC_M_MASK) != 0; }

CharClass class_of(char32_t c) noexcept {
  // Apostrophes count as word characters, so "don't" is one run of five and not two words around a
  // mark.
  if (c == U'\'' || c == 0x2019 || is_alphabetic(c) || is_numeric(c)) return CharClass::word;
  if (is_white_space(c)) return CharClass::space;
  return CharClass::other;
}

std::string to_upper(char32_t c) { return mapped(c, true); }
std::string to_lower(char32_t c) { return mapped(c, false); }

std::string to_upper_text(std::string_view text) {
  struct Closer {
    void operator()(UCaseMap* m) const { ucasemap_close(m); }
  };
  thread_local const std::unique_ptr<UCaseMap, Closer> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, Closer> made(ucasemap_open("", 0, &status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  const auto per_character = [&] {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
      const base::utf8::Decoded d = base::utf8::decode(text, i);
      out += mapped(d.code_point, true);
      i += d.length;
    }
    return out;
  };
  // ICU measures in 32-bit lengths; a longer text goes character by character.
  if (!map || text.size() > static_cast<std::size_t>(INT32_MAX / 3)) return per_character();
  // A character grows to at most three times its bytes.
  std::string out(text.size() * 3, '\0');
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t n = ucasemap_utf8ToUpper(map.get(), out.data(), static_cast<std::int32_t>(out.size()), text.data(),
                                              static_cast<std::int32_t>(text.size()), &status);
  // The size limit above keeps three times the length within 32 bits, so the casts lose nothing.
  // Should ICU still refuse, the text is mapped again from the start and the partial buffer is
  // dropped.
  if (U_FAILURE(status) || n < 0) return per_character();
  // Cuts off the unused tail: ß is two bytes, gets a six-byte buffer and leaves "SS", so `n` is 2.
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::vector<std::size_t> cluster_boundaries(std::string_view text) {
  std::vector<std::size_t> out{0};
  if (text.empty()) return out;
  const ClusterScan scan(text);
  if (UBreakIterator* it = scan.get()) {
    // Starts after 0 because `out` already holds it. For "e", U+0301 and "x" (1 + 2 + 1 bytes) the
    // result is 0, 3, 4.
    for (std::int32_t b = ubrk_following(it, 0); b != UBRK_DONE; b = ubrk_next(it))
      out.push_back(static_cast<std::size_t>(b));
  } else {
    for (std::size_t i = base::utf8::next_boundary(text, 0); i <= text.size(); i = base::utf8::next_boundary(text, i)) {
      out.push_back(i);
      // Leaves at the length, so the loop doesn't depend on what a step from the end returns.
      if (i == text.size()) break;
    }
  }
  if (out.back() != text.size()) out.push_back(text.size());
  return out;
}

std::size_t next_cluster(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  const ClusterScan scan(text);
  UBreakIterator* it = scan.get();
  if (!it) return base::utf8::next_boundary(text, offset);
  // `offset` may lie inside a cluster: with "e", U+0301 and "x", both 0 and 1 give 3.
  const std::int32_t b = ubrk_following(it, static_cast<std::int32_t>(offset));
  return b == UBRK_DONE ? text.size() : static_cast<std::size_t>(b);
}

std::size_t prev_cluster(std::string_view text, std::size_t offset) {
  if (offset == 0) return 0;
  if (offset > text.size()) offset = text.size();
  const ClusterScan scan(text);
  UBreakIterator* it = scan.get();
  if (!it) return base::utf8::prev_boundary(text, offset);
  const std::int32_t b = ubrk_preceding(it, static_cast<std::int32_t>(offset));
  return b == UBRK_DONE ? 0 : static_cast<std::size_t>(b);
}

}  // namespace vt::engine::cmd::text::unicode
