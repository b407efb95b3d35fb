/*
 * Turns a file's bytes into a checked Container and walks the records behind its pages.
 * Container::parse runs both master pages through Header::parse, picks the current one by sequence
 * number and holds its page count against the data size. contig_objects starts the record walk
 * right after the counted pages, and xmp drives that walk until a stream proves to hold a packet.
 * Spans are borrowed throughout, so the caller's buffer must outlive the container and whatever it
 * hands out.
 */
#include "indd/container.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace vt::indd {

namespace {

constexpr std::uint8_t k_signature[16] = {0x06, 0x06, 0xED, 0xF5, 0xD8, 0x1D, 0x46, 0xE5,
                                          0xBD, 0x31, 0xEF, 0xE7, 0xFE, 0x74, 0xB7, 0x1D};
constexpr std::uint8_t k_contig_head[16] = {0xDE, 0x39, 0x39, 0x79, 0x51, 0x88, 0x4B, 0x6C,
                                            0x8E, 0x63, 0xEE, 0xF8, 0xAE, 0xE0, 0xDD, 0x38};
constexpr std::uint8_t k_contig_tail[16] = {0xFD, 0xCE, 0xDB, 0x70, 0xF7, 0x86, 0x4B, 0x4F,
                                            0xA4, 0xD3, 0xC7, 0x28, 0xB3, 0x41, 0x71, 0x06};
constexpr std::string_view k_packet_start = "<?xpacket begin=";

// Comparing by subtraction keeps a huge `at` from wrapping, and an `at` past the end is simply no
// match.
bool starts_with(std::span<const std::uint8_t> data, std::size_t at, std::span<const std::uint8_t> what) {
  return data.size() >= at && data.size() - at >= what.size() && std::equal(what.begin(), what.end(), data.begin() + at);
}

std::uint32_t swap32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

}  // namespace

std::string Error::text() const {
  switch (kind) {
    case Kind::io:
    case Kind::too_large: return message;
    case Kind::not_indd: return "not an INDD file";
    case Kind::truncated: return fmt::format("file truncated: need {} bytes, got {}", first, second);
    case Kind::byte_order_flag: return fmt::format("unknown byte-order flag {:#04x}", first);
    case Kind::contig_trailer: return fmt::format("contiguous object at {:#x} has no matching trailer", first);
    case Kind::corrupt: return fmt::format("corrupt database: {}", message);
    case Kind::unsupported: return fmt::format("not supported yet: {}", message);
    case Kind::no_database:
      return fmt::format("no object database: the page directory is page {}, but the file has only {} database pages",
                         first, second);
  }
  return message;
}

// Each byte is widened before its shift; a plain byte would be promoted to int, and a shift by 24
// could run into the sign bit.
std::uint32_t le_u32(std::span<const std::uint8_t> d, std::size_t at) noexcept {
  return std::uint32_t{d[at]} | std::uint32_t{d[at + 1]} << 8 | std::uint32_t{d[at + 2]} << 16 |
         std::uint32_t{d[at + 3]} << 24;
}

std::uint64_t le_u64(std::span<const std::uint8_t> d, std::size_t at) noexcept {
  return std::uint64_t{le_u32(d, at)} | std::uint64_t{le_u32(d, at + 4)} << 32;
}

namespace header {

std::uint32_t read_u32(ByteOrder order, std::span<const std::uint8_t> d, std::size_t at) noexcept {
  const std::uint32_t v = le_u32(d, at);
  return order == ByteOrder::little ? v : swap32(v);
}

Result<Header> Header::parse(std::span<const std::uint8_t> page) {
  page = page.first(std::min<std::size_t>(page.size(), k_page_size));
  // 1. The version words end at 37.
  if (page.size() <= 36) return std::unexpected(Error::truncated(37, page.size()));
  // 2. The signature, or the first-generation layout's "DOCUMENT".
  if (!starts_with(page, 0, k_signature)) {
    static constexpr std::uint8_t k_document[8] = {'D', 'O', 'C', 'U', 'M', 'E', 'N', 'T'};
    // The word fills bytes 92 to 99, hence the 100; a shorter page without the signature is
    // reported as not_indd.
    if (page.size() >= 100 && starts_with(page, 92, k_document))
      return std::unexpected(Error::unsupported("INDD 1.x file layout"));
    return std::unexpected(Error::not_indd());
  }
  // 3. The byte order of object data.
  Header h;
  switch (page[24]) {
    case 1: h.byte_order = ByteOrder::little; break;
    case 2: h.byte_order = ByteOrder::big; break;
    default: return std::unexpected(Error::byte_order_flag(page[24]));
  }
  // 4. The versions, in that order.
  h.major = read_u32(h.byte_order, page, 29);
  h.minor = read_u32(h.byte_order, page, 33);
  return h;
}

}  // namespace header

