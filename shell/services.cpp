/*
 * Loads whole files into memory under a size cap and bundles that reader with an atomic writer and
 * an empty clipboard as callbacks. The reader opens first and judges the open descriptor, then
 * sizes its buffer once and fills it. Failures come back as message strings, those of the reader
 * starting with the path.
 */
#include "shell/services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "format/atomic.h"
#include "format/file.h"
#include "format/limits.h"

namespace vt::shell {

std::expected<std::vector<std::byte>, std::string> read_regular_file(const std::filesystem::path& path,
                                                                     std::uint64_t cap) {
  const auto failed = [&](int code) { return std::unexpected(fmt::format("{}: {}", path.string(), std::strerror(code))); };
  // Non-blocking, so that opening a FIFO with no writer returns at once instead of hanging.
  const format::File file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file.is_open()) return failed(errno);
  struct stat st {};
  // Asks the descriptor, not the path, so the file checked is the one read even if the path is
  // replaced meanwhile.
  if (::fstat(file.fd(), &st) != 0) return failed(errno);
  if (!S_ISREG(st.st_mode)) return std::unexpected(fmt::format("{}: not a regular file", path.string()));
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // Checked before the buffer is allocated; a file of exactly `cap` bytes passes.
  if (size > cap) return std::unexpected(fmt::format("{}: the file is larger than {} bytes", path.string(), cap));
  std::vector<std::byte> bytes(static_cast<std::size_t>(size));
  std::size_t done = 0;
  // One read may give less than asked: 10 bytes can arrive as 6, then 4 at offset 6. An
  // interrupted read is retried with `done` unchanged.
  while (done < bytes.size()) {
    const ssize_t n = ::read(file.fd(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  // A file that shrank while being read gives what it still had.
  bytes.resize(done);
  return bytes;
}

app_ui::Services host_services() {
  app_ui::Services s;
  s.read_file = [](const std::string& path) { return read_regular_file(path, format::limits::k_max_load_bytes); };
  s.write_file = [](const std::string& path, const std::vector<std::byte>& bytes) -> std::expected<void, std::string> {
    if (auto written = format::atomic_write(path, std::span<const std::byte>(bytes)); !written)
      return std::unexpected(written.error().message);
    return {};
  };
  // The headless host has no system clipboard to read.
  s.read_clipboard = []() -> std::optional<std::string> { return std::nullopt; };
  return s;
}

}  // namespace vt::shell
