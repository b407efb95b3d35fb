// Opening, placing and dropping files: the routes of dropped and delivered files by content and
// name, the alerts and warnings, the PDF page choice and the import target, over stand-ins of the
// file commands that record what they were given.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app-ui/kit/file_dialogs.h"
#include "base/tests/tool_run.h"
#include "app-ui/tests/app_kit.h"
#include "doc/new_document.h"
#include "doc/styles.h"
#include "engine/cmd/file/bytes.h"
#include "engine/families.h"
#include "idml/package_basics.h"
#include "idml/tests/kit/package_kit.h"
#include "indd/tests/kit/text_story.h"
#include "tools/layout.h"
#include "engine/command.h"
#include "pdfread/tests/pdf_fixtures.h"
#include "shell/tests/temp_env.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;
using Json = base::json::Value;

// The record shared by the fake commands and the tests. A test sets failing and result before it
// calls the app, then reads calls to see which commands the app chose and with what parameters.
struct FileLog {
  // Id and parameters in the order run. A call is written down before the failing check, so a
  // command that fails is found here too.
  std::vector<std::pair<std::string, Json>> calls;
  /// Ids that fail with "{id} failed", and the result the others give.
  std::vector<std::string> failing;
  // One value answers whichever command succeeds, so a test shapes it for the command it cares
  // about: a "warnings" array for an opening, style names for a listing.
  Json result = Json::object();
};
// The fakes are plain functions with nothing captured, so the log has to be reachable from
// anywhere. It lives as long as the process and would carry calls from one test to the next if the
// FilesFixture constructor did not empty it.
FileLog& file_log() {
  static FileLog log;
  return log;
}

// The id is a template argument, so each command gets a function of its own that knows its name.
// Such an argument has to point at an object with static storage, which a string literal cannot
// be; hence the named arrays below.
template <const char* Id>
engine::CmdResult fake(engine::Session& session, const Json& params) {
  file_log().calls.emplace_back(Id, params);
  // The list holds std::string, so the id is compared by its text and not by its address.
  if (std::ranges::find(file_log().failing, Id) != file_log().failing.end())
    return std::unexpected(engine::EngineError::message(fmt::format("{} failed", Id)));
  // The one fake with an effect: switching documents has to be real for whatever the app does next
  // with the active one. A missing index means the first document, and an activation listed as
  // failing has already returned above.
  if (std::string_view(Id) == "file.activate") session.set_active(params.value("index", std::size_t{0}));
  return file_log().result;
}

constexpr char k_open[] = "file.open";
constexpr char k_open_bytes[] = "file.openBytes";
constexpr char k_place[] = "file.place";
constexpr char k_swatches[] = "swatch.load";
constexpr char k_activate[] = "file.activate";
constexpr char k_styles[] = "style.load";
constexpr char k_style_list[] = "style.load.list";

const engine::Registry& file_registry() {
  // Built on the first call and kept for the whole run, so the reference given to a fixture stays
  // valid however many fixtures come and go.
  static const engine::Registry r({
      {.id = k_open, .label = "Open", .params = "{path}", .run = fake<k_open>, .acts = true},
      {.id = k_open_bytes, .label = "Open", .params = "{name, base64}", .run = fake<k_open_bytes>, .acts = true},
      {.id = k_place, .label = "Place", .params = "{path?, name?, base64?, loadCursor?, spread?, x?, y?, page?, pdfPage?, pdfCrop?}",
       .run = fake<k_place>, .acts = true},
      {.id = k_swatches, .label = "Load Swatches", .params = "{path?, base64?}", .run = fake<k_swatches>, .acts = true},
      {.id = k_activate, .label = "Activate", .params = "{index}", .run = fake<k_activate>, .acts = true},
      {.id = k_styles, .label = "Load Styles", .params = "{path?, name?, base64?, paragraph?, character?}",
       .run = fake<k_styles>, .acts = true},
      {.id = k_style_list, .label = "List Styles", .params = "{path}", .run = fake<k_style_list>},
  });
  return r;
}

/// The first bytes of an IDML package: a ZIP whose first entry is the stored media type.
std::string idml_bytes() {
  std::string b = "PK\x03\x04";
  // The lengths matter: 4 bytes of signature and 24 zeros reach offset 28, and the two below reach
  // 30, where a ZIP local header ends and the entry's name begins. The zeros also cover the method
  // field, where 0 means stored.
  b.append(24, '\0');
  b.append(2, '\0');  // no extra field
  b += "mimetype";
  b += "application/vnd.adobe.indesign-idml-package";
  return b;
}

