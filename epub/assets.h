#pragma once
// Where the package keeps the files its markup refers to: images and posters under "images/",
// video and audio under "media/", each named from the asset's file name and id, so that two assets
// of one name never share a path.

#include <string>
#include <string_view>

namespace vt::doc {
struct Asset;
}

namespace vt::epub {

/// The longest part of a path taken from the asset's file name, in characters.
inline constexpr std::size_t k_asset_name_chars = 40;

/// "images/my-photo-1-42.jpg" for an asset "C:\pics\My Photo (1).JPG" of id 42 in `folder`
/// "images" as "image/jpeg"; "images/42.png" when nothing of the name is left.
[[nodiscard]] std::string asset_path(std::string_view folder, const doc::Asset& asset, std::string_view media_type);

/// The file extension of a media type: "jpg", "gif", "svg", "webp", the video and audio types',
/// and "png" for anything else.
[[nodiscard]] std::string_view ext(std::string_view media_type);

}  // namespace vt::epub
