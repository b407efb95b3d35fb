#include "base/json.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "doc/mark_records.h"
#include "engine/cmd/notes/notes.h"
#include "engine/cmd/text/format.h"
#include "engine/families.h"
#include "engine/tests/scenario.h"
#include "engine/tests/tooling_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using kit::json_of;

constexpr std::string_view k_mark = "\xEE\x80\x8A";  // U+E00A

/// A session on one threaded story of `text` with the selection `anchor`..`focus` in it.
struct Notes {
  Session session{command_registry(), program_seams()};
  doc::StoryId story;
  explicit Notes(std::string_view text, std::size_t anchor = 0, std::optional<std::size_t> focus = std::nullopt) {
    kit::TextDocument t(text);
    story = t.story;
    session.add_document(DocState(std::move(t.doc)));
    doc::TextSel sel = doc::TextSel::caret(story, anchor);
    sel.focus = focus.value_or(anchor);
    sel.frame = t.frame_1;
    session.active()->selection = doc::Selection::of_text(sel);
  }
  [[nodiscard]] const DocState& state() const { return *session.active(); }
  [[nodiscard]] const doc::Story& text() const { return *state().doc->story(story); }
  [[nodiscard]] const doc::TextSel& sel() const { return *state().selection.text; }
  CmdResult run(std::string_view id, std::string_view params = "{}") { return session.execute(id, json_of(params)); }
  void script(const std::string& text) {
    auto ran = scenario::run(session, text);
    EXPECT_TRUE(ran) << ran.error();
  }
};

TEST(FootnoteInsert, ReplacesTheSelectionAndPutsTheCaretInTheNote) {
  Notes n("Hello world", 6, 11);  // "world" selected
  n.session.typing_format = std::make_shared<TypingFormat>();
  const CmdResult r = n.run("footnote.insert", R"({"text": "See p. 4"})");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ((*r)["story"], n.story.value);
  EXPECT_EQ(n.text().text(), "Hello " + std::string(k_mark));
  const std::uint64_t id = (*r)["id"].get<std::uint64_t>();
  EXPECT_EQ(n.sel().cell, doc::CellAddr::footnote(id));
  EXPECT_EQ(n.sel().anchor, 8u);
  EXPECT_EQ(n.sel().focus, 8u);
  EXPECT_FALSE(n.session.typing_format);
  EXPECT_EQ(n.state().history.undo.back().label, "Insert Footnote");
  // Without text the note is empty and the caret at its start; the paragraph style is the options'.
  Notes e("Hi", 1);
  ASSERT_TRUE(e.run("footnote.options", R"({"paraStyle": "Note"})"));
  ASSERT_TRUE(e.run("footnote.insert"));
  EXPECT_EQ(e.sel().anchor, 0u);
  EXPECT_EQ(e.text().notes.at(0)->text.para_format(0).style, "Note");
}

TEST(FootnoteInsert, WhereItIsNotAvailable) {
  // In footnote text.
  Notes n("Hi", 1);
  ASSERT_TRUE(n.run("footnote.insert", R"({"text": "x"})"));
  EXPECT_EQ(n.run("footnote.insert").error().text(),
            "command `footnote.insert` is not available right now: footnotes can't be inserted in table cells or other "
            "footnotes");
  // No text part.
  Notes o("Hi");
  o.session.active()->selection = doc::Selection{};
  EXPECT_EQ(o.run("footnote.insert").error().text(),
            "command `footnote.insert` is not available right now: no text insertion point");
  // The generated endnote story is rebuilt after each edit: a mark there would be wiped.
  Notes g("Endnotes", 2);
  g.session.active()->doc.make_mut().endnote_story = g.story;
  const base::Shared<doc::Document> before = g.state().doc;
  EXPECT_EQ(g.run("footnote.insert").error().text(),
            "command `footnote.insert` is not available right now: the endnote frame lists the endnotes");
  EXPECT_TRUE(g.state().doc.same_object(before));
}

