/*
 * Checks the GREP layer at two levels: the exact strings that pattern and change-to translation
 * produce, and the matches, groups, replacements and costs that a compiled Grep returns.
 * Translation is compared as text, so a change in the emitted expression fails here even where it
 * would match the same input. Search results are half-open byte ranges into UTF-8 text, not
 * character counts, which is why a two-byte letter or a three-byte separator widens the expected
 * numbers. The limit tests measure what a search costs and feed that number back as the budget of
 * the next search.
 */
#include "compose/grep.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/utf8.h"
#include "compose/tests/unicode_data.h"

namespace vt::compose::grep {
namespace {

// An input and the exact text expected back. The change-to test reuses it, with a replacement text
// in place of the engine pattern.
struct TranslateCase {
  std::string_view grep;
  std::string_view engine;
};

// A negated class gets a set of its own, so `[[:^digit:]x]` still accepts x beside the non-digits.
// `\[a]` opens no class, so its `]` passes through untouched. `\n` turns into U+2028 and `\r` into
// a line feed, because a line feed in the text ends a paragraph.
constexpr TranslateCase k_translations[] = {
    // Bracketed classes: a leading `]` is literal, `&` and a second `-` are escaped, `[` is literal.
    {"[]a]", "[\\]a]"},
    {"[^]]", "[^\\]]"},
    {"[a--]", "[a-\\-]"},
    {"[a---]", "[a-\\--]"},
    {"[&&]", "[\\&\\&]"},
    {"[a[b]", "[a\\[b]"},
    {"[\\]]x", "[\\]]x"},
    {"\\[a]", "\\[a]"},
    {"[[:^digit:]x]", "[[^[\\p{Nd}]]x]"},
    // `~` escapes outside and inside a class; unknown ones and a trailing `~` stay literal.
    {"~'", "[\\x{27}\\x{2018}\\x{2019}]"},
    {"[~']", "[\\x{27}\\x{2018}\\x{2019}]"},
    {"~q", "\\~q"},
    {"a~", "a\\~"},
    {"[~q]", "[\\~q]"},
    {"~~x", "\\x{2011}x"},
    // Shorthands outside and inside a class.
    {"\\H\\h", "[^\\t\\p{Zs}][\\t\\p{Zs}]"},
    {"\\V\\v", "[^\\n\\x0B\\f\\r\\x{85}\\x{2028}\\x{2029}][\\n\\x0B\\f\\r\\x{85}\\x{2028}\\x{2029}]"},
    {"[\\h\\v]", "[\\t\\p{Zs}\\n\\x0B\\f\\r\\x{85}\\x{2028}\\x{2029}]"},
    {"\\l\\u\\L\\U", "\\p{Ll}\\p{Lu}\\P{Ll}\\P{Lu}"},
    {"[\\l\\U]", "[\\p{Ll}\\P{Lu}]"},
    {"\\N", "[^\\n]"},
    {"\\R", "(?:\\r\\n|[\\n\\x0B\\f\\r\\x{85}\\x{2028}\\x{2029}])"},
    {"\\n\\r", "\\x{2028}\\n"},
    {"[\\n\\r]", "[\\x{2028}\\n]"},
    // Everything else passes through, multi-byte characters included.
    {"(?<=\\d)é+?\\b|x{2,3}$", "(?<=\\d)é+?\\b|x{2,3}$"},
    {"\\\\", "\\\\"},
};

TEST(GrepTranslate, Patterns) {
  for (const auto& c : k_translations) {
    SCOPED_TRACE(c.grep);
    auto r = translate(c.grep);
    // Ends the whole test at the first pattern that fails to translate, since the comparison below
    // needs a value.
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, c.engine);
  }
}

// Patterns come from documents: any text of syntax characters either translates or fails with one
// of the listed messages, and a compiled pattern's search ends with matches or an error.
RC_GTEST_PROP(GrepTranslate, AnyPatternTranslatesOrFailsWithAListedMessage, ()) {
  // Whole tokens such as `[:` and `(?<=` sit beside single characters, so random patterns get deep
  // into the class and escape handling. Pieces are joined without a separator, so a lone backslash
  // can also escape the piece that follows it.
  static const std::vector<std::string_view> k_pieces{"[", "]", "^", "-", "&", "\\", ":", "~", "(", ")", "?", "*", "+",
                                                  "{", "}", "|", "$", ".", "a", "é", "[:", ":]", "alpha", "\\R",
                                                  "\\n", "~'", "~b", "(?<=", "(?=", "\\h", "\\N", "\\p{L}"};
  const auto parts = *rc::gen::container<std::vector<std::string_view>>(rc::gen::elementOf(k_pieces));
  std::string pattern;
  for (const auto p : parts) pattern += p;
  // The length error is not in this list. The longest piece has five bytes, so it would take at
  // least 820 pieces to pass 4096 bytes.
  static constexpr std::string_view k_prefixes[] = {"GREP pattern ends with a backslash", "GREP: unclosed [:class:]",
                                                    "GREP: unknown class [:", "GREP: \\N can't", "GREP: \\R can't",
                                                    "bad GREP: "};
  auto g = Grep::create(pattern, {.ignore_case = *rc::gen::arbitrary<bool>(), .multiline = true});
  if (!g) {
    const bool listed = std::ranges::any_of(k_prefixes, [&](std::string_view m) { return g.error().text().starts_with(m); });
    RC_ASSERT(listed);
    return;
  }
  // The text mixes class punctuation, a two-byte letter and both kinds of break, so that many of
  // the pieces have something to match.
  auto found = g->find_all("a]é[\n\u2028-&~'b", 100);
  // Once a pattern has compiled, the one acceptable error is a stop by a search limit.
  const bool ended = found.has_value() || found.error().text().starts_with("GREP search stopped: ");
  RC_ASSERT(ended);
}

// The name comes without its `[:` and `:]`, the expansion without the brackets around it; the test
// adds both.
struct ClassCase {
  std::string_view name;
  std::string_view expansion;
};
// An expansion that starts with `^` is a complement: print is everything except control and
// unassigned code points. It works only as the first thing in its own brackets, so expansions
// can't simply be pasted into the surrounding class.
constexpr ClassCase k_posix[] = {
    {"alpha", "\\p{Alphabetic}"}, {"lower", "\\p{Ll}"},       {"upper", "\\p{Lu}"},
    {"digit", "\\p{Nd}"},         {"alnum", "\\p{Alphabetic}\\p{Nd}"},
    {"word", "\\w"},              {"xdigit", "0-9A-Fa-f"},     {"space", "\\s"},
    {"blank", "\\t\\p{Zs}"},      {"punct", "\\p{P}"},         {"cntrl", "\\p{Cc}"},
    {"graph", "^\\s\\p{Cc}\\p{Cn}"}, {"print", "^\\p{Cc}\\p{Cn}"},
};

TEST(GrepTranslate, PosixClassesNestAndNegate) {
  for (const auto& c : k_posix) {
    SCOPED_TRACE(c.name);
    // For digit, `[[:digit:]]` must give `[[\p{Nd}]]`: the outer pair is the user's class, the
    // inner pair holds the expansion.
    EXPECT_EQ(translate(fmt::format("[[:{}:]]", c.name)).value(), fmt::format("[[{}]]", c.expansion));
    // Negation wraps the bracketed expansion once more instead of editing it. That keeps print
    // correct, whose expansion is already negated: it becomes `[[^[^\p{Cc}\p{Cn}]]]`.
    EXPECT_EQ(translate(fmt::format("[[:^{}:]]", c.name)).value(), fmt::format("[[^[{}]]]", c.expansion));
  }
}

// The character after the tilde and the code points it matches. Their order matters, because a
// change-to text inserts the first one.
struct TildeCase {
  char32_t c;
  std::u32string_view points;
};
// The rows for the two quotes and `#` have several points, the others one. `#` covers exactly the
// points that N, X and V stand for one by one.
constexpr TildeCase k_tildes[] = {
    {U'"', U"\u0022\u201C\u201D"}, {U'\'', U"\u0027\u2018\u2019"}, {U'#', U"\uE000\uE007\uE008"},
    {U'N', U"\uE000"}, {U'X', U"\uE007"}, {U'V', U"\uE008"}, {U'x', U"\uE001"}, {U'M', U"\uE002"},
    {U'R', U"\uE003"}, {U'P', U"\uE004"}, {U'L', U"\uE011"}, {U'E', U"\uE012"}, {U'i', U"\uE005"},
    {U'y', U"\uE006"}, {U'b', U"\n"},     {U'n', U"\u2028"}, {U'k', U"\u200B"}, {U'j', U"\u200C"},
    {U'-', U"\u00AD"}, {U'~', U"\u2011"}, {U'=', U"\u2013"}, {U'_', U"\u2014"}, {U'e', U"\u2026"},
    {U'8', U"\u2022"}, {U'2', U"\u00A9"}, {U'r', U"\u00AE"}, {U'd', U"\u2122"}, {U'6', U"\u00A7"},
    {U'7', U"\u00B6"}, {U'[', U"\u2018"}, {U']', U"\u2019"}, {U'{', U"\u201C"}, {U'}', U"\u201D"},
    {U'S', U"\u00A0"}, {U's', U"\u202F"}, {U'm', U"\u2003"}, {U'>', U"\u2002"}, {U'f', U"\u2001"},
    {U'3', U"\u2004"}, {U'4', U"\u2005"}, {U'%', U"\u2006"}, {U'/', U"\u2007"}, {U'.', U"\u2008"},
    {U'<', U"\u2009"}, {U'|', U"\u200A"},
};

TEST(GrepTranslate, EveryTildeEscapeOutsideAndInsideAClass) {
  // Collects the characters that have a row, so the loop after this one can demand that the rest
  // of printable ASCII has no entry.
  std::u32string with_entry;
  for (const auto& t : k_tildes) {
    with_entry += t.c;
    const std::string c = base::utf8::encode(t.c);
    SCOPED_TRACE("~" + c);
    EXPECT_EQ(tilde(t.c), t.points);
    std::string inner;
    // The doubled braces print literally around an unpadded upper-case hex number, so a line feed
    // becomes `\x{A}`.
    for (const char32_t cp : t.points) inner += fmt::format("\\x{{{:X}}}", std::uint32_t(cp));
    // Outside a class, several points need brackets to mean any one of them, while a single point
    // stays bare: `~b` gives `\x{A}` but `[~b]` gives `[\x{A}]`.
    const std::string outside = t.points.size() >= 2 ? "[" + inner + "]" : inner;
    EXPECT_EQ(translate("~" + c).value(), outside);
    EXPECT_EQ(translate("[~" + c + "]").value(), "[" + inner + "]");
    // The change-to text takes the first code point.
    EXPECT_EQ(translate_replacement("~" + c), base::utf8::encode(t.points.front()));
  }
  // Runs from space to `~`, the printable ASCII range. An entry added to the code without a row in
  // the table fails here.
  for (char32_t c = 0x20; c < 0x7F; ++c) {
    if (with_entry.find(c) == std::u32string::npos) {
      EXPECT_TRUE(tilde(c).empty()) << char(c);
    }
  }
  EXPECT_TRUE(tilde(U'é').empty());
}

struct ErrorCase {
  std::string pattern;
  std::string_view message;
};

TEST(GrepTranslate, Errors) {
  // Holds std::string because the first pattern is built at run time. At 4097 bytes it is one over
  // the limit; the accepted 4096 is checked after the loop.
  const ErrorCase cases[] = {
      {std::string(4097, 'a'), "GREP pattern longer than 4096 bytes"},
      {"ab\\", "GREP pattern ends with a backslash"},
      {"[ab\\", "GREP pattern ends with a backslash"},
      {"[[:alpha]", "GREP: unclosed [:class:]"},
      {"[[:foo:]]", "GREP: unknown class [:foo:]"},
      {"[[:^foo:]]", "GREP: unknown class [:^foo:]"},
      {"[\\R]", "GREP: \\R can't be used inside [...]"},
      {"[a\\N]", "GREP: \\N can't be used inside [...]"},
  };
  for (const auto& c : cases) {
    // Cut to 20 characters so the 4097-byte pattern doesn't flood the failure output.
    SCOPED_TRACE(c.pattern.substr(0, 20));
    auto r = translate(c.pattern);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), c.message);
    // Translation errors must come through create unchanged, without the "bad GREP: " prefix that
    // marks errors from compiling.
    auto g = Grep::create(c.pattern, {});
    ASSERT_FALSE(g);
    EXPECT_EQ(std::move(g.error()).into_text(), c.message);
  }
  EXPECT_TRUE(translate(std::string(4096, 'a')));
  EXPECT_TRUE(Grep::create(std::string(4096, 'a'), {}));
  // The limit counts the text as given, so 4096 backslashes are accepted even though each needs
  // escaping to match itself.
  EXPECT_TRUE(Grep::literal(std::string(4096, '\\'), {}));
  EXPECT_EQ(Grep::literal(std::string(4097, 'a'), {}).error().text(), "search text longer than 4096 bytes");
  // Compile errors, deep nesting within the length limit among them, are errors, not crashes.
  for (const std::string& p : {std::string("(a"), std::string(1000, '(') + "a" + std::string(1000, ')')}) {
    // The nested pattern has 2001 bytes, so it is its depth that gets it rejected, not its length.
    const auto bad = Grep::create(p, {});
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().text().starts_with("bad GREP: ")) << bad.error().text();
  }
}

