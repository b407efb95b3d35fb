/*
 * Runs commands through `Session::execute` and checks what the session does around them: lookup
 * and availability, ending a text composition, undo steps, the command log, transform again,
 * caption tracking, smart reflow and the rollback after an exception. A small fake registry
 * supplies commands that edit, do nothing, nest, fail or throw, and recording seams stand in for
 * the services behind the session. An edit changes copies of the document and selection, which are
 * installed on success; the surrounding command then makes the undo step from the document it
 * started with. An error returned after an installed change keeps that change, while an exception
 * puts the session's documents back. The last tests run in child processes, because a signal or an
 * exception escaping a thread ends the process.
 */
#include "base/json.h"

#include <csignal>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "base/fault.h"
#include "base/log.h"
#include "doc/item.h"
#include "engine/cmd/readers.h"
#include "engine/guard.h"
#include "engine/live_captions.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;

// [SECTION] The fake family

CmdResult add_box(Session& s) {
  // The callback gets working copies, and `edit` installs them as a new revision if it returns a
  // value. The box lands at the end of spread 0, a fact that the caption and reflow tests count
  // on.
  return s.edit([](doc::Document& d, doc::Selection&) -> CmdResult {
    doc::page_kit::put(d, 0, 10.0, 20.0);
    return Value("added");
  });
}

/// Runs in every thrower before it throws: installs a change, logs a nested acting command and
/// opens a document, so the rollback has something of each to undo.
void make_a_mess(Session& s) {
  (void)add_box(s);
  (void)s.execute("q.logged", Value::object());
  // The new document also becomes the active one, so the rollback has to restore the active index
  // as well as the number of documents.
  s.add_document(DocState(kit::document("Mess")));
}

int depth_guard = 0;
// Far deeper than any stack; read at run time so the compiler cannot see the recursion is endless.
volatile int recursion_limit = 1 << 30;
// Kept out of line so that each level takes a stack frame of its own.
[[gnu::noinline]] int recurse(int n) {
  if (n >= recursion_limit) return 0;
  // At least 512 bytes a level, volatile so that the buffer is not optimised away. Reaching the
  // limit of 2^30 levels would take 512 GiB of stack.
  volatile char pad[512];
  pad[0] = static_cast<char>(n);
  // Using `pad` after the call keeps it from being a tail call, which could be turned into a loop
  // that never overflows.
  return recurse(n + 1) + pad[0];
}

// The flags decide what the tests see: `acts` brings the log entry and the end of a composition,
// `edits` the undo step. The ids `transform.move`, `transform.rotate` and `file.recovery.save` are
// spelled like real ones because the session treats those ids specially.
std::vector<CommandSpec> fake_specs() {
  const auto edits = [](std::string_view id, std::string_view label, CommandFn run) {
    return CommandSpec{.id = id, .label = label, .params = "{}", .available = cmd::has_doc, .run = run,
                       .acts = true, .edits = true};
  };
  // Throwers count as edits, so the exception passes through the whole path that an editing
  // command takes, including the start of an undo step.
  const auto thrower = [&](std::string_view id, CommandFn run) { return edits(id, "Throw", run); };
  return {
      {.id = "q.query", .label = "Query", .params = "{}", .run = [](Session& s, const Value&) -> CmdResult {
         // Sets neither `acts` nor an availability test, so it is not logged and leaves a
         // composition open.
         return Value(s.document_count());
       }},
      {.id = "q.logged", .label = "Logged", .params = "{}", .run = [](Session&, const Value&) { return cmd::ok(); },
       .acts = true},
      edits("e.edit", "Add Box", [](Session& s, const Value&) { return add_box(s); }),
      edits("e.noop", "Nothing", [](Session&, const Value&) { return cmd::ok(); }),
      edits("e.failAfter", "Fail Late",
            [](Session& s, const Value&) -> CmdResult {
              (void)add_box(s);
              // The box is already installed when the error is returned. Errors are not rolled
              // back, so both the change and its undo step stay.
              return std::unexpected(EngineError::message("failed after installing"));
            }),
      edits("e.nested", "Outer",
            [](Session& s, const Value&) -> CmdResult {
              (void)s.execute("e.edit", Value::object());
              // Two inner edits, each of which would make a step if run alone, should give one
              // step under the outer label.
              return s.execute("e.edit", Value::object());
            }),
      {.id = "s.move", .label = "Nudge", .params = "{ids?, dx?: number}", .available = cmd::has_selection,
       .run = [](Session& s, const Value&) { return add_box(s); }, .acts = true, .edits = true},
      {.id = "s.wordy", .label = "Nudge", .params = "{idsOnly?}", .available = cmd::has_selection,
       .run = [](Session& s, const Value&) { return add_box(s); }, .acts = true, .edits = true},
      {.id = "transform.move", .label = "Move", .params = "{ids?, dx?}", .available = cmd::has_doc,
       .run = [](Session&, const Value&) { return cmd::ok(); }, .acts = true, .edits = true},
      {.id = "transform.rotate", .label = "Rotate", .params = "{ids?, angle?}", .available = cmd::has_doc,
       .run = [](Session&, const Value&) { return cmd::ok(); }, .acts = true, .edits = true},
      {.id = "file.recovery.save", .label = "Save Recovery", .params = "{}",
       .run = [](Session&, const Value&) { return cmd::ok(); }, .acts = true},
      thrower("t.fault",
              [](Session& s, const Value&) -> CmdResult {
                make_a_mess(s);
                // Cannot hold after the mess, which has just added a document, so the check throws
                // a fault that carries the message and the expression.
                VT_CHECK(s.document_count() == 0, "the documents are gone");
                return cmd::ok();
              }),
      thrower("t.type",
              [](Session& s, const Value&) -> CmdResult {
                make_a_mess(s);
                // Asking a JSON number for a string makes the library throw its type error 302.
                return Value(Value(5).get<std::string>());
              }),
      thrower("t.at",
              [](Session& s, const Value&) -> CmdResult {
                make_a_mess(s);
                // Goes through `at`, which checks the index and throws, whereas `operator[]` on an
                // empty vector would be undefined.
                return Value(std::vector<int>{}.at(3));
              }),
      thrower("t.alloc",
              [](Session& s, const Value&) -> CmdResult {
                make_a_mess(s);
                throw std::bad_alloc();
              }),
      thrower("t.int",
              [](Session& s, const Value&) -> CmdResult {
                make_a_mess(s);
                // Not derived from `std::exception`, so there is no text to fetch and the guard
                // has to fall back on its fixed wording.
                throw 42;
              }),
      thrower("t.segv",
              [](Session&, const Value&) -> CmdResult {
                // A signal is no C++ exception, so the containment cannot catch it. This command
                // is for the death test alone.
                std::raise(SIGSEGV);
                return cmd::ok();
              }),
      thrower("t.recurse", [](Session&, const Value&) -> CmdResult { return Value(recurse(depth_guard)); }),
  };
}

