#pragma once
// A release the window tests serve on this machine, for builds made with
// VT_UPDATE_TEST_RELEASES (the test trees) only: the program has no release lookup of its own, so
// without it no release is ever offered. Read from the environment:
//
//   VELLUMTROVE_TEST_RELEASE_URL  an "https://localhost:<port>/<folder>/" address holding the files
//   VELLUMTROVE_TEST_RELEASE_TAG  the release's tag, read as its version
//   VELLUMTROVE_TEST_CA           the certificate authority the loopback server's certificate is from
//   VELLUMTROVE_TEST_RELEASE_KEY  the key its checksum list is signed with (minisign's base64 line)
//
// Any address other than a loopback HTTPS one is ignored, and so is everything in other builds.

#include <optional>
#include <string>
#include <string_view>

#include "update/updater.h"

namespace vt::update::test_release {

struct Setup {
  std::string base_url;
  std::string tag;
  http::TestHook hook;
  std::string public_key;
};

/// The variables above, when this build reads them and all four are usable.
[[nodiscard]] std::optional<Setup> from_environment();
/// The release the setup names: the tarball of this platform, the checksum list and its signature.
[[nodiscard]] Release release_of(const Setup& setup, const App& app);
/// A lookup offering that release when it is newer than `running`, and an installer trusting
/// the setup's authority and key.
[[nodiscard]] UpdaterSeams seams(const Setup& setup, const App& app, std::string_view running);

}  // namespace vt::update::test_release
