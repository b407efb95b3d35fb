/*
 * Builds the bytes of small InDesign database files for tests: helpers write integers and strings,
 * page functions each fill one page, and build() assembles a whole file. build() first plans pages
 * that refer to one another by plan index, then gives each a logical and a physical number, and
 * only then writes them through the page functions. The layout is two master pages, a directory
 * page, map pages from logical to physical numbers, the planned pages, and last the contiguous
 * objects. The functions at the end damage finished bytes or lay out odd page graphs by hand.
 */
#include "indd/tests/kit/kit.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <set>
#include <stdexcept>

namespace vt::indd::kit {

namespace {

constexpr std::uint8_t k_signature[16] = {0x06, 0x06, 0xED, 0xF5, 0xD8, 0x1D, 0x46, 0xE5,
                                          0xBD, 0x31, 0xEF, 0xE7, 0xFE, 0x74, 0xB7, 0x1D};
constexpr std::uint8_t k_contig_head[16] = {0xDE, 0x39, 0x39, 0x79, 0x51, 0x88, 0x4B, 0x6C,
                                            0x8E, 0x63, 0xEE, 0xF8, 0xAE, 0xE0, 0xDD, 0x38};
constexpr std::uint8_t k_contig_tail[16] = {0xFD, 0xCE, 0xDB, 0x70, 0xF7, 0x86, 0x4B, 0x4F,
                                            0xA4, 0xD3, 0xC7, 0x28, 0xB3, 0x41, 0x71, 0x06};
// The directory and map pages both hold this many 4-byte entries, from byte 128 up to byte 4084.
constexpr std::size_t k_map_entries = 989;
// Byte offset of slot 0 in a record page. Slots grow downward from here, 4 bytes each, while
// records grow upward from byte 0.
constexpr std::size_t k_slot_top = 4060;

// The kit is a test tool: a plan it cannot write is the test's mistake.
void require(bool ok, const char* what) {
  if (!ok) throw std::logic_error(std::string("indd kit: ") + what);
}

void append_bytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

}  // namespace

// [SECTION] Byte helpers

void put_le16(Bytes& b, std::size_t at, std::uint16_t v) {
  // at() throws when the offset lies outside the buffer, so the put functions overwrite bytes but
  // never grow a page.
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
void put_le32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
void put_le64(Bytes& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
void put32(Bytes& b, std::size_t at, std::uint32_t v, Order o) {
  if (o == Order::little) return put_le32(b, at, v);
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}
void append16(Bytes& b, std::uint16_t v, Order o) {
  if (o == Order::little) b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
  else b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
}
void append32(Bytes& b, std::uint32_t v, Order o) {
  // The four bytes are added first because put32 only writes into bytes that exist.
  b.resize(b.size() + 4);
  put32(b, b.size() - 4, v, o);
}
void append64(Bytes& b, std::uint64_t v, Order o) {
  for (int i = 0; i < 8; ++i) {
    // The shift picks which byte goes out next: the lowest first for little-endian, the highest
    // (shift 56) first for big-endian.
    const int shift = o == Order::little ? 8 * i : 8 * (7 - i);
    b.push_back(static_cast<std::uint8_t>(v >> shift));
  }
}
void append_f64(Bytes& b, double v, Order o) { append64(b, std::bit_cast<std::uint64_t>(v), o); }
std::uint32_t get_le32(const Bytes& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{b.at(at + i)} << (8 * i);
  return v;
}

// [SECTION] Object data

Bytes chunks(const std::vector<Chunk>& list, Order o) {
  Bytes out;
  for (const Chunk& c : list) {
    append32(out, c.tag, o);
    // The length counts the data alone, not the 8 bytes of tag and length before it.
    append32(out, static_cast<std::uint32_t>(c.data.size()), o);
    append_bytes(out, c.data);
  }
  return out;
}

Bytes segments(const std::vector<Segment>& list, Order o) {
  Bytes out;
  for (const Segment& s : list) {
    // The two top bits of the segment word carry the encoding, which leaves 14 bits for the unit
    // count.
    require(s.units.size() < 0x4000, "a segment holds at most 16383 units");
    // 0x4000 marks one byte per unit and 0x8000 two bytes. Three Latin-1 units give 0x4003, three
    // wide ones 0x8003.
    append16(out, static_cast<std::uint16_t>((s.latin1 ? 0x4000 : 0x8000) | s.units.size()), o);
    for (const std::uint16_t u : s.units) {
      if (s.latin1) {
        require(u < 0x100, "a Latin-1 segment holds bytes");
        out.push_back(static_cast<std::uint8_t>(u));
      } else {
        append16(out, u, o);
      }
    }
  }
  return out;
}

Bytes string(std::u16string_view text, Order o, std::uint8_t marker, std::size_t max_segment) {
  // The unit count is written as 16 bits, so a longer text could not be stated.
  require(text.size() <= 0xFFFF, "a string holds at most 65535 units");
  require(max_segment > 0 && max_segment < 0x4000, "segments hold 1 to 16383 units");
  Bytes out{marker, 0};
  // Big-endian strings have one more zero byte ahead of the count than little-endian ones.
  if (o == Order::big) out.push_back(0);
  append16(out, static_cast<std::uint16_t>(text.size()), o);
  // The text is cut every max_segment units and each piece picks its own encoding, so one wide
  // character widens only its own segment. An empty text gets a zero count and no segments. With
  // little-endian order, "AB" becomes the marker, 0, 02 00, 02 40, 41 42.
  std::vector<Segment> list;
  for (std::size_t at = 0; at < text.size(); at += max_segment) {
    Segment s;
    const auto piece = text.substr(at, max_segment);
    s.units.assign(piece.begin(), piece.end());
    s.latin1 = std::all_of(piece.begin(), piece.end(), [](char16_t u) { return u < 0x100; });
    list.push_back(std::move(s));
  }
  append_bytes(out, segments(list, o));
  return out;
}

std::u16string utf16(std::string_view utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<std::uint8_t>(utf8[i]);
    // The lead byte alone gives the sequence length, so the input has to be well-formed; the check
    // below refuses a sequence that runs past the end.
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    require(i + n <= utf8.size(), "well-formed UTF-8");
    char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
    // Code points above 0xFFFF become a surrogate pair. U+1F600 leaves 0xF600 after the
    // subtraction, which gives 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += n;
  }
  return out;
}

Bytes attr_list(const std::vector<AttrRecord>& records, Order o, bool short_count) {
  Bytes out;
  // Only the width of the record count changes with short_count; the records that follow are the
  // same.
  if (short_count) append16(out, static_cast<std::uint16_t>(records.size()), o);
  else append32(out, static_cast<std::uint32_t>(records.size()), o);
  for (const AttrRecord& r : records) {
    // The body is built apart because its byte length is written before it.
    Bytes body;
    append16(body, static_cast<std::uint16_t>(r.parts.size()), o);
    for (const AttrPart& p : r.parts) {
      append32(body, p.id, o);
      require(p.data.size() <= 0xFFFF, "a part holds at most 65535 bytes");
      append16(body, static_cast<std::uint16_t>(p.data.size()), o);
      append_bytes(body, p.data);
    }
    require(body.size() <= 0xFFFF, "a record body holds at most 65535 bytes");
    append32(out, r.code, o);
    append16(out, static_cast<std::uint16_t>(body.size()), o);
    append_bytes(out, body);
  }
  return out;
}

// [SECTION] Pages

Bytes master_page(const Master& m) {
  Bytes p(k_page, 0);
  if (m.signature) std::memcpy(p.data(), k_signature, 16);
  p[24] = m.flag;
  // Only the major and minor numbers follow the file's byte order. The other integers of a master
  // page are little-endian in every file.
  const Order o = m.flag == 2 ? Order::big : Order::little;
  put32(p, 29, m.major, o);
  put32(p, 33, m.minor, o);
  put_le64(p, 264, m.sequence);
  put_le32(p, 280, m.page_count);
  put_le32(p, 936, m.directory);
  for (int k = 0; k < 3; ++k) {
    put_le32(p, 2940 + 4 * k, m.roots[k]);
    // Counts lie 8 bytes apart but only the low 4 are written; the rest stay zero. Roots are
    // packed 4 bytes apart just before them.
    put_le32(p, 2952 + 8 * k, m.counts[k]);
  }
  return p;
}

Bytes typed_page(std::uint32_t type) {
  // The page starts as zeros, so whatever a page function does not write reads as zero.
  Bytes p(k_page, 0);
  put_le32(p, k_type_at, type);
  return p;
}

Bytes map_page(std::uint32_t type, const std::vector<std::uint32_t>& entries) {
  require(entries.size() <= k_map_entries, "a map page holds 989 entries");
  Bytes p = typed_page(type);
  // Position i stands for number i, and entries not given stay zero.
  for (std::size_t i = 0; i < entries.size(); ++i) put_le32(p, 128 + 4 * i, entries[i]);
  return p;
}

Bytes interior_page(const std::vector<std::uint32_t>& children, std::optional<std::uint32_t> count) {
  require(!children.empty() && children.size() <= k_max_children, "an interior node holds 1 to 340 children");
  Bytes p = typed_page(7);
  // An explicit count replaces the true one, so a page can claim more or fewer children than it
  // holds.
  put_le32(p, 0, count.value_or(static_cast<std::uint32_t>(children.size())));
  put_le32(p, 4, children[0]);
  // The first child sits at byte 4 and the others every 12 bytes from 16, so the third is at 28.
  // The 8 bytes after each child stay zero.
  for (std::size_t k = 1; k < children.size(); ++k) put_le32(p, 16 + 12 * (k - 1), children[k]);
  return p;
}

Bytes leaf_page(const std::vector<Entry>& entries, std::optional<std::uint32_t> count) {
  require(entries.size() <= k_max_leaf_entries, "a leaf holds at most 255 entries");
  Bytes p = typed_page(6);
  put_le32(p, 0, count.value_or(static_cast<std::uint32_t>(entries.size())));
  // Entries are 16 bytes each and follow the count directly, so entry 1 begins at byte 20. All
  // four words are little-endian.
  for (std::size_t i = 0; i < entries.size(); ++i)
    for (int w = 0; w < 4; ++w) put_le32(p, 4 + 16 * i + 4 * w, entries[i].w[w]);
  return p;
}

Bytes data_page(const Bytes& bytes) {
  require(bytes.size() <= k_max_data_segment, "a data page holds at most 3952 bytes");
  Bytes p = typed_page(8);
  std::copy(bytes.begin(), bytes.end(), p.begin());
  return p;
}

// The lowest slot in use marks the end of the space for records. With slot 1 as the highest number
// that is byte 4056.
std::size_t record_room(std::size_t max_slot) { return k_slot_top - 4 * max_slot; }

Bytes record_page(const std::vector<Record>& records) {
  Bytes p = typed_page(9);
  std::size_t at = 0;
  std::size_t max_slot = 0;
  // The highest slot is needed before any record is placed, since it fixes how far down the slot
  // table reaches.
  for (const Record& r : records) max_slot = std::max<std::size_t>(max_slot, r.slot);
  for (const Record& r : records) {
    require(r.slot < 0x8000, "slots have 15 bits");
    // The length includes the record's own header: 4 bytes, or 12 when a link to the next piece
    // follows. A final piece of 100 bytes has length 104.
    const std::size_t length = (r.next ? 12 : 4) + r.body.size();
    require(length <= 0xFFFF && at + length <= record_room(max_slot), "the records fit their page");
    put_le32(p, k_slot_top - 4 * r.slot, static_cast<std::uint32_t>(at));
    put_le16(p, at, static_cast<std::uint16_t>(length));
    // Bit 15 of the slot word says that the record continues, which is why slot numbers stay below
    // 0x8000.
    put_le16(p, at + 2, static_cast<std::uint16_t>(r.slot | (r.next ? 0x8000 : 0)));
    std::size_t body_at = at + 4;
    if (r.next) {
      // The link's slot sits in the upper half of its word; the next word is the logical page, not
      // the physical one.
      put_le32(p, at + 4, std::uint32_t{r.next->slot} << 16);
      put_le32(p, at + 8, r.next->logical_page);
      body_at = at + 12;
    }
    std::copy(r.body.begin(), r.body.end(), p.begin() + static_cast<std::ptrdiff_t>(body_at));
    at += length;
  }
  return p;
}

// A 32-byte header and a 32-byte trailer enclose the stream, each with its own 16-byte mark and
// both repeating the uid and stream length. The value is written in the header only.
Bytes contig_object(std::uint32_t uid, std::uint32_t value, const Bytes& stream) {
  Bytes out(32, 0);
  std::memcpy(out.data(), k_contig_head, 16);
  put_le32(out, 16, uid);
  put_le32(out, 20, value);
  put_le32(out, 24, static_cast<std::uint32_t>(stream.size()));
  append_bytes(out, stream);
  const std::size_t tail = out.size();
  out.resize(tail + 32, 0);
  std::memcpy(out.data() + tail, k_contig_tail, 16);
  put_le32(out, tail + 16, uid);
  put_le32(out, tail + 24, static_cast<std::uint32_t>(stream.size()));
  return out;
}

Bytes xmp_stream(std::string_view packet, Order o, bool swap_length) {
  Bytes out;
  // Swapping affects the length word alone; the packet bytes are copied as they are.
  const Order written = swap_length ? (o == Order::little ? Order::big : Order::little) : o;
  append32(out, static_cast<std::uint32_t>(packet.size()), written);
  out.insert(out.end(), packet.begin(), packet.end());
  return out;
}

// [SECTION] Whole files

namespace {

// A page before numbers are given out: what it holds, with references by plan index.
struct PlannedRecord {
  // Slot numbers within a planned page run from 1 without gaps, so the record for slot s is at
  // index s - 1. The linking step in build() relies on this.
  std::uint16_t slot;
  Bytes body;
  std::optional<std::pair<std::size_t, std::uint16_t>> next;  // (plan index, slot)
};
struct PlannedEntry {
  Entry entry;
  std::optional<std::size_t> page;  // w3 from this plan page
  bool physical = false;            // physical number, else logical
};
struct PlannedPage {
  std::uint32_t type = 0;
  Bytes data;
  std::vector<PlannedRecord> records;
  std::size_t records_end = 0;  // bytes the records take
  std::vector<PlannedEntry> entries;
  // Plan indexes of the pages one level down; they become logical numbers when the page is
  // written.
  std::vector<std::size_t> children;
};

// Tree pages over entries, bottom-up; the root's plan index.
std::size_t plan_tree(std::vector<PlannedPage>& pages, const std::vector<PlannedEntry>& entries,
                      const Options& o, std::vector<std::size_t>& leaves, std::vector<std::size_t>& interiors) {
  require(o.leaf_fanout >= 1 && o.leaf_fanout <= k_max_leaf_entries, "leaf fan-out 1 to 255");
  // A fan-out of 1 would never shrink a level, and the loop that climbs to the root would not end.
  require(o.interior_fanout >= 2 && o.interior_fanout <= k_max_children, "interior fan-out 2 to 340");
  std::vector<std::size_t> level;
  std::size_t at = 0;
  // The body runs at least once, so a tree with no entries still gets one empty leaf as its root.
  do {
    PlannedPage leaf;
    leaf.type = 6;
    const std::size_t n = std::min(o.leaf_fanout, entries.size() - at);
    leaf.entries.assign(entries.begin() + static_cast<std::ptrdiff_t>(at),
                        entries.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    level.push_back(pages.size());
    leaves.push_back(pages.size());
    pages.push_back(std::move(leaf));
  } while (at < entries.size());
  std::size_t extra = o.extra_depth;
  // Levels are stacked until one page is left. After that each unit of extra depth puts a
  // single-child node on top. Five entries with both fan-outs at 2 make 3 leaves, then 2 nodes,
  // then a root; an extra depth of 1 adds one more node above it.
  while (level.size() > 1 || extra > 0) {
    if (level.size() == 1) --extra;
    std::vector<std::size_t> up;
    for (std::size_t i = 0; i < level.size(); i += o.interior_fanout) {
      PlannedPage node;
      node.type = 7;
      const std::size_t n = std::min(o.interior_fanout, level.size() - i);
      node.children.assign(level.begin() + static_cast<std::ptrdiff_t>(i),
                           level.begin() + static_cast<std::ptrdiff_t>(i + n));
      up.push_back(pages.size());
      interiors.push_back(pages.size());
      pages.push_back(std::move(node));
    }
    level = std::move(up);
  }
  return level[0];
}

}  // namespace

FileBuilder& FileBuilder::add(Object object) {
  objects_.push_back(std::move(object));
  return *this;
}

FileBuilder& FileBuilder::contig(std::uint32_t uid, std::uint32_t value, Bytes stream) {
  contig_.push_back(contig_object(uid, value, stream));
  return *this;
}

Built FileBuilder::build() const {
  const Options& o = options_;
  std::vector<const Object*> sorted;
  for (const Object& ob : objects_) sorted.push_back(&ob);
  // Tree entries are appended in the order of this list, so sorting here keeps trees 0 and 1 in
  // uid order. It also puts equal uids side by side for the check that follows.
  std::sort(sorted.begin(), sorted.end(), [](const Object* a, const Object* b) { return a->uid < b->uid; });
  for (std::size_t i = 1; i < sorted.size(); ++i) require(sorted[i - 1]->uid != sorted[i]->uid, "uids are unique");

  std::vector<PlannedPage> pages;
  std::vector<PlannedEntry> tree0, tree1, tree2;
  // This outlives a single object, so small objects share a record page. Once a piece does not
  // fit, a new page is opened and earlier ones are not tried again.
  std::optional<std::size_t> record_page_at;  // the record page being filled
  for (const Object* ob : sorted) {
    // Segments of an object are numbered from 1, one per data page or one per chain.
    std::uint32_t segment = 1;
    if (!ob->placement.records) {
      const std::size_t size = ob->placement.segment;
      require(size >= 1 && size <= k_max_data_segment, "data segments of 1 to 3952 bytes");
      std::size_t at = 0;
      // Runs once even for an empty object, which then gets one data page and an entry of length
      // 0. An object of 10 bytes with a segment size of 4 gives pages of 4, 4 and 2 bytes.
      do {
        const std::size_t n = std::min(size, ob->data.size() - at);
        PlannedPage page;
        page.type = 8;
        page.data.assign(ob->data.begin() + static_cast<std::ptrdiff_t>(at),
                         ob->data.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        // The index is taken before the push below, so it names the page about to be added. Data
        // pages are referred to by physical number, hence true.
        tree0.push_back({{{segment++, ob->uid, static_cast<std::uint32_t>(n), 0}}, pages.size(), true});
        pages.push_back(std::move(page));
      } while (at < ob->data.size());
    } else {
      std::size_t at = 0;
      for (const auto& chain : ob->placement.chains) {
        require(!chain.empty(), "a chain has a piece");
        const std::size_t total = std::accumulate(chain.begin(), chain.end(), std::size_t{0});
        // The chain's total has to fit the low 16 bits of its tree entry.
        require(total <= 0xFFFF && at + total <= ob->data.size(), "a chain's pieces fit its object");
        std::vector<std::pair<std::size_t, std::uint16_t>> where;
        for (std::size_t k = 0; k < chain.size(); ++k) {
          const bool last = k + 1 == chain.size();
          require(chain[k] > 0 || last, "continued pieces are not empty");
          // Must agree with the header sizes in record_page, or the space planned here would
          // differ from the space written.
          const std::size_t length = (last ? 4 : 12) + chain[k];
          auto fits = [&](const PlannedPage& p) {
            // The new record's slot also takes 4 bytes from the page, so the room is computed as
            // if that slot already existed.
            const std::size_t slot = p.records.size() + 1;
            return p.records_end + length <= record_room(slot);
          };
          if (!record_page_at || !fits(pages[*record_page_at])) {
            record_page_at = pages.size();
            PlannedPage page;
            page.type = 9;
            pages.push_back(std::move(page));
            // Fails if the piece is too large even for an empty page: 4056 bytes less the header,
            // so 4052 for a last piece and 4044 for a continued one.
            require(fits(pages[*record_page_at]), "a piece fits a record page");
          }
          PlannedPage& p = pages[*record_page_at];
          const auto slot = static_cast<std::uint16_t>(p.records.size() + 1);
          PlannedRecord r{slot, Bytes(ob->data.begin() + static_cast<std::ptrdiff_t>(at),
                                      ob->data.begin() + static_cast<std::ptrdiff_t>(at + chain[k])), {}};
          at += chain[k];
          p.records_end += length;
          p.records.push_back(std::move(r));
          where.emplace_back(*record_page_at, slot);
        }
        // Links are set once all pieces have a place, because the next piece may have opened a new
        // page. The last piece keeps no link.
        for (std::size_t k = 0; k + 1 < where.size(); ++k) {
          auto& r = pages[where[k].first].records[where[k].second - 1];
          r.next = where[k + 1];
        }
        // The first piece's slot goes in the upper half and the chain's total in the lower: slot 3
        // with 100 bytes gives 0x00030064.
        const std::uint32_t w2 = (std::uint32_t{where[0].second} << 16) | static_cast<std::uint32_t>(total);
        // The entry names only the page of the first piece, by logical number; later pieces are
        // reached through the record links.
        tree0.push_back({{{segment++, ob->uid, w2, 0}}, where[0].first, false});
      }
      require(at == ob->data.size(), "the chains hold the whole object");
    }
    // Tree 1 maps a uid to its class. An object without a class has data entries but no entry
    // here.
    if (ob->class_id) tree1.push_back({{{0, ob->uid, *ob->class_id, 0}}, {}, false});
  }
  std::vector<std::uint32_t> third = o.third;
  std::sort(third.begin(), third.end());
  for (const std::uint32_t uid : third) tree2.push_back({{{0, uid, 0, 0}}, {}, false});

  Built built;
  std::size_t roots[3];
  const std::vector<PlannedEntry>* trees[3] = {&tree0, &tree1, &tree2};
  std::vector<std::size_t> leaves[3], interiors[3];
  // Tree pages are planned after all data and record pages, so they take the higher plan indexes.
  for (int k = 0; k < 3; ++k) roots[k] = plan_tree(pages, *trees[k], o, leaves[k], interiors[k]);

  // Numbers: logical first + i × stride; physical behind the directory and page-map pages.
  const std::size_t count = pages.size();
  std::vector<std::uint32_t> logical(count), physical(count);
  std::set<std::uint32_t> directory_slots;
  for (std::size_t i = 0; i < count; ++i) {
    // Computed in 64 bits so that a large first number or stride reaches the range check instead
    // of wrapping round.
    const std::uint64_t l = std::uint64_t{o.logical_first} + std::uint64_t{o.logical_stride} * i;
    require(l < k_map_entries * k_map_entries, "logical pages fit the page map");
    logical[i] = static_cast<std::uint32_t>(l);
    // Only directory slots in use get a map page. Logical 1001 falls in slot 1 at entry 12, since
    // 1001 = 989 + 12.
    directory_slots.insert(static_cast<std::uint32_t>(l / k_map_entries));
  }
  // Pages 0 and 1 are the masters and page 2 is the directory; the map pages begin at 3.
  const std::uint32_t first = 3 + static_cast<std::uint32_t>(directory_slots.size());
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Shuffling moves pages in the file without changing logical numbers, so a reader that skips the
  // page map finds the wrong page. Interleaving five pages gives the order 0, 2, 4, 1, 3.
  if (o.shuffle == Options::Shuffle::reverse) std::reverse(order.begin(), order.end());
  if (o.shuffle == Options::Shuffle::interleave) {
    order.clear();
    for (std::size_t parity = 0; parity < 2; ++parity)
      for (std::size_t i = parity; i < count; i += 2) order.push_back(i);
  }
  // order lists plan indexes by file position; this inverts it to give each plan index its
  // physical number.
  for (std::size_t slot = 0; slot < count; ++slot) physical[order[slot]] = first + static_cast<std::uint32_t>(slot);

  const std::uint32_t total_pages = first + static_cast<std::uint32_t>(count);
  built.bytes.assign(std::size_t{total_pages} * k_page, 0);
  auto place = [&](std::uint32_t page, const Bytes& content) {
    std::copy(content.begin(), content.end(), built.bytes.begin() + static_cast<std::ptrdiff_t>(page * k_page));
  };

  std::vector<std::uint32_t> directory(k_map_entries, 0);
  std::uint32_t map_at = 3;
  // The set is ordered, so map pages follow one another by rising directory slot.
  for (const std::uint32_t d : directory_slots) {
    std::vector<std::uint32_t> entries(k_map_entries, 0);
    for (std::size_t i = 0; i < count; ++i)
      if (logical[i] / k_map_entries == d) entries[logical[i] % k_map_entries] = physical[i];
    directory[d] = map_at;
    place(map_at++, map_page(5, entries));
  }
  place(2, map_page(4, directory));

  for (std::size_t i = 0; i < count; ++i) {
    const PlannedPage& p = pages[i];
    built.physical_of[logical[i]] = physical[i];
    switch (p.type) {
      case 6: {
        std::vector<Entry> entries;
        for (const PlannedEntry& e : p.entries) {
          Entry out = e.entry;
          // Entries without a page, as in trees 1 and 2, keep the fourth word they were planned
          // with.
          if (e.page) out.w[3] = e.physical ? physical[*e.page] : logical[*e.page];
          entries.push_back(out);
        }
        place(physical[i], leaf_page(entries));
        break;
      }
      case 7: {
        std::vector<std::uint32_t> children;
        // Children are named by logical number, so a walk down the tree goes through the page map
        // at each step.
        for (const std::size_t c : p.children) children.push_back(logical[c]);
        place(physical[i], interior_page(children));
        break;
      }
      case 8: place(physical[i], data_page(p.data)); break;
      case 9: {
        std::vector<Record> records;
        for (const PlannedRecord& r : p.records) {
          Record out{r.slot, r.body, {}};
          if (r.next) out.next = Record::Next{r.next->second, logical[r.next->first]};
          records.push_back(std::move(out));
        }
        place(physical[i], record_page(records));
        break;
      }
      default: require(false, "a planned page has a type");
    }
  }

  Master m;
  m.flag = o.order == Order::big ? 2 : 1;
  m.major = o.major;
  m.minor = o.minor;
  m.page_count = total_pages;
  m.directory = 2;
  for (int k = 0; k < 3; ++k) {
    // Roots are logical numbers too, whereas the leaves and interiors reported in Built are
    // physical, ready for patch_page_u32.
    m.roots[k] = logical[roots[k]];
    m.counts[k] = static_cast<std::uint32_t>(trees[k]->size());
    built.roots[k] = m.roots[k];
    for (const std::size_t l : leaves[k]) built.leaves[k].push_back(physical[l]);
    for (const std::size_t n : interiors[k]) built.interiors[k].push_back(physical[n]);
  }
  // The two masters differ only in their sequence number.
  for (int which = 0; which < 2; ++which) {
    m.sequence = o.sequence[which];
    place(static_cast<std::uint32_t>(which), master_page(m));
  }
  // Contiguous objects come after the last page in the order they were added, and the master's
  // page count does not include them.
  for (const Bytes& c : contig_) append_bytes(built.bytes, c);
  built.directory = 2;
  built.database_pages = total_pages;
  return built;
}

// [SECTION] Corruption

void truncate(Bytes& b, std::size_t size) { b.resize(std::min(size, b.size())); }

// The page is a physical number and the value is stored little-endian whatever the file's byte
// order.
void patch_page_u32(Bytes& b, std::uint32_t page, std::size_t offset, std::uint32_t v) {
  put_le32(b, std::size_t{page} * k_page + offset, v);
}

void patch_masters_u32(Bytes& b, std::size_t offset, std::uint32_t v) {
  // Both masters get the same value, so the change holds whichever one a reader picks.
  put_le32(b, offset, v);
  put_le32(b, k_page + offset, v);
}

// Leaf and interior pages keep their count in the first word, so only that word changes.
void inflate_count(Bytes& b, std::uint32_t page, std::uint32_t count) { patch_page_u32(b, page, 0, count); }

Bytes hand_file(const std::vector<Bytes>& pages, std::uint32_t root, std::uint32_t objects) {
  // Given pages start at number 4, behind two masters, the directory and one map page. That map
  // covers numbers below 989, so at most 985 pages can be passed, and the last has to be the empty
  // leaf.
  const auto total = static_cast<std::uint32_t>(4 + pages.size());
  Master m;
  m.page_count = total;
  m.directory = 2;
  m.roots[0] = root;
  m.counts[0] = objects;
  // Trees 1 and 2: one empty leaf, the last page.
  m.roots[1] = m.roots[2] = total - 1;
  Bytes out;
  append_bytes(out, master_page(m));
  append_bytes(out, master_page(m));
  append_bytes(out, map_page(4, {3}));
  std::vector<std::uint32_t> map(k_map_entries, 0);
  // Logical and physical numbers are equal here, so callers can use one number for both. Entries 0
  // to 3 stay zero.
  for (std::uint32_t p = 4; p < total; ++p) map[p] = p;
  append_bytes(out, map_page(5, map));
  for (const Bytes& p : pages) append_bytes(out, p);
  return out;
}

Bytes fanout_bomb(std::size_t levels, std::size_t repeat) {
  std::vector<Bytes> pages;
  // Interior node i (logical 4 + i) names node i + 1 `repeat` times; the leaf, data page and the
  // empty leaf of trees 1 and 2 follow.
  for (std::size_t i = 0; i < levels; ++i)
    pages.push_back(interior_page(std::vector<std::uint32_t>(repeat, static_cast<std::uint32_t>(5 + i))));
  const auto leaf = static_cast<std::uint32_t>(4 + levels);
  // The single entry reads segment 1, uid 1, 4 bytes, then the physical number of the data page
  // right after the leaf.
  pages.push_back(leaf_page({{{1, 1, 4, leaf + 1}}}));
  pages.push_back(data_page({1, 2, 3, 4}));
  pages.push_back(leaf_page({}));
  // The file grows by one page per level while the paths to the leaf multiply: 3 levels of 340
  // repeats take 10 pages but hold 39,304,000 paths.
  return hand_file(pages, 4, 1);
}

Bytes page_cycle(std::size_t length) {
  std::vector<Bytes> pages;
  // Each node has the next as its only child and the last points back to page 4. A length of 3
  // gives 4, 5, 6, 4, and a length of 1 gives a page that names itself.
  for (std::size_t i = 0; i < length; ++i)
    pages.push_back(interior_page({static_cast<std::uint32_t>(i + 1 < length ? 5 + i : 4)}));
  pages.push_back(leaf_page({}));
  return hand_file(pages, 4, 0);
}

}  // namespace vt::indd::kit
