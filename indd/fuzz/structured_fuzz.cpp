// Documents whose objects and chunks the fuzzer chooses, wrapped by the kit in a valid container,
// so that every input reaches the document assembly. Input: the first byte picks the byte order
// and version; then objects, each a u16 uid, a class index, a chunk count and the chunks (a tag
// index, a u16 length, the data). Uid 1 is the root. Classes and tags come from the tables below:
// those the assembly and the frame read, and a few others.
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>

#include "indd/convert.h"
#include "indd/tests/kit/document.h"

namespace {

namespace kit = vt::indd::kit;

constexpr std::uint32_t k_classes[] = {0x101, 0x201, 0x2801, 0x401, 0x1BE01, 0x1F11, 0x1F05, 0x900, 0x129, 0x1708};
constexpr std::uint32_t k_tags[] = {0x301, 0x313, 0x501, 0x1401, 0x222, 0xBF14, 0x4C01, 0x13501, 0x1BE1B,
                                    0x1F01, 0x21B05, 0x170D, 0x119, 0x1, 0x6E03, 0x151};

struct Input {
  std::span<const std::uint8_t> data;
  std::size_t at = 0;
  bool more() const { return at < data.size(); }
  std::uint8_t u8() { return at < data.size() ? data[at++] : 0; }
  std::uint16_t u16() {
    const std::uint16_t hi = u8();
    return static_cast<std::uint16_t>((hi << 8) | u8());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{{data, size}};
  const std::uint8_t head = in.u8();
  kit::Options o;
  o.order = (head & 1) ? kit::Order::big : kit::Order::little;
  o.major = (head & 2) ? 2 : 8;
  std::map<std::uint32_t, kit::Object> objects;
  while (in.more() && objects.size() < 64) {
    const std::uint32_t uid = std::max<std::uint16_t>(1, in.u16());
    const std::uint8_t cls = in.u8();
    const std::uint8_t chunk_count = in.u8() % 8;
    std::vector<kit::Chunk> chunks;
    for (std::uint8_t i = 0; i < chunk_count && in.more(); ++i) {
      const std::uint32_t tag = k_tags[in.u8() % std::size(k_tags)];
      const std::size_t length = std::min<std::size_t>(in.u16() % 4096, size - in.at);
      chunks.push_back({tag, kit::Bytes(data + in.at, data + in.at + length)});
      in.at += length;
    }
    kit::Object ob;
    ob.uid = uid;
    if (cls < 0xF0) ob.class_id = k_classes[cls % std::size(k_classes)];
    ob.data = kit::chunks(chunks, o.order);
    objects.insert_or_assign(uid, std::move(ob));
  }
  if (!objects.contains(1)) objects[1] = {1, 0x101, {}, {}};
  kit::FileBuilder b(o);
  for (auto& [uid, ob] : objects) b.add(std::move(ob));
  const kit::Built built = b.build();
  auto c = vt::indd::convert(built.bytes, "fuzz.indd",
                             [](const vt::indd::model::document::Document&, std::string_view, std::vector<std::uint8_t>& out)
                                 -> std::expected<std::vector<std::string>, std::string> {
                               out.push_back(1);
                               return std::vector<std::string>{};
                             });
  if (c && c->idml.size() != 1) __builtin_trap();
  return 0;
}
