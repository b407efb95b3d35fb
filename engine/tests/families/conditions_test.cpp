#include "base/json.h"

#include <gtest/gtest.h>

#include "doc/document_json.h"
#include "doc/table_grid.h"
#include "doc/tests/page_kit.h"
#include "engine/cmd/conditions/conditions.h"
#include "engine/families.h"
#include "engine/tests/scenario.h"
#include "engine/tests/tooling_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using kit::json_of;
using Texts = doc::Texts;

enum class Where { own, cell, note, cell_note };

/// A story with a footnote, a one-cell table whose cell holds a footnote of its own, and the
/// conditions A, B and X; the selection is set per case.
struct Stage {
  Session session{command_registry(), program_seams()};
  doc::StoryId story;
  std::uint64_t note = 0;
  std::uint64_t table = 0;
  std::uint64_t cell_note = 0;

  Stage() {
    kit::TextDocument t("Hello world");
    story = t.story;
    doc::Story& s = *t.doc.story_mut(story);
    note = *s.insert_note(5, "note text", doc::ParaFormat{});
    const auto at = s.insert_table(s.len(), doc::Table::from_strings(1, {{"cell text"}}, doc::ParaFormat{}, {}, 100));
    if (!at) throw std::logic_error(at.error());
    table = *s.table_at(*at);
    doc::Story& cell = s.table_mut(table)->cells.mut(0).text;
    cell_note = *cell.insert_note(4, "deep note", doc::ParaFormat{});
    t.doc.conditions = {{"A", {1, 2, 3}, true}, {"B", {4, 5, 6}, true}, {"X", {7, 8, 9}, true}};
    session.add_document(DocState(std::move(t.doc)));
  }

  [[nodiscard]] const doc::Document& document() const { return *session.active()->doc; }
  [[nodiscard]] const doc::Story& text(Where w) const {
    const doc::Story& s = *document().story(story);
    switch (w) {
      case Where::own: return s;
      case Where::cell: return *s.nested_text(doc::CellAddr{table, 0, 0});
      case Where::note: return *s.nested_text(doc::CellAddr::footnote(note));
      case Where::cell_note: return *text(Where::cell).nested_text(doc::CellAddr::footnote(cell_note));
    }
    throw std::logic_error("where");
  }
  doc::Story& text_mut(Where w) {
    doc::Story& s = *session.active()->doc.make_mut().story_mut(story);
    switch (w) {
      case Where::own: return s;
      case Where::cell: return *s.nested_text_mut(doc::CellAddr{table, 0, 0});
      case Where::note: return *s.nested_text_mut(doc::CellAddr::footnote(note));
      case Where::cell_note:
        return *s.nested_text_mut(doc::CellAddr{table, 0, 0})->nested_text_mut(doc::CellAddr::footnote(cell_note));
    }
    throw std::logic_error("where");
  }
  void label(Where w, const Texts& names) {
    doc::Story& s = text_mut(w);
    s.format_chars(0, s.len(), [&](doc::CharFormat& f) {
      if (names.empty())
        f.over.clear(doc::CharAttr::conditions);
      else
        f.over.set_conditions(names);
    });
  }
  void select(Where w, std::size_t anchor, std::size_t focus) {
    doc::TextSel sel = doc::TextSel::caret(story, anchor);
    sel.focus = focus;
    if (w == Where::cell) sel.cell = doc::CellAddr{table, 0, 0};
    if (w == Where::note) sel.cell = doc::CellAddr::footnote(note);
    session.active()->selection = doc::Selection::of_text(sel);
  }
  /// The labels of the character at the offset; never an empty list, which the commands must not
  /// leave behind.
  [[nodiscard]] Texts at(Where w, std::size_t offset) const {
    const Texts* names = text(w).format_after(offset).over.conditions();
    EXPECT_TRUE(names == nullptr || !names->empty()) << "an empty list was stored";
    return names ? *names : Texts{};
  }
  CmdResult run(std::string_view id, std::string_view params = "{}") { return session.execute(id, json_of(params)); }
  void script(const std::string& text) {
    auto ran = scenario::run(session, text);
    EXPECT_TRUE(ran) << ran.error();
  }
};

