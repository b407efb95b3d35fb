/*
 * Supplies a gtest fixture that creates a uniquely named directory under the system's temporary
 * path before each test, keeps its path in dir_, and deletes it afterwards. The static helpers
 * work on whatever path they are given, usually one built with at().
 */
#pragma once
// A fresh folder per test, removed with everything in it afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace vt::format::testing {

class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the string must be writable, and dir_ is taken
    // from it only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "vt-format-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // A test may have taken the owner's rights off the folder, and remove_all could then not empty
    // it. Cleanup errors do not fail the test.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(dir_, ignored);
  }

  [[nodiscard]] std::filesystem::path at(const std::string& name) const { return dir_ / name; }

  static void put(const std::filesystem::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
  }
  [[nodiscard]] static std::string content_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  [[nodiscard]] static unsigned mode_of(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // Drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100644 gives
    // 0644.
    return st.st_mode & 07777;
  }
  /// The names in a folder, hidden ones included.
  [[nodiscard]] static std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    return names;
  }

  std::filesystem::path dir_;
};

}  // namespace vt::format::testing
