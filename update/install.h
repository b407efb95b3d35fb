#pragma once
// Turning a chosen release file into something that may be installed: the file must belong to the
// advertised version, and it is downloaded only once the release's checksum list carries the
// developer's signature; the file's SHA-256 is then checked against that list. A staging folder
// removes itself, and a copy is swapped into place with the old one kept until the swap holds.
// Opening disk images, checking their code signature and reading their bundles belong to the other
// desktop system and are not built here.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "update/http.h"
#include "update/paths.h"
#include "update/release.h"
#include "update/signature.h"

namespace vt::update::install {

/// One progress report of an installation.
struct JobPhase {
  enum class Kind : std::uint8_t { receiving, waiting, verified, installing };
  Kind kind = Kind::receiving;
  std::uint64_t bytes = 0;
  std::uint64_t total = 0;
  friend bool operator==(const JobPhase&, const JobPhase&) = default;
};

/// What one installation works with.
struct Job {
  http::Http& http;
  const Paths& paths;
  const http::Stop& stop;
  std::function<void(const JobPhase&)> progress;
  /// The key the checksum list must be signed with (minisign's base64 line).
  std::string_view public_key = k_release_public_key;
};

inline constexpr std::string_view k_staging_prefix = ".gessovar-launcher-";
inline constexpr std::string_view k_backup_prefix = ".gessovar-launcher-backup-";

/// The asset's name and download address belong to the release's version and tag.
[[nodiscard]] std::expected<void, std::string> bind_artifact_version(const App& app, const Release& release,
                                                                     const Asset& asset);

/// The asset's name inside the downloads folder.
[[nodiscard]] std::filesystem::path download_path(const Paths& paths, const Asset& asset);

/// The asset downloaded into `download_path` and checked against the signed checksum list; the
/// list's signature is checked before anything is written. The downloaded file's path.
[[nodiscard]] std::expected<std::filesystem::path, std::string> download(const Release& release, const Asset& asset,
                                                                         Job& job);

/// A new folder removed with its contents when the handle goes.
class StagingDir {
 public:
  explicit StagingDir(std::filesystem::path path) : path_(std::move(path)) {}
  StagingDir(StagingDir&& o) noexcept : path_(std::exchange(o.path_, {})) {}
  StagingDir& operator=(StagingDir&&) = delete;
  StagingDir(const StagingDir&) = delete;
  ~StagingDir();
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// A new ".gessovar-launcher-XXXXXX" folder in `parent`, owner-only.
[[nodiscard]] std::expected<StagingDir, std::string> staging_dir(const std::filesystem::path& parent);

/// Puts `fresh` where `installed` stands, the old copy kept in a backup folder beside it until the
/// rename has held, and put back when it has not.
[[nodiscard]] std::expected<void, std::string> swap_into_place(const std::filesystem::path& fresh,
                                                               const std::filesystem::path& installed);

}  // namespace vt::update::install
