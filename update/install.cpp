/*
 * Decides whether a release file belongs to the advertised version, fetches it, and exchanges it
 * for the copy on disk. The digest comes from a signature-checked list before the file itself is
 * requested, and is handed to the HTTP layer along with the address. Staging and backup folders
 * come from one helper, and the exchange is done by renames, so the new copy must sit on the same
 * filesystem as the installed one. Binding, downloading and swapping do not call one another; the
 * caller sets their order. Failures come back as message text.
 */
#include "update/install.h"

#include <stdlib.h>

#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/log.h"
#include "update/assets.h"

namespace vt::update::install {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view k_target = "vellumtrove_update::install";
constexpr std::string_view k_releases_download = "/releases/download/";

std::string mismatch(const App& app, const Release& release) {
  return fmt::format("{}'s download does not match the advertised version {}.", app.name, release.version_label());
}

std::string no_checksum(const Asset& asset) {
  return fmt::format(
      "the release publishes no checksum for {}, so it can't be verified and wasn't installed. Try again later, or "
      "report it to the developers.",
      asset.name);
}

const Asset* asset_named(const Release& release, std::string_view name) {
  for (const Asset& a : release.assets)
    if (a.name == name) return &a;
  return nullptr;
}

/// A small text asset of the release, or a message; none when the release lacks it or the server
/// has nothing there.
std::expected<std::optional<std::string>, std::string> fetch_text(const Release& release, std::string_view name,
                                                                   Job& job) {
  // A missing asset is not an error here: the caller receives an empty optional and decides what
  // its absence means, while a transport failure becomes a message.
  const Asset* a = asset_named(release, name);
  if (a == nullptr) return std::optional<std::string>();
  auto got = job.http.get_text(a->url);
  if (!got) return std::unexpected(fmt::format("couldn't fetch the release's checksums ({}). Try again", got.error()));
  return std::move(*got);
}

// mkdtemp writes the chosen name over the six X characters in place, so it needs a writable
// buffer, and it creates the folder with mode 0700. The parent must already exist. `ec` is written
// only on failure, so callers pass in a clear one.
std::string make_folder(const fs::path& parent, std::string_view prefix, std::error_code& ec) {
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ec = std::error_code(errno, std::generic_category());
    return {};
  }
  return pattern;
}

}  // namespace

std::expected<void, std::string> bind_artifact_version(const App& app, const Release& release, const Asset& asset) {
  // 1. The version in the file's name.
  if (release.version) {
    std::vector<std::string> stems;
    for (const auto s : app.stems()) stems.emplace_back(s);
    // A name that does not parse as one of the app's assets is no failure here; only a name that
    // carries a different or unreadable version is refused.
    if (const auto named = parse_asset_name(asset.name, stems)) {
      const auto v = version::parse(named->version);
      if (!v || *v != *release.version) return std::unexpected(mismatch(app, release));
    }
  }
  // 2. The tag and file name in a release-hosting address.
  const std::size_t at = asset.url.find(k_releases_download);
  // An address without this segment has no tag to compare, so the name check above is all that
  // applies.
  if (at == std::string::npos) return {};
  std::string_view rest = std::string_view(asset.url).substr(at + k_releases_download.size());
  // Only the first tag and file count. For "v2/a/releases/download/v3/b" the rest is cut to
  // "v2/a".
  if (const std::size_t again = rest.find(k_releases_download); again != std::string_view::npos)
    rest = rest.substr(0, again);
  const std::size_t slash = rest.find('/');
  // For "v1.4.0/app.tar" the slash is at 6, giving tag "v1.4.0" and file "app.tar". Without a
  // slash the whole rest is the tag and the file stays empty, which skips the name comparison
  // below.
  const std::string_view tag = rest.substr(0, slash);
  std::string_view file = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  file = file.substr(0, file.find('/'));
  bool tag_ok = !tag.empty() && tag == release.tag;
  // A tag spelled differently from the release's still passes when it parses to the same version;
  // an empty tag never does.
  if (!tag_ok && !tag.empty() && release.version)
    if (const auto v = version::parse(tag)) tag_ok = *v == *release.version;
  if (!tag_ok) return std::unexpected(mismatch(app, release));
  if (!file.empty() && file != asset.name)
    return std::unexpected(
        fmt::format("{}'s download URL filename does not match selected asset {}.", app.name, asset.name));
  return {};
}

fs::path download_path(const Paths& paths, const Asset& asset) { return paths.downloads() / asset.name; }

