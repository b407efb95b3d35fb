/*
 * Exercises the cross-reference format language as plain string work: a definition and a set of
 * values go into `xref::expand` and the exact text that comes out is compared, with no document
 * involved. The values come from one shared constant, and a test that needs a different field
 * changes its own copy. Most tests walk a table of inputs and wanted results under a trace naming
 * the row, so one failing row does not hide the ones after it. The last three tests call the
 * helpers `convert_quotes`, `attr` and `clean` directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "doc/xref.h"
#include "doc/xref_format.h"

namespace vt::doc {
namespace {

// No two fields hold the same text, so a tag filled from the wrong field shows up in the result.
// The numbers are already formatted strings: expansion puts them in as they are.
const XrefValues k_values{
    .para_text = "Step 4: mix well",
    .para_num = "3.",
    .page_num = "12",
    .anchor_name = "mixing",
    .chap_num = "II",
    .file_name = "Cookbook",
};

// `input` is a format name in the built-in table and a definition or raw text in the others. The
// views point at string literals, which outlive every test.
struct Case {
  std::string_view input;
  std::string_view want;
};

TEST(XrefLanguage, EachBuiltInFormatShowsItsBlocks) {
  const Case cases[] = {
      {"Full Paragraph & Page Number", "\u201C3. Step 4: mix well\u201D on page 12"},
      {"Full Paragraph", "\u201C3. Step 4: mix well\u201D"},
      {"Paragraph Text & Page Number", "\u201CStep 4: mix well\u201D on page 12"},
      {"Paragraph Text", "\u201CStep 4: mix well\u201D"},
      {"Paragraph Number & Page Number", "3. on page 12"},
      {"Paragraph Number", "3."},
      {"Text Anchor Name & Page Number", "\u201Cmixing\u201D on page 12"},
      {"Text Anchor Name", "\u201Cmixing\u201D"},
      {"Page Number", "page 12"},
      {"Partial Paragraph & Page Number", "\u201CStep 4\u201D on page 12"},
      {"Partial Paragraph", "\u201CStep 4\u201D"},
  };
  const XrefFormatList formats = xref::default_formats();
  // Fatal, because the loop below indexes `cases` by the length of the list and would run past the
  // array if the list were longer.
  ASSERT_EQ(formats.size(), std::size(cases));
  for (std::size_t i = 0; i < formats.size(); ++i) {
    SCOPED_TRACE(formats[i].name);
    // Comparing by position also fixes the order of the built-in list, not just its contents.
    EXPECT_EQ(formats[i].name, cases[i].input);
    EXPECT_EQ(xref::expand(formats[i].definition, k_values), cases[i].want);
  }
}

// The name must match as a whole word: `pageNumber` begins with `pageNum` but is copied unchanged.
// Neighbouring tags are joined with nothing between them, so number and text give "3.Step 4: mix
// well".
TEST(XrefLanguage, TagsAreKnownByTheirFirstWordWhateverTheSpacingAndSlashes) {
  const Case cases[] = {
      {"<pageNum/>", "12"},
      {"<pageNum>", "12"},
      {"< pageNum / >", "12"},
      {"<pageNum //>", "12"},
      {"<\u00A0pageNum\u3000/>", "12"},  // white space beyond ASCII
      {"<pageNum unused=\"x\" />", "12"},
      {"Chapter <chapNum />", "Chapter II"},
      {"<fileName />, <txtAnchrName/>", "Cookbook, mixing"},
      {"<paraNum/><paraText/>", "3.Step 4: mix well"},
      // Copied as written: a name differing in case, an unknown name, empty contents.
      {"<PageNum />", "<PageNum />"},
      {"<page />", "<page />"},
      {"a<>b", "a<>b"},
      {"< / >", "< / >"},
      {"<pageNumber />", "<pageNumber />"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(xref::expand(c.input, k_values), c.want);
  }
}

// The space between number and text belongs to the number: with an empty `para_num` the result
// starts directly with the text.
TEST(XrefLanguage, FullParagraphLeavesNoSpaceWithoutANumber) {
  XrefValues v = k_values;
  v.para_num.clear();
  EXPECT_EQ(xref::expand("<fullPara />", v), "Step 4: mix well");
  EXPECT_EQ(xref::expand("<fullPara />", k_values), "3. Step 4: mix well");
}

// The delimiter is matched as a whole string, and only its first occurrence counts: " - " in
// "Intro - part - one" cuts after "Intro", or after "Intro - " when it is included. Only the exact
// value "true" includes it; "True" does not. A missing, empty or unmatched delimiter gives the
// whole text.
TEST(XrefLanguage, PartialParagraphCutsAtTheFirstDelimiter) {
  struct PartialCase {
    std::string_view tag;
    std::string_view para_text;
    std::string_view want;
  };
  const PartialCase cases[] = {
      {R"(<partialPara delim=":" includeDelim="false" />)", "Step 4: mix well", "Step 4"},
      {R"(<partialPara delim=":" includeDelim="true" />)", "Step 4: mix well", "Step 4:"},
      {R"(<partialPara delim=":" />)", "Step 4: mix well", "Step 4"},
      {R"(<partialPara delim=":" includeDelim="True" />)", "Step 4: mix well", "Step 4"},
      {R"(<partialPara delim=":" includeDelim="true" />)", "No colon here", "No colon here"},
      {R"(<partialPara delim=":" />)", "a:b:c", "a"},
      {R"(<partialPara delim=" - " includeDelim="true" />)", "Intro - part - one", "Intro - "},
      {R"(<partialPara delim="" />)", "Step 4: mix well", "Step 4: mix well"},
      {R"(<partialPara />)", "Step 4: mix well", "Step 4: mix well"},
      {R"(<partialPara delim=":/>)", "Step 4: mix well", "Step 4: mix well"},  // unterminated value
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    XrefValues v = k_values;
    v.para_text = c.para_text;
    EXPECT_EQ(xref::expand(c.tag, v), c.want);
  }
}

// Three straight quotes remain outside the tag. The first starts the text and opens; the other two
// follow `c` and `>`, so both close.
TEST(XrefLanguage, AGreaterThanInsideAValueEndsTheTag) {
  XrefValues v = k_values;
  v.para_text = "a>b: c";
  // The tag ends inside the value, whose quote is then unterminated: no delimiter, the whole text,
  // and the remainder copied as literal text.
  EXPECT_EQ(xref::expand(R"("<partialPara delim=">" />")", v), "\u201Ca>b: c\u201D />\u201D");
}

// The direction depends on the preceding character alone, not on pairing. In `say "" twice` the
// first quote follows a space and opens, and the second follows a quote and closes. A no-break
// space counts as space, while an em dash does not.
TEST(XrefLanguage, StraightQuotesOpenAfterSpaceOrBracketAndCloseElsewhere) {
  XrefValues hello = k_values;
  hello.para_text = "Hello";
  const Case cases[] = {
      {R"("<paraText />")", "\u201CHello\u201D"},
      {R"(("<paraText />"))", "(\u201CHello\u201D)"},
      {R"(["<paraText />"])", "[\u201CHello\u201D]"},
      {R"(x"<paraText />")", "x\u201DHello\u201D"},
      {"\t\"<paraText />\"", "\t\u201CHello\u201D"},
      {"\u00A0\"<paraText />\"", "\u00A0\u201CHello\u201D"},
      {"\u2014\"<paraText />\"", "\u2014\u201DHello\u201D"},
      {R"(say "" twice)", "say \u201C\u201D twice"},
      // A copied tag's quotes are converted like any other character.
      {R"(<Unknown a="b">)", "<Unknown a=\u201Db\u201D>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(xref::expand(c.input, hello), c.want);
  }
}

// Conversion has to run after substitution for this result: the quote before "best" opens because
// of the space inside the paragraph's own text.
TEST(XrefLanguage, QuotesInsideSubstitutedTextAreConvertedToo) {
  XrefValues v = k_values;
  v.para_text = R"(The "best" cake)";
  EXPECT_EQ(xref::expand(R"("<paraText />")", v), "\u201CThe \u201Cbest\u201D cake\u201D");
}

TEST(XrefLanguage, AnUnclosedTagLeavesTheDefinitionAsWritten) {
  EXPECT_EQ(xref::expand(R"("a < b c")", k_values), R"("a < b c")");
  // Tags before the unclosed one are still replaced; quotes stay straight throughout.
  EXPECT_EQ(xref::expand(R"("<paraNum />" on <pageNum)", k_values), R"("3." on <pageNum)");
}

// The second quote follows a two-byte letter and still closes.
TEST(XrefLanguage, ConvertQuotesKeepsEverythingElse) {
  EXPECT_EQ(xref::convert_quotes(""), "");
  EXPECT_EQ(xref::convert_quotes("\"\u00E9\" 'single'"), "\u201C\u00E9\u201D 'single'");
}

// The tag is passed without its angle brackets. An empty value comes back as an empty string,
// distinct from `nullopt` for a name that is missing or whose value is unterminated.
TEST(XrefLanguage, AttrReadsTheFirstQuotedValueOfTheName) {
  struct AttrCase {
    std::string_view tag;
    std::string_view name;
    std::optional<std::string> want;
  };
  const AttrCase cases[] = {
      {R"(partialPara delim=":" includeDelim="true")", "delim", ":"},
      {R"(partialPara delim=":" includeDelim="true")", "includeDelim", "true"},
      {R"(partialPara delim="" )", "delim", ""},
      {R"(partialPara delim="a" delim="b")", "delim", "a"},
      {R"(partialPara delim = ":")", "delim", std::nullopt},  // the quote must follow at once
      {R"(partialPara delim=":)", "delim", std::nullopt},
      {R"(partialPara)", "delim", std::nullopt},
      {R"(partialPara includeDelim="true")", "Delim", "true"},  // a plain substring search
      {R"(partialPara delim="a\"b")", "delim", "a\\"},           // nothing is unescaped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(xref::attr(c.tag, c.name), c.want);
  }
}

// Tabs and separators become one space each and inner runs of spaces are not collapsed, so "a  b"
// keeps both. Text made only of breaks ends up empty.
TEST(XrefLanguage, CleanDropsMarksMakesBreaksSpacesAndTrims) {
  const Case cases[] = {
      {"\t\uE00BIntro  ", "Intro"},
      {"a  b", "a  b"},
      {"a\tb\u2028c", "a b c"},
      {"x\uE000\uE009\uE0FF\uE100\uE1FFy", "xy"},
      {"x\uE200y", "x\uE200y"},  // past the marks' block
      {"\u00A0\u3000Title\u2029", "Title"},
      {"\t\u2028", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(xref::clean(c.input), c.want);
  }
}

}  // namespace
}  // namespace vt::doc