TEST(GrepTranslate, ChangeToTexts) {
  // Only one digit belongs to a group reference, so `$12` becomes `${1}2`, and a dollar that
  // starts no reference is doubled. Unlike in a pattern, a trailing backslash is no error here and
  // stays as it is.
  const TranslateCase cases[] = {
      {"$1$", "${1}$$"}, {"\\$5", "$$5"},     {"$12", "${1}2"}, {"$0$a", "${0}$$a"},
      {"a\\rb", "a\nb"}, {"\\t\\n", "\t\u2028"}, {"\\q\\\\", "q\\"}, {"x\\", "x\\"},
      {"~#", "\uE000"},  {"~q~", "~q~"},       {"é~é", "é~é"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grep);
    EXPECT_EQ(translate_replacement(c.grep), c.engine);
  }
}

// After a failed search this records the failure and returns no ranges, so the caller's comparison
// still runs.
std::vector<Range> all(const Grep& g, std::string_view text, std::size_t limit = 100) {
  auto r = g.find_all(text, limit);
  EXPECT_TRUE(r) << r.error().text();
  return r ? *r : std::vector<Range>{};
}

// The pattern has to compile, as there is no Grep to return otherwise. Tests that expect a bad
// pattern call Grep::create themselves.
Grep make(std::string_view pattern, Options options = {}) {
  auto g = Grep::create(pattern, options);
  EXPECT_TRUE(g) << pattern << ": " << g.error().text();
  return std::move(*g);
}

