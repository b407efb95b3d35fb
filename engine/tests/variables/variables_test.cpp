#include "base/json.h"
#include "engine/cmd/variables/variables.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/utf8.h"
#include "doc/mark_records.h"
#include "doc/parents.h"
#include "doc/story.h"
#include "doc/table_grid.h"
#include "doc/text_variable.h"
#include "doc/vars.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine::cmd::variables {
namespace {

namespace json = base::json;
using namespace doc::var_kind;

std::string mark(std::size_t n) {
  std::string out;
  base::utf8::encode(*doc::vars::var_char(n), out);
  return out;
}

doc::TextVariable var(std::string name, doc::VarKind kind, std::string before = "", std::string after = "") {
  doc::TextVariable v = doc::TextVariable::make(std::move(name), std::move(kind));
  v.before = std::move(before);
  v.after = std::move(after);
  return v;
}

constexpr std::size_t k_kinds = 10;
constexpr std::size_t k_header = 8;

/// Three pages, each with a heading in style "Head", "Head One", "Head Two", "Head Three", and a
/// story "body " followed by one instance of each of the ten variables (and a second running
/// header on page 1). The third body's frame is small: its instances are overset. Pages 1 and 2
/// make one section, page 3 another.
struct Doc {
  Session session{command_registry(), program_seams()};
  std::array<doc::StoryId, 3> stories{};

