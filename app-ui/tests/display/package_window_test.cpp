// File › Package in the program's own window on Xvfb: the folder question answered by a substitute
// zenity on the PATH, the status line counting what the engine wrote there.

#include <gtest/gtest.h>

#include <filesystem>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

TEST(PackageWindow, TheFileMenuEntryPackagesIntoTheAnsweredFolderAndCountsTheFiles) {
  shell::testing::TempDir tools;
  const fs::path target = tools.path() / "out" / "sample Folder";
  fs::create_directories(target.parent_path());
  Program p({}, answering_zenity(tools.path(), target));
  ASSERT_TRUE(started(p)) << p.process.err();
  p.result("ui.menu.invoke", Json{{"command", "app.packageDialog"}});
  const Json after = p.settled([&](const Json& s) {
    return s["status"].is_string() && s["status"].get<std::string>().starts_with("Packaged");
  });
  ASSERT_TRUE(fs::is_directory(target)) << after["status"] << "\n" << p.process.err();
  std::size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(target)) files += e.is_regular_file();
  EXPECT_GE(files, 2U) << "the document and its report at least";
  EXPECT_EQ(after["status"], "Packaged " + std::to_string(files) + " files into " + target.string()) << after.dump();
  EXPECT_TRUE(fs::exists(target / "Instructions.txt"));
}

}  // namespace
}  // namespace vt::app_ui
