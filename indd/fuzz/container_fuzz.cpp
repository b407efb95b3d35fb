// The container and the object database on arbitrary bytes: the XMP search, every contiguous
// object, and every object of the index fetched with its chunks. An object is never larger than
// the file it came from.
#include <cstddef>
#include <cstdint>
#include <span>

#include "indd/container.h"
#include "indd/database.h"
#include "indd/record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace indd = vt::indd;
  const std::span<const std::uint8_t> bytes(data, size);
  auto c = indd::container::Container::parse(bytes);
  if (!c) return 0;
  (void)c->xmp();
  auto contig = c->contig_objects();
  while (auto item = contig.next()) {
    if (*item && (*item)->stream.size() > size) __builtin_trap();
  }
  auto db = indd::database::Database::open(*c);
  if (!db) return 0;
  std::uint32_t last = 0;
  bool first = true;
  for (const auto& e : db->objects()) {
    if (!first && e.w1 == last) continue;
    first = false;
    last = e.w1;
    auto ob = db->get(e.w1);
    if (!ob) continue;
    if (!*ob) __builtin_trap();  // every listed uid is found
    if ((*ob)->data().size() > size) __builtin_trap();
    for (const auto& chunk : (*ob)->chunks()) (void)(*ob)->chunk(chunk.tag);
    (void)db->class_of(e.w1);
  }
  return 0;
}
