#pragma once
// A writer of small INDD files for the tests, fuzz seeds and benchmarks, made from the byte tables
// of the layout alone and sharing no code with the reader, so that the two can check each other.
// Two levels: page builders that lay out one page each (for hand-made, hostile files), and
// `FileBuilder`, which places objects on data pages or in record chains, builds the page map and
// the three trees, and writes both master pages and the contiguous objects behind the database.
// The corruption helpers at the end change a built file in place.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::indd::kit {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t k_page = 4096;
inline constexpr std::size_t k_type_at = 4084;
/// Interior nodes hold at most this many children and leaves this many entries.
inline constexpr std::size_t k_max_children = 340;
inline constexpr std::size_t k_max_leaf_entries = 255;
inline constexpr std::size_t k_max_data_segment = 3952;

enum class Order : std::uint8_t { little, big };

// [SECTION] Byte helpers
void put_le32(Bytes& b, std::size_t at, std::uint32_t v);
void put_le64(Bytes& b, std::size_t at, std::uint64_t v);
void put_le16(Bytes& b, std::size_t at, std::uint16_t v);
void put32(Bytes& b, std::size_t at, std::uint32_t v, Order o);
void append16(Bytes& b, std::uint16_t v, Order o);
void append32(Bytes& b, std::uint32_t v, Order o);
void append64(Bytes& b, std::uint64_t v, Order o);
void append_f64(Bytes& b, double v, Order o);
[[nodiscard]] std::uint32_t get_le32(const Bytes& b, std::size_t at);

// [SECTION] Object data: chunks, strings, attribute lists
struct Chunk {
  std::uint32_t tag = 0;
  Bytes data;
};
/// Tag and length in `o`, then the data, chunk after chunk.
[[nodiscard]] Bytes chunks(const std::vector<Chunk>& list, Order o);

/// One text segment: Latin-1 bytes (kind 01) or UTF-16 units (kind 10).
struct Segment {
  bool latin1 = true;
  std::vector<std::uint16_t> units;
};
/// Segment headers and bodies.
[[nodiscard]] Bytes segments(const std::vector<Segment>& list, Order o);
/// A string: in little-endian data the marker, a spare byte, the u16 unit count and the segments;
/// in big-endian data the marker, two spare bytes, the count and the segments. The units are split
/// into segments of at most `max_segment` units, Latin-1 where every unit fits a byte.
[[nodiscard]] Bytes string(std::u16string_view text, Order o, std::uint8_t marker, std::size_t max_segment = 16383);
/// The UTF-16 units of UTF-8 text (well-formed text only).
[[nodiscard]] std::u16string utf16(std::string_view utf8);

struct AttrPart {
  std::uint32_t id = 0;
  Bytes data;
};
struct AttrRecord {
  std::uint32_t code = 0;
  std::vector<AttrPart> parts;
};
/// An attribute list: a u32 record count (u16 when `short_count`), then per record the code, the
/// u16 body size and the body (u16 part count; per part the identifier, u16 length, data).
[[nodiscard]] Bytes attr_list(const std::vector<AttrRecord>& records, Order o, bool short_count = false);

// [SECTION] Pages
/// The fields of one master page; the rest of the page is zero.
struct Master {
  bool signature = true;
  std::uint8_t flag = 1;  ///< 1 little-endian object data, 2 big-endian
  std::uint32_t major = 8;
  std::uint32_t minor = 0;
  std::uint64_t sequence = 1;
  std::uint32_t page_count = 0;
  std::uint32_t directory = 0;
  std::uint32_t roots[3] = {0, 0, 0};
  std::uint32_t counts[3] = {0, 0, 0};
};
[[nodiscard]] Bytes master_page(const Master& m);
/// A page with its type word; the rest zero.
[[nodiscard]] Bytes typed_page(std::uint32_t type);
/// Page directory (type 4) or page-map page (type 5): up to 989 entries from offset 128.
[[nodiscard]] Bytes map_page(std::uint32_t type, const std::vector<std::uint32_t>& entries);
/// Interior node (type 7): the child count, the first child at 4, the others at 16 + 12 (k - 1).
/// `count` overrides the stored child count.
[[nodiscard]] Bytes interior_page(const std::vector<std::uint32_t>& children, std::optional<std::uint32_t> count = {});
struct Entry {
  std::uint32_t w[4] = {0, 0, 0, 0};
};
/// Leaf (type 6): the entry count, then the entries of four u32 words.
[[nodiscard]] Bytes leaf_page(const std::vector<Entry>& entries, std::optional<std::uint32_t> count = {});
/// Data page (type 8) holding `bytes` from its start (at most 3952 bytes).
[[nodiscard]] Bytes data_page(const Bytes& bytes);
/// One record of a record page, at `slot`. `next` set makes it a continued record.
struct Record {
  std::uint16_t slot = 1;
  Bytes body;
  struct Next {
    std::uint16_t slot;
    std::uint32_t logical_page;
  };
  std::optional<Next> next;
};
/// Record page (type 9): records packed from offset 0, the slot directory down from 4060.
[[nodiscard]] Bytes record_page(const std::vector<Record>& records);
/// Room a record page has for records when its highest slot is `max_slot`.
[[nodiscard]] std::size_t record_room(std::size_t max_slot);

