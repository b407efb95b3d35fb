#pragma once
// QR codes (ISO/IEC 18004) as vector outlines to fill. The text is encoded at error-correction
// level M or better: the smallest version that fits at M, then the level raised as far as that
// version still holds. The empty text encodes as a version-1 symbol without data.

#include <cstdint>
#include <optional>
#include <string_view>

#include "geom/path.h"
#include "geom/rect.h"

namespace vt::geom::qr {

/// The dark modules of the code for `text`, centred in `frame` as a square with a quiet zone of
/// two modules; one closed clockwise rectangle per run of dark modules in a row, rows from the
/// top. None when the text is too long for version 40 at level M.
[[nodiscard]] std::optional<PathData> qr_path(std::string_view text, const Rect& frame);
/// Modules per side of the code for `text`; none when it does not fit.
[[nodiscard]] std::optional<std::uint32_t> qr_size(std::string_view text);

}  // namespace vt::geom::qr
