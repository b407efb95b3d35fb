/*
 * Builds a release and the two updater hooks from environment variables, so that an update can run
 * against a server on this machine. `from_environment` checks the variables and yields a `Setup`;
 * `seams` turns that into a lookup, which answers with the result of `release_of`, and an
 * installer, which uses the setup's certificate authority and key.
 */
#include "update/test_release.h"

#include <stdlib.h>

#include <memory>

#include <fmt/format.h>

#include "update/assets.h"

namespace vt::update::test_release {
namespace {

std::optional<std::string> var(const char* name) {
  const char* v = ::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

/// "https://localhost:<port>/…" or "https://127.0.0.1:<port>/…", ending in "/".
bool loopback_https(std::string_view url) {
  for (const std::string_view start : {"https://localhost:", "https://127.0.0.1:"}) {
    if (!url.starts_with(start) || !url.ends_with("/")) continue;
    const std::string_view rest = url.substr(start.size());
    const std::size_t slash = rest.find('/');
    if (slash == 0 || slash == std::string_view::npos) return false;
    for (const char c : rest.substr(0, slash))
      if (c < '0' || c > '9') return false;
    return true;
  }
  return false;
}

}  // namespace

std::optional<Setup> from_environment() {
#if defined(VT_UPDATE_TEST_RELEASES)
  auto url = var("VELLUMTROVE_TEST_RELEASE_URL");
  auto tag = var("VELLUMTROVE_TEST_RELEASE_TAG");
  auto ca = var("VELLUMTROVE_TEST_CA");
  auto key = var("VELLUMTROVE_TEST_RELEASE_KEY");
  // The key is parsed only to learn whether it is readable; the setup keeps its text.
  if (!url || !tag || !ca || !key || !loopback_https(*url) || !parse_public_key(*key)) return std::nullopt;
  return Setup{std::move(*url), std::move(*tag), http::TestHook{.ca_file = std::move(*ca), .second = std::chrono::milliseconds{1000}}, std::move(*key)};
#else
  (void)var;
  (void)loopback_https;
  return std::nullopt;
#endif
}

Release release_of(const Setup& setup, const App& app) {
  Release r{.tag = setup.tag, .version = version::parse(setup.tag), .assets = {}, .page_url = setup.base_url};
  const Platform here = this_platform();
  const auto tags = platform_tags(here);
  // The tarball is listed only when the tag reads as a version and this platform has a tag; the
  // list and its signature are always there. Names are appended directly to `base_url`, which
  // relies on its final "/".
  if (r.version && !tags.empty()) {
    const std::string name = fmt::format("{}-{}-{}{}", app.stem, r.version->text(), tags.front(),
                                         ending(k_this_package_kind));
    r.assets.push_back({name, setup.base_url + name, std::nullopt, 0});
  }
  for (const std::string_view n : {k_sums_name, k_sums_signature_name})
    r.assets.push_back({std::string(n), setup.base_url + std::string(n), std::nullopt, 0});
  return r;
}

UpdaterSeams seams(const Setup& setup, const App& app, std::string_view running) {
  UpdaterSeams s;
  const auto current = current_version(app, running);
  s.lookup = [release = release_of(setup, app), current]() -> CheckResult {
    // Nothing is offered only when both versions are known and the comparison says no; if either
    // is unreadable, the release is still offered.
    if (release.version && current && !version::offers_update(*release.version, *current))
      return std::optional<Release>();
    return std::optional<Release>(release);
  };
  // Shared with the installer's closure because `InstallSetup` is given the hook's address; the
  // setup lives as long as any copy of that closure.
  auto shared = std::make_shared<const Setup>(setup);
  s.installer = [shared](const App& a, const self_update::Install& i, const Release& r, const std::string& v) {
    return install_release(a, i, r, v, InstallSetup{&shared->hook, shared->public_key});
  };
  return s;
}

}  // namespace vt::update::test_release