namespace container {

Result<Container> Container::parse(std::span<const std::uint8_t> data) {
  Container c;
  c.data = data;
  // 1. The first master page decides whether this is an INDD file at all.
  auto first = header::Header::parse(data.first(std::min<std::size_t>(data.size(), k_page_size)));
  // Running this before the length check gives a short file of another format not_indd instead of
  // truncated.
  if (!first) return std::unexpected(first.error());
  // 2. Both master pages are needed.
  if (data.size() < 2 * k_page_size) return std::unexpected(Error::truncated(2 * k_page_size, data.size()));
  // 3. The second must be valid too, whichever is current.
  auto second = header::Header::parse(data.subspan(k_page_size, k_page_size));
  if (!second) return std::unexpected(second.error());
  // 4. The second is current only with a strictly greater sequence number.
  for (int m = 0; m < 2; ++m) {
    const std::size_t base = std::size_t(m) * k_page_size;
    // Both fields are read little-endian whatever the header's flag says, since the flag covers
    // object data only.
    c.masters[m] = {le_u64(data, base + 264), le_u32(data, base + 280)};
  }
  // On equal sequence numbers the first page stays current.
  c.current = c.masters[1].sequence > c.masters[0].sequence ? 1 : 0;
  // 5. The database pages must lie in the file.
  const std::uint32_t pages = c.masters[c.current].page_count;
  // The division counts whole pages only: 10000 bytes hold 2, so a count of 3 fails with 12288
  // bytes needed.
  if (pages > data.size() / k_page_size)
    return std::unexpected(Error::truncated(std::uint64_t{pages} * k_page_size, data.size()));
  // 6. The current master's header.
  c.header = c.current == 0 ? *first : *second;
  return c;
}

ContigObjects Container::contig_objects() const {
  return ContigObjects(data, std::uint64_t{masters[current].page_count} * k_page_size);
}

Result<std::optional<std::span<const std::uint8_t>>> Container::xmp() const {
  ContigObjects it = contig_objects();
  while (auto item = it.next()) {
    // The first broken record ends the search with its error, but a packet stored ahead of it has
    // already been returned.
    if (!*item) return std::unexpected(item->error());
    const auto stream = (*item)->stream;
    // The 4-byte length word and the 16 characters of the packet start make 20, so a shorter
    // stream cannot match.
    if (stream.size() < 20) continue;
    // The length word is read both ways: writers disagree on its byte order.
    const std::uint32_t e = header::read_u32(header.byte_order, stream, 0);
    const std::uint32_t s = swap32(e);
    const std::uint64_t r = stream.size() - 4;
    std::uint64_t length = 0;
    // An exact fit in either order wins before a reading that merely fits. With r = 1000, a word
    // that reads as 0xE8030000 swaps to 1000 and is taken; if neither reading fits in r, the
    // stream is skipped. Thus the subspan below stays in range.
    if (e == r || s == r) length = r;
    else if (e <= r) length = e;
    else if (s <= r) length = s;
    else continue;
    const auto packet = stream.subspan(4, length);
    if (starts_with(packet, 0, std::span(reinterpret_cast<const std::uint8_t*>(k_packet_start.data()), k_packet_start.size())))
      return packet;
  }
  return std::nullopt;
}

std::optional<Result<ContigObject>> ContigObjects::next() {
  // Set at the end of the area and after a broken record, so later calls yield nothing and a
  // caller's loop ends.
  if (finished_) return std::nullopt;
  const std::uint64_t size = data_.size();
  // 2. No header marker here: the area ends.
  if (offset_ > size || size - offset_ < 32 || !starts_with(data_, offset_, k_contig_head)) {
    finished_ = true;
    return std::nullopt;
  }
  const std::uint64_t at = offset_;
  const std::uint32_t uid = le_u32(data_, at + 16);
  const std::uint32_t value = le_u32(data_, at + 20);
  const std::uint32_t length = le_u32(data_, at + 24);
  // 4. The trailer must repeat uid and length; the stream is checked to fit before its end is used.
  const std::uint64_t room = size - at - 32;
  // The first test guards the subtraction in the second. Together they leave room for the stream
  // and a full 32-byte trailer, which the reads at `tail` rely on.
  const bool fits = length <= room && room - length >= 32;
  const std::uint64_t tail = at + 32 + length;
  if (!fits || !starts_with(data_, tail, k_contig_tail) || le_u32(data_, tail + 16) != uid ||
      le_u32(data_, tail + 24) != length) {
    finished_ = true;
    return Result<ContigObject>(std::unexpected(Error::contig_trailer(at)));
  }
  // Moves on only after a good record, by 64 bytes plus the stream. A record at 0x3000 of length
  // 0x64 has its stream at 0x3020 and its trailer at 0x3084; the next starts at 0x30A4.
  offset_ = tail + 32;
  return Result<ContigObject>(ContigObject{data_.subspan(at + 32, length), at, uid, value});
}

}  // namespace container
}  // namespace vt::indd
