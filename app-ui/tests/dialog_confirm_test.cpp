// What OK does in the page, layout, document and output dialogs and in the Unsaved Changes
// question: one table per group over a recording command runner (the commands sent with their
// parameters, the ending, the status line, the reopened dialog's fields), the layout dialogs'
// live preview undone before their command on the real session, and save-then-close with the
// real session and the scripted save dialog.

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app-ui/kit/native_dialogs.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/tests/app_kit.h"
#include "doc/document.h"
#include "engine/command.h"
#include "engine/families.h"
#include "engine/seams.h"
#include "shell/tests/temp_env.h"
#include "ui/tests/harness.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;
using dialogs::confirm;
using dialogs::open_dialog;

// [SECTION] The recording runner

/// Every command the fakes saw, as [id, params]; the ids told to fail, with their error.
struct Recording {
  // A command is appended before its failure is looked up, so a call that was told to fail is in
  // this list too, at the place where it was tried.
  Json calls = Json::array();
  // Keyed by the same id text that goes into `calls`. The transparent comparator lets `answer`
  // search with a string_view without building a string first.
  std::map<std::string, std::string, std::less<>> fail;
  /// "file.save" leaves the document with unsaved changes.
  bool save_keeps_changes = false;
};
// The command functions and `owned_fake` capture nothing, so they reach the recording through this
// one static. It outlives a test; the Recorder constructor resets it whole, while `check` resets
// just the calls and the failures.
Recording& rec() {
  static Recording r;
  return r;
}

// Records first and decides afterwards. The file commands below touch the session only when this
// returns a value, so a command told to fail is seen in the list but leaves the documents as they
// were.
engine::CmdResult answer(std::string_view id, const Json& p, Json result = Json::object()) {
  rec().calls.push_back(Json::array({id, p}));
  if (const auto it = rec().fail.find(id); it != rec().fail.end())
    return std::unexpected(engine::EngineError::message(it->second));
  return result;
}

// Brings both the saved content and the saved revision level with the current ones, so that
// nothing of the document is left unsaved.
void mark_saved(engine::DocState& d) {
  d.saved = d.doc;
  d.saved_revision = d.revision;
}

// The id is a template argument, so one body serves several commands without a capture. A string
// literal cannot be a template argument, which is why the ids below are named arrays with static
// storage.
template <const char* Id>
engine::CmdResult record(engine::Session&, const Json& p) {
  return answer(Id, p);
}

constexpr char k_frame_create[] = "frame.create";
constexpr char k_table_insert[] = "table.insert";
constexpr char k_file_place[] = "file.place";

// Built on the first call and shared by every test that asks for it. The entries hold no state of
// their own: what they do goes into `rec()` or into the session they are given. The file commands
// carry out just enough of their effect for the save-then-close sequence to go on.
const engine::Registry& recording_registry() {
  static const engine::Registry r({
      {.id = "frame.create", .label = "Frame", .params = "{}", .run = record<k_frame_create>, .acts = true},
      {.id = "table.insert", .label = "Table", .params = "{}", .run = record<k_table_insert>, .acts = true},
      {.id = "file.place", .label = "Place", .params = "{}", .run = record<k_file_place>, .acts = true},
      {.id = "file.activate",
       .label = "Activate",
       .params = "{index}",
       .run = [](engine::Session& s, const Json& p) -> engine::CmdResult {
         auto r = answer("file.activate", p);
         // The index is a position in the session's document list, not a view id; a missing one
         // means 0.
         if (r) s.set_active(p.value("index", std::size_t{0}));
         return r;
       },
       .acts = true},
      {.id = "file.close",
       .label = "Close",
       .params = "{index}",
       .run = [](engine::Session& s, const Json& p) -> engine::CmdResult {
         auto r = answer("file.close", p);
         // Closing shifts the later documents down by one, so an index noted before a close may
         // name another document after it.
         if (r) s.close_document(p.value("index", std::size_t{0}));
         return r;
       },
       .acts = true},
      {.id = "file.save",
       .label = "Save",
       .params = "{}",
       .run = [](engine::Session& s, const Json& p) -> engine::CmdResult {
         auto r = answer("file.save", p);
         // Saves whichever document is active, not one named in the parameters. This is why the
         // expected lists have "file.activate" ahead of "file.save".
         if (r && !rec().save_keeps_changes) mark_saved(*s.active());
         return r;
       },
       .acts = true},
      {.id = "file.saveAs",
       .label = "Save As",
       .params = "{path}",
       .run = [](engine::Session& s, const Json& p) -> engine::CmdResult {
         auto r = answer("file.saveAs", p);
         if (r) {
           // The path is taken over as sent, so the expected parameters show exactly the name that
           // the confirm worked out. Nothing is written to disk.
           s.active()->path = p.value("path", "");
           mark_saved(*s.active());
         }
         return r;
       },
       .acts = true},
      {.id = "file.serialize",
       .label = "Serialize",
       .params = "{}",
       .run =
           [](engine::Session&, const Json& p) {
             return answer("file.serialize", p, Json{{"base64", "AAEC"}});
           },
       .acts = true},
  });
  return r;
}

