#include "base/read_to_end.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vt::base {

template <class Byte>
std::expected<std::vector<Byte>, int> read_to_end(int fd, std::uint64_t stated, std::uint64_t limit) {
  static_assert(sizeof(Byte) == 1);
  std::vector<Byte> out;
  out.reserve(static_cast<std::size_t>(std::min(stated, limit)));
  while (out.size() < limit) {
    const std::size_t at = out.size();
    const std::uint64_t left = limit - at;
    if (at == out.capacity()) {
      // Growing the buffer to look for the end would move every file that did not grow into an
      // allocation of twice its size, kept as long as its bytes.
      Byte probe[k_read_probe_bytes];
      const ssize_t got = ::read(fd, probe, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof probe, left)));
      if (got < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(errno);
      }
      if (got == 0) break;
      out.insert(out.end(), probe, probe + got);
      continue;
    }
    // Bounded by the limit too: a buffer grown by the probe holds room past it.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(out.capacity() - at, left));
    out.resize(at + want);
    const ssize_t got = ::read(fd, out.data() + at, want);
    if (got < 0) {
      out.resize(at);
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    out.resize(at + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  return out;
}

template std::expected<std::vector<std::byte>, int> read_to_end(int, std::uint64_t, std::uint64_t);
template std::expected<std::vector<std::uint8_t>, int> read_to_end(int, std::uint64_t, std::uint64_t);

}  // namespace vt::base
