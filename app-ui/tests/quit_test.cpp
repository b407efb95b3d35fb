// The quit sequence over frames on the Null toolkit: the veto, asking document by document with
// approvals by revision, saving with and without a path, cancelling, the forced quit, a close
// deferred during injected input, and the final close bounded by the documents open.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app-ui/tests/app_kit.h"
#include "engine/command.h"
#include "shell/tests/temp_env.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;

struct QuitLog {
  std::vector<std::string> calls;
  /// "file.close" answers success without removing anything.
  bool close_keeps = false;
};
// The command handlers receive just a session and parameters, so the log has to be reachable
// without them. Being static it outlives a test, and QuitFixture empties it.
QuitLog& quit_log() {
  static QuitLog log;
  return log;
}

engine::CmdResult activate(engine::Session& s, const Json& p) {
  quit_log().calls.push_back(fmt::format("activate {}", p.value("index", 0)));
  s.set_active(p.value("index", std::size_t{0}));
  return Json::object();
}

// Logs before deciding, so an attempt shows up even when close_keeps leaves the document open.
// Indexes shift down after a real close, which is why closing two documents reads "close 0" twice.
engine::CmdResult close(engine::Session& s, const Json& p) {
  quit_log().calls.push_back(fmt::format("close {}", p.value("index", 0)));
  if (!quit_log().close_keeps) s.close_document(p.value("index", std::size_t{0}));
  return Json::object();
}

// Sets the saved content and the saved revision together, so that the document stops counting as
// dirty.
void mark_saved(engine::DocState& d) {
  d.saved = d.doc;
  d.saved_revision = d.revision;
}

// Fails without a path, as the quit sequence must then go through the save dialog and
// "file.saveAs" instead. The attempt is logged either way.
engine::CmdResult save(engine::Session& s, const Json&) {
  quit_log().calls.push_back("save");
  if (!s.active()->path) return std::unexpected(engine::EngineError::message("no path"));
  mark_saved(*s.active());
  return Json::object();
}

engine::CmdResult save_as(engine::Session& s, const Json& p) {
  quit_log().calls.push_back("saveAs " + p.value("path", ""));
  s.active()->path = p.value("path", "");
  mark_saved(*s.active());
  return Json::object();
}

// Goes through session.edit, so the document's revision moves on. Writing the title directly would
// not disturb an approval tied to a revision.
engine::CmdResult retitle(engine::Session& session, const Json& params) {
  return session.edit([&](doc::Document& d, doc::Selection&) -> engine::CmdResult {
    d.title = params.value("title", "");
    return Json::object();
  });
}

const engine::Registry& quit_registry() {
  static const engine::Registry r({
      {.id = "file.activate", .label = "Activate", .params = "{index}", .run = activate, .acts = true},
      {.id = "file.close", .label = "Close", .params = "{index}", .run = close, .acts = true},
      {.id = "file.save", .label = "Save", .params = "{}", .run = save, .acts = true},
      {.id = "file.saveAs", .label = "Save As", .params = "{path}", .run = save_as, .acts = true},
      {.id = "t.retitle", .label = "Retitle", .params = "{title}", .run = retitle, .acts = true, .edits = true},
  });
  return r;
}

struct QuitFixture {
  QuitFixture() {
    // Clears what an earlier test logged and puts close_keeps back to false.
    quit_log() = {};
    std::filesystem::create_directories(home);
    // Replacing the dialogs would drop the wake function set up with the app, so it is taken out
    // first and put back on the new object.
    std::function<void()> wake = std::move(app.dialogs.wake);
    app.dialogs = native::Dialogs(std::make_unique<native::ScriptedHost>(host));
    app.dialogs.wake = std::move(wake);
    f.start();
  }
  /// Adds a document with unsaved changes (saved at `path` when given); returns its id.
  std::uint64_t unsaved(std::optional<std::string> path = std::nullopt) {
    // The path is set on the active document, which relies on the new document having just become
    // active.
    kit::add_document(app.session, true);
    app.session.active()->path = path;
    return app.session.active()->view_id;
  }
  std::optional<std::uint64_t> active() const {
    return app.session.active() ? std::optional(app.session.active()->view_id) : std::nullopt;
  }
  /// The close-document dialog's document, none when it is not open in its quitting form.
  std::optional<std::uint64_t> asked_about() const {
    // The dialog id alone is not enough: the same dialog can be open without its quitting field,
    // and that does not count as a question from the quit sequence.
    if (!app.dialog || app.dialog->id != "closeDocument" || app.dialog->fields.value("quitting", false) != true)
      return std::nullopt;
    return app.dialog->fields["uid"].get<std::uint64_t>();
  }
  void close_button() {
    // The request is only a flag on the window until a frame handles it, so one frame follows.
    f.tk.window().close_requested = true;
    f.frame();
  }

