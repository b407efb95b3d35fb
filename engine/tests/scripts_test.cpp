/*
 * Runs "script.run" through a real Session and checks what a script leaves behind when it succeeds
 * or fails. The registry joins the script command's own spec to small fake commands that add a
 * box, fail, throw, echo their parameters, or open and close documents. Tests send script text
 * through Session::execute, then read the result JSON or the error text along with the undo and
 * redo lists. For failures, a Seen taken before the run is compared with the state after it.
 */
#include "base/json.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/item.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/scripts.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;

// [SECTION] Fake editing commands beside "script.run"

CmdResult add_box(Session& s, const Value& params) {
  // The document and the selection are changed inside one edit callback, so the new box and its
  // selection belong to the same edit. With no "x" given, the box spans 10 to 15.
  return s.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    const double x = cmd::f64_or(params, "x", 10.0);
    const doc::ItemId id = doc::page_kit::put(d, 0, x, x + 5.0);
    sel.items = {id};
    // Later steps read this shape: `$0.ids.0` is the first id in the result of step 0.
    return Value{{"ids", Value::array({id.value})}, {"x", x}};
  });
}

// Built on the first call and kept for the whole process, so it outlives the fixture sessions that
// are constructed with it.
const Registry& registry() {
  static const Registry r = [] {
    // The label repeats the id, which is why an undo step left by this command reads "e.add".
    const auto edits = [](std::string_view id, CommandFn run) {
      return CommandSpec{.id = id, .label = id, .params = "{x?: number}", .available = cmd::has_doc, .run = run,
                         .acts = true, .edits = true};
    };
    std::vector<CommandSpec> specs = cmd::scripts::specs();
    specs.push_back(edits("e.add", add_box));
    // Edits first and fails afterwards, so there is a real change for the script to take back.
    specs.push_back(edits("e.fail", [](Session& s, const Value& p) -> CmdResult {
      (void)add_box(s, p);
      return std::unexpected(EngineError::message("no room"));
    }));
    // Same order as e.fail, but it leaves by an exception instead of an error value.
    specs.push_back(edits("e.throw", [](Session& s, const Value& p) -> CmdResult {
      (void)add_box(s, p);
      throw std::runtime_error("bent");
    }));
    // Hands back the parameters it received, which makes substituted `$` references visible in the
    // script's results.
    specs.push_back({.id = "q.echo", .label = "Echo", .params = "{}",
                     .run = [](Session&, const Value& p) -> CmdResult { return p; }});
    // Adding a document also makes it active, so the steps after this one work on another document
    // than the steps before.
    specs.push_back({.id = "f.new", .label = "New", .params = "{}",
                     .run = [](Session& s, const Value&) -> CmdResult {
                       s.add_document(DocState(kit::document("Other")));
                       return cmd::ok();
                     },
                     .acts = true});
    specs.push_back({.id = "f.close", .label = "Close", .params = "{}", .available = cmd::has_doc,
                     .run = [](Session& s, const Value&) -> CmdResult {
                       // Dereferencing the index needs an active document; the `available`
                       // condition above stands guard for that.
                       s.close_document(*s.active_index());
                       return cmd::ok();
                     },
                     .acts = true});
    return Registry(std::move(specs));
  }();
  return r;
}

CmdResult run_script(Session& s, std::string_view text) { return s.execute("script.run", Value{{"text", text}}); }

std::vector<std::string> labels(const StepList& steps) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < steps.size(); ++i) out.push_back(steps[i].label);
  return out;
}

/// Everything a failed script must leave as it was.
struct Seen {
  // Holding the handle keeps the old document alive, so same_object can later tell the original
  // from an equal copy.
  base::Shared<doc::Document> doc;
  doc::Selection selection;
  // Addresses of the documents in the history steps, compared for identity and not dereferenced.
  std::vector<const doc::Document*> undo, redo;
  std::vector<std::string> undo_labels, redo_labels;
  // Recorded but left out of expect_same, because a restored document may carry a newer revision.
  std::uint64_t revision;