TEST(ConditionApply, TableOfCases) {
  struct Case {
    const char* what;
    Where where;
    Texts before;
    std::size_t start, end;
    const char* params;
    Texts inside;  // the labels at `start` after the command (the range's first character)
    const char* error = nullptr;
  };
  const Case cases[] = {
      {"on over nothing", Where::own, {}, 0, 3, R"({"name": "A"})", {"A"}},
      {"on moves to the end", Where::own, {"A", "B"}, 0, 3, R"({"name": "A"})", {"B", "A"}},
      {"off", Where::own, {"A", "B"}, 0, 3, R"({"name": "A", "on": false})", {"B"}},
      {"only", Where::own, {"A", "B"}, 0, 3, R"({"name": "A", "only": true})", {"A"}},
      {"only without a name removes all", Where::own, {"A", "B"}, 0, 3, R"({"name": null, "only": true})", {}},
      {"only off removes all", Where::own, {"A", "B"}, 0, 3, R"({"name": "A", "on": false, "only": true})", {}},
      {"no name without only", Where::own, {"A", "B"}, 0, 3, R"({"name": 5})", {"A", "B"}},
      {"a caret changes nothing", Where::own, {"A", "B"}, 2, 2, R"({"name": "X"})", {"A", "B"}},
      {"a backward range", Where::own, {}, 3, 0, R"({"name": "B"})", {"B"}},
      {"in a table cell", Where::cell, {}, 0, 4, R"({"name": "B"})", {"B"}},
      {"in a footnote", Where::note, {"X"}, 0, 4, R"({"name": "A"})", {"X", "A"}},
      {"an unknown name", Where::own, {"A"}, 0, 3, R"({"name": "Nope"})", {"A"},
       "invalid parameters for `condition.apply`: no condition `Nope`"},
      {"names are case-sensitive", Where::own, {}, 0, 3, R"({"name": "a"})", {},
       "invalid parameters for `condition.apply`: no condition `a`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage s;
    s.label(c.where, c.before);
    s.select(c.where, c.start, c.end);
    const auto rev = s.session.active()->revision;
    const CmdResult r = s.run("condition.apply", c.params);
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), c.error);
      EXPECT_EQ(s.session.active()->revision, rev);
    } else {
      ASSERT_TRUE(r) << r.error().text();
    }
    const std::size_t first = std::min(c.start, c.end);
    const std::size_t last = std::max(c.start, c.end);
    EXPECT_EQ(s.at(c.where, first), c.inside);
    if (first != last) {
      EXPECT_EQ(s.at(c.where, last - 1), c.inside);
    }
    // The run is split at the range's end: the text after it keeps what it had.
    EXPECT_EQ(s.at(c.where, last), c.before);
  }
}

// Rename and delete reach every text "condition.apply" can: the story's own, its cells', its
// footnotes' and a footnote inside a cell.
TEST(ConditionRenameDelete, ReachEveryNestedText) {
  const Where all[] = {Where::own, Where::cell, Where::note, Where::cell_note};
  Stage s;
  for (const Where w : all) s.label(w, {"A", "X"});
  s.label(Where::cell, {"X", "A", "A"});
  ASSERT_TRUE(s.run("condition.options", R"({"name": "A", "to": " Z "})"));
  for (const Where w : all) EXPECT_EQ(s.at(w, 0), w == Where::cell ? Texts({"X", "Z", "Z"}) : Texts({"Z", "X"}));
  ASSERT_EQ(s.document().conditions[0].name, "Z");
  // Hiding the renamed condition hides the footnote's text too: its runs carry the new name.
  ASSERT_TRUE(s.run("condition.options", R"({"name": "Z", "visible": false})"));
  ASSERT_TRUE(s.run("condition.options", R"({"name": "X", "visible": false})"));
  EXPECT_TRUE(s.document().conditions_hide(s.at(Where::cell_note, 0)));
  // Deleting takes the name out everywhere; a later condition of the same name captures nothing.
  ASSERT_TRUE(s.run("condition.delete", R"({"name": "Z"})"));
  for (const Where w : all) EXPECT_EQ(s.at(w, 0), Texts({"X"}));
  ASSERT_TRUE(s.run("condition.delete", R"({"name": "X"})"));
  ASSERT_TRUE(s.run("condition.new", R"({"name": "Z", "visible": false})"));
  for (const Where w : all) EXPECT_EQ(s.at(w, 0), Texts{});  // unset, not an empty list
  // The stored form keeps no trace of either name in the text.
  const auto stored = doc::write_document(s.document(), base::json::Style::compact);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->find(R"("conditions":["X")"), std::string::npos);
  EXPECT_EQ(s.run("condition.delete", R"({"name": "X"})").error().text(),
            "invalid parameters for `condition.delete`: no condition `X`");
}

