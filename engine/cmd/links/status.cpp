/*
 * Tells how each link stands against its file on disk and builds the rows of the links list. A
 * link is first resolved against the document, then the file's fingerprint is compared, and
 * contents are read only when neither that nor a cached result settles the matter. A view reading
 * stops before that read and answers k_checking, while an exact one carries on. For the list,
 * shown_all finds where graphics appear, composing stories to locate those anchored in text, and
 * ppi works out their resolution.
 */
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <utility>

#include "base/json.h"
#include "base/utf8.h"
#include "compose/cache.h"
#include "compose/composed.h"
#include "doc/anchored.h"
#include "engine/cmd/datamerge/parse.h"
#include "engine/cmd/links/links.h"
#include "engine/cmd/links/verdicts.h"
#include "engine/compose_seams.h"
#include "engine/io.h"
#include "engine/session.h"
#include "format/docpath.h"

namespace vt::engine::cmd::links {
namespace {

namespace fs = std::filesystem;
using Json = base::json::Value;

// Counts reads for the whole process, while t_reads counts those of the current thread. Both go up
// together in count_read, just before a read is tried, so failed reads count as well.
std::atomic<std::uint64_t> g_reads{0};
thread_local std::uint64_t t_reads = 0;

constexpr std::string_view k_not_valid = "the path is not valid";

std::int64_t clock_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t s = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A clock set before 1970 gives 0 instead of a negative time.
  return s < 0 ? 0 : s;
}

/// The regular file's fingerprint at the resolved path, or none when it is not one.
std::optional<doc::Fingerprint> regular(const fs::path& path) {
  // A failed lookup, a folder and a device all give none, which the callers report as missing.
  auto st = io::metadata(path);
  if (!st || !S_ISREG(st->st_mode)) return std::nullopt;
  return datamerge::parse::fingerprint_from(*st);
}

/// The page under the item's centre, for an item of a document spread.
std::optional<std::uint64_t> page_under(const doc::Document& d, std::size_t spread, const geom::Affine& parent,
                                        const doc::Item& item) {
  if (spread >= d.spreads->size()) return std::nullopt;
  // Without bounds the rectangle is empty, its centre is 0, and the page is looked up there. A
  // position that lies on no page falls back to the first page of the spread.
  const geom::Rect b = item.bounds_under(parent).value_or(geom::Rect{});
  const std::size_t p = (*d.spreads)[spread]->page_at_x((b.x0 + b.x1) / 2.0).value_or(0);
  // Pages are numbered through the whole document: if the spread starts at page 3 and the centre
  // lies on its second page, p is 1 and the result is 4.
  return d.first_page_of_spread(spread) + p;
}

using ShownMap = std::map<doc::AssetId, std::vector<Shown>>;

/// Where a shown item's page comes from: the page under it on a document spread, or a fixed one.
struct PageOf {
  const doc::Document& d;
  std::optional<std::size_t> spread;
  std::optional<std::uint64_t> fixed;
  [[nodiscard]] std::optional<std::uint64_t> of(const geom::Affine& parent, const doc::Item& item) const {
    return spread ? page_under(d, *spread, parent, item) : fixed;
  }
};

/// The item and every member through groups that shows a graphic, each under its parent's
/// transform times the parent's own.
void collect(const doc::Item& item, const geom::Affine& xf, const PageOf& page, ShownMap& out) {
  // The transform stored is the parent's, without the item's own; ppi multiplies that in itself,
  // so including it here would apply it twice. The item pointer is valid only while the document
  // is unchanged.
  if (const doc::Graphic* g = item.graphic()) out[g->asset].push_back({page.of(xf, item), item.id, xf, &item});
  for (const auto& child : item.children()) collect(*child, xf * item.xf, page, out);
}

void assets_in(const doc::Item& item, std::set<doc::AssetId>& out) {
  if (const doc::Graphic* g = item.graphic()) out.insert(g->asset);
  for (const auto& child : item.children()) assets_in(*child, out);
}

}  // namespace

// Relaxed order is enough, since the number is a plain count and no other data is published
// through it.
std::uint64_t file_reads() noexcept { return g_reads.load(std::memory_order_relaxed); }
std::uint64_t file_reads_here() noexcept { return t_reads; }
void count_read() noexcept {
  g_reads.fetch_add(1, std::memory_order_relaxed);
  ++t_reads;
}