TEST(GrepSearch, ClassesAndBreaksMatchWhatTheyTranslateTo) {
  EXPECT_EQ(all(make("[]a]"), "x]a"), (std::vector<Range>{{1, 2}, {2, 3}}));
  EXPECT_EQ(all(make("[^]]"), "]a]"), (std::vector<Range>{{1, 2}}));
  EXPECT_EQ(all(make("[&&]"), "a&b"), (std::vector<Range>{{1, 2}}));
  // é takes two bytes, so its match is 3 to 5.
  EXPECT_EQ(all(make("[[:^digit:]x]"), "1x2é"), (std::vector<Range>{{1, 2}, {3, 5}}));
  // `\R` takes CR LF as one break; `\n` is a forced line break, `\r` a paragraph end.
  EXPECT_EQ(all(make("\\R"), "a\r\nb\u2028"), (std::vector<Range>{{1, 3}, {4, 7}}));
  // U+2028 takes three bytes, hence 1 to 4. The line feed at byte 5 is no match for `\n`; it is
  // what `\r` finds in the next check.
  EXPECT_EQ(all(make("\\n"), "a\u2028b\n"), (std::vector<Range>{{1, 4}}));
  EXPECT_EQ(all(make("\\r"), "a\u2028b\n"), (std::vector<Range>{{5, 6}}));
  EXPECT_EQ(all(make("~'"), "'\u2019x"), (std::vector<Range>{{0, 1}, {1, 4}}));
}

