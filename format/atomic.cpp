#include "format/atomic.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/utf8.h"
#include "format/atomic_internal.h"

namespace vt::format {

namespace atomic_detail {
namespace {

std::atomic<std::uint64_t> g_temp_counter{0};

constexpr std::string_view k_unchanged = "; the original file was not changed";

std::string_view ending(bool existed) {
  return existed ? k_unchanged : std::string_view{};
}

IoError with_message(const IoError& cause, std::string message) {
  return IoError{cause.kind, cause.os_error, std::move(message)};
}

IoError last_error() {
  return io_error(errno);
}

// Reads a link's text; the size lstat reports is only a hint (some file systems report 0).
std::expected<std::string, IoError> read_link(const std::filesystem::path& path) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
    if (n < 0) return std::unexpected(last_error());
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

}  // namespace

std::string shown(const std::filesystem::path& path) {
  return base::utf8::sanitize(path.native());
}

std::expected<std::filesystem::path, IoError> resolve_links(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  int remaining = k_link_limit;
  for (;;) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    auto text = read_link(current);
    if (!text)
      return std::unexpected(
          with_message(text.error(), fmt::format("cannot save {}: {}", shown(path), text.error().message)));
    std::filesystem::path link(std::move(*text));
    current = current.has_parent_path() && link.is_relative() ? current.parent_path() / link : link;
    if (--remaining == 0)
      return std::unexpected(
          IoError{IoErrorKind::invalid_input, ELOOP,
                  fmt::format("cannot save {}: too many levels of symbolic links", shown(path))});
  }
}

std::expected<Split, IoError> split(const std::filesystem::path& target, const std::filesystem::path& path) {
  const std::filesystem::path name = target.filename();
  if (name.empty() || name == "." || name == "..")
    return std::unexpected(
        IoError{IoErrorKind::invalid_input, 0, fmt::format("{}: not a file path", shown(path))});
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  return Split{std::move(folder), base::utf8::sanitize(name.native())};
}

namespace {

constexpr std::string_view k_temp_suffix = ".plait_tmp";

// ".{name}{tail}", the name cut to fit.
std::string temp_name_with(std::string_view file_name, std::string_view tail) {
  // 64 characters of a multi-byte name can pass the 255-byte limit on their own.
  const std::size_t budget = k_name_max - 1 - tail.size();
  std::size_t end = 0;
  for (std::size_t chars = 0; chars < k_temp_name_chars && end < file_name.size(); ++chars) {
    const std::size_t next = base::utf8::next_boundary(file_name, end);
    if (next > budget) break;
    end = next;
  }
  return fmt::format(".{}{}", file_name.substr(0, end), tail);
}

bool all_digits(std::string_view t) {
  return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

// The name is one `temp_name` gives for `file_name`, whichever process and counter.
bool is_temp_of(std::string_view name, std::string_view file_name) {
  if (!name.ends_with(k_temp_suffix)) return false;
  const std::string_view stem = name.substr(0, name.size() - k_temp_suffix.size());
  const std::size_t dot = stem.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view numbers = stem.substr(dot + 1);
  const std::size_t dash = numbers.find('-');
  if (dash == std::string_view::npos || !all_digits(numbers.substr(0, dash)) || !all_digits(numbers.substr(dash + 1)))
    return false;
  return name == temp_name_with(file_name, name.substr(dot));
}

}  // namespace

std::string temp_name(std::string_view file_name) {
  const std::uint64_t counter = g_temp_counter.fetch_add(1);
  return temp_name_with(file_name, fmt::format(".{}-{}{}", ::getpid(), counter, k_temp_suffix));
}

std::size_t remove_stale_temps(const std::filesystem::path& folder, std::string_view file_name) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  std::size_t removed = 0;
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::filesystem::path& path = it->path();
    if (!is_temp_of(path.filename().native(), file_name)) continue;
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid()) continue;
    const File file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // A save in progress holds its lock until it closes the file.
    if (!file.is_open() || ::flock(file.fd(), LOCK_EX | LOCK_NB) != 0) continue;
    struct stat held {};
    if (::fstat(file.fd(), &held) != 0 || held.st_dev != named.st_dev || held.st_ino != named.st_ino) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

IoStatus check_writable(const std::filesystem::path& path) {
  // Never blocks or takes a terminal, should the file have been swapped for a FIFO or a device.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::unexpected(last_error());
  ::close(fd);
  return {};
}

namespace {
constexpr SystemCalls k_system{::write, ::fsync, ::rename};
std::atomic<const SystemCalls*> calls_in_use{&k_system};
}  // namespace

const SystemCalls& system_calls() noexcept {
  return *calls_in_use.load(std::memory_order_acquire);
}

void set_system_calls(const SystemCalls* calls) noexcept {
  calls_in_use.store(calls != nullptr ? calls : &k_system, std::memory_order_release);
}

IoStatus sync_file(int fd) {
  // fsync is the full flush here: it reaches the device's cache on the file systems we run on.
  while (system_calls().fsync(fd) != 0) {
    if (errno != EINTR) return std::unexpected(last_error());
  }
  return {};
}

bool is_transient_lock(const IoError& error) {
  return error.kind == IoErrorKind::permission_denied;
}

IoError write_error(const std::filesystem::path& path, const std::filesystem::path& folder,
                    const IoError& error, bool existed) {
  const std::string p = shown(path);
  switch (error.kind) {
    case IoErrorKind::not_found:
      return with_message(error, fmt::format("cannot save {}: the folder {} does not exist ({}){}", p,
                                             shown(folder), error.message, ending(existed)));
    case IoErrorKind::permission_denied:
    case IoErrorKind::read_only_file_system:
      return with_message(error, fmt::format("cannot save {}: the folder {} is not writable ({}){}", p,
                                             shown(folder), error.message, ending(existed)));
    case IoErrorKind::already_exists:
      return with_message(error,
                          fmt::format("cannot save {}: the file already exists{}", p, ending(existed)));
    case IoErrorKind::storage_full:
      return with_message(
          error, fmt::format("cannot save {}: the disk is full ({}){}", p, error.message, ending(existed)));
    default:
      return with_message(error, fmt::format("cannot save {}: {}{}", p, error.message, ending(existed)));
  }
}

IoError rename_error(const std::filesystem::path& path, const IoError& error, bool existed) {
  const std::string p = shown(path);
  if (error.kind == IoErrorKind::crosses_devices || error.os_error == EXDEV)
    return with_message(error,
                        fmt::format("cannot save {}: the temporary file is on a different volume than the "
                                    "destination ({}){}",
                                    p, error.message, ending(existed)));
  if (error.kind == IoErrorKind::permission_denied)
    return with_message(error, fmt::format("cannot save {}: the file is locked or read-only ({}){}", p,
                                           error.message, ending(existed)));
  return with_message(error, fmt::format("cannot save {}: {}{}", p, error.message, ending(existed)));
}

IoError read_only_error(const std::filesystem::path& path, const IoError& error) {
  const std::string p = shown(path);
  if (error.kind == IoErrorKind::permission_denied || error.kind == IoErrorKind::read_only_file_system)
    return with_message(
        error, fmt::format("cannot save {}: the file is read-only ({}){}", p, error.message, k_unchanged));
  return with_message(error, fmt::format("cannot save {}: {}{}", p, error.message, k_unchanged));
}

IoError permissions_error(const std::filesystem::path& path, const IoError& error) {
  return with_message(error,
                      fmt::format("cannot save {}: the new file cannot be given the original's permissions "
                                  "({}){}",
                                  shown(path), error.message, k_unchanged));
}

}  // namespace atomic_detail

