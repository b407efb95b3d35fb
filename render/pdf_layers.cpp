/*
 * Lists the layers of a PDF and makes copies in which chosen layers are hidden. A copy is the
 * original bytes followed by an incremental update that replaces just the catalog, so offsets into
 * the old part still hold. ocgs works out visibility both for the listing and for checking the
 * finished copy. placed_pdf_bytes asks the shared LayeredCache, which runs pdf_hide_layers on a
 * miss, and falls back to the source when no copy can be made. The cache guards its slots, order
 * and byte count with one mutex, which is not held while patching.
 */
#include "render/pdf_layers.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <list>
#include <map>
#include <mutex>
#include <set>

#include "base/log.h"
#include "base/utf8.h"

namespace vt::render {
namespace {

using namespace pdf::syntax;

// "num gen R" of a value, when it is a reference.
std::optional<pdf::read::ObjRef> reference_of(std::string_view value) {
  const auto r = reference(value);
  if (!r) return std::nullopt;
  return pdf::read::ObjRef{r->num, r->gen};
}

// The text of an indirect object's dictionary: as it stands in the file, or, inside an object
// stream, the reader's own serialisation (such an object has no text of its own).
std::optional<std::string> object_dict(const pdf::read::Document& doc, std::string_view bytes, pdf::read::ObjRef ref) {
  const auto source = doc.object_source(ref.num);
  if (!source) return std::nullopt;
  if (!source->offset) {
    Cursor c{source->text};
    c.skip_ws();
    const auto d = c.dictionary();
    if (!d) return std::nullopt;
    return std::string(*d);
  }
  // substr throws when its start lies past the end, so a bad offset is turned away first.
  if (*source->offset >= bytes.size()) return std::nullopt;
  Cursor c{bytes.substr(*source->offset, kSectionWindow)};
  c.skip_ws();
  const auto num = c.unsigned_number(UINT32_MAX);
  c.skip_ws();
  const auto gen = c.unsigned_number(65535);
  c.skip_ws();
  // The offset must land on this object's own "num gen obj" header; a stale offset that hits
  // another object yields nothing.
  if (!num || !gen || *num != ref.num || !c.keyword("obj")) return std::nullopt;
  c.skip_ws();
  const auto d = c.dictionary();
  if (!d) return std::nullopt;
  return std::string(*d);
}

// A value that must be a dictionary, inline or by reference; none when it is something else.
std::optional<std::string> dict_of(const pdf::read::Document& doc, std::string_view bytes, std::string_view value) {
  if (const auto ref = reference_of(value)) return object_dict(doc, bytes, *ref);
  if (!value.starts_with("<<")) return std::nullopt;
  return std::string(value);
}

}  // namespace

// [SECTION] layers

std::vector<LayerRecord> ocgs(const pdf::read::Document& doc) {
  std::vector<LayerRecord> out;
  const auto oc = doc.optional_content();
  // 1. Without OCProperties or its OCGs array there are no layers.
  if (!oc || !oc->has_properties || !oc->has_groups_array) return out;
  // 2. The default configuration.
  const auto listed = [](const std::vector<pdf::read::ObjRef>& list, pdf::read::ObjRef r) {
    return std::find(list.begin(), list.end(), r) != list.end();
  };
  // 3. Each group that is a reference to a dictionary.
  for (const auto& g : oc->groups) {
    // With the base state off, a group shows only if ON lists it; otherwise it shows unless OFF
    // lists it. The name is sanitised here, so names passed in for hiding must match the sanitised
    // form.
    const bool visible = oc->base_state_off ? listed(oc->on, g.ref) : !listed(oc->off, g.ref);
    out.push_back({g.ref, base::utf8::sanitize(g.name), visible});
  }
  return out;
}

bool has_optional_content(const pdf::read::Document& doc) {
  const auto oc = doc.optional_content();
  if (!oc || !oc->has_properties) return false;
  // Wider than ocgs: a groups array counts by its length, even if ocgs finds no usable group in
  // it.
  return oc->groups_array_length > 0 || !oc->on.empty() || !oc->off.empty();
}

std::vector<PdfLayer> pdf_layers(std::span<const std::uint8_t> bytes) {
  std::vector<PdfLayer> out;
  const auto doc = pdf::read::open_slice(bytes);
  if (!doc) return out;
  for (auto& r : ocgs(*doc)) out.push_back({std::move(r.name), r.visible});
  return out;
}

// Returns the whole patched file, or none as soon as a step meets something it cannot handle.
// Layers are matched by name, so two that share a name are hidden together, names that match no
// layer are ignored, and an empty list makes every layer visible.
std::optional<std::vector<std::uint8_t>> pdf_hide_layers(std::span<const std::uint8_t> data,
                                                         const std::vector<std::string>& hidden) {
  // 1. The input, and its layers.
  if (data.size() > pdf::read::kMaxInput) return std::nullopt;
  const auto doc = pdf::read::open_slice(data);
  if (!doc) return std::nullopt;
  const auto records = ocgs(*doc);
  if (records.empty()) return std::nullopt;
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());

