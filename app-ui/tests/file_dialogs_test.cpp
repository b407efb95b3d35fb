// The native file questions over scripted dialogs: filters, start folders and suggested names,
// completing a chosen save path and asking "Replace File?", held answers, repeated questions,
// answers for closed documents and the find scope.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app-ui/kit/file_dialogs.h"
#include "app-ui/tests/app_kit.h"
#include "engine/cmd/find/find.h"
#include "shell/tests/temp_env.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;
using Json = base::json::Value;
using native::answer::Button;

engine::CmdResult activate(engine::Session& session, const Json& params) {
  session.set_active(params.value("index", std::size_t{0}));
  return Json::object();
}

const engine::Registry& dialog_registry() {
  static const engine::Registry r({
      {.id = "file.activate", .label = "Activate", .params = "{index}", .run = activate, .acts = true},
  });
  return r;
}

/// A home folder of the test's own (the cloud folder is made inside it), scripted dialogs, and
/// continuations that record the path they got and the document active when they ran.
struct DialogFixture {
  DialogFixture() {
    fs::create_directories(home);
    std::function<void()> wake = std::move(app.dialogs.wake);
    app.dialogs = native::Dialogs(std::make_unique<native::ScriptedHost>(host));
    app.dialogs.wake = std::move(wake);
    f.start();
  }
  struct Ran {
    std::string path;
    std::optional<std::uint64_t> active;
  };
  Continuation record(std::expected<Json, std::string> result = Json(nullptr)) {
    return [this, result](VellumtroveApp& a, const std::string& path) {
      ran.push_back({path, a.session.active() ? std::optional(a.session.active()->view_id) : std::nullopt});
      return result;
    };
  }
  /// Frames until the queued questions are shown and their scripted answers taken.
  void settle() {
    for (int i = 0; i < 4; ++i) f.frame();
  }
  const native::FileDialog& shown_file(std::size_t i) const { return std::get<native::FileDialog>(host->shown.at(i)); }

  shell::testing::TempDir tmp;
  fs::path home = tmp.path() / "home";
  shell::testing::ScopedEnv env{{"HOME", home.string()}};
  fs::path start = home / "Documents" / "Corvalis" / "Pellam Layout";
  std::shared_ptr<native::ScriptedHost::Record> host = std::make_shared<native::ScriptedHost::Record>();
  kit::AppFixture f{dialog_registry(), std::function<void(AppSeams&)>{}};
  VellumtroveApp& app = *f.app;
  std::vector<Ran> ran;
};

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

}  // namespace

TEST(FileDialogs, OpenFiltersPerKind) {
  const std::vector<std::string> document_names = {"Pellam Layout, IDML or INDD", "Pellam Layout",
                                                   "IDML Package (IDML)",
                                                   "INDD Document or Template (INDD, INDT)", "All files"};
  struct Case {
    std::string_view kind;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"open", document_names},
      {"styles", document_names},
      {"Place", document_names},
      {"", document_names},
      {"place", {"Graphics and text", "Graphics", "Text (Word, RTF, plain, Excel)", "Video and sound"}},
      {"relink", {"Graphics"}},
      {"swatches", {"Swatch Exchange (ASE)"}},
      {"dataMerge", {"Data source (CSV, TSV, text, Excel)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<std::string> names;
    for (const native::Filter& filter : file_dialogs::open_filters(c.kind)) names.push_back(filter.name);
    EXPECT_EQ(names, c.names);
  }
  const auto place = file_dialogs::open_filters("place");
  EXPECT_EQ(place[0].extensions.size(), 28u);
  EXPECT_EQ(place[0].extensions.front(), "png");
  EXPECT_EQ(place[0].extensions.back(), "ogg");
  EXPECT_EQ(file_dialogs::open_filters("open")[4].extensions, std::vector<std::string>{"public.data"});
  EXPECT_EQ(file_dialogs::open_filters("icc")[0].extensions, (std::vector<std::string>{"icc", "icm"}));
}

TEST(FileDialogs, SaveNamesAndExtensions) {
  struct Picked {
    std::string_view chosen;
    std::optional<std::string> extension;
    std::string_view picked;
  };
  const Picked picked[] = {
      {"/t/out", "pdf", "/t/out.pdf"},
      {"/t/out.txt", "pdf", "/t/out.txt"},
      {"/t/out", std::nullopt, "/t/out"},
      {"/t/doc", "vellumtrove", "/t/doc.vellumtrove"},
      {"/t/doc.idml", "VellumTrove", "/t/doc.idml.vellumtrove"},
      {"/t/doc.VELLUMTROVE", "vellumtrove", "/t/doc.VELLUMTROVE"},
      {"/t/", "pdf", "/t/"},
  };
  for (const Picked& p : picked) {
    SCOPED_TRACE(p.chosen);
    EXPECT_EQ(file_dialogs::picked_save_path(p.chosen, p.extension), p.picked);
  }
  struct Ext {
    std::string_view name;
    std::optional<std::string> extension;
  };
  const Ext exts[] = {
      {"Report.pdf", "pdf"},    {"Report.PDF", "PDF"},          {"Report.p df", std::nullopt},
      {"Report", std::nullopt}, {"Report.p\xc2\xa0" "df", std::nullopt}, {"Report.pd\xff", std::nullopt},
      {"a.b/Report", std::nullopt}, {"Report.", std::nullopt}, {"x/Report.tar.gz", "gz"},
  };
  for (const Ext& e : exts) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(file_dialogs::suggested_extension(e.name), e.extension);
  }
  EXPECT_EQ(file_dialogs::folder_of("/a/b.pdf"), "/a");
  EXPECT_EQ(file_dialogs::folder_of("b.pdf"), std::nullopt);
  EXPECT_EQ(file_dialogs::with_path(Json{{"scale", 2}}, "path", "/a"), (Json{{"path", "/a"}, {"scale", 2}}));
  EXPECT_EQ(file_dialogs::with_path(Json::array(), "path", "/a"), (Json{{"path", "/a"}}));
}