TEST(FootnoteOptions, ReadMergeAndEquality) {
  Notes n("Hi", 1);
  const Value defaults = base::json::to_value(doc::FootnoteOptions{});
  n.script(R"(footnote.options {"$expect": {"at": {"/style": "arabic", "/rule/weight": 1}}}
footnote.options {"rule": {"weight": 2}, "$expect": {"at": {"/rule/weight": 2, "/rule/on": true, "/rule/width": 72}}}
footnote.options {"style": 5, "$expect": {"error": "invalid parameters for `footnote.options`: invalid type: integer `5`, expected string or map"}})");
  EXPECT_EQ(n.state().history.undo.size(), 1u);
  // The same values again: no undo step and the same revision.
  const std::uint64_t revision = n.state().revision;
  const CmdResult same = n.run("footnote.options", R"({"rule": {"weight": 2}, "ignored": true})");
  ASSERT_TRUE(same);
  EXPECT_EQ(n.state().history.undo.size(), 1u);
  EXPECT_EQ(n.state().revision, revision);
  EXPECT_NE(*same, defaults);
  EXPECT_EQ(n.run("footnote.options", "[]").value(), *same);
}

TEST(FootnoteEdits, DeleteSetTextGoToAndList) {
  Notes n("abcdef", 2);
  ASSERT_TRUE(n.run("footnote.insert", R"({"text": "one"})"));  // mark at 2
  const std::uint64_t first = n.text().notes.at(0)->id;
  // A second note after it, the caret back in the story past both.
  ASSERT_TRUE(n.run("text.select", fmt::format(R"({{"story": {}, "anchor": 6, "focus": 6}})", n.story.value)));
  ASSERT_TRUE(n.run("footnote.insert", R"({"text": "two"})"));  // mark at 6
  const std::uint64_t second = n.text().notes.at(1)->id;
  const Value listed = n.run("footnote.list").value();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["anchor"], 2);
  EXPECT_EQ(listed[1]["anchor"], 6);
  EXPECT_EQ(listed[1]["index"], 1);
  EXPECT_EQ(listed[1]["text"], "two");
  EXPECT_EQ(n.run("footnote.list", R"({"story": 999})").value(), Value::array());
  // setText while the caret is in that note: the caret ends at the new text's end.
  ASSERT_TRUE(n.run("footnote.setText", fmt::format(R"({{"story": {}, "id": {}, "text": "second note"}})", n.story.value, second)));
  EXPECT_EQ(n.sel().anchor, 11u);
  // goToReference: after the mark, no undo step, a new revision.
  const std::size_t steps = n.state().history.undo.size();
  const std::uint64_t revision = n.state().revision;
  const Value at = n.run("footnote.goToReference").value();
  EXPECT_EQ(at["pos"], 9);
  EXPECT_FALSE(n.sel().cell);
  EXPECT_EQ(n.state().history.undo.size(), steps);
  EXPECT_NE(n.state().revision, revision);
  EXPECT_EQ(n.run("footnote.goToReference").error().text(),
            "command `footnote.goToReference` is not available right now: the insertion point is not in footnote text");
  // Deleting the first note: a caret after its mark moves back three bytes.
  ASSERT_TRUE(n.run("footnote.delete", fmt::format(R"({{"story": {}, "id": {}}})", n.story.value, first)));
  EXPECT_EQ(n.sel().anchor, 6u);
  EXPECT_EQ(n.text().notes.size(), 1u);
  struct Refusal {
    std::string params;
    const char* error;
  };
  const Refusal refusals[] = {
      {"{}", "invalid parameters for `footnote.delete`: missing story"},
      {fmt::format(R"({{"story": {}}})", n.story.value), "invalid parameters for `footnote.delete`: missing id"},
      {fmt::format(R"({{"story": {}, "id": {}}})", n.story.value, first), "invalid parameters for `footnote.delete`: no footnote "},
      {R"({"story": 999, "id": 1})", "no such story s999"},
  };
  for (const Refusal& r : refusals) {
    const base::Shared<doc::Document> before = n.state().doc;
    const CmdResult refused = n.run("footnote.delete", r.params);
    ASSERT_FALSE(refused) << r.params;
    EXPECT_TRUE(refused.error().text().starts_with(r.error)) << refused.error().text();
    EXPECT_TRUE(n.state().doc.same_object(before));
  }
  // Deleting the note whose text holds the caret leaves a caret where the reference was.
  Notes m("xy", 1);
  ASSERT_TRUE(m.run("footnote.insert", R"({"text": "n"})"));
  const std::uint64_t id = m.text().notes.at(0)->id;
  ASSERT_TRUE(m.run("footnote.delete", fmt::format(R"({{"story": {}, "id": {}}})", m.story.value, id)));
  EXPECT_EQ(m.sel(), doc::TextSel::caret(m.story, 1));
  EXPECT_EQ(m.text().text(), "xy");
}