  // 2. The newest section's offset, after the last "startxref" of the tail.
  const std::string tail = base::utf8::sanitize(bytes.substr(bytes.size() - std::min(bytes.size(), kStartxrefWindow)));
  // Sanitising can change the length of the tail, so positions found in it are used only within
  // it, never as file offsets.
  const auto at = tail.rfind("startxref");
  if (at == std::string::npos) return std::nullopt;
  // Skips the nine characters of "startxref"; the next run of non-space characters is the offset.
  std::size_t p = at + 9;
  while (p < tail.size() && std::isspace(static_cast<unsigned char>(tail[p]))) ++p;
  std::size_t q = p;
  while (q < tail.size() && !std::isspace(static_cast<unsigned char>(tail[q]))) ++q;
  std::string_view word = std::string_view(tail).substr(p, q - p);
  if (word.starts_with('+')) word.remove_prefix(1);
  const auto newest_offset = parse_unsigned(word, UINT64_MAX);
  if (!newest_offset) return std::nullopt;

  // 3. The newest trailer.
  const auto newest = trailer_at(bytes, *newest_offset);
  if (!newest) return std::nullopt;

  // 4. The chain of sections: no loops, no encryption, no hybrid reference, at most 32.
  std::set<std::uint64_t> visited;
  std::uint64_t offset = *newest_offset;
  for (std::uint32_t sections = 1;; ++sections) {
    // An offset seen before means the Prev links form a loop.
    if (!visited.insert(offset).second) return std::nullopt;
    const auto trailer = trailer_at(bytes, offset);
    if (!trailer) return std::nullopt;
    if (has_non_null_entry(*trailer, "Encrypt") || has_non_null_entry(*trailer, "XRefStm")) return std::nullopt;
    const auto prev = dict_value(*trailer, "Prev");
    if (!prev || *prev == "null") break;
    const auto next = parse_unsigned(*prev, UINT64_MAX);
    if (!next) return std::nullopt;
    // Checked only once a further section is known to follow, so a chain of exactly kMaxSections
    // passes and one more fails.
    if (sections == kMaxSections) return std::nullopt;
    offset = *next;
  }

  // 5. The catalog, Size, OCProperties and D.
  const auto root = doc->catalog();
  if (!root || root->num < 1 || root->gen >= 65536) return std::nullopt;
  const auto size_text = dict_value(*newest, "Size");
  const auto size = size_text ? parse_unsigned(*size_text, UINT64_MAX) : std::nullopt;
  // Object numbers must lie below Size. The update reuses the catalog's number and adds no new
  // one, so the Size of the newest trailer can stand.
  if (!size || *size <= root->num) return std::nullopt;
  const auto catalog = object_dict(*doc, bytes, *root);
  if (!catalog) return std::nullopt;
  const auto props_value = dict_value(*catalog, "OCProperties");
  if (!props_value) return std::nullopt;
  const auto props = dict_of(*doc, bytes, *props_value);
  if (!props) return std::nullopt;
  const auto d_value = dict_value(*props, "D");
  // A missing or unusable D is no failure: patch_dict is then given no dictionary to start from.
  const auto d = d_value ? dict_of(*doc, bytes, *d_value) : std::nullopt;

