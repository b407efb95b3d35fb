/*
 * Drives a Session through interactions, action lists, tool switches and tool queries, and checks
 * what each leaves in the document, the undo history, the command log and the recorded tool calls.
 * A fixture builds the session from scripted tools and a small fake command registry, so a test
 * sets a hook or flag on a tool's state, sends an event, then reads the state back. Previews run
 * from the document and selection saved when the interaction began; a commit turns the last one
 * into an undo step, and a cancel restores the saved values. A script is copied when a tool object
 * is made, so script changes must come before the switch or borrow that makes the object, while
 * changes to a live object go through its state.
 */
#include "base/json.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/log.h"
#include "engine/tests/tooling_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;

/// A layout the canvas seam hands out, telling which spreads it was made from.
struct FakeLayout {
  // Copied from the flag the session passes to the layout seam, so a test can tell whether the
  // document's show_parents setting got through.
  bool parents = false;
};

/// Something to hold where only presence is looked at.
template <class T>
std::shared_ptr<T> opaque() {
  // The returned pointer shares ownership with the int but has the type T, so releasing it
  // destroys the int and T may stay an incomplete type. It must not be dereferenced, because no T
  // exists at that address.
  auto holder = std::make_shared<int>(0);
  return std::shared_ptr<T>(holder, reinterpret_cast<T*>(holder.get()));
}

// Members initialise in declaration order, and the session's initialiser reads both the call
// counters and the tools, so those two must stay declared above it.
class ToolingTest : public ::testing::Test {
 protected:
  // Ids left out here, such as "placeGun", fall through to the catalogue's own create function.
  // Tests that need a tool without a script rely on that gap.
  static std::shared_ptr<kit::ScriptedTools> scripted() {
    auto tools = std::make_shared<kit::ScriptedTools>();
    for (std::string_view id : {"selection", "directSelection", "rectangleFrame", "type", "hand", "zoom"})
      tools->scripts.emplace(std::string(id), kit::ToolScript{});
    return tools;
  }

  std::shared_ptr<kit::Calls> calls_ = std::make_shared<kit::Calls>();
  std::shared_ptr<kit::ScriptedTools> tools_ = scripted();
  Session session_{kit::tooling_registry(), kit::scripted_seams(tools_, calls_)};

  // Adds a fresh document, makes it the one the tests act on and selects its first box. Each call
  // overwrites the stored ids, so after a second call they describe the newer document, and
  // anything needed from the older one must be saved beforehand.
  DocState& open() {
    kit::TextDocument t("Alpha");
    story_ = t.story;
    box_a_ = t.box_a;
    box_b_ = t.box_b;
    frame_1_ = t.frame_1;
    frame_2_ = t.frame_2;
    session_.add_document(DocState(std::move(t.doc)));
    DocState& s = *session_.active();
    s.selection = doc::Selection::of_items({box_a_});
    return s;
  }
  // Reads the horizontal translation of the item's transform, not its left edge. It is 0 for every
  // new box, including the one placed at 20, so after moves it equals the sum of their distances.
  double x_of(doc::ItemId id) const { return session_.active()->doc->item(id)->xf.e; }
  static Value move(double dx) { return Value{{"dx", dx}}; }
  // Only the phase and the command modifier are set. The position keeps its default, so a test
  // that needs one fills it in afterwards.
  static PointerEvent press(bool cmd = false, PointerPhase phase = PointerPhase::down) {
    PointerEvent e;
    e.phase = phase;
    e.mods.cmd = cmd;
    return e;
  }

  doc::StoryId story_;
  doc::ItemId box_a_, box_b_, frame_1_, frame_2_;
};

// [SECTION] Interactions

