// Live command previews and the interaction they share with tool gestures: the life cycle on the
// scenario runner, edits and undo arriving while a preview is open, and a property over random
// sequences of edits, undos, redos, previews, commits and cancels.

#include "base/json.h"

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "doc/document_json.h"
#include "doc/item.h"
#include "engine/session.h"
#include "engine/tests/board_kit.h"
#include "engine/tests/edit_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using board_kit::Board;

// The label goes into the JSON text unescaped, so it must hold no quote or backslash. The doubled
// braces are fmt's escape for literal ones.
std::string preview_of(const char* label, double dx) {
  return fmt::format(R"(edit.preview {{"label": "{}", "command": "transform.move", "params": {{"dx": {}, "dy": 0}}}})",
                     label, dx);
}

// Callers paste this into a quoted `$expect` error inside a script, so a reason must hold nothing
// that JSON would need escaped.
std::string invalid(std::string_view reason) { return fmt::format("invalid parameters for `edit.preview`: {}", reason); }

// Each case is a script whose `$expect` clauses check results along the way, while the table holds
// only the end state. A preview starts over from the document before the interaction, so 5 then 2
// ends at 2, not 7. Once an edit has committed the preview of 5, a new preview of 3 builds on it
// and ends at 8.
TEST(EditPreview, LifeCycle) {
  struct Case {
    const char* name;
    std::string script;
    double x;  // where box a ends
    bool open;  // an interaction is left open
  };
  // Left open on purpose: each case appends the expected object and the two braces that close
  // `$expect` and the parameters.
  const std::string history = R"(document.history {"$expect": {"result": )";
  const Case cases[] = {
      {"two previews then a commit make one step, undone in one",
       preview_of("Move", 5) + "\n" + preview_of("Move", 7) + "\nedit.commitPreview\n" + history +
           R"({"undo": ["Move"], "redo": []}}})" + "\nedit.undo",
       0, false},
      {"only the last preview shows", preview_of("Move", 5) + "\n" + preview_of("Move", 2), 2, true},
      {"a first preview that fails leaves no interaction",
       R"(edit.preview {"label": "Move", "command": "object.stroke", "params": {"type": {"kind": "solid", "x": 1}}, "$expect": {"error": "invalid parameters for `object.stroke`: type: unknown field `x`"}}
edit.commitPreview
)" + history + R"({"undo": [], "redo": []}}})",
       0, false},
      {"what is no edit cannot be previewed",
       R"(edit.preview {"label": "Copy", "command": "edit.copy", "$expect": {"error": ")" +
           invalid("edit.copy is not an edit that can be previewed") + R"("}}
edit.preview {"label": "X", "command": "no.such", "$expect": {"error": ")" +
           invalid("no.such is not an edit that can be previewed") + R"("}}
edit.preview {"label": "", "command": "transform.move", "$expect": {"error": ")" + invalid("missing label") + R"("}}
edit.preview {"label": "Move", "command": 3, "$expect": {"error": ")" + invalid("missing command") + R"("}})",
       0, false},
      {"a second label waits for the first",
       preview_of("Move", 4) + "\n" + R"(edit.preview {"label": "Fill", "command": "object.fill", "params": {}, "$expect": {"error": ")" +
           invalid("Move is in progress") + R"("}})",
       4, true},
      {"cancelling puts the document back; with nothing open it does nothing",
       preview_of("Move", 4) + "\nedit.cancelPreview\nedit.cancelPreview {\"$expect\": {\"result\": null}}\n" + history +
           R"({"undo": [], "redo": []}}})",
       0, false},
      {"an edit arriving mid-preview keeps both changes as two steps",
       preview_of("Move", 5) + "\n" + R"(object.label {"label": "kept"})" + "\n" + history +
           R"({"undo": ["Move", "Script Label"], "redo": []}}})" + "\n" + preview_of("Move", 3) +
           "\nedit.commitPreview\n" + history + R"({"undo": ["Move", "Script Label", "Move"], "redo": []}}})",
       8, false},
      {"undo mid-preview takes the preview back as its own step",
       preview_of("Move", 5) + "\n" + R"(edit.undo {"$expect": {"result": {"undo": "Move"}}})" + "\n" + history +
           R"({"undo": [], "redo": ["Move"]}}})" + "\nedit.commitPreview\nedit.redo",
       5, false},
      {"redo mid-preview is refused: the preview's step would empty the redo history",
       R"(transform.move {"dx": 1, "dy": 0})" + std::string("\nedit.undo\n") + preview_of("Move", 5) + "\n" +
           R"(edit.redo {"$expect": {"error": "command `edit.redo` is not available right now: nothing to redo"}})",
       5, true},
  };
  edit_kit::run_box_cases<Case>(cases, [](const Board& b, const Case& c) {
    EXPECT_EQ(b.session.active()->interaction.has_value(), c.open);
  });
}

