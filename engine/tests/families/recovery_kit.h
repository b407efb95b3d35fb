#pragma once
// Crash recovery's tests: a private folder per test (0700, as a recovery root must be), sessions
// with the program's seams, and documents made unsaved.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "base/tests/tool_run.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine::recovery_kit {

/// A fresh folder under /tmp (0700), removed with the object.
class Root {
 public:
  explicit Root(std::string_view stem) {
    std::string pattern = "/tmp/" + std::string(stem) + "-XXXXXX";
    path_ = std::filesystem::path(::mkdtemp(pattern.data()));
  }
  ~Root() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  Root(const Root&) = delete;
  Root& operator=(const Root&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
  [[nodiscard]] std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void write(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// A run folder another process left: 0700 with its lock file holding `marker`, nobody holding it.
inline std::filesystem::path left_run(const std::filesystem::path& root, std::string_view name, std::string_view marker) {
  const std::filesystem::path folder = root / name;
  std::filesystem::create_directory(folder);
  std::filesystem::permissions(folder, std::filesystem::perms(0700));
  write(folder / "lock", marker);
  return folder;
}

/// The permission bits as `stat -c %a` prints them.
inline std::string mode_of(const std::filesystem::path& path) {
  std::string out = test_tools::command_output("stat -c %a '" + path.string() + "'");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

/// Adds a document and gives it an unsaved change (a value of its own); its index.
inline std::size_t add_unsaved(Session& session, std::string title, std::optional<std::filesystem::path> path = {}) {
  const std::size_t index = session.add_document(DocState(kit::document(std::move(title)), std::move(path)));
  DocState& state = *session.state(index);
  state.doc = base::Shared<doc::Document>(doc::Document(*state.doc));
  return index;
}

/// The names in a folder, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace vt::engine::recovery_kit
