// The New Document dialog's live preview and creation over a real session with a clock the test
// steps: the first preview at once, rebuilds after the settings settle, refused settings not
// retried, takeover against "file.new", a changed preview kept, the stale-preview backstop, the
// three places a preview must not count (recovery, quit, untitled titles) and the recent list.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/new_document/model.h"
#include "app-ui/dialogs/new_document/preview.h"
#include "app-ui/kit/state/ui_state.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "doc/new_document.h"
#include "engine/cmd/file/new_document.h"
#include "engine/families.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::new_document {
namespace {

using Json = base::json::Value;
namespace nd = engine::cmd::file::new_doc;

// A real app and session with the clock in the test's hands. `app` refers into `f`, so `f` has to
// stay declared first. `d()` and `active()` dereference without checking: the first needs an open
// dialog, the second an active document.
struct PreviewRun {
  kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  VellumtroveApp& app = *f.app;

  void open(Json fields = Json{{"preview", true}}) { dialogs::open_dialog(app, "newDocument", std::move(fields)); }
  Dialog& d() { return *app.dialog; }
  // The app's clock counts milliseconds, so 0.2 here becomes 200 there. It moves only when a test
  // sets it, which lets the tests place a frame just before or just after a deadline.
  void at(double seconds) { *f.now = seconds * 1000.0; }
  /// One frame's bookkeeping at `seconds`.
  void frame_at(double seconds) {
    at(seconds);
    // Runs the preview's own step without drawing the dialog body, so fields hold exactly what the
    // test put there.
    preview(app, d(), f.tk);
  }
  void set(const char* key, Json value) { d().fields[key] = std::move(value); }
  std::optional<std::uint64_t> shown() const { return nd::new_document_preview(app.session); }
  std::size_t count() const { return app.session.document_count(); }
  const engine::DocState& active() const { return *app.session.active(); }
  // Reads the shortest delay asked for and then resets the scheduler, so each call answers for the
  // frames since the one before. Tests call it once and drop the result to discard what the
  // opening frames asked for. Empty means no repaint was requested.
  std::optional<std::chrono::milliseconds> repaint_asked() {
    auto d = f.tk.scheduler().shortest_delay();
    f.tk.scheduler().reset_counts();
    return d;
  }
  /// Confirms the open dialog as the host does.
  std::expected<Json, std::string> ok() { return dialogs::confirm(app); }
};

// The changes fall at 0.1, 0.2 and 0.3 s. Each one restarts the 0.2 s wait, so the single rebuild
// is due at 0.5 s and the frames at 0.49 and 0.51 s stand on either side of it.
TEST(NewDocumentPreview, FirstAtOnceThenOneRebuildAfterTheSettingsSettle) {
  PreviewRun r;
  r.open();
  r.frame_at(0.0);
  const std::optional<std::uint64_t> first = r.shown();
  ASSERT_TRUE(first) << "the first preview is built in the first frame";
  EXPECT_EQ(r.count(), 1u);
  EXPECT_EQ(r.app.session.untitled_count, 0u) << "a preview takes no untitled number";
  // `_previewedDoc` keeps the parameters the shown preview was built from. The preview is in step
  // while they equal what `params` reads from the fields now.
  EXPECT_EQ(r.d().fields["_previewedDoc"], params(r.d()));
  EXPECT_EQ(r.active().title(), "Untitled-1");
  (void)r.repaint_asked();

  // Three changes 0.1 s apart: nothing until 0.2 s after the last.
  const char* widths[] = {"40p", "41p", "42p"};
  // Every pass changes the width and runs its frame at the same moment, so the delay asked for is
  // the full 200 ms each time and not what was left of the earlier wait.
  for (int i = 0; i < 3; ++i) {
    r.set("width", widths[i]);
    r.frame_at(0.1 * (i + 1));
    EXPECT_EQ(r.shown(), first) << i;
    EXPECT_EQ(r.repaint_asked(), std::chrono::milliseconds(200)) << "a repaint when the wait is over, " << i;
  }
  // The last change came at 0.3 s and the rebuild is due at 0.5 s, which leaves 50 ms to ask for.
  r.frame_at(0.45);
  EXPECT_EQ(r.repaint_asked(), std::chrono::milliseconds(50));
  r.frame_at(0.49);
  EXPECT_EQ(r.shown(), first) << "0.19 s after the last change";
  r.frame_at(0.51);
  const std::optional<std::uint64_t> second = r.shown();
  ASSERT_TRUE(second);
  EXPECT_NE(second, first) << "rebuilt once";
  EXPECT_EQ(r.count(), 1u) << "the untouched preview was replaced";
  // 42 picas of 12 points each are 504 points, so the rebuild used the last of the three widths
  // and skipped the two before it.
  EXPECT_DOUBLE_EQ((*r.active().doc->spreads)[0]->pages[0].width, 504.0);
  EXPECT_FALSE(r.d().field("_previewPending"));
  r.frame_at(2.0);
  EXPECT_EQ(r.shown(), second) << "in step: no further rebuild";
}

// A failed build must leave a trace, or each later frame would see settings without a preview and
// try the same build again.
TEST(NewDocumentPreview, RefusedSettingsAreNotRetriedUntilTheyChange) {
  PreviewRun r;
  r.open(Json{{"preview", true}, {"width", "0"}});
  r.frame_at(0.0);
  EXPECT_FALSE(r.shown()) << "the engine refuses a zero width";
  // `_previewTried` is written even though the build failed. It is what marks these settings as
  // already answered.
  EXPECT_EQ(r.d().fields["_previewTried"], params(r.d()));
  (void)r.repaint_asked();
  // One second is far past the 0.2 s wait, so a retry would have shown by now, as a pending
  // attempt or as a repaint request.
  r.frame_at(1.0);
  EXPECT_FALSE(r.d().field("_previewPending")) << "no new attempt waits";
  EXPECT_EQ(r.repaint_asked(), std::nullopt);

  // An unreadable width starts nothing; the readable one builds after settling.
  r.set("width", "wide");
  r.frame_at(1.1);
  EXPECT_FALSE(r.d().field("_previewPending"));
  r.set("width", "30p");
  // The readable width is first seen at 1.2 s, so the build is due at 1.4 s: nothing is shown in
  // this frame, and the one at 1.41 s has it.
  r.frame_at(1.2);
  EXPECT_FALSE(r.shown());
  r.frame_at(1.41);
  EXPECT_TRUE(r.shown());
}

TEST(NewDocumentPreview, TakeoverWhenInStep) {
  PreviewRun r;
  r.open();
  r.frame_at(0.0);
  // The uid and index are read before OK because the preview mark is gone afterwards; they prove
  // that the document kept both its identity and its place.
  const std::uint64_t uid = *r.shown();
  const std::size_t index = *r.app.session.index_of_uid(uid);
  const auto result = r.ok();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, (Json{{"index", index}}));
  EXPECT_FALSE(r.app.dialog);
  EXPECT_FALSE(r.shown());
  EXPECT_EQ(r.count(), 1u);
  EXPECT_EQ(r.active().uid, uid) << "the same document";
  // Taking the preview over adds no undo step, so the user cannot undo back past the creation.
  EXPECT_TRUE(r.active().history.undo.empty());
  EXPECT_EQ(r.app.session.untitled_count, 1u) << "taken over, it takes its number";
  EXPECT_EQ(r.app.state.recent_new_documents.size(), 1u);
}