TEST_F(ToolingTest, EachPreviewStartsFromTheGesturesStart) {
  DocState& s = open();
  const auto start = s.doc;
  const std::uint64_t revision = s.revision;
  ASSERT_TRUE(session_.begin_interaction("Drag"));
  // Changed after the interaction has saved its selection, so a preview that used the live
  // selection would move the second box too.
  s.selection = doc::Selection::of_items({box_a_, box_b_});
  ASSERT_TRUE(session_.preview("transform.move", move(5)));
  // Run from the start this gives 7; stacked on the first preview it would give 12.
  ASSERT_TRUE(session_.preview("transform.move", move(7)));
  const DocState& now = *session_.active();
  EXPECT_EQ(x_of(box_a_), 7.0) << "the second preview ran on the first one's result";
  EXPECT_EQ(x_of(box_b_), 0.0) << "a preview runs with the starting selection";
  EXPECT_EQ(now.selection, doc::Selection::of_items({box_a_}));
  EXPECT_NE(now.revision, revision);
  EXPECT_TRUE(now.history.undo.empty());
  EXPECT_TRUE(session_.command_log.empty()) << "previews are logged only by the commit";
  ASSERT_TRUE(now.interaction);
  EXPECT_EQ(now.interaction->preview, (CommandCall{"transform.move", move(7)}));
  // The interaction keeps the very document object that was installed when it began, not an equal
  // copy, and that object is what a cancel puts back.
  EXPECT_TRUE(now.interaction->doc.same_object(start));
}

TEST_F(ToolingTest, CommitRecordsOneStepOnlyForAChangeAndLogsTheLastPreview) {
  struct Case {
    double dx;
    std::size_t steps;
  };
  // Both rounds first preview a move by 9. In the first round the last preview moves by 0, which
  // brings the document back to its start, so the commit adds no step but still logs the call. In
  // the second the last preview moves by 4 and one step is recorded.
  for (const Case c : {Case{0.0, 0}, Case{4.0, 1}}) {
    SCOPED_TRACE(c.dx);
    // The session lives through both rounds, so the log has to be emptied, while the undo history
    // starts empty because each round opens its own document.
    session_.command_log.clear();
    DocState& s = open();
    const auto start = s.doc;
    ASSERT_TRUE(session_.begin_interaction("Move Thing"));
    ASSERT_TRUE(session_.preview("transform.move", move(9)));
    ASSERT_TRUE(session_.preview("transform.move", move(c.dx)));
    ASSERT_TRUE(session_.commit_interaction());
    const DocState& now = *session_.active();
    EXPECT_FALSE(now.interaction);
    ASSERT_EQ(now.history.undo.size(), c.steps);
    if (c.steps) {
      EXPECT_EQ(now.history.undo.back().label, "Move Thing");
      // The step holds the state before the gesture, so undoing it skips past the intermediate
      // preview by 9 as well.
      EXPECT_TRUE(now.history.undo.back().doc.same_object(start));
      EXPECT_EQ(now.history.undo.back().selection, doc::Selection::of_items({box_a_}));
    }
    EXPECT_EQ(session_.command_log, (std::vector<CommandCall>{{"transform.move", move(c.dx)}}));
  }
}

TEST_F(ToolingTest, CancelPutsEverythingBackAndDropsThePreviewsRepeatEntry) {
  DocState& s = open();
  // A real command first, so that the document has an undo step, the log an entry and the repeat
  // record one command. The cancel must bring back exactly these, not merely empty values.
  ASSERT_TRUE(session_.execute("transform.move", move(1)));
  const auto start = session_.active()->doc;
  const std::uint64_t revision = session_.active()->revision;
  const std::size_t steps = session_.active()->history.undo.size();
  ASSERT_EQ(session_.transform_again.commands.size(), 1u);
  const std::vector<CommandCall> log = session_.command_log;

  ASSERT_TRUE(session_.begin_interaction("Drag"));
  // Another change made after the start was saved. The cancel is expected to return the selection
  // to the first box, which was selected when the interaction began.
  s.selection = doc::Selection::of_items({box_b_});
  ASSERT_TRUE(session_.preview("transform.move", move(5)));
  ASSERT_TRUE(session_.preview("transform.move", move(6)));
  // One entry comes from the executed move and one from the two previews together, because the
  // second preview replaces the first one's entry. Without the replacement the count would be 3.
  EXPECT_EQ(session_.transform_again.commands.size(), 2u) << "repeated previews leave one entry";
  session_.cancel_interaction();

  const DocState& now = *session_.active();
  EXPECT_FALSE(now.interaction);
  EXPECT_TRUE(now.doc.same_object(start));
  EXPECT_EQ(now.revision, revision);
  EXPECT_EQ(now.selection, doc::Selection::of_items({box_a_}));
  EXPECT_EQ(now.history.undo.size(), steps);
  EXPECT_EQ(session_.command_log, log);
  EXPECT_EQ(session_.transform_again.commands, (std::vector<CommandCall>{{"transform.move", move(1)}}));
  EXPECT_FALSE(session_.transform_again.during_interaction);

  // A commit keeps the preview's entry.
  ASSERT_TRUE(session_.begin_interaction("Drag"));
  ASSERT_TRUE(session_.preview("transform.move", move(3)));
  ASSERT_TRUE(session_.commit_interaction());
  EXPECT_EQ(session_.transform_again.commands.size(), 2u);
  // The flag marks the newest repeat entry as belonging to a running preview. It has to be cleared
  // by a commit as well as by a cancel, or the next preview could replace an entry that was
  // already final.
  EXPECT_FALSE(session_.transform_again.during_interaction);
}