TEST(FileDialogs, OpenQuestionStartsInTheCloudFolder) {
  DialogFixture d;
  d.host->answers.push_back(native::answer::Paths{{"/docs/a.vellumtrove", "/docs/ignored.idml"}});
  d.app.ask_open("open", true, d.record());
  d.settle();
  ASSERT_EQ(d.host->shown.size(), 1u);
  EXPECT_EQ(d.shown_file(0).directory, d.start.string());
  EXPECT_TRUE(fs::is_directory(d.start));
  EXPECT_EQ(d.shown_file(0).file_name, std::nullopt) << "an open dialog";
  EXPECT_EQ(d.shown_file(0).filters, file_dialogs::open_filters("open"));
  ASSERT_EQ(d.ran.size(), 1u);
  EXPECT_EQ(d.ran[0].path, "/docs/a.vellumtrove") << "the first path only";
  EXPECT_TRUE(d.app.asked.empty());

  // Cancelled, failed and empty answers run nothing; a failure says so on the status line.
  d.host->answers = {native::answer::Cancelled{}, native::answer::Paths{},
                     native::answer::Failed{std::string(native::k_no_answer)}};
  // Three kinds with their own filters: three questions, though asked from one place.
  for (const char* kind : {"place", "swatches", "icc"}) d.app.ask_open(kind, true, d.record());
  d.settle();
  EXPECT_EQ(d.ran.size(), 1u);
  EXPECT_EQ(d.app.state.status, "The file dialog couldn't be shown: the dialog stopped without an answer");
  EXPECT_TRUE(d.app.asked.empty());
}

