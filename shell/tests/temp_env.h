/*
 * Two RAII guards and a reader for tests that touch the disk or the process environment. Each
 * guard makes its change in the constructor and undoes it in the destructor, so an early return
 * from a failed assertion still cleans up. Copying is deleted, since a second owner would undo the
 * same change twice.
 */
#pragma once
// Test helpers: a temporary folder removed at the end, environment variables set or unset for a
// scope and restored afterwards, and a whole file read.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt::shell::testing {

class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a mutable
    // string; on failure the path stays empty.
    std::string pattern = (std::filesystem::temp_directory_path() / "vt-shell-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class ScopedEnv {
 public:
  using Entry = std::pair<std::string, std::optional<std::string>>;
  explicit ScopedEnv(std::initializer_list<Entry> entries) {
    for (const auto& [name, value] : entries) {
      const char* old = ::getenv(name.c_str());
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      set(name, value);
    }
  }
  ~ScopedEnv() {
    // Undone in reverse, so a name listed twice ends with the value it had before the first entry.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) set(it->first, it->second);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  static void set(const std::string& name, const std::optional<std::string>& value) {
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  std::vector<Entry> saved_;
};

// Binary mode keeps the bytes as they are; a file that cannot be opened reads as an empty string.
inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace vt::shell::testing