TEST(GrepSearch, AForcedLineBreakEndsNoLine) {
  // With multiline on, `^` matches after a line feed but not after U+2028, although Unicode counts
  // both as line breaks.
  const Grep start = make("^b", {.multiline = true});
  EXPECT_TRUE(all(start, "a\u2028b").empty());
  EXPECT_EQ(all(start, "a\nb"), (std::vector<Range>{{2, 3}}));
  // The dot follows the same rule: it crosses U+2028, giving bytes 0 to 5, and stops at the line
  // feed in the second part.
  EXPECT_EQ(all(make("a.b"), "a\u2028b a\nb"), (std::vector<Range>{{0, 5}}));
  EXPECT_EQ(all(make("a$", {.multiline = true}), "a\u2028a\n"), (std::vector<Range>{{4, 5}}));
}

TEST(GrepSearch, OptionsMakeTheExpression) {
  // The group keeps both `\b` tied to the whole pattern; without it `a|b` would get one boundary
  // per branch. It is non-capturing so that the user's group numbers don't shift.
  EXPECT_EQ(make("cat", {.ignore_case = true, .whole_word = true}).expression(), "(?i)\\b(?:cat)\\b");
  EXPECT_EQ(make("cat", {.ignore_case = true, .multiline = true}).expression(), "(?im)cat");
  EXPECT_EQ(make("cat", {.multiline = true}).expression(), "(?m)cat");
  EXPECT_EQ(make("~b", {}).expression(), "\\x{A}");
  const Grep word = make("cat", {.ignore_case = true, .whole_word = true});
  // "cats" at byte 4 is skipped because no word boundary follows its t.
  EXPECT_EQ(all(word, "Cat cats CAT"), (std::vector<Range>{{0, 3}, {9, 12}}));
}