// A rename touches only the stories that carry the name: the others stay shared with the
// document before, so nothing downstream sees them as changed.
TEST(ConditionRenameDelete, LeaveStoriesWithoutTheNameShared) {
  Stage s;
  s.label(Where::own, {"A"});
  doc::Document& d = s.session.active()->doc.make_mut();
  const doc::StoryId other = *doc::give_empty_story(d, doc::page_kit::put(d, 0, 100.0, 120.0));
  d.story_mut(other)->insert(0, "plain");
  const base::Shared<doc::StoryMap> before = s.document().stories;
  ASSERT_TRUE(s.run("condition.options", R"({"name": "A", "to": "B2"})"));
  EXPECT_TRUE(s.document().stories->at(other).same_object(before->at(other)));
  EXPECT_FALSE(s.document().stories->at(s.story).same_object(before->at(s.story)));
}

TEST(ConditionOptions, ChecksBeforeChangingAndSkipsEqualRequests) {
  Stage s;
  s.label(Where::own, {"A"});
  const auto rev = s.session.active()->revision;
  const std::size_t steps = s.session.active()->history.undo.size();
  // Equal to what is there: no step, no revision.
  for (const char* same : {R"({"name": "A", "color": [1, 2, 3]})", R"({"name": "A", "visible": true})",
                           R"({"name": "A", "to": "A"})", R"({"name": "A", "to": "  "})", R"({"name": "A"})"}) {
    SCOPED_TRACE(same);
    ASSERT_TRUE(s.run("condition.options", same));
    EXPECT_EQ(s.session.active()->revision, rev);
    EXPECT_EQ(s.session.active()->history.undo.size(), steps);
  }
  // "to" naming another condition fails before "name" is looked up, and changes nothing.
  EXPECT_EQ(s.run("condition.options", R"({"name": "Q", "to": "B"})").error().text(),
            "invalid parameters for `condition.options`: a condition named `B` exists");
  EXPECT_EQ(s.run("condition.options", R"({"name": "Q"})").error().text(),
            "invalid parameters for `condition.options`: no condition `Q`");
  EXPECT_EQ(s.at(Where::own, 0), Texts{"A"});
  // "to" equal to "name" changes colour and visibility only.
  s.script(R"(condition.options {"name": "A", "to": "A", "color": [300, -4, 12.9], "visible": "no"})");
  EXPECT_EQ(s.document().conditions[0], (doc::Condition{"A", {255, 0, 12}, true}));
  const CmdResult listed = s.run("condition.list");
  ASSERT_TRUE(listed);
  EXPECT_EQ((*listed)[0], json_of(R"({"name": "A", "color": [255, 0, 12], "visible": true})"));
}

