// The entry's dispatch, the shared decoding and the plain-text importer.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "textimport/import.h"
#include "textimport/marks.h"

namespace vt::textimport {
namespace {

using namespace std::literals;

// Each char is converted to an unsigned byte modulo 256, so "\xE9" arrives as 0xE9 whether or not
// char is signed. Embedded zeros survive as long as the view's length covers them, which is why
// such literals carry the sv suffix.
std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// Splits the story's text at '\n' and drops the separators. Empty pieces are kept: "a\n" gives
// {"a", ""} and an empty text gives {""}, so the result has at least one entry and front() may be
// called on it.
std::vector<std::string> paragraphs(const doc::Story& story) {
  std::vector<std::string> out;
  const std::string text = story.text();
  std::size_t start = 0;
  // The index runs one past the last character, so that the end of the text closes the last piece
  // just as a '\n' would.
  for (std::size_t at = 0; at <= text.size(); ++at)
    if (at == text.size() || text[at] == '\n') {
      out.push_back(text.substr(start, at - start));
      start = at + 1;
    }
  return out;
}

// The rows pin down which evidence wins. A .docx, .xlsx or .rtf name decides even against the
// content; after that the content's signature decides, so RTF bytes in "really.txt" are read as
// RTF; a .doc name with no known signature is refused; whatever is left is plain text.
TEST(TextImportDispatch, NameThenSignatureInOrder) {
  constexpr std::string_view rtf = "{\\rtf1 from rtf}";
  struct Case {
    std::string_view name;
    std::string_view bytes;
    std::string_view result;  // the error's text, or "=" and the story's text
  };
  // The tagged-text signature may follow white space, which stays in the story ("
  // \n<UNICODE-WIN>x" gives " \nx"), but its case matters: "<ascii-win>x" remains plain text. In
  // the last row the name ends in the two bytes of U+0130, so its extension is not rtf.
  for (const Case c : {
           Case{"REPORT.XLSX", "PK\x03\x04", "can't read the file: Not a zip archive"},
           Case{"sheet.xlsx", rtf, "can't read the file: Not a zip archive"},
           Case{"letter.zip", "PK\x03\x04xx", "can't read the file: Not a zip archive"},
           Case{"a.Docx", "plain", "can't read the file: Not a zip archive"},
           Case{"old.doc", rtf, "=from rtf"},
           Case{"really.txt", rtf, "=from rtf"},
           Case{"x.RTF", "no signature", "can't read the file: not an RTF file"},
           Case{"old.doc", "<ASCII-MAC>\n<pstyle:A>x", "=x"},
           Case{"t.txt", " \n<UNICODE-WIN>x", "= \nx"},
           Case{"t.txt", "<ascii-win>x", "=<ascii-win>x"},
           Case{"old.doc", "\xD0\xCF\x11\xE0", "unsupported text file: legacy Word .doc (save it as .docx)"},
           Case{"OLD.DOC", "text", "unsupported text file: legacy Word .doc (save it as .docx)"},
           Case{"old.doc.txt", "text", "=text"},
           Case{"picture.png", "text", "=text"},
           Case{"b.RTF\xC4\xB0", "x", "=x"},
       }) {
    auto got = import(c.name, bytes_of(c.bytes));
    // The "=" separates expected text from expected errors. The streamed got.error() is evaluated
    // just when the assertion fails, so it is not called on a result that holds a story.
    if (c.result.starts_with("=")) {
      ASSERT_TRUE(got) << c.name << ": " << got.error().text();
      EXPECT_EQ(got->story.text(), c.result.substr(1)) << c.name;
    } else {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(got.error().text(), c.result) << c.name;
    }
  }
}

TEST(TextImportDispatch, TextFileNames) {
  // This test goes by the name alone: the last extension counts, in any letter case. "a.txt.png"
  // fails on its last part, "txt" for want of a dot and "a.rtf " because of the trailing space.
  for (std::string_view yes : {"a.txt", "A.MD", "b.text", "c.DocX", "d.rtf", "e.xlsx", "/in/f.Txt"}) EXPECT_TRUE(is_text_file(yes)) << yes;
  for (std::string_view no : {"a.doc", "a.tag", "a.txt.png", "txt", "a.rtf "}) EXPECT_FALSE(is_text_file(no)) << no;
  // Placing also sends a ".doc" (known by its content) and tagged text by any name.
  for (std::string_view yes : {"a.txt", "old.doc", "OLD.DOC"}) EXPECT_TRUE(is_placed_as_text(yes, bytes_of("x"))) << yes;
  // With the same .tag extension the bytes decide: a tagged-text header makes the file text here,
  // while "a.tag" holding "x" is refused below.
  EXPECT_TRUE(is_placed_as_text("notes.tag", bytes_of("<ASCII-WIN>\n<pstyle:A>x")));
  for (std::string_view no : {"a.tag", "a.doc.png", "a.png"}) EXPECT_FALSE(is_placed_as_text(no, bytes_of("x"))) << no;
}

TEST(TextImportPlain, TextWithoutAMarkThatIsNotUtf8IsWindows1252) {
  struct Case {
    std::string_view bytes;
    std::string_view text;
    bool legacy;
  };
  // Some literals are written in two pieces because a hex escape takes in every hex digit after
  // it: without the break, "\xBF" and "caf" would run together into one escape. The sv suffix on
  // the UTF-16 row applies to the joined literal and keeps its zero bytes.
  for (const Case c : {
           Case{"caf\xC3\xA9 na\xC3\xAFve", "caf\u00e9 na\u00efve", false},
           Case{"caf\xE9 na\xEFve \x80\x9F", "caf\u00e9 na\u00efve \u20ac\u0178", true},
           // One stray byte in otherwise UTF-8 text: the file is not UTF-8, so all of it is read so.
           Case{"\xC3\xA9\xE9", "\u00c3\u00a9\u00e9", true},
           // A mark says what the file is: damage stays damage.
           Case{"\xEF\xBB\xBF" "caf\xE9", "caf\uFFFD", false},
           Case{"\xFF\xFE" "a\x00\xE9\x00"sv, "a\u00e9", false},
       }) {
    auto got = import("t.txt", bytes_of(c.bytes));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->story.text(), c.text) << c.bytes;
    // Comparing the whole list shows that the legacy warning comes once per file, not once per
    // converted byte, and that damage after a mark gives no warning.
    EXPECT_EQ(got->warnings, c.legacy ? std::vector<std::string>{std::string(k_legacy_text_warning)}
                                      : std::vector<std::string>{})
        << c.bytes;
  }
}

// Calls the decoder without the importer around it. There is no Windows-1252 fallback at this
// level: "caf\xE9!" without a mark gives U+FFFD here, whereas import reads such a byte as é.
TEST(TextImportDecode, MarksUtf16AndDamage) {
  struct Case {
    std::string_view bytes;
    std::string_view text;
  };
  // Repeated UTF-8 marks at the start are all dropped, but after a UTF-16 mark a second one is
  // kept as text. Surrogates join by value: the bytes 3D D8 00 DE are the units D83D and DE00, so
  // 0x10000 + (0x3D << 10) + 0x200 = U+1F600. CR LF passes through, as line ends are not the
  // decoder's concern.
  for (const Case c : {
           Case{""sv, ""},
           Case{"\xEF\xBB\xBF\xEF\xBB\xBFtwo marks"sv, "two marks"},
           Case{"a\xEF\xBB\xBF"sv, "a\xEF\xBB\xBF"},
           Case{"caf\xE9!"sv, "caf\uFFFD!"},
           Case{"\xC3"sv, "\uFFFD"},
           Case{"\xFF\xFE" "A\0\r\0\n\0B\0"sv, "A\r\nB"},
           Case{"\xFE\xFF\0A\0\r\0\n\0B"sv, "A\r\nB"},
           Case{"\xFF\xFE" "A\0B"sv, "A"},                          // odd length: the last byte is ignored
           Case{"\xFF\xFE\xFF\xFE" "A\0"sv, "\uFEFFA"},              // a mark after the mark is text
           Case{"\xFF\xFE=\xD8\0\xDE"sv, "\U0001F600"},
           Case{"\xFF\xFE=\xD8" "A\0"sv, "\uFFFDA"},                 // lone high surrogate
           Case{"\xFE\xFF\xDE\0"sv, "\uFFFD"},                       // lone low surrogate
           Case{"\xFF"sv, "\uFFFD"},
       }) {
    EXPECT_EQ(decode(bytes_of(c.bytes)), c.text) << testing::PrintToString(std::string(c.bytes));
  }
}

// CR, LF and CR LF each end one paragraph, so "a\r\r\nb" is a CR followed by a CR LF and gives an
// empty paragraph in between. A line end at the close of the file leaves an empty last paragraph,
// and a vertical tab does not split.
TEST(TextImportPlain, ParagraphsAndMarks) {
  struct Case {
    std::string_view name;
    std::string_view bytes;
    std::vector<std::string> paras;
  };
  // In m.txt the bytes spell U+E009, U+E100, U+E200 and U+F000: the first two are removed and the
  // last two stay. In e.txt U+E1FF and U+E000, the two ends of the removed range, go, while U+D7FF
  // just below it stays.
  for (const Case& c : {
           Case{"notes.txt", "", {""}},
           Case{"a.txt", "a\r\r\nb", {"a", "", "b"}},
           Case{"a.txt", "a\rb\nc\r\nd\n", {"a", "b", "c", "d", ""}},
           Case{"u16.txt", "\xFF\xFE" "A\0\r\0\n\0B\0"sv, {"A", "B"}},
           Case{"m.txt", "t\xEE\x80\x89" "v\xEE\x84\x80" "w\xEE\x88\x80" "x\xEF\x80\x80", {"tvw\xEE\x88\x80x\xEF\x80\x80"}},
           Case{"e.txt", "\xEE\x87\xBF\xEE\x80\x80|\xED\x9F\xBF", {"|\xED\x9F\xBF"}},
           Case{"tab.txt", "a\tb\vc", {"a\tb\vc"}},
       }) {
    auto got = import(c.name, bytes_of(c.bytes));
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(paragraphs(got->story), c.paras) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(got->story.para_count(), c.paras.size());
    EXPECT_EQ(got->story.check(), std::nullopt);
    EXPECT_TRUE(got->para_styles.empty() && got->char_styles.empty() && got->warnings.empty());
    // Plain text carries no change of formatting, so the story has a single run, even when it is
    // empty.
    EXPECT_EQ(got->story.runs().size(), 1u);
  }
}

TEST(TextImportPlain, KeepsAtMostThreeBytesPerByteRead) {
  // The worst growth: a Windows-1252 byte becoming the euro sign, or after a UTF-8 mark one
  // damaged byte becoming U+FFFD.
  for (const std::size_t n : {std::size_t{1}, std::size_t{4096}}) {
    // A lone 0x80 is not valid UTF-8, so all n bytes are read as Windows-1252 and each becomes the
    // euro sign, E2 82 AC: 4096 bytes grow to 12288.
    auto got = import("legacy.txt", std::vector<std::uint8_t>(n, 0x80));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->story.len(), 3 * n);
    std::vector<std::uint8_t> marked{0xEF, 0xBB, 0xBF};
    // The resize keeps the three mark bytes and fills the rest with 0xFF. The mark rules out the
    // Windows-1252 reading, so each 0xFF turns into the three bytes of U+FFFD.
    marked.resize(3 + n, 0xFF);
    auto damaged = import("bad.txt", marked);
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->story.len(), 3 * n);
  }
}

