#include "base/json.h"
#include "engine/cmd/index/index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/tests/tool_run.h"
#include "doc/mark_records.h"
#include "doc/page.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "doc/threading.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/scenario.h"

namespace vt::engine::cmd::index {
namespace {

namespace json = base::json;

/// Three pages, the second starting a section numbered from 10. The main story runs through a
/// frame on page 1 holding two lines ("Alpha", "Beta") and one on page 2 ("Gamma", "Delta"); a
/// small frame on page 3 holds a story whose second paragraph does not fit.
struct Book {
  Session session{command_registry(), program_seams()};
  doc::StoryId story, small;
  doc::ItemId head;

  Book() {
    doc::Document d = kit::document("Index", 3);
    d.sections.push_back(doc::Section{.start = 1, .start_number = 10, .style = doc::NumberStyle::arabic, .prefix = "", .marker = "", .include_prefix = false});
    const auto first = d.add_text_frame(doc::SpreadRef::doc_spread(0), {20, 20}, {200, 50}, d.default_layer(),
                                        "Alpha\nBeta\nGamma\nDelta", {});
    const auto second = d.add_text_frame(doc::SpreadRef::doc_spread(1), {20, 20}, {200, 200}, d.default_layer(), "", {});
    if (!first || !second || !doc::thread(d, first->first, second->first)) throw std::logic_error("frames");
    head = first->first;
    story = first->second;
    std::string words = "Fits";
    for (int i = 0; i < 60; ++i) words += "\nnever shown";
    const auto tiny = d.add_text_frame(doc::SpreadRef::doc_spread(2), {20, 20}, {120, 40}, d.default_layer(), words, {});
    if (!tiny) throw std::logic_error("frame");
    small = tiny->second;
    session.add_document(DocState(std::move(d)));
  }
  [[nodiscard]] const doc::Document& doc() const { return *session.active()->doc; }
  void caret(doc::StoryId s, std::size_t at) {
    session.active()->selection = doc::Selection::of_text(doc::TextSel{s, at, at, {}, {}});
  }
  /// The offset of the first `text` in the story.
  [[nodiscard]] std::size_t at(doc::StoryId s, std::string_view text) const { return doc().story(s)->text().find(text); }
  std::expected<void, std::string> operator()(std::string_view script) { return scenario::run(session, script); }
  [[nodiscard]] std::vector<std::string> paras(doc::StoryId s) const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < doc().story(s)->para_count(); ++i) out.emplace_back(doc().story(s)->para_text(i));
    return out;
  }
};

// What "index.addReference" files for each way of naming topics and ranges, and its refusals;
// the topic is outside text, so marks in it are dropped and line feeds become spaces.
TEST(IndexAddReference, ReadsTopicsAndRanges) {
  using R = doc::IndexRange;
  struct Case {
    std::string params;
    std::vector<std::string> topics;
    R range;
    std::string error;
  };
  const std::vector<Case> cases = {
      {R"({"topic": " Birds > Owls "})", {"Birds", "Owls"}, R{R::CurrentPage{}}, ""},
      {R"({"topics": ["A", 3, "B"], "range": "toEndOfStory"})", {"A", "B"}, R{R::ToEndOfStory{}}, ""},
      {R"({"topic": "A", "range": "nextParagraphs", "paragraphs": 0})", {"A"}, R{R::NextParagraphs{0}}, ""},
      {R"({"topic": "A", "range": "nextParagraphs", "paragraphs": -1})", {"A"}, R{R::NextParagraphs{1}}, ""},
      {R"({"topic": "A", "range": "nextParagraphs", "paragraphs": 4294967295})", {"A"}, R{R::NextParagraphs{4294967295u}}, ""},
      {R"({"topic": "A", "range": "nextParagraphs", "paragraphs": 4294967296})", {"A"}, R{R::NextParagraphs{4294967295u}}, ""},
      {R"({"topic": "A", "range": "suppressPageRange"})", {"A"}, R{R::SuppressPageRange{}}, ""},
      {R"({"topic": "A", "range": "see", "target": "B\nC"})", {"A"}, R{R::See{"B C"}}, ""},
      {R"({"topic": "A", "range": "seeAlso"})", {"A"}, R{R::SeeAlso{""}}, ""},
      {R"({"topics": ["Line\none", "Mark\uE00Dless\uE1FF"]})", {"Line one", "Markless"}, R{R::CurrentPage{}}, ""},
      {R"({"topics": ["1", "2", "3", "4"]})", {"1", "2", "3", "4"}, R{R::CurrentPage{}}, ""},
      {R"({"topics": ["1", "2", "3", "4", "5"]})", {}, {}, "1 to 4 topic levels"},
      {R"({"topic": " > > "})", {}, {}, "1 to 4 topic levels"},
      {R"({"topic": "A", "range": "nextPage"})", {}, {}, "unknown range `nextPage`"},
      {R"({})", {}, {}, "give `topic` or select the text to index"},
  };
  for (const Case& c : cases) {
    Book book;
    book.caret(book.story, 2);
    const auto r = book.session.execute("index.addReference", kit::json_of(c.params));
    if (!c.error.empty()) {
      ASSERT_FALSE(r) << c.params;
      EXPECT_EQ(r.error().detail, c.error) << c.params;
      continue;
    }
    ASSERT_TRUE(r) << c.params << ": " << r.error().detail;
    const doc::Story& s = *book.doc().story(book.story);
    ASSERT_EQ(s.index_refs.size(), 1u) << c.params;
    EXPECT_EQ(s.index_refs[0]->topics, c.topics) << c.params;
    EXPECT_EQ(s.index_refs[0]->range, c.range) << c.params;
    EXPECT_EQ(s.text().substr(2, 3), doc::mark_bytes(doc::MarkKind::index_ref)) << c.params;
  }
}

