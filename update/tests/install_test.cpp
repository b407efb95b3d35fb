/*
 * Exercises the install step on real folders and a local HTTPS server: which assets may belong to
 * a release, how a new copy replaces the old one, how long a staging folder lives, and when a
 * download is accepted. Refusals are recognised by their message, so rewording an error in the
 * tested code breaks these cases. The download cases share one server and one client, while each
 * gets its own tag and temporary folders, so a file kept from one case can't satisfy the next.
 */
#include "update/install.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "update/tests/files.h"
#include "update/tests/https_server.h"
#include "update/tests/release_kit.h"

namespace vt::update::install {
namespace {

namespace fs = std::filesystem;
using release_kit::Signing;
using test_files::read_file;
using test_files::TempDir;
using test_files::write_file;

// The version is given apart from the tag, so a case can make the two disagree, as with tag
// release-15 and version 0.15.0.
Release release_of(std::string tag, std::string_view version) {
  return Release{.tag = std::move(tag), .version = version::parse(version), .assets = {}, .page_url = {}};
}

TEST(BindArtifactVersion, TheNameAndTheAddressBelongToTheRelease) {
  const std::string dmg = "vellumtrove-0.15.0-macos-arm64.dmg";
  // Carries the version twice, in the folder after releases/download/ and in the file name, so a
  // release can clash with it in either place.
  const std::string hosted = "https://example.org/o/r/releases/download/v0.15.0/" + dmg;
  const std::string version_text = "Vellumtrove's download does not match the advertised version ";
  struct Case {
    const char* what;
    Release release;
    Asset asset;
    std::string error;
  };
  // The message names the release's version, not the one found in the asset: release 0.16.0 with
  // an address under v0.15.0 reports 0.16.0. Without the releases/download/ marker the address
  // isn't held to the release, but a marker with nothing after it is refused. A version in the
  // file name counts even without the marker. Tag release-15 still passes with an address under
  // v0.15.0, because the parsed version 0.15.0 agrees with it.
  const std::vector<Case> cases = {
      {"tag and name agree", release_of("v0.15.0", "0.15.0"), {dmg, hosted, {}, 0}, ""},
      {"another tag", release_of("0.16.0", "0.16.0"), {"x.dmg", hosted, {}, 0}, version_text + "0.16.0."},
      {"nothing after the marker", release_of("v0.15.0", "0.15.0"),
       {dmg, "https://example.org/o/r/releases/download/", {}, 0}, version_text + "0.15.0."},
      {"no marker", release_of("v0.16.0", "0.16.0"), {"x.dmg", "https://example.org/files/x.dmg", {}, 0}, ""},
      {"name of another version", release_of("v0.15.1", "0.15.1"), {dmg, "https://example.org/x", {}, 0},
       version_text + "0.15.1."},
      {"tag read as the version", release_of("release-15", "0.15.0"), {dmg, hosted, {}, 0}, ""},
      {"another file in the address", release_of("v0.15.0", "0.15.0"),
       {"vellumtrove-0.15.0-linux-x86_64.tar.gz", hosted, {}, 0},
       "Vellumtrove's download URL filename does not match selected asset vellumtrove-0.15.0-linux-x86_64.tar.gz."},
      {"build metadata counts", release_of("v0.15.0", "0.15.0+2"), {dmg, "https://example.org/x", {}, 0},
       version_text + "0.15.0+2."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = bind_artifact_version(this_app(), c.release, c.asset);
    // error() may be read only on a failure, so an empty string stands for success and both
    // outcomes fit one comparison.
    EXPECT_EQ(got ? std::string() : got.error(), c.error);
  }
}

TEST(SwapIntoPlace, TheOldCopyGoesOnlyOnceTheNewOneStands) {
  TempDir d;
  const fs::path installed = d.path / "app", fresh = d.path / "fresh";
  // Lists the whole parent folder, so a backup is noticed whatever its name. Directory order is
  // unspecified, hence the sort.
  const auto leftovers = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(d.path)) names.push_back(e.path().filename().string());
    std::ranges::sort(names);
    return names;
  };
  // Over an existing copy: the new one stands and no backup is left.
  fs::create_directories(installed / "bin");
  write_file(installed / "bin" / "x", "old");
  fs::create_directories(fresh / "bin");
  write_file(fresh / "bin" / "x", "new");
  ASSERT_TRUE(swap_into_place(fresh, installed));
  EXPECT_EQ(read_file(installed / "bin" / "x"), "new");
  // The source folder has to be gone as well, so a successful swap uses up what it was given.
  EXPECT_EQ(leftovers(), std::vector<std::string>{"app"});
  // A new copy that can't be moved: the old one is put back.
  const auto failed = swap_into_place(d.path / "missing", installed);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("couldn't put the new copy in place (")) << failed.error();
  // The first swap made "new" the installed content, so that is what a failed second swap must
  // restore.
  EXPECT_EQ(read_file(installed / "bin" / "x"), "new");
  EXPECT_EQ(leftovers(), std::vector<std::string>{"app"});
  // Nothing installed yet.
  write_file(fresh, "first");
  // The source is a plain file this time, so the swap can't assume a folder.
  ASSERT_TRUE(swap_into_place(fresh, d.path / "other"));
  EXPECT_EQ(read_file(d.path / "other"), "first");
}

