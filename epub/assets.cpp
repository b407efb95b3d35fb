/*
 * Builds an asset's path in the package from its file name, id and media type: asset_path folds
 * the bare name to ASCII and appends the id, and the extension comes from ext, not from the name.
 */
#include "epub/assets.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "doc/asset.h"
#include "epub/ascii_internal.h"

namespace vt::epub {

std::string asset_path(std::string_view folder, const doc::Asset& asset, std::string_view media_type) {
  // 1. The file name alone, without its extension.
  std::string_view name = asset.name;
  // Folders go first, so that a dot in a folder's name is not taken for the extension's.
  if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  // 2. Only ASCII letters and digits survive, in pieces joined by single hyphens.
  std::string kept = detail::hyphenated(name);
  // The text is plain ASCII by now, so the cut cannot split a character.
  if (kept.size() > k_asset_name_chars) kept.resize(k_asset_name_chars);
  // 3.
  if (kept.empty()) return fmt::format("{}/{}.{}", folder, asset.id.value, ext(media_type));
  return fmt::format("{}/{}-{}.{}", folder, kept, asset.id.value, ext(media_type));
}

std::string_view ext(std::string_view media_type) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> k_extensions{{
      {"image/jpeg", "jpg"},
      {"image/gif", "gif"},
      {"image/svg+xml", "svg"},
      {"image/webp", "webp"},
      {"video/mp4", "mp4"},
      {"video/ogg", "ogv"},
      {"video/webm", "webm"},
      {"video/quicktime", "mov"},
      {"audio/mpeg", "mp3"},
      {"audio/mp4", "m4a"},
      {"audio/wav", "wav"},
      {"audio/ogg", "ogg"},
      {"audio/aac", "aac"},
  }};
  for (const auto& [type, extension] : k_extensions)
    if (type == media_type) return extension;
  // "image/png" has no row above and ends here too.
  return "png";
}

}  // namespace vt::epub