// OK arrives while a change is still settling. The preview no longer matches the fields, so it is
// removed and "file.new" makes the document from the current settings.
TEST(NewDocumentPreview, FileNewWhenTheSettingsChangedSinceTheLastBuild) {
  PreviewRun r;
  // This document holds index 0 and takes no untitled number, which puts the preview at index 1
  // and leaves "Untitled-1" for the document created below.
  kit::add_document(r.app.session, false);
  r.open();
  r.frame_at(0.0);
  const std::uint64_t stale = *r.shown();
  ASSERT_EQ(r.app.session.index_of_uid(stale), 1u);
  r.set("pages", 3);
  // This frame notices the change but is still inside the wait, so the old preview remains for OK
  // to find.
  r.frame_at(0.1);
  EXPECT_EQ(r.shown(), stale);
  const auto result = r.ok();
  ASSERT_TRUE(result) << result.error();
  EXPECT_FALSE(r.app.session.index_of_uid(stale)) << "the stale preview goes";
  EXPECT_EQ(r.count(), 2u);
  // The preview stood at index 1. Once it is removed the new document moves into that same index,
  // so the answer must be worked out after the removal; counted before it, the index would be 2.
  EXPECT_EQ(*result, (Json{{"index", 1}})) << "where the new document stands after the preview went";
  EXPECT_EQ(r.app.session.active_index(), 1u);
  // With facing pages the first page stands alone and pages 2 and 3 share a spread, hence two
  // spreads.
  EXPECT_EQ((*r.active().doc->spreads).size(), 2u) << "three pages in facing spreads";
  EXPECT_EQ(r.app.session.untitled_count, 1u) << "the preview took no number";
  EXPECT_EQ(r.active().title(), "Untitled-1");
}

