// Linked files found beside a document: the candidate places, the reads one open may make, and the
// links an opened document is left with.

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/format.h>
#include "engine/cmd/file/bytes.h"
#include "engine/cmd/file/linked.h"
#include "engine/file_access.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/families/file_kit.h"

namespace vt::engine {
namespace {

namespace fs = std::filesystem;
namespace linked = cmd::file::linked;
using linked::Bytes;

static_assert(linked::k_max_open_bytes == io::k_max_read_bytes, "one open reads no more than one package load");

const Bytes k_png_head{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};

class Linked : public ::testing::Test {
 protected:
  /// A file beginning as a PNG does, `size` bytes long (sparse past the head).
  fs::path graphic(const fs::path& relative, std::uint64_t size = 64) {
    const fs::path path = dir_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(k_png_head.data()),
                                                static_cast<std::streamsize>(k_png_head.size()));
    fs::resize_file(path, size);
    return path;
  }
  std::vector<fs::path> candidates(std::string_view link) { return linked::packaged_link_candidates(link, document_); }

  file_kit::TempDir tmp_{"vt-linked"};
  const fs::path& dir_ = tmp_.path();
  const fs::path document_ = dir_ / "job.vellumtrove";
};

TEST_F(Linked, CandidatesOfThreeLinks) {
  const fs::path x = dir_;
  const std::vector<std::pair<std::string_view, std::vector<fs::path>>> cases{
      {"/Volumes/Work/Job/Links/photo.tif",
       {"/Volumes/Work/Job/Links/photo.tif", x / "Links/photo.tif", x / "Volumes/Work/Job/Links/photo.tif",
        x / "Work/Job/Links/photo.tif", x / "Job/Links/photo.tif", x / "photo.tif"}},
      // ".." makes the "Links" step and every longer suffix add nothing.
      {"Links/../../secret.tif", {x.parent_path() / "secret.tif", x / "secret.tif", x / "Links/secret.tif"}},
      // "C:" is unsafe, and the drive form names no path here.
      {"C:\\Job\\Links\\a.jpg", {x / "Links/a.jpg", x / "Job/Links/a.jpg", x / "a.jpg"}},
  };
  for (const auto& [link, want] : cases) EXPECT_EQ(candidates(link), want) << link;
}

TEST_F(Linked, CandidatesAreFewAndStayBesideTheDocument) {
  // Nine segments: suffixes of 8 down to 2, the name alone and "Links/" with it, after the link.
  const std::string deep = "/a/b/c/d/e/f/g/h/i.png";
  const std::vector<fs::path> all = candidates(deep);
  EXPECT_EQ(all.size(), 1 + 7 + 2U);
  EXPECT_EQ(all[1], dir_ / "b/c/d/e/f/g/h/i.png");
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_TRUE(file_access::inside(all[i], dir_)) << all[i];
  EXPECT_EQ(candidates("/x/Links/sub/y.png")[1], dir_ / "Links/sub/y.png");
  EXPECT_EQ(candidates("/x/links/LINKS/y.png")[1], dir_ / "Links/y.png") << "the last Links, any case";
  // Without a document only the link itself; past the length limit nothing at all.
  EXPECT_EQ(linked::packaged_link_candidates(deep, std::nullopt), std::vector<fs::path>{deep});
  EXPECT_EQ(linked::packaged_link_candidates("relative/p.png", std::nullopt), std::vector<fs::path>{});
  const std::string at_limit = "/" + std::string(linked::k_max_link_bytes - 1, 'a');
  EXPECT_FALSE(candidates(at_limit).empty());
  EXPECT_TRUE(candidates(at_limit + "a").empty());
}

TEST_F(Linked, OneFileLinkedAThousandTimesIsReadOnce) {
  constexpr std::uint64_t size = 8u << 20;
  const fs::path big = graphic("Links/big.png", size);
  linked::LinkReader reader(document_);
  for (int i = 0; i < 1000; ++i) {
    auto got = reader.read(fmt::format("/gone/{}/big.png", i));
    ASSERT_TRUE(got) << i;
    EXPECT_EQ(got->first, big.string());
    EXPECT_EQ(got->second->size(), size);
  }
  EXPECT_EQ(reader.files_read(), 1U);
  EXPECT_EQ(reader.bytes_read(), size);
  EXPECT_TRUE(reader.warnings().empty());
}

TEST_F(Linked, TheReadsOfOneOpenStopAtTheirBudget) {
  const fs::path a = graphic("a.png", 1000);
  const fs::path b = graphic("b.png", 1000);
  const fs::path c = graphic("c.png", 1000);
  // Exactly two files' worth reads two; the third is refused with a warning, once.
  linked::LinkReader reader(document_, 2000);
  EXPECT_TRUE(reader.read(a.string()));
  EXPECT_TRUE(reader.read(b.string()));
  EXPECT_FALSE(reader.read(c.string()));
  EXPECT_FALSE(reader.read(c.string()));
  EXPECT_EQ(reader.bytes_read(), 2000U);
  ASSERT_EQ(reader.warnings().size(), 1U);
  EXPECT_NE(reader.warnings()[0].find(c.string()), std::string::npos);
  linked::LinkReader short_one(document_, 1999);
  EXPECT_TRUE(short_one.read(a.string()));
  EXPECT_FALSE(short_one.read(b.string()));
}

TEST_F(Linked, WhatIsReadAndWhatIsSkipped) {
  // Text named ".jpg" is no graphic: the next candidate is taken.
  fs::create_directories(dir_ / "Links");
  std::ofstream(dir_ / "Links" / "a.jpg") << "not a picture";
  const fs::path eps = dir_ / "a.jpg";
  std::ofstream(eps) << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n";
  auto got = linked::read_packaged_link("C:\\Job\\Links\\a.jpg", document_);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->first, eps.string());
  // The size limit, on both sides.
  graphic("Links/at.png", linked::k_max_file_bytes);
  graphic("Links/over.png", linked::k_max_file_bytes + 1);
  EXPECT_TRUE(linked::read_packaged_link("/far/Links/at.png", document_));
  EXPECT_FALSE(linked::read_packaged_link("/far/Links/over.png", document_));
  // A refused path counts as missing.
  const fs::path p = graphic("ok.png");
  file_access::Scope scope(std::make_shared<const file_access::AutomationRoots>(std::vector<file_access::Root>{},
                                                                                std::vector<file_access::Root>{}));
  EXPECT_FALSE(linked::read_packaged_link(p.string(), document_));
}

