#pragma once
// Reads the screen dumps of `xwd` (X Window Dump, version 7) in the TrueColor form Xvfb writes:
// the oracle the window's own captures are compared with.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "ui/toolkit.h"

namespace vt::shell::testing {

/// The dump as RGBA (alpha 255), or why it cannot be read (only 24- and 32-bit TrueColor dumps are).
[[nodiscard]] std::expected<ui::Image, std::string> read_xwd(std::span<const std::uint8_t> bytes);
/// What the X server shows now: the whole root window through `xwd -root`, read as above.
[[nodiscard]] std::expected<ui::Image, std::string> dump_screen();

}  // namespace vt::shell::testing