  explicit Doc(bool with_instances = true) {
    doc::Document d = kit::document("Vars", 3);
    d.created = 1700000000;  // 2023-11-14 22:13:20 UTC
    doc::Section second;
    second.start = 2;
    d.sections = {doc::Section{}, second};
    d.text_variables = base::Shared<doc::TextVariableList>(doc::TextVariableList{
        var("C", Custom{"C"}, "<", ">"), var("Last", LastPageNumber{false}), var("SectionLast", LastPageNumber{true}),
        var("Chapter", ChapterNumber{}), var("File", FileName{true}), var("Made", CreationDate{"yyyy-MM-dd"}),
        var("Changed", ModificationDate{"dd/MM"}), var("Out", OutputDate{"yyyy"}),
        var("Header", RunningHeader{"Head", doc::Use::first_on_page, false}),
        var("Imported", Imported{"X", "R", "", {}})});
    const std::array<std::string, 3> heads = {"Head One", "Head Two", "Head Three"};
    for (std::size_t p = 0; p < 3; ++p) {
      // A story showing a running header never feeds the index, so the heading has its own.
      auto heading = d.add_text_frame(doc::SpreadRef::doc_spread(p), {20, 20}, {300, 60}, d.default_layer(), heads[p], {});
      std::string words = "body ";
      if (p == 2)
        for (int i = 0; i < 60; ++i) words += "\nnever shown";
      const geom::Point size = p == 2 ? geom::Point{120, 140} : geom::Point{300, 400};
      auto made = d.add_text_frame(doc::SpreadRef::doc_spread(p), {20, 100}, size, d.default_layer(), words, {});
      if (!heading || !made) throw std::logic_error("frame");
      stories[p] = made->second;
      doc::Story& h = *d.story_mut(heading->second);
      doc::ParaFormat head = h.para_format(0);
      head.style = "Head";
      h.set_para_format(0, head);
      if (!with_instances) continue;
      doc::Story& s = *d.story_mut(stories[p]);
      std::string marks;
      for (std::size_t k = 0; k < k_kinds; ++k) marks += mark(k);
      if (p == 0) marks += "x" + mark(k_header);
      s.insert_raw(s.len(), doc::MarkedText{marks});
    }
    session.add_document(DocState(std::move(d)));
  }
  [[nodiscard]] const doc::Document& doc() const { return *session.active()->doc; }
  [[nodiscard]] std::string text(std::size_t p) const { return doc().story(stories[p])->text(); }
  CmdResult run(std::string_view id, std::string_view params = "{}") {
    return session.execute(id, kit::json_of(params));
  }
  void select(std::size_t p, std::size_t anchor, std::size_t focus) {
    session.active()->selection = doc::Selection::of_text(doc::TextSel{stories[p], anchor, focus, {}, {}});
  }
};

// Every kind's value on page 1, on page 2 and in overset text on page 3 (the page of the last
// frame), as conversion takes them; "variables.list" gives the page-1 values, null for the running
// header it cannot know without a page.
TEST(VariablesValues, EachKindOnItsPageAndInOversetText) {
  Doc d;
  const std::string year = doc::vars::format_date(doc::vars::now(), "yyyy");
  const std::vector<std::array<std::string, 3>> want = {
      {"<C>", "<C>", "<C>"},
      {"3", "3", "3"},
      {"2", "2", "3"},
      {"1", "1", "1"},
      {"Vars.vellumtrove", "Vars.vellumtrove", "Vars.vellumtrove"},
      {"2023-11-14", "2023-11-14", "2023-11-14"},
      {"14/11", "14/11", "14/11"},
      {year, year, year},
      {"Head One", "Head Two", "Head Three"},
      {"R", "R", "R"},
  };
  for (std::size_t k = 0; k < k_kinds; ++k) {
    const std::vector<StoryPlan> p = plans(d.session, k);
    ASSERT_EQ(p.size(), 3u) << k;
    for (std::size_t page = 0; page < 3; ++page) {
      ASSERT_FALSE(p[page].instances.empty()) << k;
      EXPECT_EQ(p[page].instances[0].second, want[k][page]) << "variable " << k << " page " << page + 1;
    }
  }
  const json::Value listed = *d.run("variables.list");
  ASSERT_EQ(listed.size(), k_kinds);
  for (std::size_t k = 0; k < k_kinds; ++k) {
    EXPECT_EQ(listed[k]["index"], k);
    if (k == k_header)
      EXPECT_TRUE(listed[k]["value"].is_null());
    else
      EXPECT_EQ(listed[k]["value"], want[k][0]) << k;
  }
  EXPECT_EQ(json::dump(listed[k_header], json::Style::compact),
            R"({"character":false,"index":8,"name":"Header","style":"Head","type":"runningHeader","use":"firstOnPage","value":null})");
}

// Each page's values are computed once however many instances it shows: four instances of the
// running header on three pages (two on page 1) take three computations.
TEST(VariablesValues, EachPageIsComputedOnce) {
  Doc d;
  std::size_t computed = 0;
  const std::vector<StoryPlan> p = plans(d.session, k_header, &computed);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].instances.size(), 2u);
  EXPECT_EQ(computed, 3u);
  PageValues values(d.doc(), nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(values.get(0, 1), "<C>");
  EXPECT_EQ(values.get(99, std::nullopt), "");
  EXPECT_EQ(values.computed(), 2u);
}