// Two different document values must never share a revision: the canvas and the composition cache
// key what they show by it.
TEST_F(ToolingTest, APreviewThatInstallsNothingBringsBackTheStartingRevision) {
  DocState& s = open();
  const auto start = s.doc;
  const std::uint64_t revision = s.revision;
  ASSERT_TRUE(session_.begin_interaction("Dialog"));
  ASSERT_TRUE(session_.preview("transform.move", move(5)));
  const std::uint64_t moved = session_.active()->revision;
  ASSERT_NE(moved, revision);

  // The fake move returns before it edits anything when the distance is 0. The session therefore
  // has to take away the earlier preview itself, and the old revision comes back because the old
  // document object does.
  ASSERT_TRUE(session_.preview("transform.move", move(0)));
  EXPECT_TRUE(session_.active()->doc.same_object(start));
  EXPECT_EQ(session_.active()->revision, revision);

  ASSERT_TRUE(session_.preview("transform.move", move(5)));
  // A failing preview also leaves the starting document showing, not the move by 5 before it. The
  // interaction stays open and remembers the failed call as its preview.
  EXPECT_EQ(session_.preview("transform.move", Value{{"dx", "wide"}}).error().text(),
            "invalid parameters for `transform.move`: dx must be a number");
  EXPECT_TRUE(session_.active()->doc.same_object(start));
  EXPECT_EQ(session_.active()->revision, revision);
  ASSERT_TRUE(session_.active()->interaction);
  EXPECT_EQ(session_.active()->interaction->preview, (CommandCall{"transform.move", Value{{"dx", "wide"}}}));
}

TEST_F(ToolingTest, TheLifeCycleWithoutADocumentOrAnInteraction) {
  EXPECT_EQ(session_.begin_interaction("X").error().text(), "no active document");
  EXPECT_EQ(session_.preview("transform.move", move(1)).error().text(), "no active document");
  EXPECT_EQ(session_.commit_interaction().error().text(), "no active document");
  // Has no result to check; it only has to do nothing when there is no document.
  session_.cancel_interaction();
  open();
  EXPECT_EQ(session_.preview("transform.move", move(1)).error().text(), "no interaction");
  // Committing with no interaction open succeeds and records nothing, unlike a preview, which
  // fails. A tool may therefore send a commit without knowing whether a gesture was begun.
  EXPECT_TRUE(session_.commit_interaction());
  EXPECT_TRUE(session_.active()->history.undo.empty());
}

TEST_F(ToolingTest, ANewBeginStartsFromThePreviewShowing) {
  open();
  ASSERT_TRUE(session_.begin_interaction("One"));
  ASSERT_TRUE(session_.preview("transform.move", move(5)));
  ASSERT_TRUE(session_.begin_interaction("Two"));
  ASSERT_TRUE(session_.preview("transform.move", move(2)));
  // The second interaction starts from the first one's preview, so the moves add up to 5 + 2.
  EXPECT_EQ(x_of(box_a_), 7.0);
  session_.cancel_interaction();
  // The cancel goes back only to where the second interaction began, at 5, and not to the 0 before
  // the first.
  EXPECT_EQ(x_of(box_a_), 5.0);
}

TEST_F(ToolingTest, CancellingAnotherDocumentsInteractionLeavesTheRepeatRecord) {
  open();
  ASSERT_TRUE(session_.begin_interaction("Guide drag"));
  const DocState& first = *session_.active();
  // The uid finds the document again after a second one has been opened and become active.
  const std::uint64_t uid = first.uid;
  const auto start = first.doc;
  const std::uint64_t revision = first.revision;
  ASSERT_TRUE(session_.preview("transform.move", move(5)));
  open();
  // Set by hand to stand for a preview running in the active document. Cancelling the background
  // document's interaction must neither clear this flag nor drop the repeat entry.
  session_.transform_again.during_interaction = true;
  session_.cancel_interaction_of(uid);
  const DocState& back = *session_.state(*session_.index_of_uid(uid));
  EXPECT_FALSE(back.interaction);
  EXPECT_TRUE(back.doc.same_object(start));
  EXPECT_EQ(back.revision, revision);
  EXPECT_TRUE(session_.transform_again.during_interaction);
  EXPECT_EQ(session_.transform_again.commands.size(), 1u);
}