/// A PDF of `pages` empty pages.
std::string pdf_bytes(int pages) {
  // Objects are numbered in the order they are added: the catalog is 1, the page tree 2 and the
  // pages start at 3. The references are written out by hand, so adding an object in between would
  // break them.
  test_pdf::Builder b;
  b.add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // For two pages this gives "3 0 R 4 0 R ", matching the objects the last loop adds.
  for (int i = 0; i < pages; ++i) kids += fmt::format("{} 0 R ", 3 + i);
  b.add(fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages));
  for (int i = 0; i < pages; ++i) b.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  return b.build(1);
}

std::vector<std::byte> as_bytes(std::string_view s) {
  // The size comes from the view and not from a terminator, so zero bytes inside a package or a
  // PDF are kept.
  std::vector<std::byte> out(s.size());
  std::memcpy(out.data(), s.data(), s.size());
  return out;
}

// An app over the fake commands, with a home folder of its own. Tests that need the real commands
// build kit::AppFixture directly and leave the log alone.
struct FilesFixture {
  explicit FilesFixture(Services services = {}) : f(file_registry(), engine::default_seams(), std::move(services)) {
    // Runs after the app is built, so calls made while building it would not count. The log is
    // shared, so a second fixture in the same test also wipes what the first one recorded.
    file_log() = {};
    fs::create_directories(home);
  }
  /// The ids run, in order, from the first call on.
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const auto& [id, params] : file_log().calls) out.push_back(id);
    return out;
  }
  // Searches from the back, so a repeated command gives its newest parameters. The reference
  // points into the log: read it before another command runs or the log is cleared. When the id is
  // not there the test is marked failed and a null value comes back, static so that the reference
  // stays valid.
  const Json& last(std::string_view id) const {
    for (auto it = file_log().calls.rbegin(); it != file_log().calls.rend(); ++it)
      if (it->first == id) return it->second;
    static const Json none;
    ADD_FAILURE() << id << " never ran";
    return none;
  }
  fs::path write(const std::string& name, std::string_view bytes) {
    const fs::path p = tmp.path() / name;
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  // The order of these members matters, as they are built from top to bottom: the folder first,
  // then HOME pointing into it, then the app, which therefore starts with that HOME. They go in
  // reverse, the app before its folder.
  shell::testing::TempDir tmp;
  fs::path home = tmp.path() / "home";
  shell::testing::ScopedEnv env{{"HOME", home.string()}};
  kit::AppFixture f;
  VellumtroveApp& app = *f.app;
};

}  // namespace

// The paths under /in do not exist, so a route found for them comes from the name, whatever its
// letter case. The two files without an extension are really written, because their content has to
// decide.
TEST(Files, DroppedFilesByContentThenName) {
  FilesFixture x;
  kit::add_document(x.app.session, false);
  const std::string idml = x.write("Book", idml_bytes()).string();
  const std::string text = x.write("notes", "plain words").string();
  struct Case {
    std::string path;
    std::string id;
  };
  const Case cases[] = {
      {"/in/Colors.ASE", k_swatches},
      {"/in/Doc.VELLUMTROVE", k_open},
      {"/in/layout.idml", k_open},
      {"/in/old.INDT", k_open},
      {idml, k_open},                 // no extension, an IDML package inside
      {text, k_place},                // no extension, not a document
      {"/in/unreadable", k_place},    // no extension, cannot be read
      {"/in/picture.png", k_place},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Clears the calls alone, so the id list compared below belongs to this case. Comparing the
    // whole list also shows that a drop runs one command, with no activation before it.
    file_log().calls.clear();
    ASSERT_TRUE(x.app.open_dropped_at(c.path, ui::Vec2{10, 10}));
    EXPECT_EQ(x.ids(), std::vector<std::string>{c.id});
    EXPECT_EQ(x.last(c.id)["path"], c.path);
    EXPECT_FALSE(x.last(c.id).contains("loadCursor")) << "a drop places at once";
  }
  // A swatch file that fails shows no alert; a failed placing does.
  file_log().failing = {k_swatches, k_place};
  EXPECT_FALSE(x.app.open_dropped_at("/in/bad.ase", std::nullopt));
  EXPECT_FALSE(x.app.dialog);
  EXPECT_FALSE(x.app.open_dropped_at("/in/bad.png", std::nullopt));
  ASSERT_TRUE(x.app.dialog);
  EXPECT_EQ(x.app.dialog->id, "alert");
  EXPECT_EQ(x.app.dialog->fields["title"], "Can't Place the File");
  EXPECT_EQ(x.app.dialog->fields["file"], "bad.png");
  EXPECT_EQ(x.app.dialog->fields["message"], "file.place failed");
}