// The parameters of "variables.define" as stored, and its refusals; text written into stories on
// conversion loses the mark characters it would otherwise smuggle in.
TEST(VariablesDefine, ReadsEachKindAndRefusesTheRest) {
  struct Case {
    std::string params;
    std::string stored;  // or the error
  };
  const std::string e100 = mark(0), e00a = "\uE00A";
  const std::vector<Case> cases = {
      {R"({"name": "A"})", R"({"name":"A","text":"","type":"custom"})"},
      {R"({"name": "A", "type": 7, "text": "t"})", R"({"name":"A","text":"t","type":"custom"})"},
      {fmt::format(R"({{"name": "A", "text": "a{}b", "before": "{}<", "after": ">\uE1FF"}})", e100, e00a),
       R"({"after":">","before":"<","name":"A","text":"ab","type":"custom"})"},
      {R"({"name": "A", "type": "runningHeader", "style": "", "use": "LastOnPage"})",
       R"({"character":false,"name":"A","style":"","type":"runningHeader","use":"firstOnPage"})"},
      {R"({"name": "A", "type": "runningHeader", "style": "S", "use": "lastOnPage", "character": true})",
       R"({"character":true,"name":"A","style":"S","type":"runningHeader","use":"lastOnPage"})"},
      {R"({"name": "A", "type": "fileName", "extension": "true"})", R"({"extension":false,"name":"A","type":"fileName"})"},
      {R"({"name": "A", "type": "lastPageNumber", "section": true})", R"({"name":"A","section":true,"type":"lastPageNumber"})"},
      {R"({"name": "A", "type": "outputDate"})", R"({"format":"MM/dd/yy","name":"A","type":"outputDate"})"},
      {R"({"name": "A", "type": "runningHeader"})", "invalid parameters for `variables.define`: runningHeader needs `style`"},
      {R"({"name": "A", "type": "Custom"})", "invalid parameters for `variables.define`: unknown type `Custom`"},
      {R"({"name": "A", "type": "imported"})", "invalid parameters for `variables.define`: unknown type `imported`"},
      {R"({"type": "custom"})", "invalid parameters for `variables.define`: missing name"},
  };
  for (const Case& c : cases) {
    Doc d(false);
    const auto r = d.run("variables.define", c.params);
    if (c.stored.starts_with("invalid")) {
      ASSERT_FALSE(r) << c.params;
      EXPECT_EQ(r.error().text(), c.stored) << c.params;
      EXPECT_EQ(d.doc().text_variables->size(), k_kinds) << c.params;
      continue;
    }
    ASSERT_TRUE(r) << c.params << ": " << r.error().detail;
    EXPECT_EQ((*r)["index"], k_kinds) << c.params;
    EXPECT_EQ(json::dump(json::to_value(d.doc().text_variables->back()), json::Style::compact), c.stored) << c.params;
  }
}

// Redefining by name keeps the index, so the instances show the new kind; the 257th variable is
// refused while a redefinition at 256 still goes through.
TEST(VariablesDefine, ReplacesByNameAndStopsAt256) {
  Doc d;
  ASSERT_TRUE(d.run("variables.define", R"({"name": "C", "type": "chapterNumber"})"));
  EXPECT_EQ((*d.run("variables.define", R"({"name": "C", "text": "again"})"))["index"], 0u);
  EXPECT_EQ(plans(d.session, 0)[1].instances[0].second, "again");
  for (std::size_t n = k_kinds; n < 256; ++n)
    ASSERT_TRUE(d.run("variables.define", fmt::format(R"({{"name": "v{}"}})", n)));
  const auto refused = d.run("variables.define", R"({"name": "one too many"})");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().detail, "too many variables");
  EXPECT_EQ(d.doc().text_variables->size(), 256u);
  EXPECT_TRUE(d.run("variables.define", R"({"name": "v255", "text": "last"})"));
}

// Inserting goes through typing: the mark lands at the caret, in a table cell too, and one undo
// takes it away.
TEST(VariablesInsert, PutsTheMarkAtTheCaretAsTyping) {
  Doc d(false);
  d.select(0, 4, 4);
  const auto r = d.run("variables.insert", R"({"name": "File"})");
  ASSERT_TRUE(r) << r.error().detail;
  EXPECT_EQ((*r)["pos"], 7u);
  EXPECT_EQ(d.text(0).substr(0, 7), "body" + mark(4));
  ASSERT_TRUE(d.run("edit.undo"));
  EXPECT_EQ(d.text(0).substr(0, 5), "body ");

  doc::Document copy = d.doc();
  doc::Story& s = *copy.story_mut(d.stories[1]);
  ASSERT_TRUE(s.insert_table(s.len(), doc::Table::from_strings(1, {{"cell"}}, {}, {}, 100)));
  d.session.active()->doc = base::Shared<doc::Document>(std::move(copy));
  d.session.active()->selection =
      doc::Selection::of_text(doc::TextSel{d.stories[1], 2, 2, {}, doc::CellAddr{1, 0, 0}});
  ASSERT_TRUE(d.run("variables.insert", R"({"name": "C"})"));
  const doc::Story* cell = d.doc().text_story(d.stories[1], doc::CellAddr{1, 0, 0});
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->text(), "ce" + mark(0) + "ll");

  for (const auto& [params, error] : {std::pair{R"({"name": "nope"})", "no variable `nope`"}, {"{}", "missing name"}}) {
    const auto no = d.run("variables.insert", params);
    ASSERT_FALSE(no);
    EXPECT_EQ(no.error().detail, error);
  }
}