/// A contiguous object: header marker, uid, value, length, the stream, the trailer.
[[nodiscard]] Bytes contig_object(std::uint32_t uid, std::uint32_t value, const Bytes& stream);
/// An XMP stream: the packet's length (in `o`, or swapped) and the packet.
[[nodiscard]] Bytes xmp_stream(std::string_view packet, Order o, bool swap_length = false);

// [SECTION] Whole files
/// Where an object's bytes go: on data pages (split into segments of at most `segment` bytes),
/// or as record chains, one chain per segment, each chain the sizes of its pieces in order (the
/// last piece the final record).
struct Placement {
  bool records = false;
  std::size_t segment = k_max_data_segment;
  std::vector<std::vector<std::size_t>> chains;
};

struct Object {
  std::uint32_t uid = 0;
  std::optional<std::uint32_t> class_id;
  Bytes data;
  Placement placement;
};

struct Options {
  Order order = Order::little;
  std::uint32_t major = 8;
  std::uint32_t minor = 0;
  std::size_t leaf_fanout = k_max_leaf_entries;
  std::size_t interior_fanout = k_max_children;
  /// Single-child interior nodes put above each tree's root: a tree of depth 1 + extra.
  std::size_t extra_depth = 0;
  /// Logical page numbers: first, then each next one `stride` further (sparse page maps).
  std::uint32_t logical_first = 1;
  std::uint32_t logical_stride = 1;
  /// Physical placement of the pages behind the page directory: reversed, or interleaved.
  enum class Shuffle : std::uint8_t { none, reverse, interleave } shuffle = Shuffle::none;
  /// The uids listed in tree 2.
  std::vector<std::uint32_t> third;
  /// Sequence numbers of the two master pages.
  std::uint64_t sequence[2] = {1, 1};
};

/// A built file and where its pages went, for the corruption helpers.
struct Built {
  Bytes bytes;
  std::uint32_t directory = 0;
  std::uint32_t roots[3] = {0, 0, 0};
  std::uint32_t database_pages = 0;
  std::map<std::uint32_t, std::uint32_t> physical_of;  ///< logical page → physical page
  std::vector<std::uint32_t> leaves[3];                ///< physical pages of each tree's leaves
  std::vector<std::uint32_t> interiors[3];             ///< and of its interior nodes
};

class FileBuilder {
 public:
  explicit FileBuilder(Options o = {}) : options_(std::move(o)) {}
  FileBuilder& add(Object object);
  /// A contiguous object behind the database pages.
  FileBuilder& contig(std::uint32_t uid, std::uint32_t value, Bytes stream);
  [[nodiscard]] Built build() const;

 private:
  Options options_;
  std::vector<Object> objects_;
  std::vector<Bytes> contig_;
};

// [SECTION] Corruption
void truncate(Bytes& b, std::size_t size);
/// Writes a little-endian u32 at a page's offset.
void patch_page_u32(Bytes& b, std::uint32_t page, std::size_t offset, std::uint32_t v);
/// Both master pages' field at `offset` (a u32, little-endian).
void patch_masters_u32(Bytes& b, std::size_t offset, std::uint32_t v);
/// Sets a tree page's stored count (children or entries) to `count`.
void inflate_count(Bytes& b, std::uint32_t page, std::uint32_t count);

/// Masters, page directory (page 2), one page-map page (3), then `pages` at pages 4, 5, ... which
/// are both their logical and physical numbers. Tree 0's root is `root` with `objects` entries;
/// trees 1 and 2 have the last page as their root and no entries.
[[nodiscard]] Bytes hand_file(const std::vector<Bytes>& pages, std::uint32_t root, std::uint32_t objects);

/// A file whose object tree has `levels` interior levels, each node naming the next node
/// `repeat` times, above one leaf of one object (uid 1, 4 bytes on a data page): every page used
/// once, the walk of its references 2^levels leaves long when `repeat` is 2.
[[nodiscard]] Bytes fanout_bomb(std::size_t levels, std::size_t repeat);
/// A file whose object tree is a chain of `length` interior nodes whose last names the first.
[[nodiscard]] Bytes page_cycle(std::size_t length);

}  // namespace vt::indd::kit
