// A start-screen preview from arbitrary PNG bytes stored in a package: none, or pixels that match
// their size and fit the box asked for, decoded within the preview's allocation limit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "base/fault.h"
#include "doc/document.h"
#include "engine/cmd/file/open.h"
#include "format/package.h"

namespace {

const std::filesystem::path& package_path() {
  static const std::filesystem::path path = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "vt_recent_preview_XXXXXX").string();
    VT_CHECK(::mkdtemp(dir.data()) != nullptr, "a temporary folder");
    return std::filesystem::path(dir) / "p.vellumtrove";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace open = vt::engine::cmd::file::open;
  const auto package = vt::format::save_with_preview(vt::doc::Document{}, std::span<const std::uint8_t>(data, size));
  if (!package) return 0;
  {
    std::ofstream out(package_path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(package->data()), static_cast<std::streamsize>(package->size()));
  }
  const open::PreviewBox box{200, 216};
  if (const auto image = open::recent_preview(package_path(), box)) {
    VT_CHECK(image->width >= 1 && image->height >= 1, "a preview has pixels");
    VT_CHECK(image->width <= box.width && image->height <= box.height, "the preview fits its box");
    VT_CHECK(image->pixels.size() == std::size_t{image->width} * image->height * 4, "four bytes a pixel");
  }
  return 0;
}
