#pragma once
// The box of a placed PDF page that a graphic shows. The content-based members are measured from
// the page's drawing (visible layers only, or all layers) rather than read from the file.

#include <cstdint>
#include <span>

#include "base/enum_names.h"

namespace vt::doc {

enum class PdfCrop : std::uint8_t { crop, art, trim, bleed, media, content_visible, content_all };
std::span<const base::EnumName<PdfCrop>> enum_names(PdfCrop);

/// The default member, which stored records leave out.
[[nodiscard]] constexpr bool is_crop(PdfCrop c) { return c == PdfCrop::crop; }

}  // namespace vt::doc
