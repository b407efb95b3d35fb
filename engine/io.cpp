/*
 * Carries out the engine's file operations under the current file-access policy, or directly when
 * there is none. Content reads pass through open_checked, which opens the file and settles the
 * policy question together, and then read from that descriptor. Operations that work by path call
 * allowed first. Failures while opening and reading whole files travel as Fail, which lets
 * read_file word a refusal differently from a system error; the other callers reduce it to a plain
 * IoError. document_path and folder_path only compute paths.
 */
#include "engine/io.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/read_to_end.h"
#include "base/utf8.h"
#include "engine/file_access.h"
#include "format/atomic.h"
#include "format/linked_file.h"

namespace vt::engine::io {
namespace fs = std::filesystem;
using format::File;
using format::IoError;
using format::IoErrorKind;

namespace {

// EACCES gives a policy refusal the same shape as a denial by the system, with the policy's own
// text as the message.
IoError refused(std::string text) { return IoError{IoErrorKind::permission_denied, EACCES, std::move(text)}; }

/// A failure, knowing whether the policy refused (reported as its text alone) or the system failed.
struct Fail {
  IoError error;
  // Set only by refusal(). An IoError converted implicitly leaves it false, so read_file puts the
  // path in front of that message.
  bool refusal = false;
  Fail(IoError e, bool r = false) : error(std::move(e)), refusal(r) {}  // NOLINT: converts system errors
};
std::unexpected<Fail> refusal(std::string text) { return std::unexpected(Fail{refused(std::move(text)), true}); }

IoError too_large() { return IoError{IoErrorKind::invalid_input, EFBIG, "the file is too large to open"}; }

// Three cases: a plain system error passes through, a path that cannot name a file reads as
// EISDIR, and any other refused kind becomes ENODEV with the failure's own text.
IoError open_error(const format::OpenFailure& failure) {
  if (!failure.refused) return failure.error;
  if (*failure.refused == format::docpath::Refused::not_a_file_path) return format::io_error(EISDIR);
  return IoError{IoErrorKind::invalid_input, ENODEV, failure.text()};
}

std::string with_path(const fs::path& path, const IoError& error) {
  return fmt::format("{}: {}", path.string(), error.message);
}

/// The path to act on once allowed: the resolved one under a policy, so that the answer is about
/// what was checked; the path as given without one.
std::expected<fs::path, IoError> allowed(const fs::path& path, bool write) {
  const file_access::Policy policy = file_access::current();
  if (!policy) return path;
  auto found = policy->locate(path, write);
  if (!found) return std::unexpected(refused(std::move(found.error())));
  return std::move(found->first);
}

// With a kernel older than the beneath-open: the file opened is the one the resolved path names
// now, and it must be the file a second resolution of the path given reaches.
std::expected<File, Fail> open_compared(const fs::path& path, const fs::path& resolved,
                                           const file_access::AutomationRoots& policy) {
  // The file is opened first and the path resolved again afterwards. In the opposite order, a swap
  // between the two steps would go unnoticed.
  auto file = format::open_regular_file(resolved);
  if (!file) return std::unexpected(open_error(file.error()));
  auto again = policy.locate(path, false);
  if (!again) return refusal(std::move(again.error()));
  struct stat opened {}, named {};
  // Device and inode together identify a file. The descriptor stays open during the comparison, so
  // the inode number cannot be reused by a new file meanwhile.
  if (::fstat(file->fd(), &opened) != 0 || ::stat(again->first.c_str(), &named) != 0 ||
      opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
    return refusal(fmt::format("automation path rejected: changed while opened: {}", path.string()));
  }
  return std::move(*file);
}

std::expected<File, Fail> open_checked(const fs::path& path) {
  // Taken once, so the same policy answers for the whole call, including the fallback in
  // open_compared.
  const file_access::Policy policy = file_access::current();
  if (!policy) {
    auto file = format::open_regular_file(path);
    if (!file) return std::unexpected(open_error(file.error()));
    return std::move(*file);
  }
  auto found = policy->locate(path, false);
  if (!found) return refusal(std::move(found.error()));
  const auto& [resolved, root] = *found;
  // O_PATH gives a handle that serves only as the starting point for the lookup beneath the root;
  // the folder is not opened for reading.
  const File folder(::open(root->resolved.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.is_open()) return std::unexpected(format::io_error(errno));
  // With a root of /srv/in and a resolved path of /srv/in/a/b.idml this gives a/b.idml, which is
  // then looked up from the folder handle. An empty result is replaced by "." because an empty
  // path names nothing.
  fs::path relative = resolved.lexically_relative(root->resolved);
  if (relative.empty()) relative = ".";
  auto file = format::open_regular_file_beneath(folder, relative);
  // Only ENOSYS, meaning the kernel lacks the call, leads to the comparing fallback. Any other
  // failure is final, so a lookup rejected beneath the root is not retried by full path.
  if (!file && !file.error().refused && file.error().error.os_error == ENOSYS) {
    return open_compared(path, resolved, *policy);
  }
  if (!file) return std::unexpected(open_error(file.error()));
  return std::move(*file);
}

/// Reads until the end or `limit` bytes, reserving what the file held when opened (within the limit).
std::expected<Bytes, IoError> read_up_to(const File& file, std::uint64_t limit) {
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0) return std::unexpected(format::io_error(errno));
  auto bytes = base::read_to_end<std::uint8_t>(file.fd(), static_cast<std::uint64_t>(st.st_size), limit);
  if (!bytes) return std::unexpected(format::io_error(bytes.error()));
  return std::move(*bytes);
}

/// The whole file, refused before reading when it is larger than `limit`.
std::expected<Bytes, Fail> read_whole(const fs::path& path, std::uint64_t limit = k_max_read_bytes) {
  auto file = open_checked(path);
  if (!file) return std::unexpected(std::move(file.error()));
  struct stat st {};
  if (::fstat(file->fd(), &st) != 0) return std::unexpected(format::io_error(errno));
  if (static_cast<std::uint64_t>(st.st_size) > limit) return std::unexpected(too_large());
  // The extra byte exposes growth: with a limit of 100, a file that was 100 bytes at fstat and has
  // grown since yields 101 bytes and is refused instead of being silently cut short.
  auto bytes = read_up_to(*file, limit + 1);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // The file grew past the limit while it was read.
  if (bytes->size() > limit) return std::unexpected(too_large());
  return std::move(*bytes);
}

}  // namespace

std::expected<Bytes, std::string> read_file(const fs::path& path, std::uint64_t cap) {
  // Clamping also keeps the limit + 1 in read_whole from overflowing when a caller passes the
  // largest 64-bit value.
  auto bytes = read_whole(path, std::min(cap, k_max_read_bytes));
  if (bytes) return std::move(*bytes);
  if (bytes.error().refusal) return std::unexpected(std::move(bytes.error().error.message));
  return std::unexpected(with_path(path, bytes.error().error));
}

std::expected<std::string, std::string> read_to_string(const fs::path& path) {
  auto bytes = read_file(path);
  // Passed on unchanged, since read_file has already added the path where it belongs.
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  std::string text(bytes->begin(), bytes->end());
  if (!base::utf8::is_valid(text)) return std::unexpected(fmt::format("{}: the file is not UTF-8 text", path.string()));
  return text;
}

std::expected<Bytes, IoError> read_capped(const fs::path& path, std::optional<std::uint64_t> cap) {
  // A cap at or above the maximum falls back to the whole read, where a larger file is an error
  // and not a longer result. Below it, a cap of 10 on a 50-byte file returns 11 bytes, and the + 1
  // cannot overflow.
  if (!cap || *cap >= k_max_read_bytes) {
    auto bytes = read_whole(path);
    if (!bytes) return std::unexpected(std::move(bytes.error().error));
    return std::move(*bytes);
  }
  auto file = open_checked(path);
  if (!file) return std::unexpected(std::move(file.error().error));
  return read_up_to(*file, *cap + 1);
}

std::expected<File, IoError> open(const fs::path& path) {
  auto file = open_checked(path);
  if (!file) return std::unexpected(std::move(file.error().error));
  return std::move(*file);
}

std::expected<struct stat, IoError> metadata(const fs::path& path) {
  auto target = allowed(path, false);
  if (!target) return std::unexpected(std::move(target.error()));
  struct stat st {};
  if (::stat(target->c_str(), &st) != 0) return std::unexpected(format::io_error(errno));
  return st;
}

bool exists(const fs::path& path) { return metadata(path).has_value(); }

bool is_dir(const fs::path& path) {
  auto st = metadata(path);
  return st && S_ISDIR(st->st_mode);
}

bool is_file(const fs::path& path) {
  auto st = metadata(path);
  return st && S_ISREG(st->st_mode);
}

std::expected<std::vector<fs::path>, IoError> read_dir(const fs::path& path) {
  auto target = allowed(path, false);
  if (!target) return std::unexpected(std::move(target.error()));
  std::error_code ec;
  std::vector<fs::path> out;
  // The constructor and increment both report through ec, and either error ends the loop. The
  // check after it keeps a partial listing from being returned as complete.
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
  if (ec) return std::unexpected(format::io_error(ec.value()));
  std::ranges::sort(out);
  return out;
}

std::expected<fs::path, IoError> canonicalize(const fs::path& path) {
  auto target = allowed(path, false);
  if (!target) return std::unexpected(std::move(target.error()));
  std::error_code ec;
  // Every component must exist, so a missing path is an error here and not a tidied-up name.
  fs::path out = fs::canonical(*target, ec);
  if (ec) return std::unexpected(format::io_error(ec.value()));
  return out;
}

std::expected<void, IoError> writable(const fs::path& path) {
  auto target = allowed(path, true);
  if (!target) return std::unexpected(std::move(target.error()));
  // Non-blocking, so that a FIFO without a reader answers at once.
  const File file(::open(target->c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.is_open()) return std::unexpected(format::io_error(errno));
  return {};
}

std::expected<void, std::string> write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  auto target = allowed(path, true);
  // Without a policy allowed cannot fail, so this message is always refusal text and goes out
  // without the path prefix.
  if (!target) return std::unexpected(std::move(target.error().message));
  if (auto written = format::atomic_write(*target, std::as_bytes(bytes)); !written) {
    return std::unexpected(with_path(path, written.error()));
  }
  return {};
}

std::expected<void, IoError> replace_with(const fs::path& destination, const fs::path& source) {
  auto target = allowed(destination, true);
  if (!target) return std::unexpected(std::move(target.error()));
  // Opened before the atomic write begins, so a missing or unsuitable source is reported without
  // starting to write the destination.
  auto from = format::open_regular_file(source);
  if (!from) return std::unexpected(open_error(from.error()));
  return format::atomic_write_with(*target, [&](File& out) -> format::IoStatus {
    std::vector<std::byte> buffer(1 << 16);
    for (;;) {
      const ssize_t got = ::read(from->fd(), buffer.data(), buffer.size());
      // A signal interrupted the read before any data arrived, so it is simply repeated.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return std::unexpected(format::io_error(errno));
      if (got == 0) return {};
      if (auto w = out.write_all(std::span(buffer).first(static_cast<std::size_t>(got))); !w) return w;
    }
  });
}

std::expected<void, IoError> create_dir_all(const fs::path& path) {
  auto target = allowed(path, true);
  if (!target) return std::unexpected(std::move(target.error()));
  std::error_code ec;
  // A folder that already exists is no error: the call then returns false with ec clear, which is
  // why only ec is examined.
  fs::create_directories(*target, ec);
  if (ec) return std::unexpected(format::io_error(ec.value()));
  return {};
}

std::expected<void, IoError> remove_file(const fs::path& path) {
  // Removing changes the folder, not what a final link names: the folder is checked, so that a
  // link (dangling or leading out) inside a write root can be removed, and the link goes.
  const fs::path name = path.filename();
  fs::path target = path;
  // These names do not identify an entry within a parent folder, so the path itself is checked for
  // writing.
  if (name.empty() || name == "." || name == "..") {
    if (auto refusal = file_access::check_write(path)) return std::unexpected(refused(std::move(*refusal)));
  } else {
    // A bare name such as a.txt has no parent path, so the current folder is checked in its place.
    auto folder = allowed(path.has_parent_path() ? path.parent_path() : fs::path("."), true);
    if (!folder) return std::unexpected(std::move(folder.error()));
    // Only the folder is resolved; the name is joined back as given, because unlink acts on a
    // final link itself.
    target = *folder / name;
  }
  if (::unlink(target.c_str()) != 0) return std::unexpected(format::io_error(errno));
  return {};
}

std::expected<fs::path, format::docpath::Refused> document_path(std::string_view stored,
                                                                const std::optional<fs::path>& document) {
  std::optional<fs::path> base = document;
  if (base) {
    std::error_code ec;
    fs::path absolute = fs::absolute(*base, ec);
    if (!ec) base = std::move(absolute);
  }
  return format::docpath::resolve_absolute(stored, base);
}

std::expected<fs::path, format::docpath::Refused> folder_path(std::string_view stored, const fs::path& folder) {
  // The "-" stands in for a document's file name, so that links resolve against the folder and not
  // its parent. The file need not exist.
  return document_path(stored, folder / "-");
}

}  // namespace vt::engine::io