TEST(NewDocumentPreview, PreviewOffEndsItInTheSameFrame) {
  PreviewRun r;
  r.open();
  r.frame_at(0.0);
  ASSERT_TRUE(r.shown());
  EXPECT_TRUE(r.app.state.new_document_preview) << "remembered for the next dialog";
  r.set("preview", false);
  // Switching off does not wait for the settings to settle: the frame comes 0.05 s after the first
  // one and the document is already gone.
  r.frame_at(0.05);
  EXPECT_FALSE(r.shown());
  EXPECT_EQ(r.count(), 0u);
  // All three bookkeeping fields go too; left behind, they could make a preview switched on again
  // look already built or already tried.
  for (const char* k : {"_previewedDoc", "_previewTried", "_previewPending"}) EXPECT_FALSE(r.d().field(k)) << k;
  EXPECT_FALSE(r.app.state.new_document_preview);

  // The next dialog starts as this one was left; a remembered "on" builds at once.
  r.app.state.new_document_preview = true;
  // Opened without a "preview" field, unlike the default of `open`, so the value has to come from
  // the remembered state.
  r.open(Json::object());
  r.frame_at(0.1);
  EXPECT_EQ(r.d().fields["preview"], true);
  EXPECT_TRUE(r.shown());
}

// One edit makes the preview the user's own document. Neither closing path may delete it, and OK
// may not hand it over as the new document either.
TEST(NewDocumentPreview, AChangedPreviewStaysOnCancelAndIsNotTakenOver) {
  for (const bool confirm : {false, true}) {
    PreviewRun r;
    r.open();
    r.frame_at(0.0);
    const std::uint64_t uid = *r.shown();
    // The command works on the active document, which is the preview.
    ASSERT_TRUE(r.app.run("layer.new", Json{{"name", "Mine"}})) << "the user edits the preview";
    if (confirm) {
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(r.count(), 2u) << "\"file.new\" ran beside the changed preview";
    } else {
      dialogs::cancel(r.app);
      EXPECT_EQ(r.count(), 1u);
    }
    EXPECT_TRUE(r.app.session.index_of_uid(uid)) << confirm;
    // The document remains but is no longer counted as the preview, so later dialogs leave it
    // alone.
    EXPECT_FALSE(r.shown());
    EXPECT_TRUE(r.app.has_unsaved_documents()) << "an ordinary unsaved document now";
  }
}

TEST(NewDocumentPreview, CancelRemovesAnUntouchedPreviewAndReturnsToTheActiveDocument) {
  PreviewRun r;
  const std::size_t before = kit::add_document(r.app.session, false);
  const std::uint64_t was = r.active().uid;
  r.open();
  r.frame_at(0.0);
  const std::uint64_t uid = *r.shown();
  // `operator[]` creates the entries, giving the preview per-document state that cancelling must
  // clear away. The second key is the uid with its top bit flipped, under which a further view of
  // the same document is kept.
  r.app.views[uid];
  r.app.views[uid ^ (std::uint64_t(1) << 63)];
  r.app.page_histories[uid];
  dialogs::cancel(r.app);
  EXPECT_EQ(r.count(), 1u);
  // Building the preview made it active, so cancelling has to restore the earlier document and not
  // merely close the preview.
  EXPECT_EQ(r.app.session.active_index(), before);
  EXPECT_EQ(r.active().uid, was);
  EXPECT_FALSE(r.app.views.contains(uid));
  EXPECT_FALSE(r.app.views.contains(uid ^ (std::uint64_t(1) << 63)));
  EXPECT_FALSE(r.app.page_histories.contains(uid));
}

