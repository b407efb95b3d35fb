/*
 * Tests how release file names are read, how package kinds and platforms are labelled, and which
 * file of a release is picked for a platform. The picking tests build releases from bare file
 * names with `release_of` and compare the text `picked` makes of the result, so a failure shows
 * the chosen file and its kind. They rest on the name grammar and the platform tags that the
 * earlier tests pin down.
 */
#include "update/assets.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::update {
namespace {

const std::vector<std::string> k_stems = {"vellumtrove"};

// Each row pairs a name with the parts expected from it, or none when it must be refused. The
// pre-release row shows why a name can't be split at its first dashes: in "1.2.0-rc.1-windows-x64"
// the version itself holds one. The refused rows each break one point, such as a "v" before the
// version, a leading zero in "01.2.0", an upper-case ending, or a Windows zip without "-portable".
TEST(ParseAssetName, ReadsTheGrammarAndRefusesWhatBreaksIt) {
  struct Case {
    std::string_view name;
    std::optional<AssetName> reads;
  };
  using K = PackageKind;
  const Case cases[] = {
      {"vellumtrove-0.15.0-macos-arm64.dmg", AssetName{"vellumtrove", "0.15.0", "macos-arm64", K::disk_image}},
      {"vellumtrove-1.2.0-rc.1-windows-x64-portable.zip",
       AssetName{"vellumtrove", "1.2.0-rc.1", "windows-x64", K::portable}},
      {"vellumtrove-0.15.0-linux-x86_64.tar.gz", AssetName{"vellumtrove", "0.15.0", "linux-x86_64", K::tarball}},
      {"vellumtrove-0.15.0-windows-x64.msi", AssetName{"vellumtrove", "0.15.0", "windows-x64", K::installer}},
      {"vellumtrove-0.15.0-linux-x86_64.AppImage", AssetName{"vellumtrove", "0.15.0", "linux-x86_64", K::appimage}},
      {"vellumtrove-0.15.0-linux-x86_64.deb", AssetName{"vellumtrove", "0.15.0", "linux-x86_64", K::deb}},
      {"vellumtrove-0.15.0-linux-x86_64.rpm", AssetName{"vellumtrove", "0.15.0", "linux-x86_64", K::rpm}},
      {"vellumtrove-0.15.0-linux-x86_64.pkg.tar.zst", AssetName{"vellumtrove", "0.15.0", "linux-x86_64", K::arch}},
      {"vellumtrove-0.15.0-linux-x86_64.flatpak", AssetName{"vellumtrove", "0.15.0", "linux-x86_64", K::flatpak}},
      {"vellumtrove-1.2-linux-x86_64.tar.gz", AssetName{"vellumtrove", "1.2", "linux-x86_64", K::tarball}},
      {"vellumtrove-0.15.0-macos.dmg", std::nullopt},
      {"vellumtrove-v0.15.0-macos-arm64.dmg", std::nullopt},
      {"vellumtrove-0.15.0-windows-x64.zip", std::nullopt},
      {"vellumtrove-0.15.0-linux-x86_64.tar.xz", std::nullopt},
      {"vellumtrove-0.15.0-linux-x86_64.TAR.GZ", std::nullopt},
      {"Vellumtrove-0.15.0-linux-x86_64.tar.gz", std::nullopt},
      {"vellumtrove0.15.0-linux-x86_64.tar.gz", std::nullopt},
      {"vellumtrove-01.2.0-linux-x86_64.tar.gz", std::nullopt},
      {"vellumtrove-linux-x86_64.tar.gz", std::nullopt},
      {"vellumtrove.tar.gz", std::nullopt},
      {".tar.gz", std::nullopt},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since all rows share one expectation.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_asset_name(c.name, k_stems), c.reads);
  }
}

