// Properties every strategy keeps on random paragraphs of letters, spaces, hyphens, soft hyphens,
// line separators, story breaks and CJK text, with random settings and measures.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <string>

#include "compose/breaker.h"
#include "compose/tests/paragraph.h"

namespace vt::compose::breaker {
namespace {

const std::vector<char32_t> k_alphabet = {U'a', U'b', U'o', U'W', U' ', U' ', U' ', U'-',   0x00AD, 0x2028, 0xE002,
                                   0x00A0, U'漢', U'字', U'、', U'「', U'ー', U'.', 0x2014, U'/'};

void check_lines(const std::vector<Break>& lines, const compose::testing::Para& p, const Spacing& sp,
                 bool limit_applies) {
  const auto& g = p.glyphs;
  const std::size_t n = g.size();
  RC_ASSERT(!lines.empty());
  RC_ASSERT(lines.front().start == 0u);
  std::uint32_t hyphens = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Break& l = lines[i];
    RC_ASSERT(l.start <= l.end);
    RC_ASSERT(l.end <= l.next);
    RC_ASSERT(l.next <= n);
    if (i > 0) RC_ASSERT(l.start == lines[i - 1].next);
    // Progress: only the empty line after a trailing separator may stand at the end.
    if (l.start == l.next && n > 0) RC_ASSERT(l.start == n && g[n - 1].ch == 0x2028);
    // `end` stands before the line's trailing spaces, `next` after them.
    if (l.end > l.start) RC_ASSERT(!g[l.end - 1].is_space());
    for (std::size_t j = l.end; j < l.next; ++j) RC_ASSERT(g[j].is_space());
    if (l.next < n) RC_ASSERT(!g[l.next].is_space());
    hyphens = l.hyphen ? hyphens + 1 : 0;
    if (limit_applies && sp.hyph_limit > 0) RC_ASSERT(hyphens <= sp.hyph_limit);
  }
  RC_ASSERT(lines.back().next == n);
  RC_ASSERT(lines.back().hard);
}

RC_GTEST_PROP(Breaker, LinesCoverTheParagraphInOrder, ()) {
  const auto chars = *rc::gen::container<std::vector<char32_t>>(rc::gen::elementOf(k_alphabet));
  const std::u32string text(chars.begin(), chars.end());
  auto p = compose::testing::para(text);
  for (char32_t c : text) RC_LOG() << std::hex << std::uint32_t(c) << " ";
  for (std::size_t i = 0; i < p.hyph.size(); ++i) p.hyph[i] = *rc::gen::inRange(0, 4) == 0;
  Spacing sp;
  sp.justified = *rc::gen::arbitrary<bool>();
  sp.hang_punctuation = *rc::gen::arbitrary<bool>();
  sp.hyph_limit = *rc::gen::inRange(0u, 4u);
  sp.kinsoku_type = *rc::gen::inRange<std::uint8_t>(0, 4);
  sp.hyph_zone = *rc::gen::element(0.0, 15.0);
  sp.letter_space = {*rc::gen::element(0.0, -0.05), 0.0, *rc::gen::element(0.0, 0.1)};
  const double first = *rc::gen::inRange(1, 90);
  const double other = *rc::gen::inRange(1, 90);
  auto width = [&](std::size_t k) { return k == 0 ? first : other; };

  // The hyphen limit binds where a breaking within it exists; the optimum fit's rescue of an
  // unsettable paragraph may exceed it, so it is checked on greedy and on settable measures.
  RC_LOG() << "\ngreedy ";
  check_lines(greedy(p.glyphs, p.hyph, sp, width, compose::testing::no_tabs), p, sp, true);
  RC_LOG() << "optimum ";
  check_lines(knuth_plass(p.glyphs, p.hyph, sp, width), p, sp, std::min(first, other) >= 60);
  RC_LOG() << "balanced ";
  check_lines(balanced(p.glyphs, p.hyph, sp, width), p, sp, false);
}

}  // namespace
}  // namespace vt::compose::breaker