TEST(FollowDelete, MovesOffsetsPastTheStartBackNeverBeforeIt) {
  struct Case {
    std::size_t anchor, focus, start, end, anchor_after, focus_after;
  };
  const Case cases[] = {{1, 1, 2, 5, 1, 1}, {2, 2, 2, 5, 2, 2}, {4, 4, 2, 5, 2, 2}, {9, 3, 2, 5, 6, 2}, {9, 9, 5, 2, 9, 9}};
  for (const Case& c : cases) {
    doc::TextSel t = doc::TextSel::caret(doc::StoryId{1}, c.anchor);
    t.focus = c.focus;
    doc::Selection s = doc::Selection::of_text(t);
    cmd::notes::follow_delete(s, doc::StoryId{1}, c.start, c.end);
    EXPECT_EQ(s.text->anchor, c.anchor_after);
    EXPECT_EQ(s.text->focus, c.focus_after);
  }
  // Another story, or text nested in a cell, is left alone.
  doc::TextSel nested = doc::TextSel::caret(doc::StoryId{1}, 9);
  nested.cell = doc::CellAddr::footnote(3);
  doc::Selection s = doc::Selection::of_text(nested);
  cmd::notes::follow_delete(s, doc::StoryId{1}, 0, 5);
  EXPECT_EQ(s.text->anchor, 9u);
  cmd::notes::follow_delete(s, doc::StoryId{2}, 0, 5);
  EXPECT_EQ(s.text->anchor, 9u);
}

// Random edits, undos and redos keep every story's marks and notes one to one, and the list's
// anchors are where the marks are.
RC_GTEST_PROP(FootnoteEdits, MarksAndNotesStayOneToOne, ()) {
  Notes n("The quick brown fox jumps", 4);
  const int steps = *rc::gen::inRange(1, 25);
  for (int i = 0; i < steps; ++i) {
    const std::size_t len = n.text().len();
    switch (*rc::gen::inRange(0, 6)) {
      case 0: {
        const std::size_t a = *rc::gen::inRange<std::size_t>(0, len + 1);
        (void)n.run("text.select", fmt::format(R"({{"story": {}, "anchor": {}, "focus": {}}})", n.story.value, a,
                                               *rc::gen::inRange<std::size_t>(0, len + 1)));
        (void)n.run("footnote.insert", R"({"text": "note"})");
        break;
      }
      case 1: {
        const Value l = n.run("footnote.list").value();
        if (l.empty()) break;
        const Value& pick = l[*rc::gen::inRange<std::size_t>(0, l.size())];
        (void)n.run("footnote.delete", fmt::format(R"({{"story": {}, "id": {}}})", n.story.value, pick["id"].get<std::uint64_t>()));
        break;
      }
      case 2: {
        const std::size_t a = *rc::gen::inRange<std::size_t>(0, len + 1);
        (void)n.run("text.select", fmt::format(R"({{"story": {}, "anchor": {}, "focus": {}}})", n.story.value, a,
                                               *rc::gen::inRange<std::size_t>(0, len + 1)));
        (void)n.run("text.delete");
        break;
      }
      case 3: (void)n.run("edit.undo"); break;
      case 4: (void)n.run("edit.redo"); break;
      case 5: (void)n.run("footnote.goToReference"); break;
    }
    const doc::Story& s = n.text();
    RC_ASSERT(!s.check_notes());
    const std::string text = s.text();
    std::size_t marks = 0;
    for (std::size_t p = text.find(k_mark); p != std::string::npos; p = text.find(k_mark, p + 1)) ++marks;
    RC_ASSERT(marks == s.notes.size());
    const Value l = n.run("footnote.list").value();
    RC_ASSERT(l.size() == marks);
    for (const Value& e : l) {
      RC_ASSERT(text.substr(e["anchor"].get<std::size_t>(), 3) == k_mark);
      RC_ASSERT(s.note_anchor(e["id"].get<std::uint64_t>()) == std::optional<std::size_t>(e["anchor"].get<std::size_t>()));
    }
  }
}