// A dropped INDD file goes through the program's own conversion: it opens with its story's text and
// the conversion's warnings in the Import Warnings alert; a damaged one answers "Can't Open the File".
TEST(Files, ADroppedInddFileConvertsAndOpens) {
  shell::testing::TempDir tmp;
  // Its second spread has no data, which the conversion warns of.
  indd::kit::Description d;
  // Two spreads are declared, but the objects added below include one for 20 and none for 21. That
  // gap is what produces "spread 21 left out" in the warnings.
  d.spreads = {20, 21};
  d.stories = {0x1a0};
  // Two paragraphs, which the opened story joins with a line break: "Dropped\nand opened".
  d.objects = indd::kit::text_story(d.order, 0x1a0, 0x300, {u"Dropped", u"and opened"});
  d.objects.push_back({20, 0x900, {indd::kit::no_containers(d.order)}, {}});
  const auto bytes = indd::kit::document(d).bytes;
  // Writes the first size bytes of the same document: the full size makes the good file, 200 makes
  // the damaged one. The size must not exceed the document's own.
  const auto put = [&](const std::string& name, std::size_t size) {
    const fs::path p = tmp.path() / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
    return p.string();
  };
  // The program's own commands and seams, since the conversion itself is under test; nothing here
  // reaches the fake log.
  kit::AppFixture f(engine::command_registry(), engine::program_seams(), Services{});
  f.start();
  ASSERT_TRUE(f.app->open_dropped_at(put("Letter.indd", bytes.size()), ui::Vec2{10, 10}));
  const engine::DocState* opened = f.app->session.active();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->doc->title, "Letter");
  ASSERT_EQ(opened->doc->stories->size(), 1u);
  EXPECT_EQ(opened->doc->stories->begin()->second->text(), "Dropped\nand opened");
  ASSERT_TRUE(f.app->dialog);
  EXPECT_EQ(f.app->dialog->fields.value("title", ""), "Import Warnings");
  EXPECT_NE(f.app->dialog->fields.value("message", "").find("spread 21 left out"), std::string::npos)
      << f.app->dialog->fields.dump();
  // Counted after the good file has opened, so the last check shows that the failed one left no
  // document behind.
  const std::size_t documents = f.app->session.documents().size();
  // Closes the warnings alert, so the dialog checked next can only come from the failed opening.
  f.app->dialog.reset();
  EXPECT_FALSE(f.app->open_dropped_at(put("Broken.indt", 200), std::nullopt));
  ASSERT_TRUE(f.app->dialog);
  EXPECT_EQ(f.app->dialog->fields.value("title", ""), "Can't Open the File");
  EXPECT_NE(f.app->dialog->fields.value("message", "").find("can't convert the INDD file"), std::string::npos)
      << f.app->dialog->fields.dump();
  EXPECT_EQ(f.app->session.documents().size(), documents);
}

TEST(Files, AlertsAndWarnings) {
  FilesFixture x;
  file_log().failing = {k_open};
  // A dialog is already up when the opening fails, and the alert takes its place. Warnings behave
  // differently further down, where "findFont" stays.
  x.app.dialog = Dialog{"findChange"};
  x.app.session.find.reset();
  EXPECT_FALSE(x.app.open_file(k_open, Json{{"path", "/in/Broken.idml"}}));
  ASSERT_TRUE(x.app.dialog);
  EXPECT_EQ(x.app.dialog->fields, (Json{{"title", "Can't Open the File"}, {"file", "Broken.idml"}, {"message", "file.open failed"}}));

  file_log().failing.clear();
  // The empty text and the number are there to be skipped. The two that remain are joined with ";
  // " in the status line and with line breaks in the alert.
  file_log().result = Json{{"warnings", Json::array({"font Minion missing", "", 3, "two pages dropped"})}};
  x.app.dialog.reset();
  // The parameters hold a name and no path here, and the messages use that name; with a path, as
  // in the last case, they show its file name.
  ASSERT_TRUE(x.app.open_file(k_open, Json{{"name", "Sent.idml"}}));
  EXPECT_EQ(x.app.state.status, "Sent.idml: font Minion missing; two pages dropped");
  ASSERT_TRUE(x.app.dialog);
  EXPECT_EQ(x.app.dialog->fields,
            (Json{{"title", "Import Warnings"}, {"file", "Sent.idml"}, {"message", "font Minion missing\ntwo pages dropped"}}));

  // While Find Font is open the warnings go to the status line only.
  x.app.dialog = Dialog{"findFont"};
  // The text expected next is the same as before, so without clearing it the check would pass on
  // the old message.
  x.app.state.status.clear();
  ASSERT_TRUE(x.app.open_file(k_open, Json{{"path", "/in/Sent.idml"}}));
  EXPECT_EQ(x.app.dialog->id, "findFont");
  EXPECT_EQ(x.app.state.status, "Sent.idml: font Minion missing; two pages dropped");
}