doc::AssetId add_linked(doc::Document& d, std::string link) {
  doc::Asset asset;
  asset.name = "graphic";
  asset.mime = "image/png";
  asset.link = std::move(link);
  return d.add_asset(std::move(asset));
}

TEST_F(Linked, AnOpenedDocumentsLinksPointAtFilesThatExist) {
  const fs::path shared = graphic("Links/p.png");
  const fs::path beside = graphic("img/q.png");
  const fs::path elsewhere = graphic("../" + dir_.filename().string() + "-far.png");
  doc::Document d = kit::document("Links");
  const doc::AssetId one = add_linked(d, "/Volumes/A/Links/p.png");
  const doc::AssetId two = add_linked(d, "/Volumes/B/other/p.png");
  const doc::AssetId relative = add_linked(d, "img/q.png");
  const doc::AssetId absolute = add_linked(d, elsewhere.string());
  const doc::AssetId climbing = add_linked(d, "../../gone/secret.png");
  const doc::AssetId lost = add_linked(d, "/Volumes/C/lost.png");
  // Unreferenced assets do not survive a save, so the document is given the links as opening does.
  doc::Document opened = d;
  const std::vector<std::string> warnings = linked::resolve_packaged_links(opened, dir_ / "links.vellumtrove");
  const doc::AssetMap& assets = *opened.assets;
  EXPECT_EQ(assets.at(one)->link, shared.string());
  EXPECT_EQ(assets.at(two)->link, shared.string());
  EXPECT_EQ(assets.at(relative)->link, beside.string());
  EXPECT_EQ(assets.at(absolute)->link, elsewhere.string());
  EXPECT_EQ(assets.at(climbing)->link, "../../gone/secret.png");
  EXPECT_EQ(assets.at(lost)->link, "/Volumes/C/lost.png");
  EXPECT_EQ(warnings,
            (std::vector<std::string>{fmt::format("asset {}: linked file not found: ../../gone/secret.png (it leads outside the "
                                     "document's folder, so only its file name was looked for beside the document)",
                                     climbing.value),
                         fmt::format("asset {}: linked file not found: /Volumes/C/lost.png", lost.value)}));
  fs::remove(elsewhere);
  // Without a path nothing is looked for.
  doc::Document copy = d;
  EXPECT_TRUE(linked::resolve_packaged_links(copy, std::nullopt).empty());
  EXPECT_EQ(copy.assets->at(one)->link, "/Volumes/A/Links/p.png");
}

}  // namespace
}  // namespace vt::engine