namespace {

using namespace atomic_detail;

IoStatus write_all(File& file, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = system_calls().write(file.fd(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error(errno));
    }
    if (n == 0) return std::unexpected(IoError{IoErrorKind::other, 0, "failed to write whole buffer"});
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::atomic<AtomicStepHook> step_hook{nullptr};

void reached(AtomicStep step, int fd) {
  if (const AtomicStepHook hook = step_hook.load(std::memory_order_acquire)) hook(step, fd);
}

// The replacement sequence; the numbers are its steps.
IoStatus replace(AtomicFs& fs, std::uint64_t initial_delay_ms, std::uint32_t rename_retries,
                 const std::filesystem::path& path, const FileWriter& fill, NewFile created) {
  // 1. Follow links to the file that is replaced.
  auto target = resolve_links(path);
  if (!target) return std::unexpected(std::move(target.error()));
  // 2. The folder the temporary file goes to, so that the rename never crosses volumes.
  auto parts = split(*target, path);
  if (!parts) return std::unexpected(std::move(parts.error()));

  // 3. An existing destination must be a regular file we may write: renaming over a device node,
  // a FIFO or a socket would replace it with a plain file, and over a folder cannot work.
  struct stat st {};
  const bool existed = ::stat(target->c_str(), &st) == 0;
  if (existed) {
    if (!S_ISREG(st.st_mode))
      return std::unexpected(
          IoError{S_ISDIR(st.st_mode) ? IoErrorKind::is_a_directory : IoErrorKind::invalid_input, 0,
                  fmt::format("cannot save {}: the destination is not a regular file", shown(path))});
    if (auto writable = check_writable(*target); !writable)
      return std::unexpected(read_only_error(path, writable.error()));
  }

  // 4. A fresh temporary file; names taken by someone else are skipped. Those of earlier saves of
  // this file that were stopped before they could clean up go first.
  (void)remove_stale_temps(parts->folder, parts->file_name);
  std::filesystem::path temp;
  File file;
  for (int attempt = 0; attempt < k_temp_attempts && !file.is_open(); ++attempt) {
    temp = parts->folder / temp_name(parts->file_name);
    // A private temporary file (0600) becomes a new owner-only file as it is.
    auto made = fs.create_new(temp, !existed && created == NewFile::shared);
    if (made) {
      file = std::move(*made);
    } else if (made.error().kind != IoErrorKind::already_exists) {
      return std::unexpected(write_error(path, parts->folder, made.error(), existed));
    }
  }
  if (!file.is_open())
    return std::unexpected(
        IoError{IoErrorKind::already_exists, EEXIST,
                fmt::format("{}: could not create a temporary file", shown(parts->folder))});

  reached(AtomicStep::created, file.fd());
  const auto discard = [&](IoError error) -> IoStatus {
    (void)file.close();
    (void)fs.remove(temp);
    return std::unexpected(std::move(error));
  };
  // 5. The content.
  if (auto written = fill(file); !written)
    return discard(write_error(path, parts->folder, written.error(), existed));
  reached(AtomicStep::written, file.fd());
  // 6. The old file's permissions; the temporary file was created private.
  if (existed) {
    if (auto set = fs.set_permissions(file, static_cast<std::uint32_t>(st.st_mode & 07777)); !set)
      return discard(permissions_error(path, set.error()));
    reached(AtomicStep::permissions_set, file.fd());
  }
  // 7. On the disk before it takes the destination's name.
  if (auto synced = fs.sync(file); !synced)
    return discard(write_error(path, parts->folder, synced.error(), existed));
  reached(AtomicStep::synced, file.fd());
  // The lock lasts while any descriptor of the open file does: one kept through the rename, so
  // that another save's clean-up cannot take the file between its close and its rename.
  const File lock_holder(::dup(file.fd()));
  if (auto closed = file.close(); !closed)
    return discard(write_error(path, parts->folder, closed.error(), existed));

  // 8. The rename, retried while another program holds the file.
  auto renamed = fs.rename(temp, *target);
  std::uint64_t wait_ms = std::min(initial_delay_ms, k_max_rename_wait_ms);
  for (std::uint32_t left = rename_retries; !renamed && left > 0 && is_transient_lock(renamed.error());
       --left) {
    if (wait_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
    wait_ms = std::min(wait_ms * 2, k_max_rename_wait_ms);
    renamed = fs.rename(temp, *target);
  }
  if (!renamed) return discard(rename_error(path, renamed.error(), existed));
  reached(AtomicStep::renamed, -1);

  // 9. The new name on the disk too; the content is safe either way, so a failure here is no
  // failure of the write.
  (void)fs.sync_dir(parts->folder);
  reached(AtomicStep::folder_synced, -1);
  return {};
}

}  // namespace

void set_atomic_step_hook(AtomicStepHook hook) noexcept { step_hook.store(hook, std::memory_order_release); }

std::expected<File, IoError> RealFs::create_new(const std::filesystem::path& path, bool fresh) {
  const mode_t mode = fresh ? 0666 : 0600;
  for (;;) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0) {
      File file(fd);
      // Held while the file is open, so that another save's clean-up leaves it alone; the name
      // counts as taken when a clean-up got to it first. A file system without locks writes on.
      struct stat opened {}, named {};
      const bool beaten = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      if (beaten || ::fstat(fd, &opened) != 0 || ::lstat(path.c_str(), &named) != 0 ||
          opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return std::unexpected(IoError{IoErrorKind::already_exists, EEXIST, "the temporary file was taken"});
      return file;
    }
    if (errno != EINTR) return std::unexpected(io_error(errno));
  }
}

IoStatus RealFs::sync(File& file) {
  return sync_file(file.fd());
}

IoStatus RealFs::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (system_calls().rename(from.c_str(), to.c_str()) != 0) return std::unexpected(io_error(errno));
  return {};
}