TEST(NewDocumentPreview, AReplacedDialogLeavesNoPreview) {
  // Through the control channel: the one entry cancels the dialog it replaces.
  {
    PreviewRun r;
    r.open();
    r.frame_at(0.0);
    ASSERT_TRUE(r.shown());
    const Json answer = r.f.control("ui.dialog.open", Json{{"id", "preferences"}}).get();
    r.f.frame();
    EXPECT_EQ(r.app.dialog->id, "preferences") << answer.dump();
    EXPECT_FALSE(r.shown());
    EXPECT_EQ(r.count(), 0u);
  }
  // A dialog put in place without the entry: the logic tick's backstop ends the untouched preview.
  {
    PreviewRun r;
    r.open();
    r.frame_at(0.0);
    ASSERT_TRUE(r.shown());
    // Plain assignment skips the cancel step, so the preview outlives its dialog until the next
    // frame's tick notices.
    r.app.dialog = Dialog{.id = "preferences"};
    r.f.frame();
    EXPECT_FALSE(r.shown());
    EXPECT_EQ(r.count(), 0u);
  }
  // The backstop leaves an open New Document dialog with Preview on alone.
  {
    PreviewRun r;
    r.open();
    r.frame_at(0.0);
    end_stale_preview(r.app);
    EXPECT_TRUE(r.shown());
    // The same call that did nothing a moment ago now ends the preview, because no dialog is left
    // to own it.
    r.app.dialog.reset();
    end_stale_preview(r.app);
    EXPECT_FALSE(r.shown());
  }
}

TEST(NewDocumentPreview, RefusedCreationKeepsTheDialogUntilASettingChanges) {
  struct Case {
    Json fields;
    std::string message;
  };
  // The first case is refused while a field is read, with the text trimmed from " -1 " to "-1" in
  // the message. The second carries the engine's own size message. Both are matched as a part of
  // the answer, which may hold more text.
  for (const Case& c : {Case{Json{{"gutter", " -1 "}}, "Invalid value: -1"},
                        Case{Json{{"width", "0"}}, std::string(nd::k_size_out_of_range)}}) {
    PreviewRun r;
    r.open(c.fields);
    const auto result = r.ok();
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find(c.message), std::string::npos) << result.error();
    ASSERT_TRUE(r.app.dialog);
    // The message goes both into the dialog and into the app's status line.
    EXPECT_NE(r.d().s("status").find(c.message), std::string::npos);
    EXPECT_NE(r.app.state.status.find(c.message), std::string::npos) << r.app.state.status;
    EXPECT_EQ(r.count(), 0u);
    r.frame_at(0.0);
    EXPECT_TRUE(r.d().field("status")) << "same settings: the message stays";
    // Both fields get valid values so that one sequence serves both cases. The next frame sees
    // parameters other than the refused ones and drops the message without another OK.
    r.set("width", "30p");
    r.set("gutter", "1p");
    r.frame_at(0.1);
    EXPECT_FALSE(r.d().field("status"));
    EXPECT_FALSE(r.d().field("_refusedParams"));
  }
}