TEST(TextImportLongParagraphs, SplitAfterTheLastSpaceWithinTheLimit) {
  struct Case {
    std::string_view name;
    std::string text;
    std::size_t limit;
    std::vector<std::string> paras;
  };
  // Limits count bytes, and the space stays with the part before it: "ab cde" is 6 bytes, so with
  // limit 5 it breaks into "ab " and "cde". Three characters of 3 bytes each with limit 7 are cut
  // at 6, not inside the third. A space at the very start is not used as a break, which would
  // split off a paragraph holding nothing else.
  const Case cases[] = {
      {"at the limit", "ab cd", 5, {"ab cd"}},
      {"one past it", "ab cde", 5, {"ab ", "cde"}},
      {"each paragraph apart", "ab cde\nxy\nabc def ghi", 5, {"ab ", "cde", "xy", "abc ", "def ", "ghi"}},
      {"no space: at a character boundary", "\u65E5\u672C\u8A9E", 7, {"\u65E5\u672C", "\u8A9E"}},
      {"a space first only", " abcdefgh", 4, {" abc", "defg", "h"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::ParaFormat body;
    // A named style is set so that the loop below can tell whether each new paragraph takes over
    // the format of the one it was cut from.
    body.style = "Body";
    Imported imported;
    imported.story = doc::Story::with_text(doc::StoryId{0}, c.text, body);
    split_long_paragraphs(imported, c.limit);
    EXPECT_EQ(paragraphs(imported.story), c.paras);
    for (std::size_t i = 0; i < imported.story.para_count(); ++i) EXPECT_EQ(imported.story.para_format(i).style, "Body");
    EXPECT_EQ(imported.story.check(), std::nullopt);
    // One warning covers the whole call, however many cuts were made: the row that ends as six
    // paragraphs still expects one.
    EXPECT_EQ(imported.warnings.size(), c.paras.size() == 1 ? 0u : 1u);
  }
  // Through the entry, at the importers' own limit and one byte past it.
  for (const std::size_t n : {k_max_paragraph_bytes, k_max_paragraph_bytes + 1}) {
    std::string text(n, 'x');
    // The space in the middle is the sole break point. One byte over the limit, the first part
    // therefore ends just after it, at n / 2 + 1 bytes, and the remainder is short enough to stay
    // whole.
    text[n / 2] = ' ';
    auto got = import("long.txt", bytes_of(text));
    ASSERT_TRUE(got);
    const std::vector<std::string> paras = paragraphs(got->story);
    ASSERT_EQ(paras.size(), n > k_max_paragraph_bytes ? 2u : 1u) << n;
    EXPECT_EQ(paras.front().size(), n > k_max_paragraph_bytes ? n / 2 + 1 : n);
    EXPECT_EQ(got->warnings,
              n > k_max_paragraph_bytes
                  ? std::vector<std::string>{"Paragraphs longer than 1 MB were split into paragraphs of at most 1 MB."}
                  : std::vector<std::string>{});
  }
}

TEST(TextImportMarks, StripsOnlyTheStoryBlock) {
  // Tests both edges of the range: U+E000 and U+E1FF are removed, U+D7FF and U+E200 are kept.
  EXPECT_EQ(strip_story_marks("a\uE000b\uE1FFc\uE200d\uD7FF"), "abc\uE200d\uD7FF");
  EXPECT_EQ(strip_story_marks("\uE009\uE00A\uE100"), "");
  EXPECT_EQ(strip_story_marks("\uD7FF\uF000"), "\uD7FF\uF000");
}

// push returns a character once one is complete and nothing while a high half waits. Halves that
// find no partner vanish, unlike in decode, which writes U+FFFD for them.
TEST(TextImportUtf16Units, JoinsHalvesAndDropsTheRest) {
  struct Case {
    std::vector<std::uint32_t> units;
    std::u32string out;
  };
  // A new high half replaces the waiting one, so D83D D83D DE00 still gives one U+1F600. A pair
  // uses up its high half, so a second DE00 has no partner and is dropped, as is 0x110000, one
  // past the last code point.
  for (const Case& c : {
           Case{{0xD83D, 0xDE00}, U"\U0001F600"},
           Case{{0xD83D, 0x41}, U"A"},
           Case{{0xDE00}, U""},
           Case{{0x110000}, U""},
           Case{{0x10FFFF}, U"\U0010FFFF"},
           Case{{0xD83D, 0xD83D, 0xDE00}, U"\U0001F600"},
           Case{{0xD83D, 0xDE00, 0xDE00}, U"\U0001F600"},
       }) {
    Utf16Units u;
    std::u32string got;
    for (const std::uint32_t unit : c.units)
      if (const auto ch = u.push(unit)) got.push_back(*ch);
    EXPECT_EQ(got, c.out);
  }
  Utf16Units u;
  EXPECT_FALSE(u.push(0xD83D));
  // After the reset DE00 stands alone. Had D83D still been waiting, the next push would have
  // returned U+1F600.
  u.reset();
  EXPECT_FALSE(u.push(0xDE00)) << "reset drops the waiting half";
}

}  // namespace
}  // namespace vt::textimport