TEST(GrepSearch, LiteralsMatchThemselves) {
  // The search text holds `\E`, which ends a `\Q` quotation in common regex syntax, along with a
  // line feed and `$1`. Only the full 12 bytes match; the shorter repeat at the end doesn't.
  const std::string text = "a\\E.(b\n[x]$1 a\\E.(b";
  auto g = Grep::literal("a\\E.(b\n[x]$1", {});
  ASSERT_TRUE(g) << g.error().text();
  EXPECT_EQ(all(*g, text), (std::vector<Range>{{0, 12}}));
  auto word = Grep::literal("a.b", {.whole_word = true});
  // "a.bc" fails at the closing word boundary, and "axb" fails because the dot is literal.
  EXPECT_EQ(all(*word, "a.bc a.b axb"), (std::vector<Range>{{5, 8}}));
}

TEST(GrepSearch, FindAtStartsOnCharacterBoundariesOnly) {
  const Grep g = make("é|$");
  const std::string text = "aéb";  // é is bytes 1..3
  EXPECT_EQ(g.find_at(text, 0).value(), (Range{1, 3}));
  EXPECT_EQ(g.find_at(text, 1).value(), (Range{1, 3}));
  // Byte 2 lies inside é. The answer is a successful result with no match, not an error and not a
  // search from the next boundary.
  EXPECT_EQ(g.find_at(text, 2).value(), std::nullopt);
  EXPECT_EQ(g.find_at(text, 3).value(), (Range{4, 4}));
  EXPECT_EQ(g.find_at(text, 4).value(), (Range{4, 4}));
  // A start equal to the length, 4, still finds the empty match at the end; a start beyond it
  // finds nothing.
  EXPECT_EQ(g.find_at(text, 5).value(), std::nullopt);
  // Look-behind sees the text before the start position.
  EXPECT_EQ(make("(?<=a)b").find_at("ab", 1).value(), (Range{1, 2}));
}

