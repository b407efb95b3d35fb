#pragma once
// The INDD file as a whole: 4096-byte pages, two master pages of which the one with the greater
// sequence number is current, the database pages it counts, and behind them the contiguous objects
// (one of which may hold the XMP packet). Container::parse checks the signature, byte-order flag,
// both master pages and the file length; everything here borrows the file's bytes.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

namespace vt::indd {

namespace database {
class Database;
}

/// The reader's failure: one kind per cause, each with its own text.
struct Error {
  enum class Kind : std::uint8_t { io, not_indd, truncated, byte_order_flag, contig_trailer, corrupt, unsupported, no_database,
                                    too_large };
  Kind kind = Kind::not_indd;
  std::uint64_t first = 0;   ///< bytes needed, the flag, the record's offset, the directory page
  std::uint64_t second = 0;  ///< bytes present, the database page count
  std::string message;       ///< `io`, `corrupt`, `unsupported` and `too_large`

  [[nodiscard]] static Error io(std::string text) { return {Kind::io, 0, 0, std::move(text)}; }
  [[nodiscard]] static Error not_indd() { return {Kind::not_indd, 0, 0, {}}; }
  [[nodiscard]] static Error truncated(std::uint64_t need, std::uint64_t got) { return {Kind::truncated, need, got, {}}; }
  [[nodiscard]] static Error byte_order_flag(std::uint8_t flag) { return {Kind::byte_order_flag, flag, 0, {}}; }
  [[nodiscard]] static Error contig_trailer(std::uint64_t offset) { return {Kind::contig_trailer, offset, 0, {}}; }
  [[nodiscard]] static Error corrupt(std::string text) { return {Kind::corrupt, 0, 0, std::move(text)}; }
  [[nodiscard]] static Error unsupported(std::string text) { return {Kind::unsupported, 0, 0, std::move(text)}; }
  /// The import's memory budget spent: the budget's refusal, which names the file and the limit.
  [[nodiscard]] static Error too_large(std::string text) { return {Kind::too_large, 0, 0, std::move(text)}; }
  [[nodiscard]] static Error no_database(std::uint64_t directory, std::uint64_t pages) {
    return {Kind::no_database, directory, pages, {}};
  }
  /// The text shown to the person opening the file.
  [[nodiscard]] std::string text() const;
  friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = std::expected<T, Error>;

inline constexpr std::size_t k_page_size = 4096;

/// A little-endian u32 at `at`; the caller has checked that four bytes are there.
[[nodiscard]] std::uint32_t le_u32(std::span<const std::uint8_t> data, std::size_t at) noexcept;
[[nodiscard]] std::uint64_t le_u64(std::span<const std::uint8_t> data, std::size_t at) noexcept;

namespace header {

/// The byte order of object data.
enum class ByteOrder : std::uint8_t { little = 0, big = 1 };

/// A u32 at `at` in `order`; the caller has checked that four bytes are there.
[[nodiscard]] std::uint32_t read_u32(ByteOrder order, std::span<const std::uint8_t> data, std::size_t at) noexcept;

struct Header {
  ByteOrder byte_order = ByteOrder::little;
  std::uint32_t major = 0;
  std::uint32_t minor = 0;

  /// One master page (at most 4096 bytes are looked at). Fails `truncated` at 36 bytes or fewer,
  /// `unsupported` for the first-generation layout, `not_indd`, or `byte_order_flag`.
  [[nodiscard]] static Result<Header> parse(std::span<const std::uint8_t> page);
};

}  // namespace header

namespace container {

struct MasterInfo {
  std::uint64_t sequence = 0;
  std::uint32_t page_count = 0;
};

/// One record of the contiguous-object area.
struct ContigObject {
  std::span<const std::uint8_t> stream;
  std::uint64_t offset = 0;  ///< the record's start in the file
  std::uint32_t uid = 0;
  std::uint32_t value = 0;
};

class ContigObjects {
 public:
  ContigObjects(std::span<const std::uint8_t> data, std::uint64_t start) : data_(data), offset_(start) {}
  /// The next object, `contig_trailer` for a record whose trailer does not match its header (the
  /// iteration then ends), or nothing at the end of the area.
  [[nodiscard]] std::optional<Result<ContigObject>> next();

 private:
  std::span<const std::uint8_t> data_;
  std::uint64_t offset_;
  bool finished_ = false;
};

struct Container {
  std::span<const std::uint8_t> data;
  int current = 0;
  MasterInfo masters[2];
  header::Header header;

  /// The whole file: both master pages must parse, the current one's pages must fit the file.
  [[nodiscard]] static Result<Container> parse(std::span<const std::uint8_t> data);

  /// Byte offset of the current master page.
  [[nodiscard]] std::uint64_t master_offset() const { return std::uint64_t(current) * k_page_size; }
  [[nodiscard]] ContigObjects contig_objects() const;
  /// The object database of the current master page (database.h).
  [[nodiscard]] Result<database::Database> database() const;
  /// The XMP packet, nothing when none is stored, or the first broken record's error.
  [[nodiscard]] Result<std::optional<std::span<const std::uint8_t>>> xmp() const;
};

}  // namespace container
}  // namespace vt::indd
