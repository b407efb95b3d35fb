#pragma once
// Reading an open file to its end when the length it stated may be wrong: a file that grows while
// it is read, or a kernel file that states none.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

namespace vt::base {

/// What one look for the end past the stated length reads at most, in bytes.
inline constexpr std::size_t k_read_probe_bytes = 4096;

/// The bytes of `fd` from where it stands to its end, at most `limit` of them; the read's `errno`
/// on failure (interruptions are resumed). The buffer is reserved once at `stated` bytes (within
/// the limit), so a file as long as it stated comes back in a buffer of its own size; past that,
/// the end is looked for beside the buffer, `k_read_probe_bytes` at a time, before it grows.
template <class Byte>
[[nodiscard]] std::expected<std::vector<Byte>, int> read_to_end(int fd, std::uint64_t stated, std::uint64_t limit);

extern template std::expected<std::vector<std::byte>, int> read_to_end(int, std::uint64_t, std::uint64_t);
extern template std::expected<std::vector<std::uint8_t>, int> read_to_end(int, std::uint64_t, std::uint64_t);

}  // namespace vt::base
