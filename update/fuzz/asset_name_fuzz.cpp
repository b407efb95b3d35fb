// The release file-name reader on arbitrary names, with stems taken from the input's first line.
// What it reads must rebuild the very name from its parts, with a version that reads and begins
// with a digit; picking among such names must return one of them, of a wanted kind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/fault.h"
#include "update/assets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace update = vt::update;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t lf = text.find('\n');
  std::vector<std::string> stems = {"vellumtrove"};
  if (lf != std::string_view::npos) {
    for (std::string_view s = text.substr(0, lf); !s.empty();) {
      const std::size_t comma = s.find(',');
      stems.emplace_back(s.substr(0, comma));
      s.remove_prefix(comma == std::string_view::npos ? s.size() : comma + 1);
    }
    text.remove_prefix(lf + 1);
  }
  update::Release release;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    const std::string_view name = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    release.assets.emplace_back().name = name;
    const auto read = update::parse_asset_name(name, stems);
    if (!read) continue;
    VT_CHECK(read->stem + "-" + read->version + "-" + read->tag + std::string(update::ending(read->kind)) == name,
             "the parts rebuild the name");
    VT_CHECK(!read->version.empty() && read->version[0] >= '0' && read->version[0] <= '9' &&
                 vt::update::version::parse(read->version),
             "the version reads and begins with a digit");
  }
  const update::PackageKind kinds[] = {update::PackageKind::tarball, update::PackageKind::disk_image};
  for (const auto processor : {update::Processor::x64, update::Processor::arm64}) {
    const auto picked = update::pick_asset(release, stems, {update::System::macos, processor}, kinds);
    if (!picked) continue;
    const auto read = update::parse_asset_name(picked->asset->name, stems);
    VT_CHECK(read && read->kind == picked->kind && (picked->kind == kinds[0] || picked->kind == kinds[1]),
             "the picked file is of a wanted kind");
  }
  return 0;
}