// [SECTION] Actions

TEST_F(ToolingTest, RunActionsStopsAtTheFirstFailure) {
  open();
  // The begin that succeeded is not rolled back, so the open interaction shows that the list
  // stopped at the failure; had the commit run, it would have closed it.
  const Outcome ran = session_.run_actions(
      {action::Begin{"Drag"}, action::Preview{"no.such", Value::object()}, action::Commit{}});
  EXPECT_EQ(ran.error().text(), "unknown command `no.such`");
  ASSERT_TRUE(session_.active()->interaction) << "the commit after the failure ran";
  EXPECT_EQ(session_.active()->interaction->label, "Drag");
  EXPECT_TRUE(session_.command_log.empty());
}

TEST_F(ToolingTest, ActionsQueueRequestsAndMayReplaceTheToolAndTheDocumentsMidRun) {
  open();
  session_.set_tool("rectangleFrame");
  // The reference outlives the tool object, because the list of made tools shares ownership of the
  // state. That is what lets the test read the alive flag after the switch.
  kit::ToolState& frame = tools_->last("rectangleFrame");
  // The actions remove what they came from: the tool switch destroys the answering tool, and the
  // close removes the document in which the interaction was begun. The run must therefore look up
  // the active document anew for each action instead of keeping a reference.
  frame.on_pointer = [](kit::ToolState&, const PointerEvent&) {
    return Actions{action::Dialog{"strokes", Value{{"w", 1}}}, action::SetTool{"hand"},
                   action::View{Value{{"zoom", 2}}}, action::Handled{}, action::Begin{"Gone"},
                   action::Execute{"doc.close", Value::object()}, action::Preview{"transform.move", move(1)}};
  };
  const Outcome ran = session_.pointer(press(), ViewInfo{});
  EXPECT_EQ(ran.error().text(), "no active document") << "the preview came after the close";
  EXPECT_FALSE(frame.alive) << "the tool that answered was replaced mid-run";
  EXPECT_EQ(session_.tool_id(), "hand");
  EXPECT_EQ(session_.document_count(), 0u);
  // Requests queued before the failure stay queued, in the order of the actions.
  EXPECT_EQ(session_.ui_requests, (std::vector<UiRequest>{ui_request::OpenDialog{"strokes", Value{{"w", 1}}},
                                                          ui_request::View{Value{{"zoom", 2}}}}));
}

// [SECTION] Tools, borrowing and switching

TEST_F(ToolingTest, TheContextCarriesTheDocumentAndTheView) {
  session_.seams().canvas_layout = [](const base::Shared<doc::Document>&, bool parents) {
    auto made = std::make_shared<const FakeLayout>(FakeLayout{parents});
    // Shares ownership with the fake layout while posing as a canvas layout. The test casts it
    // back to the fake type before reading it, and nothing may use it as a real layout.
    return std::shared_ptr<const CanvasLayout>(made, reinterpret_cast<const CanvasLayout*>(made.get()));
  };
  DocState& s = open();
  s.show_parents = true;
  s.active_layer = doc::LayerId{77};
  ViewInfo view;
  view.snap.snap_zone = 9.0;
  view.snap.guides_locked = true;
  view.units = geom::Unit::millimeters;
  view.stroke_active = true;
  // Pairs a view's zoom with the one tools are told. Values below 1e-6 and not-a-number become
  // 1e-6, so a tool can divide by the zoom; 2e-6 lies just above the floor and passes unchanged.
  struct ZoomCase {
    double given, told;
  };
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  for (const ZoomCase z : {ZoomCase{0.5, 0.5}, ZoomCase{nan, 1e-6}, ZoomCase{-3.0, 1e-6}, ZoomCase{0.0, 1e-6},
                           ZoomCase{2e-6, 2e-6}}) {
    SCOPED_TRACE(z.given);
    view.zoom = z.given;
    const std::optional<ToolContext> c = session_.tool_context(view);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->zoom, z.told);
  }
  (void)session_.overlays(view);
  // The selection tool is the one a session starts with, so no switch is needed. Asking for a
  // context directly records nothing on the tool; this entry comes from the overlays call, made
  // with the loop's last zoom of 2e-6.
  const ToolContext& c = tools_->last("selection").contexts.back();
  EXPECT_TRUE(c.document.same_object(s.doc));
  EXPECT_EQ(c.selection, s.selection);
  EXPECT_EQ(c.layer, doc::LayerId{77});
  EXPECT_EQ(c.cache, session_.cache);
  ASSERT_TRUE(c.layout);
  EXPECT_TRUE(reinterpret_cast<const FakeLayout*>(c.layout.get())->parents);
  EXPECT_EQ(c.snap, view.snap);
  EXPECT_EQ(c.unit, geom::Unit::millimeters);
  EXPECT_TRUE(c.stroke);
  EXPECT_EQ(c.zoom, 2e-6);
  ASSERT_TRUE(session_.layout());
}