/// A story "T" + marks 0, 1, 2 holding a footnote with the same marks and a table of one cell with
/// them inside it, and notes nested inside one another below that down to `depth` levels, the
/// deepest two holding marks 1 and 2.
doc::Story nested_story(doc::StoryId id, std::size_t depth) {
  const std::string marks = mark(0) + mark(1) + mark(2);
  doc::Story s = doc::Story::with_text(id, doc::MarkedText{"T" + marks}, {});
  const auto note = s.insert_note(s.len(), "", {});
  doc::Story& n = *s.note_mut(*note);
  n.insert_raw(0, doc::MarkedText{marks});
  doc::Table t = doc::Table::from_strings(1, {{""}}, {}, {}, 100);
  t.cells.mut(0).text.insert_raw(0, doc::MarkedText{marks});
  if (!n.insert_table(n.len(), std::move(t))) throw std::logic_error("table");
  // Depth 1 is the footnote; each level holds the next.
  doc::Story* level = &n;
  for (std::size_t k = 2; k <= depth; ++k) {
    const auto id_below = level->insert_note(level->len(), "", {});
    level = level->note_mut(*id_below);
    if (k + 2 >= depth) level->insert_raw(0, doc::MarkedText{mark(1) + mark(2)});
  }
  return s;
}

/// The texts of the notes nested in the story's first footnote, from depth 2 down.
std::vector<std::string> nested_texts(const doc::Story& s) {
  std::vector<std::string> out;
  const doc::Story* level = &s.notes.front()->text;
  while (!level->notes.empty()) {
    level = &level->notes.front()->text;
    out.push_back(level->text());
  }
  return out;
}

std::string without_note_marks(std::string text) {
  for (std::size_t at = text.find("\uE00A"); at != std::string::npos; at = text.find("\uE00A")) text.erase(at, 3);
  return text;
}

// Deleting variable 1 of three: its instances become its value, variable 2's become variable 1's,
// variable 0's stay, through a table inside a footnote; below the walk's 32 levels the marks of 1
// and 2 become text instead of being left naming the wrong variable.
TEST(VariablesDelete, RenumbersLaterMarksInNestedTextAndConvertsBelowTheLimit) {
  Doc d(false);
  doc::Document copy = d.doc();
  copy.text_variables = base::Shared<doc::TextVariableList>(
      doc::TextVariableList{var("X", Custom{"x"}), var("Y", Custom{"y"}, "(", ")"), var("Z", Custom{"z"})});
  doc::StoryMap& map = copy.stories.make_mut();
  const doc::StoryId id{900};
  map.emplace(id, base::Shared<doc::Story>(nested_story(id, 34)));
  d.session.active()->doc = base::Shared<doc::Document>(std::move(copy));

  ASSERT_TRUE(d.run("variables.delete", R"({"name": "Y"})"));
  const doc::Document& after = d.doc();
  ASSERT_EQ(after.text_variables->size(), 2u);
  EXPECT_EQ((*after.text_variables)[1].name, "Z");
  const doc::Story& s = *after.story(id);
  const std::string renumbered = mark(0) + "(y)" + mark(1);
  EXPECT_EQ(without_note_marks(s.text()), "T" + renumbered);
  const doc::Story& note = s.notes.front()->text;
  EXPECT_EQ(without_note_marks(note.text()).substr(0, renumbered.size()), renumbered);
  ASSERT_EQ(note.tables.size(), 1u);
  EXPECT_EQ(note.tables.begin()->second->cells[0].text.text(), renumbered);
  const std::vector<std::string> deep = nested_texts(s);
  ASSERT_EQ(deep.size(), 33u);  // depths 2 to 34
  EXPECT_EQ(without_note_marks(deep[30]), "(y)" + mark(1)) << "depth 32 is still renumbered";
  EXPECT_EQ(without_note_marks(deep[31]), "(y)z") << "depth 33 is converted";
  EXPECT_EQ(deep[32], "(y)z") << "depth 34 is converted";

  const auto none = d.run("variables.delete", R"({"name": "Y"})");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().detail, "no variable `Y`");
}