IoStatus RealFs::hard_link(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return std::unexpected(io_error(errno));
  return {};
}

IoStatus RealFs::remove(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return std::unexpected(io_error(errno));
  return {};
}

IoStatus RealFs::sync_dir(const std::filesystem::path& folder) {
  File dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.is_open()) return std::unexpected(io_error(errno));
  if (auto synced = sync_file(dir.fd()); !synced) return synced;
  return dir.close();
}

IoStatus RealFs::set_permissions(File& file, std::uint32_t mode) {
  if (::fchmod(file.fd(), static_cast<mode_t>(mode)) != 0) return std::unexpected(io_error(errno));
  return {};
}

IoStatus atomic_write(const std::filesystem::path& path, std::span<const std::byte> bytes, NewFile created) {
  RealFs fs;
  return atomic_write_custom(fs, 0, 0, path, bytes, created);
}

IoStatus atomic_write(const std::filesystem::path& path, std::string_view text, NewFile created) {
  return atomic_write(path, std::as_bytes(std::span(text.data(), text.size())), created);
}

IoStatus atomic_write_custom(AtomicFs& fs, std::uint64_t initial_delay_ms, std::uint32_t rename_retries,
                             const std::filesystem::path& path, std::span<const std::byte> bytes,
                             NewFile created) {
  return replace(
      fs, initial_delay_ms, rename_retries, path, [bytes](File& file) { return write_all(file, bytes); },
      created);
}

IoStatus atomic_write_with(const std::filesystem::path& path, const FileWriter& writer) {
  RealFs fs;
  const FileWriter guarded = [&writer](File& file) -> IoStatus {
    try {
      return writer(file);
    } catch (...) {
      return std::unexpected(IoError{IoErrorKind::other, 0, "the file writer stopped unexpectedly"});
    }
  };
  return replace(fs, 0, 0, path, guarded, NewFile::shared);
}

}  // namespace vt::format
