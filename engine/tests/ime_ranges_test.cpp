/*
 * Checks how a request to delete so many bytes or characters around a selection becomes two byte
 * ranges, how such ranges are read back from a JSON value, and which control characters committed
 * text loses. Tables pin the edge cases by hand, and a property test compares the range arithmetic
 * with a slow model that walks a list of character boundaries. Offsets are byte offsets into UTF-8
 * text; of the two ranges, one ends where the selection starts and the other starts where it ends.
 */
#include "engine/tooling.h"

#include <limits>
#include <optional>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "base/json.h"
#include "base/utf8.h"

namespace vt::engine {
namespace {

using base::json::Value;
constexpr std::uint64_t k_max = std::numeric_limits<std::uint64_t>::max();

// [SECTION] Ranges, command results, committed text

struct RangeCase {
  std::string_view text;
  // `anchor` and `focus` are byte offsets whatever `bytes` says; the flag sets the unit of
  // `before` and `after` alone.
  std::uint64_t anchor, focus, before, after;
  bool bytes;
  // Empty when the offsets are refused. A request that deletes nothing still gives two empty
  // ranges, such as 2 to 2 and 4 to 4.
  std::optional<ImeRanges> ranges;
};

ImeRanges r(std::size_t a, std::size_t b, std::size_t c, std::size_t d) { return {{a, b}, {c, d}}; }

TEST(ImeDeleteRanges, KeepWholeCharactersAndStopAtTheTextsEnds) {
  // In the rows with x and y the character between them takes bytes 1 to 5. Two bytes back from 5
  // is 3, inside it, so the start moves up to 5 and nothing is deleted; four bytes back is 1, a
  // boundary, so the whole character goes.
  const RangeCase cases[] = {
      // a, é (61 C3 A9): a byte count that ends inside é deletes nothing of it.
      {"a\xC3\xA9", 3, 3, 1, 0, true, r(3, 3, 3, 3)},
      {"a\xC3\xA9", 3, 3, 1, 0, false, r(1, 3, 3, 3)},
      {"a\xC3\xA9", 3, 3, 2, 0, true, r(1, 3, 3, 3)},
      {"a\xC3\xA9", 3, 3, 3, 0, true, r(0, 3, 3, 3)},
      {"a\xC3\xA9", 0, 0, 0, 2, true, r(0, 0, 0, 1)},
      {"a\xC3\xA9", 0, 0, 0, 2, false, r(0, 0, 0, 3)},
      {"x\xF0\x9F\x98\x80y", 5, 5, 2, 0, true, r(5, 5, 5, 5)},
      {"x\xF0\x9F\x98\x80y", 5, 5, 4, 0, true, r(1, 5, 5, 5)},
      // Counts beyond the text.
      {"abc", 1, 1, 0, 10, true, r(1, 1, 1, 3)},
      {"abc", 1, 1, 0, 10, false, r(1, 1, 1, 3)},
      {"abc", 2, 2, 10, 0, true, r(0, 2, 2, 2)},
      {"abc", 2, 2, 10, 0, false, r(0, 2, 2, 2)},
      {"a\xC3\xA9\xE6\x97\xA5", 3, 3, k_max, k_max, true, r(0, 3, 3, 6)},
      {"a\xC3\xA9\xE6\x97\xA5", 3, 3, k_max, k_max, false, r(0, 3, 3, 6)},
      {"a\xC3\xA9\xE6\x97\xA5", 6, 6, 0, k_max, true, r(6, 6, 6, 6)},
      // A backward selection is taken from focus to anchor.
      {"abcdef", 4, 2, 1, 1, false, r(1, 2, 4, 5)},
      {"abcdef", 4, 2, 0, 0, true, r(2, 2, 4, 4)},
      // Offsets off the text or inside a character.
      {"a\xC3\xA9", 2, 2, 1, 1, false, std::nullopt},
      {"a\xC3\xA9", 1, 2, 1, 1, true, std::nullopt},
      {"abc", 4, 0, 0, 0, true, std::nullopt},
      {"abc", 0, k_max, 0, 0, false, std::nullopt},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.anchor << "," << c.focus << " before " << c.before << " after " << c.after
                                    << (c.bytes ? " bytes" : " chars"));
    EXPECT_EQ(ime_delete_ranges(c.text, c.anchor, c.focus, c.before, c.after, c.bytes), c.ranges);
  }
}

/// Text as code points of every UTF-8 length.
rc::Gen<std::vector<std::uint32_t>> code_points() {
  // The upper ends are exclusive: the third range stops before 0xD800, the first surrogate, which
  // UTF-8 cannot encode.
  return rc::gen::container<std::vector<std::uint32_t>>(rc::gen::oneOf(
      rc::gen::inRange<std::uint32_t>(0x20, 0x7F), rc::gen::inRange<std::uint32_t>(0x80, 0x800),
      rc::gen::inRange<std::uint32_t>(0x800, 0xD800), rc::gen::inRange<std::uint32_t>(0x10000, 0x110000)));
}

/// A count: small ones around the text's size, or the largest.
rc::Gen<std::uint64_t> count() {
  // The two largest counts would wrap if simply added to an offset; the small ones end inside the
  // text or a little past it.
  return rc::gen::weightedOneOf<std::uint64_t>(
      {{6, rc::gen::inRange<std::uint64_t>(0, 40)}, {1, rc::gen::just(k_max)}, {1, rc::gen::just(k_max - 1)}});
}

RC_GTEST_PROP(ImeDeleteRanges, MatchANaiveCodePointModel, ()) {
  const std::vector<std::uint32_t> cps = *code_points();
  std::string text;
  std::vector<std::size_t> starts;  // the byte offset of each boundary, 0 to the length
  for (std::uint32_t cp : cps) {
    starts.push_back(text.size());
    base::utf8::encode(static_cast<char32_t>(cp), text);
  }
  // The end of the text is a boundary too. It also keeps `starts` non-empty for an empty text,
  // which the index draws below rely on.
  starts.push_back(text.size());
  const std::size_t ia = *rc::gen::inRange<std::size_t>(0, starts.size());
  const std::size_t ib = *rc::gen::inRange<std::size_t>(0, starts.size());
  const std::uint64_t before = *count();
  const std::uint64_t after = *count();
  const bool bytes = *rc::gen::arbitrary<bool>();

  // These index `starts` and are not byte offsets. `ia` may be the larger, which makes the
  // selection a backward one.
  const std::size_t lo = std::min(ia, ib), hi = std::max(ia, ib);
  std::size_t start = 0, end = 0;
  if (bytes) {
    // The first boundary not before low − before, the last not after high + after.
    const std::uint64_t from = before >= starts[lo] ? 0 : starts[lo] - before;
    // Clamped to the largest value, since the sum would otherwise wrap to a small offset and the
    // walk down would run past the selection.
    const std::uint64_t to = after > k_max - starts[hi] ? k_max : starts[hi] + after;
    // The walk ends at `lo` at the latest, because `from` is at most `starts[lo]`; the walk down
    // likewise ends at `hi`.
    std::size_t k = 0;
    while (starts[k] < from) ++k;
    start = starts[k];
    k = starts.size() - 1;
    while (starts[k] > to) --k;
    end = starts[k];
  } else {
    // Counting characters is moving by index. Each count is compared with the boundaries left on
    // its side before it is subtracted or added, so neither index can wrap.
    start = starts[before >= lo ? 0 : lo - before];
    end = starts[after >= starts.size() - 1 - hi ? starts.size() - 1 : hi + after];
  }
  const auto got = ime_delete_ranges(text, starts[ia], starts[ib], before, after, bytes);
  RC_ASSERT(got == (ImeRanges{{start, starts[lo]}, {starts[hi], end}}));

  // An offset inside a character is refused.
  const auto inside = std::ranges::find_if(starts, [&](std::size_t s) {
    // True for the start of a character longer than one byte, so the offset after it lies inside
    // that character.
    return s + 1 < text.size() && !base::utf8::is_boundary(text, s + 1);
  });
  if (inside != starts.end()) RC_ASSERT(!ime_delete_ranges(text, *inside + 1, starts[ib], before, after, bytes));
}

TEST(ImeRangesFromCommand, ReadOnlyWellFormedPairs) {
  struct Case {
    std::string_view json;
    std::optional<ImeRanges> ranges;
  };
  // Further elements and keys are ignored, while a reversed pair, a negative number, a fraction
  // form such as 1.0 or a missing key refuses the whole value.
  const Case cases[] = {
      {R"({"deletedBefore": [1, 2], "deletedAfter": [3, 3]})", r(1, 2, 3, 3)},
      {R"({"deletedBefore": [1, 2, 9], "deletedAfter": [3, 4, "x"], "anchor": 1})", r(1, 2, 3, 4)},
      {R"({"deletedBefore": [5, 3], "deletedAfter": [3, 3]})", std::nullopt},
      {R"({"deletedBefore": [1], "deletedAfter": [3, 3]})", std::nullopt},
      {R"({"deletedBefore": [-1, 2], "deletedAfter": [3, 3]})", std::nullopt},
      {R"({"deletedBefore": [1.0, 2], "deletedAfter": [3, 3]})", std::nullopt},
      {R"({"deletedBefore": ["1", 2], "deletedAfter": [3, 3]})", std::nullopt},
      {R"({"deletedBefore": [1, 2]})", std::nullopt},
      {R"([[1, 2], [3, 3]])", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(ime_ranges_from_command(Value::parse(c.json)), c.ranges);
  }
}

TEST(ImeCommitText, KeepsTabsAndLineFeedsAndDropsOtherControls) {
  struct Case {
    std::string_view in, out;
  };
  // A carriage return becomes a line feed on its own, so CR LF yields two. A byte that is not
  // UTF-8 becomes U+FFFD. The literals are split before "b" because a hex escape would take that
  // letter as another digit.
  const Case cases[] = {
      {"a\rb", "a\nb"},
      {"a\r\nb", "a\n\nb"},
      {"\tx\n", "\tx\n"},
      {"a\x01\x1F\x7F" "b", "ab"},
      {"a\xC2\x85\xC2\xA0", "a\xC2\xA0"},  // NEL is a control character, no-break space is not
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ime_commit_text(c.in), c.out);
  }
}

}  // namespace
}  // namespace vt::engine