// Built on first use and kept until the program ends, so it outlives the sessions that are given a
// reference to it.
const Registry& fake_registry() {
  static const Registry r(fake_specs());
  return r;
}

// Starts from the document and revision as they are now, which lets a test place an open
// interaction in a state without going through `begin_interaction`.
Interaction interaction_on(const DocState& s) {
  Interaction i;
  i.doc = s.doc;
  i.revision = s.revision;
  return i;
}

/// A tool holding marked text.
class ComposingTool final : public Tool {
 public:
  std::string_view id() const override { return "type"; }
  Actions pointer(const ToolContext&, const PointerEvent&) override { return {}; }
  // This answer is what makes an acting command call the `end_composition` seam; the other two
  // overrides just fill the interface.
  bool composing() const override { return true; }
};

class ExecuteTest : public ::testing::Test {
 protected:
  // Declared before `session_`, because members are initialised in this order and the session's
  // seams take a copy of this pointer.
  std::shared_ptr<kit::Calls> calls_ = std::make_shared<kit::Calls>();
  Session session_{fake_registry(), kit::recording_seams(calls_)};

  // Adds a document of two pages and returns the state of the now active document. Tests ask
  // `active()` again after running a command instead of reading through this reference, as a
  // command may replace the state.
  DocState& open(std::string title = "A") {
    session_.add_document(DocState(kit::document(std::move(title), 2)));
    return *session_.active();
  }
  CmdResult run(std::string_view id, Value params = Value::object()) { return session_.execute(id, params); }
};

// [SECTION] Lookup, availability, composition

// Live captions are kept track of per document after every edit, from what differs from the value
// last looked at: a caption gained anywhere, by any means, is found.
TEST_F(ExecuteTest, LiveCaptionsAreFoundOnWhicheverSpreadGainsOne) {
  int refreshed = 0;
  Seams seams = kit::recording_seams(calls_);
  // Counts the calls and returns false. The session calls it after an editing command when the
  // document has at least one caption frame, so the counter shows whether one was found.
  seams.refresh_live_captions = [&refreshed](doc::Document&, std::span<const doc::ItemId>) {
    ++refreshed;
    return false;
  };
  Session session{fake_registry(), std::move(seams)};
  doc::Document d = kit::document("A", 2);
  ASSERT_EQ(d.spreads->size(), 2u);
  // Lies on spread 1, while the command adds its box to spread 0. Finding a caption here cannot
  // come from looking at the spread that the command changed.
  const doc::ItemId far = doc::page_kit::put(d, 1, 0.0, 5.0);
  // Enough items for the list to fall into several chunks, and the command's to go after them.
  std::vector<doc::ItemId> many;
  for (std::size_t k = 0; k < 3 * doc::ItemList::chunk_entries; ++k) many.push_back(doc::page_kit::put(d, 0, 0.0, 5.0));
  // Put after the many, so it is the last item of spread 0 until the first command adds a box
  // behind it.
  const doc::ItemId near = doc::page_kit::put(d, 0, 0.0, 5.0);
  session.add_document(DocState(std::move(d)));
  // Writes the changed copy into the state directly, not through `edit`. No command is involved,
  // so the next one has to notice the change by comparing the document with the value it last
  // looked at.
  const auto caption = [&](doc::ItemId id, bool on) {
    DocState& state = *session.active();
    doc::Document copy = *state.doc;
    ASSERT_TRUE(copy.update_item(id, [&](doc::Item& it) {
      it.live_caption = on ? std::optional(doc::LiveCaption{}) : std::nullopt;
    }));
    state.doc = base::Shared<doc::Document>(std::move(copy));
  };
  ASSERT_TRUE(session.execute("e.edit", Value::object()));
  EXPECT_EQ(refreshed, 0);
  caption(far, true);  // on the spread the command leaves alone
  ASSERT_TRUE(session.execute("e.edit", Value::object()));
  // The caption stands through this edit and the no-op that follows, and each of them refreshes it
  // once: the count goes from 0 to 1 to 2.
  EXPECT_EQ(refreshed, 1);
  // A command leaving the spread list itself as it was, as typing does, still finds it.
  ASSERT_TRUE(session.execute("e.noop", Value::object()));
  EXPECT_EQ(refreshed, 2);
  caption(far, false);
  ASSERT_TRUE(session.execute("e.edit", Value::object()));
  ASSERT_TRUE(session.execute("e.noop", Value::object()));
  // With the caption cleared, an edit and a no-op both leave the count at 2, so a frame found
  // earlier is not kept on the list.
  EXPECT_EQ(refreshed, 2);
  caption(near, true);  // among the unchanged items of the spread the command adds to
  ASSERT_TRUE(session.execute("e.edit", Value::object()));
  EXPECT_EQ(refreshed, 3);
  caption(near, false);
  ASSERT_TRUE(session.execute("e.edit", Value::object()));
  EXPECT_EQ(refreshed, 3);
  // In a middle chunk, and in the first, while the command adds at the end.
  for (const doc::ItemId id : {many[doc::ItemList::chunk_entries + 5], many[0]}) {
    caption(id, true);
    ASSERT_TRUE(session.execute("e.edit", Value::object()));
    caption(id, false);
    ASSERT_TRUE(session.execute("e.edit", Value::object()));
  }
  // Each of the two ids adds one refresh while its caption is on and none once it is off: 3 + 2 =
  // 5.
  EXPECT_EQ(refreshed, 5);
}