TEST(Files, PickedPdfAsksForItsPage) {
  Services services;
  services.read_file = [](const std::string& path) -> std::expected<std::vector<std::byte>, std::string> {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(std::string("missing"));
    // The extra parentheses around the first iterator keep this a variable; without them the line
    // would declare a function.
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return as_bytes(s);
  };
  FilesFixture x(std::move(services));
  kit::add_document(x.app.session, false);
  const std::string one = x.write("one.pdf", pdf_bytes(1)).string();
  const std::string three = x.write("three.PDF", pdf_bytes(3)).string();

  // One page leaves nothing to choose, so the file is placed at once. A picked file loads the
  // cursor, while a dropped one does not.
  ASSERT_TRUE(x.app.open_picked("place", one));
  EXPECT_EQ(x.last(k_place), (Json{{"path", one}, {"loadCursor", true}}));
  ASSERT_TRUE(x.app.open_picked("place", "/in/missing.pdf")) << "unreadable counts as one page";
  EXPECT_EQ(x.last(k_place)["path"], "/in/missing.pdf");

  file_log().calls.clear();
  // Three pages need a choice: the call succeeds, but it runs no command and puts the question in
  // the dialog. The upper-case extension counts as PDF too.
  ASSERT_TRUE(x.app.open_picked("place", three));
  EXPECT_TRUE(file_log().calls.empty());
  ASSERT_TRUE(x.app.dialog);
  EXPECT_EQ(x.app.dialog->id, "pdfImport");
  EXPECT_EQ(x.app.dialog->fields,
            (Json{{"path", three}, {"page", "1"}, {"pages", 3}, {"target", x.app.session.active()->view_id}}));

  // The page dialog is still up and does not stop this. The log was emptied before the question,
  // which ran nothing, so the opening is the single entry.
  ASSERT_TRUE(x.app.open_picked("open", three));
  EXPECT_EQ(x.ids(), std::vector<std::string>{k_open}) << "any other kind opens";

  // Without a file reader the page count is not known: one page.
  FilesFixture bare;
  // Building this fixture emptied the shared log, so its ids hold this one placing even though the
  // first fixture ran commands before.
  ASSERT_TRUE(bare.app.open_picked("place", three));
  EXPECT_EQ(bare.ids(), std::vector<std::string>{k_place});
}