TEST(StagingDir, IsOwnerOnlyAndGoesWithItsHandle) {
  TempDir d;
  fs::path made;
  {
    auto staged = staging_dir(d.path);
    ASSERT_TRUE(staged) << staged.error();
    made = staged->path();
    EXPECT_EQ(made.parent_path(), d.path);
    EXPECT_TRUE(made.filename().string().starts_with(k_staging_prefix));
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Makes the folder non-empty, so removing it at the end of the block has to take its contents
    // too.
    write_file(made / "inside", "x");
    // Ownership must pass with the move: the folder has to survive it and go when the block ends,
    // although the moved-from handle is destroyed there as well.
    const StagingDir moved = std::move(*staged);
    EXPECT_TRUE(fs::exists(moved.path() / "inside"));
  }
  EXPECT_FALSE(fs::exists(made));
  // A missing parent is reported, not created on the way.
  const auto refused = staging_dir(d.path / "missing");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("couldn't create a staging folder in " + (d.path / "missing").string() + " ("));
}

TEST(Download, OnlyAListSignedByTheKeyNamesTheDigest) {
  const auto env = release_kit::no_proxy_env();
  test_https::Nginx nginx;
  const std::string name = "vellumtrove-2.0.0-linux-x86_64.tar.gz";
  const std::vector<release_kit::Entry> program = {release_kit::file("bin/vellumtrove", "#!/bin/sh\n")};
  const std::string key = release_kit::key_line("test.pub");
  const std::string unsigned_text(k_unsigned_message);
  struct Case {
    const char* what;
    Signing signing;
    // With none, the list agrees with the served file; a value is the digest the list claims
    // instead.
    std::optional<std::string> listed;
    // Goes on the asset itself, apart from the list. The accepted case leaves it out, so the
    // signed list alone is enough.
    std::optional<std::string> own_digest;
    std::string key;
    std::string error;
  };
  // As long as a SHA-256 digest in hex and made of a valid hex digit, so it is refused for not
  // matching, not for its form.
  const std::string wrong(64, 'a');
  const std::vector<Case> cases = {
      {"signed by the test key", Signing::test_key, {}, {}, key, ""},
      {"no signature", Signing::unsigned_, {}, {}, key, unsigned_text},
      {"changed after signing", Signing::corrupted, {}, {}, key, unsigned_text},
      {"signed by another key", Signing::other_key, {}, {}, key, unsigned_text},
      {"the built-in key, which is empty", Signing::test_key, {}, {}, std::string(k_release_public_key), unsigned_text},
      {"the file isn't what the list says", Signing::test_key, wrong, {}, key,
       "the download doesn't match its published checksum, so it wasn't installed"},
      {"a digest of its own that differs", Signing::test_key, {}, wrong, key,
       "the checksum published with " + name + " differs from the signed list, so it wasn't installed"},
  };
  // Declared before the client, which is given its address, so it is also destroyed after it.
  http::TestHook hook = test_https::pki().hook();
  auto client = http::Http::create("Vellumtrove/Update", &hook);
  ASSERT_TRUE(client) << client.error();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    TempDir folders;
    const Paths paths{folders.path / "data", folders.path / "cache"};
    // Tags run v2.0.0, v2.0.1 and so on with the case index, while the version and the file name
    // stay at 2.0.0.
    auto served = release_kit::serve(nginx, "v2.0." + std::to_string(i), version::parse("2.0.0"), name, program,
                                     c.signing, c.listed);
    // Assigned in every case, so with none the asset ends up without a digest of its own, whatever
    // serve() put there.
    served.release.assets[0].sha256 = c.own_digest;
    std::vector<JobPhase> phases;
    const http::Stop stop;
    Job job{*client, paths, stop, [&](const JobPhase& p) { phases.push_back(p); }, c.key};
    const auto got = download(served.release, served.release.assets[0], job);
    if (c.error.empty()) {
      ASSERT_TRUE(got) << got.error();
      // Ties the result to download_path(), which the refused cases below rely on when they look
      // for a leftover file.
      EXPECT_EQ(*got, download_path(paths, served.release.assets[0]));
      EXPECT_EQ(read_file(*got), read_file(served.tarball));
      ASSERT_FALSE(phases.empty());
      EXPECT_EQ(phases.back().kind, JobPhase::Kind::verified);
      continue;
    }
    ASSERT_FALSE(got);
    EXPECT_NE(got.error().find(c.error), std::string::npos) << got.error();
    // Refused before the download when the list itself was refused.
    if (c.error == unsigned_text) {
      // The whole cache folder must be absent, not just the file, so the signature has to be
      // checked before anything is written there.
      EXPECT_FALSE(fs::exists(paths.cache)) << c.what;
    }
    // Digest refusals are held to this weaker rule: the cache folder may exist by then, but
    // nothing may stand at the final path.
    EXPECT_FALSE(fs::exists(download_path(paths, served.release.assets[0])));
  }
  // A release without a list can't be verified.
  Release bare = release_of("v3.0.0", "3.0.0");
  bare.assets.push_back({name, nginx.url("none"), std::nullopt, 10});
  TempDir folders;
  const Paths paths{folders.path / "data", folders.path / "cache"};
  const http::Stop stop;
  Job job{*client, paths, stop, {}, key};
  // The key is the one that the accepted case uses, so the refusal comes from the missing list and
  // not from the key.
  const auto got = download(bare, bare.assets[0], job);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "the release publishes no checksum for " + name +
                             ", so it can't be verified and wasn't installed. Try again later, or report it to the "
                             "developers.");
}

}  // namespace
}  // namespace vt::update::install
