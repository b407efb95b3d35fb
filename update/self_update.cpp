/*
 * Replaces the running program with one from a release archive and arranges its restart. `update`
 * picks and downloads the asset, `replace_standalone` unpacks it beside the old program and
 * renames it into place, and `relaunch_after_exit` starts a detached shell to bring the program
 * back. `detect` decides beforehand whether a copy may do this and yields only the standalone
 * kind. Both forms of `read_program` run the same `walk`, which hands on the program's bytes
 * before later entries are checked, so a receiver must discard them when the result is an error.
 */
#include "update/self_update.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "base/log.h"
#include "update/process.h"
#include "update/updater.h"

namespace vt::update::self_update {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view k_target = "vellumtrove_update::self_update";
constexpr std::size_t k_block = std::size_t{64} << 10;

std::string errno_text(int e) { return std::error_code(e, std::generic_category()).message(); }

// The slash after the prefix keeps look-alikes out: with "/usr", "/usr/bin/x" is under it, while
// "/usr2/x" and "/usr" itself are not.
bool under(const fs::path& path, std::string_view prefix) {
  const std::string p = path.string();
  return p.size() > prefix.size() && p.starts_with(prefix) && p[prefix.size()] == '/';
}

bool in_build_folder(const fs::path& exe) {
  std::error_code ec;
  for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    // A folder that can't be examined counts as one without the marker, and the climb goes on.
    if (fs::exists(dir / k_build_marker, ec)) return true;
    // The root is its own parent, so without this test the loop would never end.
    if (dir == dir.parent_path()) break;
  }
  return false;
}

/// A path that stays inside the folder it is unpacked in.
bool stays_inside(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  // Compares whole path parts, so "a/../b" is refused and "a..b" is not. Without a further slash
  // `end` becomes the size, and the next `start` lies beyond it and ends the loop.
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// The stem must be the whole last part of the path: for "tool", both "tool" and "bin/tool" match,
// but "mytool" doesn't.
bool names_program(std::string_view path, std::string_view stem) {
  if (path == stem) return true;
  if (path.size() > stem.size() && path.ends_with(stem) && path[path.size() - stem.size() - 1] == '/') return true;
  return false;
}

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

// Only gzip and tar are switched on, so an archive of another kind fails when it is opened or
// read. The result is null when no reader could be made, which both callers check.
ArchivePtr new_reader() {
  ArchivePtr a(archive_read_new());
  if (a) {
    archive_read_support_filter_gzip(a.get());
    archive_read_support_format_tar(a.get());
  }
  return a;
}

std::string error_of(archive* a) {
  const char* e = archive_error_string(a);
  return e != nullptr ? std::string(e) : std::string("unknown error");
}

/// Every entry checked, the program's bytes handed on. Whether the program was found.
std::expected<bool, std::string> walk(archive* a, std::string_view stem, const ArchiveLimits& limits,
                                      const Sink& out) {
  const std::uint64_t cap = limits.content_cap();
  std::uint64_t held = 0;
  std::size_t count = 0;
  bool found = false;
  // One block serves the whole walk, so the receiver must use or copy the bytes before it returns.
  std::vector<std::uint8_t> block(k_block);
  archive_entry* entry = nullptr;
  for (;;) {
    const int rc = archive_read_next_header(a, &entry);
    if (rc == ARCHIVE_EOF) break;
    // A warning still leaves a usable entry, so only worse results end the walk.
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return std::unexpected(fmt::format("archive entry error: {}", error_of(a)));
    if (++count > k_max_entries)
      return std::unexpected(fmt::format("the release archive holds more than {} entries", k_max_entries));
    const char* raw = archive_entry_pathname(entry);
    if (raw == nullptr) return std::unexpected(std::string("archive path error: the entry's path can't be read"));
    const std::string_view path(raw);
    if (!stays_inside(path)) return std::unexpected(fmt::format("archive entry {} leads out of its folder", path));
    const auto type = archive_entry_filetype(entry);
    if (type == AE_IFLNK) {
      const char* to = archive_entry_symlink(entry);
      // A link target is held to the same rule as a path: neither absolute nor with a ".." part,
      // even one that would lead back inside.
      if (to == nullptr || !stays_inside(to))
        return std::unexpected(fmt::format("archive entry {} links out of its folder", path));
    } else if (const char* hard = archive_entry_hardlink(entry); hard != nullptr && !stays_inside(hard)) {
      return std::unexpected(fmt::format("archive entry {} links out of its folder", path));
    } else if (type != AE_IFREG && type != AE_IFDIR) {
      // Devices, pipes and sockets end here. A hard link that stays inside has been let through by
      // the branch before, whatever its type.
      return std::unexpected(fmt::format("archive entry {} is not a file or a folder", path));
    }
    if ((archive_entry_mode(entry) & (S_ISUID | S_ISGID)) != 0)
      return std::unexpected(fmt::format("archive entry {} asks to run with other rights", path));
    // An entry that states no size counts as 0, so a program entry of that kind fails at its first
    // byte in the loop below.
    const la_int64_t size = archive_entry_size_is_set(entry) != 0 ? archive_entry_size(entry) : 0;
    // `held` never exceeds `cap`, so the subtraction can't wrap, as adding first could. With a cap
    // of 1000 and 900 held, an entry of 100 passes and one of 101 is refused.
    if (size < 0 || static_cast<std::uint64_t>(size) > cap - held)
      return std::unexpected(fmt::format("archive entry {} makes the archive larger than the release allows", path));
    held += static_cast<std::uint64_t>(size);
    // Only the first regular file with the program's name is unpacked. Later ones are skipped, but
    // their headers have been checked and their sizes counted all the same.
    if (found || type != AE_IFREG || archive_entry_hardlink(entry) != nullptr || !names_program(path, stem)) {
      if (archive_read_data_skip(a) != ARCHIVE_OK) return std::unexpected(fmt::format("archive entry error: {}", error_of(a)));
      continue;
    }
    found = true;
    std::uint64_t read = 0;
    for (;;) {
      const la_ssize_t n = archive_read_data(a, block.data(), block.size());
      if (n < 0) return std::unexpected(fmt::format("could not extract binary: {}", error_of(a)));
      if (n == 0) break;
      read += static_cast<std::uint64_t>(n);
      // The cap was reckoned from the stated size, so more data than that would slip past it; the
      // test comes before the block is handed on.
      if (read > static_cast<std::uint64_t>(size))
        return std::unexpected(fmt::format("archive entry {} is longer than it says", path));
      if (auto put = out(std::span<const std::uint8_t>(block.data(), static_cast<std::size_t>(n))); !put)
        return std::unexpected(fmt::format("could not extract binary: {}", put.error()));
    }
  }
  return found;
}

// Keeps an error of the walk as it is and turns a walk that met no program into an error of its
// own.
std::expected<void, std::string> finish(std::expected<bool, std::string> walked, std::string_view stem) {
  if (!walked) return std::unexpected(walked.error());
  if (!*walked) return std::unexpected(fmt::format("release archive did not contain binary for {}", stem));
  return {};
}

}  // namespace