// [SECTION] Endnotes

constexpr std::string_view k_end_mark = "\xEE\x80\x8F";  // U+E00F

std::string target_of(doc::StoryId story, std::uint64_t id) {
  return fmt::format(R"({{"story": {}, "id": {}}})", story.value, id);
}

TEST(EndnoteInsert, TheFirstMakesTheFrameOnANewLastPageAndUndoTakesItAllBack) {
  Notes n("Alpha beta", 0, 5);  // "Alpha" selected: it stays, the reference goes after it
  const std::size_t pages = n.state().doc->page_count();
  const doc::Page last = *n.state().doc->page(pages - 1);
  const base::Shared<doc::Document> before = n.state().doc;
  const Value first = n.run("endnote.insert", R"({"text": "First"})").value();
  const doc::Document& d = *n.state().doc;
  ASSERT_EQ(d.page_count(), pages + 1);
  const doc::Page& added = *d.page(pages);
  EXPECT_EQ(added.parent, last.parent);
  EXPECT_EQ(added.width, last.width);
  EXPECT_EQ(added.height, last.height);
  ASSERT_TRUE(first["frame"].is_number());
  const doc::Item* frame = d.item(doc::ItemId{first["frame"].get<std::uint64_t>()});
  ASSERT_NE(frame, nullptr);
  const geom::Rect m = added.margin_rect();
  EXPECT_EQ(frame->bounds(), m);
  ASSERT_TRUE(d.endnote_story);
  EXPECT_EQ(n.text().text(), "Alpha" + std::string(k_end_mark) + " beta");
  EXPECT_EQ(n.sel().anchor, 8u);
  EXPECT_EQ(n.sel().focus, 8u);
  // The endnote story lists it under the heading.
  EXPECT_NE(d.story(*d.endnote_story)->text().find("First"), std::string::npos);
  // A second one adds no page and names no frame.
  const Value second = n.run("endnote.insert", R"({"text": "Second"})").value();
  EXPECT_TRUE(second["frame"].is_null());
  EXPECT_EQ(n.state().doc->page_count(), pages + 1);
  // Numbering order, continuing from startAt.
  ASSERT_TRUE(n.run("endnote.options", R"({"startAt": 3})"));
  const Value listed = n.run("endnote.list").value();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["number"], 3);
  EXPECT_EQ(listed[0]["text"], "First");
  EXPECT_EQ(listed[1]["number"], 4);
  // One undo step each: three undos give the document back as it was, page, frame and story gone.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(n.run("edit.undo"));
  EXPECT_TRUE(n.state().doc.same_object(before));
}