  // Members are built in this order, and it matters: HOME has to point into the temporary
  // directory before the app fixture is built, and the app reference needs the fixture.
  // Destruction runs backwards, so the app goes before its directory.
  shell::testing::TempDir tmp;
  std::filesystem::path home = tmp.path() / "home";
  shell::testing::ScopedEnv env{{"HOME", home.string()}};
  std::shared_ptr<native::ScriptedHost::Record> host = std::make_shared<native::ScriptedHost::Record>();
  kit::AppFixture f{quit_registry(), std::function<void(AppSeams&)>{}};
  VellumtroveApp& app = *f.app;
};

}  // namespace

TEST(Quit, NothingUnsavedClosesAtOnce) {
  QuitFixture q;
  kit::add_document(q.app.session, false);
  q.app.request_quit();
  q.f.frame();
  EXPECT_TRUE(q.f.tk.window().closed);
  EXPECT_FALSE(q.app.quit);
}

TEST(Quit, AsksDocumentByDocumentAndCancelReturns) {
  QuitFixture q;
  const std::uint64_t a = q.unsaved();
  const std::uint64_t b = q.unsaved();
  kit::add_document(q.app.session, false);
  const std::uint64_t clean = *q.active();

  // Drops the commands sent during start-up, as the list below is compared whole.
  q.f.tk.clear_sent();
  q.close_button();
  EXPECT_FALSE(q.f.tk.window().closed) << "vetoed";
  // The order is part of the check: the close is cancelled first, then the window is shown,
  // restored and focused so that the question can be seen.
  const std::vector<ui::WindowCommand> veto = {ui::window_command::CancelClose{}, ui::window_command::Visible{true},
                                               ui::window_command::Minimized{false}, ui::window_command::Focus{}};
  EXPECT_EQ(q.f.tk.sent(), veto);
  ASSERT_TRUE(q.app.quit);
  // The clean document was active when the close came in. It is remembered because asking makes
  // other documents active.
  EXPECT_EQ(q.app.quit->return_to, clean);
  // The first unsaved document in session order, made active.
  EXPECT_EQ(q.asked_about(), a);
  EXPECT_EQ(q.active(), a);
  EXPECT_EQ(q.app.dialog->fields["title"], "changed");
  q.f.frame();
  EXPECT_EQ(q.asked_about(), a) << "waits for the answer";

  // An answer counts only for the document being asked about. Here that is a, so an answer for b
  // is refused and a still waits. The flag true means closing without saving, false means saving
  // first.
  EXPECT_EQ(q.app.confirm_quit_document(b, true).error(), "Quit confirmation is no longer active");
  ASSERT_TRUE(q.app.confirm_quit_document(a, true));
  q.app.dialog.reset();  // the dialog host closes it on confirming
  q.f.frame();
  EXPECT_EQ(q.asked_about(), b);
  EXPECT_EQ(q.active(), b);

  // Cancel on the second: back to the document active at the start, everything still open.
  dialogs::cancel(q.app);
  q.f.frame();
  EXPECT_FALSE(q.app.quit);
  EXPECT_EQ(q.active(), clean);
  EXPECT_EQ(q.app.session.documents().size(), 3u);
  EXPECT_FALSE(q.f.tk.window().closed);
  // After a cancel there is no sequence left, so a late answer gets the same error.
  EXPECT_EQ(q.app.confirm_quit_document(b, true).error(), "Quit confirmation is no longer active");
}