// A running header deleted leaves nothing where its instances were.
TEST(VariablesDelete, ARunningHeaderLeavesNoText) {
  Doc d;
  const std::string before = d.text(0);
  ASSERT_TRUE(d.run("variables.delete", R"({"name": "Header"})"));
  std::string want = before;
  const std::string gone = mark(k_header);
  for (std::size_t at = want.find(gone); at != std::string::npos; at = want.find(gone)) want.erase(at, 3);
  // Variable 9 became 8.
  want.replace(want.find(mark(9)), 3, mark(8));
  EXPECT_EQ(d.text(0), want);
}


// "variables.convertAllToText" of the running header: each instance becomes its own page's header,
// and a caret in the story moves by the length changes of the instances strictly before it.
TEST(VariablesConvert, AllToTextWithTheCaretBeforeBetweenAndAfter) {
  const std::string head = mark(k_header);
  const std::ptrdiff_t grow = std::ptrdiff_t(std::string("Head One").size()) - 3;
  struct Case {
    std::string where;
    std::size_t caret;  // in the text before
    std::ptrdiff_t moved;
  };
  const Doc probe;
  const std::string text = probe.text(0);
  const std::size_t first = text.find(head);
  const std::size_t second = text.rfind(head);
  ASSERT_LT(first, second);
  const std::vector<Case> cases = {
      {"before", first, 0}, {"between", first + 3, grow}, {"on the second", second, grow},
      {"after", second + 3, 2 * grow}, {"at the end", text.size(), 2 * grow}};
  for (const Case& c : cases) {
    Doc d;
    d.select(0, c.caret, c.caret);
    ASSERT_TRUE(d.run("variables.convertAllToText", R"({"name": "Header"})")) << c.where;
    const doc::TextSel sel = *d.session.active()->selection.text;
    EXPECT_EQ(sel.anchor, std::size_t(std::ptrdiff_t(c.caret) + c.moved)) << c.where;
    EXPECT_EQ(sel.focus, sel.anchor) << c.where;
    EXPECT_EQ(d.text(0).find(head), std::string::npos) << c.where;
    EXPECT_EQ(d.text(1).find(head), std::string::npos) << c.where;
    EXPECT_NE(d.text(1).find("Head Two"), std::string::npos) << c.where;
    EXPECT_NE(d.text(2).find("Head Three"), std::string::npos) << c.where;
    // The variable stays, and so do the other instances.
    EXPECT_EQ(d.doc().text_variables->size(), k_kinds) << c.where;
    EXPECT_NE(d.text(0).find(mark(0)), std::string::npos) << c.where;
  }
  Doc d;
  for (const auto& [params, error] :
       {std::pair{R"({"name": "nope"})", "no variable `nope`"}, {R"({"name": 3})", "missing name"}}) {
    const auto no = d.run("variables.convertAllToText", params);
    ASSERT_FALSE(no);
    EXPECT_EQ(no.error().detail, error);
  }
}