// The kept frames are those of a fresh walk of the active document, whatever happened to the
// document between commands: captions set and cleared in any chunk, items added and removed,
// spreads added, removed and reordered, and earlier values coming back (undo).
RC_GTEST_PROP(ExecuteCaptions, TheKeptSearchAnswersAsAFreshWalk, ()) {
  int refreshed = 0;
  Seams seams = kit::recording_seams(std::make_shared<kit::Calls>());
  seams.refresh_live_captions = [&refreshed](doc::Document&, std::span<const doc::ItemId>) {
    ++refreshed;
    return false;
  };
  Session session{fake_registry(), std::move(seams)};
  doc::Document start = kit::document("A", 3);
  // Fills spread 0 with several chunks of items and gives each other spread one item, so that a
  // random spread or item index has something to hit from the start.
  for (std::size_t k = 0; k < 3 * doc::ItemList::chunk_entries; ++k) (void)doc::page_kit::put(start, 0, 0.0, 5.0);
  for (std::size_t s = 1; s < start.spreads->size(); ++s) (void)doc::page_kit::put(start, s, 0.0, 5.0);
  session.add_document(DocState(std::move(start)));
  // Earlier document values to go back to. Starting with the first one means the list is not empty
  // when a step wants to pick from it.
  std::vector<base::Shared<doc::Document>> kept{session.active()->doc};
  // The plain answer to compare with: it visits every item of every spread and remembers nothing
  // between calls.
  const auto fresh = [](const doc::Document& d) {
    for (const auto& spread : *d.spreads)
      for (const auto& item : spread->items)
        if (item->live_caption) return true;
    return false;
  };
  // The upper bound is exclusive, so a run has 1 to 59 steps.
  const int steps = *rc::gen::inRange(1, 60);
  for (int step = 0; step < steps; ++step) {
    DocState& state = *session.active();
    doc::Document d = *state.doc;
    // Needs at least one spread, as a range from 0 to 0 holds no value to draw. The case that
    // erases a spread leaves the last one alone for this reason.
    const std::size_t s = *rc::gen::inRange<std::size_t>(0, d.spreads->size());
    const std::size_t n = (*d.spreads)[s]->items.size();
    // An empty spread gives index 0 without drawing. That is still a valid place to insert at, and
    // the cases that read or erase an item check `n` first.
    const std::size_t k = n == 0 ? 0 : *rc::gen::inRange<std::size_t>(0, n);
    switch (*rc::gen::inRange(0, 7)) {
      case 0:
        // Leaves the document as it was, so the step tests a command after no outside change.
        if (n == 0) break;
        d.spread_mut(s).items[k].make_mut().live_caption =
            (*d.spreads)[s]->items[k]->live_caption ? std::nullopt : std::optional(doc::LiveCaption{});
        break;
      case 1: {
        doc::Item box = doc::page_kit::box(d, 0.0, 5.0);
        if (*rc::gen::arbitrary<bool>()) box.live_caption = doc::LiveCaption{};
        auto& items = d.spread_mut(s).items;
        // Inserting before item k moves everything after it, so later items change their chunk
        // position without changing themselves.
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(k), base::Shared<doc::Item>(std::move(box)));
        break;
      }
      case 2:
        if (n > 0) d.spread_mut(s).items.erase(d.spread_mut(s).items.begin() + static_cast<std::ptrdiff_t>(k));
        break;
      case 3: {
        const std::size_t t = *rc::gen::inRange<std::size_t>(0, d.spreads->size());
        // Both indexes may be the same, in which case the swap changes nothing.
        std::swap(d.spreads.make_mut()[s], d.spreads.make_mut()[t]);
        break;
      }
      case 4:
        if (d.spreads->size() > 1) d.spreads.make_mut().erase(d.spreads->begin() + static_cast<std::ptrdiff_t>(s));
        break;
      case 5: {
        // Copied before the list is changed, because inserting may move the list's elements. The
        // copy keeps the item ids, so the same id can then occur on two spreads.
        doc::Spread copy = *(*d.spreads)[s];
        auto& list = d.spreads.make_mut();
        // The range goes up to the size inclusive, which allows the copy to be put after the last
        // spread.
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(*rc::gen::inRange<std::size_t>(0, list.size() + 1)),
                    base::Shared<doc::Spread>(std::move(copy)));
        break;
      }
      default:
        // Brings back a whole earlier value, sharing its parts, as undo does. The kept search must
        // not take it for the document it saw last.
        d = *kept[*rc::gen::inRange<std::size_t>(0, kept.size())];
        break;
    }
    state.doc = base::Shared<doc::Document>(std::move(d));
    // About one step in four is remembered, so the values that come back can be some way in the
    // past.
    if (*rc::gen::inRange(0, 4) == 0) kept.push_back(state.doc);
    const int before = refreshed;
    RC_ASSERT(session.execute(*rc::gen::arbitrary<bool>() ? "e.edit" : "e.noop", Value::object()).has_value());
    // A refresh is due exactly when the document has a caption after the command. For example,
    // with two captions set `refreshed` goes up by 1, not 2, since one call covers all frames.
    RC_ASSERT((refreshed - before == 1) == fresh(*session.active()->doc));
    const std::span<const doc::ItemId> kept_frames = session.live_caption_frames();
    // Copied into a vector to compare both the ids and their order with the walk.
    RC_ASSERT(std::vector(kept_frames.begin(), kept_frames.end()) == walk_live_captions(*session.active()->doc));
  }
}