/// A dialog's own confirm as its module would be called: recorded as ["owned <id>", its field
/// "mark"], failing when "owned <id>" is told to.
std::optional<std::expected<Json, std::string>> owned_fake(VellumtroveApp&, const Dialog& d) {
  // For "fileInfo" with the mark "x" the entry is ["owned fileInfo", "x"]; without a mark the
  // second element is null. The prefix keeps these entries apart from real command ids, in `calls`
  // and in `fail` alike.
  auto r = answer("owned " + d.id, d.field_or("mark", Json(nullptr)), Json{{"done", d.id}});
  if (!r) return std::unexpected(r.error().text());
  return std::move(*r);
}

// An app over the recording registry, with the native dialogs replaced by a scripted host. The
// seam callback holds `this`, so a Recorder has to stay where it was built and must not be copied
// or moved.
struct Recorder {
  explicit Recorder(Services services = {})
      : f(recording_registry(), engine::default_seams(), std::move(services), [this](AppSeams& s) {
          s.owned_confirm = owned_fake;
          s.go_to_page = [this](VellumtroveApp&, std::size_t page) { pages_shown.push_back(page); };
        }) {
    // Drops whatever an earlier test in the same process left behind, including
    // `save_keeps_changes`, which `check` does not reset.
    rec() = {};
    // The wake callback belongs to the Dialogs object that the next line replaces. It is taken out
    // first and put back into the new one; otherwise it would be lost with the old object.
    std::function<void()> wake = std::move(app.dialogs.wake);
    // The host shares its record with the test, which queues answers in it beforehand and reads
    // the dialogs shown afterwards.
    app.dialogs = native::Dialogs(std::make_unique<native::ScriptedHost>(host));
    app.dialogs.wake = std::move(wake);
    // Comes after the swap, so the app starts with the scripted host already in place.
    f.start();
  }
  kit::AppFixture f;
  // Bound to the fixture's app, so it must stay declared after `f`.
  VellumtroveApp& app = *f.app;
  std::vector<std::size_t> pages_shown;
  std::shared_ptr<native::ScriptedHost::Record> host = std::make_shared<native::ScriptedHost::Record>();
};

/// One confirmation: the dialog, the commands told to fail, and what must come of it.
struct Row {
  // Used as the scoped trace, so a failed expectation inside `check` names its row.
  std::string name;
  std::string id;
  std::string fields;
  std::string fail;              // a JSON object of command id → error text
  std::string calls;             // the JSON array of [id, params] the runner saw, in order
  const char* error;             // the handler's error; null for success
  // "status line" and "message" both mean that the dialog is open again. With the first, the error
  // is in the app's status and the dialog has no "status" field; with the second, it is in the
  // dialog's own "status" field.
  std::string ending;            // "closed", "status line" or "message"
  const char* reopened;          // JSON pointer checks on the reopened dialog's fields, or null
  const char* status = nullptr;  // the status line afterwards, when it matters
};