// A selected word is the topic, unsplit; the selection keeps covering it after the new mark, and a
// caret comes right after the mark. Without a document or a caret, or in a table cell, the
// command is not available.
TEST(IndexAddReference, TakesTheSelectionAndMovesIt) {
  Book book;
  const std::size_t gamma = book.at(book.story, "Gamma");
  book.session.active()->selection = doc::Selection::of_text(doc::TextSel{book.story, gamma + 5, gamma, {}, {}});
  const auto r = book(fmt::format(R"(index.addReference {{"$expect": {{"result": {{"pos": {}}}}}}})", gamma));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(book.doc().story(book.story)->index_refs[0]->topics, std::vector<std::string>{"Gamma"});
  const doc::TextSel moved = *book.session.active()->selection.text;
  EXPECT_EQ(book.doc().story(book.story)->slice(moved.focus, moved.anchor), "Gamma");
  book.caret(book.story, 0);
  ASSERT_TRUE(book(R"(index.addReference {"topic": "x > y"})"));
  EXPECT_EQ(book.session.active()->selection.text->anchor, 3u);

  EXPECT_EQ(in_story_text(book.session), std::nullopt);
  book.session.active()->selection = doc::Selection::of_text(doc::TextSel{book.story, 0, 0, {}, doc::CellAddr{}});
  EXPECT_EQ(in_story_text(book.session), "index markers go in story text");
  book.session.active()->selection = {};
  EXPECT_EQ(in_story_text(book.session), "no text insertion point");
}

// Each range kind's pages, the end on the second page named by its section, the overset mark on no
// page; "index.list" names the pages as the document does.
TEST(IndexGenerate, ResolvesTheRangeKindsAcrossASectionRestart) {
  Book book;
  book.caret(book.small, book.at(book.small, "never"));
  ASSERT_TRUE(book(R"(index.addReference {"topic": "Overset"})"));
  book.caret(book.story, book.at(book.story, "Gamma"));
  ASSERT_TRUE(book(R"(index.addReference {"topic": "Gamma"})"));
  book.caret(book.story, 0);
  for (const char* params :
       {R"({"topic": "Story", "range": "toEndOfStory"})", R"({"topic": "Next0", "range": "nextParagraphs", "paragraphs": 0})",
        R"({"topic": "Next1", "range": "nextParagraphs", "paragraphs": 1})",
        R"({"topic": "Next2", "range": "nextParagraphs", "paragraphs": 2})",
        R"({"topic": "Huge", "range": "nextParagraphs", "paragraphs": 4294967295})",
        R"({"topic": "Quiet", "range": "suppressPageRange"})", R"({"topic": "Cross", "range": "see", "target": "Gamma"})",
        R"({"topic": "Gamma", "range": "seeAlso", "target": "Delta"})"}) {
    const auto r = book(std::string("index.addReference ") + params);
    ASSERT_TRUE(r) << params << ": " << r.error();
  }
  const auto listed = book.session.execute("index.list", json::Value::object());
  ASSERT_TRUE(listed) << listed.error().detail;
  ASSERT_EQ(listed->size(), 10u);
  EXPECT_EQ((*listed)[0]["page"], "1");
  EXPECT_EQ((*listed)[8]["topics"], json::Value::array({"Gamma"}));
  EXPECT_EQ((*listed)[8]["page"], "10") << "the second page starts the section numbered from 10";
  EXPECT_EQ((*listed)[9]["story"], book.small.value);
  EXPECT_TRUE((*listed)[9]["page"].is_null()) << "overset text is on no page";

  const auto r = book(R"(index.generate {"title": "", "sectionHeadings": false, "page": 3, "rect": [20, 60, 200, 400], "$expect": {"at": {"/entries": 9}}})");
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(book.doc().index);
  EXPECT_EQ(book.paras(book.doc().index->story),
            (std::vector<std::string>{"Cross  See Gamma", "Gamma  1, 10. See also Delta", "Huge  1\u201310", "Next0  1",
                                      "Next1  1", "Next2  1\u201310", "Overset", "Quiet", "Story  1\u201310"}));
}