TEST_F(ExecuteTest, UnknownAndUnavailableCommandsChangeNothing) {
  // A tool that is composing makes the next check meaningful: a command refused at lookup must not
  // have ended the composition.
  session_.tool = std::make_unique<ComposingTool>();
  EXPECT_EQ(run("no.such").error().text(), "unknown command `no.such`");
  EXPECT_EQ(calls_->end_composition, 0);
  EXPECT_EQ(run("e.edit").error().text(), "command `e.edit` is not available right now: no document open");
  // Refused commands are kept out of the log, so it holds what actually ran.
  EXPECT_TRUE(session_.command_log.empty());
}

TEST_F(ExecuteTest, ActingCommandsEndTheCompositionFirstButRecoverySaveDoesNot) {
  open();
  // Set back to zero so that the counts below come from the commands alone.
  calls_->end_composition = 0;
  session_.tool = std::make_unique<ComposingTool>();
  ASSERT_TRUE(run("q.query"));
  // Is marked as acting and still leaves the composition open, so saving recovery data does not
  // disturb someone who is typing.
  ASSERT_TRUE(run("file.recovery.save"));
  EXPECT_EQ(calls_->end_composition, 0);
  ASSERT_TRUE(run("q.logged"));
  EXPECT_EQ(calls_->end_composition, 1);

  calls_->composition_error = "the input method refused";
  const auto history = session_.active()->history.undo.size();
  // The command never starts when the composition cannot be ended: the seam's message comes back
  // as it is and the history keeps its length.
  EXPECT_EQ(run("e.edit").error().text(), "the input method refused");
  EXPECT_EQ(session_.active()->history.undo.size(), history);
}

TEST_F(ExecuteTest, NamedTargetsStandInForAMissingSelection) {
  DocState& s = open();
  // Put into the document without selecting it, so the commands that want a selection depend on
  // the named targets.
  const doc::ItemId item = doc::page_kit::put(s.doc.make_mut(), 0, 0.0, 5.0);
  EXPECT_TRUE(run("s.move", Value{{"ids", {item.value}}}));
  EXPECT_TRUE(run("s.move", Value{{"id", item.value}}));
  // One unknown id is enough for a refusal, and the message names that id rather than saying that
  // nothing is selected.
  EXPECT_EQ(run("s.move", Value{{"ids", {item.value, 999}}}).error().text(),
            "command `s.move` is not available right now: no object with id 999");
  // An `ids` that is present wins over `id` even when it is empty, so here no target is named
  // although `id` is valid.
  EXPECT_EQ(run("s.move", Value{{"ids", Value::array()}, {"id", item.value}}).error().text(),
            "command `s.move` is not available right now: nothing selected");
  // The parameters of `s.wordy` contain the letters "ids" only as the start of `idsOnly`. The name
  // must match as a whole word before targets can stand in for the selection.
  EXPECT_EQ(run("s.wordy", Value{{"ids", {item.value}}}).error().text(),
            "command `s.wordy` is not available right now: nothing selected");
}

// [SECTION] Undo steps

TEST_F(ExecuteTest, OnlyAnInstalledChangeOfAnOuterCommandMakesAStep) {
  DocState& s = open();
  const auto first = s.doc;
  ASSERT_TRUE(run("e.noop"));
  // Being marked as an edit is not enough for a step: the document has to have been replaced.
  EXPECT_EQ(session_.active()->history.undo.size(), 0u);

  ASSERT_TRUE(run("e.edit"));
  ASSERT_EQ(session_.active()->history.undo.size(), 1u);
  EXPECT_EQ(session_.active()->history.undo.back().label, "Add Box");
  // A step holds the document from before the change, as the very same shared object and not an
  // equal copy.
  EXPECT_TRUE(session_.active()->history.undo.back().doc.same_object(first));

  EXPECT_EQ(run("e.failAfter").error().text(), "failed after installing");
  // The second step belongs to the command that failed, as its box was installed before the error
  // was returned.
  ASSERT_EQ(session_.active()->history.undo.size(), 2u);
  EXPECT_EQ(session_.active()->history.undo.back().label, "Fail Late");

  ASSERT_TRUE(run("e.nested"));
  // Two boxes were added inside, yet the count rises by one and the label is the outer one.
  ASSERT_EQ(session_.active()->history.undo.size(), 3u);
  EXPECT_EQ(session_.active()->history.undo.back().label, "Outer");
  // Must be cleared when the outer command ends, or the next edit would be taken for a nested one
  // and make no step.
  EXPECT_FALSE(session_.in_edit);

  // Inside an interaction the edit is the interaction's: its commit makes the step.
  ASSERT_TRUE(session_.begin_interaction("Drag"));
  ASSERT_TRUE(session_.preview("e.edit", Value::object()));
  // A preview installs its change but leaves the history at 3; the commit brings it to 4.
  EXPECT_EQ(session_.active()->history.undo.size(), 3u);
  ASSERT_TRUE(session_.commit_interaction());
  ASSERT_EQ(session_.active()->history.undo.size(), 4u);
  EXPECT_EQ(session_.active()->history.undo.back().label, "Drag");
}