TEST_F(ToolingTest, CommandBorrowsTheLastSelectionToolUntilAReleaseFindsItIdle) {
  open();
  // Choosing the direct selection tool first makes it the remembered selection tool, so it is
  // borrowed instead of the default one.
  session_.set_tool("directSelection");
  session_.set_tool("rectangleFrame");
  ASSERT_TRUE(session_.pointer(press(true), ViewInfo{}));
  ASSERT_TRUE(session_.borrowed_tool);
  // The newest object with this id is the borrowed one; the older one was made by the switch
  // above.
  kit::ToolState& borrowed = tools_->last("directSelection");
  EXPECT_EQ(borrowed.calls, (std::vector<std::string>{"pointer"}));
  EXPECT_TRUE(tools_->last("rectangleFrame").calls.empty());

  // The flag decides the release: command is no longer held, yet the borrowed tool stays while it
  // is busy and goes at the first release that finds it idle.
  borrowed.busy = true;
  ASSERT_TRUE(session_.pointer(press(false, PointerPhase::up), ViewInfo{}));
  EXPECT_TRUE(borrowed.alive) << "a busy borrowed tool is kept after a release";
  ASSERT_TRUE(session_.pointer(press(true), ViewInfo{}));
  // The two are the one chosen by the switch and the one borrowed. A second borrow would make it
  // 3.
  EXPECT_EQ(tools_->count("directSelection"), 2u) << "no second borrow while one is held";
  borrowed.busy = false;
  ASSERT_TRUE(session_.pointer(press(false, PointerPhase::up), ViewInfo{}));
  EXPECT_FALSE(borrowed.alive);
  EXPECT_FALSE(session_.borrowed_tool);
  EXPECT_EQ(borrowed.calls.size(), 4u) << "press, release, press, release";

  tools_->last("rectangleFrame").busy = true;
  ASSERT_TRUE(session_.pointer(press(true), ViewInfo{}));
  EXPECT_FALSE(session_.borrowed_tool) << "nothing is put in front of a busy tool";
  EXPECT_EQ(tools_->last("rectangleFrame").calls, (std::vector<std::string>{"pointer"}));
}

TEST_F(ToolingTest, WhichToolsLendToCommand) {
  struct Case {
    std::string_view current;
    bool borrows;
  };
  for (const Case c : {Case{"hand", false}, Case{"zoom", false}, Case{"placeGun", false}, Case{"selection", false},
                       Case{"directSelection", false}, Case{"rectangleFrame", true}, Case{"type", true}}) {
    SCOPED_TRACE(c.current);
    // Assigned directly, bypassing the switch, so the remembered selection tool stays at its
    // initial "selection" even after the round for "directSelection".
    session_.tool = session_.seams().create_tool(c.current);
    EXPECT_EQ(session_.borrowed_selection_tool().has_value(), c.borrows);
  }
  // The current tool is still "type" from the last round, so this shows which tool would be lent
  // and not only that one would be.
  EXPECT_EQ(session_.borrowed_selection_tool(), "selection");
}

