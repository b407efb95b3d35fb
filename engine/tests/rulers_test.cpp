// The ruler zero point and its lock: changes that take a revision and dirty the document but are
// no undo step, and the carrying of both into a value that replaces the document.

#include "base/json.h"

#include <limits>

#include <gtest/gtest.h>

#include "engine/cmd/rulers.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine {
namespace {

namespace json = base::json;
using json::Value;
using kit::json_of;

// Gives each test a fresh session with one active document. Tests drive the ruler commands through
// `run`, which goes through the session as a caller's command would, then read the effect from
// `state()`.
class Rulers : public ::testing::Test {
 protected:
  Rulers() { session_.add_document(DocState(kit::document("Rulers", 2))); }
  DocState& state() { return *session_.active(); }
  CmdResult run(std::string_view id, std::string_view params) { return session_.execute(id, json_of(params)); }
  /// Locks the zero point at (5, 6) and marks the document clean again.
  void lock_at_5_6() {
    // The move has to come before the lock, because a locked zero point refuses even a move to the
    // place it already holds. A failed ASSERT here leaves only this helper, not the test that
    // called it.
    ASSERT_TRUE(run("view.zeroPoint", R"({"at": [5, 6]})"));
    ASSERT_TRUE(run("view.lockZeroPoint", R"({"on": true})"));
    // Moving and locking both dirtied the document. Pointing `saved` at the current value lets a
    // later `is_dirty()` speak only for what the test itself did.
    state().saved = state().doc;
  }

  // As a default member initializer this runs before the constructor body, so the session exists
  // by the time the document is added to it.
  Session session_{core_registry(), kit::recording_seams(std::make_shared<kit::Calls>())};
};

TEST_F(Rulers, MovingTakesARevisionAndDirtiesWithoutAnUndoStep) {
  const std::uint64_t revision = state().revision;
  // The third element is a string to show that entries after the first two are neither used nor
  // checked. The integer -4 comes back as -4.0.
  const CmdResult r = run("view.zeroPoint", R"({"at": [12.5, -4, "ignored"]})");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, json_of(R"({"zeroPoint": [12.5, -4.0], "locked": false})"));
  EXPECT_EQ(state().doc->settings.zero_point, (std::array<double, 2>{12.5, -4.0}));
  EXPECT_NE(state().revision, revision);
  EXPECT_TRUE(state().is_dirty());
  EXPECT_TRUE(state().history.undo.empty());
}

TEST_F(Rulers, APointOffThePasteboardIsKeptOnIt) {
  // The expected point comes from the document's own clamp, so the test keeps holding if the size
  // of the pasteboard changes.
  const auto kept = state().doc->clamp_zero_point({1e9, -1e9});
  ASSERT_TRUE(kept);
  const CmdResult r = run("view.zeroPoint", R"({"at": [1e9, -1e9]})");
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["zeroPoint"], (Value{kept->x, kept->y}));
  // Without this the test would also pass if the clamp returned its input: the command and the
  // clamp would then agree on 1e9.
  EXPECT_LT(kept->x, 1e9);
}

TEST_F(Rulers, ResetWinsOverAt) {
  // Moving away from the origin first makes the three outcomes distinct: [30, 40] would mean
  // nothing happened, [7, 8] that `at` won, [0, 0] that the reset won.
  ASSERT_TRUE(run("view.zeroPoint", R"({"at": [30, 40]})"));
  const CmdResult r = run("view.zeroPoint", R"({"at": [7, 8], "reset": true})");
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["zeroPoint"], json_of("[0.0, 0.0]"));
  // "reset" counts only as the JSON value true.
  const CmdResult truthy = run("view.zeroPoint", R"({"at": [7, 8], "reset": 1})");
  ASSERT_TRUE(truthy);
  EXPECT_EQ((*truthy)["zeroPoint"], json_of("[7.0, 8.0]"));
}