TEST(ConditionNew, PaletteInOrderAndWrapping) {
  Session session{command_registry(), program_seams()};
  session.add_document(DocState(kit::document("P")));
  for (std::size_t k = 0; k < 7; ++k) {
    const CmdResult r = session.execute("condition.new", json_of(fmt::format(R"({{"name": " c{} "}})", k)));
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["name"], fmt::format("c{}", k));
  }
  const auto& list = session.active()->doc->conditions;
  ASSERT_EQ(list.size(), 7u);
  for (std::size_t k = 0; k < 7; ++k) EXPECT_EQ(list[k].color, cmd::conditions::k_palette[k % 6]) << k;
  EXPECT_EQ(list[0].color, (std::array<std::uint8_t, 3>{79, 153, 255}));
  EXPECT_EQ(list[5].color, (std::array<std::uint8_t, 3>{79, 230, 230}));
  EXPECT_EQ(list[6].color, list[0].color);
  // A colour that does not read as [r, g, b] is no colour: the palette's; a given one wins.
  struct Case {
    const char* params;
    std::array<std::uint8_t, 3> color;
    bool visible;
  };
  const Case cases[] = {
      {R"({"name": "d0", "color": [10, 20]})", cmd::conditions::k_palette[7 % 6], true},
      {R"({"name": "d1", "color": ["1", 2, 3], "visible": false})", cmd::conditions::k_palette[8 % 6], false},
      {R"({"name": "d2", "color": [0.9, 255.5, 7, "x"], "visible": 0})", {0, 255, 7}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    ASSERT_TRUE(session.execute("condition.new", json_of(c.params)));
    EXPECT_EQ(session.active()->doc->conditions.back().color, c.color);
    EXPECT_EQ(session.active()->doc->conditions.back().visible, c.visible);
  }
  EXPECT_EQ(session.execute("condition.new", json_of(R"({"name": "c3"})")).error().text(),
            "invalid parameters for `condition.new`: a condition named `c3` exists");
  EXPECT_EQ(session.execute("condition.new", json_of(R"({"name": " \t"})")).error().text(),
            "invalid parameters for `condition.new`: `name` required");
}

// Composition leaves out exactly the hidden text: a paragraph of several lines in a narrow frame
// composes, with its long tail hidden, to as many lines as a story holding only its head.
TEST(ConditionHidden, CompositionDropsItsText) {
  const std::string head = "Short head.";
  const std::string tail =
      " A tail of words long enough to take several lines in a frame one hundred points wide, and then some "
      "more words.";
  Session session{command_registry(), program_seams()};
  doc::Document d = kit::document("H", 1);
  const auto frame = [&](double y, const std::string& text) {
    auto made = d.add_text_frame(doc::SpreadRef::doc_spread(0), {10, y}, {110, y + 300}, d.default_layer(), text, {});
    if (!made) throw std::logic_error("frame");
    return made->second;
  };
  const doc::StoryId story = frame(10, head + tail);
  const doc::StoryId oracle = frame(400, head);
  d.conditions = {{"Draft", {1, 1, 1}, true}};
  session.add_document(DocState(std::move(d)));
  doc::TextSel sel = doc::TextSel::caret(story, head.size());
  sel.focus = head.size() + tail.size();
  session.active()->selection = doc::Selection::of_text(sel);
  ASSERT_TRUE(session.execute("condition.apply", json_of(R"({"name": "Draft"})")));
  const auto lines = [&](doc::StoryId id) {
    const CmdResult r = session.execute("document.inspect", Value::object());
    EXPECT_TRUE(r) << r.error().text();
    for (const Value& s : (*r)["stories"])
      if (s["id"] == id.value) return s["lines"].get<std::uint64_t>();
    return std::uint64_t{0};
  };
  const std::uint64_t shown = lines(story);
  const std::uint64_t head_only = lines(oracle);
  ASSERT_EQ(head_only, 1u);
  ASSERT_GT(shown, 2u);
  ASSERT_TRUE(session.execute("condition.options", json_of(R"({"name": "Draft", "visible": false})")));
  EXPECT_EQ(lines(story), head_only);
  ASSERT_TRUE(session.execute("condition.options", json_of(R"({"name": "Draft", "visible": true})")));
  EXPECT_EQ(lines(story), shown);
}

}  // namespace
}  // namespace vt::engine