TEST(GrepSearch, OnePatternServesThreadsAtOnce) {
  const Grep g = make("(?<=\\s)\\w+|\\d");
  const std::string texts[] = {"one two 3 four", std::string(2'000, 'x') + " y 1", " a b c d e f 9 9"};
  std::vector<std::vector<Range>> want;
  // The expected ranges are computed on one thread first and are only read once the others start.
  for (const auto& t : texts) want.push_back(all(g, t, 1000));
  std::vector<std::thread> threads;
  // Each thread writes only its own element, so the counters need no lock. They are read after the
  // joins.
  std::vector<int> wrong(6, 0);
  for (std::size_t i = 0; i < wrong.size(); ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < 200; ++k) {
        // Threads start on different texts and move on each round: in round 0, thread 0 takes text
        // 0 and thread 1 text 1. The shared pattern so meets different inputs at the same time.
        const std::size_t t = (i + static_cast<std::size_t>(k)) % std::size(texts);
        if (g.find_all(texts[t], 1000).value() != want[t]) ++wrong[i];
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(6, 0));
}

TEST(GrepSearch, EmptyMatchesAndLimits) {
  const Grep g = make("a*");
  // The run of a's ends at 3, and an empty match is reported there too, before the b. The last one
  // sits at the end of the text.
  EXPECT_EQ(all(g, "baab"), (std::vector<Range>{{0, 0}, {1, 3}, {3, 3}, {4, 4}}));
  // Reaching the match limit ends the search normally with what was found, unlike the step and
  // time limits, which give errors.
  EXPECT_EQ(all(g, "baab", 2), (std::vector<Range>{{0, 0}, {1, 3}}));
  // An empty text (the engine's UTF-8 reader would crash on it).
  EXPECT_EQ(all(g, ""), (std::vector<Range>{{0, 0}}));
  EXPECT_EQ(g.find_at("", 0).value(), (Range{0, 0}));
  EXPECT_TRUE(make("a").find_nonempty("", 5).value().empty());
  // The limit counts non-empty matches only. The empty ones `a*` finds at each b don't use it up,
  // so all three runs fit a limit of 3.
  EXPECT_EQ(g.find_nonempty("b a aa b aaa", 3).value(), (std::vector<Range>{{2, 3}, {4, 6}, {9, 12}}));
  EXPECT_EQ(g.find_nonempty("b a aa b aaa", 2).value(), (std::vector<Range>{{2, 3}, {4, 6}}));
  EXPECT_TRUE(g.find_nonempty("bbb", 3).value().empty());
}

TEST(GrepSearch, ReplacementsExpandGroupsThemselves) {
  const Grep g = make("(a)(b)?");
  // In the first match group 2 took no part and expands to nothing, like the missing group 9. The
  // last argument, when true, stops after the first match.
  auto r = g.replacements("xaab", translate_replacement("<$1$2$$~#$0$9>"), false);
  ASSERT_TRUE(r) << r.error().text();
  // "$$" in a change-to text is two dollar signs; group 9 does not exist.
  EXPECT_EQ(*r, (std::vector<Replacement>{{{1, 2}, "<a$$\uE000a>"}, {{2, 4}, "<ab$$\uE000ab>"}}));
  // `$12` is group 1 then "2", which the engine's own syntax would read as group 12.
  EXPECT_EQ(g.replacements("ab", translate_replacement("$12\\$"), true).value(),
            (std::vector<Replacement>{{{0, 2}, "a2$"}}));
  EXPECT_EQ(g.replacements("aa", "x", true).value().size(), 1u);
  // This text skips translate_replacement, so the expansion itself has to leave malformed
  // references as they are.
  EXPECT_EQ(g.replacements("aa", "${}${x", false).value().front().text, "${}${x");
}

TEST(GrepSearch, GroupMatchesAndReplacementParts) {
  const Grep g = make("(a)(b)?");
  auto m = g.group_matches("xaab", false);
  ASSERT_TRUE(m) << m.error().text();
  ASSERT_EQ(m->size(), 2u);
  // Index 0 is the whole match and index n is group n. A group that took no part is nullopt, which
  // differs from a group that matched an empty range.
  EXPECT_EQ((*m)[0].groups, (std::vector<std::optional<Range>>{Range{1, 2}, Range{1, 2}, std::nullopt}));
  EXPECT_EQ((*m)[1].groups, (std::vector<std::optional<Range>>{Range{2, 4}, Range{2, 3}, Range{3, 4}}));
  EXPECT_EQ((*m)[1].range(), (Range{2, 4}));
  EXPECT_EQ(g.group_matches("xaab", true).value().size(), 1u);
  // The pieces `replacements` expands: neighbouring literals joined, "$$" a dollar, "${" without
  // digits literal, up to nine digits a group number.
  using P = ReplacementPart;
  // A part is either literal text without a group, or a group number with empty text.
  EXPECT_EQ(replacement_parts("<${1}$$x$2${}$"), (std::vector<P>{{"<", {}}, {"", 1}, {"$x", {}}, {"", 2}, {"${}$", {}}}));
  // Here digits are read greedily, up to nine, so the tenth becomes literal text. This is why
  // translate_replacement puts its one-digit groups in braces.
  EXPECT_EQ(replacement_parts("$1234567890"), (std::vector<P>{{"", 123456789}, {"0", {}}}));
  EXPECT_TRUE(replacement_parts("").empty());
}

// Each POSIX class against the character database over every code point but the surrogates.
TEST(GrepSearch, PosixClassesAgreeWithTheCharacterDatabase) {
  const auto cat = [](const char* value) { return testdata::property("extracted/DerivedGeneralCategory.txt", value); };
  const auto alphabetic = testdata::property("DerivedCoreProperties.txt", "Alphabetic");
  const auto ll = cat("Ll"), lu = cat("Lu"), nd = cat("Nd"), cc = cat("Cc"), cn = cat("Cn"), zs = cat("Zs");
  // The union of the seven punctuation categories, which is what `\p{P}` stands for.
  std::vector<bool> punct(0x110000);
  for (const char* p : {"Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po"}) {
    const auto v = cat(p);
    for (std::size_t c = 0; c < v.size(); ++c) punct[c] = punct[c] || v[c];
  }
  std::string text;
  std::vector<char32_t> at;  // the code point starting at each byte
  for (char32_t c = 0; c < 0x110000; ++c) {
    // Surrogates have no UTF-8 encoding, so they are left out of the text and of the comparison
    // below.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    // Growing to the current text size fills the slots of the previous character's continuation
    // bytes with 0, which keeps the index equal to the byte offset.
    at.resize(text.size() + 1, 0);
    at[text.size()] = c;
    base::utf8::encode(c, text);
  }
  at.resize(text.size(), 0);
  const auto blank = [&](char32_t c) { return c == U'\t' || zs[c]; };
  struct Expect {
    const char* name;
    std::function<bool(char32_t)> has;
  };
  const Expect expect[] = {
      {"alpha", [&](char32_t c) { return bool(alphabetic[c]); }},
      {"lower", [&](char32_t c) { return bool(ll[c]); }},
      {"upper", [&](char32_t c) { return bool(lu[c]); }},
      {"digit", [&](char32_t c) { return bool(nd[c]); }},
      {"alnum", [&](char32_t c) { return alphabetic[c] || nd[c]; }},
      {"xdigit", [&](char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'F') || (c >= U'a' && c <= U'f'); }},
      {"blank", blank},
      {"punct", [&](char32_t c) { return bool(punct[c]); }},
      {"cntrl", [&](char32_t c) { return bool(cc[c]); }},
      {"print", [&](char32_t c) { return !cc[c] && !cn[c]; }},
  };
  // The text is about 4.4 million bytes, and nearly every character can be a match. The step and
  // time limits are lifted so that only a wrong class can fail the test.
  const SearchLimits unbounded{.step_units = INT64_MAX, .deadline = std::chrono::hours(1), .attempt_units = 20};
  for (const auto& e : expect) {
    SCOPED_TRACE(e.name);
    auto found = make(fmt::format("[[:{}:]]", e.name)).find_all(text, SIZE_MAX, unbounded);
    ASSERT_TRUE(found) << found.error().text();
    std::vector<bool> got(0x110000);
    // The class has no quantifier, so each match is one character and its start is enough to
    // identify it.
    for (const auto& r : *found) got[at[r.start]] = true;
    std::size_t wrong = 0;
    for (char32_t c = 0; c < 0x110000; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      // The counter rises only on a mismatch, and only the first five are printed, as a wrong
      // class could differ in many thousands of places.
      if (got[c] != e.has(c) && ++wrong <= 5) ADD_FAILURE() << std::hex << "U+" << std::uint32_t(c) << " " << got[c];
    }
  }
}

// [SECTION] Limits

TEST(GrepLimits, CatastrophicBacktrackingStopsTheAttempt) {
  // `$` can't hold before the b, so the engine tries the ways to split the a's between the inner
  // and outer repeat, a number that doubles with each letter.
  const Grep g = make("(a+)+$");
  auto r = g.find_all(std::string(40, 'a') + "b", 10);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "GREP search stopped: one match attempt took over 20 step units");
}