TEST_F(ExecuteTest, AnEditFromOutsideAnOpenInteractionCommitsItFirst) {
  open();
  ASSERT_TRUE(session_.begin_interaction("Drag"));
  ASSERT_TRUE(session_.preview("e.edit", Value::object()));
  // Holds the document as the preview left it. It has to turn up below as the state that "Add Box"
  // started from.
  const auto previewed = session_.active()->doc;
  ASSERT_TRUE(run("e.edit"));
  const DocState& s = *session_.active();
  EXPECT_FALSE(s.interaction);
  // The order matters: the drag is committed before the new command changes anything, so undoing
  // once takes back the box and leaves the drag.
  ASSERT_EQ(s.history.undo.size(), 2u);
  EXPECT_EQ(s.history.undo[0].label, "Drag");
  EXPECT_EQ(s.history.undo[1].label, "Add Box");
  EXPECT_TRUE(s.history.undo[1].doc.same_object(previewed));
  // A command that is refused before it runs leaves the interaction open.
  ASSERT_TRUE(session_.begin_interaction("Drag"));
  ASSERT_TRUE(session_.preview("e.edit", Value::object()));
  // Refused because nothing is selected and no target is named. The commit must therefore come
  // after the availability test.
  ASSERT_FALSE(run("s.move"));
  EXPECT_TRUE(session_.active()->interaction);
  // A query does not commit it either.
  ASSERT_TRUE(run("q.logged"));
  EXPECT_TRUE(session_.active()->interaction);
}

TEST_F(ExecuteTest, EditInstallsWithANewRevisionAndDropsTheFindContext) {
  DocState& s = open();
  const auto before = s.doc;
  const auto revision = s.revision;
  session_.find = kit::some_find_context();
  // The callback may return any type inside `expected`, here an `int`. The id 77 belongs to no
  // item, so `edit` installs the selection as it is given.
  ASSERT_TRUE(session_.edit([](doc::Document&, doc::Selection& sel) -> std::expected<int, EngineError> {
    sel.items.push_back(doc::ItemId{77});
    return 7;
  }));
  // A new document object is installed even though this callback changed nothing but the
  // selection.
  EXPECT_FALSE(session_.active()->doc.same_object(before));
  EXPECT_NE(session_.active()->revision, revision);
  EXPECT_EQ(session_.active()->selection.items, std::vector<doc::ItemId>{doc::ItemId{77}});
  EXPECT_EQ(session_.find, nullptr);

  const auto installed = session_.active()->doc;
  const auto r2 = session_.active()->revision;
  session_.find = kit::some_find_context();
  // Changes both copies and then fails. Neither the title nor the emptied selection may reach the
  // session.
  auto failed = session_.edit([](doc::Document& d, doc::Selection& sel) -> std::expected<int, EngineError> {
    d.title = "changed";
    sel.items.clear();
    return std::unexpected(EngineError::message("no"));
  });
  EXPECT_EQ(failed.error().text(), "no");
  EXPECT_TRUE(session_.active()->doc.same_object(installed));
  EXPECT_EQ(session_.active()->revision, r2);
  EXPECT_EQ(session_.active()->selection.items.size(), 1u);
  // A failed edit has not made the find context out of date, so it is kept, together with the
  // revision.
  EXPECT_NE(session_.find, nullptr);
}

TEST_F(ExecuteTest, EditWithoutADocument) {
  auto r = session_.edit([](doc::Document&, doc::Selection&) -> std::expected<int, EngineError> { return 1; });
  EXPECT_EQ(r.error().text(), "no active document");
}

TEST_F(ExecuteTest, OnlyActingCommandsAreLogged) {
  open();
  ASSERT_TRUE(run("q.query"));
  ASSERT_TRUE(run("q.logged", Value{{"x", 1}}));
  (void)run("e.failAfter");
  // Three commands ran and one is logged: the query does not act, and `e.failAfter` returned an
  // error even though its change stayed.
  ASSERT_EQ(session_.command_log.size(), 1u);
  EXPECT_EQ(session_.command_log[0].id, "q.logged");
  EXPECT_EQ(*session_.command_log[0].params, (Value{{"x", 1}}));
}

// [SECTION] Transform again

