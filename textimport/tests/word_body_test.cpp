// Word documents imported as stories: paragraphs, runs, breaks, tracked changes, content controls,
// footnotes, tables and lists, on packages made in the test.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "base/tests/alloc_counts.h"
#include "base/tests/tool_run.h"
#include "base/utf8.h"
#include "doc/mark_records.h"
#include "doc/table_grid.h"
#include "textimport/import.h"
#include "textimport/word/body.h"
#include "textimport/word/import.h"

namespace vt::textimport::word {
namespace {

namespace fs = std::filesystem;
using Parts = std::map<std::string, std::string>;

// Goes into the root tags made below, because XML with an undeclared w: prefix has no namespace
// for its elements.
constexpr std::string_view k_ns = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";

/// A ZIP of the parts, written by Python's zipfile.
std::vector<std::uint8_t> package(const Parts& parts) {
  // The process id keeps test programs that run at the same time off each other's file. Within one
  // process the name is used again, which works because each call removes the file before it
  // returns.
  const fs::path out = fs::temp_directory_path() / ("vt-word-" + std::to_string(::getpid()) + ".docx");
  EXPECT_TRUE(test_tools::python_zip(out.string(), {parts.begin(), parts.end()}));
  std::ifstream in(out, std::ios::binary);
  // The extra parentheses around the first iterator are needed: without them C++ reads the line as
  // the declaration of a function. The iterators go over the raw stream buffer, so no byte is
  // skipped as white space.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(out);
  return bytes;
}

// The body is pasted in as it stands, so callers have to pass well-formed XML with its special
// characters already escaped.
std::string document(std::string_view body) {
  return "<w:document " + std::string(k_ns) + "><w:body>" + std::string(body) + "</w:body></w:document>";
}

Imported imported(const Parts& parts) {
  auto result = import(package(parts));
  EXPECT_TRUE(result) << (result ? "" : result.error().text());
  // Stands here so that every story imported through this helper is checked for consistency,
  // whatever else its test looks at.
  EXPECT_EQ(result->story.check(), std::nullopt);
  return std::move(*result);
}

// The package has the document part alone, so tests through this helper also show that styles,
// numbering and footnotes may be absent.
Imported body(std::string_view xml) {
  return imported({{"word/document.xml", document(xml)}});
}

// The text is not escaped, so it may hold no "<" or "&".
std::string p(std::string_view text) {
  return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
}

TEST(WordBody, ParagraphsBreaksAndTrackedChanges) {
  struct Case {
    // Owned, since several cases are joined from temporary strings that a view would outlive. The
    // expected text is a literal and can be a view.
    std::string xml;
    std::string_view text;
  };
  // A page or column break leaves its mark at the end of the paragraph and starts a new one, so
  // "A", page break, "B" gives two paragraphs, while a plain break or w:cr gives U+2028 inside
  // one. The bytes EE 80 84 are U+E004, the very mark a page break makes, and are dropped when
  // they come from the file's text.
  for (const Case& c : {
           Case{"", ""},
           Case{p("A") + "<w:p/>" + p("C"), "A\n\nC"},
           Case{"<w:sdt><w:sdtContent>" + p("in") + "</w:sdtContent></w:sdt>" + p("after"), "in\nafter"},
           Case{"<w:p><w:r><w:t>A</w:t><w:br/><w:t>B</w:t></w:r></w:p>", "A\u2028B"},
           Case{"<w:p><w:r><w:t>one</w:t><w:cr/><w:t>two</w:t></w:r></w:p>", "one\u2028two"},
           Case{"<w:p><w:r><w:t>A</w:t><w:br w:type=\"page\"/><w:t>B</w:t></w:r></w:p>", "A\uE004\nB"},
           Case{"<w:p><w:r><w:t>A</w:t><w:br "
                "w:type=\"column\"/><w:tab/><w:softHyphen/><w:noBreakHyphen/></w:r></w:p>",
                "A\uE002\n\t\u00AD\u2011"},
           Case{"<w:p><w:ins><w:r><w:t>kept "
                "</w:t></w:r></w:ins><w:del><w:r><w:delText>gone</w:delText></w:r></w:del>"
                "<w:hyperlink><w:r><w:t>link</w:t></w:r></w:hyperlink><w:r><w:instrText>PAGE</w:instrText></"
                "w:r></w:p>",
                "kept link"},
           Case{"<w:p><w:r><w:t>no \xEE\x80\x84marks</w:t></w:r></w:p>", "no marks"},
           Case{"<w:p><w:r><w:t xml:space=\"preserve\"> a </w:t></w:r></w:p><w:sectPr/>", " a "},
       }) {
    SCOPED_TRACE(c.xml);
    const Imported got = body(c.xml);
    EXPECT_EQ(got.story.text(), c.text);
    // Deleted text and field instructions are left out without a warning.
    EXPECT_TRUE(got.warnings.empty());
  }
  // Even a body without paragraphs gives a story with one empty paragraph, so there is a format at
  // index 0 to ask for.
  const Imported empty = body("");
  EXPECT_EQ(empty.story.para_format(0).style, "[Basic Paragraph]");
}

TEST(WordBody, StylesAndFormatsReachTheRuns) {
  const std::string styles =
      "<w:styles " + std::string(k_ns) +
      R"(><w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="H1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Spare"><w:name w:val="Spare"/></w:style>)"
      R"(<w:style w:type="character" w:styleId="Em"><w:name w:val="Emphasis"/><w:rPr><w:i/></w:rPr></w:style>)"
      "</w:styles>";
  // Three paragraphs: one in H1 with direct formatting, one without a style whose run has the
  // character style Em, and one that wrongly names Em as its paragraph style.
  const Imported got = imported(
      {{"word/styles.xml", styles},
       {"word/document.xml",
        document(
            R"(<w:p><w:pPr><w:pStyle w:val="H1"/><w:jc w:val="center"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>Title</w:t></w:r></w:p>)"
            R"(<w:p><w:r><w:rPr><w:rStyle w:val="Em"/></w:rPr><w:t>em</w:t></w:r></w:p>)"
            R"(<w:p><w:pPr><w:pStyle w:val="Em"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>)")}});
  EXPECT_EQ(got.story.para_format(0).style, "Heading 1") << "the built-in name as it is shown";
  EXPECT_EQ(*got.story.para_format(0).para.get<doc::ParaAttr::align>(), doc::Align::center);
  // The id exists but belongs to the other kind of style, so the paragraph falls back to the
  // default paragraph style.
  EXPECT_EQ(got.story.para_format(2).style, "Normal") << "a character style's id is no paragraph style";
  const auto runs = got.story.runs();
  ASSERT_GE(runs.size(), 2U);
  // Bold is no flag of its own in the story: w:b turns into the font style "Bold".
  EXPECT_EQ(*runs[0].format.over.get<doc::CharAttr::font_style>(), "Bold");
  bool emphasised = false;
  // Searched for and not read at a fixed index, so the test does not depend on how the text
  // between the paragraphs is split into runs.
  for (const auto& r : runs) emphasised = emphasised || r.format.style == "Emphasis";
  EXPECT_TRUE(emphasised);
  std::vector<std::string> names;
  for (const auto& s : got.para_styles) names.push_back(s.name);
  // Normal comes first although the document uses Heading 1 first, so the list does not follow
  // first use in the text.
  EXPECT_EQ(names, (std::vector<std::string>{"Normal", "Heading 1"})) << "Spare is used by nothing";
  ASSERT_EQ(got.char_styles.size(), 1U);
  EXPECT_EQ(got.char_styles[0].name, "Emphasis");
}

std::string footnotes(std::string_view notes) {
  // The empty footnote with id -1 takes the place of the separator entry that Word keeps among the
  // real footnotes. No reference in these tests points to it.
  return "<w:footnotes " + std::string(k_ns) + "><w:footnote w:id=\"-1\"><w:p/></w:footnote>" +
         std::string(notes) + "</w:footnotes>";
}
std::string note_ref(std::string_view id) {
  // The id is pasted in unchanged, so an empty argument makes a reference with an empty id.
  return "<w:r><w:footnoteReference w:id=\"" + std::string(id) + "\"/></w:r>";
}

TEST(WordBody, FootnotesOncePerIdWithinTheirBudget) {
  const std::string notes =
      footnotes("<w:footnote w:id=\"3\"><w:p><w:r><w:t>three</w:t></w:r>" + note_ref("4") +
                "</w:p></w:footnote>"
                "<w:footnote w:id=\"4\"><w:p><w:r><w:t>four</w:t></w:r></w:p></w:footnote>");
  const Imported got =
      imported({{"word/footnotes.xml", notes},
                {"word/document.xml", document("<w:p><w:r><w:t>a</w:t></w:r>" + note_ref("3") +
                                               note_ref("3") + note_ref("9") + note_ref("") + "</w:p>")}});
  // Five references are in play. The first to 3 takes the text and the second gets an empty
  // footnote, while 9 and the empty id give nothing. The reference to 4 sits inside footnote 3 and
  // is not followed, so "four" never appears.
  ASSERT_EQ(got.story.notes.size(), 2U) << "an unknown or empty id inserts no mark";
  EXPECT_EQ(got.story.notes[0]->text.text(), "three") << "no footnote inside a footnote";
  EXPECT_EQ(got.story.notes[1]->text.text(), "");
  // This is the whole list: the unknown id, the empty id and the nested reference are passed over
  // without a warning.
  EXPECT_EQ(got.warnings, (std::vector<std::string>{"Footnote 3 is referenced more than once in the Word "
                                                    "file: the text is kept at its first reference."}));

  // The footnote that crosses the budget is whole; those after it are empty, with one warning.
  const std::string big(k_notes_budget - 10, 'x');
  const Imported budget =
      imported({{"word/footnotes.xml",
                 footnotes("<w:footnote w:id=\"1\"><w:p><w:r><w:t>" + big +
                           "</w:t></w:r></w:p></w:footnote>"
                           "<w:footnote w:id=\"2\"><w:p><w:r><w:t>0123456789ab</w:t></w:r></w:p></w:footnote>"
                           "<w:footnote w:id=\"3\"><w:p><w:r><w:t>late</w:t></w:r></w:p></w:footnote>"
                           "<w:footnote w:id=\"5\"><w:p><w:r><w:t>later</w:t></w:r></w:p></w:footnote>")},
                {"word/document.xml", document("<w:p>" + note_ref("1") + note_ref("2") + note_ref("3") +
                                               note_ref("5") + "</w:p>")}});
  // References past the budget still make their footnotes, so the marks in the text stay and only
  // the content is missing.
  ASSERT_EQ(budget.story.notes.size(), 4U);
  EXPECT_EQ(budget.story.notes[1]->text.text(), "0123456789ab");
  EXPECT_EQ(budget.story.notes[2]->text.text(), "");
  EXPECT_EQ(budget.story.notes[3]->text.text(), "");
  EXPECT_EQ(budget.warnings,
            (std::vector<std::string>{
                "The Word file's footnotes are longer than 8 MB: the rest were imported empty."}));
}

TEST(WordBody, FootnotesAndRepeatedReferencesStopAtTheirCounts) {
  const std::string empty_warning =
      "The Word file refers more than 1000 times to footnotes already imported or past 8 MB of footnote text: the "
      "rest of those references were left out.";
  const std::string notes_warning = "The Word file has more than 10000 footnotes: the rest were left out.";
  // References to one footnote: the first takes its text, up to 1,000 more an empty footnote each.
  for (const std::size_t refs : {k_max_empty_notes + 1, k_max_empty_notes + 2}) {
    std::string paragraph = "<w:p>";
    for (std::size_t k = 0; k < refs; ++k) paragraph += note_ref("1");
    const Imported got =
        imported({{"word/footnotes.xml", footnotes("<w:footnote w:id=\"1\"><w:p><w:r><w:t>one</w:t></w:r></w:p></w:footnote>")},
                  {"word/document.xml", document(paragraph + "</w:p>")}});
    ASSERT_EQ(got.story.notes.size(), std::min(refs, k_max_empty_notes + 1)) << refs;
    EXPECT_EQ(got.story.notes.front()->text.text(), "one");
    // Counted by its text and not compared as a whole list, because repeated references also bring
    // the warning about footnote 1 being referenced more than once.
    EXPECT_EQ(std::ranges::count(got.warnings, empty_warning), refs > k_max_empty_notes + 1 ? 1 : 0) << refs;
  }
  // Distinct footnotes, each with its text, up to 10,000.
  for (const std::size_t n : {k_max_notes, k_max_notes + 1}) {
    std::string notes;
    std::string paragraph = "<w:p>";
    for (std::size_t k = 1; k <= n; ++k) {
      notes += "<w:footnote w:id=\"" + std::to_string(k) + "\"><w:p><w:r><w:t>n</w:t></w:r></w:p></w:footnote>";
      paragraph += note_ref(std::to_string(k));
    }
    const Imported got =
        imported({{"word/footnotes.xml", footnotes(notes)}, {"word/document.xml", document(paragraph + "</w:p>")}});
    EXPECT_EQ(got.story.notes.size(), k_max_notes) << n;
    // The last footnote kept still has its text, so the limit drops the surplus footnotes and does
    // not empty any before it.
    EXPECT_EQ(got.story.notes.back()->text.text(), "n");
    EXPECT_EQ(std::ranges::count(got.warnings, notes_warning), n > k_max_notes ? 1 : 0) << n;
  }
}

TEST(WordBody, BuiltInStylesStoredInLowerCaseTakeTheirShownNames) {
  struct Case {
    std::string_view stored;
    std::string_view shown;
  };
  // The stored name has to match as a whole: "my heading 1" ends like a built-in name and stays as
  // it is. Headings stop at 9, so "heading 10" is an ordinary name, and "annotation text" shows
  // that the change can be more than one of case.
  for (const Case c : {Case{"heading 9", "Heading 9"}, Case{"toc 2", "TOC 2"}, Case{"caption", "Caption"},
                       Case{"annotation text", "Comment Text"}, Case{"heading 10", "heading 10"},
                       Case{"my heading 1", "my heading 1"}, Case{"Quote", "Quote"}}) {
    const std::string styles = "<w:styles " + std::string(k_ns) + R"(><w:style w:type="paragraph" w:styleId="S"><w:name w:val=")" +
                               std::string(c.stored) + R"("/></w:style></w:styles>)";
    const Imported got = imported({{"word/styles.xml", styles},
                                   {"word/document.xml", document(R"(<w:p><w:pPr><w:pStyle w:val="S"/></w:pPr></w:p>)")}});
    // The name is checked here and in the style list below, because a paragraph finds its style by
    // name and the two have to agree. The paragraph has no text and its style counts as used all
    // the same.
    EXPECT_EQ(got.story.para_format(0).style, c.shown) << c.stored;
    ASSERT_EQ(got.para_styles.size(), 1U);
    EXPECT_EQ(got.para_styles[0].name, c.shown) << c.stored;
  }
}