// A look-ahead that scans to the end of the paragraph from every start: each attempt stays below
// its own limit, the search as a whole does not.
TEST(GrepLimits, ASlowStyleIsStoppedWithinItsBudget) {
  // Without a z in the text, the look-ahead at each start reads all the remaining letters before
  // it fails, so total work grows with the square of the length.
  const Grep g = make("a(?=[^\\n]*z)");
  const std::string text(100'000, 'a');
  SearchCost cost;
  auto r = g.find_nonempty(text, 4096, {}, &cost);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), fmt::format("GREP search stopped: budget of {} step units spent", search_budget(text.size())));
  // The cost is filled in for a stopped search as well. It reads one above the budget, because the
  // search ends on the first unit beyond it.
  EXPECT_EQ(cost.step_units, search_budget(text.size()) + 1);
}

TEST(GrepLimits, TheBudgetLetsLinearSearchesOfLargeTextsThrough) {
  std::string text;
  while (text.size() < (1 << 20)) text += "Terms (as defined) apply. ";
  const Grep g = make("(?<=\\()[^)]+");
  SearchCost cost;
  auto r = g.find_all(text, SIZE_MAX, {}, &cost);
  ASSERT_TRUE(r) << r.error().text();
  // The sentence is 26 bytes long and holds one match, "as defined".
  EXPECT_EQ(r->size(), text.size() / 26);
  // The budget is not far above what a linear pattern needs.
  EXPECT_LT(cost.step_units, search_budget(text.size()));
  // Together with the check above, this keeps the cost between a quarter of the budget and all of
  // it, so a budget made much looser fails as well.
  EXPECT_GT(cost.step_units * 4, search_budget(text.size()));
  EXPECT_EQ(search_budget(0), k_search_base_units);
}