// Opens the dialog, confirms it and compares everything the row names. Documents, the active
// document and `save_keeps_changes` carry over from row to row, so the order within a table can
// matter. A failed ASSERT leaves only this function, and the caller's loop goes on with the next
// row.
void check(Recorder& r, const Row& row) {
  SCOPED_TRACE(row.name);
  rec().calls = Json::array();
  rec().fail.clear();
  // Held in a local so that the object outlives the loop over its items.
  const Json fail = Json::parse(row.fail);
  for (const auto& [id, text] : fail.items()) rec().fail[id] = text.get<std::string>();
  // Without this, a message left by the row before could satisfy this row's status check.
  r.app.state.status.clear();
  open_dialog(r.app, row.id, Json::parse(row.fields));
  const auto out = confirm(r.app);
  EXPECT_EQ(rec().calls, Json::parse(row.calls));
  if (row.error) {
    // A success is dumped here to show what came back instead of the error. Returning at this
    // point also keeps the next line from reading an error that is not there.
    ASSERT_FALSE(out) << out->dump();
    EXPECT_EQ(out.error(), row.error);
  } else {
    // The streamed text is evaluated only when the expectation fails, so `error()` is not read on
    // a success.
    EXPECT_TRUE(out) << out.error();
  }
  if (row.status) {
    EXPECT_EQ(r.app.state.status, row.status);
  }
  const std::string& ending = row.ending;
  // Returns early because no dialog is left to look at; a row that ends "closed" therefore gets
  // nothing out of `reopened`.
  if (ending == "closed") {
    EXPECT_FALSE(r.app.dialog) << "stayed open";
    return;
  }
  // Has to be an ASSERT: everything below dereferences the dialog.
  ASSERT_TRUE(r.app.dialog) << "closed";
  EXPECT_EQ(r.app.dialog->id, row.id);
  if (ending == "status line") {
    EXPECT_EQ(r.app.state.status, row.error);
    // Keeps the two open endings distinct: an error shown in the status line must not be repeated
    // inside the dialog.
    EXPECT_FALSE(r.app.dialog->field("status"));
  } else {
    EXPECT_EQ(r.app.dialog->s("status"), row.error);
  }
  const Json reopened = row.reopened ? Json::parse(row.reopened) : Json::object();
  // Keys are JSON pointers such as "/mark". The text "absent" is a marker for a field that must
  // not exist, so it cannot also be used as an expected value.
  for (const auto& [ptr, want] : reopened.items()) {
    const Json::json_pointer at(ptr);
    if (want == "absent")
      EXPECT_FALSE(r.app.dialog->fields.contains(at)) << ptr;
    else
      EXPECT_EQ(r.app.dialog->fields.value(at, Json()), want) << ptr;
  }
}

// [SECTION] Page, layout and document dialogs

TEST(ConfirmPageLayout, EachRowSendsItsCommandAndEndsAsItsTableSays) {
  Recorder r;
  kit::add_document(r.app.session, false);
  // Rectangles are left, top, right, bottom. In the first row the number 6 is 6 pt, so right is 10
  // + 6 = 16, while the text "6" is 6 picas or 72 pt, so bottom is 20.5 + 72 = 92.5. Table counts
  // are cut towards zero and then held to a least value: 3.9 columns give 3, "0" body rows give 1,
  // -2 header rows give 0. The text "1e300" ends at the largest signed 64-bit number, and "many"
  // falls back to 4 columns.
  const Row rows[] = {
      {"frame: numbers are points, a bare typed number is picas", "frameSize",
       R"({"x": 10, "y": 20.5, "width": 6, "height": "6", "spread": 2, "shape": "ellipse", "content": "text"})",
       "{}",
       R"([["frame.create", {"spread": 2, "shape": "ellipse", "content": "text", "rect": [10, 20.5, 16, 92.5]}]])",
       nullptr, "closed", nullptr},
      {"frame: texts as positions are 0, a side that is no measure or missing is 72 pt", "frameSize",
       R"({"x": "30", "width": "wide"})", "{}",
       R"([["frame.create", {"spread": 0, "shape": "", "content": "", "rect": [0, 0, 72, 72]}]])", nullptr,
       "closed", nullptr},
      {"frame: units typed are honoured", "frameSize", R"({"width": "1in", "height": "10pt"})", "{}",
       R"([["frame.create", {"spread": 0, "shape": "", "content": "", "rect": [0, 0, 72, 10]}]])", nullptr,
       "closed", nullptr},
      {"frame: the command's failure closes", "frameSize", "{}", R"({"frame.create": "no room"})",
       R"([["frame.create", {"spread": 0, "shape": "", "content": "", "rect": [0, 0, 72, 72]}]])", "no room",
       "closed", nullptr},
      {"table: the defaults", "insertTable", "{}", "{}",
       R"([["table.insert", {"rows": 4, "cols": 4, "headerRows": 0, "footerRows": 0}]])", nullptr, "closed",
       nullptr},
      {"table: counts raised to their least and truncated", "insertTable",
       R"({"bodyRows": "0", "columns": 3.9, "headerRows": -2, "footerRows": " 2.5 "})", "{}",
       R"([["table.insert", {"rows": 1, "cols": 3, "headerRows": 0, "footerRows": 2}]])", nullptr, "closed",
       nullptr},
      {"table: 1e300 saturates, never overflows a cast; letters take the default", "insertTable",
       R"({"bodyRows": "1e300", "columns": "many", "headerRows": "-1e300", "footerRows": "nan"})", "{}",
       R"([["table.insert", {"rows": 9223372036854775807, "cols": 4, "headerRows": 0, "footerRows": 0}]])",
       nullptr, "closed", nullptr},
      {"table: the command's failure closes", "insertTable", "{}", R"({"table.insert": "no text frame"})",
       R"([["table.insert", {"rows": 4, "cols": 4, "headerRows": 0, "footerRows": 0}]])", "no text frame",
       "closed", nullptr},
  };
  for (const Row& row : rows) check(r, row);
  // Rows whose own confirm reports in the status line and keeps the user's entries.
  for (const char* id : {"fileInfo"}) {
    // One list serves both checks below, since `owned_fake` records its call before it looks
    // whether it should fail.
    const std::string calls = fmt::format(R"([["owned {}", "x"]])", id);
    const std::string fail = fmt::format(R"({{"owned {}": "the gutter is not a measure"}})", id);
    check(r, {"own confirm succeeds", id, R"({"mark": "x"})", "{}", calls, nullptr, "closed", nullptr});
    // The field "a" plays no part in the confirm. Finding it again shows that the reopened dialog
    // holds all that was entered, not just what was sent.
    check(r, {"own confirm fails", id, R"({"mark": "x", "a": 1})", fail, calls, "the gutter is not a measure",
              "status line", R"({"/a": 1, "/mark": "x"})"});
  }
}