// Differs from a failing first preview, which opens nothing: here one preview has already
// succeeded, so the interaction stays open under its label while its visible change is withdrawn.
TEST(EditPreview, ALaterFailureShowsTheStartAndKeepsTheInteraction) {
  Board b;
  edit_kit::open_box_a(b);
  const auto start = b.session.active()->doc;
  ASSERT_TRUE(b(preview_of("Move", 5)));
  const auto failed = b.session.execute(
      "edit.preview", kit::json_of(R"({"label": "Move", "command": "object.stroke", "params": {"type": {"kind": "solid", "x": 1}}})"));
  ASSERT_FALSE(failed);
  const DocState& s = *b.session.active();
  ASSERT_TRUE(s.interaction);
  // Compares identity, not content: the very document held before the first preview must be back,
  // not an equal copy.
  EXPECT_TRUE(s.doc.same_object(start));
  // Every preview failed since: the commit records nothing.
  ASSERT_TRUE(b("edit.commitPreview"));
  EXPECT_TRUE(s.history.undo.empty());
}

TEST(EditPreview, AToolGestureKeepsItsOwnActionsAndBlocksAnotherLabel) {
  Board b;
  edit_kit::open_box_a(b);
  // `Begin` opens the interaction under its own label, and both the preview and the executed
  // command then belong to it. That is why the undo history is still empty after the label has
  // changed.
  ASSERT_TRUE(b.session.run_actions({action::Begin{"Resize"},
                                     action::Preview{"transform.move", Value{{"dx", 6}, {"dy", 0}}},
                                     action::Execute{"object.label", Value{{"label", "during"}}}}));
  // A reference, so the checks further down see the state left by the later commands.
  const DocState& s = *b.session.active();
  ASSERT_TRUE(s.interaction) << "the gesture's own command does not commit it";
  EXPECT_TRUE(s.history.undo.empty());
  // The refusal names the label of the open interaction, not the one asked for, and leaves the
  // gesture as it was: its step still turns up in the history below.
  ASSERT_TRUE(b(R"(edit.preview {"label": "Fill", "command": "object.fill", "$expect": {"error": ")" +
                invalid("Resize is in progress") + R"("}})"));
  // An edit from elsewhere commits the gesture first.
  ASSERT_TRUE(b(R"(object.label {"label": "after"})"));
  EXPECT_FALSE(s.interaction);
  // One step for the whole gesture and one for the later label; the label set during the gesture
  // gets no step of its own.
  ASSERT_EQ(s.history.undo.size(), 2u);
  EXPECT_EQ(s.history.undo[0].label, "Resize");
  EXPECT_EQ(edit_kit::x_of_a(b), 6.0);
  EXPECT_EQ(b.item("a").label, "after");
}

TEST(EditPreview, APreviewOpenedInsideAGestureIsNotTheGesture) {
  // A panel's preview left open while the type tool's keys arrive: the typing is no part of it.
  Board b;
  edit_kit::open_box_a(b);
  ASSERT_TRUE(b(preview_of("Move", 5)));
  // The same kind of `Execute` as in the gesture test, but with no `Begin` before it: the open
  // interaction came from `edit.preview`, so it is committed first and the typing becomes a second
  // step.
  ASSERT_TRUE(b.session.run_actions({action::Execute{"object.label", Value{{"label", "typed"}}}}));
  const DocState& s = *b.session.active();
  EXPECT_FALSE(s.interaction);
  ASSERT_EQ(s.history.undo.size(), 2u);
  EXPECT_EQ(s.history.undo[0].label, "Move");
}

// [SECTION] Property

std::string stored(const Session& session) {
  auto text = doc::write_document(*session.active()->doc, base::json::Style::compact);
  RC_ASSERT(text.has_value());
  return *text;
}

/// What the histories should hold: the stored document of each step, and the open interaction.
struct Model {
  std::size_t limit = 0;
  // Each entry is the document that taking the step brings back, with the next one to take at the
  // end.
  std::vector<std::string> undo, redo;
  // The document before the open interaction; empty when none is open.
  std::optional<std::string> start;
  // Means something only while `start` is set, since closing an interaction does not clear it.
  std::string label;
  // False while the latest preview has failed, when the document shows `start` again.
  bool changed = false;

  // Records a new step, given the document before it. With a limit of 2, pushing A, B and C leaves
  // B and C. A new step also empties the redo history.
  void push(std::string value) {
    undo.push_back(std::move(value));
    if (undo.size() > limit) undo.erase(undo.begin());
    redo.clear();
  }
  // An interaction without a change closes without a step, so the redo history survives it. With
  // nothing open this does nothing.
  void commit() {
    if (start && changed) push(*start);
    start.reset();
    changed = false;
  }
  [[nodiscard]] bool open_change() const { return start && changed; }
};

enum class Act { move, label, undo, redo, preview, failing_preview, commit, cancel, gesture };

