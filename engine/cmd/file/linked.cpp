/*
 * Finds the files that a document's asset links name, including after the document has moved to
 * another folder. `packaged_link_candidates` turns one link into an ordered list of paths, and
 * both users walk that list until a path fits. `LinkReader` wants content, so it reads, checks and
 * remembers files under a byte budget that all its links share. `resolve_packaged_links` only asks
 * whether a file exists, then rewrites the links in the document.
 */
#include "engine/cmd/file/linked.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "format/docpath.h"
#include "format/eps.h"
#include "images/images.h"

namespace vt::engine::cmd::file::linked {
namespace fs = std::filesystem;

namespace {

// A ".." would climb out of the document's folder and "C:" would name a drive, so neither may
// become part of a path built beside the document. An empty segment would pass, but `segments`
// never yields one.
bool safe_segment(std::string_view s) { return s != "." && s != ".." && s.find(':') == std::string_view::npos; }

// Both slashes separate, whichever system wrote the link, and empty pieces are dropped:
// "C:\a//b.png" gives "C:", "a" and "b.png". The views point into `link`, which must outlive them.
std::vector<std::string_view> segments(std::string_view link) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // The loop runs one step past the end so that the last segment is emitted too; the size test
  // comes first, so `link[i]` is not read there.
  for (std::size_t i = 0; i <= link.size(); ++i) {
    if (i == link.size() || link[i] == '/' || link[i] == '\\') {
      if (i > start) out.push_back(link.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

std::string joined(std::span<const std::string_view> parts) {
  std::string out;
  for (const std::string_view p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

/// Graphics by content; plain text named ".jpg" is not one.
bool is_graphic(std::span<const std::uint8_t> bytes) {
  return images::mime(bytes) != "application/octet-stream" || format::is_eps(bytes);
}

// A link that cannot be parsed counts as not relative.
bool is_relative(std::string_view link) {
  auto parsed = format::docpath::parse(link, false);
  return parsed && parsed->root.kind == format::docpath::RootKind::none;
}

}  // namespace

std::vector<fs::path> packaged_link_candidates(std::string_view link, const std::optional<fs::path>& document) {
  std::vector<fs::path> out;
  if (link.size() > k_max_link_bytes) return out;
  // Paths that do not resolve are skipped, and a repeated path keeps its first, higher place in
  // the order.
  const auto add = [&](std::string_view stored, const std::optional<fs::path>& against) {
    auto resolved = io::document_path(stored, against);
    if (resolved && std::ranges::find(out, *resolved) == out.end()) out.push_back(std::move(*resolved));
  };
  // 1.
  add(link, document);
  // Without a document there is no folder to search beside, so the link itself is the only
  // candidate.
  if (!document) return out;
  // 2.
  const std::vector<std::string_view> s = segments(link);
  // For "D:\Jobs\Links\a\b.png" n is 5 and the steps below give, in order, "Links/a/b.png",
  // "Jobs/Links/a/b.png", "a/b.png", "b.png" and "Links/b.png". The suffix starting at "D:" is
  // refused, and the second "Links/a/b.png" is dropped by `add`.
  const std::size_t n = s.size();
  std::vector<std::string> relative;
  // 2.1 Only the last "Links" counts, and only when all after it is safe.
  for (std::size_t i = n; i-- > 0;) {
    if (!base::ascii_iequal(s[i], "Links")) continue;
    const std::span<const std::string_view> rest = std::span(s).subspan(i + 1);
    if (!rest.empty() && std::ranges::all_of(rest, safe_segment)) relative.push_back("Links/" + joined(rest));
    break;
  }
  // 2.2 Suffixes of at most 8 and at least 2 segments, longest first.
  for (std::size_t i = n > k_max_suffix_segments ? n - k_max_suffix_segments : 0; i + 2 <= n; ++i) {
    // With 10 segments `i` runs from 2 to 8, for suffixes of 8 down to 2 segments. The bound is
    // written `i + 2 <= n` because `n - 2` would wrap for a link of one segment.
    const std::span<const std::string_view> tail = std::span(s).subspan(i);
    if (std::ranges::all_of(tail, safe_segment)) relative.push_back(joined(tail));
  }
  // 2.3
  if (n > 0 && safe_segment(s[n - 1])) {
    relative.emplace_back(s[n - 1]);
    relative.push_back("Links/" + std::string(s[n - 1]));
  }
  for (const std::string& r : relative) add(r, document);
  return out;
}

std::optional<base::Shared<Bytes>> LinkReader::candidate(const fs::path& path) {
  // The same file under another spelling is read once too.
  const fs::path key = io::canonicalize(path).value_or(path);
  // A hit may hold an empty value: a file refused once is refused again without touching the disk.
  if (auto hit = cache_.find(key); hit != cache_.end()) return hit->second;
  // The empty entry is made before any test, so each early return below leaves the refusal
  // remembered. The reference stays valid because nodes of a `std::map` do not move.
  std::optional<base::Shared<Bytes>>& slot = cache_[key];
  // 1.–2.
  if (!io::is_file(key)) return slot;
  auto st = io::metadata(key);
  if (!st || static_cast<std::uint64_t>(st->st_size) > k_max_file_bytes) return slot;
  const auto size = static_cast<std::uint64_t>(st->st_size);
  // `read_` never exceeds `budget_`, so the subtraction cannot wrap, whereas adding `size` to
  // `read_` might. With a budget of 100 and 70 read, a file of 30 passes and one of 31 is refused.
  if (size > budget_ - read_) {
    warnings_.push_back(fmt::format("linked file {} not read: the document's links would read more than {} MiB in all",
                                    base::utf8::sanitize(path.string()), budget_ >> 20));
    // Remembered as refused, so one warning a file.
    return slot;
  }
  // 3. Counted whatever comes back, so that the budget holds against a file that grew.
  auto bytes = io::read_capped(key, k_max_file_bytes);
  // A failed read costs nothing from the budget and is not counted as a file read.
  if (!bytes) return slot;
  ++files_;
  // The charge is capped at what remains, which keeps `read_` within `budget_` for the subtraction
  // above.
  read_ += std::min<std::uint64_t>(bytes->size(), budget_ - read_);
  if (bytes->size() > k_max_file_bytes) return slot;
  // 4.
  if (!is_graphic(*bytes)) return slot;
  slot = base::Shared<Bytes>(std::move(*bytes));
  return slot;
}

std::optional<std::pair<std::string, base::Shared<Bytes>>> LinkReader::read(std::string_view link) {
  // A refused candidate, even one refused for the budget, does not end the search: a smaller file
  // further down the list may still fit.
  for (const fs::path& path : packaged_link_candidates(link, document_)) {
    if (auto bytes = candidate(path)) return std::pair{base::utf8::sanitize(path.string()), std::move(*bytes)};
  }
  return std::nullopt;
}

std::optional<std::pair<std::string, Bytes>> read_packaged_link(std::string_view link,
                                                                const std::optional<fs::path>& document) {
  // The reader lives for this call only, so it starts with the full default budget, and its
  // warnings go away with it. The bytes are copied out for the same reason.
  LinkReader reader(document);
  auto found = reader.read(link);
  if (!found) return std::nullopt;
  return std::pair{std::move(found->first), Bytes(*found->second)};
}

std::vector<std::string> resolve_packaged_links(doc::Document& document, const std::optional<fs::path>& path) {
  std::vector<std::string> warnings;
  if (!path) return warnings;
  // Changes are gathered first and applied after the loop, so the map is not altered while it is
  // walked, and `make_mut` is not called when nothing changes.
  std::vector<std::pair<doc::AssetId, std::string>> changes;
  for (const auto& [id, asset] : *document.assets) {
    if (!asset->link) continue;
    const std::string& link = *asset->link;
    if (link.size() > k_max_link_bytes) {
      warnings.push_back(fmt::format("asset {}: its link is longer than {} bytes and was not followed", id.value,
                                     k_max_link_bytes));
      continue;
    }
    // 1.
    if (auto resolved = io::document_path(link, path); resolved && io::is_file(*resolved)) {
      // A link that already names its file absolutely is left exactly as stored.
      if (is_relative(link)) changes.emplace_back(id, base::utf8::sanitize(resolved->string()));
      continue;
    }
    // 2.
    bool found = false;
    // Unlike `LinkReader`, this accepts any regular file: neither size nor content is looked at.
    for (const fs::path& candidate : packaged_link_candidates(link, path)) {
      if (!io::is_file(candidate)) continue;
      changes.emplace_back(id, base::utf8::sanitize(candidate.string()));
      found = true;
      break;
    }
    if (found) continue;
    const std::vector<std::string_view> s = segments(link);
    // One refused segment anywhere in the link selects the longer text.
    const bool outside = !std::ranges::all_of(s, safe_segment);
    warnings.push_back(outside ? fmt::format("asset {}: linked file not found: {} (it leads outside the document's "
                                             "folder, so only its file name was looked for beside the document)",
                                             id.value, base::utf8::sanitize(link))
                               : fmt::format("asset {}: linked file not found: {}", id.value, base::utf8::sanitize(link)));
  }
  if (changes.empty()) return warnings;
  doc::AssetMap& assets = document.assets.make_mut();
  for (auto& [id, link] : changes) {
    // The asset is copied, changed and put back as a new shared value, so the old one is never
    // written to. `at` cannot fail, since the ids came from this same map.
    doc::Asset changed = *assets.at(id);
    changed.link = std::move(link);
    assets.insert_or_assign(id, base::Shared<doc::Asset>(std::move(changed)));
  }
  return warnings;
}

}  // namespace vt::engine::cmd::file::linked