// A selection holding instances of two variables converts both to their values and ends covering
// exactly the converted text, for values longer and shorter than the marks.
TEST(VariablesConvert, SelectionConvertsItsInstancesAndCoversTheResult) {
  struct Case {
    std::size_t from, to;  // variables, by index
    std::string converted;
  };
  const std::vector<Case> cases = {
      {0, 1, "<C>3"},  // 3 bytes → 3, then 3 → 1
      {4, 5, "Vars.vellumtrove2023-11-14"},
      {8, 9, "Head TwoR"},
  };
  for (const Case& c : cases) {
    Doc d;
    const std::string before = d.text(1);
    const std::size_t lo = before.find(mark(c.from));
    const std::size_t hi = before.find(mark(c.to)) + 3;
    d.select(1, hi, lo);  // backwards
    ASSERT_FALSE(has_selected_instance(d.session)) << c.converted;
    const auto r = d.run("variables.convertToText");
    ASSERT_TRUE(r) << r.error().detail;
    EXPECT_EQ((*r)["converted"], 2u);
    const doc::TextSel sel = *d.session.active()->selection.text;
    EXPECT_EQ(d.text(1).substr(sel.anchor, sel.focus - sel.anchor), c.converted);
    EXPECT_EQ(sel.anchor, lo);
    EXPECT_EQ(d.text(1).substr(0, lo), before.substr(0, lo));
    EXPECT_EQ(d.text(1).substr(sel.focus), before.substr(hi));
  }
  Doc d;
  d.select(1, 0, 4);
  EXPECT_EQ(has_selected_instance(d.session), "no text variable selected");
  const auto none = d.run("variables.convertToText");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().detail, "no text variable selected");
  d.session.active()->selection = doc::Selection{};
  EXPECT_EQ(has_selected_instance(d.session), "no text selected");
}

// An instance in a table cell takes the page of its table's mark.
TEST(VariablesConvert, ACellTakesThePageOfItsTable) {
  Doc d(false);
  doc::Document copy = d.doc();
  doc::Story& s = *copy.story_mut(d.stories[1]);
  doc::Table t = doc::Table::from_strings(1, {{"a"}}, {}, {}, 100);
  t.cells.mut(0).text.insert_raw(1, doc::MarkedText{mark(k_header)});
  ASSERT_TRUE(s.insert_table(s.len(), std::move(t)));
  d.session.active()->doc = base::Shared<doc::Document>(std::move(copy));
  d.session.active()->selection =
      doc::Selection::of_text(doc::TextSel{d.stories[1], 0, 4, {}, doc::CellAddr{1, 0, 0}});
  const auto r = d.run("variables.convertToText");
  ASSERT_TRUE(r) << r.error().detail;
  EXPECT_EQ(d.doc().text_story(d.stories[1], doc::CellAddr{1, 0, 0})->text(), "aHead Two");
  EXPECT_EQ(d.session.active()->selection.text->focus, 9u);
}

// The running header on a parent page shows on no document page: converted, it keeps only its
// framing texts; one undo brings the instance back.
TEST(VariablesConvert, AParentPageInstanceConvertsAndUndoes) {
  Doc d(false);
  ASSERT_TRUE(d.run("variables.define", R"({"name": "Header", "type": "runningHeader", "style": "Head", "before": "[", "after": "]"})"));
  doc::Document copy = d.doc();
  (void)doc::add_parent(copy, "A", "Parent", 1, doc::Margins::uniform(10.0), 12.0);
  auto made = copy.add_text_frame(doc::SpreadRef::parent_spread(0), {20, 20}, {300, 60}, copy.default_layer(), "Top ", {});
  ASSERT_TRUE(made);
  const doc::StoryId parent = made->second;
  d.session.active()->doc = base::Shared<doc::Document>(std::move(copy));
  d.session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(parent, 4));
  ASSERT_TRUE(d.run("variables.insert", R"({"name": "Header"})"));
  const std::string with_mark = d.doc().story(parent)->text();
  EXPECT_EQ(with_mark, "Top " + mark(k_header));
  ASSERT_TRUE(d.run("variables.convertAllToText", R"({"name": "Header"})"));
  EXPECT_EQ(d.doc().story(parent)->text(), "Top []");
  ASSERT_TRUE(d.run("edit.undo"));
  EXPECT_EQ(d.doc().story(parent)->text(), with_mark);
}

