// The open-document inbox: events in arrival order, the paths opened once the object is ready,
// quit through the quit sequence, and what is left for a relaunch after the event loop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app-ui/app/app.h"
#include "engine/families.h"
#include "engine/session.h"
#include "shell/apple_events.h"
#include "shell/services.h"
#include "ui/null_toolkit.h"

namespace vt::shell::apple_events {
namespace {

// The constructor replaces the open_file seam with a recorder, so a test sees which paths the
// application opens, and in what order, without those files having to exist.
struct InboxFixture {
  InboxFixture() {
    app.seams.open_file = [this](app_ui::VellumtroveApp&, ui::Context&, const std::string& path) {
      opened.push_back(path);
    };
  }
  /// A frame as the shell runs it: the inbox polled on the first pass, before the layout.
  std::vector<std::string> frame(Inbox& inbox) {
    tk.begin_frame();
    app.raw_input_hook(tk, tk.raw());
    app.logic(tk);
    // Polling comes after logic, so whatever an event asks of logic is acted on one frame later;
    // the quit test counts on this.
    std::vector<std::string> paths = poll(inbox, app);
    ui::Area root{tk, ui::Rect{{0.0f, 0.0f}, tk.viewport().inner_size}};
    app.ui(root);
    tk.end_frame();
    return paths;
  }

  ui::NullToolkit tk;
  app_ui::VellumtroveApp app{engine::command_registry(), engine::default_seams(), host_services()};
  std::vector<std::string> opened;
};

TEST(AppleEvents, DocumentsAskedAtLaunchOpenOnTheThirdFrameInOrder) {
  AppleEvents events = AppleEvents::install();
  events.inbox()->deliver(Open{{"/in/a.vellumtrove", "/in/b.idml"}});  // before the window exists
  InboxFixture f;
  const std::shared_ptr<Inbox> inbox = events.connect(f.tk);
  // Clears the requests counted so far, so that the count of 1 below belongs to the single deliver
  // that follows.
  f.tk.scheduler().reset_counts();
  inbox->deliver(Open{{"/in/c.indd"}});
  EXPECT_EQ(f.tk.scheduler().request_count(), 1u) << "an event wakes the interface";

  EXPECT_EQ(f.frame(*inbox), (std::vector<std::string>{"/in/a.vellumtrove", "/in/b.idml", "/in/c.indd"}));
  EXPECT_TRUE(f.opened.empty());
  // The first poll emptied the inbox and handed its three paths to the application, which holds
  // them until the third frame opens them.
  EXPECT_TRUE(f.frame(*inbox).empty());
  EXPECT_TRUE(f.opened.empty()) << "the object is not ready before its second frame ends";
  f.frame(*inbox);
  EXPECT_EQ(f.opened, (std::vector<std::string>{"/in/a.vellumtrove", "/in/b.idml", "/in/c.indd"}));
}

TEST(AppleEvents, QuitRunsTheQuitSequence) {
  for (const bool unsaved : {false, true}) {
    SCOPED_TRACE(unsaved ? "unsaved document" : "nothing unsaved");
    InboxFixture f;
    engine::DocState doc{doc::Document()};
    // Editing the title is enough to make the document count as unsaved.
    if (unsaved) doc.doc.make_mut().title = "changed";
    f.app.session.add_document(std::move(doc));
    Inbox inbox;
    // Two frames make the object ready, so the Quit is not held back by start-up.
    f.frame(inbox);
    f.frame(inbox);
    inbox.deliver(Quit{});
    EXPECT_TRUE(f.frame(inbox).empty());
    EXPECT_FALSE(f.tk.window().closed) << "the close comes through the next frame's logic";
    f.frame(inbox);
    // With false the window is closed and no quit is pending; with true it stays open and the quit
    // waits for the answer.
    EXPECT_EQ(f.tk.window().closed, !unsaved);
    EXPECT_EQ(f.app.quit.has_value(), unsaved);
    if (unsaved) {
      // ASSERT leaves the test here when no dialog is open, before the lines below dereference it.
      ASSERT_TRUE(f.app.dialog) << "the quit sequence asks about the document";
      EXPECT_EQ(f.app.dialog->id, "closeDocument");
      EXPECT_EQ(f.app.dialog->fields.value("quitting", false), true);
    }
  }
}

TEST(AppleEvents, QueuedKeepsTheOpenPathsInOrder) {
  AppleEvents events = AppleEvents::install();
  events.inbox()->deliver(Open{{"/a"}});
  events.inbox()->deliver(Quit{});
  events.inbox()->deliver(Open{{"/b", "/c"}});
  // The Quit between the two Opens adds no path, and the call drains the queue, so a second one
  // returns nothing.
  EXPECT_EQ(events.queued(), (std::vector<std::string>{"/a", "/b", "/c"}));
  EXPECT_TRUE(events.queued().empty());
}

}  // namespace
}  // namespace vt::shell::apple_events