TEST(WordImport, AUtf16DocumentPartReadsAsItsText) {
  const std::string xml = document(p("caf\u00e9 \u20ac"));
  for (const bool little : {true, false}) {
    // The XML has no declaration that names an encoding, so the byte order mark is all that tells
    // the reader: FF FE for little-endian, FE FF for big-endian.
    std::string utf16 = little ? "\xFF\xFE" : "\xFE\xFF";
    for (std::size_t at = 0; at < xml.size();) {
      const auto d = base::utf8::decode(xml, at);
      at += d.length;
      // One unit per character is enough only because everything in this XML lies below U+10000. A
      // character beyond that would need a surrogate pair and would be cut short here.
      const auto unit = static_cast<char16_t>(d.code_point);
      const char hi = static_cast<char>(unit >> 8);
      const char lo = static_cast<char>(unit & 0xFF);
      // The euro sign, 0x20AC, becomes AC 20 in little-endian order and 20 AC in big-endian. The
      // braces build a string of exactly two characters, so the zero byte of a plain letter is
      // kept.
      utf16 += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    EXPECT_EQ(imported({{"word/document.xml", utf16}}).story.text(), "caf\u00e9 \u20ac") << little;
  }
}

std::string cell(std::string_view inner) {
  // An empty argument makes a cell without any paragraph, which the column tests below use to keep
  // their input small.
  return "<w:tc><w:tcPr/>" + std::string(inner) + "</w:tc>";
}

TEST(WordBody, TablesKeepTheirCellTextsAndSayWhatTheyCut) {
  // The first row has two cells and the second three, so the table must take its width in columns
  // from the longest row.
  const Imported got =
      body(p("before") + "<w:tbl><w:tblPr/><w:tr>" + cell(p("a")) + cell(p("b")) + "</w:tr><w:tr>" +
           cell(p("c") + p("d")) + cell("<w:tbl><w:tr>" + cell(p("inner")) + "</w:tr></w:tbl>") +
           cell(p("e")) + "</w:tr></w:tbl>" + p("after"));
  ASSERT_EQ(got.story.tables.size(), 1U);
  const doc::Table& t = *got.story.tables.begin()->second;
  EXPECT_EQ(t.nrows(), 2U);
  EXPECT_EQ(t.ncols(), 3U);
  // Two paragraphs in a cell become one cell story with a line feed between them.
  EXPECT_EQ(t.cell(1, 0)->text.text(), "c\nd");
  EXPECT_EQ(t.cell(1, 1)->text.text(), "inner") << "the inner table's paragraphs stay";
  // The file gives neither table nor column widths, so this is the width the import itself
  // chooses.
  EXPECT_EQ(t.width(), 300.0);
  EXPECT_EQ(got.story.para_count(), 3U) << "before, the table, after: no empty paragraph";
  EXPECT_EQ(got.warnings,
            (std::vector<std::string>{"A table inside a table cell was imported as its text only."}));

  std::string rows;
  // Twice the number of rows that is kept, yet the cut is reported once and not row by row.
  for (int i = 0; i < 20'000; ++i) rows += "<w:tr>" + cell(p("r")) + "</w:tr>";
  const Imported tall = body("<w:tbl>" + rows + "</w:tbl>");
  ASSERT_EQ(tall.story.tables.size(), 1U);
  EXPECT_EQ(tall.story.tables.begin()->second->nrows(), doc::k_max_table_rows);
  EXPECT_EQ(tall.warnings, (std::vector<std::string>{"Only the first 10000 rows of a table were placed."}));
  std::string wide = "<w:tr>";
  // One cell past the limit, and the limit itself further down, pin the border from both sides:
  // 1001 columns warn and 1000 do not.
  for (std::size_t i = 0; i < doc::k_max_table_columns + 1; ++i) wide += cell("");
  const Imported broad = body("<w:tbl>" + wide + "</w:tr></w:tbl>");
  EXPECT_EQ(broad.story.tables.begin()->second->ncols(), doc::k_max_table_columns);
  EXPECT_EQ(broad.warnings,
            (std::vector<std::string>{"Only the first 1000 columns of a table were placed."}));
  std::string exact = "<w:tr>";
  for (std::size_t i = 0; i < doc::k_max_table_columns; ++i) exact += cell("");
  EXPECT_TRUE(body("<w:tbl>" + exact + "</w:tr></w:tbl>").warnings.empty());
}

TEST(WordBody, ATablesCellsAreMadeOnceTheFileIsReadAndCostWhatTheTableAloneCosts) {
  // 300 rows of 30 cells, each text its own. The file's tree and text (a few hundred bytes a cell
  // here) are let go of before the cells are made, so the import holds at its peak little more
  // than building the same table from its texts does; and a cell's story is made whole, not
  // edited into an empty one (which cost some 1,000 bytes a cell more), and holds no room for a
  // text-file link (200 more).
  constexpr std::size_t k_rows = 300;
  constexpr std::size_t k_cols = 30;
  // The same texts go into the XML and later straight into a table, so both measurements cover
  // equal content.
  std::vector<std::vector<std::string>> texts(k_rows);
  std::string rows;
  for (std::size_t r = 0; r < k_rows; ++r) {
    rows += "<w:tr>";
    for (std::size_t c = 0; c < k_cols; ++c) {
      // Numbered by row and column, so each text occurs once: the last cell is 299 * 30 + 29,
      // "cell 8999".
      texts[r].push_back("cell " + std::to_string(r * k_cols + c));
      rows += cell(p(texts[r].back()));
    }
    rows += "</w:tr>";
  }
  // Packed before the first measurement begins, so the work of making the file is not counted as
  // the import's.
  const std::vector<std::uint8_t> file = package({{"word/document.xml", document("<w:tbl>" + rows + "</w:tbl>")}});
  std::size_t import_peak = 0;
  {
    const test_tools::AllocPeak peak;
    const auto got = import(file);
    // Read right after the import, before the checks below can allocate anything. The block then
    // lets the imported story go before the table is measured.
    import_peak = peak.peak();
    ASSERT_TRUE(got);
    ASSERT_EQ(got->story.tables.size(), 1U);
    const doc::Table& t = *got->story.tables.begin()->second;
    ASSERT_EQ(t.nrows() * t.ncols(), k_rows * k_cols);
    EXPECT_EQ(t.cell(k_rows - 1, k_cols - 1)->text.text(), texts.back().back());
  }
  std::size_t table_peak = 0;
  {
    const test_tools::AllocPeak peak;
    // The yardstick: the same table made directly from its texts, with no file behind it.
    const doc::Table t = doc::Table::from_strings(1, texts, doc::ParaFormat{}, doc::CharFormat{}, k_table_width);
    table_peak = peak.peak();
  }
  const std::size_t cells = k_rows * k_cols;
  // A lower bound that guards the test itself. If the counter missed the cells, the upper bounds
  // below would hold for no good reason.
  EXPECT_GT(table_peak / cells, sizeof(doc::Cell)) << "the count sees every cell";
  // For the 9,000 cells this caps the table at 19.8 MB.
  EXPECT_LT(table_peak / cells, 2'200U) << "about 2,070 bytes a cell";
  // At about 2,070 bytes a cell, the tenth allowed is some 207 bytes a cell. That is less than the
  // few hundred bytes a cell of the file's tree and text, so holding those beside the cells would
  // break the bound.
  EXPECT_LT(import_peak, table_peak + table_peak / 10) << "the tree is not held beside the cells";
}

TEST(WordBody, ListsFollowWordsNumbers) {
  // A paragraph names the w:num with id 1, which points to abstract list 0, and that has the
  // levels. Only levels 0 and 1 are defined.
  const std::string numbering =
      "<w:numbering " + std::string(k_ns) +
      R"(><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/></w:lvl>)"
      R"(<w:lvl w:ilvl="1"><w:numFmt w:val="decimal"/><w:lvlText w:val="%1.%2"/></w:lvl></w:abstractNum>)"
      R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>)";
  const auto item = [](std::string_view level, std::string_view text) {
    return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::string(level) +
           "\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>" + std::string(text) +
           "</w:t></w:r></w:p>";
  };
  const Imported got =
      imported({{"word/numbering.xml", numbering},
                {"word/document.xml", document(item("0", "one") + item("0", "two") + p("break") +
                                               item("0", "three") + item("1", "sub") + item("9", "nine"))}});
  // Gives a null pointer where the paragraph sets no start of its own, so the checks below can
  // tell "not set" from a number.
  const auto start = [&](std::size_t i) {
    return got.story.para_format(i).para.get<doc::ParaAttr::start_at>();
  };
  EXPECT_EQ(start(0), nullptr) << "the program's own count gives 1";
  EXPECT_EQ(start(1), nullptr);
  EXPECT_EQ(got.story.para_format(2).para.get<doc::ParaAttr::list_type>(), nullptr);
  // The plain paragraph ends the program's own count, which would begin again at 1, so the import
  // has to write the 3 down. The items "one" and "two" need no such number.
  ASSERT_NE(start(3), nullptr) << "after a plain paragraph Word goes on at 3";
  // The first star follows the pointer to the attribute, the second takes the number out of it.
  EXPECT_EQ(**start(3), 3U);
  // For "%1.%2" at the second level, the number of the level above becomes ^1, the paragraph's own
  // number becomes ^#, and a tab is added behind it.
  EXPECT_EQ(*got.story.para_format(4).para.get<doc::ParaAttr::number_expression>(), "^1.^#^t");
  // Word's levels run from 0 to 8, so 9 gives a plain paragraph.
  EXPECT_EQ(got.story.para_format(5).para.get<doc::ParaAttr::list_type>(), nullptr) << "level 9 is no list";
  // A table right after a list item is no item of the list; the paragraph after it is the next one's.
  const Imported table = imported(
      {{"word/numbering.xml", numbering},
       {"word/document.xml", document(item("0", "one") + "<w:tbl><w:tr>" + cell(p("a")) + "</w:tr></w:tbl>" + item("0", "two"))}});
  // The item, the paragraph that holds the table, and the second item. The indexes below rely on
  // this count.
  ASSERT_EQ(table.story.para_count(), 3U);
  EXPECT_NE(table.story.para_format(0).para.get<doc::ParaAttr::list_type>(), nullptr);
  EXPECT_EQ(table.story.para_format(1).para.get<doc::ParaAttr::list_type>(), nullptr) << "the table's paragraph";
  EXPECT_EQ(table.story.para_format(1).para.get<doc::ParaAttr::number_expression>(), nullptr);
  EXPECT_EQ(table.story.para_format(1).style, "[Basic Paragraph]");
  EXPECT_NE(table.story.para_format(2).para.get<doc::ParaAttr::list_type>(), nullptr);
  // A broken numbering part: the one warning, lists as plain paragraphs.
  const Imported broken = imported({{"word/numbering.xml", "<w:numbering><w:abstractNum>"},
                                    {"word/document.xml", document(item("0", "one"))}});
  // A numbering part that does not parse costs only the lists. A broken styles part, by contrast,
  // makes the whole import fail, as the refusals below show.
  EXPECT_EQ(
      broken.warnings,
      (std::vector<std::string>{
          "The Word file's list definitions could not be read: lists were imported as plain paragraphs."}));
  EXPECT_EQ(broken.story.para_format(0).para.get<doc::ParaAttr::list_type>(), nullptr);
}

TEST(WordImport, RefusalsAndWarnings) {
  const std::string page = std::string(k_ns);
  struct Case {
    Parts parts;
    std::string_view error;
  };
  // From a package without the document part, through a document without a body, to parts that are
  // not well-formed. The last case has a sound document, so its error can only come from the
  // styles.
  for (const Case& c : {
           Case{{{"word/other.xml", "<a/>"}},
                "can't read the file: no word/document.xml (not a Word document)"},
           Case{{{"word/document.xml", "<w:document " + page + "/>"}},
                "can't read the file: no document body"},
           Case{{{"word/document.xml", "<w:document><w:body></w:document>"}}, "does not close"},
           Case{{{"word/document.xml", document("")}, {"word/styles.xml", "<w:styles>"}}, "is not closed"},
       }) {
    const auto result = import(package(c.parts));
    ASSERT_FALSE(result);
    // Looked for as a part of the message, since an XML error may say more around these words.
    EXPECT_NE(result.error().text().find(c.error), std::string::npos) << result.error().text();
  }
  // These four bytes are the signature of a ZIP entry with nothing behind it, so the file looks
  // like a package and fails on opening. It goes through the general entry, which picks the Word
  // reader and must pass on the kind of the error.
  const auto not_zip = textimport::import("a.docx", std::vector<std::uint8_t>{'P', 'K', 3, 4});
  ASSERT_FALSE(not_zip);
  EXPECT_EQ(not_zip.error().kind, ImportError::Kind::unreadable);
  const Imported pictures =
      body("<w:p><w:r><w:drawing/></w:r><w:r><w:pict/><w:endnoteReference w:id=\"1\"/></w:r></w:p>");
  // The drawing and the older w:pict share one warning, so two pictures are reported once, and the
  // endnote has its own.
  EXPECT_EQ(pictures.warnings,
            (std::vector<std::string>{
                "Images and drawings in the Word file were not imported (place them separately).",
                "Endnotes were not imported."}));
}

}  // namespace
}  // namespace vt::textimport::word