  explicit Seen(const DocState& st)
      : doc(st.doc), selection(st.selection), undo_labels(labels(st.history.undo)),
        redo_labels(labels(st.history.redo)), revision(st.revision) {
    for (std::size_t i = 0; i < st.history.undo.size(); ++i) undo.push_back(&*st.history.undo[i].doc);
    for (std::size_t i = 0; i < st.history.redo.size(); ++i) redo.push_back(&*st.history.redo[i].doc);
  }
  void expect_same(const DocState& st) const {
    EXPECT_TRUE(st.doc.same_object(doc));
    EXPECT_EQ(st.selection, selection);
    // A second snapshot reads the current state by the same route, so both sides compare like with
    // like.
    const Seen now(st);
    EXPECT_EQ(now.undo, undo);
    EXPECT_EQ(now.redo, redo);
    EXPECT_EQ(now.undo_labels, undo_labels);
    EXPECT_EQ(now.redo_labels, redo_labels);
  }
};

class ScriptRun : public ::testing::Test {
 protected:
  ScriptRun() : session(registry(), kit::recording_seams(std::make_shared<kit::Calls>())) {
    session.add_document(DocState(kit::document("Doc")));
  }
  // Looks up the active document on each call, so after f.new or f.close it refers to a different
  // one. It needs an active document.
  DocState& st() { return *session.active(); }
  /// One undo step and one redo step already kept.
  void keep_history() {
    ASSERT_TRUE(session.execute("e.add", Value::object()));
    ASSERT_TRUE(session.execute("e.add", Value::object()));
    // Copied before pop_back destroys the entry. Only the lists are rearranged: the document keeps
    // both boxes.
    HistoryEntry undone = st().history.undo.back();
    st().history.undo.pop_back();
    st().history.redo.push_back(undone);
  }
  Session session;
};

// White space and a comment line count as no steps, so the run succeeds and adds no undo step.
TEST_F(ScriptRun, EmptyScriptSucceedsWithNothing) {
  const auto r = run_script(session, "  \n# nothing\n");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, (Value{{"results", Value::array()}, {"steps", 0}}));
  EXPECT_TRUE(st().history.undo.empty());
}

TEST_F(ScriptRun, ResultsFeedLaterSteps) {
  // A string that is only a reference turns into the referenced value, here a number, while
  // `${...}` inside other text is written into the string.
  const auto r = run_script(session, "e.add {\"x\": 3}\nq.echo {\"first\": \"$0.ids.0\", \"text\": \"id=${last.ids.0}\"}");
  ASSERT_TRUE(r) << r.error().text();
  const std::uint64_t id = (*r)["results"][0]["ids"][0].get<std::uint64_t>();
  EXPECT_EQ((*r)["results"][1], (Value{{"first", id}, {"text", "id=" + std::to_string(id)}}));
  EXPECT_EQ((*r)["steps"], 2);
}

// Steps count from 0, so the third is step 2. By then two boxes were added and e.fail has added
// one more; all three must go.
TEST_F(ScriptRun, FailingThirdStepLeavesEverythingAsBefore) {
  keep_history();
  const Seen before(st());
  const auto r = run_script(session, "e.add\ne.add {\"x\": 30}\ne.fail");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "invalid parameters for `script.run`: step 2 (e.fail): no room");
  before.expect_same(st());
  // The document is back, yet the revision has moved on from its old number.
  EXPECT_NE(st().revision, before.revision);
}

TEST_F(ScriptRun, ReferenceAndParseFailuresAreParameterErrors) {
  const Seen before(st());
  struct Case {
    Value params;
    const char* text;
  };
  // In the `$2` case only step 0 has run, hence "only 1 have". Two cases run e.add before the
  // faulty step, so they also check the rollback.
  const Case cases[] = {
      {Value::object(), "invalid parameters for `script.run`: `text` required"},
      {Value{{"text", 5}}, "invalid parameters for `script.run`: `text` required"},
      {Value{{"text", "[{}]"}}, "invalid parameters for `script.run`: step 0: missing `command`"},
      {Value{{"text", "e.add\nq.echo \"$2\""}},
       "invalid parameters for `script.run`: step 1 (q.echo): `$2`: step 2 hasn't run (only 1 have)"},
      {Value{{"text", "q.echo \"$last\""}}, "invalid parameters for `script.run`: step 0 (q.echo): `$last` before any step"},
      {Value{{"text", "e.add\nnope.nothing"}}, "invalid parameters for `script.run`: step 1 (nope.nothing): unknown command `nope.nothing`"},
  };
  for (const Case& c : cases) {
    const auto r = session.execute("script.run", c.params);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().text(), c.text);
    before.expect_same(st());
  }
}

