// Attribute lists, key-value lists and contour records on arbitrary bytes. The first byte picks
// the byte order, the marker and the form (a u32 count with the general decoder, a u16 count, or a
// caller's count from the next four bytes with the text decoder). A list never keeps more records
// than its bytes hold, and every value answers its sample and its text.
#include <cstddef>
#include <cstdint>
#include <span>

#include "indd/attrs.h"
#include "indd/model/item.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace attrs = vt::indd::model::attrs;
  namespace object = vt::indd::object;
  if (size < 1) return 0;
  const auto order = (data[0] & 1) != 0 ? vt::indd::header::ByteOrder::big : vt::indd::header::ByteOrder::little;
  const object::Encoding e{order, static_cast<std::uint8_t>((data[0] & 2) != 0 ? 2 : 1)};
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  vt::indd::Result<attrs::Attrs> list = std::unexpected(vt::indd::Error::corrupt(""));
  switch ((data[0] >> 2) % 3) {
    case 0: list = attrs::Attrs::parse(e, bytes, vt::indd::audit::List::general); break;
    case 1: list = attrs::Attrs::parse_short(e, bytes, vt::indd::audit::List::style); break;
    default: {
      object::Cursor c(bytes, e);
      auto count = c.u32();
      if (count) list = attrs::Attrs::parse_text(c, *count, vt::indd::audit::List::text);
      break;
    }
  }
  if (list) {
    // A kept record has a code, a size and a body of at least 2 bytes.
    if (list->records.size() > bytes.size() / 8) __builtin_trap();
    for (const auto& [code, value] : list->records) {
      (void)attrs::sample(value);
      (void)value.as_string();
      if (list->get(code) == nullptr) __builtin_trap();
    }
  }
  object::Cursor kv(bytes, e);
  if (auto entries = vt::indd::model::item::key_values(kv))
    if (entries->size() > bytes.size() / 9) __builtin_trap();
  (void)vt::indd::model::item::Contour::read(order, bytes);
  return 0;
}
