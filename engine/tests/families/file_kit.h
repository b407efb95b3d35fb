#pragma once
// The file family alone, for its tests: a registry of its rows and a temporary folder per test.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string_view>

#include "engine/cmd/file/bytes.h"
#include "engine/cmd/file/registry.h"
#include "engine/command.h"

namespace vt::engine::file_kit {

inline const Registry& file_registry() {
  static const Family family{"file", cmd::file::registry::specs};
  static const Registry registry = Registry::from_families(std::span(&family, 1));
  return registry;
}

/// A fresh folder under /tmp, removed with the object.
class TempDir {
 public:
  explicit TempDir(std::string_view stem) {
    std::string pattern = "/tmp/" + std::string(stem) + "-XXXXXX";
    path_ = std::filesystem::path(::mkdtemp(pattern.data()));
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
  /// Writes the bytes to `name` in the folder.
  std::filesystem::path write(std::string_view name, std::span<const std::uint8_t> bytes) const {
    const std::filesystem::path at = path_ / name;
    std::ofstream(at, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
    return at;
  }
  /// Writes the text to `name` in the folder.
  std::filesystem::path write(std::string_view name, std::string_view text) const {
    return write(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

 private:
  std::filesystem::path path_;
};

}  // namespace vt::engine::file_kit
