// The file and message dialogs drawn in the window when the desktop has no dialog tool: what the
// listing lets through, what confirming answers for each kind of question, and the drawn dialog
// answering through its host, in the interface's language.

#include "app-ui/dialogs/file_fallback.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app-ui/kit/file_dialogs.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::dialogs {
namespace {

namespace fs = std::filesystem;
namespace vd = vt::dialogs;
using ui::testing::key;
using ui::testing::key_up;

struct Folder {
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "vt-fallback-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path touch(const std::string& name) const {
    std::ofstream(path / name) << "x";
    return path / name;
  }
  fs::path path;
};

TEST(FileFallback, TheListingMatchesExtensionsInAnyCaseAndKeepsANameThatIsNotUtf8) {
  Folder f;
  for (const char* name : {"lower.png", "UPPER.PNG", "photo.jpg", "CAMERA.JPG", "story.docx", "REPORT.DOCX",
                           "notes.xyz", "png", "caf\xe9.png", ".hidden.png"})
    f.touch(name);
  fs::create_directory(f.path / "Sub.PNG");
  const std::vector<vd::Filter> place = file_dialogs::open_filters("place");
  ASSERT_FALSE(place.empty());
  const std::vector<FallbackEntry> listed = fallback_listing(f.path.string(), &place[0]);
  const std::vector<FallbackEntry> want = {{"Sub.PNG", true},     {"CAMERA.JPG", false}, {"REPORT.DOCX", false},
                                           {"UPPER.PNG", false},  {"caf\xe9.png", false}, {"lower.png", false},
                                           {"photo.jpg", false},  {"story.docx", false}};
  EXPECT_EQ(listed, want);
  // Without a filter every file shows.
  EXPECT_EQ(fallback_listing(f.path.string(), nullptr).size(), 10u);
}

TEST(FileFallback, ConfirmingAnswersForEachKindOfQuestion) {
  Folder f;
  const std::string a = f.touch("a.png").string(), b = f.touch("b.png").string();
  const std::string missing = (f.path / "new.png").string(), folder = f.path.string();
  const auto dialog = [](vd::Kind kind) {
    vd::FileDialog d;
    d.kind = kind;
    return d;
  };
  using Paths = vd::answer::Paths;
  struct Case {
    const char* what;
    vd::Kind kind;
    std::string typed;
    std::vector<std::string> picked;
    std::optional<vd::Answer> want;
  };
  const Case cases[] = {
      {"open a file", vd::Kind::open, a, {}, Paths{{a}}},
      {"open a file that is not there", vd::Kind::open, missing, {}, std::nullopt},
      {"open a folder opens it in the listing", vd::Kind::open, folder + "/", {}, std::nullopt},
      {"nothing typed", vd::Kind::open, "", {}, std::nullopt},
      {"save under a new name", vd::Kind::save, missing, {}, Paths{{missing}}},
      {"save onto a folder", vd::Kind::save, folder, {}, std::nullopt},
      {"a folder", vd::Kind::folder, folder + "/", {}, Paths{{folder}}},
      {"a file where a folder is asked", vd::Kind::folder, a, {}, std::nullopt},
      {"several picked, the folder in the field", vd::Kind::open_many, folder + "/", {a, b}, Paths{{a, b}}},
      {"one picked and another typed", vd::Kind::open_many, b, {a}, Paths{{a, b}}},
      {"the picked one typed too", vd::Kind::open_many, a, {a}, Paths{{a}}},
      {"several asked, one typed", vd::Kind::open_many, b, {}, Paths{{b}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fallback_confirm(dialog(c.kind), c.typed, c.picked), c.want);
  }
}

/// The fallback drawn on a headless toolkit, its texts translated by a table of its own.
struct Drawn {
  std::set<std::string> asked;
  std::map<std::string, std::string, std::less<>> french = {
      {"Save As", "Enregistrer sous"}, {"Open", "Ouvrir"}, {"Save", "Enregistrer"}, {"Cancel", "Annuler"}};
  FileFallback fallback{[this](std::string_view english) {
    asked.emplace(english);
    const auto it = french.find(english);
    return it == french.end() ? std::string(english) : it->second;
  }};
  ui::testing::Harness h;
  void frame(std::vector<ui::InputEvent> events = {}) {
    h.frame(std::move(events), [&] { fallback.draw(h.tk); });
  }
  void press(const char* name) {
    frame({key(name)});
    frame({key_up(name)});
  }
  /// The title of the dialog's window as it first appeared (the toolkit keeps a window's first
  /// name; each request here gets a fallback of its own).
  std::string title() {
    std::string out;
    h.frame({}, [&] {
      fallback.draw(h.tk);
      const ImGuiWindow* w = ImGui::FindWindowByName(fmt::format("###{}", k_fallback_window).c_str());
      if (w != nullptr) out = std::string(w->Name, std::string_view(w->Name).find("###"));
    });
    return out;
  }
};

TEST(FileFallback, TheDrawnDialogAnswersThroughItsHostInTheInterfacesLanguage) {
  Folder f;
  Drawn d;
  vd::FileDialog save;
  save.kind = vd::Kind::save;
  save.directory = f.path.string();
  save.file_name = "Report.pdf";
  d.fallback.present(1, save);
  for (int i = 0; i < 3; ++i) d.frame();
  EXPECT_EQ(d.title(), "Enregistrer sous");
  EXPECT_TRUE(d.asked.contains("Save") && d.asked.contains("Cancel"));
  // The field holds the suggestion and has the keyboard: Enter answers it.
  d.press("Enter");
  auto answers = d.fallback.poll();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], (std::pair<std::uint64_t, vd::Answer>{1, vd::answer::Paths{{(f.path / "Report.pdf").string()}}}));
  EXPECT_FALSE(d.fallback.showing());

  // A title of the caller's stands over the dialog.
  {
    Drawn t;
    vd::FileDialog titled;
    titled.kind = vd::Kind::folder;
    titled.title = "Choose the fonts folder";
    t.fallback.present(2, titled);
    t.frame();
    EXPECT_EQ(t.title(), "Choose the fonts folder");
    t.press("Escape");
    EXPECT_EQ(t.fallback.poll(), (std::vector<std::pair<std::uint64_t, vd::Answer>>{{2, vd::answer::Cancelled{}}}));
  }

  // A message box: Enter is its first button, Escape its last; custom captions answer by label.
  struct Case {
    vd::Message message;
    const char* key;
    vd::answer::Pressed want;
  };
  using B = vd::answer::Button;
  const vd::Message replace{"Remplacer ?", "…", vd::Buttons::yes_no, vd::Level::warning, {"Oui", "Non"}};
  const vd::Message links{"Links", "…", vd::Buttons::yes_no_cancel_custom, vd::Level::info, {"Relink", "Skip", "Stop"}};
  const Case cases[] = {{replace, "Enter", {B::yes}}, {replace, "Escape", {B::no}},
                        {links, "Enter", {B::custom, "Relink"}}, {links, "Escape", {B::custom, "Stop"}}};
  std::uint64_t ticket = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Drawn m;
    m.fallback.present(ticket, c.message);
    m.frame();
    EXPECT_EQ(m.title(), c.message.title);
    m.press(c.key);
    EXPECT_EQ(m.fallback.poll(), (std::vector<std::pair<std::uint64_t, vd::Answer>>{{ticket, c.want}}));
    ++ticket;
  }
}

}  // namespace
}  // namespace vt::app_ui::dialogs