RC_GTEST_PROP(EditPreview, HistoriesFollowTheModel, ()) {
  Board b;
  for (const char* name : {"a", "b", "c"}) b.box(name, {0, 0, 10, 10});
  b.open({"a", "b", "c"});
  Model m;
  // The upper bound is exclusive, so limits run from 1 to 11. Zero would not do: a pushed step
  // would be dropped at once, and `from.back()` would then read an empty vector.
  m.limit = *rc::gen::inRange<std::size_t>(1, 12);
  b.session.active()->history.limit = m.limit;
  int labels = 0;
  const auto run = [&](std::string_view id, const Value& params) { return b.session.execute(id, params); };

  const auto undo_or_redo = [&](bool undoing) {
    const std::string id = undoing ? "edit.undo" : "edit.redo";
    // An open change can itself be undone, even with an empty history, but it blocks redo because
    // committing it would clear the redo steps.
    const bool can = undoing ? (!m.undo.empty() || m.open_change()) : (!m.redo.empty() && !m.open_change());
    // Taken before the command runs: with a preview open, this is the previewed document, which
    // redo must bring back.
    const std::string before = stored(b.session);
    const CmdResult r = run(id, Value::object());
    RC_ASSERT(r.has_value() == can);
    // A refused command must leave an open interaction open, so the model is not committed here.
    if (!can) return;
    m.commit();
    std::vector<std::string>& from = undoing ? m.undo : m.redo;
    std::vector<std::string>& to = undoing ? m.redo : m.undo;
    RC_ASSERT(stored(b.session) == from.back());
    from.pop_back();
    // No trimming is needed: undo and redo only move steps between the two lists, so together they
    // never exceed the limit.
    to.push_back(before);
  };

  // `element` draws evenly whatever the size, so previews and gestures come as often as edits.
  for (int i = 0; i < 40; ++i) {
    const Act act = *rc::gen::element(Act::move, Act::label, Act::undo, Act::redo, Act::preview, Act::failing_preview,
                                      Act::commit, Act::cancel, Act::gesture);
    const double dx = *rc::gen::element(1.0, 2.0, 3.0);
    switch (act) {
      case Act::move:
      case Act::label: {
        m.commit();
        const std::string before = stored(b.session);
        // The counter makes each label new and `dx` is never zero, so every edit here really
        // changes the document.
        const Value params = act == Act::move ? Value{{"dx", dx}, {"dy", 0}} : Value{{"label", fmt::format("l{}", ++labels)}};
        RC_ASSERT(run(act == Act::move ? "transform.move" : "object.label", params).has_value());
        m.push(before);
        break;
      }
      case Act::undo: undo_or_redo(true); break;
      case Act::redo: undo_or_redo(false); break;
      case Act::preview:
      case Act::failing_preview: {
        const bool fails = act == Act::failing_preview;
        const Value params{{"label", "Move"}, {"command", fails ? "object.stroke" : "transform.move"},
                           {"params", fails ? kit::json_of(R"({"type": {"kind": "solid", "x": 1}})")
                                            : Value{{"dx", dx}, {"dy", 0}}}};
        // Only a gesture's "Resize" can block, as previews here always use "Move".
        const bool blocked = m.start && m.label != "Move";
        const std::string current = stored(b.session);
        RC_ASSERT(run("edit.preview", params).has_value() == (!blocked && !fails));
        if (blocked) break;
        // A first preview that fails opens nothing, so the model stays closed.
        if (!m.start && fails) break;
        if (!m.start) {
          m.start = current;
          m.label = "Move";
        }
        m.changed = !fails;
        if (fails) RC_ASSERT(stored(b.session) == *m.start);
        break;
      }
      case Act::commit:
        RC_ASSERT(run("edit.commitPreview", Value::object()).has_value());
        m.commit();
        break;
      case Act::cancel:
        RC_ASSERT(run("edit.cancelPreview", Value::object()).has_value());
        // Cancelling records no step and keeps the redo history, which the size checks after the
        // switch confirm.
        if (m.start) RC_ASSERT(stored(b.session) == *m.start);
        m.start.reset();
        m.changed = false;
        break;
      case Act::gesture: {
        // Skipped while a "Move" preview is open, so the model never has to follow a gesture begun
        // over a preview.
        if (m.start && m.label != "Resize") break;
        Actions actions;
        // No action ends the gesture here. Later rounds add previews to it without another
        // `Begin`, until a commit, cancel, edit or undo closes it.
        if (!m.start) {
          m.start = stored(b.session);
          m.label = "Resize";
          actions.emplace_back(action::Begin{"Resize"});
        }
        actions.emplace_back(action::Preview{"transform.move", Value{{"dx", dx}, {"dy", 0}}});
        RC_ASSERT(b.session.run_actions(std::move(actions)).has_value());
        m.changed = true;
        break;
      }
    }
    const DocState& s = *b.session.active();
    // Only the sizes are compared here; the contents are checked in `undo_or_redo` as each step is
    // taken.
    RC_ASSERT(s.history.undo.size() == m.undo.size());
    RC_ASSERT(s.history.redo.size() == m.redo.size());
    RC_ASSERT(s.interaction.has_value() == m.start.has_value());
    RC_ASSERT(s.doc->check().has_value());
    // Undo then redo gives the same document back. Not while an interaction is open: the undo
    // would commit it, and the next action would never meet one (the undo action covers that).
    if (!m.start && !m.undo.empty()) {
      const std::string now = stored(b.session);
      undo_or_redo(true);
      undo_or_redo(false);
      RC_ASSERT(stored(b.session) == now);
    }
  }
}

}  // namespace
}  // namespace vt::engine