// Stem order matters when one stem is the beginning of another.
TEST(ParseAssetName, TriesTheNextStemOnlyWhenTheVersionFails) {
  const std::vector<std::string> stems = {"vellum", "vellum-trove"};
  // "vellum" applies but leaves "trove-1.0.0" as the version: the next stem reads it.
  EXPECT_EQ(parse_asset_name("vellum-trove-1.0.0-linux-x86_64.tar.gz", stems),
            (AssetName{"vellum-trove", "1.0.0", "linux-x86_64", PackageKind::tarball}));
  // Too few parts after the first stem that applies ends the reading.
  EXPECT_EQ(parse_asset_name("vellum-trove-linux.tar.gz", std::vector<std::string>{"vellum-trove", "vellum"}),
            std::nullopt);
}

TEST(PackageKind, HasTheLabelsMessagesUse) {
  using K = PackageKind;
  // The full wording is compared, so a changed label must be changed here too.
  const std::pair<K, std::string_view> labels[] = {
      {K::installer, "Installer (.msi)"},   {K::portable, "Portable (.zip)"},
      {K::disk_image, "Disk image (.dmg)"}, {K::appimage, "AppImage"},
      {K::deb, "Debian package (.deb)"},    {K::rpm, "RPM package (.rpm)"},
      {K::arch, "Arch package (.pkg.tar.zst)"}, {K::flatpak, "Flatpak bundle"},
      {K::tarball, "Tarball (.tar.gz)"}};
  for (const auto& [kind, text] : labels) EXPECT_EQ(label(kind), text);
}

TEST(Platform, IsLabelledAndTaggedByItsTables) {
  EXPECT_EQ((Platform{System::macos, Processor::arm64}.label()), "macOS");
  EXPECT_EQ((Platform{System::macos, Processor::x64}.label()), "macOS");
  EXPECT_EQ((Platform{System::linux, Processor::x64}.label()), "Linux x64");
  EXPECT_EQ((Platform{System::linux, Processor::arm64}.label()), "Linux ARM64");
  EXPECT_EQ((Platform{System::windows, Processor::x86}.label()), "Windows x86");
  EXPECT_EQ((Platform{System::freebsd, Processor::riscv64}.label()), "FreeBSD RISC-V");
  // Copies the tags into a vector so that one comparison covers both their number and their order;
  // the order is the preference used in picking.
  const auto tags = [](System s, Processor p) {
    const auto t = platform_tags({s, p});
    return std::vector<std::string_view>(t.begin(), t.end());
  };
  using V = std::vector<std::string_view>;
  // An ARM64 Windows machine also accepts x64 and x86 packages, its own architecture first.
  EXPECT_EQ(tags(System::windows, Processor::arm64), (V{"windows-arm64", "windows-x64", "windows-x86"}));
  // The universal build comes first and the Intel one last, as the fallback.
  EXPECT_EQ(tags(System::macos, Processor::arm64),
            (V{"macos-universal", "macos-aarch64", "macos-arm64", "macos-x86_64"}));
  EXPECT_EQ(tags(System::linux, Processor::x64), (V{"linux-x86_64"}));
  // Pairs without any tag, for which no file can be picked. The label is added to the message
  // because the loop would not tell which pair failed.
  for (const auto& [s, p] : {std::pair{System::windows, Processor::riscv64}, std::pair{System::macos, Processor::x86},
                             std::pair{System::macos, Processor::riscv64}, std::pair{System::linux, Processor::x86},
                             std::pair{System::freebsd, Processor::x86}, std::pair{System::freebsd, Processor::riscv64}})
    EXPECT_TRUE(tags(s, p).empty()) << Platform{s, p}.label();
}

// Sets only the tag and the asset names; the other fields keep their defaults, so picking is
// tested on names alone.
Release release_of(std::initializer_list<std::string_view> names) {
  Release r;
  r.tag = "v0.15.0";
  for (const auto name : names) r.assets.emplace_back().name = name;
  return r;
}

