// EPS text items: the check of the text record's structure on the way to its big-endian form, and
// the item's two rectangles.
#include "indd/eps_text.h"

#include <algorithm>

#include <fmt/format.h>

#include "indd/reader.h"

namespace vt::indd::model {

namespace item {

namespace {

// Moves fields from `c` to `out`, both held by reference, so the caller's cursor advances with
// each call. `big` is the order of the source, not of the result. A failed `string_block` may
// leave part of a block in `out`.
struct Rewrite {
  object::Cursor& c;
  bool big;
  std::vector<std::uint8_t>& out;

  // A number of `n` bytes, written big-endian.
  Result<void> number(std::size_t n) {
    auto b = c.bytes(n);
    if (!b) return std::unexpected(b.error());
    const std::size_t at = out.size();
    out.insert(out.end(), b->begin(), b->end());
    // Only the bytes just appended, from `at` on, are turned round: little-endian 34 12 becomes 12
    // 34, and what was written before stays put.
    if (!big) std::reverse(out.begin() + static_cast<std::ptrdiff_t>(at), out.end());
    return {};
  }

  Result<void> copy(std::size_t n) {
    auto b = c.bytes(n);
    if (!b) return std::unexpected(b.error());
    out.insert(out.end(), b->begin(), b->end());
    return {};
  }

  Result<void> string_block(std::uint8_t marker) {
    auto tag = c.bytes(2);
    if (!tag) return std::unexpected(tag.error());
    // The tag is one 16-bit number with the marker in its high byte, so a little-endian file
    // stores the marker second. With marker 2, the bytes 05 02 are read there and 02 05 is
    // written.
    const std::uint8_t tag_byte = big ? (*tag)[0] : (*tag)[1];
    const std::uint8_t other = big ? (*tag)[1] : (*tag)[0];
    if (tag_byte != marker) return std::unexpected(Error::corrupt(fmt::format("EPS text: string tag {}", tag_byte)));
    out.push_back(tag_byte);
    out.push_back(other);
    if (auto r = copy(1); !r) return r;
    auto units = c.u16();
    if (!units) return std::unexpected(units.error());
    out.push_back(static_cast<std::uint8_t>(*units >> 8));
    out.push_back(static_cast<std::uint8_t>(*units & 0xFF));
    std::size_t left = *units;
    while (left > 0) {
      auto h = c.u16();
      if (!h) return std::unexpected(h.error());
      // The top two bits give the width of a unit and the low 14 the number of units: 0x4005 is
      // five one-byte units, 0x8003 three two-byte units. Refusing `n > left` also keeps the
      // unsigned `left` from wrapping.
      const std::size_t n = *h & 0x3FFFu;
      const bool bytes = *h >= 0x4000 && *h < 0x8000;
      const bool wide = *h >= 0x8000 && *h < 0xC000;
      if ((!bytes && !wide) || n == 0 || n > left) return std::unexpected(Error::corrupt("EPS text: bad text segment"));
      out.push_back(static_cast<std::uint8_t>(*h >> 8));
      out.push_back(static_cast<std::uint8_t>(*h & 0xFF));
      if (bytes) {
        if (auto r = copy(n); !r) return r;
      } else {
        for (std::size_t i = 0; i < n; ++i)
          if (auto r = number(2); !r) return r;
      }
      left -= n;
    }
    return {};
  }
};

}  // namespace

// The part of variable length is checked step by step. The tail is then checked once by its size,
// which is why the results of its steps may be dropped: 4 + 68 + 4 + 2 + 4 + 128 = 210, and that
// sum must stay equal to `k_eps_tail`.
Result<std::vector<std::uint8_t>> eps_text_data(header::ByteOrder order, std::uint8_t marker,
                                                std::span<const std::uint8_t> record) {
  object::Cursor c(record, {order, marker});
  std::vector<std::uint8_t> out;
  // Every field's canonical form is at most as long as the field, so the record bounds the result.
  out.reserve(record.size());
  Rewrite w{c, order == header::ByteOrder::big, out};
  // 1. to 4.
  if (auto r = w.number(4); !r) return std::unexpected(r.error());
  if (auto r = w.string_block(marker); !r) return std::unexpected(r.error());
  for (int i = 0; i < 9; ++i)
    if (auto r = w.number(8); !r) return std::unexpected(r.error());
  if (auto r = w.string_block(marker); !r) return std::unexpected(r.error());
  // 5.
  if (c.remaining() != k_eps_tail)
    return std::unexpected(Error::corrupt(fmt::format("EPS text: tail of {} bytes, expected {}", c.remaining(), k_eps_tail)));
  // 6. The two 4-byte stretches at 72 and 78 are left out.
  (void)w.number(4);
  (void)w.copy(68);
  (void)c.skip(4);
  (void)w.number(2);
  (void)c.skip(4);
  (void)w.copy(128);
  // Every step but the two skips writes as many bytes as it reads, so a record of 400 bytes gives
  // 392.
  return out;
}

}  // namespace item

namespace reader {

Result<item::EpsText> Reader::eps_text(std::uint32_t uid) {
  // 1.
  auto record = chunk(uid, 0x6611);
  if (!record) return std::unexpected(record.error());
  // The outer result tells of a failed read, the inner one of a chunk that is not there; both end
  // the item here.
  if (!*record) return std::unexpected(Error::corrupt(fmt::format("EPS text {}: no text record", uid)));
  // 2.
  item::EpsText out;
  auto data = item::eps_text_data(db().byte_order(), db().marker(), (*record)->data);
  if (!data) return std::unexpected(data.error());
  out.data = std::move(*data);
  // 3.
  for (const auto& [tag, rect] : {std::pair{0x154u, &out.bounds}, std::pair{0x6612u, &out.attribute_bounds}}) {
    auto ch = chunk(uid, tag);
    if (!ch) return std::unexpected(ch.error());
    if (!*ch) return std::unexpected(Error::corrupt(fmt::format("EPS text {}: no chunk {:#x}", uid, tag)));
    object::Cursor c((*ch)->data, encoding());
    for (double& v : *rect) {
      auto f = c.f64();
      if (!f) return std::unexpected(f.error());
      v = *f;
    }
  }
  return out;
}

}  // namespace reader

}  // namespace vt::indd::model
