/*
 * Splits an object's raw bytes into tagged chunks and decodes the values inside them in either
 * byte order. Database::get fetches the bytes and hands them to an Object, which indexes its
 * chunks once and then answers lookups by tag. Cursor reads a span front to back. Its reads go
 * through take(), apart from flag(), which does its own bounds check, and both move pos_ and raise
 * reach_. In big-endian data flag() and string() share marked_, so the order in which they are
 * called matters.
 */
#include "indd/record.h"

#include <algorithm>
#include <bit>

#include <fmt/format.h>

#include "base/utf8.h"

namespace vt::indd::object {

namespace {

Error ends_at(std::size_t at) { return Error::corrupt(fmt::format("chunk data ends while reading bytes at {}", at)); }

}  // namespace

// Each chunk is a tag, a length and then the payload, so a chunk of length 4 at offset 0 puts the
// next one at 12. The result is all or nothing: one truncated header or overlong length gives an
// empty list, even if earlier chunks were sound. The spans point into the caller's bytes, which
// must outlive them.
std::vector<Chunk> Encoding::chunks(std::span<const std::uint8_t> bytes) const {
  std::vector<Chunk> out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 8) return {};
    const std::uint32_t tag = header::read_u32(byte_order, bytes, at);
    const std::uint32_t length = header::read_u32(byte_order, bytes, at + 4);
    // The check above guarantees 8 bytes remain, so this subtraction cannot go below zero.
    if (bytes.size() - at - 8 < length) return {};
    out.push_back({tag, bytes.subspan(at + 8, length)});
    at += 8 + std::size_t{length};
  }
  return out;
}

// chunks_ holds spans into data_, so data_ must be initialised first and its buffer left in place
// afterwards.
Object::Object(std::uint32_t uid, std::optional<std::uint32_t> class_id, Encoding encoding, std::vector<std::uint8_t> data,
               audit::Shared recorder)
    : uid_(uid), class_(class_id), encoding_(encoding), data_(std::move(data)), chunks_(encoding_.chunks(data_)),
      recorder_(std::move(recorder)) {}

// The read is recorded before the search, so a request for an absent tag is logged too. With
// duplicate tags the first chunk wins. An empty span means the chunk exists with no payload,
// unlike nullopt.
std::optional<std::span<const std::uint8_t>> Object::chunk(std::uint32_t tag) const {
  if (recorder_) recorder_->chunk_read(uid_, tag);
  for (const Chunk& c : chunks_)
    if (c.tag == tag) return c.data;
  return std::nullopt;
}

std::string Name::idml() const { return builtin ? builtin_key(text) : text; }

std::string builtin_key(std::string_view text) { return "$ID/" + std::string(text); }

std::string utf16_to_utf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      // A surrogate without its partner becomes the replacement character, so conversion never
      // fails.
      cp = 0xFFFD;
    }
    base::utf8::encode(cp, out);
  }
  return out;
}

Result<std::span<const std::uint8_t>> Cursor::take(std::size_t n) {
  if (n > remaining()) return std::unexpected(ends_at(pos_));
  // reach_ keeps the furthest byte examined and stays put when a failed read moves pos_ back.
  reach_ = std::max(reach_, pos_ + n);
  const auto b = data_.subspan(pos_, n);
  pos_ += n;
  return b;
}

// Bytes 01 02 give 0x0201 in little-endian and 0x0102 otherwise. Callers pass at most 8 bytes, as
// more would shift the earliest ones out.
std::uint64_t Cursor::word(std::span<const std::uint8_t> b) const {
  std::uint64_t v = 0;
  if (encoding_.byte_order == header::ByteOrder::little)
    for (std::size_t i = b.size(); i-- > 0;) v = (v << 8) | b[i];
  else
    for (const std::uint8_t c : b) v = (v << 8) | c;
  return v;
}

Result<std::uint8_t> Cursor::u8() {
  auto b = take(1);
  if (!b) return std::unexpected(b.error());
  return (*b)[0];
}

Result<std::uint16_t> Cursor::u16() {
  auto b = take(2);
  if (!b) return std::unexpected(b.error());
  return static_cast<std::uint16_t>(word(*b));
}

Result<std::uint32_t> Cursor::u32() {
  auto b = take(4);
  if (!b) return std::unexpected(b.error());
  return static_cast<std::uint32_t>(word(*b));
}

Result<double> Cursor::f64() {
  auto b = take(8);
  if (!b) return std::unexpected(b.error());
  return std::bit_cast<double>(word(*b));
}

Result<std::uint8_t> Cursor::flag() {
  if (remaining() == 0) return std::unexpected(ends_at(pos_));
  // 1. Big-endian data may put the marker before the flag.
  reach_ = std::max(reach_, pos_ + std::min<std::size_t>(2, remaining()));
  if (encoding_.byte_order == header::ByteOrder::big && remaining() >= 2 && data_[pos_] == encoding_.marker) {
    marked_ = true;
    pos_ += 2;
    // pos_ has already passed both bytes, so this is the second one, the flag itself.
    return data_[pos_ - 1];
  }
  return data_[pos_++];
}

Result<void> Cursor::skip(std::size_t n) {
  auto b = take(n);
  if (!b) return std::unexpected(b.error());
  return {};
}