// The order and the section heads of topics in many scripts against Python's own case mapping:
// sorted by the lower-cased topic without its leading marks (ties by the topic), each head the
// first character of the upper-cased first character, Georgian as it is, digits and punctuation
// under "Symbols".
TEST(IndexGenerate, OrdersAndHeadsTopicsAsPythonCasesThem) {
  const std::vector<std::string> topics = {
      "Zebra", "ßeta", "Straße", "ǆungla", "İstanbul", "istanbul", "ΣΑΣ", "ωmega", "Émile", "emile", "ﬁsh", "Fish",
      "ანბანი", "Ⴀბა", "10 Downing", "#hash", "(paren)", "«Quote»", "—dash", "...", "apple", "Apple"};
  Book book;
  book.caret(book.story, 0);
  for (const std::string& t : topics) {
    json::Value params = json::Value::object({{"topics", json::Value::array({t})}});
    ASSERT_TRUE(book.session.execute("index.addReference", params)) << t;
  }
  ASSERT_TRUE(book(R"(index.generate {"title": "", "page": 3})"));
  const std::vector<std::string> expected = test_tools::python_lines(fmt::format(R"(
topics = {}
def key(t):
    r = t.strip()
    while r and not r[0].isalnum():
        r = r[1:]
    return r.lower() or t.lower()
def head(k):
    c = k[0]
    if not c.isalpha():
        return "Symbols"
    if 0x10A0 <= ord(c) <= 0x10FF or 0x1C90 <= ord(c) <= 0x1CBF or 0x2D00 <= ord(c) <= 0x2D2F:
        return c
    return c.upper()[0]
last = None
for t in sorted(topics, key=lambda t: (key(t).encode(), t.encode())):
    h = head(key(t))
    if h != last:
        print(h)
        last = h
    print(t + "  1")
)", json::Value(topics).dump()));
  ASSERT_FALSE(expected.empty()) << "python3 did not run";
  EXPECT_EQ(book.paras(book.doc().index->story), expected);
}

// Generating with nothing to index writes the title alone; again, it refills the same story in
// place; a style of the document's own is kept; the new frame goes on the given page, or the first.
TEST(IndexGenerate, RefillsOneStoryAndKeepsTheDocumentsStyles) {
  Book book;
  const auto before = book.doc().styles->paragraph.size();
  doc::Document d = book.doc();
  doc::ParagraphStyle mine;
  mine.name = "Index Level 1";
  mine.para.set_left_indent(99.0);
  d.styles_mut().paragraph.push_back(mine);
  book.session.active()->doc = base::Shared<doc::Document>(std::move(d));
  ASSERT_TRUE(book(R"(index.generate {"$expect": {"at": {"/entries": 0}}})"));
  const doc::StoryId story = book.doc().index->story;
  EXPECT_EQ(book.paras(story), std::vector<std::string>{"Index"});
  EXPECT_EQ(book.doc().page_of_item(book.doc().story(story)->frames[0]), 0u) << "no page: the first";
  EXPECT_EQ(*book.doc().styles->para("Index Level 1"), mine);
  EXPECT_EQ(book.doc().styles->paragraph.size(), before + 6) << "five built-in styles and the document's own";
  ASSERT_NE(book.doc().styles->para("Index Level 4"), nullptr);
  const doc::ParagraphStyle& four = *book.doc().styles->para("Index Level 4");
  ASSERT_NE(four.para.get<doc::ParaAttr::left_indent>(), nullptr);
  EXPECT_EQ(*four.para.get<doc::ParaAttr::left_indent>(), 48.0);
  EXPECT_EQ(*four.para.get<doc::ParaAttr::first_line_indent>(), -12.0);

  book.caret(book.story, 0);
  ASSERT_TRUE(book(R"(index.addReference {"topic": "Alpha"})"));
  const std::size_t stories = book.doc().stories->size();
  ASSERT_TRUE(book(R"(index.generate {"title": "Contents of the book", "$expect": {"at": {"/entries": 1}}})"));
  EXPECT_EQ(book.doc().index->story, story);
  EXPECT_EQ(book.doc().stories->size(), stories);
  EXPECT_EQ(book.paras(story), (std::vector<std::string>{"Contents of the book", "A", "Alpha  1"}));
  const doc::Story& s = *book.doc().story(story);
  EXPECT_EQ(s.para_format(0).style, "Index Title");
  EXPECT_EQ(s.para_format(1).style, "Index Section Head");
  EXPECT_EQ(s.para_format(2).style, "Index Level 1");

  Book other;
  ASSERT_TRUE(other(R"(index.generate {"page": 2})"));
  EXPECT_EQ(other.doc().page_of_item(other.doc().story(other.doc().index->story)->frames[0]), 1u);
}

// A rectangle that is not finite or has no size is refused before a frame is made from it; the
// page must exist; the edges of both pass.
TEST(IndexGenerate, RefusesABadPlacement) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::array<double, 4>> bad = {{nan, 0, 100, 100}, {0, 0, inf, 100}, {0, 0, 0, 100}, {0, 50, 100, 50},
                                                  {100, 0, 0, 100}};
  for (const auto& rect : bad) {
    Book book;
    const auto r = book.session.execute(
        "index.generate", json::Value::object({{"rect", json::Value::array({rect[0], rect[1], rect[2], rect[3]})}}));
    ASSERT_FALSE(r);
    if (std::ranges::all_of(rect, [](double v) { return std::isfinite(v); }))
      EXPECT_EQ(r.error().detail, "`rect` must be finite with a positive size");
    else
      EXPECT_TRUE(r.error().detail.starts_with("`rect")) << r.error().detail;
    EXPECT_FALSE(book.doc().index);
  }
  Book book;
  EXPECT_TRUE(book(R"(index.generate {"page": 99, "$expect": {"error": "invalid parameters for `index.generate`: no page 99"}})"));
  EXPECT_TRUE(book(R"(index.generate {"page": 3, "rect": [0, 0, 0.5, 0.5]})"));
}

