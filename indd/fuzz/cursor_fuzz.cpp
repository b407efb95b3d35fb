// The field cursor on arbitrary bytes in both byte orders and marker values: the first byte picks
// the encoding, the next eight the reads, the rest is the data. Reads never move past the end, a
// failed string, name or list leaves the position, and every string is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/utf8.h"
#include "indd/record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace object = vt::indd::object;
  if (size < 9) return 0;
  const object::Encoding encoding{(data[0] & 1) != 0 ? vt::indd::header::ByteOrder::big : vt::indd::header::ByteOrder::little,
                                  static_cast<std::uint8_t>((data[0] & 2) != 0 ? 2 : 1)};
  const std::span<const std::uint8_t> ops(data + 1, 8);
  const std::span<const std::uint8_t> bytes(data + 9, size - 9);
  (void)encoding.chunks(bytes);
  object::Cursor c(bytes, encoding);
  for (std::size_t step = 0; step < 4 * bytes.size() + 8; ++step) {
    const std::uint8_t op = ops[step % ops.size()];
    const std::size_t before = c.pos();
    bool restores = false;
    bool failed = false;
    switch (op % 11) {
      case 0: failed = !c.u8(); break;
      case 1: failed = !c.u16(); break;
      case 2: failed = !c.u32(); break;
      case 3: failed = !c.f64(); break;
      case 4: failed = !c.flag(); break;
      case 5: failed = !c.skip(op >> 4); break;
      case 6: failed = !c.bytes(op >> 3); break;
      case 7: {
        auto s = c.string();
        restores = failed = !s;
        if (s && !vt::base::utf8::is_valid(*s)) __builtin_trap();
        break;
      }
      case 8: {
        auto s = c.segments(op);
        restores = failed = !s;
        if (s && !vt::base::utf8::is_valid(*s)) __builtin_trap();
        break;
      }
      case 9: {
        auto n = c.name();
        restores = failed = !n;
        if (n && !vt::base::utf8::is_valid(n->text)) __builtin_trap();
        break;
      }
      default: {
        auto list = c.u32_list();
        restores = failed = !list;
        if (list && list->size() * 4 > bytes.size()) __builtin_trap();
        break;
      }
    }
    if (c.pos() > bytes.size()) __builtin_trap();
    if (restores && c.pos() != before) __builtin_trap();
    if (failed && c.pos() == before && c.remaining() == 0) break;
  }
  return 0;
}