// Passing now replaces the system clock, which makes the answer repeatable.
bool settled(const doc::Fingerprint& file, std::optional<std::int64_t> now) {
  const place_text::FileFingerprint f{file.size, file.mtime};
  return place_text::settled(f, now ? *now : clock_now());
}

// Turns a stored link into an absolute path, or gives the reason why it isn't followed. A path
// that is still relative after resolving is refused, so the working folder never decides which
// file is meant.
std::expected<fs::path, std::string_view> resolved(std::string_view link, const DocPath& document) {
  auto path = io::document_path(link, document);
  if (!path) return std::unexpected(format::docpath::display_text(path.error()));
  if (!path->is_absolute()) return std::unexpected(k_not_valid);
  return std::move(*path);
}

// The reason why a link isn't followed, or none if it resolves.
std::optional<std::string_view> refused(std::string_view link, const DocPath& document) {
  auto path = resolved(link, document);
  if (path) return std::nullopt;
  return path.error();
}

std::string file_name(std::string_view link) {
  std::string_view rest = link;
  // Trailing separators and "." components name the same last component.
  for (;;) {
    // The size limits keep a bare "/" from being stripped to nothing. "/art/logo.png/./" loses
    // "/", then "/.", and gives "logo.png".
    if (rest.size() > 1 && rest.back() == '/') {
      rest.remove_suffix(1);
    } else if (rest.size() > 2 && rest.ends_with("/.")) {
      rest.remove_suffix(2);
    } else {
      break;
    }
  }
  const std::size_t slash = rest.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
  // With no real last component, as in "/" or "..", the whole link is shown instead.
  if (last.empty() || last == ".." || last == "." || last == "/") return base::utf8::sanitize(link);
  return base::utf8::sanitize(last);
}

// Runs the cheap tests first and compares contents last. Both an unresolved link and an asset
// without bytes count as missing. The caches may be null, in which case nothing is remembered and
// an exact reading compares the contents again on each call.
std::string_view status(const doc::Asset& asset, const DocPath& document, Caches* caches, Reading reading) {
  if (!asset.link) return k_embedded;
  if (!asset.has_bytes()) return k_missing;
  auto path = caches ? resolved_in(*caches, *asset.link, document) : resolved(*asset.link, document);
  if (!path) return k_missing;
  const std::optional<doc::Fingerprint> file = regular(*path);
  if (!file) {
    // Drops what is cached for this path, so a file that comes back later is judged afresh.
    if (caches) forget(*caches, path->string());
    return k_missing;
  }
  const doc::Bytes& bytes = *asset.bytes;
  // Different sizes prove a change without reading anything.
  if (file->size != bytes.size()) return k_modified;
  const std::string key = path->string();
  // The file's fingerprint and the document's bytes are both passed, as a verdict holds only for
  // that pair.
  if (caches)
    if (const std::optional<std::string_view> kept = cached(*caches, key, *file, bytes)) return *kept;
  if (reading == Reading::view) return k_checking;
  count_read();
  // The read is limited to the size of the stored bytes, and lengths are compared again below,
  // because the file may have changed since its metadata was taken.
  auto read = io::read_capped(*path, bytes.size());
  // A file that can't be read is reported as missing, but this isn't stored, so the next call
  // tries again.
  if (!read) return k_missing;
  const std::string_view verdict =
      read->size() == bytes.size() && std::equal(read->begin(), read->end(), bytes.begin()) ? k_ok : k_modified;
  if (caches) store(*caches, key, *file, asset.bytes, verdict);
  return verdict;
}