TEST_F(ToolingTest, TheCursorAsksAFreshSelectionToolWhileCommandIsHeld) {
  open();
  session_.set_tool("rectangleFrame");
  // Only objects made from now on get this cursor. The selection tool made at the start copied its
  // script earlier and would still answer crosshair, so the move cursor proves that a new object
  // was asked.
  tools_->scripts["selection"].cursor = Cursor::move;
  const std::size_t made = tools_->count("selection");
  Mods cmd;
  cmd.cmd = true;
  EXPECT_EQ(session_.cursor({}, cmd, ViewInfo{}), Cursor::move);
  EXPECT_EQ(tools_->count("selection"), made + 1);
  // The object made for the question is destroyed with it and is not kept as the borrowed tool, so
  // hovering with command held changes no session state.
  EXPECT_FALSE(tools_->last("selection").alive);
  EXPECT_FALSE(session_.borrowed_tool);
  EXPECT_EQ(session_.cursor({}, Mods{}, ViewInfo{}), Cursor::crosshair);
}

TEST_F(ToolingTest, SetToolWithTheCurrentIdChangesNothing) {
  open();
  session_.set_tool("type");
  // A composition and loaded content are both things a real switch would end or drop, so finding
  // them untouched shows that the call returned early.
  tools_->last("type").composing = true;
  session_.place_load = opaque<PlaceLoad>();
  const Tool* current = session_.tool.get();
  const int ended = calls_->end_composition;
  session_.set_tool("type");
  EXPECT_EQ(session_.tool.get(), current);
  EXPECT_TRUE(session_.place_load);
  EXPECT_EQ(calls_->end_composition, ended);
  EXPECT_TRUE(tools_->last("type").calls.empty());
}

// Before the mend the stand-in for "placeGun" answered "selection", so choosing the selection tool
// afterwards was no change: no selection tool was made, and it could not be chosen again.
TEST(ToolSwitch, TheSelectionToolCanBeChosenAfterAToolWithoutOne) {
  auto tools = std::make_shared<kit::ScriptedTools>();
  for (std::string_view id : {"selection", "rectangleFrame"}) tools->scripts.emplace(std::string(id), kit::ToolScript{});
  // Uses the core registry because the test goes through the real "tool.select" command, which the
  // fake registry lacks.
  Session session(core_registry(), kit::scripted_seams(tools, std::make_shared<kit::Calls>()));
  session.add_document(DocState(kit::document("T")));
  // Gives the id the command reports, or the error text when it fails, so a failed comparison
  // shows the reason.
  const auto select = [&](std::string_view id) {
    const CmdResult r = session.execute("tool.select", Value{{"tool", id}});
    return r ? r->value("tool", std::string()) : r.error().text();
  };
  // Counted first because the session has already made a selection tool at its start.
  const std::size_t made = tools->count("selection");
  EXPECT_EQ(select("placeGun"), "placeGun");
  EXPECT_EQ(select("selection"), "selection");
  ASSERT_EQ(tools->count("selection"), made + 1) << "the switch made no selection tool";
  EXPECT_TRUE(tools->last("selection").alive);
  EXPECT_EQ(select("rectangleFrame"), "rectangleFrame");
  PointerEvent press;
  press.mods.cmd = true;
  ASSERT_TRUE(session.pointer(press, ViewInfo{}));
  EXPECT_EQ(tools->count("selection"), made + 2) << "Command-click borrows the selection tool again";
}