// A page count past the range, which the command would clamp without a word, is refused in the
// dialog by the field's label; 9,999 itself makes the document.
TEST(NewDocumentPreview, APageCountPastTheRangeIsRefusedInTheDialog) {
  {
    PreviewRun r;
    r.open(Json{{"pages", "10000"}});
    // Kept to show that this refusal, unlike the one in the test above, leaves the app's status
    // line as it was.
    const std::string status = r.app.state.status;
    const auto result = r.ok();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Pages: a whole number from 1 to 9999");
    ASSERT_TRUE(r.app.dialog);
    // The refusal is stored with the field it belongs to and a request to put the focus back
    // there.
    EXPECT_EQ(r.d().s(k_refused), result.error());
    EXPECT_EQ(r.d().s(k_refused_field), "pages");
    EXPECT_TRUE(r.d().b(k_refocus));
    EXPECT_EQ(r.app.state.status, status) << "nothing said behind the dialog";
    EXPECT_EQ(r.count(), 0u);
  }
  PreviewRun r;
  r.open(Json{{"pages", "9999"}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.count(), 1u);
  EXPECT_EQ(r.active().doc->page_count(), 9999u);
}

TEST(NewDocumentPreview, APreviewIsNoDocumentToRecoverAskAboutOrNumber) {
  PreviewRun r;
  r.open();
  r.frame_at(0.0);
  ASSERT_TRUE(r.shown());
  EXPECT_FALSE(r.app.has_unsaved_documents()) << "no \"Save changes?\" at quit";
  // Recovery writes into the fixture's own directory. It answers zero although the session holds a
  // document, since the preview is passed over.
  const auto saved = r.app.run("file.recovery.save", Json{{"dir", (r.f.xdg.path() / "rec").string()}});
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ((*saved)["saved"], 0) << saved->dump();
  EXPECT_EQ(r.app.session.next_untitled_title(), "Untitled-1");
  // A document made beside it takes the first number; the preview then shows the next one.
  dialogs::cancel(r.app);
  // With the preview cancelled, the new document gets number one; had the preview used up a
  // number, the title would be "Untitled-2".
  ASSERT_TRUE(r.app.run("file.new", Json::object()));
  EXPECT_EQ(r.active().title(), "Untitled-1");
}

TEST(NewDocumentPreview, RecentList) {
  PreviewRun r;
  // Opens and confirms without running a frame, so no preview is built and each document comes
  // from "file.new". `more` overrides or adds to the page count.
  const auto created = [&](int pages, Json more = Json::object()) {
    Json fields = Json{{"pages", pages}};
    fields.update(more);
    r.open(fields);
    ASSERT_TRUE(r.ok());
  };
  // Thirteen creations against a list of twelve: the oldest, with one page, drops off the end.
  for (int i = 1; i <= 13; ++i) created(i);
  std::vector<std::uint64_t> pages;
  for (const doc::NewDocument& s : r.app.state.recent_new_documents) pages.push_back(s.pages);
  EXPECT_EQ(pages, (std::vector<std::uint64_t>{13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2})) << "most recent first";
  // The list 13, 12, 11 and so on becomes 5, 13, 12, 11: the old entry for 5 is removed before the
  // new one goes in front, so the length stays 12 and index 2 holds 12.
  created(5);
  EXPECT_EQ(r.app.state.recent_new_documents.size(), 12u);
  EXPECT_EQ(r.app.state.recent_new_documents[0].pages, 5u);
  EXPECT_EQ(r.app.state.recent_new_documents[2].pages, 12u) << "the repeat moved to the front";
  created(2, Json{{"bleed", "3pt"}, {"name", "Named"}});
  const doc::NewDocument& front = r.app.state.recent_new_documents[0];
  // A single bleed value fills all four sides.
  EXPECT_EQ(front.bleed, (std::array<double, 4>{3.0, 3.0, 3.0, 3.0}));
  EXPECT_EQ(front.title, doc::NewDocument{}.title) << "remembered without its title";

  // Written to ui.json and read back identically.
  const std::string text = base::json::to_text(r.app.state);
  const auto back = base::json::read_text<state::UiState>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->recent_new_documents, r.app.state.recent_new_documents);
}

TEST(NewDocumentPreview, TheHostDrawsTheFieldsBuildsThePreviewAndCreatesOnEnter) {
  using namespace ui::testing;
  PreviewRun r;
  // The harness draws in a toolkit of its own while the app comes from `r`. The test never moves
  // the clock, so the preview it finds must be the first one, which needs no wait.
  Harness h;
  const auto frame = [&](std::vector<ui::InputEvent> events = {}) {
    h.frame(std::move(events), [&] { dialogs::show(r.app, h.tk); });
  };
  r.open();
  for (int i = 0; i < 3; ++i) frame();
  ASSERT_TRUE(r.app.dialog);
  const std::optional<std::uint64_t> uid = r.shown();
  ASSERT_TRUE(uid) << "the frame runs the preview after the body";
  EXPECT_EQ(r.d().unit, geom::Unit::picas) << "the body reads bare numbers in the dialog's unit";
  // Enter goes down and up in separate frames, as real input would arrive.
  frame({key("Enter")});
  frame({key_up("Enter")});
  EXPECT_FALSE(r.app.dialog) << r.app.state.status;
  EXPECT_EQ(r.count(), 1u);
  EXPECT_EQ(r.active().uid, *uid) << "the preview in step was taken over";
  EXPECT_FALSE(r.shown());
}

}  // namespace
}  // namespace vt::app_ui::new_document
