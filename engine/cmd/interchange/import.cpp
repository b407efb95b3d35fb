/*
 * Reads an IDML package into a document through the importer in `Seams`, supplying linked files on
 * request and then measuring the PDFs it places. Both entry points create one `Links`, pass the
 * importer a callback on it and run `resolve_pdf_crops` on the result.
 * `import_report_with_previews` goes further: it records which file answered each link, rewrites
 * the assets' links to match and gathers the warnings. `import_idml_confined` returns the document
 * alone.
 */
#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "base/utf8.h"
#include "doc/item.h"
#include "doc/item_lookup.h"
#include "engine/cmd/file/linked.h"
#include "engine/cmd/file/place.h"
#include "engine/cmd/interchange/interchange.h"
#include "engine/io.h"

namespace vt::engine::cmd::interchange {
namespace fs = std::filesystem;

namespace {

using Sizes = std::map<doc::AssetId, std::array<double, 2>>;

// Written as "not greater than 0" so that NaN counts as missing as well as zero and negative
// sizes. One bad side is enough: {200, 0} is missing.
bool size_missing(const doc::Graphic& g) { return !(g.size[0] > 0) || !(g.size[1] > 0); }

const doc::Graphic* graphic_of(const doc::Item& item) { return item.content.graphic(); }

// Looks at the item itself before testing the depth, so items at the limit are still examined and
// only their children are not. `needs_size` and `fix` stop at the same level, so the three agree
// on which items are in reach.
void collect_unsized(const doc::Item& item, std::size_t level, std::set<doc::AssetId>& out) {
  if (const doc::Graphic* g = graphic_of(item); g && size_missing(*g)) out.insert(g->asset);
  if (level >= doc::k_max_item_walk_depth) return;
  for (const auto& member : item.children()) collect_unsized(*member, level + 1, out);
}

// The read-only question asked before anything is opened for writing: true when this item or one
// below it lacks a size that has been measured.
bool needs_size(const doc::Item& item, std::size_t level, const Sizes& sizes) {
  if (const doc::Graphic* g = graphic_of(item); g && size_missing(*g) && sizes.contains(g->asset)) return true;
  if (level >= doc::k_max_item_walk_depth) return false;
  return std::ranges::any_of(item.children(), [&](const auto& m) { return needs_size(*m, level + 1, sizes); });
}

// Called only on an item with a graphic to size below it, so nothing else is copied.
void fix(doc::Item& item, std::size_t level, const Sizes& sizes) {
  if (const doc::Graphic* g = graphic_of(item); g && size_missing(*g)) {
    // Both sides are replaced even if one was present: {200, 0} with a measured {300, 150} becomes
    // {300, 150}. A graphic whose asset was not measured keeps what it has.
    if (auto hit = sizes.find(g->asset); hit != sizes.end()) item.graphic_mut()->size = hit->second;
  }
  if (level >= doc::k_max_item_walk_depth) return;
  doc::ItemList* members = item.children_mut();
  if (members == nullptr) return;
  // `as_const` keeps the test on the read-only access, so `make_mut` is called just for members on
  // the way to a graphic to size.
  for (std::size_t i = 0; i < members->size(); ++i)
    if (needs_size(*std::as_const(*members)[i], level + 1, sizes)) fix((*members)[i].make_mut(), level + 1, sizes);
}

/// Whether `path` lies inside the folder of the opened file, both taken as the disk has them.
bool inside_folder(const std::string& path, const std::optional<fs::path>& document_path) {
  // Without a document path there is no folder to be inside of, so every file read counts as
  // outside.
  if (!document_path) return false;
  const fs::path folder = document_path->parent_path();
  // A bare file name has an empty parent, which stands for the current folder. If the disk cannot
  // resolve a path, it is compared as given.
  const fs::path base = io::canonicalize(folder.empty() ? fs::path(".") : folder).value_or(folder);
  const fs::path file = io::canonicalize(fs::path(path)).value_or(fs::path(path));
  // Compares whole path components, not characters: for the folder /a/doc, the file /a/docs/x.png
  // differs at the second component, although its text begins the same way. The file must also
  // have a component left over, so the folder itself is not inside.
  auto [b, f] = std::ranges::mismatch(base, file);
  return b == base.end() && f != file.end();
}

/// One import's link reads: one reader, so every file is read once within one budget.
struct Links {
  explicit Links(const std::optional<fs::path>& document_path) : reader(document_path) {}
  file::linked::LinkReader reader;
  /// Requested link → the path of the file read for it.
  std::map<std::string, std::string, std::less<>> resolved;
};

// The callback holds `links` by reference, so `Links` must outlive the import call. With `record`
// false the files are read just the same, but `resolved` stays empty.
IdmlLinkReader link_reader(Links& links, bool record) {
  return [&links, record](std::string_view link) -> std::optional<base::Shared<doc::Bytes>> {
    auto found = links.reader.read(link);
    if (!found) return std::nullopt;
    if (record) links.resolved.insert_or_assign(std::string(link), std::move(found->first));
    return std::move(found->second);
  };
}

}  // namespace

// Works in three passes: find the assets of graphics without a size, measure the PDFs that need
// it, then write the sizes into those graphics. The first pass has to come first because it
// decides which pending assets are worth reading.
void resolve_pdf_crops(doc::Document& document) {
  // 1.
  std::set<doc::AssetId> unsized;
  for (const doc::SpreadRef& ref : document.spread_refs())
    for (const auto& top : document.spread(ref)->items) collect_unsized(*top, 0, unsized);
  // 2.
  Sizes sizes;
  // Changed assets are set aside and stored after the loop, since replacing entries in the map
  // while walking it could upset the walk.
  std::vector<std::pair<doc::AssetId, doc::Asset>> measured;
  for (const auto& [id, asset] : document.assets->entries()) {
    // An asset already set to the crop box, or already holding a box, is left alone.
    if (asset->pdf_crop == doc::PdfCrop::crop || asset->pdf_box) continue;
    // An asset whose box is still pending is measured now only if some graphic lacks its size;
    // otherwise it stays pending.
    if (asset->content_box_pending() && !unsized.contains(id)) continue;
    doc::Asset changed = *asset;
    const auto size = file::place::crop_pdf(changed);
    if (size) sizes.emplace(id, std::array{size->first, size->second});
    // The size and the box are kept separately: a measured size can serve the graphics even when
    // the asset itself did not change.
    if (changed.pdf_box != asset->pdf_box) measured.emplace_back(id, std::move(changed));
  }
  if (!measured.empty()) {
    doc::AssetMap& assets = document.assets.make_mut();
    for (auto& [id, asset] : measured) assets.insert_or_assign(id, base::Shared<doc::Asset>(std::move(asset)));
  }
  // 3.
  if (sizes.empty()) return;
  for (const doc::SpreadRef& ref : document.spread_refs()) {
    const auto& items = document.spread(ref)->items;
    // A spread with nothing to size is never asked for its writable form.
    if (std::ranges::none_of(items, [&](const auto& it) { return needs_size(*it, 0, sizes); })) continue;
    doc::ItemList& tops = document.spread_mut(ref)->items;
    for (std::size_t i = 0; i < tops.size(); ++i)
      if (needs_size(*std::as_const(tops)[i], 0, sizes)) fix(tops[i].make_mut(), 0, sizes);
  }
}

std::expected<Imported, EngineError> import_report_with_previews(const Seams& seams, std::span<const std::uint8_t> bytes,
                                                                 const std::optional<fs::path>& document_path,
                                                                 const IdmlPreviews& previews) {
  // 1.–3.
  Links links(document_path);
  auto imported = seams.import_idml_with(bytes, link_reader(links, true), previews);
  if (!imported) return std::unexpected(EngineError::message(imported.error()));
  // 4.
  doc::Document& document = imported->document;
  resolve_pdf_crops(document);
  std::vector<std::pair<doc::AssetId, std::string>> relinked;
  for (const auto& [id, asset] : document.assets->entries()) {
    if (!asset->link) continue;
    // The link is replaced only when a different path was read for it. Links that were not read,
    // or were read under their own name, stay as they are.
    if (auto hit = links.resolved.find(*asset->link); hit != links.resolved.end() && hit->second != *asset->link)
      relinked.emplace_back(id, hit->second);
  }
  if (!relinked.empty()) {
    doc::AssetMap& assets = document.assets.make_mut();
    for (auto& [id, path] : relinked) {
      // The asset is changed as a copy and put back under the same id, so graphics that refer to
      // it need no change.
      doc::Asset changed = *assets.at(id);
      changed.link = std::move(path);
      assets.insert_or_assign(id, base::Shared<doc::Asset>(std::move(changed)));
    }
  }
  // `document` refers to the object moved from here; from this line on the document is
  // `out.document`.
  Imported out{.document = std::move(document), .warnings = std::move(imported->report)};
  // Runs after the relinking above, so it sees the links as already rewritten. The warnings keep a
  // fixed order: the importer's report, these, the reader's own, then the files from outside.
  std::ranges::move(file::linked::resolve_packaged_links(out.document, document_path), std::back_inserter(out.warnings));
  std::ranges::copy(links.reader.warnings(), std::back_inserter(out.warnings));
  // A package from anyone can name any file its reader may open: say which ones came from elsewhere.
  std::set<std::string> outside;
  // A set, so a file reached through two different links is named once, and the warnings come out
  // sorted by path.
  for (const auto& [link, path] : links.resolved)
    if (!inside_folder(path, document_path)) outside.insert(path);
  for (const std::string& path : outside)
    out.warnings.push_back(fmt::format("linked file read from outside the document's folder: {}", path));
  return out;
}

// Reads links through the same kind of reader but without previews. Links keep the text the
// importer gave them, and neither the importer's report nor the reader's warnings are passed on,
// so a caller that needs them should use `import_report_with_previews`.
std::expected<doc::Document, std::string> import_idml_confined(const Seams& seams, std::span<const std::uint8_t> bytes,
                                                               const std::optional<fs::path>& document_path) {
  Links links(document_path);
  auto imported = seams.import_idml_with(bytes, link_reader(links, false), IdmlPreviews{});
  if (!imported) return std::unexpected(std::move(imported.error()));
  resolve_pdf_crops(imported->document);
  return std::move(imported->document);
}

}  // namespace vt::engine::cmd::interchange
