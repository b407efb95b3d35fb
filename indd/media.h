#pragma once
// Placed videos and sounds: their playback settings.

#include <span>

#include "indd/model/item.h"

namespace vt::indd::model::media {

inline constexpr std::uint32_t k_video_class = 0x14801;
inline constexpr std::uint32_t k_sound_class = 0x14F01;

/// The settings record (chunk 0x14004); its counts are checked against the bytes left before
/// anything is read. Strings after a fixed block that is not all zeros are not located: the
/// result then keeps the flags and says the layout is not known.
[[nodiscard]] Result<MediaSettings> media_settings(object::Encoding e, std::span<const std::uint8_t> record);

}  // namespace vt::indd::model::media