// Update refills the same story after the text changed, ignores references inside the index
// itself (which the list still shows), and one undo takes it back; without an index it is not
// available.
TEST(IndexUpdate, RefillsInPlaceAndUndoes) {
  Book book;
  EXPECT_EQ(has_index(book.session), "the document has no index");
  EXPECT_TRUE(book(R"(index.update {"$expect": {"error": "command `index.update` is not available right now: the document has no index"}})"));
  book.caret(book.story, 0);
  ASSERT_TRUE(book(R"(index.addReference {"topic": "Alpha"})"));
  ASSERT_TRUE(book(R"(index.generate {"sectionHeadings": false, "page": 3})"));
  const doc::StoryId story = book.doc().index->story;
  EXPECT_EQ(has_index(book.session), std::nullopt);
  book.caret(story, 0);
  ASSERT_TRUE(book(R"(index.addReference {"topic": "Inside"})"));
  book.caret(book.story, book.at(book.story, "Gamma"));
  ASSERT_TRUE(book(R"(index.addReference {"topic": "Gamma"})"));
  const auto listed = book.session.execute("index.list", json::Value::object());
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), 3u) << "the reference inside the index is listed";
  ASSERT_TRUE(book(R"(index.update {"$expect": {"at": {"/entries": 2}}})"));
  EXPECT_EQ(book.doc().index->story, story);
  EXPECT_EQ(book.paras(story), (std::vector<std::string>{"Index", "Alpha  1", "Gamma  10"}));
  ASSERT_TRUE(book("edit.undo {}"));
  EXPECT_EQ(book.doc().story(story)->text().find("Gamma"), std::string::npos);
  EXPECT_EQ(book.doc().story(book.story)->index_refs.size(), 2u);
}

}  // namespace
}  // namespace vt::engine::cmd::index