// The document keeps a hash of a text file, not its bytes, so this compares size, then time, then
// hash. A file that was merely saved again with the same contents has a new time but still ends as
// k_ok.
std::string_view text_status(const doc::TextFileLink& link, const DocPath& document, Caches* caches,
                             Reading reading) {
  auto path = caches ? resolved_in(*caches, link.path, document) : resolved(link.path, document);
  if (!path) return k_missing;
  const std::optional<doc::Fingerprint> file = regular(*path);
  if (!file) return k_missing;
  if (file->size != link.size) return k_modified;
  // A stored time of 0 means unknown and proves nothing, so the hash is then compared.
  if (link.mtime != 0 && link.mtime == file->mtime) return k_ok;
  std::optional<std::string> hash;
  if (caches) {
    // The lock covers the lookup alone and is taken again to store; the file is read and hashed
    // without it, so other threads don't wait for the disk.
    const std::lock_guard guard(caches->lock);
    if (auto it = caches->link_hashes.find(link.path); it != caches->link_hashes.end() && it->second.file == *file)
      hash = it->second.hash;
  }
  if (!hash) {
    // Reached only when the size is unchanged, since a different size has already been reported as
    // k_modified.
    if (file->size > k_max_linked_bytes) return k_too_large;
    if (reading == Reading::view) return k_checking;
    auto read = read_text(*path);
    if (!read) return k_missing;
    hash = fnv_hex(read->bytes);
    // A hash is kept only for a settled file. One written a moment ago could change again with the
    // same size and time, and the old hash would then pass as current.
    if (caches && settled(read->fingerprint)) {
      const std::lock_guard guard(caches->lock);
      TextHash& kept = caches->link_hashes[link.path];
      // The generation moves only if the hash differs from the one held, so reading the same
      // contents again doesn't signal a change.
      if (kept.hash != *hash) caches->generation.fetch_add(1, std::memory_order_relaxed);
      kept = TextHash{read->fingerprint, *hash};
    }
  }
  return *hash == link.hash ? k_ok : k_modified;
}

// A quick test for existence alone: it uses no cache and compares no contents, so a modified file
// isn't missing, and neither is an embedded graphic.
bool link_missing(const doc::Asset& asset, const DocPath& document) {
  if (!asset.link) return false;
  auto path = resolved(*asset.link, document);
  return !path || !io::exists(*path);
}

// Lists where each graphic appears, in this order: items on document spreads, on parent spreads,
// then objects anchored in stories. The first two follow from the item tree, while anchored
// objects have a position only once their story is composed.
ShownMap shown_all(const doc::Document& d, compose::cache::Cache* cache) {
  ShownMap out;
  for (std::size_t s = 0; s < d.spreads->size(); ++s)
    for (const auto& item : (*d.spreads)[s]->items) collect(*item, {}, PageOf{d, s, std::nullopt}, out);
  for (const auto& spread : *d.parents)
    for (const auto& item : spread->items) collect(*item, {}, PageOf{d, std::nullopt, std::nullopt}, out);
  for (const auto& [id, story] : *d.stories) {
    // Stories are composed only if one of their objects shows a graphic, which spares the work for
    // plain text.
    std::vector<std::size_t> showing;
    for (std::size_t k = 0; k < story->objects.size(); ++k) {
      std::set<doc::AssetId> assets;
      assets_in(story->objects[k]->item, assets);
      if (!assets.empty()) showing.push_back(k);
    }
    if (showing.empty()) continue;
    // Without a cache, or if an object lies in no composed frame, its graphics are still listed,
    // but with no page and without the frame's transform.
    const compose::SharedComposition composed = cache ? cache->get(d, id, compose::cache::ShownOn::none()) : nullptr;
    for (const std::size_t k : showing) {
      geom::Affine base;
      std::optional<std::uint64_t> page;
      if (composed)
        for (const compose::FrameText& frame : composed->frames) {
          const auto placed = std::find_if(frame.objects.begin(), frame.objects.end(),
                                           [&](const compose::PlacedObject& o) { return o.index == k; });
          if (placed == frame.objects.end()) continue;
          const std::optional<doc::ItemLoc> loc = d.find(frame.frame);
          const doc::Item* holder = loc ? d.item_at(*loc) : nullptr;
          // Built from the outside in: the frame's parent, the frame's text area, then the
          // object's place in the text. A point of the object is therefore moved by the position
          // first and by the parent last.
          if (loc) base = d.parent_xf(*loc);
          if (holder) base = base * d.text_xf(*holder);
          base = base * geom::Affine::translate({placed->position.x, placed->position.y});
          page = d.page_of_item(frame.frame);
          break;
        }
      collect(story->objects[k]->item, base, PageOf{d, std::nullopt, page}, out);
    }
  }
  return out;
}

// Works out the uses of all graphics to return those of one. To ask about several, call shown_all
// once and look them up.
std::vector<Shown> shown(const doc::Document& d, compose::cache::Cache* cache, doc::AssetId asset) {
  ShownMap all = shown_all(d, cache);
  auto it = all.find(asset);
  return it == all.end() ? std::vector<Shown>{} : std::move(it->second);
}

