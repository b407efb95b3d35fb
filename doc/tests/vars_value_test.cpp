/*
 * Checks what text a document's variables show, by building documents with a given number of pages
 * and a given list of variables and asking variable_value for each by its index. The result
 * depends on the document's title, dates, chapter settings and sections, and for the last page
 * number also on the page passed in. No value means the variable cannot be resolved there, which
 * is different from an empty string.
 */
#include <gtest/gtest.h>

#include "doc/document.h"
#include "doc/vars.h"

namespace vt::doc {
namespace {

using namespace var_kind;

// A document of `pages` single-page spreads holding only the given variables.
Document with_variables(std::size_t pages, TextVariableList variables) {
  Document d;
  auto& spreads = d.spreads.make_mut();
  for (std::size_t i = 0; i < pages; ++i) {
    Spread s;
    s.pages.resize(1);
    spreads.emplace_back(std::move(s));
  }
  // Replaces the variables a new document starts with, so indexes in the tests count from the
  // first variable given here.
  d.text_variables = std::move(variables);
  return d;
}

// The brackets make it visible whether a value was put between its framing texts or returned bare.
TextVariable framed(VarKind kind) {
  TextVariable v = TextVariable::make("v", std::move(kind));
  v.before = "(";
  v.after = ")";
  return v;
}

TEST(VarsValueTest, EachKindShowsItsValueInsideItsFramingTexts) {
  const std::int64_t created = vars::days_from_civil(2024, 3, 5) * 86400 + 9 * 3600;
  Document d = with_variables(12, {
                                      framed(Custom{"Second"}),
                                      framed(LastPageNumber{false}),
                                      framed(ChapterNumber{}),
                                      framed(FileName{false}),
                                      framed(FileName{true}),
                                      framed(CreationDate{"MM/dd/yy"}),
                                      framed(ModificationDate{"yyyy-MM-dd HH:mm"}),
                                      framed(RunningHeader{"[Basic Paragraph]", Use::first_on_page, false}),
                                      framed(Imported{"Page", "iv", "", {}}),
                                  });
  d.title = "Brochure";
  d.created = created;
  d.settings.chapter_number = 3;
  d.settings.chapter_style = NumberStyle::upper_roman;
  Section roman;
  // With no start given, this one section numbers the document from its first page, so the last of
  // twelve pages reads "xii".
  roman.style = NumberStyle::lower_roman;
  d.sections = {roman};
  // Entries stand in the same order as the variables above, since one index is used for both.
  const std::optional<std::string> want[] = {
      "(Second)", "(xii)", "(III)", "(Brochure)", "(Brochure.vellumtrove)", "(03/05/24)",
      "(2024-03-05 09:00)",  // never modified: the creation date
      std::nullopt,          // computed per page by the composer
      "iv",                  // the imported result alone
  };
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d.variable_value(i, std::nullopt), want[i]);
  }
  d.modified = created + 86400;
  EXPECT_EQ(d.variable_value(6, std::nullopt), "(2024-03-06 09:00)");
  // A negative modification time is treated like a missing one, so the creation date shows again.
  d.modified = -1;
  EXPECT_EQ(d.variable_value(6, std::nullopt), "(2024-03-05 09:00)");
  // Index 9 is one past the last variable and gives no value.
  EXPECT_EQ(d.variable_value(9, std::nullopt), std::nullopt);
}

TEST(VarsValueTest, ChapterNumberIsTheDocumentsChapterLabel) {
  Document d = with_variables(1, {framed(ChapterNumber{})});
  struct Case {
    std::uint32_t number;
    NumberStyle style;
    std::string_view shown;
  };
  // Chapters 0 and 1 both show as the first chapter.
  const Case cases[] = {{0, NumberStyle::arabic, "(1)"},       {1, NumberStyle::arabic, "(1)"},
                        {2, NumberStyle::arabic, "(2)"},       {0, NumberStyle::upper_letters, "(A)"},
                        {14, NumberStyle::lower_roman, "(xiv)"}, {4294967295u, NumberStyle::arabic, "(4294967295)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    // The document is reused, so both settings are written on each round and none is left from the
    // case before. The largest 32-bit number must come out unchanged.
    d.settings.chapter_number = c.number;
    d.settings.chapter_style = c.style;
    EXPECT_EQ(d.variable_value(0, std::nullopt), c.shown);
  }
}

TEST(VarsValueTest, LastPageNumberOfTheDocumentOrOfTheSection) {
  // The first variable looks at the section of the given page, the second at the whole document.
  Document d = with_variables(12, {framed(LastPageNumber{true}), framed(LastPageNumber{false})});
  Section front;
  front.style = NumberStyle::upper_roman;
  Section body;
  body.start = 5;
  body.start_number = 1;
  body.prefix = "B-";
  body.include_prefix = true;
  Section back;
  back.start = 9;
  back.start_number = 1;
  back.style = NumberStyle::lower_letters;
  d.sections = {back, front, body};  // listed in any order
  struct Case {
    std::optional<std::uint64_t> page;
    std::string_view section_last;
  };
  // Pages count from 0. The front section covers pages 0 to 4, so its last is V; the body covers 5
  // to 8, numbered from 1, so "B-4"; the back covers 9 to 11, so "c". No page means the first
  // section, and page 40, beyond the end, falls in the last one.
  const Case cases[] = {{std::nullopt, "(V)"}, {0, "(V)"}, {3, "(V)"}, {4, "(V)"}, {5, "(B-4)"},
                        {8, "(B-4)"},          {9, "(c)"}, {11, "(c)"}, {40, "(c)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page.value_or(999));
    EXPECT_EQ(d.variable_value(0, c.page), c.section_last);
    EXPECT_EQ(d.variable_value(1, c.page), "(c)");
  }
  // Without pages the value is empty, and so without its framing texts.
  const Document empty = with_variables(0, {framed(LastPageNumber{false}), framed(LastPageNumber{true})});
  EXPECT_EQ(empty.variable_value(0, 3), "");
  EXPECT_EQ(empty.variable_value(1, 3), "");
}

TEST(VarsValueTest, OutputDateIsTheCurrentTimeAndLookupsTakeTheFirstName) {
  Document d = with_variables(1, {TextVariable::make("Out", OutputDate{"yyyy-MM-dd"}),
                                  TextVariable::make("Out", Custom{"second"})});
  // The date is taken before and after the call, since midnight may pass in between; either one is
  // then accepted.
  const std::string before = vars::format_date(vars::now(), "yyyy-MM-dd");
  const auto shown = d.variable_value(0, std::nullopt);
  const std::string after = vars::format_date(vars::now(), "yyyy-MM-dd");
  ASSERT_TRUE(shown);
  EXPECT_TRUE(*shown == before || *shown == after) << *shown;

  // Two variables share this name and the first one wins. Lookup also minds case, as the next line
  // shows.
  EXPECT_EQ(d.variable("Out"), 0u);
  EXPECT_EQ(d.variable("out"), std::nullopt);
  const Document fresh;
  EXPECT_EQ(fresh.variable("Running Header"), 6u);
  // A new document comes with variables of its own. The running header depends on the page's text
  // and so has no value here.
  EXPECT_EQ(fresh.variable_value(*fresh.variable("Running Header"), std::nullopt), std::nullopt);
  EXPECT_EQ(fresh.variable_value(*fresh.variable("Chapter Number"), std::nullopt), "1");
}

}  // namespace
}  // namespace vt::doc