TEST_F(Rulers, WithNeitherItReportsAndChangesNothingEvenWhileLocked) {
  lock_at_5_6();
  const std::uint64_t revision = state().revision;
  // Empty parameters, null and a false `reset` are all plain queries. The lock must not turn a
  // query into a refusal, and the revision checked after the loop covers all three calls.
  for (const char* params : {"{}", "null", R"({"reset": false})"}) {
    const CmdResult r = run("view.zeroPoint", params);
    ASSERT_TRUE(r) << params;
    EXPECT_EQ(*r, json_of(R"({"zeroPoint": [5.0, 6.0], "locked": true})"));
  }
  EXPECT_EQ(state().revision, revision);
  EXPECT_FALSE(state().is_dirty());
}

TEST_F(Rulers, ALockedZeroPointRefusesMovingAndResettingButUnlocks) {
  lock_at_5_6();
  // Holding the handle allows a check by identity below. A refusal that installed an equal copy
  // would pass a comparison of values but fails `same_object`.
  const base::Shared<doc::Document> before = state().doc;
  // The last case asks for the point already held, [5, 6]. It is refused too, so the lock is
  // tested before the shortcut for an unchanged value.
  for (const char* params : {R"({"at": [1, 1]})", R"({"reset": true})", R"({"at": [5, 6]})"}) {
    const CmdResult r = run("view.zeroPoint", params);
    ASSERT_FALSE(r) << params;
    EXPECT_EQ(r.error().text(), "invalid parameters for `view.zeroPoint`: the zero point is locked");
  }
  EXPECT_TRUE(state().doc.same_object(before));
  const CmdResult unlocked = run("view.lockZeroPoint", R"({"on": false})");
  ASSERT_TRUE(unlocked);
  EXPECT_EQ(*unlocked, json_of(R"({"locked": false})"));
  EXPECT_TRUE(run("view.zeroPoint", R"({"reset": true})"));
  EXPECT_TRUE(state().history.undo.empty());
}

TEST_F(Rulers, TheSameValueOrLockInstallsNothing) {
  lock_at_5_6();
  // Unlocking is itself a change and dirties the document, which is why the clean mark is set
  // again only after this setup.
  ASSERT_TRUE(run("view.lockZeroPoint", R"({"on": false})"));
  ASSERT_TRUE(run("view.zeroPoint", R"({"at": [5, 6]})"));  // unchanged point
  state().saved = state().doc;
  const std::uint64_t revision = state().revision;
  const base::Shared<doc::Document> before = state().doc;
  // The call still answers with the full result although it changes nothing, so a caller can't
  // tell from the reply whether a new value was installed. Only the revision and the document's
  // identity show it.
  const CmdResult same_point = run("view.zeroPoint", R"({"at": [5, 6]})");
  ASSERT_TRUE(same_point);
  EXPECT_EQ(*same_point, json_of(R"({"zeroPoint": [5.0, 6.0], "locked": false})"));
  const CmdResult same_lock = run("view.lockZeroPoint", R"({"on": false})");
  ASSERT_TRUE(same_lock);
  EXPECT_EQ(*same_lock, json_of(R"({"locked": false})"));
  EXPECT_EQ(state().revision, revision);
  EXPECT_TRUE(state().doc.same_object(before));
  EXPECT_FALSE(state().is_dirty());
}

TEST_F(Rulers, LockTogglesWithoutABooleanOn) {
  // Anything but a JSON boolean counts as no `on`, even 1 or "yes", and flips the lock. A new
  // document is unlocked, so the passes start from false, true and false, and the loop ends
  // locked.
  for (const char* params : {"{}", R"({"on": "yes"})", R"({"on": 1})"}) {
    const bool was = state().doc->settings.zero_point_locked;
    const std::uint64_t revision = state().revision;
    const CmdResult r = run("view.lockZeroPoint", params);
    ASSERT_TRUE(r) << params;
    EXPECT_EQ((*r)["locked"], !was) << params;
    EXPECT_EQ(state().doc->settings.zero_point_locked, !was);
    EXPECT_NE(state().revision, revision);
  }
  EXPECT_TRUE(state().history.undo.empty());
  EXPECT_TRUE(state().is_dirty());
}