TEST(EndnoteInsert, ADocumentWithoutPagesGetsItsFirstPage) {
  doc::Document d = kit::document("Empty", 0);
  ASSERT_EQ(d.page_count(), 0u);
  const doc::StoryId id{d.next_id + 10};
  d.stories.make_mut().insert_or_assign(id, base::Shared<doc::Story>(doc::Story::with_text(id, "loose", {})));
  Notes n("unused");
  n.session.add_document(DocState(std::move(d)));
  n.session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(id, 5));
  const CmdResult r = n.run("endnote.insert", R"({"text": "x"})");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(n.state().doc->page_count(), 1u);
  EXPECT_FALSE(n.state().doc->page(0)->parent);
  EXPECT_TRUE((*r)["frame"].is_number());
}

TEST(EndnoteCommands, RefusalsEditDeleteAndOptions) {
  Notes n("abc", 1);
  // Inside footnote text, then in the endnote story itself.
  ASSERT_TRUE(n.run("footnote.insert"));
  EXPECT_EQ(n.run("endnote.insert").error().text(),
            "invalid parameters for `endnote.insert`: endnotes go in story text, not tables or footnotes");
  ASSERT_TRUE(n.run("footnote.goToReference"));
  const Value made = n.run("endnote.insert", R"({"text": "old"})").value();
  const doc::StoryId endnote_story = *n.state().doc->endnote_story;
  n.session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(endnote_story, 0));
  EXPECT_EQ(n.run("endnote.insert").error().text(),
            "invalid parameters for `endnote.insert`: the endnote frame lists the endnotes");
  const std::uint64_t id = made["id"].get<std::uint64_t>();
  // Edit: the text is replaced, the options' paragraph style taken.
  ASSERT_TRUE(n.run("endnote.options", R"({"paraStyle": "End"})"));
  ASSERT_TRUE(n.run("endnote.edit", target_of(n.story, id).insert(target_of(n.story, id).size() - 1, R"(, "text": "new")")));
  EXPECT_EQ(n.run("endnote.list").value()[0]["text"], "new");
  struct Refusal {
    const char* command;
    std::string params;
    std::string error;
  };
  const Refusal refusals[] = {
      {"endnote.edit", "{}", "invalid parameters for `endnote`: `story` required"},
      {"endnote.delete", fmt::format(R"({{"story": {}}})", n.story.value), "invalid parameters for `endnote`: `id` required"},
      {"endnote.edit", target_of(doc::StoryId{999}, id), "invalid parameters for `endnote.edit`: no such story"},
      {"endnote.delete", target_of(n.story, id + 7), fmt::format("invalid parameters for `endnote.delete`: no endnote {}", id + 7)},
      {"endnote.options", R"({"color": 1})", "invalid parameters for `endnote.options`: unknown option color"},
  };
  for (const Refusal& r : refusals) {
    const base::Shared<doc::Document> before = n.state().doc;
    const CmdResult refused = n.run(r.command, r.params);
    ASSERT_FALSE(refused) << r.params;
    EXPECT_EQ(refused.error().text(), r.error);
    EXPECT_TRUE(n.state().doc.same_object(before));
  }
  // The current values again: no undo step.
  const std::size_t steps = n.state().history.undo.size();
  ASSERT_TRUE(n.run("endnote.options", R"({"paraStyle": "End"})"));
  EXPECT_EQ(n.state().history.undo.size(), steps);
  // Delete: the mark and the note go; a caret after the mark moves back.
  n.session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(n.story, n.text().len()));
  const std::size_t end = n.text().len();
  ASSERT_TRUE(n.run("endnote.delete", target_of(n.story, id)));
  EXPECT_EQ(n.text().text().find(k_end_mark), std::string::npos);
  EXPECT_EQ(n.sel().anchor, end - 3);
  EXPECT_EQ(n.run("endnote.list").value(), Value::array());
}

}  // namespace
}  // namespace vt::engine