// Empties the seam that Recorder fills with `owned_fake`, so confirm has no function to call and
// must answer with an error that names the dialog.
TEST(ConfirmPageLayout, AnOwnConfirmNotLandedAnswersNotBuiltYet) {
  kit::AppFixture f(recording_registry(), [](AppSeams& s) { s.owned_confirm = {}; });
  for (const char* id : {"fileInfo"}) {
    open_dialog(*f.app, id, Json::object());
    const auto r = confirm(*f.app);
    ASSERT_FALSE(r) << id;
    EXPECT_EQ(r.error(), fmt::format("`{}` is not built yet", id));
  }
}

// Runs on the real commands, because the answer depends on how many pages the active document has.
// People type pages from 1, while the seam receives an index from 0.
TEST(ConfirmPageLayout, GoToPageResolvesWhatWasTypedInTheActiveDocument) {
  std::vector<std::size_t> shown;
  kit::AppFixture f(engine::command_registry(), engine::program_seams(), Services{}, [&](AppSeams& s) {
    s.go_to_page = [&](VellumtroveApp&, std::size_t page) { shown.push_back(page); };
  });
  VellumtroveApp& app = *f.app;
  open_dialog(app, "goToPage", Json::object());
  // The page is the default "1" here, so the refusal comes from there being no document and not
  // from a bad entry.
  EXPECT_EQ(confirm(app).error(), "no page \"1\"") << "no document";
  // Twelve pages put the limit between two of the cases: "+12" is the last page, index 11, and
  // "13" is refused.
  ASSERT_TRUE(app.run("file.new", Json{{"preset", "Letter"}, {"pages", 12}}));
  struct Case {
    Json fields;
    // The index counted from 0 that the seam should receive; unset in the cases that expect an
    // error.
    std::optional<std::size_t> page;
    const char* error;
  };
  const Case cases[] = {
      {Json::object(), 0, nullptr},  // the dialog starts at "1"
      {Json{{"page", nullptr}}, std::nullopt, "no page \"null\""},
      {Json{{"page", 3}}, 2, nullptr},
      {Json{{"page", "+12"}}, 11, nullptr},
      {Json{{"page", " 5 "}}, 4, nullptr},
      {Json{{"page", "13"}}, std::nullopt, "no page \"13\""},
      {Json{{"page", "x"}}, std::nullopt, "no page \"x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.dump());
    // Each case must see only its own page, and the failing ones must see none.
    shown.clear();
    // Built by hand so that the page can be taken out again after `make` has filled in the
    // defaults. A page that is missing counts as page 1, whereas a page that is null is refused,
    // and the two cases keep these apart.
    Dialog d = Dialog::make("goToPage", c.fields, dialogs::defaults);
    if (!c.fields.contains("page")) d.fields.erase("page");
    dialogs::open_dialog(app, std::move(d));
    const auto r = confirm(app);
    EXPECT_FALSE(app.dialog) << "closed either way";
    if (c.error) {
      EXPECT_EQ(r.error(), c.error);
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(*r, Json(nullptr));
      EXPECT_EQ(shown, std::vector<std::size_t>{*c.page});
    }
  }
}

// [SECTION] Place PDF

TEST(ConfirmOutput, PlacePdfReadsOnePageAndPlacesItWhereTheImportBegan) {
  // Two documents are needed so that the import can have begun in one that is not active when OK
  // is pressed.
  Recorder r;
  kit::add_document(r.app.session, false);
  kit::add_document(r.app.session, false);
  // The dialog remembers its document by view id, while "file.activate" takes a position. The
  // target row therefore sends this id and expects index 0.
  const std::uint64_t first = r.app.session.documents()[0]->view_id;
  const std::string place =
      R"([["file.place", {"path": "a.pdf", "pdfPage": PAGE, "pdfCrop": "BOX", "loadCursor": true}]])";
  // PAGE stands outside quotes and becomes a JSON number; BOX stands inside them and stays a text.
  // For example, placed("1", "media") expects "pdfPage": 1 and "pdfCrop": "media".
  const auto placed = [&](std::string_view page, std::string_view box = "crop") {
    std::string s = place;
    s.replace(s.find("PAGE"), 4, page);
    s.replace(s.find("BOX"), 3, box);
    return s;
  };
  const char* one_page = "Enter a single page number; one page is placed at a time";
  // In the target row, substr(1) takes the opening bracket off the placed call, so the activation
  // before it and the call itself form one array. The largest accepted page is 2^64 - 1; the
  // number one above it is among the refused entries further down.
  std::vector<Row> rows = {
      {"an absent page is page 1, an empty box the crop box", "pdfImport", R"({"path": "a.pdf", "crop": ""})",
       "{}", placed("1"), nullptr, "closed", nullptr},
      {"a null page is page 1", "pdfImport", R"({"path": "a.pdf", "page": null, "crop": "media"})", "{}",
       placed("1", "media"), nullptr, "closed", nullptr},
      {"a leading plus, blanks around", "pdfImport", R"({"path": "a.pdf", "page": " +3 "})", "{}",
       placed("3"), nullptr, "closed", nullptr},
      {"a stored number", "pdfImport", R"({"path": "a.pdf", "page": 7})", "{}", placed("7"), nullptr,
       "closed", nullptr},
      {"the largest 64-bit page", "pdfImport", R"({"path": "a.pdf", "page": "18446744073709551615"})", "{}",
       placed("18446744073709551615"), nullptr, "closed", nullptr},
      {"into the document that asked, made active first", "pdfImport",
       fmt::format(R"({{"path": "a.pdf", "page": "2", "target": {}}})", first), "{}",
       R"([["file.activate", {"index": 0}], )" + placed("2").substr(1), nullptr, "closed", nullptr},
      {"a target that is no whole number is no target", "pdfImport",
       R"({"path": "a.pdf", "page": "2", "target": 1.5})", "{}", placed("2"), nullptr, "closed", nullptr},
      {"the asking document has closed: nothing placed", "pdfImport",
       R"({"path": "a.pdf", "page": "2", "target": 999999})", "{}", "[]",
       "Import cancelled: the originating document has closed", "closed", nullptr,
       "Import cancelled: the originating document has closed"},
      {"a pending import that has gone", "pdfImport", R"({"page": "2", "async": true})", "{}", "[]",
       "PDF import cancelled: no pending file", "closed", nullptr},
  };
  // Zero in either spelling, signs without a page, ranges, lists, fractions and one past the
  // 64-bit limit all get the same message. The dialog stays open with it, and no command is sent.
  for (const char* typed : {"0", "00", "-1", "2-4", "1,2", "x", "+", "1.5", "18446744073709551616"})
    rows.push_back({fmt::format("page typed as {}", typed), "pdfImport",
                    fmt::format(R"({{"path": "a.pdf", "page": "{}"}})", typed), "{}", "[]", one_page,
                    "message", nullptr});
  for (const Row& row : rows) check(r, row);
}

// Confirms the same fields twice, over the control channel and then directly, to show that the
// limit on paths depends on who asks and not on the dialog.
TEST(ConfirmOutput, AConfirmFromTheControlChannelReachesFilesOnlyWithinItsRoots) {
  kit::AppFixture f(engine::command_registry(), engine::program_seams(), Services{});
  VellumtroveApp& app = *f.app;
  f.start();
  ASSERT_TRUE(app.run("file.new", Json{{"preset", "Letter"}}));
  const Json fields{{"path", "/etc/vt-outside.pdf"}, {"page", "1"}};
  // The fallback here is false and in the check after the confirm it is true, so an answer without
  // "ok" fails the test in both places.
  ASSERT_TRUE(
      f.control("ui.dialog.open", Json{{"id", "pdfImport"}, {"fields", fields}}).get().value("ok", false));
  const Json answer = f.control("ui.dialog.confirm").get();
  EXPECT_FALSE(answer.value("ok", true));
  EXPECT_NE(answer.value("error", "").find("automation path rejected"), std::string::npos) << answer.dump();
  // The same confirm by the person at the window is not confined.
  open_dialog(app, "pdfImport", fields);
  // This confirm has to fail as well; what matters is that its error is not the path rejection.
  const auto direct = confirm(app);
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error().find("automation path rejected"), std::string::npos) << direct.error();
}