PackageKind package_kind(Kind kind) noexcept {
  switch (kind) {
    case Kind::bundle: return PackageKind::disk_image;
    case Kind::standalone: return PackageKind::tarball;
    case Kind::windows_installer: return PackageKind::installer;
    case Kind::portable: return PackageKind::portable;
    case Kind::appimage: return PackageKind::appimage;
    case Kind::system_package: return PackageKind::deb;
    case Kind::flatpak: return PackageKind::flatpak;
  }
  // Reached only by a value outside the enumeration, since the switch names each kind.
  return PackageKind::tarball;
}

std::uint64_t ArchiveLimits::content_cap() const {
  // A product too large for 64 bits becomes the largest value instead of wrapping round to a small
  // cap. A listed size of 0 gives a cap of 0, under which only entries of size 0 pass.
  if (listed_size > std::numeric_limits<std::uint64_t>::max() / k_expansion) return std::numeric_limits<std::uint64_t>::max();
  return listed_size * k_expansion;
}

std::optional<Install> detect(const App& /*app*/, const fs::path& exe) {
  if (::getenv("APPIMAGE") != nullptr) return std::nullopt;
  std::error_code ec;
  // Links are resolved first, so the tests below see the folder the program really lies in, not
  // that of a link to it.
  fs::path path = fs::canonical(exe, ec);
  if (ec) path = exe;
  // Setting `k_dev_var` lifts only the build folder test; the others still apply.
  if (::getenv(std::string(k_dev_var).c_str()) == nullptr && in_build_folder(path)) return std::nullopt;
  for (const auto prefix : k_system_prefixes)
    if (under(path, prefix)) return std::nullopt;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const fs::path dir = path.parent_path();
  struct stat st {};
  // The folder matters, not the file: the update creates a new file in it and renames that over
  // the old one, which takes write access to the folder. It must also belong to the effective
  // user.
  if (dir.empty() || ::stat(dir.c_str(), &st) != 0 || st.st_uid != ::geteuid() || ::access(dir.c_str(), W_OK) != 0)
    return std::nullopt;
  return Install{Kind::standalone, path};
}