TEST(FileDialogs, SaveQuestionReplaceAndLastFolder) {
  DialogFixture d;
  const fs::path out = d.tmp.path() / "out";
  fs::create_directories(out);
  const std::string chosen = (out / "Report").string();
  touch(out / "Report.pdf");

  struct Case {
    const char* what;
    /// Whether the host's own save dialog asks before replacing (as KDE's does).
    bool host_asks;
    std::vector<native::Answer> answers;
    /// Whether the program asked "Replace File?", and the path the save continued with.
    bool replace_asked;
    std::optional<std::string> saved;
  };
  const native::answer::Pressed no{Button::no}, yes{Button::yes};
  const Case cases[] = {
      {"completed name exists, No", false, {native::answer::Paths{{chosen}}, no}, true, std::nullopt},
      {"completed name exists, Yes", false, {native::answer::Paths{{chosen}}, yes}, true, chosen + ".pdf"},
      {"the extension was typed, No", false, {native::answer::Paths{{chosen + ".pdf"}}, no}, true, std::nullopt},
      {"the extension was typed, Yes", false, {native::answer::Paths{{chosen + ".pdf"}}, yes}, true, chosen + ".pdf"},
      {"completed name is new", false, {native::answer::Paths{{(out / "Fresh").string()}}}, false,
       (out / "Fresh.pdf").string()},
      {"completed, the host asked about another name", true, {native::answer::Paths{{chosen}}, no}, true,
       std::nullopt},
      {"typed, the host asked already", true, {native::answer::Paths{{chosen + ".pdf"}}}, false, chosen + ".pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d.host->asks_before_replacing = c.host_asks;
    d.host->shown.clear();
    d.ran.clear();
    d.app.state.last_save_folder.reset();
    d.host->answers.assign(c.answers.begin(), c.answers.end());
    const auto now = d.app.ask_save("/nowhere/at/all/Report.pdf", true, d.record());
    ASSERT_TRUE(now);
    EXPECT_TRUE(now->is_null());
    d.settle();
    ASSERT_EQ(d.host->shown.size(), c.replace_asked ? 2u : 1u);
    // A suggestion in a folder that does not exist starts in the cloud folder with its name only.
    EXPECT_EQ(d.shown_file(0).file_name, "Report.pdf");
    EXPECT_EQ(d.shown_file(0).directory, d.start.string());
    EXPECT_EQ(d.shown_file(0).filters, (std::vector<native::Filter>{{"PDF", {"pdf"}}}));
    if (c.replace_asked) {
      const auto& m = std::get<native::Message>(d.host->shown[1]);
      EXPECT_EQ(m.title, "Replace File?");
      EXPECT_EQ(m.description, "“Report.pdf” already exists. Do you want to replace it?");
      EXPECT_EQ(m.buttons, native::Buttons::yes_no);
      EXPECT_EQ(m.level, native::Level::warning);
    }
    ASSERT_EQ(d.ran.size(), c.saved ? 1u : 0u);
    if (c.saved) {
      EXPECT_EQ(d.ran[0].path, *c.saved);
      EXPECT_EQ(d.app.state.last_save_folder, out.string());
    } else {
      EXPECT_EQ(d.app.state.last_save_folder, std::nullopt);
    }
    EXPECT_TRUE(d.app.asked.empty());
  }

  // After a save into a folder, later suggestions move into it; a suffix with a blank gives no
  // filter, and one in capitals its own.
  d.host->shown.clear();
  d.host->answers = {native::answer::Cancelled{}, native::answer::Cancelled{}};
  (void)d.app.ask_save("Other.p df", true, d.record());
  (void)d.app.ask_save("/elsewhere/Other.PDF", true, d.record());
  d.settle();
  ASSERT_EQ(d.host->shown.size(), 2u);
  EXPECT_EQ(d.shown_file(0).directory, out.string());
  EXPECT_EQ(d.shown_file(0).file_name, "Other.p df");
  EXPECT_TRUE(d.shown_file(0).filters.empty());
  EXPECT_EQ(d.shown_file(1).directory, out.string());
  EXPECT_EQ(d.shown_file(1).filters, (std::vector<native::Filter>{{"PDF", {"PDF"}}}));
  EXPECT_EQ(d.app.suggested_save_path("Other.pdf"), (out / "Other.pdf").string());
  d.app.state.last_save_folder.reset();
  EXPECT_EQ(d.app.suggested_save_path("/some/where/Other.pdf"), "/some/where/Other.pdf") << "used unchanged";
}

// A document in a folder whose name is not UTF-8: Save As starts there, by the folder's bytes.
TEST(FileDialogs, ASaveStartsInTheDocumentsFolderByItsBytes) {
  DialogFixture d;
  const fs::path folder = d.tmp.path() / "d\xe9j\xe0";
  fs::create_directories(folder);
  kit::add_document(d.app.session, false);
  d.app.session.active()->path = folder / "caf\xe9.vellumtrove";
  d.host->answers = {native::answer::Cancelled{}};
  (void)d.app.ask_save("Report.pdf", false, d.record());
  d.settle();
  ASSERT_EQ(d.host->shown.size(), 1u);
  EXPECT_EQ(d.shown_file(0).directory, folder.native());
  EXPECT_EQ(d.shown_file(0).file_name, "Report.pdf");
}

TEST(FileDialogs, DownloadHostAsksNothing) {
  auto services = std::make_unique<Services>();
  services->download.emplace([](const std::string&, const std::vector<std::byte>&) {});
  kit::AppFixture f(dialog_registry(), engine::default_seams(), std::move(*services));
  std::vector<std::string> ran;
  const auto r = f.app->ask_save("Report.pdf", true, [&](VellumtroveApp&, const std::string& path) {
    ran.push_back(path);
    return std::expected<Json, std::string>(Json{{"saved", path}});
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (Json{{"saved", "Report.pdf"}}));
  EXPECT_EQ(ran, std::vector<std::string>{"Report.pdf"});
  EXPECT_TRUE(f.app->asked.empty());
}

TEST(FileDialogs, RepeatedQuestionRaisesTheOpenDialog) {
  DialogFixture d;
  // No scripted answer: the first dialog stays on screen.
  const auto ask = [&] { d.app.ask_open("open", true, d.record()); };
  ask();
  d.f.frame();
  ask();
  ask();
  EXPECT_EQ(d.host->raises, 2u);
  EXPECT_EQ(d.app.asked.size(), 1u);
  EXPECT_EQ(d.app.dialogs.queued(), 0u);
  // The same request from another call site is another question.
  d.app.ask_open("open", true, d.record());
  EXPECT_EQ(d.app.asked.size(), 2u);
  EXPECT_EQ(d.app.dialogs.queued(), 1u);
  native::ScriptedHost::answer(*d.host, native::answer::Paths{{"/a.idml"}});
  d.host->answers.push_back(native::answer::Paths{{"/b.idml"}});
  d.settle();
  ASSERT_EQ(d.ran.size(), 2u);
  EXPECT_EQ(d.ran[0].path, "/a.idml");
  EXPECT_EQ(d.ran[1].path, "/b.idml");
  EXPECT_TRUE(d.app.asked.empty());
}

TEST(FileDialogs, AnswersRunInTheirDocumentAndSetting) {
  DialogFixture d;
  kit::add_document(d.app.session, false);
  const std::uint64_t a = d.app.session.active()->view_id;
  kit::add_document(d.app.session, false);
  d.app.session.set_active(0);

  // Tied to A, answered while B is active: A is made active again first.
  d.host->answers.push_back(native::answer::Paths{{"/p.png"}});
  d.app.ask_open("place", false, d.record());
  d.app.session.set_active(1);
  d.settle();
  ASSERT_EQ(d.ran.size(), 1u);
  EXPECT_EQ(d.ran[0].active, a);

  // Tied to B, which closes before the answer: nothing runs.
  d.app.session.set_active(1);
  d.app.ask_open("place", false, d.record());
  d.app.session.close_document(1);
  d.host->answers.push_back(native::answer::Paths{{"/q.png"}});
  d.settle();
  EXPECT_EQ(d.ran.size(), 1u);
  EXPECT_EQ(d.app.state.status, "Cancelled: the document the dialog was for has closed");

  // An answer arriving while another modal dialog is open waits until it closes.
  d.host->answers.push_back(native::answer::Paths{{"/r.png"}});
  d.app.ask_open("open", true, d.record());
  d.app.dialog = Dialog{"alert"};
  d.settle();
  EXPECT_EQ(d.ran.size(), 1u);
  EXPECT_EQ(d.app.held.size(), 1u);
  d.app.dialog.reset();
  d.f.frame();
  ASSERT_EQ(d.ran.size(), 2u) << "in the first frame after the dialog closed";
  EXPECT_EQ(d.ran[1].path, "/r.png");
  EXPECT_TRUE(d.app.held.empty());

  // The dialog that was open when asking is still open: the answer runs at once. A continuation
  // that closes Find/Change resets the find scope; its error goes to the status line.
  d.app.dialog = Dialog{"findChange"};
  d.app.session.find = std::make_shared<engine::FindContext>();
  d.host->answers.push_back(native::answer::Paths{{"/s.txt"}});
  d.app.ask_open("open", true, [&](VellumtroveApp& app, const std::string&) -> std::expected<Json, std::string> {
    app.dialog.reset();
    return std::unexpected(std::string("could not read /s.txt"));
  });
  d.settle();
  EXPECT_EQ(d.app.session.find, nullptr);
  EXPECT_EQ(d.app.state.status, "could not read /s.txt");
  EXPECT_TRUE(d.app.held.empty());
}

}  // namespace vt::app_ui

namespace vt::app_ui {

TEST(FileDialogs, TheHeadlessHostCancelsEveryQuestion) {
  shell::testing::TempDir tmp;
  shell::testing::ScopedEnv env{{"HOME", (tmp.path() / "home").string()}};
  kit::AppFixture f(dialog_registry(), std::function<void(AppSeams&)>{});
  f.start();
  int ran = 0;
  const auto count = [&ran](VellumtroveApp&, const std::string&) -> std::expected<Json, std::string> {
    ++ran;
    return Json(nullptr);
  };
  f.app->ask_open("open", true, count);
  (void)f.app->ask_save("Report.pdf", true, count);
  EXPECT_EQ(f.app->asked.size(), 2u);
  for (int i = 0; i < 4; ++i) f.frame();
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(f.app->asked.empty()) << "both answered, one after the other";
  EXPECT_EQ(f.app->dialogs.queued(), 0u);
  EXPECT_FALSE(f.app->dialogs.on_screen());
  EXPECT_EQ(f.app->state.status, "");
}

}  // namespace vt::app_ui