Result<std::span<const std::uint8_t>> Cursor::bytes(std::size_t n) { return take(n); }

// In big-endian data the unit count starts three bytes after the marker, and the branches differ
// only in how much of that is already consumed. In little-endian data it starts two bytes after. A
// failure puts pos_ back at the start.
Result<std::string> Cursor::string() {
  const std::size_t start = pos_;
  auto fail = [&](Error e) -> Result<std::string> {
    pos_ = start;
    return std::unexpected(std::move(e));
  };
  // 1. Little-endian: the marker and a spare byte.
  if (encoding_.byte_order == header::ByteOrder::little) {
    auto tag = u8();
    if (!tag) return fail(tag.error());
    if (*tag != encoding_.marker)
      return fail(Error::corrupt(fmt::format("string tag {} at {}, expected {}", *tag, start, encoding_.marker)));
    if (auto s = skip(1); !s) return fail(s.error());
  } else if (marked_) {
    // 2. The flag before took the marker.
    marked_ = false;
    if (auto s = skip(1); !s) return fail(s.error());
  } else if (pos_ != 0 && data_[pos_ - 1] == encoding_.marker) {
    // 3. The marker stands just before the string.
    if (auto s = skip(2); !s) return fail(s.error());
  } else {
    auto tag = u8();
    if (!tag) return fail(tag.error());
    if (*tag != encoding_.marker) return fail(Error::corrupt(fmt::format("no string tag at {}", start)));
    if (auto s = skip(2); !s) return fail(s.error());
  }
  // 4.
  auto count = u16();
  if (!count) return fail(count.error());
  if (*count == 0) return std::string();
  auto text = segments(*count);
  if (!text) return fail(text.error());
  return text;
}

// The top two bits of a segment header give its kind and the low 14 its length in units: 0x4005
// means five Latin-1 bytes, 0x8003 three 16-bit units in six bytes.
Result<std::u16string> Cursor::segment_units(std::size_t count) {
  const std::size_t start = pos_;
  auto fail = [&](Error e) -> Result<std::u16string> {
    pos_ = start;
    return std::unexpected(std::move(e));
  };
  std::u16string units;
  // A Latin-1 unit takes at least one byte: never more room than the bytes left can fill.
  units.reserve(std::min(count, remaining()));
  // 1.
  while (units.size() < count) {
    const std::size_t at = pos_;
    auto head = u16();
    if (!head) return fail(head.error());
    const std::uint16_t kind = *head & 0xC000;
    const std::size_t n = *head & 0x3FFF;
    if (kind != 0x4000 && kind != 0x8000)
      return fail(Error::corrupt(fmt::format("unknown text segment header {:#06x} at {}", *head, at)));
    if (n == 0) return fail(Error::corrupt(fmt::format("empty text segment at {}", at)));
    if (kind == 0x4000) {
      auto body = take(n);
      if (!body) return fail(body.error());
      for (const std::uint8_t b : *body) units.push_back(b);
    } else {
      // Checking the whole segment first means the u16() calls below cannot fail, so they are
      // dereferenced unchecked.
      if (n > remaining() / 2) return fail(ends_at(pos_));
      for (std::size_t i = 0; i < n; ++i) units.push_back(static_cast<char16_t>(*u16()));
    }
  }
  // 2.
  if (units.size() > count)
    return fail(Error::corrupt(fmt::format("text segments hold {} units, expected {}", units.size(), count)));
  return units;
}

Result<std::string> Cursor::segments(std::size_t count) {
  auto units = segment_units(count);
  if (!units) return std::unexpected(units.error());
  // Converting after all segments are joined keeps a surrogate pair whole when it straddles two of
  // them.
  return utf16_to_utf8(*units);
}

Result<Name> Cursor::name() {
  const std::size_t start = pos_;
  // flag() may set marked_ and string() may clear it, so a rewind has to restore it along with
  // pos_.
  const bool was_marked = marked_;
  auto f = flag();
  if (!f) return std::unexpected(f.error());
  auto text = string();
  if (!text) {
    pos_ = start;
    marked_ = was_marked;
    return std::unexpected(text.error());
  }
  return Name{std::move(*text), *f == 1};
}

Result<std::vector<std::uint32_t>> Cursor::u32_list() {
  const std::size_t start = pos_;
  auto count = u32();
  if (!count) return std::unexpected(count.error());
  // Divided, not multiplied: a count near 2^32 must not wrap.
  if (*count > remaining() / 4) {
    const std::size_t after = pos_;
    pos_ = start;
    return std::unexpected(Error::corrupt(fmt::format("list of {} at {} is too long", *count, after)));
  }
  std::vector<std::uint32_t> values;
  values.reserve(*count);
  // The length check above ensures each of these reads succeeds.
  for (std::uint32_t i = 0; i < *count; ++i) values.push_back(*u32());
  return values;
}

}  // namespace vt::indd::object

namespace vt::indd::database {

// A failed lookup is an error, while a uid with no object is a successful nullopt.
Result<std::optional<object::Object>> Database::get(std::uint32_t uid) const {
  auto bytes = object(uid);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return std::nullopt;
  return object::Object(uid, class_of(uid), {byte_order_, marker_}, std::move(**bytes), recorder_);
}

}  // namespace vt::indd::database
