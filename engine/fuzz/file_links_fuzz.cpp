// Stored links of an opened document, on arbitrary text: the candidate places, one read, and the
// rewrite of an asset's link must never fault, and must keep their bounds: at most 11 distinct
// candidates, all but the link itself inside the document's folder, nothing for a link past the
// length limit, and only a candidate ever read or written into the asset.
// The tree is made once in a fresh temporary folder: a graphic in "Links", one further down, text
// named as a graphic, and a graphic outside the document's folder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/utf8.h"
#include "engine/cmd/file/linked.h"
#include "engine/file_access.h"

namespace {

namespace fs = std::filesystem;
namespace linked = vt::engine::cmd::file::linked;

struct Tree {
  fs::path base;
  fs::path folder;
  fs::path document;

  ~Tree() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }

  static void png(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";
  }

  static Tree make() {
    char pattern[] = "/tmp/vt-file-links-fuzz-XXXXXX";
    const fs::path base = fs::canonical(::mkdtemp(pattern));
    const fs::path folder = base / "doc";
    png(folder / "Links" / "a.png");
    png(folder / "Job" / "Links" / "b.png");
    std::ofstream(folder / "Links" / "t.jpg") << "text";
    png(base / "outside.png");
    return Tree{base, folder, folder / "job.vellumtrove"};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Tree tree = Tree::make();
  const std::string link(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, linked::k_max_link_bytes + 1));
  const std::vector<fs::path> candidates = linked::packaged_link_candidates(link, tree.document);
  if (link.size() > linked::k_max_link_bytes && !candidates.empty()) std::abort();
  if (candidates.size() > 3 + linked::k_max_suffix_segments) std::abort();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (std::count(candidates.begin(), candidates.end(), candidates[i]) != 1) std::abort();
    // Only the link itself may lead anywhere; what is found for it goes beside the document.
    const bool first_is_link = i == 0 && vt::engine::io::document_path(link, tree.document) == candidates[0];
    if (!first_is_link && !vt::engine::file_access::inside(candidates[i], tree.folder)) std::abort();
  }
  linked::LinkReader reader(tree.document);
  if (auto got = reader.read(link)) {
    if (std::ranges::find(candidates, fs::path(got->first)) == candidates.end()) std::abort();
    if (got->second->size() > linked::k_max_file_bytes) std::abort();
  }
  vt::doc::Document d;
  vt::doc::Asset asset;
  asset.mime = "image/png";
  asset.link = link;
  const vt::doc::AssetId id = d.add_asset(std::move(asset));
  (void)linked::resolve_packaged_links(d, tree.document);
  // The asset keeps its link as UTF-8, and a rewritten one is a candidate's path made so.
  const std::optional<std::string>& now = d.assets->at(id)->link;
  if (!now) std::abort();
  const bool candidate = std::ranges::any_of(
      candidates, [&](const fs::path& c) { return vt::base::utf8::sanitize(c.string()) == *now; });
  if (*now != vt::base::utf8::sanitize(link) && !candidate) std::abort();
  return 0;
}