std::expected<fs::path, std::string> download(const Release& release, const Asset& asset, Job& job) {
  // 1.
  if (!valid_file_name(asset.name)) return std::unexpected(std::string("the release has an unexpected file name"));
  // 2. Only a list signed by the developer names the digest: a digest published beside the file
  // comes from the same place as the file and proves nothing.
  auto sums = fetch_text(release, k_sums_name, job);
  if (!sums) return std::unexpected(sums.error());
  if (!*sums) return std::unexpected(no_checksum(asset));
  auto sig = fetch_text(release, k_sums_signature_name, job);
  if (!sig) return std::unexpected(sig.error());
  // A release without a signature asset does not return early: verification receives empty text in
  // its place and gives the verdict.
  const auto verified = verify_sums(**sums, sig->value_or(std::string()), job.public_key);
  if (!verified) {
    base::log(base::LogLevel::warn, k_target,
              fmt::format("the checksum list of {} was refused: {}", release.version_label(), verified.error().detail));
    return std::unexpected(std::string(k_unsigned_message));
  }
  std::string digest;
  // The list is parsed only after its signature has held. The first entry with exactly this name
  // wins, and later duplicates are ignored.
  for (const auto& e : parse_sha256sums(**sums)) {
    if (e.name == asset.name) {
      digest = e.digest;
      break;
    }
  }
  if (digest.empty()) return std::unexpected(no_checksum(asset));
  // The digest in the release's own record can only veto, never stand in for the signed one. Hex
  // digits may differ in case, hence the comparison that ignores it.
  if (asset.sha256 && !base::ascii_iequal(*asset.sha256, digest))
    return std::unexpected(fmt::format("the checksum published with {} differs from the signed list, so it wasn't "
                                       "installed",
                                       asset.name));
  // 3.–4.
  const fs::path dest = download_path(job.paths, asset);
  std::error_code ec;
  fs::create_directories(dest.parent_path(), ec);
  if (ec) return std::unexpected(fmt::format("couldn't create {} ({})", dest.parent_path().string(), ec.message()));
  const auto progress = [&job](const http::Transfer& t) {
    if (job.progress)
      job.progress({t.waiting ? JobPhase::Kind::waiting : JobPhase::Kind::receiving, t.bytes, t.total});
  };
  if (auto got = job.http.download(asset.url, dest, asset.size, digest, job.stop, progress); !got)
    return std::unexpected(got.error());
  // 5.
  if (job.progress) job.progress({JobPhase::Kind::verified, asset.size, asset.size});
  return dest;
}

StagingDir::~StagingDir() {
  // A moved-from handle has an empty path and must not delete the folder its successor now owns.
  // Errors while removing are dropped, since a destructor has nobody to report to.
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::expected<StagingDir, std::string> staging_dir(const fs::path& parent) {
  std::error_code ec;
  std::string made = make_folder(parent, k_staging_prefix, ec);
  if (ec) return std::unexpected(fmt::format("couldn't create a staging folder in {} ({})", parent.string(), ec.message()));
  return StagingDir(std::move(made));
}

std::expected<void, std::string> swap_into_place(const fs::path& fresh, const fs::path& installed) {
  std::error_code ec;
  std::optional<fs::path> backup;
  // 1.
  if (fs::symlink_status(installed, ec).type() != fs::file_type::not_found && !ec) {
    if (!installed.has_parent_path() || installed.parent_path().empty())
      return std::unexpected(std::string("the installed app has no parent folder"));
    const fs::path parent = installed.parent_path();
    // The backup folder is made beside the installed copy so that both renames stay within one
    // filesystem; a rename across filesystems fails.
    std::string made = make_folder(parent, k_backup_prefix, ec);
    if (ec) return std::unexpected(fmt::format("couldn't create a backup folder in {} ({})", parent.string(), ec.message()));
    backup = fs::path(made);
    fs::rename(installed, *backup / "old", ec);
    if (ec) {
      std::error_code ignored;
      fs::remove_all(*backup, ignored);
      return std::unexpected(fmt::format("couldn't move the old copy aside ({})", ec.message()));
    }
  }
  // Looking up a missing path may have left an error behind, which must not be taken for a failed
  // rename.
  ec.clear();
  // 2.–3.
  fs::rename(fresh, installed, ec);
  if (!ec) {
    std::error_code ignored;
    if (backup) fs::remove_all(*backup, ignored);
    return {};
  }
  // 4.–5.
  if (!backup) return std::unexpected(fmt::format("couldn't put the new copy in place ({})", ec.message()));
  // A separate error code keeps the first failure in `ec`, because the message needs both reasons
  // when restoring fails too. In that case the backup folder is left alone, as it holds the only
  // old copy.
  std::error_code back;
  fs::rename(*backup / "old", installed, back);
  if (!back) {
    std::error_code ignored;
    fs::remove_all(*backup, ignored);
    return std::unexpected(fmt::format("couldn't put the new copy in place ({})", ec.message()));
  }
  return std::unexpected(fmt::format("couldn't put the new copy in place ({}); couldn't restore the old copy ({}); it "
                                     "was kept at {}",
                                     ec.message(), back.message(), (*backup / "old").string()));
}

}  // namespace vt::update::install
