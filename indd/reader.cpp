/*
 * Fetches database objects on demand, keeps them in a cache and serves typed views of their
 * chunks. The chunk and list readers go through `object`, which goes through `object_if_listed`,
 * the one place here that fills the cache and charges the memory budget. Read failures travel back
 * as results, while tolerable problems become warnings grouped by kind. The same reader also
 * remembers what has been decoded and counts items and text against limits taken from the file, so
 * one instance has to serve a whole conversion.
 */
#include "indd/reader.h"

#include <algorithm>
#include <random>

#include <fmt/format.h>

namespace vt::indd::model::reader {

namespace {

constexpr std::uint32_t k_uid_list_tag = 0x21B05;
constexpr std::uint32_t k_ui_color_class = 0x1F11;
constexpr std::uint32_t k_ui_color_chunk = 0x1F01;
// An object's own size, its shared block and a node of the cache, beside what it holds.
constexpr std::size_t k_cached_object_overhead = sizeof(object::Object) + 32 + 48;

// Counts runs of equal `w1`, so entries of one uid must be adjacent: 5, 5, 7 gives 2, but 5, 7, 5
// would give 3.
std::size_t distinct_uids(std::span<const database::Entry> entries) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (i == 0 || entries[i].w1 != entries[i - 1].w1) ++n;
  return n;
}

}  // namespace

std::size_t Reader::SeededHash::operator()(std::uint32_t v) const noexcept {
  // A per-reader seed keeps a crafted set of uids from landing in one bucket.
  std::uint64_t x = (std::uint64_t{v} ^ seed) * 0x9E3779B97F4A7C15ull;
  // The low bits of the product depend only on the low bits of the input, so the high bits are
  // folded down to influence them as well.
  x ^= x >> 29;
  return static_cast<std::size_t>(x);
}

// The database is held by reference and the budget by pointer, so both must outlive the reader.
// The object count is taken once, as the ceiling for `count_items`.
Reader::Reader(const database::Database& db, base::MemoryBudget* budget)
    : db_(db), cache_(0, SeededHash{static_cast<std::size_t>(std::random_device{}())}),
      objects_in_file_(distinct_uids(db.objects())), budget_(budget) {}

// Writes "#" for the first digit of a run and drops the rest: "object 12 has no chunk 0x4a"
// becomes "object # has no chunk #x#a". Hexadecimal letters stay, so such tags can fall into
// different kinds.
std::string warning_kind(std::string_view text) {
  std::string kind;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool d = text[i] >= '0' && text[i] <= '9';
    if (!d)
      kind += text[i];
    else if (i == 0 || text[i - 1] < '0' || text[i - 1] > '9')
      kind += '#';
  }
  return kind;
}

void Warnings::add(std::string text) {
  Kind& k = kinds_[warning_kind(text)];
  ++k.count;
  if (k.count <= k_warnings_per_kind) {
    texts_.push_back(std::move(text));
    return;
  }
  // The first surplus warning reserves an entry and remembers its index, which stays valid as the
  // list grows. Later ones rewrite that entry: after 25 warnings of a kind it reads "… and 5
  // more".
  if (k.count == k_warnings_per_kind + 1) {
    k.summary = texts_.size();
    texts_.emplace_back();
  }
  texts_[k.summary] = fmt::format("… and {} more", k.count - k_warnings_per_kind);
}

void Reader::warn(std::string text) { warnings_.add(std::move(text)); }

Result<std::shared_ptr<const object::Object>> Reader::object(std::uint32_t uid) {
  auto ob = object_if_listed(uid);
  if (ob && !*ob) return std::unexpected(Error::corrupt(fmt::format("object {} has no data", uid)));
  return ob;
}

// Neither errors nor unlisted uids are cached, so asking for them again goes back to the database.
Result<std::shared_ptr<const object::Object>> Reader::object_if_listed(std::uint32_t uid) {
  // 1.
  if (auto hit = cache_.find(uid); hit != cache_.end()) return hit->second;
  // 2.
  auto got = db_.get(uid);
  if (!got) return std::unexpected(got.error());
  if (!*got) return std::shared_ptr<const object::Object>();
  // The copy, its chunk index, the shared block and the cache's node stay for the conversion.
  if (budget_ != nullptr && !budget_->take((*got)->held_bytes() + k_cached_object_overhead))
    return std::unexpected(Error::too_large(budget_->refusal()));
  // Counts objects accepted by the budget; cache hits and refused objects do not reach this line.
  ++fetched_;
  // 3.
  if (const auto& recorder = db_.recorder()) recorder->object_read(uid);
  // The object is moved from here on, so its size had to be taken for the budget first.
  auto shared = std::make_shared<const object::Object>(std::move(**got));
  cache_.emplace(uid, shared);
  return shared;
}

