#pragma once
// Text helpers shared by the update service's readers of published texts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vt::update::detail {

/// The byte length of a Unicode white-space character (the White_Space property) encoded in UTF-8
/// at the start of `s`, or 0 when `s` does not begin with one.
[[nodiscard]] std::size_t space_at_start(std::string_view s) noexcept;
/// The same for a white-space character ending `s`.
[[nodiscard]] std::size_t space_at_end(std::string_view s) noexcept;
/// `s` without Unicode white space at either end.
[[nodiscard]] std::string_view trim_space(std::string_view s) noexcept;
/// A decimal number of ASCII digits with an optional leading "+", at most `max`; none otherwise.
[[nodiscard]] std::optional<std::uint64_t> decimal(std::string_view s, std::uint64_t max) noexcept;

}  // namespace vt::update::detail