// [SECTION] Unsaved changes

struct Unsaved : Recorder {
  using Recorder::Recorder;
  /// A document with unsaved changes, titled `title`, saved at `path` when given; its id.
  std::uint64_t changed(std::optional<std::string> path = std::nullopt, std::string title = "changed") {
    // The new document becomes the active one, which is how the lines below reach it.
    kit::add_document(app.session, true);
    app.session.active()->doc.make_mut().title = std::move(title);
    app.session.active()->path = path;
    // The view id stays with the document while its position changes as others close, so the tests
    // hold on to the id.
    return app.session.active()->view_id;
  }
  bool open(std::uint64_t uid) const { return document_index(app.session, uid).has_value(); }
  // The scripted save dialog's answer is acted on while frames run, not inside confirm. A test can
  // therefore change the session between the confirm and this call.
  void frames(int n = 3) {
    for (int i = 0; i < n; ++i) f.frame();
  }
  // Declared before `env`, which reads its path while being built; the two must keep this order.
  shell::testing::TempDir tmp;
  shell::testing::ScopedEnv env{{"HOME", tmp.path().string()}};
};

TEST(ConfirmUnsaved, EachAnswerClosesSavesOrHandsOverAsItsTableSays) {
  Unsaved u;
  // Takes index 0 and is never asked about. It puts `with_path` at 1 and `other` at 2, so a wrong
  // index would show in the calls.
  kit::add_document(u.app.session, false);
  const std::uint64_t with_path = u.changed((u.tmp.path() / "b.vellumtrove").string());
  const std::uint64_t other = u.changed();
  const auto uid = [](std::uint64_t id, std::string_view more = "") {
    // `more` brings its own leading comma: uid(7, R"(, "discard": true)") gives {"uid": 7,
    // "discard": true}.
    return fmt::format(R"({{"uid": {}{}}})", id, more);
  };
  // The order of the last three rows is needed. The failing save leaves `with_path` open, so the
  // next row can save and close it at index 1. That close moves `other` from 2 to 1, which is the
  // index the Don't Save row expects. The message names a document with a path by its file name,
  // not by its title "changed".
  const std::vector<Row> rows = {
      {"a fraction is no document", "closeDocument", R"({"uid": 2.0})", "{}", "[]", nullptr, "closed",
       nullptr},
      {"a text is no document", "closeDocument", R"({"uid": "2"})", "{}", "[]", nullptr, "closed", nullptr},
      {"a negative number is no document", "closeDocument", R"({"uid": -1})", "{}", "[]", nullptr, "closed",
       nullptr},
      {"a document no longer open", "closeDocument", uid(999999), "{}", "[]", nullptr, "closed", nullptr},
      {"quitting without a document", "closeDocument", R"({"uid": 2.0, "quitting": true})", "{}", "[]",
       "Missing document in quit confirmation", "closed", nullptr},
      {"quitting, but no quit waits on it", "closeDocument", uid(other, R"(, "quitting": true)"), "{}", "[]",
       "Quit confirmation is no longer active", "closed", nullptr},
      {"a save that fails closes nothing and says so", "closeDocument", uid(with_path),
       R"({"file.save": "disk full"})", R"([["file.activate", {"index": 1}], ["file.save", {}]])",
       "disk full", "closed", nullptr, "“b.vellumtrove” stays open: disk full"},
      {"a document with a path is saved there, then closed", "closeDocument", uid(with_path), "{}",
       R"([["file.activate", {"index": 1}], ["file.save", {}], ["file.close", {"index": 1}]])", nullptr,
       "closed", nullptr},
      {"Don't Save closes at once, nothing saved", "closeDocument", uid(other, R"(, "discard": true)"), "{}",
       R"([["file.close", {"index": 1}]])", nullptr, "closed", nullptr},
  };
  for (const Row& row : rows) check(u, row);
  EXPECT_FALSE(u.open(with_path));
  EXPECT_FALSE(u.open(other));
  // The document at index 0 is the one left.
  EXPECT_EQ(u.app.session.documents().size(), 1u);
}

