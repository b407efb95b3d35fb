// The conversion on arbitrary bytes through the real IDML writer: whatever model the reader makes
// of the file, the writer writes it without failing, and a package starts with its stored mimetype.
#include <cstddef>
#include <cstdint>
#include <span>

#include "indd/idml/write.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto c = vt::indd::convert(std::span<const std::uint8_t>(data, size), "fuzz.indd");
  if (!c) return 0;
  if (c->idml.size() < 38 || c->idml[0] != 'P' || c->idml[1] != 'K') __builtin_trap();
  return 0;
}