TEST_F(ScriptRun, FiveEditsLeaveOneStepHoldingThePreScriptDocument) {
  keep_history();
  const base::Shared<doc::Document> pre = st().doc;
  const std::vector<std::string> old = labels(st().history.undo);
  const auto r = run_script(session, "e.add\ne.add\ne.add\ne.add\ne.add");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ((*r)["steps"], 5);
  std::vector<std::string> want = old;
  // History held one "e.add" step, so the expected list is "e.add", "Run Script": five edits make
  // one step, not five.
  want.push_back("Run Script");
  EXPECT_EQ(labels(st().history.undo), want);
  EXPECT_TRUE(st().history.undo.back().doc.same_object(pre));
  EXPECT_TRUE(st().history.redo.empty());
  EXPECT_EQ(st().doc->spreads->front()->items.size(), pre->spreads->front()->items.size() + 5);
}

TEST_F(ScriptRun, FullUndoListKeepsItsGenuineSteps) {
  // 1,000 steps, each holding its own document value.
  std::vector<base::Shared<doc::Document>> docs;
  for (std::size_t i = 0; i < History::k_default_limit; ++i) {
    doc::Document d = kit::document("Step " + std::to_string(i));
    // Keeps a handle to each document so that identity can be checked after the run.
    docs.emplace_back(std::move(d));
    push_undo(st(), HistoryEntry{{}, "old " + std::to_string(i), docs.back()});
  }
  ASSERT_EQ(st().history.undo.size(), History::k_default_limit);
  const base::Shared<doc::Document> pre = st().doc;
  // Five edits on a full list could push out five old steps. Only "old 0" may go, so "old 1" comes
  // to the front and "old 999" sits just below "Run Script".
  const auto r = run_script(session, "e.add\ne.add\ne.add\ne.add\ne.add");
  ASSERT_TRUE(r) << r.error().text();
  const StepList& undo = st().history.undo;
  ASSERT_EQ(undo.size(), History::k_default_limit);
  // "Run Script" pushed the oldest step out, and only it.
  EXPECT_EQ(undo.back().label, "Run Script");
  EXPECT_TRUE(undo.back().doc.same_object(pre));
  EXPECT_EQ(undo[undo.size() - 2].label, "old 999");
  EXPECT_TRUE(undo[undo.size() - 2].doc.same_object(docs.back()));
  EXPECT_EQ(undo.front().label, "old 1");
}

// The exception must not escape execute: it becomes the error of step 1, and the box added by step
// 0 is taken back.
TEST_F(ScriptRun, FaultingStepFailsTheScriptAndRestores) {
  keep_history();
  const Seen before(st());
  const auto r = run_script(session, "e.add\ne.throw");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "invalid parameters for `script.run`: step 1 (e.throw): internal error in `e.throw` (the document was "
            "kept as it was): bent");
  before.expect_same(st());
}

TEST_F(ScriptRun, ADifferentActiveDocumentIsNeitherCutNorRestored) {
  // The uid still identifies this document after the active one changes.
  const std::uint64_t first = st().uid;
  // Opens a document and fails: the new one stays active, the first keeps the step it got.
  const auto opened = run_script(session, "e.add\nf.new\ne.fail");
  ASSERT_FALSE(opened);
  EXPECT_EQ(session.document_count(), 2u);
  EXPECT_NE(st().uid, first);
  // The step keeps its own label and is not folded into a "Run Script" step.
  EXPECT_EQ(labels(session.state(*session.index_of_uid(first))->history.undo), std::vector<std::string>{"e.add"});

  // Closing the active document mid-script leaves nothing dangling.
  const auto closed = run_script(session, "f.close\ne.fail");
  ASSERT_FALSE(closed);
  EXPECT_EQ(session.document_count(), 1u);
  EXPECT_EQ(st().uid, first);
}

// Checks the bare specs, with no session or fake commands involved.
TEST(ScriptSpecs, Declaration) {
  const std::vector<CommandSpec> specs = cmd::scripts::specs();
  ASSERT_EQ(specs.size(), 1u);
  EXPECT_EQ(specs[0].id, "script.run");
  EXPECT_EQ(specs[0].label, "Run Script");
  EXPECT_TRUE(specs[0].acts && specs[0].edits);
  EXPECT_FALSE(specs[0].shortcut);
  EXPECT_TRUE(specs[0].menu.empty());
}

}  // namespace
}  // namespace vt::engine
