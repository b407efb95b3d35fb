#pragma once
// The paged object database of one file: a page map from logical to physical pages and three
// trees whose leaves list entries of four u32 words (tree 0: where each object's segments lie;
// tree 1: each object's class; tree 2: counted only). Database::open reads the map and the trees
// once, checking that each tree page is read at most once, that no count exceeds what its page
// holds, that no tree gathers more entries than its master page declares and that entries come in
// uid order; afterwards Database::object joins an object's segments on demand. Every read of the
// file goes through Database::u32 or its u16 twin, which check the offset against the file.
//
// A data page holds one segment and a record slot one record: an object whose segments name a
// data page or a record that another object's segments named is refused, so that all the objects
// fetched hold no more bytes than the file (fetching one object again claims nothing new).

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "indd/audit.h"
#include "indd/container.h"

namespace vt::indd::object {
class Object;
}

namespace vt::indd::database {

enum class PageType : std::uint32_t { directory = 4, page_map = 5, leaf = 6, interior = 7, data = 8, records = 9 };

struct Entry {
  std::uint32_t w0 = 0, w1 = 0, w2 = 0, w3 = 0;
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct ClassEntry {
  std::uint32_t uid = 0;
  std::uint32_t class_id = 0;
};

/// What opening read: tree pages walked, page-map entries kept.
struct OpenStats {
  std::uint64_t tree_pages = 0;
  std::uint64_t mapped = 0;
};

class Database {
 public:
  /// The database of the container's current master page; `NoDatabase` or `Corrupt` otherwise.
  /// `stats`, when given, says what was read even when opening fails.
  [[nodiscard]] static Result<Database> open(const container::Container& c, OpenStats* stats = nullptr);

  /// The object's segments joined, nothing when tree 0 does not list the uid.
  [[nodiscard]] Result<std::optional<std::vector<std::uint8_t>>> object(std::uint32_t uid) const;
  /// The object with its class and the file's encoding (record.h).
  [[nodiscard]] Result<std::optional<object::Object>> get(std::uint32_t uid) const;
  [[nodiscard]] std::optional<std::uint32_t> class_of(std::uint32_t uid) const;
  /// A little-endian u32 of the file; `Corrupt` when fewer than four bytes are left at `offset`.
  [[nodiscard]] Result<std::uint32_t> u32(std::uint64_t offset) const;
  [[nodiscard]] std::optional<std::uint32_t> physical(std::uint32_t logical) const;

  /// Installs (or, with none, removes) the read recorder that objects fetched from now on carry.
  void set_recorder(audit::Shared recorder) { recorder_ = std::move(recorder); }
  [[nodiscard]] const audit::Shared& recorder() const { return recorder_; }

  [[nodiscard]] std::span<const Entry> objects() const { return objects_; }
  [[nodiscard]] std::span<const ClassEntry> classes() const { return classes_; }
  [[nodiscard]] std::span<const std::uint32_t> third() const { return third_; }
  [[nodiscard]] header::ByteOrder byte_order() const { return byte_order_; }
  /// The length of the whole file.
  [[nodiscard]] std::size_t file_size() const { return data_.size(); }
  /// 1 for files of major version below 3, else 2.
  [[nodiscard]] std::uint8_t marker() const { return marker_; }

 private:
  struct Walk;
  [[nodiscard]] Result<std::uint16_t> u16(std::uint64_t offset) const;
  [[nodiscard]] Result<std::uint32_t> page_type(std::uint32_t physical) const;
  [[nodiscard]] Result<void> walk(std::uint32_t logical, int depth, Walk& w) const;
  [[nodiscard]] Result<void> slotted(std::uint32_t uid, std::uint32_t w2, std::uint32_t w3,
                                     std::vector<std::uint8_t>& out, bool claim) const;
  [[nodiscard]] Result<void> claim_data_page(std::uint32_t page) const;
  [[nodiscard]] Result<void> claim_record(std::uint32_t page, std::uint32_t logical, std::uint32_t slot) const;

  std::span<const std::uint8_t> data_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pages_;  // (logical, physical), ascending
  std::vector<Entry> objects_;
  std::vector<ClassEntry> classes_;
  std::vector<std::uint32_t> third_;
  header::ByteOrder byte_order_ = header::ByteOrder::little;
  std::uint8_t marker_ = 2;
  audit::Shared recorder_;
  // What fetching has claimed: data pages by physical page, records by physical page × slot, and
  // the objects fetched (by the index of their first entry), which claim nothing again.
  mutable std::vector<bool> data_claimed_;
  mutable std::vector<bool> records_claimed_;
  mutable std::vector<bool> fetched_;
};

}  // namespace vt::indd::database