// An unlisted uid is an error, while a listed object without the tag gives an empty optional.
Result<std::optional<SharedChunk>> Reader::chunk(std::uint32_t uid, std::uint32_t tag) {
  auto ob = object(uid);
  if (!ob) return std::unexpected(ob.error());
  auto data = (*ob)->chunk(tag);
  if (!data) return std::nullopt;
  return SharedChunk{*ob, *data};
}

Result<SharedChunk> Reader::required(std::uint32_t uid, std::uint32_t tag) {
  auto c = chunk(uid, tag);
  if (!c) return std::unexpected(c.error());
  if (!*c) return std::unexpected(Error::corrupt(fmt::format("object {} has no chunk {:#x}", uid, tag)));
  return std::move(**c);
}

Result<std::vector<std::uint32_t>> Reader::uid_list(std::uint32_t uid, std::uint32_t tag) {
  auto c = chunk(uid, tag);
  if (!c) return std::unexpected(c.error());
  if (!*c) return std::vector<std::uint32_t>{};
  object::Cursor cur((*c)->data, encoding());
  return cur.u32_list();
}

Result<std::vector<std::uint32_t>> Reader::children(std::uint32_t uid, std::uint32_t tag) {
  auto c = chunk(uid, tag);
  if (!c) return std::unexpected(c.error());
  if (!*c) return std::vector<std::uint32_t>{};
  object::Cursor cur((*c)->data, encoding());
  // A chunk shorter than 8 bytes fails here; only a missing chunk counts as an empty list.
  if (auto s = cur.skip(8); !s) return std::unexpected(s.error());
  return cur.u32_list();
}

// Keeps a missing chunk apart from a stored list of length zero, which `uid_list` would both
// report as empty.
Result<std::optional<std::vector<std::uint32_t>>> Reader::uid_list_or_none(std::uint32_t uid) {
  auto c = chunk(uid, k_uid_list_tag);
  if (!c) return std::unexpected(c.error());
  if (!*c) return std::nullopt;
  object::Cursor cur((*c)->data, encoding());
  auto list = cur.u32_list();
  if (!list) return std::unexpected(list.error());
  return std::move(*list);
}

Result<std::optional<Rgb>> Reader::ui_color(std::uint32_t uid) {
  // Checked before fetching, so a uid of another or no known class gives no colour instead of an
  // error. Past this point a truncated record does fail.
  if (class_of(uid) != k_ui_color_class) return std::nullopt;
  auto c = chunk(uid, k_ui_color_chunk);
  if (!c) return std::unexpected(c.error());
  if (!*c) return std::nullopt;
  object::Cursor cur((*c)->data, encoding());
  auto form = cur.u32();
  if (!form) return std::unexpected(form.error());
  if (*form != 5) return std::nullopt;
  auto channels = cur.u16();
  if (!channels) return std::unexpected(channels.error());
  if (*channels != 3) return std::nullopt;
  Rgb rgb;
  for (double* v : {&rgb.red, &rgb.green, &rgb.blue}) {
    auto f = cur.f64();
    if (!f) return std::unexpected(f.error());
    *v = *f;
  }
  return rgb;
}

bool Reader::first_time(Once kind, std::uint32_t uid) {
  // The kind sits above the 32 uid bits, so one uid can be recorded under several kinds: media 7
  // is stored as 0x200000007.
  return decoded_.insert((std::uint64_t{static_cast<std::uint8_t>(kind)} << 32) | uid).second;
}

bool Reader::once(Once kind, std::string_view label, std::uint32_t uid) {
  if (first_time(kind, uid)) return true;
  warn(fmt::format("{} {} is listed more than once; left out", label, uid));
  return false;
}

// `items_` never exceeds the object count, which keeps the subtraction from wrapping. With 10
// objects and 8 items counted, 2 more pass and 3 fail; a refused amount is not added.
Result<void> Reader::count_items(std::size_t n) {
  // Compared before adding, so no count can wrap.
  if (n > objects_in_file_ - items_)
    return std::unexpected(
        Error::corrupt(fmt::format("more page items than the {} objects in the file", objects_in_file_)));
  items_ += n;
  return {};
}

// Compares text units with file bytes, using the same subtraction as `count_items`.
Result<void> Reader::count_text(std::size_t units) {
  if (units > db_.file_size() - text_units_)
    return std::unexpected(Error::corrupt(fmt::format("more story text than the file's {} bytes", db_.file_size())));
  text_units_ += units;
  return {};
}

std::vector<std::uint32_t> Reader::assignments() const {
  std::vector<std::uint32_t> out;
  for (const database::ClassEntry& e : db_.classes())
    if (e.class_id == 0x1BE01) out.push_back(e.uid);
  // Sorting has to come first, because `unique` removes only neighbouring duplicates.
  std::ranges::sort(out);
  out.erase(std::ranges::unique(out).begin(), out.end());
  return out;
}

}  // namespace vt::indd::model::reader