std::optional<double> ppi(const doc::Asset& asset, const doc::Item& item, const geom::Affine& xf) {
  const doc::Graphic* g = item.graphic();
  // Resolution has no meaning for SVG and PDF, which have no fixed pixels, and can't be found
  // without a pixel size.
  if (g == nullptr || asset.mime == "image/svg+xml" || asset.mime == "application/pdf" || !asset.pixels)
    return std::nullopt;
  const geom::Rect r = (xf * item.xf * g->xf).transform_rect_bbox({0, 0, g->size[0], g->size[1]});
  const double width = r.x1 - r.x0;
  // Written as a negated test so that a width that is not a number is refused too, not just zero.
  if (!(width > 0)) return std::nullopt;
  // Layout units are 72 to the inch: 600 pixels across a width of 144 make 2 inches, so 300.
  const double v = std::round((*asset.pixels)[0] / (width / 72.0));
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// Gives one row per used graphic, then one per story with a linked file. With no active document
// the result is an empty array, not an error.
Json list_rows(Session& session, Reading reading) {
  Json rows = Json::array();
  const DocState* state = std::as_const(session).active();
  if (state == nullptr) return rows;
  const doc::Document& d = *state->doc;
  const DocPath& path = state->path;
  Caches& caches = caches_of(session);
  compose::cache::Cache* cache = session.cache ? composer_cache(*session.cache) : nullptr;
  const std::set<doc::AssetId> used = d.used_assets();
  // Skipped when no graphic is used, as it may compose stories.
  const ShownMap placed = used.empty() ? ShownMap{} : shown_all(d, cache);
  const auto page_text = [&](const std::optional<std::uint64_t>& page) {
    return page ? Json(d.page_name(*page)) : Json(nullptr);
  };
  for (const auto& [id, held] : *d.assets) {
    if (!used.contains(id)) continue;
    const doc::Asset& asset = *held;
    Json row = Json::object();
    row["asset"] = id.value;
    row["name"] = asset.name;
    row["path"] = asset.link ? Json(*asset.link) : Json(nullptr);
    row["status"] = std::string(status(asset, path, &caches, reading));
    // A default-constructed expected holds a value, so an embedded graphic counts as not refused
    // and gets null below.
    const auto where = asset.link ? resolved_in(caches, *asset.link, path) : std::expected<fs::path, std::string_view>();
    row["refused"] = where ? Json(nullptr) : Json(std::string(where.error()));
    row["pixels"] = asset.pixels ? Json::array({(*asset.pixels)[0], (*asset.pixels)[1]}) : Json(nullptr);
    row["pdfCrop"] = asset.mime == "application/pdf" ? Json(std::string(base::name_of(asset.pdf_crop))) : Json(nullptr);
    Json uses = Json::array();
    if (auto it = placed.find(id); it != placed.end())
      for (const Shown& s : it->second) {
        const std::optional<double> resolution = s.held ? ppi(asset, *s.held, s.xf) : std::nullopt;
        uses.push_back(Json{{"id", s.item.value}, {"page", page_text(s.page)},
                            {"ppi", resolution ? Json(*resolution) : Json(nullptr)}});
      }
    row["uses"] = std::move(uses);
    rows.push_back(std::move(row));
  }
  for (const auto& [id, story] : *d.stories) {
    if (!story->file_link) continue;
    const doc::TextFileLink& link = *story->file_link;
    Json row = Json::object();
    row["story"] = id.value;
    row["name"] = file_name(link.path);
    row["path"] = link.path;
    row["status"] = std::string(text_status(link, path, &caches, reading));
    const auto where = resolved_in(caches, link.path, path);
    row["refused"] = where ? Json(nullptr) : Json(std::string(where.error()));
    // The same rule by which reimport decides to warn, so a story shown here as edited is one
    // whose changes an update would replace.
    row["edited"] = link.story_hash.empty() || story_hash(*story) != link.story_hash;
    Json uses = Json::array();
    for (const doc::ItemId frame : story->frames) uses.push_back(Json{{"id", frame.value}, {"page", page_text(d.page_of_item(frame))}});
    row["uses"] = std::move(uses);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vt::engine::cmd::links
