#include "keymap/text.h"

#include <gtest/gtest.h>

#include "base/utf8.h"

namespace vt::keymap {
namespace {

TEST(WhiteSpace, IsExactlyTheTwentyFiveCharacters) {
  constexpr char32_t k_spaces[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                                   0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                   0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  std::size_t found = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const bool listed = std::find(std::begin(k_spaces), std::end(k_spaces), c) != std::end(k_spaces);
    ASSERT_EQ(text::is_white_space(c), listed) << std::hex << unsigned(c);
    // The byte matchers agree with the character test on the encoded character alone and inside
    // other text.
    const std::string e = base::utf8::encode(c);
    const std::string framed = "x" + e + "y";
    ASSERT_EQ(text::white_space_at(e, 0), listed ? e.size() : 0) << std::hex << unsigned(c);
    ASSERT_EQ(text::white_space_at(framed, 1), listed ? e.size() : 0) << std::hex << unsigned(c);
    ASSERT_EQ(text::white_space_before(framed, 1 + e.size()), listed ? e.size() : 0) << std::hex << unsigned(c);
    if (listed) ++found;
  }
  EXPECT_EQ(found, 25u);
  // U+200B (zero width space) and U+FEFF are not white space.
  EXPECT_EQ(text::trim("\u200B a \uFEFF"), "\u200B a \uFEFF");
}

TEST(Trim, RemovesWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string_view in, trimmed, start, end;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {" \t\n", "", "", ""},
      {"\u3000Cmd+K\u00A0", "Cmd+K", "Cmd+K\u00A0", "\u3000Cmd+K"},
      {"\u0085a b\u2028", "a b", "a b\u2028", "\u0085a b"},
      // A stray lead byte before a space stays: only the whole space character goes.
      {"a\xE2\u2000", "a\xE2", "a\xE2\u2000", "a\xE2"},
      {"\xC2", "\xC2", "\xC2", "\xC2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(text::trim(c.in), c.trimmed);
    EXPECT_EQ(text::trim_start(c.in), c.start);
    EXPECT_EQ(text::trim_end(c.in), c.end);
    EXPECT_EQ(text::is_blank(c.in), c.trimmed.empty());
  }
}

TEST(Clip, CutsAtACharacterBoundary) {
  const std::string text = "ab\u00E9\u20AC\U0001F600";  // 1 + 1 + 2 + 3 + 4 bytes
  const std::pair<std::size_t, std::string_view> cases[] = {
      {0, ""}, {2, "ab"}, {3, "ab"}, {4, "ab\u00E9"}, {6, "ab\u00E9"}, {7, "ab\u00E9\u20AC"},
      {10, "ab\u00E9\u20AC"}, {11, text}, {100, text}};
  for (const auto& [max, want] : cases) EXPECT_EQ(text::clip(text, max), want) << max;
  EXPECT_EQ(text::char_count(text), 5u);
  // An ill-formed byte counts as one character and is cut whole.
  EXPECT_EQ(text::char_count("a\xFFz"), 3u);
  EXPECT_EQ(text::clip("a\xFF\xE2\x82", 2), "a\xFF");
  // By characters: whole characters, an ill-formed byte one of them.
  const std::pair<std::size_t, std::string_view> by_chars[] = {
      {0, ""}, {2, "ab"}, {3, "ab\u00E9"}, {4, "ab\u00E9\u20AC"}, {5, text}, {9, text}};
  for (const auto& [n, want] : by_chars) EXPECT_EQ(text::first_chars(text, n), want) << n;
  EXPECT_EQ(text::first_chars("a\xFFz", 2), "a\xFF");
}

TEST(Clip, FirstCharsAgreesWithWalkingEachCharacter) {
  // Well-formed text that fits is returned without the walk; ill-formed text must still take it,
  // since each stray continuation byte counts as a character of its own.
  const auto walked = [](std::string_view t, std::size_t chars) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < chars && pos < t.size(); ++n) pos = base::utf8::next_boundary(t, pos);
    return t.substr(0, pos);
  };
  const std::string_view texts[] = {"", "abc", "ab\u00E9\u20AC\U0001F600", "\xEF\xBF\xBD", "a\xFFz",
                                    "\xE2" "A\x80", "\xC3\x80\x80", "\xED\xA0\x80x", "\xF0\x9F\x98", "\x80\x80\x80\x80\x80"};
  for (const std::string_view t : texts)
    for (std::size_t chars = 0; chars <= t.size() + 1; ++chars)
      EXPECT_EQ(text::first_chars(t, chars), walked(t, chars)) << t << " " << chars;
  EXPECT_EQ(text::first_chars("\xE2" "A\x80", 2), "\xE2" "A");
  EXPECT_EQ(text::first_chars("\xE2" "A\x80", 3), "\xE2" "A\x80") << "the stray byte after an ASCII letter is a character";
}

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(text::equals_ascii_ci("PageUp", "pAGEuP"));
  EXPECT_TRUE(text::equals_ascii_ci("\u2318", "\u2318"));
  EXPECT_FALSE(text::equals_ascii_ci("\u00C9", "\u00E9"));  // É and é differ
  EXPECT_FALSE(text::equals_ascii_ci("ctrl", "ctr"));
  EXPECT_FALSE(text::equals_ascii_ci("[", "{"));  // 0x5B and 0x7B are 0x20 apart but no letters
  EXPECT_TRUE(text::starts_with_ascii_ci("Shift+K", "SHIFT"));
  EXPECT_FALSE(text::starts_with_ascii_ci("Shi", "shift"));
  EXPECT_EQ(text::ascii_lowered("Ab\u00C9Z"), "ab\u00C9z");
}

TEST(Lowered, UsesFullCaseMappingInTheRootLocale) {
  EXPECT_EQ(text::lowered("Edit \u00C9DIT"), "edit \u00E9dit");
  // Final sigma is context-dependent; a capital I with dot becomes i and a combining dot.
  EXPECT_EQ(text::lowered("\u03A3\u0391\u03A3"), "\u03C3\u03B1\u03C2");
  EXPECT_EQ(text::lowered("\u0130"), "i\u0307");
  // The root locale, not Turkish: I is i.
  EXPECT_EQ(text::lowered("I"), "i");
  EXPECT_EQ(text::lowered("a\xFFZ"), "a\uFFFDz");
  EXPECT_EQ(text::lowered(""), "");
}

TEST(UpperFirst, UpperCasesOnlyTheFirstCharacterInFull) {
  const std::pair<const char*, const char*> cases[] = {
      {"edit", "Edit"},
      {"\u00DFtep", "SStep"},           // full mapping: one character becomes two
      {"i.x", "I.x"},                  // the root locale, not Turkish: no dotted capital
      {"\u00E9dit \u00E9", "\u00C9dit \u00E9"},  // the rest is kept
      {"1abc", "1abc"},
      {"\xFF" "ab", "\uFFFD" "ab"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(text::upper_first(in), out) << in;
}

}  // namespace
}  // namespace vt::keymap