  // 6. The new OFF array.
  std::string off = "[";
  // Hiding "Notes", with records 12 0 "Notes" and 15 0 "Plan", gives "[12 0 R ]".
  for (const auto& r : records)
    if (std::find(hidden.begin(), hidden.end(), r.name) != hidden.end()) off += fmt::format("{} {} R ", r.ref.num, r.ref.gen);
  off += "]";

  // 7. The dictionaries, innermost first.
  using Pair = std::pair<std::string_view, std::string_view>;
  // With the base state on and ON empty, OFF alone decides what shows, whatever the old
  // configuration said. The pairs hold views, so the strings behind them must outlive the
  // patch_dict call.
  const Pair d_pairs[] = {{"BaseState", "/ON"}, {"ON", "[]"}, {"OFF", off}};
  const auto new_d = patch_dict(d ? std::optional<std::string_view>(*d) : std::nullopt, d_pairs);
  if (!new_d) return std::nullopt;
  // Each patched dictionary is written inline into the one around it, even where it was a
  // reference before, so the catalog is the only object to replace.
  const Pair props_pairs[] = {{"D", *new_d}};
  const auto new_props = patch_dict(*props, props_pairs);
  if (!new_props) return std::nullopt;
  const Pair catalog_pairs[] = {{"OCProperties", *new_props}};
  const auto new_catalog = patch_dict(*catalog, catalog_pairs);
  if (!new_catalog) return std::nullopt;
  const std::string root_ref = fmt::format("{} {} R", root->num, root->gen);
  const std::string prev = fmt::format("{}", *newest_offset);
  // Prev links the update to the section that was newest until now. The keys from Type to Index
  // describe a cross-reference stream, while the update ends in a plain table and trailer.
  const Pair trailer_pairs[] = {{"Root", root_ref}, {"Prev", prev}, {"Type", ""}, {"Length", ""},
                                {"Filter", ""},     {"DecodeParms", ""}, {"W", ""}, {"Index", ""}};
  const auto new_trailer = patch_dict(*newest, trailer_pairs);
  if (!new_trailer) return std::nullopt;

  // 8. The update.
  std::vector<std::uint8_t> out;
  out.reserve(data.size() + new_catalog->size() + new_trailer->size() + 128);
  out.assign(data.begin(), data.end());
  const auto append = [&](std::string_view s) { out.insert(out.end(), s.begin(), s.end()); };
  // The source may not end in a line break. The offset is taken after this one, so it points
  // exactly at the object header.
  append("\n");
  const std::size_t c = out.size();
  append(fmt::format("{} {} obj\n", root->num, root->gen));
  append(*new_catalog);
  append("\nendobj\n");
  const std::size_t x = out.size();
  // One subsection with one entry. An entry must be exactly 20 bytes: for offset 1234 and
  // generation 0, "0000001234 00000 n" plus the two line-end bytes.
  append(fmt::format("xref\n{} 1\n{:010} {:05} n\r\ntrailer\n", root->num, c, root->gen));
  append(*new_trailer);
  append(fmt::format("\nstartxref\n{}\n%%EOF\n", x));

  // 9. The reader must see exactly the state asked for. A file whose cross-reference the reader
  // had to rebuild (a broken stream, say) may be rebuilt again around our update and keep the
  // old catalog; such a result is not returned.
  const auto reopened = pdf::read::open_slice(out);
  if (!reopened) return std::nullopt;
  const auto after = ocgs(*reopened);
  if (after.size() != records.size()) return std::nullopt;
  for (std::size_t i = 0; i < after.size(); ++i) {
    const bool hide = std::find(hidden.begin(), hidden.end(), after[i].name) != hidden.end();
    // Records are compared by position, so the groups must come back in the same order, each
    // visible exactly when its name is not in the hidden list.
    if (after[i].ref != records[i].ref || after[i].visible == hide) return std::nullopt;
  }
  return out;
}

// [SECTION] the cache of patched copies

