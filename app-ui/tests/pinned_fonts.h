#pragma once
// The installed fonts the interface-font tests pin: Debian's fonts-noto-core, fonts-noto-cjk and
// fonts-dejavu-core in their package folders, and DejaVu Sans and DejaVu Sans Mono as the
// toolkit's faces, so the machine's other fonts cannot change a chain or a screenshot.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "app-ui/kit/theme/fonts.h"

namespace vt::app_ui::theme::pinned {

inline const std::filesystem::path k_noto_cjk = "/usr/share/fonts/opentype/noto";
inline const std::filesystem::path k_noto = "/usr/share/fonts/truetype/noto";
inline const std::filesystem::path k_dejavu = "/usr/share/fonts/truetype/dejavu";

inline ui::FontFile read_file(const std::filesystem::path& path, std::uint32_t index = 0) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto bytes = std::make_shared<std::vector<std::byte>>(raw.size());
  if (!raw.empty()) std::memcpy(bytes->data(), raw.data(), raw.size());
  return {*bytes, bytes, index, 0.0f};
}

inline ToolkitFaces toolkit() {
  return toolkit_faces(read_file(k_dejavu / "DejaVuSans.ttf"), read_file(k_dejavu / "DejaVuSansMono.ttf"));
}

/// A database over the pinned folders alone; catalogued unless asked not to.
inline std::unique_ptr<fonts::FontDb> new_db(bool catalogued = true) {
  auto db = fonts::FontDb::with_font_dirs({k_noto_cjk, k_noto, k_dejavu});
  if (catalogued) db->ensure_catalog();
  return db;
}

/// One catalogued database for the whole test program.
inline fonts::FontDb& db() {
  static const std::unique_ptr<fonts::FontDb> shared = new_db();
  return *shared;
}

}  // namespace vt::app_ui::theme::pinned