TEST(Quit, SaveOneDiscardOneThenClose) {
  QuitFixture q;
  const std::string path = (q.tmp.path() / "a.vellumtrove").string();
  const std::uint64_t a = q.unsaved(path);
  const std::uint64_t b = q.unsaved();
  q.close_button();
  ASSERT_EQ(q.asked_about(), a);
  // With a path the save finishes within this call, so the document is already clean before the
  // next frame.
  ASSERT_TRUE(q.app.confirm_quit_document(a, false)) << "saved to its path";
  q.app.dialog.reset();
  EXPECT_FALSE(q.app.session.documents()[0]->is_dirty());
  q.f.frame();
  ASSERT_EQ(q.asked_about(), b);
  ASSERT_TRUE(q.app.confirm_quit_document(b, true));
  q.app.dialog.reset();
  q.f.frame();
  EXPECT_TRUE(q.f.tk.window().closed) << "nothing left to ask: the window closes";
  // The exit hook finishes the confirmed quit: every document closed through the engine.
  ASSERT_TRUE(q.app.finish_confirmed_quit());
  EXPECT_TRUE(q.app.session.documents().empty());
  EXPECT_FALSE(q.app.quit);
  // Asking about a activates index 0, and saving activates it again before "save". Asking about b
  // activates index 1, and discarding it logs nothing. Both closes then name index 0, because b
  // moves down once a is gone.
  EXPECT_EQ(quit_log().calls, (std::vector<std::string>{"activate 0", "activate 0", "save", "activate 1", "close 0", "close 0"}));
}

TEST(Quit, AnEditAfterDontSaveAsksAgain) {
  QuitFixture q;
  const std::uint64_t a = q.unsaved();
  const std::uint64_t b = q.unsaved();
  q.close_button();
  ASSERT_TRUE(q.app.confirm_quit_document(a, true));
  q.app.dialog.reset();
  q.f.frame();
  ASSERT_EQ(q.asked_about(), b);
  // A changes while B is asked about (a control request, say).
  q.app.session.set_active(0);
  // The edit works on the active document, so a is made active around it and b again before b is
  // answered.
  ASSERT_TRUE(q.app.run("t.retitle", Json{{"title", "changed again"}}));
  q.app.session.set_active(1);
  ASSERT_TRUE(q.app.confirm_quit_document(b, true));
  q.app.dialog.reset();
  q.f.frame();
  // The approval of a was recorded for the revision it had then. The retitle gave it a newer one,
  // so a counts as unanswered again although b has just been settled.
  EXPECT_EQ(q.asked_about(), a) << "its approval was for an older revision";
  EXPECT_FALSE(q.f.tk.window().closed);
}

TEST(Quit, SaveWithoutAPathGoesThroughTheSaveDialog) {
  QuitFixture q;
  const std::uint64_t a = q.unsaved();
  const std::uint64_t b = q.unsaved();

  // Cancelling the save dialog cancels the quit in the frame after.
  q.host->answers.push_back(native::answer::Cancelled{});
  q.close_button();
  ASSERT_EQ(q.asked_about(), a);
  ASSERT_TRUE(q.app.confirm_quit_document(a, false));
  q.app.dialog.reset();
  // The answer is accepted but the file does not exist yet, so the sequence notes which document
  // it is waiting for.
  EXPECT_EQ(q.app.quit->saving, a);
  // The scripted answer takes effect over later frames and not inside the confirm call.
  for (int i = 0; i < 3; ++i) q.f.frame();
  EXPECT_FALSE(q.app.quit);
  ASSERT_EQ(q.host->shown.size(), 1u);
  // The suggested name is the document's title "changed" plus the extension.
  EXPECT_EQ(std::get<native::FileDialog>(q.host->shown[0]).file_name, "changed.vellumtrove");

  // Choosing a place saves it there and goes on with the next document.
  const std::string chosen = (q.tmp.path() / "kept").string();
  // The scripted answer is queued before the dialog is shown, so it is there when the dialog asks
  // for it.
  q.host->answers.push_back(native::answer::Paths{{chosen}});
  q.close_button();
  ASSERT_EQ(q.asked_about(), a);
  ASSERT_TRUE(q.app.confirm_quit_document(a, false));
  q.app.dialog.reset();
  // Stops as soon as b is asked about and gives up after three frames, so a stuck sequence fails
  // the test instead of hanging it.
  for (int i = 0; i < 3 && q.asked_about() != b; ++i) q.f.frame();
  EXPECT_EQ(q.asked_about(), b);
  EXPECT_EQ(quit_log().calls.back(), "activate 1");
  // The chosen name "kept" has no extension, and the save goes to "kept.vellumtrove".
  EXPECT_NE(std::find(quit_log().calls.begin(), quit_log().calls.end(), "saveAs " + chosen + ".vellumtrove"),
            quit_log().calls.end());
  EXPECT_FALSE(q.app.session.documents()[0]->is_dirty());
}