TEST_F(ExecuteTest, TransformAgainKeepsOneEntryPerGesture) {
  DocState& s = open();
  s.selection.items = {doc::ItemId{1}};
  // The `ids` and `id` are left out of the recorded parameters, leaving `angle`, so that the
  // command can be repeated on whatever is selected later.
  ASSERT_TRUE(run("transform.rotate", Value{{"angle", 5}, {"ids", {1}}, {"id", 1}}));
  ASSERT_TRUE(run("transform.rotate", Value{{"angle", 6}}));
  // The selection is the same for both rotations, so the second is added to the list instead of
  // starting a new one.
  ASSERT_EQ(session_.transform_again.commands.size(), 2u);
  EXPECT_EQ(*session_.transform_again.commands[0].params, (Value{{"angle", 5}}));

  session_.active()->selection.items = {doc::ItemId{2}};
  ASSERT_TRUE(run("transform.move", Value{{"dx", 1}}));
  // A different selection starts the list afresh, which drops the two rotations and leaves the
  // move.
  ASSERT_EQ(session_.transform_again.commands.size(), 1u);
  EXPECT_EQ(session_.transform_again.items, std::vector<doc::ItemId>{doc::ItemId{2}});

  ASSERT_TRUE(session_.begin_interaction("Drag"));
  // Each preview replaces the entry of the one before it, so of 2, 3 and 4 just the last remains.
  for (int dx : {2, 3, 4}) ASSERT_TRUE(session_.preview("transform.move", Value{{"dx", dx}}));
  // The entry from before the gesture stays; the gesture's previews leave one.
  ASSERT_EQ(session_.transform_again.commands.size(), 2u);
  EXPECT_EQ(*session_.transform_again.commands[1].params, (Value{{"dx", 4}}));
  EXPECT_TRUE(session_.transform_again.during_interaction);
}

// [SECTION] Smart text reflow

/// A document of `pages` single pages whose primary story threads one frame on each page, over a
/// composer that the test tells what fits.
class SmartReflow : public ::testing::Test {
 protected:
  // Shared between the fixture and the seams, so a test can change what fits after the session has
  // been built.
  struct Composer {
    bool overset = false;
    /// Frames from this index on hold no text.
    std::size_t filled_frames = 1;
    bool autoflow_fails = false;
    int autoflows = 0;
  };
  std::shared_ptr<Composer> composer_ = std::make_shared<Composer>();
  doc::StoryId story_;
  std::vector<doc::ItemId> frames_;

  // Reports one entry per frame of the story, ending in 4 for frames that hold text and 0 for the
  // others. Three frames with `filled_frames` at 1 give 4, 0, 0. An unknown story gives no
  // entries.
  static StoryFit fit(const Composer& c, const doc::Document& d, doc::StoryId id) {
    StoryFit out;
    out.overset = c.overset;
    const doc::Story* story = d.story(id);
    for (std::size_t k = 0; story && k < story->frames.size(); ++k)
      out.frames.push_back({story->frames[k], 0, k < c.filled_frames ? std::size_t{4} : std::size_t{0}});
    return out;
  }

  std::unique_ptr<Session> make_session(std::size_t pages) {
    Seams seams = kit::recording_seams(std::make_shared<kit::Calls>());
    // Both composer seams give the same answer, so the tests do not depend on whether the session
    // asks the cache or composes anew.
    seams.cached_story = [c = composer_](CompositionCache&, const doc::Document& d, doc::StoryId id) {
      return std::optional<StoryFit>(fit(*c, d, id));
    };
    seams.compose_story = [c = composer_](const doc::Document& d, doc::StoryId id) {
      return std::optional<StoryFit>(fit(*c, d, id));
    };
    seams.autoflow = [c = composer_](doc::Document& d, doc::StoryId, std::uint32_t limit, std::string_view name,
                                     bool, CompositionCache*) -> std::expected<void, EngineError> {
      ++c->autoflows;
      EXPECT_EQ(limit, 500u);
      EXPECT_EQ(name, "Smart Text Reflow");
      // Adds a page after the last one before deciding whether to fail. A failing run thus leaves
      // a changed document behind, and the tests can see whether the session throws it away.
      doc::insert_pages(d, d.page_count() - 1, 1, std::nullopt);
      if (c->autoflow_fails) return std::unexpected(EngineError::message("the story does not fit"));
      return {};
    };
    auto session = std::make_unique<Session>(fake_registry(), std::move(seams));
    session->add_document(DocState(build(pages)));
    return session;
  }

  // Each added frame comes with a story of its own. The first page's story is kept; on later pages
  // the frame is pointed at it, appended to its frame list, and the story it came with is erased.
  // With 3 pages, one story threads 3 frames.
  doc::Document build(std::size_t pages) {
    frames_.clear();
    doc::Document d = kit::document("Story", pages);
    for (std::size_t k = 0; k < pages; ++k) {
      auto frame = d.add_text_frame(doc::SpreadRef::doc_spread(k), {10, 10}, {90, 190}, d.default_layer(), "text", {});
      frames_.push_back(frame->first);
      if (k == 0) {
        story_ = frame->second;
        continue;
      }
      // The thread is recorded on both sides, in the frame and in the story's list, and the two
      // must agree.
      d.item_mut(frame->first)->text_frame_mut()->story = story_;
      d.story_mut(story_)->frames.push_back(frame->first);
      d.stories.make_mut().erase(frame->second);
    }
    // Makes this the story that the reflow adds and removes pages for.
    d.settings.primary_story = story_;
    return d;
  }
};

TEST_F(SmartReflow, AStoryThatNeverFitsGainsNoPages) {
  const auto session = make_session(2);
  composer_->overset = true;
  composer_->autoflow_fails = true;
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(session->execute("e.edit", Value::object()));
  // The story is still overset after each edit, so the reflow is tried three times. Every failed
  // try drops the page it had added, while the edit itself succeeds and makes its step.
  EXPECT_EQ(composer_->autoflows, 3);
  EXPECT_EQ(session->active()->doc->page_count(), 2u);
  EXPECT_EQ(session->active()->history.undo.size(), 3u);

  composer_->autoflow_fails = false;
  ASSERT_TRUE(session->execute("e.edit", Value::object()));
  EXPECT_EQ(session->active()->doc->page_count(), 3u);
  // The added page belongs to the same step as the edit: the history grows by one, so a single
  // undo takes back both.
  EXPECT_EQ(session->active()->history.undo.size(), 4u);
}