std::optional<Install> current(const App& app) {
  std::error_code ec;
  // The kernel's link names the file this process was started from, whatever was typed to start
  // it. Where there is no such link, the program counts as not self-updating.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return detect(app, exe);
}

bool is_self_updating(const App& app) { return current(app).has_value(); }

std::expected<void, std::string> read_program(std::span<const std::uint8_t> bytes, std::string_view stem,
                                              const ArchiveLimits& limits, const Sink& out) {
  ArchivePtr a = new_reader();
  // The reader works directly on `bytes`, which must stay unchanged until the call returns.
  if (!a || archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    return std::unexpected(fmt::format("could not read archive entries: {}", a ? error_of(a.get()) : "out of memory"));
  return finish(walk(a.get(), stem, limits, out), stem);
}

std::expected<void, std::string> read_program(const fs::path& file, std::string_view stem, const ArchiveLimits& limits,
                                              const Sink& out) {
  // O_NOFOLLOW makes the open fail when the file itself is a symbolic link.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::unexpected(fmt::format("could not open {}: {}", file.string(), errno_text(errno)));
  ArchivePtr a = new_reader();
  if (!a || archive_read_open_fd(a.get(), fd, k_block) != ARCHIVE_OK) {
    // The text is copied out now because it belongs to the reader, which is released next.
    std::string why = a ? error_of(a.get()) : std::string("out of memory");
    a.reset();
    ::close(fd);
    return std::unexpected(fmt::format("could not read archive entries: {}", why));
  }
  auto result = finish(walk(a.get(), stem, limits, out), stem);
  // The reader goes before the descriptor it reads from is closed.
  a.reset();
  ::close(fd);
  return result;
}

std::expected<void, std::string> replace_standalone(const fs::path& archive, const fs::path& exe, const App& app,
                                                    const ArchiveLimits& limits) {
  // 1.
  const fs::path dir = exe.parent_path();
  if (dir.empty()) return std::unexpected(std::string("executable isn't in a folder"));
  // 3. A file left by an earlier attempt is ours to replace; O_EXCL keeps anyone else's link out.
  std::string name = exe.filename().string();
  if (name.empty()) name = "app";
  // In the same folder, and so on the same file system, which the rename at the end needs. For
  // "tool" this is ".tool.update".
  const fs::path tmp = dir / ("." + name + ".update");
  ::unlink(tmp.c_str());
  // The mode gives access to the owner only while the file is incomplete; it is widened once all
  // bytes are in.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) return std::unexpected(fmt::format("could not create {}: {}", tmp.string(), errno_text(errno)));
  // For failures while `fd` is still open. The message is built before the call, so closing and
  // unlinking can't change the errno it was made from.
  const auto fail = [&](std::string why) -> std::expected<void, std::string> {
    ::close(fd);
    ::unlink(tmp.c_str());
    return std::unexpected(std::move(why));
  };
  // 2., 4.–5.
  const auto written = read_program(archive, app.stem, limits, [fd](std::span<const std::uint8_t> b) {
    // write may take fewer bytes than offered, so the rest is offered again from `at`: of 100
    // bytes with 60 taken, the next call gets 40.
    for (std::size_t at = 0; at < b.size();) {
      const ssize_t n = ::write(fd, b.data() + at, b.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::expected<void, std::string>(std::unexpect, errno_text(errno));
      at += static_cast<std::size_t>(n);
    }
    return std::expected<void, std::string>();
  });
  // Covers a bad entry after the program too: what was written is thrown away and `exe` hasn't
  // been touched.
  if (!written) return fail(written.error());
  // 6.
  if (::fchmod(fd, 0755) != 0) return fail(errno_text(errno));
  // The contents are flushed before the rename, so that a crash can't leave the new name on a file
  // whose data never reached the disk.
  if (::fsync(fd) != 0) return fail(fmt::format("could not extract binary: {}", errno_text(errno)));
  if (::close(fd) != 0) {
    ::unlink(tmp.c_str());
    return std::unexpected(fmt::format("could not extract binary: {}", errno_text(errno)));
  }
  // Puts the new file in place of the old in one step: the path holds one or the other whole. A
  // process still running the old file keeps it.
  if (::rename(tmp.c_str(), exe.c_str()) != 0) {
    // Saved first, because unlink may set errno itself.
    const int e = errno;
    ::unlink(tmp.c_str());
    return std::unexpected(fmt::format("could not replace {}: {}", exe.string(), errno_text(e)));
  }
  return {};
}

std::expected<pid_t, std::string> relaunch_after_exit(std::string_view stem, pid_t pid,
                                                     const std::vector<std::string>& command, int steps) {
  // The pid and the command travel as arguments: nothing of them is ever read as script text.
  auto c = process::command("/bin/sh");
  // After "-c" and the script, "sh" becomes $0, the process id $1 and the number of steps $2; the
  // command to start follows from $3.
  c.arg("-c").arg(std::string(k_relaunch_script)).arg("sh").arg(std::to_string(pid)).arg(std::to_string(steps));
  for (const auto& a : command) c.arg(a);
  // Both variables are taken out of the shell's environment, so the restarted program doesn't
  // inherit them from this process.
  c.unset.emplace_back("GESSOVAR_LAUNCHER_PRETEND_VERSION");
  c.unset.push_back(pretend_var(stem));
  if (auto started = process::spawn_detached(c); !started)
    return std::unexpected(fmt::format("couldn't schedule the restart ({})", started.error()));
  else
    return static_cast<pid_t>(*started);
}

std::expected<void, std::string> update(const App& app, const Install& install, const Release& release,
                                        Platform platform, install::Job& job,
                                        const std::function<std::expected<void, std::string>()>& before_install,
                                        std::string_view version_text, const Hooks& hooks) {
  // 1.
  if (!version_text.empty()) {
    const auto running = current_version(app, version_text);
    // Refuses only when both versions are known and the release isn't an update. If either can't
    // be read, the update goes ahead.
    if (release.version && running && !version::offers_update(*release.version, *running))
      return std::unexpected(fmt::format("{} {} is not newer than currently running version {}", app.name,
                                         release.version_label(), running->text()));
  }
  // 2.
  const std::vector<std::string> stems = {std::string(app.stem)};
  const PackageKind kind = package_kind(install.kind);
  // Only the package kind that matches this install is offered, so another kind in the release
  // isn't taken in its place.
  const auto picked = pick_asset(release, stems, platform, std::span<const PackageKind>(&kind, 1));
  if (!picked)
    return std::unexpected(
        fmt::format("{} {} has no {} for {}", app.name, release.version_label(), label(kind), platform.label()));
  const Asset& asset = *picked->asset;
  // 3.–4.
  if (auto bound = install::bind_artifact_version(app, release, asset); !bound) return bound;
  auto archive = install::download(release, asset, job);
  if (!archive) return std::unexpected(archive.error());
  // 5.–6.
  if (before_install)
    if (auto agreed = before_install(); !agreed) return agreed;
  if (job.progress) job.progress({install::JobPhase::Kind::installing, 0, 0});
  // 7.
  const fs::path record = job.paths.data / k_record_name;
  {
    std::error_code ec;
    fs::create_directories(job.paths.data, ec);
    const std::string text = fmt::format("{}\n{}\n", release.tag, now());
    auto wrote = write_atomic(record, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                                    text.size()));
    // The record is not essential: failing to write it is logged and the update goes on.
    if (!wrote) base::log(base::LogLevel::warn, k_target, fmt::format("couldn't record the self-update: {}", wrote.error()));
  }
  // 8.–9.
  const pid_t pid = hooks.pid != 0 ? hooks.pid : ::getpid();
  std::expected<void, std::string> result;
  if (install.kind == Kind::standalone) {
    std::error_code size_ec;
    const auto on_disk = fs::file_size(*archive, size_ec);
    // The size limit starts from the size the release lists, else from the size on disk. If
    // neither is known it is 0, and an archive with any contents is refused.
    result = replace_standalone(*archive, install.path, app,
                                ArchiveLimits{asset.size != 0 ? asset.size : (size_ec ? 0 : on_disk)});
    // The download is removed whether or not the replacement worked; failing to remove it changes
    // nothing in the result.
    std::error_code ignored;
    fs::remove(*archive, ignored);
    // The restart is scheduled only after the new program is in place, and it waits on `pid`, so
    // this process is still running when the call returns.
    if (result)
      if (auto scheduled = relaunch_after_exit(app.stem, pid, {install.path.string()}, hooks.relaunch_steps); !scheduled)
        result = std::unexpected(scheduled.error());
  } else {
    result = std::unexpected(fmt::format("this copy of {} can't update itself; download the new version instead", app.name));
  }
  // 10.
  if (!result) {
    std::error_code ignored;
    // The record was written before the outcome was known, so a failed update takes it back.
    fs::remove(record, ignored);
  }
  return result;
}

}  // namespace vt::update::self_update
