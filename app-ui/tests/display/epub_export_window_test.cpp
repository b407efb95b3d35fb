// Export EPUB (through the EPUB Export Options dialog), Export Fixed-Layout EPUB and Export HTML in
// the program's own window on Xvfb, over the sample: the save question answered by a substitute
// zenity on the PATH, each answer a new file, and what was written read by epubcheck or as HTML.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

/// A zenity that records its arguments and answers `out/file{n}.{ext}`, n counting its runs, the
/// extension taken from the name it was offered.
struct SaveAnswers {
  shell::testing::TempDir tools;
  SaveAnswers() {
    fs::create_directories(tools.path() / "bin");
    fs::create_directories(tools.path() / "out");
    const std::string dir = tools.path().string();
    std::ofstream(tools.path() / "bin" / "zenity")
        << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << dir << "/argv'\n"
        << "n=$(cat '" << dir << "/count' 2>/dev/null || echo 0); n=$((n + 1)); echo $n > '" << dir << "/count'\n"
        << "ext=epub; case \"$*\" in *.html*) ext=html;; esac\n"
        << "printf '%s\\n' '" << dir << "/out/file'$n.$ext\n";
    fs::permissions(tools.path() / "bin" / "zenity", fs::perms::owner_all);
  }
  [[nodiscard]] fs::path answer(int n, std::string_view ext) const {
    return tools.path() / "out" / ("file" + std::to_string(n) + "." + std::string(ext));
  }
  [[nodiscard]] std::string asked() const {
    std::ifstream in(tools.path() / "argv");
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

/// Returns once `file` has stopped growing: the same size, not empty, in two looks with the
/// program's frames between them.
void written(Program& p, const fs::path& file) {
  std::uintmax_t last = 0;
  (void)eventually([&] {
    p.frames();
    std::error_code ec;
    const std::uintmax_t now = fs::file_size(file, ec);
    const bool still = !ec && now > 0 && now == last;
    last = ec ? 0 : now;
    return still;
  });
}

std::string epubcheck(const fs::path& file) {
  return run_text("java -jar /usr/share/java/epubcheck.jar --failonwarnings '" + file.string() + "' 2>&1; echo status=$?");
}

int chapters(const fs::path& file) {
  return std::stoi(run_text("unzip -Z1 '" + file.string() + "' | grep -c '^OEBPS/content[0-9]*\\.xhtml$'"));
}

TEST(EpubExportWindow, TheThreeFileMenuEntriesWriteWhereTheSaveQuestionSays) {
  SaveAnswers save;
  Program p({}, {{"PATH", (save.tools.path() / "bin").string() + ":/usr/bin:/bin"}});
  ASSERT_TRUE(started(p)) << p.process.err();

  // Export EPUB: the options dialog with a split at a style of the sample, then OK.
  const std::string rule_style = "Body First";
  for (const bool split : {true, false}) {
    SCOPED_TRACE(split);
    EXPECT_EQ(p.result("ui.menu.invoke", Json{{"command", "app.exportEpub"}}), (Json{{"dialog", "epubExport"}}));
    const Json r = dialog_rect(p);
    ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
    p.result("ui.dialog.set", Json{{"field", "split"}, {"value", split}});
    p.result("ui.dialog.set", Json{{"field", "mode"}, {"value", "style"}});
    p.result("ui.dialog.set", Json{{"field", "style"}, {"value", rule_style}});
    click_ok(p, r);
    const fs::path target = save.answer(split ? 1 : 2, "epub");
    const Json after = p.settled([&](const Json&) { return fs::exists(target); });
    ASSERT_TRUE(fs::exists(target)) << after["status"] << "\n" << p.process.err();
    const Json stored = split ? Json{{"split", Json{{"style", rule_style}}}} : Json{{"split", "off"}};
    EXPECT_EQ(p.command("document.epubSplit"), stored);
    written(p, target);
    const std::string check = epubcheck(target);
    EXPECT_NE(check.find("No errors or warnings detected"), std::string::npos) << check;
    EXPECT_NE(check.find("status=0"), std::string::npos) << check;
    if (split) {
      EXPECT_GT(chapters(target), 1);
    } else {
      EXPECT_EQ(chapters(target), 1);
    }
  }
  EXPECT_NE(save.asked().find("--save"), std::string::npos) << save.asked();

  // Export Fixed-Layout EPUB: one page document a page of the sample.
  const Json pages = p.command("document.inspect")["pageCount"];
  ASSERT_TRUE(pages.is_number_unsigned()) << pages.dump();
  p.result("ui.menu.invoke", Json{{"command", "app.exportFixedEpub"}});
  const fs::path fixed = save.answer(3, "epub");
  const Json fixed_after = p.settled([&](const Json&) { return fs::exists(fixed); });
  ASSERT_TRUE(fs::exists(fixed)) << fixed_after["status"] << "\n" << p.process.err();
  written(p, fixed);
  const std::string check = epubcheck(fixed);
  EXPECT_NE(check.find("status=0"), std::string::npos) << check;
  EXPECT_EQ(std::stoi(run_text("unzip -Z1 '" + fixed.string() + "' | grep -c '^OEBPS/page[0-9]*\\.xhtml$'")),
            pages.get<int>());

  // Export HTML: one page holding the sample's text and its pictures as data URLs.
  p.result("ui.menu.invoke", Json{{"command", "app.exportHtml"}});
  const fs::path html = save.answer(4, "html");
  const Json html_after = p.settled([&](const Json&) { return fs::exists(html); });
  ASSERT_TRUE(fs::exists(html)) << html_after["status"] << "\n" << save.asked();
  written(p, html);
  std::ifstream in(html, std::ios::binary);
  const std::string page{std::istreambuf_iterator<char>(in), {}};
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n")) << page.substr(0, 200);
  EXPECT_TRUE(page.ends_with("</body>\n</html>\n"));
  EXPECT_NE(page.find("<section id=\"s"), std::string::npos);
}

}  // namespace
}  // namespace vt::app_ui