TEST_F(SmartReflow, EmptyTrailingPagesOfTheStoryGo) {
  const auto session = make_session(3);
  // Text sits in the first frame alone, so pages 2 and 3 hold nothing but empty frames of the
  // story. The command's own box goes on the first page, which stays anyway.
  composer_->filled_frames = 1;
  ASSERT_TRUE(session->execute("e.edit", Value::object()));
  EXPECT_EQ(session->active()->doc->page_count(), 1u);
  // The frames of the removed pages must leave the story's list as well, or it would name items
  // that are gone.
  EXPECT_EQ(session->active()->doc->story(story_)->frames, std::vector<doc::ItemId>{frames_[0]});
  EXPECT_EQ(composer_->autoflows, 0);
}

TEST_F(SmartReflow, PagesThatHoldMoreOrTextStay) {
  struct Case {
    const char* what;
    std::size_t pages;
    std::size_t filled_frames;
    bool other_item_on_last_page;
    bool reflow;
  };
  // Each case blocks the removal for one reason. In the single-page case no frame holds text at
  // all, and the page still stays, since a document keeps at least one page.
  for (const Case& c : {Case{"text on every page", 3, 3, false, true}, Case{"another item", 3, 1, true, true},
                        Case{"the only page", 1, 0, false, true}, Case{"reflow off", 3, 1, false, false}}) {
    const auto session = make_session(c.pages);
    composer_->filled_frames = c.filled_frames;
    session->prefs.smart_text_reflow = c.reflow;
    if (c.other_item_on_last_page) doc::page_kit::put(session->active()->doc.make_mut(), c.pages - 1, 20.0, 30.0);
    ASSERT_TRUE(session->execute("e.edit", Value::object())) << c.what;
    EXPECT_EQ(session->active()->doc->page_count(), c.pages) << c.what;
  }
}

TEST_F(SmartReflow, WithoutAComposerPagesStay) {
  // These seams do not set a composer, so there is no fit to judge by. The session must leave the
  // pages alone and not take the missing answer for empty frames.
  Session session(fake_registry(), kit::recording_seams(std::make_shared<kit::Calls>()));
  session.add_document(DocState(build(3)));
  ASSERT_TRUE(session.execute("e.edit", Value::object()));
  EXPECT_EQ(session.active()->doc->page_count(), 3u);
  EXPECT_EQ(session.active()->history.undo.size(), 1u);
}

// [SECTION] Fault containment

struct Thrower {
  std::string_view id;
  std::string_view message;
};

class Containment : public ::testing::TestWithParam<Thrower> {};

TEST_P(Containment, PutsEverythingBackAndSaysWhy) {
  auto calls = std::make_shared<kit::Calls>();
  Seams seams = kit::recording_seams(calls);
  int saves = 0;
  // Counts the attempt and fails on purpose, to show that a failed recovery save is logged and
  // does not replace the command's own error.
  seams.save_recovery = [&](Session&, const std::filesystem::path&) -> std::expected<void, EngineError> {
    ++saves;
    return std::unexpected(EngineError::message("disk full"));
  };
  Session session(fake_registry(), std::move(seams));
  // Nothing is written there, as the seam above merely counts.
  session.recovery_dir = "/tmp/recovery";
  session.add_document(DocState(kit::document("A", 2)));
  session.add_document(DocState(kit::document("B", 2)));
  // Adding B made it the active document. Going back to A lets the test see that the rollback
  // restores the index after "Mess" has moved it.
  session.set_active(0);
  (void)session.execute("q.logged", Value::object());
  DocState& a = *session.active();
  // An open interaction must not survive the fault, even though the document itself is put back.
  a.interaction = interaction_on(a);
  // Handles on both documents from before the command, so the checks below compare identity and
  // would notice an equal but rebuilt copy.
  const auto doc_a = a.doc, doc_b = session.state(1)->doc;
  const auto revision = a.revision;
  const DocState* state_b = session.state(1);

  base::ScopedLogCapture logs;
  const auto r = session.execute(GetParam().id, Value::object());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), fmt::format("internal error in `{}` (the document was kept as it was): {}",
                                          GetParam().id, GetParam().message));
  ASSERT_EQ(session.document_count(), 2u);
  EXPECT_TRUE(session.state(0)->doc.same_object(doc_a));
  EXPECT_TRUE(session.state(1)->doc.same_object(doc_b));
  EXPECT_EQ(session.state(1), state_b);  // untouched, so never copied
  EXPECT_EQ(session.active_index(), 0u);
  // The one entry is the `q.logged` run above. The same command ran again inside the thrower, and
  // that entry has been taken back.
  EXPECT_EQ(session.command_log.size(), 1u);
  EXPECT_FALSE(session.in_edit);
  EXPECT_FALSE(session.active()->interaction);
  // The document is the old object but the revision is new, so whatever was worked out from the
  // passing states cannot be mistaken for current.
  EXPECT_NE(session.active()->revision, revision);
  EXPECT_EQ(session.active()->history.undo.size(), 0u);
  EXPECT_EQ(saves, 1);
  // Picks out the guard's "panicked" record. A fault also logs where it was made, as "panic at",
  // and the failed save logs a line of its own, so the total number of records would differ
  // between throwers.
  std::vector<base::LogRecord> guard_logs;
  for (const auto& rec : logs.records())
    if (rec.target == guard::k_log_target && rec.message.find("panicked") != std::string::npos) guard_logs.push_back(rec);
  const auto all = logs.records();
  EXPECT_TRUE(std::ranges::any_of(all, [&](const base::LogRecord& rec) {
    return rec.level == base::LogLevel::error && rec.target == guard::k_log_target &&
           rec.message == fmt::format("crash recovery save after `{}` failed: disk full", GetParam().id);
  }));
  ASSERT_EQ(guard_logs.size(), 1u);
  EXPECT_EQ(guard_logs[0].message, fmt::format("command `{}` panicked: {}", GetParam().id, GetParam().message));

  // The session still works.
  EXPECT_TRUE(session.execute("e.edit", Value::object()));
}