// Returns a string of its own, so callers may pass a temporary release.
std::string picked(const Release& r, Platform platform, std::vector<PackageKind> kinds) {
  const auto p = pick_asset(r, k_stems, platform, kinds);
  return p ? p->asset->name + " as " + std::string(label(p->kind)) : "nothing";
}

TEST(PickAsset, ThisBuildTakesTheLinuxTarballAndNeverAMacOSFile) {
  EXPECT_EQ(this_platform(), (Platform{System::linux, Processor::x64}));
  // The macOS and ARM64 tarballs stand before the right one, so taking the first tarball would
  // fail here.
  const Release r = release_of({"SHA256SUMS.txt", "vellumtrove-0.15.0-macos-universal.dmg",
                                "vellumtrove-0.15.0-macos-x86_64.tar.gz", "vellumtrove-0.15.0-linux-x86_64.AppImage",
                                "vellumtrove-0.15.0-linux-aarch64.tar.gz", "vellumtrove-0.15.0-linux-x86_64.tar.gz",
                                "vellumtrove-0.15.0-windows-x64.msi"});
  EXPECT_EQ(picked(r, this_platform(), {k_this_package_kind}),
            "vellumtrove-0.15.0-linux-x86_64.tar.gz as Tarball (.tar.gz)");
  // A disk image is in the release, but its tag is not one of this platform's.
  EXPECT_EQ(picked(r, this_platform(), {PackageKind::disk_image}), "nothing");
  // The right kind alone is not enough either: "universal" covers macOS only.
  EXPECT_EQ(picked(release_of({"vellumtrove-0.15.0-macos-universal.tar.gz"}), this_platform(), {PackageKind::tarball}),
            "nothing");
}

TEST(PickAsset, PrefersKindsThenTagsThenTheReleasesOrder) {
  const Platform mac_arm{System::macos, Processor::arm64};
  // The universal image is listed second and still wins, because its tag ranks higher than
  // "macos-arm64".
  EXPECT_EQ(picked(release_of({"vellumtrove-0.15.0-macos-arm64.dmg", "vellumtrove-0.15.0-macos-universal.dmg"}),
                   mac_arm, {PackageKind::disk_image}),
            "vellumtrove-0.15.0-macos-universal.dmg as Disk image (.dmg)");
  // With nothing better on offer, the last of the four tags is still taken.
  EXPECT_EQ(picked(release_of({"vellumtrove-0.15.0-macos-x86_64.dmg"}), mac_arm, {PackageKind::disk_image}),
            "vellumtrove-0.15.0-macos-x86_64.dmg as Disk image (.dmg)");
  // Two packages share kind and tag here, and the AppImage stands before both.
  const Release linux = release_of({"vellumtrove-0.15.0-linux-x86_64.AppImage", "vellumtrove-0.15.0-linux-x86_64.deb",
                                    "vellumtrove-0.15.1-linux-x86_64.deb"});
  const Platform linux_x64{System::linux, Processor::x64};
  // The kind asked for first beats the AppImage's earlier place. Between the two packages the one
  // listed first wins, although 0.15.1 is the higher version.
  EXPECT_EQ(picked(linux, linux_x64, {PackageKind::deb, PackageKind::appimage}),
            "vellumtrove-0.15.0-linux-x86_64.deb as Debian package (.deb)");
  // No RPM is in the release, so the next kind gets its turn.
  EXPECT_EQ(picked(linux, linux_x64, {PackageKind::rpm, PackageKind::appimage}),
            "vellumtrove-0.15.0-linux-x86_64.AppImage as AppImage");
  // An empty list of kinds means no kind is acceptable, not that all are.
  EXPECT_EQ(picked(linux, linux_x64, {}), "nothing");
  // Linux on x86 has no tags, so even a wanted kind finds nothing.
  EXPECT_EQ(picked(linux, {System::linux, Processor::x86}, {PackageKind::deb}), "nothing");
}

}  // namespace
}  // namespace vt::update
