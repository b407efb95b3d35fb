/*
 * Reads release file names and chooses the one file that suits a platform, driven by constant
 * tables of package kinds and platform tags. Choosing parses every asset name first, then searches
 * the readable ones by wanted kind, by the platform's tag preference and by release order. Parsing
 * takes a name apart from its right end, because the version in the middle may itself contain
 * dashes. Nothing is shared but the constant tables, so calls may come in any order.
 */
#include "update/assets.h"

#include <array>
#include <vector>

namespace vt::update {
namespace {

struct KindRow {
  PackageKind kind;
  std::string_view ending, label;
};
// The rows must stay in the enum's order, since row() indexes by the enumerator's value: deb is 4
// and so finds the fifth row.
constexpr std::array<KindRow, 9> k_kinds = {{
    {PackageKind::installer, ".msi", "Installer (.msi)"},
    {PackageKind::portable, "-portable.zip", "Portable (.zip)"},
    {PackageKind::disk_image, ".dmg", "Disk image (.dmg)"},
    {PackageKind::appimage, ".AppImage", "AppImage"},
    {PackageKind::deb, ".deb", "Debian package (.deb)"},
    {PackageKind::rpm, ".rpm", "RPM package (.rpm)"},
    {PackageKind::arch, ".pkg.tar.zst", "Arch package (.pkg.tar.zst)"},
    {PackageKind::flatpak, ".flatpak", "Flatpak bundle"},
    {PackageKind::tarball, ".tar.gz", "Tarball (.tar.gz)"},
}};

/// The order endings are tried in: "-portable.zip" and ".tar.gz" before the endings they could
/// be mistaken for.
constexpr std::array<PackageKind, 9> k_ending_order = {
    PackageKind::portable, PackageKind::tarball, PackageKind::installer, PackageKind::disk_image,
    PackageKind::appimage, PackageKind::deb,     PackageKind::rpm,       PackageKind::arch,
    PackageKind::flatpak};

struct TagRow {
  Platform platform;
  std::span<const std::string_view> tags;
};
// Each list runs from most to least preferred, and pick_asset takes the first tag that matches.
// The arrays need static storage because the rows and platform_tags hand out spans that do not own
// them.
constexpr std::string_view k_windows_x64[] = {"windows-x64", "windows-x86"};
constexpr std::string_view k_windows_x86[] = {"windows-x86"};
constexpr std::string_view k_windows_arm64[] = {"windows-arm64", "windows-x64", "windows-x86"};
constexpr std::string_view k_macos_x64[] = {"macos-universal", "macos-x86_64"};
constexpr std::string_view k_macos_arm64[] = {"macos-universal", "macos-aarch64", "macos-arm64", "macos-x86_64"};
constexpr std::string_view k_linux_x64[] = {"linux-x86_64"};
constexpr std::string_view k_linux_arm64[] = {"linux-aarch64"};
constexpr std::string_view k_linux_riscv64[] = {"linux-riscv64"};
constexpr std::string_view k_freebsd_x64[] = {"freebsd-x86_64"};
constexpr std::string_view k_freebsd_arm64[] = {"freebsd-aarch64"};
constexpr std::array<TagRow, 10> k_tags = {{
    {{System::windows, Processor::x64}, k_windows_x64},
    {{System::windows, Processor::x86}, k_windows_x86},
    {{System::windows, Processor::arm64}, k_windows_arm64},
    {{System::macos, Processor::x64}, k_macos_x64},
    {{System::macos, Processor::arm64}, k_macos_arm64},
    {{System::linux, Processor::x64}, k_linux_x64},
    {{System::linux, Processor::arm64}, k_linux_arm64},
    {{System::linux, Processor::riscv64}, k_linux_riscv64},
    {{System::freebsd, Processor::x64}, k_freebsd_x64},
    {{System::freebsd, Processor::arm64}, k_freebsd_arm64},
}};

const KindRow& row(PackageKind kind) noexcept { return k_kinds[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string Platform::label() const {
  static constexpr std::string_view systems[] = {"Windows", "macOS", "Linux", "FreeBSD"};
  static constexpr std::string_view processors[] = {"x64", "x86", "ARM64", "RISC-V"};
  // The macOS entry in the table above still holds its place, so that Linux and FreeBSD keep their
  // indexes.
  if (system == System::macos) return "macOS";
  return std::string(systems[static_cast<std::size_t>(system)]) + ' ' +
         std::string(processors[static_cast<std::size_t>(processor)]);
}

Platform this_platform() noexcept {
#if defined(__x86_64__)
  constexpr Processor processor = Processor::x64;
#elif defined(__aarch64__)
  constexpr Processor processor = Processor::arm64;
#elif defined(__riscv) && __riscv_xlen == 64
  constexpr Processor processor = Processor::riscv64;
#else
  // Any other target counts as x86. Linux on x86 has no row in k_tags, so pick_asset finds nothing
  // for it.
  constexpr Processor processor = Processor::x86;
#endif
  return {System::linux, processor};
}

std::string_view label(PackageKind kind) noexcept { return row(kind).label; }
std::string_view ending(PackageKind kind) noexcept { return row(kind).ending; }

std::span<const std::string_view> platform_tags(Platform platform) noexcept {
  for (const auto& r : k_tags)
    if (r.platform == platform) return r.tags;
  return {};
}

std::optional<AssetName> parse_asset_name(std::string_view name, std::span<const std::string> stems) {
  // 1. The kind by the ending.
  std::optional<PackageKind> kind;
  for (const PackageKind k : k_ending_order)
    if (name.ends_with(ending(k))) {
      kind = k;
      break;
    }
  if (!kind) return std::nullopt;
  // The dash of "-portable.zip" goes with the ending, so it is not taken for a separator in the
  // split below.
  const std::string_view base = name.substr(0, name.size() - ending(*kind).size());
  // 2. The first stem that applies, split from the right.
  for (const std::string& stem : stems) {
    // The size test guards the index after it, and the dash test stops a stem from matching a
    // longer word that merely begins with it.
    if (!base.starts_with(stem) || base.size() <= stem.size() || base[stem.size()] != '-') continue;
    const std::string_view rest = base.substr(stem.size() + 1);
    const std::size_t last = rest.rfind('-');
    // A last of 0 must stop here, as last - 1 would wrap around. Too few dashes ends the whole
    // reading, whereas a bad version below only moves on to the next stem.
    if (last == std::string_view::npos || last == 0) return std::nullopt;
    const std::size_t before = rest.rfind('-', last - 1);
    if (before == std::string_view::npos) return std::nullopt;
    // For "2.1.0-beta-linux-x86_64", last is 16 and before is 10, leaving the version "2.1.0-beta"
    // and the tag "linux-x86_64".
    const std::string_view version = rest.substr(0, before);
    if (version.empty() || version[0] < '0' || version[0] > '9' || !version::parse(version)) continue;
    // 3. The result.
    return AssetName{stem, std::string(version),
                     std::string(rest.substr(before + 1, last - before - 1)) + '-' + std::string(rest.substr(last + 1)),
                     *kind};
  }
  return std::nullopt;
}

// Kind outweighs tag: with tarball wanted before disk image on an ARM64 Mac, a "macos-x86_64"
// tarball beats a "macos-universal" disk image. The result points into the release's assets, so it
// is valid only while they stay alive and unmoved.
std::optional<PickedAsset> pick_asset(const Release& release, std::span<const std::string> stems, Platform platform,
                                      std::span<const PackageKind> kinds) {
  // 1. The names that read.
  std::vector<std::pair<const Asset*, AssetName>> named;
  // Names that do not read are passed over without an error.
  for (const Asset& asset : release.assets)
    if (auto n = parse_asset_name(asset.name, stems)) named.emplace_back(&asset, std::move(*n));
  // 2. Kinds, then tags, then the release's order.
  for (const PackageKind kind : kinds)
    for (const std::string_view tag : platform_tags(platform))
      for (const auto& [asset, n] : named)
        if (n.kind == kind && n.tag == tag) return PickedAsset{asset, kind};
  // 3. Nothing fits.
  return std::nullopt;
}

}  // namespace vt::update
