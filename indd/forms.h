#pragma once
// What the decoders of forms, media, behaviours and animation share: their i32 fields and counts.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "indd/record.h"

namespace vt::indd::model {

/// An i32 count of entries of at least `entry_size` bytes each. A negative count, or one the
/// cursor's remaining bytes cannot hold, fails `Corrupt` with `text(count)`, before the caller
/// reserves anything.
template <class Text>
[[nodiscard]] Result<std::uint32_t> entry_count(object::Cursor& c, std::size_t entry_size, Text&& text) {
  auto n = c.u32();
  if (!n) return std::unexpected(n.error());
  const auto count = static_cast<std::int32_t>(*n);
  if (count < 0 || static_cast<std::size_t>(count) > c.remaining() / entry_size)
    return std::unexpected(Error::corrupt(std::forward<Text>(text)(count)));
  return static_cast<std::uint32_t>(count);
}

/// A signed 32-bit field.
[[nodiscard]] inline Result<std::int32_t> i32(object::Cursor& c) {
  auto v = c.u32();
  if (!v) return std::unexpected(v.error());
  return static_cast<std::int32_t>(*v);
}

/// Succeeds when no bytes remain, else fails "{} bytes left after the data at {}".
[[nodiscard]] Result<void> at_end(const object::Cursor& c);

}  // namespace vt::indd::model