// The texts are what the thrown objects say themselves: `VT_CHECK` adds the failed expression in
// brackets, the JSON library puts its error name in front, and the `at` message is the wording of
// libstdc++, so another standard library would need another text. The last argument cuts the "t."
// off the id, because a test name may not contain a dot.
INSTANTIATE_TEST_SUITE_P(Throwers, Containment,
                         ::testing::Values(Thrower{"t.fault", "the documents are gone [s.document_count() == 0]"},
                                           Thrower{"t.type", "[json.exception.type_error.302] type must be string, "
                                                             "but is number"},
                                           Thrower{"t.at", "vector::_M_range_check: __n (which is 3) >= this->size() "
                                                           "(which is 0)"},
                                           Thrower{"t.alloc", "std::bad_alloc"}, Thrower{"t.int", "unknown panic"}),
                         [](const auto& info) { return std::string(info.param.id.substr(2)); });

TEST(Guard, PanicMessages) {
  // Throws its argument by value, so each call tests the type that was passed in. The string
  // literal decays to `const char*` on the way.
  const auto of = [](auto thrown) {
    try {
      throw thrown;
    } catch (...) {
      return guard::panic_message(std::current_exception());
    }
  };
  EXPECT_EQ(of("static text"), "static text");
  EXPECT_EQ(of(std::string("formatted 7")), "formatted 7");
  EXPECT_EQ(of(std::runtime_error("plain")), "plain");
  EXPECT_EQ(of(base::Fault("bare")), "bare");
  EXPECT_EQ(of(3.5), "unknown panic");
  // No exception in flight gives the same fallback as an unknown type, so callers need not test
  // for null.
  EXPECT_EQ(guard::panic_message(nullptr), "unknown panic");
}

TEST(Guard, FaultsAreLoggedWhereTheyAreMade) {
  Session session(fake_registry(), kit::recording_seams(std::make_shared<kit::Calls>()));  // installs the hook
  base::ScopedLogCapture logs;
  // Building the fault is enough to log it; nothing is thrown here. The record thus exists even if
  // some code catches the fault and drops it.
  const base::Fault fault("made here");
  const auto records = logs.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].target, guard::k_log_target);
  EXPECT_EQ(records[0].message, fmt::format("panic at {}:{}: made here", fault.where().file_name(), fault.where().line()));
}

TEST(Guard, WorkerFaultsAreLoggedAndReported) {
  base::ScopedLogCapture logs;
  std::string reported;
  bool ok = true;
  std::thread([&] {
    // An exception that left the thread's function would end the process. The wrapper catches it,
    // passes the message to the callback and returns false.
    ok = guard::contain_worker([] { throw std::runtime_error("worker broke"); },
                               [&](std::string_view m) { reported = m; });
  }).join();
  // Read after the join, which makes the worker's writes to `ok` and `reported` visible to this
  // thread.
  EXPECT_FALSE(ok);
  EXPECT_EQ(reported, "worker broke");
  ASSERT_FALSE(logs.records().empty());
  EXPECT_EQ(logs.records().back().message, "panic: worker broke");
  // Work that does not throw returns true and never needs the callback, so null may be passed. It
  // runs on the calling thread here, as the wrapper starts none itself.
  EXPECT_TRUE(guard::contain_worker([] {}, nullptr));
}

// [SECTION] What is not contained: the process dies by the signal, naming the command.

/// Runs the command in a fresh session holding one document (in the death test's child).
void run_alone(std::string_view id) {
  Session session(fake_registry(), kit::recording_seams(std::make_shared<kit::Calls>()));
  session.add_document(DocState(kit::document("A")));
  (void)session.execute(id, Value::object());
}

TEST(GuardDeathTest, ASignalInACommandKillsTheProcessNamingTheCommand) {
  // The threadsafe style starts the test program anew for the child instead of just forking, which
  // matters in a program where other tests start threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit must come from the signal itself, not from a normal exit code, so the handler has to
  // let the process die after writing the command's name to stderr.
  EXPECT_EXIT(run_alone("t.segv"), ::testing::KilledBySignal(SIGSEGV), "fatal SIGSEGV while running command `t.segv`");
}

// UBSan would stop a null dereference before it faults, so the crash here is a stack overflow.
TEST(GuardDeathTest, RunawayRecursionKillsTheProcessNamingTheCommand) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The overflowed stack has no room for a handler, so the message can appear only if the handler
  // runs on a separate stack.
  EXPECT_EXIT(run_alone("t.recurse"), ::testing::KilledBySignal(SIGSEGV),
              "fatal SIGSEGV while running command `t.recurse`");
}

TEST(GuardDeathTest, TerminateLogsTheExceptionInFlight) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The session comes first, since creating it installs the logging. An exception leaving a
  // thread's function calls `std::terminate`, which has to log the message before the abort raises
  // SIGABRT.
  EXPECT_EXIT(
      {
        Session session(fake_registry(), kit::recording_seams(std::make_shared<kit::Calls>()));
        std::thread([] { throw std::runtime_error("escaped a worker"); }).join();
      },
      ::testing::KilledBySignal(SIGABRT), "panic: escaped a worker");
}

}  // namespace
}  // namespace vt::engine
