/*
 * Builds the bytes of whole test documents. Small writers each return one chunk, and `document`
 * wraps a description's uid lists in chunks of the root object, uid 1, adds the described objects
 * and the optional XMP stream to a `FileBuilder`, and builds the file. The writers that store
 * numbers take the byte order as an argument, so one description can be built in either order as
 * long as its chunks were made with the same one.
 */
#include "indd/tests/kit/document.h"

namespace vt::indd::kit {

Bytes u32_list(const std::vector<std::uint32_t>& values, Order o) {
  Bytes b;
  append32(b, static_cast<std::uint32_t>(values.size()), o);
  for (const std::uint32_t v : values) append32(b, v, o);
  return b;
}

Chunk no_containers(Order o) {
  Bytes b(8, 0);
  append32(b, 0, o);
  return {0x503, b};
}

Chunk blank_layer() { return {0x304, Bytes(18, 0)}; }

Chunk layer_record(std::u16string_view name, bool locked, bool visible, Order o) {
  Bytes b;
  for (const std::uint16_t v : {std::uint16_t{locked}, std::uint16_t{visible}, std::uint16_t{1}, std::uint16_t{0}, std::uint16_t{0}})
    append16(b, v, o);
  // No colour object, the UI flag, then the name at byte 19.
  append32(b, 0, o);
  append16(b, 1, o);
  // The fields so far take 10 + 4 + 2 = 16 bytes; three zeros fill the gap up to the name.
  b.resize(19, 0);
  const Bytes n = string(name, o, 2);
  b.insert(b.end(), n.begin(), n.end());
  append16(b, 0, o);
  return {0x304, b};
}

Chunk section_record(std::u16string_view prefix, std::u16string_view marker, std::uint32_t start_page,
                     std::uint32_t number, std::uint32_t style, Order o) {
  Bytes b{0};
  const Bytes p = string(prefix, o, 2), m = string(marker, o, 2);
  b.insert(b.end(), p.begin(), p.end());
  b.push_back(0);
  b.insert(b.end(), m.begin(), m.end());
  for (const std::uint32_t v : {start_page, number, style, 0u}) append32(b, v, o);
  append16(b, 0, o);
  append16(b, 1, o);
  return {0x4C02, b};
}

Chunk textless_strands(std::uint32_t story, Order o) {
  Bytes b(6, 0);
  append32(b, story, o);
  append32(b, 0, o);
  return {0x223, b};
}

Built document(const Description& d) {
  Options options;
  options.order = d.order;
  options.major = d.major;
  options.minor = d.minor;
  FileBuilder b(options);
  std::vector<Chunk> root;
  auto list = [&](std::uint32_t tag, const std::vector<std::uint32_t>& uids) {
    // An empty list writes no chunk at all, which differs from a chunk with a count of 0.
    if (!uids.empty()) root.push_back({tag, u32_list(uids, d.order)});
  };
  list(0x301, d.layers);
  list(0x501, d.spreads);
  list(0x1401, d.masters);
  list(0x222, d.stories);
  list(0x4C01, d.sections);
  auto one = [&](std::uint32_t tag, std::optional<std::uint32_t> v) {
    if (!v) return;
    Bytes data;
    append32(data, *v, d.order);
    root.push_back({tag, data});
  };
  one(0x313, d.active_layer);
  one(0xBF14, d.backing_story);
  root.insert(root.end(), d.root_chunks.begin(), d.root_chunks.end());
  b.add({.uid = 1, .class_id = 0x101, .data = chunks(root, d.order), .placement = {}});
  for (const DocObject& ob : d.objects)
    b.add({.uid = ob.uid, .class_id = ob.class_id, .data = chunks(ob.chunks, d.order), .placement = ob.placement});
  if (d.xmp) b.contig(1, 0, xmp_stream(*d.xmp, d.order));
  Built built = b.build();
  if (d.xmp && d.broken_trailer) {
    // The trailer's uid is the second word from the end of the record.
    const std::size_t at = built.bytes.size() - 16;
    put_le32(built.bytes, at, get_le32(built.bytes, at) ^ 0xFFu);
  }
  return built;
}

}  // namespace vt::indd::kit