TEST(Quit, ForcedQuitAsksNothing) {
  QuitFixture q;
  q.unsaved();
  auto answer = q.f.control("app.quit");
  // A wait of zero seconds means the answer must already be there, before the frame that closes
  // the window.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  q.f.frame();
  EXPECT_TRUE(q.f.tk.window().closed);
  EXPECT_FALSE(q.app.quit);
  EXPECT_FALSE(q.app.dialog);
}

TEST(Quit, CloseDuringInjectedInputIsDeferred) {
  QuitFixture q;
  q.unsaved();
  // A queued injected event is what makes the app count as replaying input when the close arrives.
  q.app.injected_events.push_back(ui::event::Text{"x"});
  q.close_button();
  EXPECT_TRUE(q.app.close_deferred);
  EXPECT_FALSE(q.app.quit) << "nothing asked while the input is replayed";
  EXPECT_FALSE(q.f.tk.window().closed);
  // Leaves a few frames for the replay to drain, and ends early once the questions have started.
  for (int i = 0; i < 4 && !q.app.quit; ++i) q.f.frame();
  EXPECT_FALSE(q.app.close_deferred);
  ASSERT_TRUE(q.app.quit) << "the deferred close starts the questions once idle";
  EXPECT_TRUE(q.asked_about());
  EXPECT_FALSE(q.f.tk.window().closed);
}

TEST(Quit, FinishIsBoundedByTheDocumentsOpen) {
  QuitFixture q;
  kit::add_document(q.app.session, false);
  kit::add_document(q.app.session, false);
  quit_log().close_keeps = true;
  // Starts a sequence by hand, so the final step can be called without going through the
  // questions.
  q.app.quit.emplace();
  const auto r = q.app.finish_confirmed_quit();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "2 of 2 documents stayed open after closing them");
  // Two documents give two attempts. Both name index 0, because the first document is still there
  // after the first attempt; without a bound on the attempts this would go on for ever.
  EXPECT_EQ(quit_log().calls, (std::vector<std::string>{"close 0", "close 0"}));

  // Through the frame: the error on the status line, the sequence cancelled, the window kept.
  q.close_button();
  EXPECT_FALSE(q.f.tk.window().closed);
  EXPECT_FALSE(q.app.quit);
  // Neither document has unsaved changes, so the frame goes straight to the final closing and
  // meets the same error.
  EXPECT_EQ(q.app.state.status, "2 of 2 documents stayed open after closing them");

  // Nothing to finish while something is still to be asked.
  quit_log().close_keeps = false;
  quit_log().calls.clear();
  q.app.quit.emplace();
  q.unsaved();
  // Success here does not mean that everything closed: the unsaved document still has to be asked
  // about, so nothing is closed and the sequence stays open.
  EXPECT_TRUE(q.app.finish_confirmed_quit());
  EXPECT_TRUE(quit_log().calls.empty());
  EXPECT_TRUE(q.app.quit);
}

}  // namespace vt::app_ui
