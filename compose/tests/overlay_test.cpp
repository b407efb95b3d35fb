/*
 * Checks how overlays() turns a paragraph's nested styles, GREP styles and drop cap end into named
 * byte ranges of the text. Nested styles form a chain in which one starts where the last ended;
 * GREP styles are searched on their own and their ranges follow. Compiled patterns live in a cache
 * per thread, together with the failures already reported. Tests that count warnings therefore run
 * on a new thread, and calls that must share a cache sit in the same body.
 */
#include "compose/overlay.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <thread>
#include <vector>

#include "base/fault.h"
#include "base/log.h"

namespace vt::compose::overlay {
namespace {

using doc::NestedStyle;
using doc::NestedUntil;
using doc::NestedUntilKind;

// `chars` matters only for NestedUntilKind::chars and is ignored for other kinds. The braces fill
// NestedStyle in field order, where `through` comes before `count`, unlike in the parameters here.
NestedStyle nested(std::string style, NestedUntilKind kind, std::uint32_t count, bool through,
                   std::string chars = {}) {
  return {std::move(style), through, count, kind == NestedUntilKind::chars ? NestedUntil::any_of(chars) : NestedUntil::of(kind)};
}

// `text` is one whole paragraph, and the expected ranges are UTF-8 byte offsets with the end
// excluded.
struct NestedCase {
  std::string_view name;
  std::string text;
  std::vector<NestedStyle> styles;
  std::vector<Overlay> expected;
};

TEST(Overlays, NestedStyles) {
  using K = NestedUntilKind;
  // In "breaks and spaces", T takes "a" and the tab (0 to 2), and F runs through U+2028, three
  // bytes long, to 6. M stops before the em space at 7, so N starts with that space and ends after
  // the en space at 14. "A.b. Next! x?" works the same way: B stops before the "!" at 9, which
  // leaves it to C.
  const NestedCase cases[] = {
      {"through two words", "one two three\n", {nested("A", K::words, 2, true)}, {{{0, 8}, "A"}}},
      {"up to two words", "one two three\n", {nested("A", K::words, 2, false)}, {{{0, 7}, "A"}}},
      {"never found: the rest without the line feeds, later styles add nothing",
       "one two\n\n",
       {nested("A", K::tab, 1, true), nested("B", K::characters, 1, true)},
       {{{0, 7}, "A"}}},
      {"an empty name moves the next start",
       "ab, cd",
       {nested("", K::chars, 1, true, ","), nested("B", K::tab, 1, false)},
       {{{3, 6}, "B"}}},
      {"a count of 0 counts as 1", "x1y2", {nested("A", K::digits, 0, true)}, {{{0, 2}, "A"}}},
      {"sentences end before white space or the end",
       "A.b. Next! x?",
       {nested("A", K::sentences, 1, true), nested("B", K::sentences, 1, false), nested("C", K::sentences, 1, true)},
       {{{0, 4}, "A"}, {{4, 9}, "B"}, {{9, 10}, "C"}}},
      {"letters are Unicode alphabetic", "12é3", {nested("A", K::letters, 1, false)}, {{{0, 2}, "A"}}},
      {"digits are Unicode numeric", "ab\u0663c", {nested("A", K::digits, 1, true)}, {{{0, 4}, "A"}}},
      {"characters", "abc\n", {nested("A", K::characters, 2, true), nested("B", K::characters, 5, true)},
       {{{0, 2}, "A"}, {{2, 3}, "B"}}},
      {"breaks and spaces",
       "a\tb\u2028c\u2003d\u2002e",
       {nested("T", K::tab, 1, true), nested("F", K::forced_line_break, 1, true),
        nested("M", K::em_space, 1, false), nested("N", K::en_space, 1, true)},
       {{{0, 2}, "T"}, {{2, 6}, "F"}, {{6, 7}, "M"}, {{7, 14}, "N"}}},
      {"multi-byte delimiters", "a→b→c", {nested("A", K::chars, 2, false, "→")}, {{{0, 5}, "A"}}},
      {"words need a word before the space", "  a b", {nested("A", K::words, 1, true)}, {{{0, 4}, "A"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(overlays(c.text, 0, c.text.size(), c.styles, {}, 0), c.expected);
  }
}

TEST(Overlays, DropCapAndParagraphOffsets) {
  // "first" and its line feed fill bytes 0 to 5, and the second paragraph's own line feed is at
  // 19. The drop cap end passed below is an offset into the whole text, not into the paragraph.
  const std::string text = "first\nDrop cap here\n";
  const std::vector<NestedStyle> through{nested("D", NestedUntilKind::dropcap, 1, true), nested("W", NestedUntilKind::words, 1, false)};
  // The paragraph starts at 6; its drop cap is "Dr".
  EXPECT_EQ(overlays(text, 6, text.size(), through, {}, 8),
            (std::vector<Overlay>{{{6, 8}, "D"}, {{8, 10}, "W"}}));
  // Stopping before the drop cap ends D where it starts. The empty range is left out, and W takes
  // "Drop" from 6 to 10.
  const std::vector<NestedStyle> up_to{nested("D", NestedUntilKind::dropcap, 1, false), nested("W", NestedUntilKind::words, 1, false)};
  EXPECT_EQ(overlays(text, 6, text.size(), up_to, {}, 8), (std::vector<Overlay>{{{6, 10}, "W"}}));
  // A drop cap end outside the paragraph is clamped into it.
  EXPECT_EQ(overlays(text, 6, text.size(), through, {}, 400), (std::vector<Overlay>{{{6, 19}, "D"}}));
}

TEST(Overlays, GrepStylesFollowNestedOnesAndSkipEmptyMatches) {
  const std::string text = "intro\nab 12 c3\n";
  const std::vector<NestedStyle> n{nested("N", NestedUntilKind::words, 1, false)};
  // `\d*` also matches empty text between digits, and those matches give no overlay; neither does
  // a style without a name. The lookbehind does not see the line feed before the paragraph, so S
  // skips the "a" at 6, while `^` does match there. Results keep the order of the styles, not of
  // the offsets.
  const std::vector<doc::GrepStyle> g{{"D", "\\d*"}, {"", "a"}, {"E", ""}, {"S", "(?<=\\s)\\w"}, {"F", "^a"}};
  EXPECT_EQ(overlays(text, 6, text.size(), n, g, 0),
            (std::vector<Overlay>{{{6, 8}, "N"}, {{9, 11}, "D"}, {{13, 14}, "D"}, {{9, 10}, "S"}, {{12, 13}, "S"}, {{6, 7}, "F"}}));
}

/// Runs `body` on a new thread, which starts with an empty pattern cache, capturing the log.
std::vector<base::LogRecord> on_fresh_thread(const std::function<void()>& body) {
  // The capture must exist before the thread starts and the join must come before the records are
  // read. The join also lets `body` refer to the caller's locals. An exception leaving `body`
  // would end the program.
  base::ScopedLogCapture capture;
  std::thread(body).join();
  return capture.records();
}

// Compares just the start of a message, so callers can leave out the reason at its end. Level and
// target are checked for the counted records.
std::size_t count_starting(const std::vector<base::LogRecord>& records, std::string_view prefix) {
  std::size_t n = 0;
  for (const auto& r : records) {
    if (r.message.starts_with(prefix)) {
      EXPECT_EQ(r.level, base::LogLevel::warn);
      EXPECT_EQ(r.target, k_log_target);
      ++n;
    }
  }
  return n;
}

TEST(Overlays, ABadPatternWarnsOncePerThreadWhileCached) {
  // The pattern is a, (, a quote and a backslash. The log escapes the last two, hence the doubled
  // escapes in the expected messages.
  const std::vector<doc::GrepStyle> bad{{"X", "a(\"\\"}};
  const auto records = on_fresh_thread([&] {
    // The failed compile is remembered too, so three calls give one warning.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(overlays("a(b\n", 0, 4, {}, bad, 0).empty());
  });
  ASSERT_EQ(count_starting(records, "GREP style \"a(\\\"\\\\\" skipped: "), 1u);
  EXPECT_EQ(records.front().message, "GREP style \"a(\\\"\\\\\" skipped: GREP pattern ends with a backslash");
  // Another thread has its own cache and warns again.
  EXPECT_EQ(count_starting(on_fresh_thread([&] { (void)overlays("a", 0, 1, {}, bad, 0); }), "GREP style"), 1u);
}

TEST(Overlays, TheLeastRecentlyUsedPatternIsCompiledAgain) {
  // The bad pattern is used first, then `others` distinct patterns, then the bad one again.
  const auto compiles_of_bad = [](int others) {
    // A failing compile logs one warning, so counting warnings counts how often the bad pattern
    // was compiled.
    return count_starting(on_fresh_thread([&] {
                            const std::vector<doc::GrepStyle> bad{{"X", "("}};
                            (void)overlays("a", 0, 1, {}, bad, 0);
                            for (int i = 0; i < others; ++i) {
                              // Doubled braces are literal in fmt, which gives a{0}, a{1} and so
                              // on: valid patterns that take one cache entry apiece.
                              const std::vector<doc::GrepStyle> g{{"X", fmt::format("a{{{}}}", i)}};
                              (void)overlays("a", 0, 1, {}, g, 0);
                            }
                            (void)overlays("a", 0, 1, {}, bad, 0);
                          }),
                          "GREP style \"(\" skipped");
  };
  // With capacity − 1 others the bad pattern still has its entry. One more pushes it out as the
  // least recently used, and the last call compiles and warns again.
  EXPECT_EQ(compiles_of_bad(int(k_pattern_capacity) - 1), 1u);
  EXPECT_EQ(compiles_of_bad(int(k_pattern_capacity)), 2u);
}

TEST(Overlays, ASearchThatStopsDisablesTheStyle) {
  const std::string slow(100'000, 'a');
  std::vector<std::size_t> sizes;
  const auto records = on_fresh_thread([&] {
    // From each "a" the lookahead runs to the end of the text looking for a "z" that is not there,
    // so the work grows with the square of the 100,000 letters. `^a` matches once at the start.
    const std::vector<doc::GrepStyle> g{{"X", "a(?=[^\\n]*z)"}, {"Y", "^a"}};
    sizes.push_back(overlays(slow, 0, slow.size(), {}, g, 0).size());
    // This call must share the thread with the first one, since the disabled state belongs to that
    // thread's cache.
    sizes.push_back(overlays("az", 0, 2, {}, g, 0).size());
  });
  // The second paragraph would match; the style stays disabled, the other style still applies.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 1}));
  ASSERT_EQ(count_starting(records, "GREP style \"a(?=[^\\\\n]*z)\" disabled: GREP search stopped: "), 1u);
  EXPECT_EQ(records.size(), 1u);
}

TEST(Overlays, MatchesPerStyleAreCapped) {
  const auto run = [](std::size_t n) {
    const std::string text(n, 'a');
    std::size_t got = 0;
    const auto records = on_fresh_thread([&] { got = overlays(text, 0, n, {}, std::vector<doc::GrepStyle>{{"X", "a"}}, 0).size(); });
    // The expected text holds the limit as a literal, whereas the counts below use k_max_matches.
    return std::pair{got, count_starting(records, "GREP style \"a\" matched more than 4096 times in one paragraph; the rest are not styled")};
  };
  EXPECT_EQ(run(k_max_matches - 1), (std::pair<std::size_t, std::size_t>{k_max_matches - 1, 0}));
  // The warning is expected as soon as the count reaches k_max_matches; the number of overlays
  // stays at the cap from there on.
  EXPECT_EQ(run(k_max_matches), (std::pair<std::size_t, std::size_t>{k_max_matches, 1}));
  EXPECT_EQ(run(k_max_matches + 1), (std::pair<std::size_t, std::size_t>{k_max_matches, 1}));
}

TEST(Overlays, WithPatternIsNotReentrant) {
  bool ran = false;
  with_pattern("a", [&](const grep::Grep&) {
    ran = true;
    // The inner call faults while the outer one still holds the cache, and the outer borrow goes
    // on undisturbed.
    EXPECT_THROW(with_pattern("b", [](const grep::Grep&) { return true; }), base::Fault);
    return true;
  });
  // Without this check, a callback that never ran would skip the inner expectation and the test
  // would still pass.
  EXPECT_TRUE(ran);
  // The borrow ended: the cache is usable again.
  bool again = false;
  with_pattern("b", [&](const grep::Grep&) { return again = true; });
  EXPECT_TRUE(again);
}

}  // namespace
}  // namespace vt::compose::overlay
