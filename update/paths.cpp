/*
 * Supplies the update service's view of its surroundings: the program's record, where its data and
 * cache folders lie, and how its small files are written. Folder lookup starts at the running
 * executable; a marker file beside it selects folders next to it, and otherwise the XDG variables
 * and then the home folder decide. Lookup only computes paths, and the folder is first created by
 * the atomic writer when it needs it.
 */
#include "update/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include <fmt/format.h>

namespace vt::update {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> env_path(const char* name) {
  const char* v = ::getenv(name);
  // An empty variable is treated like an unset one.
  if (v == nullptr || *v == '\0') return std::nullopt;
  return fs::path(v);
}

/// An XDG variable counts only when absolute; otherwise the home folder's default.
std::optional<fs::path> xdg(const char* name, std::initializer_list<const char*> fallback) {
  if (auto p = env_path(name); p && p->is_absolute()) return p;
  auto home = folders::home_dir();
  if (!home) return std::nullopt;
  for (const char* part : fallback) *home /= part;
  return home;
}

std::expected<fs::path, std::string> running_executable() {
  std::error_code ec;
  // The kernel's link names the running binary whatever the working directory or argv[0] says.
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(ec.message());
  return p;
}

std::string random_suffix() {
  static constexpr std::string_view chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // One generator per thread needs no lock. The names are not guaranteed to be unique; the
  // exclusive open in `write_atomic` is what catches a clash.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::string out(6, 'a');
  for (char& c : out) c = chars[rng() % chars.size()];
  return out;
}

// C++ has no zero-length arrays, so the array holds one placeholder, and the spans over it are
// given length 0 so that it is never seen.
constexpr std::string_view k_no_names[] = {""};

}  // namespace

std::vector<std::string_view> App::stems() const {
  // The views point into the record's own text, so they stay valid as long as that text does.
  std::vector<std::string_view> out{stem};
  out.insert(out.end(), extra_stems.begin(), extra_stems.end());
  return out;
}

std::string App::bundle_id() const { return fmt::format("{}.{}", k_bundle_prefix, stem); }

const App& this_app() {
  static const App app{
      .stem = "vellumtrove",
      .name = "Vellumtrove",
      .description = "Page layout and publishing",
      .repository = "fennlowry/vellumtrove",
      .extra_stems = std::span<const std::string_view>(k_no_names, 0),
      .extra_names = std::span<const std::string_view>(k_no_names, 0),
      .publisher = "Gessovar",
      .icon = std::nullopt,
      .accent = std::array<std::uint8_t, 3>{139, 92, 246},
  };
  return app;
}

std::expected<Paths, std::string> Paths::for_app(const App& app) {
  const auto exe = running_executable();
  if (!exe) return per_user(app.name);
  return for_exe(app, *exe);
}

std::expected<Paths, std::string> Paths::for_exe(const App& app, const fs::path& exe) {
  const fs::path folder = exe.parent_path();
  if (folder.empty()) return per_user(app.name);
  std::error_code ec;
  // The overload taking an error code does not throw: an unreadable folder counts as having no
  // marker and leads to the per-user folders.
  if (fs::is_regular_file(folder / k_portable_marker, ec)) {
    std::string base;
    // Blanks are removed from the name before "Data" is added: "Page Tool" would give
    // "PageToolData/data" and "PageToolData/cache".
    for (const char c : app.name)
      if (c != ' ') base += c;
    base += "Data";
    return Paths{folder / base / "data", folder / base / "cache"};
  }
  return per_user(app.name);
}

std::expected<Paths, std::string> Paths::per_user(std::string_view name) {
  const auto data = folders::data_local_dir();
  if (!data) return std::unexpected(std::string("no per-user data folder on this system"));
  const auto cache = folders::cache_dir();
  if (!cache) return std::unexpected(std::string("no per-user cache folder on this system"));
  return Paths{*data / name, *cache / name};
}

std::expected<void, std::string> write_atomic(const fs::path& path, std::span<const std::uint8_t> bytes) {
  // 1.–2. The folder.
  const fs::path parent = path.parent_path();
  if (parent.empty()) return std::unexpected(std::string("no parent folder"));
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return std::unexpected(fmt::format("couldn't create {} ({})", parent.string(), ec.message()));
  // 3. A fresh owner-only file, never an existing one.
  fs::path tmp;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    tmp = parent / (".tmp" + random_suffix());
    // O_EXCL refuses a name that already exists, even as a symlink, so a clash draws a new suffix,
    // up to 100 times. Another error would recur with a new name and ends the loop at once.
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0)
    return std::unexpected(
        fmt::format("couldn't create a temporary file in {} ({})", parent.string(), std::strerror(errno)));
  // Callers build the message, errno included, before this runs, so the close and unlink cannot
  // overwrite the reason.
  const auto fail = [&](std::string message) -> std::expected<void, std::string> {
    ::close(fd);
    ::unlink(tmp.c_str());
    return std::unexpected(std::move(message));
  };
  // 4. The bytes.
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  // A write may take only part of the data: of 10 bytes with 4 accepted, the next round offers the
  // remaining 6. Empty input skips the loop and yields an empty file.
  while (left > 0) {
    const ssize_t w = ::write(fd, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return fail(fmt::format("couldn't write {} ({})", tmp.string(), std::strerror(errno)));
    p += w;
    left -= static_cast<std::size_t>(w);
  }
  // 5.–7.
  if (::fsync(fd) != 0) return fail(fmt::format("couldn't sync {} ({})", tmp.string(), std::strerror(errno)));
  if (::rename(tmp.c_str(), path.c_str()) != 0)
    return fail(fmt::format("couldn't replace {} (failed to persist temporary file: {})", path.string(),
                            std::strerror(errno)));
  ::close(fd);
  return {};
}

namespace folders {

std::optional<fs::path> home_dir() {
  if (const char* home = ::getenv("HOME")) {
    // HOME set to nothing ends the search; only an unset HOME falls through to the user database.
    if (*home == '\0') return std::nullopt;
    return fs::path(home);
  }
  passwd entry{};
  passwd* pw = nullptr;
  std::vector<char> buffer(16384);
  // A missing user is reported as success with a null `pw`, so both are tested. The entry's
  // strings live in `buffer`, and the returned path copies them before it goes.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &pw) != 0 || pw == nullptr ||
      pw->pw_dir == nullptr || *pw->pw_dir == '\0')
    return std::nullopt;
  return fs::path(pw->pw_dir);
}

// With no absolute XDG_DATA_HOME and a home of "/h", the result is "/h/.local/share".
std::optional<fs::path> data_local_dir() { return xdg("XDG_DATA_HOME", {".local", "share"}); }
std::optional<fs::path> cache_dir() { return xdg("XDG_CACHE_HOME", {".cache"}); }

}  // namespace folders

std::uint64_t now() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A clock set before 1970 gives a negative count, which would turn into a huge number if it were
  // cast.
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

}  // namespace vt::update
