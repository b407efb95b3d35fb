/*
 * Opens the object database of a container and puts objects together by uid. open builds the map
 * from logical to physical pages, then flattens three trees into vectors; the first two must be in
 * uid order, because the lookups are binary searches. object finds an object's run of entries,
 * copies plain segments from data pages itself and leaves the others to slotted, which follows
 * chained records. Fetching is const but still updates the tables of claimed pages and records, so
 * concurrent fetches from one database need outside locking.
 */
#include "indd/database.h"

#include <algorithm>

#include <fmt/format.h>

namespace vt::indd::database {

namespace {

// 128 + 4 · 989 = 4084, so the table of a directory or map page ends exactly at the type word.
constexpr std::uint32_t k_map_entries = 989;
constexpr std::uint32_t k_type_at = 4084;
constexpr int k_max_depth = 32;
// A page holds entries from offset 4 and children up to offset 16 + 12 (n − 2), both before the
// type word.
constexpr std::uint32_t k_max_leaf_entries = (k_type_at - 4) / 16;
// The limits come to 255 entries and 340 children. Entry 255 ends at 4084; child 340 sits at 4072,
// and one more would start on the type word.
constexpr std::uint32_t k_max_children = (k_type_at - 8) / 12 + 1;
constexpr std::uint32_t k_max_data_segment = 0xF70;
// Slot offsets are stored downwards from here, 4 bytes each: slot 0 at 4060, slot 1015 at 0.
constexpr std::uint32_t k_slot_top = 4060;

Error corrupt(std::string text) { return Error::corrupt(std::move(text)); }

Error type_error(std::uint32_t page, std::uint32_t found, PageType expected) {
  return corrupt(fmt::format("page {} has type {}, expected {}", page, found, std::uint32_t(expected)));
}

// Widened first, because in 32 bits page 0x100000 would wrap to offset 0.
std::uint64_t page_offset(std::uint32_t page) { return std::uint64_t{page} * k_page_size; }

}  // namespace

// State of one tree's walk. `out` refers to the caller's vector, which must outlive the walk;
// `seen` is fresh for each tree, so it catches repeats within a tree and not between trees.
struct Database::Walk {
  int tree = 0;
  std::uint32_t expected = 0;
  std::vector<Entry>& out;
  std::vector<bool> seen;  // physical tree pages read so far, by page
  OpenStats* stats;
};

Result<std::uint32_t> Database::u32(std::uint64_t offset) const {
  // The first test keeps the subtraction from wrapping for an offset past the end.
  if (offset > data_.size() || data_.size() - offset < 4)
    return std::unexpected(corrupt(fmt::format("read past end of file at {:#x}", offset)));
  return le_u32(data_, offset);
}

Result<std::uint16_t> Database::u16(std::uint64_t offset) const {
  if (offset > data_.size() || data_.size() - offset < 2)
    return std::unexpected(corrupt(fmt::format("read past end of file at {:#x}", offset)));
  return static_cast<std::uint16_t>(data_[offset] | data_[offset + 1] << 8);
}

// Success also proves that the file reaches byte 4088 of this page. object relies on that when it
// copies a segment without a further length check.
Result<std::uint32_t> Database::page_type(std::uint32_t physical) const {
  return u32(page_offset(physical) + k_type_at);
}

std::optional<std::uint32_t> Database::physical(std::uint32_t logical) const {
  // Works only while `pages_` ascends by logical page, which the order of the loops in open
  // ensures.
  const auto it = std::lower_bound(pages_.begin(), pages_.end(), logical,
                                   [](const auto& p, std::uint32_t l) { return p.first < l; });
  if (it == pages_.end() || it->first != logical) return std::nullopt;
  return it->second;
}

Result<Database> Database::open(const container::Container& c, OpenStats* stats) {
  OpenStats local;
  // With no caller's stats a local one stands in, so the code below writes without testing for
  // null.
  if (stats == nullptr) stats = &local;
  *stats = {};
  Database db;
  db.data_ = c.data;
  db.byte_order_ = c.header.byte_order;
  db.marker_ = c.header.major < 3 ? 1 : 2;
  const std::uint64_t m = c.master_offset();
  const std::uint32_t page_count = c.masters[c.current].page_count;

  // 1, 2. The page directory lies among the database pages.
  auto directory_word = db.u32(m + 936);
  if (!directory_word) return std::unexpected(directory_word.error());
  const std::uint32_t directory = *directory_word;
  // Tested before the page is touched, so a directory number outside the counted pages is reported
  // as a missing database and not as a corrupt page.
  if (directory >= page_count) return std::unexpected(Error::no_database(directory, page_count));
  // 3.
  auto type = db.page_type(directory);
  if (!type) return std::unexpected(type.error());
  if (*type != std::uint32_t(PageType::directory)) return std::unexpected(type_error(directory, *type, PageType::directory));
  // 4. The directory in entry order gives the logical pages in ascending order. A page-map page
  // named twice would map its 989 entries again from no new bytes: refused.
  std::vector<std::uint32_t> map_pages;
  for (std::uint32_t i = 0; i < k_map_entries; ++i) {
    auto map = db.u32(page_offset(directory) + 128 + 4 * i);
    if (!map) return std::unexpected(map.error());
    // A zero entry is a gap. It still uses up its 989 logical numbers, so the map pages after it
    // keep theirs.
    if (*map == 0) continue;
    if (std::find(map_pages.begin(), map_pages.end(), *map) != map_pages.end())
      return std::unexpected(corrupt(fmt::format("page-map page {} is named twice", *map)));
    map_pages.push_back(*map);
    auto map_type = db.page_type(*map);
    if (!map_type) return std::unexpected(map_type.error());
    if (*map_type != std::uint32_t(PageType::page_map))
      return std::unexpected(type_error(*map, *map_type, PageType::page_map));
    for (std::uint32_t j = 0; j < k_map_entries; ++j) {
      auto phys = db.u32(page_offset(*map) + 128 + 4 * j);
      if (!phys) return std::unexpected(phys.error());
      // The logical number comes from the position: entry 5 of the map page in directory slot 2 is
      // page 2 · 989 + 5 = 1983. Zero leaves that number unmapped.
      if (*phys != 0) db.pages_.emplace_back(i * k_map_entries + j, *phys);
    }
  }
  stats->mapped = db.pages_.size();

  // 5. The three trees, each bounded by its master page's count while it is walked.
  const std::size_t file_pages = c.data.size() / k_page_size + 1;
  std::vector<Entry> trees[3];
  for (int k = 0; k < 3; ++k) {
    // The three root pages are 4 bytes apart, at 2940, 2944 and 2948; their entry counts are 8
    // apart, at 2952, 2960 and 2968.
    auto root = db.u32(m + 2940 + 4 * k);
    if (!root) return std::unexpected(root.error());
    auto declared = db.u32(m + 2952 + 8 * k);
    if (!declared) return std::unexpected(declared.error());
    const std::uint32_t expected = *declared;
    // Never reserve more than the file's leaves could hold.
    trees[k].reserve(std::min<std::uint64_t>(expected, c.data.size() / 16));
    // The walk runs even for a declared count of 0, so an empty tree still needs a mapped root
    // page of a tree type.
    Walk w{k, expected, trees[k], std::vector<bool>(file_pages, false), stats};
    if (auto r = db.walk(*root, 0, w); !r) return std::unexpected(r.error());
    // Too many entries already fail inside the walk; this catches too few.
    if (trees[k].size() != expected)
      return std::unexpected(corrupt(fmt::format("tree {} has {} entries, master page says {}", k, trees[k].size(), expected)));
    // The lookups search by uid.
    for (std::size_t i = 1; i < trees[k].size(); ++i)
      if (k < 2 && trees[k][i].w1 < trees[k][i - 1].w1)
        return std::unexpected(corrupt(fmt::format("tree {} is out of uid order at entry {}", k, i)));
  }
  // 6.
  db.objects_ = std::move(trees[0]);
  db.classes_.reserve(trees[1].size());
  for (const Entry& e : trees[1]) db.classes_.push_back({e.w1, e.w2});
  db.third_.reserve(trees[2].size());
  for (const Entry& e : trees[2]) db.third_.push_back(e.w1);
  return db;
}

Result<void> Database::walk(std::uint32_t logical, int depth, Walk& w) const {
  // 1. The root is depth 0: 33 levels at most.
  if (depth > k_max_depth) return std::unexpected(corrupt("object tree is too deep"));
  // 2.
  const auto phys = physical(logical);
  if (!phys) return std::unexpected(corrupt(fmt::format("logical page {} is not mapped", logical)));
  // A page read twice (a repeated child, a cycle) would multiply the walk without new bytes.
  if (*phys < w.seen.size()) {
    // A page number beyond `seen` starts past the end of the file, so the read of its count below
    // fails and it needs no mark.
    if (w.seen[*phys]) return std::unexpected(corrupt(fmt::format("tree page {} is reached twice", *phys)));
    w.seen[*phys] = true;
  }
  ++w.stats->tree_pages;
  // 3.
  const std::uint64_t base = page_offset(*phys);
  auto count = u32(base);
  if (!count) return std::unexpected(count.error());
  auto type = page_type(*phys);
  if (!type) return std::unexpected(type.error());
  // 4. Children are gathered first, then walked in order.
  if (*type == std::uint32_t(PageType::interior)) {
    if (*count > k_max_children)
      return std::unexpected(corrupt(fmt::format("tree page {} has {} children, more than a page holds", *phys, *count)));
    std::vector<std::uint32_t> children;
    // The first child at offset 4 is read whatever the count says, so a count of 0 is treated as
    // 1.
    children.reserve(std::max<std::uint32_t>(*count, 1));
    auto first = u32(base + 4);
    if (!first) return std::unexpected(first.error());
    children.push_back(*first);
    for (std::uint32_t k = 1; k < *count; ++k) {
      // Child k, counted from 0, is at 16 + 12 (k − 1): child 3 at offset 40.
      auto child = u32(base + 16 + 12 * std::uint64_t{k - 1});
      if (!child) return std::unexpected(child.error());
      children.push_back(*child);
    }
    // Depth first and left to right, which is what puts the leaves' entries into `out` in tree
    // order.
    for (const std::uint32_t child : children)
      if (auto r = walk(child, depth + 1, w); !r) return r;
    return {};
  }
  // 5.
  if (*type == std::uint32_t(PageType::leaf)) {
    if (*count > k_max_leaf_entries)
      return std::unexpected(corrupt(fmt::format("tree page {} has {} entries, more than a page holds", *phys, *count)));
    for (std::uint32_t i = 0; i < *count; ++i) {
      Entry e;
      std::uint32_t* words[4] = {&e.w0, &e.w1, &e.w2, &e.w3};
      for (int k = 0; k < 4; ++k) {
        // Entry i starts at 4 + 16 i: entry 2 at offset 36, with its uid word w1 at 40.
        auto v = u32(base + 4 + 16 * std::uint64_t{i} + 4 * k);
        if (!v) return std::unexpected(v.error());
        *words[k] = *v;
      }
      // The count is compared after a full leaf, so `out` passes the declared number by at most
      // 255 entries before the walk stops.
      w.out.push_back(e);
    }
    // Stop as soon as the tree holds more than declared: the count cannot come right again.
    if (w.out.size() > w.expected)
      return std::unexpected(corrupt(fmt::format("tree {} has more than the {} entries its master page says", w.tree, w.expected)));
    return {};
  }
  // 6.
  return std::unexpected(corrupt(fmt::format("tree page {} has type {}", *phys, *type)));
}

std::optional<std::uint32_t> Database::class_of(std::uint32_t uid) const {
  const auto it = std::lower_bound(classes_.begin(), classes_.end(), uid,
                                   [](const ClassEntry& e, std::uint32_t u) { return e.uid < u; });
  if (it == classes_.end() || it->uid != uid) return std::nullopt;
  return it->class_id;
}

// Claims last across calls, so a page named by two objects fails the second one fetched. The
// caller must have read the page's type word first, or the index could run past the table.
Result<void> Database::claim_data_page(std::uint32_t page) const {
  if (data_claimed_.empty()) data_claimed_.assign(data_.size() / k_page_size + 1, false);
  // The page's type word lies in the file, so the page is counted.
  if (data_claimed_[page]) return std::unexpected(corrupt(fmt::format("data page {} is named twice", page)));
  data_claimed_[page] = true;
  return {};
}

Result<void> Database::claim_record(std::uint32_t page, std::uint32_t logical, std::uint32_t slot) const {
  constexpr std::size_t slots = k_slot_top / 4 + 1;
  if (records_claimed_.empty()) records_claimed_.assign((data_.size() / k_page_size + 1) * slots, false);
  // Indexed by physical page, so two logical pages mapped to the same one share their marks. With
  // 1016 slots to a page, slot 3 of page 2 is bit 2035. `slot` must be at most 1015, which slotted
  // checks beforehand.
  const std::size_t at = std::size_t{page} * slots + slot;
  if (records_claimed_[at])
    return std::unexpected(corrupt(fmt::format("slot {} of logical page {} is named twice", slot, logical)));
  records_claimed_[at] = true;
  return {};
}

Result<std::optional<std::vector<std::uint8_t>>> Database::object(std::uint32_t uid) const {
  // 1.
  auto it = std::lower_bound(objects_.begin(), objects_.end(), uid, [](const Entry& e, std::uint32_t u) { return e.w1 < u; });
  if (it == objects_.end() || it->w1 != uid) return std::nullopt;
  // Only the first fetch of an object claims its pages and records.
  if (fetched_.empty()) fetched_.assign(objects_.size(), false);
  const auto first = static_cast<std::size_t>(it - objects_.begin());
  // Fetching an object again would otherwise run into its own claims and fail. The mark is set
  // before the work starts, so it stays set when the fetch fails.
  const bool claim = !fetched_[first];
  fetched_[first] = true;
  // 2. The segments in order, each appended once, into a buffer sized once: grown segment by
  // segment it would keep up to twice the object's bytes for as long as the object is held.
  std::vector<std::uint8_t> out;
  // The upper half of w2 tells the two kinds of segment apart. 0x00000200 is 512 bytes on a data
  // page; 0x00030040 is 64 bytes starting in slot 3. The sum is only what the entries claim, hence
  // the cap by the file's size in the reserve.
  std::size_t announced = 0;
  for (auto at = it; at != objects_.end() && at->w1 == uid; ++at)
    announced += (at->w2 >> 16) == 0 ? at->w2 : (at->w2 & 0xFFFF);
  out.reserve(std::min(announced, data_.size()));
  std::uint32_t k = 1;
  for (; it != objects_.end() && it->w1 == uid; ++it, ++k) {
    // Segments are numbered from 1 without gaps in table order; a missing, repeated or swapped one
    // fails here.
    if (it->w0 != k) return std::unexpected(corrupt(fmt::format("object {} is missing segment {}", uid, k)));
    if ((it->w2 >> 16) == 0) {
      if (it->w2 > k_max_data_segment)
        return std::unexpected(corrupt(fmt::format("segment of {} bytes on a data page", it->w2)));
      // For a data-page segment w3 is a physical page, read directly; in slotted the same word is
      // a logical page that goes through the map.
      auto type = page_type(it->w3);
      if (!type) return std::unexpected(type.error());
      if (*type != std::uint32_t(PageType::data)) return std::unexpected(type_error(it->w3, *type, PageType::data));
      if (claim)
        if (auto r = claim_data_page(it->w3); !r) return std::unexpected(r.error());
      // The type word at 4084 lies in the file, so the segment before it does too.
      if (out.size() + it->w2 > data_.size())
        return std::unexpected(corrupt(fmt::format("object {} is larger than its file", uid)));
      const auto segment = data_.subspan(page_offset(it->w3), it->w2);
      out.insert(out.end(), segment.begin(), segment.end());
    } else if (auto r = slotted(uid, it->w2, it->w3, out, claim); !r) {
      return std::unexpected(r.error());
    }
  }
  // 3.
  return out;
}

// Appends one segment to `out`, following records from page to page until `remaining` bytes are
// copied. On an error `out` may already hold some pieces, and object then drops it.
Result<void> Database::slotted(std::uint32_t uid, std::uint32_t w2, std::uint32_t w3, std::vector<std::uint8_t>& out,
                               bool claim) const {
  std::uint32_t remaining = w2 & 0xFFFF;
  std::uint32_t slot = w2 >> 16;
  std::uint32_t logical = w3;
  // Each piece is shorter than what remains, so a chain ends within `remaining` steps; an object
  // no larger than its file bounds the copying of chains that share records.
  for (;;) {
    // a.
    const auto phys = physical(logical);
    if (!phys) return std::unexpected(corrupt(fmt::format("logical page {} is not mapped", logical)));
    auto type = page_type(*phys);
    if (!type) return std::unexpected(type.error());
    if (*type != std::uint32_t(PageType::records)) return std::unexpected(type_error(*phys, *type, PageType::records));
    // b.
    if (slot > k_slot_top / 4) return std::unexpected(corrupt(fmt::format("slot {} is outside its page", slot)));
    const std::uint64_t base = page_offset(*phys);
    // Slot 5 has its offset word at base + 4040. The bound above keeps the subtraction from
    // wrapping and the claim index inside its row.
    auto relative = u32(base + k_slot_top - 4 * slot);
    if (!relative) return std::unexpected(relative.error());
    const std::uint64_t record = base + *relative;
    auto length = u16(record);
    if (!length) return std::unexpected(length.error());
    // The low 15 bits repeat the slot number and the top bit says the record is continued: 0x8005
    // is slot 5 with more to follow.
    auto word = u16(record + 2);
    if (!word) return std::unexpected(word.error());
    // c.
    if ((*word & 0x7FFF) != slot)
      return std::unexpected(corrupt(fmt::format("slot {} of logical page {} holds record {:#x}", slot, logical, *word)));
    if (claim)
      if (auto r = claim_record(*phys, logical, slot); !r) return std::unexpected(r.error());
    // d. (the header fits: both words were read)
    if (*length < 4 || data_.size() - record < *length)
      return std::unexpected(corrupt(fmt::format("record at {:#x} runs past end of file", record)));
    if (out.size() + std::min<std::uint32_t>(remaining, *length) > data_.size())
      return std::unexpected(corrupt(fmt::format("object {} is larger than its file", uid)));
    const std::uint32_t body = *length - 4u;
    // e.
    if ((*word & 0x8000) == 0) {
      // A final record may be longer than needed; only `remaining` bytes are taken and the rest is
      // ignored.
      if (body < remaining)
        return std::unexpected(corrupt(fmt::format("record at {:#x} is shorter than {}", record, remaining)));
      const auto bytes = data_.subspan(record + 4, remaining);
      out.insert(out.end(), bytes.begin(), bytes.end());
      return {};
    }
    // f.
    if (body < 8) return std::unexpected(corrupt(fmt::format("continued record at {:#x} is too short", record)));
    // Cannot wrap, as the body was just found to be at least 8: the 4-byte header and two 4-byte
    // continuation words come off the length.
    const std::uint32_t piece = *length - 12u;
    auto continuation = u32(record + 4);
    if (!continuation) return std::unexpected(continuation.error());
    auto next = u32(record + 8);
    if (!next) return std::unexpected(next.error());
    // The piece must be strictly smaller than the rest, so at least one byte is left for the next
    // record. With 100 bytes remaining, a record of length 72 gives a piece of 60 and leaves 40.
    if (piece == 0 || piece >= remaining || (*continuation & 0xFFFF) != 0)
      return std::unexpected(corrupt(fmt::format("bad continuation at {:#x}", record)));
    const auto bytes = data_.subspan(record + 12, piece);
    out.insert(out.end(), bytes.begin(), bytes.end());
    remaining -= piece;
    // 0x00070000 leads to slot 7. Slot 0 is possible here, unlike in a tree entry, where a zero
    // upper half means a data page.
    slot = *continuation >> 16;
    logical = *next;
  }
}

}  // namespace vt::indd::database

namespace vt::indd::container {

// Defined here because container.h only forward-declares Database, and returning one by value
// needs the complete type.
Result<database::Database> Container::database() const { return database::Database::open(*this); }

}  // namespace vt::indd::container
