#pragma once
// The Scripts panel's reader of script files: a file's bytes become a script's text only when they
// are at most 1 MiB of UTF-8 text, as the text is kept in the interface state and written to
// ui.json with it. Apart from the interface, so that it can be fuzzed alone.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace vt::app_ui::panels::library {

/// A script file larger than this is refused before it reaches the interface state.
inline constexpr std::uint64_t k_max_script_bytes = std::uint64_t{1} << 20;

/// The bytes as the script's text, or the refusal: "the file is larger than 1 MiB", or "the file
/// is not UTF-8 text" (also for a NUL, which no script holds and the editor cannot show).
[[nodiscard]] std::expected<std::string, std::string> script_text(std::span<const std::byte> bytes);

}  // namespace vt::app_ui::panels::library