TEST(GrepLimits, TheStepBudgetCoversAllMatchesOfASearch) {
  // Many short matches, each far below the limit of one attempt: the look-ahead fails after
  // scanning the rest of the text, then the second branch matches.
  const Grep g = make("a(?=[^\\n]*z)|a");
  const std::string text(5'000, 'a');
  const auto hour = std::chrono::hours(1);
  SearchCost cost;
  // The hour keeps the clock out of this test, so the step count alone decides.
  auto full = g.find_all(text, SIZE_MAX, {.step_units = INT64_MAX, .deadline = hour}, &cost);
  ASSERT_TRUE(full) << full.error().text();
  EXPECT_EQ(full->size(), 5'000u);
  EXPECT_EQ(cost.matches, 5'000u);
  // Makes sure the default budget would have stopped this search; otherwise the checks below would
  // show little.
  ASSERT_GT(cost.step_units, search_budget(text.size()));
  // Both sides of the budget: exactly what the search costs passes, one unit less stops it.
  EXPECT_TRUE(g.find_all(text, SIZE_MAX, {.step_units = cost.step_units, .deadline = hour}));
  auto cut = g.find_all(text, SIZE_MAX, {.step_units = cost.step_units - 1, .deadline = hour});
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().text(), fmt::format("GREP search stopped: budget of {} step units spent", cost.step_units - 1));
  // And of the attempt limit, on a single attempt of about 5 units.
  const std::string long_text(50'000, 'a');
  // The same search passes with 20 units per attempt and fails with 3, while the total budget is
  // unlimited in both.
  EXPECT_EQ(g.find_at(long_text, 0, {.step_units = INT64_MAX, .deadline = hour, .attempt_units = 20}).value(), (Range{0, 1}));
  auto stopped = g.find_at(long_text, 0, {.step_units = INT64_MAX, .deadline = hour, .attempt_units = 3});
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().text(), "GREP search stopped: one match attempt took over 3 step units");
}

TEST(GrepLimits, TheDeadlineGuardsUncountedLoops) {
  // A look-ahead that succeeds scans without counting: 4,096 matches, each reading the rest of
  // the text, cost the engine's count almost nothing. Only the clock can stop such a search.
  const Grep g = make("a(?=[^\\n]*z)");
  // The closing z lets each look-ahead succeed, in contrast to the texts without one in the tests
  // above.
  const std::string text = std::string(20'000, 'a') + "z";
  const auto hour = std::chrono::hours(1);
  SearchCost cost;
  auto counted = g.find_nonempty(text, 4096, {.step_units = INT64_MAX, .deadline = hour}, &cost);
  ASSERT_TRUE(counted) << counted.error().text();
  EXPECT_EQ(counted->size(), 4096u);
  EXPECT_LE(cost.step_units, 2);
  // Steps are unlimited and the deadline is zero, so only the clock can produce this error.
  auto stopped = g.find_all(text, 4096, {.step_units = INT64_MAX, .deadline = std::chrono::nanoseconds(0)});
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().text(), "GREP search stopped: deadline of 0 ms passed");
  EXPECT_EQ(search_deadline(text.size()), k_search_deadline_base + k_search_deadline_per_byte * text.size());
}

}  // namespace
}  // namespace vt::compose::grep