TEST(Files, DeliveredFilesByKindAndContent) {
  FilesFixture x;
  kit::add_document(x.app.session, false);
  const std::uint64_t doc = x.app.session.active()->view_id;
  // The eight bytes of a PNG signature. In base64 they take twelve characters, the last one
  // padding, as written in b64_png.
  const std::string png = "\x89PNG\r\n\x1a\n";
  struct Case {
    std::string kind;
    std::string name;
    std::string bytes;
    std::vector<std::string> ids;
    // Compared key by key with the last command's parameters. Others may be present, and an empty
    // object leaves just the order of ids to check.
    Json params;
  };
  const std::string b64_png = "iVBORw0KGgo=";
  // Opening makes a new document and needs no target, while placing, swatches and styles first
  // activate the document that asked. An opened file loses just its last extension, "book.v2.idml"
  // becoming "book.v2"; a placed one keeps its full name. "styles:paragraph" passes an empty
  // character list, which keeps that kind out.
  const Case cases[] = {
      {"open", "book.v2.idml", idml_bytes(), {k_open_bytes}, Json{{"name", "book.v2"}}},
      {"open", "Book", idml_bytes(), {k_open_bytes}, Json{{"name", "Book"}}},
      {"open", "pic.png", png, {k_activate, k_place}, Json{{"name", "pic.png"}, {"base64", b64_png}}},
      {"place", "pic.png", png, {k_activate, k_place}, Json{{"name", "pic.png"}, {"loadCursor", true}}},
      {"drop", "Colors.ASE", "ASEF", {k_activate, k_swatches}, Json::object()},
      {"swatches", "colors.bin", "ASEF", {k_activate, k_swatches}, Json::object()},
      {"library", "shelf.vtlib", "lib", {k_open_bytes}, Json{{"name", "shelf"}}},
      {"styles:paragraph", "source.vellumtrove", "x", {k_activate, k_styles}, Json{{"character", Json::array()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " " + c.name);
    file_log().calls.clear();
    x.app.state.status.clear();
    x.app.open_delivered({c.name, as_bytes(c.bytes), c.kind, doc});
    EXPECT_EQ(x.ids(), c.ids);
    EXPECT_EQ(x.app.state.status, "");
    if (!c.ids.empty()) {
      for (const auto& [k, v] : c.params.items()) EXPECT_EQ(x.last(c.ids.back())[k], v) << k;
    }
  }

  // A dialog in the way, and a document that has closed.
  x.app.dialog = Dialog{"alert"};
  file_log().calls.clear();
  x.app.open_delivered({"pic.png", as_bytes(png), "place", doc});
  EXPECT_EQ(x.app.state.status, "pic.png: import cancelled while a dialog is open; choose the file again");
  EXPECT_TRUE(file_log().calls.empty());
  // The dialog has to go first, or the next delivery would be refused because of it and not
  // because of its document.
  x.app.dialog.reset();
  // An id that no open document has, as if the one that asked had been closed. The refusal comes
  // before any command, the activation included.
  x.app.open_delivered({"pic.png", as_bytes(png), "place", doc + 1000});
  EXPECT_EQ(x.app.state.status, "pic.png: Import cancelled: the originating document has closed");
  EXPECT_TRUE(file_log().calls.empty());
}

TEST(Files, DeliveredPdfWaitsForItsPageChoice) {
  FilesFixture x;
  kit::add_document(x.app.session, false);
  const std::uint64_t doc = x.app.session.active()->view_id;
  // Confirming with nothing pending returns an error and does not place anything.
  EXPECT_EQ(x.app.confirm_pdf_import(0, "crop").error(), "PDF import cancelled: no pending file");

  x.app.open_delivered({"deck.pdf", as_bytes(pdf_bytes(2)), "place", doc});
  ASSERT_TRUE(x.app.pending_pdf_import);
  ASSERT_TRUE(x.app.dialog);
  // A delivered file has no path to put in the fields, as a picked one does. The delivery waits in
  // pending_pdf_import, beside the dialog, so the two have to be kept in step.
  EXPECT_EQ(x.app.dialog->fields, (Json{{"async", true}, {"name", "deck.pdf"}, {"page", "1"}, {"pages", 2}}));
  x.app.check_pending_pdf_import();
  EXPECT_TRUE(x.app.pending_pdf_import) << "its dialog is up and its document open";
  // Page and crop pass through unchanged: 1 and "trim" arrive as pdfPage and pdfCrop. Success also
  // ends the pending import.
  ASSERT_TRUE(x.app.confirm_pdf_import(1, "trim"));
  EXPECT_FALSE(x.app.pending_pdf_import);
  const Json& placed = x.last(k_place);
  EXPECT_EQ(placed["pdfPage"], 1);
  EXPECT_EQ(placed["pdfCrop"], "trim");
  EXPECT_EQ(placed["loadCursor"], true);

  // Its dialog gone: dropped silently. Its document closed: dropped with a message, the dialog too.
  x.app.open_delivered({"deck.pdf", as_bytes(pdf_bytes(2)), "place", doc});
  // Stands for the user closing the dialog. Clearing the status as well makes the empty text
  // expected below mean that nothing was said.
  x.app.dialog.reset();
  x.app.state.status.clear();
  x.app.check_pending_pdf_import();
  EXPECT_FALSE(x.app.pending_pdf_import);
  EXPECT_EQ(x.app.state.status, "");
  x.app.open_delivered({"deck.pdf", as_bytes(pdf_bytes(2)), "place", doc});
  // The argument is a position in the session and not a view id; 0 is the fixture's single
  // document. The dialog is still up this time, so the check has to take it down itself.
  x.app.session.close_document(0);
  x.app.check_pending_pdf_import();
  EXPECT_FALSE(x.app.pending_pdf_import);
  EXPECT_FALSE(x.app.dialog);
  EXPECT_EQ(x.app.state.status, "PDF import cancelled: the originating document has closed");
}

TEST(Files, SystemOpenedFilesRunOnAnIdleFrame) {
  FilesFixture x;
  // The paths are queued and not opened in this call. Two frames pass without a command; the third
  // runs both openings in the order given and empties the queue.
  x.app.open_documents_later({"/in/a.vellumtrove", "/in/b.idml"});
  x.f.frame();
  x.f.frame();
  EXPECT_TRUE(file_log().calls.empty()) << "not before the object is ready";
  x.f.frame();
  EXPECT_EQ(x.ids(), (std::vector<std::string>{k_open, k_open}));
  EXPECT_TRUE(x.app.open_later.empty());
}

}  // namespace vt::app_ui

namespace vt::app_ui {

TEST(Files, PickersAndStyleSources) {
  // A host with its own picker is handed the kind and the document; nothing else happens yet.
  std::vector<PickRequest> picks;
  Services services;
  // The callback keeps a reference to picks, which is declared before the app that holds the
  // callback and so outlives it.
  services.pick_files.emplace([&](const PickRequest& r) { picks.push_back(r); });
  FilesFixture host(std::move(services));
  // Refused before the picker is asked: the count of three below has no room for a request from
  // this call.
  EXPECT_EQ(host.app.pick_styles("paragraph").error(), "no document open");
  kit::add_document(host.app.session, false);
  const std::uint64_t doc = host.app.session.active()->view_id;
  ASSERT_TRUE(host.app.pick_styles("paragraph"));
  ASSERT_TRUE(host.app.pick_styles(""));
  ASSERT_TRUE(host.app.pick_file("swatches"));
  ASSERT_EQ(picks.size(), 3u);
  EXPECT_EQ(picks[0].kind, "styles:paragraph");
  EXPECT_EQ(picks[1].kind, "styles");
  EXPECT_EQ(picks[2].kind, "swatches");
  // The request names the document it was made for, so that files delivered later can go there
  // even if another one is active by then.
  EXPECT_EQ(picks[2].document, doc);
  EXPECT_EQ(picks[2].extensions, std::vector<std::string>{"ase"});
  EXPECT_TRUE(host.app.asked.empty());

  // Otherwise a native question; its answer lists the styles and opens "loadStyles".
  FilesFixture x;
  // Shared by the test and the host, because the host itself moves into the app's dialogs: the
  // test puts answers in and reads back the questions shown.
  auto record = std::make_shared<native::ScriptedHost::Record>();
  x.app.dialogs = native::Dialogs(std::make_unique<native::ScriptedHost>(record));
  x.f.start();
  kit::add_document(x.app.session, false);
  file_log().result = Json{{"paragraph", Json::array({"Body", "Head"})}, {"character", Json::array({"Em"})}};
  // One answer for each question, in the order asked: the first for the character styles, the
  // second for both kinds.
  record->answers = {native::answer::Paths{{"/in/source.vellumtrove"}}, native::answer::Paths{{"/in/all.vellumtrove"}}};
  ASSERT_TRUE(x.app.pick_styles("character"));
  // The answer is handled during frames and not inside pick_styles, so the dialog can be checked
  // only after some have run.
  for (int i = 0; i < 3; ++i) x.f.frame();
  EXPECT_EQ(x.last(k_style_list), (Json{{"path", "/in/source.vellumtrove"}}));
  ASSERT_TRUE(x.app.dialog);
  EXPECT_EQ(x.app.dialog->id, "loadStyles");
  // The command listed "Body" and "Head" as well, but the question was for character styles, so
  // the paragraph list is emptied. Asked without a kind, the next call keeps both lists.
  EXPECT_EQ(x.app.dialog->fields, (Json{{"path", "/in/source.vellumtrove"}, {"paragraph", Json::array()},
                                        {"character", Json::array({"Em"})}, {"conflicts", "redefine"}}));
  x.app.dialog.reset();
  ASSERT_TRUE(x.app.pick_styles(""));
  for (int i = 0; i < 3; ++i) x.f.frame();
  EXPECT_EQ(x.app.dialog->fields["paragraph"], Json::array({"Body", "Head"}));
  EXPECT_EQ(std::get<native::FileDialog>(record->shown[0]).filters, file_dialogs::open_filters("open"));
}

}  // namespace vt::app_ui

namespace vt::app_ui {

TEST(Files, DropPointAndItsPage) {
  FilesFixture x;
  // Facing pages: page 1 alone, then pages 2 and 3 side by side.
  doc::NewDocument setup;
  setup.pages = 3;
  x.app.session.add_document(engine::DocState{doc::make_document(setup)});
  // No frame has run to lay the window out, so the canvas gets its size by hand. Its middle, (400,
  // 300), is the point the cases below aim with.
  x.app.canvas_rect = ui::Rect{{0, 0}, {800, 600}};
  state::View& view = *x.app.view_mut();
  // At zoom 1 a canvas pixel is one document unit, so the origin is simply the target point less
  // (400, 300).
  view.zoom = 1.0;
  const doc::Document& d = *x.app.session.active()->doc;
  const tools::CanvasLayout layout = tools::CanvasLayout::make(d, false);
  // Pages are counted from 0 here, so 2 is the third page, while the placing command below calls
  // the same page 3.
  const geom::Rect third = *layout.page_rect(d, d.page(2)->id);
  const geom::Point aim = third.center();
  // The canvas point under the middle of the canvas rectangle is the third page's centre.
  view.origin = {aim.x - 400.0, aim.y - 300.0};

  struct Case {
    const char* what;
    ui::Vec2 at;
    std::uint64_t page;
  };
  // The second point lies 399 units to the right of the page's centre, at the same height, and
  // still goes to page 3.
  const Case cases[] = {
      {"on the right page of the second spread", {400, 300}, 3},
      {"right of that spread's pages", {799, 300}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(x.app.open_dropped_at("/in/picture.png", c.at));
    const Json& placed = x.last(k_place);
    EXPECT_EQ(placed["page"], c.page);
    // The spread index counts from 0: 1 is the spread with pages 2 and 3.
    EXPECT_EQ(placed["spread"], (Json{{"kind", "doc"}, {"index", 1}}));
    EXPECT_TRUE(placed["x"].is_number() && placed["y"].is_number());
    EXPECT_FALSE(placed.contains("loadCursor"));
  }
  // Dropped where no spread is under it: the view's centre, the third page again.
  ASSERT_TRUE(x.app.open_dropped_at("/in/picture.png", std::nullopt));
  EXPECT_EQ(x.last(k_place)["page"], 3);
}

}  // namespace vt::app_ui

namespace vt::app_ui {

// The style routes over the program's own "style.load.list" and "style.load": the picked file is
// listed with its conflicts into the dialog, and a delivered file loads into the document it was
// asked for.
TEST(Files, StyleRoutesThroughTheProgramsCommands) {
  shell::testing::TempDir tmp;
  doc::Document source = doc::make_document(doc::NewDocument{});
  {
    doc::Styles& st = source.styles.make_mut();
    doc::ParagraphStyle body;
    body.name = "Body";
    // The file's "Body" is 10 and the open document's is 30. The difference makes the conflict,
    // and the size found after loading tells which definition won.
    body.chars.set_size(10);
    st.paragraph.push_back(body);
    doc::CharacterStyle em;
    em.name = "Em";
    st.character.push_back(em);
  }
  const auto bytes = engine::cmd::file::bytes::to_bytes(source);
  ASSERT_TRUE(bytes) << bytes.error().text();
  const fs::path file = tmp.path() / "source.vellumtrove";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  const std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());

  kit::AppFixture f(engine::command_registry(), engine::program_seams(), Services{});
  VellumtroveApp& app = *f.app;
  auto record = std::make_shared<native::ScriptedHost::Record>();
  app.dialogs = native::Dialogs(std::make_unique<native::ScriptedHost>(record));
  f.start();
  doc::Document target = doc::make_document(doc::NewDocument{});
  {
    // The same name as in the file with another size. There is no "Em" here, so finding none later
    // shows that character styles were left out.
    doc::ParagraphStyle body;
    body.name = "Body";
    body.chars.set_size(30);
    target.styles.make_mut().paragraph.push_back(body);
  }
  app.session.add_document(engine::DocState(std::move(target)));
  const std::uint64_t doc = app.session.active()->view_id;

  // Picked: listed with the conflict the document's own "Body" makes; "which" empties the other kind.
  record->answers = {native::answer::Paths{{file.string()}}};
  ASSERT_TRUE(app.pick_styles("paragraph"));
  for (int i = 0; i < 3; ++i) f.frame();
  ASSERT_TRUE(app.dialog);
  EXPECT_EQ(app.dialog->id, "loadStyles");
  // "[Basic Paragraph]" is there although the test did not add it to either document, and it
  // counts as no conflict; "Body", 10 in the file and 30 here, does. The character list is empty
  // although the file has "Em".
  EXPECT_EQ(app.dialog->fields,
            (Json{{"path", file.string()},
                  {"paragraph", Json::array({Json{{"conflict", false}, {"name", "[Basic Paragraph]"}},
                                             Json{{"conflict", true}, {"name", "Body"}}})},
                  {"character", Json::array()},
                  {"conflicts", "redefine"}}));
  EXPECT_TRUE(app.session.active()->history.undo.empty()) << "listing changes nothing";
  app.dialog.reset();

  // Delivered for paragraph styles only: "Body" takes the file's definition, "Em" stays out, one
  // undo step.
  app.open_delivered({"source.vellumtrove", as_bytes(text), "styles:paragraph", doc});
  f.frame();  // the edit's step is recorded with the work after it, in the next frame
  EXPECT_EQ(app.state.status, "");
  const doc::Styles& st = *app.session.active()->doc->styles;
  EXPECT_EQ(*st.para("Body")->chars.size(), 10.0);
  EXPECT_EQ(st.char_style("Em"), nullptr);
  EXPECT_EQ(app.session.active()->history.undo.size(), 1u);
  // Delivered as an IDML package (told by its first bytes: a stored "mimetype" entry holding the
  // media type): the command's answer reaches the status line, nothing changes.
  std::string package(30, '\0');
  package.replace(0, 4, "PK\x03\x04");
  package[26] = 8;
  package += "mimetype";
  package += idml::k_media_type;
  // The package ends right after the media type and has no central directory, so it is recognised
  // as IDML by its first bytes but cannot be opened as an archive.
  app.open_delivered({"source.idml", as_bytes(package), "styles", doc});
  f.frame();
  EXPECT_EQ(app.state.status, "source.idml: not an IDML package: Not a zip archive");
  EXPECT_EQ(app.session.active()->history.undo.size(), 1u);
  // A package the importer refuses says why; one of pages opens as a document.
  const auto bytes_of = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };
  // A real archive this time, so reading gets as far as the design map and fails on its root
  // element instead.
  const std::vector<std::uint8_t> wrong_root = idml::kit::zip(
      {{"mimetype", std::string(idml::k_media_type), idml::kit::Entry::Method::stored}, {"designmap.xml", "<Doc/>"}});
  app.open_delivered({"stories.idml", as_bytes(bytes_of(wrong_root)), "styles", doc});
  f.frame();
  EXPECT_EQ(app.state.status, "stories.idml: not an IDML package: designmap root is <Doc>");
  EXPECT_EQ(app.session.active()->history.undo.size(), 1u);
  // A package with a styles part, picked: the dialog lists the styles the import reads from it.
  const fs::path package_file = tmp.path() / "styles.idml";
  {
    const std::vector<std::uint8_t> styled = idml::kit::style_sheet_package();
    std::ofstream(package_file, std::ios::binary)
        .write(reinterpret_cast<const char*>(styled.data()), static_cast<std::streamsize>(styled.size()));
  }
  record->answers = {native::answer::Paths{{package_file.string()}}};
  ASSERT_TRUE(app.pick_styles(""));
  for (int i = 0; i < 3; ++i) f.frame();
  ASSERT_TRUE(app.dialog);
  EXPECT_EQ(app.dialog->id, "loadStyles");
  // Reads whichever dialog is up at the time of the call, so both lists have to be taken before
  // the dialog is reset.
  const auto listed = [&](const char* kind) {
    std::vector<std::string> out;
    for (const Json& row : app.dialog->fields.at(kind)) out.push_back(row.at("name").get<std::string>());
    return out;
  };
  EXPECT_EQ(listed("paragraph"), (std::vector<std::string>{"[Basic Paragraph]", "Body", "Heads/Display/Big/Title"}));
  EXPECT_EQ(listed("character"), std::vector<std::string>{"Marks/Em"});
  app.dialog.reset();
  const std::size_t documents = app.session.document_count();
  // Opening needs no document to go to, hence the empty target. The single 400 by 300 page is
  // recognised afterwards by its width.
  app.open_delivered({"pages.idml", as_bytes(bytes_of(idml::kit::pages_package({{400, 300}}))), "open", std::nullopt});
  f.frame();
  ASSERT_EQ(app.session.document_count(), documents + 1);
  EXPECT_EQ(app.session.active()->doc->title, "pages");
  EXPECT_EQ(app.session.active()->doc->spreads->at(0)->pages.at(0).width, 400);
}

TEST(Files, AWordFileListsItsStylesAndConflictsInImportOptions) {
  shell::testing::TempDir tmp;
  const fs::path file = tmp.path() / "Letter.docx";
  const std::string w = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
  // The text uses "Quote" and "Em" alone. "Body" comes in as the base of "Quote", and it is
  // expected both in the list and as the conflict.
  const std::string styles = "<w:styles " + w +
                             R"(><w:style w:type="paragraph" w:styleId="B"><w:name w:val="Body"/></w:style>)"
                             R"(<w:style w:type="paragraph" w:styleId="Q"><w:name w:val="Quote"/><w:basedOn w:val="B"/></w:style>)"
                             R"(<w:style w:type="character" w:styleId="E"><w:name w:val="Em"/><w:rPr><w:i/></w:rPr></w:style></w:styles>)";
  const std::string body = "<w:document " + w +
                           R"(><w:body><w:p><w:pPr><w:pStyle w:val="Q"/></w:pPr><w:r><w:rPr><w:rStyle w:val="E"/></w:rPr>)"
                           R"(<w:t>quoted</w:t></w:r></w:p></w:body></w:document>)";
  ASSERT_TRUE(test_tools::python_zip(file.string(), {{"word/styles.xml", styles}, {"word/document.xml", body}}));
  kit::AppFixture f(engine::command_registry(), engine::program_seams(), Services{});
  f.start();
  doc::Document target = doc::make_document(doc::NewDocument{});
  {
    doc::ParagraphStyle own;
    own.name = "Body";
    own.chars.set_size(30);
    target.styles.make_mut().paragraph.push_back(own);
  }
  // Added after the start, so this is the active document when the placing runs, and its own
  // "Body" is what the file's styles are compared with.
  f.app->session.add_document(engine::DocState(std::move(target)));
  // The file's styles, the one this document also defines in conflict, through the real commands.
  f.steps(R"([{"cmd": "app.placeWithOptions", "params": {"path": )" + Json(file.string()).dump() +
          R"(}, "$expect": {"dialog": "importOptions", "fields": {"/styles": ["Body", "Quote"], "/charStyles": ["Em"],
              "/conflicts": ["Body"]}}}])");
}

}  // namespace vt::app_ui