struct LayeredCache::Impl {
  using Key = std::pair<const void*, std::vector<std::string>>;
  // The key compares the buffer's address, not its contents, so the slot keeps the source: were
  // that buffer freed, a new one at the same address would match. An empty result is stored too,
  // so a failed patch is not tried again while its slot lasts.
  struct Slot {
    SharedBytes source;
    std::optional<SharedBytes> result;
    std::size_t cost = 0;
    std::list<Key>::iterator order;
  };
  std::mutex mutex;
  std::map<Key, Slot> slots;
  std::list<Key> order;  // most recent first
  std::size_t bytes = 0;
  Patch patch;
};

LayeredCache::LayeredCache(std::size_t max_bytes, Patch patch) : impl_(std::make_shared<Impl>()), max_bytes_(max_bytes) {
  // Set before any get can run, which is why get may call it without the lock.
  impl_->patch = std::move(patch);
}

// The hidden names are compared in order, so the same names in another order take a slot of their
// own.
std::optional<SharedBytes> LayeredCache::get(const SharedBytes& source, const std::vector<std::string>& hidden) {
  Impl::Key key{&*source, hidden};
  {
    std::lock_guard lock(impl_->mutex);
    if (auto it = impl_->slots.find(key); it != impl_->slots.end()) {
      // Splicing moves the list node without invalidating the iterator kept in the slot.
      impl_->order.splice(impl_->order.begin(), impl_->order, it->second.order);
      return it->second.result;
    }
  }
  // Patched outside the lock: a large file must not stall other placements.
  std::optional<SharedBytes> result;
  if (auto patched = impl_->patch(*source, hidden)) result = SharedBytes(std::move(*patched));
  std::size_t cost = kEntryOverhead + source->size() + (result ? (*result)->size() : 0);
  for (const auto& name : hidden) cost += name.size();
  // An entry larger than the whole limit is returned but not kept. This also means the eviction
  // below always frees enough room.
  if (cost > max_bytes_) return result;

  std::lock_guard lock(impl_->mutex);
  // Another thread may have stored the same key during the patching. Its result is used, so
  // callers share one copy and the cost is not counted twice.
  if (auto it = impl_->slots.find(key); it != impl_->slots.end()) {
    impl_->order.splice(impl_->order.begin(), impl_->order, it->second.order);
    return it->second.result;
  }
  // Drops the least recently used first: with a limit of 100, 90 in use and a cost of 30, slots go
  // until at most 70 remain.
  while (!impl_->order.empty() && impl_->bytes + cost > max_bytes_) {
    auto last = impl_->slots.find(impl_->order.back());
    impl_->bytes -= last->second.cost;
    impl_->slots.erase(last);
    impl_->order.pop_back();
  }
  // The list takes a copy of the key before the map takes it by move, so this order matters.
  impl_->order.push_front(key);
  impl_->slots.emplace(std::move(key), Impl::Slot{source, result, cost, impl_->order.begin()});
  impl_->bytes += cost;
  return result;
}

std::size_t LayeredCache::bytes() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->bytes;
}

std::size_t LayeredCache::size() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->slots.size();
}

// One cache for the whole process, built on first use; the language makes that initialisation
// thread-safe.
LayeredCache& layered_cache() {
  static LayeredCache cache(LayeredCache::kMaxBytes, [](std::span<const std::uint8_t> bytes, const std::vector<std::string>& hidden) {
    return pdf_hide_layers(bytes, hidden);
  });
  return cache;
}

std::optional<SharedBytes> layered(const SharedBytes& source, const std::vector<std::string>& hidden) {
  return layered_cache().get(source, hidden);
}

// Never fails: without a patched copy the source comes back. The warning is logged only if the
// document opens and has optional content, so a PDF without layers passes quietly.
SharedBytes placed_pdf_bytes(const SharedBytes& source, const std::vector<std::string>& hidden) {
  if (auto patched = layered(source, hidden)) return *patched;
  const auto doc = pdf::read::open_slice(*source);
  if (doc && has_optional_content(*doc))
    base::log(base::LogLevel::warn, "vellumtrove_render::pdf_layers",
              "the selected PDF layers could not be hidden (the file is encrypted or has a hybrid cross-reference); "
              "the placed PDF is drawn with its layers as they are");
  return source;
}

}  // namespace vt::render