// The shift arithmetic: strictly earlier shifts count, and the sum saturates at both ends.
TEST(VariablesConvert, ShiftedCountsEarlierShiftsAndSaturates) {
  const Shifts shifts = {{10, 5}, {20, -2}};
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {{0, 0}, {10, 10}, {11, 16}, {20, 25}, {21, 24}};
  for (const auto& [at, want] : cases) EXPECT_EQ(shifted(at, shifts), want) << at;
  EXPECT_EQ(shifted(5, {{0, -9}}), 0u);
  constexpr std::size_t top = std::numeric_limits<std::size_t>::max();
  EXPECT_EQ(shifted(top - 1, {{0, 7}}), top);
  const std::string text = "a" + mark(3) + "b" + mark(4);
  EXPECT_EQ(instances(text, 0, text.size(), std::nullopt), (std::vector<Instance>{{1, 3}, {5, 4}}));
  EXPECT_EQ(instances(text, 0, text.size(), 4), (std::vector<Instance>{{5, 4}}));
  EXPECT_TRUE(instances(text, 2, text.size(), std::nullopt).size() == 0) << "off a character boundary";
  EXPECT_TRUE(instances(text, 4, 2, std::nullopt).empty());
  EXPECT_TRUE(instances(text, 0, text.size() + 1, std::nullopt).empty());
}

/// A story whose footnote holds a footnote and so on, `levels` deep, the deepest text holding the
/// mark of variable `n`.
doc::Story chain(std::size_t levels, std::size_t n) {
  doc::Story s = doc::Story::with_text(doc::StoryId{901}, "top", {});
  doc::Story* level = &s;
  for (std::size_t k = 0; k < levels; ++k) level = level->note_mut(*level->insert_note(level->len(), "", {}));
  level->insert_raw(0, doc::MarkedText{mark(n)});
  return s;
}

// The walk looks 32 levels below a top-level story and no further, for both questions.
TEST(VariablesWalk, LooksThirtyTwoLevelsDown) {
  for (const auto& [levels, seen] : {std::pair<std::size_t, bool>{0, true}, {32, true}, {33, false}}) {
    const doc::Story s = chain(levels, 3);
    EXPECT_EQ(holds(s, 3, 0), seen) << levels;
    EXPECT_EQ(needs_unvar(s, 2, 0), seen) << levels;
    EXPECT_FALSE(holds(s, 2, 0)) << levels;
    EXPECT_FALSE(needs_unvar(s, 4, 0)) << levels;
  }
}

// A variable past the 256 marks (a document can hold more than "variables.define" makes) cannot
// be inserted; the last one with a mark can.
TEST(VariablesInsert, OnlyTheFirst256HaveMarks) {
  Doc d(false);
  doc::Document copy = d.doc();
  doc::TextVariableList vars;
  for (std::size_t n = 0; n < 257; ++n) vars.push_back(var(fmt::format("v{}", n), Custom{"x"}));
  copy.text_variables = base::Shared<doc::TextVariableList>(std::move(vars));
  d.session.active()->doc = base::Shared<doc::Document>(std::move(copy));
  d.select(0, 0, 0);
  const auto past = d.run("variables.insert", R"({"name": "v256"})");
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().detail, "too many variables");
  ASSERT_TRUE(d.run("variables.insert", R"({"name": "v255"})"));
  EXPECT_EQ(d.text(0).substr(0, 3), mark(255));
}

}  // namespace
}  // namespace vt::engine::cmd::variables