TEST(RulerParams, AtIsCheckedBeforeADocumentIsDemanded) {
  // No document is added, so any answer other than the missing document error must come from a
  // check made earlier.
  Session session(core_registry(), kit::recording_seams(std::make_shared<kit::Calls>()));
  for (const char* params : {R"({"at": 5})", R"({"at": [5]})", R"({"at": [5, "6"]})", R"({"at": {"x": 1, "y": 2}})"}) {
    // The handler is called directly, because the session's runner would refuse first for want of
    // a document and the parameter check would never be reached.
    const CmdResult r = cmd::rulers::zero_point(session, json_of(params));
    ASSERT_FALSE(r) << params;
    EXPECT_EQ(r.error().text(), "invalid parameters for `view.zeroPoint`: at must be [x, y] in points") << params;
  }
  const CmdResult well_formed = cmd::rulers::zero_point(session, json_of(R"({"at": [5, 6]})"));
  ASSERT_FALSE(well_formed);
  EXPECT_EQ(well_formed.error(), EngineError::no_active_document());
  EXPECT_EQ(cmd::rulers::lock(session, Value::object()).error(), EngineError::no_active_document());
  // Through the runner, availability speaks first.
  EXPECT_EQ(session.execute("view.zeroPoint", json_of("{}")).error().kind, EngineErrorKind::not_available);
}

TEST_F(Rulers, ANonFinitePointIsRefused) {
  Value params = Value::object();
  // The value is built in code because JSON text has no way to write infinity. One bad coordinate
  // is enough; the other is an ordinary 0.0.
  params["at"] = Value{std::numeric_limits<double>::infinity(), 0.0};
  const CmdResult r = session_.execute("view.zeroPoint", params);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "invalid parameters for `view.zeroPoint`: at must be finite");
  EXPECT_FALSE(state().is_dirty());
}

TEST(KeepZeroPoint, CarriesPointAndLockWithoutChangingASharedCopy) {
  doc::Document replaced = kit::document("Now");
  replaced.settings.zero_point = {5.0, 6.0};
  replaced.settings.zero_point_locked = true;
  base::Shared<doc::Document> restored(kit::document("Then"));
  // A second handle on the same value forces the write below to make a copy. With a single holder,
  // a change in place would go unnoticed.
  const base::Shared<doc::Document> other_holder = restored;

  cmd::rulers::keep_zero_point(replaced, restored);
  EXPECT_EQ(restored->settings.zero_point, (std::array<double, 2>{5.0, 6.0}));
  EXPECT_TRUE(restored->settings.zero_point_locked);
  EXPECT_EQ(restored->title, "Then");
  EXPECT_FALSE(restored.same_object(other_holder));
  EXPECT_EQ(other_holder->settings.zero_point, (std::array<double, 2>{0.0, 0.0}));
  EXPECT_FALSE(other_holder->settings.zero_point_locked);

  // Equal already: the value stays the very same object.
  const base::Shared<doc::Document> again = restored;
  cmd::rulers::keep_zero_point(replaced, restored);
  EXPECT_TRUE(restored.same_object(again));
  // The lock alone differing is carried too.
  replaced.settings.zero_point_locked = false;
  cmd::rulers::keep_zero_point(replaced, restored);
  EXPECT_FALSE(restored->settings.zero_point_locked);
  // `again` shared the object until this call, so its lock staying true shows that the carrying
  // replaced `restored` instead of writing through it.
  EXPECT_TRUE(again->settings.zero_point_locked);
}

TEST(RulersFamily, DeclaredWithoutEditing) {
  const CommandSpec* zero = core_registry().find("view.zeroPoint");
  const CommandSpec* lock = core_registry().find("view.lockZeroPoint");
  ASSERT_TRUE(zero && lock);
  // Compares addresses: the two specs must sit next to each other in the registry's storage, the
  // zero point first. Putting another command between them breaks this.
  EXPECT_EQ(lock, zero + 1);
  for (const CommandSpec* s : {zero, lock}) {
    // The scenario runner counts undo steps only for commands with `edits` set. A command that
    // takes a revision without an undo step, as these do, must therefore leave that flag off.
    EXPECT_TRUE(s->acts && !s->edits) << s->id;
    EXPECT_TRUE(s->menu.empty());
    EXPECT_FALSE(s->shortcut);
  }
  EXPECT_EQ(zero->label, "Ruler Zero Point");
  EXPECT_EQ(lock->label, "Lock Zero Point");
}

}  // namespace
}  // namespace vt::engine