// A tool switch during a drag used to leave the drag's last preview installed with no undo step,
// to be taken by the next gesture as its starting point.
TEST_F(ToolingTest, ASwitchMidGestureCancelsTheGesturesInteraction) {
  struct Case {
    const char* name;
    bool borrowed;
    const char* to;
  };
  for (const Case c : {Case{"current tool, to another", false, "hand"}, Case{"current tool, to selection", false, "selection"},
                       Case{"borrowed tool", true, "hand"}}) {
    SCOPED_TRACE(c.name);
    const std::string dragger = c.borrowed ? "selection" : "rectangleFrame";
    // Set on the script before the switch or borrow below, since the object that receives the
    // events copies it when made. The press begins an interaction, and the drag previews a move by
    // the pointer's x.
    tools_->scripts[dragger].on_pointer = [](kit::ToolState& t, const PointerEvent& e) {
      // Busy from the press on, so the switch arrives in the middle of a gesture.
      t.busy = true;
      if (e.phase == PointerPhase::down) return Actions{action::Begin{"Drag"}};
      return Actions{action::Preview{"transform.move", move(e.pos.x)}};
    };
    session_.set_tool("rectangleFrame");
    DocState& s = open();
    const auto start = s.doc;
    const std::uint64_t revision = s.revision;
    ASSERT_TRUE(session_.pointer(press(c.borrowed), ViewInfo{}));
    PointerEvent drag = press(c.borrowed, PointerPhase::drag);
    drag.pos = {12.0, 0.0};
    ASSERT_TRUE(session_.pointer(drag, ViewInfo{}));
    ASSERT_EQ(x_of(box_a_), 12.0);
    session_.set_tool(c.to);
    const DocState& now = *session_.active();
    EXPECT_FALSE(now.interaction);
    EXPECT_TRUE(now.doc.same_object(start)) << "the preview stayed installed";
    EXPECT_EQ(now.revision, revision);
    EXPECT_TRUE(now.history.undo.empty());
    // The next gesture starts from the document before the drag, not from its preview.
    ASSERT_TRUE(session_.begin_interaction("Next"));
    ASSERT_TRUE(session_.commit_interaction());
    EXPECT_TRUE(session_.active()->history.undo.empty());
    // The third round uses the frame tool only as the tool in front of which selection is
    // borrowed, so the hook must not carry over to it.
    tools_->scripts[dragger].on_pointer = nullptr;
    session_.close_document(*session_.active_index());
  }
}

TEST_F(ToolingTest, ASwitchLeavesAnInteractionNoToolOpened) {
  open();
  // Begun on the session itself and not by a tool's action, which is how the switch tells it from
  // a tool's own gesture.
  ASSERT_TRUE(session_.begin_interaction("Stroke Options"));
  ASSERT_TRUE(session_.preview("transform.move", move(3)));
  session_.set_tool("hand");
  ASSERT_TRUE(session_.active()->interaction) << "a dialog's live preview outlives a tool switch";
  EXPECT_EQ(x_of(box_a_), 3.0);
}

TEST_F(ToolingTest, SetToolEndsTheCompositionAndKeepsGoingWhenThatFails) {
  open();
  session_.set_tool("type");
  kit::ToolState& type = tools_->last("type");
  type.composing = true;
  // With no interaction open this preview fails, which makes ending the composition fail. The
  // switch must log that as a warning and still go through.
  type.on_end = [](kit::ToolState&) { return Actions{action::Preview{"transform.move", move(1)}}; };
  session_.place_load = opaque<PlaceLoad>();
  // Must exist before the switch, as it collects only what is logged during its lifetime.
  const base::ScopedLogCapture capture;
  session_.set_tool("placeGun");
  EXPECT_EQ(type.calls, (std::vector<std::string>{"end"}));
  EXPECT_EQ(session_.tool_id(), "placeGun") << "a no-op tool stands in, holding the id it was asked for";
  EXPECT_TRUE(session_.place_load) << "only the place gun keeps the loaded content";
  EXPECT_EQ(capture.records(), (std::vector<base::LogRecord>{{base::LogLevel::warn, "vellumtrove_engine::tooling",
                                                               "ending the IME composition: no interaction"}}));
  session_.set_tool("directSelection");
  EXPECT_FALSE(session_.place_load);
  EXPECT_EQ(session_.last_selection_tool, "directSelection");
}