TEST(ConfirmUnsaved, WithoutAPathTheSaveDialogAsksUnderASafeNameThenSavesAndCloses) {
  Unsaved u;
  kit::add_document(u.app.session, false);
  const std::uint64_t b = u.app.session.active()->view_id;
  const std::uint64_t a = u.changed(std::nullopt, "../x/\u0001");
  // Has no extension on purpose: the expected "file.saveAs" path below is this one with
  // ".vellumtrove" added.
  const std::string chosen = (u.tmp.path() / "kept").string();
  // Queued before the confirm, so the answer is ready when the dialog is shown.
  u.host->answers.push_back(native::answer::Paths{{chosen}});
  open_dialog(u.app, "closeDocument", Json{{"uid", a}});
  ASSERT_EQ(confirm(u.app), Json(nullptr)) << "null while the dialog asks";
  // The document is made active before the dialog asks; saving and closing wait for the answer.
  EXPECT_EQ(rec().calls, Json::parse(R"([["file.activate", {"index": 1}]])"));
  // The list changes before the answer: the document moves up and is found again by its id.
  ASSERT_TRUE(u.app.run("file.close", Json{{"index", 0}}));
  EXPECT_FALSE(u.open(b));
  // Leaves out the activation and the close that the test ran itself, so the list below holds just
  // what the answer set off.
  rec().calls = Json::array();
  u.frames();
  ASSERT_EQ(u.host->shown.size(), 1u);
  const std::string name = std::get<native::FileDialog>(u.host->shown[0]).file_name.value_or("");
  // The stored title would climb out of the folder and carry a control character.
  EXPECT_TRUE(name.ends_with(".vellumtrove")) << name;
  // Equal only when the name has no folder part.
  EXPECT_EQ(std::filesystem::path(name).filename().string(), name) << name;
  EXPECT_FALSE(name.starts_with('.')) << name;
  // The cast matters where char is signed: the bytes of a non-ASCII letter would be negative there
  // and would wrongly count as control characters.
  EXPECT_TRUE(std::ranges::none_of(name, [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
      << name;
  EXPECT_EQ(rec().calls, Json::parse(fmt::format(R"([["file.saveAs", {{"path": "{}.vellumtrove"}}],
                                                        ["file.close", {{"index": 0}}]])",
                                                 chosen)));
  EXPECT_FALSE(u.open(a));
}

TEST(ConfirmUnsaved, ACancelledSaveADocumentClosedMeanwhileOrStillChangedClosesNothingAndSaysWhy) {
  Unsaved u;
  const std::uint64_t a = u.changed(std::nullopt, "Report");
  // The save dialog cancelled.
  u.host->answers.push_back(native::answer::Cancelled{});
  open_dialog(u.app, "closeDocument", Json{{"uid", a}});
  // Showing the save dialog already counts as success. What becomes of the save is known only
  // later, so it is told in the status line and not by this result.
  ASSERT_TRUE(confirm(u.app));
  u.frames();
  EXPECT_TRUE(u.open(a));
  EXPECT_EQ(u.app.state.status, "“Report” stays open: the save was cancelled");

  // The document closed while the dialog was up.
  u.host->answers.push_back(native::answer::Paths{{(u.tmp.path() / "gone").string()}});
  open_dialog(u.app, "closeDocument", Json{{"uid", a}});
  ASSERT_TRUE(confirm(u.app));
  // Closed after the confirm and before any frame, so the answer arrives for a view id that is no
  // longer in the list.
  ASSERT_TRUE(u.app.run("file.close", Json{{"index", 0}}));
  rec().calls = Json::array();
  u.frames();
  EXPECT_EQ(rec().calls, Json::array()) << "nothing saved or closed";
  EXPECT_EQ(u.app.state.status, "Cancelled: the document the dialog was for has closed");

  // A save that leaves changes behind.
  const std::uint64_t c = u.changed((u.tmp.path() / "c.vellumtrove").string());
  // "file.save" now reports success but leaves the document changed. The confirm must look at the
  // document itself before closing it; relying on the command's success would lose the changes.
  rec().save_keeps_changes = true;
  open_dialog(u.app, "closeDocument", Json{{"uid", c}});
  ASSERT_TRUE(confirm(u.app));
  EXPECT_TRUE(u.open(c));
  EXPECT_EQ(u.app.state.status, "“c.vellumtrove” stays open: it still has unsaved changes");
}

TEST(ConfirmUnsaved, AHostWithDownloadsTakesTheDocumentThenItCloses) {
  // Shared, because the callback is moved into the app's services while the test still needs to
  // read the list.
  auto downloads = std::make_shared<std::vector<std::string>>();
  Services services;
  services.download = [downloads](const std::string& name, const std::vector<std::byte>&) {
    downloads->push_back(name);
  };
  Unsaved u(std::move(services));
  const std::uint64_t a = u.changed(std::nullopt, "a/b");
  open_dialog(u.app, "closeDocument", Json{{"uid", a}});
  ASSERT_TRUE(confirm(u.app));
  // The slash in the title becomes an underscore, so "a/b" gives one plain file name and not a
  // folder with a file in it.
  EXPECT_EQ(*downloads, std::vector<std::string>{"a_b.vellumtrove"});
  // No frames are run first: with a download the whole sequence is over when confirm returns. The
  // content is serialized for the download before "file.saveAs" gives the document its name and
  // marks it saved.
  EXPECT_EQ(rec().calls, Json::parse(R"([["file.activate", {"index": 0}], ["file.serialize", {}],
                                         ["file.saveAs", {"path": "a_b.vellumtrove"}], ["file.close", {"index": 0}]])"));
  EXPECT_FALSE(u.open(a));
  EXPECT_TRUE(u.host->shown.empty()) << "no save dialog";
}

TEST(ConfirmUnsaved, SaveInTheQuitQuestionSavesAndTheWindowCloses) {
  Unsaved u;
  const std::uint64_t a = u.changed((u.tmp.path() / "a.vellumtrove").string());
  u.app.request_quit();
  // The quit question comes up while frames run, not inside `request_quit`.
  u.frames(2);
  ASSERT_TRUE(u.app.dialog);
  ASSERT_EQ(u.app.dialog->id, "closeDocument");
  EXPECT_EQ(u.app.dialog->fields.value("uid", Json()), a);
  // Save is OK as the question opens: it saves, it does not let the changes go.
  rec().calls = Json::array();
  ASSERT_TRUE(confirm(u.app));
  // Unlike the plain question, no "file.close" follows the save: the document is left to the quit,
  // which closes the window in the frames below.
  EXPECT_EQ(rec().calls, Json::parse(R"([["file.activate", {"index": 0}], ["file.save", {}]])"));
  u.frames();
  EXPECT_TRUE(u.f.tk.window().closed) << "saved, the quit goes on";
}

TEST(ConfirmUnsaved, TheQuestionsKeysInItsWindowSaveAndCloseOrLeaveEverythingOpen) {
  Unsaved u;
  // A harness of its own, apart from the fixture's toolkit, draws just the app's dialog and feeds
  // it keys, so the keys go through the dialog's real handling and not through a direct confirm.
  ui::testing::Harness h;
  const auto frame = [&](std::vector<ui::InputEvent> events = {}) {
    h.frame(std::move(events), [&] { dialogs::show(u.app, h.tk); });
  };
  // Press and release go in separate frames, as two events one after the other.
  const auto press = [&](const char* key) {
    frame({ui::testing::key(key)});
    frame({ui::testing::key_up(key)});
  };
  const std::uint64_t a = u.changed((u.tmp.path() / "a.vellumtrove").string());
  u.app.session.set_active(0);
  // Escape cancels: nothing runs, the document stays as it was.
  open_dialog(u.app, "closeDocument", Json{{"uid", a}, {"title", "a.vellumtrove"}, {"discard", false}});
  // Lets the dialog be drawn for a few frames before a key is sent to it.
  for (int i = 0; i < 3; ++i) frame();
  // Emptied after the dialog has been drawn, so the empty list expected below covers the key press
  // alone.
  rec().calls = Json::array();
  press("Escape");
  EXPECT_FALSE(u.app.dialog);
  EXPECT_EQ(rec().calls, Json::array());
  EXPECT_TRUE(u.open(a));
  // Enter is Save: saved to its path, then closed.
  open_dialog(u.app, "closeDocument", Json{{"uid", a}, {"title", "a.vellumtrove"}, {"discard", false}});
  for (int i = 0; i < 3; ++i) frame();
  // Gives the same three calls as a direct confirm of a document with a path, which shows that
  // Enter is tied to Save and not to Don't Save.
  press("Enter");
  EXPECT_FALSE(u.app.dialog);
  EXPECT_EQ(
      rec().calls,
      Json::parse(R"([["file.activate", {"index": 0}], ["file.save", {}], ["file.close", {"index": 0}]])"));
  EXPECT_FALSE(u.open(a));
}

}  // namespace
}  // namespace vt::app_ui
