#pragma once
// Releases for the installation tests: gzip tarballs with any entry a hostile archive may hold,
// checksum lists signed with minisign by the fixtures' test keys, and the `Release` record of
// files served by the loopback nginx.

#include <stdlib.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "update/process.h"
#include "update/release.h"
#include "update/tests/files.h"
#include "update/tests/https_server.h"
#include "update/tests/tar_kit.h"

namespace vt::update::release_kit {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Other folders' tests name the update library's test data themselves.
#if defined(VT_UPDATE_TESTDATA_DIR)
const fs::path k_keys = VT_UPDATE_TESTDATA_DIR "/signature";
#else
const fs::path k_keys = VT_TESTDATA_DIR "/signature";
#endif

using tar_kit::Entry;
using tar_kit::file;
using tar_kit::folder;
using tar_kit::link;
using tar_kit::node;
using tar_kit::stated;

inline void write_tarball(const fs::path& file, const std::vector<Entry>& entries) {
  const std::string bytes = tar_kit::tar_data(entries, true);
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("can't write the tarball");
}

inline std::string sha256_of(const fs::path& file) { return sha256_file(file).value(); }

/// The base64 line of a fixture ".pub" file.
inline std::string key_line(const std::string& pub_file) {
  const std::string text = test_files::read_file(k_keys / pub_file);
  const std::size_t start = text.find('\n') + 1;
  return text.substr(start, text.find('\n', start) - start);
}

/// `list` signed by the fixture key `key_file` into `list` + ".minisig".
inline void sign(const fs::path& list, const std::string& key_file) {
  auto c = process::command("minisign");
  for (const std::string& a : std::vector<std::string>{"-S", "-s", (k_keys / key_file).string(), "-m", list.string(), "-t", "vellumtrove test release"})
    c.arg(a);
  c.env.emplace_back("HOME", list.parent_path().string());
  if (!process::run_command(c, "minisign", 30s)) throw std::runtime_error("minisign couldn't sign " + list.string());
}

/// Variables set (a value) or removed (none) for the test's length.
class ScopedEnv {
 public:
  using Change = std::pair<std::string, std::optional<std::string>>;
  ScopedEnv(std::initializer_list<Change> changes) {
    for (const auto& [name, value] : changes) {
      const char* was = ::getenv(name.c_str());
      saved_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

/// No proxy variable reaches the loopback server.
inline std::unique_ptr<ScopedEnv> no_proxy_env() {
  return std::unique_ptr<ScopedEnv>(new ScopedEnv{{"ALL_PROXY", std::nullopt},   {"all_proxy", std::nullopt},
                                                  {"HTTPS_PROXY", std::nullopt}, {"https_proxy", std::nullopt},
                                                  {"HTTP_PROXY", std::nullopt},  {"http_proxy", std::nullopt},
                                                  {"NO_PROXY", std::nullopt},    {"no_proxy", std::nullopt}});
}

enum class Signing : std::uint8_t { test_key, other_key, unsigned_, corrupted };

/// A release served from `nginx.root()`: the tarball `asset` (its digest listed, or `listed_digest`
/// instead), the checksum list signed as `signing` says.
struct Served {
  Release release;
  fs::path tarball;
};

inline Served serve(const test_https::Nginx& nginx, const std::string& tag, std::optional<Version> version,
                    const std::string& asset, const std::vector<Entry>& entries, Signing signing = Signing::test_key,
                    std::optional<std::string> listed_digest = std::nullopt) {
  const fs::path dir = nginx.root() / tag;
  fs::create_directories(dir);
  const fs::path tarball = dir / asset;
  write_tarball(tarball, entries);
  const fs::path list = dir / std::string(k_sums_name);
  test_files::write_file(list, listed_digest.value_or(sha256_of(tarball)) + "  " + asset + "\n");
  Release r{.tag = tag, .version = std::move(version), .assets = {}, .page_url = nginx.url(tag + "/")};
  r.assets.push_back({asset, nginx.url(tag + "/" + asset), std::nullopt, fs::file_size(tarball)});
  r.assets.push_back({std::string(k_sums_name), nginx.url(tag + "/" + std::string(k_sums_name)), std::nullopt, 0});
  if (signing != Signing::unsigned_) {
    sign(list, signing == Signing::other_key ? "other.key" : "test.key");
    if (signing == Signing::corrupted) {
      // The list changes after it was signed.
      test_files::write_file(list, test_files::read_file(list) + "\n");
    }
    const std::string sig = std::string(k_sums_name) + ".minisig";
    r.assets.push_back({sig, nginx.url(tag + "/" + sig), std::nullopt, 0});
  }
  return {std::move(r), tarball};
}

}  // namespace vt::update::release_kit