TEST_F(ToolingTest, LeavingTheTypeToolSelectsTheTextsFrame) {
  struct Case {
    std::string_view to;
    std::optional<doc::ItemId> recorded;
    bool story_exists;
    std::vector<doc::ItemId> items;
  };
  open();
  // Built after the document is opened because the cases copy its ids. A recorded frame wins, so
  // the second frame is selected; with none recorded the story's first frame is; and with a story
  // that does not exist the item selection stays as it was.
  const std::vector<Case> cases = {
      {"selection", frame_2_, true, {frame_2_}},
      {"selection", std::nullopt, true, {frame_1_}},
      {"hand", std::nullopt, false, {box_a_}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    session_.set_tool("type");
    doc::TextSel text = doc::TextSel::caret(c.story_exists ? story_ : doc::StoryId{999}, 2);
    text.frame = c.recorded;
    doc::Selection& sel = session_.active()->selection;
    sel = doc::Selection::of_items({box_a_});
    sel.text = text;
    // Shows whether the selection was replaced as a whole: selecting a frame drops the cells,
    // while with no frame to select only the text part is removed and the cells stay.
    sel.cells = doc::TableSel{};
    // Choosing the current tool again is no switch, so the text selection must survive it.
    session_.set_tool("type");
    EXPECT_TRUE(sel.text) << "the type tool keeps its caret";
    session_.set_tool(c.to);
    EXPECT_FALSE(sel.text);
    EXPECT_EQ(sel.items, c.items);
    EXPECT_EQ(sel.cells.has_value(), !c.story_exists);
  }
}

// [SECTION] Keys and queries

TEST_F(ToolingTest, KeysCountAsHandledWhenTheToolAnswers) {
  EXPECT_EQ(session_.tool_key(ToolKey::enter, {}, ViewInfo{}), false) << "no document";
  open();
  kit::ToolState& sel = tools_->last("selection");
  // The tool is asked, but an empty answer counts as not handled, so the key is left for others to
  // use.
  EXPECT_EQ(session_.tool_key(ToolKey::enter, {}, ViewInfo{}), false);
  sel.on_key = [](kit::ToolState&, ToolKey) { return Actions{action::Handled{}}; };
  EXPECT_EQ(session_.tool_key(ToolKey::escape, {}, ViewInfo{}), true);
  // The commit succeeds although no interaction is open, so the run reaches the unknown command,
  // and its error is returned in place of a handled flag.
  sel.on_key = [](kit::ToolState&, ToolKey) { return Actions{action::Commit{}, action::Execute{"x.y", Value()}}; };
  EXPECT_EQ(session_.tool_key(ToolKey::tab, {}, ViewInfo{}).error().text(), "unknown command `x.y`");
  sel.composing = true;
  const std::size_t asked = sel.calls.size();
  // While text is being composed the key belongs to the input method: it is reported as handled so
  // that nothing else acts on it, and the tool sees no call.
  EXPECT_EQ(session_.tool_key(ToolKey::backspace, {}, ViewInfo{}), true);
  EXPECT_EQ(sel.calls.size(), asked) << "a composing tool is not asked for keys";
}

TEST_F(ToolingTest, QueriesWithoutADocumentAskNoTool) {
  // This seam and the layout one below would both give a result if reached, so the empty answers
  // come from the missing document and not from empty seams.
  session_.seams().content_grabbers = [](const ToolContext&, std::optional<geom::Point>) {
    return std::vector<geom::Point>{{1.0, 1.0}};
  };
  session_.seams().canvas_layout = [](const base::Shared<doc::Document>&, bool) {
    return std::shared_ptr<const CanvasLayout>(opaque<CanvasLayout>());
  };
  kit::ToolState& sel = tools_->last("selection");
  sel.wants_text = true;
  Mods cmd;
  cmd.cmd = true;
  EXPECT_TRUE(session_.overlays(ViewInfo{}).empty());
  EXPECT_TRUE(session_.content_grabbers(geom::Point{}, ViewInfo{}).empty());
  // The fallback arrow differs from the scripted crosshair, which shows that neither the current
  // tool nor a borrowed one was asked.
  EXPECT_EQ(session_.cursor({}, cmd, ViewInfo{}), Cursor::arrow);
  EXPECT_FALSE(session_.wants_text());
  EXPECT_FALSE(session_.tool_ime_caret(ViewInfo{}));
  EXPECT_FALSE(session_.layout());
  // A pointer event without a document is a success that does nothing, not an error.
  EXPECT_TRUE(session_.pointer(press(), ViewInfo{}));
  EXPECT_TRUE(session_.pointer_with_tool(session_.gesture_tool(), press(), ViewInfo{}));
  EXPECT_TRUE(sel.calls.empty());

  open();
  EXPECT_EQ(session_.overlays(ViewInfo{}).size(), 1u);
  EXPECT_EQ(session_.content_grabbers(geom::Point{}, ViewInfo{}).size(), 1u);
  EXPECT_TRUE(session_.wants_text());
  // The question about text takes no view, so its context is built with a plain zoom of 1.
  EXPECT_EQ(sel.contexts.back().zoom, 1.0);
  EXPECT_TRUE(session_.tool_ime_caret(ViewInfo{}));
  EXPECT_TRUE(session_.layout());
  // The seam would still return a point, so the empty result comes from the session's own check of
  // the current tool.
  session_.set_tool("directSelection");
  EXPECT_TRUE(session_.content_grabbers(geom::Point{}, ViewInfo{}).empty()) << "only the selection tool has grabbers";
}

}  // namespace
}  // namespace vt::engine
